#!/usr/bin/env bash
# Every offered model family's emulator is installed where its model rows name it, and the colour
# program started from the Ombrin folder runs as "OmbrinEmulator" (its window title and the
# socket of its reload handshake).
#   family_emulators_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

# ---- The installation: one row per family of the model choice ----
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }
# The model rows' emulator paths, backslashes turned and ".exe" dropped.
for path in Quorin/kestroemulator Velmar/kestroemulator Zandor/kestroemulator Hesket/kestroemulator \
            Teskel/kestroemulator Ombrin/kestroemulator; do
  [ -x "$prefix/bin/$path" ] && [ -f "$prefix/bin/$path" ] || fail "no program at bin/$path"
done
# The Yondel models have no emulator here.
[ -e "$prefix/bin/Yondel/TobrinEmulator" ] && fail "a Yondel emulator is installed"

# ---- The Ombrin start: the family's window class ----
cfg=$work/cfg
emulator_defaults=$fixtures/../../resources/settings/emulator.defaults
XDG_CONFIG_HOME=$cfg "$settings" install "$emulator_defaults" || fail "kestro-settings install"
mkdir -p "$work/run"
chmod 700 "$work/run"
XDG_CONFIG_HOME=$cfg XDG_RUNTIME_DIR=$work/run "$build/editor/app/Ombrin/kestroemulator" >"$work/emulator.log" 2>&1 &
pid=$!
if emu=$(wait_window '^OmbrinEmulator' 60); then
  sleep 0.5
  shot ombrin-emulator
  deadline=$((SECONDS + $(limit 30)))
  while [ $SECONDS -lt $deadline ] && ! ls "$work/run/kestro" 2>/dev/null | grep -q "^OmbrinEmulator\.$pid$"; do
    sleep 0.1
  done
  ls "$work/run/kestro" 2>/dev/null | grep -q "^OmbrinEmulator\.$pid$" || fail "no OmbrinEmulator socket"
else
  fail "no OmbrinEmulator window"; cat "$work/emulator.log"
fi
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
