#!/usr/bin/env bash
# The colour popup of a button sheet in the running editor, driven with xdotool on an X display of
# its own: on rich_60301.kvf, a double click on button "Power" of panel "home" opens its sheet; on
# its Colors page a click on a swatch opens the popup, the cell under the pointer is previewed in the
# swatch, Escape and a click outside cancel (Apply stays disabled), a click on a cell chooses it
# (Apply enabled), the arrows and Return choose; afterwards Delete in the action list still works.
# Screenshots in the output folder.
#   colour_popup_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert cmp"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"

install_settings
mkdir -p "$work/files"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"
run_editor "$work/files/rich_60301.kvf"

title='^KestroEdit \[Zandor\] - rich_60301.kvf$'
main=$(wait_main "$title" 30) ||
  { cat "$work/editor.log"; fail "no main frame"; echo "0 passed, 1 failed"; exit 1; }

# The screen pixel (x, y) as "r,g,b", from a fresh picture.
screen_pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 rgb:- 2>/dev/null | od -An -tu1 | awk '{print $1","$2","$3}'
}
# Waits until the screen pixel ($1, $2) is "$3" (r,g,b); $4 says what for.
wait_pixel() {
  local seconds deadline
  seconds=$(limit 60)
  deadline=$((SECONDS + seconds))
  while [ $SECONDS -lt $deadline ]; do
    [ "$(screen_pixel "$1" "$2")" = "$3" ] && return 0
    sleep 0.05
  done
  gave_up "$seconds" "$4 (pixel $1,$2 is $(screen_pixel "$1" "$2"), not $3)"
  return 1
}
# The dark pixels (the text of an enabled button) in the screen rectangle WxH+X+Y $1.
dark_pixels() {
  import -window root -crop "$1" png:- 2>/dev/null |
    convert - +repage -colorspace Gray -threshold 40% -negate -format "%[fx:int(mean*w*h+0.5)]" info:
}
# Waits until the screen rectangle $1 holds dark pixels (an enabled button's text).
wait_dark() {
  local deadline=$((SECONDS + $(limit 60)))
  while [ $SECONDS -lt $deadline ]; do
    [ "$(dark_pixels "$1")" -gt 10 ] && return 0
    sleep 0.05
  done
  gave_up "$(limit 60)" "dark pixels in $1"
  return 1
}

# The panel "home" opens from the tree (its first home panel); "Power" lies at (239, 120) in its
# frame, and a double click on it opens the button's sheet (tried again while the frame still opens).
open_home_panel home-panel || { echo "0 passed, 1 failed"; exit 1; }
sheet=
for attempt in $(seq 1 60); do
  xdotool mousemove 239 120 click --repeat 2 --delay 80 1
  for wait in 1 2 3 4 5 6 7 8 9 10; do
    sheet=$(visible '^Button Properties - Power$' | head -1)
    [ -n "$sheet" ] && break 2
    sleep 0.1
  done
done
[ -n "$sheet" ] || { shot no-sheet; fail "no sheet for Power"; echo "0 passed, 1 failed"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$sheet")"
sx=$X; sy=$Y
xdotool windowfocus --sync "$sheet"
# The Colors tab; the swatches then show the file's fills: inactive unselected (left, top) palette
# index 215, white; active unselected (left, lower) index 172, grey 204.
inactive_x=$((sx + 70)); inactive_y=$((sy + 190)); active_x=$((sx + 70)); active_y=$((sy + 425))
xdotool mousemove $((sx + 283)) $((sy + 24)) click 1
wait_pixel $active_x $active_y 204,204,204 "the Colors page" || { shot no-colors; fail "no Colors page"; }
xdotool key shift  # a fresh display drops the first key it gets
apply="66x20+$((sx + 395))+$((sy + 652))"
[ "$(dark_pixels "$apply")" -eq 0 ] || fail "Apply enabled before any change"

# Opens the popup of the swatch whose top right corner is at ($1, $2) with a click: sets popup to
# the popup's window id and px, py to its position.
open_popup() {
  local before deadline id
  popup=
  before=$(all_visible)
  xdotool mousemove "$1" "$2" click 1
  deadline=$((SECONDS + $(limit 60)))
  while [ -z "$popup" ] && [ $SECONDS -lt $deadline ]; do
    for id in $(all_visible); do grep -qx "$id" <<<"$before" || popup=$id; done
    sleep 0.05
  done
  [ -n "$popup" ] || { gave_up "$(limit 60)" "the colour popup"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$popup")"
  px=$X; py=$Y
}
# The pointer over the popup's cell $1 (0 to 43 of 12 columns of 18 pixels, 2 in from its edge).
hover_cell() { xdotool mousemove $((px + 2 + 18 * ($1 % 12) + 9)) $((py + 2 + 18 * ($1 / 12) + 9)); }
# Opens the active swatch's popup and points at cell 7 (index 35, yellow): the swatch previews it.
preview_yellow() {
  open_popup $((sx + 205)) $((sy + 362)) || return 1
  hover_cell 7
  wait_pixel $active_x $active_y 255,255,0 "the swatch to preview the cell under the pointer"
}
# After $1 cancelled the popup: it is gone, the swatch shows its own grey again, Apply stays
# disabled and the sheet open.
check_cancelled() {
  wait_unmapped "$popup" 60 || fail "$1 did not close the popup"
  wait_pixel $active_x $active_y 204,204,204 "the swatch's own colour after $1" || fail "$1 kept the preview"
  [ "$(dark_pixels "$apply")" -eq 0 ] || fail "Apply enabled after $1"
  [ -n "$(visible '^Button Properties - Power$')" ] || fail "$1 closed the sheet"
}

# Escape, and a click outside (in the description box), cancel.
if preview_yellow; then
  shot popup-hover
  xdotool key Escape
  check_cancelled Escape
else
  fail "no popup, or no preview of the cell under the pointer"
fi
if preview_yellow; then
  xdotool mousemove $((sx + 440)) $((sy + 600)) click 1
  check_cancelled "a click outside"
else
  fail "no popup or no preview on the second opening"
fi

# A click on the cell chooses it: the swatch shows it and Apply is enabled.
if preview_yellow; then
  xdotool click 1
  wait_unmapped "$popup" 60 || fail "a click on a cell did not close the popup"
  wait_dark "$apply" || fail "Apply not enabled after a choice"
  shot chosen
  [ "$(screen_pixel $active_x $active_y)" = 255,255,0 ] || fail "the chosen colour is not shown"
else
  fail "no popup or no preview on the third opening"
fi

# The keys: Right goes to "More...", then to the first cell, then to the second (index 5, red);
# Return chooses it.
if open_popup $((sx + 205)) $((sy + 128)); then
  xdotool mousemove $((px - 20)) $((py - 20))
  xdotool key Right Right Right
  wait_pixel $inactive_x $inactive_y 255,0,0 "the arrows' preview" || fail "the arrows moved nothing"
  xdotool key Return
  wait_unmapped "$popup" 60 || fail "Return did not close the popup"
  [ -n "$(visible '^Button Properties - Power$')" ] || fail "Return closed the sheet"
else
  fail "the inactive swatch opened no popup"
fi

# The sheet still takes its keys: on the Action page, Delete takes the selected delay ("[D] 1.0
# sec", the second row) out of the list.
row_x=$((sx + 300)); row_y=$((sy + 76))
on_colors=$(screen_pixel $row_x $row_y)
xdotool mousemove $((sx + 47)) $((sy + 24)) click 1
deadline=$((SECONDS + $(limit 60)))
while [ "$(screen_pixel $row_x $row_y)" = "$on_colors" ] && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
[ "$(screen_pixel $row_x $row_y)" != 255,255,255 ] || fail "the delay row is not shown selected"
xdotool mousemove $row_x $row_y click 1
xdotool key Delete
wait_pixel $row_x $row_y 255,255,255 "the deleted row to go" || fail "Delete in the action list did nothing"
shot after-delete

# Cancel: nothing was applied, the configuration stays unmodified.
xdotool key Escape
wait_gone '^Button Properties - Power$' 60 || fail "the sheet stayed after Escape"
wait_title "$main" "$title" 5 || fail "the configuration is marked modified after Cancel"
menu_command "$main" alt+f x || fail "the File menu did not open"
wait_exit 60 || fail "exit status $? after File > Exit"

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
