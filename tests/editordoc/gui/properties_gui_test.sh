#!/usr/bin/env bash
# The tree's Properties commands in the running editor, driven with xdotool on an X display: on a
# rich configuration, "System Properties..." from the home root's context menu opens the system
# sheet and "Properties..." from a device's context menu opens the device sheet (screenshots of
# both); Cancel leaves the configuration unmodified, and File > Exit asks nothing.
#   properties_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

install_settings
mkdir -p "$work/files"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"
run_editor "$work/files/rich_60301.kvf"

title='^KestroEdit \[Zandor\] - rich_60301.kvf$'
main=$(wait_main "$title" 30) ||
  { cat "$work/editor.log"; fail "no main frame titled for the rich file"; echo "0 passed, 1 failed"; exit 1; }
sleep 0.5
# Rows of the tree: Home, DEVICES, then (once DEVICES is expanded) its devices.
row() { echo $((104 + 22 * $1 + $1 / 2)); }

# Opens the context menu of tree row $1 (screenshot $2), chooses its last entry (the properties
# command) and waits for the sheet titled like $3; keeps screenshot $4 of it and cancels it. A menu
# that had not shown yet when the keys went is tried again.
sheet_from_row() {
  local attempt sheet
  for attempt in 1 2 3; do
    # Rows below DEVICES need it expanded (KP_Add only ever expands).
    if [ "$1" -ge 2 ] && [ "$attempt" -gt 1 ]; then
      xdotool mousemove 75 "$(row 1)" click 1; sleep 0.3
      xdotool key KP_Add; sleep 0.5
    fi
    xdotool mousemove 75 "$(row "$1")" click 1; sleep 0.3
    xdotool mousemove 75 "$(row "$1")" click 3; sleep 0.8
    [ "$attempt" = 1 ] && shot "$2"
    xdotool key Up; sleep 0.2
    xdotool key Return
    if sheet=$(wait_window "$3" 10); then
      sleep 0.5
      shot "$4"
      press "$sheet" Escape
      wait_gone "$3" 10 || fail "the sheet $4 stayed after Escape"
      return 0
    fi
    xdotool key Escape
  done
  fail "no sheet matching $3"
}

# DEVICES expanded first, while the tree has the focus it got on opening.
xdotool mousemove 75 "$(row 1)" click 1; sleep 0.3
xdotool key KP_Add; sleep 0.5
shot tree-expanded

sheet_from_row 0 home-context-menu '^RC device System Properties$' system-sheet
sheet_from_row 2 device-context-menu '^Device Properties - ' device-sheet

# Cancelled sheets leave the configuration as it was read.
wait_title "$main" "$title" 5 || fail "the configuration is marked modified after cancelled sheets"

menu_command "$main" alt+f x || fail "the File menu did not open"
wait_exit 60 || fail "exit status $? after File > Exit"

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
