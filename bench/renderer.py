#!/usr/bin/env python3
"""Times the OpenGL renderer against LOVE 11, under one Xvfb server with Mesa's
llvmpipe, in the same run.

- Sprites: N rotated 32 x 32 sprites of one image per frame at 1920 x 1080,
  N = 2,000 and 10,000: milliseconds per frame of the engine
  (bench/GLSpriteBench.cpp in engine_bench) and of its LOVE twin
  (bench/love/sprites), each 10 frames of warm-up then 60 timed.
- Start-up: the time from starting a small game to its first presented frame:
  the demo game on the engine (OpenGL, no vsync), the LOVE twin
  (bench/love/startup), and a bare SDL2 program that opens a window with an
  OpenGL context and presents one picture (bench/startup/BareFirstFrame.c).
  bench/startup/FirstSwapStamp.c, preloaded into each, stamps the clock at the
  first SDL_GL_SwapWindow and ends the program.

The machine is shared: every comparison runs several times, interleaved, and
the median, the spread (lowest to highest) and the ratio of the medians are
printed, with the load average before and after.

Usage: bench/renderer.py [--build build] [--runs 5]
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIMEOUT = 180.0

CONFIG_INI = """[dev]
renderer=opengl
logLevel=2
[display]
vsync=false
fullscreen=false
"""


def start_xvfb():
    """An Xvfb server on a display it chose itself; (process, ":N")."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def base_env(display):
    env = dict(os.environ)
    env.update(DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="llvmpipe", SDL_VIDEODRIVER="x11",
               SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null", vblank_mode="0")
    env.pop("SDL_RENDER_DRIVER", None)
    return env


def first_frame_ms(command, cwd, env, stamp_library):
    """Milliseconds from starting the command to its first presented frame."""
    stamp = tempfile.NamedTemporaryFile(delete=False)
    stamp.close()
    os.unlink(stamp.name)
    run_env = dict(env, LD_PRELOAD=stamp_library, ZAVEL_STAMP_FILE=stamp.name)
    start = time.monotonic_ns()
    proc = subprocess.Popen(command, cwd=cwd, env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        proc.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    try:
        with open(stamp.name) as f:
            stamped = int(f.read().strip())
        os.unlink(stamp.name)
    except (OSError, ValueError):
        return None
    return (stamped - start) / 1e6


def engine_frame_ms(bench, env, count):
    out = subprocess.run([bench, "--benchmark_filter=BM_GLRotatedSprites/%d/" % count, "--benchmark_format=json"],
                         env=env, capture_output=True, text=True, timeout=TIMEOUT)
    try:
        result = json.loads(out.stdout)["benchmarks"][0]
    except (ValueError, KeyError, IndexError):
        sys.exit("engine_bench failed:\n" + out.stdout[-2000:] + out.stderr[-2000:])
    if result.get("error_occurred"):
        sys.exit("engine_bench: " + result.get("error_message", ""))
    scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[result["time_unit"]]
    return result["real_time"] * scale, int(result.get("draw_calls", 0))


def love_frame_ms(env, count):
    out = subprocess.run(["love", os.path.join(ROOT, "bench", "love", "sprites")], env=dict(env, ZAVEL_SPRITES=str(count)),
                         capture_output=True, text=True, timeout=TIMEOUT)
    for line in out.stdout.splitlines():
        if line.startswith("frame_ms "):
            return float(line.split()[1])
    sys.exit("the LOVE twin printed no frame time:\n" + out.stdout[-2000:] + out.stderr[-2000:])


def make_game_copy():
    folder = tempfile.mkdtemp(prefix="zavel-startup-")
    shutil.copytree(os.path.join(ROOT, "Demo"), os.path.join(folder, "game"))
    game = os.path.join(folder, "game")
    with open(os.path.join(game, "config.ini"), "w") as f:
        f.write(CONFIG_INI)
    twin = os.path.join(folder, "twin")
    shutil.copytree(os.path.join(ROOT, "bench", "love", "startup"), twin)
    shutil.copy(os.path.join(ROOT, "Demo", "Resources", "Sprites", "Tiles.png"), os.path.join(twin, "tiles.png"))
    return folder, game, twin


def summary(values):
    return statistics.median(values), min(values), max(values)


def paired(engine, peer):
    """The median and spread of the run-by-run ratios: each pair ran side by
    side, so a load that drifts over the whole run cancels out."""
    ratios = [e / p for e, p in zip(engine, peer)]
    return "%.2f (%.2f .. %.2f)" % summary(ratios)


def row(name, values, unit="ms"):
    median, low, high = summary(values)
    return "%-34s %9.2f %s   (%.2f .. %.2f, %d runs)" % (name, median, unit, low, high, len(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    args.build = os.path.abspath(args.build)  # the games run in folders of their own
    engine = os.path.join(args.build, "zavel")
    bench = os.path.join(args.build, "engine_bench")
    bare = os.path.join(args.build, "bare_first_frame")
    stamp = os.path.join(args.build, "libfirst_swap_stamp.so")
    for path in (engine, bench, bare, stamp):
        if not os.path.exists(path):
            sys.exit("missing %s: build the project first" % path)
    for tool in ("Xvfb", "love"):
        if shutil.which(tool) is None:
            sys.exit("%s is not installed (scripts/setup.sh installs it)" % tool)

    load_before = os.getloadavg()
    server, display = start_xvfb()
    env = base_env(display)
    folder, game, twin = make_game_copy()
    try:
        # The engine compiles the demo's scripts on its first start; that
        # start is not timed.
        first_frame_ms([engine], game, env, stamp)
        first_frame_ms(["love", twin], twin, env, stamp)

        startup = {"engine": [], "love": [], "bare": []}
        sprites = {(who, n): [] for who in ("engine", "love") for n in (2000, 10000)}
        draw_calls = {}
        for _ in range(args.runs):
            for name, command, cwd in (("engine", [engine], game), ("love", ["love", twin], twin), ("bare", [bare], folder)):
                t = first_frame_ms(command, cwd, env, stamp)
                if t is None:
                    sys.exit("%s never presented a frame" % name)
                startup[name].append(t)
            for n in (2000, 10000):
                t, calls = engine_frame_ms(bench, env, n)
                sprites[("engine", n)].append(t)
                draw_calls[n] = calls
                sprites[("love", n)].append(love_frame_ms(env, n))
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    load_after = os.getloadavg()

    print("load average before %.2f %.2f %.2f, after %.2f %.2f %.2f, on %d cores" %
          (load_before + load_after + (os.cpu_count(),)))
    print()
    print("rotated 32 x 32 sprites at 1920 x 1080, milliseconds per frame")
    for n in (2000, 10000):
        e, l = sprites[("engine", n)], sprites[("love", n)]
        print(row("  engine, %d sprites (%d draw call%s)" % (n, draw_calls[n], "" if draw_calls[n] == 1 else "s"), e))
        print(row("  LOVE 11, %d sprites" % n, l))
        print("  %-32s %9.2f   run by run %s" % ("ratio engine / LOVE", statistics.median(e) / statistics.median(l),
                                                   paired(e, l)))
    print()
    print("start to first presented frame, milliseconds")
    e, l, b = startup["engine"], startup["love"], startup["bare"]
    print(row("  engine, demo game", e))
    print(row("  LOVE 11, twin", l))
    print(row("  bare SDL2 + OpenGL program", b))
    print("  %-32s %9.2f   run by run %s" % ("ratio engine / LOVE", statistics.median(e) / statistics.median(l),
                                               paired(e, l)))
    differences = [x - y for x, y in zip(e, b)]
    print("  %-32s %9.2f   run by run %.2f (%.2f .. %.2f)" % (("engine - bare (ms)",
          statistics.median(e) - statistics.median(b)) + summary(differences)))


if __name__ == "__main__":
    main()
