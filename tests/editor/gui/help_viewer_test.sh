#!/usr/bin/env bash
# F1 (KestroEdit Help) in the running editor, driven with xdotool on an X display of its own, where
# the help file opens through xdg-open (the desktop's viewer for its kind of file):
#   - no xdg-open on the PATH: the first F1 gives the editor's box "KestroEdit Help cannot be shown:
#     no help viewer is installed (there is no xdg-open)." with the help file's path; a second F1
#     shows nothing (the Open dialog of a Ctrl+O after it comes, and no box);
#   - an xdg-open that finds no viewer (status 3): it is given the help file, and the box says that
#     no help viewer could open it, once;
#   - an xdg-open that shows the file (status 0): no box.
# The box's text is read from the label log (libkestro-label-log). Screenshots in the output folder.
#   help_viewer_test.sh BUILD_DIR OUTPUT_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, a display or the label log.
set -uo pipefail

build=$1
out=$2
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
labels_so=$build/tests/libkestro-label-log.so
[ -f "$labels_so" ] || { echo "no label log built"; exit 77; }
export KESTRO_LABEL_LOG=$work/labels.log
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
label_text() { sed 's/\\n/ /g' "$KESTRO_LABEL_LOG" 2>/dev/null | tr '\n' ' ' | tr -s ' '; }
install_settings

# One case: $1 its name, $2 the folder that is the editor's PATH, $3 what the first F1's box says
# (empty: no box).
help_case() {
  local name=$1 bin=$2 said=$3 main box
  : >"$KESTRO_LABEL_LOG"
  rm -f "$work/opened"
  XDG_CONFIG_HOME=$cfg LD_PRELOAD=$labels_so PATH=$bin "$editor" >"$work/editor.log" 2>&1 &
  pid=$!
  main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 60) || { fail "$name: no main window"; return; }
  press "$main" F1
  if [ -n "$said" ]; then
    if box=$(wait_box); then
      shot "$name-box"
      label_text | grep -qF "$said" || fail "$name: the box does not say '$said': $(label_text)"
      answer "$box" Return || fail "$name: the box stayed"
    else
      fail "$name: F1 showed no box"
    fi
    press "$main" F1
  fi
  # The viewer, when there is one, was given the help file and has ended.
  if [ "$bin" != "$work/none" ]; then
    wait_file "$work/opened" 60 || fail "$name: xdg-open was not run"
    grep -q '/help/KestroEdit\.html$' "$work/opened" 2>/dev/null || fail "$name: xdg-open was given '$(cat "$work/opened")'"
  fi
  # Nothing more: the Open dialog of a Ctrl+O comes, and with it no box.
  press "$main" ctrl+o
  if dialog=$(wait_window '^Open$' 60); then
    answer "$dialog" Escape || fail "$name: the Open dialog stayed"
  else
    fail "$name: no Open dialog"
  fi
  if box=$(message_box 1); then
    shot "$name-second-box"
    fail "$name: a box after the first F1: $(label_text)"
    answer "$box" Return
  fi
  press "$main" ctrl+q
  wait_exit 60 || fail "$name: exit status $? after Ctrl+Q"
}

mkdir -p "$work/none" "$work/no-viewer" "$work/viewer"
for folder in no-viewer viewer; do
  status=3
  [ $folder = viewer ] && status=0
  printf '#!/bin/sh\necho "$1" >>"%s/opened"\nexit %s\n' "$work" "$status" >"$work/$folder/xdg-open"
  chmod +x "$work/$folder/xdg-open"
done
help_case no-xdg-open "$work/none" "KestroEdit Help cannot be shown: no help viewer is installed (there is no xdg-open)."
help_case no-viewer "$work/no-viewer" "KestroEdit Help cannot be shown: no help viewer could open it."
help_case viewer "$work/viewer" ""

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
