# Shared by the scripts that carry a configuration from program to program on an X display (the
# README's recipe, the download and upload, the configuration carried across). A script names the tools
# it needs in KESTRO_GUI_TOOLS and sources this file without arguments: it takes the script's own,
#   SCRIPT BUILD_DIR OUTPUT_DIR SOURCE_DIR
# into $build, $out and $source_dir, and runs the script again on an X display of its own through
# editor_gui_lib.sh (exit 77, skipped, without a display or one of the tools), whose $editor, $work,
# $cfg (the editor's settings) and functions it brings. Provides as well: need_built,
# end_test, start_sim, stop_sim, sim_form, same_but_stamp, header_length, message_box, answer_box,
# start_in, open_in, quit_editor, save_again, editor_download, download_mode, upload_and_save, pack_and_go,
# run_packed.
#
# Every configuration file these scripts write goes to $work/files; each program runs with its own
# temporary folder and runtime folder under $work.

build=$1
out=$2
source_dir=$3
KESTRO_GUI_ARGS=("$0" "$@")
. "$(dirname "${BASH_SOURCE[0]}")/../support/editor_gui_lib.sh"

mkdir -p "$work/tmp" "$work/run" "$work/files"
chmod 700 "$work/run"
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run KESTRO_TIME_SCALE=100

# need_built PROGRAM...: skips the test (exit 77) unless each program (its path in $build) is built.
need_built() {
  local program
  for program in "$@"; do
    [ -x "$build/$program" ] || { echo "no $(basename "$program") program built"; exit 77; }
  done
}
# The script's end: where its screenshots are, and the count of its failed checks; exits 0 when none
# failed, 1 otherwise.
end_test() {
  echo "screenshots in $out"
  if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
  echo "$failures failed"
  exit 1
}

# ---- The simulated remote ----
# start_sim ARGS...: a remote with the arguments given (run_sim), its input a FIFO that this script
# holds (fd 7, opened for reading and writing so that neither side waits: the remote ends when the
# script closes it).
start_sim() {
  stop_sim
  rm -f "$work/sim.in"
  mkfifo "$work/sim.in"
  exec 7<>"$work/sim.in"
  run_sim "$work/sim.in" "$@"
}
stop_sim() {
  [ -n "$sim_pid" ] || return 0
  exec 7>&-
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}
trap 'stop_sim; cleanup' EXIT
# The form the last download reached the remote in: "mlzo", "plain", or nothing when none came.
sim_form() {
  local line
  line=$(grep '^received ' "$work/sim.out" 2>/dev/null | tail -1)
  [ -n "$line" ] || return 0
  case $line in *"in the MLZO form"*) echo mlzo ;; *) echo plain ;; esac
}

# same_but_stamp GOT WANT: the two configurations have the same length and the same bytes apart from
# the header's date and time of writing (offsets 20 to 27) and the checksum (the last two bytes).
same_but_stamp() {
  local got=$1 want=$2 size offset
  [ -f "$got" ] && [ -f "$want" ] || return 1
  size=$(stat -c %s "$want")
  [ "$(stat -c %s "$got")" = "$size" ] || return 1
  # cmp -l numbers the bytes from 1.
  for offset in $(cmp -l "$got" "$want" 2>/dev/null | awk '{ print $1 }'); do
    [ "$offset" -ge 21 ] && [ "$offset" -le 28 ] && continue
    [ "$offset" -ge $((size - 1)) ] && continue
    return 1
  done
  return 0
}
# The length of a configuration as its header gives it: the size at offset 40, which leaves out the
# 2-byte checksum, and the checksum (the word at 16 holds the same size, or 0 in the firmware's save).
header_length() { echo $(($(word_at "$1" 40) + 2)); }

# ---- The editor ----
# start_in ARGS...: the editor with the settings in $cfg, not holding the remote's input (fd 7); its
# standard output goes to $work/editor.out, its standard error to $work/editor.log.
start_in() {
  XDG_CONFIG_HOME=$cfg "$editor" "$@" >"$work/editor.out" 2>"$work/editor.log" 7>&- &
  pid=$!
}
# open_in FILE TITLE: the editor started on FILE (start_in), the id of its main window, titled TITLE (a
# pattern), in $main (the caller's own); false, with a failure, when no such window shows.
open_in() {
  start_in "$1"
  main=$(wait_main "$2" 60) || { fail "no main window for $1"; return 1; }
}
# Ends the editor of main window $1 with File > Exit, declining to save a modified configuration.
quit_editor() {
  menu_command "$1" alt+f x || fail "the File menu did not open"
  local deadline=$((SECONDS + $(limit 60))) question
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    if question=$(message_box 0); then answer_box "$question" alt+n; else sleep 0.05; fi
  done
  kill -0 "$pid" 2>/dev/null && shot "exit-failed-$(date +%s)"
  wait_exit 1 || fail "exit status $? after File > Exit"
}

# save_again FILE TITLE: opened in the editor and saved in place (File > Save of an unchanged file).
save_again() {
  local main stamp
  open_in "$1" "$2" || return 1
  stamp=$(file_stamp "$1")
  press "$main" ctrl+s
  wait_saved "$1" "$stamp" 60 || fail "$1 was not saved again"
  quit_editor "$main"
}
# editor_download FILE TITLE: Tools > Download to RC device (ctrl+d) in the editor opened on FILE,
# whose main window is titled TITLE (a pattern); the closing message is answered. False on a failure.
editor_download() {
  local main message
  open_in "$1" "$2" || return 1
  press "$main" ctrl+d
  if message=$(message_box 120); then
    shot "download-$(basename "$1")-$(date +%s)"
    answer_box "$message" Return
  else
    fail "no message after the download of $1"
  fi
  quit_editor "$main"
}
# download_mode FILE: "KestroEdit -d FILE", every message answered with Return; false unless the
# program ends with status 0 without showing its main window.
download_mode() {
  local deadline=$((SECONDS + $(limit 180))) message rc
  start_in -d "$1"
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    if message=$(message_box 2); then
      [ -z "$(visible '^KestroEdit \[')" ] || fail "-d showed the main window"
      press "$message" Return
      wait_unmapped "$message" 60
    fi
  done
  wait_exit 60; rc=$?
  [ $rc -eq 0 ] || { fail "KestroEdit -d $1: exit status $rc"; return 1; }
}
# upload_and_save FILE FAMILY: Tools > Upload from RC device (ctrl+u) in an editor started without a
# file: the configuration opens as "Untitled", modified; File > Save (ctrl+s) asks for a name, FILE.
# FAMILY is the family's name in the title (Zandor, Velmar). False on a failure.
upload_and_save() {
  local target=$1 family=$2 main dialog ok=1
  rm -f "$target"
  start_in
  main=$(wait_main "^KestroEdit \\[$family\\] - Untitled\$" 60) || { fail "no main window for the upload"; return 1; }
  press "$main" ctrl+u
  if wait_main "^KestroEdit \\[$family\\] - Untitled \\[modified\\]\$" 120 >/dev/null; then
    press "$main" ctrl+s
    if dialog=$(wait_window '^Save as$' 60); then
      # The name field has the focus; whatever it shows (and selects) is replaced.
      xdotool windowfocus --sync "$dialog"; xdotool key ctrl+a
      enter_file_name "$dialog" "$target" || { fail "the save dialog stayed"; ok=0; }
      wait_main "^KestroEdit \\[$family\\] - $(basename "$target")\$" 60 >/dev/null || { fail "the upload was not saved"; ok=0; }
    else
      fail "no save dialog after the upload"; ok=0
    fi
  else
    fail "the upload opened no Untitled modified configuration"; ok=0
    if message=$(message_box 2); then shot "upload-message-$(date +%s)"; answer_box "$message" Return; fi
  fi
  quit_editor "$main"
  [ $ok = 1 ]
}
# pack_and_go FILE TITLE PROGRAM: File > Pack-and-Go in the editor opened on FILE (main window TITLE)
# for the configuration's own model, written to PROGRAM (a name ending in .exe). False on a failure.
# The editor packs the Download program found beside itself, as in an installation: here the built
# editor in a folder of its own with Download (editor_beside_download), for this step only.
pack_and_go() {
  local file=$1 title=$2 program=$3 main dialog editor=$editor download
  rm -f "$program"
  if [ -x "$work/app/KestroEdit" ]; then editor=$work/app/KestroEdit; else editor_beside_download; fi
  open_in "$file" "$title" || return 1
  menu_command "$main" alt+f g || fail "the File menu did not open"
  if dialog=$(wait_window '^Pack-and-Go\.\.\.$' 60); then
    press "$dialog" ctrl+a
    xdotool type --delay 10 "${program%.exe}"
    xdotool key Return
    wait_gone '^Pack-and-Go\.\.\.$' 60 || fail "the Pack-and-Go dialog stayed"
    # Complete once the trailer's closing mark is written.
    wait_program "$program"
  else
    fail "no Pack-and-Go dialog"
  fi
  quit_editor "$main"
  [ "$(tail -c 8 "$program" 2>/dev/null)" = '!DW_EXE!' ] || { fail "Pack-and-Go wrote no program $program"; return 1; }
  chmod u+x "$program"
}
# run_packed PROGRAM: the self-downloading program, from its folder, through every page of its
# wizard to the last one, and Finish; false unless it ends with status 0.
run_packed() {
  local wizard
  (cd "$(dirname "$1")" && exec "$1") >"$work/download.log" 2>&1 7>&- &
  pid=$!
  if wizard=$(wait_window '^Welcome to the KVF Downloader$' 60) && press "$wizard" alt+n &&
     wait_title "$wizard" '^KVF Downloader - Step 2$' 60 && press "$wizard" alt+n &&
     wait_title "$wizard" '^KVF Downloader - Device detected$' 120 && press "$wizard" alt+n &&
     wait_title "$wizard" '^KVF Downloader - Success$' 120; then
    press "$wizard" alt+f
    wait_exit 60 || { fail "$1: exit status $? after Finish"; return 1; }
  else
    shot "packed-$(date +%s)"; fail "$1 did not reach its last page: $(cat "$work/download.log")"
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
    return 1
  fi
}
