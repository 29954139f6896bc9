#!/usr/bin/env bash
# The IR code dialog and the remote's link in the running editor, driven with xdotool on an X
# display of its own, on rich_20001.kvf (Quorin, a Jet database) from the sheet of button "Power",
# code "[C] TV On". One row a run:
#   relearn           a learning the remote holds (45 s, as a remote waits for a handset), cancelled
#                     with Escape, and Learn IR again at once: the wait "Learn IR Code" shows while
#                     the cancelled learning still holds the link, no box says that the link is
#                     busy, the second learning reaches the remote only once the first has given up,
#                     and the code the remote then sends is taken: "Learning completed
#                     successfully", and the saved file holds it;
#   held-test         Test IR held with the mouse, Tab to Learn IR and Space, then the release: the
#                     remote stops sending before it is told anything else (the held send owns the
#                     link until it is let go), the learning follows, and a click on Test IR sends
#                     and stops again;
#   sheet-test-tabs   the button sheet's own Test IR (Action page, "[C] TV On" chosen) held with the
#                     mouse, then Shift+Tab seven times to the tab row and Right (another page
#                     shows): the remote stops sending before the release, and after it a click on
#                     Test IR sends and stops again;
#   sheet-test-set-ir the same hold, then Shift+Tab four times to Set IR and Space (the IR code
#                     dialog opens): the remote stops sending before the release and before the
#                     dialog; after it a click on the sheet's Test IR sends and stops again;
#   missing-database  the IR code database setting names a file that does not exist (in an existing
#                     folder, in a missing one): the box that opens with the dialog says that it does
#                     not exist; a damaged file is said to be damaged;
#   readme            the README's learning recipe, its remote and editor lines read from README.md,
#                     with the settings the install step makes: the model question's OK gives
#                     Quorin, the dialog first says the database does not exist, Learn IR ends with
#                     "Learning completed successfully", the code's label becomes "LEARNED", and
#                     "View IR >>" shows the learned record's words.
# What the remote took is read from its log (kestro-simremote --log-commands), the boxes' texts
# from the labels the editor gave them (libkestro-label-log). Screenshots in the output folder.
#   ir_link_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR ROW
# Exits 77 (skipped) without Xvfb, xdotool, ImageMagick or the label log.
set -uo pipefail

build=$1
out=$2
fixtures=$3
row=$4
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert cmp od"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"
. "$(dirname "$0")/ir_link_lib.sh"
labels_so=$build/tests/libkestro-label-log.so
[ -f "$labels_so" ] || { echo "no label log built"; exit 77; }
export KESTRO_LABEL_LOG=$work/labels.log
# The sanitizer runtime lets the label log come first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
# The editor loads the label log; the script's own tools do not.
run_editor() {
  XDG_CONFIG_HOME=$cfg LD_PRELOAD=$labels_so "$editor" "$@" >"$work/editor.log" 2>&1 &
  pid=$!
}
busy_sentence='The RC device is still busy with the learning that was cancelled.'
learned_sentence='Learning completed successfully'

# The box of a learning's end: its text holds $1 (fails with $2 otherwise); answered with Return.
learning_box_says() {
  local box
  if ! box=$(wait_box); then fail "$2: no box came"; return 1; fi
  shot "$3"
  label_text | grep -qF "$1" || fail "$2: the box says: $(label_text)"
  answer "$box" Return || fail "$2: the box stayed"
}
# The fixture's learned record (20 bytes: 2 pairs once, 1 repeated), as hex.
learned_hex() { od -An -tx1 -v "$fixtures/ir/learned_code.bin" | tr -d ' \n'; }

row_relearn() {
  local learning first_click seen_wait=0 box learned saved
  mkdir -p "$work/files"
  "$build/tests/ircodedb/kestro-jet-file" rcir "$work/files/rcir.mdb" || fail "no database"
  ir_settings "$work/files/rcir.mdb"
  # The first learning is held 45 s and then left unanswered: its worker gives up some 11 s later.
  # The next one is answered with the fixture's record.
  start_link_sim --learn-stalls-once --learn-holds 45 --learn "$fixtures/ir/learned_code.bin"
  open_power_sheet || { fail "no sheet for Power"; return; }
  open_tv_on_click
  wait_ir_dialog || { fail "no IR code dialog for [C] TV On"; return; }
  learn_ir click 1
  first_click=$(now_ms)
  learning=$(wait_window '^Learn IR Code$' 60) || { shot no-learn-wait; fail "Learn IR showed no wait"; return; }
  wait_sim "command irlearn 5000" 1 "the remote to take the first learning" || fail "the first learning reached no remote"
  answer "$learning" Escape || { fail "Escape did not cancel the learning"; return; }
  : >"$KESTRO_LABEL_LOG"
  past_double_click "$first_click"
  learn_ir click 1
  # Until the second learning reaches the remote (once the first has given up), the wait shows and
  # no box comes. A box seen is that learning's end only when the remote has taken it by then.
  local deadline=$((SECONDS + $(limit 150)))
  while [ "$(sim_count "command irlearn 5000")" -lt 2 ]; do
    if box=$(message_box 0); then
      [ "$(sim_count "command irlearn 5000")" -ge 2 ] && break
      shot busy-box
      fail "Learn IR again while the cancelled learning held the link showed a box: $(label_text)"
      answer "$box" Return
      return
    fi
    if [ $seen_wait = 0 ] && learning=$(visible '^Learn IR Code$' | head -1); then
      seen_wait=1
      shot second-wait
      [ "$(sim_count "command irlearn 5000")" -eq 1 ] ||
        fail "the second Learn IR came only after the first learning had given up: it shows nothing"
    fi
    waiting "$deadline" "$(limit 150)" "the second learning to reach the remote" ||
      { fail "the second learning never reached the remote"; break; }
    sleep 0.05
  done
  [ $seen_wait = 1 ] || fail "Learn IR again showed no wait"
  label_text | grep -qF "$busy_sentence" && fail "the busy sentence was shown: $(label_text)"
  learning_box_says "$learned_sentence" "the second learning" learned || return
  # OK ends the dialog, the sheet's OK too, and a save writes the learned code, which the fixture
  # holds nowhere.
  ok_and_save
  learned=$(learned_hex)
  [ ${#learned} -eq 40 ] || fail "the fixture's record is not the 20 bytes expected: $learned"
  od -An -tx1 -v "$fixtures/kvf/rich_20001.kvf" | tr -d ' \n' | grep -q "$learned" &&
    fail "the fixture already holds the learned code"
  od -An -tx1 -v "$work/files/rich_20001.kvf" | tr -d ' \n' | grep -q "$learned" ||
    fail "the saved file lacks the learned code $learned"
  exit_editor "after the second learning"
}

row_held_test() {
  local after grab_why
  mkdir -p "$work/files"
  "$build/tests/ircodedb/kestro-jet-file" rcir "$work/files/rcir.mdb" || fail "no database"
  ir_settings "$work/files/rcir.mdb"
  start_link_sim --learn "$fixtures/ir/learned_code.bin"
  open_power_sheet || { fail "no sheet for Power"; return; }
  open_tv_on_click
  wait_ir_dialog || { fail "no IR code dialog for [C] TV On"; return; }
  # The dialog takes the keyboard as a window manager gives it to a window just shown (the test's
  # display has none: the keys would go on to the sheet, where they do nothing).
  xdotool windowfocus --sync "$dialog"
  # Held: the press gives Test IR the keyboard focus, Tab takes it on to Learn IR, and Space
  # presses that while the mouse still holds Test IR down.
  test_ir mousedown 1
  wait_sim "IR sending" 1 "the remote to send while Test IR is held" || { fail "Test IR held sent nothing"; xdotool mouseup 1; return; }
  shot held
  xdotool key Tab
  xdotool key space
  wait_sim "command irlearn 5000" 1 "the learning to reach the remote" || fail "Space on Learn IR during the hold learned nothing"
  xdotool mouseup 1
  learning_box_says "$learned_sentence" "the learning during the hold" learned
  # What the remote took after it began sending: the stop first, then the learning.
  after=$(sim_lines | sed -n '/^IR sending$/,$p' | sed -n '2,3p' | paste -sd'|')
  [ "$after" = "command irstop|IR stopped" ] ||
    fail "after it began sending the remote took: $(sim_lines | sed -n '/^IR sending$/,$p' | tail -n +2 | paste -sd'|')"
  grab_why=$("$build/tests/kestro-pointer-grab") || fail "after the hold: $grab_why (the editor holds the pointer)"
  # The link is free again: a click on Test IR sends and stops.
  test_ir click 1
  wait_sim "IR stopped" 2 "the remote to stop after a click on Test IR" || fail "a click on Test IR after the learning sent no stop"
  [ "$(sim_count "IR sending")" -eq 2 ] || fail "a click on Test IR after the learning: $(sim_count "IR sending") sends in all, expected 2"
  message_box 0 >/dev/null && { shot test-box; fail "a click on Test IR after the learning showed a box: $(label_text)"; }
  answer "$dialog" Escape || fail "the IR code dialog stayed after Escape"
  answer "$sheet" Escape || fail "the sheet stayed after Escape"
  exit_editor "after the hold"
}

# The sheet's Test IR held, then the keys $1... with the button still down: the remote stops sending
# before the release; $2 names the case.
sheet_test_held_then() {
  local case=$1
  shift
  mkdir -p "$work/files"
  "$build/tests/ircodedb/kestro-jet-file" rcir "$work/files/rcir.mdb" || fail "no database"
  ir_settings "$work/files/rcir.mdb"
  start_link_sim --learn "$fixtures/ir/learned_code.bin"
  open_power_sheet || { fail "no sheet for Power"; return 1; }
  xdotool windowfocus --sync "$sheet"
  # "[C] TV On" chosen (one click), then Test IR held.
  xdotool mousemove $((sx + 300)) 58 click 1
  sheet_test_ir mousedown 1
  wait_sim "IR sending" 1 "the remote to send while the sheet's Test IR is held" ||
    { fail "$case: Test IR held sent nothing"; xdotool mouseup 1; return 1; }
  xdotool key --delay 100 "$@"
  # Before the release.
  wait_sim "IR stopped" 1 "the remote to stop once the keyboard left the held Test IR" ||
    fail "$case: the remote still sends after the keys, with the button still down"
  shot "$case-keys"
  xdotool mouseup 1
}
# The sheet's Test IR: a click sends and stops again (the second send of the run), and no box came.
sheet_test_click_again() {
  : >"$KESTRO_LABEL_LOG"
  sheet_test_ir click 1
  wait_sim "IR stopped" 2 "the remote to stop after a click on the sheet's Test IR" ||
    fail "$1: a later click on Test IR sent no stop"
  [ "$(sim_count "IR sending")" -eq 2 ] || fail "$1: $(sim_count "IR sending") sends in all, expected 2"
  message_box 0 >/dev/null && { shot "$1-box"; fail "$1: a click on Test IR showed a box: $(label_text)"; }
}

row_sheet_test_tabs() {
  sheet_test_held_then sheet-test-tabs shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Right ||
    return
  # Back to the Action page, then a click on its Test IR.
  xdotool mousemove $((sx + 47)) 24 click 1
  sheet_test_click_again sheet-test-tabs
  answer "$sheet" Escape || fail "the sheet stayed after Escape"
  exit_editor "after the hold"
}

row_sheet_test_set_ir() {
  sheet_test_held_then sheet-test-set-ir shift+Tab shift+Tab shift+Tab shift+Tab space || return
  # The dialog reads the IR code database first (its busy box shows meanwhile; slow on a busy machine).
  wait_ir_dialog 180 || { fail "Space on Set IR opened no IR code dialog"; return; }
  answer "$dialog" Escape || fail "the IR code dialog stayed after Escape"
  sheet_test_click_again sheet-test-set-ir
  answer "$sheet" Escape || fail "the sheet stayed after Escape"
  exit_editor "after the hold"
}

row_missing_database() {
  local name path expected box case_no=0
  mkdir -p "$work/files"
  head -c 4096 /dev/urandom >"$work/files/damaged.mdb"
  # name|database path|the sentence its box must hold
  while IFS='|' read -r name path expected; do
    case_no=$((case_no + 1))
    ir_settings "$path"
    open_power_sheet || { fail "$name: no sheet for Power"; continue; }
    : >"$KESTRO_LABEL_LOG"
    open_tv_on_click
    if box=$(wait_box); then
      shot "$name"
      label_text | grep -qF "The IR code database $path $expected" ||
        fail "$name: the box says: $(label_text)"
      answer "$box" Return || fail "$name: the box stayed"
    else
      fail "$name: no box"
    fi
    if wait_ir_dialog; then
      answer "$dialog" Escape || fail "$name: the IR code dialog stayed after Escape"
    else
      fail "$name: no IR code dialog after the box"
    fi
    answer "$sheet" Escape || fail "$name: the sheet stayed after Escape"
    exit_editor "$name"
  done <<EOF
missing-file|$work/files/absent.mdb|does not exist
missing-folder|$work/files/absent/rcir.mdb|does not exist
damaged|$work/files/damaged.mdb|cannot be read: it is damaged
EOF
}

# The label button, View IR >> and the code's field below OK and Cancel once it shows, in the IR code
# dialog (from its top-left corner).
label_x=210 label_y=449 view_x=72 view_y=494 code_x=200 code_y=640

# The README's learning recipe (section "IR codes: databases and learning"): its remote and editor
# lines, read from README.md, run with settings as the install step makes them (no family chosen, no
# database), and what the README says the user meets on the way.
row_readme() {
  local readme=$fixtures/../../README.md recipe sim_line editor_line learn_file file code naming named size deadline
  recipe=$(awk '/^## IR codes: databases and learning/ { inside = 1; next }
                /^## / { inside = 0 }
                inside && /^    [^ #]/ { sub(/^    /, ""); sub(/[ ]+#.*$/, ""); print }' "$readme")
  sim_line=$(grep -E '^build/tests/kestro-simremote --link "\$XDG_RUNTIME_DIR/kestro-remote" --learn [^ ]+ &$' <<<"$recipe")
  editor_line=$(grep -E '^\./install/bin/KestroEdit tests/fixtures/[^ ]+\.kvf$' <<<"$recipe")
  if [ -z "$sim_line" ] || [ -z "$editor_line" ]; then
    fail "README.md: no remote or editor line in its learning recipe: $recipe"
    return
  fi
  # What the row meets on the way, each said by the recipe's text.
  local text said
  text=$(awk '/^## IR codes: databases and learning/ { inside = 1; next } /^## / { inside = 0 } inside' "$readme" | tr -s ' \n' ' ')
  for said in '"Select Configuration"' 'Quorin is preselected: press OK' 'it does not exist (OK)' \
              '"Learning completed successfully"' 'label becomes "LEARNED"' '"View IR >>" shows the learned code'; do
    grep -qF "$said" <<<"$text" || fail "README.md: its learning recipe does not say $said"
  done
  learn_file=$(sed -E 's/^.* --learn tests\/fixtures\/([^ ]+) &$/\1/' <<<"$sim_line")
  file=${editor_line#./install/bin/KestroEdit tests/fixtures/}
  # The editor's settings as the install step leaves them: no family chosen, no IR code database.
  ir_settings "$work/files/absent.mdb"
  XDG_CONFIG_HOME=$cfg "$settings" remove "$key" Default_Type || fail "kestro-settings remove"
  XDG_CONFIG_HOME=$cfg "$settings" remove "$key" "IR Location" || fail "kestro-settings remove"
  cp "$fixtures/$file" "$work/files/rich_20001.kvf" || { fail "README: the recipe's file $file is not rich_20001.kvf's"; return; }
  start_link_sim --learn "$fixtures/$learn_file"
  # The model question (OK takes Quorin, which the title then names), then the sheet of Power.
  open_power_sheet || { fail "no sheet for Power after the model question's OK (Quorin)"; return; }
  : >"$KESTRO_LABEL_LOG"
  open_tv_on_click
  # Without a database: the box that says so, then the dialog.
  if box=$(wait_box); then
    label_text | grep -qF "does not exist" || fail "the box before the IR code dialog says: $(label_text)"
    answer "$box" Return || fail "the missing-database box stayed"
  else
    fail "no box about the missing database"
  fi
  wait_ir_dialog || { fail "no IR code dialog for [C] TV On"; return; }
  : >"$KESTRO_LABEL_LOG"
  learn_ir click 1
  learning_box_says "$learned_sentence" "Learn IR" learned || return
  # The code's label, as the label button's own dialog ("IR Code Label") gives it to edit.
  xdotool mousemove $((dx + label_x)) $((dy + label_y)) click 1
  if naming=$(wait_window '^IR Code Label$' 60); then
    named=$(field_text "$naming")
    [ "$named" = LEARNED ] || fail "the learned code's label is '$named', not LEARNED"
    answer "$naming" Escape || fail "the label dialog stayed after Escape"
  else
    fail "the label button opened no label dialog"
  fi
  # View IR >> shows the code: the fixture's record as its words, in hex (00 00 00 6d 00 02 00 01 ...).
  size=$(window_size "$dialog")
  xdotool mousemove $((dx + view_x)) $((dy + view_y)) click 1
  deadline=$((SECONDS + $(limit 60)))
  while [ "$(window_size "$dialog")" = "$size" ] && waiting "$deadline" "$(limit 60)" "View IR >> to show the code"; do
    sleep 0.05
  done
  shot view-ir
  xdotool mousemove $((dx + code_x)) $((dy + code_y)) click 1
  code=$(field_text "$dialog" | tr -s ' \n' ' ')
  [ "${code# }" = "0000 006d 0002 0001 0158 00ac 0016 0041 0016 05e3" ] ||
    fail "View IR >> shows '$code', not the learned record"
  answer "$dialog" Escape || fail "the IR code dialog stayed after Escape"
  answer "$sheet" Escape || fail "the sheet stayed after Escape"
  exit_editor "after the README's learning"
}

case $row in
  relearn) row_relearn ;;
  held-test) row_held_test ;;
  sheet-test-tabs) row_sheet_test_tabs ;;
  sheet-test-set-ir) row_sheet_test_set_ir ;;
  missing-database) row_missing_database ;;
  readme) row_readme ;;
  *) echo "unknown row $row"; exit 2 ;;
esac
stop_sim

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
