#!/usr/bin/env bash
# Installs what is missing, builds the engine, and runs every test: the
# normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzz target for a few seconds.
#   scripts/test.sh            everything (what CI runs)
#   scripts/test.sh --quick    the normal build's tests only
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-5}
# Headless: no window, no sound device, no message boxes waiting for a click.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
unset DISPLAY WAYLAND_DISPLAY

echo "== normal build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"
(cd build && ctest -j"$JOBS" --output-on-failure --timeout 300)

if [ "${1:-}" = "--quick" ]; then
  exit 0
fi

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZAVEL_SANITIZE=ON -DZAVEL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-O1" >/dev/null
cmake --build build-sanitize -j"$JOBS"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-sanitize && ctest -j"$JOBS" --output-on-failure --timeout 600)

echo "== fuzz targets, ${FUZZ_SECONDS}s each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVEL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$JOBS"
shopt -s nullglob
for fuzzer in build-fuzz/fuzzers/*; do
  name=$(basename "$fuzzer")
  corpus="fuzz/corpus/$name"
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  echo "-- $name"
  "$fuzzer" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$work" 2>&1 | tail -n 2
done
echo "== all tests passed"
