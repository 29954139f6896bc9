#!/usr/bin/env bash
# The configuration document in the running editor, driven with xdotool on an X display:
#   - a rich configuration named on the command line opens into the tree (screenshots of the tree
#     and of a device's context menu);
#   - a save of a large configuration cancelled from its progress dialog leaves the old file whole
#     and reports the cancel; the next save goes through and reports nothing;
#   - a damaged file opened with Replace, after the user switched to its model at the model question:
#     the open fails, the previous configuration keeps its model in the title and its next save keeps
#     its format (0x60301) and size.
# Screenshots (ImageMagick) are kept in the output folder.
#   editordoc_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert cmp"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
large=$build/tests/editordoc/kvf_large
quit() {
  menu_command "$1" alt+f x || fail "the File menu did not open"
  wait_exit 60 || fail "exit status $? after File > Exit"
}

install_settings

# ---- 1. A rich configuration on the command line ----
mkdir -p "$work/files"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich_60301.kvf"
run_editor "$work/files/rich_60301.kvf"
if main=$(wait_main '^KestroEdit \[Zandor\] - rich_60301.kvf$' 30); then
  sleep 0.5
  # Expand every root from the keyboard: the tree has the focus once clicked; "*" expands all
  # below the selected item. MACRO GROUPS is the last visible item while collapsed, DEVICES just
  # above it.
  xdotool mousemove 100 600 click 1; sleep 0.3
  xdotool key Home; sleep 0.2; xdotool key KP_Multiply; sleep 0.2
  xdotool key End; sleep 0.2; xdotool key Up; sleep 0.2; xdotool key KP_Multiply; sleep 0.2
  xdotool key End; sleep 0.2; xdotool key KP_Multiply; sleep 0.2
  xdotool key Home; sleep 0.5
  shot rich-tree
  [ "$(convert "$out/rich-tree.png" -crop 180x560+10+90 -format '%[fx:mean<0.99?1:0]' info:)" = 1 ] ||
    fail "the tree frame shows nothing"
  # The device's context menu: a right click on the device item (the fifth row) selects it.
  row=$(( (218 - 104) / 5 ))
  if context_command 85 $((104 + 5 * row)) Escape device-context-menu; then
    cmp -s "$out/rich-tree.png" "$out/device-context-menu.png" && fail "no context menu on the screen"
  else
    fail "no context menu"
  fi

  # Opening another file into it: the merge question; Merge adds the file and marks the
  # configuration modified.
  cp "$fixtures/kvf/rich_60301.kvf" "$work/files/other.kvf"
  open_file() {
    xdotool windowfocus --sync "$main"; sleep 0.2; xdotool key ctrl+o
    local dialog
    if dialog=$(wait_window '^Open$' 60); then
      enter_file_name "$dialog" "$1" || fail "the open dialog stayed"
    else
      fail "no open dialog"
    fi
  }
  open_file "$work/files/other.kvf"
  if question=$(wait_window '^KestroEdit$' 10); then
    sleep 0.5
    shot merge-question
    press "$question" Return  # Merge is the default button
  else
    fail "no merge question"
  fi
  wait_window '^KestroEdit \[Zandor\] - rich_60301.kvf \[modified\]$' 20 >/dev/null ||
    fail "the merged configuration is not marked modified"
  # Opening its own file again: the revert question; Yes reads the saved version back.
  open_file "$work/files/rich_60301.kvf"
  if question=$(wait_window '^KestroEdit$' 10); then
    sleep 0.5
    shot revert-question
    press "$question" Return  # Yes is the default button
  else
    fail "no revert question"
  fi
  wait_window '^KestroEdit \[Zandor\] - rich_60301.kvf$' 20 >/dev/null || fail "the revert did not read the file back"
  main=$(wait_window '^KestroEdit \[Zandor\] - rich_60301.kvf$' 5)
else
  fail "no main frame titled for the rich file"
  cat "$work/editor.log"
fi
if [ -n "$pid" ] && [ -n "${main:-}" ]; then quit "$main"; fi

# ---- 2. Cancelling a large save ----
"$large" "$work/files/large.kvf" 2000 || fail "kvf_large"
cp "$work/files/large.kvf" "$work/large.orig"
XDG_CONFIG_HOME=$cfg "$settings" set "$key" Zandor_size dword:400000 || fail "kestro-settings set size"
run_editor "$work/files/large.kvf"
if main=$(wait_main '^KestroEdit \[Zandor\] - large.kvf$' 60); then
  sleep 0.5
  before=$(ls -A "$work/files")
  xdotool windowfocus --sync "$main"; sleep 0.2; xdotool key ctrl+s
  if progress=$(wait_window '^Saving RC device Configuration\.\.\.$' 20); then
    # The save is quick for a person but not for a script: the editor is held while the click on
    # the dialog's Cancel button (centred at its bottom) is queued, and it then meets the click
    # first thing.
    kill -STOP "$pid"
    eval "$(xdotool getwindowgeometry --shell "$progress")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 28)) click 1
    kill -CONT "$pid"
    sleep 0.1
    shot save-progress
    if message=$(wait_window '^KestroEdit$' 60); then
      sleep 0.3
      shot save-aborted
      press "$message" Return
    else
      fail "no message after the cancelled save"
    fi
    wait_gone '^Saving RC device Configuration' 30 || fail "the progress dialog stayed"
  else
    fail "no progress dialog for the save"
  fi
  cmp -s "$work/files/large.kvf" "$work/large.orig" || fail "the cancelled save changed the file"
  [ "$(ls -A "$work/files")" = "$before" ] || fail "the cancelled save left files behind: $(ls -A "$work/files")"

  # Saved for real this time: no message, a file written anew.
  sleep 0.5
  stamp=$(file_stamp "$work/files/large.kvf")
  xdotool windowfocus --sync "$main"; sleep 0.2; xdotool key ctrl+s
  t0=$SECONDS
  wait_saved "$work/files/large.kvf" "$stamp" 120 || fail "the second save did not end"
  echo "the whole save took about $((SECONDS - t0)) s"
  sleep 1
  none_visible '^KestroEdit$' || {
    shot second-save-message
    fail "the second save showed a message"
  }
  cmp -s "$work/files/large.kvf" "$work/large.orig" && fail "the second save did not write the file"
  [ "$(ls -A "$work/files")" = "$before" ] || fail "the second save left files behind"
  quit "$main"
else
  fail "no main frame titled for the large file"
  cat "$work/editor.log"
fi

# ---- 3. A failed open keeps the model of the configuration that stays ----
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/keep.kvf"
head -c 400 "$fixtures/kvf/rich_60001.kvf" >"$work/files/damaged.kvf"
format_and_size() { printf '%s %s' "$(od -An -tx1 -j36 -N4 "$1" | tr -d ' ')" "$(stat -c %s "$1")"; }
run_editor "$work/files/keep.kvf"
if main=$(wait_main '^KestroEdit \[Zandor\] - keep.kvf$' 60); then
  sleep 0.5
  # A first save gives the bytes the later one must keep.
  stamp=$(file_stamp "$work/files/keep.kvf")
  xdotool windowfocus --sync "$main"; sleep 0.2; xdotool key ctrl+s
  wait_saved "$work/files/keep.kvf" "$stamp" 60 || fail "the first save did not end"
  saved=$(format_and_size "$work/files/keep.kvf")
  [ "${saved% *}" = 00060301 ] || fail "the first save wrote $saved"
  xdotool windowfocus --sync "$main"; sleep 0.2; xdotool key ctrl+o
  if dialog=$(wait_window '^Open$' 60); then
    enter_file_name "$dialog" "$work/files/damaged.kvf" || fail "the open dialog stayed"
  else
    fail "no open dialog"
  fi
  if question=$(wait_window '^KestroEdit$' 10); then
    sleep 0.5
    press "$question" Tab; xdotool key space  # Replace follows Merge
    wait_unmapped "$question" 10
  else
    fail "no merge question"
  fi
  # The model question (Velmar file, Zandor current): No switches to the file's model; then the
  # file is found damaged.
  if question=$(wait_window '^KestroEdit$' 30); then
    sleep 0.5
    shot model-question
    press "$question" alt+n
    wait_unmapped "$question" 10
  else
    fail "no model question"
  fi
  # Three messages follow, each answered as it comes: the model's missing macro template, the
  # damaged file, the template again when the model comes back.
  for answered in 1 2 3; do
    if message=$(wait_box); then
      shot "after-failed-open-$answered"
      answer "$message" Return || fail "message $answered after the failed open was not answered"
    else
      fail "only $((answered - 1)) of the 3 messages after the failed open came"
      break
    fi
  done
  wait_title "$main" '^KestroEdit \[Zandor\] - keep.kvf$' 20 ||
    fail "after the failed open the title reads $(xdotool getwindowname "$main" 2>/dev/null)"
  stamp=$(file_stamp "$work/files/keep.kvf")
  xdotool windowfocus --sync "$main"; sleep 0.2; xdotool key ctrl+s
  wait_saved "$work/files/keep.kvf" "$stamp" 60 || fail "the second save did not end"
  sleep 0.5
  [ "$(format_and_size "$work/files/keep.kvf")" = "$saved" ] ||
    fail "the save after the failed open wrote $(format_and_size "$work/files/keep.kvf"), not $saved"
  quit "$main"
else
  fail "no main frame titled for keep.kvf"
  cat "$work/editor.log"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
