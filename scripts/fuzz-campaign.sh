#!/usr/bin/env bash
# A longer fuzz campaign: builds every fuzz target into build-fuzz/ and runs each for the
# given number of minutes (default 10), one after the other, then prints the inputs run and
# the findings per target. Findings are kept in build-fuzz/artifacts/.
# Usage: scripts/fuzz-campaign.sh [minutes per target]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
minutes=${1:-10}
exec bash "$root/tests/fuzz/run_fuzz.sh" "$root" "$root/build-fuzz" "$((minutes * 60))"
