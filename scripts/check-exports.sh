#!/usr/bin/env bash
# Every dynamic symbol a deliverable defines must be a VCM_ function (or its decorated alias).
set -euo pipefail
status=0
for lib in "$@"; do
  others=$(nm -D --defined-only "$lib" | awk '{print $NF}' | grep -Ev '^_?VCM_' || true)
  if [ -n "$others" ]; then
    echo "$lib exports symbols other than VCM_ functions:" >&2
    echo "$others" | head -20 >&2
    status=1
  fi
done
exit $status
