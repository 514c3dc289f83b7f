#!/usr/bin/env python3
"""Times JSON.Parse and JSON.ToString against Python's json module.

Writes one JSON document of about 5 MB (records of numbers, texts with
escapes and non-ASCII letters, truth values, nulls, nested arrays and
objects; the same bytes every time), then in the same run times Python's
json.loads and json.dumps on it and the engine's natives on the same file
(build/engine_bench, BM_JSONParse and BM_JSONPrint). Each side's best of
--repeat counts; with --runs the whole comparison is made several times and
each ratio's spread is shown, since the machine may be shared.

Usage: bench/json_bench.py [--bench build/engine_bench] [--repeat 5] [--runs 3] [--megabytes 5]
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_document(megabytes):
    rng = random.Random(1234)
    words = ["alpha", "beta", "gamma", "delta", "héros", "naïve", "Ωmega", "tab\there", "quote\"d", "line\nbreak",
             "back\\slash", "plain", "slash/ed", "emoji \U0001F600"]
    records = []
    size = 0
    while size < megabytes * 1024 * 1024:
        record = {
            "id": rng.randrange(1 << 31),
            "name": " ".join(rng.choice(words) for _ in range(rng.randrange(1, 5))),
            "score": round(rng.uniform(-1000, 1000), rng.randrange(1, 6)),
            "ratio": rng.random(),
            "active": rng.random() < 0.5,
            "note": None,
            "tags": [rng.choice(words) for _ in range(rng.randrange(0, 6))],
            "position": {"x": round(rng.uniform(-500, 500), 3), "y": round(rng.uniform(-500, 500), 3),
                         "path": [rng.randrange(-100, 100) for _ in range(rng.randrange(0, 12))]},
            "inventory": [{"item": rng.choice(words), "count": rng.randrange(100)} for _ in range(rng.randrange(0, 4))],
        }
        records.append(record)
        size += len(json.dumps(record, ensure_ascii=False)) + 1
    return json.dumps({"version": 1, "records": records}, ensure_ascii=False, separators=(",", ": "))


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
    args = parser.parse_args()
    if not os.path.exists(args.bench):
        sys.exit("no benchmark program at %s: build it first" % args.bench)

    folder = tempfile.mkdtemp(prefix="zavel-json-")
    path = os.path.join(folder, "document.json")
    text = make_document(args.megabytes)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    print("document: %.2f MB" % (os.path.getsize(path) / 1e6))

    ratios = {"parse": [], "print": []}
    print("%-6s %12s %12s %8s" % ("step", "engine (ms)", "python (ms)", "ratio"))
    for _ in range(args.runs):
        py_parse, py_print = python_times(path, args.repeat)
        en_parse, en_print = engine_times(args.bench, path, args.repeat)
        for step, engine, python in (("parse", en_parse, py_parse), ("print", en_print, py_print)):
            ratios[step].append(engine / python)
            print("%-6s %12.1f %12.1f %8.2f" % (step, engine * 1000, python * 1000, engine / python))
    if args.runs > 1:
        for step, values in ratios.items():
            print("%s ratio over %d runs: best %.2f, worst %.2f" % (step, len(values), min(values), max(values)))
    os.remove(path)
    os.rmdir(folder)


if __name__ == "__main__":
    main()
