#!/usr/bin/env bash
# Where no web browser starts (a PATH of an empty folder, no desktop files that open a web address):
# the editor's Help > Kestro Home Page, four times, tells it each time in one box of the suite
# (titled "KestroEdit", naming the address), and the Download's link on its first page, clicked
# four times, rings the bell and shows nothing. Neither shows the toolkit's log box (a window
# titled "... Error"); the toolkit's words go to the error output; no assertion is told; both
# programs end with 0 on their close.
#   no_browser_test.sh BUILD_DIR OUTPUT_DIR
# Exits 77 (skipped) without xdotool or a display, or when a program is not built.
set -uo pipefail

build=$1
out=$2
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool"
. "$(dirname "$0")/../support/editor_gui_lib.sh"

download=$build/downloader/Download
[ -x "$editor" ] && [ -x "$download" ] || { echo "the editor or the Download is not built"; exit 77; }
mkdir -p "$work/dist" "$work/run" "$work/tmp" "$work/nothing" "$work/data"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp KESTRO_PORTS=$work/no-port
# No program to start and no desktop file that opens a web address.
no_browser=(env PATH="$work/nothing" XDG_DATA_DIRS="$work/data" XDG_DATA_HOME="$work/data" BROWSER=)

# no_error_box NAME: no window titled "... Error" is shown.
no_error_box() {
  local id
  for id in $(visible 'Error$'); do fail "$1: a window titled '$(window_title "$id")' is shown"; done
}
# clean_output NAME LOG: no assertion in the output.
clean_output() {
  if grep -aqiE 'ssert|sanitizer|runtime error' "$2"; then fail "$1: the output:"; cat "$2"; fi
}

# ---- The editor ----
install_settings
XDG_CONFIG_HOME=$cfg "${no_browser[@]}" "$editor" >"$work/editor.log" 2>&1 &
pid=$!
if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 180); then
  for n in 1 2 3 4; do
    before=$(visible '^KestroEdit$')
    menu_command "$main" alt+h h || { fail "KestroEdit, click $n: the Help menu did not open"; break; }
    box=
    deadline=$((SECONDS + $(limit 60)))
    while [ -z "$box" ] && waiting "$deadline" "$(limit 60)" "the box of click $n"; do
      for id in $(visible '^KestroEdit$'); do grep -qx "$id" <<<"$before" || box=$id; done
      sleep 0.05
    done
    [ -n "$box" ] || { fail "KestroEdit, click $n: no box tells that no browser started"; break; }
    [ "$(visible '^KestroEdit$' | grep -c .)" = 1 ] || fail "KestroEdit, click $n: not one box"
    no_error_box "KestroEdit, click $n"
    answer "$box" Return || fail "KestroEdit, click $n: the box stayed"
  done
  no_error_box KestroEdit
  menu_command "$main" alt+f x || fail "KestroEdit: the File menu did not open"
  wait_exit 60 || fail "KestroEdit: exit status $? after File > Exit: $(cat "$work/editor.log")"
else
  fail "KestroEdit: no main window: $(cat "$work/editor.log")"
fi
clean_output KestroEdit "$work/editor.log"

# ---- The Download ----
(cd "$work/dist" && exec "${no_browser[@]}" "$download") >"$work/download.log" 2>&1 &
pid=$!
if wizard=$(wait_window '^Welcome to the KVF Downloader$' 180); then
  # The link's picture at the page's top left.
  eval "$(xdotool getwindowgeometry --shell "$wizard")"
  for n in 1 2 3 4; do
    past_double_click "${clicked:-0}"
    xdotool mousemove $((X + 40)) $((Y + 40)) click 1
    clicked=$(now_ms)
  done
  # The toolkit's words on the failed start reach the output (one line a click): then no box can
  # come any more for these clicks.
  deadline=$((SECONDS + $(limit 60)))
  until [ "$(grep -ac 'Download: toolkit' "$work/download.log")" -ge 4 ] ||
        [ -n "$(visible 'Error$')" ]; do
    waiting "$deadline" "$(limit 60)" "the four failed starts in the output" || break
    sleep 0.1
  done
  no_error_box Download
  [ "$(visible . | grep -c .)" = 1 ] || fail "Download: a window besides the wizard is shown"
  "$build/tests/kestro-close-window" "$wizard" || fail "Download: the close was not sent"
  wait_exit 60 || fail "Download: exit status $? after the close: $(cat "$work/download.log")"
else
  fail "Download: the wizard did not come: $(cat "$work/download.log")"
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
fi
clean_output Download "$work/download.log"

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
