#!/usr/bin/env bash
# The simulation's part of the examples: nothing of it belongs to a host. It runs a host program
# against simulated devices in place of hardware, as "Testing a host without hardware" in the
# README describes:
#
#   examples/simulated-world.sh BUILD-TREE PROGRAM [ARGUMENT...]
#
# From BUILD-TREE (build/release) the simulated driver libraries stand in for the vendors'
# (ZUNAPCMD_DRIVER_PATH); a simulated ZUNA2 drive is node 1 on CAN0 of the simulated IXXAT
# adapter "IXXAT_USB-to-CAN compact 0" (ZUNASIM_CAN_NODES); and zunasim-pty serves a simulated
# ZUNA2 P controller on a pseudo-terminal that a private serial-port list names COM7.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD-TREE PROGRAM [ARGUMENT...]" >&2; exit 2; }
tree=$(cd "$1" && pwd)
shift

export ZUNAPCMD_DRIVER_PATH="$tree/drivers:$tree/sim-drivers"
export ZUNASIM_CAN_NODES="1=ZUNA2"
registry=$(mktemp -d "${TMPDIR:-/tmp}/zunapcmd-registry-XXXXXX")
export ZUNAPCMD_REGISTRY_DIR=$registry

# zunasim-pty serves until its standard input, the coprocess pipe, closes.
coproc SIMULATOR { exec "$tree/sim/zunasim-pty" --port COM7 "ZUNA2 P"; }
simulator=$SIMULATOR_PID
stop() {
  kill "$simulator" 2>/dev/null || true
  wait "$simulator" 2>/dev/null || true
  rm -rf "$registry"
}
trap stop EXIT
read -r -t 10 terminal <&"${SIMULATOR[0]}" || { echo "zunasim-pty did not start" >&2; exit 1; }
echo "simulated ZUNA2 P on $terminal, port COM7; simulated ZUNA2 on IXXAT_USB-to-CAN compact 0, CAN0, node 1"
"$@"
