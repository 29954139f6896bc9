#!/usr/bin/env bash
# The configuration tree's keys before and after an item is chosen, driven with xdotool on an X
# display, with the tree's hidden root current each of three ways: a file opened, a configuration
# uploaded from the simulated remote, and File > New (its dialog's model taken with OK). While no item is chosen, `*`, `-`, keypad `*`
# and keypad `-` go to the tree one at a time, each followed by the File menu opened and closed
# again (the menu shows only once the key before it has been handled): no assertion of the toolkit
# is reported (in the output or as a box), the editor runs on and the tree stays as it was. Then
# Home chooses the first item, and the same keys act on it: `*` expands everything under it, `-`
# collapses it, the keypad's keys do the same.
#   tree_root_keys_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

KESTRO_GUI_TOOLS="xdotool import convert compare"
. "$(dirname "$0")/../../programs/programs_lib.sh"
fixtures=$3
. "$(dirname "$0")/tree_shots.sh"

install_settings
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"

# An assertion of the toolkit: its text in the output, or its box on the screen.
asserted() { grep -qi 'assert' "$work/editor.log" || ! none_visible 'Debug Alert|[Aa]ssert'; }

# check_keys MAIN NAME: the keys on the tree of the editor of main window MAIN, its hidden root
# current; NAME goes before the screenshots' names.
check_keys() {
  local main=$1 name=$2 key
  settle "$name-root" || fail "$name: the tree does not stand still"
  for key in asterisk minus KP_Multiply KP_Subtract; do
    press "$main" "$key" || { fail "$name: $key not sent"; continue; }
    # The menu opens after the key has been handled (X input comes in order); Escape closes it and
    # leaves the focus in the tree.
    menu_command "$main" alt+f Escape || fail "$name: the File menu did not open after $key"
    alive "$name, after $key"
    if asserted; then
      fail "$name: $key on the hidden root: an assertion"
      shot "$name-assertion-$key"
      grep -i -A3 'assert' "$work/editor.log"
      return
    fi
  done
  shows_tree "$name-root-keys" same "$name-root" || fail "$name: the keys on the hidden root changed the tree"
  # The first item chosen: each key acts on it.
  press "$main" Home && settle "$name-chosen" || fail "$name: Home chose no item"
  press "$main" asterisk && wait_tree "$name-expanded" differs "$name-chosen" ||
    fail "$name: * did not expand the chosen item"
  press "$main" minus && wait_tree "$name-collapsed" differs "$name-expanded" ||
    fail "$name: - did not collapse the chosen item"
  press "$main" KP_Multiply && wait_tree "$name-keypad-expanded" same "$name-expanded" ||
    fail "$name: keypad * did not expand the chosen item"
  press "$main" KP_Subtract && wait_tree "$name-keypad-collapsed" same "$name-collapsed" ||
    fail "$name: keypad - did not collapse the chosen item"
  alive "$name, at the end"
}

# ---- A file opened ----
if open_in "$work/files/rich_60301.kvf" '^KestroEdit \[Zandor\] - rich_60301.kvf$'; then
  check_keys "$main" open
  quit_editor "$main"
fi

# ---- A configuration uploaded from the remote ----
start_sim --caps 1,0x60301 --config "$work/files/rich_60301.kvf"
start_in
if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 60) && press "$main" ctrl+u &&
   main=$(wait_main '^KestroEdit \[Zandor\] - Untitled \[modified\]$' 60); then
  check_keys "$main" upload
  quit_editor "$main"
else
  fail "no uploaded configuration"
fi
stop_sim

# ---- File > New, after a file ----
if open_in "$work/files/rich_60301.kvf" '^KestroEdit \[Zandor\] - rich_60301.kvf$' &&
   menu_command "$main" alt+f n && dialog=$(wait_window '^Create New Configuration$' 60) &&
   answer "$dialog" Return && main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 60); then
  check_keys "$main" new
  quit_editor "$main"
else
  fail "File > New showed no new configuration"
fi

end_test
