#!/usr/bin/env bash
# When the random input takes a program for one that cannot run. A program that ends itself with
# status 0 is started again: one that does so after a few inputs each time (as a menu's Exit chosen
# at random ends a quick program many times a minute) is no fault, however often; one that ends
# before it has taken any input, more than ten times within a minute, is (kestro-ends-itself: a
# window that ends after N inputs, or at once with N 0).
#   restarts_test.sh BUILD_DIR OUTPUT_DIR
# Exits 77 (skipped) without a display.
set -uo pipefail

build=$1
out=$2
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS=""
. "$(dirname "$0")/../support/editor_gui_lib.sh"

tool=$build/tests/kestro-random-input
ends=$build/tests/kestro-ends-itself
mkdir -p "$work/files"
# run NAME N INPUTS: the random input through kestro-ends-itself N; its status, its last line in $said.
run() {
  "$tool" --seed 1 --inputs "$3" --seconds 120 --folder "$work/files" --log "$out/$1-inputs.txt" \
    --output "$out/$1-output.txt" -- "$ends" "$2" >"$work/$1.said" 2>&1
  local status=$?
  said=$(tail -1 "$work/$1.said")
  return $status
}

# Ends after three inputs each time: 150 inputs, some fifty ends, many more than ten a minute.
if run after-three 3 150; then
  restarts=$(sed -n 's/.*, \([0-9]*\) restarts after the program.s own end.*/\1/p' "$work/after-three.said")
  [ "${restarts:-0}" -gt 10 ] || fail "an end after three inputs: only ${restarts:-no} restarts ($said)"
else
  fail "an end after three inputs was taken for a fault: $(cat "$work/after-three.said")"
fi
# Ends at once each time: a program that cannot run.
if run at-once 0 200; then
  fail "a program that ends at once each time passed: $said"
else
  grep -q "ended by itself 11 times within 60 s" "$work/at-once.said" ||
    fail "a program that ends at once each time: not said so: $(cat "$work/at-once.said")"
fi

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
