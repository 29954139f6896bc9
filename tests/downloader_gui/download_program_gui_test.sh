#!/usr/bin/env bash
# The Download program itself (not the driven build), as a user meets it: a self-downloading program
# made of Download, a configuration and the trailer (written here byte by byte from its layout),
# walked through its wizard with X input (xdotool) against the simulated remote:
#   - a grey remote: page 3's Next shows the refusal in a "KVF Downloader" box; after OK the wizard
#     stays on page 3, the remote received nothing, the extracted copy stays for the next try;
#   - a colour remote: the wizard reaches its last page, the remote keeps the configuration byte for
#     byte, Finish ends the program with status 0; so too with a link at the temporary copy's name
#     (to a file outside the folder, which keeps its bytes, or dangling, and nothing appears there);
#   - a port that does not exist before the remote's: page 2's Next shows "Device is not connected to
#     the PC!" in a box that lies inside the screen, its text not cut at the box's right edge.
# The pages are told apart by the window's title, which is the page's caption.
#   download_program_gui_test.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, python3 or a display, or when Download is not built.
set -uo pipefail

build=$1
out=$2
source_dir=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import python3"
. "$(dirname "$0")/../support/editor_gui_lib.sh"

download=$build/downloader/Download
sample=$source_dir/tests/fixtures/downloader/sample_60301.kvf
[ -x "$download" ] || { echo "no Download program built"; exit 77; }

# ---- The self-downloading program ----
# Download, then the configuration, then the trailer: the configuration's offset and length, the
# stored file name, the distributor and the comments, each text followed by its length (32-bit
# little-endian words), and the closing mark "!DW_EXE!".
mkdir -p "$work/dist" "$work/run" "$work/tmp"
chmod 700 "$work/run"
program=$work/dist/living-room
python3 - "$download" "$sample" "$program" <<'EOF' || fail "cannot write the self-downloading program"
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
EOF
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/cfg KESTRO_TIME_SCALE=100

# ---- The simulated remote ----
start_sim() {
  rm -f "$work/got.kvf"
  run_sim /dev/null --time-scale 100 --save "$work/got.kvf" "$@"
}

# Starts the program from its folder (its process id in $pid).
start_program() {
  (cd "$work/dist" && exec "$program") >"$work/download.log" 2>&1 &
  pid=$!
}
# Walks the program's wizard to page 3 ("Device detected"); prints the wizard's window id.
to_page_3() {
  local wizard
  wizard=$(wait_window '^Welcome to the KVF Downloader$' 60) || return 1
  press "$wizard" alt+n
  wait_title "$wizard" '^KVF Downloader - Step 2$' 60 || return 1
  press "$wizard" alt+n
  # The search runs its bar to the end first (about four seconds).
  wait_title "$wizard" '^KVF Downloader - Device detected$' 120 || return 1
  echo "$wizard"
}

# ---- A remote of another model: refused ----
start_sim --caps 0x60001,0x60001
start_program
if wizard=$(to_page_3); then
  press "$wizard" alt+n
  if box=$(wait_window '^KVF Downloader$' 60); then
    shot refusal
    press "$box" Return
    wait_unmapped "$box" 60 || fail "refusal: the box stayed after Return"
    window_title "$wizard" | grep -qx 'KVF Downloader - Device detected' ||
      fail "refusal: the wizard left page 3: $(window_title "$wizard")"
  else
    fail "refusal: no message box"
  fi
  [ -e "$work/got.kvf" ] && fail "refusal: the remote received a configuration"
  [ -f "$work/dist/!temp!.kvf" ] || fail "refusal: the extracted copy is gone: $(ls "$work/dist")"
else
  shot refusal-no-page-3; fail "refusal: page 3 was not reached: $(cat "$work/download.log")"
fi
[ -n "$pid" ] && { kill "$pid"; wait "$pid" 2>/dev/null; pid=; }
rm -f "$work/dist/!temp!.kvf"

# ---- A remote of the configuration's model: downloaded ----
# Also with a symbolic link at the temporary copy's name (it may come inside an archive with the
# program, or from anyone who may write the folder), leading outside the program's folder to a file
# or to nothing: the copy is made as a new file in place of the link, the file the link leads to keeps
# its bytes and nothing appears where the dangling one leads.
printf 'my notes\n' >"$work/notes.orig"
for row in plain link dangling; do
  cp "$work/notes.orig" "$work/notes.txt"
  case $row in
    link) ln -s ../notes.txt "$work/dist/!temp!.kvf" ;;
    dangling) ln -s ../absent.kvf "$work/dist/!temp!.kvf" ;;
  esac
  start_sim
  start_program
  if wizard=$(to_page_3); then
    press "$wizard" alt+n
    if wait_title "$wizard" '^KVF Downloader - Success$' 120; then
      shot "success-$row"
      press "$wizard" alt+f
      wait_exit 60 || fail "download ($row): exit status $? after Finish"
    else
      shot "download-not-done-$row"; fail "download ($row): the last page did not come"
      kill "$pid"; wait "$pid" 2>/dev/null; pid=
    fi
    wait_file "$work/got.kvf" 60 || fail "download ($row): the remote saved nothing"
    cmp -s "$work/got.kvf" "$sample" || fail "download ($row): the remote got other bytes"
    [ "$(ls -A "$work/dist")" = living-room ] ||
      fail "download ($row): files left beside the program: $(ls -A "$work/dist")"
  else
    shot "download-no-page-3-$row"; fail "download ($row): page 3 was not reached: $(cat "$work/download.log")"
    kill "$pid"; wait "$pid" 2>/dev/null; pid=
  fi
  cmp -s "$work/notes.txt" "$work/notes.orig" || fail "download ($row): the file a link led to was written"
  [ -e "$work/absent.kvf" ] && fail "download ($row): a file appeared where a dangling link led"
  rm -f "$work/dist/!temp!.kvf" "$work/absent.kvf"
done

# ---- No remote found: a port missing before the remote's ----
# The box names each port and where the ports are set, with the whole command (the driven program's
# tests read its text): its long lines are broken, so it lies inside the screen and is narrower than
# it (a box whose lines are too long is made as wide as the screen, which cuts them).
start_sim
export KESTRO_PORTS=$work/no-such-port,$KESTRO_PORTS
start_program
if wizard=$(wait_window '^Welcome to the KVF Downloader$' 60); then
  press "$wizard" alt+n
  wait_title "$wizard" '^KVF Downloader - Step 2$' 60 || fail "not connected: page 2 did not come"
  press "$wizard" alt+n
  if box=$(wait_window '^KVF Downloader$' 120); then
    shot not-connected
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    eval "$(xdotool getwindowgeometry --shell "$box")"
    echo "box ${WIDTH}x${HEIGHT}+${X}+${Y} on ${screen_w}x${screen_h}"
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ] ||
      fail "not connected: the box ${WIDTH}x${HEIGHT}+${X}+${Y} is not inside the ${screen_w}x${screen_h} screen"
    [ "$WIDTH" -lt $((screen_w * 9 / 10)) ] ||
      fail "not connected: the box is ${WIDTH} px wide on a ${screen_w} px screen"
    press "$box" Return
    wait_unmapped "$box" 60 || fail "not connected: the box stayed after Return"
    window_title "$wizard" | grep -qx 'KVF Downloader - Step 2' ||
      fail "not connected: the wizard left page 2: $(window_title "$wizard")"
  else
    shot not-connected-no-box; fail "not connected: no message box"
  fi
  [ -e "$work/got.kvf" ] && fail "not connected: the remote received a configuration"
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "not connected: the wizard did not come: $(cat "$work/download.log")"
fi

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
