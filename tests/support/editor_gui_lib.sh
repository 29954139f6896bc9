# Shared by the shell scripts that drive KestroEdit on an X display (sourced, not run).
# Expects: $build (build folder), $out (screenshot folder), the script's own "$0" "$@" in
# KESTRO_GUI_ARGS, and the tools it needs in KESTRO_GUI_TOOLS. Provides: $editor, $settings,
# $defaults, $key, $work (removed at exit), $cfg (the settings folder), $pid (the running editor),
# and install_settings, run_editor, fail, shot, pixel, wait_pixel,
# press, visible, none_visible, window_size, window_title, wait_window, wait_gone, wait_unmapped, wait_main,
# wait_exit, wait_file, wait_title, wait_new_window, menu_command, context_command, menu_keys,
# enter_file_name, hold_clock, advance_clock, all_visible, wait_box, answer, save_name, word_at,
# wait_program, editor_beside_download, waiting, expected_windows, stray_window, double_click_ms,
# now_ms, past_double_click.
#
# Waits end as soon as their condition holds; their deadlines only bound a failure, so they are
# generous (the machine may be busy with other tests and builds): never less than
# $wait_floor seconds, whatever a script asks. A wait that gives up says what it waited for, and
# while a program it drives runs ($pid, and $watch_pids) it keeps where the program stood in $out
# (gave-up-RUN-N.png, the screen; gave-up-RUN-N.windows, every shown window;
# gave-up-RUN-N-PID.stacks, the program's threads' stacks where gdb is present; RUN is the
# script's process id, so copies of a script given one $out keep their own) and names those files;
# the next `fail` names them too. While $expected_windows is set, a shown window whose title it does
# not match ends every wait at once, named.
#
# A window may close while a query looks at it: the X server then answers BadWindow. A search that
# meets it fails with no list, which says nothing about the other windows: it is made again until one
# runs through (visible), so a shown window is never taken for gone. A window's own size or title is
# empty once it has gone.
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
# A script's waits look many times a second; each look that starts a process costs a busy machine
# more than the look itself. sleep with one number of seconds is a read that times out on a pipe
# nobody writes to, so a pause starts no process (any other use goes to the sleep program).
exec {nap_fd}<> <(:)
sleep() {
  if [ $# = 1 ] && [[ $1 =~ ^[0-9]*\.?[0-9]+$ ]] && [ "$1" != 0 ]; then
    read -rt "$1" -u "$nap_fd" _ || :
  else
    command sleep "$@"
  fi
}
pid=
# A simulated remote that a script runs in the background has its process id in $sim_pid:
# stop_sim ends it, and so does the script's end.
sim_pid=
stop_sim() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}
# run_sim INPUT ARGS...: the simulated remote (kestro-simremote) with ARGS in the background, reading
# INPUT, after ending the one before (stop_sim). Its output goes to $work/sim.out (its first line the
# port's name, then what it was sent), its errors to $work/sim.err. Waits for the port's name and
# puts it in KESTRO_PORTS. Descriptor 7, which a script may hold as the writing end of the remote's
# input, is not handed to the remote: else the remote would hold its own input open.
run_sim() {
  local input=$1 deadline
  shift
  stop_sim
  rm -f "$work/sim.out"
  "$build/tests/kestro-simremote" "$@" <"$input" >"$work/sim.out" 2>"$work/sim.err" 7>&- &
  sim_pid=$!
  deadline=$((SECONDS + $(limit 20)))
  while [ ! -s "$work/sim.out" ] && waiting "$deadline" "$(limit 20)" "the simulated remote's port"; do sleep 0.05; done
  export KESTRO_PORTS=$(head -1 "$work/sim.out")
}
cleanup() {
  stop_sim
  # A paused editor is let go first so that it can end.
  [ -n "$pid" ] && { kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
# A failure; when waits gave up since the last one, what they said (and the files that keep where
# the program stood) follows it.
fail() {
  local gave=
  if [ -s "$work/gave-up" ]; then
    gave=" [$(paste -sd'|' "$work/gave-up" | sed 's/|/; /g')]"
    rm -f "$work/gave-up"
  fi
  echo "FAIL: $*$gave"
  failures=$((failures + 1))
}
# The editor's settings in $cfg as the install step leaves them, with the colour family (type 2)
# chosen at start-up: run the editor with XDG_CONFIG_HOME=$cfg.
cfg=$work/cfg
install_settings() {
  XDG_CONFIG_HOME=$cfg "$settings" install "$defaults" || fail "kestro-settings install"
  XDG_CONFIG_HOME=$cfg "$settings" set "$key" Default_Type dword:2 || fail "kestro-settings set"
}
# Fails, and ends the script, when the editor has ended ($1 says when).
alive() { kill -0 "$pid" 2>/dev/null || { fail "the editor ended ($1)"; cat "$work/editor.log"; exit 1; }; }
# The editor in a prefix of its own ($prefix/bin/KestroEdit), beside the family templates the
# build wrote (the gallery among them; a start without the macro-template warning).
make_editor_prefix() {
  prefix=$work/prefix
  mkdir -p "$prefix/bin" "$prefix/share/kestro"
  cp "$editor" "$prefix/bin/KestroEdit"
  cp -r "$build/editor/app/templates" "$prefix/share/kestro/templates"
}
# Starts the editor with the settings in $cfg and the arguments given; its output goes to
# $work/editor.log and its process id to $pid.
run_editor() {
  XDG_CONFIG_HOME=$cfg "$editor" "$@" >"$work/editor.log" 2>&1 &
  pid=$!
}
wait_floor=60
# The seconds a wait may last: what the script asks, at least $wait_floor.
limit() { echo $(($1 > wait_floor ? $1 : wait_floor)); }
gave_up() { give_up "gave up after $1 s waiting for $2"; }
# Says why a wait gave up ($1), with where the programs stood while one still runs (keep_where),
# or that the programs it drives had ended.
give_up() {
  local where message=$1 p ended=
  if where=$(keep_where); then
    message="$message; where the program stood: $where"
  else
    for p in $pid $watch_pids; do ended="$ended $p"; done
    [ -z "$ended" ] || message="$message; the program it drives had ended (process$ended)"
  fi
  echo "$message" >&2
  echo "$message" >>"$work/gave-up"
}
# Keeps where the running programs ($pid, $watch_pids) stand, in $out: the screen
# (gave-up-RUN-N.png), every shown window's id, size and title (gave-up-RUN-N.windows) and, where
# gdb is present, each program's threads' stacks (gave-up-RUN-N-PID.stacks); RUN is the script's
# process id. Prints the files' names; false, and keeps nothing, when no program runs.
watch_pids=
keep_where() {
  local p live= n id files base
  for p in $pid $watch_pids; do kill -0 "$p" 2>/dev/null && live="$live $p"; done
  [ -n "$live" ] || return 1
  n=$(($(cat "$work/gave-up-count" 2>/dev/null || echo 0) + 1))
  echo "$n" >"$work/gave-up-count"
  base=$out/gave-up-$$-$n
  screen_png "$base.png" 2>/dev/null
  for id in $(shown_titled ''); do
    echo "$id $(window_size "$id") '$(window_title "$id")'"
  done >"$base.windows"
  files="$base.png $base.windows"
  if command -v gdb >/dev/null 2>&1; then
    for p in $live; do
      timeout 120 gdb -batch -p "$p" -ex 'thread apply all bt' </dev/null >"$base-$p.stacks" 2>&1
      files="$files $base-$p.stacks"
    done
  fi
  echo "$files"
}
# The titles (a pattern for grep -E) of the windows a script asks for, such as its main window's
# and its boxes'; empty: any window may show.
expected_windows=
# The first shown window with a title that $expected_windows does not match, as "'TITLE' (window
# ID)"; false when none shows, or no pattern is set.
stray_window() {
  local id title
  [ -n "$expected_windows" ] || return 1
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    title=$(window_title "$id")
    [ -z "$title" ] || grep -qE "$expected_windows" <<<"$title" && continue
    echo "'$title' (window $id)"
    return 0
  done
  return 1
}
# One pass of a wait for $3 that may last $2 seconds up to the deadline $1 (a value of $SECONDS):
#   while waiting "$deadline" "$seconds" "what"; do CONDITION && return 0; sleep 0.1; done; return 1
# False, and the wait gives up saying so, once the deadline has passed, or at once when a window
# the script did not ask for shows (stray_window).
waiting() {
  local stray
  if [ -n "$expected_windows" ] && stray=$(stray_window); then
    give_up "gave up at once waiting for $3: a window the script did not ask for shows: $stray"
    return 1
  fi
  [ $SECONDS -lt $1 ] && return 0
  gave_up "$2" "$3"
  return 1
}
# The toolkit's double-click time on this display in milliseconds (GTK's gtk-double-click-time),
# asked once: two presses of a button at one point closer together than this are a double click.
double_click_ms() {
  [ -n "${double_click_time:-}" ] ||
    double_click_time=$("$build/tests/kestro-double-click-time" 2>/dev/null || echo 400)
  echo "$double_click_time"
}
# The time in milliseconds (of the wall clock, as the X server stamps input).
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Sleeps until more than the double-click time has passed since $1 (now_ms taken when a click had
# been sent): a press that comes then begins a click of its own, never a double click.
past_double_click() {
  local left
  [ -n "${double_click_time:-}" ] || double_click_ms >/dev/null
  left=$(($1 + $(double_click_ms) + 100 - $(now_ms)))
  [ $left -le 0 ] || sleep "$((left / 1000)).$(printf %03d $((left % 1000)))"
}
# The visible windows whose title matches $1, one id a line. A window that closes while the search
# looks at it stops xdotool with an X error (BadWindow) and no list: the search is made again until
# one runs through, since an empty list from a failed search says nothing about the windows. Status
# 1 when the search ran through and found none, 2 when $search_tries searches in a row failed (the
# bound is a number of searches, not a time: a slow machine makes each search slower, not more
# likely to fail).
search_tries=200
visible() {
  local status
  shown_titled "$1"
  status=$?
  [ $status = 2 ] && give_up "gave up after $search_tries failed searches for windows titled '$1'"
  return $status
}
# visible without the giving up's report (where the program stood is kept with it).
# The search's list and errors go through two files of $work, read by the shell itself: a look
# starts xdotool and no other process.
shown_titled() {
  local tries=0 errors ids=() list=$work/xdotool.ids
  while :; do
    xdotool search --onlyvisible --name "$1" >"$list" 2>"$work/xdotool.err"
    [ -s "$work/xdotool.err" ] || break
    IFS= read -rd '' errors <"$work/xdotool.err" || :
    [[ $errors == *"X Error"* || $errors == *BadWindow* ]] || break
    tries=$((tries + 1))
    [ $tries -lt $search_tries ] || return 2
  done
  mapfile -t ids <"$list"
  [ ${#ids[@]} -gt 0 ] && printf '%s\n' "${ids[@]}"
}
# True when a search ran through and no visible window's title matches $1.
none_visible() {
  visible "$1" >/dev/null
  [ $? = 1 ]
}
# The size (WxH) of window $1; nothing when it is gone.
window_size() { xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/.*Geometry: //p'; }
# The title of window $1; nothing when it is gone.
window_title() { xdotool getwindowname "$1" 2>/dev/null; }
# The editor's splash screen and other timed states on a clock the script holds (see
# kestro/platform/held_clock.h): hold_clock before the start, advance_clock MS to move it on
# (it waits until the editor has taken the step).
hold_clock() {
  export KESTRO_TEST_CLOCK=$work/clock
  clock_ms=0
  echo 0 >"$KESTRO_TEST_CLOCK.new" && mv "$KESTRO_TEST_CLOCK.new" "$KESTRO_TEST_CLOCK"
  rm -f "$KESTRO_TEST_CLOCK.now"
}
advance_clock() {
  local seconds deadline
  clock_ms=$((clock_ms + $1))
  echo "$clock_ms" >"$KESTRO_TEST_CLOCK.new" && mv "$KESTRO_TEST_CLOCK.new" "$KESTRO_TEST_CLOCK"
  seconds=$(limit 0)
  deadline=$((SECONDS + seconds))
  while waiting "$deadline" "$seconds" "the editor to take its clock to $clock_ms ms"; do
    [ "$(cat "$KESTRO_TEST_CLOCK.now" 2>/dev/null)" = "$clock_ms" ] && return 0
    sleep 0.02
  done
  return 1
}
# The whole screen as the PNG file $1: taken by the suite's small X tool where it is built, a look
# that costs no image tool's start, so that waits may look often.
screen_png() {
  if [ -x "$build/tests/kestro-grab-screen" ]; then
    "$build/tests/kestro-grab-screen" --png >"$1"
  else
    import -window root "$1"
  fi
}
# Screenshot $1 of the whole screen, kept as $out/$1.png.
shot() { screen_png "$out/$1.png"; }
# The colour of pixel ($2, $3) of screenshot $1 as "r,g,b" (read by the suite's X tool where it is
# built, which costs a look no image tool's start).
pixel() {
  if [ -x "$build/tests/kestro-grab-screen" ]; then
    "$build/tests/kestro-grab-screen" --from "$out/$1.png" --pixel "$2" "$3"
  else
    convert "$out/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
  fi
}
# Takes screenshot $1 once: true when pixel ($2, $3) is not (`!=`) or is (`=`) the colour $5. Where
# the suite's X tool is built, it looks at that one pixel of the screen first, and the screenshot is
# taken only once the pixel is as asked: a wait that looks many times costs one small read a look.
shows_pixel() {
  local seen
  if [ -x "$build/tests/kestro-grab-screen" ]; then
    seen=$("$build/tests/kestro-grab-screen" --pixel "$2" "$3") && colour_is "$seen" "$4" "$5" || return 1
  fi
  shot "$1"
  colour_is "$(pixel "$1" "$2" "$3")" "$4" "$5"
}
# True when the colour $1 is (`=`) or is not (`!=`) the colour $3.
colour_is() { if [ "$2" = "=" ]; then [ "$1" = "$3" ]; else [ "$1" != "$3" ]; fi; }
# Takes screenshot $1 until pixel ($2, $3) is not (`!=`) or is (`=`) the colour $5.
wait_pixel() {
  local seconds deadline
  seconds=$(limit 10)
  deadline=$((SECONDS + seconds))
  while waiting "$deadline" "$seconds" "pixel ($2, $3) $4 $5"; do
    shows_pixel "$@" && return 0
    sleep 0.1
  done
  return 1
}
# Counts the pixels of colour $2 in the rectangle $3 (WxH+X+Y) of screenshot $1 (the others take a
# colour of their own first, so that black and white count as any colour does).
count() {
  if [ -x "$build/tests/kestro-grab-screen" ]; then
    "$build/tests/kestro-grab-screen" --from "$out/$1.png" --count "$2" "$3"
    return
  fi
  convert "$out/$1.png" -crop "$3" +repage -alpha off -fill '#123457' +opaque "$2" -fill white -opaque "$2" \
    -fill black -opaque '#123457' -format "%[fx:int(mean*w*h+0.5)]" info:
}
# Takes screenshot $1 once: true when the rectangle $3 holds more than $4 pixels of colour $2 (as
# shows_pixel, the rectangle alone is looked at first where the suite's X tool is built).
shows_count() {
  if [ -x "$build/tests/kestro-grab-screen" ]; then
    [ "$("$build/tests/kestro-grab-screen" --count "$2" "$3")" -gt "$4" ] 2>/dev/null || return 1
  fi
  shot "$1"
  [ "$(count "$1" "$2" "$3")" -gt "$4" ]
}
# Takes screenshot $1 until the rectangle $3 holds more than $4 pixels of colour $2.
wait_count() {
  local seconds deadline
  seconds=$(limit 10)
  deadline=$((SECONDS + seconds))
  while waiting "$deadline" "$seconds" "more than $4 pixels of $2 in $3"; do
    shows_count "$@" && return 0
    sleep 0.1
  done
  return 1
}
# The geometry of window $1 as "x y w h".
geometry() {
  xdotool getwindowgeometry "$1" 2>/dev/null |
    sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p; s/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' | tr '\n' ' '
}
# With a button held, moves the pointer to ($1, $2) until the command that follows is true. The
# toolkit reports the pointer's motion only after the program asked for more, and a press or
# motion that lands before the window took the drag is lost for good on a busy machine: so the
# motion is repeated (a pixel beside and back) while waiting, never sent only once.
drag_until() {
  local x=$1 y=$2 deadline=$((SECONDS + $(limit 10)))
  shift 2
  xdotool mousemove "$x" "$y"
  until "$@"; do
    waiting "$deadline" "$(limit 10)" "a drag to ($x, $y): $*" || return 1
    xdotool mousemove $((x + 1)) $((y + 1)) mousemove "$x" "$y"
    sleep 0.2
  done
}
# Sends the pointer input $3... (xdotool's commands, such as "mousedown 1") and moves the pointer on
# to ($1, $2) while the editor ($pid) is stopped, and lets it go on once the pointer is there: the
# editor meets the input only when the pointer has already left its point, as on a machine too busy
# to keep up with the hand.
input_while_stopped() {
  local x=$1 y=$2 deadline=$((SECONDS + $(limit 10)))
  shift 2
  kill -STOP "$pid"
  xdotool "$@" mousemove "$x" "$y"
  until [ "$(xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\).*/\1,\2/p')" = "$x,$y" ]; do
    # The editor goes on first, so that where it stands can be kept.
    [ $SECONDS -lt $deadline ] || { kill -CONT "$pid"; gave_up "$(limit 10)" "the pointer at ($x, $y)"; return 1; }
    sleep 0.05
  done
  kill -CONT "$pid"
}
# Gives the window the keyboard focus (there is no window manager to do it) and presses a key.
# False, and no key is sent, when the window can no longer take the focus (it has gone): the key
# would go to whatever window has the focus instead.
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null ||
    { echo "window $1 is gone: $2 not pressed" >&2; return 1; }
  sleep 0.2
  # A window the program shows meanwhile takes the keyboard from $1: the key would be its own.
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] ||
    { echo "window $1 lost the keyboard before $2: not pressed" >&2; return 1; }
  xdotool key "$2"
}
# Waits up to $2 seconds for a visible window whose title matches $1; prints its id.
wait_window() {
  local seconds deadline id
  seconds=$(limit "$2")
  deadline=$((SECONDS + seconds))
  while waiting "$deadline" "$seconds" "a window titled '$1'"; do
    id=$(visible "$1")
    [ -n "$id" ] && { echo "${id%%$'\n'*}"; return 0; }
    sleep 0.02
  done
  return 1
}
# Waits up to $2 seconds until no visible window's title matches $1.
wait_gone() {
  local seconds deadline
  seconds=$(limit "$2")
  deadline=$((SECONDS + seconds))
  while waiting "$deadline" "$seconds" "no window titled '$1'"; do
    none_visible "$1" && return 0
    sleep 0.1
  done
  return 1
}
# The identity of a file as a save leaves it: a save writes a new file in its place (or at least
# a new modification time).
file_stamp() { stat -c '%i %.9Y' "$1" 2>/dev/null; }
# Waits up to $3 seconds until the file $1 is no longer the one stamped $2 and no progress window of
# a save is visible: the save has ended, however quickly its progress window came and went.
wait_saved() {
  local seconds deadline
  seconds=$(limit "$3")
  deadline=$((SECONDS + seconds))
  while waiting "$deadline" "$seconds" "a save of $1 to end"; do
    [ "$(file_stamp "$1")" != "$2" ] && none_visible '^Saving RC device Configuration' && return 0
    sleep 0.1
  done
  return 1
}
# Ctrl+S in the main window $main with the tree's frame active (a click on the tree's first row), for
# the file $file; the saved file is kept as $work/$1.kvf (and in $out).
save_copy() {
  local stamp
  xdotool mousemove 60 78 click 1
  stamp=$(file_stamp "$file")
  press "$main" ctrl+s || return 1
  wait_saved "$file" "$stamp" 60 || { fail "Ctrl+S did not save ($1)"; return 1; }
  cp "$file" "$work/$1.kvf"
  cp "$file" "$out/$1.kvf"
}
# Waits up to $2 seconds until the window $1 is no longer shown.
wait_unmapped() {
  local seconds deadline
  seconds=$(limit "$2")
  deadline=$((SECONDS + seconds))
  while waiting "$deadline" "$seconds" "window $1 to go"; do
    unmapped "$1" && return 0
    sleep 0.05
  done
  return 1
}
# True when a search ran through and window $1 was not among the shown windows.
unmapped() {
  local shown
  shown=$(visible '')
  [ $? = 2 ] || [[ $'\n'$shown$'\n' == *$'\n'"$1"$'\n'* ]] || return 0
  return 1
}
# The same, for exactly $2 seconds and silently: a look between two tries of an action.
unmapped_within() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    unmapped "$1" && return 0
    sleep 0.05
  done
  return 1
}
# Waits up to $2 seconds until the file $1 exists and is not empty.
wait_file() {
  local seconds deadline
  seconds=$(limit "$2")
  deadline=$((SECONDS + seconds))
  while waiting "$deadline" "$seconds" "the file $1"; do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
# Waits up to $3 seconds until window $1 has the title $2 (an extended regular expression).
wait_title() {
  local seconds deadline shown
  seconds=$(limit "$3")
  deadline=$((SECONDS + seconds))
  while waiting "$deadline" "$seconds" "window $1 to be titled '$2'"; do
    shown=$(window_title "$1")
    [[ $shown =~ $2 ]] && return 0
    sleep 0.05
  done
  return 1
}
# Waits up to $2 seconds for the main window titled $1 and prints its id. The editor's message boxes
# (titled "KestroEdit"; the splash screen, 480 x 300, has the same title and is left alone) are
# answered with Return: a family without template files installed warns of its macro template while
# a file is read, and a new configuration does so as its main window shows. Without $3 the wait
# ends as soon as the main window shows, and a box that follows it is the caller's. $3 is the number
# of boxes the caller expects the start to show: they are answered whether they come before the
# main window or after it, and the wait ends once the main window shows and that many have gone
# (a start that shows fewer fails).
wait_main() {
  local seconds deadline id= message geometry expected=${3:-} answered= what
  seconds=$(limit "$2")
  deadline=$((SECONDS + seconds))
  while :; do
    what="the main window titled '$1'"
    # shellcheck disable=SC2206  # the ids of the boxes answered, one word each
    local got=($answered)
    [ -n "$id" ] &&
      what="$expected message box(es) of the editor with its main window; ${#got[@]} came"
    waiting "$deadline" "$seconds" "$what" || break
    [ -n "$id" ] || { id=$(visible "$1"); id=${id%%$'\n'*}; }
    if [ -n "$id" ] && [ "${#got[@]}" -ge "${expected:-0}" ]; then
      echo "$id"
      return 0
    fi
    for message in $(visible '^KestroEdit$'); do
      geometry=$(window_size "$message")
      # The splash screen, or a box that has just closed.
      [ "$geometry" = "480x300" ] || [ -z "$geometry" ] && continue
      # A box counts once it has gone; one that stays is answered again on the next pass.
      press "$message" Return
      unmapped_within "$message" 2 && answered="$answered $message"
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
  local seconds deadline
  seconds=$(limit "$1")
  deadline=$((SECONDS + seconds))
  while kill -0 "$pid" 2>/dev/null; do
    waiting "$deadline" "$seconds" "the editor to end" || { kill "$pid"; wait "$pid"; pid=; return 124; }
    sleep 0.1
  done
  wait "$pid"; local rc=$?; pid=; return $rc
}
# Opens a menu of window $1 with the key $2 (alt+f) and, once the menu shows, picks its item with
# the key $3. A key pressed before the menu has taken the keyboard would go to the window instead,
# so the item key waits for the menu (a window that was not shown before). With $4, a screenshot of
# that name is kept first. False when none shows.
menu_command() {
  local before
  before=$(visible .)
  [ -z "${4:-}" ] || screen_png "$work/menu-before.png"
  # A key the window did not get (it came while the toolkit still held the keyboard for a window
  # that had just gone) opens nothing: the key goes again while no menu shows, up to three times.
  local try
  for try in 1 2 3; do
    xdotool windowfocus --sync "$1" key "$2" 2>/dev/null
    [ $try -lt 3 ] || break
    new_window_within "$before" 10 && break
  done
  menu_keys "$before" "$3" "the menu of $2 on window $1" "${4:-}"
}
# The visible windows that are not among the ids $1 (an earlier `visible .`), one a line.
new_windows() {
  local id
  for id in $(visible .); do
    [[ $'\n'$1$'\n' == *$'\n'"$id"$'\n'* ]] || echo "$id"
  done
}
# True when a visible window that is not among the ids $1 shows within $2 seconds; quiet when none
# does.
new_window_within() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    [ -z "$(new_windows "$1")" ] || return 0
    sleep 0.05
  done
  return 1
}
# Right-clicks at ($1, $2) and, once the context menu shows, presses the keys $3 ("r", "Down Return",
# "Escape") in it; with $4, a screenshot of that name is kept first. False when no menu shows.
context_command() {
  local before
  before=$(visible .)
  [ -z "${4:-}" ] || screen_png "$work/menu-before.png"
  xdotool mousemove "$1" "$2" click 3
  menu_keys "$before" "$3" "the context menu at ($1, $2)" "${4:-}"
}
# Waits for a menu that was not among the windows $1 (an earlier `visible .`; $3 says what it is),
# keeps screenshot $4 when given, presses the keys $2 in it and waits until it has gone. With $5,
# the keys wait for that many menus (a menu and its open submenu: 2), and all of them must go.
# A menu's window shows what lay beneath it until the menu has drawn itself: where menu_command or
# context_command kept the screen from before the menu ($work/menu-before.png), the screenshot is
# taken again until it differs from that (for 10 s at most; the caller's check then tells).
menu_keys() {
  local menus menu deadline
  menus=$(wait_new_window "$1" "$3" "${5:-1}") || return 1
  if [ -n "${4:-}" ]; then
    deadline=$((SECONDS + 10))
    shot "$4"
    while [ -f "$work/menu-before.png" ] && cmp -s "$work/menu-before.png" "$out/$4.png" &&
          [ $SECONDS -lt $deadline ]; do
      sleep 0.1
      shot "$4"
    done
  fi
  [ ! -f "$work/menu-before.png" ] || rm -f "$work/menu-before.png"
  # shellcheck disable=SC2086 # one key an argument
  xdotool key $2
  for menu in $menus; do wait_unmapped "$menu" 60 || return 1; done
}
# Waits for a visible window that is not among the ids $1 (an earlier `visible .`): a menu or a
# submenu that opened; prints its id. $2 says what it is when none comes. With $3, waits until that
# many such windows show and prints their ids, one a line.
wait_new_window() {
  local seconds deadline count=${3:-1} new
  seconds=$(limit 60)
  deadline=$((SECONDS + seconds))
  while waiting "$deadline" "$seconds" "$2"; do
    mapfile -t new < <(new_windows "$1")
    if [ "${#new[@]}" -ge "$count" ]; then
      printf '%s\n' "${new[@]:0:count}"
      return 0
    fi
    sleep 0.05
  done
  return 1
}
# The text of the field that has the keyboard in window $1, read back through the PRIMARY selection
# (kestro-primary-text): PRIMARY is left ownerless, the field's text selected (End, then Ctrl+A: a
# selection of its own makes the field PRIMARY's owner) and the first text that comes read. False,
# after a wait that gives up, when none comes.
field_text() {
  local text deadline=$((SECONDS + $(limit 20)))
  "$build/tests/kestro-primary-text" --clear
  xdotool windowfocus --sync "$1" key End ctrl+a 2>/dev/null || return 1
  while waiting "$deadline" "$(limit 20)" "the text of the field in window $1 (Ctrl+A, then PRIMARY)"; do
    text=$("$build/tests/kestro-primary-text") && { printf '%s' "$text"; return 0; }
    sleep 0.05
  done
  return 1
}
# Types the path $2 into the file dialog $1 and makes sure its field holds it (hold_file_name). With
# $3 "over", the typing replaces what the field holds (the name a save dialog proposes); else it goes
# into the dialog as it stands (an Open dialog takes a typed "/" as the start of a path).
type_file_name() {
  xdotool windowfocus --sync "$1" 2>/dev/null || return 1
  [ "${3:-}" = over ] && xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  hold_file_name "$1" "$2"
}
# Reads back the field of file dialog $1 (field_text) and types the path $2 over it until it holds
# the path. The toolkit completes a name inline once the folder it lies in has been read, which on
# a busy machine comes while the rest of the path is still being typed ("/tmp/tmp" became
# "/tmp/tmp." and the path "/tmp/tmp..XXXX/name"). False when the field never held the path, the
# wait saying what it held.
# A character the keyboard map lacks (é) is typed by xdotool through a key it maps for a moment: a
# program too slow to see the map change before it changes back loses the character, so each retry
# types more slowly (up to 320 ms a character).
hold_file_name() {
  local held= deadline=$((SECONDS + $(limit 60))) delay=20
  while waiting "$deadline" "$(limit 60)" "the file dialog $1 to hold $2 (it held '$held')"; do
    held=$(field_text "$1") && [ "$held" = "$2" ] && return 0
    echo "the file dialog $1 held '$held', not $2: typed again" >&2
    xdotool windowfocus --sync "$1" 2>/dev/null || return 1
    xdotool key ctrl+a
    [ $delay -ge 320 ] || delay=$((delay * 2))
    xdotool type --delay "$delay" "$2"
  done
  return 1
}
# Types the path $2 into the file dialog $1 (type_file_name) and confirms it with Return, again
# while the dialog stays: a Return that only closes the name's completion list leaves the dialog
# up. The field is read back before each Return. False when the dialog does not go.
enter_file_name() {
  local deadline=$((SECONDS + $(limit 60)))
  type_file_name "$1" "$2" || return 1
  while waiting "$deadline" "$(limit 60)" "the file dialog $1 to take the name $2"; do
    xdotool windowfocus --sync "$1" key Return 2>/dev/null
    unmapped_within "$1" 5 && return 0
    # The dialog may go while its field is read.
    hold_file_name "$1" "$2" || { unmapped_within "$1" 5; return; }
  done
  return 1
}
# Every shown window, titled or not (the file dialog's "Replace?" has no title).
all_visible() { visible ''; }
# The first message box of the editor (a "KestroEdit" window that is not the 480 x 300 splash screen)
# within $1 seconds (0: one look); prints its id.
message_box() {
  local deadline=$((SECONDS + $1)) id size
  while :; do
    for id in $(visible '^KestroEdit$'); do
      size=$(window_size "$id")
      [ "$size" = 480x300 ] || [ -z "$size" ] && continue
      echo "$id"
      return 0
    done
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}
# Waits for a message box or question of the editor and prints its id.
wait_box() {
  local deadline=$((SECONDS + $(limit 60)))
  while waiting "$deadline" "$(limit 60)" "a message box of the editor"; do
    message_box 0 && return 0
    sleep 0.05
  done
  return 1
}
# Answers the box $1 with the key $2 and waits until it has gone.
answer_box() {
  press "$1" "$2"
  wait_unmapped "$1" 60 || fail "a message box stayed after $2"
}
# Answers box $1 with the key $2 and waits until it has gone; false when it could not be answered.
answer() { press "$1" "$2" && wait_unmapped "$1" 60; }
# Types the path $2 over the name in the save dialog $1 and confirms it; the dialog's own
# "Replace?" for an existing file is answered Replace. Return is pressed again while the dialog
# stays: the name's completion list may have taken the first one. False when the dialog stays.
save_name() {
  local before id deadline=$((SECONDS + $(limit 60)))
  before=$(all_visible)
  type_file_name "$1" "$2" over || return 1
  while waiting "$deadline" "$(limit 60)" "the save dialog $1 to take $2"; do
    xdotool windowfocus --sync "$1" key Return 2>/dev/null
    unmapped_within "$1" 2 && return 0
    for id in $(all_visible); do
      grep -qx "$id" <<<"$before" && continue
      [ "$(window_size "$id")" = 1x1 ] && continue
      shot "replace-$(basename "$2")"
      xdotool windowfocus --sync "$id" key alt+r 2>/dev/null
      before=$(all_visible)
      # Replace ends the dialog, and the program may show its next window at once: no Return
      # again (it would be that window's) unless the dialog stays.
      unmapped_within "$1" 10 && return 0
    done
  done
  return 1
}
# The 32-bit big-endian word at offset $2 of file $1, in decimal.
word_at() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }
# Waits until file $1 ends with the closing mark of a self-downloading program.
wait_program() {
  local deadline=$((SECONDS + $(limit 60)))
  while waiting "$deadline" "$(limit 60)" "the program $1 to be written whole"; do
    [ "$(tail -c 8 "$1" 2>/dev/null)" = '!DW_EXE!' ] && return 0
    sleep 0.1
  done
  return 1
}
# The editor in a folder of its own ($work/app) with the Download program linked beside it, as
# Pack-and-Go and Make .EXE copy it from there: sets $editor and $download. Exits 77 (skipped) when
# Download is not built.
editor_beside_download() {
  [ -x "$build/downloader/Download" ] || { echo "no Download program built"; exit 77; }
  mkdir -p "$work/app"
  ln "$editor" "$work/app/KestroEdit" 2>/dev/null || cp "$editor" "$work/app/KestroEdit"
  [ -d "$build/editor/share" ] && ln -s "$build/editor/share" "$work/share"
  editor=$work/app/KestroEdit
  download=$work/app/Download
  ln "$build/downloader/Download" "$download" 2>/dev/null || cp "$build/downloader/Download" "$download"
}
