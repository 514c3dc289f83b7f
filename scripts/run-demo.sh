#!/usr/bin/env bash
# Builds the engine and runs the demo game in Demo/.
#   - with a display (DISPLAY or WAYLAND_DISPLAY set): in a window, until it is closed;
#   - else under xvfb-run when it is installed, for DEMO_SECONDS (default 5);
#   - else headless (SDL's dummy drivers, the SDL2 renderer), for DEMO_SECONDS.
# The engine's log is printed as it runs and kept in Demo/Orvanta.log.
# Arguments go to the engine: a scene file under Demo/Resources, such as
# ./Resources/Scenes/Title.tmx, is started in place of the start scene.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zavel

SECONDS_TO_RUN=${DEMO_SECONDS:-5}
cd "$ROOT/Demo"

# Runs a command for SECONDS_TO_RUN, then asks it to quit. SIGTERM, not
# SIGINT: a script's background jobs start with SIGINT ignored, and the
# engine then never hears it.
RUN_FOR_A_WHILE='"$@" & pid=$!; sleep "$SECONDS_TO_RUN"; kill -TERM "$pid" 2>/dev/null; wait "$pid"'
export SECONDS_TO_RUN

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "== running the demo in a window (close it to quit)"
  exec "$ROOT/build/zavel" "$@"
elif command -v xvfb-run >/dev/null 2>&1; then
  echo "== no display: running the demo under xvfb-run for ${SECONDS_TO_RUN}s"
  # No sound card on such a machine: the dummy audio driver keeps SDL quiet.
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a -s "-screen 0 1280x720x24" \
    bash -c "$RUN_FOR_A_WHILE" run-demo "$ROOT/build/zavel" "$@"
else
  echo "== no display and no xvfb-run: running the demo headless for ${SECONDS_TO_RUN}s"
  # The dummy video driver has no OpenGL, so the SDL2 renderer is chosen in
  # a settings file of this run only; a player's own config.ini is kept.
  saved=""
  if [ -f config.ini ]; then
    saved=$(mktemp)
    cp config.ini "$saved"
  fi
  restore() {
    if [ -n "$saved" ]; then mv "$saved" config.ini; else rm -f config.ini; fi
  }
  trap restore EXIT
  printf '[dev]\nrenderer = sdl2\n' > config.ini
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
    bash -c "$RUN_FOR_A_WHILE" run-demo "$ROOT/build/zavel" "$@"
fi
