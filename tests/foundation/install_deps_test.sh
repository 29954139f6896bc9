#!/usr/bin/env bash
# scripts/install-deps with another apt run holding apt's lock: it waits and then installs; past its
# deadline it gives up with apt's message. apt-get, dpkg-query and id are stand-ins on the PATH.
#   install_deps_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
exit 1
FAKE
cat >"$work/bin/id" <<'FAKE'
#!/bin/sh
echo 0
FAKE
# Fails with apt's lock message while $work/busy holds a number above 0, counting it down.
cat >"$work/bin/apt-get" <<FAKE
#!/bin/sh
echo "\$*" >>"$work/calls"
n=\$(cat "$work/busy")
if [ "\$n" -gt 0 ]; then
  echo \$((n - 1)) >"$work/busy"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
  exit 100
fi
exit 0
FAKE
chmod +x "$work/bin/"*
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Held for two tries: waited for, then the update and the install run.
echo 2 >"$work/busy"
PATH=$work/bin:$PATH KESTRO_APT_LOCK_WAIT=60 "$source_dir/scripts/install-deps" >"$work/out" 2>&1 ||
  fail "the lock was not waited for: $(cat "$work/out")"
grep -q 'waiting for it' "$work/out" || fail "no word about the wait"
[ "$(grep -c ' update$' "$work/calls")" -eq 3 ] || fail "update tries: $(cat "$work/calls")"
grep -q ' install -y --no-install-recommends .*cmake' "$work/calls" || fail "no install: $(cat "$work/calls")"

# Held past the deadline: apt's message and a failure.
: >"$work/calls"
echo 1000 >"$work/busy"
if PATH=$work/bin:$PATH KESTRO_APT_LOCK_WAIT=1 "$source_dir/scripts/install-deps" >"$work/out" 2>&1; then
  fail "a lock held past the deadline was not reported"
fi
grep -q 'Could not get lock' "$work/out" || fail "apt's message is not shown: $(cat "$work/out")"
grep -q ' install ' "$work/calls" && fail "installed without the lock"

[ $failures -eq 0 ] && echo "passed"
exit $((failures > 0))
