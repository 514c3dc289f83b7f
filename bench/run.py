#!/usr/bin/env python3
"""Times the script benchmarks on the engine against their Lua 5.4 twins.

For each bench/scripts/NAME.zsl with a NAME.lua beside it, a throw-away game
folder is made whose Scripts/init.zsl is the program, and the engine is
started headless in it. A line printed just before the program starts and one
printed just after it ends are stamped as they arrive: the time between them
is the program's. The Lua twin runs under lua5.4 and is timed the same way
(the two lines are printed around it), so neither side's start-up counts.
The engine goes on running its frame loop after the init script, so it is
killed once its last line is read. Both must print the same result: the last
line each program prints before its end.

Engine and Lua runs alternate (Lua, engine, Lua, engine ...), so a change in
the machine's load falls on both. Each side's best of --runs counts for the
ratio (engine / Lua); the spread is the lowest and highest ratio of the runs
taken in pairs. The geometric mean of the ratios closes the table, its spread
taken the same way over the runs.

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
# Printed around each program; numbers no program prints on its own.
START_MARK = "314159265"
END_MARK = "271828182"
# A ratio above this in any program is flagged in the table.
CEILING = 1.2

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

# The Lua side: line-buffered, so each line arrives when it is printed.
LUA_START = "io.stdout:setvbuf('line') print(%s)" % START_MARK


def make_game(program):
    folder = tempfile.mkdtemp(prefix="zavel-bench-")
    os.makedirs(os.path.join(folder, "Scripts"))
    os.makedirs(os.path.join(folder, "Resources"))
    with open(os.path.join(folder, "Scripts", "init.zsl"), "w") as f:
        # The marks go on lines of their own, so the program's own lines keep
        # their numbers in error reports (one line down).
        f.write("print %s;\n%s\nprint %s;\n" % (START_MARK, program, END_MARK))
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


def timed_run(command, cwd=None, env=None):
    """Runs command until it prints END_MARK (or ends, or times out).

    Returns (seconds from START_MARK to END_MARK or None, the line printed
    last before END_MARK, every line seen)."""
    seen = []
    stamps = {}
    done = threading.Event()
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def reader():
        for raw in proc.stdout:
            now = time.perf_counter()
            text = strip_prefix(raw.decode("utf-8", "replace").rstrip("\r\n"))
            if text.strip() == START_MARK and "start" not in stamps:
                stamps["start"] = now
            elif text.strip() == END_MARK and "start" in stamps:
                stamps["end"] = now
                break
            seen.append(text)
        done.set()

    thread = threading.Thread(target=reader, daemon=True)
    thread.start()
    done.wait(TIMEOUT)
    proc.kill()
    proc.wait()
    thread.join(1.0)
    if "end" not in stamps:
        return None, None, seen
    result = next((line.strip() for line in reversed(seen) if line.strip()), "")
    return stamps["end"] - stamps["start"], result, seen


def headless_env():
    """The environment the engine runs in without a window or sound."""
    return dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", SDL_RENDER_DRIVER="software")


def run_engine(engine, program):
    folder = make_game(program)
    try:
        return timed_run([engine], cwd=folder, env=headless_env())
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run_lua(path):
    return timed_run(["lua5.4", "-e", LUA_START, "-e", "dofile(%r) print(%s)" % (path, END_MARK)])


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def measure(engine, name, runs):
    """Best times of both sides and the ratio of each pair of runs, or the reason it failed."""
    with open(os.path.join(SCRIPTS, name + ".zsl")) as f:
        program = f.read()
    lua_path = os.path.join(SCRIPTS, name + ".lua")
    lua_times, engine_times = [], []
    expected = None
    for _ in range(runs):
        t, result, seen = run_lua(lua_path)
        if t is None:
            return None, "the Lua twin did not finish; its last lines:\n  " + "\n  ".join(seen[-10:])
        expected = result
        lua_times.append(max(t, 1e-4))
        t, result, seen = run_engine(engine, program)
        if t is None:
            return None, "the engine did not finish; its last lines:\n  " + "\n  ".join(seen[-10:])
        if result != expected:
            return None, "the engine printed %r, the Lua twin %r; the engine's last lines:\n  %s" % (
                result, expected, "\n  ".join(seen[-10:]))
        engine_times.append(max(t, 1e-4))
    pairs = [e / l for e, l in zip(engine_times, lua_times)]
    return (min(engine_times), min(lua_times), pairs, expected), None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "zavel"))
    parser.add_argument("--runs", type=int, default=3, help="runs per side and program; the fastest counts")
    parser.add_argument("--dir", help="a folder of other NAME.zsl and NAME.lua pairs to time instead")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()

    global SCRIPTS
    if args.dir:
        SCRIPTS = os.path.abspath(args.dir)

    args.engine = os.path.abspath(args.engine)  # the programs run in their own folders
    if not os.path.exists(args.engine):
        sys.exit("no engine at %s: build it first" % args.engine)
    if shutil.which("lua5.4") is None:
        sys.exit("lua5.4 is not installed (scripts/setup.sh installs it)")
    runs = max(1, args.runs)

    names = args.names or sorted(f[:-4] for f in os.listdir(SCRIPTS)
                                 if f.endswith(".zsl") and os.path.exists(os.path.join(SCRIPTS, f[:-4] + ".lua")))
    load = os.getloadavg()[0]

    rows = []
    failed = False
    header = "%-13s %10s %10s %7s %13s   %s" % ("program", "engine (s)", "lua (s)", "ratio", "spread", "result")
    print(header)
    for name in names:
        row, error = measure(args.engine, name, runs)
        if error:
            print("%-13s %s" % (name, error))
            failed = True
            continue
        engine_best, lua_best, pairs, result = row
        ratio = engine_best / lua_best
        rows.append((name, ratio, pairs))
        print("%-13s %10.3f %10.3f %7.2f %6.2f-%-6.2f   %s%s" % (
            name, engine_best, lua_best, ratio, min(pairs), max(pairs), result,
            "   (above %.1f)" % CEILING if ratio > CEILING else ""), flush=True)

    if rows:
        geo = geometric_mean([r[1] for r in rows])
        per_run = [geometric_mean([r[2][i] for r in rows]) for i in range(runs)]
        print("%-13s %10s %10s %7.2f %6.2f-%-6.2f" % ("geo. mean", "", "", geo, min(per_run), max(per_run)))
        above = [r[0] for r in rows if r[1] > CEILING]
        print("%d programs, best of %d runs each; above %.1f: %s; load average %.1f before, %.1f after"
              % (len(rows), runs, CEILING, ", ".join(above) if above else "none", load, os.getloadavg()[0]))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
