#!/usr/bin/env bash
# Run Emulator (Ctrl+R) for every family, from the program folder of the build, on the family's own
# rich configuration: the emulator the family's folder leads to gets a hand-over file in the one
# format it reads (the grey emulator 0x60001, whatever the family's own format; the colour emulator
# 0x60301) and shows the configuration's first view, never its error screen.
#   run_emulator_families_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, python3, a display or the emulators.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import python3"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
emulator_defaults=$fixtures/../../resources/settings/emulator.defaults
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

# Every emulator a case started is ended when the script ends, also after a failed check.
emulators=()
end_emulators() {
  local p
  for p in "${emulators[@]}"; do kill "$p" 2>/dev/null; done
  cleanup
}
trap end_emulators EXIT

# One family: NAME DEFAULT_TYPE FIXTURE EMULATOR_TITLE LCD_KIND FORMAT_HEX
run_case() {
  local name=$1 type=$2 file=$3 emulator=$4 kind=$5 format=$6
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

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed ($failures checks)"
exit 1
