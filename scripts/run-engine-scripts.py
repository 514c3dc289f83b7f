#!/usr/bin/env python3
"""Runs the engine program itself on the feature scripts of tests/scripts.

Each tests/scripts/NAME.zsl becomes the init script of a throw-away game
(bench/run.py makes it, with lines that print a marker before and after the
script). The engine runs headless until the closing marker shows; what the
script printed must appear, in order, among the engine's output lines, as
NAME.expected lists it (its "!error:" lines aside: the engine logs errors its
own way). A sanitizer build that finds a fault aborts before the marker, and
the run fails with its report.

Usage: scripts/run-engine-scripts.py --engine build-sanitize/zavel [NAME ...]
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import run  # noqa: E402  (bench/run.py: the game folder and the engine run)

SCRIPTS = os.path.join(ROOT, "tests", "scripts")


def check(engine, name):
    with open(os.path.join(SCRIPTS, name + ".zsl")) as f:
        program = f.read()
    with open(os.path.join(SCRIPTS, name + ".expected")) as f:
        expected = [l for l in f.read().splitlines() if not l.startswith("!error:")]
    elapsed, _, seen = run.run_engine(engine, program)
    if elapsed is None:
        return "never printed the marker; its last lines:\n  " + "\n  ".join(seen[-30:])
    at = 0
    for line in seen:
        if at < len(expected) and line == expected[at]:
            at += 1
    if at < len(expected):
        return "missing %r (line %d of %s.expected)" % (expected[at], at + 1, name)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "zavel"))
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)
    names = args.names or sorted(f[:-4] for f in os.listdir(SCRIPTS) if f.endswith(".zsl"))
    failed = 0
    for name in names:
        problem = check(engine, name)
        print("%-20s %s" % (name, "ok" if problem is None else "FAILED: " + problem))
        failed += problem is not None
    print("%d passed, %d failed" % (len(names) - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
