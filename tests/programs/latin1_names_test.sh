#!/usr/bin/env bash
# A configuration named on the command line by a name in Latin-1 bytes (x_<e9>t<e9>.kvf, not UTF-8),
# under LC_ALL=C and under LC_ALL=C.UTF-8 (where the toolkit cannot take the name as text), in each
# program that takes one:
#   - KestroEdit FILE: the title names the file, and no output says that it "will be ignored"; one edit (the macro group renamed with F2) and
#     Ctrl+S write that file (its macro group is then "Carried", read by the record reader);
#   - KestroEdit -d FILE: the simulated remote receives that file (the same bytes but the date of
#     writing and the checksum);
#   - KestroEmulator FILE and KestroEmulatorGrey FILE: a device copied with the mode menu's ADD, and
#     the save at the end writes that file (emulator_add_step, on an X display of its own).
# Driven with xdotool on an X display of its own.
#   latin1_names_test.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR [LOCALE]   (one locale, or both)
# Exits 77 (skipped) without xdotool, ImageMagick or a display, or when an emulator is not built.
set -uo pipefail

KESTRO_GUI_TOOLS="xdotool xprop import cmp"
. "$(dirname "$0")/programs_lib.sh"
need_built tests/programs/emulator_add_step tests/programs/emulator_add_step_grey
groups_tool=$build/tests/programs/kvf_groups
# The editor in a prefix beside the family templates (no macro-template warning at the start).
make_editor_prefix
editor=$prefix/bin/KestroEdit
install_settings
name=$'x_\xe9t\xe9'
# The editor's main window, once its title (the toolkit's UTF-8 name, which holds the name's bytes in
# a form of its own) reads "KestroEdit [Zandor] - x_?t?.kvf"; its id in $main. The title is read
# with xprop: a search by name does not match a title with such characters.
wait_latin1_main() {
  local deadline=$((SECONDS + $(limit 60))) w
  while [ $SECONDS -lt $deadline ]; do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      if xprop -id "$w" _NET_WM_NAME 2>/dev/null | grep -q '= "KestroEdit \[Zandor\] - x_..*t..*\.kvf"$'; then
        main=$w
        return 0
      fi
    done
    sleep 0.2
  done
  gave_up "$(limit 60)" "the editor's title naming x_?t?.kvf"
  return 1
}

locales=(C C.UTF-8)
[ -n "${4:-}" ] && locales=("$4")
for locale in "${locales[@]}"; do
  folder=$work/files/$locale
  mkdir -p "$folder"

  # The editor: the title, one edit and the save.
  file=$folder/$name.kvf
  cp "$source_dir/tests/fixtures/kvf/rich_60301.kvf" "$file"
  want_groups=$("$groups_tool" 3 "$file" | sed 's/^macro Macros\//macro Carried\//')
  LC_ALL=$locale start_in "$file"
  if wait_latin1_main; then
    # The tree's roots: Home, DEVICES, MACRO GROUPS; the last one opened, its first child chosen.
    xdotool mousemove 100 500 click 1
    press "$main" End; xdotool key KP_Multiply Down F2
    if dialog=$(wait_window '^Rename macro group$' 60); then
      press "$dialog" ctrl+a
      xdotool type --delay 20 Carried
      xdotool key Return
      wait_gone '^Rename macro group$' 60 || fail "$locale: the rename dialog stayed"
      deadline=$((SECONDS + $(limit 60)))
      until xprop -id "$main" _NET_WM_NAME 2>/dev/null | grep -q '\[modified\]"$'; do
        [ $SECONDS -lt $deadline ] || { fail "$locale: the rename did not mark the configuration modified"; break; }
        sleep 0.2
      done
      stamp=$(file_stamp "$file")
      press "$main" ctrl+s
      wait_saved "$file" "$stamp" 60 || fail "$locale: Ctrl+S did not write $file"
      got=$("$groups_tool" 3 "$file" 2>&1)
      [ "$got" = "$want_groups" ] || fail "$locale: the saved file holds '$got', not '$want_groups'"
    else
      shot "no-rename-$locale"; fail "$locale: F2 opened no rename dialog"
    fi
    quit_editor "$main"
    # The toolkit is not told of the name it could not take as text, so it says nothing about it.
    grep -F "will be ignored" "$work/editor.log" && fail "$locale: the editor's output says the name will be ignored"
  else
    shot "not-opened-$locale"
    fail "$locale: KestroEdit did not open the file"
    cat "$work/editor.log"
    [ -n "$pid" ] && { kill "$pid"; wait "$pid" 2>/dev/null; pid=; }
  fi

  # KestroEdit -d: the remote receives the file.
  received=$work/files/received-$locale.kvf
  start_sim --caps 0x60301,0x60301 --capable 0x20001 --save "$received"
  LC_ALL=$locale download_mode "$file"
  if wait_file "$received" 60; then
    same_but_stamp "$received" "$file" || fail "$locale: -d sent other bytes than the file's"
  else
    fail "$locale: KestroEdit -d sent nothing"; cat "$work/editor.log"
  fi
  stop_sim

  # Each emulator: ADD, and the save at the end.
  for row in rich_60301.kvf:emulator_add_step rich_60001.kvf:emulator_add_step_grey; do
    fixture=${row%%:*}
    step=${row#*:}
    mkdir -p "$folder/$step"
    file=$folder/$step/$name.kvf
    cp "$source_dir/tests/fixtures/kvf/$fixture" "$file"
    "$build/tests/programs/$step" unlock "$file" || fail "$locale $step: the system flags were not cleared"
    stamp=$(file_stamp "$file")
    LC_ALL=$locale "$build/tests/programs/$step" add "$file" >"$out/$step-$locale.log" 2>&1 ||
      fail "$locale $step: the emulator's ADD failed (see $step-$locale.log)"
    grep -F "will be ignored" "$out/$step-$locale.log" && fail "$locale $step: the output says the name will be ignored"
    [ "$(file_stamp "$file")" != "$stamp" ] || fail "$locale $step: the emulator did not save $file"
  done
done

end_test
