#!/usr/bin/env bash
# Builds the two file-reader fuzz targets with clang++ (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time on a corpus seeded from the
# bundled examples. Exit status 77 means clang++ or libFuzzer is missing: the test is skipped.
# Usage: run_fuzz.sh <source root> <work folder> [seconds per target]
set -euo pipefail
root=$1
work=$2
seconds=${3:-20}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "SKIP: clang++ not found (Debian package clang); the fuzz targets were not built."
  exit 77
fi

mkdir -p "$work/obj" "$work/artifacts"
flags=(-std=c++20 -g -O1 -I"$root/src" -fsanitize=address,undefined -fno-sanitize-recover=undefined)

sources=("$root"/src/state/*.cpp "$root"/src/ui_port/*.cpp "$root"/src/panels/*.cpp
         "$root"/src/io/number_text.cpp "$root"/src/io/text_file.cpp
         "$root"/src/io/param_file.cpp "$root"/src/io/data_files.cpp)
# An object is rebuilt when it is missing or older than its source or than any header.
is_stale() {
  [[ ! -f $2 || $1 -nt $2 ]] ||
    [[ -n $(find "$root/src" "$root/tests/fuzz" -name '*.h' -newer "$2" -print -quit) ]]
}
objects=()
for source in "${sources[@]}"; do
  object="$work/obj/$(basename "$(dirname "$source")")_$(basename "$source" .cpp).o"
  if is_stale "$source" "$object"; then
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$source" -o "$object"
  fi
  objects+=("$object")
done

probe="$work/obj/probe.cpp"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe"
if ! clang++ -fsanitize=fuzzer "$probe" -o "$work/obj/probe" 2>/dev/null; then
  echo "SKIP: clang++ cannot link with -fsanitize=fuzzer (libFuzzer missing)."
  exit 77
fi

status=0
for target in param_file data_file; do
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/${target}_fuzz.cpp" "${objects[@]}" \
    -o "$work/${target}_fuzz"
  corpus="$work/corpus_$target"
  mkdir -p "$corpus"
  cp "$root"/examples/* "$corpus"/ 2>/dev/null || true
  printf 'MVPA\n-0.1, -2.0\n' >"$corpus/seed_minimal"
  echo "== $target: fuzzing for $seconds s"
  if ! "$work/${target}_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/${target}-" "$corpus"; then
    echo "FAILED: $target fuzz target found a fault; the input is in $work/artifacts/"
    status=1
  fi
done
exit $status
