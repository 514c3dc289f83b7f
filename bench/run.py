#!/usr/bin/env python3
"""Times the script benchmarks on the engine against their Lua 5.4 twins.

For each bench/scripts/NAME.zsl with a NAME.lua beside it, a throw-away game
folder is made whose Scripts/init.zsl is the program, the engine is started
headless in it, and the time from process start to the line that carries the
program's result is taken. The engine goes on running its frame loop after
the init script, so it is killed once that line is read. Start-up (the same
measurement with a program that only prints) is subtracted. The Lua twin runs
with lua5.4; both must print the same result.

Usage: bench/run.py [--engine build/zavel] [--runs 3] [NAME ...]
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPTS = os.path.join(ROOT, "bench", "scripts")
TIMEOUT = 120.0

GAME_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<gameconfig>
    <engine>
        <fps>60</fps>
    </engine>
</gameconfig>
"""

SCENE_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<scenes>
</scenes>
"""

CONFIG_INI = """[dev]
renderer=sdl2
logLevel=0
[display]
fullscreen=false
[audio]
masterVolume=0
"""

LOG_PREFIXES = ("  VERBOSE: ", "     INFO: ", "  WARNING: ", "    ERROR: ", "IMPORTANT: ")


def make_game(program):
    folder = tempfile.mkdtemp(prefix="zavel-bench-")
    os.makedirs(os.path.join(folder, "Scripts"))
    os.makedirs(os.path.join(folder, "Resources"))
    with open(os.path.join(folder, "Scripts", "init.zsl"), "w") as f:
        f.write(program)
    with open(os.path.join(folder, "Resources", "GameConfig.xml"), "w") as f:
        f.write(GAME_CONFIG)
    with open(os.path.join(folder, "Resources", "SceneConfig.xml"), "w") as f:
        f.write(SCENE_CONFIG)
    with open(os.path.join(folder, "config.ini"), "w") as f:
        f.write(CONFIG_INI)
    return folder


def strip_prefix(line):
    for prefix in LOG_PREFIXES:
        if line.startswith(prefix):
            return line[len(prefix):]
    return line


def run_engine(engine, program, expected):
    """Seconds from start until a log line equal to `expected`, and the lines seen."""
    folder = make_game(program)
    env = dict(os.environ)
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", SDL_RENDER_DRIVER="software")
    seen = []
    found = threading.Event()
    stamp = [None]
    try:
        start = time.perf_counter()
        proc = subprocess.Popen([engine], cwd=folder, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

        def reader():
            for raw in proc.stdout:
                text = strip_prefix(raw.decode("utf-8", "replace").rstrip("\r\n"))
                seen.append(text)
                if text.strip() == expected:
                    stamp[0] = time.perf_counter()
                    found.set()
                    return

        thread = threading.Thread(target=reader, daemon=True)
        thread.start()
        found.wait(TIMEOUT)
        proc.kill()
        proc.wait()
        thread.join(1.0)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if stamp[0] is None:
        return None, seen
    return stamp[0] - start, seen


def run_lua(path):
    start = time.perf_counter()
    out = subprocess.run(["lua5.4", path], capture_output=True, text=True, timeout=TIMEOUT)
    elapsed = time.perf_counter() - start
    lines = [l for l in out.stdout.splitlines() if l.strip()]
    return elapsed, (lines[-1].strip() if lines else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "zavel"))
    parser.add_argument("--runs", type=int, default=3, help="runs per program; the fastest counts")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()

    if not os.path.exists(args.engine):
        sys.exit("no engine at %s: build it first" % args.engine)
    if shutil.which("lua5.4") is None:
        sys.exit("lua5.4 is not installed (scripts/setup.sh installs it)")

    names = args.names or sorted(f[:-4] for f in os.listdir(SCRIPTS)
                                 if f.endswith(".zsl") and os.path.exists(os.path.join(SCRIPTS, f[:-4] + ".lua")))

    startup_times = []
    for _ in range(args.runs):
        t, seen = run_engine(args.engine, "print 271828;\n", "271828")
        if t is None:
            sys.exit("the engine never printed the start-up marker; its output:\n" + "\n".join(seen[-20:]))
        startup_times.append(t)
    startup = min(startup_times)
    print("engine start-up: %.3f s" % startup)

    rows = []
    failed = False
    for name in names:
        with open(os.path.join(SCRIPTS, name + ".zsl")) as f:
            program = f.read()
        lua_best, expected = None, None
        for _ in range(args.runs):
            t, result = run_lua(os.path.join(SCRIPTS, name + ".lua"))
            lua_best = t if lua_best is None else min(lua_best, t)
            expected = result
        engine_best = None
        for _ in range(args.runs):
            t, seen = run_engine(args.engine, program, expected)
            if t is None:
                print("%s: the engine did not print %r; its last lines:\n  %s"
                      % (name, expected, "\n  ".join(seen[-10:])))
                failed = True
                break
            engine_best = t if engine_best is None else min(engine_best, t)
        if engine_best is None:
            continue
        engine_time = max(engine_best - startup, 1e-3)
        rows.append((name, engine_time, lua_best, engine_time / lua_best, expected))

    print()
    print("%-10s %12s %12s %8s   %s" % ("program", "engine (s)", "lua 5.4 (s)", "ratio", "result"))
    for name, e, l, r, result in rows:
        print("%-10s %12.3f %12.3f %8.2f   %s" % (name, e, l, r, result))
    if rows:
        geo = math.exp(sum(math.log(r[3]) for r in rows) / len(rows))
        print("%-10s %12s %12s %8.2f" % ("geo. mean", "", "", geo))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
