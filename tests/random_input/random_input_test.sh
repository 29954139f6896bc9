#!/usr/bin/env bash
# Random input through one of the suite's programs (kestro-random-input): seeded clicks, drags,
# wheel turns and keys inside the program's own windows, its file dialogs answered inside the test's
# folder, on an X display of its own. Fails on an assertion or a sanitizer report in the program's
# output, the program ending by a signal or a failing status, or a program that stops answering.
#   random_input_test.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR PROGRAM [SECONDS]
# PROGRAM: editor (KestroEdit on a rich configuration), colour (KestroEmulator), grey
# (KestroEmulatorGrey on a grey configuration), download (a self-downloading program made of
# Download, searching three simulated remotes: two that answer nothing and one that answers).
# The seed comes from the commit of SOURCE_DIR and the program, so that each commit sends other
# inputs (a copy of the sources outside git: each program's fixed seed); it is printed, and a
# failure names the log of its inputs to replay.
# Environment: KESTRO_RANDOM_SEED (the seed), KESTRO_RANDOM_INPUTS (how many, 2000),
# KESTRO_RANDOM_SECONDS (the longest the inputs may take: SECONDS, else 200), KESTRO_RANDOM_REPLAY
# (a log of an earlier run, printed by a failure: its inputs again).
# The log of the inputs, the program's output and, on a failure, the screen are kept in OUTPUT_DIR.
# Exits 77 (skipped) without xdotool, python3 or a display, or when the program is not built.
set -uo pipefail

build=$1
out=$2
source_dir=$3
kind=$4
seconds=${KESTRO_RANDOM_SECONDS:-${5:-200}}
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool python3"
. "$(dirname "$0")/../support/editor_gui_lib.sh"

tool=$build/tests/kestro-random-input
fixtures=$source_dir/tests/fixtures
[ -x "$tool" ] || { echo "kestro-random-input is not built"; exit 77; }
case $kind in
  editor) seed=8601 program=$editor ;;
  colour) seed=8602 program=$build/emulator/shell/app/KestroEmulator ;;
  grey) seed=8603 program=$build/emulator/grey/KestroEmulatorGrey ;;
  download) seed=8604 program=$build/downloader/Download ;;
  *) echo "unknown program $kind"; exit 2 ;;
esac
[ -x "$program" ] || { echo "$program is not built"; exit 77; }
# The commit's first 28 bits, added to the program's own number.
if [ -n "${KESTRO_RANDOM_SEED:-}" ]; then
  seed=$KESTRO_RANDOM_SEED from="KESTRO_RANDOM_SEED"
elif commit=$(git -C "$source_dir" rev-parse --verify -q HEAD 2>/dev/null); then
  seed=$((seed + 0x${commit:0:7})) from="commit $commit"
else
  from="no commit to take it from"
fi
echo "random input through $kind: seed $seed ($from)"

# Everything the program may write stays in $work: its settings, home, runtime and temporary
# folders. Its PATH holds only the symbolizers of a sanitizer's report, so that nothing it would
# start (a browser, a default application) starts; no session bus, no accessibility bus.
folder=$work/files
mkdir -p "$folder" "$work/home" "$work/run" "$work/tmp" "$work/bin"
chmod 700 "$work/run"
for symbolizer in llvm-symbolizer addr2line; do
  path=$(command -v "$symbolizer") && ln -s "$path" "$work/bin/$symbolizer"
done
export HOME=$work/home XDG_CONFIG_HOME=$cfg XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp NO_AT_BRIDGE=1 SDL_AUDIODRIVER=dummy
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
export XDG_PICTURES_DIR=$work/home/Pictures
export KESTRO_PORTS=$work/no-port
sims=()
args=()
case $kind in
  editor)
    install_settings
    # The editor alone in a folder of its own: Run Emulator and Make .EXE, which start or copy the
    # programs beside it, find none there.
    mkdir -p "$work/app"
    ln "$editor" "$work/app/KestroEdit" 2>/dev/null || cp "$editor" "$work/app/KestroEdit"
    program=$work/app/KestroEdit
    cp "$fixtures/kvf/rich_60301.kvf" "$fixtures/kvf/empty_60301.kvf" "$fixtures/kvf/rich_60001.kvf" "$folder/"
    args=("$folder/rich_60301.kvf")
    ;;
  colour | grey)
    # The settings the install step makes for the emulators.
    XDG_CONFIG_HOME=$cfg "$settings" install "$source_dir/resources/settings/emulator.defaults" \
      "$source_dir/resources/settings/grey_emulator.defaults" || fail "kestro-settings install"
    XDG_CONFIG_HOME=$cfg "$settings" install-profile "$source_dir/resources/settings/kestro.ini" ||
      fail "kestro-settings install-profile"
    if [ "$kind" = colour ]; then file=rich_60301.kvf; else file=rich_60001.kvf; fi
    cp "$fixtures/kvf/$file" "$folder/"
    args=("$folder/$file")
    ;;
  download)
    # Download, then the configuration, then the trailer (offset and length of the configuration,
    # the stored name, distributor and comments, each followed by its length) and "!DW_EXE!".
    mkdir -p "$work/dist"
    program=$work/dist/living-room
    python3 - "$build/downloader/Download" "$fixtures/downloader/sample_60301.kvf" "$program" <<'PY' || fail "cannot write the self-downloading program"
import os, struct, sys
download, sample, program = sys.argv[1:4]
head = open(download, "rb").read()
config = open(sample, "rb").read()
trailer = struct.pack("<II", len(head), len(config))
for text in (b"C:\\Configs\\living room.kvf", b"Kestro Remotes", b"Living room"):
    trailer += text + struct.pack("<I", len(text))
with open(program, "wb") as f:
    f.write(head + config + trailer + b"!DW_EXE!")
os.chmod(program, 0o700)
PY
    ports=
    for sim in silent1 silent2 answers; do
      if [ "$sim" = answers ]; then extra=(); else extra=(--silent); fi
      "$build/tests/kestro-simremote" "${extra[@]}" </dev/null >"$work/$sim.out" 2>"$work/$sim.err" &
      sims+=($!)
      deadline=$((SECONDS + $(limit 20)))
      while [ ! -s "$work/$sim.out" ] && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
      ports="${ports:+$ports,}$(head -1 "$work/$sim.out")"
    done
    export KESTRO_PORTS=$ports
    ;;
esac
trap 'for s in "${sims[@]}"; do kill "$s" 2>/dev/null; done; cleanup' EXIT

replay=()
[ -n "${KESTRO_RANDOM_REPLAY:-}" ] && replay=(--replay "$KESTRO_RANDOM_REPLAY")
rm -f "$out/$kind-output.txt" "$out/$kind-fault.ppm" "$out/$kind-fault.png"
PATH=$work/bin "$tool" --seed "$seed" --inputs "${KESTRO_RANDOM_INPUTS:-2000}" \
  --seconds "$seconds" --folder "$folder" --log "$out/$kind-inputs.txt" \
  --output "$out/$kind-output.txt" --shot "$out/$kind-fault.ppm" "${replay[@]}" -- "$program" "${args[@]}"
status=$?
if [ -f "$out/$kind-fault.ppm" ] && command -v convert >/dev/null 2>&1; then
  convert "$out/$kind-fault.ppm" "$out/$kind-fault.png" && rm -f "$out/$kind-fault.ppm"
fi
[ $status = 77 ] && exit 77
[ $status = 0 ] || fail "random input through $kind (seed $seed)"
[ "$failures" = 0 ]
