#!/usr/bin/env python3
"""Writes the demo game's meadow scene in the engine's own scene format.

    python3 scripts/make-demo-scene.py Demo/Resources/Scenes

(re)writes, in that folder:
  Meadow.zcsn    the scene: a background layer of sky, clouds and hills
                 that scrolls at half speed, a ground layer of grass, earth
                 and stone, and the entities placed in it (two balls and a
                 sign)
  Tileset.png    the scene's tiles, 16 x 16 pixels each, 4 across and 2 down
  TileConfig.bin the tiles' collision shapes, which tools/tile-collision.py
                 makes from the tileset's opaque pixels (only the ground's
                 grass, earth and stone are solid in the tile words, so the
                 shapes of the sky and the flower are never asked for)
  Title/TileConfig.bin  the shapes of the Tiled map Title.tmx's tiles, in the
                 folder its scene-list entry names, so that each scene of
                 the folder has a file of its own

Scene file layout: "ZSCN", version 0.0.1, two ignored u32, two ignored bytes,
the layer count, the layers (name, draw behaviour, draw group, width, height,
relative and constant Y, scroll infos, a compressed block of scroll indexes
and one of tile words in rows of the padded width), the class table (names
and property names with types) and the entities (the class name's MD5 digest,
16.16 X and Y, a filter byte and the property records). Compressed blocks are
a u32 of 4 + the compressed size, a big-endian u32 of the inflated size and
the zlib data.
"""

import hashlib
import os
import struct
import subprocess
import sys
import zlib

TILE_COLLISION_TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "tile-collision.py")

TILE = 16
COLUMNS, ROWS = 4, 2
# Tile indices in the tileset image, row-major.
SKY, GRASS, EARTH, STONE, FLOWER, CLOUD, HILL, HILL_TOP = range(8)
NO_TILE = 0xFFFFFFFF

WIDTH, HEIGHT = 60, 34  # tiles: the demo's 960 x 544 window
GROUND_ROW = 27

# Property types of the format.
TYPE_INT32 = 2
TYPE_STRING = 8


def padded(size):
    p = 1
    while p < size:
        p <<= 1
    return p


def block(data):
    packed = zlib.compress(bytes(data), 9)
    return struct.pack("<I", len(packed) + 4) + struct.pack(">I", len(data)) + packed


def text(s):
    raw = s.encode("ascii")
    return bytes([len(raw)]) + raw


def digest(name):
    return hashlib.md5(name.encode("ascii")).digest()


def fixed(value):
    return struct.pack("<I", int(value * 65536))


def layer(name, tiles, draw_group, relative_parallax):
    """tiles: HEIGHT rows of WIDTH stored words."""
    pw, ph = padded(WIDTH), padded(HEIGHT)
    out = text(name) + bytes([0, draw_group])
    out += struct.pack("<HHhh", WIDTH, HEIGHT, 0x100, 0)
    out += struct.pack("<H", 1) + struct.pack("<hhBB", relative_parallax, 0, 0, 0)
    out += block(bytes(16 * max(pw, ph)))  # every line scrolls with entry 0
    words = []
    for y in range(ph):
        for x in range(pw):
            words.append(tiles[y][x] if y < HEIGHT and x < WIDTH else NO_TILE)
    out += block(struct.pack("<%dI" % len(words), *words))
    return out


def ground_layer():
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            surface = GROUND_ROW - (2 if 20 <= x < 28 else 0)
            if y < surface:
                tile = FLOWER if y == surface - 1 and x % 7 == 3 else NO_TILE
            elif y == surface:
                tile = GRASS | (0x1000 if x % 2 else 0)  # every other grass tile flipped
            elif y < surface + 3:
                tile = EARTH
            else:
                tile = STONE
            # Solid tiles collide on every side on both planes (3: from the
            # top, 1, and from the sides and bottom, 2), so the raised grass
            # is a step the hero jumps onto.
            if tile not in (NO_TILE, FLOWER):
                tile |= 3 << 14 | 3 << 16
            row.append(tile)
        rows.append(row)
    return rows


def background_layer():
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            top = 22 + (x // 6) % 3
            if y == 4 and x % 11 in (2, 3):
                row.append(CLOUD)
            elif y == top:
                row.append(HILL_TOP)
            elif y > top:
                row.append(HILL)
            else:
                row.append(SKY)
        rows.append(row)
    return rows


CLASSES = [
    ("Ball", [("speed", TYPE_INT32), ("name", TYPE_STRING)]),
    ("Sign", [("text", TYPE_STRING)]),
]


def property_value(kind, value):
    if kind == TYPE_INT32:
        return struct.pack("<i", value)
    units = value.encode("ascii")
    return struct.pack("<H", len(units)) + b"".join(struct.pack("<H", c) for c in units)


def entity(class_name, x, y, properties):
    types = dict(dict(CLASSES)[class_name])
    out = digest(class_name) + fixed(x) + fixed(y) + bytes([0xFF, len(properties)])
    for name, value in properties:
        out += digest(name) + bytes([types[name]]) + property_value(types[name], value)
    return out


ENTITIES = [
    ("Ball", 300, 80, [("speed", 4), ("name", "red")]),
    ("Ball", 640, 40, [("speed", -3), ("name", "blue")]),
    ("Sign", 96, 416, [("text", "Welcome to the meadow")]),
]


def scene():
    out = b"ZSCN" + bytes([0, 0]) + struct.pack("<H", 1) + bytes(8) + bytes([0, 0])
    out += bytes([2])
    out += layer("Background", background_layer(), 0, 0x80)
    out += layer("Ground", ground_layer(), 1, 0x100)
    out += struct.pack("<H", len(CLASSES))
    for name, properties in CLASSES:
        out += text(name) + bytes([len(properties)])
        for prop, kind in properties:
            out += text(prop) + bytes([kind])
    out += struct.pack("<H", len(ENTITIES))
    for e in ENTITIES:
        out += entity(*e)
    return out


COLORS = {
    SKY: (96, 160, 232, 255),  # the title map's sky (Sprites/Tiles.png)
    GRASS: (70, 170, 60, 255),
    EARTH: (130, 90, 50, 255),
    STONE: (110, 110, 120, 255),
    FLOWER: (230, 80, 120, 255),
    CLOUD: (245, 245, 250, 255),
    HILL: (60, 120, 70, 255),
    HILL_TOP: (80, 150, 85, 255),
}


def tileset_png():
    width, height = COLUMNS * TILE, ROWS * TILE
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # no filter
        for x in range(width):
            tile = (y // TILE) * COLUMNS + x // TILE
            r, g, b, a = COLORS[tile]
            if tile == FLOWER and not (5 <= x % TILE < 11 and 5 <= y % TILE < 11):
                a = 0
            if tile == GRASS and y % TILE < 3:
                g = 200
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-demo-scene.py FOLDER (the game's Resources/Scenes)")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in (("Meadow.zcsn", scene()), ("Tileset.png", tileset_png())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print("wrote %s (%d bytes)" % (os.path.join(out, name), len(data)))
    subprocess.run([sys.executable, TILE_COLLISION_TOOL, os.path.join(out, "Tileset.png"), "--tile-size", "16",
                    "-o", os.path.join(out, "TileConfig.bin")], check=True)
    title = os.path.join(out, "Title.tmx")
    if os.path.exists(title):
        os.makedirs(os.path.join(out, "Title"), exist_ok=True)
        subprocess.run([sys.executable, TILE_COLLISION_TOOL, title, "-o", os.path.join(out, "Title", "TileConfig.bin")],
                       check=True)


if __name__ == "__main__":
    main()
