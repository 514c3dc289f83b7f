#!/usr/bin/env python3
"""Memory per entity: the engine's script entities against Lua 5.4 tables.

The engine runs a throw-away game whose init script makes N entities of a
class with Instance.Create; Lua makes N tables with the class's fields and
a metatable, as a game written in Lua keeps its objects. Each side runs once
with N entities and once with none, and the resident memory of the process
when the objects are made (VmRSS, read while it waits) is compared: the
difference over N is what one entity or table costs, everything it touches
included (record, instance, fields, lists). Two classes: one with no fields
of its own (only the engine's linked ones: position, speeds ...) and one with
two fields of its own set in Create.

    python3 bench/entity_memory.py [--engine build/zavel] [--count 20000]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run as R  # noqa: E402  (the game folder, its environment and the log's line prefixes)

CLASSES = [
    ("no fields of its own",
     "class Walker {\n    Update() { this.X += 1; }\n}\n",
     "Walker = {}\nWalker.__index = Walker\n"
     "function Walker.new(x, y) return setmetatable({x = x, y = y}, Walker) end\n"),
    ("two fields of its own",
     "class Walker {\n    Create() { this.vx = 3; this.vy = 2; }\n    Update() { this.X += this.vx; }\n}\n",
     "Walker = {}\nWalker.__index = Walker\n"
     "function Walker.new(x, y) return setmetatable({x = x, y = y, vx = 3, vy = 2}, Walker) end\n"),
]

SPAWN = "for (var i = 0; i < %d; i++) Instance.Create(\"Walker\", i %% 4096, (i * 7) %% 4000);\n"
LUA_SPAWN = ("objects = {}\nfor i = 0, %d - 1 do objects[#objects + 1] = Walker.new(i %% 4096, (i * 7) %% 4000) end\n"
             "collectgarbage('collect')\n")


def resident_bytes(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS for %d" % pid)


def rss_at_mark(command, cwd=None, env=None):
    """Starts command, waits for END_MARK and gives the process's VmRSS then."""
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.PIPE)
    # A program that never prints the mark is ended, which ends the read.
    timer = threading.Timer(R.TIMEOUT, proc.kill)
    timer.start()
    try:
        for raw in proc.stdout:
            if R.strip_prefix(raw.decode("utf-8", "replace").rstrip("\r\n")).strip() == R.END_MARK:
                return resident_bytes(proc.pid)
        raise RuntimeError("%s never printed its end mark" % command[0])
    finally:
        timer.cancel()
        proc.kill()
        proc.wait()


def engine_rss(engine, script, count):
    folder = R.make_game(SPAWN % count)
    with open(os.path.join(folder, "Scripts", "Walker.zsl"), "w") as f:
        f.write(script)
    try:
        return rss_at_mark([engine], cwd=folder, env=R.headless_env())
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def lua_rss(lua, count):
    with tempfile.NamedTemporaryFile("w", suffix=".lua", delete=False) as f:
        f.write(lua + LUA_SPAWN % count)
        path = f.name
    try:
        # After the end mark Lua waits on its input, which stays open until it is killed.
        return rss_at_mark(["lua5.4", "-e", "io.stdout:setvbuf('line')", "-e",
                            "dofile(%r) print(%s) io.read()" % (path, R.END_MARK)])
    finally:
        os.unlink(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(R.ROOT, "build", "zavel"))
    parser.add_argument("--count", type=int, default=20000)
    parser.add_argument("--runs", type=int, default=3, help="runs per side; the smallest difference counts")
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)
    if not os.path.exists(engine):
        sys.exit("no engine at %s: build it first" % engine)
    if shutil.which("lua5.4") is None:
        sys.exit("lua5.4 is not installed (scripts/setup.sh installs it)")

    print("%-22s %16s %16s %7s" % ("class", "engine (bytes)", "lua (bytes)", "ratio"))
    for name, script, lua in CLASSES:
        engine_bytes = min(engine_rss(engine, script, args.count) - engine_rss(engine, script, 0)
                           for _ in range(args.runs)) / args.count
        lua_bytes = min(lua_rss(lua, args.count) - lua_rss(lua, 0) for _ in range(args.runs)) / args.count
        print("%-22s %16.0f %16.0f %7.2f" % (name, engine_bytes, lua_bytes, engine_bytes / lua_bytes))
    print("per entity (engine) and per table (Lua), %d of each, resident memory" % args.count)


if __name__ == "__main__":
    main()
