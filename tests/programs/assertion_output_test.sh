#!/usr/bin/env bash
# A failed wxWidgets assertion in the editor and in the Download (the emulators' own tests do the
# same for them): with KESTRO_TEST_ASSERT set, the program fails a known assertion of the toolkit
# (the width of an image that holds none, image.cpp) once its event loop runs. The toolkit's
# box would come up before the program went on; instead the program shows no box (once the line is
# written, no window of another title is up), writes one line "PROGRAM: wxWidgets assertion failed:"
# naming the toolkit's file and the condition to its error output, and runs on: its window still
# takes a close, which ends it with status 0.
#   assertion_output_test.sh BUILD_DIR OUTPUT_DIR
# Exits 77 (skipped) without xdotool or a display, or when a program is not built.
set -uo pipefail

build=$1
out=$2
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool"
. "$(dirname "$0")/../support/editor_gui_lib.sh"

download=$build/downloader/Download
[ -x "$editor" ] && [ -x "$download" ] || { echo "the editor or the Download is not built"; exit 77; }
mkdir -p "$work/dist" "$work/run" "$work/tmp"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp KESTRO_PORTS=$work/no-port

# check_output NAME LOG: the one line of the assertion, and nothing else of it.
check_output() {
  local line
  line=$(grep -a "wxWidgets assertion failed" "$2")
  [ "$(grep -ac "" <<<"$line")" = 1 ] || fail "$1: not one assertion line: $(cat "$2")"
  grep -aqE "^$1: wxWidgets assertion failed: .*image\.cpp\([0-9]+\): .*GetWidth\(\): \"IsOk\(\)\": invalid image$" <<<"$line" ||
    fail "$1: the assertion line: $line"
}
# wait_log FILE: waits until the file tells of the assertion.
wait_log() {
  local deadline=$((SECONDS + $(limit 60)))
  until grep -aq "wxWidgets assertion failed" "$1"; do
    [ $SECONDS -lt $deadline ] || { gave_up "$(limit 60)" "the assertion in $1"; return 1; }
    sleep 0.05
  done
}
# only_titled PATTERN: every visible window is titled so (no box of the toolkit came up).
only_titled() {
  local id title
  for id in $(visible ''); do
    title=$(window_title "$id")
    [ -z "$title" ] || grep -qE "$1" <<<"$title" || { echo "a window titled '$title' is shown"; return 1; }
  done
}

# ---- The editor ----
install_settings
KESTRO_TEST_ASSERT=1 run_editor
if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 60); then
  wait_log "$work/editor.log" && check_output KestroEdit "$work/editor.log"
  only_titled '^KestroEdit' || fail "KestroEdit: another window came up"
  menu_command "$main" alt+f x || fail "KestroEdit: the File menu did not open"
  wait_exit 60 || fail "KestroEdit: exit status $? after File > Exit: $(cat "$work/editor.log")"
else
  fail "KestroEdit: no main window: $(cat "$work/editor.log")"
fi

# ---- The Download ----
(cd "$work/dist" && KESTRO_TEST_ASSERT=1 exec "$download") >"$work/download.log" 2>&1 &
pid=$!
if wizard=$(wait_window '^Welcome to the KVF Downloader$' 60); then
  wait_log "$work/download.log" && check_output Download "$work/download.log"
  only_titled '^Welcome to the KVF Downloader$' || fail "Download: another window came up"
  # It runs on: the next page comes, and the close ends it.
  press "$wizard" alt+n
  wait_title "$wizard" '^KVF Downloader - Step 2$' 60 || fail "Download: page 2 did not come"
  "$build/tests/kestro-close-window" "$wizard" || fail "Download: the close was not sent"
  wait_exit 60 || fail "Download: exit status $? after the close: $(cat "$work/download.log")"
else
  fail "Download: the wizard did not come: $(cat "$work/download.log")"
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
fi

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
