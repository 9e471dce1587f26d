#!/usr/bin/env bash
# Builds as ./test does, then runs every benchmark. Each prints its figures
# beside their targets, and beside the physical floor it measures in the same
# run where one exists: these machines are shared, so compare within a run.
#   scripts/bench.sh              set up, build and run them all
#   scripts/bench.sh --no-build   run what is built already
#   scripts/bench.sh NAME...      only these (e.g. bench_grid)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=1
names=()
for a in "$@"; do
  case "$a" in
    --no-build) build=0 ;;
    *) names+=("$a") ;;
  esac
done
if [ "$build" -eq 1 ]; then
  scripts/setup.sh
  cmake --build build --parallel "$(nproc)" --target benchmarks
fi

# The environment the tests run in: no display, settings beside the build.
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
# Windows with a browser need the same WebEngine switches as the tests.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update --disable-sync --no-first-run"
export QN_SOURCE_DIR="$root" QN_PROGRAM_DIR="$root/build/Quillon" QN_SHIPPED_DIR="$root/build/shipped"

if [ ${#names[@]} -eq 0 ]; then
  for b in build/bench/bench_*; do
    # The build puts each benchmark's generated-source folder beside it.
    [ -f "$b" ] && [ -x "$b" ] && names+=("$(basename "$b")")
  done
fi
if [ ${#names[@]} -eq 0 ]; then
  echo "No benchmarks in build/bench: build first." >&2
  exit 1
fi

failed=()
for name in "${names[@]}"; do
  echo "== $name"
  if ! "build/bench/$name"; then
    failed+=("$name")
  fi
  echo
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
