#!/usr/bin/env bash
# Builds every fuzz target with clang++ (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in its own build folder and runs each target the build produces
# for a bounded time, on a corpus seeded from the bundled examples, from
# tests/fuzz/seeds/<target>/ and, for the recording readers, from tests/data/recordings. Prints, per
# target, the inputs run and the findings (inputs that crashed, leaked or timed out, kept in
# <work>/artifacts/). Exit status 77 means clang++ or
# libFuzzer is missing: the test is skipped.
# Usage: run_fuzz.sh <source root> <work folder> [seconds per target]
set -euo pipefail
root=$1
work=$2
seconds=${3:-20}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "SKIP: clang++ not found (Debian package clang); the fuzz targets were not built."
  exit 77
fi
mkdir -p "$work/artifacts" "$work/logs"
probe="$work/probe.cpp"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe"
if ! clang++ -fsanitize=fuzzer "$probe" -o "$work/probe" 2>/dev/null; then
  echo "SKIP: clang++ cannot link with -fsanitize=fuzzer (libFuzzer missing)."
  exit 77
fi

launcher=()
if [[ -n ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]]; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$CMAKE_CXX_COMPILER_LAUNCHER")
fi
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$root" -B "$work/build" "${generator[@]}" "${launcher[@]}" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DKESTREVANE_FUZZ=ON >/dev/null
cmake --build "$work/build" --target fuzz_targets -j "$(nproc)"

shopt -s nullglob
targets=("$work"/build/fuzz-targets/*_fuzz)
if ((${#targets[@]} == 0)); then
  echo "FAILED: the build produced no fuzz target"
  exit 1
fi

status=0
summary=()
for binary in "${targets[@]}"; do
  target=$(basename "$binary")
  name=${target%_fuzz}
  corpus="$work/corpus/$name"
  mkdir -p "$corpus"
  cp "$root"/examples/* "$corpus"/ 2>/dev/null || true
  if [[ -d $root/tests/fuzz/seeds/$name ]]; then cp "$root/tests/fuzz/seeds/$name"/* "$corpus"/; fi
  printf 'MVPA\n-0.1, -2.0\n' >"$corpus/seed_minimal"
  # Recording readers start from the bundled real recordings: the smallest ABF
  # recording (a ramp protocol, 247 KB) fits whole, so the curve making is reached; every
  # recording also gives its header alone. Text inputs stay short.
  max_len=16384
  case $name in
    abf) max_len=262144 ;;
    atf) max_len=65536 ;;
  esac
  if [[ ($name == abf || $name == atf) && -d $root/tests/data/recordings ]]; then
    for file in "$root/tests/data/recordings"/*."$name"; do
      head -c "$max_len" "$file" >"$corpus/$(basename "$file")"
      head -c 6144 "$file" >"$corpus/$(basename "$file").header"
    done
  fi
  log="$work/logs/$name.log"
  echo "== $target: fuzzing for $seconds s"
  # Findings are inputs that crashed, leaked, timed out or ran out of memory; inputs that were
  # merely slow (on a busy machine) are counted apart.
  count() { find "$work/artifacts" -name "$name-$1-*" | wc -l; }
  before=$(($(count crash) + $(count leak) + $(count timeout) + $(count oom)))
  slow_before=$(count slow-unit)
  if ! "$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/$name-" "$corpus" >"$log" 2>&1; then
    status=1
  fi
  after=$(($(count crash) + $(count leak) + $(count timeout) + $(count oom)))
  slow=$(($(count slow-unit) - slow_before))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  findings=$((after - before))
  ((findings > 0)) && status=1
  line="$target: ${runs:-?} inputs run, $findings findings"
  ((slow > 0)) && line+=", $slow slow inputs (over 10 s)"
  echo "$line"
  summary+=("$line")
  if ((findings > 0)); then
    grep -m 5 -E 'ERROR|SUMMARY|runtime error' "$log" || true
    echo "   inputs kept in $work/artifacts/$name-*"
  fi
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
