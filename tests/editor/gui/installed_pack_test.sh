#!/usr/bin/env bash
# The programs installed the way scripts/run installs them (stripped, into a prefix of their own,
# with the settings the installer creates); the installed editor's File > Pack-and-Go on a golden
# configuration writes a self-downloading program that is the installed Download with the
# configuration appended, and under 1 MB (the file a user hands to others).
#   installed_pack_test.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR CMAKE
# Exits 77 (skipped) without xdotool, ImageMagick or a display, or when Download is not built.
set -uo pipefail

build=$1
out=$2
source_dir=$3
cmake=$4
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"

[ -x "$build/downloader/Download" ] || { echo "no Download program built"; exit 77; }

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install --strip"; exit 1; }
download=$prefix/bin/Download
[ -x "$prefix/bin/KestroEdit" ] && [ -x "$download" ] || { fail "programs not installed: $(ls "$prefix/bin")"; exit 1; }

cfg=$work/cfg
XDG_CONFIG_HOME=$cfg "$prefix/bin/kestro-settings" install "$prefix"/share/kestro/settings/*.defaults ||
  fail "kestro-settings install"
XDG_CONFIG_HOME=$cfg "$prefix/bin/kestro-settings" set "$key" Default_Type dword:2 || fail "kestro-settings set"

mkdir -p "$work/files" "$work/dist"
cp "$source_dir/tests/fixtures/kvf/rich_60301.kvf" "$work/files/rich.kvf"
XDG_CONFIG_HOME=$cfg "$prefix/bin/KestroEdit" "$work/files/rich.kvf" >"$work/editor.log" 2>&1 &
pid=$!
if main=$(wait_main '^KestroEdit \[Zandor\] - rich.kvf$' 60); then
  menu_command "$main" alt+f g || fail "the File menu did not open"
  if dialog=$(wait_window '^Pack-and-Go\.\.\.$' 60); then
    press "$dialog" ctrl+a
    xdotool type --delay 10 "$work/dist/remote"
    xdotool key Return
    wait_gone '^Pack-and-Go\.\.\.$' 60 || fail "the Pack-and-Go dialog stayed"
    # Complete once the trailer's closing mark is written.
    deadline=$((SECONDS + $(limit 60)))
    until [ "$(tail -c 8 "$work/dist/remote.exe" 2>/dev/null)" = '!DW_EXE!' ] || [ $SECONDS -ge $deadline ]; do
      sleep 0.1
    done
    program=$work/dist/remote.exe
    if [ -f "$program" ]; then
      size=$(stat -c %s "$program")
      echo "Download installed: $(stat -c %s "$download") bytes; Pack-and-Go program: $size bytes"
      [ "$size" -lt 1048576 ] || fail "the Pack-and-Go program has $size bytes, not under 1 MB"
      cmp -s -n "$(stat -c %s "$download")" "$download" "$program" || fail "not the installed Download first"
      [ "$(tail -c 8 "$program")" = '!DW_EXE!' ] || fail "no trailer"
    else
      shot installed-pack-and-go; fail "no program written: $(ls "$work/dist")"
    fi
  else
    fail "no Pack-and-Go dialog"
  fi
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
else
  fail "no main window"
fi

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
