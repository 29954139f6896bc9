#!/usr/bin/env bash
# The panel editor in the running editor, on an X display of its own (editor_gui_lib.sh), driven with
# xdotool: a rich configuration opens, a panel item opens its panel frame, screenshots at zoom 1 to 4
# (Alt+digit), a few edits by mouse and keys (select, add a button, move it, undo), the frame kept
# right of the split bar. Screenshots (ImageMagick) are kept in the output folder.
#   panel_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/panel_gui_lib.sh"

install_settings
XDG_CONFIG_HOME=$cfg "$settings" set "$key" GridDisplay dword:1 || fail "kestro-settings set"
mkdir -p "$work/files"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"
run_editor "$work/files/rich_60301.kvf"

main=$(wait_main '^KestroEdit \[Zandor\] - rich_60301.kvf$' 30) || { fail "no main frame"; shot nomain; cat "$work/editor.log"; exit 1; }
sleep 1
open_home_panel panel-zoom1 || exit 1
[ "$(count panel-zoom1 '#0000FF' 240x219+$cx+$cy)" -gt 100 ] || fail "no blue grid lines at zoom 1"

# Zoom 3 (Alt+3): grid lines 3 screen pixels thick. Grid 0 has a vertical line at x 6 and no
# horizontal line between 50 and 92.
xdotool mousemove $((cx + 120)) $((cy + 150)) click 1; sleep 0.3
xdotool key Escape; sleep 0.2
xdotool key alt+3
shot_changed panel-zoom3 10 panel-zoom1 || fail "Alt+3 did not zoom"
row=$((cy + 3 * 70))
for dx in 17 18 19 20 21; do
  c=$(pixel panel-zoom3 $((cx + dx)) $row)
  case $dx in
    18|19|20) [ "$c" = "0,0,255" ] || fail "zoom 3: column $dx of the grid line is $c, not blue" ;;
    *) [ "$c" = "0,0,255" ] && fail "zoom 3: column $dx beside the grid line is blue" ;;
  esac
done
xdotool key alt+2
shot_changed panel-zoom2 10 panel-zoom3 || fail "Alt+2 did not zoom"
xdotool key alt+4
shot_changed panel-zoom4 10 panel-zoom2 || fail "Alt+4 did not zoom"
xdotool key alt+1
shot_changed panel-zoom1-again 10 panel-zoom4 || fail "Alt+1 did not zoom"
cmp -s <(convert "$out/panel-zoom1.png" -crop 240x219+$cx+$cy +repage rgb:-) \
       <(convert "$out/panel-zoom1-again.png" -crop 240x219+$cx+$cy +repage rgb:-) ||
  fail "the picture changed after zooming in and out"

# Add a button (Alt+K): it is selected at the panel's top-left corner, framed in red while the
# view has the focus. Five Right arrows move it; one Undo puts it back.
xdotool key alt+k
shot_changed added 10 panel-zoom1-again || fail "Alt+K added nothing"
[ "$(count added '#FF0000' 60x50+$cx+$cy)" -gt 50 ] || fail "no red selection frame with the focus"
for i in 1 2 3 4 5; do xdotool key Right; sleep 0.05; done
shot_changed moved 10 added || fail "the arrows did not move the button"
xdotool key ctrl+z
shot_changed undone 10 moved || fail "Undo changed nothing"
cmp -s <(convert "$out/added.png" -crop 240x219+$cx+$cy +repage rgb:-) \
       <(convert "$out/undone.png" -crop 240x219+$cx+$cy +repage rgb:-) ||
  fail "one Undo did not take back the whole arrow run"
# The focus in the tree: the frame turns black.
xdotool mousemove 100 $((top + 400)) click 1
shot_changed unfocused 10 undone || fail "nothing changed when the view lost the focus"
[ "$(count unfocused '#FF0000' 60x50+$cx+$cy)" -eq 0 ] || fail "the selection frame stayed red without the focus"
[ "$(count unfocused '#000000' 60x50+$cx+$cy)" -gt 50 ] || fail "no black selection frame without the focus"

# The context menu and the Auto Grid dialog (its last item).
xdotool mousemove $((cx + 200)) $((cy + 200)) click 3
shot_changed context-menu 10 unfocused || fail "no context menu"
xdotool key Up; sleep 0.2; xdotool key Return
if dialog=$(wait_window '^Auto Grid Settings$' 10); then
  sleep 0.5
  shot auto-grid
  # A spacing below the minimum is refused with a message; the dialog stays. Typing starts in the
  # first field with its text selected.
  xdotool windowfocus --sync "$dialog"; sleep 0.2
  xdotool type 3; xdotool key Return
  if message=$(wait_window '^KestroEdit$' 10); then
    sleep 0.3
    shot auto-grid-refused
    press "$message" Return
  else
    fail "no message for a refused spacing"
  fi
  wait_window '^Auto Grid Settings$' 5 >/dev/null || fail "the dialog closed on a refused spacing"
  dialog=$(wait_window '^Auto Grid Settings$' 5)
  xdotool windowfocus --sync "$dialog"; sleep 0.2
  xdotool key Tab; sleep 0.1; xdotool key shift+Tab; sleep 0.1
  xdotool type 20; xdotool key Return
  wait_gone '^Auto Grid Settings$' 10 || fail "the dialog did not close on OK"
  shot_changed auto-grid-applied 10 unfocused || fail "Auto Grid changed nothing"
else
  fail "no Auto Grid dialog"
fi

# With the panel frame active, Settings > Set Default Grid > Grid 1 copies the view's grid (Auto Grid: vertical lines every 20,
# horizontal ones every 10) into default grid 1, saved with the settings at exit.
xdotool mousemove $((cx + 200)) $((cy + 200)) click 1; sleep 0.3
# F10 opens the menu bar at File; Settings comes after File, Edit and the panel view's Panel menu.
# The keys go to the menus once the first has the keyboard, and Return once the Settings menu
# and its Set Default Grid submenu show; the message box is looked for once both have gone (the
# menus carry the program's name as their title too).
before=$(visible .)
if menu_command "$main" F10 "Right Right Right Down Down Down Down Down Right Down" &&
   menu_keys "$before" Return "the Settings menu with its Set Default Grid submenu" set-default-grid 2; then
  # The copy is told in a message box, which OK closes.
  if told=$(wait_box); then
    shot default-grid-copied; answer "$told" Return || fail "the Set Default Grid message stayed"
  else
    fail "Set Default Grid showed no message"
  fi
else
  fail "no Settings > Set Default Grid menu"
fi

# Dragging the panel frame far to the left stops it at the split bar's edge. The frame is first
# dragged right, which uncovers the area's grey at its left edge, then far left, which covers it
# again: each step is waited for on the screen before the next, its motion repeated meanwhile.
edge=$((206 + 2))
xdotool mousemove $((cx + 60)) $((top + 12)) mousedown 1
drag_until $((cx + 90)) $((top + 12)) shows_pixel dragged-right $edge $((top + 12)) = "160,160,160" ||
  fail "the panel frame did not follow the drag right"
drag_until 20 $((top + 12)) shows_pixel dragged-left $edge $((top + 12)) != "160,160,160" ||
  fail "the panel frame did not follow the drag left"
xdotool mouseup 1
[ "$(pixel dragged-left 100 $((top + 400)))" = "255,255,255" ] || fail "the panel frame covers the tree"

# The frame's close button (right end of its caption) closes the panel; the tree opens it again.
xdotool mousemove $((206 + 252 - 14)) $((top + 13)) click 1
shot_changed closed 10 dragged-left || fail "the close button did nothing"
[ "$(pixel closed $((cx + 120)) $((cy + 150)))" = "160,160,160" ] || fail "the panel frame is still shown"
xdotool mousemove 100 $((top + 400)) click 1; sleep 0.3
xdotool key Return
shot_changed reopened 10 closed || fail "the panel did not open again"
[ "$(pixel reopened $((cx + 120)) $((cy + 150)))" = "160,160,160" ] && fail "the panel frame did not come back"

# Add Panel from the home group's context menu (its first item): a new blank panel opens in a
# second frame, 20 pixels down and right of the first.
context_command 68 $((top + 36)) "Down Return" || fail "no context menu on the home group"
shot_changed added-panel 10 reopened || fail "Add Panel did nothing"
[ "$(pixel added-panel 300 $((top + 258)))" = "160,160,160" ] && fail "no frame for the added panel"
# Undo in the new panel's view takes the panel away again, and its frame with it.
xdotool mousemove 300 $((top + 258)) click 1; sleep 0.3
xdotool key ctrl+z
shot_changed panel-undone 10 added-panel || fail "Undo of Add Panel changed nothing"
[ "$(pixel panel-undone 300 $((top + 258)))" = "160,160,160" ] || fail "the added panel's frame stayed after Undo"

echo "screenshots in $out"
# File > Exit from the tree (in the panel view Alt+F is Move to Front). The configuration was
# changed: the save question is answered No.
quit() {
  xdotool windowfocus --sync "$1"; xdotool mousemove 100 $((top + 400)) click 1; sleep 0.3
  menu_command "$1" alt+f x || fail "the File menu did not open"
  if question=$(wait_window '^KestroEdit$' 60); then
    sleep 0.5
    shot save-question
    # "No" is the left of the three buttons along the bottom.
    eval "$(xdotool getwindowgeometry --shell "$question")"
    xdotool windowfocus --sync "$question"; xdotool mousemove $((X + WIDTH / 6)) $((Y + HEIGHT - 16)) click 1
  fi
  wait_exit 60 || fail "exit status $? after File > Exit"
}
quit "$main"
grids=$(XDG_CONFIG_HOME=$cfg "$settings" get "$key" GridV1)
case "$grids" in *0014283c50*) ;; *) fail "default grid 1 is not the view's grid: $grids" ;; esac
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
