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
start=$(date +%s)
taskset -c "$cores" scripts/setup.sh > "$dir/build.log" 2>&1
built=$(date +%s)
status=0
taskset -c "$cores" ./test > "$dir/test.log" 2>&1 || status=$?
end=$(date +%s)
grep -E 'tests passed|tests failed' "$dir/test.log" || true
printf 'build %d:%02d, suite %d:%02d, whole %d:%02d (target: within 45:00)\n' \
  $(((built - start) / 60)) $(((built - start) % 60)) \
  $(((end - built) / 60)) $(((end - built) % 60)) \
  $(((end - start) / 60)) $(((end - start) % 60))
echo "logs: $dir/build.log $dir/test.log"
exit "$status"
