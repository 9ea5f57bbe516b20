#!/usr/bin/env bash
# The functions of the export's read walk (cmake/hot-functions.txt): the library's functions that
# ReadObjectDictionaryFromDevice runs, as callgrind meets them in the walk benchmark. The link
# places them together in front of the rest of the code (see cmake/CodeLayout.cmake): a read that
# finds the caches cold after the walk's pause then fetches its code from one block instead of
# from all over the library. The list is sorted by name: callgrind names the same functions on
# every run, but not in the same order.
#
#   scripts/hot-functions.sh                 writes the list from the release tree (built first)
#   scripts/hot-functions.sh --check TREE    fails when the list is not what TREE's walk runs
#                                            (CI checks the native tree)
#
# Run it again after the read path changed: a name that is gone lies nowhere, and a new
# function only lies where the compiler put it.
set -euo pipefail
cd "$(dirname "$0")/.."

list=cmake/hot-functions.txt
check=""
if [ "${1:-}" = --check ]; then
  check=1
  tree=${2:?usage: $0 [--check TREE]}
else
  tree=build/release
  scripts/build.sh release >/dev/null
fi
command -v valgrind >/dev/null ||
  { echo "hot-functions: needs valgrind (scripts/setup.sh installs it)" >&2; exit 1; }
program=$tree/bench/bench_parameter_device_read
library=$tree/libZunaPCmd64.so
[ -x "$program" ] && [ -f "$library" ] ||
  { echo "hot-functions: no $program or $library (a 64-bit g++ tree with ZUNA_BENCH=ON)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
valgrind --tool=callgrind --demangle=no --compress-strings=no --callgrind-out-file="$work/profile" \
         --toggle-collect=_ZN23CCANopenParameterDevice30ReadObjectDictionaryFromDeviceEP21CParameterProcessBaseP17CObjectDictionaryPKSt6atomicIiE \
         "$program" >"$work/output" 2>&1 ||
  { cat "$work/output" >&2; echo "hot-functions: $program failed under callgrind" >&2; exit 1; }
# The program's own functions by their symbols, those of the library's code alone (not the
# benchmark's); callgrind marks a function's recursion levels ('2, '3, ...), which no symbol
# carries.
nm --defined-only "$library" | awk '$2 ~ /^[tTwW]$/ { print $3 }' | LC_ALL=C sort -u >"$work/library"
awk -v program="$(realpath "$program")" '
  /^ob=/ { object = substr($0, 4); next }
  /^fn=/ {
    name = substr($0, 4); sub(/'"'"'[0-9]+$/, "", name)
    if (object == program && name ~ /^_Z/) print name
  }' "$work/profile" | LC_ALL=C sort -u | LC_ALL=C comm -12 - "$work/library" >"$work/functions"
[ -s "$work/functions" ] || { echo "hot-functions: callgrind saw no function of the walk" >&2; exit 1; }

if [ -z "$check" ]; then
  {
    echo "# The library's functions that the export's read walk runs, sorted; written by"
    echo "# scripts/hot-functions.sh, and checked against the code in CI."
    cat "$work/functions"
  } >"$list"
  echo "$list: $(wc -l <"$work/functions") functions"
  exit 0
fi

grep -v '^#' "$list" | LC_ALL=C sort -u >"$work/listed"
if ! cmp -s "$work/listed" "$work/functions"; then
  echo "$list is not what the walk runs (< only in the list, > only in the walk):" >&2
  diff "$work/listed" "$work/functions" | grep '^[<>]' >&2 || true
  echo "write it again with scripts/hot-functions.sh" >&2
  exit 1
fi
echo "$list: the $(wc -l <"$work/functions") functions the walk runs"
