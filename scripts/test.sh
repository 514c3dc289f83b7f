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
# -O2, as a release is built: the optimiser's transformations are what the
# sanitizers must see (assertions stay on: a Debug build type).
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZAVEL_SANITIZE=ON -DZAVEL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-O2" >/dev/null
cmake --build build-sanitize -j"$JOBS"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-sanitize && ctest -j"$JOBS" --output-on-failure --timeout 600)

echo "== the script tests with a collection at every safe point"
(cd build-sanitize/test-work && ZAVEL_GC_STRESS=1 ../tests/engine_tests \
  --gtest_filter='Scripts/*:LargeLiteralTest.*' --gtest_brief=1)

echo "== the engine program under the sanitizers: the script tests, then the demo"
python3 scripts/run-engine-scripts.py --engine build-sanitize/zavel
ZAVEL_GC_STRESS=1 python3 scripts/run-engine-scripts.py --engine build-sanitize/zavel
engine="$PWD/build-sanitize/zavel"
demo=$(mktemp -d)
cp -r Demo/. "$demo"
printf '[dev]\nrenderer = sdl2\n' > "$demo/config.ini"
# SIGTERM ends the frame loop; the program then shuts down as a player's
# quit does, and the leak checker runs at its exit.
status=0
(cd "$demo" && exec "$engine" > engine.log 2>&1) &
pid=$!
sleep "${DEMO_SECONDS:-5}"
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || status=$?
if [ "$status" -ne 0 ] || grep -q "runtime error\|AddressSanitizer\|LeakSanitizer" "$demo/engine.log"; then
  tail -n 40 "$demo/engine.log"
  echo "the demo under the sanitizers failed (exit status $status)"
  exit 1
fi
rm -rf "$demo"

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
