#!/usr/bin/env bash
# Tools > Update firmware and File > Pack-and-Go in the running editor, driven with xdotool: the
# editor runs from a folder of its own with an "Update" folder beside it holding update programs
# made by make_update_program.py (each records its own path when it runs):
#   - two valid programs and one with a bad CRC: two entries, each starts its own program;
#   - a program removed after start-up: "IDS_ERROR_FILE_NOT_FOUND";
#   - 40 programs: the 39th entry starts its program, the 40th is greyed without text;
#   - no "Update" folder: the submenu is greyed;
#   - File > Pack-and-Go on an open golden configuration writes the program beside the Download
#     program linked next to the editor, and leaves no "!Temp!.kvf".
# Screenshots (ImageMagick) are kept in the output folder.
#   tools_menu_test.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, python3 or a display.
set -uo pipefail

build=$1
out=$2
source_dir=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import python3"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
make_update=$source_dir/tests/editordoc/make_update_program.py

# The editor in a folder of its own (a hard link keeps its path there), its data beside it.
app=$work/app
mkdir -p "$app/Update"
ln "$editor" "$app/KestroEdit" 2>/dev/null || cp "$editor" "$app/KestroEdit"
[ -d "$build/editor/share" ] && ln -s "$build/editor/share" "$work/share"
editor=$app/KestroEdit
record=$work/record
python3 "$make_update" "$app/Update/a_first" "First update" "$record" || fail "make a_first"
python3 "$make_update" "$app/Update/b_second" "Second update" "$record" || fail "make b_second"
python3 "$make_update" "$app/Update/c_broken" "Broken update" "$record" --bad-crc || fail "make c_broken"

install_settings

run_editor
# Waits up to $2 seconds until the record holds $1 lines.
wait_record() {
  local seconds deadline
  seconds=$(limit "$2")
  deadline=$((SECONDS + seconds))
  while [ $SECONDS -lt $deadline ]; do
    [ -f "$record" ] && [ "$(wc -l <"$record")" -ge "$1" ] && return 0
    sleep 0.05
  done
  gave_up "$seconds" "$1 line(s) in the record of the update programs"
  return 1
}
# Opens Tools > Update firmware and chooses entry $1 (from 0); $2 names a screenshot. Each key
# waits for the menu it is meant for (a key pressed before the menu shows goes to the window).
choose_update() {
  local before
  before=$(visible .)
  xdotool windowfocus --sync "$main"
  xdotool key alt+t
  wait_new_window "$before" "the Tools menu" >/dev/null || return 1
  before=$(visible .)
  xdotool key f
  wait_new_window "$before" "the Update firmware submenu" >/dev/null || return 1
  [ -n "${2:-}" ] && shot "$2"
  for _ in $(seq 1 "$1"); do xdotool key Down; sleep 0.1; done
  xdotool key Return
}

if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 40); then
  choose_update 0 update-submenu
  wait_record 1 20 || fail "the first entry started nothing"
  [ "$(sed -n 1p "$record" 2>/dev/null)" = "$app/Update/a_first" ] || fail "first entry ran: $(cat "$record")"
  choose_update 1
  wait_record 2 20 || fail "the second entry started nothing"
  [ "$(sed -n 2p "$record" 2>/dev/null)" = "$app/Update/b_second" ] || fail "second entry ran: $(sed -n 2p "$record")"
  # The program with the bad CRC is not offered: a third entry does not exist.
  [ "$(wc -l <"$record")" -eq 2 ] || fail "more programs ran: $(cat "$record")"

  rm -f "$app/Update/b_second"
  choose_update 1
  if message=$(wait_window '^KestroEdit$' 10); then
    sleep 0.5
    shot update-not-found
    press "$message" Return
  else
    fail "no message for a program that is gone"
  fi
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "no main window"; cat "$work/editor.log"
fi

# ---- 40 programs ----
rm -f "$app/Update/"* "$record"
for i in $(seq -w 1 40); do
  python3 "$make_update" "$app/Update/p$i" "Program $i" "$record" || fail "make p$i"
done
run_editor
if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 40); then
  choose_update 38 update-submenu-40
  wait_record 1 20 || fail "the 39th entry started nothing"
  [ "$(sed -n 1p "$record" 2>/dev/null)" = "$app/Update/p39" ] || fail "39th entry ran: $(cat "$record")"
  # The 40th entry cannot be chosen: the keys pass over it and stay on the 39th.
  choose_update 39
  wait_record 2 20
  ! grep -q "/p40$" "$record" || fail "the 40th entry ran: $(cat "$record")"
  xdotool key Escape; sleep 0.2; xdotool key Escape
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "no main window with 40 programs"
fi

# ---- No "Update" folder: greyed ----
rm -rf "$app/Update"
run_editor
if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 40); then
  xdotool windowfocus --sync "$main"; sleep 0.3
  xdotool key alt+t; sleep 0.5
  shot update-no-folder
  xdotool key Escape
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "no main window without updates"
fi

# ---- Pack-and-Go ----
download=$build/downloader/Download
if [ -x "$download" ]; then
  ln "$download" "$app/Download" 2>/dev/null || cp "$download" "$app/Download"
  mkdir -p "$work/files" "$work/dist"
  cp "$source_dir/tests/fixtures/kvf/rich_60301.kvf" "$work/files/rich.kvf"
  run_editor "$work/files/rich.kvf"
  if main=$(wait_main '^KestroEdit \[Zandor\] - rich.kvf$' 40); then
    menu_command "$main" alt+f g || fail "the File menu did not open"
    if dialog=$(wait_window '^Pack-and-Go\.\.\.$' 60); then
      sleep 0.5
      shot pack-and-go-dialog
      press "$dialog" ctrl+a
      xdotool type --delay 10 "$work/dist/remote"; sleep 0.2
      xdotool key Return
      wait_gone '^Pack-and-Go\.\.\.$' 10 || fail "the Pack-and-Go dialog stayed"
      deadline=$((SECONDS + $(limit 30)))
      while [ ! -f "$work/dist/remote.exe" ] && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
      [ -x "$work/dist/remote.exe" ] || fail "no program written: $(ls "$work/dist")"
      [ "$(tail -c 8 "$work/dist/remote.exe" 2>/dev/null)" = '!DW_EXE!' ] || fail "no trailer"
      cmp -s -n "$(stat -c %s "$download")" "$download" "$work/dist/remote.exe" || fail "not the Download program first"
      sleep 1
      [ ! -e "$work/dist/!Temp!.kvf" ] || fail "the temporary configuration stayed"
      [ "$(ls "$work/files")" = rich.kvf ] || fail "files beside the configuration: $(ls "$work/files")"
      message=$(visible '^KestroEdit$' | head -1)
      if [ -n "$message" ]; then shot pack-and-go-message; fail "a message after Pack-and-Go"; press "$message" Return; fi
      wait_main '^KestroEdit \[Zandor\] - rich.kvf$' 5 >/dev/null || fail "the title changed"
    else
      fail "no Pack-and-Go dialog"
    fi
    kill "$pid"; wait "$pid" 2>/dev/null; pid=
  else
    fail "no main window for Pack-and-Go"; cat "$work/editor.log"
  fi
else
  echo "no Download program built: Pack-and-Go not tried"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
