#!/usr/bin/env bash
# Pictures under file names of any bytes, in the running editor on an X display of its own, driven
# with xdotool: Modify Bitmaps, a double click on the configuration's bitmap, and the bitmap file
# dialog on a folder that holds one good .bmp, under an ASCII name, a UTF-8 name with a space and a
# name in Latin-1 bytes (not UTF-8), one after the other. Each time the preview shows the picture
# without a message, OK in the file dialog gives no message and the picker's entry shows the
# picture; Cancel leaves the configuration as it was for the next name. Then a 2-bit picture: its
# preview says why it cannot be loaded on a line under the message. The editor runs with no UTF-8
# locale (LC_ALL=C), as a session without LANG has it.
#   bitmap_names_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

# The program in a prefix of its own, beside the family templates the build wrote (no macro-template
# warning at the start).
make_editor_prefix
install_settings
mkdir -p "$work/files" "$work/pictures"
configuration=$work/files/rich_60301.kvf
cp "$fixtures/kvf/rich_60301.kvf" "$configuration"
# The file dialog opens in the working folder, which holds the one picture (240 x 50, its right
# half black) under the name of each row in turn.
cp "$fixtures/images/ok240x50.bmp" "$work/pictures/start.bmp"
(cd "$work/pictures" && LC_ALL=C LANG= XDG_CONFIG_HOME=$cfg exec "$prefix/bin/KestroEdit" "$configuration") \
  >"$work/editor.log" 2>&1 &
pid=$!
main=$(wait_main '^KestroEdit \[Zandor\] - rich_60301.kvf$' 30) || { fail "no main frame"; exit 1; }
sleep 0.5

current=$work/pictures/start.bmp
row=0
for name in "plain.bmp" "y_télé ok.bmp" $'x_\xe9t\xe9.bmp'; do
  row=$((row + 1))
  mv "$current" "$work/pictures/$name"
  current=$work/pictures/$name
  menu_command "$main" alt+f m || { fail "row $row: the File menu did not open"; continue; }
  picker=$(wait_window '^Bitmap picker$' 60) || { fail "row $row: no bitmap picker"; exit 1; }
  sleep 0.5
  read -r bx by bw bh <<<"$(geometry "$picker")"
  shot "row$row-picker"
  before=$(count "row$row-picker" '#000000' "240x50+$((bx + 10))+$((by + 10))")
  xdotool mousemove $((bx + 10)) $((by + 8)) click --repeat 2 --delay 80 1
  open=$(wait_window '^Open$' 10) || { fail "row $row: no file dialog"; exit 1; }
  sleep 0.5
  read -r ox oy ow oh <<<"$(geometry "$open")"
  # The file list: "..", then the picture. Its preview: the picture (its right half black), no
  # red message.
  xdotool mousemove $((ox + 50)) $((oy + 77)) click 1
  wait_count "row$row-preview" '#000000' "${ow}x${oh}+$ox+$oy" 1000 || fail "row $row: no preview of the picture"
  [ "$(count "row$row-preview" '#FF0000' "${ow}x${oh}+$ox+$oy")" -lt 20 ] ||
    fail "row $row: the preview shows a message for a good picture"
  press "$open" Return
  wait_gone '^Open$' 10 || fail "row $row: the file dialog did not close"
  alive "row $row, after the file dialog"
  # Either a message ("Cannot load bitmap") or the entry with the new picture.
  deadline=$((SECONDS + $(limit 30)))
  loaded=
  while [ $SECONDS -lt $deadline ]; do
    if box=$(visible '^KestroEdit$' | head -1) && [ -n "$box" ]; then
      shot "row$row-message"
      fail "row $row: a message came after OK in the file dialog"
      press "$box" Return
      break
    fi
    shot "row$row-replaced"
    if [ "$(count "row$row-replaced" '#000000' "240x50+$((bx + 10))+$((by + 10))")" -gt $((before + 2000)) ]; then
      loaded=1
      break
    fi
    sleep 0.2
  done
  [ -n "$loaded" ] || fail "row $row: the picker does not show the picture"
  # Escape: the picker's Cancel.
  press "$picker" Escape || fail "row $row: the picker went before Escape"
  wait_gone '^Bitmap picker$' 10 || { fail "row $row: Cancel did not close the picker"; exit 1; }
  alive "row $row, at the end"
done

# A picture the editor does not read (2 bits per pixel): the preview says why under its message, on
# a line of its own, so its red text is more than one line high; OK gives the message box.
rm -f "$current"
printf 'BM\x4e\0\0\0\0\0\0\0\x46\0\0\0(\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x02\0\0\0\0\0\x08\0\0\0%s' \
  '' >"$work/pictures/two.bmp"
printf '\0\0\0\0\0\0\0\0\x04\0\0\0\0\0\0\0' >>"$work/pictures/two.bmp"
printf '\0\0\0\0\x55\x55\x55\0\xaa\xaa\xaa\0\xff\xff\xff\0\x40\0\0\0\x10\0\0\0' >>"$work/pictures/two.bmp"
[ "$(stat -c %s "$work/pictures/two.bmp")" = 78 ] || fail "the 2-bit picture is not 78 bytes"
menu_command "$main" alt+f m || fail "2-bit: the File menu did not open"
picker=$(wait_window '^Bitmap picker$' 60) || { fail "2-bit: no bitmap picker"; exit 1; }
sleep 0.5
read -r bx by bw bh <<<"$(geometry "$picker")"
xdotool mousemove $((bx + 10)) $((by + 8)) click --repeat 2 --delay 80 1
open=$(wait_window '^Open$' 10) || { fail "2-bit: no file dialog"; exit 1; }
sleep 0.5
read -r ox oy ow oh <<<"$(geometry "$open")"
xdotool mousemove $((ox + 50)) $((oy + 77)) click 1
# The height of the red text: more than one line (about 15 pixels) once it is drawn.
red_height() {
  convert "$out/$1.png" -crop "${ow}x${oh}+$ox+$oy" +repage -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' \
    -trim -format %h info:
}
deadline=$((SECONDS + $(limit 10)))
lines=
while [ $SECONDS -lt $deadline ]; do
  shot two-bit-preview
  red=$(count two-bit-preview '#FF0000' "${ow}x${oh}+$ox+$oy")
  if [ "${red:-0}" -gt 20 ] && height=$(red_height two-bit-preview) && [ "${height:-0}" -gt 24 ]; then
    lines=1
    break
  fi
  sleep 0.2
done
[ -n "$lines" ] || fail "2-bit: the preview's message has no line under it ($(red_height two-bit-preview) pixels high)"
press "$open" Return
wait_gone '^Open$' 10 || fail "2-bit: the file dialog did not close"
if box=$(wait_window '^KestroEdit$' 30); then
  sleep 0.5
  shot two-bit-message
  press "$box" Return
  wait_gone '^KestroEdit$' 10 || fail "2-bit: the message stayed"
else
  fail "2-bit: no message after OK"
fi
press "$picker" Escape || fail "2-bit: the picker went before Escape"
wait_gone '^Bitmap picker$' 10 || fail "2-bit: Escape did not close the picker"
alive "at the end"

echo "$failures failure(s)"
[ $failures -eq 0 ]
