#!/usr/bin/env bash
# Builds the release tree, runs the benchmarks in bench/ and prints one table: what the library
# costs per command against the CAN bus, how close bus-timed reads come to the bus's limit (and
# how close the simulated driver alone comes), the instructions of a read through the layers, and
# the serial V2 framing rate. Absolute times on a shared machine vary from run to run; the ratios
# of one run hold. Each time is the median of a few repetitions. A figure below its goal is
# marked MISSED; the script still exits 0 then (a busy machine misses goals), and 1 only when a
# benchmark fails to run.
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=${ZUNA_BENCH_REPETITIONS:-3}
scripts/build.sh release >/dev/null
out=build/release/bench
shopt -s nullglob
programs=("$out"/bench_*)
[ ${#programs[@]} -gt 0 ] || { echo "no benchmarks built (is libbenchmark-dev installed?)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.tsv
load=$(cut -d' ' -f1-3 /proc/loadavg)
for program in "${programs[@]}"; do
  [ -x "$program" ] || continue
  "$program" --benchmark_format=json --benchmark_repetitions="$repetitions" \
             --benchmark_report_aggregates_only=true 2>/dev/null |
    jq -r '.benchmarks[] | select(.aggregate_name == "median" or .run_type == "iteration")
           | [.run_name, (.real_time | tostring), .time_unit,
              ((.items_per_second // 0) | tostring), ((.bytes_per_second // 0) | tostring),
              ((.limit_per_s // 0) | tostring), ((.share_of_limit // 0) | tostring),
              ((.round_trip_us // 0) | tostring), ((.exchange_us // 0) | tostring),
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
# aim LABEL VALUE FORMAT GOAL PASSES: one row of a figure against its aim, MISSED when PASSES
# (an awk condition on v, the value) does not hold.
aim() {
  awk -v label="$1" -v v="${2:-nan}" -v format="$3" -v goal="$4" "BEGIN {
    printf \"  %-56s \" format \"   (aim %s)%s\\n\", label, v, goal, (v == v && ($5)) ? \"\" : \"  MISSED\" }"
}
if grep -q $'\ttrue$' "$results"; then
  echo "some benchmarks failed:" >&2
  awk -F'\t' '$NF == "true" { print "  " $1 }' "$results" >&2
  exit 1
fi

direct=$(micros DirectDriverExchange/real_time)
library=$(micros LibraryReadObject/real_time)
# The bus time of the request and its answer at 1 Mbit/s, from the simulated bus's own frame
# time of the two frames the benchmark exchanged.
round_trip=$(field DirectDriverExchange/real_time 8)

echo "ZunaPCmd benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $load," \
     "medians of $repetitions runs"
awk -v d="$direct" -v l="$library" -v rt="${round_trip:-0}" 'BEGIN {
  c = l - d
  share = rt > 0 ? 100 * c / rt : -1
  print "Library overhead (ReadObject of 0x1000/0, 4 bytes)"
  printf "  %-56s %9.2f us\n", "direct driver exchange (request and answer frame)", d
  printf "  %-56s %9.2f us\n", "library: device > CANopen > CAN gateway > driver", l
  printf "  %-56s %9.2f us\n", "library cost per command (difference)", c
  printf "  %-56s %9.2f %%   (goal < 5 %%)%s\n",
         sprintf("share of one 1 Mbit/s round trip (%g us on the bus)", rt), share,
         (share >= 0 && share < 5) ? "" : "  MISSED"
}'
echo "Device-command frame of the exports (GetObject of 0x1000/0, 4 bytes, node answering at once)"
export_us=$(micros ExportGetObject/real_time)
manager_us=$(micros ManagerGetObject/real_time)
awk -v e="$export_us" -v m="$manager_us" 'BEGIN {
  printf "  %-56s %9.2f us\n", "VCM_GetObject through the export", e
  printf "  %-56s %9.2f us\n", "the same command through the virtual command set manager", m
}'
aim "the frame per call (difference)" "$(awk -v e="$export_us" -v m="$manager_us" 'BEGIN { print e - m }')" \
    "%9.3f us" "< 0.3 us" "v < 0.3"
echo "Bus-timed expedited SDO reads (the simulated bus delivers each frame after its bit time)"
printf "  %-10s %8s   %-17s   %-17s   %s\n" "bit rate" "limit" "direct exchange" \
       "through the library" "library / direct on the timed bus"
for rate in 1000000 125000; do
  awk -v r="$rate" \
      -v dn="$(field "BusTimedDirectExchange/$rate/real_time" 4)" \
      -v ds="$(field "BusTimedDirectExchange/$rate/real_time" 7)" \
      -v ln="$(field "BusTimedSdoReads/$rate/real_time" 4)" \
      -v lim="$(field "BusTimedSdoReads/$rate/real_time" 6)" \
      -v ls="$(field "BusTimedSdoReads/$rate/real_time" 7)" 'BEGIN {
    label = (r >= 1000000) ? sprintf("%g Mbit/s", r / 1e6) : sprintf("%g kbit/s", r / 1e3)
    ratio = dn > 0 ? 100 * ln / dn : 0
    printf "  %-10s %6.0f/s   %6.0f/s %6.1f %%   %6.0f/s %6.1f %%   %9.1f %%   (aim library / direct >= 98 %%)%s\n",
           label, lim, dn, 100 * ds, ln, 100 * ls, ratio, (ratio >= 98) ? "" : "  MISSED"
  }'
done

# Instructions of one read through the layers, counted by callgrind over the benchmark's read
# function (and of the direct exchange over its exchange function), split by where they run:
# the library's own code (linked into the benchmark program), the C and C++ runtime it calls,
# and the simulated driver and bus. Also the timed locks a read takes.
# count_instructions FILTER FUNCTION: "calls locks own runtime simulation" of that function.
count_instructions() {
  local profile=$work/callgrind.out
  valgrind --tool=callgrind --callgrind-out-file="$profile" --toggle-collect="*$2(*" \
           --compress-strings=no --compress-pos=no \
           "$out/bench_can_path" --benchmark_filter="$1" --benchmark_min_time=0.2 >/dev/null 2>&1 ||
    return 1
  awk -v fname="$2(" -v program="$(realpath "$out/bench_can_path")" '
    /^ob=/ { object = substr($0, 4); next }
    /^cfn=/ { callee = substr($0, 5); next }
    /^calls=/ {
      split(substr($0, 7), c, " ")
      if (index(callee, fname)) calls += c[1]
      if (index(callee, "CCriticalSectionEx::LockTimed(") || index(callee, "CCriticalSectionEx::TryLock("))
        locks += c[1]
      inclusive = 1; next
    }
    /^[0-9]/ {
      if (inclusive) { inclusive = 0; next }
      if (object == program) own += $2
      else if (object ~ /\/(libc|libm|libstdc\+\+|libgcc_s|ld-linux)[^\/]*$/) runtime += $2
      else simulation += $2
    }
    END { printf "%d %d %d %d %d\n", calls, locks, own, runtime, simulation }' "$profile"
}
if command -v valgrind >/dev/null 2>&1 && read -r reads locks own runtime simulation < <(
     count_instructions '^LibraryReadObject/' 'OpenDevice::ReadObject') && [ "$reads" -gt 0 ] &&
   read -r exchanges _ d_own d_runtime d_simulation < <(
     count_instructions '^DirectDriverExchange/' 'DirectChannel::Exchange') && [ "$exchanges" -gt 0 ]; then
  awk -v n="$reads" -v s="$simulation" -v dn="$exchanges" -v dt="$((d_own + d_runtime + d_simulation))" \
      -v o="$own" -v r="$runtime" 'BEGIN {
    printf "Instructions per ReadObject (callgrind, %d reads and %d direct exchanges)\n", n, dn
    printf "  %-56s %9.0f\n", "the simulated driver and bus", s / n
    printf "  %-56s %9.0f\n", "all of a read through the library", (o + r + s) / n
    printf "  %-56s %9.0f\n", "all of a direct driver exchange", dt / dn
  }'
  # The runtime's aim is half of the 10,158 instructions a read called in it before.
  aim "the library's own code, all layers" "$((own / reads))" "%9.0f" "< 5,000" "v < 5000"
  aim "the C and C++ runtime it calls" "$((runtime / reads))" "%9.0f" "<= 5,079, half of before" "v <= 5079"
  aim "locks taken per read (timed waits and free takes)" \
      "$(awk -v k="$locks" -v n="$reads" 'BEGIN { print k / n }')" "%9.1f" "<= 4" "v <= 4"
else
  echo "Instructions per ReadObject: skipped (needs valgrind's callgrind, not found or failed)"
fi

echo "Serial V2 frame with CRC (payload bytes, every fourth one 0x90, which the frame doubles)"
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
           "DcfWriteValuesIntoTemplate/20000:the same at 20,000 objects, in order" \
           "DcfWriteValuesIntoTemplateShuffled/20000:the same at 20,000 objects, shuffled" \
           "DcfBuildAndStore/2000:DCF built from the dictionary and stored" \
           "ZpfLoad/10000:ZPF loaded and copied into a dictionary" \
           "XdcWriteValuesInOrder/2000:XDC values written into its template, in order" \
           "XdcWriteValuesShuffled/2000:XDC values written into its template, shuffled"; do
  awk -v t="$(micros "${row%%:*}/real_time")" -v label="${row#*:}" 'BEGIN {
    printf "  %-56s %9.1f ms\n", label, t / 1000 }'
done
aim "DCF values per object, 20,000 over 2,000 objects" \
    "$(awk -v a="$(micros DcfWriteValuesIntoTemplate/20000/real_time)" \
           -v b="$(micros DcfWriteValuesIntoTemplate/2000/real_time)" \
       'BEGIN { print (b > 0 ? (a / 20000) / (b / 2000) : "nan") }')" "%9.2f x" "<= 1.5 x" "v <= 1.5"
aim "DCF values at 20,000 objects, shuffled over in order" \
    "$(awk -v a="$(micros DcfWriteValuesIntoTemplateShuffled/20000/real_time)" \
           -v b="$(micros DcfWriteValuesIntoTemplate/20000/real_time)" \
       'BEGIN { print (b > 0 ? a / b : "nan") }')" "%9.2f x" "<= 2 x" "v <= 2"
aim "XDC shuffled over in order" \
    "$(awk -v a="$(micros XdcWriteValuesShuffled/2000/real_time)" -v b="$(micros XdcWriteValuesInOrder/2000/real_time)" \
       'BEGIN { print (b > 0 ? a / b : "nan") }')" "%9.2f x" "<= 2 x" "v <= 2"
echo "Export read walk (1,000 UNSIGNED32 entries from a ZUNA2, bus-timed at 1 Mbit/s)"
awk -v t="$(micros ReadDictionaryFromDevice/iterations:1/real_time)" \
    -v rt="$(field ReadDictionaryFromDevice/iterations:1/real_time 8)" 'BEGIN {
  floor = 1000 * (rt + 1000) / 1000
  printf "  %-56s %9.1f ms\n", "ReadObjectDictionaryFromDevice", t / 1000
  printf "  %-56s %9.1f ms\n", sprintf("1,000 x (one round trip of %g us + the 1 ms pause)", rt), floor
}'
aim "the walk over that floor" \
    "$(awk -v t="$(micros ReadDictionaryFromDevice/iterations:1/real_time)" \
           -v rt="$(field ReadDictionaryFromDevice/iterations:1/real_time 8)" \
       'BEGIN { floor = 1000 * (rt + 1000) / 1000; print (floor > 0 ? t / 1000 / floor : "nan") }')" \
    "%9.3f x" "<= 1.05 x" "v <= 1.05"

echo "PLC program download (64 KiB over \"CANopen\", bus-timed at 1 Mbit/s)"
aim "share of the bus's segment rate" \
    "$(awk -v s="$(field BM_ProgramDownloadShareOfSegmentRate/iterations:1/real_time 7)" 'BEGIN { print 100 * s }')" \
    "%9.1f %%" ">= 95 %" "v >= 95"

echo "Opening and closing through the exports (simulated ZUNA2 on the simulated IXXAT adapter)"
for row in "CloseLastDriveAndCommunication/0/manual_time:VCM_CloseDrive of the last drive" \
           "CloseLastDriveAndCommunication/1/manual_time:VCM_CloseCommunication after it" \
           "FailingOpenCommunication/0/real_time:failing VCM_OpenCommunication, no such interface" \
           "FailingOpenCommunication/1/real_time:failing VCM_OpenCommunication, no such port" \
           "FailingOpenCommunication/2/real_time:failing VCM_OpenCommunication, no driver library"; do
  aim "${row#*:}" "$(awk -v t="$(micros "${row%%:*}")" 'BEGIN { print t / 1000 }')" "%9.1f ms" "< 20 ms" "v < 20"
done

echo "PLC variable table (VariableInfo.xml of 10,000 variables)"
aim "found, parsed and read into the table" \
    "$(awk -v t="$(micros VariableTableLoad/real_time)" 'BEGIN { print t / 1000 }')" "%9.1f ms" "well under 100 ms" "v < 100"
