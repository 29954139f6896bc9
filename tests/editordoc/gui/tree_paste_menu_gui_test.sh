#!/usr/bin/env bash
# The paste entries of a device's menus in the running editor, driven with xdotool on an X display
# of its own: with nothing copied, "Paste Device" and "Paste Panel" are grey in the device's context
# menu and in the menu bar's Device menu; after Copy of a panel (Ctrl+C on the device's first panel)
# both menus offer "Paste Panel" and keep "Paste Device" grey; after Copy of the device, both menus
# the other way round. Read on the menus' pixels: an entry that is offered is drawn in
# black, a grey one has no dark pixel.
#   tree_paste_menu_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

install_settings
mkdir -p "$work/files"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"
run_editor "$work/files/rich_60301.kvf"
main=$(wait_main '^KestroEdit \[Zandor\] - rich_60301.kvf$' 30 1) || { fail "no main frame"; exit 1; }

# Rows of the tree: Home, DEVICES, then (once DEVICES is expanded) its devices, MACRO GROUPS.
row() { echo $((104 + 22 * $1 + $1 / 2)); }
# Dark pixels of entry $2 (0 Cut, 1 Copy, 2 Paste Device, 3 Paste Panel) of the device's context
# menu in screenshot $1: the menu opens with its top-left corner at the pointer (82, row 2); each
# entry's text, 25 pixels a row.
dark() { dark_in "$1" "110x16+$((82 + 26))+$(($(row 2) + 8 + 25 * $2))"; }
# Dark pixels (darker than 30% grey) of screenshot $1 in the rectangle WxH+X+Y $2.
dark_in() {
  convert "$out/$1.png" -crop "$2" +repage -colorspace gray \
    -threshold 30% -negate -format "%[fx:int(mean*w*h+0.5)]" info:
}
# Dark pixels of the tree pane's right border (x 199) where the device's context menu covers it:
# none once the menu is drawn over it. (Cut's place alone does not tell: before the menu is drawn
# it holds that border and the top of MACRO GROUPS, more dark pixels than Cut's text.)
pane_border() { dark_in "$1" "1x100+199+$(($(row 2) + 8))"; }
# Opens the device's context menu, keeps screenshot $1 once it is drawn (over the pane's border,
# with Cut, always offered, in black), closes it with Escape and checks Paste Device (entry 2) and
# Paste Panel (entry 3): offered (dark pixels) or grey (none) as $2 and $3 say ("offered" or "grey").
device_menu() {
  local before menu deadline entry want n
  before=$(visible .)
  xdotool mousemove 82 "$(row 2)" click 3
  menu=$(wait_new_window "$before" "the device's context menu") || { fail "$1: no context menu"; return 1; }
  deadline=$((SECONDS + $(limit 10)))
  while shot "$1"; [ "$(pane_border "$1")" -gt 0 ] || [ "$(dark "$1" 0)" -lt 20 ]; do
    [ $SECONDS -lt $deadline ] || { fail "$1: the menu's entries were not drawn"; break; }
    sleep 0.2
  done
  xdotool key Escape
  wait_unmapped "$menu" 60 || fail "$1: the menu stayed"
  for entry in 2 3; do
    want=$2
    [ $entry = 3 ] && want=$3
    n=$(dark "$1" $entry)
    if [ "$want" = grey ]; then [ "$n" -eq 0 ] || fail "$1: entry $entry is offered ($n dark pixels)"
    else [ "$n" -gt 20 ] || fail "$1: entry $entry is grey ($n dark pixels)"; fi
  done
}

# The menu bar's Device menu (Alt+D) for the selected device, screenshot $1: it opens with its first
# entry (Add Device) highlighted in blue, which gives the menu's place; the entries are 25 pixels a
# row, Paste Device the fourth below it, Paste Panel the fifth. Checked as device_menu does.
object_menu() {
  local before menu deadline top= left= entry want n
  before=$(visible .)
  xdotool windowfocus --sync "$main" 2>/dev/null
  xdotool key alt+d
  menu=$(wait_new_window "$before" "the Device menu") || { fail "$1: no Device menu"; return 1; }
  deadline=$((SECONDS + $(limit 10)))
  while [ -z "$top" ] && [ $SECONDS -lt $deadline ]; do
    shot "$1"
    top=$(convert "$out/$1.png" -crop 1x120+150+20 +repage -depth 8 txt:- | awk -F'[ :,]+' '/#3584E4/ {print $2 + 20; exit}')
    [ -n "$top" ] || sleep 0.2
  done
  xdotool key Escape
  wait_unmapped "$menu" 60 || fail "$1: the menu stayed"
  [ -n "$top" ] || { fail "$1: no highlighted entry in the Device menu"; return 1; }
  left=$(convert "$out/$1.png" -crop 300x1+0+$((top + 5)) +repage -depth 8 txt:- | awk -F'[ :,]+' '/#3584E4/ {print $1; exit}')
  for entry in 3 4; do
    want=$2
    [ $entry = 4 ] && want=$3
    n=$(dark_in "$1" "110x16+$((left + 26))+$((top + 4 + 25 * entry))")
    if [ "$want" = grey ]; then [ "$n" -eq 0 ] || fail "$1: entry $entry is offered ($n dark pixels)"
    else [ "$n" -gt 20 ] || fail "$1: entry $entry is grey ($n dark pixels)"; fi
  done
}

# DEVICES expanded; the device "TV" selected (row 2). With nothing copied both pastes are grey.
xdotool mousemove 75 "$(row 1)" click 1
xdotool key KP_Add
device_menu nothing-copied grey grey
object_menu device-menu-nothing-copied grey grey

# Copy of the device's first panel: the device (selected, the tree keeps the keys) opened, Down
# past its properties item to the panel. (No click: one on the selected item would rename it.)
xdotool key KP_Add Down Down ctrl+c
device_menu panel-copied grey offered
# The menu bar's Device menu for the device (selected by that menu's right click): its Paste Device
# pastes only a device, so it stays grey.
object_menu device-menu-panel-copied grey offered

# Copy of the device itself (selected by the right click that opened its menu).
xdotool key ctrl+c
device_menu device-copied offered grey
object_menu device-menu-device-copied offered grey

kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
echo "$failures failure(s)"
[ $failures -eq 0 ]
