#!/usr/bin/env bash
# Checks that every file under src/ includes only headers of its own folder or of folders below
# it in the layer order (README, "Layout"); a sub-folder (src/virtual/zuna2, src/platform/ui)
# belongs to its folder. Names each file and include that looks up, and a folder of src/ that
# the order does not rank; exits non-zero when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

# From the top down.
order=(api exchange plc recorder model dialogs virtual parameters device protocol interface commands core platform)

status=0
for dir in src/*/; do
  folder=$(basename "$dir")
  if [[ " ${order[*]} " != *" $folder "* ]]; then
    echo "src/$folder: a folder the layer order does not rank (scripts/check-layers.sh)" >&2
    status=1
  fi
done

# file:line:#include "folder/..." of every include that names a folder of src/.
violations=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' \
               '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' src |
  awk -v order="${order[*]}" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    {
      split($0, location, ":")
      split(location[1], path, "/")
      own = path[2]
      match($0, /"[^"\/]+\//)
      included = substr($0, RSTART + 1, RLENGTH - 2)
      # Includes of what is not a folder of src/ (generated headers, the public header) and of
      # unranked folders (reported above) are left alone.
      if ((own in rank) && (included in rank) && rank[included] < rank[own]) {
        line = $0
        sub(/^[^:]*:[^:]*:[[:space:]]*/, "", line)
        printf "%s:%s: %s (%s is above %s)\n", location[1], location[2], line, included, own
      }
    }')
if [ -n "$violations" ]; then
  echo "includes of a folder above the including one:" >&2
  echo "$violations" >&2
  status=1
fi
exit $status
