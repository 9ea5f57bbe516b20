#!/usr/bin/env bash
# Builds one or more trees under build/:
#   release  the 64-bit library libZunaPCmd64.so, the examples and the benchmarks (its tests
#            run in asan)
#   x86      the 32-bit library libZunaPCmd.so and its tests (run under qemu-i386)
#   asan     64-bit debug build with AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan     64-bit debug build with ThreadSanitizer, of the tests that run threads
# The examples are built in the release tree only.
set -euo pipefail
cd "$(dirname "$0")/.."

configure() {
  local tree=$1; shift
  cmake -S . -B "build/$tree" -G Ninja "$@" >/dev/null
}

# The sanitizer trees: unoptimised, with line tables only (all a sanitizer's report needs; full
# debug information adds a third to their build), without the examples (the release tree
# builds them).
debug=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
       -DZUNA_BUILD_EXAMPLES=OFF)

for tree in "${@:-release x86}"; do
  for t in $tree; do
    case "$t" in
      release) configure release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZUNA_BENCH=ON ;;
      x86)     configure x86 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux.cmake \
                         -DZUNA_BUILD_EXAMPLES=OFF ;;
      asan)    configure asan "${debug[@]}" -DZUNA_SANITIZE=address,undefined ;;
      tsan)    configure tsan "${debug[@]}" -DZUNA_SANITIZE=thread \
                         "-DZUNA_TEST_SUBSYSTEMS=platform;core;interface;protocol;device;virtual;sim;api" ;;
      *) echo "unknown tree: $t" >&2; exit 2 ;;
    esac
    echo "== building $t"
    ninja -C "build/$t"
  done
done
