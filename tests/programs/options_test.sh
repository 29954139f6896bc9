#!/usr/bin/env bash
# Each program's command line before anything starts: an option it does not define prints the
# one-line usage to standard error and ends with status 2 (nothing opened, no window, no display
# needed); "--help" and "-h" print it to standard output and end with status 0. Then the simulated remote's
# --link: an existing file that is not a link it made stays untouched, a link an earlier run left is
# replaced and removed at the end, a link leads nowhere once its run is gone (killed too), the link of
# a live run is refused and kept, a file at PATH.lock that is no lock file of a run is left as it was
# (the run refused), the lock file of a killed run is taken over, and a run ends at SIGTERM, SIGINT or
# SIGHUP; a --config or --learn file larger than a remote's memory is refused at once; and its --help
# explains every option.
#   options_test.sh SIMREMOTE SETTINGS PROGRAM...
set -uo pipefail

sim=$1
settings=$2
shift 2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# No display: a program that got past its option check would fail differently (or open a window).
unset DISPLAY WAYLAND_DISPLAY
export XDG_CONFIG_HOME=$work/config

for program in "$@"; do
  name=$(basename "$program")
  for option in --help -h -x --nonsense -D -; do
    out=$work/out err=$work/err
    timeout 20 "$program" "$option" >"$out" 2>"$err" </dev/null
    rc=$?
    if [ "$option" = --help ] || [ "$option" = -h ]; then
      [ $rc -eq 0 ] || fail "$name $option: exit status $rc, expected 0"
      [ "$(wc -l <"$out")" -eq 1 ] && grep -q "^usage: $name " "$out" || fail "$name $option: no usage line on stdout: $(cat "$out")"
      [ -s "$err" ] && fail "$name $option: stderr not empty: $(cat "$err")"
    else
      [ $rc -eq 2 ] || fail "$name $option: exit status $rc, expected 2"
      [ "$(wc -l <"$err")" -eq 1 ] && grep -q "^usage: $name " "$err" || fail "$name $option: no usage line on stderr: $(cat "$err")"
      [ -s "$out" ] && fail "$name $option: stdout not empty: $(cat "$out")"
    fi
  done
  # A file that looks like an option is not taken for a file name either.
  timeout 20 "$program" "$work/missing.kvf" --help >/dev/null 2>&1 </dev/null || fail "$name FILE --help: not the help"
done

# The simulated remote's --link.
echo "precious" >"$work/regular"
printf 'x\n' | timeout 20 "$sim" --link "$work/regular" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -ne 0 ] || fail "simremote --link over a regular file: exit status 0"
[ "$(cat "$work/regular")" = precious ] && [ -f "$work/regular" ] && [ ! -L "$work/regular" ] ||
  fail "simremote --link replaced a regular file"
grep -q "not replaced" "$work/err" || fail "simremote --link over a regular file: no reason given: $(cat "$work/err")"

# The README's "$XDG_RUNTIME_DIR/kestro-remote" with the variable unset: the remote says that it is
# empty and makes nothing in the root folder.
in_root=/kestro-remote-options-test-$$
printf 'x\n' | env -u XDG_RUNTIME_DIR timeout 20 "$sim" --link "$in_root" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 1 ] || fail "simremote --link $in_root without XDG_RUNTIME_DIR: exit status $rc, expected 1"
[ -e "$in_root" ] || [ -L "$in_root" ] && { rm -f "$in_root" "$in_root.lock"; fail "simremote made $in_root"; }
[ -e "$in_root.lock" ] && { rm -f "$in_root.lock"; fail "simremote made $in_root.lock"; }
grep -q "^kestro-simremote: XDG_RUNTIME_DIR is empty, so the link $in_root would be made in the root folder" "$work/err" ||
  fail "simremote --link $in_root without XDG_RUNTIME_DIR: $(cat "$work/err")"

mkdir "$work/dir"
timeout 20 "$sim" --link "$work/dir" </dev/null >/dev/null 2>&1 && fail "simremote --link over a folder: exit status 0"
[ -d "$work/dir" ] || fail "simremote --link removed a folder"
ln -s "$work/regular" "$work/other-link"
timeout 20 "$sim" --link "$work/other-link" </dev/null >/dev/null 2>&1 && fail "simremote --link over a foreign link: exit status 0"
[ "$(readlink "$work/other-link")" = "$work/regular" ] || fail "simremote --link replaced a foreign link"

# A file already at PATH.lock that is no lock file of a run (a text, a second name of a text, a
# symbolic link to it) is neither written nor removed: the run is refused and makes no link. The run's
# input is a pipe that ends, so a run that took the file would end by itself, with status 0.
echo "notes" >"$work/notes.txt"
for kind in text hard-link symlink; do
  held=$work/held-$kind
  case $kind in
    text) echo "notes of mine" >"$held.lock" ;;
    hard-link) ln "$work/notes.txt" "$held.lock" ;;
    symlink) ln -s "$work/notes.txt" "$held.lock" ;;
  esac
  before=$(stat -c '%F %h %i %s' "$held.lock" "$work/notes.txt"; cat "$held.lock" "$work/notes.txt")
  printf 'x\n' | timeout 20 "$sim" --link "$held" >"$work/out" 2>"$work/err"
  rc=$?
  [ $rc -eq 1 ] || fail "simremote --link beside a $kind at PATH.lock: exit status $rc, expected 1"
  after=$(stat -c '%F %h %i %s' "$held.lock" "$work/notes.txt" 2>&1; cat "$held.lock" "$work/notes.txt" 2>&1)
  [ "$after" = "$before" ] || fail "simremote --link changed the $kind at PATH.lock: '$before' became '$after'"
  [ -e "$held" ] || [ -L "$held" ] && fail "simremote --link beside a $kind at PATH.lock made the link"
  [ -s "$work/out" ] && fail "simremote --link beside a $kind at PATH.lock printed a device: $(cat "$work/out")"
  grep -q "$held.lock exists and is not a lock file of kestro-simremote; not replaced" "$work/err" ||
    fail "simremote --link beside a $kind at PATH.lock: no reason given: $(cat "$work/err")"
done

# start_sim [--held] ARGS...: the simulated remote in the background with the arguments given; leaves
# its process id in sim_pid and its device path (its first line of output, $work/sim.out) in sim_path.
# Its input is /dev/null, which it does not read; with --held, a pipe this script holds open (fd $hold)
# until release_sim, at whose end the run ends.
start_sim() {
  local input=/dev/null deadline
  if [ "${1:-}" = --held ]; then
    shift
    input=$work/sim.in
    rm -f "$input"
    mkfifo "$input"
  fi
  # Emptied first: with a pipe as its input, the run opens its output only once the pipe has a writer.
  : >"$work/sim.out"
  "$sim" "$@" <"$input" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  [ "$input" = /dev/null ] || exec {hold}>"$input"
  deadline=$((SECONDS + 20))
  while [ $SECONDS -lt $deadline ] && [ ! -s "$work/sim.out" ] && kill -0 $sim_pid 2>/dev/null; do sleep 0.05; done
  sim_path=$(head -1 "$work/sim.out")
}
release_sim() { exec {hold}>&-; }
# Whether the link $1 leads to the running remote's device through that run's own descriptor
# (/proc/PID/fd/N), as a program opening it finds it.
leads_to_run() {
  [ -n "$sim_path" ] && [[ "$(readlink "$1")" == /proc/$sim_pid/fd/* ]] && [ "$(readlink -f "$1")" = "$sim_path" ]
}

# A link left by an earlier run (to a pseudo-terminal that is gone) is replaced, and removed at the end.
ln -s /dev/pts/98765 "$work/remote"
start_sim --held --link "$work/remote"
leads_to_run "$work/remote" || fail "simremote did not replace its stale link ($sim_path): $(cat "$work/sim.err")"
release_sim
wait $sim_pid || fail "simremote: exit status $? at the end of its input"
[ -e "$work/remote" ] || [ -L "$work/remote" ] && fail "simremote left its link behind"
[ -e "$work/remote.lock" ] && fail "simremote left its lock file behind"

# A run ends at SIGTERM, SIGINT or SIGHUP (not at the end of an input that is no pipe) and removes
# its link and lock file.
for signal in TERM INT HUP; do
  start_sim --link "$work/remote"
  leads_to_run "$work/remote" || fail "SIG$signal: no link: $(cat "$work/sim.err")"
  sleep 0.3
  kill -0 $sim_pid 2>/dev/null || fail "SIG$signal: the remote ended by itself with /dev/null as its input"
  kill -$signal $sim_pid
  wait $sim_pid || fail "SIG$signal: exit status $?"
  [ -e "$work/remote" ] || [ -L "$work/remote" ] && fail "SIG$signal: the link stayed"
  [ -e "$work/remote.lock" ] && fail "SIG$signal: the lock file stayed"
done

# The link of a live run is refused and kept; the first run (its input a pipe held open) still has
# it and removes it at its end.
start_sim --held --link "$work/remote"
first_pid=$sim_pid first_link=$(readlink "$work/remote")
leads_to_run "$work/remote" || fail "live link: the first run did not start: $(cat "$work/sim.err")"
timeout 20 "$sim" --link "$work/remote" </dev/null >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 1 ] || fail "live link: the second run's exit status $rc, expected 1"
grep -q "running kestro-simremote (process $first_pid)" "$work/err" || fail "live link: no reason given: $(cat "$work/err")"
[ -s "$work/out" ] && fail "live link: the second run printed a device: $(cat "$work/out")"
[ "$(readlink "$work/remote")" = "$first_link" ] || fail "live link: replaced by the second run"
kill -0 $first_pid 2>/dev/null || fail "live link: the first run ended"
release_sim
wait $first_pid
[ -L "$work/remote" ] && fail "live link: the first run did not remove its link"

# A run that was killed leaves its link and lock file, but the link leads nowhere, not even to the
# terminal opened next (the system gives it the freed number of the killed run's terminal); the next
# run replaces both.
start_sim --link "$work/remote"
killed_path=$sim_path
kill -KILL $sim_pid; wait $sim_pid 2>/dev/null
[ -L "$work/remote" ] && [ -f "$work/remote.lock" ] || fail "killed run: no link or lock file left to replace"
start_sim
[ "$sim_path" = "$killed_path" ] || echo "note: the next terminal is $sim_path, not the killed run's $killed_path"
[ -e "$work/remote" ] && fail "killed run: its link leads to $(readlink -f "$work/remote")"
kill $sim_pid; wait $sim_pid
start_sim --link "$work/remote"
leads_to_run "$work/remote" || fail "killed run: its link was not replaced: $(cat "$work/sim.err")"
grep -qx "$sim_pid" "$work/remote.lock" || fail "killed run: the lock file does not name the new run"
kill $sim_pid; wait $sim_pid

# --config and --learn take at most what a remote's memory holds (8388610 bytes): a file over it (a
# sparse one a byte over, and one of 2 GiB) is refused before the run starts, naming the file, and
# the run ends with status 1 without reading it.
for size in 8388611 2147483648; do
  for option in --config --learn; do
    big=$work/big-$size.kvf
    head -c 1122 /dev/zero >"$big" && truncate -s "$size" "$big"
    timeout 20 "$sim" "$option" "$big" </dev/null >"$work/out" 2>"$work/err"
    rc=$?
    [ $rc -eq 1 ] || fail "simremote $option with $size bytes: exit status $rc, expected 1"
    [ "$(cat "$work/err")" = "kestro-simremote: $big: larger than 8388610 bytes" ] ||
      fail "simremote $option with $size bytes: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "simremote $option with $size bytes: a run started: $(cat "$work/out")"
    rm -f "$big"
  done
done

# --log-commands tells each command the remote takes, in order, among what it did: a stop that came
# before a "cap kvf" is told before it, and its "IR stopped" between them.
start_sim --log-commands
if [ -c "$sim_path" ]; then
  printf 'irstop\rcap kvf\r' >"$sim_path"
  deadline=$((SECONDS + 20))
  while [ $SECONDS -lt $deadline ] && [ "$(wc -l <"$work/sim.out")" -lt 4 ]; do sleep 0.05; done
  [ "$(tail -n +2 "$work/sim.out")" = "command irstop
IR stopped
command cap kvf" ] || fail "simremote --log-commands told: $(tail -n +2 "$work/sim.out")"
else
  fail "simremote --log-commands: no device: $(cat "$work/sim.err")"
fi
kill $sim_pid; wait $sim_pid

# --help explains every option on stdout; -h is the same.
"$sim" --help >"$work/out" 2>"$work/err" || fail "simremote --help: exit status $?"
"$sim" -h >"$work/out-h" 2>>"$work/err" || fail "simremote -h: exit status $?"
cmp -s "$work/out" "$work/out-h" || fail "simremote -h: not the help of --help"
# kestro-settings takes both as well.
"$settings" --help >"$work/settings-out" 2>"$work/err" || fail "kestro-settings --help: exit status $?"
"$settings" -h >"$work/settings-out-h" 2>>"$work/err" || fail "kestro-settings -h: exit status $?"
grep -q "^usage: kestro-settings " "$work/settings-out" && cmp -s "$work/settings-out" "$work/settings-out-h" ||
  fail "kestro-settings -h: not the help of --help"
for option in --link --config --save --caps --capable --compress --learn --silent --modified --time-scale --log-commands \
  KESTRO_PORTS; do
  grep -q -- "$option" "$work/out" || fail "simremote --help does not explain $option"
done
# The largest learned record the editor takes: its 1032-byte buffer holds eight 128-byte blocks, 1024
# bytes, that is 8 + 4 x 254.
tr -s ' \n' ' ' <"$work/out" | grep -q "a record of at most 254 pairs" ||
  fail "simremote --help does not give the editor's limit of 254 learned pairs"
"$sim" --bogus >/dev/null 2>"$work/err"
[ $? -eq 2 ] || fail "simremote --bogus: not exit status 2"

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
