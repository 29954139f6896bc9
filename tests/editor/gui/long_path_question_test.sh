#!/usr/bin/env bash
# The replace question of Save As under long paths, on a 1024 x 768 screen, driven with xdotool:
# the editor opens mine.kvf in the folder; File > Save Configuration As, "target" typed beside an existing target.kvf (the editor completes
# the name and asks) in a folder of 250 characters of short
# folders, in a folder named by 200 characters, and in folders whose names have blanks every few
# words. The question box lies within the screen and is narrower than it (one cut to the screen is as
# wide as it), and the text it shows (each line as the program
# gave it to the screen, read through libkestro-label-log) is the whole question: the path with its
# last component, "already exists." and "Do you want to replace it?". The rows of text counted on
# the screenshot of the box are its lines and the row of its buttons. No leaves the file as it was.
#   long_path_question_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, the label log or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
# A screen of 1024 x 768, on a display of its own.
if [ -z "${KESTRO_OWN_DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1 && [ -x "$build/tests/kestro-own-display" ]; then
  KESTRO_OWN_DISPLAY=1 exec "$build/tests/kestro-own-display" -s 1024x768x24 "$0" "$@"
fi
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
labels_so=$build/tests/libkestro-label-log.so
[ -f "$labels_so" ] || { echo "no label log built"; exit 77; }

install_settings
export KESTRO_LABEL_LOG=$work/labels.log
# The sanitizer runtime lets the label log come first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# The three folders, each below $work/p (no '_' or '&': the toolkit shows those as mnemonics).
short=$work/p
while [ ${#short} -lt 236 ]; do short="$short/ab"; done
long=$work/p/$(printf 'Q%.0s' $(seq 200))
blanks="$work/p/Second floor - bedroom and study/Living room at the back/Lights over the kitchen table/Garden and the garage door/Hall"

# Rows of dark text in the box's screenshot $1 (crop $2), the icon's column left out: runs of at
# least 4 pixel rows holding a dark pixel (a button's frame is thinner).
text_rows() {
  convert "$out/$1.png" -crop "$2" +repage -colorspace gray -threshold 45% txt:- |
    awk -F'[,:]' '/#000000|gray\(0\)/ { dark[$2] = 1 } END {
      rows = 0; run = 0
      for (y = 0; y <= 2001; y++) { if (dark[y]) run++; else { if (run >= 4) rows++; run = 0 } }
      print rows }'
}

# Ends the editor of the case before (one that failed midway too).
end_editor() { [ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=; }; }

case_no=0
for folder in "$short" "$long" "$blanks"; do
  case_no=$((case_no + 1))
  target=$folder/target.kvf
  mkdir -p "$folder"
  cp "$fixtures/kvf/rich_60301.kvf" "$target"
  # A second name beginning "target" keeps the file dialog from completing the typed name itself:
  # the editor completes it with ".kvf", and asks.
  : >"$folder/targetwise.kvf"
  question="$target already exists.
Do you want to replace it?"
  # The editor opens mine.kvf in the folder, so the file dialog starts there and only "target" is
  # typed (a long typed path races the dialog's own completion).
  cp "$fixtures/kvf/rich_60301.kvf" "$folder/mine.kvf"
  end_editor
  LD_PRELOAD=$labels_so run_editor "$folder/mine.kvf"
  main=$(wait_main '^KestroEdit \[Zandor\] - mine\.kvf$' 60) || { fail "case $case_no: no main window"; continue; }
  : >"$KESTRO_LABEL_LOG"
  menu_command "$main" alt+f a || { fail "case $case_no: the File menu did not open"; continue; }
  chooser=$(wait_window '^Save as$' 60) || { fail "case $case_no: no Save As dialog"; continue; }
  save_name "$chooser" target || { fail "case $case_no: the Save As dialog stayed"; continue; }
  box=$(wait_box) || { fail "case $case_no: no replace question"; continue; }
  shot "question-$case_no"
  read -r bx by bw bh <<<"$(geometry "$box")"
  echo "case $case_no: path of ${#target} characters, box ${bw}x${bh} at $bx,$by"
  # Within the screen and smaller than it: a box as wide or as high as the screen has been cut to it.
  [ "$bx" -ge 0 ] && [ "$by" -ge 0 ] && [ $((bx + bw)) -le 1024 ] && [ $((by + bh)) -le 768 ] &&
    [ "$bw" -lt 1024 ] && [ "$bh" -lt 768 ] ||
    fail "case $case_no: the box (${bw}x${bh} at $bx,$by) does not fit the 1024 x 768 screen"
  # The box's lines: the labels given last, up to its last line ("Do you want to replace it?"),
  # as many as make up the question; compared without the blanks where lines break.
  lines=$(awk '{ print } /^Do you want to replace it\?$/ { exit }' "$KESTRO_LABEL_LOG")
  want=$(tr -d ' \n' <<<"$question")
  rows=0
  for n in $(seq 1 20); do
    if [ "$(tail -n "$n" <<<"$lines" | tr -d ' \n')" = "$want" ]; then rows=$n; break; fi
  done
  if [ "$rows" = 0 ]; then
    fail "case $case_no: the box does not show the whole question"
    echo "--- its labels:"; cat "$KESTRO_LABEL_LOG"; echo "---"
  else
    tail -n "$rows" <<<"$lines" | grep -qF "target.kvf already exists." ||
      fail "case $case_no: the last path component and 'already exists.' are not on one line"
    # The dark rows of the box, right of its icon: each line of text and the row of the buttons.
    # The box's window shows what lies beneath it until the box has drawn itself: screenshots are
    # taken again until the rows are all there, or for 20 s.
    deadline=$((SECONDS + $(limit 20)))
    while shown=$(text_rows "question-$case_no" "$((bw - 80))x${bh}+$((bx + 70))+$by");
          [ "$shown" != $((rows + 1)) ] && [ $SECONDS -lt $deadline ]; do
      sleep 0.2
      shot "question-$case_no"
    done
    [ "$shown" = $((rows + 1)) ] ||
      fail "case $case_no: the screenshot shows $shown rows of text, the box has $rows lines and the buttons"
  fi
  # No: nothing written, and the file dialog comes back.
  answer "$box" alt+n || fail "case $case_no: No did not close the question"
  if chooser=$(wait_window '^Save as$' 60); then
    press "$chooser" Escape
    wait_unmapped "$chooser" 60 || fail "case $case_no: the Save As dialog stayed after Escape"
  else
    fail "case $case_no: the Save As dialog did not come back after No"
  fi
  cmp -s "$fixtures/kvf/rich_60301.kvf" "$target" || fail "case $case_no: No wrote the file"
  alive "after case $case_no"
done
end_editor

echo "$((3 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
