#!/usr/bin/env bash
# A configuration reaches KestroEdit three ways: named on the command line (a double click), with
# File > Open, and dropped on the main window (the X drag-and-drop protocol, as a file manager
# drops it). Whichever way, Ctrl+S writes the file of the model the read settled on, for a Quorin
# (0x20001), a Velmar (0x60001) and a Zandor (0x60301) file:
#   - the header as the file layout gives it for the model's capability word 0x20001: words 16
#     and 40 the size without the checksum, word 36 the format id, word 44 the header length 64,
#     word 60 the last timer record, whose first word leads to the first timer (first word 0);
#     both timers hold the days and times of the fixture's timer records; the CRC-16 at the end;
#   - the same bytes as the File > Open save of the same file but for the date and the checksum.
# The Zandor file saved after a start with its name loads in the colour firmware's store, which
# finds both timers through the chain that starts at the header.
# Screenshots (ImageMagick) are kept in the output folder.
#   editor_open_ways_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, python3 or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import python3 od cmp"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
drop=$build/tests/kestro-xdnd-drop
store_timers=$build/tests/runtime/kestro-store-timers

# The big-endian 32-bit word at offset $2 of file $1, in decimal.
word() { echo $((16#$(od -An -v -tx1 -j "$2" -N 4 "$1" | tr -d ' \n'))); }
# The $3 bytes at offset $2 of file $1, in hex without spaces.
bytes() { od -An -v -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }
# Gives window $1 the keyboard and presses key $2.
keys() { xdotool windowfocus --sync "$1" 2>/dev/null; sleep 0.2; xdotool key "$2"; }

# Checks the saved file $1 of format id $2 against the file layout; $3 names the case.
check_header() {
  local file=$1 format=$2 name=$3 size last first
  size=$(stat -c %s "$file")
  [ "$(word "$file" 16)" -eq $((size - 2)) ] || fail "$name: word 16 is $(word "$file" 16), the size without the checksum is $((size - 2))"
  [ "$(word "$file" 40)" -eq $((size - 2)) ] || fail "$name: word 40 is $(word "$file" 40), not $((size - 2))"
  [ "$(word "$file" 36)" -eq $((format)) ] || fail "$name: format id $(word "$file" 36), not $((format))"
  [ "$(word "$file" 44)" -eq 64 ] || fail "$name: header length (word 44) $(word "$file" 44), not 64"
  last=$(word "$file" 60)
  if [ "$last" -lt 64 ] || [ "$last" -gt $((size - 32)) ]; then
    fail "$name: word 60 ($last) is no timer record"
  else
    # The fixture's timers: Saturday and Sunday 09:00 without a stop, written last; Monday weekly
    # 07:30 to Monday-Friday 22:00, written first.
    [ "$(bytes "$file" $((last + 4)) 8)" = 6000021c00000000 ] ||
      fail "$name: the record at word 60 holds $(bytes "$file" $((last + 4)) 8), not the last timer"
    first=$(word "$file" "$last")
    if [ "$first" -lt 64 ] || [ "$first" -ge "$last" ]; then
      fail "$name: the last timer links to $first, not to the timer before it"
    else
      [ "$(word "$file" "$first")" -eq 0 ] || fail "$name: the first timer links to $(word "$file" "$first"), not 0"
      [ "$(bytes "$file" $((first + 4)) 8)" = 810001c21f000528 ] ||
        fail "$name: the first timer record holds $(bytes "$file" $((first + 4)) 8)"
    fi
  fi
  python3 -c 'import binascii, sys
d = open(sys.argv[1], "rb").read()
sys.exit(binascii.crc_hqx(d[:-2], 0) != int.from_bytes(d[-2:], "big"))' "$file" || fail "$name: bad CRC-16"
}

# The bytes of $2 that differ from those of $1 other than the date and time (offsets 20 to 27)
# and the checksum (the last two bytes): their offsets, or a note on the sizes.
differences() {
  local a=$1 b=$2 size
  size=$(stat -c %s "$a")
  [ "$size" -eq "$(stat -c %s "$b")" ] || { echo "sizes $size and $(stat -c %s "$b")"; return; }
  cmp -l "$a" "$b" | awk -v n="$size" '{ o = $1 - 1 } (o < 20 || o > 27) && o < n - 2 { printf "%d ", o }'
}

# Opens fixture $2 of family $3 (index, model name $4) by way $1 (argument, open, drop), saves it
# in place with Ctrl+S and leaves the saved file as $work/saved-$1-$2.
run_way() {
  local way=$1 file=$2 family=$3 model=$4 name="$1-${2%.kvf}" main dialog path title stamp deadline drop_pid
  cfg=$work/cfg-$name
  install_settings
  XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type "dword:$family" || fail "$name: kestro-settings set"
  mkdir -p "$work/$name"
  path=$work/$name/$file
  cp "$fixtures/kvf/$file" "$path"
  title="^KestroEdit \\[$model\\] - ${file//./\\.}\$"
  case $way in
    argument)
      run_editor "$path"
      main=$(wait_main "$title" 60) || { fail "$name: no main window"; return; }
      ;;
    open)
      run_editor
      main=$(wait_main "^KestroEdit \\[$model\\] - Untitled\$" 60) || { fail "$name: no main window"; return; }
      keys "$main" ctrl+o
      dialog=$(wait_window '^Open$' 60) || { fail "$name: no Open dialog"; return; }
      enter_file_name "$dialog" "$path" || fail "$name: the Open dialog stayed"
      main=$(wait_main "$title" 60) || { fail "$name: the file did not open"; return; }
      ;;
    drop)
      run_editor
      main=$(wait_main "^KestroEdit \\[$model\\] - Untitled\$" 60) || { fail "$name: no main window"; return; }
      # On the empty right-hand part of the window's client area.
      local size
      size=$(window_size "$main")
      [ -n "$size" ] || { fail "$name: the main window has no size"; return; }
      "$drop" "$main" $((${size%x*} * 3 / 4)) $((${size#*x} / 2)) "$path" 2>"$work/$name-drop.err" &
      drop_pid=$!
      main=$(wait_main "$title" 60) || fail "$name: the dropped file did not open"
      wait "$drop_pid" || fail "$name: the drop did not finish: $(cat "$work/$name-drop.err")"
      [ -n "$main" ] || return
      ;;
  esac
  wait_gone 'Loading Configuration' 60 || fail "$name: the loading window stayed"
  shot "$name-opened"
  stamp=$(date -d 2000-01-01 +%s)
  touch -d @"$stamp" "$path"
  keys "$main" ctrl+s
  deadline=$((SECONDS + $(limit 60)))
  while [ "$(stat -c %Y "$path")" = "$stamp" ] && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  [ "$(stat -c %Y "$path")" != "$stamp" ] || fail "$name: Ctrl+S saved nothing"
  wait_gone '^Saving RC device' 60 || fail "$name: the save did not end"
  cp "$path" "$work/saved-$way-$file"
  cp "$path" "$out/saved-$way-$file"
  keys "$main" ctrl+q
  wait_exit 60 || fail "$name: exit status $? after Ctrl+Q"
}

[ -x "$drop" ] || { fail "no $drop"; exit 1; }
for row in "rich_20001.kvf 0 Quorin 0x20001" "rich_60001.kvf 1 Velmar 0x60001" "rich_60301.kvf 2 Zandor 0x60301"; do
  set -- $row
  for way in open argument drop; do
    run_way "$way" "$1" "$2" "$3"
    [ -f "$work/saved-$way-$1" ] || continue
    check_header "$work/saved-$way-$1" "$4" "$way $1"
    if [ "$way" != open ] && [ -f "$work/saved-open-$1" ]; then
      diff=$(differences "$work/saved-open-$1" "$work/saved-$way-$1")
      [ -z "$diff" ] || fail "$way $1: not the File > Open save; differing at $diff"
    fi
  done
done

# The colour file saved after a start with its name, in the firmware's store.
if [ -f "$work/saved-argument-rich_60301.kvf" ]; then
  got=$("$store_timers" "$work/saved-argument-rich_60301.kvf" 2>&1)
  want=$'load 0\ntimer start 60 540 stop 00 0\ntimer start 81 450 stop 1f 1320'
  [ "$got" = "$want" ] || fail "the firmware's store: $(tr '\n' ';' <<<"$got") instead of $(tr '\n' ';' <<<"$want")"
fi

echo "screenshots and saved files in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
