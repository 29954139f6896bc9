#!/usr/bin/env bash
# The README's "Trying transfers without a remote", typed into an interactive bash on a terminal
# (script(1) gives it a pseudo-terminal, so the shell has job control and the simulated remote runs
# as a background job of it), on a clone's layout (build/, install/bin/, tests/):
#   - the simulated remote's line: the job keeps running (it never reads the terminal) and its link
#     appears;
#   - the export of KESTRO_PORTS;
#   - "KestroEdit -d FILE; echo $?": the model question and the closing message are answered with
#     Return (X input); the status printed is 0 and the remote keeps the configuration (unpacked from
#     the MLZO form it came in);
#   - a second user, whose settings folder is empty: "KestroEdit -d" says "not properly installed",
#     names on its output the key it could not open and the command that makes it, and ends with 255;
#     after the README's two lines that make a user's settings (from its "Set up") it asks for the
#     model again and downloads;
#   - the same user with an empty "Font0" (set by kestro-settings): "not properly installed" again, and
#     the output names the value and its key and gives the line that puts its default back; that
#     line, typed as printed, brings the value of the defaults file back and the download runs;
#   - the same user without "Font0" (removed by kestro-settings): the output says it is missing and
#     gives the install line alone, which, typed as printed, brings it back, and the download runs;
#   - the simulated remote's --help example takes the remote's process and ends it as the recipe does;
#   - "kill $!" typed right after the remote's start: the remote ends and removes its link and lock file,
#     also in a shell that already runs another job (as after an earlier run of the recipe), which stays.
# The lines are read from README.md itself, so the README and this test cannot drift apart.
#   readme_recipe_test.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR
# Exits 77 (skipped) without xdotool, ImageMagick, script or a display.
set -uo pipefail

KESTRO_GUI_TOOLS="xdotool import script"
. "$(dirname "$0")/programs_lib.sh"

# ---- The recipe, from the README ----
# The indented lines of the section, each with its comment and blanks at the ends taken off.
recipe=$(awk '/^## Trying transfers without a remote/ { inside = 1; next }
              /^## / { inside = 0 }
              inside && /^    [^ #]/ { sub(/^    /, ""); sub(/[ ]+#.*$/, ""); print }' "$source_dir/README.md")
line_of() {
  local line
  line=$(grep -E -- "$1" <<<"$recipe" | head -1)
  [ -n "$line" ] || fail "README.md: no line matching '$1' in its transfer recipe"
  printf '%s' "$line"
}
sim_line=$(line_of '^build/tests/kestro-simremote .*&$')
pid_line=$(line_of '^remote=\$!$')
export_line=$(line_of '^export KESTRO_PORTS=')
download_line=$(line_of '^\./install/bin/KestroEdit -d .*; echo \$\?$')
kill_line=$(line_of '^kill \$remote$')
# The lines of "Set up" that make a user's settings in the installed folder.
user_lines=$(awk '/^## Set up/ { inside = 1; next }
                  /^## / { inside = 0 }
                  inside && /^    \.\/install\/bin\/kestro-settings / { sub(/^    /, ""); sub(/[ ]+#.*$/, ""); print }' \
  "$source_dir/README.md")
install_line=$(grep -E '^\./install/bin/kestro-settings install install/share/kestro/settings/\*\.defaults$' <<<"$user_lines")
profile_line=$(grep -E '^\./install/bin/kestro-settings install-profile install/share/kestro/settings/\*\.ini$' <<<"$user_lines")
[ -n "$install_line" ] && [ -n "$profile_line" ] ||
  fail "README.md: no lines making a user's settings in its Set up: '$user_lines'"
# The simulated remote's own example ends the remote as the recipe does, never by a job spec, which the
# README warns may name another job.
help=$("$build/tests/kestro-simremote" --help)
grep -qxF "  $pid_line" <<<"$help" && grep -qxF "  $kill_line" <<<"$help" ||
  fail "kestro-simremote --help: its example does not take the remote's process as the README does ('$pid_line', '$kill_line'): $help"
grep -qE 'kill %[^ ]* ends' <<<"$help" && fail "kestro-simremote --help ends the remote by a job spec: $(grep 'kill %' <<<"$help")"
[ $failures -eq 0 ] || end_test

# ---- A clone's layout and a fresh user's settings ----
clone=$work/clone
mkdir -p "$clone/install/bin"
ln -s "$build" "$clone/build"
ln -s "$source_dir/tests" "$clone/tests"
# A copy, not a link: the editor names the settings tool and files beside the program it runs from.
cp "$editor" "$clone/install/bin/KestroEdit" || fail "copying the editor"
ln -s "$settings" "$clone/install/bin/kestro-settings"
# The installed settings files, as scripts/run installs them.
mkdir -p "$clone/install/share/kestro/settings"
cp "$defaults" "$source_dir"/resources/settings/{link,emulator,grey_emulator}.defaults \
  "$source_dir/resources/settings/kestro.ini" "$clone/install/share/kestro/settings/" || fail "copying the settings files"
# The settings scripts/run installs (no family chosen yet: the model question comes).
XDG_CONFIG_HOME=$cfg "$settings" install "$defaults" "$source_dir/resources/settings/link.defaults" ||
  fail "kestro-settings install"
export XDG_CONFIG_HOME=$cfg
link=$XDG_RUNTIME_DIR/kestro-remote
received=$XDG_RUNTIME_DIR/got.kvf
grep -qF '$XDG_RUNTIME_DIR/kestro-remote' <<<"$sim_line" || fail "README: the remote's link is not \$XDG_RUNTIME_DIR/kestro-remote"
grep -qF '$XDG_RUNTIME_DIR/got.kvf' <<<"$sim_line" || fail "README: the remote does not save to \$XDG_RUNTIME_DIR/got.kvf"

# ---- The terminal ----
# The shell reads what is "typed" into the FIFO; everything the terminal shows goes to the typescript.
mkfifo "$work/keys"
typescript=$work/typescript
(cd "$clone" && exec env -u KESTRO_PORTS PS1='$ ' script -qfec "bash --norc --noprofile -i" "$typescript" \
  <"$work/keys" >/dev/null 2>&1) &
terminal=$!
exec {keys}>"$work/keys"
type_line() { printf '%s\n' "$1" >&"$keys"; }
# What the terminal showed, one line a line, without carriage returns and the shell's control
# sequences (bracketed paste, cursor moves).
screen() { tr -d '\r' <"$typescript" 2>/dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g'; }
# Types a command that prints "mark-N" (N worked out by the shell, so that the typed text itself does
# not match) and waits up to $2 seconds for the output; $1 is N.
mark() {
  type_line "echo mark-\$(( $1 - 1 + 1 ))"
  local deadline=$((SECONDS + $(limit "$2")))
  while [ $SECONDS -lt $deadline ]; do
    screen | grep -qx "mark-$1" && return 0
    sleep 0.1
  done
  gave_up "$2" "the shell to print mark-$1"
  return 1
}
# What the terminal showed between the marks $1 and $2.
between() { screen | sed -n "/^mark-$1\$/,/^mark-$2\$/p"; }
# Ends the shell (a second "exit" past the warning about stopped jobs), and with it anything it still
# runs: the terminal's end hangs them up. The typescript stays in the output folder.
finish() {
  [ -n "$terminal" ] || return 0
  # The shell's own job, which its end would leave running.
  type_line "kill %?sleep" 2>/dev/null
  type_line exit 2>/dev/null
  type_line exit 2>/dev/null
  exec {keys}>&-
  local deadline=$((SECONDS + $(limit 30)))
  while [ $SECONDS -lt $deadline ] && kill -0 $terminal 2>/dev/null; do sleep 0.1; done
  kill $terminal 2>/dev/null
  wait $terminal 2>/dev/null
  terminal=
  # A remote left running names itself in its lock file.
  [ -f "$link.lock" ] && kill "$(cat "$link.lock")" 2>/dev/null
  cp "$typescript" "$out/readme-recipe.typescript" 2>/dev/null
}
trap 'finish; cleanup' EXIT

mark 1 60 || fail "the interactive shell did not start"
# A job the shell already runs, so that the remote is not its first.
type_line "sleep 3600 &"
type_line "$sim_line"
type_line "$pid_line"
deadline=$((SECONDS + $(limit 60)))
while [ $SECONDS -lt $deadline ] && [ ! -L "$link" ]; do sleep 0.05; done
[ -L "$link" ] || fail "the simulated remote made no link $link: $(screen)"
type_line "$export_line"
# The job is still running a moment later (a job that reads the terminal is stopped by it).
sleep 1
type_line "jobs"
mark 2 60 || fail "no answer to jobs"
between 1 2 | grep -q 'Running.*kestro-simremote' || fail "the simulated remote is not running: $(between 1 2)"
between 1 2 | grep -q 'Stopped' && fail "the simulated remote was stopped"

# ---- The download without the main window ----
# download N: types the README's download line, then "mark-N"; answers every window the editor shows
# with Return (OK is the default button of the model question, the closing message and the
# not-installed message) until the mark comes. Sets $answered (the windows answered) and $status
# (what "echo $?" printed), and fails when the main window shows.
download() {
  type_line "$download_line"
  type_line "echo mark-\$(( $1 - 1 + 1 ))"
  answered=0
  local deadline=$((SECONDS + $(limit 180))) id size
  while [ $SECONDS -lt $deadline ] && ! screen | grep -qx "mark-$1"; do
    for id in $(visible '^Select Configuration$') $(visible '^KestroEdit$'); do
      size=$(window_size "$id")
      [ "$size" = "480x300" ] || [ -z "$size" ] && continue
      [ -z "$(visible '^KestroEdit \[')" ] || fail "-d showed the main window"
      answered=$((answered + 1))
      shot "recipe-message-$1-$answered"
      press "$id" Return
      wait_unmapped "$id" 60
    done
    sleep 0.2
  done
  screen | grep -qx "mark-$1" || fail "KestroEdit -d did not end"
  status=$(between $(($1 - 1)) "$1" | grep -xE '[0-9]+' | tail -1)
}
download 3
[ $answered -ge 2 ] || fail "-d: $answered windows answered, expected the model question and the closing message"
[ "$status" = 0 ] || fail "KestroEdit -d: echo \$? printed '$status', expected 0: $(between 2 3)"
# The remote keeps the configuration itself, as a remote does: the editor writes it anew (its own
# layout, its length is not the fixture's), a configuration of the colour format ("KVF" and 0x00060301
# at bytes 32 to 39) whose length is the size in its header (at 16, without the 2-byte checksum). It
# came in the MLZO form (the editor compresses for a Zandor), as the remote told on the terminal.
wait_file "$received" 60 || fail "the remote saved nothing to $received"
if [ -s "$received" ]; then
  cp "$received" "$out/received.kvf"
  length=$(header_length "$received")
  [ "$(stat -c %s "$received")" = "$length" ] ||
    fail "the received configuration has $(stat -c %s "$received") bytes, its header says $length"
  [ "$(od -An -tx1 -j32 -N8 "$received" | tr -d ' \n')" = 4b56460000060301 ] ||
    fail "the received configuration is not of the colour format"
  screen | grep -q "received [0-9]* bytes in the MLZO form: a configuration of $length bytes\$" ||
    fail "the remote did not tell of a download in the MLZO form: $(screen | grep received)"
fi

# ---- A second user: an empty settings folder ----
# The editor names the key it cannot open and the commands that make it; the README's two lines
# make this user's settings, and the download asks for the model again.
mkdir -p "$work/second-user"
type_line "export XDG_CONFIG_HOME=$work/second-user"
rm -f "$received"
download 4
[ "$status" = 255 ] || fail "second user: echo \$? printed '$status', expected 255: $(between 3 4)"
[ $answered -eq 1 ] || fail "second user: $answered windows answered, expected the not-installed message"
between 3 4 | grep -qF "KestroEdit: cannot open the settings key $key under $work/second-user/kestro" ||
  fail "second user: the output does not name the key: $(between 3 4)"
between 3 4 | grep -qE '^  .*/kestro-settings install .*/share/kestro/settings/\*\.defaults$' ||
  fail "second user: the output does not give the install command: $(between 3 4)"
type_line "$install_line"
type_line "$profile_line"
mark 5 60 || fail "no prompt after the second user's settings lines"
[ -z "$(between 4 5 | grep kestro-settings: )" ] || fail "the settings lines failed: $(between 4 5)"
[ -n "$(ls -A "$work/second-user/kestro" 2>/dev/null)" ] || fail "the settings lines made no settings"
download 6
[ $answered -ge 2 ] || fail "second user: $answered windows answered, expected the model question and the closing message"
[ "$status" = 0 ] || fail "second user: echo \$? printed '$status', expected 0: $(between 5 6)"
wait_file "$received" 60 || fail "second user: the remote saved nothing to $received"

# ---- A value the editor cannot use: an empty Font0 ----
# "install" keeps a value that is set; the line the editor prints removes it and installs again.
type_line "./install/bin/kestro-settings set '$key' Font0 sz:"
rm -f "$received"
download 7
[ "$status" = 255 ] || fail "empty Font0: echo \$? printed '$status', expected 255: $(between 6 7)"
[ $answered -eq 1 ] || fail "empty Font0: $answered windows answered, expected the not-installed message"
between 6 7 | grep -qF "KestroEdit: the value Font0 of the settings key $key under $work/second-user/kestro cannot be used: it is empty" ||
  fail "empty Font0: the output does not name the value: $(between 6 7)"
repair=$(between 6 7 | grep -E '^  .*/kestro-settings remove .* Font0 && .*/kestro-settings install .*\*\.defaults$' | sed 's/^  //')
[ -n "$repair" ] || fail "empty Font0: the output gives no line that repairs it: $(between 6 7)"
type_line "$repair"
type_line "./install/bin/kestro-settings get '$key' Font0"
mark 8 60 || fail "no prompt after the repair line"
# The value of the editor's defaults file (resources/settings/editor.defaults).
between 7 8 | grep -qxF "Font0	sz	DejaVu Sans,7,1" || fail "the repair line did not bring Font0 back: $(between 7 8)"
download 9
[ $answered -ge 2 ] || fail "after the repair: $answered windows answered, expected the model question and the closing message"
[ "$status" = 0 ] || fail "after the repair: echo \$? printed '$status', expected 0: $(between 8 9)"
wait_file "$received" 60 || fail "after the repair: the remote saved nothing to $received"

# ---- A value the editor needs that is missing: no Font0 ----
# "install" alone puts a missing value back: the line the editor prints is that line.
type_line "./install/bin/kestro-settings remove '$key' Font0"
rm -f "$received"
download 10
[ "$status" = 255 ] || fail "no Font0: echo \$? printed '$status', expected 255: $(between 9 10)"
[ $answered -eq 1 ] || fail "no Font0: $answered windows answered, expected the not-installed message"
between 9 10 | grep -qxF "KestroEdit: the value Font0 of the settings key $key under $work/second-user/kestro is missing" ||
  fail "no Font0: the output does not name the value: $(between 9 10)"
repair=$(between 9 10 | grep -A1 -xF 'Put its default back with' | tail -1)
grep -qE '^  [^ ]*/install/bin/kestro-settings install [^ ]*/install/share/kestro/settings/\*\.defaults$' <<<"$repair" ||
  fail "no Font0: the output gives not the install line alone: '$repair' in $(between 9 10)"
type_line "${repair#  }"
type_line "./install/bin/kestro-settings get '$key' Font0"
mark 11 60 || fail "no prompt after the repair line"
between 10 11 | grep -qxF "Font0	sz	DejaVu Sans,7,1" || fail "the install line did not bring Font0 back: $(between 10 11)"
download 12
[ $answered -ge 2 ] || fail "after the install line: $answered windows answered, expected the model question and the closing message"
[ "$status" = 0 ] || fail "after the install line: echo \$? printed '$status', expected 0: $(between 11 12)"
wait_file "$received" 60 || fail "after the install line: the remote saved nothing to $received"

# ---- The end of the remote ----
type_line "$kill_line"
mark 13 60 || fail "no prompt after $kill_line"
deadline=$((SECONDS + $(limit 60)))
while [ $SECONDS -lt $deadline ] && { [ -L "$link" ] || [ -e "$link.lock" ]; }; do sleep 0.1; done
[ -L "$link" ] && fail "the remote's link stayed after $kill_line"
[ -e "$link.lock" ] && fail "the remote's lock file stayed after $kill_line"
type_line "jobs"
mark 14 60 || fail "no answer to jobs after $kill_line"
between 13 14 | grep -q 'Running.*sleep' || fail "$kill_line ended the other job: $(between 13 14)"

end_test
