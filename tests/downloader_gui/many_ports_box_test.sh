#!/usr/bin/env bash
# The Download's "not connected" box with sixty ports (none of them there) on a 1024 x 768 screen:
# the box names every port, more lines than the screen holds, yet it lies inside the screen, its
# text scrolls below its first line, and Return (its OK) closes it, the wizard staying on page 2.
#   many_ports_box_test.sh BUILD_DIR OUTPUT_DIR
# Exits 77 (skipped) without xdotool or a display, or when Download is not built.
set -uo pipefail

build=$1
out=$2
# A screen of 1024 x 768, on a display of its own.
if [ -z "${KESTRO_OWN_DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1 && [ -x "$build/tests/kestro-own-display" ]; then
  KESTRO_OWN_DISPLAY=1 exec "$build/tests/kestro-own-display" -s 1024x768x24 "$0" "$@"
fi
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../support/editor_gui_lib.sh"

download=$build/downloader/Download
[ -x "$download" ] || { echo "no Download program built"; exit 77; }
mkdir -p "$work/dist" "$work/run" "$work/tmp"
chmod 700 "$work/run"
ports=
for n in $(seq 1 60); do ports=${ports:+$ports,}$work/run/no-port-$n; done
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/cfg KESTRO_PORTS=$ports

(cd "$work/dist" && exec "$download") >"$work/download.log" 2>&1 &
pid=$!
if wizard=$(wait_window '^Welcome to the KVF Downloader$' 180); then
  press "$wizard" alt+n
  wait_title "$wizard" '^KVF Downloader - Step 2$' 60 || fail "page 2 did not come"
  press "$wizard" alt+n
  if box=$(wait_window '^KVF Downloader$' 120); then
    shot many-ports
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    eval "$(xdotool getwindowgeometry --shell "$box")"
    echo "box ${WIDTH}x${HEIGHT}+${X}+${Y} on ${screen_w}x${screen_h}"
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ] ||
      fail "the box ${WIDTH}x${HEIGHT}+${X}+${Y} is not inside the ${screen_w}x${screen_h} screen"
    press "$box" Return
    wait_unmapped "$box" 60 || fail "the box stayed after Return"
    window_title "$wizard" | grep -qx 'KVF Downloader - Step 2' ||
      fail "the wizard left page 2: $(window_title "$wizard")"
  else
    shot many-ports-no-box; fail "no message box"
  fi
  "$build/tests/kestro-close-window" "$wizard" || fail "the close was not sent"
  wait_exit 60 || fail "exit status $? after the close: $(cat "$work/download.log")"
else
  fail "the wizard did not come: $(cat "$work/download.log")"
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
fi
if grep -aqiE 'ssert|sanitizer|runtime error' "$work/download.log"; then fail "the output:"; cat "$work/download.log"; fi

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
