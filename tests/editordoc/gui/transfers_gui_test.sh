#!/usr/bin/env bash
# Download, upload and Run Emulator in the running editor, driven with xdotool on an X display
# against the simulated remote on a pseudo-terminal (kestro-simremote) and the real emulator:
#   - download plain (the remote says "no" to compression) and compressed ("yes"): the remote keeps the
#     configuration itself (unpacked), bytes compared, and says in which form it came;
#   - "KestroEdit -d file" downloads without showing the main window and ends with status 0, or with a
#     failure status when the overwrite question is declined; "-d" without a file is a usage error
#     (status 2) that sends the remote nothing;
#   - a temporary folder that takes no file: Tools > Download and "-d" warn with a box that holds
#     its text, and send nothing;
#   - a declined overwrite question sends nothing; a cancel during the transfer;
#   - no remote answering: the connection-error dialog with its port list;
#   - upload plain and MLZO (a remote that takes compressed data sends it in its MLZO form, here from a
#     held MLZO file): the configuration opens as "Untitled", modified, bytes compared after a save, and
#     the received file is gone;
#   - Run Emulator starts KestroEmulator with a hand-over file, a second Run reloads that emulator
#     (which deletes the first file); with that emulator stopped, a third Run keeps the editor
#     answering keys (the Help menu opens at once), starts another emulator and asks the stopped
#     one to close.
# Screenshots (ImageMagick) are kept in the output folder.
#   transfers_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert cmp"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/../../programs/programs_lib.sh"
emulator_defaults=$fixtures/../../resources/settings/emulator.defaults
pack=$build/tests/editordoc/mlzo_pack
large=$build/tests/editordoc/kvf_large
emulator_link=$build/editor/app/Zandor/kestroemulator

cfg=$work/cfg
XDG_CONFIG_HOME=$cfg "$settings" install "$defaults" "$emulator_defaults" || fail "kestro-settings install"
XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type dword:2 || fail "kestro-settings set"
cp "$fixtures/kvf/rich_60301.kvf" "$work/files/rich.kvf"
fixture=$work/files/rich.kvf

keys() { xdotool windowfocus --sync "$1"; sleep 0.2; xdotool key "$2"; }

main_title='^KestroEdit \[Zandor\] - rich.kvf$'

# ---- 0. The configuration as the editor writes it (the remote gets the editor's own form) ----
# Opened into a running editor (so that the document is made for the Zandor and carries its
# capability word) and saved in place.
start_in
if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 60) && keys "$main" ctrl+o &&
   dialog=$(wait_window '^Open$' 60) && enter_file_name "$dialog" "$fixture" &&
   main=$(wait_main "$main_title" 60); then
  before=$(stat -c %Y.%s "$fixture")
  touch -d '2000-01-01' "$fixture"
  keys "$main" ctrl+s
  deadline=$((SECONDS + $(limit 30)))
  while [ "$(stat -c %Y "$fixture")" = "$(date -d 2000-01-01 +%s)" ] && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  [ "$(stat -c %Y "$fixture")" != "$(date -d 2000-01-01 +%s)" ] || fail "the configuration was not saved"
  wait_gone '^Saving RC device' 30 || fail "the save did not end"
  cp "$fixture" "$out/saved-fixture.kvf"
  quit_editor "$main"
else
  fail "no main window for the fixture"
fi
size=$(stat -c %s "$fixture")

# ---- 1. Plain and compressed download ----
for mode in plain compressed; do
  rm -f "$work/got.kvf"
  if [ $mode = plain ]; then start_sim --caps 1,0x60301 --capable 0x20001 --save "$work/got.kvf"
  else start_sim --caps 1,0x60301 --capable 0x20001 --compress --save "$work/got.kvf"; fi
  start_in "$fixture"
  if main=$(wait_main "$main_title" 60); then
    keys "$main" ctrl+d
    if message=$(message_box 60); then
      shot "download-$mode-done"
      answer_box "$message" Return
    else
      fail "$mode download: no message"
    fi
    # The remote writes what it received after its last answer: the editor may be done first.
    wait_file "$work/got.kvf" 60 || fail "$mode download: the remote saved nothing"
    same_but_stamp "$work/got.kvf" "$fixture" || {
      fail "$mode download: the remote got other bytes"
      cp "$work/got.kvf" "$out/download-$mode-received.kvf"
    }
    # The remote tells each download's size as it came, and whether in the MLZO form.
    received=$(grep '^received ' "$work/sim.out" | tail -1)
    came=$(sed -n 's/^received \([0-9]*\) bytes.*/\1/p' <<<"$received")
    if [ $mode = plain ]; then
      [ -n "$came" ] && [[ $received != *MLZO* ]] || fail "plain download: came as '$received'"
    else
      [[ $received == *"in the MLZO form"* ]] || fail "compressed download: not in the MLZO form: '$received'"
      [ -n "$came" ] && [ "$came" -lt "$size" ] || fail "compressed download: not smaller: '$received'"
    fi
    [ -z "$(ls -A "$work/tmp")" ] || fail "$mode download left files: $(ls -A "$work/tmp")"
    quit_editor "$main"
  else
    fail "no main window for the $mode download"
  fi
done

# ---- 2. "-d": the download without the main window ----
# Runs "KestroEdit -d" with the files that follow the key $1, answers every message with that key
# until the program ends, and leaves the number of messages in `answered` and the exit status in
# `rc` (124: it had to be stopped). The main window must never show.
run_download_mode() {
  start_in -d "${@:2}"
  answered=0
  local deadline=$((SECONDS + 90)) message
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    if message=$(message_box 2); then
      answered=$((answered + 1))
      last_box=$(window_size "$message")
      shot "download-mode-$1-$answered"
      none_visible '^KestroEdit \[' || fail "-d showed the main window"
      press "$message" "$1"
      wait_unmapped "$message" 60
    fi
  done
  wait_exit 60; rc=$?
}
rm -f "$work/got.kvf"
start_sim --caps 1,0x60301 --capable 0x20001 --save "$work/got.kvf"
# The family's template warning may come first; the last message is the download's.
run_download_mode Return "$fixture"
[ $rc -ne 124 ] || fail "-d did not end"
[ $answered -ge 1 ] || fail "-d: no message"
[ $rc -eq 0 ] || fail "-d: exit status $rc after a successful download, expected 0"
wait_file "$work/got.kvf" 60 || fail "-d: the remote saved nothing"
same_but_stamp "$work/got.kvf" "$fixture" || fail "-d: the remote got other bytes"

# "-d" declined at the overwrite question (Escape also closes any warning before it): a failure status,
# so that a script can tell it from a download.
rm -f "$work/got.kvf"
start_sim --caps 1,0x60301 --capable 0x20001 --modified --save "$work/got.kvf"
run_download_mode Escape "$fixture"
[ $rc -ne 124 ] || fail "-d declined: the program did not end"
[ $rc -ne 0 ] || fail "-d declined: exit status 0"
[ $answered -ge 1 ] || fail "-d declined: no question"
[ ! -f "$work/got.kvf" ] || fail "-d declined: the configuration was sent"

# "-d" without a file names nothing to download: the usage line on standard error and status 2,
# before any window shows or the port opens; the remote's configuration stays.
rm -f "$work/got.kvf"
start_sim --caps 1,0x60301 --capable 0x20001 --save "$work/got.kvf"
run_download_mode Return
[ $rc -eq 2 ] || fail "-d without a file: exit status $rc, expected 2"
[ $answered -eq 0 ] || fail "-d without a file: $answered messages shown"
[ "$(cat "$work/editor.log")" = "usage: KestroEdit [CONFIGURATION.kvf] | -d CONFIGURATION.kvf" ] ||
  fail "-d without a file: '$(cat "$work/editor.log")' on standard error, not the usage line"
[ ! -s "$work/editor.out" ] || fail "-d without a file: '$(cat "$work/editor.out")' on standard output"
stop_sim
[ ! -e "$work/got.kvf" ] || fail "-d without a file: the remote was sent a configuration"

# ---- 2b. A temporary folder that takes no file ----
# TMPDIR names a folder that was removed while the editor holds it open (its descriptor 9, as
# /proc/self/fd/9): a folder still, yet no file can be made in it, for root too. Tools > Download and
# "-d" show one warning with its text, the folder and the system's reason (EditorDocGui's
# TransferDialog test reads the words), where an empty box of 70 x 81 once stood; the remote is sent
# nothing; "-d" ends with a failure status.
# Whether box size $1 (WxH) holds a line of text: wider than a box with nothing but its OK button.
holds_text() { [ "${1%x*}" -ge 200 ]; }
mkdir "$work/gone"
exec 9<"$work/gone"
rmdir "$work/gone"
rm -f "$work/got.kvf"
start_sim --caps 1,0x60301 --capable 0x20001 --save "$work/got.kvf"
TMPDIR=/proc/self/fd/9 start_in "$fixture"
if main=$(wait_main "$main_title" 60); then
  keys "$main" ctrl+d
  if message=$(message_box 120); then
    shot no-temporary-file
    box=$(window_size "$message")
    holds_text "$box" || fail "no temporary file: the warning is a $box box without its text"
    answer_box "$message" Return
    wait_gone '^Generating RC device' 60 || fail "no temporary file: the transfer dialog stayed"
    sleep 0.5
    none_visible '^KestroEdit$' || fail "no temporary file: a second message"
  else
    fail "no temporary file: no warning"
  fi
  quit_editor "$main"
else
  fail "no main window for the missing temporary folder"
fi
TMPDIR=/proc/self/fd/9 run_download_mode Return "$fixture"
[ $rc -ne 124 ] || fail "-d, no temporary file: the program did not end"
[ $rc -ne 0 ] || fail "-d, no temporary file: exit status 0"
[ $answered -ge 1 ] && holds_text "$last_box" || fail "-d, no temporary file: the last warning is a $last_box box"
stop_sim
grep -q '^received ' "$work/sim.out" && fail "no temporary file: the remote was sent $(grep '^received ' "$work/sim.out")"
[ ! -e "$work/got.kvf" ] || fail "no temporary file: the remote saved a configuration"
exec 9<&-

# ---- 3. Declined overwrite, no remote, cancel ----
rm -f "$work/got.kvf"
start_sim --caps 1,0x60301 --capable 0x20001 --modified --save "$work/got.kvf"
start_in "$fixture"
if main=$(wait_main "$main_title" 60); then
  keys "$main" ctrl+d
  if question=$(message_box 60); then
    shot overwrite-question
    press "$question" Escape
    wait_gone '^Connecting to RC device' 20 || fail "the transfer dialog stayed"
    sleep 0.5
    none_visible '^KestroEdit$' || fail "a message after the declined overwrite"
    [ ! -f "$work/got.kvf" ] || fail "the declined overwrite sent the configuration"
  else
    fail "no overwrite question"
  fi

  quit_editor "$main"
else
  fail "no main window for the overwrite question"; cat "$work/editor.log"
fi

# No remote on any of ten ports: the port list (the tenth slot shows as COM10).
start_sim --silent
ports=$KESTRO_PORTS
# Nine more slots that are no serial ports (the slot count ends at the first missing device).
for i in 2 3 4 5 6 7 8 9 10; do ports="$ports,/dev/null"; done
KESTRO_PORTS=$ports start_in "$fixture"
if main=$(wait_main "$main_title" 60); then
  keys "$main" ctrl+d
  if dialog=$(message_box 240); then
    shot connect-error
    # "Details >>" follows OK in the tab order: the list of the ten ports shows.
    press "$dialog" Tab; xdotool key space
    deadline=$((SECONDS + 60))
    while shot connect-error-details; cmp -s "$out/connect-error.png" "$out/connect-error-details.png"; do
      [ $SECONDS -lt $deadline ] || { fail "Details did not show the port list"; break; }
      sleep 0.1
    done
    answer_box "$dialog" Escape
  else
    fail "no connection-error dialog"
  fi
  quit_editor "$main"
else
  fail "no main window for the missing remote"
fi

"$large" "$work/files/large.kvf" 2000 || fail "kvf_large"
XDG_CONFIG_HOME=$cfg "$settings" set "$key" Zandor_size dword:400000 || fail "kestro-settings set size"
start_sim --caps 1,0x60301 --capable 0x20001 --save "$work/got.kvf"
start_in "$work/files/large.kvf"
if main=$(wait_main '^KestroEdit \[Zandor\] - large.kvf$' 60); then
  keys "$main" ctrl+d
  if progress=$(wait_window '^Downloading Configuration into RC device\.\.\.$' 120); then
    kill -STOP "$pid"
    eval "$(xdotool getwindowgeometry --shell "$progress")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 28)) click 1
    kill -CONT "$pid"
    shot download-cancel
    if message=$(message_box 60); then
      shot download-aborted
      answer_box "$message" Return
    else
      fail "no message after the cancel"
    fi
  else
    fail "no transfer caption for the large download"
  fi
  [ -z "$(ls -A "$work/tmp")" ] || fail "the cancelled download left files"
  quit_editor "$main"
else
  fail "no main window for the large file"
fi

# ---- 4. Upload, plain and MLZO ----
"$pack" "$fixture" "$work/files/rich.mlzo" || fail "mlzo_pack"
for mode in plain mlzo; do
  if [ $mode = plain ]; then start_sim --caps 1,0x60301 --config "$fixture"
  else start_sim --caps 1,0x60301 --compress --config "$work/files/rich.mlzo"; fi
  start_in
  if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 60); then
    keys "$main" ctrl+u
    if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled \[modified\]$' 60); then
      shot "upload-$mode"
      [ -z "$(ls -A "$work/tmp")" ] || fail "$mode upload left files: $(ls -A "$work/tmp")"
      rm -f "$work/files/saved.kvf"
      keys "$main" ctrl+s
      if dialog=$(wait_window '^Save as$' 60); then
        # The name field has the focus; whatever it shows (and selects) is replaced.
        xdotool windowfocus --sync "$dialog"; xdotool key ctrl+a
        enter_file_name "$dialog" "$work/files/saved.kvf" || fail "$mode upload: the save dialog stayed"
        wait_main '^KestroEdit \[Zandor\] - saved.kvf$' 60 >/dev/null || fail "$mode upload: not saved"
        same_but_stamp "$work/files/saved.kvf" "$fixture" || {
          fail "$mode upload: other bytes"
          cp "$work/files/saved.kvf" "$out/upload-$mode-saved.kvf"
        }
      else
        fail "$mode upload: no save dialog"
      fi
    else
      fail "$mode upload: no Untitled modified configuration"
      if message=$(message_box 2); then shot "upload-$mode-message"; answer_box "$message" Return; fi
    fi
    quit_editor "$main"
    # The recent files are kept with the settings (Save As adds none): the received file is not there.
    grep -rq "$work/tmp/DOV" "$cfg" && fail "$mode upload: the received file is a recent file"
  else
    fail "no main window for the $mode upload"; cat "$work/editor.log"
  fi
done
stop_sim

# ---- 5. Run Emulator: started, then reloaded ----
if [ -x "$emulator_link" ]; then
  emukey=$(sed -n 's/^\[\(.*ZandorEmulator.*\)\]$/\1/p' "$emulator_defaults")
  XDG_CONFIG_HOME=$cfg "$settings" set "$emukey" Setup \
    hex:240100002800000000000000000000000000000000000000f0000400020002000100010101000000 ||
    fail "kestro-settings set Setup"
  handover=$work/run/kestro/handover
  start_in "$fixture"
  if main=$(wait_main "$main_title" 60); then
    keys "$main" ctrl+r
    if emu=$(wait_window '^ZandorEmulator' 60); then
      first=$(ls "$handover")
      [ "$(echo "$first" | wc -w)" = 1 ] || fail "not one hand-over file: $first"
      emu_pid=$(ls "$work/run/kestro" | sed -n 's/^ZandorEmulator\.\([0-9]*\)$/\1/p')
      deadline=$((SECONDS + $(limit 30)))
      while [ -z "$emu_pid" ] && [ $SECONDS -lt $deadline ]; do
        sleep 0.1; emu_pid=$(ls "$work/run/kestro" | sed -n 's/^ZandorEmulator\.\([0-9]*\)$/\1/p')
      done
      shot emulator-started
      keys "$main" ctrl+r
      # The running emulator takes the new file and deletes the first one.
      deadline=$((SECONDS + 60))
      while [ $SECONDS -lt $deadline ]; do
        now=$(ls "$handover")
        [ -n "$now" ] && [ "$now" != "$first" ] && [ "$(echo "$now" | wc -w)" = 1 ] && break
        sleep 0.1
      done
      [ "$(echo "$now" | wc -w)" = 1 ] && [ "$now" != "$first" ] || fail "no reload: $now"
      [ "$(ls "$work/run/kestro" | grep -c '^ZandorEmulator\.')" = 1 ] || fail "a second emulator started"
      shot emulator-reloaded
      # The only emulator stopped (kill -STOP): its socket still takes the initiate, nothing answers.
      # The editor waits for it no more than a moment, so a key pressed right after Ctrl+R is
      # handled at once; having no answer, it asks the stopped one to close and starts another.
      if [ -n "$emu_pid" ] && kill -STOP "$emu_pid"; then
        before=$(visible .)
        xdotool windowfocus --sync "$main"
        sleep 0.2
        started=$(date +%s%N)
        # Alt+H follows at once, and again every half second until a menu shows: a key that comes
        # while the editor writes the hand-over file (its progress box holds the keyboard) is lost,
        # and the emulator that starts meanwhile takes the keyboard as a new window does, so each
        # later Alt+H goes to the editor's window again, as a user would click it first.
        xdotool key ctrl+r alt+h
        menu=
        pressed_ms=$(($(date +%s%N) / 1000000))
        deadline=$((SECONDS + 60))
        while [ -z "$menu" ] && [ $SECONDS -lt $deadline ]; do
          for id in $(visible '^KestroEdit$'); do
            grep -qx "$id" <<<"$before" || { menu=$id; break; }
          done
          [ -n "$menu" ] && break
          sleep 0.02
          if [ $(($(date +%s%N) / 1000000 - pressed_ms)) -ge 500 ] 2>/dev/null; then
            xdotool windowfocus "$main" key alt+h
            pressed_ms=$(($(date +%s%N) / 1000000))
          fi
        done
        took=$((($(date +%s%N) - started) / 1000000))
        echo "Help menu after Run Emulator with a stopped emulator: ${took} ms (window $menu, $(window_size "$menu"))"
        if [ -n "$menu" ]; then
          shot help-menu-stopped-emulator
          import -window "$menu" "$out/help-menu.png"
          colours=$(convert "$out/help-menu.png" -format %k info: 2>/dev/null)
          [ "${colours:-0}" -gt 2 ] || fail "the Help menu shows nothing: $colours colours"
          # Waiting for the stopped emulator's answer would hold the editor for the whole 10 s; a
          # busy machine takes up to about 5 s to write the hand-over file and show the menu.
          [ "$took" -lt 9000 ] || fail "the Help menu came $took ms after Run Emulator with a stopped emulator"
          # The open menu holds the keyboard, whichever window has the focus: the emulator that
          # starts meanwhile may have taken it from the editor (press would then send nothing).
          xdotool key Escape
          wait_unmapped "$menu" 60 || fail "the Help menu stayed after Escape"
        else
          fail "no Help menu after Run Emulator with a stopped emulator"
        fi
        # No answer: a new emulator runs beside the stopped one ...
        deadline=$((SECONDS + 60))
        while [ $SECONDS -lt $deadline ]; do
          second_pid=$(ls "$work/run/kestro" | sed -n 's/^ZandorEmulator\.\([0-9]*\)$/\1/p' | grep -vx "$emu_pid" | head -1)
          [ -n "$second_pid" ] && break
          sleep 0.1
        done
        [ -n "$second_pid" ] || fail "no second emulator after Run Emulator with a stopped one"
        # ... and the stopped one, once continued, takes the close request it was sent.
        kill -CONT "$emu_pid"
        deadline=$((SECONDS + 60))
        while kill -0 "$emu_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
        kill -0 "$emu_pid" 2>/dev/null && fail "the continued emulator did not close"
        [ -n "$second_pid" ] && kill "$second_pid"
      fi
      kill "$emu_pid" 2>/dev/null
    else
      fail "no emulator window"; cat "$work/editor.log"
    fi
    quit_editor "$main"
  else
    fail "no main window for Run Emulator"
  fi
else
  echo "no emulator built: Run Emulator not tried"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
