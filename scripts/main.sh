#!/usr/bin/env bash
# Installs what is missing, builds both deliverables and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh release x86

for lib in build/release/libZunaPCmd64.so build/x86/libZunaPCmd.so; do
  echo "== $lib: $(file -b "$lib" | cut -d, -f1-2)"
  echo "exported functions:"
  nm -D --defined-only "$lib" | awk '{print "  " $NF}'
done
echo "== version record"
build/release/version_record
echo "== command description of the \"DRIVE 2\" standard group"
build/release/command_description
echo "== a simulated ZUNA2 opened over \"TARLO SERIAL V2\" on a pseudo-terminal RS-232 port"
build/release/zuna2_serial_v2
