#!/usr/bin/env bash
# scripts/run on a machine without a display, in a copy of the clone whose package step, build and
# installed programs are stand-ins (the build itself is the other tests' business): it says that there
# is no display before it builds anything, installs all the same, starts no editor, says where the
# programs are and how to start them, and ends with status 0. With DISPLAY set it starts the editor.
#   run_script_test.sh SOURCE_DIR
set -uo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

clone=$work/clone
mkdir -p "$clone/scripts" "$work/bin"
cp "$source_dir/scripts/run" "$clone/scripts/run"
printf '#!/bin/sh\necho "install-deps $*" >>"%s/steps"\n' "$work" >"$clone/scripts/install-deps"
printf 'compiler_cache_args=()\n' >"$clone/scripts/compiler-cache.sh"
chmod +x "$clone/scripts/install-deps"
# cmake: the install step puts the stand-in programs into the prefix. The editor stands in for the real
# one without a display: it tells that it ran and ends with the toolkit's status.
cat >"$work/bin/cmake" <<STUB
#!/bin/sh
echo "cmake \$*" >>"$work/steps"
case " \$* " in
  *" --install "*)
    mkdir -p "\$KESTRO_PREFIX/bin"
    printf '#!/bin/sh\necho "editor \$*" >>"$work/steps"; [ -n "\$DISPLAY" ] || exit 255\n' >"\$KESTRO_PREFIX/bin/KestroEdit"
    printf '#!/bin/sh\n[ "\$1" = root ] && echo "$work/settings"; exit 0\n' >"\$KESTRO_PREFIX/bin/kestro-settings"
    chmod +x "\$KESTRO_PREFIX/bin/KestroEdit" "\$KESTRO_PREFIX/bin/kestro-settings" ;;
esac
STUB
chmod +x "$work/bin/cmake"
prefix=$work/prefix

# Without a display.
rm -f "$work/steps"
out=$(cd "$clone" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" KESTRO_PREFIX="$prefix" scripts/run 2>&1)
status=$?
[ $status = 0 ] || fail "without a display scripts/run ended with status $status: $out"
[ "$(head -1 <<<"$out")" = "No display: DISPLAY and WAYLAND_DISPLAY are not set, so the editor cannot be started here. The programs are built and installed all the same." ] ||
  fail "without a display scripts/run does not say so first: $out"
grep -q '^cmake --install' "$work/steps" || fail "without a display scripts/run did not install: $(cat "$work/steps")"
grep -q '^editor' "$work/steps" && fail "without a display scripts/run started the editor"
grep -qF "The programs are installed in $prefix/bin" <<<"$out" && grep -qxF "    $prefix/bin/KestroEdit" <<<"$out" ||
  fail "without a display scripts/run does not say where the programs are and how to start them: $out"

# With one: the editor starts, with the arguments given.
rm -f "$work/steps"
out=$(cd "$clone" && env -u WAYLAND_DISPLAY DISPLAY=:1 PATH="$work/bin:$PATH" KESTRO_PREFIX="$prefix" scripts/run a.kvf 2>&1)
status=$?
[ $status = 0 ] || fail "with a display scripts/run ended with status $status: $out"
grep -qx 'editor a.kvf' "$work/steps" || fail "with a display scripts/run did not start the editor: $(cat "$work/steps")"
grep -q 'No display' <<<"$out" && fail "with a display scripts/run says there is none: $out"

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "$failures failed"
exit 1
