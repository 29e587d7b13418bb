#!/usr/bin/env bash
# Process time (user + system CPU, ms) of one `kestrevane-cli iv` on each bundled recording,
# averaged over N runs: what a user waits for, start-up included.
# Usage: bench/recording/iv_process_time.sh BUILD_DIR [N]
set -euo pipefail
build=${1:?build directory}
runs=${2:-20}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cli="$build/bin/kestrevane-cli"
data="$root/tests/data/recordings"
measure() {
  local label=$1
  shift
  local TIMEFORMAT='%3U %3S'
  local t
  t=$({ time (for ((k = 0; k < runs; k++)); do "$cli" "$@" >/dev/null 2>&1 || true; done); } 2>&1)
  awk -v l="$label" -v n="$runs" '{ printf "%-40s %8.2f ms\n", l, ($1 + $2) * 1000 / n }' <<<"$t"
}
measure "--help" --help
measure "iv 14o16001_vc_pair_step.abf (2 MB)" iv "$data/14o16001_vc_pair_step.abf"
measure "iv 171116sh_0013.abf --ramp" iv "$data/171116sh_0013.abf" --ramp
measure "iv model_vc_ramp.abf --ramp" iv "$data/model_vc_ramp.abf" --ramp
measure "iv model_vc_step.abf" iv "$data/model_vc_step.abf"
