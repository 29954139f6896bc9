#!/usr/bin/env bash
# Settings > Import Grids... and Export Grids... in the running editor, driven with xdotool through
# the file dialogs:
#   - a hand-written grid file is imported, and exporting gives the same twenty lines back;
#   - a FIFO with no writer, a file of 2 MB (far larger than any grid file) and a text that is no
#     grid file are refused with the import warning, at once, and leave the grids as they were (the
#     next export still gives the imported lines);
#   - an export that reaches the editor's file-size limit (set on the running editor with prlimit;
#     the editor ignores SIGXFSZ from its start, so the write fails with EFBIG) shows a box that says
#     more than the one line of the success box: the failure text, then the file and the system's
#     reason after it, so the box is larger (taller, or wider where its icon sets the height);
#     nothing is left at the name;
#   - with a configuration open, an export to the configuration's own file (the file dialog's own
#     "Replace?" answered) is refused with a message, the dialog comes back, and the configuration
#     keeps every byte.
# Screenshots (ImageMagick) are kept in the output folder.
#   grid_import_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import mkfifo prlimit cmp"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

install_settings

# Ten horizontal lists, then ten vertical ones, written by hand (two lower-case hex digits a
# position); none of them is one of the built-in grids.
grids=$work/grids.txt
printf '%s\n' 0a14 1e 00 01 02 03 04 05 06 07 05 06 07 08 09 0a 0b 0c 0d 0e >"$grids"

# Opens Settings > item $1 (g: import, e: export) and enters the path $2 in its file dialog
# titled $3.
file_command() {
  local dialog
  menu_command "$main" alt+s "$1" || { fail "the Settings menu did not open for $1"; return 1; }
  dialog=$(wait_window "^$3\$" 60) || { fail "no dialog '$3'"; return 1; }
  sleep 0.3
  enter_file_name "$dialog" "$2" || { fail "the dialog '$3' kept $2"; return 1; }
}
# Waits for the editor's message box after an import or an export and closes it; its size is kept
# in $message_size.
answer_message() {
  local message
  if message=$(wait_window '^KestroEdit$' 60); then
    sleep 0.3
    shot "$1"
    message_size=$(window_size "$message")
    press "$message" Return
    wait_unmapped "$message" 30 || fail "the message after $1 stayed"
  else
    shot "$1-none"
    fail "no message after $1"
    return 1
  fi
}
# Exports the grids to $work/$1.txt and compares the file with the hand-written one.
export_matches() {
  file_command e "$work/$1.txt" 'Export Grid Definitions' || return 1
  answer_message "export-$1"
  wait_file "$work/$1.txt" 10 || { fail "nothing exported to $1.txt"; return 1; }
  cmp -s "$grids" "$work/$1.txt" || fail "$1: exported grids differ from the imported file: $(head -c 200 "$work/$1.txt" | tr '\n' ' ')"
}

mkfifo "$work/fifo.txt"
head -c $((2 * 1024 * 1024)) /dev/zero | tr '\0' '0' >"$work/large.txt"
printf 'this is no grid file\n' >"$work/other.txt"

trap '' XFSZ
run_editor
trap - XFSZ
if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 40); then
  file_command g "$grids" 'Import Grid Definitions' && answer_message import-good
  export_matches after-import

  for bad in fifo large other; do
    file_command g "$work/$bad.txt" 'Import Grid Definitions' || continue
    if ! answer_message "import-$bad"; then
      # An editor blocked on the FIFO is let go by a writer that comes and goes.
      [ "$bad" = fifo ] && { : >"$work/fifo.txt"; answer_message import-fifo-late; }
    fi
    export_matches "after-$bad"
  done

  # The success box of the last export, one line; then an export past a file-size limit of 16 bytes.
  success_size=$message_size
  prlimit --pid "$pid" --fsize=16: || fail "prlimit"
  if file_command e "$work/limited.txt" 'Export Grid Definitions' && answer_message export-past-the-limit; then
    [ "${message_size#*x}" -gt "${success_size#*x}" ] || [ "${message_size%x*}" -gt "${success_size%x*}" ] ||
      fail "the failed export's box ($message_size) is no larger than the success box ($success_size)"
  fi
  [ ! -e "$work/limited.txt" ] || fail "a file was left at limited.txt"
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "no main window"; cat "$work/editor.log"
fi

# The open configuration's own file as the export's target.
cp "$fixtures/kvf/rich_60301.kvf" "$work/conf.kvf"
run_editor "$work/conf.kvf"
if main=$(wait_main '^KestroEdit \[Zandor\] - conf\.kvf$' 40); then
  if menu_command "$main" alt+s e && dialog=$(wait_window '^Export Grid Definitions$' 60); then
    sleep 0.3
    save_name "$dialog" "$work/conf.kvf" || fail "the export dialog kept conf.kvf"
    if box=$(wait_box); then
      sleep 0.3
      shot export-over-configuration
      answer "$box" Return || fail "the refusal stayed"
      if dialog=$(wait_window '^Export Grid Definitions$' 60); then
        press "$dialog" Escape
        wait_gone '^Export Grid Definitions$' 60 || fail "the export dialog stayed after Escape"
      else
        fail "the export dialog did not come back after the refusal"
      fi
    else
      fail "no message after an export to the configuration's file"
    fi
  else
    fail "no export dialog with a configuration open"
  fi
  cmp -s "$fixtures/kvf/rich_60301.kvf" "$work/conf.kvf" ||
    fail "the export wrote over the open configuration ($(stat -c %s "$work/conf.kvf") bytes)"
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "no main window for conf.kvf"; cat "$work/editor.log"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
