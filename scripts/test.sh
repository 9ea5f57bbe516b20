#!/usr/bin/env bash
# Installs what is missing, builds every tree and runs all tests, and the fuzz targets for a
# bounded time after the asan tests; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

# No file includes a header of a folder above its own: checked before anything is built.
scripts/check-layers.sh
scripts/setup.sh
scripts/build.sh release

jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
status=0
# Each tree is built and tested in turn. The 64-bit tests run with the sanitizers; the 32-bit
# ones optimised, as shipped. With ZUNA_PRUNE_TREES=1 (CI) a tree is removed once its tests
# ran: the disk then holds one test tree at a time, not all of them (several GB together).
for tree in x86 asan tsan; do
  scripts/build.sh "$tree"
  echo "== testing $tree"
  (cd "build/$tree" && ctest -j"$jobs" --output-on-failure --timeout 600) || status=1
  # The fuzz targets are built in the asan tree; they run before it may be removed.
  if [ "$tree" = asan ]; then
    scripts/fuzz.sh || status=1
  fi
  if [ "$tree" = x86 ]; then
    file build/x86/libZunaPCmd.so | grep -q "ELF 32-bit" || { echo "libZunaPCmd.so is not a 32-bit ELF" >&2; status=1; }
    scripts/check-exports.sh build/release/libZunaPCmd64.so build/x86/libZunaPCmd.so || status=1
  fi
  if [ "${ZUNA_PRUNE_TREES:-}" = 1 ]; then
    rm -rf "build/$tree"
  fi
done

# The benchmarks run once for a moment, as a smoke test: a program that fails to run or reports
# an error fails CI; their figures are never judged here (shared machines are too noisy).
echo "== benchmark smoke run"
benchmarks=(build/release/bench/bench_*)
[ -e "${benchmarks[0]}" ] || { echo "no benchmarks in build/release/bench" >&2; status=1; }
for program in "${benchmarks[@]}"; do
  [ -e "$program" ] || continue
  if ! output=$("$program" --benchmark_min_time=0.01 2>&1) || grep -q "ERROR OCCURRED" <<<"$output"; then
    echo "$output" >&2
    echo "benchmark $program failed to run" >&2
    status=1
  fi
done

file build/release/libZunaPCmd64.so | grep -q "ELF 64-bit" || { echo "libZunaPCmd64.so is not a 64-bit ELF" >&2; status=1; }
exit $status
