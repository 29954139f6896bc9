#!/usr/bin/env bash
# Buttons copied in a colour configuration and pasted into a grey one, in the running editor: the
# colour rich configuration (format 0x60301) opens, a button is copied (Ctrl+C); the grey rich
# configuration (format 0x60001) is opened with Replace, keeping its model (No to the conversion);
# the copy is pasted (Ctrl+V) into its home panel and the file saved (Ctrl+S). Twice: "Power" from
# the colour home panel, then the button with an 8-bit picture from its "more" panel. The saved grey
# file must hold the pasted buttons in the grey form: one look byte of four grey levels per look and
# grey pictures, never the colour file's palette indices or its 8-bit records.
#   paste_across_displays_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert cmp od"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"
elements=$build/tests/editordoc/kvf_elements

finish() {
  if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
  echo "0 passed, 1 failed"
  exit 1
}

install_settings
mkdir -p "$work/files"
colour=$work/files/rich_60301.kvf
grey=$work/files/rich_60001.kvf
cp "$fixtures/kvf/rich_60301.kvf" "$colour"
cp "$fixtures/kvf/rich_60001.kvf" "$grey"

# The bytes of the grey file as spaced hexadecimal, one byte a field.
hex_bytes() { od -An -tx1 -v "$1" | tr -s ' \n' '  '; }

# What the saved grey file must hold for the pasted "Power", worked out by hand. Its four looks in
# the colour file (rich_60301.kvfasm, entries text, dark edge, light edge, fill) are the palette
# indices AC 56 00 D7 | 00 56 56 56 | 00 00 D7 AC | D7 D7 00 AC. The palette is the 6 x 6 x 6 cube
# (index r + 6 g + 36 b over 0, 51, ..., 255), so 0x00 is black, 0x56 = 86 = 2 + 12 + 72 is 0x666666,
# 0xAC = 172 = 4 + 24 + 144 is 0xCCCCCC, 0xD7 = 215 is white. Their luminance 0, 0.4, 0.8, 1 against
# the grey limits 1/6, 1/2, 5/6 gives the levels 0, 1, 2, 3. A grey look byte holds the fill in
# bits 7-6, the light edge in 5-4, the dark edge in 3-2, the text in 1-0:
#   look 0: fill 3, light 0, dark 1, text 2 = 11 00 01 10 = C6
#   look 1: fill 1, light 1, dark 1, text 0 = 01 01 01 00 = 54
#   look 2: fill 2, light 3, dark 0, text 0 = 10 11 00 00 = B0
#   look 3: fill 2, light 0, dark 3, text 3 = 10 00 11 11 = 8F
# These are the bytes of the grey file's own "Power" (rich_60001.kvfasm): after the paste the file
# holds them twice.
looks=" c6 54 b0 8f "
# The record reader (a colour model's reader) shows grey levels as the cube's greys 0, 86, 172, 215:
# level 2 1 0 3 | 0 1 1 1 | 0 0 3 2 | 3 3 0 2 from text down to fill.
power="button Power 172 86 0 215 0 86 86 86 0 0 215 172 215 215 0 172"
# The pasted "more" button: its looks are the colour defaults 56 AC AC AC | 00 56 56 56 |
# 00 00 D7 AC | D7 D7 00 AC, the same indices as above, so the levels 1 2 2 2 | 0 1 1 1 | 0 0 3 2 |
# 3 3 0 2. It has no label.
more="button  86 172 172 172 0 86 86 86 0 0 215 172 215 215 0 172"
# Its picture (the active idle look) holds the palette indices 0 13 26 39 52 65 78 91 and
# 104 117 130 143 156 169 182 195. Each index i is r + 6 g + 36 b, its luminance
# (0.2125 r + 0.7154 g + 0.0721 b) / 5; a picture's pixel takes its level by the limits 1/4, 1/2,
# 3/4 (a picture's rule, not the one of the colour entries above):
#     0 = 0 0 0: 0       -> 0      104 = 2 5 2: 0.8292 -> 3
#    13 = 1 2 0: 0.3287  -> 1      117 = 3 1 3: 0.3138 -> 1
#    26 = 2 4 0: 0.6573  -> 2      130 = 4 3 3: 0.6425 -> 2
#    39 = 3 0 1: 0.1419  -> 0      143 = 5 5 3: 0.9712 -> 3
#    52 = 4 2 1: 0.4706  -> 1      156 = 0 2 4: 0.3438 -> 1
#    65 = 5 4 1: 0.7992  -> 3      169 = 1 4 4: 0.6725 -> 2
#    78 = 0 1 2: 0.1719  -> 0      182 = 2 0 5: 0.1571 -> 0
#    91 = 1 3 2: 0.5006  -> 2      195 = 3 2 5: 0.4858 -> 1
# The record reader shows the grey picture as a colour record (size 24, 8 x 2, flags 7, colour
# byte 1) of the cube's greys of those levels (00 56 AC D7).
picture="bitmap look2: 0018000800020701""0056ac0056d700ac""d756acd756ac0056"
before_looks=$(hex_bytes "$grey" | grep -o "$looks" | wc -l)
[ "$before_looks" -eq 1 ] || fail "the grey fixture holds the Power looks $before_looks times, not once"

# Opens the file $1 (title $2, the model in brackets) into the running configuration: Replace (after
# Merge) at the merge question, No at the model question; the messages of a family's missing macro
# template are answered until its title shows.
open_replacing() {
  local dialog question message deadline
  press "$main" ctrl+o
  dialog=$(wait_window '^Open$' 60) || { fail "no open dialog"; return 1; }
  enter_file_name "$dialog" "$1" || { fail "the open dialog stayed"; return 1; }
  question=$(wait_box) || { fail "no merge question"; return 1; }
  shot "merge-question-$(basename "$1")"
  press "$question" Tab && xdotool key space
  wait_unmapped "$question" 60 || { fail "the merge question stayed"; return 1; }
  question=$(wait_box) || { fail "no model question"; return 1; }
  shot "model-question-$(basename "$1")"
  answer "$question" alt+n || { fail "the model question stayed"; return 1; }
  deadline=$((SECONDS + 120))
  until window_title "$main" | grep -qE "$2"; do
    [ $SECONDS -lt $deadline ] || { fail "the title never read $2: $(window_title "$main")"; return 1; }
    for message in $(visible '^KestroEdit$'); do
      [ "$(window_size "$message")" = 480x300 ] && continue
      press "$message" Return && unmapped_within "$message" 2
    done
    sleep 0.1
  done
  # Messages that come with the title are answered too.
  while message=$(visible '^KestroEdit$' | head -1) && [ -n "$message" ]; do
    answer "$message" Return || break
  done
}
# Pastes the copied element into the grey file's home panel (at its top-left corner) and saves it.
paste_into_grey() {
  local stamp
  open_replacing "$grey" '^KestroEdit \[Velmar\] - rich_60001.kvf$' || return 1
  open_home_panel "grey-home-$1" || return 1
  # An empty place right of "Power" and above the frame "Grp" (at 0, 100).
  xdotool mousemove $((cx + 150)) $((cy + 50)) click 1
  shot "grey-clicked-$1"
  xdotool key ctrl+v
  shot_changed "grey-pasted-$1" 10 "grey-clicked-$1" || { fail "Ctrl+V pasted nothing"; return 1; }
  wait_title "$main" '^KestroEdit \[Velmar\] - rich_60001.kvf \[modified\]$' 60 ||
    { fail "the paste did not mark the configuration modified"; return 1; }
  stamp=$(file_stamp "$grey")
  press "$main" ctrl+s
  wait_saved "$grey" "$stamp" 60 || { fail "the save did not end"; return 1; }
}

# Round 1: "Power" from the colour home panel, at (10, 20) there, 40 x 20.
run_editor "$colour"
main=$(wait_main '^KestroEdit \[Zandor\] - rich_60301.kvf$' 60) || { fail "no main frame"; finish; }
open_home_panel colour-home || finish
xdotool mousemove $((cx + 30)) $((cy + 30)) click 1
shot_changed colour-selected 10 colour-home || fail "the click selected nothing"
xdotool key ctrl+c
paste_into_grey power || finish

# Round 2, in an editor started anew: the button of the colour file's second home panel ("more"),
# reduced to its 8 x 2 bitmap at (0, 0).
# The first editor is stopped (its work is saved) and the settings installed afresh.
kill "$pid"; wait "$pid"; pid=
rm -rf "$cfg"
install_settings
run_editor "$colour"
main=$(wait_main '^KestroEdit \[Zandor\] - rich_60301.kvf$' 60) || { fail "no main frame"; finish; }
open_home_panel colour-more 1 || finish
xdotool mousemove $((cx + 3)) $((cy + 1)) click 1
shot_changed colour-more-selected 10 colour-more || fail "the click selected nothing"
xdotool key ctrl+c
paste_into_grey bitmap || finish
cp "$grey" "$out/saved_60001.kvf"

format=$(od -An -tx1 -j36 -N4 "$grey" | tr -d ' \n')
[ "$format" = 00060001 ] || fail "the saved file has format $format, not 00060001"
after_looks=$(hex_bytes "$grey" | grep -o "$looks" | wc -l)
[ "$after_looks" -eq 2 ] || fail "the saved grey file holds the grey Power looks $after_looks times, not twice"
# The whole listing: the fixture's own, with the two pasted buttons after the home panel's last
# child ("Vol+" in the frame "Grp").
baseline=$("$elements" "$fixtures/kvf/rich_60001.kvf") || fail "kvf_elements cannot read the fixture"
expected=$(awk -v power="$power" -v more="$more" -v picture="$picture" \
  '{ print } /^button Vol\+ / { print power; print more; print picture }' <<<"$baseline")
listed=$("$elements" "$grey" 2>&1)
echo "$listed" >"$out/saved_60001.txt"
if [ "$listed" != "$expected" ]; then
  fail "the saved grey file reads otherwise"
  diff <(echo "$expected") <(echo "$listed")
fi
# The colour file's 8 x 2 record (rich_60301.kvfasm: size 24, 8 x 2, flags 7, colour byte 1, the
# palette indices 0 13 26 39 ...) is not written into the grey file as it stands.
grep -q ' 00 18 00 08 00 02 07 01 00 0d 1a 27 34 41 4e 5b ' <<<"$(hex_bytes "$grey")" &&
  fail "the saved grey file holds the colour file's bitmap record"
finish
