#!/usr/bin/env bash
# The editor started with a file whose loading window ("Loading Configuration into KestroEdit...") is
# cancelled before the load has run: by its Cancel button, by Escape, and by a window manager's
# close (WM_DELETE_WINDOW). Each time one message box says the load was aborted (its text read from
# the label log, libkestro-label-log), the output names
# the file, the main window then comes with a new, empty configuration, the file is left as it was,
# and File > Exit ends the editor with 0. The load runs on the editor's clock, held by the script:
# the window waits for the script's step before its load starts.
#   start_load_cancel_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb or xdotool.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

close_tool=$build/tests/kestro-close-window
labels_so=$build/tests/libkestro-label-log.so
[ -f "$labels_so" ] || { echo "no label log built"; exit 77; }
export KESTRO_LABEL_LOG=$work/labels.log
# The sanitizer runtime lets the label log come first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
make_editor_prefix
install_settings
file=$work/rich_60301.kvf
cp "$fixtures/kvf/rich_60301.kvf" "$file"

for way in button escape close; do
  row="cancelled by $way"
  hold_clock
  : >"$KESTRO_LABEL_LOG"
  (XDG_CONFIG_HOME=$cfg LD_PRELOAD=$labels_so exec "$prefix/bin/KestroEdit" "$file") >"$work/editor.log" 2>&1 &
  pid=$!
  if ! loading=$(wait_window '^Loading Configuration into KestroEdit\.\.\.$' 120); then
    fail "$row: no loading window"
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
    continue
  fi
  case $way in
    button)
      # The Cancel button sits centred below the progress bar.
      eval "$(xdotool getwindowgeometry --shell "$loading")"
      xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 26)) click 1
      ;;
    escape) press "$loading" Escape ;;
    close) "$close_tool" "$loading" || fail "$row: the close was not sent" ;;
  esac
  # The cancel is taken before the load may start (the editor answers the input before its clock
  # moves on); the window stays until the load has ended and its message has been answered.
  advance_clock 1 || fail "$row: the loading window did not take its clock on"
  if box=$(wait_box); then
    shot "aborted-box-$way"
    grep -qxF "Loading of RC device configuration aborted" "$KESTRO_LABEL_LOG" ||
      fail "$row: the message box does not say the load was aborted: $(tr '\n' '|' <"$KESTRO_LABEL_LOG")"
    answer "$box" Return || fail "$row: the message box stayed"
  else
    fail "$row: no message that the load was aborted"
  fi
  wait_unmapped "$loading" 60 || fail "$row: the loading window stayed"
  if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 120); then
    shot "main-window-$way"
    [ -z "$(message_box 0)" ] || fail "$row: a further message box"
    menu_command "$main" alt+f x || fail "$row: the File menu did not open"
    wait_exit 60
    status=$?
    [ "$status" = 0 ] || fail "$row: exit status $status after File > Exit"
  else
    fail "$row: no main window with a new configuration after the cancelled load"
  fi
  [ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=; }
  grep -qF "the loading of $file was cancelled" "$work/editor.log" ||
    fail "$row: the output does not name the cancelled file"
  cmp -s "$file" "$fixtures/kvf/rich_60301.kvf" || fail "$row: the file changed"
  if grep -qiE 'ssert|sanitizer|runtime error' "$work/editor.log"; then
    fail "$row: the editor's output:"; cat "$work/editor.log"
  fi
done

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
