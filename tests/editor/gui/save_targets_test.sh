#!/usr/bin/env bash
# Where the running editor's saves go and which file the configuration then names, driven with
# xdotool; every file is checked on its bytes (word 36, big-endian, is the format id):
#   - File > Pack-and-Go of a Velmar configuration (grey.kvf, 0x60001) for the Zandor, "Save
#     KVF-file" ticked, the offered names kept: the configuration's own file would become a Zandor
#     file, so it is asked about first. No keeps every byte, the dialog and no program; Yes writes
#     grey.exe and grey.kvf with format 0x60301, and the title says the configuration is modified
#     (it is saved nowhere in its own format any more). Ctrl+S then writes grey.kvf as a Velmar
#     file again and the mark goes.
#   - File > Save Configuration As onto an unrelated read-only ro.kvf: Cancel at "This file is
#     read-only" keeps the title; OK and alt.kvf in the next file dialog writes alt.kvf and the title
#     names alt.kvf. Once ro.kvf is writable again, Ctrl+S writes alt.kvf and never ro.kvf.
#   - With the Zandor as the default family, files of the formats 0xA01, 1 and 0xB01 opened by name
#     (the grey ones' colour offer skipped): the first Ctrl+S asks before the file becomes a Zandor file (0x60301). No keeps every byte and
#     the title; Ctrl+S again and Yes writes the file in the Zandor's format. Packed with Pack-and-Go
#     and kept as kept.kvf (the Zandor's format), the configuration is kept.kvf's: Ctrl+S writes it
#     and asks nothing.
# The read-only check looks at the file's permission bits, so it holds for root as well.
# Screenshots (ImageMagick) are kept in the output folder.
#   save_targets_test.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display, or when Download is not built.
set -uo pipefail

build=$1
out=$2
source_dir=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import od cmp"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

# The editor in a folder of its own with the Download program beside it (Pack-and-Go copies it).
editor_beside_download
fixtures=$source_dir/tests/fixtures/kvf

# The title of the main window $1 is $2 exactly, once it has settled.
title_is() {
  wait_title "$1" "^$(sed 's/[][\.*^$]/\\&/g' <<<"$2")\$" 60 || fail "$3: the title reads '$(window_title "$1")', not '$2'"
}
# Saves with Ctrl+S in main window $1 and waits until file $2 has been written.
ctrl_s() {
  local stamp
  touch -d 2000-01-01 "$2"
  stamp=$(file_stamp "$2")
  press "$1" ctrl+s
  wait_saved "$2" "$stamp" 60 || fail "Ctrl+S did not write $2"
}

# ---- Pack-and-Go for another model over the configuration's own file ----
packs=$work/packs
mkdir -p "$packs"
cp "$fixtures/rich_60001.kvf" "$packs/grey.kvf"
cp "$packs/grey.kvf" "$work/grey.before"
install_settings
XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type dword:1 || fail "kestro-settings set"
run_editor "$packs/grey.kvf"
if main=$(wait_main '^KestroEdit \[Velmar\] - grey\.kvf$' 60); then
  menu_command "$main" alt+f g || fail "the File menu did not open"
  if pack=$(wait_window '^Pack-and-Go\.\.\.$' 60); then
    # The path field has the focus: past "Browse..." to the type, the third entry (Velmar, Quorin,
    # Zandor); back to the path, round past Cancel and Save to "Save KVF-file", ticked; then the
    # configuration name, where Return is Save.
    xdotool windowfocus --sync "$pack"; sleep 0.2
    xdotool key Tab Tab Down Down shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space shift+Tab
    sleep 0.3; shot pack-zandor-filled
    for reply in alt+n alt+y; do
      xdotool windowfocus --sync "$pack" 2>/dev/null; sleep 0.2
      xdotool key Return
      if box=$(wait_box); then
        sleep 0.3; shot "pack-convert-question-$reply"
        answer "$box" "$reply"
      else
        fail "no question before grey.kvf became a Zandor file"
        break
      fi
      if [ "$reply" = alt+n ]; then
        cmp -s "$work/grey.before" "$packs/grey.kvf" || fail "No: grey.kvf changed"
        [ ! -e "$packs/grey.exe" ] || fail "No: grey.exe was written"
        visible '^Pack-and-Go\.\.\.$' >/dev/null || fail "No: the Pack-and-Go dialog went"
        title_is "$main" "KestroEdit [Velmar] - grey.kvf" "No"
      fi
    done
    wait_gone '^Pack-and-Go\.\.\.$' 60 || fail "the Pack-and-Go dialog stayed after Yes"
    wait_program "$packs/grey.exe"
    [ "$(tail -c 8 "$packs/grey.exe")" = '!DW_EXE!' ] || fail "no program grey.exe"
    [ "$(word_at "$packs/grey.kvf" 36)" = $((0x60301)) ] ||
      fail "grey.kvf has format $(word_at "$packs/grey.kvf" 36), not the Zandor's $((0x60301))"
    title_is "$main" "KestroEdit [Velmar] - grey.kvf [modified]" "after the Zandor save"
    shot pack-zandor-done
    # The configuration's own save writes its own format again.
    ctrl_s "$main" "$packs/grey.kvf"
    [ "$(word_at "$packs/grey.kvf" 36)" = $((0x60001)) ] ||
      fail "Ctrl+S wrote format $(word_at "$packs/grey.kvf" 36), not the Velmar's $((0x60001))"
    title_is "$main" "KestroEdit [Velmar] - grey.kvf" "after Ctrl+S"
  else
    fail "no Pack-and-Go dialog"
  fi
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "no main window for grey.kvf"
fi

# ---- Save Configuration As onto a read-only file ----
saves=$work/saves
mkdir -p "$saves"
cp "$fixtures/rich_60301.kvf" "$saves/mine.kvf"
cp "$fixtures/rich_60001.kvf" "$saves/ro.kvf"
chmod 444 "$saves/ro.kvf"
cp "$saves/ro.kvf" "$work/ro.before"
cp "$saves/mine.kvf" "$work/mine.before"
rm -rf "$cfg"
install_settings
# File > Save Configuration As, with $1 entered in its file dialog (an existing file replaced
# there); then the read-only box, answered with the key $2.
save_as_read_only() {
  local chooser box
  menu_command "$main" alt+f a || return 1
  chooser=$(wait_window '^Save as$' 60) || return 1
  save_name "$chooser" "$1" || return 1
  box=$(wait_box) || return 1
  sleep 0.3; shot "read-only-$2"
  answer "$box" "$2"
}
run_editor "$saves/mine.kvf"
if main=$(wait_main '^KestroEdit \[Zandor\] - mine\.kvf$' 60); then
  # Cancel: nothing written, the title as it was.
  save_as_read_only "$saves/ro.kvf" Escape || fail "Save As onto ro.kvf: no read-only box"
  title_is "$main" "KestroEdit [Zandor] - mine.kvf" "Cancel at the read-only box"
  # OK, then alt.kvf: written, and the title names it.
  if save_as_read_only "$saves/ro.kvf" Return && chooser=$(wait_window '^Save as$' 60); then
    save_name "$chooser" "$saves/alt.kvf" || fail "the second file dialog did not take alt.kvf"
    wait_file "$saves/alt.kvf" 60 || fail "alt.kvf was not written"
    title_is "$main" "KestroEdit [Zandor] - alt.kvf" "OK and alt.kvf"
    [ "$(word_at "$saves/alt.kvf" 36)" = $((0x60301)) ] || fail "alt.kvf has format $(word_at "$saves/alt.kvf" 36)"
  else
    fail "OK at the read-only box: no second file dialog"
  fi
  # ro.kvf writable again: Ctrl+S writes the configuration's file, alt.kvf, not ro.kvf.
  chmod 644 "$saves/ro.kvf"
  [ -e "$saves/alt.kvf" ] && ctrl_s "$main" "$saves/alt.kvf"
  cmp -s "$work/ro.before" "$saves/ro.kvf" || fail "ro.kvf was written"
  cmp -s "$work/mine.before" "$saves/mine.kvf" || fail "mine.kvf was written"
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "no main window for mine.kvf"
fi

# ---- Files of another format opened by name, saved over ----
others=$work/others
mkdir -p "$others"
rm -rf "$cfg"
install_settings
XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type dword:2 || fail "kestro-settings set"
for fixture in rich_a01 rich_1 rich_b01; do
  file=$others/$fixture.kvf
  cp "$fixtures/$fixture.kvf" "$file"
  run_editor "$file"
  # A file of four grey levels offers its colours for the colour model ("Select color for bitmap",
  # after the start's boxes): Skip, its left button, clicked.
  if [ "$fixture" != rich_b01 ]; then
    offers=0
    deadline=$((SECONDS + $(limit 60)))
    while [ $SECONDS -lt $deadline ] && [ $offers = 0 ]; do
      for message in $(visible '^KestroEdit$'); do
        [ "$(window_size "$message")" = 480x300 ] || press "$message" Return
      done
      for convert in $(visible '^Select color for bitmap$'); do
        sleep 0.3; shot "$fixture-colour-offer"
        eval "$(xdotool getwindowgeometry --shell "$convert")"
        xdotool mousemove $((X + WIDTH * 28 / 100)) $((Y + HEIGHT * 79 / 100)) click 1
        wait_unmapped "$convert" 60 && offers=1
      done
      sleep 0.1
    done
    [ $offers -gt 0 ] || fail "$fixture: no colour offer, or it stayed"
  fi
  if ! main=$(wait_main "^KestroEdit \[Zandor\] - $fixture\.kvf\$" 60); then
    fail "$fixture: no main window for the Zandor"
    continue
  fi
  for reply in alt+n alt+y; do
    touch -d 2000-01-01 "$file"
    stamp=$(file_stamp "$file")
    press "$main" ctrl+s
    if ! box=$(wait_box); then
      fail "$fixture: Ctrl+S asked nothing before the file became a Zandor file"
      break
    fi
    sleep 0.3; shot "$fixture-convert-question-$reply"
    answer "$box" "$reply" || fail "$fixture: the question was not answered"
    if [ "$reply" = alt+n ]; then
      cmp -s "$fixtures/$fixture.kvf" "$file" || fail "$fixture: No: the file changed"
      [ "$(file_stamp "$file")" = "$stamp" ] || fail "$fixture: No: the file was written"
      title_is "$main" "KestroEdit [Zandor] - $fixture.kvf" "$fixture: No"
    else
      wait_saved "$file" "$stamp" 60 || fail "$fixture: Yes: the file was not written"
      [ "$(word_at "$file" 36)" = $((0x60301)) ] ||
        fail "$fixture: Yes wrote format $(word_at "$file" 36), not the Zandor's $((0x60301))"
      title_is "$main" "KestroEdit [Zandor] - $fixture.kvf" "$fixture: Yes"
    fi
  done
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
done
# Nothing written beside them.
[ "$(ls -A "$others" | tr '\n' ' ')" = "rich_1.kvf rich_a01.kvf rich_b01.kvf " ] ||
  fail "the folder holds $(ls -A "$others" | tr '\n' ' ')"

# ---- Pack-and-Go keeping a file of another format under another name ----
kept=$work/kept
mkdir -p "$kept"
cp "$fixtures/rich_b01.kvf" "$kept/b01.kvf"
run_editor "$kept/b01.kvf"
if main=$(wait_main '^KestroEdit \[Zandor\] - b01\.kvf$' 60); then
  menu_command "$main" alt+f g || fail "the File menu did not open"
  if pack=$(wait_window '^Pack-and-Go\.\.\.$' 60); then
    # The type stays the Zandor's; "Save KVF-file" ticked; the configuration named kept.kvf.
    xdotool windowfocus --sync "$pack"; sleep 0.2
    xdotool key Tab Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space shift+Tab ctrl+a
    xdotool type --delay 20 kept.kvf
    sleep 0.3; shot pack-kept-filled
    xdotool key Return
    wait_gone '^Pack-and-Go\.\.\.$' 60 || fail "the Pack-and-Go dialog stayed"
    wait_program "$kept/b01.exe"
    [ "$(word_at "$kept/kept.kvf" 36)" = $((0x60301)) ] || fail "kept.kvf has format $(word_at "$kept/kept.kvf" 36)"
    title_is "$main" "KestroEdit [Zandor] - kept.kvf" "after Pack-and-Go"
    # kept.kvf holds the Zandor's format: Ctrl+S writes it and asks nothing.
    ctrl_s "$main" "$kept/kept.kvf"
    shot kept-saved
    for box in $(visible '^KestroEdit$'); do
      [ "$(window_size "$box")" = 480x300 ] || fail "Ctrl+S of kept.kvf asked about a conversion"
    done
    [ "$(word_at "$kept/kept.kvf" 36)" = $((0x60301)) ] || fail "Ctrl+S wrote format $(word_at "$kept/kept.kvf" 36)"
    cmp -s "$fixtures/rich_b01.kvf" "$kept/b01.kvf" || fail "b01.kvf changed"
  else
    fail "no Pack-and-Go dialog for b01.kvf"
  fi
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "no main window for b01.kvf"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
