# Shared by the shell scripts that drive KestroEdit on an X display (sourced, not run).
# Expects: $build (build folder), $out (screenshot folder), the script's own "$0" "$@" in
# KESTRO_GUI_ARGS, and the tools it needs in KESTRO_GUI_TOOLS. Provides: $editor, $settings,
# $defaults, $key, $work (removed at exit), $pid (the running editor), and fail, shot,
# press, wait_window, wait_gone, wait_unmapped, wait_main, wait_exit, wait_file, wait_title,
# menu_command, enter_file_name.
#
# Waits end as soon as their condition holds; their deadlines only bound a failure, so they are
# generous (the machine may be busy with other tests and builds).
#
# The script runs again on a virtual display of its own (kestro-own-display: Xvfb chooses a free
# number), so scripts running side by side share no display, pointer or keyboard. Without Xvfb it
# uses the DISPLAY it was given.

if [ -z "${KESTRO_OWN_DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1 &&
   [ -x "$build/tests/kestro-own-display" ]; then
  KESTRO_OWN_DISPLAY=1 exec "$build/tests/kestro-own-display" -s 1280x1024x24 "${KESTRO_GUI_ARGS[@]}"
fi
[ -n "${DISPLAY:-}" ] || { echo "no display"; exit 77; }
for tool in $KESTRO_GUI_TOOLS; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool"; exit 77; }
done

editor=$build/editor/app/KestroEdit
settings=$build/platform/kestro-settings
defaults=$build/editor/app/editor.defaults
key='Software\Valdane Electronics N.V.\KestroEdit\'"$(sed -n 's/^\[Software.*KestroEdit\\\(.*\)\\Settings\]$/\1/p' "$defaults")"'\Settings'
mkdir -p "$out"
work=$(mktemp -d)
pid=
cleanup() {
  # A paused editor is let go first so that it can end.
  [ -n "$pid" ] && { kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
shot() { import -window root "$out/$1.png"; }
# Gives the window the keyboard focus (there is no window manager to do it) and presses a key.
press() { xdotool windowfocus --sync "$1" 2>/dev/null; sleep 0.2; xdotool key "$2"; }
# Waits up to $2 seconds for a visible window whose title matches $1; prints its id.
wait_window() {
  local deadline=$((SECONDS + $2)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.02
  done
  return 1
}
# Waits up to $2 seconds until no visible window's title matches $1.
wait_gone() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}
# Waits up to $2 seconds until the window $1 is no longer shown.
wait_unmapped() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.05
  done
  return 1
}
# Waits up to $2 seconds until the file $1 exists and is not empty.
wait_file() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
# Waits up to $3 seconds until window $1 has the title $2 (a pattern for grep -E).
wait_title() {
  local deadline=$((SECONDS + $3))
  while [ $SECONDS -lt $deadline ]; do
    xdotool getwindowname "$1" 2>/dev/null | grep -qE "$2" && return 0
    sleep 0.05
  done
  return 1
}
# Waits up to $2 seconds for the main window titled $1 and prints its id. The family has no
# template files installed: its macro-template warning comes while the file is read and is answered
# when it shows (the splash screen, 480 x 300, has the same title and is left alone).
wait_main() {
  local deadline=$((SECONDS + $2)) id message geometry
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    for message in $(xdotool search --onlyvisible --name '^KestroEdit$' 2>/dev/null); do
      geometry=$(xdotool getwindowgeometry "$message" 2>/dev/null | sed -n 's/.*Geometry: //p')
      [ "$geometry" = "480x300" ] && continue
      press "$message" Return
    done
    sleep 0.2
  done
  # None came: keep a picture and the editor's log, and stop the editor.
  shot "no-window-$(date +%s)"
  [ -f "$work/editor.log" ] && cat "$work/editor.log"
  [ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=; }
  return 1
}
# Waits up to $1 seconds for the editor to end; its exit status, or 124 when it had to be stopped.
wait_exit() {
  local deadline=$((SECONDS + $1))
  while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid"; pid=; return 124; fi
  wait "$pid"; local rc=$?; pid=; return $rc
}
# Opens a menu of window $1 with the key $2 (alt+f) and, once the menu shows, picks its item with
# the key $3. A key pressed before the menu has taken the keyboard would go to the window instead,
# so the item key waits for the menu (a window that was not shown before). False when none shows.
menu_command() {
  local before id menu= deadline=$((SECONDS + 60))
  before=$(xdotool search --onlyvisible --name . 2>/dev/null)
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key "$2"
  while [ -z "$menu" ]; do
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      grep -qx "$id" <<<"$before" || { menu=$id; break; }
    done
    [ -n "$menu" ] && break
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
  xdotool key "$3"
  wait_unmapped "$menu" 60
}
# Types the path $2 into the file dialog $1 and confirms it with Return, again while the dialog
# stays: a busy machine may still be completing the typed name when the first Return comes, which
# then only takes the completion. False when the dialog does not go.
enter_file_name() {
  local deadline=$((SECONDS + 60))
  xdotool windowfocus --sync "$1" 2>/dev/null || return 1
  xdotool type --delay 20 "$2"
  while [ $SECONDS -lt $deadline ]; do
    xdotool windowfocus --sync "$1" 2>/dev/null && xdotool key Return
    wait_unmapped "$1" 5 && return 0
  done
  return 1
}
