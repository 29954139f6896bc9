#!/usr/bin/env bash
# The configuration tree's keys before an item is chosen, driven with xdotool on an X display: a file
# opens with the tree's hidden root current; `*`, `-`, keypad `*` and keypad `-` go to the tree one
# at a time, each followed by the File menu opened and closed again (the menu shows only once the
# key before it has been handled). No assertion of the toolkit is reported (in the output or as a
# box), the editor runs on, and its first row is still the first row the keys then reach.
#   tree_root_keys_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

install_settings
mkdir -p "$work/files"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"
run_editor "$work/files/rich_60301.kvf"
title='^KestroEdit \[Zandor\] - rich_60301.kvf$'
main=$(wait_main "$title" 30) ||
  { cat "$work/editor.log"; fail "no main frame titled for the rich file"; echo "0 passed, 1 failed"; exit 1; }

# An assertion of the toolkit: its text in the output, or its box on the screen.
asserted() { grep -qi 'assert' "$work/editor.log" || ! none_visible 'Debug Alert|[Aa]ssert'; }

# The tree has the keyboard focus it got on opening; no item has been chosen.
for key in asterisk minus KP_Multiply KP_Subtract; do
  press "$main" "$key" || { fail "$key not sent"; continue; }
  # The menu opens after the key has been handled (X input comes in order); Escape closes it and
  # leaves the focus in the tree.
  menu_command "$main" alt+f Escape || fail "the File menu did not open after $key"
  alive "after $key"
  if asserted; then
    fail "$key on the hidden root: an assertion"
    shot "assertion-$key"
    grep -i -A3 'assert' "$work/editor.log"
    break
  fi
done
shot after-keys
alive "at the end"

echo "$((4 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
