#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Lanvik twice (normally, and with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test in both builds, with no screen needed; then checks the settings engine's threads:
# clang's analysis of which mutex guards which data, and the engine's tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# The tests expect the interface in Japanese, as it is wherever the user's languages do not put
# English first; the tests of the languages set their own.
export LANGUAGE= LC_ALL= LC_MESSAGES=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== format"
bash scripts/spdx.sh --check
find main.cpp src tests bench resources \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror

for variant in normal sanitize; do
  echo "== build ($variant)"
  sanitize=OFF benchmarks=ON
  [ "$variant" = sanitize ] && sanitize=ON benchmarks=OFF  # the normal build checks they build
  cmake -S . -B "build/$variant" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
    -DLANVIK_SANITIZE="$sanitize" -DLANVIK_BENCHMARKS="$benchmarks" >/dev/null
  cmake --build "build/$variant" -j "$jobs"
  echo "== test ($variant)"
  ctest --test-dir "build/$variant" -j "$jobs" --timeout 120 --output-on-failure
done

echo "== thread-safety analysis (clang)"
cmake -S . -B build/threads -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-Werror -DBUILD_TESTING=OFF -DLANVIK_BENCHMARKS=OFF >/dev/null
cmake --build build/threads -j "$jobs" --target lanvik_platform_system lanvik_platform_ini

echo "== build (ThreadSanitizer)"
cmake -S . -B build/threads-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
  -DLANVIK_SANITIZE_THREAD=ON -DLANVIK_BENCHMARKS=OFF >/dev/null
cmake --build build/threads-sanitize -j "$jobs" \
  --target platform_core_test platform_concurrency_test platform_protection_test profile_writer
echo "== test (ThreadSanitizer)"
# The tests that start other programs through QProcess are left out: once a QProcess has
# started a child, this ThreadSanitizer no longer sees the locks the test's main thread takes and
# reports races on data read under them; and what those tests check lies between processes,
# which it cannot see.
tsan=build/threads-sanitize/tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# This ThreadSanitizer cannot map its memory where the kernel places programs at random over a
# wider range than it knows: the tests run without that where the machine allows it.
fixed=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed=(setarch "$(uname -m)" -R)
# The settings engine's tests; the tests of processes and the bus (launches, the reaper, the
# PATH listing) fork from threads, which this ThreadSanitizer cannot follow.
"${fixed[@]}" "$tsan/platform_core_test" --gtest_filter='-OneSecondTimes.*:Processes.*:Reaper.*:ProgramsOnPath.*:Table/LaunchFailure.*:Table/SessionBus.*:Table/Quote.*:Table/SplitCommand.*'
"${fixed[@]}" "$tsan/platform_concurrency_test" --gtest_filter='ReadersAndAWriter.*'
"${fixed[@]}" "$tsan/platform_protection_test" \
  --gtest_filter='LinkedFile.*:WrittenFile.*:Table/OddFile.*'
