#!/usr/bin/env bash
# A configuration carried through the programs as a user carries it, for each family the emulators
# read (colour 0x60301, grey 0x60001), its mode menu not locked: opened in the editor by name and
# edited there with X input (its macro group renamed) and saved; opened in its emulator (KestroEmulator,
# KestroEmulatorGrey), its TV copied there with ADD by taps on the LCD and saved at the end; opened in
# the editor and saved, and opened and saved again; sent with "KestroEdit -d" to the simulated
# remote of its model (the grey one to a colour remote as well, as a user with both models does, where
# its looks must take the colour cube's greys);
# fetched back with Tools > Upload from RC device and saved; packed with File > Pack-and-Go, and the
# packed program sends it to a fresh remote; the emulator's save (the word at 16 is 0) packed with
# File > Make .EXE file and sent by that program. At each stage the file is read whole by the editor's
# record reader (kvf_groups) and keeps the edits (after the emulator both); the stages that write the
# same configuration again are byte-equal to the one before apart from the date of writing and the
# checksum. Driven with xdotool on X displays of their own (the emulator's step has one of its own).
#   carried_across_test.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR [FAMILY]
# With FAMILY (Zandor or Velmar) only that family's configuration is carried.
# Exits 77 (skipped) without xdotool, ImageMagick or a display, or when Download is not built.
set -uo pipefail

KESTRO_GUI_TOOLS="xdotool import cmp"
. "$(dirname "$0")/programs_lib.sh"
need_built downloader/Download tests/programs/emulator_add_step tests/programs/emulator_add_step_grey
groups_tool=$build/tests/programs/kvf_groups
elements_tool=$build/tests/editordoc/kvf_elements
only=${4:-}
install_settings

# check_groups STAGE ROW FILE: the file is read whole by the record reader for the model of ROW, and
# its groups are those of $want_groups (the fixture's with the edits made so far).
check_groups() {
  local got
  if ! got=$("$groups_tool" "$2" "$3" 2>&1); then
    fail "$1: the record reader refuses the file: $got"
    cp "$3" "$out/" 2>/dev/null
    return 1
  fi
  [ "$got" = "$want_groups" ] || { fail "$1: the groups are '$got', expected '$want_groups'"; cp "$3" "$out/"; return 1; }
}
# edit_in_editor FILE TITLE: the macro group renamed to "Carried" with F2 in the tree, and saved.
edit_in_editor() {
  local main dialog stamp
  open_in "$1" "$2" || return 1
  # The tree's roots: Home, DEVICES, MACRO GROUPS; the last one opened, its first child chosen.
  xdotool mousemove 100 500 click 1
  press "$main" End; xdotool key KP_Multiply Down F2
  if dialog=$(wait_window '^Rename macro group$' 60); then
    press "$dialog" ctrl+a
    xdotool type --delay 20 Carried
    xdotool key Return
    wait_gone '^Rename macro group$' 60 || fail "the rename dialog stayed"
    wait_title "$main" '\[modified\]$' 60 || fail "the rename did not mark the configuration modified"
    stamp=$(file_stamp "$1")
    press "$main" ctrl+s
    wait_saved "$1" "$stamp" 60 || fail "the renamed configuration was not saved"
  else
    shot "no-rename-$(date +%s)"; fail "F2 opened no rename dialog"
  fi
  quit_editor "$main"
}
# make_exe FILE TITLE PROGRAM: File > Make .EXE file (the File menu's seventh entry) in the editor
# opened on FILE, packing FILE into PROGRAM; false unless the editor said it made it.
make_exe() {
  local file=$1 title=$2 program=$3 main dialog chooser box editor=$editor download
  rm -f "$program"
  if [ -x "$work/app/KestroEdit" ]; then editor=$work/app/KestroEdit; else editor_beside_download; fi
  open_in "$file" "$title" || return 1
  menu_command "$main" alt+f "Down Down Down Down Down Down Return" || fail "the File menu did not open"
  if dialog=$(wait_window '^Make \.EXE file$' 60); then
    xdotool windowfocus --sync "$dialog"; sleep 0.2
    xdotool type --delay 10 "$file"
    xdotool key shift+Tab shift+Tab space  # past Cancel to "Make .EXE"
    if chooser=$(wait_window '^Save Kestro \.KVF-file as \.EXE-file$' 60) && save_name "$chooser" "${program%.exe}" &&
       box=$(wait_box); then
      shot "make-exe-$(basename "$program" .exe)"
      answer "$box" Return
    else
      fail "Make .EXE of $file: no program chosen or no message"
    fi
    press "$dialog" Escape
    wait_gone '^Make \.EXE file$' 60 || fail "the Make .EXE dialog stayed"
  else
    fail "no Make .EXE dialog"
  fi
  quit_editor "$main"
  [ "$(tail -c 8 "$program" 2>/dev/null)" = '!DW_EXE!' ] || { fail "Make .EXE wrote no program $program"; return 1; }
  chmod u+x "$program"
}

# family:fixture:format:model row of the record reader:the emulator's ADD step
for family in Zandor:rich_60301.kvf:0x60301:3:emulator_add_step Velmar:rich_60001.kvf:0x60001:2:emulator_add_step_grey; do
  IFS=: read -r name fixture format row step <<<"$family"
  [ -z "$only" ] || [ "$only" = "$name" ] || continue
  uploaded=
  base=${fixture%.kvf}
  file=$work/files/$base.kvf
  cp "$source_dir/tests/fixtures/kvf/$fixture" "$file"
  # The fixture's system flags lock the remote's mode menu (and start it in the home section): with
  # flags 0 the emulator's ADD is open and the remote starts in the device section.
  "$build/tests/programs/$step" unlock "$file" || fail "$fixture: its system flags were not cleared"
  title="^KestroEdit \\[$name\\] - $base\\.kvf\$"
  fixture_groups=$("$groups_tool" "$row" "$file")
  want_groups=$(sed 's/^macro Macros\//macro Carried\//' <<<"$fixture_groups")
  grep -q '^macro Carried/' <<<"$want_groups" || fail "$fixture: no macro group Macros to rename"

  # The editor: edited by X input and saved.
  edit_in_editor "$file" "$title"
  check_groups "$name: edited in the editor" "$row" "$file"
  # Its emulator: the TV (one panel) copied with its codes as "TV2" behind it, saved at the end.
  want_groups=$(sed 's/^macro Macros\//macro Carried\//; /^device TV\/1$/a device TV2/1' <<<"$fixture_groups")
  grep -q '^device TV2/1$' <<<"$want_groups" || fail "$fixture: no device TV of one panel to copy"
  stamp=$(file_stamp "$file")
  "$build/tests/programs/$step" add "$file" >"$out/$step.log" 2>&1 || fail "$name: the emulator's ADD failed (see $step.log)"
  [ "$(file_stamp "$file")" != "$stamp" ] || fail "$name: the emulator did not save the configuration"
  check_groups "$name: edited on its emulator" "$row" "$file"
  # The emulator's save as the firmware writes it (the word at 16 is 0, the size at 40), packed with
  # Make .EXE: the packed program sends it to a fresh remote as it is.
  emulated=$work/files/$base-emulator.kvf
  cp "$file" "$emulated"
  [ "$(word_at "$emulated" 16)" = 0 ] && [ "$(header_length "$emulated")" = "$(stat -c %s "$emulated")" ] ||
    fail "$name: the emulator's save has words $(word_at "$emulated" 16) and $(word_at "$emulated" 40) at 16 and 40"
  program=$work/files/$base-emulator.exe
  if make_exe "$emulated" "^KestroEdit \\[$name\\] - $base-emulator\\.kvf\$" "$program"; then
    made=$work/files/$base-emulator-remote.kvf
    start_sim --caps "$format,$format" --capable 0x20001 --save "$made"
    run_packed "$program"
    if wait_file "$made" 60; then
      cmp -s "$made" "$emulated" || fail "$name: the emulator's save sent by its packed program: other bytes"
    else
      fail "$name: the packed program of the emulator's save sent nothing"
    fi
  fi
  # The editor again: opened and saved; opened and saved again.
  save_again "$file" "$title"
  check_groups "$name: saved in the editor after the emulator" "$row" "$file"
  cp "$file" "$work/files/$base-edited.kvf"
  save_again "$file" "$title"
  check_groups "$name: saved again" "$row" "$file"
  same_but_stamp "$file" "$work/files/$base-edited.kvf" || fail "$name: saved again: other bytes"

  # "KestroEdit -d" to a remote of the configuration's model, and back by the editor's upload.
  got=$work/files/$base-remote.kvf
  start_sim --caps "$format,$format" --capable 0x20001 --save "$got"
  download_mode "$file"
  if wait_file "$got" 60; then
    check_groups "$name: in its remote" "$row" "$got"
    same_but_stamp "$got" "$file" || fail "$name: in its remote: other bytes"
    uploaded=$work/files/$base-uploaded.kvf
    upload_and_save "$uploaded" "$name" && {
      check_groups "$name: uploaded" "$row" "$uploaded"
      same_but_stamp "$uploaded" "$got" || fail "$name: uploaded: other bytes"
    }
  else
    fail "$name: its remote kept nothing"
  fi
  # The grey configuration to a colour remote too: converted, read as a colour configuration.
  if [ "$format" = 0x60001 ]; then
    colour=$work/files/$base-colour-remote.kvf
    start_sim --caps 0x60301,0x60301 --capable 0x20001 --save "$colour"
    download_mode "$file"
    if wait_file "$colour" 60; then
      check_groups "$name: in a colour remote" 3 "$colour"
      # The grey looks become the colour cube's greys: the buttons and frames (the copied device's
      # too) look as the hand-worked reading of the fixture on a colour remote says.
      looks=$("$elements_tool" "$colour" 2>&1 | grep -E '^(button|frame) ' | sort -u)
      worked=$(grep -E '^(button|frame) ' "$source_dir/tests/fixtures/editordoc/rich_60001_on_colour.txt" | sort -u)
      if [ "$looks" != "$worked" ]; then
        fail "$name: in a colour remote: other looks than worked out by hand"
        diff <(echo "$worked") <(echo "$looks"); cp "$colour" "$out/"
      fi
    else
      fail "$name: the colour remote kept nothing"
    fi
  fi

  # Pack-and-Go of the uploaded configuration; the packed program sends it to a fresh remote.
  if [ -f "${uploaded:-}" ]; then
    program=$work/files/$base-packed.exe
    if pack_and_go "$uploaded" "^KestroEdit \\[$name\\] - $(basename "$uploaded" .kvf)\\.kvf\$" "$program"; then
      packed=$work/files/$base-packed-remote.kvf
      start_sim --caps "$format,$format" --capable 0x20001 --save "$packed"
      run_packed "$program"
      if wait_file "$packed" 60; then
        check_groups "$name: by the packed program" "$row" "$packed"
        same_but_stamp "$packed" "$uploaded" || fail "$name: by the packed program: other bytes"
      else
        fail "$name: the packed program's remote kept nothing"
      fi
    fi
  fi
  stop_sim
done

end_test
