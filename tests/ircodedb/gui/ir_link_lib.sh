# Shared by the IR code dialog's link scripts, sourced after editor_gui_lib.sh and panel_gui_lib.sh:
# the editor on rich_20001.kvf (Quorin), the sheet of button "Power", its "[C] TV On" code in the IR
# code dialog, and the simulated remote with each command it takes on its output.
# Expects $fixtures (the fixtures folder); uses $work/files.

title='^KestroEdit \[Quorin\] - rich_20001.kvf$'
# Learn IR, and the place of Test IR, in the IR code dialog (from its top-left corner).
learn_x=345 learn_y=494 test_x=209 test_y=494

# The editor's settings for the Quorin family with the IR code database $1, and a copy of the
# fixture to edit in $work/files.
ir_settings() {
  install_settings
  XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type dword:1 || fail "kestro-settings set"
  XDG_CONFIG_HOME=$cfg "$settings" set "$key" "IR Location" "sz:$1" || fail "kestro-settings set"
  mkdir -p "$work/files"
  cp "$fixtures/kvf/rich_20001.kvf" "$work/files/rich_20001.kvf"
}

# Double-clicks "Power" at (239, 120) of the open home panel until its sheet shows (tried again
# while the frame still opens); the sheet's window in $sheet.
double_click_power() {
  local attempt wait
  sheet=
  for attempt in $(seq 1 60); do
    xdotool mousemove 239 120 click --repeat 2 --delay 80 1
    for wait in 1 2 3 4 5 6 7 8 9 10; do
      sheet=$(visible '^Button Properties - Power$' | head -1)
      [ -n "$sheet" ] && break 2
      sleep 0.1
    done
  done
  [ -n "$sheet" ]
}
# Starts the editor (run_editor) on the copy of rich_20001.kvf and opens the sheet of "Power": sets
# main, sheet and sx (the sheet's left edge). The main window is made narrower and the sheet moved
# beside it.
open_power_sheet() {
  local id deadline
  run_editor "$work/files/rich_20001.kvf"
  deadline=$((SECONDS + $(limit 60)))
  while [ $SECONDS -lt $deadline ]; do
    id=$(visible '^Select Configuration$' | head -1)
    [ -n "$id" ] && { press "$id" Return; wait_unmapped "$id" 60; break; }
    sleep 0.1
  done
  main=$(wait_main "$title" 60 1) || return 1
  open_home_panel home-panel || return 1
  double_click_power || { shot no-sheet; return 1; }
  xdotool windowsize --sync "$main" 780 700
  xdotool windowmove --sync "$sheet" 800 0
  sx=800
}
# Double-clicks the sheet's "[C] TV On" (its first action row), which opens the IR code dialog.
open_tv_on_click() { xdotool mousemove $((sx + 300)) 58 click --repeat 2 --delay 80 1; }
# The IR code dialog once it shows (within $1 seconds, 60 by default): sets dialog and dx, dy (its
# top-left corner). The dialog is raised above the sheet it belongs to, as a window manager keeps
# it: the test's display has none, and once the sheet lay over the dialog, so that the pointer
# input meant for the dialog went to the sheet.
wait_ir_dialog() {
  dialog=$(wait_window '^Add IR$' "${1:-60}") || return 1
  xdotool windowraise "$dialog"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  dx=$X; dy=$Y
}
# Pointer input at Test IR and Learn IR of the dialog (xdotool's commands: "click 1", "mousedown 1").
test_ir() { xdotool mousemove $((dx + test_x)) $((dy + test_y)) "$@"; }
learn_ir() { xdotool mousemove $((dx + learn_x)) $((dy + learn_y)) "$@"; }
# Pointer input at the Test IR of the sheet's Action page.
sheet_test_ir() { xdotool mousemove $((sx + 72)) 575 "$@"; }

# The simulated remote with ARGS and --log-commands, found by the editor through the link
# $work/run/kestro-remote (KESTRO_PORTS): its output, each command it took among what it did, in
# $work/sim.out after the device's name on the first line.
start_link_sim() {
  mkdir -p "$work/run"
  chmod 700 "$work/run"
  run_sim /dev/null --log-commands --link "$work/run/kestro-remote" "$@"
  export KESTRO_PORTS=$work/run/kestro-remote
}
# What the remote told after its first line.
sim_lines() { tail -n +2 "$work/sim.out"; }
# How many lines of the remote's output are $1 (whole lines).
sim_count() { sim_lines | grep -cx "$1"; }
# Waits until at least $2 lines of the remote's output are $1 ($3 says what for).
wait_sim() {
  local deadline=$((SECONDS + $(limit 60)))
  while waiting "$deadline" "$(limit 60)" "$3"; do
    [ "$(sim_count "$1")" -ge "$2" ] && return 0
    sleep 0.05
  done
  return 1
}

# The texts the editor's labels were given since the log was last emptied, as one line: the line
# breaks a box puts into its text, and those between its labels, as blanks.
label_text() { sed 's/\\n/ /g' "$KESTRO_LABEL_LOG" | tr '\n' ' ' | tr -s ' '; }
# Ends the editor by File > Exit (questions answered No) and checks that it ended cleanly ($1 says
# after what).
exit_editor() {
  local deadline question
  menu_command "$main" alt+f x || fail "$1: the File menu did not open"
  deadline=$((SECONDS + $(limit 60)))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    if question=$(message_box 0); then answer "$question" alt+n; else sleep 0.05; fi
  done
  wait_exit 60 || fail "$1: exit status $? after File > Exit"
  grep -iE "assert|sanitizer|runtime error|capture" "$work/editor.log" && fail "$1: the editor complained"
}
# OK of the IR code dialog, then of the sheet, each seen to end, and Ctrl+S of the configuration
# seen to save it.
ok_and_save() {
  local saved
  xdotool mousemove $((dx + 275)) $((dy + 540)) click 1
  wait_unmapped "$dialog" 60 || fail "OK did not end the IR code dialog"
  xdotool mousemove $((sx + 245)) 660 click 1
  wait_unmapped "$sheet" 60 || fail "OK did not end the sheet"
  saved=$(file_stamp "$work/files/rich_20001.kvf")
  press "$main" ctrl+s
  wait_saved "$work/files/rich_20001.kvf" "$saved" 60 || fail "Ctrl+S saved nothing"
}
