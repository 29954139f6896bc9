#!/usr/bin/env bash
# A grey configuration downloaded to a colour remote: "KestroEdit -d" with the Velmar family current
# sends the grey rich configuration (format 0x60001) to the simulated remote at its defaults (a
# colour remote, 0x60301). The remote must receive the colour layout with every element colour in the
# cube's greys (grey level 0, 1, 2, 3: 0, 86, 172, 215) and the grey bitmaps in colour form, their
# pixels the device palette's nearest entries of the fixed greys (black 0, 0x505050 251, 0xB0B0B0 245,
# white 215).
#   download_conversion_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
simremote=$build/tests/kestro-simremote
elements=$build/tests/editordoc/kvf_elements

mkdir -p "$work/tmp" "$work/run" "$work/files"
chmod 700 "$work/run"
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run
install_settings
XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type dword:1 || fail "kestro-settings set"  # Velmar
cp "$fixtures/kvf/rich_60001.kvf" "$work/files/rich.kvf"

# The simulated remote at its defaults, fed from a FIFO that the script holds open while it runs.
mkfifo "$work/sim.in"
"$simremote" --save "$work/got.kvf" <"$work/sim.in" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
exec 7>"$work/sim.in"
trap 'exec 7>&-; wait "$sim_pid" 2>/dev/null; cleanup' EXIT
wait_file "$work/sim.out" 60 || fail "the simulated remote did not start"
export KESTRO_PORTS=$(head -1 "$work/sim.out")

# "-d": every message (the family's template warning, the download's end) is answered with Return
# until the program ends. The editor must not hold the remote's input open.
XDG_CONFIG_HOME=$cfg "$editor" -d "$work/files/rich.kvf" >"$work/editor.log" 2>&1 7>&- &
pid=$!
answered=0
deadline=$((SECONDS + 120))
while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
  for message in $(visible '^KestroEdit$'); do
    [ "$(window_size "$message")" = "480x300" ] && continue  # the splash screen
    answered=$((answered + 1))
    shot "message-$answered"
    press "$message" Return
    wait_unmapped "$message" 60
  done
  sleep 0.1
done
wait_exit 60; rc=$?
[ $rc -eq 0 ] || { fail "-d ended with status $rc"; cat "$work/editor.log"; }
wait_file "$work/got.kvf" 60 || fail "the remote received nothing"

# What the colour remote must read: worked out by hand from rich_60001.kvfasm (see the file).
expected=$(grep -v '^#' "$fixtures/editordoc/rich_60001_on_colour.txt")
got=$("$elements" "$work/got.kvf" 2>&1)
if [ "$got" != "$expected" ]; then
  fail "the colour remote received other colours"
  diff <(echo "$expected") <(echo "$got")
  cp "$work/got.kvf" "$out/received.kvf"
fi

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
