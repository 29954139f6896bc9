#!/usr/bin/env bash
# A frame's sheet keeps a size that holds what the frame holds, in the running editor driven with
# xdotool on an X display of its own. Panel "home" of rich_60301.kvf; frame Grp (100 x 50 at 0, 100)
# holds Vol+ (30 x 15 at 5, 5), so the smallest size that holds it is 35 x 20:
#  - Properties (Insert) of Grp, Dimension 20 x 10, OK: a box tells why ("At 20 x 10 pixels the frame
#    would leave "Vol+" outside it. ... at least 35 x 20 pixels.", its text read through
#    libkestro-label-log), and the sheet stays (a second OK brings the box again); Escape cancels the
#    sheet; Ctrl+S saves Grp as 100 x 50.
# The frame is read from the saved file's bytes: header word 48 (the first home group), its word 76
# (its first panel, "home"), the panel's child entries (9 bytes from byte 10: x, y, record, kind 0 for
# a frame), and the frame record of the 0x60301 layout (width, height, child count at 22, child
# entries from 23).
#   frame_holds_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, python3, the label log or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert python3"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/tree_shots.sh"
# shot_changed, open_home_panel
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"
labels_so=$build/tests/libkestro-label-log.so
[ -f "$labels_so" ] || { echo "no label log built"; exit 77; }

install_settings
export KESTRO_LABEL_LOG=$work/labels.log
# The sanitizer runtime lets the label log come first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
mkdir -p "$work/files"
file=$work/files/rich_60301.kvf
cp "$fixtures/kvf/rich_60301.kvf" "$file"
LD_PRELOAD=$labels_so run_editor "$file"
title='^KestroEdit \[Zandor\] - rich_60301.kvf'
main=$(wait_main "$title\$" 60) || { shot nomain; cat "$work/editor.log"; fail "no main window"; echo "0 passed, 1 failed"; exit 1; }
sleep 0.5

# The frame of panel "home" in the saved file $1, from its bytes: "x y width height children", then
# for each child "x y width height" (its place in the frame and its record's first two words).
home_frame() {
  python3 - "$1" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
def word(at): return int.from_bytes(data[at:at + 4], 'big')
def half(at): return int.from_bytes(data[at:at + 2], 'big', signed=True)
group = word(48)
panel = word(group + 76)
name = word(panel + 4) & 0xFFFFFF
if data[name + 1:name + 1 + data[name]] != b'home':
    sys.exit('the first panel is not "home"')
frames = [panel + 10 + 9 * i for i in range(data[panel + 9]) if data[panel + 10 + 9 * i + 8] == 0]
if len(frames) != 1:
    sys.exit('panel "home" holds %d frames' % len(frames))
entry = frames[0]
frame = word(entry + 4)
count = data[frame + 22]
fields = [half(entry), half(entry + 2), half(frame), half(frame + 2), count]
for i in range(count):
    child = frame + 23 + 9 * i
    record = word(child + 4)
    fields += [half(child), half(child + 2), half(record), half(record + 2)]
print(' '.join(str(f) for f in fields))
EOF
}
# The box's text as the label log has it, blanks and line breaks left out (the box breaks its lines
# at blanks).
box_text() { tr -d ' \n' <"$KESTRO_LABEL_LOG" | sed 's/\\n//g'; }

refusal='At 20 x 10 pixels the frame would leave "Vol+" outside it. A frame keeps a size that holds what it holds: at least 35 x 20 pixels.'

if open_home_panel home-opened 0 KP_Add; then
  at() { echo $((cx + $1)) $((cy + $2)); }
  # Grp: 0,100 and 100 x 50 on the panel; a click on its body (not on Vol+) selects it.
  # shellcheck disable=SC2046 # x and y
  xdotool mousemove $(at 60 135) click 1
  shot_changed grp-selected 10 home-opened || fail "the click did not select Grp"

  # ---- Dimension 20 x 10 on the sheet ----
  press "$main" Insert
  if sheet=$(wait_window '^Frame Properties - Grp$' 60); then
    read -r sx sy _ _ <<<"$(geometry "$sheet")"
    # A field of the Properties page (at $1, $2 in the sheet) takes the text $3 in place of its own.
    field() {
      xdotool windowfocus --sync "$sheet" 2>/dev/null
      xdotool mousemove $((sx + $1)) $((sy + $2)) click 1 key ctrl+a
      xdotool type --delay 20 "$3"
    }
    field 176 293 20
    field 252 293 10
    shot sheet-typed
    for attempt in 1 2; do
      : >"$KESTRO_LABEL_LOG"
      xdotool mousemove $((sx + 244)) $((sy + 660)) click 1
      clicked=$(now_ms)
      if box=$(wait_box); then
        shot "refusal-$attempt"
        [ "$(box_text)" = "$(tr -d ' ' <<<"$refusal")" ] ||
          fail "OK $attempt: the box reads '$(cat "$KESTRO_LABEL_LOG")', not the refusal"
        answer "$box" Return || fail "OK $attempt: the box stayed after Return"
      else
        fail "OK $attempt with 20 x 10 showed no box"
      fi
      # The sheet is still there: a second OK is refused again.
      unmapped "$sheet" && { fail "the sheet closed after OK $attempt"; break; }
      past_double_click "$clicked"
    done
    if ! unmapped "$sheet"; then
      press "$sheet" Escape
      wait_unmapped "$sheet" 60 || fail "the sheet stayed after Escape"
    fi
  else
    fail "Insert opened no sheet for Grp"
  fi
  save_copy sheet-cancelled
  got=$(home_frame "$work/sheet-cancelled.kvf")
  [ "$got" = "0 100 100 50 1 5 5 30 15" ] ||
    fail "after the refused Dimension the saved Grp (x y w h children, then Vol+) is '$got', not '0 100 100 50 1 5 5 30 15'"
fi

alive "at the end"
echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
