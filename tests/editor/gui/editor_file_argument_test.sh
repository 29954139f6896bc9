#!/usr/bin/env bash
# KestroEdit started with a file named on its command line, with and without a default family, and
# with "-d": the file opens (the model question answered when the file's format fits several models)
# and no new-configuration dialog ever shows; "-d" ends the program without showing the main window.
# A damaged file gives the one message that it is not valid, and nothing more.
# Screenshots (ImageMagick) are kept in the output folder.
#   editor_file_argument_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, python3 or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import python3"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

# Runs one case: a fresh settings folder, the default family (or -), the file, and "-d" or "".
# Answers the model question and the messages until the main window titled $4 shows (or, with
# "-d", until the program ends); fails when the new-configuration dialog shows meanwhile.
run_case() {
  local name=$1 family=$2 file=$3 title=$4 download=$5
  local cfg=$work/cfg-$name deadline id asked=0
  XDG_CONFIG_HOME=$cfg "$settings" install "$defaults" || fail "$name: kestro-settings install"
  [ "$family" = - ] || XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type "dword:$family"
  cp "$fixtures/kvf/$file" "$work/$file"
  XDG_CONFIG_HOME=$cfg "$editor" $download "$work/$file" >"$work/$name.log" 2>&1 &
  pid=$!
  deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    if visible 'Create New Configuration' >/dev/null; then
      shot "$name-new-configuration-dialog"
      fail "$name: the new-configuration dialog showed"
      break
    fi
    if [ -z "$download" ] && id=$(visible "$title" | head -1) &&
       [ -n "$id" ]; then
      break
    fi
    if [ -n "$download" ] && ! kill -0 "$pid" 2>/dev/null; then break; fi
    if id=$(visible '^Select Configuration$' | head -1) && [ -n "$id" ]; then
      [ $asked -eq 0 ] && shot "$name-select-configuration"
      asked=1
      press "$id" Return
      wait_unmapped "$id" 10
    fi
    for id in $(visible '^KestroEdit$'); do
      [ "$(window_size "$id")" = 480x300 ] && continue
      press "$id" Return
    done
    sleep 0.1
  done
  if [ -n "$download" ]; then
    wait_exit 30
    local rc=$?
    [ $rc -ne 0 ] && [ $rc -ne 124 ] || fail "$name: exit status $rc, expected the failed start of download mode"
    none_visible 'KestroEdit \[' || fail "$name: a main window is shown"
    return
  fi
  if [ -z "${id:-}" ] || [ -z "$(window_title "$id")" ]; then
    fail "$name: no main window titled $title"
    cat "$work/$name.log"
  else
    wait_gone 'Loading Configuration' 10 || fail "$name: the loading window stayed"
    shot "$name-opened"
    # Nothing stacked above the opened configuration: the main window is the only one shown.
    local shown
    shown=$(visible . | wc -l)
    [ "$shown" -eq 1 ] || fail "$name: $shown windows shown"
    xdotool windowfocus --sync "$id"; xdotool key ctrl+q 2>/dev/null
  fi
  [ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=; }
}

# Without a default family the file's own format is preselected: Enter keeps the colour file colour.
run_case grey-file-no-family - rich_60001.kvf '^KestroEdit \[Velmar\] - rich_60001\.kvf$' ""
run_case colour-file-no-family - rich_60301.kvf '^KestroEdit \[Zandor\] - rich_60301\.kvf$' ""
run_case grey-file-default-family 2 rich_60001.kvf '^KestroEdit \[[A-Za-z]+\] - rich_60001\.kvf$' ""
run_case colour-file-default-family 2 rich_60301.kvf '^KestroEdit \[Zandor\] - rich_60301\.kvf$' ""
run_case download-no-family - rich_60301.kvf '' -d
run_case download-default-family 2 rich_60301.kvf '' -d

# A damaged file named on the command line: exactly one message, "File is not a valid RC device
# configuration", and the program ends. The editor runs from a folder of its own beside the
# families' templates (a hard link keeps its path there), so that the model the file's header names
# loads without a message; the model given back after the failed read (none yet at start-up) loads
# no templates and says nothing. Each message box is counted and answered until the program ends.
app=$work/app
mkdir -p "$app" "$work/share/kestro"
ln "$editor" "$app/KestroEdit" 2>/dev/null || cp "$editor" "$app/KestroEdit"
ln -s "$build/editor/app/templates" "$work/share/kestro/templates"
# Runs the damaged file $2 (name $1) with the default family $3 and counts the messages.
run_damaged() {
  local name=$1 file=$2 family=$3 cfg=$work/cfg-$1 deadline id counted=0 seen="" geometry
  XDG_CONFIG_HOME=$cfg "$settings" install "$defaults" || fail "$name: kestro-settings install"
  XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type "dword:$family"
  XDG_CONFIG_HOME=$cfg "$app/KestroEdit" "$file" >"$work/$name.log" 2>&1 &
  pid=$!
  deadline=$((SECONDS + $(limit 120)))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    for id in $(visible '^KestroEdit$'); do
      # The splash screen, or a window that closed while it was looked at (the splash screen).
      geometry=$(window_size "$id")
      [ "$geometry" = 480x300 ] || [ -z "$geometry" ] && continue
      grep -qx "$id" <<<"$seen" && continue
      seen+=$id$'\n'
      counted=$((counted + 1))
      shot "$name-message-$counted"
      press "$id" Return
      wait_unmapped "$id" 60
    done
    sleep 0.1
  done
  wait_exit 30
  [ "$counted" -eq 1 ] || fail "$name: $counted messages, expected the one that the file is not valid"
}
head -c 400 "$fixtures/kvf/rich_60301.kvf" >"$work/cut.kvf"
run_damaged damaged-colour-file-cut-short "$work/cut.kvf" 2
python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); d[32] = ord("X"); open(sys.argv[2], "wb").write(d)' \
  "$fixtures/kvf/rich_60001.kvf" "$work/unmarked.kvf"
run_damaged damaged-grey-file-without-mark "$work/unmarked.kvf" 2

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
