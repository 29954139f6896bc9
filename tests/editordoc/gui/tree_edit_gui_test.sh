#!/usr/bin/env bash
# Tree editing in the running editor, driven with xdotool on an X display: a rich configuration
# opens into the tree, a device is dragged onto the MACRO GROUPS root (screenshots before, during
# the drag with the drop highlight, and after), Edit > Undo puts it back, and Rename from the
# device's context menu opens the name-entry dialog.
#   tree_edit_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert compare"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

. "$(dirname "$0")/tree_shots.sh"
# Waits up to $2 seconds for the main window's title to match $1.
wait_title() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    visible "$1" >/dev/null && return 0
    sleep 0.05
  done
  return 1
}

install_settings
mkdir -p "$work/files"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"
run_editor "$work/files/rich_60301.kvf"

# The family has no template files installed: its macro-template warning is answered when it shows
# (the splash screen, 480 x 300, has the same title and is left alone).
main=
deadline=$((SECONDS + $(limit 30)))
while [ $SECONDS -lt $deadline ]; do
  main=$(visible '^KestroEdit \[Zandor\] - rich_60301.kvf$' | head -1)
  [ -n "$main" ] && break
  for message in $(visible '^KestroEdit$'); do
    [ "$(window_size "$message")" = 480x300 ] && continue
    press "$message" Return
  done
  sleep 0.2
done
[ -n "$main" ] || { cat "$work/editor.log"; fail "no main frame titled for the rich file"; echo "0 passed, 1 failed"; exit 1; }
sleep 0.5
# Rows of the tree: Home, DEVICES, then (once DEVICES is expanded) its devices, MACRO GROUPS.
row() { echo $((104 + 22 * $1 + $1 / 2)); }
xdotool mousemove 75 "$(row 1)" click 1; sleep 0.3
xdotool key KP_Add; sleep 0.5
settle tree-before || fail "the tree does not stand still"

# Drag the device (row 2) onto MACRO GROUPS (row 3) with the left button held.
xdotool mousemove 82 "$(row 2)"; sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8 9; do
  xdotool mousemove $((82 + step)) $(( $(row 2) + step * ($(row 3) - $(row 2)) / 10 )); sleep 0.05
done
drag_until $((82 + 10)) "$(row 3)" shows_tree tree-dragging differs tree-before || fail "no drop highlight while dragging"
xdotool mouseup 1
wait_title '^KestroEdit \[Zandor\] - rich_60301.kvf \[modified\]$' 10 || fail "the drop did not mark the configuration modified"
settle tree-dropped
[ "$(tree_diff tree-before tree-dropped)" != 0 ] || fail "the tree did not change on the drop"

# Expanding MACRO GROUPS shows the device as its last group.
xdotool mousemove 90 "$(row 2)" click 1; sleep 0.3
xdotool key KP_Add
settle tree-dropped-expanded
xdotool key KP_Subtract; sleep 0.3

# Edit > Undo puts the device back under DEVICES (selected again, as before the drag).
menu_command "$main" alt+e u edit-menu || fail "the Edit menu did not open"
xdotool mousemove 75 "$(row 1)" click 1
wait_tree tree-undone same tree-before ||
  fail "Undo did not put the device back ($(tree_diff tree-before tree-undone) pixels differ)"

# Rename from the device's context menu: the name-entry dialog with its caption; Escape, pressed
# in the dialog once it shows, leaves it.
context_command 82 "$(row 2)" r device-context-menu || fail "no context menu on the device"
if dialog=$(wait_window '^Rename device$' 10); then
  sleep 0.5
  shot rename-device
  press "$dialog" Escape || fail "the rename dialog went before Escape"
  wait_gone '^Rename device$' 10 || fail "the rename dialog stayed"
else
  fail "no rename dialog"
fi

menu_command "$main" alt+f x || fail "the File menu did not open"
# The configuration is modified: the save question is answered No (its first button).
if question=$(wait_window '^KestroEdit$' 60); then
  sleep 0.5
  shot save-question
  eval "$(xdotool getwindowgeometry --shell "$question")"
  xdotool mousemove $((X + WIDTH / 6)) $((Y + HEIGHT - 15)) click 1
else
  fail "no save question"
fi
wait_exit 60 || fail "exit status $? after File > Exit"

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
