#!/bin/sh
# Times the real program from its start to the first paint of its main window under Xvfb.
# Usage: bench/ui/startup_xvfb.sh <build-dir> [runs]   (needs the Debian package xvfb)
set -eu
build=${1:?usage: startup_xvfb.sh <build-dir> [runs]}
runs=${2:-5}
program=$(cd "$build" && pwd)/bin/kestrevane
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
i=0
while [ "$i" -lt "$runs" ]; do
  start=$(date +%s%N)
  line=$(xvfb-run -a -s '-screen 0 1366x768x24' env QT_QPA_PLATFORM=xcb "$program" \
    --exit-after-expose 2>/dev/null | grep 'exposed after')
  end=$(date +%s%N)
  echo "run $((i + 1)): ${line#kestrevane: }; whole process with Xvfb $(((end - start) / 1000000)) ms"
  i=$((i + 1))
done
