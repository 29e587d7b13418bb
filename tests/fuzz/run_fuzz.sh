#!/usr/bin/env bash
# Builds every fuzz target (tests/fuzz/build_fuzz.sh; nothing to do when the build is up to
# date), replays the inputs that once crashed a reader (tests/fuzz/crashes/<target>/ and the
# findings of earlier runs in <work>/artifacts/), then runs each target for a bounded time on a
# corpus seeded from the bundled examples, from tests/fuzz/seeds/<target>/ and, for the
# recording readers, from tests/data/recordings, with the words of
# tests/fuzz/dictionaries/<target>.dict where there is one. Prints, per target, the inputs run
# and the findings (inputs that crashed, leaked or timed out, kept in <work>/artifacts/), and
# the coverage reached; a target whose coverage stays at or below its floor (its inputs return
# before reaching the reader, say because a bundled file was not found) fails. Exit
# status 77 means clang++ or libFuzzer is missing: the test is skipped.
# Usage: run_fuzz.sh <source root> <work folder> [seconds per target | --total SECONDS]
#   --total shares SECONDS of wall time among the targets, replays included (at least 1 s of
#   fuzzing each).
set -euo pipefail
root=$1
work=$2
seconds=${3:-20}
total=
if [[ $seconds == --total ]]; then
  total=${4:?--total needs a number of seconds}
fi

status=0
bash "$root/tests/fuzz/build_fuzz.sh" "$root" "$work" || status=$?
((status == 0)) || exit $status
mkdir -p "$work/artifacts" "$work/logs"

shopt -s nullglob
targets=("$work"/build/fuzz-targets/*_fuzz)
if ((${#targets[@]} == 0)); then
  echo "FAILED: the build produced no fuzz target"
  exit 1
fi
started=$SECONDS

# Coverage (libFuzzer's "cov:", edges reached) a target passes on its seeds alone when it runs
# its reader at all; a target that returns at once stays near 10.
declare -A coverage_floor=()
default_coverage_floor=100

status=0
summary=()
left_targets=${#targets[@]}
for binary in "${targets[@]}"; do
  if [[ -n $total ]]; then
    # The time still left, shared among the targets still to run; libFuzzer stops about a
    # second after its limit and takes a moment to start, so that second is its own.
    left=$((total - (SECONDS - started)))
    seconds=$((left / left_targets - 1))
    ((seconds >= 1)) || seconds=1
  fi
  left_targets=$((left_targets - 1))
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
  # The header-field target edits a bundled recording by (field, value) records: one record
  # per field, each with a zero, a huge value, a NaN and -1, starts it on every field.
  if [[ $name == abf_fields ]]; then
    for field in $(seq 0 31); do
      for choice in 0 4 13 9; do
        printf "\\x$(printf %02x "$field")\\x$(printf %02x "$choice")\\0\\0\\0\\0" \
          >"$corpus/seed_field_${field}_$choice"
      done
    done
  fi
  log="$work/logs/$name.log"
  # Inputs that crashed this reader before must run clean now.
  replay=()
  for file in "$root/tests/fuzz/crashes/$name"/* "$work/artifacts/$name"-{crash,leak,timeout,oom}-*; do
    replay+=("$file")
  done
  if ((${#replay[@]} > 0)); then
    echo "== $target: replaying ${#replay[@]} inputs that once failed"
    if ! "$binary" -timeout=10 -rss_limit_mb=4096 "${replay[@]}" >"$log.replay" 2>&1; then
      status=1
      summary+=("$target: an input that failed before still fails (see $log.replay)")
      grep -m 5 -E 'ERROR|SUMMARY|runtime error|Running:' "$log.replay" || true
      continue
    fi
  fi
  # Targets whose inputs are made of words (option names, keywords) get their dictionary.
  dictionary=()
  if [[ -f $root/tests/fuzz/dictionaries/$name.dict ]]; then
    dictionary=(-dict="$root/tests/fuzz/dictionaries/$name.dict")
  fi
  echo "== $target: fuzzing for $seconds s"
  # Findings are inputs that crashed, leaked, timed out or ran out of memory; inputs that were
  # merely slow (on a busy machine) are counted apart.
  count() { find "$work/artifacts" -name "$name-$1-*" | wc -l; }
  before=$(($(count crash) + $(count leak) + $(count timeout) + $(count oom)))
  slow_before=$(count slow-unit)
  if ! "$binary" "${dictionary[@]}" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/$name-" \
      "$corpus" >"$log" 2>&1; then
    status=1
  fi
  after=$(($(count crash) + $(count leak) + $(count timeout) + $(count oom)))
  slow=$(($(count slow-unit) - slow_before))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  findings=$((after - before))
  ((findings > 0)) && status=1
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | tr -dc '0-9')
  floor=${coverage_floor[$name]:-$default_coverage_floor}
  line="$target: ${runs:-?} inputs run, $findings findings, coverage ${coverage:-?}"
  if ((${coverage:-0} <= floor)); then
    status=1
    line+=" (not above $floor: the target hardly reaches its reader)"
  fi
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
