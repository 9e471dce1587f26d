#!/usr/bin/env bash
# Times ./test as CI meets it: a clean clone of HEAD, built and tested on two
# cores only, with the build and the suite reported apart. The machines of
# this project may have no more than two, and CI allows 90 minutes; we keep
# to half of that.
#   scripts/time-ci.sh          cores 0 and 1
#   scripts/time-ci.sh 2,3      other cores
set -euo pipefail
cd "$(dirname "$0")/.."
cores=${1:-0,1}
dir=$(mktemp -d /tmp/quillon-ci.XXXXXX)
git clone -q . "$dir/src"
cd "$dir/src"
echo "clean clone of $(git rev-parse --short HEAD) in $dir/src, cores $cores"
# Wall time depends on what else the machine runs; the CPU time (user and
# system) is printed beside it, since that is what compares between runs.
TIMEFORMAT='%R %U %S'
status=0
{ time taskset -c "$cores" scripts/setup.sh > "$dir/build.log" 2>&1; } 2> "$dir/build.time"
{ time taskset -c "$cores" ./test > "$dir/test.log" 2>&1 || status=$?; } 2> "$dir/test.time"
grep -E 'tests passed|tests failed' "$dir/test.log" || true
mmss() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
read -r bw bu bs < "$dir/build.time"
read -r tw tu ts < "$dir/test.time"
bw=${bw%.*} bu=${bu%.*} bs=${bs%.*} tw=${tw%.*} tu=${tu%.*} ts=${ts%.*}
echo "build $(mmss "$bw") (cpu user $(mmss "$bu"), system $(mmss "$bs"))"
echo "suite $(mmss "$tw") (cpu user $(mmss "$tu"), system $(mmss "$ts"))"
echo "whole $(mmss $((bw + tw))) (target: within 45:00)"
echo "logs: $dir/build.log $dir/test.log"
exit "$status"
