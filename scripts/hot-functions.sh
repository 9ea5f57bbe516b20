#!/usr/bin/env bash
# Writes cmake/hot-functions.txt: the library's functions that the export's read walk runs for
# each of its objects, in the order it first runs them, as callgrind meets them in the release
# tree's walk benchmark. The link places them together in front of the rest of the code (see
# cmake/CodeLayout.cmake): a read that finds the caches cold after the walk's pause then fetches
# its code from some 60 KB in a row instead of from all over the library's 2.5 MB. Run it again
# after the read path changed: a name that is gone is passed over by the link, and a new
# function only lies where the compiler put it.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v valgrind >/dev/null || { echo "needs valgrind" >&2; exit 1; }
scripts/build.sh release >/dev/null
program=build/release/bench/bench_parameter_device_read
profile=$(mktemp)
trap 'rm -f "$profile"' EXIT
valgrind --tool=callgrind --demangle=no --compress-strings=no --callgrind-out-file="$profile" \
         --toggle-collect=_ZN23CCANopenParameterDevice30ReadObjectDictionaryFromDeviceEP21CParameterProcessBaseP17CObjectDictionaryPKSt6atomicIiE \
         "$program" >/dev/null 2>&1
{
  echo "# The functions of the export's read walk, in the order it first runs them; written by"
  echo "# scripts/hot-functions.sh."
  awk -v program="$(realpath "$program")" '
    /^ob=/ { object = substr($0, 4); next }
    /^fn=/ { name = substr($0, 4); if (object == program && name ~ /^_Z/ && !(name in seen)) { seen[name] = 1; print name } }' \
    "$profile"
} >cmake/hot-functions.txt
echo "cmake/hot-functions.txt: $(grep -vc '^#' cmake/hot-functions.txt) functions"
