#!/usr/bin/env bash
# A path typed into a file dialog by the GUI scripts' library (editor_gui_lib.sh) is the path the
# dialog takes, whatever its field held. The toolkit's file chooser completes a name inline once the
# folder it lies in has been read; on a busy machine that comes while the rest of the path is still
# being typed, and the field then holds more than was typed ("/tmp/tmp" completed to "/tmp/tmp.",
# the path taken "/tmp/tmp..XXXX/name"). Here the field holds other text when the path is typed:
#   - field_text reads back what the editor's Open dialog holds (a path with a space and a letter
#     beyond ASCII, byte for byte), and type_file_name types it until it does;
#   - enter_file_name into an Open dialog whose field holds a stray start ("/nowhere-") opens the
#     named configuration (the main window's title names it);
#   - save_name into the Save As dialog writes the file at the named path, not beside the proposed
#     name.
#   file_dialog_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import cmp"
. "$(dirname "$0")/editor_gui_lib.sh"

[ -x "$build/tests/kestro-primary-text" ] || { echo "no kestro-primary-text built"; exit 77; }
install_settings
mkdir -p "$work/files" "$work/saved"
name='living room é.kvf'
path=$work/files/$name
cp "$fixtures/kvf/rich_60301.kvf" "$path"
expected_windows='^KestroEdit( \[Zandor\])? - |^KestroEdit$|^Open$|^Save as$|^Saving RC device|^Loading Configuration into KestroEdit'

run_editor
main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 60) || { fail "no main window"; cat "$work/editor.log"; exit 1; }

# Ctrl+O; the field holds "/nowhere-" and then the path typed after it, as a completion that came in
# while the path was typed leaves more in the field than was typed.
press "$main" ctrl+o
if dialog=$(wait_window '^Open$' 60); then
  # The field holds the stray start and the path only once field_text reads exactly that back (a
  # letter beyond ASCII that xdotool types through a key it maps for the moment may be lost on a
  # busy machine: it is typed again).
  type_file_name "$dialog" "/nowhere-$path" || fail "the field never held /nowhere-$path"
  [ "$(field_text "$dialog")" = "/nowhere-$path" ] || fail "field_text read '$(field_text "$dialog")'"
  shot open-stray-start
  # The library's typing from the start: over a field that holds the stray start.
  xdotool key ctrl+a && xdotool type --delay 20 /nowhere-
  enter_file_name "$dialog" "$path" || fail "the Open dialog stayed"
  title="^KestroEdit \\[Zandor\\] - ${name//./\\.}\$"
  opened=$(wait_main "$title" 60) ||
    { fail "the configuration $path did not open (the main window's title: $(window_title "$main"))"; exit 1; }
  main=$opened
  wait_gone 'Loading Configuration' 60 || fail "the loading window stayed"
else
  fail "Ctrl+O showed no Open dialog"
  exit 1
fi

# File > Save Configuration As: the proposed name is typed over with a path of another folder.
target=$work/saved/copy.kvf
if menu_command "$main" alt+f a && chooser=$(wait_window '^Save as$' 60); then
  save_name "$chooser" "$target" || fail "the Save As dialog stayed"
  wait_file "$target" 60 || fail "Save As wrote nothing at $target"
  wait_title "$main" '^KestroEdit \[Zandor\] - copy\.kvf$' 60 || fail "the title does not name copy.kvf"
  wait_gone '^Saving RC device' 60 || fail "the save did not end"
  [ -e "$work/files/copy.kvf" ] && fail "Save As wrote beside the proposed name"
else
  fail "File > Save As showed no save dialog"
fi
shot done

press "$main" ctrl+q
wait_exit 60 || fail "exit status $? after Ctrl+Q"
echo "$failures failure(s)"
[ $failures -eq 0 ]
