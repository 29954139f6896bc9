#!/usr/bin/env bash
# The configuration tree's keyboard around its menus and dialogs, in the running editor on an X
# display of its own: with a macro group chosen, the Menu key opens the tree's context menu (as
# Shift+F10 does); Insert opens the group's sheet, and once Escape has closed it the tree has the
# keyboard again: Insert opens the sheet a second time and the Menu key the menu, with no click in
# between.
#   tree_menu_key_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

# Rows of the tree: Home, DEVICES, MACRO GROUPS, and once that is expanded its first group.
row() { echo $((104 + 22 * $1 + $1 / 2)); }
# Presses key $1 in the main window and waits for a window that was not shown before; prints it.
key_opens() {
  local before id deadline=$((SECONDS + $(limit 60)))
  before=$(visible .)
  press "$main" "$1" || return 1
  while waiting "$deadline" "$(limit 60)" "a window opened by $1"; do
    for id in $(visible .); do
      grep -qx "$id" <<<"$before" || { echo "$id"; return 0; }
    done
    sleep 0.05
  done
  return 1
}

install_settings
mkdir -p "$work/files"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"
run_editor "$work/files/rich_60301.kvf"
if main=$(wait_main '^KestroEdit \[Zandor\] - rich_60301.kvf$' 180); then
  # The first macro group: MACRO GROUPS chosen by a click, expanded by its key, then Down.
  xdotool mousemove 90 "$(row 2)" click 1
  press "$main" KP_Add
  press "$main" Down
  if menu=$(key_opens Menu); then
    shot menu-key
    xdotool key Escape
    wait_unmapped "$menu" 60 || fail "the context menu stayed after Escape"
  else
    fail "the Menu key opened no context menu"
  fi
  for n in 1 2; do
    if sheet=$(key_opens Insert); then
      title=$(window_title "$sheet")
      grep -q '^Macro Group Properties' <<<"$title" || fail "Insert $n opened '$title'"
      press "$sheet" Escape
      wait_unmapped "$sheet" 60 || fail "the sheet stayed after Escape"
    else
      fail "Insert $n in the tree opened no sheet"
    fi
  done
  if menu=$(key_opens Menu); then
    xdotool key Escape
    wait_unmapped "$menu" 60 || fail "the context menu stayed after Escape"
  else
    fail "after the sheet, the Menu key opened no context menu"
  fi
  menu_command "$main" alt+f x || fail "the File menu did not open"
  wait_exit 60 || fail "exit status $? after File > Exit"
else
  fail "no main window: $(cat "$work/editor.log")"
fi
if grep -aqiE 'ssert|sanitizer|runtime error' "$work/editor.log"; then fail "the output:"; cat "$work/editor.log"; fi

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
