#!/usr/bin/env bash
# The menu bar's object menus and the tree's keys in the running editor, driven with xdotool on an
# X display. With a colour configuration (a model with timers) the Macro Group menu carries
# "Is TimerGroup": choosing it changes the group's name in the tree and marks the configuration
# modified, choosing it again puts the name back. In the tree, F2 opens the rename dialog, Insert the group's sheet, Delete removes
# the group (Ctrl+Z brings it back) and Alt+P adds a panel in a new panel window; there the menu
# bar's Panel menu carries the panel view's commands, and Settings > Set Default Grid tells what
# it copied.
#   object_menus_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert compare"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

# Rows of the tree: Home, DEVICES, MACRO GROUPS, and once that is expanded its first group.
row() { echo $((104 + 22 * $1 + $1 / 2)); }
. "$(dirname "$0")/tree_shots.sh"
# Opens a menu of window $1 with key $2 and prints the menu window's id once it shows.
open_menu() {
  local before id deadline=$((SECONDS + 60))
  before=$(visible .)
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key "$2"
  while [ $SECONDS -lt $deadline ]; do
    for id in $(visible .); do
      grep -qx "$id" <<<"$before" || { echo "$id"; return 0; }
    done
    sleep 0.05
  done
  return 1
}
# Starts the editor on fixture $1 with model row $2; prints the main window's id.
start_editor() {
  rm -rf "$work/cfg"
  XDG_CONFIG_HOME=$work/cfg "$settings" install "$defaults" || fail "kestro-settings install"
  XDG_CONFIG_HOME=$work/cfg "$settings" set "$key" Default_Type "dword:$2" || fail "kestro-settings set"
  mkdir -p "$work/files"
  cp "$fixtures/kvf/$1" "$work/files/$1"
  XDG_CONFIG_HOME=$work/cfg "$editor" "$work/files/$1" >"$work/editor.log" 2>&1 &
  pid=$!
}
# Selects tree row $1 by way of the DEVICES root: a click on the item that is already selected
# would start renaming it.
select_row() {
  xdotool mousemove 75 "$(row 1)" click 1; sleep 0.3
  xdotool mousemove 90 "$(row "$1")" click 1; sleep 0.3
}
# Selects the first macro group (MACRO GROUPS expanded).
select_macro_group() {
  select_row 2
  xdotool key KP_Add; sleep 0.3
  select_row 3
}
# Quits without saving (the save question answered No, its first button). The tree's frame is
# made the active one first (a panel view takes Alt+F for itself).
quit_unsaved() {
  xdotool mousemove 60 78 click 1; sleep 0.5
  menu_command "$1" alt+f x || fail "the File menu did not open"
  if question=$(wait_window '^KestroEdit$' 60); then
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$question")"
    xdotool mousemove $((X + WIDTH / 6)) $((Y + HEIGHT - 15)) click 1
  fi
  wait_exit 60 || fail "exit status $? after File > Exit"
}

# ---- A model with timers ----
start_editor rich_60301.kvf 2
title='^KestroEdit \[Zandor\] - rich_60301.kvf'
if main=$(wait_main "$title\$" 60); then
  sleep 0.5
  select_macro_group
  settle group-before || fail "the tree does not stand still"
  if menu=$(open_menu "$main" alt+m); then
    sleep 0.5
    shot macro-group-menu
    # The last entry is Properties; the one above it is Is TimerGroup.
    xdotool key Up Up Return
    wait_unmapped "$menu" 30
    wait_title "$main" "$title \\[modified\\]\$" 30 || fail "Is TimerGroup did not mark the configuration modified"
    wait_tree group-timer differs group-before || fail "Is TimerGroup did not change the group's name"
  else
    fail "no Macro Group menu"
  fi
  if menu=$(open_menu "$main" alt+m); then
    sleep 0.3
    xdotool key Up Up Return
    wait_unmapped "$menu" 30
    wait_tree group-timer-again same group-before || fail "Is TimerGroup chosen again did not put the name back"
  fi

  # F2: the rename dialog of the macro group. Each key goes to the main window once it has the
  # keyboard (a dialog that has just gone may have left it nowhere).
  press "$main" F2
  if dialog=$(wait_window '^Rename macro group$' 30); then
    sleep 0.3; shot tree-f2
    press "$dialog" Escape; wait_gone '^Rename macro group$' 30 || fail "the rename dialog stayed"
  else
    fail "F2 in the tree opened no rename dialog"
  fi
  # Insert: the group's property sheet.
  select_row 3
  press "$main" Insert
  if sheet=$(wait_window '^Macro Group Properties' 30); then
    sleep 0.3; shot tree-insert
    press "$sheet" Escape; wait_gone '^Macro Group Properties' 30 || fail "the group's sheet stayed"
  else
    fail "Insert in the tree opened no sheet"
  fi
  # Delete removes the group; Undo (Ctrl+Z, enabled by the deletion) brings it back.
  select_row 3
  settle before-delete
  press "$main" Delete
  wait_tree tree-deleted differs before-delete || fail "Delete in the tree removed nothing"
  press "$main" ctrl+z
  select_row 3
  wait_tree tree-undone same before-delete || fail "Undo did not bring the deleted group back"

  # Alt+P on the group: a new panel in a window of its own, which becomes the active one.
  select_row 3
  press "$main" alt+p
  # The panel window opens right of the tree.
  panel_crop() { convert "$out/$1.png" -crop 240x200+210+90 +repage "$work/$1-panel.png"; }
  panel_crop tree-undone
  deadline=$((SECONDS + $(limit 30))) d=0
  while [ "$d" = 0 ] && [ $SECONDS -lt $deadline ]; do
    sleep 0.3; shot panel-added; panel_crop panel-added
    d=$(compare -metric AE "$work/tree-undone-panel.png" "$work/panel-added-panel.png" null: 2>&1 | cut -d' ' -f1)
  done
  [ "$d" != 0 ] || fail "Alt+P opened no panel window"
  wait_title "$main" "$title \\[modified\\]" 30 || fail "Alt+P did not mark the configuration modified"
  # The panel view's Panel menu in the menu bar: Add Button adds a button to the panel.
  if menu=$(open_menu "$main" alt+p); then
    sleep 0.5
    shot panel-view-menu
    xdotool key b
    wait_unmapped "$menu" 30
    sleep 0.5
    shot panel-with-button
    d=$(compare -metric AE "$out/panel-added.png" "$out/panel-with-button.png" null: 2>&1 | cut -d' ' -f1)
    [ "$d" != 0 ] || fail "Add Button from the Panel menu changed nothing"
  else
    fail "no Panel menu with a panel window active"
  fi
  # Settings > Set Default Grid > Grid 0 tells what it copied.
  before=$(visible '^KestroEdit$')
  xdotool windowfocus --sync "$main" 2>/dev/null
  # (Alt+S is the panel view's Snap to Grid: the menu bar is reached with F10, Settings fourth.)
  xdotool key F10; sleep 0.5; xdotool key Right Right Right; sleep 0.5
  xdotool key f; sleep 0.5; xdotool key 0
  told=
  deadline=$((SECONDS + $(limit 30)))
  while [ -z "$told" ] && [ $SECONDS -lt $deadline ]; do
    for id in $(visible '^KestroEdit$'); do
      grep -qx "$id" <<<"$before" || { told=$id; break; }
    done
    sleep 0.1
  done
  if [ -n "$told" ]; then
    sleep 0.3; shot default-grid-message
    press "$told" Return; wait_unmapped "$told" 30
  else
    fail "Set Default Grid showed no message"
  fi
  quit_unsaved "$main"
else
  fail "no main window for the model with timers"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
