#!/usr/bin/env bash
# Builds Lanvik for speed, runs every benchmark beside its floor (the settings file, a whole run,
# the wait's wake-up, start-up in the process and as whole processes: wall time with hyperfine,
# peak memory with /usr/bin/time, instructions with callgrind) and writes the tables of
# docs/PERFORMANCE.md from what it measured, with the machine and the date.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
bin=build/bench/bench
reps=${REPETITIONS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

"$bin/write_workload" "$work/LANVIK.INI" 99
echo "== start-up as a whole process (99 executables)"
hyperfine -N -w 10 -r 200 --export-json "$work/startup.json" \
  "$bin/startup_probe bare" "$bin/startup_probe main $work"
startup_bare=$(jq '.results[0].median * 1000' "$work/startup.json")
startup_main=$(jq '.results[1].median * 1000' "$work/startup.json")
echo "== peak memory as a whole process, median of five (kB)"
peak() {
  for _ in 1 2 3 4 5; do /usr/bin/time -f %M "$bin/startup_probe" "$@" 2>&1 >/dev/null | tail -n 1; done |
    sort -n | sed -n 3p
}
memory_bare=$(peak bare)
memory_main=$(peak main "$work")
echo "bare $memory_bare, main $memory_main"
echo "== instructions of a whole start-up (callgrind)"
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$bin/startup_probe" "$@" \
    >/dev/null 2>&1
  callgrind_annotate "$work/cg.out" | grep 'PROGRAM TOTALS' | awk '{gsub(",", "", $1); print $1}'
}
instructions_bare=$(instructions bare)
instructions_main=$(instructions main "$work")
echo "bare $instructions_bare, main $instructions_main"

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
  echo "Written by \`bash bench/run.sh\` on $(date -u +%Y-%m-%d): $(nproc) cores,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-), $(uname -sr), Qt platform $QT_QPA_PLATFORM; Google Benchmark medians of $reps repetitions, hyperfine medians of 200 runs. What the figures mean: [PERFORMANCE-NOTES.md](PERFORMANCE-NOTES.md)."
  echo
  echo "| Case | Lanvik | Floor | Ratio or difference | Goal |"
  echo "|---|---|---|---|---|"
  echo "| Start-up, whole process, 99 executables (\`startup_probe\`) | $(f 1 "$startup_main") ms | $(f 1 "$startup_bare") ms, a bare window with the same controls | $(ratio "$startup_main" "$startup_bare") | ≤ 1.00× |"
  echo "| Start-up, instructions (callgrind) | $instructions_main | $instructions_bare | $(ratio "$instructions_main" "$instructions_bare") | |"
  echo "| Peak memory, whole process | $memory_main kB | $memory_bare kB | $(ratio "$memory_main" "$memory_bare") | ≤ 1.05× |"
  for n in 10 99 1000; do
    echo "| Start-up in the process, file read cold, $n executables | $(f 2 "$(ms "BM_StartupMainWindow/$n")") ms | $(f 2 "$bare_window") ms, the bare window | $(ratio "$(ms "BM_StartupMainWindow/$n")" "$bare_window") | flat in file size |"
  done
  for n in 10 99 1000; do
    echo "| Whole run of \`/bin/true\` again, $n executables | $(f 2 "$(ms "BM_WholeRunAgain/$n")") ms | $(f 2 "$spawn") ms, spawn and wait alone | $(plus "$(ms "BM_WholeRunAgain/$n")" "$spawn") | ≤ floor + 1 ms (99) |"
    echo "| Whole run from the middle of the list, $n executables | $(f 2 "$(ms "BM_WholeRunFromTheMiddle/$n")") ms | $(f 2 "$spawn") ms | $(plus "$(ms "BM_WholeRunFromTheMiddle/$n")" "$spawn") | ≤ floor + 1 ms (99) |"
  done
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
echo "== docs/PERFORMANCE.md written"
