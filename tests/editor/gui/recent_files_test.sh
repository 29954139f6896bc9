#!/usr/bin/env bash
# File > Recent Files in the running editor, driven with xdotool on an X display of its own:
#   - "KestroEdit e3/plain.kvf" started in folder a (a relative name), then File > Exit: the recent-file
#     list holds the file by its absolute name, a/e3/plain.kvf;
#   - the editor started without a file in folder b, which holds an e3/plain.kvf of its own (a Velmar
#     file): File > Recent Files > 1 opens a/e3/plain.kvf (the Zandor title, no conversion question),
#     and its tree is whole: Home expands to its panels, DEVICES to its device (rows counted on
#     the screenshot's pixels); Ctrl+S writes a/e3/plain.kvf and leaves b's file as it was;
#   - started in b with other.kvf (a configuration with content): File > Recent Files > 2, the merge
#     question answered Replace: the title names plain.kvf and the tree is whole again.
# The fixture rich_60301.kvf has the home panels "home" and "more" (hidden), the device "TV" and the
# macro group "Macros": collapsed, the tree shows Home, DEVICES and MACRO GROUPS; with Home expanded
# six rows (System Properties and the two panels under it); with DEVICES expanded too, seven.
# Screenshots (ImageMagick) are kept in the output folder.
#   recent_files_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert cmp"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

install_settings
mkdir -p "$work/a/e3" "$work/b/e3"
cp "$fixtures/kvf/rich_60301.kvf" "$work/a/e3/plain.kvf"
cp "$fixtures/kvf/rich_60001.kvf" "$work/b/e3/plain.kvf"
cp "$fixtures/kvf/rich_60301.kvf" "$work/b/other.kvf"
cp "$work/b/e3/plain.kvf" "$work/b-plain.before"
title='^KestroEdit \[Zandor\] - plain\.kvf$'

# The editor started in folder $1 with the arguments after it.
run_in() {
  local folder=$1
  shift
  (cd "$folder" && XDG_CONFIG_HOME=$cfg exec "$editor" "$@") >"$work/editor.log" 2>&1 &
  pid=$!
}
# The tree's rows (as the tree scripts count them) and the number of rows that show an item in
# screenshot $1: a row shows one when its band has more than 30 pixels that are not white.
row() { echo $((104 + 22 * $1 + $1 / 2)); }
rows_shown() {
  local n count=0 dark
  for n in 0 1 2 3 4 5 6 7 8; do
    dark=$(convert "$out/$1.png" -crop "170x14+20+$(($(row "$n") - 7))" +repage -colorspace gray -threshold 90% \
      -negate -format "%[fx:int(mean*w*h+0.5)]" info:)
    [ "$dark" -gt 30 ] && count=$((count + 1))
  done
  echo "$count"
}
# Screenshots $1 until the tree shows $2 rows; false (and the last count in $shown) when it never does.
wait_rows() {
  local deadline=$((SECONDS + $(limit 10)))
  while :; do
    shot "$1"
    shown=$(rows_shown "$1")
    [ "$shown" = "$2" ] && return 0
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
# The tree of the configuration in main window $1 is whole; $2 names the case. The first key
# selects Home, the tree's first item (a click in the tree's empty part gives it the keyboard).
check_tree() {
  xdotool mousemove 100 600 click 1
  press "$1" Home
  wait_rows "$2-collapsed" 3 || fail "$2: the tree shows $shown rows, not Home, DEVICES and MACRO GROUPS"
  xdotool key KP_Add
  wait_rows "$2-home" 6 || fail "$2: Home expanded shows $shown rows, not Home, its three items, DEVICES, MACRO GROUPS"
  xdotool key Down Down Down Down KP_Add
  wait_rows "$2-devices" 7 || fail "$2: DEVICES expanded shows $shown rows, not the six and its device TV"
}
# File > Recent Files > entry $2 in main window $1: the File menu, then its submenu.
recent_file() {
  local before menu submenu
  before=$(visible .)
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key alt+f
  menu=$(wait_new_window "$before" "the File menu") || return 1
  before=$(visible .)
  xdotool key f
  submenu=$(wait_new_window "$before" "the Recent Files menu") || return 1
  shot "recent-files-$2"
  xdotool key "$2"
  wait_unmapped "$submenu" 60 && wait_unmapped "$menu" 60
}
# Ends the editor of main window $1 with Ctrl+Q.
quit() {
  press "$1" ctrl+q
  wait_exit 60 || fail "exit status $? after Ctrl+Q"
}

# 1. A relative name on the command line; the list takes the absolute one.
run_in "$work/a" e3/plain.kvf
if main=$(wait_main "$title" 60); then
  quit "$main"
else
  fail "no main window for e3/plain.kvf"; cat "$work/editor.log"
fi
list=$(find "$cfg" -path '*Recent File List*' -type f)
if [ -z "$list" ]; then
  fail "no recent-file list was written"
else
  grep -qF "$work/a/e3/plain.kvf" "$list" || fail "the recent-file list holds $(tr '\n' ' ' <"$list"), not $work/a/e3/plain.kvf"
fi

# 2. From folder b, without a file: Recent Files > 1.
run_in "$work/b"
if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 60); then
  recent_file "$main" 1 || fail "Recent Files > 1 could not be chosen"
  # No question may come (a Velmar file would ask about converting): the title is waited for alone.
  if main=$(wait_window "$title" 60); then
    wait_gone 'Loading Configuration' 60 || fail "the loading window stayed"
    check_tree "$main" recent
    stamp=$(file_stamp "$work/a/e3/plain.kvf")
    press "$main" ctrl+s
    wait_saved "$work/a/e3/plain.kvf" "$stamp" 60 || fail "Ctrl+S did not write a/e3/plain.kvf"
    cmp -s "$work/b-plain.before" "$work/b/e3/plain.kvf" || fail "b/e3/plain.kvf was written"
  else
    fail "Recent Files > 1 did not open plain.kvf (the title reads $(window_title "$(visible '^KestroEdit' | head -1)"))"
  fi
  quit "$main"
else
  fail "no main window without a file"; cat "$work/editor.log"
fi

# 3. With other.kvf open: Recent Files > 2 (plain.kvf, after other.kvf), Replace.
run_in "$work/b" other.kvf
if main=$(wait_main '^KestroEdit \[Zandor\] - other\.kvf$' 60); then
  recent_file "$main" 2 || fail "Recent Files > 2 could not be chosen"
  if question=$(wait_window '^KestroEdit$' 60); then
    sleep 0.5
    shot merge-question
    press "$question" Tab; xdotool key space  # Replace follows Merge
    wait_unmapped "$question" 60 || fail "the merge question stayed"
    if main=$(wait_window "$title" 60); then
      wait_gone 'Loading Configuration' 60 || fail "the loading window stayed"
      check_tree "$main" replace
    else
      fail "Replace did not open plain.kvf"
    fi
  else
    fail "no merge question"
  fi
  quit "$main"
else
  fail "no main window for other.kvf"; cat "$work/editor.log"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
