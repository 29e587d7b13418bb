#!/usr/bin/env bash
# Configures and builds the project into build/: optimised, with line-level debug information
# (enough for stack traces and profiles at a fraction of the compile time of full -g), in
# batches of sources, through ccache (set up by cmake/KvCompilerCache.cmake), so that a second
# checkout on the same machine rebuilds from the cache.
#   scripts/build.sh [--fuzz]   --fuzz also builds the reader fuzz targets the tests run
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kestrevane-ccache}"
if command -v ccache >/dev/null 2>&1; then
  ccache --max-size=8G >/dev/null 2>&1 || true
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DKESTREVANE_BUILD_BENCH="${KESTREVANE_BUILD_BENCH:-OFF}" >/dev/null
cmake --build "$root/build" -j "$(nproc)"
if [[ ${1:-} == --fuzz ]]; then
  # Without clang++ or libFuzzer (status 77) the fuzz test is skipped; the build goes on.
  bash "$root/tests/fuzz/build_fuzz.sh" "$root" "$root/build/fuzz" || (($? == 77))
fi
