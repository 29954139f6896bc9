#!/usr/bin/env bash
# The splash screen closed as a window manager's close box closes it (WM_DELETE_WINDOW), in the
# running editor on an X display of its own, on the splash's clock (held by the script) at 0, 500
# and 2000 ms of its 4000: each time the main window comes with its configuration, and File > Exit
# ends the editor with 0. With a file the start closes the splash itself before the editor takes
# any event (no close can reach it): the main window comes with the file once its load (on the held
# clock too) has run.
#   splash_close_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb or xdotool.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

close_tool=$build/tests/kestro-close-window
make_editor_prefix
install_settings
cp "$fixtures/kvf/rich_60301.kvf" "$work/rich_60301.kvf"

for at in 0 500 2000 file; do
  file=
  [ "$at" = file ] && file=$work/rich_60301.kvf
  row="closed at $at ms"
  [ -n "$file" ] && row="with a file"
  hold_clock
  (XDG_CONFIG_HOME=$cfg exec "$prefix/bin/KestroEdit" ${file:+"$file"}) >"$work/editor.log" 2>&1 &
  pid=$!
  title='^KestroEdit \[Zandor\] - rich_60301.kvf$'
  if [ -z "$file" ]; then
    title='^KestroEdit \[Zandor\] - Untitled$'
    splash=
    deadline=$((SECONDS + $(limit 60)))
    while [ -z "$splash" ] && waiting "$deadline" "$(limit 60)" "the splash screen ($row)"; do
      for id in $(visible '^KestroEdit$'); do
        [ "$(window_size "$id")" = 480x300 ] && splash=$id
      done
      sleep 0.02
    done
    [ -n "$splash" ] || { fail "$row: no splash screen"; cat "$work/editor.log"; kill "$pid"; wait "$pid"; pid=; continue; }
    [ "$at" = 0 ] || advance_clock "$at" || fail "$row: the editor did not take its clock on"
    unmapped "$splash" && fail "$row: the splash went before its time"
    "$close_tool" "$splash" || fail "$row: the close was not sent"
  else
    # The file's load runs once the held clock moves on.
    if loading=$(wait_window '^Loading Configuration into KestroEdit\.\.\.$' 120); then
      advance_clock 1 || fail "$row: the loading window did not take its clock on"
    else
      fail "$row: no loading window"
    fi
  fi
  if main=$(wait_main "$title" 180); then
    menu_command "$main" alt+f x || fail "$row: the File menu did not open"
    wait_exit 60
    status=$?
    [ "$status" = 0 ] || fail "$row: exit status $status after File > Exit"
  else
    fail "$row: no main window after the splash's close"
    shot "no-main-window-$at"
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
  fi
  if grep -qiE 'ssert|sanitizer|runtime error' "$work/editor.log"; then
    fail "$row: the editor's output:"; cat "$work/editor.log"
  fi
done

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
