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
KESTRO_GUI_TOOLS="xdotool xwininfo import convert python3"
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

# The pictures' checks: emulator_pictures.py beside this script (lcd, placement).
pictures() { python3 "$(dirname "$0")/emulator_pictures.py" "$@"; }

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
# window must also come to lie on the screen (emulator_pictures.py placement).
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
      convert "$picture" -depth 8 "ppm:$work/device.ppm" || fail "$name: ImageMagick cannot read $picture"
      deadline=$((SECONDS + $(limit 60)))
      while [ $SECONDS -lt $deadline ]; do
        geometry=$(xwininfo -id "$emu" 2>/dev/null |
          sed -n 's/^ *\(Absolute upper-left [XY]\|Width\|Height\): *//p' | tr '\n' ' ')
        if [ -n "$geometry" ] && import -window root -depth 8 "ppm:$work/root.ppm" 2>/dev/null; then
          # shellcheck disable=SC2086 # four numbers
          place=$(pictures placement "$emu" "$work/root.ppm" "$geometry" "$work/device.ppm" $keys)
          [ "$place" = inside ] && break
        fi
        sleep 0.2
      done
      shot "$name-placed"
      [ "$place" = inside ] || fail "$name: under a window manager placing it at 300,700: $place"
    fi
    deadline=$((SECONDS + 60))
    while [ $SECONDS -lt $deadline ]; do
      import -window "$emu" -depth 8 "ppm:$work/lcd.ppm" 2>/dev/null && state=$(pictures lcd "$work/lcd.ppm" "$kind")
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
