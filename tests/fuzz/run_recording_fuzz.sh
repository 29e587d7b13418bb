#!/usr/bin/env bash
# Builds the ABF and ATF reader fuzz targets with clang++ (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time on a corpus seeded from the
# real recordings in shared/recordings: whole where they are small enough (so that the curve
# making is reached), otherwise their beginnings, and their headers alone. Exit status 77 means clang++ or libFuzzer is missing.
# Usage: run_recording_fuzz.sh <source root> <work folder> [seconds per target]
set -euo pipefail
root=$1
work=$2
seconds=${3:-10}
recordings="$root/../shared/recordings"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "SKIP: clang++ not found (Debian package clang); the fuzz targets were not built."
  exit 77
fi

mkdir -p "$work/obj" "$work/artifacts"
flags=(-std=c++20 -g -O1 -I"$root/src" -fsanitize=address,undefined -fno-sanitize-recover=undefined)

probe="$work/obj/probe.cpp"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe"
if ! clang++ -fsanitize=fuzzer "$probe" -o "$work/obj/probe" 2>/dev/null; then
  echo "SKIP: clang++ cannot link with -fsanitize=fuzzer (libFuzzer missing)."
  exit 77
fi

# An object is rebuilt when it is missing or older than its source or than any header.
is_stale() {
  [[ ! -f $2 || $1 -nt $2 ]] ||
    [[ -n $(find "$root/src/recording" "$root/src/state" -name '*.h' -newer "$2" -print -quit) ]]
}
objects=()
for source in "$root"/src/recording/*.cpp; do
  object="$work/obj/$(basename "$source" .cpp).o"
  if is_stale "$source" "$object"; then
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$source" -o "$object"
  fi
  objects+=("$object")
done

status=0
for target in abf atf; do
  # The smallest ABF recording (a ramp protocol, 247 KB) fits whole; text inputs stay short.
  if [[ $target == abf ]]; then max_len=262144; else max_len=65536; fi
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/${target}_fuzz.cpp" "${objects[@]}" \
    -o "$work/${target}_fuzz"
  corpus="$work/corpus_$target"
  mkdir -p "$corpus"
  if [[ -d $recordings ]]; then
    for file in "$recordings"/*."$target"; do
      head -c "$max_len" "$file" >"$corpus/$(basename "$file")"
      head -c 6144 "$file" >"$corpus/$(basename "$file").header"
    done
  fi
  echo "== $target: fuzzing for $seconds s"
  if ! "$work/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/${target}-" \
      "$corpus"; then
    echo "FAILED: $target fuzz target found a fault; the input is in $work/artifacts/"
    status=1
  fi
done
exit $status
