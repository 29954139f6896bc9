#!/usr/bin/env bash
# The gallery and element drags in the running editor, on an X display of its own (Xvfb
# -displayfd), driven with xdotool: Ctrl+G shows the family's gallery; a button pressed in its
# preview is dragged onto a panel view (screenshot with the drag window); that copy is Ctrl-dragged
# into a second panel view; Modify Bitmaps lists the configuration's bitmaps and replaces one by a
# .bmp file picked with the preview; then frame Grp's picture by a small one, and the save keeps Grp
# (which holds Vol+) at its size on its background. The editor runs from a prefix of its own so that it finds the
# built family templates (the gallery among them).
#   gallery_drag_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert cmp python3"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"

# Clicks ($1, $2) until the command that follows holds: a click that a busy program meets before its
# window takes input is lost. A click again waits out the double-click time first (two clicks on a
# file would pick it).
click_until() {
  local x=$1 y=$2 clicked look deadline=$((SECONDS + $(limit 60)))
  shift 2
  while waiting "$deadline" "$(limit 60)" "a click at ($x, $y) to show: $*"; do
    xdotool mousemove "$x" "$y" click 1
    clicked=$(now_ms)
    look=$((SECONDS + 10))
    while [ $SECONDS -lt $look ]; do
      "$@" && return 0
      sleep 0.1
    done
    past_double_click "$clicked"
  done
  return 1
}
# Double-clicks ($1, $2) in the bitmap picker until its file dialog shows; prints the dialog's id. On
# a busy machine the two clicks may reach the program further apart than the double-click time (two
# single clicks): the double click is made again once that time has passed.
open_file_dialog() {
  local x=$1 y=$2 id clicked look deadline=$((SECONDS + $(limit 60)))
  while waiting "$deadline" "$(limit 60)" "a file dialog after a double click at ($x, $y)"; do
    xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
    clicked=$(now_ms)
    look=$((SECONDS + 10))
    while [ $SECONDS -lt $look ]; do
      id=$(visible '^Open$' | head -1) && { echo "$id"; return 0; }
      sleep 0.1
    done
    past_double_click "$clicked"
  done
  return 1
}
# The program in a prefix of its own, beside the family templates the build wrote.
make_editor_prefix
install_settings
mkdir -p "$work/files" "$work/pictures"
# The rich configuration with frame Grp of panel "home" (100 x 50, holding Vol+ at 5,5) on a
# background: the picture of "more", made 240 x 50 (palette index 0), is both's.
sed -e 's/^u16 24 8 2$/u16 12008 240 50/' -e '/^u8 0 13 26 39 52 65 78 91$/{N;s/.*/zero 12000/;}' \
    -e 's/^u32 @s_grp 0 0 .*/u32 @s_grp @b_b1 0/' "$fixtures/kvf/rich_60301.kvfasm" >"$work/grp.kvfasm"
python3 "$fixtures/kvf/kvfasm.py" "$work/grp.kvfasm" "$work/files/rich_60301.kvf" ||
  { fail "the configuration with Grp's background was not made"; exit 1; }
# The file dialog opens in the working folder: a picture, a damaged one (cut after 40 bytes) and a
# small one.
cp "$fixtures/images/ok240x50.bmp" "$work/pictures/a.bmp"
head -c 40 "$fixtures/images/ok240x50.bmp" >"$work/pictures/cut.bmp"
cp "$fixtures/images/bw10x2.bmp" "$work/pictures/s.bmp"
(cd "$work/pictures" && XDG_CONFIG_HOME=$cfg exec "$prefix/bin/KestroEdit" "$work/files/rich_60301.kvf") >"$work/editor.log" 2>&1 &
pid=$!

main=$(wait_main '^KestroEdit \[Zandor\] - rich_60301.kvf$' 30) || { fail "no main frame"; shot nomain; cat "$work/editor.log"; exit 1; }

# The home panel in a view: the tree's first panel item; its top-left corner at ($cx, $cy).
open_home_panel start || exit 1
wait_pixel panel $((cx + 5)) $((cy + 5)) != "160,160,160" || fail "no panel view opened"

# Ctrl+G: the gallery, with its first page (sorted: "Buttons") shown.
press "$main" ctrl+g
gallery=$(wait_window '^KestroEdit Button and Frame Gallery$' 10) || { fail "Ctrl+G showed no gallery"; exit 1; }
read -r gx gy gw gh <<<"$(geometry "$gallery")"
# The preview lies right of the list: its first button near its top-left corner. A busy machine
# paints the window a while after it shows: the button's colour is read once it is drawn.
px=$((gx + 154)); py=$((gy + 7))
wait_pixel gallery $((px + 40)) $((py + 20)) != "255,255,255" || fail "the gallery preview shows no button"
button=$(pixel gallery $((px + 40)) $((py + 20)))
convert "$out/gallery.png" -crop "${gw}x${gh}+$gx+$gy" +repage "$out/gallery-window.png"

# Esc during a drag cancels it: the drag window goes and the release drops nothing.
tx=$((cx + 150)); ty=$((cy + 170))
xdotool mousemove $((px + 40)) $((py + 20)) mousedown 1
xdotool mousemove $((tx + 100)) $((ty - 50))
drag_until $tx $ty shows_count esc-before '#FF0000' 200x120+$((tx - 100))+$((ty - 60)) 50 ||
  fail "no drag window before Esc"
xdotool key Escape
deadline=$((SECONDS + $(limit 10)))
while [ $SECONDS -lt $deadline ]; do
  shot esc-after
  [ "$(count esc-after '#FF0000' 200x120+$((tx - 100))+$((ty - 60)))" -eq 0 ] && break
  sleep 0.1
done
[ "$(count esc-after '#FF0000' 200x120+$((tx - 100))+$((ty - 60)))" -eq 0 ] || fail "Esc left the drag window"
xdotool mouseup 1; sleep 0.3
shot esc-released
[ "$(pixel esc-released $tx $ty)" = "255,255,255" ] || fail "a cancelled drag dropped something"

# Drag that button onto the view's free area: the drag window follows the pointer, framed in red
# over the view; the drop leaves a copy there, with the pressed point of the button under the
# release. The editor meets the press and the release only after the pointer has gone on (a busy
# machine): the button keeps the distance to the pointer it had at the press all the same, and
# the drop is made where the button came up, not where the pointer went afterwards (outside the
# view).
tx=$((cx + 150)); ty=$((cy + 170))
before=$(pixel panel $tx $ty)
xdotool mousemove $((px + 40)) $((py + 20))
input_while_stopped $((tx + 100)) $((ty - 50)) mousedown 1
xdotool mousemove $((tx - 5)) $((ty - 5))
drag_until $tx $ty shows_count drag-window '#FF0000' 200x120+$((tx - 100))+$((ty - 60)) 50 ||
  fail "no red drag window over the view"
input_while_stopped $((tx + 250)) $((ty + 150)) mouseup 1
wait_pixel dropped $tx $ty = "$button" || fail "the dropped button is not in the view ($before stayed)"
# The title follows the drop on its own time.
wait_window 'rich_60301.kvf \[modified\]$' 10 >/dev/null ||
  fail "the configuration is not marked modified after the drop"

# A second view ("[more]", the next panel item), moved right by its caption; the copy is Ctrl-dragged
# into it.
open_home_panel second 1 KP_Add || exit 1
# It opens 20 pixels right of and below the first; its caption covers the first view's top.
wait_pixel second-view $((cx + 40)) $((cy + 8)) != "255,255,255" || fail "no second view opened"
ux=$((cx + 20 + 300 + 120)); uy=$((cy + 20 + 120))
xdotool mousemove $((cx + 100)) $((top + 30)) mousedown 1
xdotool mousemove $((cx + 200)) $((top + 30))
drag_until $((cx + 400)) $((top + 30)) shows_pixel two-views $ux $uy = "255,255,255" ||
  fail "the second view is not where it was moved"
xdotool mouseup 1
xdotool keydown ctrl
xdotool mousemove $tx $ty
input_while_stopped $((tx + 150)) $((ty - 60)) mousedown 1
drag_until $ux $uy shows_count view-drag '#FF0000' 200x120+$((ux - 100))+$((uy - 60)) 50 ||
  fail "no red drag window over the second view"
xdotool mouseup 1
xdotool keyup ctrl
wait_pixel view-to-view $ux $uy = "$button" || fail "the Ctrl-dragged copy is not in the second view"

# Alt-drag a small gallery button (its third row) onto the first copy: the copy takes its look and
# size (framed in blue until the pointer is over a button, red there).
[ "$(pixel view-to-view $((tx + 50)) $((ty + 15)))" = "$button" ] || fail "the first copy is not where it was dropped"
xdotool keydown alt
xdotool mousemove $((px + 25)) $((py + 98)) mousedown 1
drag_until $((px - 200)) $((py + 150)) shows_count look-drag '#0000FF' 200x120+$((px - 300))+$((py + 90)) 50 ||
  fail "no blue drag window in mode 1"
xdotool mousemove $((tx - 5)) $((ty - 5))
drag_until $tx $ty shows_count look-over '#FF0000' 200x120+$((tx - 100))+$((ty - 60)) 50 ||
  fail "no red drag window over the target button"
xdotool mouseup 1
xdotool keyup alt
wait_pixel look-dropped $((tx + 50)) $((ty + 15)) = "255,255,255" || fail "the copy did not take the small button's size"
alive "after the drags"
# Ctrl+G again hides the gallery (with the focus in its list).
press "$gallery" ctrl+g
wait_gone '^KestroEdit Button and Frame Gallery$' 10 || fail "Ctrl+G in the gallery did not hide it"

# Modify Bitmaps: the picker lists the configuration's one bitmap; a double click picks a file.
menu_command "$main" alt+f m || fail "the File menu did not open"
picker=$(wait_window '^Bitmap picker$' 60) || { fail "no bitmap picker"; exit 1; }
sleep 0.5
shot picker
read -r bx by bw bh <<<"$(geometry "$picker")"
if open=$(open_file_dialog $((bx + 10)) $((by + 8))); then
  read -r ox oy ow oh <<<"$(geometry "$open")"
  # The file list: "..", a.bmp, cut.bmp. The damaged file previews as a red message.
  click_until $((ox + 50)) $((oy + 100)) shows_count file-dialog-damaged '#FF0000' "${ow}x${oh}+$ox+$oy" 20 ||
    fail "no message for a damaged picture"
  # The preview shows the picture (its right half black).
  click_until $((ox + 50)) $((oy + 77)) shows_count file-dialog '#000000' "${ow}x${oh}+$ox+$oy" 1000 ||
    fail "no preview of the picked picture"
  alive "after picking a file"
  convert "$out/file-dialog.png" -crop "${ow}x${oh}+$ox+$oy" +repage "$out/file-dialog-window.png"
  [ "$(count file-dialog '#FF0000' "${ow}x${oh}+$ox+$oy")" -lt 20 ] || fail "the preview shows a message for a good picture"
  press "$open" Return
  wait_gone '^Open$' 10 || fail "the file dialog did not close"
  alive "after the file dialog"
  # The entry now shows the 240 x 50 picture (its right half black) where the list was white, once
  # the picker has painted again.
  wait_count picker-replaced '#000000' 240x50+$((bx + 10))+$((by + 10)) 2000 ||
    fail "the picker does not show the new picture"
  # OK: the button at the top of the right-hand column.
  click_until $((bx + bw - 60)) $((by + 24)) none_visible '^Bitmap picker$' || fail "OK did not close the picker"
  # The replacement went through the configuration: its open panels close, to be reopened with it.
  wait_pixel replaced $ux $uy = "160,160,160" || fail "the panel views stayed open after the replacement"
else
  fail "a double click in the picker opened no file dialog"
fi

# Modify Bitmaps again: the first bitmap listed is replaced by the 10 x 2 picture, and the
# configuration saved. Grp holds Vol+: the file keeps it 100 x 50 on its 240 x 50 background.
menu_command "$main" alt+f m || fail "the File menu did not open"
if picker=$(wait_window '^Bitmap picker$' 60); then
  sleep 0.5
  read -r bx by bw bh <<<"$(geometry "$picker")"
  if open=$(open_file_dialog $((bx + 10)) $((by + 8))); then
    read -r ox oy ow oh <<<"$(geometry "$open")"
    # The file list: "..", a.bmp, cut.bmp, s.bmp; the row of s.bmp is drawn selected.
    click_until $((ox + 50)) $((oy + 123)) shows_count small-picked '#3584E4' "80x12+$((ox + 10))+$((oy + 117))" 100 ||
      fail "s.bmp was not selected"
    press "$open" Return
    wait_gone '^Open$' 10 || fail "the file dialog did not close (small picture)"
    click_until $((bx + bw - 60)) $((by + 24)) none_visible '^Bitmap picker$' ||
      fail "OK did not close the picker (small picture)"
  else
    fail "a double click in the picker opened no file dialog (small picture)"
  fi
else
  fail "no bitmap picker the second time"
fi
alive "after the second replacement"
stamp=$(file_stamp "$work/files/rich_60301.kvf")
press "$main" ctrl+s
if wait_saved "$work/files/rich_60301.kvf" "$stamp" 60; then
  cp "$work/files/rich_60301.kvf" "$out/replaced.kvf"
  # The frame record that names the string record "Grp": its width and height, and the width of
  # its background's bitmap record (16-bit words at 0 and 2 of the frame, at 2 of the bitmap).
  grp=$(python3 - "$work/files/rich_60301.kvf" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
word = lambda at: int.from_bytes(data[at:at + 2], 'big')
label = data.find(b'\x03Grp')
frame = data.find(label.to_bytes(4, 'big'), 64) - 4
background = int.from_bytes(data[frame + 8:frame + 12], 'big')
print(word(frame), word(frame + 2), word(background + 2) if background else 0)
EOF
)
  [ "$grp" = "100 50 240" ] || fail "Grp saved as (width height background width) $grp, not 100 50 240"
else
  fail "Ctrl+S did not save after the replacement"
fi
alive "at the end"
shot done

echo "$failures failure(s)"
[ $failures -eq 0 ]
