#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Lanvik for speed and runs every benchmark beside its floor, the two measured in the same
# run, interleaved: whole start-ups as processes round by round with the bare window (wall time
# and peak memory, bench/interleave), the `lanvik` command cold, with a silent bus and waking a
# spare, the spare's own floor, the settings file, a whole run and the wait's wake-up (Google
# Benchmark, each case timed beside its floor in the same iterations), and instructions with
# callgrind; all on the xcb platform of a private Xvfb on a display it finds free, with a
# session bus of its own. Prints the table, each row with its floor, its goal and whether it is
# met. Usage: bench/run.sh [--write], which also writes the table to docs/PERFORMANCE.md with
# the machine and the date.
# ROUNDS (200), REPETITIONS (5), SILENT_ROUNDS (15) and IDLE_SECONDS (60) make it shorter.
set -euo pipefail
cd "$(dirname "$0")/.."
write=false
case "${1:-}" in
  --write) write=true ;;
  "") ;;
  *) echo "usage: $0 [--write]" >&2; exit 2 ;;
esac
bash scripts/deps.sh bench
# How loaded the machine is (the load average of one minute, against its cores), at the start
# and at the end: other work on it makes the intervals wider.
load_start=$(cut -d' ' -f1 /proc/loadavg)
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DLANVIK_BENCHMARKS=ON >/dev/null
cmake --build build/bench
bin=$(cd build/bench/bench && pwd)
top=$(cd build/bench && pwd)  # the `lanvik` command and its window program
lv=$bin/lanvik  # the folder of the `lanvik` command beside the start-up probe as lanvik-qt
reps=${REPETITIONS:-5}
rounds=${ROUNDS:-200}
silent_rounds=${SILENT_ROUNDS:-15}
idle_seconds=${IDLE_SECONDS:-60}
# On the disk the build is on: a file system with no disk under it (tmpfs) keeps every file in
# memory, and nothing could be read cold.
work=$(mktemp -d "$top/run.XXXXXX")
source scripts/xvfb.sh
source bench/private_bus.sh
bus="" silent="" idle=""
cleanup() {
  for p in "${XVFB_PID:-}" "$bus" "$silent" "$idle"; do
    if [ -n "$p" ]; then kill "$p" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_private_bus "$work"
bus=$BUS_PID
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS

mkdir "$work/99" "$work/1000"
"$bin/write_workload" "$work/99/LANVIK.INI" 99
"$bin/write_workload" "$work/1000/LANVIK.INI" 1000
ini_99=$work/99/LANVIK.INI
ini_1000=$work/1000/LANVIK.INI
# The bare window's buttons take the sizes the main window fits their captions to here.
mapfile -t fitted < <("$bin/startup_probe" fonts --settings "$ini_99")

echo "== start-up as a whole process, $rounds rounds interleaved with the bare window"
cold() { echo "@cold=$1" "$lv/lanvik" --settings "$1"; }
direct() { echo "@cold=$1" "$lv/lanvik-qt" --program-dir "$lv" --settings "$1"; }
# `lanvik` waking a spare that ends at the first paint of its woken window.
warm() {
  echo "@vs=$2,5" @timed "$bin/spare_probe" warm "$lv/lanvik" "$1" "$lv/lanvik-qt" --spare --program-dir "$lv" \
    --settings "$1"
}
read -ra cold_99 <<<"$(cold "$ini_99")"
read -ra cold_1000 <<<"$(cold "$ini_1000")"
read -ra direct_99 <<<"$(direct "$ini_99")"
read -ra direct_1000 <<<"$(direct "$ini_1000")"
read -ra warm_99 <<<"$(warm "$ini_99" 1)"
read -ra warm_1000 <<<"$(warm "$ini_1000" 2)"
# 0 the bare window; 1, 2 `lanvik` cold; 3, 4 lanvik-qt started directly; 5 the spare's floor;
# 6, 7 `lanvik` waking a spare.
"$bin/interleave" "$rounds" 10 -- "$bin/startup_bare" "${fitted[@]}" -- "${cold_99[@]}" \
  -- "${cold_1000[@]}" -- "${direct_99[@]}" -- "${direct_1000[@]}" \
  -- @timed "$bin/spare_probe" warm "$bin/spare_floor_call" "$ini_99" "$bin/spare_floor" "${fitted[@]}" \
  -- "${warm_99[@]}" -- "${warm_1000[@]}" >"$work/startup.json"
# A figure of command $1: `startup I FIELD`, or of its floor K: `startup I FIELD K`.
startup() {
  if [ $# -eq 2 ]; then
    jq -r --argjson i "$1" ".commands[\$i].$2" "$work/startup.json"
  else
    jq -r --argjson i "$1" --argjson k "$3" ".commands[\$i].vs[] | select(.floor == \$k) | .$2" \
      "$work/startup.json"
  fi
}

echo "== a silent bus (accepts, never answers), $silent_rounds rounds interleaved with a quiet one"
"$bin/silent_bus" "$work/silent" &
silent=$!
for _ in $(seq 100); do [ -S "$work/silent" ] && break; sleep 0.05; done
# The worst case: a spare's note for the silent bus (as a spare killed without a word leaves),
# so that the command itself waits for the bus before it starts the window program. The note is
# named by the address's POSIX checksum, as the spare names it.
mkdir -p -m 700 "$XDG_RUNTIME_DIR/lanvik"
sum=$(printf %s "unix:path=$work/silent" | cksum)
echo 1 >"$XDG_RUNTIME_DIR/lanvik/$(printf 'spare-%08x' "${sum%% *}")"
"$bin/interleave" "$silent_rounds" 1 -- "${cold_99[@]}" \
  -- "@env=DBUS_SESSION_BUS_ADDRESS=unix:path=$work/silent" "${cold_99[@]}" >"$work/silent.json"
kill "$silent"
silent=""
silent_extra=$(jq -r '.commands[1].vs[0].difference' "$work/silent.json")

echo "== a spare: ready again after a wake (median of 21), idle for $idle_seconds s"
for _ in $(seq 21); do
  "$bin/spare_probe" ready "$top/lanvik" "$ini_99" "$top/lanvik-qt" --spare --settings "$ini_99"
done | sort -n | sed -n 11p >"$work/ready.txt"
ready=$(cat "$work/ready.txt")
"$top/lanvik-qt" --spare --settings "$ini_99" &
idle=$!
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.lanvik.Lanvik >"$work/owner.txt"
  grep -q 'boolean true' "$work/owner.txt" && break
  sleep 0.1
done
sleep 2  # the spare's start-up is over; from here it waits
ticks() { awk '{ print $14 + $15 }' "/proc/$idle/stat"; }
ticks_before=$(ticks)
sleep "$idle_seconds"
idle_cpu_ms=$(awk -v a="$(ticks)" -v b="$ticks_before" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { print (a - b) * 1000 / hz }')
# Its own memory is what it wrote (Private_Dirty); its clean private pages are the libraries'
# that no other process maps just now, which any other Qt program would share.
idle_private=$(awk '/^Private_Dirty:/ { print $2 }' "/proc/$idle/smaps_rollup")
idle_clean=$(awk '/^Private_Clean:/ { print $2 }' "/proc/$idle/smaps_rollup")
idle_rss=$(awk '/^Rss:/ { print $2 }' "/proc/$idle/smaps_rollup")
kill "$idle"
wait "$idle" 2>/dev/null || true
idle=""

for b in settings_bench run_bench startup_bench completion_bench; do
  echo "== $b"
  "$bin/$b" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/$b.json" --benchmark_out_format=json
done
# The medians of the repetitions (a single repetition has no aggregates: its own figures).
jq -s '[.[].benchmarks[]] | map(select(.aggregate_name == "median" or
    (.run_type == "iteration" and (.repetitions // 1) == 1)))' "$work"/*_bench.json \
  >"$work/medians.json"
# The median of a benchmark case in milliseconds, or of one of its counters (seconds) with $2.
ms() {
  if [ $# -eq 1 ]; then
    jq -r --arg n "$1" '.[] | select(.run_name == $n) |
      .real_time * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[.time_unit])' "$work/medians.json"
  else
    jq -r --arg n "$1" --arg c "$2" '.[] | select(.run_name == $n) | .[$c] * 1e3' \
      "$work/medians.json"
  fi
}

echo "== instructions of a whole start-up (callgrind)"
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" >/dev/null 2>&1
  callgrind_annotate "$work/cg.out" | grep 'PROGRAM TOTALS' | awk '{gsub(",", "", $1); print $1}'
}
instructions_bare=$(instructions "$bin/startup_bare" "${fitted[@]}")
instructions_99=$(instructions "$lv/lanvik-qt" --program-dir "$lv" --settings "$ini_99")
instructions_1000=$(instructions "$lv/lanvik-qt" --program-dir "$lv" --settings "$ini_1000")

# The table, from the figures above.
f() { printf '%.*f' "$1" "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f×", a / b }'; }
plus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.2f ms", a - b }'; }
us() { awk -v a="$1" 'BEGIN { printf "%.2f", a * 1000 }'; }
# Whether VALUE <= GOAL: "yes" or "**no**" (and "**no figure**" when it was not measured).
met() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a == "" || a == "null" || a ~ /nan|inf/) print "**no figure**"; else print (a + 0 <= b + 0 ? "yes" : "**no**") }'
}
# `row CASE LANVIK FLOOR COMPARED GOAL MET`
row() { echo "| $1 | $2 | $3 | $4 | $5 | $6 |"; }
interval() {  # command I against floor K: the ratio, its interval and the rounds' quartiles
  echo "$(f 3 "$(startup "$1" ratio "$2")")× (95 % interval $(f 3 "$(startup "$1" ratio_low "$2")") to $(f 3 "$(startup "$1" ratio_high "$2")"); per round, quartiles $(f 3 "$(startup "$1" round_ratio_q1 "$2")") to $(f 3 "$(startup "$1" round_ratio_q3 "$2")"))"
}
whole_goal() { if [ "$1" = 99 ]; then echo "≤ floor + 1 ms"; else echo "none set (≤ floor + 1 ms at 99)"; fi; }
whole_met() { if [ "$1" = 99 ]; then met "$2" 1; else echo "—"; fi; }
bare_ms="$(f 1 "$(startup 0 median)") ms, the bare window with the same controls (\`startup_bare\`)"
table() {
  echo "| Case | Lanvik | Floor, measured in the same run | Ratio or difference | Goal | Met |"
  echo "|---|---|---|---|---|---|"
  local i n goal r
  for i in 1 2; do
    n=$([ "$i" = 1 ] && echo 99 || echo 1000)
    goal=$([ "$i" = 1 ] && echo 1.03 || echo 1.05)
    row "\`lanvik\` cold (no spare), exec to the end of the first paint, $n executables, the settings file read from the disk, median of $rounds rounds" \
      "$(f 1 "$(startup "$i" median)") ms" "$bare_ms" "$(interval "$i" 0)" "≤ $goal×" \
      "$(met "$(startup "$i" ratio 0)" "$goal")"
  done
  for i in 3 4; do
    n=$([ "$i" = 3 ] && echo 99 || echo 1000)
    goal=$([ "$i" = 3 ] && echo 1.02 || echo 1.04)
    row "\`lanvik-qt\` started directly, the same, $n executables" \
      "$(f 1 "$(startup "$i" median)") ms" "$bare_ms" "$(interval "$i" 0)" "≤ $goal×" \
      "$(met "$(startup "$i" ratio 0)" "$goal")"
  done
  for i in 1 2; do
    n=$([ "$i" = 1 ] && echo 99 || echo 1000)
    goal=$([ "$i" = 1 ] && echo 1.03 || echo 1.06)
    row "Peak resident memory of a cold start through \`lanvik\`, $n executables, median of the same rounds" \
      "$(startup "$i" memory) kB" "$(startup 0 memory) kB, the bare window" \
      "$(f 3 "$(startup "$i" memory_ratio 0)")×" "≤ $goal×" \
      "$(met "$(startup "$i" memory_ratio 0)" "$goal")"
  done
  for i in 6 7; do
    n=$([ "$i" = 6 ] && echo 99 || echo 1000)
    goal=$([ "$i" = 6 ] && echo 0.15 || echo 0.17)
    cold=$((i - 5))
    row "\`lanvik\` waking a spare, exec to the end of the woken window's first paint, $n executables, same rounds (\`spare_probe warm\`)" \
      "$(f 1 "$(startup "$i" median)") ms" "$(f 1 "$(startup "$cold" median)") ms, the cold start through \`lanvik\` above" \
      "$(interval "$i" "$cold")" "≤ $goal× the cold start" "$(met "$(startup "$i" ratio "$cold")" "$goal")"
  done
  for i in 6 7; do
    n=$([ "$i" = 6 ] && echo 99 || echo 1000)
    row "The same wake against the floor of a spare, $n executables" \
      "$(f 1 "$(startup "$i" median)") ms" \
      "$(f 1 "$(startup 5 median)") ms: a D-Bus round trip from a new process and mapping and painting the bare window made ready in another (\`spare_floor_call\`, \`spare_floor\`)" \
      "$(interval "$i" 5)" "≤ 1.5×" "$(met "$(startup "$i" ratio 5)" 1.5)"
  done
  row "\`lanvik\` cold with a silent session bus (takes connections, never answers) and a spare's note for that bus (the worst case: the command waits for the bus, and tells the window program), 99 executables, median of $silent_rounds rounds" \
    "$(f 1 "$(jq -r '.commands[1].median' "$work/silent.json")") ms" \
    "$(f 1 "$(jq -r '.commands[0].median' "$work/silent.json")") ms, the same cold start with a quiet bus, in the same rounds" \
    "$(f 1 "$silent_extra") ms more" "≤ 260 ms more" "$(met "$silent_extra" 260)"
  row "A spare ready again after a wake, from the \`lanvik\` exec to the new spare holding its name and its note, median of 21 (\`spare_probe ready\`)" \
    "$(f 1 "$ready") ms" "" "" "≤ 300 ms" "$(met "$ready" 300)"
  row "A waiting spare, CPU over $idle_seconds s" "$idle_cpu_ms ms" "" "" "0" "$(met "$idle_cpu_ms" 0)"
  row "A waiting spare, private memory written (resident $idle_rss kB; clean private pages of libraries no other process maps now, $idle_clean kB)" \
    "$idle_private kB" "" "" "≤ 5 MB" "$(met "$idle_private" 5120)"
  row "Start-up, instructions (callgrind), 99 executables" "$instructions_99" \
    "$instructions_bare, the bare window" "$(ratio "$instructions_99" "$instructions_bare")" "none set" "—"
  row "Start-up, instructions (callgrind), 1000 executables" "$instructions_1000" \
    "$instructions_bare, the bare window" "$(ratio "$instructions_1000" "$instructions_bare")" "none set" "—"
  local main bare flat
  for n in 10 99 1000; do
    main=$(ms "BM_StartupInTheProcess/$n/manual_time")
    bare=$(ms "BM_StartupInTheProcess/$n/manual_time" bare)
    row "Start-up in the process (Qt up already), a settings file the process has not read and not in the page cache, $n executables" \
      "$(f 2 "$main") ms" "$(f 2 "$bare") ms, the bare window, in the same iterations" \
      "$(ratio "$main" "$bare")" "flat in file size: ≤ 1.05× the 10 executables' (ratio to ratio)" \
      "$(met "$(awk -v a="$main" -v b="$bare" -v c="$(ms BM_StartupInTheProcess/10/manual_time)" \
        -v d="$(ms BM_StartupInTheProcess/10/manual_time bare)" 'BEGIN { print (a / b) / (c / d) }')" 1.05)"
  done
  local run spawn replace both goal
  # The goal of a whole run is set for 99 executables.
  for n in 10 99 1000; do
    run=$(ms "BM_WholeRunAgain/$n/manual_time")
    spawn=$(ms "BM_WholeRunAgain/$n/manual_time" spawn)
    row "Whole run of \`/bin/true\` again (nothing to store), $n executables" "$(f 2 "$run") ms" \
      "$(f 2 "$spawn") ms, spawn and wait alone, in the same iterations" "$(plus "$run" "$spawn")" \
      "$(whole_goal "$n")" "$(whole_met "$n" "$(awk -v a="$run" -v b="$spawn" 'BEGIN { print a - b }')")"
    run=$(ms "BM_WholeRunFromTheMiddle/$n/manual_time")
    spawn=$(ms "BM_WholeRunFromTheMiddle/$n/manual_time" spawn)
    replace=$(ms "BM_WholeRunFromTheMiddle/$n/manual_time" replace)
    both=$(awk -v a="$spawn" -v b="$replace" 'BEGIN { print a + b }')
    row "Whole run from the middle of the list (the history changes: the file is replaced once), $n executables" \
      "$(f 2 "$run") ms" "$(f 2 "$both") ms, spawn and wait ($(f 2 "$spawn") ms) and the file's replacement ($(f 2 "$replace") ms), in the same iterations" \
      "$(plus "$run" "$both")" "$(whole_goal "$n")" \
      "$(whole_met "$n" "$(awk -v a="$run" -v b="$both" 'BEGIN { print a - b }')")"
  done
  run=$(ms BM_LaunchAndWaitAlone/manual_time)
  spawn=$(ms BM_LaunchAndWaitAlone/manual_time spawn)
  row "The launch and wait of \`/bin/true\` alone, as a run makes them (result files, standard input, signals, the reaper), no window" \
    "$(f 2 "$run") ms" "$(f 2 "$spawn") ms, spawn and wait alone, in the same iterations" \
    "$(plus "$run" "$spawn")" "none set" "—"
  run=$(ms BM_WaitWakeUp/manual_time)
  spawn=$(ms BM_WaitWakeUp/manual_time waitpid)
  row "Wake-up of the wait, from the program's end" "$(f 3 "$run") ms" \
    "$(f 3 "$spawn") ms, waitpid(), in the same iterations" "$(plus "$run" "$spawn")" "< 1 ms" \
    "$(met "$run" 0.999)"
  local read parse written
  for n in 10 99 1000; do
    read=$(ms "BM_ReadOneKey/$n")
    row "Read of one key, unchanged file, $n executables" "$(us "$read") µs" "" "" "< 5 µs, flat" \
      "$(met "$read" 0.005)"
  done
  for n in 10 99 1000; do
    read=$(ms "BM_ReadOneKeyAfterAnotherWrite/$n/manual_time")
    parse=$(ms "BM_ReadOneKeyAfterAnotherWrite/$n/manual_time" parse)
    row "Read of one key right after another program replaced the file (one value changed: the file is read and parsed again), $n executables" \
      "$(us "$read") µs" "$(us "$parse") µs, a naive read parsing the whole file, in the same iterations" \
      "$(ratio "$read" "$parse")" "none set" "—"
  done
  for n in 10 99 1000; do
    read=$(ms "BM_ReadOneKeyAfterOwnWrite/$n/iterations:2000/manual_time")
    parse=$(ms "BM_ReadOneKeyAfterOwnWrite/$n/iterations:2000/manual_time" parse)
    row "Read of one key right after this process's own write (the file it made is known, watched for other writers: it is not read again), $n executables" \
      "$(us "$read") µs" "$(us "$parse") µs, a naive read parsing the whole file, in the same iterations" \
      "$(ratio "$read" "$parse")" "< 5 µs, flat" "$(met "$read" 0.005)"
  done
  for n in 10 99 1000; do
    written=$(ms "BM_WriteOneKey/$n/manual_time")
    replace=$(ms "BM_WriteOneKey/$n/manual_time" replace)
    row "Write of one key that changes, $n executables" "$(f 2 "$written") ms" \
      "$(f 2 "$replace") ms, the write's own replacement of the file (same bytes, flush, rename, release), in the same iterations" \
      "$(ratio "$written" "$replace")" "≤ 1.2×" \
      "$(met "$(awk -v a="$written" -v b="$replace" 'BEGIN { print a / b }')" 1.2)"
  done
}
table >"$work/table.md"
load_end=$(cut -d' ' -f1 /proc/loadavg)
cat "$work/table.md"
if $write; then
  {
    echo "# Performance"
    echo
    echo "Written by \`bash bench/run.sh --write\` on $(date -u +%Y-%m-%d): $(nproc) cores,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-), $(uname -sr), Qt platform $QT_QPA_PLATFORM; load average $load_start at the start and $load_end at the end of the run; whole start-ups under Xvfb, from the exec to the end of the first paint, each beside its floor in the same rounds; Google Benchmark medians of $reps repetitions, each case timed beside its floor in the same iterations. What the figures mean: [PERFORMANCE-NOTES.md](PERFORMANCE-NOTES.md)."
    echo
    cat "$work/table.md"
    echo
    echo "Reproduce one case: \`build/bench/bench/settings_bench --benchmark_filter=WriteOneKey --benchmark_repetitions=5\`."
  } >docs/PERFORMANCE.md
  echo "== docs/PERFORMANCE.md written"
fi
