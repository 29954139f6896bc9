#!/usr/bin/env bash
# A sheet ended while the mouse is held on one of its controls, in the running editor, driven with
# xdotool on an X display of its own (rich_60301.kvf, panel "home"). For each control that holds the
# mouse while pressed, and each way a sheet ends while a button is held (Return, the close box's
# WM_DELETE_WINDOW; Escape does not end a sheet while a mouse button is down, nor Return while a
# hard key, a push button, holds the keyboard):
# the button goes down on the control (and moves a few pixels, as a drag does), the sheet is ended
# with the button still down, then released; afterwards a drag in the panel view (a rubber band over
# its empty part) takes and gives back the mouse. The editor must say nothing about a capture or an
# assertion, go on running through every row, and end with status 0 on File > Exit.
#   ROW (one a run; the controls):
#   action-list  the button sheet's Action list, a row dragged ("[D] 1.0 sec" moved up);
#   state-button the Action page's "Delay" button held;
#   dial         the system sheet's RF page, the CH dial's pointer held;
#   hard-key     the system sheet's Hard Keys page, a key of the picture held;
#   icon-preview the button sheet's Icons page, a slot held while it shows its picture (228 x 60,
#                loaded into the slot first, wider than the slot) at full size in a window of its
#                own.
#   held_mouse_close_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR ROW
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -uo pipefail

build=$1
out=$2
fixtures=$3
row=$4
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert cmp"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"

install_settings
mkdir -p "$work/files"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"
# The icon row's picture: 228 x 60, wider than the Icons page's slot, which shows it reduced (and at
# full size while held), and low enough that the panel keeps an empty part for the drag once the
# sheet's OK gave the button (at 10, 20 of the 240 x 219 panel) this icon. The file dialog opens in
# the folder the editor was started in.
convert -size 228x60 xc:'#336699' -fill '#CC0000' -draw 'rectangle 0,0 113,29' -type Palette \
  BMP3:"$work/files/held.bmp" || { echo "ImageMagick cannot write the icon"; exit 77; }
cd "$work/files" || exit 1
run_editor "$work/files/rich_60301.kvf"

title='^KestroEdit \[Zandor\] - rich_60301.kvf$'
main=$(wait_main "$title" 30) ||
  { cat "$work/editor.log"; fail "no main frame"; echo "0 passed, 1 failed"; exit 1; }
open_home_panel home-panel || { echo "0 passed, 1 failed"; exit 1; }

# Every sheet is moved to (sx, 0), right of the panel frame.
sx=600
# What the editor wrote about a capture or an assertion.
complaints() { grep -iE "assert|capture|Destroying window" "$work/editor.log"; }

# Opens the sheet titled like $2 by a double click at ($1) until it shows; moves it to (sx, 0) and
# shows its tab at x $3 (from the sheet's left edge). Sets sheet.
open_sheet() {
  local attempt
  sheet=
  for attempt in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || { shot "no-editor-$row"; return 1; }
    xdotool mousemove ${1% *} ${1#* } click --repeat 2 --delay 80 1
    sheet=$(wait_window "$2" 3 2>/dev/null) && break
  done
  [ -n "$sheet" ] || { shot "no-sheet-$row"; return 1; }
  xdotool windowmove --sync "$sheet" "$sx" 0
  xdotool windowfocus --sync "$sheet"
  xdotool mousemove $((sx + $3)) 24 click 1
}
# Loads held.bmp into the Icons page's slot under press_at: a double click on the slot opens the
# file dialog in the editor's folder, whose list holds ".." and then held.bmp. Waits past the double
# click, so that the next press on the slot is a press of its own.
load_icon() {
  local dialog ox oy rest
  xdotool mousemove ${press_at% *} ${press_at#* } click --repeat 2 --delay 80 1
  dialog=$(wait_window '^Open$' 30) || return 1
  read -r ox oy rest <<<"$(geometry "$dialog")"
  xdotool mousemove $((ox + 50)) $((oy + 77)) click 1
  press "$dialog" Return || return 1
  wait_unmapped "$dialog" 30 || return 1
  past_double_click "$(now_ms)"
}
# The sheet of each row, the control's place on the screen and what the press makes there.
case $row in
  action-list)
    sheet_at="239 120"; sheet_title='^Button Properties - Power$'; tab=47
    press_at="$((sx + 300)) 76"; then_move="$((sx + 300)) 64"; closes="Return close-box" ;;
  state-button)
    sheet_at="239 120"; sheet_title='^Button Properties - Power$'; tab=47
    press_at="$((sx + 72)) 97"; then_move="$((sx + 74)) 98"; closes="Return close-box" ;;
  dial)
    # The tree's "System Properties" item opens the system sheet.
    sheet_at="110 127"; sheet_title='^RC device System Properties$'; tab=267
    press_at="$((sx + 150)) 206"; then_move="$((sx + 171)) 170"; closes="Return close-box" ;;
  hard-key)
    sheet_at="110 127"; sheet_title='^RC device System Properties$'; tab=340
    press_at="$((sx + 80)) 298"; then_move="$((sx + 81)) 298"; closes="close-box" ;;
  icon-preview)
    # The Icons page's first slot.
    sheet_at="239 120"; sheet_title='^Button Properties - Power$'; tab=214
    press_at="$((sx + 126)) 192"; then_move="$((sx + 127)) 193"; closes="Return close-box" ;;
  *) echo "unknown row $row"; exit 2 ;;
esac

for close in $closes; do
  case_name="$row, $close"
  open_sheet "$sheet_at" "$sheet_title" "$tab" || { fail "$case_name: no sheet"; break; }
  if [ "$row" = icon-preview ]; then
    load_icon || { fail "$case_name: the picture was not loaded into the slot"; break; }
    before=$(all_visible)
  fi
  # The page's control under the pointer: the press, then a move of a few pixels with it held.
  xdotool mousemove ${press_at% *} ${press_at#* } sleep 0.3 mousedown 1 sleep 0.3
  xdotool mousemove ${then_move% *} ${then_move#* } sleep 0.3
  if [ "$row" = icon-preview ]; then
    # The held slot shows its picture at its own size: a window of 228 x 60 that was not there.
    preview=$(wait_new_window "$before" "the held slot's picture at full size") &&
      [ "$(window_size "$preview")" = 228x60 ] ||
      { shot "$row-$close-no-preview"; xdotool mouseup 1; fail "$case_name: no 228 x 60 picture while held"; break; }
  fi
  shot "$row-$close-held"
  case $close in
    Return) xdotool key Return ;;
    close-box) "$build/tests/kestro-close-window" "$sheet" || fail "$case_name: the close was not sent" ;;
  esac
  wait_gone "$sheet_title" 60 || { xdotool mouseup 1; fail "$case_name: the sheet stayed"; break; }
  xdotool mouseup 1
  # A drag in the panel view: a rubber band over its empty part, which takes and gives back the
  # mouse.
  xdotool mousemove 380 250 mousedown 1 mousemove 395 262 sleep 0.2 mousemove 400 270 sleep 0.2 mouseup 1
  # The editor still answers: its Help menu opens and closes.
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; status=$?; pid=
    fail "$case_name: the editor ended with status $status after the drag"
    cat "$work/editor.log"
    break
  fi
  menu_command "$main" alt+h Escape || fail "$case_name: the editor's menu did not open"
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; status=$?; pid=
    fail "$case_name: the editor ended with status $status after the drag"
    cat "$work/editor.log"
    break
  fi
  said=$(complaints) && { fail "$case_name: the editor wrote: $said"; : >"$work/editor.log"; }
done

if [ -n "$pid" ]; then
  # The tree takes the keyboard (the panel view has keys of its own with Alt).
  xdotool mousemove 44 104 click 1
  menu_command "$main" alt+f x || fail "the File menu did not open"
  deadline=$((SECONDS + $(limit 60)))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    if question=$(message_box 0); then answer "$question" alt+n; else sleep 0.05; fi
  done
  wait_exit 60 || fail "exit status $? after File > Exit"
  said=$(complaints) && fail "the editor wrote: $said"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
