# Shared by the panel scripts, sourced after editor_gui_lib.sh: a wait for a changed and settled
# screenshot, key walks through the configuration tree, and the opening of the first home panel
# from the tree.

# Waits up to $2 seconds (at least the library's wait_floor) until the screenshot $1 differs from
# the previous one named $3.
shot_changed() {
  local deadline=$((SECONDS + $(limit "$2")))
  while [ $SECONDS -lt $deadline ]; do
    shot "$1"
    if ! cmp -s "$out/$1.png" "$out/$3.png"; then
      # Changed: wait until the picture holds still (two shots in a row alike), so that a repaint
      # still under way on a busy machine is not taken for the result.
      while [ $SECONDS -lt $deadline ]; do
        cp "$out/$1.png" "$work/settling.png"
        sleep 0.2
        shot "$1"
        cmp -s "$out/$1.png" "$work/settling.png" && return 0
      done
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# True when the tree's row $2 (0: its first item, at y 104; rows 23 pixels apart) shows the
# selection's blue (#3584E4) in the screenshot $1 just taken.
tree_row_selected() {
  local n
  n=$(convert "$out/$1.png" -crop 150x1+50+$((104 + 23 * $2)) +repage -fill black +opaque '#3584E4' \
      -fill white -opaque '#3584E4' -format "%[fx:int(mean*w*h+0.5)]" info:)
  [ "${n:-0}" -gt 5 ]
}
# Waits up to $2 seconds until the tree's row $1 is drawn selected (screenshot "tree").
wait_tree_row() {
  local deadline=$((SECONDS + $2))
  while :; do
    shot tree
    tree_row_selected tree "$1" && return 0
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
# Gives the tree of the main window $main the keys with its first item selected: a click on the
# item's icon, made again until the item shows selected (one that lands while the tree is still
# being drawn selects nothing).
select_first_item() {
  local deadline=$((SECONDS + $(limit 60)))
  until xdotool windowfocus --sync "$main" 2>/dev/null && xdotool mousemove 44 104 click 1 && wait_tree_row 0 2; do
    [ $SECONDS -lt $deadline ] || { fail "a click on the tree's first item did not select it"; return 1; }
  done
}
# Presses the keys $2... in the main window $main, one at a time, and waits after each until the
# tree's row $1 shows selected (the row the key leads to: keys that open or close a group stay on it).
tree_keys() {
  local at=$1 key
  shift
  for key in "$@"; do
    case $key in Down) at=$((at + 1)) ;; Home) at=0 ;; esac
    press "$main" "$key" || return 1
    wait_tree_row "$at" "$(limit 30)" || { fail "$key did not select the tree's row $at"; return 1; }
  done
}
# Opens the first home group's first panel from the tree (with $2, the panel that many items below
# it) and takes the screenshot $1 of it. $3 is the key that opens the group in the tree: KP_Multiply
# (the default) opens every level, KP_Add one (and leaves an open group open, where KP_Multiply closes
# it). Sets $top (the MDI area's first row) and $cx, $cy
# (the panel view's top-left corner on the screen). The keys go to the main window, $main.
open_home_panel() {
  local row deadline
  # The first home group is the tree's first item; below it the System Properties item, then its
  # first panel. A click on the first item's icon gives the tree the keys (a click below the items
  # does not, once the tree has been made anew for another file) and starts no renaming. The click
  # is made again until the item shows selected: one that lands while the tree is still being made
  # selects nothing. Each key's move is waited for before the next key.
  deadline=$((SECONDS + $(limit 60)))
  until xdotool windowfocus --sync "$main" 2>/dev/null && xdotool mousemove 44 104 click 1 && wait_tree_row 0 2; do
    [ $SECONDS -lt $deadline ] || { fail "a click on the tree's first item did not select it"; return 1; }
  done
  xdotool key Home "${3:-KP_Multiply}" Down
  wait_tree_row 1 "$(limit 30)" || { fail "the group did not open below the tree's first item"; return 1; }
  for ((row = 2; row <= 2 + ${2:-0}; row++)); do
    xdotool key Down
    wait_tree_row "$row" "$(limit 30)" || { fail "Down did not reach the tree's row $row"; return 1; }
  done
  xdotool key Return
  shot_changed "$1" 10 tree || { fail "no panel frame opened"; return 1; }
  # The area's top: the first row of its grey (0xA0A0A0) near the main window's right side, where no frame lies.
  top=$(convert "$out/$1.png" -crop 1x400+950+0 +repage -depth 8 txt:- |
        awk -F'[ :,]+' '/#A0A0A0/ {print $2; exit}')
  [ -n "$top" ] || { fail "no MDI area found"; return 1; }
  # The panel frame opens at the split bar's edge (200 + 6); its view below the caption and border.
  cx=$((206 + 4)); cy=$((top + 4 + 20))
}
