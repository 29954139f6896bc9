#!/usr/bin/env bash
# The panel frames in the running editor's MDI area and the status bar, on an X display of its own
# (editor_gui_lib.sh), driven with xdotool and checked on screenshots (ImageMagick):
# - the status bar's first pane shows the selected element and goes back to "Ready" when the
#   selection is gone (empty panel area clicked, Escape, the element deleted, the frame minimised)
#   or the tree frame becomes active;
# - a minimised frame's icon that the user dragged elsewhere stays there when the main window is
#   resized and when the frame is minimised again; Window > Arrange Icons moves it back to the
#   bottom row;
# - Window > Tile Vertically puts two panel frames side by side, Tile Horizontally one above the
#   other.
#   panel_windows_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

grey="160,160,160"  # the MDI area's background
# The first (or with $4 = last) row of column $2 in screenshot $1 whose pixel is the area's grey.
grey_row() {
  convert "$out/$1.png" -crop "1x1024+$2+0" +repage -depth 8 txt:- |
    awk -F'[ :,]+' -v last="${3:-}" '/#A0A0A0/ { y = $2; if (!last) { print y; exit } } END { if (last) print y }'
}
# The first column from x $2 on row $3 of screenshot $1 whose pixel is the area's grey.
grey_column() {
  convert "$out/$1.png" -crop "400x1+$2+$3" +repage -depth 8 txt:- |
    awk -F'[ :,]+' -v x0="$2" '/#A0A0A0/ { print x0 + $1; exit }'
}
# The status bar's first pane in screenshot $1 (its left 300 pixels), as raw pixels in file $2.
status_pane() { convert "$out/$1.png" -crop "300x16+2+$((main_h - 19))" +repage rgb:"$2"; }
# Takes screenshot $1 until `$2 ...` (the rest of the arguments, a test on it) holds and two shots in
# a row agree; false after a minute (the machine may be busy).
shot_until() {
  local name=$1 deadline=$((SECONDS + $(limit 60)))
  shift
  while [ $SECONDS -lt $deadline ]; do
    shot "$name"
    if "$@"; then
      cp "$out/$name.png" "$work/settling.png"
      shot "$name"
      cmp -s "$out/$name.png" "$work/settling.png" && "$@" && return 0
    fi
    sleep 0.1
  done
  gave_up "$(limit 60)" "$name"
  return 1
}
status_is_ready() { status_pane "$1" "$work/pane.rgb"; cmp -s "$work/pane.rgb" "$work/ready.rgb"; }
status_is_not_ready() { ! status_is_ready "$1"; }
# Shot $1 shows a frame (not the area's grey) at each point "x,y" given after it, grey at each
# point given after "--".
covered() {
  local name=$1 want=frame p
  shift
  for p in "$@"; do
    [ "$p" = "--" ] && { want=grey; continue; }
    if [ $want = frame ]; then [ "$(pixel "$name" "${p%,*}" "${p#*,}")" != "$grey" ] || return 1
    else [ "$(pixel "$name" "${p%,*}" "${p#*,}")" = "$grey" ] || return 1
    fi
  done
}

install_settings
XDG_CONFIG_HOME=$cfg "$settings" set "$key" GridDisplay dword:0 || fail "kestro-settings set"
XDG_CONFIG_HOME=$cfg "$settings" set "$key" GridSnap dword:0 || fail "kestro-settings set"
mkdir -p "$work/files"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"
run_editor "$work/files/rich_60301.kvf"

main=$(wait_main '^KestroEdit \[Zandor\] - rich_60301.kvf$' 60) || { fail "no main frame"; exit 1; }
main_size=$(window_size "$main")
main_w=${main_size%x*}; main_h=${main_size#*x}
# The tree: its first item is the home group; expanded, its third row is the panel "home" and the
# fourth "[more]". Return opens the selected panel in a frame at the split bar's edge (206).
shot start
xdotool mousemove 100 400 click 1
xdotool key Home KP_Multiply Down Down Return
top=$(grey_row start $((main_w - 50)))
[ -n "$top" ] || { fail "no MDI area found"; exit 1; }
shot_until opened covered opened 246,$((top + 12)) || { fail "the panel 'home' did not open"; exit 1; }
frame_w=$(( $(grey_column opened 206 $((top + 2))) - 206 ))
[ "$frame_w" -gt 100 ] || { fail "no frame width found ($frame_w)"; exit 1; }
# The view lies inside the frame's border (4) and below its caption (20); panel pixel (x, y) is
# on the screen at (vx + x, vy + y) at zoom 1. "Power" is a 40 x 20 button at (10, 20).
vx=210; vy=$((top + 24))
power="$((vx + 30)) $((vy + 30))"
status_pane opened "$work/ready.rgb"

# ---- The status bar follows the selection ----
select_power() {
  xdotool mousemove $power click 1
  shot_until "$1" status_is_not_ready "$1" || fail "$1: no element text in the status bar"
}
drop_checks=(
  "empty-area:xdotool mousemove $((vx + 170)) $((vy + 60)) click 1"
  "escape:xdotool key Escape"
  "tree-active:xdotool mousemove 100 $((top + 400)) click 1"
  "deleted:xdotool key Delete"
)
for check in "${drop_checks[@]}"; do
  name=${check%%:*}
  select_power "selected-before-$name"
  eval "${check#*:}"
  shot_until "status-$name" status_is_ready "status-$name" ||
    fail "$name: the status bar kept the element's text"
done
# Undo the Delete: "Power" comes back.
xdotool key ctrl+z
select_power selected-before-minimise

# ---- A minimised frame's icon stays where the user put it ----
# The frame's minimise button: the third from the right of its caption.
xdotool mousemove $((206 + frame_w - 48)) $((top + 12)) click 1
bottom=$(grey_row start $((main_w - 50)) last)
cell="246,$((bottom - 14))"   # the first icon cell: bottom left of the area, 28 high
shot_until minimised covered minimised "$cell" -- 246,$((top + 100)) ||
  fail "minimising did not put the icon in the first cell"
shot_until status-minimised status_is_ready status-minimised ||
  fail "minimising: the status bar kept the element's text"
# Drag the icon by its caption to (560, 300); the button goes up once the icon is there.
placed="600,$((300 + 14))"
placed_there() { shot placed; covered placed "$placed" -- "$cell"; }
xdotool mousemove 246 $((bottom - 14)) mousedown 1
drag_until 600 $((300 + 14)) placed_there || { fail "the icon did not follow the drag"; exit 1; }
xdotool mouseup 1
# A smaller main window: the icon stays where it was put.
xdotool windowsize "$main" $((main_w - 100)) $((main_h - 120))
resized_bottom() { [ "$(grey_row "$1" $((main_w - 200)) last)" -lt $((bottom - 60)) ]; }
shot_until resized resized_bottom resized || fail "the main window did not become smaller"
new_bottom=$(grey_row resized $((main_w - 200)) last)
new_cell="246,$((new_bottom - 14))"
covered resized "$placed" -- "$new_cell" || fail "resizing the main window moved the icon the user placed"
# Restored and minimised again: back at the user's place.
xdotool mousemove 600 $((300 + 14)) click --repeat 2 --delay 80 1
shot_until restored covered restored 246,$((top + 100)) -- "$placed" ||
  { fail "a double click did not restore the frame"; exit 1; }
xdotool mousemove $((206 + frame_w - 48)) $((top + 12)) click 1
shot_until minimised-again covered minimised-again "$placed" -- 246,$((top + 100)) "$new_cell" ||
  fail "minimised again, the icon left the place the user gave it"
# Arrange Icons puts it into the first cell of the bottom row. (The Window menu opens from the
# tree: in a panel view Alt+W is a snap-mode key.)
window_menu() {
  xdotool mousemove 100 $((top + 400)) click 1
  menu_command "$main" alt+w "$1" || { fail "the Window menu did not open"; exit 1; }
}
window_menu a
shot_until arranged covered arranged "$new_cell" -- "$placed" || fail "Arrange Icons did not move the icon"
# Restore the frame again for the tiling below.
xdotool mousemove 246 $((new_bottom - 14)) click --repeat 2 --delay 80 1
shot_until restored-again covered restored-again 246,$((top + 100)) -- "$new_cell" ||
  fail "a double click did not restore the frame"

# ---- Tile Vertically and Tile Horizontally ----
# A second panel frame: "[more]", the row after "home" in the tree.
xdotool mousemove 100 $((top + 400)) click 1
xdotool key Down Return
shot_until second covered second $((246 + 20)),$((top + 20 + 12)) || fail "the panel '[more]' did not open"
area_w=$((main_w - 100 - 206)); area_h=$((new_bottom - top + 1))
left="246,$((top + 12))"; right="$((206 + area_w / 2 + 40)),$((top + 12))"; lower="246,$((top + area_h / 2 + 12))"
window_menu v
shot_until tiled-vertically covered tiled-vertically "$left" "$right" -- "$lower" ||
  fail "Tile Vertically did not put the frames side by side"
window_menu h
shot_until tiled-horizontally covered tiled-horizontally "$left" "$lower" -- "$right" ||
  fail "Tile Horizontally did not put the frames one above the other"
window_menu v
shot_until tiled-vertically-again covered tiled-vertically-again "$left" "$right" -- "$lower" ||
  fail "Tile Vertically after Tile Horizontally did not put the frames side by side"

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
cat "$work/editor.log"
echo "0 passed, 1 failed"
exit 1
