#!/usr/bin/env bash
# Process time (perf task-clock, ms: median of N runs) of the PNP benchmark ramp run as a whole
# program, start-up and result files included: `dopnp run.1` and `kestrevane-cli run pnp -l 1`.
# The case: a 4 Å by 25 Å pore with -4 e of wall charge in 0.1 M KCl, -100 .. +100 mV by 1 mV,
# 400 intervals (the parameter file is the bundled example with list 1 and the steps changed).
# Usage: bench/solvers/pnp_process_time.sh BUILD_DIR [N]
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
runs=${2:-20}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >run.1 <<'EOF'
400 4.000000d+00 2.500000d+01 1.957000d-05 2.032000d-05
8.000000e+01 2.961500e+02
1.000000d-01 1.000000d-01
1.000000d-01 1.000000d-01
-1.000000d-01 1.000000d-01 1.000000d-03
1.000000d-10 200
11 'charge'
'ivfile.1' 'pxfile.1' 'cxfile.1'
EOF
for i in 0 1 2 3 4 5 6 7 8 9 10; do echo "0.$i -4.000000e+00"; done | sed 's/0\.10/1.0/' >charge

# Line 46: baseline -4 e; lines 47..49: no steps; list 1: 11 charge points, 1 mV steps.
awk 'NR == 46 { print "-4.000000e+00"; next }
     NR >= 47 && NR <= 49 { print "0.000000e+00 0.000000e+00 0.000000e+00"; next }
     NR == 88 + 14 { print "-1.000000e-01 1.000000e-01 1.000000e-03"; next }
     NR == 88 + 17 { print "11"; next }
     { print }' "$root/examples/param.def" >param.def

median_ms() {
  local times=()
  for ((k = 0; k < runs; k++)); do
    times+=("$(perf stat -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { printf "%.2f", a[int((NR + 1) / 2)] }'
}

"$build/bin/dopnp" run.1 >/dev/null
[[ $(wc -l <ivfile.1) == 201 ]] || { echo "dopnp did not give 201 voltages" >&2; exit 1; }
"$build/bin/kestrevane-cli" run pnp -l 1 >/dev/null
[[ $(wc -l <ivfile.1) == 201 ]] || { echo "run pnp did not give 201 voltages" >&2; exit 1; }
echo "dopnp run.1:                  $(median_ms "$build/bin/dopnp" run.1) ms"
echo "kestrevane-cli run pnp -l 1:  $(median_ms "$build/bin/kestrevane-cli" run pnp -l 1) ms"
echo "kestrevane-cli --help:        $(median_ms "$build/bin/kestrevane-cli" --help) ms"
