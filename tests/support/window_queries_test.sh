#!/usr/bin/env bash
# The window queries of the GUI scripts' library (editor_gui_lib.sh) while other windows come and go.
# A search that meets a window destroyed under it fails (xdotool: "X Error of failed request:
# BadWindow", no list); such a failure says nothing about which windows are shown, so a shown window
# must never be taken for gone, nor be left out of the windows shown. kestro-window-churn shows one
# window, titled as a save's progress window, and keeps other windows coming and going beside it;
# xdotool's next N searches fail as such a search fails (a stand-in ahead of it on the PATH), for N
# in 1, 12 and 40. Each query must still see the window (the waits for its going give up), and once
# the window is ended, each wait for its going ends. Whether a search is made again depends on the
# searches, never on the clock: 40 failed searches of 0.8 s each (a busy machine) still find the
# window, and only more failed searches in a row than the library's bound (search_tries) give no
# answer (status 2). Two copies of a script given one screenshot folder that give up while a program
# runs keep their own files of where it stood.
#   window_queries_test.sh BUILD_DIR OUTPUT_DIR
# Exits 77 (skipped) without xdotool or a display.
set -uo pipefail

build=$1
out=$2
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool"
. "$(dirname "$0")/editor_gui_lib.sh"
# The waits that must give up here give up after a few seconds.
wait_floor=3

# The stand-in: the next $work/failing searches fail, then xdotool itself answers.
real_xdotool=$(command -v xdotool)
mkdir -p "$work/bin"
cat >"$work/bin/xdotool" <<EOF
#!/usr/bin/env bash
if [ "\$1" = search ]; then
  n=\$(cat "$work/failing")
  if [ "\$n" -gt 0 ]; then
    sleep "\$(cat "$work/slow")"
    echo \$((n - 1)) >"$work/failing"
    echo "X Error of failed request:  BadWindow (invalid Window parameter)" >&2
    exit 1
  fi
fi
exec "$real_xdotool" "\$@"
EOF
chmod +x "$work/bin/xdotool"
export PATH=$work/bin:$PATH
failing() { echo "$1" >"$work/failing"; }
failing 0
echo 0 >"$work/slow"

title='Saving RC device Configuration'
"$build/tests/kestro-window-churn" "$title" >"$work/churn.out" 2>&1 &
churn=$!
deadline=$((SECONDS + 60))
until grep -q 'ready$' "$work/churn.out" || [ $SECONDS -ge $deadline ]; do sleep 0.05; done
id=$(head -1 "$work/churn.out")
grep -q 'ready$' "$work/churn.out" || { echo "the window churner did not start"; cat "$work/churn.out"; exit 1; }

touch "$work/saved"
stamp=$(file_stamp "$work/saved")
touch -d '1 minute' "$work/saved"  # the file is written: only the progress window still shows
for n in 1 12 40; do
  failing "$n"; got=$(visible "^$title\$")
  [ "$got" = "$id" ] || fail "$n failed searches: visible gave '$got', not the shown window $id"
  failing "$n"; none_visible "^$title\$" && fail "$n failed searches: none_visible took the shown window for gone"
  failing "$n"; wait_gone "^$title\$" 3 2>/dev/null && fail "$n failed searches: wait_gone took the shown window for gone"
  failing "$n"; unmapped_within "$id" 3 && fail "$n failed searches: unmapped_within took the shown window for gone"
  failing "$n"; wait_saved "$work/saved" "$stamp" 3 2>/dev/null &&
    fail "$n failed searches: wait_saved ended while the progress window showed"
  failing "$n"; all_visible | grep -qx "$id" || fail "$n failed searches: all_visible left out the shown window"
  rm -f "$work/gave-up"  # the waits above were to give up: a failure names none of them
done

# Failed searches that each take a while: the window is still found.
echo 0.8 >"$work/slow"
failing 40; got=$(visible "^$title\$")
[ "$got" = "$id" ] || fail "40 failed searches of 0.8 s: visible gave '$got', not the shown window $id"
echo 0 >"$work/slow"
# More failed searches in a row than the bound: no answer, neither the window nor its going.
search_tries=20
failing 25; visible "^$title\$" >/dev/null 2>&1
status=$?
[ $status = 2 ] || fail "25 failed searches, bound 20: visible ended with status $status, not 2 (no answer)"
search_tries=200
failing 0

# Two copies of a script given one screenshot folder each give up on a wait while a program runs:
# each keeps its own files of where the program stood, and its message names those, not the other's.
cat >"$work/gives-up.sh" <<EOF
#!/usr/bin/env bash
build=\$1
out=\$2
KESTRO_GUI_ARGS=("\$0" "\$@")
KESTRO_GUI_TOOLS=xdotool
KESTRO_OWN_DISPLAY=1
. "$(cd "$(dirname "$0")" && pwd)/editor_gui_lib.sh"
watch_pids=\$3
give_up "a stand-in wait"
EOF
mkdir -p "$work/shared-out"
copies=
for copy in 1 2; do
  bash "$work/gives-up.sh" "$build" "$work/shared-out" "$churn" 2>"$work/copy-$copy.said" &
  copies="$copies $!"
done
wait $copies
kept() { sed -n 's/.*where the program stood: //p' "$work/copy-$1.said" | tr ' ' '\n' | grep . | sort; }
if [ -z "$(kept 1)" ] || [ -z "$(kept 2)" ]; then
  fail "a copy that gave up named no files: '$(cat "$work/copy-1.said")' '$(cat "$work/copy-2.said")'"
elif [ -n "$(comm -12 <(kept 1) <(kept 2))" ]; then
  fail "two copies given one folder named the same files: $(comm -12 <(kept 1) <(kept 2) | paste -sd' ')"
else
  for f in $(kept 1) $(kept 2); do [ -s "$f" ] || fail "a named file of where the program stood is empty or missing: $f"; done
  [ "$(ls "$work/shared-out"/*.png | wc -l)" = 2 ] ||
    fail "two copies given one folder left $(ls "$work/shared-out"/*.png | wc -l) screens, not 2"
fi

# A wait that gives up once the program it drives has ended says so.
sleep 0 &
ended=$!
wait "$ended"
said=$(watch_pids=$ended; wait_file "$work/never" 0 2>&1)
[[ $said == *"the program it drives had ended (process $ended)"* ]] ||
  fail "a wait on a program that had ended did not say so: $said"
rm -f "$work/gave-up"

# The window goes: each wait for its going ends, through failed searches too.
kill "$churn"; wait "$churn"
failing 12; wait_gone "^$title\$" 60 || fail "wait_gone: the ended window was not seen gone"
failing 12; unmapped_within "$id" 60 || fail "unmapped_within: the ended window was not seen gone"
failing 12; wait_saved "$work/saved" "$stamp" 60 || fail "wait_saved: did not end once the progress window went"
failing 12; none_visible "^$title\$" || fail "none_visible: the ended window was not seen gone"

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
