#!/usr/bin/env bash
# File > Recent Files in the running editor, driven with xdotool on an X display of its own:
#   - "KestroEdit e3/plain.kvf" started in folder a (a relative name), then File > Exit: the recent-file
#     list holds the file by its absolute name, a/e3/plain.kvf;
#   - the editor started without a file in folder b, which holds an e3/plain.kvf of its own (a Velmar
#     file): File > Recent Files > 1 opens a/e3/plain.kvf (the Zandor title, no conversion question),
#     and its tree is whole: Home expands to its panels, DEVICES to its device (rows counted on
#     the screenshot's pixels); Ctrl+S writes a/e3/plain.kvf and leaves b's file as it was;
#   - started in b with other.kvf (a configuration with content): File > Recent Files > 2, the merge
#     question answered Replace: while the question is up the window still shows other.kvf's title
#     and tree (the screenshot's tree as before the command), and then the title names plain.kvf and
#     the tree is whole again;
#   - six files opened in one run (f1.kvf on the command line, f2 to f6 with Ctrl+O): Recent Files
#     holds four, so that its last entry (End in the menu) is f3.kvf;
#   - an entry whose file became a FIFO, and one whose file became unreadable (mode 000; a row that
#     root cannot try, since root reads such a file: skipped with that reason): each gives the
#     editor's own box ("KestroEdit") with the reason ("Cannot open the file PATH: it is not a
#     regular file", "...: Permission denied", read from the label log, libkestro-label-log) and
#     leaves the list, which no longer holds it at the exit;
#   - "KestroEdit ../x.kvf" started in q/sub: the list holds q/x.kvf; with q/sub removed, the next
#     start's Recent Files > 1 opens it;
#   - a configuration whose name holds a TAB: its entry is in the menu, and the output has no
#     "Unrecognized accel key".
# The fixture rich_60301.kvf has the home panels "home" and "more" (hidden), the device "TV" and the
# macro group "Macros": collapsed, the tree shows Home, DEVICES and MACRO GROUPS; with Home expanded
# six rows (System Properties and the two panels under it); with DEVICES expanded too, seven.
# Screenshots (ImageMagick) are kept in the output folder.
#   recent_files_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, a display or the label log.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert compare cmp realpath"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

install_settings
mkdir -p "$work/a/e3" "$work/b/e3"
cp "$fixtures/kvf/rich_60301.kvf" "$work/a/e3/plain.kvf"
cp "$fixtures/kvf/rich_60001.kvf" "$work/b/e3/plain.kvf"
cp "$fixtures/kvf/rich_60301.kvf" "$work/b/other.kvf"
cp "$work/b/e3/plain.kvf" "$work/b-plain.before"
title='^KestroEdit \[Zandor\] - plain\.kvf$'

labels_so=$build/tests/libkestro-label-log.so
[ -f "$labels_so" ] || { echo "no label log built"; exit 77; }
export KESTRO_LABEL_LOG=$work/labels.log
# The sanitizer runtime lets the label log come first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
# The editor started in folder $1 with the arguments after it; the texts of its labels go to the
# label log.
run_in() {
  local folder=$1
  shift
  (cd "$folder" && XDG_CONFIG_HOME=$cfg LD_PRELOAD=$labels_so exec "$editor" "$@") >"$work/editor.log" 2>&1 &
  pid=$!
}
# The texts the editor's labels were given since the log was last emptied, as one line.
label_text() { sed 's/\\n/ /g' "$KESTRO_LABEL_LOG" 2>/dev/null | tr '\n' ' ' | tr -s ' '; }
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
# File > Recent Files > entry $2 in main window $1: the File menu, then its submenu, in which the
# keys $2 are pressed ("1", "End Return"); $3 names the screenshot of the submenu (default: $2).
recent_file() {
  local before menu submenu
  before=$(visible .)
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key alt+f
  menu=$(wait_new_window "$before" "the File menu") || return 1
  before=$(visible .)
  xdotool key f
  submenu=$(wait_new_window "$before" "the Recent Files menu") || return 1
  shot "recent-files-${3:-$2}"
  # shellcheck disable=SC2086 # one key an argument
  xdotool key $2
  wait_unmapped "$submenu" 60 && wait_unmapped "$menu" 60
}
# Answers the merge question with Replace; false when none comes or it stays.
replace() {
  local question
  question=$(wait_window '^KestroEdit$' 60) || return 1
  press "$question" Tab; xdotool key space  # Replace follows Merge
  wait_unmapped "$question" 60
}
# The recent-file list the last exit wrote, one entry a line (as stored).
recent_list() { find "$cfg" -path '*Recent File List*' -type f -exec cat {} + 2>/dev/null; }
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

# 3. With other.kvf open: Recent Files > 2 (plain.kvf, after other.kvf), Replace. While the question
# is up, the window still shows other.kvf: its title, and its tree as it was before the command.
run_in "$work/b" other.kvf
if main=$(wait_main '^KestroEdit \[Zandor\] - other\.kvf$' 60); then
  wait_rows before-merge 3 || fail "other.kvf's tree shows $shown rows before the command"
  recent_file "$main" 2 || fail "Recent Files > 2 could not be chosen"
  if question=$(wait_window '^KestroEdit$' 60); then
    sleep 0.5
    shot merge-question
    during=$(window_title "$main")
    [ "$during" = "KestroEdit [Zandor] - other.kvf" ] ||
      fail "while the merge question is up the window is titled '$during', not other.kvf's"
    # The tree's part of the window, left of the question.
    changed=$(compare -metric AE -crop 260x400+0+60 "$out/before-merge.png" "$out/merge-question.png" null: 2>&1)
    [ "$changed" = 0 ] || fail "while the merge question is up the tree differs from other.kvf's in $changed pixels"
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

# 4. Six files opened in one run: the list keeps the last four (f6 to f3), so that the menu's last
# entry is f3.kvf.
mkdir -p "$work/six"
for n in 1 2 3 4 5 6; do cp "$fixtures/kvf/rich_60301.kvf" "$work/six/f$n.kvf"; done
run_in "$work/six" f1.kvf
if main=$(wait_main '^KestroEdit \[Zandor\] - f1\.kvf$' 60); then
  for n in 2 3 4 5 6; do
    press "$main" ctrl+o
    dialog=$(wait_window '^Open$' 60) || { fail "no Open dialog for f$n.kvf"; break; }
    enter_file_name "$dialog" "$work/six/f$n.kvf" || { fail "the Open dialog stayed for f$n.kvf"; break; }
    replace || { fail "no merge question for f$n.kvf"; break; }
    main=$(wait_window "^KestroEdit \\[Zandor\\] - f$n\\.kvf\$" 60) || { fail "f$n.kvf did not open"; break; }
  done
  if recent_file "$main" "End Return" last && replace; then
    main=$(wait_window '^KestroEdit \[Zandor\] - f[1-6]\.kvf$' 60) && wait_gone 'Loading Configuration' 60
    last=$(window_title "$main")
    [ "$last" = "KestroEdit [Zandor] - f3.kvf" ] ||
      fail "the last Recent Files entry after six opens opened '$last', not f3.kvf (the fourth)"
  else
    fail "the last Recent Files entry could not be chosen"
  fi
  quit "$main"
else
  fail "no main window for f1.kvf"; cat "$work/editor.log"
fi

# 5. Entries whose files can no longer be read: a FIFO where the file was, and a file of mode 000.
mkdir -p "$work/gone"
cp "$fixtures/kvf/rich_60301.kvf" "$work/gone/locked.kvf"
cp "$fixtures/kvf/rich_60301.kvf" "$work/gone/fifo.kvf"
for name in locked fifo; do
  run_in "$work/gone" $name.kvf
  if main=$(wait_main "^KestroEdit \\[Zandor\\] - $name\\.kvf\$" 60); then quit "$main"
  else fail "no main window for $name.kvf"; fi
done
rm "$work/gone/fifo.kvf"
mkfifo "$work/gone/fifo.kvf"
chmod 000 "$work/gone/locked.kvf"
unreadable=(fifo)
declare -A reason=([fifo]="it is not a regular file" [locked]="Permission denied")
if [ "$(id -u)" = 0 ]; then
  echo "SKIP: the unreadable-file row: root reads a file of mode 000"
else
  unreadable+=(locked)
fi
run_in "$work/gone"
if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 60); then
  # The list: fifo.kvf, then locked.kvf; each failed entry leaves it, so the next is entry 1 again.
  for name in "${unreadable[@]}"; do
    : >"$KESTRO_LABEL_LOG"
    recent_file "$main" 1 "$name" || { fail "Recent Files > 1 ($name.kvf) could not be chosen"; continue; }
    if box=$(wait_box); then
      sleep 0.3
      shot "unreadable-$name"
      said="Cannot open the file $work/gone/$name.kvf: ${reason[$name]}"
      label_text | grep -qF "$said" || fail "Recent Files > 1 ($name.kvf): the box does not say '$said': $(label_text)"
      answer "$box" Return || fail "the editor's box for $name.kvf stayed"
    else
      fail "Recent Files > 1 ($name.kvf): no box of the editor: $(visible . | while read -r w; do window_title "$w"; done | paste -sd'|')"
      shot "unreadable-$name-no-box"
    fi
  done
  quit "$main"
  list=$(recent_list)
  for name in "${unreadable[@]}"; do
    grep -qF "$work/gone/$name.kvf" <<<"$list" && fail "the list still holds $name.kvf after its failed open: $list"
  done
else
  fail "no main window without a file in gone"; cat "$work/editor.log"
fi
chmod 600 "$work/gone/locked.kvf"

# 6. "../x.kvf" from q/sub: the list holds q/x.kvf, which Recent Files opens once q/sub is gone.
mkdir -p "$work/q/sub"
cp "$fixtures/kvf/rich_60301.kvf" "$work/q/x.kvf"
canonical=$(realpath "$work")/q/x.kvf
run_in "$work/q/sub" ../x.kvf
if main=$(wait_main '^KestroEdit \[Zandor\] - x\.kvf$' 60); then
  quit "$main"
  list=$(recent_list)
  grep -qF "$canonical" <<<"$list" && ! grep -qF "/../" <<<"$list" ||
    fail "after ../x.kvf the list holds '$list', not $canonical"
  rm -r "$work/q/sub"
  run_in "$work/q"
  if main=$(wait_main '^KestroEdit \[Zandor\] - Untitled$' 60); then
    recent_file "$main" 1 dotdot || fail "Recent Files > 1 could not be chosen after q/sub was removed"
    wait_window '^KestroEdit \[Zandor\] - x\.kvf$' 60 >/dev/null ||
      fail "Recent Files > 1 did not open q/x.kvf once q/sub was gone"
    quit "$(visible '^KestroEdit \[' | head -1)"
  else
    fail "no main window without a file in q"
  fi
else
  fail "no main window for ../x.kvf"; cat "$work/editor.log"
fi

# 7. A configuration whose name holds a TAB: its entry is in the menu; no accelerator is read from it.
mkdir -p "$work/tab"
cp "$fixtures/kvf/rich_60301.kvf" "$work/tab/a"$'\t'"b.kvf"
run_in "$work/tab" "a"$'\t'"b.kvf"
if main=$(wait_main '^KestroEdit \[Zandor\] - a.b\.kvf$' 60); then
  if recent_file "$main" "Escape Escape" tab; then
    quit "$main"
  else
    fail "the Recent Files menu of a TAB name did not open"
    quit "$main"
  fi
  grep -i "accel" "$work/editor.log" && fail "the output tells of an accelerator read from the TAB name"
  # The key file keeps a TAB as "\t".
  grep -qF "$work/tab/a\\tb.kvf" <<<"$(recent_list)" || fail "the list does not hold the TAB name: $(recent_list)"
else
  fail "no main window for the TAB name"; cat "$work/editor.log"
fi

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
