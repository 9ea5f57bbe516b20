#!/usr/bin/env bash
# Builds one or more trees under build/:
#   release  the 64-bit library libZunaPCmd64.so, the simulation and the benchmarks
#   native   the release tree and the test programs: the shipped library's code, built as it
#            ships, under test (CI builds this one in place of release)
#   x86      the 32-bit library libZunaPCmd.so and its tests (run under qemu-i386)
#   asan     64-bit debug build with AddressSanitizer and UndefinedBehaviorSanitizer, and the
#            fuzz targets (build/asan/fuzz, run by scripts/fuzz.sh)
#   tsan     64-bit debug build with ThreadSanitizer, of the tests that run threads
# The examples are built against an installed library, by scripts/main.sh and the install test.
# The sanitizer trees are built with clang (libFuzzer needs it; it also compiles a tree in little
# more than half of g++'s time; the tsan tree's programs run on GCC's ThreadSanitizer run-time,
# see CMakeLists.txt), the deliverables' trees with g++.
# ZUNA_BUILD_TARGETS names the targets to build instead of all of them (e.g. fuzzers); ZUNA_JOBS
# caps the compile jobs (ninja's default: all cores and two), for machines shared by builds.
set -euo pipefail
cd "$(dirname "$0")/.."

configure() {
  local tree=$1; shift
  cmake -S . -B "build/$tree" -G Ninja "$@" >/dev/null
}
clang_tree() {
  local tree=$1; shift
  # CMake keeps the compiler a tree was first configured with: one made with another is made anew.
  if [ -f "build/$tree/CMakeCache.txt" ] &&
     ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "build/$tree/CMakeCache.txt"; then
    rm -rf "build/$tree"
  fi
  CC=clang CXX=clang++ configure "$tree" "$@"
}

# The sanitizer trees: with line tables only (all a sanitizer's report needs; full debug
# information adds a third to their build). The test programs' own code is never optimised. The asan tree's library and simulation are
# (-O1: the fuzz targets there run four times as fast as unoptimised, near -O2's speed); the
# tsan tree's are not.
debug=(-DCMAKE_BUILD_TYPE=Debug)
unoptimised=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
optimised=("-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1")
# The tsan tree's test programs: those whose code runs threads (the dialogs', the program
# download's and the export's workers among them).
threaded="platform;core;interface;protocol;device;virtual;sim;model;dialogs;plc;exchange;api"
# The deliverable's build; the native tree adds the tests to it and changes nothing else.
shipped=(-DCMAKE_BUILD_TYPE=Release -DZUNA_BENCH=ON)

for tree in "${@:-release x86}"; do
  for t in $tree; do
    case "$t" in
      release) configure release "${shipped[@]}" -DBUILD_TESTING=OFF ;;
      native)  configure native "${shipped[@]}" -DBUILD_TESTING=ON ;;
      x86)     configure x86 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux.cmake ;;
      asan)    clang_tree asan "${debug[@]}" "${optimised[@]}" -DZUNA_SANITIZE=address,undefined \
                              -DZUNA_FUZZ=ON ;;
      tsan)    clang_tree tsan "${debug[@]}" "${unoptimised[@]}" -DZUNA_SANITIZE=thread \
                         "-DZUNA_TEST_SUBSYSTEMS=$threaded" ;;
      *) echo "unknown tree: $t" >&2; exit 2 ;;
    esac
    echo "== building $t"
    # shellcheck disable=SC2086 # a list of target names
    ninja -C "build/$t" ${ZUNA_JOBS:+-j"$ZUNA_JOBS"} ${ZUNA_BUILD_TARGETS:-}
  done
done
