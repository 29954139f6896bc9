#!/usr/bin/env bash
# A picture's Save never writes over the open configuration, in the running editor driven with
# xdotool on an X display of its own. rich_60301.kvf opened as f.kvf; panel "home", frame Grp,
# Properties (Insert), the Icons page (Ctrl+Page Down); a right click on the icon, Load, and the
# 240 x 50 picture ok240x50.bmp; a right click again, Save:
#   - f.kvf's own path typed (the file dialog's own "Replace?" answered Replace): a box says the
#     picture cannot replace the open configuration file (its text read through
#     libkestro-label-log), and after OK the file dialog comes back; Escape leaves it. f.kvf keeps
#     every byte;
#   - pic.bmp in the same folder: written, a Windows bitmap ("BM").
#   picture_save_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, the label log or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert cmp"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
# shot_changed, open_home_panel
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"
labels_so=$build/tests/libkestro-label-log.so
[ -f "$labels_so" ] || { echo "no label log built"; exit 77; }

install_settings
export KESTRO_LABEL_LOG=$work/labels.log
# The sanitizer runtime lets the label log come first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
mkdir -p "$work/files"
file=$work/files/f.kvf
cp "$fixtures/kvf/rich_60301.kvf" "$file"
LD_PRELOAD=$labels_so run_editor "$file"
main=$(wait_main '^KestroEdit \[Zandor\] - f\.kvf$' 60) ||
  { shot nomain; cat "$work/editor.log"; fail "no main window"; echo "0 passed, 1 failed"; exit 1; }

# The box's text as the label log has it, blanks and line breaks left out (the box breaks its lines
# at blanks).
box_text() { tr -d ' \n' <"$KESTRO_LABEL_LOG" | sed 's/\\n//g'; }
refusal='The picture cannot replace the open configuration file. Please, choose another file name.'

# Right-clicks the sheet's icon and chooses the context menu's entry $1 (1 Load, 2 Delete, 3 Save);
# waits for the file dialog titled like $2 and prints its id.
icon_command() {
  local keys= i
  for ((i = 0; i < $1; i++)); do keys="$keys Down"; done
  context_command $((sx + 240)) $((sy + 320)) "$keys Return" || return 1
  wait_window "$2" 60
}

if open_home_panel home-opened 0 KP_Add; then
  # Grp: 0,100 and 100 x 50 on the panel; a click on its body (not on Vol+) selects it.
  xdotool mousemove $((cx + 60)) $((cy + 135)) click 1
  shot_changed grp-selected 10 home-opened || fail "the click did not select Grp"
  press "$main" Insert
  if sheet=$(wait_window '^Frame Properties - Grp$' 60); then
    read -r sx sy _ _ <<<"$(geometry "$sheet")"
    shot sheet
    xdotool windowfocus --sync "$sheet" 2>/dev/null && xdotool key ctrl+Page_Down
    shot_changed icons-page 10 sheet || fail "Ctrl+Page Down did not show the Icons page"
    # Load: the editor's own file dialog with a preview; its name field takes the picture's path.
    if open=$(icon_command 1 '^Open$'); then
      read -r ox oy _ _ <<<"$(geometry "$open")"
      xdotool mousemove $((ox + 200)) $((oy + 255)) click 1
      enter_file_name "$open" "$fixtures/images/ok240x50.bmp" || fail "the Open dialog did not take the picture"
      shot_changed icon-loaded 10 icons-page || fail "the icon shows no picture"
    else
      fail "Load opened no file dialog"
    fi
    # Save onto the open configuration's own file: refused, and the dialog comes back.
    if save=$(icon_command 3 '^Select a file$'); then
      : >"$KESTRO_LABEL_LOG"
      save_name "$save" "$file" || fail "the save dialog did not take f.kvf"
      if box=$(wait_box); then
        shot refusal
        [ "$(box_text)" = "$(tr -d ' ' <<<"$refusal")" ] || fail "the box reads '$(cat "$KESTRO_LABEL_LOG")', not the refusal"
        answer "$box" Return || fail "the box stayed after Return"
        if save=$(wait_window '^Select a file$' 60); then
          shot dialog-back
          press "$save" Escape
          wait_gone '^Select a file$' 60 || fail "the save dialog stayed after Escape"
        else
          fail "the save dialog did not come back after the refusal"
        fi
      else
        fail "no refusal after a save onto the open configuration's file"
      fi
    else
      fail "Save opened no file dialog"
    fi
    cmp -s "$fixtures/kvf/rich_60301.kvf" "$file" ||
      fail "the picture was written over the open configuration (f.kvf is $(stat -c %s "$file") bytes)"
    # Another name: written.
    if save=$(icon_command 3 '^Select a file$'); then
      save_name "$save" "$work/files/pic.bmp" || fail "the save dialog did not take pic.bmp"
      wait_file "$work/files/pic.bmp" 60 || fail "pic.bmp was not written"
      [ "$(head -c 2 "$work/files/pic.bmp")" = BM ] || fail "pic.bmp is no Windows bitmap"
    else
      fail "the second Save opened no file dialog"
    fi
    press "$sheet" Escape
    wait_gone '^Frame Properties - Grp$' 60 || fail "the sheet stayed after Escape"
  else
    fail "Insert opened no sheet for Grp"
  fi
fi

alive "at the end"
echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
