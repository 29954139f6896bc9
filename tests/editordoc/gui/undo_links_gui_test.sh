#!/usr/bin/env bash
# Undo and the saved file in the running editor, driven with xdotool on an X display of its own.
# The rich configuration is saved once as it was read; then each step is saved with Ctrl+S and
# compared with the file saved before it:
#  - panel [more] deleted in the tree and brought back with Ctrl+Z: the same file (Power's list
#    still jumps to [more]);
#  - in panel "home", frame Grp narrowed from its left edge by mouse as far as it goes, then Ctrl+Z;
#    and its left and top edges moved by Shift+Right and Shift+Down, then Ctrl+Z: the same file
#    each time (Vol+ back at 5,5 in the frame), and the same panel on the screen;
#  - device TV deleted and saved, then Ctrl+Z: the title shows "[modified]", File > Exit asks,
#    and the next save holds TV again (the same file as before the Delete);
#  - device TV deleted, a new device added from the DEVICES menu: no alias and no jump of the file
#    leads to the new device.
# Beside the file lies the user's own hidden copy .rich_60301.kvf.backup: no save takes it away or
# changes it.
# Files are compared apart from the date (bytes 20 to 27) and the CRC (the last two bytes).
#   undo_links_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, python3 or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert compare python3"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/tree_shots.sh"
# shot_changed
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"

install_settings
mkdir -p "$work/files"
file=$work/files/rich_60301.kvf
cp "$fixtures/kvf/rich_60301.kvf" "$file"
backup=$work/files/.rich_60301.kvf.backup
cp "$fixtures/kvf/rich_60301.kvf" "$backup"
# The user's hidden copy is there with its bytes.
backup_kept() {
  cmp -s "$fixtures/kvf/rich_60301.kvf" "$backup" || fail "$1: the user's .rich_60301.kvf.backup is $(
    [ -e "$backup" ] && echo changed || echo gone)"
}
run_editor "$file"
title='^KestroEdit \[Zandor\] - rich_60301.kvf'
main=$(wait_main "$title\$" 60) || { shot nomain; cat "$work/editor.log"; fail "no main window"; echo "0 passed, 1 failed"; exit 1; }
sleep 0.5

# Rows of the tree (as tree_edit_gui_test.sh counts them).
row() { echo $((104 + 22 * $1 + $1 / 2)); }
# The saved files $1 and $2 are alike apart from the date and the CRC.
same_file() {
  local a=$work/$1.kvf b=$work/$2.kvf size
  size=$(stat -c %s "$a")
  [ "$size" = "$(stat -c %s "$b")" ] || { fail "$2: $(stat -c %s "$b") bytes, not $size as $1"; return 1; }
  # cmp -l counts from 1: the date is 21 to 28, the CRC the last two.
  local differ
  differ=$(cmp -l "$a" "$b" | awk -v n="$size" '$1 < 21 || ($1 > 28 && $1 < n - 1) { print $1 - 1 }' | head -5 | tr '\n' ' ')
  [ -z "$differ" ] || { fail "$2 differs from $1 at offsets $differ"; return 1; }
}
# Prints how many 9-byte action-list entries of file $1 are aliases (kinds 5 and 6) or jump targets
# (kind 3) that name the group record at offset $2: "keys devices jumps".
links_to() {
  python3 - "$1" "$2" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
group = int(sys.argv[2])
counts = {3: 0, 5: 0, 6: 0}
for i in range(64, len(data) - 9):
    if data[i] in counts and int.from_bytes(data[i + 1:i + 5], 'big') == group:
        counts[data[i]] += 1
print(counts[5], counts[6], counts[3])
EOF
}
first_device() { word_at "$1" 52; }

save_copy base || { echo "0 passed, 1 failed"; exit 1; }
# The scan finds what the file holds: Vol+'s key alias and the device alias of "more" lead to TV,
# and the list of Power jumps to [more] of the home group.
[ "$(links_to "$work/base.kvf" "$(first_device "$work/base.kvf")")" = "1 1 0" ] ||
  fail "the first save's links to TV: $(links_to "$work/base.kvf" "$(first_device "$work/base.kvf")")"

# ---- Panel [more] deleted in the tree, Ctrl+Z ----
# The tree's first item is Home: expanded, its Properties item, "home", then "[more]".
select_first_item && tree_keys 0 Home KP_Add Down Down Down
settle more-selected || fail "the tree does not stand still"
press "$main" Delete
wait_title "$main" "$title \\[modified\\]\$" 60 || fail "Delete did not mark the configuration modified"
wait_tree more-deleted differs more-selected || fail "Delete in the tree removed nothing"
press "$main" ctrl+z
wait_tree more-undone differs more-deleted || fail "Ctrl+Z changed nothing in the tree"
# [more] is back where it was: selected again, the tree is the one before the Delete.
tree_keys 0 Home Down Down Down
wait_tree more-undone same more-selected || fail "Ctrl+Z did not bring [more] back"
save_copy panel-undone && same_file base panel-undone

# ---- Frame Grp of panel "home" resized, Ctrl+Z ----
# Panel "home": Home expanded one level (its Properties item, then "home").
if open_home_panel home-opened 0 KP_Add; then
  at() { echo $((cx + $1)) $((cy + $2)); }
  # Grp: 0,100 and 100 x 50 on the panel; a click on its body (not on Vol+) selects it.
  # shellcheck disable=SC2046 # x and y
  xdotool mousemove $(at 60 135) click 1; sleep 0.3
  shot_changed grp-selected 10 home-opened || fail "the click did not select Grp"
  # Its left edge, pressed 2 pixels inside, dragged right past where it stops: the drag goes on until
  # the frame's left edge (the panel's first columns beside Grp) no longer looks as before.
  edge() { convert "$out/$1.png" -crop 6x50+$cx+$((cy + 100)) +repage rgb:- | md5sum; }
  edge_moved() { shot grp-dragging && [ "$(edge grp-dragging)" != "$(edge grp-selected)" ]; }
  # shellcheck disable=SC2046
  xdotool mousemove $(at 2 125) mousedown 1
  # shellcheck disable=SC2046
  drag_until $(at 90 125) edge_moved || fail "the left edge did not move with the drag"
  xdotool mouseup 1
  shot_changed grp-narrowed 10 grp-selected || fail "the left-edge drag changed nothing"
  press "$main" ctrl+z
  shot_changed grp-undone 10 grp-narrowed || fail "Ctrl+Z changed nothing after the drag"
  cmp -s <(convert "$out/grp-selected.png" -crop 240x219+$cx+$cy +repage rgb:-) \
         <(convert "$out/grp-undone.png" -crop 240x219+$cx+$cy +repage rgb:-) ||
    fail "the panel after Ctrl+Z is not the panel before the drag"
  save_copy grp-drag-undone && same_file panel-undone grp-drag-undone

  # The left and top edges by keys: Shift+Right three times, Shift+Down twice, one Ctrl+Z.
  # shellcheck disable=SC2046
  xdotool mousemove $(at 60 135) click 1; sleep 0.3
  shot grp-again
  for key in shift+Right shift+Right shift+Right shift+Down shift+Down; do press "$main" "$key"; done
  shot_changed grp-keys 10 grp-again || fail "Shift+arrows changed nothing"
  press "$main" ctrl+z
  shot_changed grp-keys-undone 10 grp-keys || fail "Ctrl+Z changed nothing after the keys"
  save_copy grp-keys-undone && same_file grp-drag-undone grp-keys-undone
fi

# ---- Device TV deleted, a device added ----
# The tree: Home collapsed, DEVICES expanded, TV selected.
select_first_item && tree_keys 0 Home KP_Subtract Down KP_Add Down
settle tv-selected || fail "the tree does not stand still"
press "$main" Delete
wait_tree tv-deleted differs tv-selected || fail "Delete in the tree removed no device"
save_copy tv-deleted
[ "$(first_device "$work/tv-deleted.kvf")" = 0 ] || fail "a device is left after TV was deleted"
backup_kept "TV deleted and saved"
# Ctrl+Z after that save: TV is back and the configuration differs from its file, so the title says
# so and File > Exit asks (answered Cancel); the next save holds TV again.
press "$main" ctrl+z
wait_tree tv-undone differs tv-deleted || fail "Ctrl+Z did not bring TV back"
wait_title "$main" "$title \\[modified\\]\$" 60 || fail "after Ctrl+Z the title reads $(window_title "$main")"
xdotool mousemove 60 78 click 1; sleep 0.5
menu_command "$main" alt+f x || fail "the File menu did not open"
if question=$(wait_box); then
  shot tv-undone-exit-question
  answer "$question" Escape || fail "the save question was not answered"
else
  fail "File > Exit asked nothing after TV came back"
fi
kill -0 "$pid" 2>/dev/null || { fail "the editor ended at File > Exit"; echo "0 passed, 1 failed"; exit 1; }
save_copy tv-undone && same_file panel-undone tv-undone
# TV selected and deleted again, as before.
# Each key waits for the row it selects: the window the question left may still be taking focus.
select_first_item && tree_keys 0 Home KP_Subtract Down KP_Add Down
settle tv-selected-again || fail "the tree does not stand still"
press "$main" Delete
wait_tree tv-deleted-again differs tv-selected-again || fail "TV was not deleted again"
save_copy tv-deleted-again && same_file tv-deleted tv-deleted-again
# Add Device from the DEVICES item's context menu.
context_command 75 "$(row 1)" d devices-menu || fail "no context menu on DEVICES"
wait_tree device-added differs tv-deleted || fail "Add Device added nothing"
save_copy device-added
added=$(first_device "$work/device-added.kvf")
if [ "$added" = 0 ]; then
  fail "the saved file holds no device after Add Device"
else
  got=$(links_to "$work/device-added.kvf" "$added")
  [ "$got" = "0 0 0" ] || fail "aliases and jumps lead to the new device (key, device, jump): $got"
fi

# Saved just now: File > Exit asks nothing.
xdotool mousemove 60 78 click 1; sleep 0.5
menu_command "$main" alt+f x || fail "the File menu did not open"
wait_exit 60 || fail "exit status $? after File > Exit"
backup_kept "at the end"

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
