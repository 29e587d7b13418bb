#!/usr/bin/env bash
# Configures and builds the project into build/: optimised, with line-level debug information
# (enough for stack traces and profiles at a fraction of the compile time of full -g), through
# ccache, so that a second checkout on the same machine rebuilds from the cache.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Paths below the checkout are hashed relative to it, so checkouts in other folders share hits.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kestrevane-ccache}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  ccache --max-size=8G >/dev/null 2>&1 || true
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "${launcher[@]}" \
  -DKESTREVANE_BUILD_BENCH="${KESTREVANE_BUILD_BENCH:-OFF}" >/dev/null
cmake --build "$root/build" -j "$(nproc)"
