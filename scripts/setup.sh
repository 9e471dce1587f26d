#!/usr/bin/env bash
# Installs the Debian packages the project needs that are not there yet,
# then configures and builds. Safe to run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."

wanted=$(grep -v -e '^#' -e '^$' scripts/packages.txt)
# shellcheck disable=SC2086
scripts/ensure-packages.sh $wanted

jobs=$(nproc)
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --parallel "$jobs"
