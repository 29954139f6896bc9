#!/usr/bin/env bash
# Starts KestroEdit on an X display the way a person would meet it and drives it with xdotool:
#   - no settings key: the "not properly installed" message, then a non-zero exit;
#   - a prepared settings folder: splash screen (on a clock the script holds, so that its 4 s are
#     checked to the millisecond however busy the machine is), new-configuration dialog, main frame with an empty
#     configuration of the chosen model, the split bar dragged, File > Exit writing the settings back;
#   - a default family: no dialog, the family's model straight away.
# Screenshots (ImageMagick) are kept in the output folder.
#   editor_start_test.sh BUILD_DIR OUTPUT_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
pixel() { convert "$out/$1.png" -format "%[pixel:p{$2,$3}]" info:; }
start() {
  XDG_CONFIG_HOME=$1 "$editor" "${@:2}" >"$work/editor.log" 2>&1 &
  pid=$!
}

# ---- 1. No settings key ----
mkdir -p "$work/empty"
start "$work/empty"
if message=$(wait_window '^KestroEdit$' 15); then
  sleep 0.5
  shot no-settings-key
  press "$message" Return
else
  fail "no message about the missing settings key"
fi
wait_exit 10
rc=$?
[ $rc -ne 0 ] && [ $rc -ne 124 ] || fail "missing key: exit status $rc, expected a failure"
[ -z "$(ls -A "$work/empty")" ] || fail "missing key: the editor created settings"

# ---- 2. Prepared settings: splash, dialog, main frame ----
cfg=$work/cfg
XDG_CONFIG_HOME=$cfg "$settings" install "$defaults" || fail "kestro-settings install"
hold_clock
start "$cfg"
if splash=$(wait_window '^KestroEdit$' 15); then
  shot splash
  geometry=$(window_size "$splash")
  [ "$geometry" = "480x300" ] || fail "splash geometry $geometry"
else
  fail "no splash screen"
fi
[ -z "$(visible 'Create New Configuration')" ] || fail "the dialog showed while the splash was up"
# The splash stays its 4000 ms, and the dialog waits for its end.
advance_clock 3999 || fail "the editor did not take its clock on"
[ -n "$(visible '^KestroEdit$')" ] || fail "the splash went before its time was up"
[ -z "$(visible 'Create New Configuration')" ] || fail "the dialog came before the splash time was up"
advance_clock 1 || fail "the editor did not take its clock on"
if dialog=$(wait_window 'Create New Configuration' 20); then
  sleep 0.5
  shot new-configuration-dialog
  # No Cancel button at start-up: Escape accepts the highlighted family (Quorin).
  press "$dialog" Escape
else
  fail "no new-configuration dialog"
fi
# The family has no template files installed: the macro-template warning, then the main frame.
if message=$(wait_window '^KestroEdit$' 10); then
  sleep 0.3
  shot macro-template-warning
  press "$message" Return
fi
if main=$(wait_window '^KestroEdit \[Quorin\] - Untitled$' 10); then
  sleep 0.5
  shot main-frame
  [ "$(pixel main-frame 100 400)" = "srgb(255,255,255)" ] || fail "no tree frame at the left"
  [ "$(pixel main-frame 250 400)" = "srgb(160,160,160)" ] || fail "no MDI area background beside the tree"
  # Drag the split bar from 203 to 300: the tree frame widens with it.
  xdotool mousemove 203 400; sleep 0.3; xdotool mousedown 1; sleep 0.3
  xdotool mousemove 250 400; sleep 0.3; xdotool mousemove 300 400; sleep 0.3; xdotool mouseup 1
  deadline=$((SECONDS + $(limit 10)))
  while shot split-bar-moved; [ "$(pixel split-bar-moved 250 400)" != "srgb(255,255,255)" ]; do
    [ $SECONDS -lt $deadline ] || { fail "the tree frame did not follow the split bar"; break; }
    sleep 0.1
  done
  # File > Exit.
  menu_command "$main" alt+f x || fail "the File menu did not open"
  wait_exit 60 || fail "exit status $? after File > Exit"
  values=$(XDG_CONFIG_HOME=$cfg "$settings" list "$key")
  for v in 'GridDisplay	dword	0' 'Delay	dword	100' 'AbsLoc	dword	1' 'SnapMode	dword	0' \
           'GridH0	sz	081a325c86b0c2' 'GridV0	sz	06182965a1d6' 'Quorin_size	dword	1404'; do
    grep -qF "$v" <<<"$values" || fail "settings after exit lack: $v"
  done
  grep -q '^Default_Type' <<<"$values" && fail "Default_Type written without a default family"
else
  fail "no main frame titled for Quorin"
  cat "$work/editor.log"
fi

# ---- 3. A default family: no dialog ----
XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type dword:2 || fail "kestro-settings set"
XDG_CONFIG_HOME=$cfg "$settings" set "$key" Delay dword:50
hold_clock
start "$cfg"
# The splash, then the macro-template warning of the Zandor family.
splash=$(wait_window '^KestroEdit$' 15) && advance_clock 4000 && wait_unmapped "$splash" 15
if message=$(wait_window '^KestroEdit$' 10); then
  press "$message" Return
fi
if main=$(wait_window '^KestroEdit \[Zandor\] - Untitled$' 10); then
  [ -z "$(visible 'Create New Configuration')" ] || fail "dialog despite a default family"
  sleep 0.3
  shot main-frame-default-family
  menu_command "$main" alt+f x || fail "the File menu did not open"
  wait_exit 60 || fail "exit status $? after File > Exit"
  values=$(XDG_CONFIG_HOME=$cfg "$settings" list "$key")
  grep -qF 'Delay	dword	100' <<<"$values" || fail "a delay of 50 was not clamped to 100"
  grep -qF 'Default_Type	dword	2' <<<"$values" || fail "Default_Type not kept"
else
  fail "no main frame titled for Zandor"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
