#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) into build-fuzz/ and runs them, two at a time:
#   scripts/fuzz.sh [SECONDS [TARGET...]]      default: 180 s each, every target
# Never part of ./test or CI. Each target starts from its seeds in fuzz/corpus/
# and the files in tests/data/hostile/ that once broke its reader; what it finds
# goes to build-fuzz/findings/TARGET/, its log to build-fuzz/logs/TARGET.log.
# The archive, XML, recordset and picture targets (archive, xlsx, workbookpatch,
# reportxml, recordset, picture) also follow the work each input costs
# (fuzz/FuzzFiles.h, FuzzWork): more work is new ground to the fuzzer, and an
# input that spends its reader's whole budget, or more steps than
# FUZZ_WORK_LIMIT, is a finding like a crash. The recordset and picture readers
# charge what a file declares (rows and columns, pixels) before the work, so a
# refusal there costs nothing: theirs is a finding when its reading really took
# longer than the budget is worth. The archive target also reads each input
# through itself and counts what its stream inflates to, written or skipped: an
# archive taken whole whose budget saw less of that (data skipped and never
# counted) is a finding too; so is a recordset value read and not counted, and
# a picture decoded to more pixels than counted.
set -euo pipefail
cd "$(dirname "$0")/.."

# The project's packages, and clang with its fuzzer and sanitizer runtimes.
wanted="clang libclang-rt-14-dev $(grep -v -e '^#' -e '^$' scripts/packages.txt)"
# shellcheck disable=SC2086
scripts/ensure-packages.sh $wanted

if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
cmake --build build-fuzz --parallel "${FUZZ_BUILD_JOBS:-2}"

seconds=${1:-180}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(archive versionlist xlsx xls_stream xls_dump workbookpatch printsettings textextract ini sqlrewriter reportxml csv
           recordset picture)
fi

# Files that once broke each reader, as seeds of its target.
hostile_of() {
  case "$1" in
    archive) echo tests/data/hostile/archiver ;;
    versionlist) echo tests/data/hostile/versionlist ;;
    xlsx) echo tests/data/hostile/sheet-xlsx ;;
    xls_dump) echo tests/data/hostile/sheet-xls ;;
    workbookpatch) echo tests/data/hostile/sheet-workbookpatch tests/data/hostile/sheet-xlsx ;;
    printsettings) echo tests/data/hostile/printsettings ;;
    textextract) echo tests/data/hostile/textextract ;;
    ini) echo tests/data/hostile/ini ;;
    sqlrewriter) echo tests/data/hostile/sqlrewriter ;;
    reportxml) echo tests/data/hostile/reportdesign ;;
    recordset) echo tests/data/hostile/recordset ;;
  esac
}

run_one() {
  local t=$1 seconds=$2
  local corpus=build-fuzz/corpus/$t findings=build-fuzz/findings/$t
  mkdir -p "$corpus" "$findings" build-fuzz/logs
  local seeds=(fuzz/corpus/"$t")
  local h
  for h in $(hostile_of "$t"); do seeds+=("$h"); done
  # FreeXL's own faults (the program keeps them in a process of their own) would
  # stop the search at the first: that target goes on past them, each one kept.
  local more=()
  [ "$t" = xls_dump ] && more=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
  ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen \
    build-fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings"/ "${more[@]}" "$corpus" "${seeds[@]}" \
      > build-fuzz/logs/"$t".log 2>&1 || true
  local found
  found=$(find "$findings" -type f | wc -l)
  local runs
  runs=$(grep -E '^stat::number_of_executed_units' build-fuzz/logs/"$t".log | awk '{print $2}')
  [ -z "$runs" ] && runs=$(grep -oE '^#[0-9]+' build-fuzz/logs/"$t".log | tail -1 | tr -d '#')
  echo "$t: ${runs:-?} runs, $found finding(s)"
}
export -f run_one hostile_of

printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c "run_one {} $seconds"
