#!/usr/bin/env bash
# Installs what is missing, builds both deliverables, installs the 64-bit one into
# build/release/install, builds the example host programs against that installation and runs the
# main job against the simulated devices.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh release x86

for lib in build/release/libZunaPCmd64.so build/x86/libZunaPCmd.so; do
  echo "== $lib: $(file -b "$lib" | cut -d, -f1-2), $(nm -D --defined-only "$lib" | grep -c ' VCM_') VCM_ functions exported"
done

prefix=$PWD/build/release/install
echo "== installing the 64-bit library into $prefix"
cmake --install build/release --prefix "$prefix" >/dev/null
echo "== building the examples against it"
cmake -S examples -B build/examples -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build/examples
mkdir -p build/examples/output
echo "== the main job"
examples/simulated-world.sh build/release build/examples/main_job examples/data build/examples/output COM7
