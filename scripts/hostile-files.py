#!/usr/bin/env python3
"""Loads damaged and hostile files through a game's own paths and says which
ones the engine does not take cleanly.

From real files (the test data, or files made here) it makes variants of each
format: the file cut at every offset (or at a spread of them for a large
file), single bit flips, 32-bit fields set to extreme counts, and what the
format allows of deep nesting and compression bombs. A throw-away game holds
them under Resources/H/; its init script loads each one through the script
natives (the image, sprite, palette, settings, XML, stream and serializer
natives) between two marker lines, and ends with a marker of its own. The
engine (the sanitizer build, as a rule) runs it headless. A file fails the
campaign when the engine stops on it (crash, sanitizer report, hang: the
next marker never comes), when its load takes over --slow seconds, or when
an image or sprite load that fails logs no error naming the file (the other
loads give no failure value to test, or read text, which has no name).
After a stop the game goes on from the next file in a new process.

    scripts/hostile-files.py --engine build-sanitize/zavel [--formats png,gif] [--keep DIR]

Prints one line per format (files, clean, faults, peak memory of a run) and
each fault with the file that shows it; --keep keeps the game folder, so a
fault's file can become a fuzz seed or a test.
"""

import argparse
import os
import pty
import random
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import run  # noqa: E402  (bench/run.py: the game folder and its environment)

TESTDATA = os.path.join(ROOT, "..", "shared", "testdata")
if not os.path.isdir(TESTDATA):
    TESTDATA = "/work/shared/testdata"
END = "end of the hostile files 7Q2"


# ---------------------------------------------------------------- seeds

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def make_png(width, height, color_type, depth, rows, palette=None):
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0))
    if palette:
        out += png_chunk(b"PLTE", palette)
    return out + png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b"")


def png_seeds():
    seeds = []
    suite = os.path.join(TESTDATA, "png", "pngsuite")
    for name in ("basn3p08.png", "basi6a08.png", "basn0g01.png", "basi3p02.png", "basn2c16.png"):
        path = os.path.join(suite, name)
        if os.path.exists(path):
            seeds.append(open(path, "rb").read())
    rows = b"".join(b"\x00" + bytes(range(16)) * 4 for _ in range(16))
    seeds.append(make_png(16, 16, 3, 8, rows, bytes(range(256)) * 3))
    return seeds


def png_extremes():
    # A bomb: a few kilobytes of zeros that claim a picture of a gigabyte,
    # whole and cut short; and sides past every limit.
    bomb_rows = zlib.compress(b"\x00" * (1 << 22), 9)
    head = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 16384, 16384, 8, 6, 0, 0, 0))
    yield head + png_chunk(b"IDAT", bomb_rows) + png_chunk(b"IEND", b"")
    yield head + png_chunk(b"IDAT", bomb_rows[:2000])
    for width, height in ((0x7FFFFFFF, 1), (1, 0x7FFFFFFF), (65536, 65536), (0, 5)):
        yield b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) + \
            png_chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + png_chunk(b"IEND", b"")
    # A chunk that claims four gigabytes.
    yield head + struct.pack(">I", 0xFFFFFFF0) + b"IDAT" + b"\x00" * 64


def gif_seeds():
    seeds = []
    folder = os.path.join(TESTDATA, "gif", "pygif-test-suite")
    if os.path.isdir(folder):
        names = sorted(f for f in os.listdir(folder) if f.endswith(".gif"))
        for name in names[:: max(1, len(names) // 6)][:6]:
            seeds.append(open(os.path.join(folder, name), "rb").read())
    return seeds


def gif_extremes():
    table = bytes(range(256)) * 3
    for width, height in ((65535, 65535), (65535, 4096), (4096, 4096), (1, 1)):
        screen = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0) + table
        image = b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x08"
        yield screen + image + b"\x02\x4C\x01\x00\x3B"  # two bytes of codes
    # A run of extensions without end, and 100,000 empty sub-blocks.
    screen = b"GIF89a" + struct.pack("<HHBBB", 4, 4, 0xF7, 0, 0) + table
    yield screen + b"\x21\xFE" + b"\x01x" * 100000 + b"\x00\x3B"
    yield screen + b"\x21\xF9\x04\x01\x00\x00\x05\x00" * 50000 + b"\x3B"


def palette_seeds():
    rows = bytes(random.Random(1).randrange(256) for _ in range(768))
    act = rows
    col = b"\x00" * 8 + rows
    zpal = b"ZPAL" + struct.pack("<I", 2) + (struct.pack("<H", 0xFFFF) + rows) + (struct.pack("<H", 0x8001) + rows[:96])
    banks = b"".join(struct.pack("<H", 0x0003) + rows[:96] for _ in range(8))
    stage = b"CFG\x00" + b"\x00" + b"\x02" + b"\x04Ring" + b"\x05Spike" + banks + b"\x00"
    return {"act": [act], "col": [col], "zpal": [zpal], "StageConfig.bin": [stage]}


def sprite_seed():
    def text(t):
        b = t.encode() + b"\x00"
        return bytes([len(b)]) + b

    frames = b"".join(struct.pack("<BhHHHHHhh", 0, 4, i, i * 8, 0, 8, 8, -4, -4) + struct.pack("<hhhh", -2, -2, 2, 2)
                      for i in range(3))
    animation = text("Walk") + struct.pack("<HHBB", 3, 256, 0, 0) + frames
    return (struct.pack("<II", 0x00525053, 6) + b"\x01" + text("Sprites/H.png") + b"\x01" + text("Dummy") +
            struct.pack("<H", 2) + animation + animation)


def xml_seeds():
    return [b'<?xml version="1.0"?><map w="2" h="3"><layer id="1"><data>1,2,3</data></layer>'
            b'<!-- c --><![CDATA[x<y]]><obj a="&amp;&#65;&#x42;"/></map>']


def xml_extremes():
    yield b"<a>" * 100000 + b"</a>" * 100000
    yield b"<a>" * 100000
    yield b"<a " + b'x="1" ' * 100000 + b"/>"
    yield b"<!--" + b"-" * 1000000
    yield b"<a>" + b"&#x" + b"F" * 100000 + b";</a>"


def ini_seeds():
    return [b"[dev]\nrenderer = sdl2\nlogLevel=0\n[display]\nfullscreen=false\n; note\n[audio]\nmasterVolume=0\n"
            b"[keys]\nup = 1\n\"quoted key\" = \"a value\"\n"]


def ini_extremes():
    yield b"[dev]\nrenderer=sdl2\n" + b"[s]\n" * 100000
    yield b"[dev]\nrenderer=sdl2\n[x]\n" + b"k=v\n" * 100000
    yield b"[dev]\nrenderer=sdl2\n[" + b"s" * 1000000 + b"]\n"
    yield b"[dev]\nrenderer=sdl2\n[x]\nk=" + b"v" * 1000000 + b"\n"
    yield b"\x00" * 1000 + b"\n[dev]\nrenderer=sdl2\n"


# A script that writes saved values with the engine's own serializer, so that
# the campaign starts from what the engine writes: a record of every kind of
# value, and arrays and maps nested 100,000 deep.
SERIALIZER_WRITER = """
var out = Stream.FromFile("Resources/H/seed.sav", FileStream_WRITE_ACCESS);
Serializer.WriteToStream(out, {"name": "hero", "hp": 12, "xs": [1, 2.5, "three", null, [4, [5]]], "m": {"k": {"j": 1}}});
Stream.Close(out);
var deep = [];
var map = {};
for (var i = 0; i < 100000; i++) {
    deep = [deep];
    map = {"k": map};
}
out = Stream.FromFile("Resources/H/deep.sav", FileStream_WRITE_ACCESS);
Serializer.WriteToStream(out, [deep, map]);
Stream.Close(out);
"""


# ---------------------------------------------------------------- variants

def variants(seed, rng, cuts=256, flips=64, stomps=64):
    out = []
    size = len(seed)
    if size <= 2048:
        offsets = range(size)
    else:
        offsets = sorted(set(list(range(64)) + [rng.randrange(size) for _ in range(cuts)]))
    for at in offsets:
        out.append(seed[:at])
    for _ in range(flips):
        if not size:
            break
        b = bytearray(seed)
        at = rng.randrange(size)
        b[at] ^= 1 << rng.randrange(8)
        out.append(bytes(b))
    for _ in range(stomps):
        if size < 4:
            break
        b = bytearray(seed)
        at = rng.randrange(size - 3)
        b[at:at + 4] = struct.pack("<I", rng.choice((0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x0000FFFF, 0x00FFFFFF, 0)))
        out.append(bytes(b))
    return out


# ---------------------------------------------------------------- formats

def plan(rng, only, engine):
    """(format, extension, load expression with {path}, failure test with {r}, checks names, files)."""
    formats = []

    # A resource load gives -1 when it fails, a parse null; palette and
    # settings loads give nothing to tell.
    def add(name, ext, expr, names, files):
        failed = "{r} < 0" if expr.startswith("Resources.Load") else "{r} == null" if names is None else "0"
        if not only or name in only:
            formats.append((name, ext, expr, failed, bool(names), files))

    png = [v for s in png_seeds() for v in variants(s, rng)] + list(png_extremes())
    add("png", "png", 'Resources.LoadImage({path}, 0)', True, png)
    gif = [v for s in gif_seeds() for v in variants(s, rng)] + list(gif_extremes())
    add("gif", "gif", 'Resources.LoadImage({path}, 0)', True, gif)
    for ext, seeds in palette_seeds().items():
        files = [v for s in seeds for v in variants(s, rng)]
        add("palette-" + ext.split(".")[0].lower(), ext, 'Palette.LoadFromResource(0, {path})', False, files)
    sprite = variants(sprite_seed(), rng, flips=128, stomps=128)
    add("sprite", "bin", 'Resources.LoadSprite({path}, 0)', True, sprite)
    xml = [v for s in xml_seeds() for v in variants(s, rng)] + list(xml_extremes())
    add("xml", "xml", 'XML.Parse(Resources.ReadAllText({path}))', None, xml)
    ini = [v for s in ini_seeds() for v in variants(s, rng)] + list(ini_extremes())
    add("ini", "ini", 'Settings.Load("Resources/" + {path})', False, ini)
    if not only or "saved" in only:
        seed, deep = make_serializer_seeds(engine)
        files = (variants(seed, rng) if seed else []) + ([deep] + variants(deep, rng, cuts=64) if deep else [])
        add("saved", "sav", 'Serializer.ReadFromStream(Stream.FromResource({path}))', None, files)
    return formats


def make_serializer_seeds(engine):
    folder = run.make_game(SERIALIZER_WRITER + '\nprint "%s";\n' % END)
    os.makedirs(os.path.join(folder, "Resources", "H"), exist_ok=True)
    try:
        env = run.headless_env()
        proc = subprocess.Popen([engine], cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL)
        deadline = time.time() + 60
        for raw in proc.stdout:
            if END in raw.decode("utf-8", "replace") or time.time() > deadline:
                break
        proc.kill()
        proc.wait()
        found = []
        for name in ("seed.sav", "deep.sav"):
            path = os.path.join(folder, "Resources", "H", name)
            found.append(open(path, "rb").read() if os.path.exists(path) else None)
        return found
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# ---------------------------------------------------------------- running

def script_for(paths, expr, failed, first):
    # A loop, so that the collector runs between loads (straight-line code
    # with native calls only gives it no point to run at), and one variable
    # for every result, so that what a load made is garbage by the next one.
    load = expr.replace("{path}", "paths[i]")
    test = failed.replace("{r}", "r")
    listed = ",\n    ".join('"%s"' % p for p in paths)
    return ("var paths = [\n    %s\n];\nvar r = null;\nfor (var i = %d; i < %d; i++) {\n"
            "    print [\"<<\", i];\n    r = %s;\n    print [\">>\", i, %s];\n}\nprint \"%s\";\n"
            % (listed, first, len(paths), load, test, END))


def lines_of(output):
    """The lines of a terminal's output until the other end closes it."""
    pending = b""
    while True:
        try:
            chunk = output.read(65536)
        except OSError:  # the engine has gone
            chunk = b""
        if not chunk:
            if pending:
                yield pending
            return
        pending += chunk
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            yield line


def run_format(engine, folder, name, ext, expr, failed, names, files, slow, timeout):
    rel = []
    for i, data in enumerate(files):
        path = "H/%s/%d.%s" % (name, i, ext)
        full = os.path.join(folder, "Resources", path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        rel.append(path)
    # The sheet the sprite seed names.
    os.makedirs(os.path.join(folder, "Resources", "Sprites"), exist_ok=True)
    with open(os.path.join(folder, "Resources", "Sprites", "H.png"), "wb") as f:
        f.write(make_png(32, 8, 2, 8, b"".join(b"\x00" + b"\x80" * 96 for _ in range(8))))
    faults = []
    largest = []  # per run, the file whose load grew the memory most
    first = 0
    env = run.headless_env()
    while first < len(files):
        with open(os.path.join(folder, "Scripts", "init.zsl"), "w") as f:
            f.write(script_for(rel, expr, failed, first))
        # Through a terminal, so that the engine's output is line-buffered
        # and each marker comes when it is printed: the timings and the
        # memory of each load are then its own.
        master, slave = pty.openpty()
        proc = subprocess.Popen([engine], cwd=folder, env=env, stdout=slave, stderr=slave,
                                stdin=subprocess.DEVNULL)
        os.close(slave)
        output = os.fdopen(master, "rb", buffering=0)
        state = {"current": None, "started": None, "lines": [], "done": False, "last": time.time(), "hwm": 0}

        def high_water():
            try:
                with open("/proc/%d/status" % proc.pid) as status:
                    for entry in status:
                        if entry.startswith("VmHWM:"):
                            return int(entry.split()[1]) * 1024
            except OSError:
                pass
            return 0

        def reader():
            for raw in lines_of(output):
                whole = raw.decode("utf-8", "replace").rstrip("\r\n")
                line = run.strip_prefix(whole).strip().strip('"')
                state["last"] = time.time()
                if line.startswith('["<<",'):
                    state["current"] = int(line[6:-1])
                    state["started"] = time.time()
                    state["lines"] = []
                    state["hwm"] = high_water()
                elif line.startswith('[">>",') and state["current"] is not None:
                    i = state["current"]
                    took = time.time() - state["started"]
                    gave_failure = line.endswith(",1]")
                    logged = state["lines"]
                    if took > slow:
                        faults.append((name, rel[i], "slow: %.1f s" % took))
                    # Memory past 64 MB and past a thousand times the file
                    # (what deflate's best ratio allows) was claimed, not held.
                    grown = high_water() - state["hwm"]
                    if grown > state.get("most", (0, None))[0]:
                        state["most"] = (grown, rel[i])
                    if grown > max(64 << 20, 1000 * len(files[i])):
                        faults.append((name, rel[i], "memory: %d MB for a file of %d bytes" % (
                            grown >> 20, len(files[i]))))
                    if names and gave_failure and not any("ERROR" in l and rel[i] in l for l in logged):
                        faults.append((name, rel[i], "failed without naming the file: %s" % " | ".join(logged[-3:])))
                    state["current"] = None
                elif END in line:
                    state["done"] = True
                    return
                else:
                    state["lines"].append(whole)

        thread = threading.Thread(target=reader, daemon=True)
        thread.start()
        while thread.is_alive() and time.time() - state["last"] < timeout:
            thread.join(0.5)
        proc.kill()
        proc.wait()
        thread.join(2)
        output.close()
        if state.get("most"):
            largest.append(state["most"])
        if state["done"]:
            break
        stuck = state["current"]
        if stuck is None:
            faults.append((name, "(between files)", "the engine stopped: " + " | ".join(state["lines"][-5:])))
            break
        report = [l for l in state["lines"] if "Sanitizer" in l or "runtime error" in l or "#0" in l or "#1" in l]
        faults.append((name, rel[stuck], "the engine stopped: " + " | ".join((report or state["lines"])[-6:])))
        first = stuck + 1
    if largest:
        grown, path = max(largest)
        print("    (most memory taken by one load: %d MB, %s)" % (grown >> 20, path), flush=True)
    return faults


# ---------------------------------------------------------------- files read at start-up

# A game whose init script makes an instance of a class of another file and
# reads a text resource: the compiled class, the class map, the source file
# map and the pack are read on the way.
STARTUP_INIT = """print "start 1";
Instance.Create("Extra", 0, 0);
print Resources.ReadAllText("Text/Hello.txt");
print "%s";
""" % END
STARTUP_EXTRA = 'class Extra {\n    Create() {\n        print "extra made";\n    }\n}\n'


def make_pack(entries):
    """A resource pack: "ZAVEL", two spare bytes, flags, u16 count, 32-byte entries, the data."""
    table = b""
    data = b""
    offset = 10 + 32 * len(entries)
    for name, body, compress in entries:
        stored = zlib.compress(body, 9) if compress else body
        table += struct.pack("<IQQIQ", zlib.crc32(name.encode()) & 0xFFFFFFFF, offset + len(data), len(body), 0,
                             len(stored))
        data += stored
    return b"ZAVEL" + b"\x00\x00\x00" + struct.pack("<H", len(entries)) + table + data


def run_until_end(engine, folder, timeout):
    """The engine's output lines and whether it printed the end marker."""
    env = run.headless_env()
    master, slave = pty.openpty()
    proc = subprocess.Popen([engine], cwd=folder, env=env, stdout=slave, stderr=slave, stdin=subprocess.DEVNULL)
    os.close(slave)
    output = os.fdopen(master, "rb", buffering=0)
    seen, done = [], [False]

    def reader():
        for raw in lines_of(output):
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            seen.append(line)
            if END in line:
                done[0] = True
                return

    thread = threading.Thread(target=reader, daemon=True)
    thread.start()
    thread.join(timeout)
    hung = thread.is_alive()
    proc.kill()
    proc.wait()
    thread.join(2)
    output.close()
    return seen, done[0], hung


def startup_formats(engine, rng, only, timeout):
    base = run.make_game(STARTUP_INIT)
    with open(os.path.join(base, "Scripts", "Extra.zsl"), "w") as f:
        f.write(STARTUP_EXTRA)
    os.makedirs(os.path.join(base, "Resources", "Text"), exist_ok=True)
    with open(os.path.join(base, "Resources", "Text", "Hello.txt"), "w") as f:
        f.write("hello from the folder")
    seen, done, _ = run_until_end(engine, base, timeout)
    if not done:
        print("the start-up game does not run:\n  " + "\n  ".join(seen[-10:]))
        return base, []
    objects = os.path.join(base, "Resources", "Objects")
    compiled = [f for f in os.listdir(objects) if f.endswith(".ibc")]
    # The class's file is the one that is not the init script's.
    extra = max(compiled, key=lambda f: open(os.path.join(objects, f), "rb").read().count(b"extra made"))
    pack = make_pack([("Text/Hello.txt", b"hello from the pack", True), ("Text/Other.txt", b"x" * 300, False)])
    targets = [
        ("bytecode", os.path.join("Resources", "Objects", extra), "Objects/" + extra),
        ("class-map", os.path.join("Resources", "Objects", "Objects.zcm"), "Objects.zcm"),
        ("source-map", "SourceFileMap.bin", "SourceFileMap.bin"),
        ("pack", "Data.zavel", "Data.zavel"),
    ]
    formats = []
    for name, rel, label in targets:
        if only and name not in only:
            continue
        path = os.path.join(base, rel)
        seed = pack if name == "pack" else open(path, "rb").read()
        files = variants(seed, rng, cuts=96, flips=48, stomps=48)
        formats.append((name, rel, label, files))
    return base, formats


def run_startup(engine, base, name, rel, label, files, timeout):
    faults = []
    work = tempfile.mkdtemp(prefix="zavel-hostile-")
    try:
        for i, data in enumerate(files):
            folder = os.path.join(work, "game")
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(base, folder)
            with open(os.path.join(folder, rel), "wb") as f:
                f.write(data)
            seen, done, hung = run_until_end(engine, folder, timeout)
            report = [l for l in seen if "Sanitizer" in l or "runtime error" in l or "#0 " in l or "#1 " in l]
            errors = [l for l in seen if "ERROR" in l]
            what = "%s variant %d (%d bytes)" % (label, i, len(data))
            if report:
                faults.append((name, what, "sanitizer: " + " | ".join(report[:6])))
            elif hung:
                faults.append((name, what, "hung: " + " | ".join(seen[-4:])))
            elif not done and not errors:
                faults.append((name, what, "stopped without an error: " + " | ".join(seen[-4:])))
            # A flipped bit may make another sound program, whose faults are
            # the script's own and name its source.
            # The class map is the one file of its kind, and the engine's
            # own errors about it call it the ClassMap; a map whose records
            # are sound but wrong shows as the class missing at run time.
            elif errors and not any(label in l or "Extra" in l or "ClassMap" in l for l in seen):
                faults.append((name, what, "errors that do not name the file: " + " | ".join(errors[:3])))
            if faults and faults[-1][1] == what:
                keep = os.path.join(work, "fault-%s-%d" % (name, i))
                with open(keep, "wb") as f:
                    f.write(data)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(ROOT, "build-sanitize", "zavel"))
    parser.add_argument("--formats", default="", help="comma-separated: png,gif,palette-act,...,sprite,xml,ini,saved")
    parser.add_argument("--seed", type=int, default=37)
    parser.add_argument("--slow", type=float, default=2.0, help="seconds one load may take")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds without output that count as a hang")
    parser.add_argument("--keep", help="keep the game folder here")
    parser.add_argument("--startup", action="store_true",
                        help="also the files read at start-up (compiled class, class map, source map, pack): "
                             "one engine run each")
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)
    rng = random.Random(args.seed)
    only = set(f for f in args.formats.split(",") if f)
    total_faults = []
    total_files = 0
    for name, ext, expr, failed, names, files in plan(rng, only, engine):
        folder = run.make_game("")
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        start = time.time()
        faults = run_format(engine, folder, name, ext, expr, failed, names, files, args.slow, args.timeout)
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        print("%-16s %5d files  %5d clean  %3d faults  %6.1f s  peak %s MB" % (
            name, len(files), len(files) - len({f[1] for f in faults}), len(faults), time.time() - start,
            "%d" % (peak // 1024) if peak > before else "<=%d" % (peak // 1024)), flush=True)
        for fault in faults:
            print("    %s: %s" % (fault[1], fault[2][:600]), flush=True)
        total_faults += faults
        total_files += len(files)
        if args.keep:
            target = os.path.join(args.keep, name)
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(folder, target)
        shutil.rmtree(folder, ignore_errors=True)
    if args.startup:
        base, formats = startup_formats(engine, rng, only, args.timeout)
        for name, rel, label, files in formats:
            start = time.time()
            faults = run_startup(engine, base, name, rel, label, files, min(args.timeout, 30))
            print("%-16s %5d files  %5d clean  %3d faults  %6.1f s" % (
                name, len(files), len(files) - len(faults), len(faults), time.time() - start), flush=True)
            for fault in faults:
                print("    %s: %s" % (fault[1], fault[2][:600]), flush=True)
            total_faults += faults
            total_files += len(files)
        shutil.rmtree(base, ignore_errors=True)
    print("%d passed, %d failed" % (total_files - len({f[1] for f in total_faults}), len({f[1] for f in total_faults})))
    sys.exit(1 if total_faults else 0)


if __name__ == "__main__":
    main()
