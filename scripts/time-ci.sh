#!/usr/bin/env bash
# Times ./test as CI meets it: a clean clone of HEAD, built and tested on two
# cores only, with the build and the suite reported apart. The machines of
# this project may have no more than two, and CI allows 90 minutes; we keep
# to half of that.
#   scripts/time-ci.sh          cores 0 and 1
#   scripts/time-ci.sh 2,3      other cores
#   scripts/time-ci.sh 0,1 --busy 8 --churn 3
#                               as on a crowded machine: 8 busy loops on the same
#                               cores, and a process that takes 3 GB, touches every
#                               page and frees it again, for ever, so that a first
#                               touch of memory is slow for everyone
set -euo pipefail
cd "$(dirname "$0")/.."
cores=0,1
busy=0
churn=0
while [ $# -gt 0 ]; do
  case "$1" in
    --busy) busy=$2; shift 2 ;;
    --churn) churn=$2; shift 2 ;;
    *) cores=$1; shift ;;
  esac
done
neighbours=()
stop_neighbours() { [ ${#neighbours[@]} -eq 0 ] || kill "${neighbours[@]}" 2>/dev/null || true; }
trap stop_neighbours EXIT
for ((i = 0; i < busy; i++)); do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  neighbours+=($!)
done
if [ "$churn" -gt 0 ]; then
  taskset -c "$cores" python3 -c "
while True:
    b = bytearray(b'x') * ($churn << 30)
    del b" &
  neighbours+=($!)
fi
[ ${#neighbours[@]} -eq 0 ] || echo "beside it: $busy busy loops, ${churn} GB churned"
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
