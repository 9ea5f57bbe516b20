#!/usr/bin/env bash
# Installs what is missing, builds every tree and runs all tests, and the fuzz targets for a
# bounded time beside the tsan tests; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each step says when it ended and how long it took, so that a slow run shows where the time went.
stepStart=$SECONDS
step() {
  echo "== $1 took $((SECONDS - stepStart)) s; $((SECONDS / 60)) min $((SECONDS % 60)) s in all"
  stepStart=$SECONDS
}

# No file includes a header of a folder above its own: checked before anything is built.
scripts/check-layers.sh
scripts/setup.sh
step "setup"

jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# Nothing passes by not running: a screen test without a screen (no xvfb-run, or no display
# module because FLTK was missing) fails, as does a tree without tests.
export ZUNA_REQUIRE_SCREEN=1
status=0

# The next tree builds while a tree's tests run: the tests spend much of their time waiting on
# simulated devices and time-outs, which the compiler fills. Its output is shown when it is done.
builder=""
buildTree=""
startBuild() {
  buildTree=$1
  mkdir -p build
  scripts/build.sh "$buildTree" >"build/$buildTree.build.log" 2>&1 &
  builder=$!
}
awaitBuild() {
  local result=0
  wait "$builder" || result=$?
  cat "build/$buildTree.build.log"
  rm -f "build/$buildTree.build.log"
  step "building $buildTree (beside the tests before)"
  [ "$result" = 0 ] || { echo "building $buildTree failed" >&2; exit 1; }
}

testTree() {
  echo "== testing $1"
  (cd "build/$1" && ctest -j"$jobs" --output-on-failure --timeout 600 --no-tests=error) || status=1
  step "testing $1"
}
# With ZUNA_PRUNE_TREES=1 (CI) a tree is removed once its tests ran: the disk then holds few
# test trees at a time, not all of them (several GB together).
prune() {
  if [ "${ZUNA_PRUNE_TREES:-}" = 1 ]; then
    rm -rf "build/$1"
  fi
}

# The tests run on the 32-bit library as it ships (under qemu), with the sanitizers (asan, tsan),
# and last on the 64-bit library as it ships (native: g++, the deliverable's flags).
scripts/build.sh x86
step "building x86"
startBuild asan
testTree x86
file build/x86/libZunaPCmd.so | grep -q "ELF 32-bit" || { echo "libZunaPCmd.so is not a 32-bit ELF" >&2; status=1; }
awaitBuild

startBuild tsan
testTree asan
awaitBuild

# The fuzz targets (built in the asan tree) run beside the tsan tests and the native build. Each
# runs for a time, not for an amount of work, so the step lasts as long however busy the machine
# is: a build begun after it would add its whole time to the run, one begun beside it adds what is
# left when the fuzzers end. The fuzzers' output is shown when they are done. The native tree is
# the release tree with the test programs: the deliverable's check and the benchmarks use it.
scripts/fuzz.sh >build/fuzz.log 2>&1 &
fuzzer=$!
startBuild native
testTree tsan
prune tsan
fuzzResult=0
wait "$fuzzer" || fuzzResult=$?
cat build/fuzz.log
rm -f build/fuzz.log
step "fuzzing (beside the tests before)"
[ "$fuzzResult" = 0 ] || status=1
prune asan
awaitBuild

testTree native
scripts/check-exports.sh build/native/libZunaPCmd64.so build/x86/libZunaPCmd.so || status=1
# The code layout's list of the walk's functions still names what the walk runs.
scripts/hot-functions.sh --check build/native || status=1
step "checking the exports and the code layout's list"
prune x86

# The benchmarks run once for a moment, as a smoke test: a program that fails to run or reports
# an error fails CI; their figures are never judged here (shared machines are too noisy). They run
# side by side, as most of their time is the simulated buses' bit times.
echo "== benchmark smoke run"
benchmarks=(build/native/bench/bench_*)
[ -e "${benchmarks[0]}" ] || { echo "no benchmarks in build/native/bench" >&2; status=1; }
smoke() {
  local output
  if ! output=$("$1" --benchmark_min_time=0.01 2>&1) || grep -q "ERROR OCCURRED" <<<"$output"; then
    printf '%s\nbenchmark %s failed to run\n' "$output" "$1" >&2
    return 1
  fi
}
smokers=()
for program in "${benchmarks[@]}"; do
  [ -e "$program" ] || continue
  smoke "$program" &
  smokers+=($!)
done
for smoker in "${smokers[@]}"; do
  wait "$smoker" || status=1
done
step "benchmark smoke run"

file build/native/libZunaPCmd64.so | grep -q "ELF 64-bit" || { echo "libZunaPCmd64.so is not a 64-bit ELF" >&2; status=1; }
exit $status
