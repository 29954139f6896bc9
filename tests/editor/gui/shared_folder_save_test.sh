#!/usr/bin/env bash
# A co-worker's save of another user's configuration in a shared folder, through the running editor
# driven with xdotool: the editor runs as user nobody with the supplementary group users (setpriv),
# with settings of its own, on a display of its own (Xvfb without an authorization file takes any
# local user's client). In each folder the file is a copy of rich_60301.kvf:
#   - group: a folder daemon:users 2775 and the file daemon:users 0664 (written through the group);
#   - sticky: a folder root:root 1777 and the file daemon:daemon 0666 (a rename over another user's
#     file is not allowed there).
# Device TV is deleted in the tree, Ctrl+S saves, Ctrl+Q ends the editor without a question. The
# file then holds the edit (the record reader reads it whole: home Home with two panels and macro
# group Macros, no device), it keeps its owner, group and mode, and nothing else lies beside it.
# A refused save fails with the box's text (read through libkestro-label-log).
#   shared_folder_save_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped, saying why) when not run as root (it hands files to other users and runs the
# editor as one), without the users nobody and daemon or the group users, without xdotool,
# ImageMagick, setpriv or a display.
set -uo pipefail

build=$1
out=$2
fixtures=$3
[ "$(id -u)" = 0 ] || { echo "skipped: needs root (hands the files to daemon and runs the editor as nobody)"; exit 77; }
for user in nobody daemon; do
  id -u "$user" >/dev/null 2>&1 || { echo "skipped: no user $user"; exit 77; }
done
getent group users >/dev/null || { echo "skipped: no group users"; exit 77; }
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert setpriv cmp od"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
# select_first_item, tree_keys
. "$(dirname "$0")/../../panel/gui/panel_gui_lib.sh"
labels_so=$build/tests/libkestro-label-log.so
groups_tool=$build/tests/programs/kvf_groups
[ -f "$labels_so" ] || { echo "skipped: no label log built"; exit 77; }
[ -x "$groups_tool" ] || { echo "skipped: no kvf_groups built"; exit 77; }

# The folders below $work are reached by nobody; nobody's home is its own.
chmod 755 "$work"
home=$work/home
mkdir -p "$home/run"
chmod 700 "$home/run"
chown -R nobody: "$home"
labels=$home/labels.log
# The sanitizer runtime lets the label log come first.
asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
# The editor as nobody with the supplementary group users, on file $1.
run_as_nobody() {
  : >"$labels"
  chown nobody: "$labels"
  env -u XAUTHORITY -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_RUNTIME_DIR="$home/run" \
    XDG_CONFIG_HOME="$cfg" ASAN_OPTIONS="$asan" \
    setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --groups="$(getent group users | cut -d: -f3)" -- \
    env LD_PRELOAD="$labels_so" KESTRO_LABEL_LOG="$labels" "$editor" "$1" >"$work/editor.log" 2>&1 &
  pid=$!
}
end_editor() { [ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=; }; }

title='^KestroEdit \[Zandor\] - conf\.kvf'
# name:folder's owner:folder's mode:file's owner:file's mode
for row in group:daemon:users:2775:daemon:users:664 sticky:root:root:1777:daemon:daemon:666; do
  IFS=: read -r name folder_user folder_group folder_mode file_user file_group file_mode <<<"$row"
  folder=$work/$name
  file=$folder/conf.kvf
  mkdir "$folder"
  chown "$folder_user:$folder_group" "$folder"
  chmod "$folder_mode" "$folder"
  cp "$fixtures/kvf/rich_60301.kvf" "$file"
  chown "$file_user:$file_group" "$file"
  chmod "$file_mode" "$file"
  rm -rf "$cfg"
  install_settings
  chown -R nobody: "$cfg"

  run_as_nobody "$file"
  if ! main=$(wait_main "$title\$" 60); then
    fail "$name: no main window"
    end_editor
    continue
  fi
  # DEVICES is the tree's second item: opened, its first device (TV) selected and deleted.
  if select_first_item && tree_keys 0 Down KP_Add Down; then
    press "$main" Delete
    wait_title "$main" "$title \\[modified\\]\$" 60 || fail "$name: Delete did not mark the configuration modified"
  fi
  shot "$name-deleted"
  # Ctrl+S: the title loses its mark once the file is saved; a refusal shows a box.
  said=$(wc -l <"$labels")
  press "$main" ctrl+s
  saved=
  deadline=$((SECONDS + $(limit 60)))
  while waiting "$deadline" "$(limit 60)" "$name: the save to end or a box"; do
    if [ "$(window_title "$main")" = "KestroEdit [Zandor] - conf.kvf" ] && none_visible '^Saving RC device Configuration'; then
      saved=1
      break
    fi
    if box=$(message_box 0); then
      sleep 0.3; shot "$name-refused"
      fail "$name: Ctrl+S was refused: $(tail -n +$((said + 1)) "$labels" | paste -sd' ')"
      break
    fi
    sleep 0.1
  done
  if [ -n "$saved" ]; then
    press "$main" ctrl+q
    wait_exit 60 || fail "$name: exit status $? after Ctrl+Q"
  else
    end_editor
  fi

  # The edit is in the file, and the file is a configuration the editor's reader reads whole.
  cmp -s "$fixtures/kvf/rich_60301.kvf" "$file" && fail "$name: the file holds the fixture's bytes"
  [ "$(word_at "$file" 36)" = $((0x60301)) ] || fail "$name: the file has format $(word_at "$file" 36)"
  if ! groups=$("$groups_tool" 3 "$file" 2>&1); then
    fail "$name: the record reader refuses the file: $groups"
  elif [ "$groups" != $'home Home/2\nmacro Macros/0' ]; then
    fail "$name: the file's groups are '$(paste -sd' ' <<<"$groups")', not 'home Home/2 macro Macros/0'"
  fi
  got=$(stat -c '%U:%G %a' "$file")
  [ "$got" = "$file_user:$file_group $file_mode" ] ||
    fail "$name: the file is $got, not $file_user:$file_group $file_mode"
  [ "$(ls -A "$folder")" = conf.kvf ] || fail "$name: the folder holds $(ls -A "$folder" | tr '\n' ' ')"
  # A failure keeps the file and the texts the editor showed.
  [ $failures -eq 0 ] || { cp "$file" "$out/$name-$$.kvf"; cp "$labels" "$out/$name-$$.labels"; }
done

echo "screenshots in $out"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
