#!/usr/bin/env bash
# The IR code dialog in the running editor, driven with xdotool on an X display of its own, on
# rich_20001.kvf (Quorin, a Jet database) from the sheet of button "Power":
#   - a reading of the database that shows the busy box, once cancelled with its Cancel and once
#     waited out to the reader's deadline: afterwards, while the sheet is open, the editor's other
#     windows take no input (the File menu does not open, the panel window does not close);
#   - Test IR against the simulated remote (kestro-simremote), started by the README's learning
#     recipe as written: a click and a hold (released off the button) each send the code and stop
#     it; Learn IR takes the record the README names; a press no remote answers shows the port
#     list; after each no pointer grab is held (a second program can grab the pointer), OK ends the
#     dialog, and a save writes the learned code;
#   - a learning the remote never answers, cancelled: Test IR then says that the remote is still
#     busy, and File > Exit ends the editor with status 0 and no complaint while the learning still
#     waits for the remote;
#   - again such a learning, cancelled: Upload and Download then say what Test IR said and send the
#     remote nothing; once the learning has given up, an upload works.
# Screenshots in the output folder.
#   ir_dialog_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert compare cmp"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"

install_settings
XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type dword:1 || fail "kestro-settings set"
mkdir -p "$work/files"
"$build/tests/ircodedb/kestro-jet-file" loop "$work/files/loop.mdb" || fail "no looping database"
# Made 10 MiB long with empty pages: the reader's deadline (a few seconds and one more a MiB) then
# lies well past the time a busy machine takes to find the busy box and click its Cancel.
truncate -s 10M "$work/files/loop.mdb" || fail "the looping database could not be lengthened"
XDG_CONFIG_HOME=$cfg "$settings" set "$key" "IR Location" "sz:$work/files/loop.mdb" || fail "kestro-settings set"
cp "$fixtures/kvf/rich_20001.kvf" "$work/files/rich_20001.kvf"
title='^KestroEdit \[Quorin\] - rich_20001.kvf$'

# The sheet of "Power" (open_power_sheet, double_click_power) as the link scripts open it: the main
# window is made narrower and the sheet moved beside it, so that the File menu and the close box of
# the panel window stay in view.
. "$(dirname "$0")/ir_link_lib.sh"
open_power_sheet || { fail "no sheet for Power"; echo "0 passed, 1 failed"; exit 1; }
row=1

# While the sheet is open the editor's other windows take no input: a click on the File menu opens
# nothing and one on the close box of the panel window closes nothing. A click on an action row
# of the sheet, whose selection then shows, comes after them: once it shows, they were handled.
check_sheet_modal() {
  local before y
  before=$(all_visible)
  xdotool mousemove 19 12 click 1
  xdotool mousemove 443 79 click 1
  row=$((1 - row)); y=$((58 + 18 * row))
  xdotool mousemove $((sx + 400)) $y click 1
  wait_pixel "modal-$1" $((sx + 400)) $((58 + 18 * (1 - row))) = 255,255,255 ||
    fail "$1: the sheet did not take a click"
  kill -0 "$pid" 2>/dev/null || { fail "$1: the editor ended"; cat "$work/editor.log"; exit 1; }
  [ "$(all_visible)" = "$before" ] || { shot "menu-$1"; fail "$1: a click beside the sheet opened a window"; }
  [ "$(pixel "modal-$1" 400 150)" = 255,255,255 ] || fail "$1: a click beside the sheet closed the panel"
}
check_sheet_modal "before Set IR"
# Set IR opens the IR code dialog, whose reading of the looping database shows the busy box after a
# second: its Cancel clicked ends the reading, or the reader's deadline does. Either way the
# dialog shows, is cancelled, and the sheet is the only window that takes input again.
busy_box() {
  local deadline=$((SECONDS + $(limit 60))) id size
  while [ $SECONDS -lt $deadline ]; do
    for id in $(visible '^KestroEdit$'); do
      size=$(window_size "$id")
      [ -n "$size" ] && [ "$size" != 480x300 ] && { echo "$id"; return 0; }
    done
    sleep 0.05
  done
  gave_up "$(limit 60)" "the busy box"
  return 1
}
set_ir_through_the_busy_box() {
  local box dialog
  xdotool mousemove $((sx + 72)) 132 click 1
  box=$(busy_box) || { fail "$1: no busy box"; return 1; }
  if [ "$1" = cancelled ]; then
    local bx by bw bh
    read -r bx by bw bh <<<"$(geometry "$box")"
    [ -n "$bh" ] || { fail "$1: the busy box went before its Cancel was clicked"; return 1; }
    shot "busy-$1"
    xdotool mousemove $((bx + bw - 64)) $((by + bh - 26)) click 1
  else
    shot "busy-$1"
  fi
  wait_unmapped "$box" 60 || { fail "$1: the busy box stayed"; return 1; }
  if [ "$1" = "waited out" ]; then
    box=$(wait_box) && answer "$box" Return || fail "$1: no message of the failed reading"
  fi
  dialog=$(wait_window '^Add IR$' 60) || { fail "$1: no Add IR dialog"; return 1; }
  answer "$dialog" Escape || fail "$1: Add IR did not close"
  check_sheet_modal "$1"
}
set_ir_through_the_busy_box cancelled
set_ir_through_the_busy_box "waited out"

answer "$sheet" Escape || fail "the sheet stayed after Escape"
menu_command "$main" alt+f x || fail "the File menu did not open"
wait_exit 60 || fail "exit status $? after File > Exit"
grep -i "assert\|error\|sanitizer" "$work/editor.log" && fail "the editor complained"

# ---- Test IR and a learning against the simulated remote ----
# The picture of window $1 in $out/$2.png once two captures a moment apart agree (a box just shown
# may still be drawing); false when it never settles.
settled_picture() {
  local deadline=$((SECONDS + $(limit 60)))
  import -window "$1" "$out/$2.png" 2>/dev/null
  while [ $SECONDS -lt $deadline ]; do
    sleep 0.2
    import -window "$1" "$out/$2.next.png" 2>/dev/null || continue
    compare -metric AE "$out/$2.png" "$out/$2.next.png" null: 2>/dev/null && { rm -f "$out/$2.next.png"; return 0; }
    mv -f "$out/$2.next.png" "$out/$2.png"
  done
  return 1
}
# The box that says the link is busy with a cancelled learning, drawn from its sentence by the IR
# code dialog's own message box (kestro-ir-message), kept as busy-text-box.png: the editor's busy
# boxes must show just this, pixel for pixel.
busy_text='The RC device is still busy with the learning that was cancelled. Try again once it has finished.'
"$build/tests/ircodedb/kestro-ir-message" "$busy_text" >"$work/ir-message.log" 2>&1 &
message_pid=$!
if box=$(wait_window '^KestroEdit$' 60); then
  settled_picture "$box" busy-text-box || fail "the busy sentence's box kept changing"
  answer "$box" Return || fail "the busy sentence's box stayed"
else
  fail "kestro-ir-message showed no box: $(cat "$work/ir-message.log")"
fi
wait "$message_pid"
# Whether the picture $1.png is that of the box $2.png.
same_picture() { compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>/dev/null; }
# The box a Test IR press shows: screenshot $1, answered with Return ($2 names it when it stays);
# $3 is the failure when no box comes.
answer_test_ir_box() {
  local box
  if box=$(wait_box); then
    shot "$1"
    settled_picture "$box" "$1-box" || fail "$2 kept changing"
    answer "$box" Return || fail "$2 stayed"
  else
    fail "$3"
  fi
}
# The simulated remote as a program (kestro-simremote) at the fixed path $remote, which the editor
# has in KESTRO_PORTS; it runs until it is told to end.
start_sim() {
  run_sim /dev/null --link "$remote" "$@"
  export KESTRO_PORTS=$remote
}
"$build/tests/ircodedb/kestro-jet-file" rcir "$work/files/rcir.mdb" || fail "no database"
XDG_CONFIG_HOME=$cfg "$settings" set "$key" "IR Location" "sz:$work/files/rcir.mdb" || fail "kestro-settings set"
# Every remote of the script has the link the README's recipe gives it (in the test's own runtime
# folder), so that an editor keeps finding the remote that replaced an earlier one.
remote=$work/run/kestro-remote
# The README's learning recipe: the indented lines of its section, each without its comment. Its
# remote and its KESTRO_PORTS are run as written, from a clone's layout (build/ and tests/), with a
# runtime folder of the test's own.
source_dir=$(cd "$fixtures/../.." && pwd)
recipe=$(awk '/^## IR codes: databases and learning/ { inside = 1; next }
              /^## / { inside = 0 }
              inside && /^    [^ #]/ { sub(/^    /, ""); sub(/[ ]+#.*$/, ""); print }' "$source_dir/README.md")
sim_line=$(grep -E -- '^build/tests/kestro-simremote .*--learn .*&$' <<<"$recipe" | head -1)
export_line=$(grep -E -- '^export KESTRO_PORTS=' <<<"$recipe" | head -1)
[ -n "$sim_line" ] && [ -n "$export_line" ] || fail "README.md: no remote with --learn and KESTRO_PORTS in its learning recipe"
grep -qF "set '$key' 'IR Location' sz:" <<<"$recipe" || fail "README.md: its kestro-settings line does not name the key $key"
learned_code=$(sed -n 's/.*--learn \([^ ]*\).*/\1/p' <<<"$sim_line")
clone=$work/clone
mkdir -p "$clone" "$work/run"
chmod 700 "$work/run"
ln -s "$build" "$clone/build"
ln -s "$source_dir/tests" "$clone/tests"
start_readme_sim() {
  local runtime=${XDG_RUNTIME_DIR-}
  stop_sim
  rm -f "$work/sim.out"
  cd "$clone" || return 1
  XDG_RUNTIME_DIR=$work/run
  eval "$sim_line" >"$work/sim.out" 2>"$work/sim.err"
  sim_pid=$!
  eval "$export_line"
  XDG_RUNTIME_DIR=$runtime
  cd - >/dev/null || return 1
  [ "$KESTRO_PORTS" = "$remote" ] || fail "README.md: the remote's link is not \$XDG_RUNTIME_DIR/kestro-remote"
  local deadline=$((SECONDS + $(limit 20)))
  while [ ! -s "$work/sim.out" ] && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
}
start_readme_sim
[ -s "$work/sim.out" ] || fail "the README's remote did not start: $(cat "$work/sim.err")"
# How many lines of the remote's output match $1; waits until at least $2 do ($3 says what for).
sim_count() { grep -c "$1" "$work/sim.out"; }
wait_sim() {
  local deadline=$((SECONDS + $(limit 60)))
  while [ $SECONDS -lt $deadline ]; do
    [ "$(sim_count "$1")" -ge "$2" ] && return 0
    sleep 0.05
  done
  gave_up "$(limit 60)" "$3"
  return 1
}
# No client holds the pointer: a second program can grab it.
check_no_grab() {
  local why
  why=$("$build/tests/kestro-pointer-grab") || fail "$1: $why (the editor holds the pointer)"
}
# Opens the IR code dialog of the sheet's "[C] TV On" with a double click: sets dialog and dx, dy.
open_tv_on() {
  xdotool mousemove $((sx + 300)) 58 click --repeat 2 --delay 80 1
  dialog=$(wait_window '^Add IR$' 60) || return 1
  # Above the sheet, as a window manager keeps it (the display has none; see ir_link_lib.sh).
  xdotool windowraise "$dialog"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  dx=$X; dy=$Y
}
test_ir() { xdotool mousemove $((dx + 209)) $((dy + 494)) "$@"; }

open_power_sheet || { fail "no sheet for Power"; echo "0 passed, 1 failed"; exit 1; }
open_tv_on || { fail "no IR code dialog for [C] TV On"; echo "0 passed, 1 failed"; exit 1; }
shot add-ir
# A click on Test IR sends the code and stops it; then no pointer grab is left.
test_ir click 1
wait_sim "IR stopped" 1 "the remote to stop after a click on Test IR" || fail "a click on Test IR sent no stop"
[ "$(sim_count "IR sending")" -eq 1 ] || fail "a click on Test IR sent $(sim_count "IR sending") codes"
check_no_grab "after a click on Test IR"
# Held: the remote sends until the release, which may come with the pointer moved off the button.
test_ir mousedown 1
wait_sim "IR sending" 2 "the remote to send while Test IR is held" || fail "Test IR held sent nothing"
xdotool mousemove $((dx + 100)) $((dy + 300))
[ "$(sim_count "IR stopped")" -eq 1 ] || fail "Test IR held stopped before its release"
xdotool mouseup 1
wait_sim "IR stopped" 2 "the remote to stop after the release of Test IR" || fail "the release sent no stop"
check_no_grab "after Test IR was held"
# Learn IR takes the README's record: "Learning completed successfully", and the dialog holds it.
xdotool mousemove $((dx + 345)) $((dy + 494)) click 1
answer_test_ir_box learned "the learning's message" "Learn IR with the README's remote said nothing"
# No remote: the press shows the port list, and no grab is left once it is answered.
stop_sim
test_ir click 1
answer_test_ir_box no-remote "the port list" "a press no remote answered showed no port list"
same_picture no-remote-box busy-text-box && fail "the box of a press no remote answered says the remote is busy"
check_no_grab "after a press no remote answered"
# OK takes a click and ends the dialog without complaint; the sheet's OK too, and a save writes the
# configuration, the code in it.
ok_and_save
kill -0 "$pid" 2>/dev/null || fail "the editor ended after the save"
# The learned record, whole, in the saved file; the fixture holds it nowhere, so a save that kept
# the dialog's old code ("TV On") would fail here.
learned=$(od -An -tx1 -v "$clone/$learned_code" | tr -d ' \n')
[ ${#learned} -eq 40 ] || fail "the README's record $learned_code is not the 20 bytes expected: $learned"
od -An -tx1 -v "$fixtures/kvf/rich_20001.kvf" | tr -d ' \n' | grep -q "$learned" &&
  fail "the fixture already holds the learned code"
od -An -tx1 -v "$work/files/rich_20001.kvf" | tr -d ' \n' | grep -q "$learned" ||
  fail "the saved file lacks the learned code $learned"

# A learning the remote never answers, cancelled: Test IR then says that the remote is still busy,
# and the editor ends cleanly while the learning still waits for the remote.
start_sim --learn-stalls
open_power_sheet_again() {
  double_click_power && xdotool windowmove --sync "$sheet" 800 0
}
open_power_sheet_again || fail "no sheet for Power the second time"
open_tv_on || fail "no IR code dialog the second time"
# Learn IR, and Escape in its wait: the learning runs on, waiting for the remote.
learn_and_cancel() {
  xdotool mousemove $((dx + 345)) $((dy + 494)) click 1
  if learning=$(wait_window '^Learn IR Code$' 60); then
    answer "$learning" Escape || fail "Escape did not cancel the learning"
  else
    shot no-learn-wait
    fail "Learn IR showed no wait"
  fi
}
learn_and_cancel
test_ir click 1
answer_test_ir_box still-busy "the busy message" "Test IR while the cancelled learning held the link said nothing"
[ "$(sim_count "IR sending")" -eq 0 ] || fail "Test IR sent while the learning held the link"
if same_picture still-busy-box no-remote-box; then
  fail "Test IR while the cancelled learning held the link showed the not-connected box (still-busy-box.png)"
elif ! same_picture still-busy-box busy-text-box; then
  fail "Test IR while the cancelled learning held the link did not show the busy sentence (still-busy-box.png, busy-text-box.png)"
fi
check_no_grab "after the busy message"
answer "$dialog" Escape || fail "the IR code dialog stayed after Escape"
answer "$sheet" Escape || fail "the sheet stayed after Escape"
menu_command "$main" alt+f x || fail "the File menu did not open"
wait_exit 60
status=$?
# An exit that let the learning's worker read on after the program's objects were gone would meet
# freed memory; only the sanitizer build (scripts/test --sanitize) reports that here, the release
# build exits quietly either way. LearnTest.EndAllLeavesAWorkerStillInTheLinkWithoutItsHook
# checks LearnJob::EndAll in every build.
[ $status -eq 0 ] || fail "exit status $status after File > Exit with a learning still waiting"
grep -iE "assert|sanitizer|runtime error|capture" "$work/editor.log" && fail "the editor complained"
stop_sim

# ---- Upload and Download while a cancelled learning still holds the link ----
# They say what Test IR said above and send the remote nothing. (Before, they talked through the
# learning's port and closed it under the learning's reads: the sanitizer build reports the use
# after free, the release build showed wrong messages.) Once the learning has given up (some 11 s
# after the remote stops holding it), an upload brings the remote's configuration.
# The remote keeps the learning waiting a minute, as a remote does until a handset is pointed at it.
start_sim --learn-stalls --learn-holds 60 --caps 0x20001,0x20001 --config "$fixtures/kvf/rich_20001.kvf"
open_power_sheet || { fail "no sheet for Power the third time"; echo "0 passed, 1 failed"; exit 1; }
open_tv_on || fail "no IR code dialog the third time"
learn_and_cancel
answer "$dialog" Escape || fail "the IR code dialog stayed after Escape"
answer "$sheet" Escape || fail "the sheet stayed after Escape"
# The transfer dialog, titled by its step ("Connecting to RC device...").
transfer_dialog='RC device.*\.\.\.$'
# Whether box $1 shows the busy sentence, pixel for pixel (its picture in $2.png); never when it is
# the not-connected box.
says_busy() {
  settled_picture "$1" "$2" && ! same_picture "$2" no-remote-box && same_picture "$2" busy-text-box
}
for transfer in ctrl+u ctrl+d; do
  press "$main" "$transfer"
  if box=$(wait_box); then
    says_busy "$box" "busy-$transfer" ||
      fail "$transfer during the cancelled learning did not show the busy sentence (busy-$transfer.png, busy-text-box.png)"
    answer "$box" Return || fail "the message of $transfer stayed"
    wait_gone "$transfer_dialog" 60 || fail "the transfer dialog of $transfer stayed"
  else
    fail "$transfer during the cancelled learning showed no message"
  fi
  kill -0 "$pid" 2>/dev/null || { fail "the editor ended after $transfer"; cat "$work/editor.log"; echo "0 passed, 1 failed"; exit 1; }
done
[ "$(sim_count "received")" -eq 0 ] || fail "the download reached the remote"
# Tried until the learning has given up: each try before that says that the remote is busy. An
# upload that brought the remote's configuration then asks whether to merge it with the open one
# (a question only a received configuration brings), answered Cancel: the open one stays.
uploaded=0
deadline=$((SECONDS + $(limit 240)))
while [ $uploaded = 0 ] && [ $SECONDS -lt $deadline ]; do
  press "$main" ctrl+u
  while [ $SECONDS -lt $deadline ]; do
    if box=$(message_box 0); then
      if says_busy "$box" busy-retry; then
        answer "$box" Return
        wait_gone "$transfer_dialog" 60
        break
      fi
      shot upload-question
      none_visible "$transfer_dialog" && uploaded=1
      answer "$box" Escape || fail "the upload's question stayed after Escape"
      break
    fi
    sleep 0.1
  done
done
[ $uploaded = 1 ] || { shot no-upload; fail "no upload after the learning had given up"; }
[[ "$(window_title "$main")" =~ $title ]] ||
  fail "the configuration changed after a cancelled merge: $(window_title "$main")"
exit_editor "after the upload"
stop_sim

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
