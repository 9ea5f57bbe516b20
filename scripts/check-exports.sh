#!/usr/bin/env bash
# Compares the dynamic symbols a deliverable defines with the exports it should have: the list
# generated from include/ZunaPCmd.h (the plain names and, in the 32-bit build, the decorated
# ones), less the functions that cmake/exports-to-come.txt names as not built yet.
#
#   check-exports.sh [--list EXPORTS.LIST] [--to-come TO-COME.TXT] LIBRARY...
#
# Without --list, each library's list is generated/exports.list in the library's folder.
# It also checks that a library registers no destructor of a thread_local object, which would
# keep it loaded after a host's dlclose (src/platform/ThreadLocal.h).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
list=""
toCome="$root/cmake/exports-to-come.txt"
while [ $# -gt 0 ]; do
  case "$1" in
    --list) list=$2; shift 2 ;;
    --to-come) toCome=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--list FILE] [--to-come FILE] LIBRARY..." >&2; exit 2; }

# The symbols of the functions still to come: their plain and their decorated names.
pending() {
  awk '!/^#/ && NF { print "^" $1 "$"; print "^_" $1 "@[0-9]+$" }' "$toCome"
}

status=0
for lib in "$@"; do
  libList=${list:-$(dirname "$lib")/generated/exports.list}
  if [ ! -f "$libList" ]; then
    echo "$lib: no export list $libList" >&2
    status=1
    continue
  fi
  patterns=$(mktemp)
  pending > "$patterns"
  expected=$(grep -Ev -f "$patterns" "$libList" | sort -u || true)
  actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
  missing=$(comm -23 <(echo "$expected") <(echo "$actual") | sed '/^$/d')
  extra=$(comm -13 <(echo "$expected") <(echo "$actual") | sed '/^$/d')
  early=$(echo "$extra" | grep -E -f "$patterns" || true)
  others=$(echo "$extra" | grep -Ev -f "$patterns" || true)
  rm -f "$patterns"
  if [ -n "$missing" ]; then
    echo "$lib does not export $(echo "$missing" | wc -l) of its functions:" >&2
    echo "$missing" | head -20 >&2
    status=1
  fi
  if [ -n "$early" ]; then
    echo "$lib exports functions that $toCome still lists:" >&2
    echo "$early" | head -20 >&2
    status=1
  fi
  if [ -n "$others" ]; then
    echo "$lib exports symbols beyond its list:" >&2
    echo "$others" | head -20 >&2
    status=1
  fi
  if nm -D --undefined-only "$lib" | grep -q '__cxa_thread_atexit'; then
    echo "$lib destroys thread_local objects at thread end (__cxa_thread_atexit): use CThreadLocal" >&2
    status=1
  fi
done
exit $status
