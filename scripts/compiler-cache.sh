# Sourced by scripts/run and scripts/test (not run on its own). Where ccache is installed, compiles go
# through it (unless a launcher is already chosen), with paths taken relative to the checkout so that
# another clone of the same sources reuses the results. compiler_cache_args holds the CMake options
# that make the launcher hold in a build folder configured before as well.
compiler_cache_args=()
if command -v ccache >/dev/null 2>&1 && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  # The three builds of scripts/test (normal, sanitizer, fuzz) hold about three times a build's
  # objects; ccache's default limit of 5 GB would drop the first build's while the last one is made. A
  # limit chosen in ccache's own configuration or the environment stays.
  if [ -z "${CCACHE_MAXSIZE:-}" ] && ccache --show-config 2>/dev/null | grep -q '^(default) max_size '; then
    export CCACHE_MAXSIZE=20G
  fi
  compiler_cache_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
