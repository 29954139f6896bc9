#!/usr/bin/env bash
# A drag cut short by the end of its window, in the running editor on an X display of its own,
# driven with xdotool: the left button is pressed and the pointer moved (xdotool mousedown and
# mousemove, no mouseup), and with the button still held the editor is closed. One row a case:
#   drag  tree   a device dragged over MACRO GROUPS in the configuration tree;
#         press  frame Grp of panel "home" pressed in its panel window, not yet moved;
#         move   Grp moved by the pointer (30 right, 25 down) in its panel window;
#         copy   Grp dragged out of its panel window with Ctrl (the floating copy);
#   way   close  the main window's close (WM_DELETE_WINDOW, as a window manager's close box);
#         keys   File > Exit by its keys (Alt+F, X);
#         term   SIGTERM;
#         delete Delete pressed (the dragged device goes), the button let go over MACRO GROUPS, then
#                File > Exit by its keys;
#   answer  the save question's answer (No or Yes), or "-" when none may come.
# Each row checks: no toolkit assertion in the editor's output, the exit status (0, or 143 for
# SIGTERM), and the saved file: untouched unless Yes, and after Yes Grp where the pointer left it.
# A press on Grp comes after the toolkit's double-click time has passed since the click that
# selected it (else the two are a double click, which opens Grp's sheet); a window no row asks for
# (such as that sheet) ends the row's waits at once, and the row fails naming it.
# While a copy drag runs the keys do nothing: the drag stays until Esc, and the editor then ends by
# File > Exit with nothing to save.
#   drag_close_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, python3 or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert compare python3"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/tree_shots.sh"
# shot_changed, open_home_panel
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"

install_settings
XDG_CONFIG_HOME=$cfg "$settings" set "$key" GridSnap dword:0 || fail "kestro-settings set"
XDG_CONFIG_HOME=$cfg "$settings" set "$key" GridDisplay dword:0 || fail "kestro-settings set"
mkdir -p "$work/files"
file=$work/files/rich_60301.kvf
title='^KestroEdit \[Zandor\] - rich_60301.kvf'
# The windows the rows ask for: the main window, the splash screen, the editor's boxes and the
# floating copy (all titled as the program), the main window once its configuration has closed on
# the way out, the progress windows of the load and the save; menus have no title.
expected_windows="$title( \\[modified\\])?\$|^KestroEdit\$|^KestroEdit \\[Zandor\\]\$|^Loading Configuration into KestroEdit|^Saving RC device Configuration"
# Rows of the tree (as tree_edit_gui_test.sh counts them).
row() { echo $((104 + 22 * $1 + $1 / 2)); }
# Frame Grp of the saved file $1: its x and y on the panel, its width and height. The frame record
# names the string record "Grp"; the panel's child entry (x, y, the record's offset, 0 for a frame)
# places it.
grp_of() {
  python3 - "$1" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
word = lambda at: int.from_bytes(data[at:at + 2], 'big', signed=True)
label = data.find(b'\x03Grp')
frame = data.find(label.to_bytes(4, 'big'), 64) - 4
entry = data.find(frame.to_bytes(4, 'big') + b'\x00', 64)
print(word(entry - 4), word(entry - 2), word(frame), word(frame + 2))
EOF
}
[ "$(grp_of "$fixtures/kvf/rich_60301.kvf")" = "0 100 100 50" ] || fail "the fixture's Grp: $(grp_of "$fixtures/kvf/rich_60301.kvf")"

# Shot $1 shows the red selection frame of Grp (100 x 50) at panel point ($2, $3): its right and
# bottom lines, one pixel outside the frame, halfway along (the left line of a frame at x 0 lies
# outside the view).
grp_shown_at() {
  shot "$1"
  [ "$(pixel "$1" $((cx + $2 + 100)) $((cy + $3 + 25)))" = "255,0,0" ] &&
    [ "$(pixel "$1" $((cx + $2 + 50)) $((cy + $3 + 50)))" = "255,0,0" ]
}
# The floating copy of a Ctrl drag (102 x 52, titled as the program) is shown.
copy_window() { visible '^KestroEdit$' | while read -r id; do [ "$(window_size "$id")" = 102x52 ] && echo "$id"; done | head -1; }
copy_shown() { [ -n "$(copy_window)" ]; }

# With the button held, moves the pointer to ($1, $2) and waits until Grp shows moved by (30, 25).
# The pointer rests there while the editor catches up (a slow editor is still moving Grp along the
# motions it was sent); only when nothing has come for a while is it moved a pixel beside and back,
# since a motion that came before the editor took the press is lost.
move_until_grp_at() {
  local x=$1 y=$2 look deadline=$((SECONDS + $(limit 60)))
  xdotool mousemove "$x" "$y"
  while :; do
    for look in 1 2 3 4 5 6 7 8 9 10; do
      waiting "$deadline" "$(limit 60)" "Grp moved to (30, 125)" || return 1
      grp_shown_at "$case-moved" 30 125 && return 0
      sleep 0.2
    done
    xdotool mousemove $((x + 1)) $((y + 1)) mousemove "$x" "$y"
  done
}
# Starts the editor on a fresh copy of the rich file and holds the button down in drag $1.
start_drag() {
  local at_x at_y
  cp "$fixtures/kvf/rich_60301.kvf" "$file"
  run_editor "$file"
  # A start on a machine busy with other tests may take long; a row without its window fails.
  main=$(wait_main "$title\$" 180) || { fail "$case: no main window"; return 1; }
  sleep 0.5
  if [ "$1" = tree ]; then
    # DEVICES (row 1) opened; its device (row 2) dragged towards MACRO GROUPS (row 3).
    xdotool mousemove 75 "$(row 1)" click 1; sleep 0.3
    xdotool key KP_Add
    settle "$case-tree" || { fail "$case: the tree does not stand still"; return 1; }
    # The pointer goes there in steps, as a hand moves it: the tree starts its drag on the way.
    xdotool mousemove 82 "$(row 2)" mousedown 1
    for step in 1 2 3 4 5 6 7 8 9; do
      xdotool mousemove $((82 + step)) $(($(row 2) + step * ($(row 3) - $(row 2)) / 10)); sleep 0.05
    done
    drag_until 92 "$(row 3)" shows_count "$case-dragging" '#3584E4' "80x1+55+$(row 3)" 20 ||
      { fail "$case: no drop highlight on MACRO GROUPS while dragging"; return 1; }
    return 0
  fi
  open_home_panel "$case-home" 0 KP_Add || return 1
  at_x=$((cx + 60)) at_y=$((cy + 135))  # Grp's body (0,100, 100 x 50), beside Vol+
  xdotool mousemove $at_x $at_y click 1
  clicked=$(now_ms)
  deadline=$((SECONDS + $(limit 60)))
  until grp_shown_at "$case-selected" 0 100; do
    waiting "$deadline" "$(limit 60)" "Grp selected" || { fail "$case: the click did not select Grp"; return 1; }
    sleep 0.1
  done
  # The press that follows begins a drag, not a double click.
  past_double_click "$clicked"
  case $1 in
    press) xdotool mousedown 1; sleep 0.5 ;;
    move)
      xdotool mousedown 1
      move_until_grp_at $((at_x + 30)) $((at_y + 25)) ||
        { fail "$case: Grp did not follow the pointer"; return 1; } ;;
    copy)
      xdotool keydown ctrl mousedown 1 keyup ctrl
      drag_until $((at_x + 190)) $((at_y + 65)) copy_shown || { fail "$case: no floating copy"; return 1; } ;;
  esac
}

# The rows: drag, way, answer.
rows=(
  "tree close -"
  "tree term -"
  "tree delete No"
  "press close -"
  "move close No"
  "move close Yes"
  "move term -"
  "copy close -"
  "copy keys -"
)
for r in "${rows[@]}"; do
  read -r drag way answer <<<"$r"
  case="$drag-$way${answer/-/}"
  echo "--- $case"
  if ! start_drag "$drag"; then
    xdotool mouseup 1
    [ -n "$pid" ] && { kill "$pid"; wait "$pid"; pid=; }
    continue
  fi
  shot "$case-held"
  case $way in
    close) "$build/tests/kestro-close-window" "$main" ;;
    delete)
      xdotool key Delete
      wait_title "$main" "$title \\[modified\\]\$" 60 || fail "$case: Delete during the drag deleted nothing"
      xdotool mouseup 1
      alive "$case: after the button was let go"
      menu_command "$main" alt+f x || fail "$case: the File menu did not open" ;;
    term) kill -TERM "$pid" ;;
    keys)
      copy_before=$(geometry "$(copy_window)")
      xdotool key alt+f; sleep 0.5; xdotool key x
      # The drag goes on: the editor runs, its copy follows the pointer; Esc ends it. The pointer
      # moves on until the copy has followed it (or the editor has ended): the keys, sent before
      # the motion, have been handled by then.
      copy_moved() {
        kill -0 "$pid" 2>/dev/null || return 0
        local now
        now=$(geometry "$(copy_window)")
        [ -n "$now" ] && [ "$now" != "$copy_before" ]
      }
      eval "$(xdotool getmouselocation --shell)"
      drag_until $((X - 40)) $((Y + 20)) copy_moved || fail "$case: the copy did not follow the pointer after Alt+F, X"
      if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        fail "$case: the editor ended at Alt+F, X during the drag (status $?)"
        pid=
        cp "$work/editor.log" "$out/$case.log"
        continue
      fi
      copy_shown || fail "$case: the drag ended at Alt+F, X"
      xdotool key Escape
      xdotool mouseup 1
      deadline=$((SECONDS + $(limit 60)))
      while copy_shown && waiting "$deadline" "$(limit 60)" "the drag to end after Esc"; do sleep 0.1; done
      copy_shown && fail "$case: Esc did not end the drag"
      menu_command "$main" alt+f x || fail "$case: the File menu did not open after the drag" ;;
  esac
  if [ "$answer" != - ]; then
    if box=$(wait_box); then
      shot "$case-question"
      answer "$box" "alt+$(tr YN yn <<<"${answer:0:1}")" || fail "$case: the question stayed after $answer"
    else
      fail "$case: no save question"
    fi
  fi
  xdotool mouseup 1
  want=0
  [ "$way" = term ] && want=143
  wait_exit 60
  rc=$?
  [ $rc = $want ] || { fail "$case: exit status $rc, not $want"; shot "$case-end"; }
  grep -i 'assert' "$work/editor.log" && fail "$case: the toolkit's assertion above"
  cp "$work/editor.log" "$out/$case.log"
  cp "$file" "$out/$case.kvf"
  if [ "$answer" = Yes ]; then
    [ "$(grp_of "$file")" = "30 125 100 50" ] || fail "$case: Grp saved as $(grp_of "$file"), not 30 125 100 50"
  else
    cmp -s "$file" "$fixtures/kvf/rich_60301.kvf" || fail "$case: the file changed"
  fi
done

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "${#rows[@]} passed, 0 failed"; exit 0; fi
echo "$failures failure(s)"
exit 1
