#!/usr/bin/env bash
# Builds every fuzz target with clang++ (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in <work>/build, through the compiler cache like the main build.
# A build that is up to date costs a second. Exit status 77 means clang++ or libFuzzer is
# missing.
# Usage: build_fuzz.sh <source root> <work folder>
set -euo pipefail
root=$1
work=$2

if ! command -v clang++ >/dev/null 2>&1; then
  echo "SKIP: clang++ not found (Debian package clang); the fuzz targets were not built."
  exit 77
fi
mkdir -p "$work"
probe="$work/probe.cpp"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe"
if ! clang++ -fsanitize=fuzzer "$probe" -o "$work/probe" 2>/dev/null; then
  echo "SKIP: clang++ cannot link with -fsanitize=fuzzer (libFuzzer missing)."
  exit 77
fi

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [[ ! -f $work/build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$work/build" "${generator[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DKESTREVANE_FUZZ=ON >/dev/null
fi
cmake --build "$work/build" --target fuzz_targets -j "$(nproc)"
