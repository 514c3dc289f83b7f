#!/usr/bin/env python3
"""Times JSON.Parse and JSON.ToString against Python's json module.

Writes JSON documents of about 5 MB each (the same bytes every time), then
for each, in the same run, times Python's json.loads and json.dumps on it and
the engine's natives on the same file (build/engine_bench, BM_JSONParse and
BM_JSONPrint, which read the file that ZAVEL_BENCH_JSON names):
- records: the records of a save game (numbers, texts with escapes and
  non-ASCII letters, truth values, nulls, nested arrays and objects);
- objects: about 18,000 small objects of nested maps, arrays of integers,
  decimals, strings with escapes, true, false and null;
- deep: objects and arrays nested 200 deep;
- numbers: wide arrays of integers and decimals;
- escapes: long strings dense with escapes, non-ASCII letters and "\\u"
  escapes.
Each side's best of --repeat counts, and the ratio is engine / Python. With
--runs the whole comparison is made several times, Python and engine in
turn, and each ratio's spread (lowest to highest) is shown, since the
machine may be shared.

Usage: bench/json_bench.py [--bench build/engine_bench] [--repeat 5] [--runs 3] [--megabytes 5] [SHAPE ...]
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

WORDS = ["alpha", "beta", "gamma", "delta", "héros", "naïve", "Ωmega", "tab\there", "quote\"d", "line\nbreak",
         "back\\slash", "plain", "slash/ed", "emoji \U0001F600"]


def fill(size, make):
    """Items from make(rng, index) until their JSON text reaches size bytes."""
    rng = random.Random(1234)
    items = []
    total = 0
    while total < size:
        item = make(rng, len(items))
        items.append(item)
        total += len(json.dumps(item, ensure_ascii=False)) + 1
    return items


def records(size):
    def record(rng, _):
        return {
            "id": rng.randrange(1 << 31),
            "name": " ".join(rng.choice(WORDS) for _ in range(rng.randrange(1, 5))),
            "score": round(rng.uniform(-1000, 1000), rng.randrange(1, 6)),
            "ratio": rng.random(),
            "active": rng.random() < 0.5,
            "note": None,
            "tags": [rng.choice(WORDS) for _ in range(rng.randrange(0, 6))],
            "position": {"x": round(rng.uniform(-500, 500), 3), "y": round(rng.uniform(-500, 500), 3),
                         "path": [rng.randrange(-100, 100) for _ in range(rng.randrange(0, 12))]},
            "inventory": [{"item": rng.choice(WORDS), "count": rng.randrange(100)} for _ in range(rng.randrange(0, 4))],
        }
    return {"version": 1, "records": fill(size, record)}


def objects(size):
    kinds = ["enemy", "coin", "door", "spring", "checkpoint", "boss"]

    def small(rng, index):
        return {
            "id": index,
            "kind": rng.choice(kinds),
            "pos": {"x": rng.randrange(-4096, 4096) / 8, "y": rng.randrange(0, 4096) / 4},
            "layer": rng.randrange(4),
            "flags": [rng.randrange(16) for _ in range(rng.randrange(1, 6))],
            "label": rng.choice(WORDS) + "\n" + rng.choice(WORDS),
            "visible": rng.random() < 0.7,
            "locked": rng.random() < 0.2,
            "target": None,
            "stats": {"hp": rng.randrange(1, 200), "speed": rng.randrange(1, 64) / 16},
        }
    return {"objects": fill(size, small)}


def deep(size):
    def tree(rng, _):
        node = [rng.randrange(1000), "leaf"]
        for level in range(100):
            node = {"level": level, "weight": rng.randrange(100) / 4, "open": level % 3 == 0, "child": node}
            node = [level, node, "tag %d" % rng.randrange(100)]
        return node
    return {"trees": fill(size, tree)}


def numbers(size):
    def row(rng, _):
        return [rng.randrange(-1000000, 1000000) if i % 2 else rng.randrange(-80000, 80000) / 16
                for i in range(8000)]
    return {"rows": fill(size, row)}


def escapes(size):
    pieces = ["line\n", "\ttab", "\"quoted\"", "back\\slash", "é", "Ωmega", "\u2603", "\U0001F600", "a/b",
              "\r\n", "\b\f", "\u0001", "plain words "]

    def text(rng, _):
        return "".join(rng.choice(pieces) for _ in range(8000))
    return {"texts": fill(size, text)}


SHAPES = {"records": records, "objects": objects, "deep": deep, "numbers": numbers, "escapes": escapes}


def best(function, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def python_times(path, repeat):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    value = json.loads(text)
    parse = best(lambda: json.loads(text), repeat)
    # The engine writes "key": value pairs joined by "," and non-ASCII bytes as they are.
    dump = best(lambda: json.dumps(value, ensure_ascii=False, separators=(",", ": ")), repeat)
    return parse, dump


def engine_times(bench, path, repeat):
    env = dict(os.environ, ZAVEL_BENCH_JSON=path)
    out = subprocess.run([bench, "--benchmark_filter=BM_JSON", "--benchmark_repetitions=%d" % repeat,
                          "--benchmark_format=json"], env=env, capture_output=True, text=True, check=True)
    results = json.loads(out.stdout)["benchmarks"]
    times = {}
    for row in results:
        if row.get("run_type") != "iteration" or row.get("error_occurred"):
            continue
        seconds = row["real_time"] / 1000.0  # the benchmarks report milliseconds
        name = row["run_name"]
        times[name] = min(times.get(name, seconds), seconds)
    if "BM_JSONParse" not in times or "BM_JSONPrint" not in times:
        sys.exit("engine_bench gave no JSON timings:\n" + out.stdout + out.stderr)
    return times["BM_JSONParse"], times["BM_JSONPrint"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", default=os.path.join(ROOT, "build", "engine_bench"))
    parser.add_argument("--repeat", type=int, default=5, help="timings per side; the fastest counts")
    parser.add_argument("--runs", type=int, default=1, help="whole comparisons, for the spread")
    parser.add_argument("--megabytes", type=float, default=5.0)
    parser.add_argument("shapes", nargs="*", help="the documents to time, of: %s (all)" % ", ".join(SHAPES))
    args = parser.parse_args()
    if not os.path.exists(args.bench):
        sys.exit("no benchmark program at %s: build it first" % args.bench)
    shapes = args.shapes or list(SHAPES)
    unknown = [shape for shape in shapes if shape not in SHAPES]
    if unknown:
        sys.exit("no document shape %s; the shapes are %s" % (", ".join(unknown), ", ".join(SHAPES)))

    folder = tempfile.mkdtemp(prefix="zavel-json-")
    try:
        paths = {}
        for shape in shapes:
            paths[shape] = os.path.join(folder, shape + ".json")
            text = json.dumps(SHAPES[shape](int(args.megabytes * 1024 * 1024)), ensure_ascii=False,
                              separators=(",", ": "))
            with open(paths[shape], "w", encoding="utf-8") as f:
                f.write(text)

        ratios = {(shape, step): [] for shape in shapes for step in ("parse", "print")}
        print("%-8s %6s %-6s %12s %12s %8s" % ("document", "MB", "step", "engine (ms)", "python (ms)", "ratio"))
        for _ in range(args.runs):
            for shape in shapes:
                py_parse, py_print = python_times(paths[shape], args.repeat)
                en_parse, en_print = engine_times(args.bench, paths[shape], args.repeat)
                megabytes = os.path.getsize(paths[shape]) / 1e6
                for step, engine, python in (("parse", en_parse, py_parse), ("print", en_print, py_print)):
                    ratios[(shape, step)].append(engine / python)
                    print("%-8s %6.2f %-6s %12.1f %12.1f %8.2f" % (shape, megabytes, step, engine * 1000,
                                                                  python * 1000, engine / python), flush=True)
        if args.runs > 1:
            print()
            print("%-8s %-6s %8s %8s   (engine / python over %d runs)" % ("document", "step", "best", "worst",
                                                                         args.runs))
            for (shape, step), values in ratios.items():
                print("%-8s %-6s %8.2f %8.2f" % (shape, step, min(values), max(values)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
