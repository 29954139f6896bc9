#!/usr/bin/env bash
# Every menu the running editor builds takes only ids the toolkit accepts (below 0x7FFF): an id
# outside makes wxWidgets stop at an assertion (printed to stderr, then a modal alert). The editor
# runs on an X display of its own (editor_gui_lib.sh) and is driven with xdotool through the states
# that build menus: the menu bar of a new configuration (developer resource set) and of an opened
# one, with the tree frame active and with a panel frame active; the tree's context menu on every
# kind of item (roots, home group, system properties, panels, device, device properties, macro
# group); the panel view's context menu on empty panel area, on an element and in grid-edit mode.
# Each context menu must show, and the editor's output must hold no assertion.
#   menu_ids_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

# The tree's rows (23 pixels apart from y 104), once every root is expanded.
row() { echo $((104 + 23 * $1)); }
# Fails and ends the test when the editor's output holds an assertion (its alert now blocks the
# editor); $1 says after what.
no_assertion() {
  if grep -qi "assert" "$work/editor.log"; then
    fail "$1: wxWidgets assertion"
    grep -i -m 3 "assert" "$work/editor.log"
    echo "0 passed, 1 failed"
    exit 1
  fi
}
# Runs the rest of the arguments (a click or a key that opens a menu), waits for the menu, keeps a
# screenshot named $1 and closes the menu with Escape; then checks the editor's output.
show_menu() {
  local name=$1 before menu
  shift
  before=$(visible .)
  "$@"
  if menu=$(wait_new_window "$before" "the menu $name"); then
    shot "$name"
    xdotool key Escape
    wait_unmapped "$menu" 60 || xdotool key Escape
  else
    fail "no menu $name"
  fi
  no_assertion "menu $name"
}
# Right-clicks at ($1, $2): a context menu must show. $3 names it.
context_menu() { show_menu "menu-$3" xdotool mousemove "$1" "$2" click 3; }
# Opens the menu bar's first menu of main window $1 (the program removes entries when a menu
# opens). $2 names the state.
open_bar() { show_menu "bar-$2" xdotool windowfocus --sync "$1" key F10; }
# Starts the editor with settings "developer" $1 on the fixture $2 (none: a new configuration).
start_editor() {
  rm -rf "$work/cfg"
  install_settings
  XDG_CONFIG_HOME=$work/cfg "$settings" set "$key" developer "dword:$1" || fail "kestro-settings set"
  # The grid shown, so that the panel view can enter grid-edit mode.
  XDG_CONFIG_HOME=$work/cfg "$settings" set "$key" GridDisplay dword:1 || fail "kestro-settings set"
  local files=()
  if [ -n "${2:-}" ]; then
    mkdir -p "$work/files"
    cp "$fixtures/kvf/$2" "$work/files/$2"
    files=("$work/files/$2")
  fi
  XDG_CONFIG_HOME=$work/cfg "$editor" "${files[@]}" >"$work/editor.log" 2>&1 &
  pid=$!
}
stop_editor() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
}

# ---- A new configuration, developer resource set ----
start_editor 1
# The family has no template files installed: a new configuration tells that the macro template
# cannot be loaded, in a box that shows as the main window does. wait_main answers it, before or
# after it sees the main window, and fails when it never comes.
if main=$(wait_main '^KestroEdit .*Untitled$' 60 1); then
  no_assertion "start without a file"
  open_bar "$main" new
  for n in 0 1 2; do context_menu 90 "$(row "$n")" "new-root-$n"; done
  stop_editor
else
  fail "no main window with the macro template message for a new configuration"
  stop_editor
fi

# ---- The rich configuration: every kind of tree item, then panel views ----
start_editor 0 rich_60301.kvf
if main=$(wait_main '^KestroEdit \[Zandor\] - rich_60301.kvf$' 60); then
  no_assertion "start with a configuration"
  open_bar "$main" tree
  # Expand Home, MACRO GROUPS and DEVICES (the fifth row once Home is open): Home, System
  # Properties, home, [more], DEVICES, -+TV, Properties, tv, MACRO GROUPS, <Macros>, Properties.
  xdotool mousemove 100 500 click 1
  xdotool key Home KP_Multiply End KP_Multiply Home Down Down Down Down KP_Multiply
  # Expanded once the last row (the macro group's Properties) shows its text.
  ink_in_last_row() {
    shot tree-expanded
    [ "$(convert "$out/tree-expanded.png" -crop "60x10+70+$(($(row 10) - 5))" +repage -colorspace gray \
          -threshold 50% -negate -format "%[fx:int(mean*w*h+0.5)]" info:)" -gt 5 ]
  }
  deadline=$((SECONDS + $(limit 60)))
  until ink_in_last_row; do
    [ $SECONDS -lt $deadline ] || { fail "the tree did not expand"; break; }
    sleep 0.1
  done
  # (The Properties items have no context menu.)
  names=(home-root - panel-home panel-more devices-root device - panel-tv macro-root macro-group)
  for n in "${!names[@]}"; do
    [ "${names[$n]}" = - ] || context_menu 90 "$(row "$n")" "tree-${names[$n]}"
  done

  # The panel "home" (Return on its row) in a frame at the split bar's edge: the menu bar now
  # carries the view's Panel menu.
  xdotool mousemove 90 "$(row 2)" click 1
  xdotool key Return
  top=68  # the area's top: below the menu bar and the toolbar
  vx=210; vy=$((top + 24))  # the view inside the frame's border and caption
  # Wait for the frame: its caption covers the area's grey at the bar's edge.
  deadline=$((SECONDS + $(limit 60)))
  until shot panel-open; [ "$(convert "$out/panel-open.png" -format "%[fx:int(255*p{246,$((top + 12))}.r)]" info:)" != 160 ]; do
    [ $SECONDS -lt $deadline ] || { fail "the panel 'home' did not open"; break; }
    sleep 0.1
  done
  context_menu $((vx + 170)) $((vy + 60)) panel-empty-area
  context_menu $((vx + 30)) $((vy + 30)) panel-element
  open_bar "$main" panel
  xdotool key alt+g  # grid-edit mode
  context_menu $((vx + 170)) $((vy + 60)) panel-grid-edit
  xdotool key alt+g
  # Back in the tree: the configuration's object menus are built again.
  xdotool mousemove 100 500 click 1
  open_bar "$main" tree-again
  stop_editor
else
  fail "no main window for the configuration"
  stop_editor
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
