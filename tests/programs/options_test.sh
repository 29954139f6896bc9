#!/usr/bin/env bash
# Each program's command line before anything starts: an option it does not define prints the
# one-line usage to standard error and ends with status 2 (nothing opened, no window, no display
# needed); "--help" prints it to standard output and ends with status 0. Then the simulated remote's
# --link: an existing file that is not a link it made stays untouched, a link an earlier run left to a
# pseudo-terminal is replaced and removed at the end; and its --help explains every option.
#   options_test.sh SIMREMOTE PROGRAM...
set -uo pipefail

sim=$1
shift
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# No display: a program that got past its option check would fail differently (or open a window).
unset DISPLAY WAYLAND_DISPLAY
export XDG_CONFIG_HOME=$work/config

for program in "$@"; do
  name=$(basename "$program")
  for option in --help -x --nonsense -D -; do
    out=$work/out err=$work/err
    timeout 20 "$program" "$option" >"$out" 2>"$err" </dev/null
    rc=$?
    if [ "$option" = --help ]; then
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

mkdir "$work/dir"
timeout 20 "$sim" --link "$work/dir" </dev/null >/dev/null 2>&1 && fail "simremote --link over a folder: exit status 0"
[ -d "$work/dir" ] || fail "simremote --link removed a folder"
ln -s "$work/regular" "$work/other-link"
timeout 20 "$sim" --link "$work/other-link" </dev/null >/dev/null 2>&1 && fail "simremote --link over a foreign link: exit status 0"
[ "$(readlink "$work/other-link")" = "$work/regular" ] || fail "simremote --link replaced a foreign link"

# A link left by an earlier run (to a pseudo-terminal that is gone) is replaced, and removed at the end.
ln -s /dev/pts/98765 "$work/remote"
mkfifo "$work/in"
"$sim" --link "$work/remote" <"$work/in" >"$work/out" 2>"$work/err" &
pid=$!
exec {hold}>"$work/in"
deadline=$((SECONDS + 20))
while [ $SECONDS -lt $deadline ] && [ ! -s "$work/out" ]; do sleep 0.1; done
path=$(head -1 "$work/out")
[ -n "$path" ] && [ "$(readlink "$work/remote")" = "$path" ] || fail "simremote did not replace its stale link ($path): $(cat "$work/err")"
exec {hold}>&-
wait $pid || fail "simremote: exit status $? at the end of its input"
[ -e "$work/remote" ] || [ -L "$work/remote" ] && fail "simremote left its link behind"

# --help explains every option on stdout.
"$sim" --help >"$work/out" 2>"$work/err" || fail "simremote --help: exit status $?"
for option in --link --config --save --caps --capable --compress --learn --silent --modified --time-scale KESTRO_PORTS; do
  grep -q -- "$option" "$work/out" || fail "simremote --help does not explain $option"
done
"$sim" --bogus >/dev/null 2>"$work/err"
[ $? -eq 2 ] || fail "simremote --bogus: not exit status 2"

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
