#!/usr/bin/env bash
# Builds the release tree, runs the benchmarks in bench/ and prints one table: what the library
# costs per command against the CAN bus, how close bus-timed reads come to the bus's limit, and
# the serial V2 framing rate. Absolute times on a shared machine vary from run to run; the ratios
# of one run hold. Each figure is the median of a few repetitions.
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=${ZUNA_BENCH_REPETITIONS:-3}
scripts/build.sh release >/dev/null
out=build/release/bench
shopt -s nullglob
programs=("$out"/bench_*)
[ ${#programs[@]} -gt 0 ] || { echo "no benchmarks built (is libbenchmark-dev installed?)" >&2; exit 1; }

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for program in "${programs[@]}"; do
  [ -x "$program" ] || continue
  "$program" --benchmark_format=json --benchmark_repetitions="$repetitions" \
             --benchmark_report_aggregates_only=true 2>/dev/null |
    jq -r '.benchmarks[] | select(.aggregate_name == "median" or .run_type == "iteration")
           | [.run_name, (.real_time | tostring), .time_unit,
              ((.items_per_second // 0) | tostring), ((.bytes_per_second // 0) | tostring),
              ((.limit_per_s // 0) | tostring), ((.share_of_limit // 0) | tostring),
              ((.error_occurred // false) | tostring)] | @tsv' >>"$results"
done

# field NAME COLUMN: one figure of the named benchmark (columns as in the jq line above).
field() { awk -F'\t' -v name="$1" -v col="$2" '$1 == name { print $col; exit }' "$results"; }
# Times in microseconds whatever unit the benchmark reported.
micros() {
  local value unit
  value=$(field "$1" 2); unit=$(field "$1" 3)
  awk -v v="${value:-nan}" -v u="$unit" 'BEGIN {
    f = (u == "ns") ? 0.001 : (u == "ms") ? 1000 : (u == "s") ? 1e6 : 1; printf "%.3f", v * f }'
}
if grep -q $'\ttrue$' "$results"; then
  echo "some benchmarks failed:" >&2
  awk -F'\t' '$8 == "true" { print "  " $1 }' "$results" >&2
  exit 1
fi

# One CAN round trip at 1 Mbit/s: two 8-byte standard frames of 135 bits each at worst-case
# stuffing (frame bits and intermission), as bench/CanFrameTime.h computes them.
round_trip_us=270
direct=$(micros DirectDriverExchange/real_time)
library=$(micros LibraryReadObject/real_time)

echo "ZunaPCmd benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, medians of $repetitions runs"
awk -v d="$direct" -v l="$library" -v rt="$round_trip_us" 'BEGIN {
  c = l - d
  print "Library overhead (ReadObject of 0x1000/0, 4 bytes)"
  printf "  %-56s %9.2f us\n", "direct driver exchange (request and answer frame)", d
  printf "  %-56s %9.2f us\n", "library: device > CANopen > CAN gateway > driver", l
  printf "  %-56s %9.2f us\n", "library cost per command (difference)", c
  printf "  %-56s %9.2f %%   (goal < 5 %%)\n", "share of one 1 Mbit/s round trip (2 x 135 bits, 270 us)", 100 * c / rt
}'
echo "Device-command frame of the exports (GetObject of 0x1000/0, 4 bytes, node answering at once)"
awk -v e="$(micros ExportGetObject/real_time)" -v m="$(micros ManagerGetObject/real_time)" 'BEGIN {
  printf "  %-56s %9.2f us\n", "VCM_GetObject through the export", e
  printf "  %-56s %9.2f us\n", "the same command through the virtual command set manager", m
  printf "  %-56s %9.3f us   (goal: well under 1 us)\n", "the frame per call (difference)", e - m
}'
echo "Bus-timed expedited SDO reads through the library"
for rate in 1000000 125000; do
  name="BusTimedSdoReads/$rate/real_time"
  awk -v r="$rate" -v n="$(field "$name" 4)" -v lim="$(field "$name" 6)" -v s="$(field "$name" 7)" 'BEGIN {
    label = (r >= 1000000) ? sprintf("%g Mbit/s", r / 1e6) : sprintf("%g kbit/s", r / 1e3)
    printf "  %-12s %9.0f reads/s of %6.0f/s limit %18s %6.1f %%   (goal >= 90 %%)\n", label, n, lim, "", 100 * s
  }'
done
echo "Serial V2 frame with CRC (payload bytes)"
for size in 16 510; do
  for step in Encode Decode; do
    bytes=$(field "SerialV2$step/$size" 5)
    awk -v st="$step" -v sz="$size" -v b="${bytes:-nan}" 'BEGIN {
      printf "  %-56s %9.1f MB/s\n", sprintf("%s, %d-byte payload", tolower(st), sz), b / 1e6 }'
  done
done
echo "XML parameter document (XDC, 2,000 objects of 3 sub-objects)"
awk -v t="$(micros XdcLoadAndWalk/real_time)" -v b="$(field XdcLoadAndWalk/real_time 5)" 'BEGIN {
  printf "  %-56s %9.1f ms  (%.1f MB/s)\n", "read, parse and walk with a reading handler", t / 1000, b / 1e6 }'
echo "Recorder chart"
awk -v t="$(micros ChartPaint/real_time)" 'BEGIN {
  printf "  %-56s %9.2f ms   (goal: a few ms)\n", "paint 804 x 418, 4 curves of 512 samples, grid, legend", t / 1000 }'
echo "INI parser (DCF, 2,000 objects, about 26,000 lines)"
awk -v t="$(micros DcfParse/2000/real_time)" -v b="$(field DcfParse/2000/real_time 5)" 'BEGIN {
  printf "  %-56s %9.1f ms  (%.1f MB/s)\n", "parse through the 10,000-byte read buffer", t / 1000, b / 1e6 }'
for objects in 200 2000; do
  awk -v o="$objects" -v n="$(field "DcfReadKeysInFileOrder/$objects/real_time" 4)" 'BEGIN {
    printf "  %-56s %9.1f ns per lookup\n", sprintf("every key in file order, %d objects", o), 1e9 / n }'
done
echo "Parameter files (DCF and XDC of 2,000 objects, ZPF of 10,000 records)"
for row in "DcfReadObjectDictionary/2000:DCF read into an object dictionary" \
           "DcfWriteValuesIntoTemplate/2000:DCF values written into its template" \
           "DcfBuildAndStore/2000:DCF built from the dictionary and stored" \
           "ZpfLoad/10000:ZPF loaded and copied into a dictionary" \
           "XdcWriteValuesInOrder/2000:XDC values written into its template, in order" \
           "XdcWriteValuesShuffled/2000:XDC values written into its template, shuffled"; do
  awk -v t="$(micros "${row%%:*}/real_time")" -v label="${row#*:}" 'BEGIN {
    printf "  %-56s %9.1f ms\n", label, t / 1000 }'
done
