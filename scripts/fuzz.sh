#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/*_fuzzer.cpp) with libFuzzer in the tree of the address and
# undefined-behaviour sanitizers (build/asan, clang), and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS]   seconds per target, default 30 (or ZUNA_FUZZ_SECONDS)
# Exits non-zero when a target fails to build, crashes, leaks or hangs; the input that did it is
# kept in build/asan/fuzz/artifacts/. Each target's corpus grows in build/asan/fuzz/corpus/NAME/,
# seeded from fuzz/corpus/NAME/ when that folder exists; fuzz/NAME.dict is used when present.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${ZUNA_FUZZ_SECONDS:-30}}
out=build/asan/fuzz

# Only the targets and the library they link (a no-op when the whole tree was built).
ZUNA_BUILD_TARGETS=fuzzers scripts/build.sh asan

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$out/artifacts"
shopt -s nullglob
# Targets run side by side, as many at a time as there are cores (ZUNA_FUZZ_JOBS): each keeps
# its full time, the step takes a fraction of it.
parallel=${ZUNA_FUZZ_JOBS:-$(nproc)}
fuzz_one() {
  local name=$1
  local corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  local args=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
              -artifact_prefix="$out/artifacts/$name-")
  [ -f "fuzz/$name.dict" ] && args+=(-dict="fuzz/$name.dict")
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  if ! "$out/$name" "${args[@]}" "$corpus" "${seeds[@]}" >"$out/$name.log" 2>&1; then
    { tail -60 "$out/$name.log"
      echo "$name failed; see $out/$name.log and $out/artifacts/"; } >&2
    echo 1 >"$out/$name.status"
  else
    echo "== $name: $(grep -E '^stat::number_of_executed_units|^Done ' "$out/$name.log" | tr '\n' ' ')"
    echo 0 >"$out/$name.status"
  fi
}
names=()
for source in fuzz/*_fuzzer.cpp; do
  name=$(basename "$source" .cpp)
  names+=("$name")
  rm -f "$out/$name.status"
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "== fuzzing $name for ${seconds}s"
  fuzz_one "$name" &
done
wait
status=0
for name in "${names[@]}"; do
  [ "$(cat "$out/$name.status" 2>/dev/null)" = 0 ] || status=1
done
exit $status
