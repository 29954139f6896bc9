#!/usr/bin/env bash
# Run Emulator (Ctrl+R) for every family, from the program folder of the build, on the family's own
# rich configuration: the emulator the family's folder leads to gets a hand-over file in the one
# format it reads (the grey emulator 0x60001, whatever the family's own format; the colour emulator
# 0x60301) and shows the configuration's first view, never its error screen. Then, for a colour
# and a grey family, the same under a window manager that puts every new window where its bottom is
# off the screen (kestro-placing-wm at 300,700 on the 1280 x 1024 display): the emulator's window
# must lie wholly on the screen, its soft keys drawn there as the device picture has them.
#   run_emulator_families_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, python3, a display or the emulators.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool xwininfo import python3"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
emulator_defaults=$fixtures/../../resources/settings/emulator.defaults
art=$fixtures/../../resources/emulator
for family in Quorin Velmar Zandor Hesket Teskel Ombrin; do
  [ -x "$build/editor/app/$family/kestroemulator" ] || { echo "no emulator for $family"; exit 77; }
done

# The emulators' settings as a remote set up before keeps them (no calibration), with a long LCD
# time-out. Colour: the settings value "Setup"; grey: kestro.css beside kestro.ini.
colour_setup=hex:240100002800000000000000000000000000000000000000f0000400020002000100010101000000
grey_setup=540100002600000000000000000000000000000000000000f000040004003200020000000101

# What the LCD of the emulator window's picture ($1, PPM) shows: "first" (the configuration's first
# view), "error" (an error screen: two lines of large text between rows 30 and 110, white elsewhere)
# or "other". $2 is "grey" (LCD at 70, 94 of the device picture) or "colour" (LCD at 84, 88).
lcd_state() {
  python3 - "$1" "$2" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
fields, at = [], 0
while len(fields) < 4:  # P6, width, height, maximum
    while data[at:at + 1].isspace(): at += 1
    start = at
    while not data[at:at + 1].isspace(): at += 1
    fields.append(data[start:at])
width, height = int(fields[1]), int(fields[2])
pixels = data[at + 1:]
x0, y0 = (70, 94) if sys.argv[2] == 'grey' else (84, 88)
if width < x0 + 240 or height < y0 + 320:
    print('other'); sys.exit()
def at_(x, y):
    i = 3 * ((y0 + y) * width + x0 + x)
    return tuple(pixels[i:i + 3])
white = (255, 255, 255)
def marked(l, t, r, b):
    return sum(at_(x, y) != white for y in range(t, b) for x in range(l, r))
def coloured(l, t, r, b):
    return sum(len(set(at_(x, y))) > 1 for y in range(t, b) for x in range(l, r))
if sys.argv[2] == 'grey':
    panel = marked(0, 77, 240, 296)
    first = (marked(100, 28, 139, 77) > 100 and marked(0, 37, 100, 65) > 100 and 20 < panel < 240 * 219 // 2
             and at_(5, 310) != white and marked(100, 302, 140, 320) > 100)
else:  # the navigation frame's coloured tabs at the top and its coloured soft keys at the bottom
    first = coloured(0, 0, 240, 77) > 1000 and coloured(0, 296, 240, 320) > 1000
error = marked(0, 0, 240, 30) == 0 and marked(0, 30, 240, 110) > 50 and marked(0, 115, 240, 320) == 0
print('first' if first else 'error' if error else 'other')
EOF
}

# Whether the emulator window $1 lies on the screen, from the root window's picture ($2, PPM) and
# the window's X geometry ($3, "X Y WIDTH HEIGHT"): "inside" when the window lies wholly inside the
# screen and its soft keys are drawn there pixel for pixel as the device picture $4 (the build's
# 8-bit BMP) has them, their strip being rows $5 to $6 and columns $7 to $8 of the picture; else
# what is wrong.
placement_state() {
  python3 - "$@" <<'EOF'
import sys
_, window, shot, geometry, bmp, top, bottom, left, right = sys.argv
data = open(shot, 'rb').read()
fields, at = [], 0
while len(fields) < 4:  # P6, width, height, maximum
    while data[at:at + 1].isspace(): at += 1
    start = at
    while not data[at:at + 1].isspace(): at += 1
    fields.append(data[start:at])
sw, sh = int(fields[1]), int(fields[2])
screen = data[at + 1:]
x, y, w, h = map(int, geometry.split())
if x < 0 or y < 0 or x + w > sw or y + h > sh:
    print(f'window {window} at ({x}, {y}), {w} x {h}, reaches past the {sw} x {sh} screen'); sys.exit()
art = open(bmp, 'rb').read()
def word(o, n): return int.from_bytes(art[o:o + n], 'little')
pw, ph, offset, compression = word(18, 4), word(22, 4), word(10, 4), word(30, 4)
if word(28, 2) != 8 or compression not in (0, 1): sys.exit('the device picture is no 8-bit BMP')
colours = word(46, 4) or 256
table = 14 + word(14, 4)
palette = [tuple(art[table + 4 * i:table + 4 * i + 3][::-1]) for i in range(colours)]
rows = [bytearray(pw) for _ in range(ph)]  # bottom row first, as stored
if compression == 0:
    stride = (pw + 3) // 4 * 4
    for r in range(ph): rows[r][:] = art[offset + r * stride:offset + r * stride + pw]
else:  # run-length encoded: (count, index) runs; 0 then 0 ends a row, 1 the picture, 2 skips, n copies n
    at, r, c = offset, 0, 0
    while r < ph:
        n, v = art[at], art[at + 1]; at += 2
        if n:
            rows[r][c:c + n] = bytes([v]) * n; c += n
        elif v == 0: r, c = r + 1, 0
        elif v == 1: break
        elif v == 2: c, r = c + art[at], r + art[at + 1]; at += 2
        else:
            rows[r][c:c + v] = art[at:at + v]; c += v; at += v + (v & 1)
def picture(px, py): return palette[rows[ph - 1 - py][px]]
def shown(px, py):
    i = 3 * ((y + py) * sw + x + px)
    return tuple(screen[i:i + 3])
top, bottom, left, right = int(top), int(bottom), int(left), int(right)
wrong = sum(shown(px, py) != picture(px, py) for py in range(top, bottom + 1) for px in range(left, right + 1))
print(f'{wrong} pixels of the soft keys (rows {top}-{bottom}, columns {left}-{right}) differ from the device picture'
      if wrong else 'inside')
EOF
}

# Every emulator a case started is ended when the script ends, also after a failed check, and so is
# the window manager.
emulators=()
wm_pid=
end_emulators() {
  local p
  for p in "${emulators[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  cleanup
}
trap end_emulators EXIT

# One family: NAME DEFAULT_TYPE FIXTURE EMULATOR_TITLE LCD_KIND FORMAT_HEX [SOFT_KEYS]. With
# SOFT_KEYS ("TOP BOTTOM LEFT RIGHT" of the soft keys' strip on the device picture) the emulator's
# window must also come to lie on the screen (placement_state).
run_case() {
  local name=$1 type=$2 file=$3 emulator=$4 kind=$5 format=$6 keys=${7:-}
  local cfg=$work/cfg-$name run=$work/run-$name main emu handover state=none emu_pid deadline emukey
  mkdir -p "$cfg/kestro" "$run" "$work/files"
  chmod 700 "$run"
  XDG_CONFIG_HOME=$cfg "$settings" install "$defaults" "$emulator_defaults" || fail "$name: kestro-settings install"
  XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type "dword:$type" || fail "$name: kestro-settings set"
  while read -r emukey; do
    XDG_CONFIG_HOME=$cfg "$settings" set "$emukey" Setup "$colour_setup" || fail "$name: kestro-settings set Setup"
  done < <(sed -n 's/^\[\(.*Emulator.*\)\]$/\1/p' "$emulator_defaults")
  { echo "[version]"; echo "developer=0"; echo "[fonts]"; echo "dpi=96"
    for i in 0 1 2 3 4 5; do echo "$i=DejaVu Sans,$((8 + 2 * i))"; done; } >"$cfg/kestro/kestro.ini"
  python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))' "$grey_setup" >"$cfg/kestro/kestro.css"
  cp "$fixtures/kvf/$file" "$work/files/$file"

  XDG_CONFIG_HOME=$cfg XDG_RUNTIME_DIR=$run "$editor" "$work/files/$file" >"$work/editor-$name.log" 2>&1 &
  pid=$!
  if ! main=$(wait_main "^KestroEdit \\[$name\\] - ${file//./\\.}\$" 60); then
    fail "$name: no main window"
    return
  fi
  press "$main" ctrl+r
  if ! emu=$(wait_window "^$emulator\$" 60); then
    fail "$name: no $emulator window"; shot "$name-no-emulator"; cat "$work/editor-$name.log"
  else
    # The emulator's process, from its window: it is ended below whatever the checks find.
    emu_pid=$(xdotool getwindowpid "$emu" 2>/dev/null)
    [ -n "$emu_pid" ] && emulators+=("$emu_pid")
    handover=$(ls "$run/kestro/handover/" 2>/dev/null | head -1)
    if [ -z "$handover" ]; then
      fail "$name: no hand-over file"
    else
      local got
      got=$(od -An -tx1 -j36 -N4 "$run/kestro/handover/$handover" | tr -d ' \n')
      [ "$got" = "$format" ] || fail "$name: the hand-over file has format $got, the emulator reads $format"
    fi
    if [ -n "$keys" ]; then
      local picture=$art/skin_up.bmp place=none geometry
      [ "$kind" = grey ] && picture=$art/grey_skin_up.bmp
      deadline=$((SECONDS + $(limit 60)))
      while [ $SECONDS -lt $deadline ]; do
        geometry=$(xwininfo -id "$emu" 2>/dev/null |
          sed -n 's/^ *\(Absolute upper-left [XY]\|Width\|Height\): *//p' | tr '\n' ' ')
        if [ -n "$geometry" ] && import -window root -depth 8 "ppm:$work/root.ppm" 2>/dev/null; then
          # shellcheck disable=SC2086 # four numbers
          place=$(placement_state "$emu" "$work/root.ppm" "$geometry" "$picture" $keys)
          [ "$place" = inside ] && break
        fi
        sleep 0.2
      done
      shot "$name-placed"
      [ "$place" = inside ] || fail "$name: under a window manager placing it at 300,700: $place"
    fi
    deadline=$((SECONDS + 60))
    while [ $SECONDS -lt $deadline ]; do
      import -window "$emu" -depth 8 "ppm:$work/lcd.ppm" 2>/dev/null && state=$(lcd_state "$work/lcd.ppm" "$kind")
      [ "$state" = first ] && break
      sleep 0.2
    done
    import -window "$emu" "$out/$name-emulator.png" 2>/dev/null
    [ "$state" = first ] || fail "$name: the emulator shows $state, not the first view"
    if [ -n "$emu_pid" ]; then
      kill "$emu_pid" 2>/dev/null
      wait_unmapped "$emu" 60 || fail "$name: the emulator did not end"
    else
      fail "$name: the emulator's window names no process"
    fi
  fi
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
}

run_case Quorin 0 rich_20001.kvf KESTROEMULATOR grey 00060001
run_case Velmar 1 rich_60001.kvf KESTROEMULATOR grey 00060001
run_case Hesket 3 rich_20001.kvf KESTROEMULATOR grey 00060001
run_case Teskel 4 rich_20001.kvf KESTROEMULATOR grey 00060001
run_case Zandor 2 rich_60301.kvf ZandorEmulator colour 00060301
run_case Ombrin 5 rich_60301.kvf OmbrinEmulator colour 00060301

# The same starts under a window manager that puts each new window at (300, 700) of the 1280 x 1024
# screen, so that a window left there reaches past the bottom (the colour picture is 611 pixels
# high, the grey one 566). The soft keys: the colour picture's "most left" to "most right" (rows
# 433-456, columns 83-317), the grey one's "left" and "right" (rows 442-495, columns 122-256).
"$build/tests/kestro-placing-wm" 300,700 >"$work/wm.log" 2>&1 &
wm_pid=$!
deadline=$((SECONDS + $(limit 60)))
until grep -q '^kestro-placing-wm: ready$' "$work/wm.log"; do
  if [ $SECONDS -ge $deadline ] || ! kill -0 "$wm_pid" 2>/dev/null; then
    cat "$work/wm.log"; fail "the placing window manager did not start"; break
  fi
  sleep 0.05
done
for name in Zandor Velmar; do rm -rf "$work/cfg-$name" "$work/run-$name"; done
run_case Zandor 2 rich_60301.kvf ZandorEmulator colour 00060301 "433 456 83 317"
run_case Velmar 1 rich_60001.kvf KESTROEMULATOR grey 00060001 "442 495 122 256"

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed ($failures checks)"
exit 1
