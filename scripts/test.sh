#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Lanvik twice (normally, and with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test in both builds, with no screen needed; then checks the settings engine's threads:
# clang's analysis of which mutex guards which data, and the engine's tests under ThreadSanitizer.
# Every stage whose build succeeded runs, whatever failed before it; the failures are listed at
# the end, and the status is non-zero when there was any.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test || exit 1

jobs=$(nproc)
# What runs here reads no locale of the machine's: UTF-8 text, in the C locale's other rules.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
# stage NAME COMMAND...: runs one stage, noting it when it fails.
stage() {
  local name=$1
  shift
  echo "== $name"
  if "$@"; then return 0; fi
  failed+=("$name")
  return 1
}

[ "$(id -u)" -eq 0 ] ||
  echo "Not root: the cases that need root (another user, a mount) are reported as skipped."

stage format bash -c "bash scripts/spdx.sh --check && find main.cpp src tests bench resources \
  \\( -name '*.cpp' -o -name '*.h' \\) -print0 | xargs -0 clang-format --dry-run --Werror"

for variant in normal sanitize; do
  sanitize=OFF benchmarks=ON
  [ "$variant" = sanitize ] && sanitize=ON benchmarks=OFF  # the normal build checks they build
  configure() {
    cmake -S . -B "build/$variant" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
      -DLANVIK_SANITIZE="$sanitize" -DLANVIK_BENCHMARKS="$benchmarks" >/dev/null &&
      cmake --build "build/$variant" -j "$jobs"
  }
  stage "build ($variant)" configure || continue
  stage "test ($variant)" ctest --test-dir "build/$variant" -j "$jobs" --timeout 120 \
    --output-on-failure
done

analyse() {
  cmake -S . -B build/threads -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS=-Werror -DBUILD_TESTING=OFF -DLANVIK_BENCHMARKS=OFF >/dev/null &&
    cmake --build build/threads -j "$jobs" --target lanvik_platform_system lanvik_platform_ini
}
stage "thread-safety analysis (clang)" analyse || true

build_tsan() {
  cmake -S . -B build/threads-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
    -DLANVIK_SANITIZE_THREAD=ON -DLANVIK_BENCHMARKS=OFF >/dev/null &&
    cmake --build build/threads-sanitize -j "$jobs" \
      --target platform_core_test platform_concurrency_test platform_protection_test profile_writer
}
# The tests that start other programs through QProcess are left out: once a QProcess has
# started a child, this ThreadSanitizer no longer sees the locks the test's main thread takes and
# reports races on data read under them; and what those tests check lies between processes,
# which it cannot see.
run_tsan() {
  local tsan=build/threads-sanitize/tests status=0
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  # This ThreadSanitizer cannot map its memory where the kernel places programs at random over a
  # wider range than it knows: the tests run without that where the machine allows it.
  local fixed=()
  setarch "$(uname -m)" -R true 2>/dev/null && fixed=(setarch "$(uname -m)" -R)
  # The settings engine's tests; the tests of processes and the bus (launches, the reaper, the
  # PATH listing) fork from threads, which this ThreadSanitizer cannot follow.
  "${fixed[@]}" "$tsan/platform_core_test" --gtest_filter='-OneSecondTimes.*:Processes.*:Reaper.*:ProgramsOnPath.*:Table/LaunchFailure.*:Table/SessionBus.*:Table/Quote.*:Table/SplitCommand.*' || status=1
  "${fixed[@]}" "$tsan/platform_concurrency_test" --gtest_filter='ReadersAndAWriter.*' || status=1
  "${fixed[@]}" "$tsan/platform_protection_test" \
    --gtest_filter='LinkedFile.*:WrittenFile.*:Table/OddFile.*' || status=1
  return "$status"
}
if stage "build (ThreadSanitizer)" build_tsan; then
  stage "test (ThreadSanitizer)" run_tsan
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "== FAILED: $(printf '%s; ' "${failed[@]}")"
  exit 1
fi
echo "== all stages passed"
