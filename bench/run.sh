#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Lanvik for speed, runs every benchmark beside its floor (the settings file, a whole run,
# the wait's wake-up, start-up in the process and as whole processes: wall time interleaved
# round by round with the bare window, peak memory with /usr/bin/time, instructions with
# callgrind), all on the xcb platform of a private Xvfb, prints the table and writes it to
# docs/PERFORMANCE.md, with the machine and the date.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DLANVIK_BENCHMARKS=ON >/dev/null
cmake --build build/bench
bin=build/bench/bench
top=$(cd build/bench && pwd)  # the `lanvik` command and its window program
reps=${REPETITIONS:-5}
rounds=${ROUNDS:-200}
work=$(mktemp -d)
source scripts/xvfb.sh
bus=""
trap 'kill "${XVFB_PID:-}" $bus 2>/dev/null || true; rm -rf "$work"' EXIT
start_xvfb
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A session bus of the benchmark's own, for the spare.
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus; } < <(dbus-daemon --session --fork \
  --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS

for b in settings_bench run_bench startup_bench; do
  echo "== $b"
  "$bin/$b" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/$b.json" --benchmark_out_format=json
done
jq -s '[.[].benchmarks[]] | map(select(.aggregate_name == "median"))' "$work"/*_bench.json \
  >"$work/medians.json"
# The median of a benchmark case, in milliseconds.
ms() {
  jq -r --arg n "$1" '.[] | select(.run_name == $n) |
    .real_time * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[.time_unit]) ' "$work/medians.json"
}

mkdir "$work/99" "$work/1000"
"$bin/write_workload" "$work/99/LANVIK.INI" 99
"$bin/write_workload" "$work/1000/LANVIK.INI" 1000
# The bare window's buttons take the sizes the main window fits their captions to here.
mapfile -t fitted < <("$bin/startup_probe" fonts --settings "$work/99/LANVIK.INI")
probe_bare=("$bin/startup_bare" "${fitted[@]}")
probe_99=("$bin/startup_probe" main --settings "$work/99/LANVIK.INI")
probe_1000=("$bin/startup_probe" main --settings "$work/1000/LANVIK.INI")
# The `lanvik` command waking a spare that ends at the first paint of its woken window.
warm() {
  echo @timed "$bin/spare_probe" warm "$top/lanvik" "$1" "$bin/startup_probe" main --spare \
    --program-dir "$top" --settings "$1"
}
read -ra warm_99 <<<"$(warm "$work/99/LANVIK.INI")"
read -ra warm_1000 <<<"$(warm "$work/1000/LANVIK.INI")"
echo "== start-up as a whole process, $rounds rounds interleaved with the bare window"
"$bin/interleave" "$rounds" 10 -- "${probe_bare[@]}" -- "${probe_99[@]}" -- "${probe_1000[@]}" \
  -- "${warm_99[@]}" -- "${warm_1000[@]}" >"$work/startup.json"
startup() { jq -r --argjson i "$1" ".commands[\$i].$2" "$work/startup.json"; }
echo "== a spare: ready again after a wake (median of 21), idle for ${IDLE_SECONDS:-60} s"
for _ in $(seq 21); do
  "$bin/spare_probe" ready "$top/lanvik" "$work/99/LANVIK.INI" "$top/lanvik-qt" --spare \
    --settings "$work/99/LANVIK.INI"
done | sort -n | sed -n 11p >"$work/ready.txt"
ready=$(cat "$work/ready.txt")
"$top/lanvik-qt" --spare --settings "$work/99/LANVIK.INI" &
idle=$!
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.lanvik.Lanvik | grep -q 'boolean true' && break
  sleep 0.1
done
sleep 2  # the spare's start-up is over; from here it waits
ticks() { awk '{ print $14 + $15 }' "/proc/$idle/stat"; }
ticks_before=$(ticks)
sleep "${IDLE_SECONDS:-60}"
idle_cpu_ms=$(awk -v a="$(ticks)" -v b="$ticks_before" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { print (a - b) * 1000 / hz }')
# Its own memory is what it wrote (Private_Dirty); its clean private pages are the libraries'
# that no other process maps just now, which any other Qt program would share.
idle_private=$(awk '/^Private_Dirty:/ { print $2 }' "/proc/$idle/smaps_rollup")
idle_clean=$(awk '/^Private_Clean:/ { print $2 }' "/proc/$idle/smaps_rollup")
idle_rss=$(awk '/^Rss:/ { print $2 }' "/proc/$idle/smaps_rollup")
kill "$idle"
wait "$idle" 2>/dev/null || true
echo "ready again $ready ms; idle CPU $idle_cpu_ms ms, private $idle_private kB (and $idle_clean kB clean) of $idle_rss kB"
echo "== peak memory as a whole process, median of five (kB)"
peak() {
  for _ in 1 2 3 4 5; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; done |
    sort -n | sed -n 3p
}
memory_bare=$(peak "${probe_bare[@]}")
memory_99=$(peak "${probe_99[@]}")
memory_1000=$(peak "${probe_1000[@]}")
echo "bare $memory_bare, 99 executables $memory_99, 1000 executables $memory_1000"
echo "== instructions of a whole start-up (callgrind)"
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" >/dev/null 2>&1
  callgrind_annotate "$work/cg.out" | grep 'PROGRAM TOTALS' | awk '{gsub(",", "", $1); print $1}'
}
instructions_bare=$(instructions "${probe_bare[@]}")
instructions_99=$(instructions "${probe_99[@]}")
instructions_1000=$(instructions "${probe_1000[@]}")
echo "bare $instructions_bare, 99 executables $instructions_99, 1000 executables $instructions_1000"

# The tables, from the figures above.
f() { printf '%.*f' "$1" "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f×", a / b }'; }
plus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.2f ms", a - b }'; }
us() { awk -v a="$1" 'BEGIN { printf "%.2f", a * 1000 }'; }
three_us() {  # NAME-PREFIX: the 10 / 99 / 1000 medians in µs
  echo "$(us "$(ms "$1/10")") / $(us "$(ms "$1/99")") / $(us "$(ms "$1/1000")")"
}
spawn=$(ms BM_SpawnAndWaitAlone)
bare_window=$(ms BM_StartupBareWindow)
{
  echo "# Performance"
  echo
  echo "Written by \`bash bench/run.sh\` on $(date -u +%Y-%m-%d): $(nproc) cores,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-), $(uname -sr), Qt platform $QT_QPA_PLATFORM; Google Benchmark medians of $reps repetitions; whole start-ups under Xvfb, from the exec to the end of the first paint. What the figures mean: [PERFORMANCE-NOTES.md](PERFORMANCE-NOTES.md)."
  echo
  echo "| Case | Lanvik | Floor | Ratio or difference | Goal |"
  echo "|---|---|---|---|---|"
  for i in 1 2; do
    n=$([ "$i" = 1 ] && echo 99 || echo 1000)
    goal=$([ "$i" = 1 ] && echo "≤ 1.03×" || echo "≤ 1.05×")
    echo "| Start-up, whole process, $n executables, median of $rounds rounds (\`startup_probe\`) | $(f 1 "$(startup "$i" median)") ms | $(f 1 "$(startup 0 median)") ms, a bare window with the same controls, in the same rounds | $(f 3 "$(startup "$i" ratio)")× (95 % interval $(f 3 "$(startup "$i" ratio_low)") to $(f 3 "$(startup "$i" ratio_high)"); per round, quartiles $(f 3 "$(startup "$i" round_ratio_q1)") to $(f 3 "$(startup "$i" round_ratio_q3)")) | $goal |"
  done
  for i in 3 4; do
    n=$([ "$i" = 3 ] && echo 99 || echo 1000)
    goal=$([ "$i" = 3 ] && echo "≤ 0.20× the cold start" || echo "≤ 0.22× the cold start")
    cold=$((i - 2))
    echo "| \`lanvik\` with a spare running, exec to the end of the first paint, $n executables, same rounds (\`spare_probe warm\`) | $(f 1 "$(startup "$i" median)") ms | $(f 1 "$(startup "$cold" median)") ms, the cold start above; $(f 1 "$(startup 0 median)") ms, the bare window | $(ratio "$(startup "$i" median)" "$(startup "$cold" median)") the cold start; $(f 3 "$(startup "$i" ratio)")× the bare window | $goal |"
  done
  echo "| A spare ready again after a wake, from the \`lanvik\` exec to the new spare holding its name, median of 21 (\`spare_probe ready\`) | $(f 1 "$ready") ms | | | ≤ 300 ms |"
  echo "| A waiting spare, CPU over ${IDLE_SECONDS:-60} s | $idle_cpu_ms ms | | | 0 |"
  echo "| A waiting spare, private memory written (resident $idle_rss kB; clean private pages of libraries no other process maps now, $idle_clean kB) | $idle_private kB | | | ≤ 5 MB |"
  echo "| Start-up, instructions (callgrind), 99 executables | $instructions_99 | $instructions_bare | $(ratio "$instructions_99" "$instructions_bare") | |"
  echo "| Start-up, instructions (callgrind), 1000 executables | $instructions_1000 | $instructions_bare | $(ratio "$instructions_1000" "$instructions_bare") | |"
  echo "| Peak memory, whole process, 99 executables | $memory_99 kB | $memory_bare kB | $(ratio "$memory_99" "$memory_bare") | |"
  echo "| Peak memory, whole process, 1000 executables | $memory_1000 kB | $memory_bare kB | $(ratio "$memory_1000" "$memory_bare") | ≤ 1.05× |"
  for n in 10 99 1000; do
    echo "| Start-up in the process, file read cold, $n executables | $(f 2 "$(ms "BM_StartupMainWindow/$n")") ms | $(f 2 "$bare_window") ms, the bare window | $(ratio "$(ms "BM_StartupMainWindow/$n")" "$bare_window") | flat in file size |"
  done
  for n in 10 99 1000; do
    echo "| Whole run of \`/bin/true\` again (nothing to store), $n executables | $(f 2 "$(ms "BM_WholeRunAgain/$n")") ms | $(f 2 "$spawn") ms, spawn and wait alone | $(plus "$(ms "BM_WholeRunAgain/$n")" "$spawn") | ≤ floor + 1 ms (99) |"
    middle=$(ms "BM_WholeRunFromTheMiddle/$n")
    replace=$(ms "BM_ReplaceFileAlone/$n")
    both=$(awk -v a="$spawn" -v b="$replace" 'BEGIN { print a + b }')
    echo "| Whole run from the middle of the list (the history changes: the file is replaced once), $n executables | $(f 2 "$middle") ms | $(f 2 "$spawn") ms; with the file's replacement alone, $(f 2 "$both") ms | $(plus "$middle" "$spawn"); $(plus "$middle" "$both") over both | ≤ floor + 1 ms (99) |"
  done
  echo "| The launch and wait of \`/bin/true\` alone, as a run makes them (result files, standard input, signals, the reaper), no window | $(f 2 "$(ms BM_LaunchAndWaitAlone)") ms | $(f 2 "$spawn") ms, spawn and wait alone | $(plus "$(ms BM_LaunchAndWaitAlone)" "$spawn") | |"
  echo "| Wake-up of the wait, from the program's end | $(f 3 "$(ms BM_WaitWakeUp/manual_time)") ms | $(f 3 "$(ms BM_WaitWakeUpOfWaitpid/manual_time)") ms, waitpid() | $(plus "$(ms BM_WaitWakeUp/manual_time)" "$(ms BM_WaitWakeUpOfWaitpid/manual_time)") | < 1 ms |"
  echo "| Read of one key, unchanged file (10 / 99 / 1000) | $(three_us BM_ReadOneKey) µs | | | < 5 µs, flat |"
  for n in 10 99 1000; do
    after=$(ms "BM_ReadOneKeyAfterAWrite/$n/iterations:2000")
    echo "| Read of one key right after a write, $n executables | $(us "$after") µs | $(us "$(ms "BM_ParseWholeFileForOneKey/$n")") µs, a naive read parsing the whole file | $(ratio "$after" "$(ms "BM_ParseWholeFileForOneKey/$n")") | |"
  done
  for n in 10 99 1000; do
    echo "| Write of one key that changes, $n executables | $(f 2 "$(ms "BM_WriteOneKey/$n")") ms | $(f 2 "$(ms "BM_ReplaceFileAlone/$n")") ms, the write's own replacement of the file (same bytes, flush, rename, release) | $(ratio "$(ms "BM_WriteOneKey/$n")" "$(ms "BM_ReplaceFileAlone/$n")") | ≤ 1.2×, linear |"
  done
  echo
  echo "Reproduce one case: \`build/bench/bench/settings_bench --benchmark_filter=WriteOneKey --benchmark_repetitions=5\`."
} >docs/PERFORMANCE.md
cat docs/PERFORMANCE.md
echo "== docs/PERFORMANCE.md written"
