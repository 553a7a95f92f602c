#!/usr/bin/env bash
# Builds Lanvik for speed and runs every benchmark beside its floor: the settings file, a whole
# run, the wait's wake-up, and start-up (in the process, and as whole processes: wall time with
# hyperfine, peak memory with /usr/bin/time, instructions with callgrind).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
bin=build/bench/bench
reps=${REPETITIONS:-5}
gbench=(--benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true)

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
echo "== the settings file"
"$bin/settings_bench" "${gbench[@]}"
echo "== a whole run, and the wait"
"$bin/run_bench" "${gbench[@]}"
echo "== start-up in the process"
"$bin/startup_bench" "${gbench[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/write_workload" "$work/LANVIK.INI" 99
echo "== start-up as a whole process (99 executables)"
hyperfine -N -w 10 -r 200 --export-json "$work/startup.json" \
  "$bin/startup_probe bare" "$bin/startup_probe main $work"
echo "medians (s), bare then main: $(grep -o '"median": [0-9.e-]*' "$work/startup.json" | cut -d' ' -f2 | tr '\n' ' ')"
echo "== peak memory as a whole process, median of five (kB)"
for probe in bare "main $work"; do
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f %M "$bin/startup_probe" $probe 2>&1 >/dev/null | tail -n 1
  done | sort -n | sed -n 3p | sed "s|^|startup_probe ${probe%% *}: |"
done
echo "== instructions of a whole start-up (callgrind)"
for probe in bare "main $work"; do
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$bin/startup_probe" $probe \
    >/dev/null 2>&1
  echo "startup_probe ${probe%% *}: $(callgrind_annotate "$work/cg.out" | grep 'PROGRAM TOTALS')"
done
