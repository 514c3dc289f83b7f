#!/usr/bin/python3
"""Makes, lists and unpacks the engine's resource pack ("Data.zavel").

    python3 tools/pack.py make GAME [-o PACK] [--engine PROGRAM] [--store] [--encipher] [--no-names]
    python3 tools/pack.py list PACK [--names FOLDER]
    python3 tools/pack.py extract PACK NAME [-o FILE]

make packs every file under GAME/Resources (files and folders whose names
start with "." are left out) into PACK, GAME/Data.zavel unless -o names
another file. When GAME has a "Scripts" folder whose compiled scripts are
missing or older than a source, it first asks the engine to compile them:
it runs zavel-compile (built beside zavel) in GAME, which does the engine's
start-up compile step and nothing else, so the pack holds
"Objects/Objects.zcm" and one "Objects/XXXXXXXX.ibc" per script. A game
shipped from the pack needs neither "Resources" nor "Scripts" beside it.

Pack layout, little-endian: "ZAVEL", three bytes the engine does not read
(this tool writes 0 1 0), a u16 entry count, then one 32-byte entry per
resource: the CRC-32 of its name (the path below "Resources", "/" between
folders, case kept), the u64 offset of its stored bytes, its u64 size, a
u32 flag (2: enciphered) and the u64 count of stored bytes. When that count
differs from the size the stored bytes are one zlib stream. The engine finds
a resource by the CRC-32 of its name alone, so a pack keeps no names; this
tool adds a text entry ".pack-names" listing them, for list and extract
(--no-names leaves it out).

Exit status: 0 on success, 1 when the input is refused (with a message
saying why), 2 for a wrong command line.
"""

import argparse
import os
import shutil
import struct
import subprocess
import zlib

from zavel_tools import Refused, run

MAGIC = b"ZAVEL"
HEADER = struct.Struct("<5s3sH")
ENTRY = struct.Struct("<IQQIQ")
FLAG_PLAIN = 0
FLAG_ENCIPHERED = 2
NAMES_ENTRY = ".pack-names"
MAX_ENTRIES = 0xFFFF
REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def crc(name):
    return zlib.crc32(name.encode("utf-8")) & 0xFFFFFFFF


def normalise(name):
    """The name as the engine looks it up: "." and ".." resolved between
    slashes, case kept. Names that climb out of the data are refused."""
    kept = []
    for element in name.split("/"):
        if element in ("", "."):
            continue
        if element == "..":
            if not kept:
                raise Refused("resource name %r leads outside the game's data" % name)
            kept.pop()
        else:
            kept.append(element)
    if not kept:
        raise Refused("resource name %r names nothing" % name)
    return "/".join(kept)


# --- the entry cipher (flag 2): the engine undoes it after inflating ------

def _key_block(value):
    return bytes((value >> (8 * (i % 4))) & 0xFF for i in range(16))


def _schedule(size, key):
    """The engine's key schedule for an entry of that size and name key:
    yields (a-block byte, b-block byte, roll, swap) per data byte."""
    key_a = _key_block(key)
    key_b = _key_block(zlib.crc32(struct.pack("<Q", size)) & 0xFFFFFFFF)
    a, b, swap = 0, 8, False
    roll = size % 251
    step = ((size // 251) % 251) | 1
    for _ in range(size):
        yield key_a[a], key_b[b], roll, swap
        a += 1
        if a == 16:
            a = 0
            swap = not swap
        b += 1
        if b == 12:
            b = 0
            roll = (roll + step) & 0xFF


def _halves(value):
    return ((value >> 4) | (value << 4)) & 0xFF


def encipher(data, key):
    out = bytearray(len(data))
    for i, (ka, kb, roll, swap) in enumerate(_schedule(len(data), key)):
        value = data[i] ^ ka
        if swap:
            value = _halves(value)
        out[i] = value ^ roll ^ kb
    return bytes(out)


def decipher(data, key):
    out = bytearray(len(data))
    for i, (ka, kb, roll, swap) in enumerate(_schedule(len(data), key)):
        value = data[i] ^ roll ^ kb
        if swap:
            value = _halves(value)
        out[i] = value ^ ka
    return bytes(out)


# --- scripts --------------------------------------------------------------

def script_sources(game):
    scripts = os.path.join(game, "Scripts")
    found = []
    for folder, folders, files in os.walk(scripts):
        folders[:] = [f for f in folders if not f.startswith(".")]
        found += [os.path.join(folder, f) for f in files if f.endswith(".zsl")]
    return found


def scripts_stale(game, sources):
    class_map = os.path.join(game, "Resources", "Objects", "Objects.zcm")
    if not os.path.isfile(class_map):
        return True
    built = os.path.getmtime(class_map)
    return any(os.path.getmtime(source) > built for source in sources)


def find_compiler(explicit):
    if explicit:
        if not os.path.isfile(explicit):
            raise Refused("no engine compile program at %s" % explicit)
        return os.path.abspath(explicit)
    for candidate in (os.path.join(REPOSITORY, "build", "zavel-compile"), shutil.which("zavel-compile")):
        if candidate and os.path.isfile(candidate):
            return candidate
    raise Refused("the scripts need compiling and zavel-compile was not found: build it "
                  "(cmake --build build --target zavel-compile) or name it with --engine")


def compile_scripts(game, engine):
    sources = script_sources(game)
    if not sources or not scripts_stale(game, sources):
        return
    program = find_compiler(engine)
    print("compiling %d scripts with %s" % (len(sources), program))
    done = subprocess.run([program], cwd=game, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          env=dict(os.environ, SDL_VIDEODRIVER="dummy"))
    if done.returncode != 0:
        raise Refused("the scripts did not compile:\n" + done.stdout.rstrip())


# --- making ---------------------------------------------------------------

def resource_files(resources):
    """(name, path) of every file to pack, sorted by name."""
    found = []
    for folder, folders, files in os.walk(resources):
        folders[:] = sorted(f for f in folders if not f.startswith("."))
        for f in files:
            if f.startswith("."):
                continue
            path = os.path.join(folder, f)
            name = os.path.relpath(path, resources).replace(os.sep, "/")
            found.append((name, path))
    return sorted(found)


def stored_form(data, store):
    """The bytes to store: zlib data when that is smaller than the plain
    bytes. Equal sizes would read as plain data, so they are stored plain."""
    if not store and data:
        packed = zlib.compress(data, 9)
        if len(packed) < len(data):
            return packed
    return data


def make_pack(entries, store=False, enciphered=False, with_names=True):
    """The pack's bytes for a list of (name, data)."""
    keys = {}
    for name, _ in entries:
        key = crc(name)
        if key in keys:
            raise Refused("%r and %r have the same CRC-32 (%08X): the engine would see one of them"
                          % (keys[key], name, key))
        keys[key] = name
    if with_names:
        entries = entries + [(NAMES_ENTRY, "".join(name + "\n" for name, _ in entries).encode("utf-8"))]
    if len(entries) > MAX_ENTRIES:
        raise Refused("%d resources: a pack holds at most %d" % (len(entries), MAX_ENTRIES))

    offset = HEADER.size + ENTRY.size * len(entries)
    table, blobs = [], []
    for name, data in entries:
        key = crc(name)
        flag = FLAG_ENCIPHERED if enciphered and name != NAMES_ENTRY else FLAG_PLAIN
        body = encipher(data, key) if flag == FLAG_ENCIPHERED else data
        stored = stored_form(body, store)
        table.append(ENTRY.pack(key, offset, len(data), flag, len(stored)))
        blobs.append(stored)
        offset += len(stored)
    return HEADER.pack(MAGIC, b"\x00\x01\x00", len(entries)) + b"".join(table) + b"".join(blobs)


def command_make(args):
    game = args.game
    resources = os.path.join(game, "Resources")
    if not os.path.isdir(resources):
        raise Refused("%s has no \"Resources\" folder: give the game's folder" % game)
    compile_scripts(game, args.engine)
    output = args.output or os.path.join(game, "Data.zavel")
    entries = []
    for name, path in resource_files(resources):
        with open(path, "rb") as f:
            entries.append((normalise(name), f.read()))
    if not entries:
        raise Refused("%s holds no files" % resources)
    data = make_pack(entries, store=args.store, enciphered=args.encipher, with_names=not args.no_names)
    with open(output, "wb") as f:
        f.write(data)
    print("wrote %s: %d resources, %d bytes" % (output, len(entries), len(data)))


# --- reading --------------------------------------------------------------

class Pack:
    """A pack file read as the engine reads it, refusing what it refuses."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        self.path = path
        if len(self.data) < HEADER.size or self.data[:5] != MAGIC:
            raise Refused("%s is not a resource pack: it does not start with \"ZAVEL\"" % path)
        count = HEADER.unpack_from(self.data)[2]
        if len(self.data) < HEADER.size + count * ENTRY.size:
            raise Refused("the table of %s (%d entries) runs past the end of the file" % (path, count))
        self.entries = {}
        for i in range(count):
            key, offset, size, flag, stored = ENTRY.unpack_from(self.data, HEADER.size + i * ENTRY.size)
            self.entries[key] = (offset, size, flag, stored)

    def read(self, key, label):
        offset, size, flag, stored = self.entries[key]
        if offset > len(self.data) or stored > len(self.data) - offset:
            raise Refused("%s lies outside the pack" % label)
        body = self.data[offset:offset + stored]
        if stored != size:
            # Inflate no more than one byte past the size the table gives, so a
            # small entry that inflates without end is refused, not held in memory.
            inflater = zlib.decompressobj()
            try:
                body = inflater.decompress(body, size + 1)
            except zlib.error as e:
                raise Refused("%s does not inflate: %s" % (label, e))
            if len(body) > size:
                raise Refused("%s inflates to more than its %d bytes" % (label, size))
            if not inflater.eof:
                raise Refused("%s does not inflate: its stream is cut short" % label)
            if len(body) != size:
                raise Refused("%s inflates to %d bytes, not its %d" % (label, len(body), size))
        return decipher(body, key) if flag == FLAG_ENCIPHERED else body

    def names(self):
        key = crc(NAMES_ENTRY)
        if key not in self.entries:
            return {}
        try:
            text = self.read(key, NAMES_ENTRY).decode("utf-8")
        except UnicodeDecodeError as e:
            raise Refused("the list of names in %s is not UTF-8 text: %s" % (self.path, e))
        names = {crc(n): n for n in text.splitlines() if n}
        names[key] = NAMES_ENTRY
        return names


def command_list(args):
    pack = Pack(args.pack)
    names = pack.names()
    if args.names:
        names.update({crc(n): n for n, _ in resource_files(args.names)})
    print("%-8s %10s %10s %-10s %s" % ("CRC-32", "size", "stored", "kind", "name"))
    for key, (offset, size, flag, stored) in sorted(pack.entries.items(), key=lambda e: e[1][0]):
        kind = "zlib" if stored != size else "plain"
        if flag == FLAG_ENCIPHERED:
            kind += "+cipher"
        print("%08X %10d %10d %-10s %s" % (key, size, stored, kind, names.get(key, "?")))


def command_extract(args):
    pack = Pack(args.pack)
    name = normalise(args.name)
    key = crc(name)
    if key not in pack.entries:
        raise Refused("%s holds no resource %r" % (args.pack, name))
    output = args.output or os.path.basename(name)
    data = pack.read(key, name)  # a refused entry leaves no file behind
    with open(output, "wb") as f:
        f.write(data)
    print("wrote %s" % output)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    make = commands.add_parser("make", help="pack a game folder's Resources")
    make.add_argument("game", help="the game's folder (holding Resources and, optionally, Scripts)")
    make.add_argument("-o", "--output", help="the pack to write (GAME/Data.zavel)")
    make.add_argument("--engine", help="the zavel-compile program (build/zavel-compile of this repository)")
    make.add_argument("--store", action="store_true", help="store every resource without compressing it")
    make.add_argument("--encipher", action="store_true", help="encipher every resource (flag 2)")
    make.add_argument("--no-names", action="store_true", help="leave out the list of names")
    listing = commands.add_parser("list", help="list a pack's resources")
    listing.add_argument("pack")
    listing.add_argument("--names", metavar="FOLDER", help="a Resources folder whose files name the entries")
    extract = commands.add_parser("extract", help="write one resource of a pack to a file")
    extract.add_argument("pack")
    extract.add_argument("name", help="the resource's name, such as Sprites/Player.bin")
    extract.add_argument("-o", "--output", help="the file to write (the name's last part)")
    args = parser.parse_args()
    run("pack.py", lambda: {"make": command_make, "list": command_list, "extract": command_extract}[args.command](args))


if __name__ == "__main__":
    main()
