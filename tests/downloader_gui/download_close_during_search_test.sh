#!/usr/bin/env bash
# The Download program ended while page 2 looks for the remote, on ports where nothing answers (three
# silent simulated remotes; each port has a second of time-out, so the search takes about three): the
# window closed by its close box (WM_DELETE_WINDOW) or by Alt+F4 through a window manager, or the
# program sent SIGTERM, half a second and a second and a half after page 2's Next. A close ends the
# wizard and the program with status 0; SIGTERM ends it by that signal, as it does at any page. No
# other signal (a crash), and nothing of the sanitizers or of an assertion in its output.
#   download_close_during_search_test.sh BUILD_DIR OUTPUT_DIR
# Exits 77 (skipped) without xdotool or a display, or when Download is not built.
set -uo pipefail

build=$1
out=$2
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool"
. "$(dirname "$0")/../support/editor_gui_lib.sh"

download=$build/downloader/Download
[ -x "$download" ] || { echo "no Download program built"; exit 77; }
mkdir -p "$work/dist" "$work/run" "$work/tmp"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/cfg KESTRO_TIME_SCALE=100

# A window manager that closes the focused window on Alt+F4, as the user's does.
"$build/tests/kestro-placing-wm" 0,0 --close-key >"$work/wm.log" 2>&1 &
wm_pid=$!
deadline=$((SECONDS + $(limit 20)))
until grep -q '^kestro-placing-wm: ready$' "$work/wm.log"; do
  [ $SECONDS -lt $deadline ] || { echo "the window manager did not start: $(cat "$work/wm.log")"; exit 1; }
  sleep 0.05
done

# Three remotes that answer nothing, each at a fixed name.
sims=()
ports=
for n in 1 2 3; do
  "$build/tests/kestro-simremote" --link "$work/run/port$n" --silent --time-scale 100 </dev/null \
    >"$work/sim$n.out" 2>"$work/sim$n.err" &
  sims+=($!)
  ports=${ports:+$ports,}$work/run/port$n
done
for n in 1 2 3; do wait_file "$work/sim$n.out" 20 || fail "silent remote $n did not start"; done
export KESTRO_PORTS=$ports
stop_all() {
  kill "${sims[@]}" "$wm_pid" 2>/dev/null
  wait "${sims[@]}" "$wm_pid" 2>/dev/null
  cleanup
}
trap stop_all EXIT

for way in close-box alt-f4 sigterm; do
  for delay in 0.5 1.5; do
    row="$way, $delay s into the search"
    (cd "$work/dist" && exec "$download") >"$work/download.log" 2>&1 &
    pid=$!
    if ! wizard=$(wait_window '^Welcome to the KVF Downloader$' 60); then
      fail "$row: the wizard did not come: $(cat "$work/download.log")"
      kill "$pid"; wait "$pid" 2>/dev/null; pid=; continue
    fi
    press "$wizard" alt+n
    wait_title "$wizard" '^KVF Downloader - Step 2$' 60 || fail "$row: page 2 did not come"
    press "$wizard" alt+n
    # How far the search has gone is what the row is about: a time, not a state to wait for.
    sleep "$delay"
    kill -0 "$pid" 2>/dev/null || fail "$row: the program ended before it was closed"
    window_title "$wizard" | grep -qx 'KVF Downloader - Step 2' || fail "$row: the search already ended"
    expected=0
    case $way in
      close-box) "$build/tests/kestro-close-window" "$wizard" || fail "$row: the close was not sent" ;;
      alt-f4)
        xdotool windowfocus --sync "$wizard" && xdotool key alt+F4 || fail "$row: Alt+F4 was not sent" ;;
      sigterm) kill -TERM "$pid"; expected=143 ;;
    esac
    wait_exit 60
    status=$?
    [ "$status" = "$expected" ] || fail "$row: exit status $status, not $expected: $(cat "$work/download.log")"
    if grep -qiE 'sanitizer|runtime error|ssert' "$work/download.log"; then
      fail "$row: the program's output:"; cat "$work/download.log"
    fi
    none_visible '^KVF Downloader' || fail "$row: a window of the program is still shown"
  done
done
[ "$(grep -c '^kestro-placing-wm: closed' "$work/wm.log")" = 2 ] ||
  fail "the window manager did not close on Alt+F4 twice: $(cat "$work/wm.log")"

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
