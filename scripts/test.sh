#!/usr/bin/env bash
# Builds Lanvik twice (normally, and with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test in both builds, with no screen needed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== format"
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
