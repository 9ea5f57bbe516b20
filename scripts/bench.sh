#!/usr/bin/env bash
# Builds the release tree, runs the benchmarks in bench/ and prints one table: what the library
# costs per command against the CAN bus, how close bus-timed reads come to the bus's limit (and
# how close the simulated driver alone comes), the instructions of a read through the layers, and
# the serial V2 framing rate. Absolute times on a shared machine vary from run to run; the ratios
# of one run hold. Each time is the median of a few repetitions. A figure below its goal is
# marked MISSED; the script still exits 0 then (a busy machine misses goals), and 1 when a
# benchmark fails to run or an aim could not be measured (NOT MEASURED: the instruction aims
# need valgrind, which scripts/setup.sh installs). The bus-timed rows set the library against
# direct exchanges with the driver measured in the same run, and give the median of pairs'
# ratios with its spread: such a row is MISSED only when it falls short of its aim by more than
# its spread. Beside each stands what its pairs compare, and the ratio of the totals of all its
# pairs with a verdict of its own, which no spread softens. Rows that a loaded machine would
# sway by their time alone (the export frame, the read's own code and locks) are counted in
# instructions by callgrind.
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
# Every figure of every benchmark by name, as "benchmark key value" (counter NAME KEY reads one).
counters=$work/counters.tsv
for program in "${programs[@]}"; do
  [ -x "$program" ] || continue
  json=$work/$(basename "$program").json
  "$program" --benchmark_format=json --benchmark_repetitions="$repetitions" \
             --benchmark_report_aggregates_only=true >"$json" 2>/dev/null || true
  jq -r '.benchmarks[] | select(.aggregate_name == "median" or .run_type == "iteration") | . as $b
         | to_entries[] | select(.value | type == "number") | [$b.run_name, .key, (.value | tostring)]
         | @tsv' "$json" >>"$counters"
  jq -r '.benchmarks[] | select(.aggregate_name == "median" or .run_type == "iteration")
           | [.run_name, (.real_time | tostring), .time_unit,
              ((.items_per_second // 0) | tostring), ((.bytes_per_second // 0) | tostring),
              ((.limit_per_s // 0) | tostring), ((.share_of_limit // 0) | tostring),
              ((.round_trip_us // 0) | tostring), ((.exchange_us // 0) | tostring),
              ((.error_occurred // false) | tostring)] | @tsv' "$json" >>"$results"
done

# field NAME COLUMN: one figure of the named benchmark (columns as in the jq line above).
field() { awk -F'\t' -v name="$1" -v col="$2" '$1 == name { print $col; exit }' "$results"; }
# counter NAME KEY: one named figure of the named benchmark.
counter() { awk -F'\t' -v name="$1" -v key="$2" '$1 == name && $2 == key { print $3; exit }' "$counters"; }
# Times in microseconds whatever unit the benchmark reported: micros NAME gives the wall time,
# micros NAME cpu_time the processor time (all threads of the process), for work that waits for
# nothing, which the machine's load leaves as it is where the wall time takes every preemption.
micros() {
  local value unit
  if [ -n "${2:-}" ]; then value=$(counter "$1" "$2"); else value=$(field "$1" 2); fi
  unit=$(field "$1" 3)
  awk -v v="${value:-nan}" -v u="$unit" 'BEGIN {
    f = (u == "ns") ? 0.001 : (u == "ms") ? 1000 : (u == "s") ? 1e6 : 1; printf "%.3f", v * f }'
}
# aim LABEL VALUE FORMAT GOAL PASSES: one row of a figure against its aim, MISSED when PASSES
# (an awk condition on v, the value) does not hold.
aim() {
  awk -v label="$1" -v v="${2:-nan}" -v format="$3" -v goal="$4" "BEGIN {
    printf \"  %-56s \" format \"   (aim %s)%s\\n\", label, v, goal, (v == v && ($5)) ? \"\" : \"  MISSED\" }"
}
# aim_spread LABEL VALUE SPREAD FORMAT SPREADFORMAT GOAL PASSES BEYOND: a figure with its spread
# ("figure +- spread") against its aim; PASSES is an awk condition on v and s, written to hold
# unless the figure falls short of the aim by more than its spread. BEYOND holds when the library
# did better than its baseline by more than the spread, which only a disturbed baseline can give.
# unmeasured LABEL GOAL: the row of an aim that could not be measured; the script then exits 1.
unmeasured_aims=0
unmeasured() {
  printf "  %-56s %9s   (aim %s)  NOT MEASURED\n" "$1" "-" "$2"
  unmeasured_aims=$((unmeasured_aims + 1))
}
# compares TEXT: what the pairs of the bus-timed row above set against each other.
compares() { printf "    %s\n" "$@"; }
# totals LABEL VALUE FORMAT GOAL PASSES: the ratio of a bus-timed row's totals against the same
# aim, without its spread.
totals() { aim "$@"; }
aim_spread() {
  awk -v label="$1" -v v="${2:-nan}" -v s="${3:-0}" -v format="$4" -v sformat="$5" -v goal="$6" "BEGIN {
    printf \"  %-56s \" format \" +- \" sformat \"   (aim %s)%s%s\\n\", label, v, s, goal,
           (v == v && ($7)) ? \"\" : \"  MISSED\", (v == v && ($8)) ? \"  BEYOND THE BASELINE\" : \"\" }"
}
# Instructions counted by callgrind over a function of a benchmark (toggled on for it alone),
# split by where they run: the library's own code (linked into the benchmark program), the C and
# C++ runtime, and the simulated driver and bus; the runtime's also by who called it, the library
# or the simulation. Also the locks the function takes: the timed waits and free takes of the
# library's lock class, and every plain mutex acquisition its own code makes (calls of
# pthread_mutex_lock from the program's code; a free take of the lock class makes none).
# count_instructions PROGRAM FILTER FUNCTION: "calls locks mutexes own runtime simulation
# runtime-by-library runtime-by-simulation" of that function.
count_instructions() {
  local profile=$work/callgrind.out
  valgrind --tool=callgrind --callgrind-out-file="$profile" --toggle-collect="*$3(*" \
           --compress-strings=no --compress-pos=no \
           "$out/$1" --benchmark_filter="$2" --benchmark_min_time=0.5 >/dev/null 2>&1 ||
    return 1
  awk -v fname="$3(" -v program="$(realpath "$out/$1")" '
    function runtime(o) { return o ~ /\/(libc|libm|libstdc\+\+|libgcc_s|ld-linux)[^\/]*$/ }
    /^ob=/ { object = substr($0, 4); callee_object = ""; next }
    /^fn=/ { callee_object = ""; next }
    /^cob=/ { callee_object = substr($0, 5); next }
    /^cfn=/ { callee = substr($0, 5); next }
    /^calls=/ {
      split(substr($0, 7), c, " ")
      target = callee_object != "" ? callee_object : object
      callee_object = ""
      if (index(callee, fname)) calls += c[1]
      if (index(callee, "CCriticalSectionEx::LockTimed(") || index(callee, "CCriticalSectionEx::TryLock("))
        locks += c[1]
      if (object == program && callee ~ /^_*pthread_mutex_lock(@|$)/) mutexes += c[1]
      inclusive = 1; next
    }
    /^[0-9]/ {
      if (inclusive) {
        inclusive = 0
        # A call into the runtime, by its inclusive cost; not the program start, which holds all.
        if (runtime(target) && !runtime(object) && callee !~ /^__libc_start/) {
          if (object == program) by_library += $2; else by_simulation += $2
        }
        next
      }
      if (object == program) own += $2
      else if (runtime(object)) rt += $2
      else simulation += $2
    }
    END { printf "%d %d %d %d %d %d %d %d\n", calls, locks, mutexes, own, rt, simulation, by_library, by_simulation }' "$profile"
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
  printf "  %-56s %9.3f us\n", "the frame per call (difference)", e - m
}'
if command -v valgrind >/dev/null 2>&1 &&
   read -r exports _ _ e_own e_runtime e_simulation _ _ < <(
     count_instructions bench_export_frame '^ExportGetObject' 'ExportRead') && [ "$exports" -ge 100 ] &&
   read -r commands _ _ m_own m_runtime m_simulation _ _ < <(
     count_instructions bench_export_frame '^ManagerGetObject' 'ManagerRead') && [ "$commands" -ge 100 ]; then
  e_all=$(( (e_own + e_runtime + e_simulation) / exports ))
  m_all=$(( (m_own + m_runtime + m_simulation) / commands ))
  printf "  %-56s %9d\n" "instructions of VCM_GetObject (callgrind)" "$e_all" \
         "instructions of the command through the manager" "$m_all"
  # The aim was under 1,100 (1,006) until the frame bounded what it copies of the host's bytes
  # and the waits read objects through the same device call: the call and the model's share
  # are now calls of their own (1,166), some 0.03 us a command.
  aim "the frame per call in instructions (difference)" "$((e_all - m_all))" "%9.0f" "< 1,200" "v < 1200"
else
  echo "  in instructions (needs valgrind's callgrind: not found, failed, or ran under 100 calls):"
  unmeasured "the frame per call in instructions (difference)" "< 1,200"
fi
echo "Bus-timed expedited SDO reads (the simulated buses deliver each frame after its bit time)"
printf "  %-10s %8s   %-17s   %-19s   %s\n" "bit rate" "limit" "direct exchange" \
       "through the library" "library / direct, pairs of batches"
for rate in 1000000 125000; do
  row=BusTimedReads/$rate/iterations:40/manual_time
  awk -v r="$rate" -v lim="$(counter "$row" limit_per_s)" -v dn="$(counter "$row" direct_per_s)" \
      -v ln="$(counter "$row" library_per_s)" -v ratio="$(counter "$row" ratio)" \
      -v spread="$(counter "$row" ratio_spread)" 'BEGIN {
    label = (r >= 1000000) ? sprintf("%g Mbit/s", r / 1e6) : sprintf("%g kbit/s", r / 1e3)
    v = 100 * ratio; s = 100 * spread
    printf "  %-10s %6.0f/s   %6.0f/s %6.1f %%   %6.0f/s %6.1f %%     %6.1f %% +- %.1f %%   (aim >= 99 %%)%s%s\n",
           label, lim, dn, (lim > 0 ? 100 * dn / lim : 0), ln, (lim > 0 ? 100 * ln / lim : 0), v, s,
           (v == v && v + s >= 99) ? "" : "  MISSED", (v - s > 100) ? "  BEYOND THE BASELINE" : ""
  }'
done
compares "each pair: a batch of reads through the library and one of as many direct exchanges" \
         "(100 at 1 Mbit/s, 12 at 125 kbit/s), in turns first; 40 pairs a bit rate; the median of" \
         "the pairs' rate ratios, +- half the distance between their quartiles"
for rate in 1000000 125000; do
  row=BusTimedReads/$rate/iterations:40/manual_time
  label="$((rate / 1000)) kbit/s"
  [ "$rate" -lt 1000000 ] || label="$((rate / 1000000)) Mbit/s"
  totals "totals: all reads over all direct exchanges, $label" \
         "$(awk -v l="$(counter "$row" library_per_s)" -v d="$(counter "$row" direct_per_s)" \
              'BEGIN { if (d > 0) print 100 * l / d }')" "%9.1f %%" ">= 99 %" "v >= 99"
done

if command -v valgrind >/dev/null 2>&1 && read -r reads locks mutexes own runtime simulation rt_library rt_simulation < <(
     count_instructions bench_can_path '^LibraryReadObject/' 'OpenDevice::ReadObject') && [ "$reads" -ge 100 ] &&
   read -r exchanges _ _ d_own d_runtime d_simulation _ _ < <(
     count_instructions bench_can_path '^DirectDriverExchange/' 'DirectChannel::Exchange') && [ "$exchanges" -ge 100 ]; then
  awk -v n="$reads" -v s="$simulation" -v dn="$exchanges" -v dt="$((d_own + d_runtime + d_simulation))" \
      -v o="$own" -v r="$runtime" -v rs="$rt_simulation" 'BEGIN {
    printf "Instructions per ReadObject (callgrind, %d reads and %d direct exchanges)\n", n, dn
    printf "  %-56s %9.0f\n", "the simulated driver and bus", s / n
    all = (o + r + s) / n
    # The simulation is what hosts run their tests on: its bookkeeping (handles, the calls set
    # to fail, the clock) must stay a small part of a read.
    printf "  %-56s %9.0f   (aim <= 11,300)%s\n", "all of a read through the library", all,
           all <= 11300 ? "" : "  MISSED"
    printf "  %-56s %9.0f\n", "all of a direct driver exchange", dt / dn
    printf "  %-56s %9.0f\n", "the C and C++ runtime, all of it", r / n
    printf "  %-56s %9.0f\n", "  of it called by the simulation", rs / n
  }'
  # The aim of file-by-file compiles (under 5,000) grew by the price of the unity batches: GCC
  # caps how much a unit past its large-unit size may grow by inlining, and a batch of sixteen
  # is past it, so the command parameters' copies (CParameterInfo's Get/Set(Return)ParameterData)
  # stay out of line. The same code counts 4,893 file by file, 4,921 in batches of eight and
  # 5,076 in batches of sixteen; lifting the cap counts 4,633 but makes the library a fifth
  # larger and its compile a third longer (see the README). The aim of 5,200 grew to 5,400 when
  # an answer came to be taken by its frame's length and each receive to wait only what is left
  # of its deadline, through the one SDO client of all families (5,144 to 5,311).
  aim "the library's own code, all layers" "$((own / reads))" "%9.0f" "< 5,400" "v < 5400"
  # Of the runtime, what the library's own code calls (its locks, the clock, copies and
  # allocations); the rest is the simulated driver's and bus's.
  aim "  of it called by the library" "$((rt_library / reads))" "%9.0f" "< 700" "v < 700"
  awk -v k="$locks" -v m="$mutexes" -v n="$reads" 'BEGIN {
    printf "  %-56s %9.1f\n", "lock-class locks per read (timed waits and free takes)", k / n
    printf "  %-56s %9.1f\n", "plain mutex acquisitions per read (pthread_mutex_lock)", m / n
  }'
  aim "every lock a read takes (both)" "$(awk -v k="$locks" -v m="$mutexes" -v n="$reads" 'BEGIN { print (k + m) / n }')" \
      "%9.1f" "<= 12.5, today's 12" "v <= 12.5"
else
  echo "Instructions per ReadObject" \
       "(needs valgrind's callgrind: not found, failed, or ran under 100 reads)"
  unmeasured "all of a read through the library" "<= 11,300"
  unmeasured "the library's own code, all layers" "< 5,400"
  unmeasured "  of it called by the library" "< 700"
  unmeasured "every lock a read takes (both)" "<= 12.5, today's 12"
fi

# The 32-bit library against the 64-bit one: a host program on the public header
# (bench/host/get_object_loop.cpp), built for each width against that width's library, reads
# 0x1000/0 through VCM_GetObject from the simulated ZUNA2 of ZUNASIM_CAN_NODES, and callgrind
# counts the instructions of its calling thread, where the simulated driver and bus run too, by
# the object they run in. Each width is counted at two numbers of reads and the difference taken,
# so that what the first read sets up counts in neither. The 32-bit library is built in the x86
# tree (its library and simulated drivers alone).
# host_instructions PROGRAM DRIVER-FOLDER READS: "library runtime simulation" of those reads.
host_instructions() {
  local profile=$work/callgrind-host.out
  ZUNASIM_CAN_NODES="1=ZUNA2" ZUNAPCMD_DRIVER_PATH="$2" \
    valgrind --tool=callgrind --callgrind-out-file="$profile" --toggle-collect='ReadDeviceType*' \
             --compress-strings=no --compress-pos=no "$1" "$3" >/dev/null 2>&1 || return 1
  awk -v program="$(realpath "$1")" '
    function runtime(o) { return o ~ /\/(libc|libm|libstdc\+\+|libgcc_s|ld-linux)[^\/]*$/ }
    /^ob=/ { object = substr($0, 4); next }
    /^calls=/ { call = 1; next }
    /^[0-9]/ {
      if (call) { call = 0; next }
      if (object ~ /\/libZunaPCmd[^\/]*\.so$/) library += $2
      else if (runtime(object)) rt += $2
      else if (object != program) simulation += $2
    }
    END { printf "%d %d %d\n", library, rt, simulation }' "$profile"
}
# width_instructions PROGRAM DRIVER-FOLDER: "library runtime simulation" per read.
width_instructions() {
  local a b
  a=$(host_instructions "$1" "$2" 1000) && b=$(host_instructions "$1" "$2" 2000) || return 1
  awk -v a="$a" -v b="$b" 'BEGIN { split(a, x, " "); split(b, y, " ")
    printf "%.0f %.0f %.0f\n", (y[1] - x[1]) / 1000, (y[2] - x[2]) / 1000, (y[3] - x[3]) / 1000 }'
}
echo "The 32-bit library against the 64-bit one (VCM_GetObject of 0x1000/0, instructions of the calling thread)"
host=bench/host/get_object_loop.cpp
if command -v valgrind >/dev/null 2>&1 &&
   ZUNA_BUILD_TARGETS="ZunaPCmd vcinpl" scripts/build.sh x86 >/dev/null 2>&1 &&
   c++ -O2 -std=c++20 -Iinclude "$host" -o "$work/host64" -Lbuild/release -lZunaPCmd64 \
       -Wl,-rpath,"$PWD/build/release" 2>/dev/null &&
   c++ -m32 -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64 -O2 -std=c++20 -Iinclude "$host" -o "$work/host32" \
       -Lbuild/x86 -lZunaPCmd -Wl,-rpath,"$PWD/build/x86" 2>/dev/null &&
   read -r l64 r64 s64 < <(width_instructions "$work/host64" "$PWD/build/release/drivers") &&
   read -r l32 r32 s32 < <(width_instructions "$work/host32" "$PWD/build/x86/drivers"); then
  printf "  %-56s %9s %9s\n" "" "64-bit" "32-bit"
  for row in "the library's own code:$l64:$l32" "the C and C++ runtime:$r64:$r32" \
             "the simulated driver and bus:$s64:$s32" \
             "all of a read:$((l64 + r64 + s64)):$((l32 + r32 + s32))"; do
    IFS=: read -r label a b <<<"$row"
    awk -v label="$label" -v a="$a" -v b="$b" 'BEGIN {
      printf "  %-56s %9d %9d   %.2f x\n", label, a, b, (a > 0 ? b / a : 0) }'
  done
else
  echo "  skipped (needs valgrind with its 32-bit tools, the x86 tree's library and a 32-bit C++ compiler)"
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
# The aims are on the ratios of instructions (callgrind, over the write alone): they show the
# work growing with the objects and with their order, which no load sways. The ratios of
# processor time stand beside them; a busy machine's caches sway those too.
# write_instructions PROGRAM BENCHMARK FUNCTION: the instructions of one write.
write_instructions() {
  local calls own runtime simulation
  read -r calls _ _ own runtime simulation _ _ < <(count_instructions "$1" "^$2/" "$3") &&
    [ "${calls:-0}" -ge 1 ] && echo $(( (own + runtime + simulation) / calls ))
}
# ratio_rows LABEL INSTRUCTIONS-RATIO PROCESSOR-RATIO GOAL PASSES
ratio_rows() {
  if [ -n "$2" ]; then
    aim "$1" "$2" "%9.2f x" "$4" "$5"
  else
    unmeasured "$1" "$4"
  fi
  printf "  %-56s %9.2f x\n" "  the same, of processor time" "$3"
}
ratio() { awk -v a="$1" -v b="$2" -v n="${3:-1}" 'BEGIN { print (a > 0 && b > 0 ? a / b / n : "") }'; }
echo "  the ratios, in instructions (callgrind):"
dcf2k="" dcf20k="" dcf20kShuffled="" xdc="" xdcShuffled=""
if command -v valgrind >/dev/null 2>&1; then
  dcf2k=$(write_instructions bench_parameter_files DcfWriteValuesIntoTemplate/2000 WriteDcfValues || true)
  dcf20k=$(write_instructions bench_parameter_files DcfWriteValuesIntoTemplate/20000 WriteDcfValues || true)
  dcf20kShuffled=$(write_instructions bench_parameter_files DcfWriteValuesIntoTemplateShuffled/20000 WriteDcfValues || true)
  xdc=$(write_instructions bench_xdc_object_list XdcWriteValuesInOrder/2000 WriteXdcValues || true)
  xdcShuffled=$(write_instructions bench_xdc_object_list XdcWriteValuesShuffled/2000 WriteXdcValues || true)
fi
ratio_rows "DCF values per object, 20,000 over 2,000 objects" "$(ratio "$dcf20k" "$dcf2k" 10)" \
    "$(ratio "$(micros DcfWriteValuesIntoTemplate/20000/real_time cpu_time)" \
             "$(micros DcfWriteValuesIntoTemplate/2000/real_time cpu_time)" 10)" "<= 1.5 x" "v <= 1.5"
ratio_rows "DCF values at 20,000 objects, shuffled over in order" "$(ratio "$dcf20kShuffled" "$dcf20k")" \
    "$(ratio "$(micros DcfWriteValuesIntoTemplateShuffled/20000/real_time cpu_time)" \
             "$(micros DcfWriteValuesIntoTemplate/20000/real_time cpu_time)")" "<= 2 x" "v <= 2"
ratio_rows "XDC shuffled over in order" "$(ratio "$xdcShuffled" "$xdc")" \
    "$(ratio "$(micros XdcWriteValuesShuffled/2000/real_time cpu_time)" \
             "$(micros XdcWriteValuesInOrder/2000/real_time cpu_time)")" "<= 2 x" "v <= 2"
echo "Export read walk (1,000 UNSIGNED32 entries from a ZUNA2, bus-timed at 1 Mbit/s)"
walk=ReadDictionaryFromDevice/iterations:3/manual_time
awk -v t="$(counter "$walk" walk_ms)" -v f="$(counter "$walk" floor_ms)" -v b="$(counter "$walk" bare_floor_ms)" \
    -v rt="$(counter "$walk" round_trip_us)" 'BEGIN {
  printf "  %-56s %9.1f ms\n", "ReadObjectDictionaryFromDevice", t
  printf "  %-56s %9.1f ms\n", "1,000 x (a direct exchange + the 1 ms pause), this run", f
  printf "  %-56s %9.1f ms\n", sprintf("1,000 x (one round trip of %g us + 1 ms), on paper", rt), b
}'
aim_spread "the walk over the direct floor of this run" "$(counter "$walk" of_floor)" \
    "$(counter "$walk" of_floor_spread)" "%9.3f x" "%.3f" "<= 1.01 x" "v - s <= 1.01" "v + s < 1"
compares "each pair: a part of 200 entries of the walk and a batch of 200 direct exchanges, each" \
         "followed by the walk's 1 ms pause, in turns first; 15 pairs; the median of the pairs'" \
         "time ratios, +- half the distance between their quartiles"
totals "totals: the walk over the floor" \
       "$(awk -v t="$(counter "$walk" walk_ms)" -v f="$(counter "$walk" floor_ms)" \
            'BEGIN { if (f > 0) print t / f }')" "%9.3f x" "<= 1.01 x" "v <= 1.01"
# Where the walk's extra time goes: the same reads without the pause cost a fraction of it.
awk -v p="$(counter "$walk" paused_extra_us)" -v b="$(counter "$walk" back_to_back_extra_us)" 'BEGIN {
  printf "  %-56s %9.1f us\n", "an entry of the walk over one of the floor", p
  printf "  %-56s %9.1f us\n", "the same reads back to back over direct exchanges", b
}'

# The cache lines that a read of the walk touches when it finds the caches cold (as after the
# walk's pause), by callgrind's cache simulation: its last-level misses after a sweep of 8 MB of
# other data (bench/read_footprint.cpp), code and data, split by where they fall.
# footprint FUNCTION FILTER: "calls library-code library-data simulation runtime" of that
# function, the lines summed over its calls.
footprint() {
  local profile=$work/callgrind-footprint.out
  valgrind --tool=callgrind --cache-sim=yes --I1=32768,8,64 --D1=49152,12,64 --LL=8388608,16,64 \
           --toggle-collect="*$1(*" --compress-strings=no --compress-pos=no \
           --callgrind-out-file="$profile" "$out/bench_read_footprint" --benchmark_filter="$2" \
           >/dev/null 2>&1 || return 1
  awk -v fname="$1(" -v program="$(realpath "$out/bench_read_footprint")" '
    function runtime(o) { return o ~ /\/(libc|libm|libstdc\+\+|libgcc_s|ld-linux)[^\/]*$/ }
    /^events:/ { for (i = 2; i <= NF; ++i) column[$i] = i; next }
    /^ob=/ { object = substr($0, 4); next }
    /^cfn=/ { callee = substr($0, 5); next }
    /^calls=/ { split(substr($0, 7), c, " "); if (index(callee, fname)) calls += c[1]; inclusive = 1; next }
    /^[0-9]/ {
      if (inclusive) { inclusive = 0; next }
      code = $column["ILmr"]; data = $column["DLmr"] + $column["DLmw"]
      if (object == program) { own_code += code; own_data += data }
      else if (runtime(object)) rt += code + data
      else simulation += code + data
    }
    END { printf "%d %d %d %d %d\n", calls, own_code, own_data, simulation, rt }' "$profile"
}
if command -v valgrind >/dev/null && [ -x "$out/bench_read_footprint" ] &&
   read -r f_calls f_code f_data f_sim f_rt < <(footprint ColdRead ReadAfterSweep) &&
   read -r x_calls x_code x_data x_sim x_rt < <(footprint ColdExchange ExchangeAfterSweep) &&
   [ "$f_calls" -ge 100 ] && [ "$x_calls" -ge 100 ]; then
  echo "Cache lines of a read after 8 MB of other data (callgrind's cache simulation, code and data)"
  awk -v n="$f_calls" -v c="$f_code" -v d="$f_data" -v s="$f_sim" -v r="$f_rt" \
      -v xn="$x_calls" -v xc="$x_code" -v xd="$x_data" -v xs="$x_sim" -v xr="$x_rt" 'BEGIN {
    printf "  %-56s %9.0f\n", "the library'"'"'s own code, all layers: its code", c / n
    printf "  %-56s %9.0f\n", "  its data", d / n
    printf "  %-56s %9.0f\n", "the simulated driver and bus", s / n
    printf "  %-56s %9.0f\n", "the C and C++ runtime", r / n
    printf "  %-56s %9.0f\n", "all of a read through the library", (c + d + s + r) / n
    printf "  %-56s %9.0f\n", "all of a direct driver exchange", (xc + xd + xs + xr) / xn
  }'
else
  echo "Cache lines of a read: skipped (needs valgrind's callgrind: not found, failed, or ran under 100 reads)"
fi

echo "PLC program download (64 KiB over \"CANopen\", bus-timed at 1 Mbit/s)"
download=BM_ProgramDownloadShareOfSegmentRate/iterations:1/real_time
awk -v s="$(counter "$download" share_of_limit)" 'BEGIN {
  printf "  %-56s %9.1f %%\n", "share of the bus segment rate on paper", 100 * s }'
aim_spread "share of the direct exchanges' rate of this run" \
    "$(awk -v s="$(counter "$download" share_of_direct)" 'BEGIN { print 100 * s }')" \
    "$(awk -v s="$(counter "$download" share_spread)" 'BEGIN { print 100 * s }')" \
    "%9.1f %%" "%.1f %%" ">= 95 %" "v + s >= 95" "v - s > 100"
compares "each pair: a download and a batch of as many direct exchanges as it has segments, in" \
         "turns first; 5 pairs; the median of the pairs' rate ratios, +- half the distance" \
         "between their quartiles"
totals "totals: all downloads over all direct exchanges" \
       "$(awk -v b="$(counter "$download" bytes_per_s)" \
              -v d="$(counter "$download" direct_bytes_per_s)" 'BEGIN { if (d > 0) print 100 * b / d }')" \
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
# Work of one thread that waits for nothing: its processor time, which the machine's load leaves
# as it is (the wall time beside it).
awk -v t="$(micros VariableTableLoad/real_time)" 'BEGIN {
  printf "  %-56s %9.1f ms\n", "found, parsed and read into the table, wall time", t / 1000 }'
aim "the same, processor time" \
    "$(awk -v t="$(micros VariableTableLoad/real_time cpu_time)" 'BEGIN { print t / 1000 }')" \
    "%9.1f ms" "well under 100 ms" "v < 100"

if [ "$unmeasured_aims" -gt 0 ]; then
  echo "$unmeasured_aims aims NOT MEASURED" \
       "(valgrind's callgrind counts them; scripts/setup.sh installs valgrind)" >&2
  exit 1
fi
