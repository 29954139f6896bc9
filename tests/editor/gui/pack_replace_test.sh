#!/usr/bin/env bash
# File > Make .EXE file, File > Pack-and-Go and File > Save Configuration As in the running editor, driven with xdotool, never
# replace a file the user keeps without asking; every file is compared byte for byte:
#   - Make .EXE with the open configuration as the program (the file dialog's own "Replace?"
#     answered): refused with a message, the dialog stays, the configuration keeps every byte;
#   - Make .EXE with "prog" typed while prog.exe exists: the replace question; Escape and its
#     close box leave it up, No keeps prog.exe and the dialog, Yes writes the program there;
#   - Make .EXE of a configuration cut short: refused with a warning, no program written;
#   - Pack-and-Go onto an existing program with "Save KVF-file" beside an unrelated configuration of
#     the same name: a question for each; any No keeps both files and the dialog, two Yes replace
#     both.
#   - File > Save Configuration As with "other" typed beside an unrelated other.kvf (the file dialog
#     saw only "other" and asked nothing): the replace question; No keeps other.kvf and goes back to
#     the file dialog, Yes saves the configuration there.
# Screenshots (ImageMagick) are kept in the output folder.
#   pack_replace_test.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display, or when Download is not built.
set -uo pipefail

build=$1
out=$2
source_dir=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

# The editor in a folder of its own with the Download program beside it (both commands copy it).
editor_beside_download
mkdir -p "$work/files" "$work/dist"

files=$work/files
dist=$work/dist
golden=$source_dir/tests/fixtures/kvf/rich_60301.kvf
cp "$golden" "$files/conf.kvf"
printf 'MZ the program the user keeps' >"$files/prog.exe"
cp "$files/prog.exe" "$work/prog.before"
# A second name beginning "prog" keeps the file dialog from completing a typed "prog" to "prog.exe"
# itself (it does so once it has read the folder, which a busy machine may finish before Return).
# A folder, which the dialog lists whatever its file type filter.
mkdir "$files/progress"
printf 'MZ another program' >"$dist/keep.exe"
cp "$source_dir/tests/fixtures/kvf/rich_60001.kvf" "$dist/conf.kvf"  # an unrelated configuration
cp "$dist/keep.exe" "$work/keep.before"
cp "$dist/conf.kvf" "$work/conf.before"

install_settings

# Presses "Make .EXE" (the dialog's focus is on it) and enters $1 in the save dialog.
make_exe() {
  xdotool windowfocus --sync "$make_dialog" 2>/dev/null; sleep 0.2
  xdotool key space
  local chooser
  chooser=$(wait_window '^Save Kestro \.KVF-file as \.EXE-file$' 60) || return 1
  save_name "$chooser" "$1"
}
# True when file $1 is the Download program with configuration $2 packed behind it.
is_program_of() {
  local p l
  p=$(stat -c %s "$download")
  l=$(stat -c %s "$2")
  cmp -s -n "$p" "$download" "$1" && cmp -s -i "$p:0" -n "$l" "$1" "$2" && [ "$(tail -c 8 "$1")" = '!DW_EXE!' ]
}

run_editor "$files/conf.kvf"
main=$(wait_main '^KestroEdit \[Zandor\] - conf.kvf$' 60) || { fail "no main window"; exit 1; }

# ---- Make .EXE: File menu, its seventh entry (it has no key of its own) ----
# Opens the Make .EXE dialog, types $1 into its configuration field (where it opens with the focus)
# and moves on to its "Make .EXE" button; the dialog's id in make_dialog. False when none comes.
open_make_exe() {
  local before
  before=$(visible .)
  xdotool windowfocus --sync "$main"
  xdotool key alt+f
  wait_new_window "$before" "the File menu" >/dev/null || fail "the File menu did not open"
  for _ in 1 2 3 4 5 6; do xdotool key Down; sleep 0.1; done
  xdotool key Return
  make_dialog=$(wait_window '^Make \.EXE file$' 60) || return 1
  xdotool windowfocus --sync "$make_dialog"; sleep 0.2
  xdotool type --delay 10 "$1"
  xdotool key shift+Tab shift+Tab  # past Cancel to "Make .EXE"
}
if open_make_exe "$files/conf.kvf"; then

  # The open configuration (the very file it packs) as the program: refused, nothing written.
  if make_exe "$files/conf.kvf" && box=$(wait_box); then
    sleep 0.3; shot make-exe-over-configuration
    cmp -s "$golden" "$files/conf.kvf" || fail "Make .EXE wrote over the configuration it packs"
    visible '^Make \.EXE file$' >/dev/null || fail "the Make .EXE dialog went"
    answer "$box" Return
  else
    fail "Make .EXE over the configuration: no message"
  fi
  [ "$(window_title "$main")" = "KestroEdit [Zandor] - conf.kvf" ] || fail "the title reads $(window_title "$main")"

  # "prog" while prog.exe exists: the question has Yes and No only, so Escape and its close box
  # (WM_DELETE_WINDOW, as a window manager sends it) leave it up; No keeps prog.exe and the dialog.
  for way in Escape close; do
    if make_exe "$files/prog" && box=$(wait_box); then
      sleep 0.3; shot "make-exe-replace-question-$way"
      if [ "$way" = Escape ]; then
        press "$box" Escape
      else
        "$build/tests/kestro-close-window" "$box" || fail "the question takes no close"
      fi
      cmp -s "$work/prog.before" "$files/prog.exe" || fail "$way replaced prog.exe"
      # No reaches the question after what came before it, so only a question that stayed takes it.
      answer "$box" alt+n || fail "the replace question went after $way"
      cmp -s "$work/prog.before" "$files/prog.exe" || fail "prog.exe was replaced without a Yes ($way)"
      [ ! -e "$files/prog" ] || fail "a file 'prog' was written"
      visible '^Make \.EXE file$' >/dev/null || fail "the Make .EXE dialog went after $way and No"
    else
      fail "Make .EXE onto prog.exe: no question"
    fi
  done
  # ... and Yes writes the program there.
  if make_exe "$files/prog" && box=$(wait_box); then
    answer "$box" alt+y
    if done_box=$(wait_box); then
      done_size=$(window_size "$done_box")
      answer "$done_box" Return
    else
      fail "no message after Make .EXE"
    fi
    wait_program "$files/prog.exe"
    is_program_of "$files/prog.exe" "$files/conf.kvf" || fail "prog.exe is not the program of conf.kvf"
  else
    fail "Make .EXE onto prog.exe: no question the second time"
  fi
  cmp -s "$golden" "$files/conf.kvf" || fail "the configuration changed"
  press "$make_dialog" Escape
  wait_gone '^Make \.EXE file$' 60 || fail "the Make .EXE dialog stayed"
else
  fail "no Make .EXE dialog"
fi

# A copy of the configuration cut short (as a full stick leaves it), which the program's Download
# would refuse: a warning instead of the one-line success message, taller than it (the file and what
# is wrong with it; PackWorld.MakeExePacksOnlyAConfigurationTheDownloadTakes reads the words), and
# no program; the dialog stays.
head -c 1000 "$golden" >"$files/trunc.kvf"
if open_make_exe "$files/trunc.kvf"; then
  if make_exe "$files/trunc.exe" && box=$(wait_box); then
    sleep 0.3; shot make-exe-cut-short
    size=$(window_size "$box")
    [ -n "${done_size:-}" ] && [ "${size#*x}" -gt "${done_size#*x}" ] ||
      fail "Make .EXE of a configuration cut short: a $size box, the success message's is ${done_size:-unknown}"
    answer "$box" Return
    visible '^Make \.EXE file$' >/dev/null || fail "the Make .EXE dialog went after the refusal"
  else
    fail "Make .EXE of a configuration cut short: no message"
  fi
  [ ! -e "$files/trunc.exe" ] || fail "Make .EXE made a program of a configuration cut short"
  [ "$(stat -c %s "$files/trunc.kvf")" = 1000 ] || fail "the configuration cut short changed"
  press "$make_dialog" Escape
  wait_gone '^Make \.EXE file$' 60 || fail "the Make .EXE dialog stayed"
else
  fail "no Make .EXE dialog for the configuration cut short"
fi

# ---- Pack-and-Go onto keep.exe, "Save KVF-file" beside an unrelated conf.kvf ----
# Confirms the Pack-and-Go dialog (the path field has the focus) and answers the questions that
# come with the keys given, one each; false when a question is missing.
pack_answers() {
  local key box
  xdotool windowfocus --sync "$pack" 2>/dev/null; sleep 0.2
  xdotool key Return
  for key in "$@"; do
    box=$(wait_box) || return 1
    shot "pack-question-$key"
    answer "$box" "$key"
  done
}
unchanged() {
  cmp -s "$work/keep.before" "$dist/keep.exe" || fail "$1: keep.exe was replaced"
  cmp -s "$work/conf.before" "$dist/conf.kvf" || fail "$1: the other conf.kvf was replaced"
  visible '^Pack-and-Go\.\.\.$' >/dev/null || fail "$1: the Pack-and-Go dialog went"
}
menu_command "$main" alt+f g || fail "the File menu did not open"
if pack=$(wait_window '^Pack-and-Go\.\.\.$' 60); then
  xdotool windowfocus --sync "$pack"; sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 10 "$dist/keep.exe"
  xdotool key shift+Tab shift+Tab shift+Tab space  # past Save and Cancel: "Save KVF-file" ticked
  sleep 0.2; shot pack-and-go-filled
  xdotool key shift+Tab  # back on the configuration name
  pack_answers alt+n || fail "no question before replacing keep.exe"
  unchanged "No to the program"
  pack_answers alt+y alt+n || fail "no question before replacing the other conf.kvf"
  unchanged "No to the configuration"
  if pack_answers alt+y alt+y; then
    wait_gone '^Pack-and-Go\.\.\.$' 60 || fail "the Pack-and-Go dialog stayed after two Yes"
    wait_program "$dist/keep.exe"
    is_program_of "$dist/keep.exe" "$dist/conf.kvf" || fail "keep.exe is not the program of the saved conf.kvf"
    cmp -s "$work/conf.before" "$dist/conf.kvf" && fail "the configuration was not saved over the other one"
  else
    fail "no questions the third time"
  fi
else
  fail "no Pack-and-Go dialog"
fi
kill "$pid"; wait "$pid" 2>/dev/null; pid=

# ---- Save Configuration As "other" beside an unrelated other.kvf, in a folder of its own ----
saves=$work/saves
mkdir -p "$saves"
cp "$golden" "$saves/mine.kvf"
cp "$source_dir/tests/fixtures/kvf/rich_60001.kvf" "$saves/other.kvf"
cp "$saves/other.kvf" "$work/other.before"
# A second name beginning "other" keeps the file dialog from completing the typed name itself.
: >"$saves/otherwise.kvf"
# Opens File > Save Configuration As and enters $1 there (the field cleared first).
save_as() {
  local chooser
  menu_command "$main" alt+f a || return 1
  chooser=$(wait_window '^Save as$' 60) || return 1
  save_name "$chooser" "$1"
}
run_editor "$saves/mine.kvf"
if main=$(wait_main '^KestroEdit \[Zandor\] - mine.kvf$' 60); then
  # No: other.kvf keeps every byte and the file dialog comes back.
  if save_as other && box=$(wait_box); then
    sleep 0.3; shot save-as-replace-question
    answer "$box" alt+n
    if chooser=$(wait_window '^Save as$' 60); then
      press "$chooser" Escape
      wait_unmapped "$chooser" 60 || fail "the Save As dialog stayed after Escape"
    else
      fail "the Save As dialog did not come back after No"
    fi
  else
    fail "Save As onto other.kvf: no question"
  fi
  cmp -s "$work/other.before" "$saves/other.kvf" || fail "Save As replaced other.kvf without a Yes"
  [ ! -e "$saves/other" ] || fail "a file 'other' was written"
  [ "$(window_title "$main")" = "KestroEdit [Zandor] - mine.kvf" ] || fail "after No the title reads $(window_title "$main")"
  # Yes: other.kvf is now this colour configuration (the header by hand: "KVF" and 0 at offset 32,
  # format id 0x60301 at 36, the size S at 40 followed by the two CRC bytes).
  if save_as other && box=$(wait_box); then
    answer "$box" alt+y
    wait_title "$main" '^KestroEdit \[Zandor\] - other\.kvf$' 60 || fail "the title did not name other.kvf"
    [ "$(od -An -tx1 -j 32 -N8 "$saves/other.kvf" | tr -d ' ')" = 4b56460000060301 ] ||
      fail "other.kvf has no colour KVF header: $(od -An -tx1 -j 32 -N8 "$saves/other.kvf")"
    [ $(($(word_at "$saves/other.kvf" 40) + 2)) = "$(stat -c %s "$saves/other.kvf")" ] ||
      fail "other.kvf: size word $(word_at "$saves/other.kvf" 40), file $(stat -c %s "$saves/other.kvf") bytes"
  else
    fail "Save As onto other.kvf: no question the second time"
  fi
  cmp -s "$golden" "$saves/mine.kvf" || fail "mine.kvf changed"
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "no main window for mine.kvf"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
