#!/usr/bin/env python3
"""Draws the demo's bitmap font and writes it as a sprite animation file.

    /usr/bin/python3 Demo/Tools/make_font_sprite.py

writes Demo/Resources/Sprites/Font.png and Demo/Resources/Sprites/Font.bin.
The engine's text natives read a font as a sprite whose animation 0 holds
one frame per character code: the frame's ID is the glyph's advance, its
offset X the pivot, its height and offset Y the glyph's extent; the
animation's loop frame is the line height and its speed the ascent.

The glyphs are 5 x 7 pixel letters drawn here at twice their size, white
with a dark shadow below and to the right, so that they read on any
background. Lower-case letters share the capitals' pictures. Codes without
a glyph get a frame of no size and no advance, so they draw nothing. Needs
Pillow: Debian's python3-pil, which scripts/setup.sh installs for
/usr/bin/python3.
"""
import os
import struct

from PIL import Image

SCALE = 2
CELL_W, CELL_H = 6 * SCALE, 8 * SCALE  # the glyph, its shadow and a gap
ADVANCE = 6 * SCALE
LINE_HEIGHT = 10 * SCALE
ASCENT = 7 * SCALE  # top of a line to its baseline
COLUMNS = 16
HERE = os.path.dirname(os.path.abspath(__file__))
SPRITES = os.path.join(HERE, "..", "Resources", "Sprites")

INK = (255, 255, 255, 255)
SHADOW = (20, 24, 48, 255)

GLYPHS = {
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    "\"": [".#.#.", ".#.#.", ".....", ".....", ".....", ".....", "....."],
    "#": [".#.#.", "#####", ".#.#.", ".#.#.", ".#.#.", "#####", ".#.#."],
    "%": ["##..#", "##.#.", "..#..", "..#..", ".#...", "#.##.", "..##."],
    "'": ["..#..", "..#..", ".....", ".....", ".....", ".....", "....."],
    "(": ["...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."],
    ")": [".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."],
    "*": [".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."],
    "+": [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    ",": [".....", ".....", ".....", ".....", "..#..", "..#..", ".#..."],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    ".": [".....", ".....", ".....", ".....", ".....", ".....", "..#.."],
    "/": ["....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    ":": [".....", "..#..", ".....", ".....", ".....", "..#..", "....."],
    ";": [".....", "..#..", ".....", ".....", "..#..", "..#..", ".#..."],
    "<": ["...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."],
    "=": [".....", ".....", "#####", ".....", "#####", ".....", "....."],
    ">": [".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."],
    "?": [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "[": [".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."],
    "]": [".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."],
    "_": [".....", ".....", ".....", ".....", ".....", ".....", "#####"],
}


def cell_of(char):
    """The sheet cell of a glyph: lower case shares the capital's."""
    key = char.upper() if char.upper() in GLYPHS else char
    return sorted(GLYPHS).index(key)


def draw_sheet():
    names = sorted(GLYPHS)
    rows = (len(names) + COLUMNS - 1) // COLUMNS
    sheet = Image.new("RGBA", (COLUMNS * CELL_W, rows * CELL_H), (0, 0, 0, 0))
    px = sheet.load()
    for index, name in enumerate(names):
        left, top = (index % COLUMNS) * CELL_W, (index // COLUMNS) * CELL_H
        # The shadow first, one glyph pixel down and right, then the ink.
        for offset, colour in ((SCALE, SHADOW), (0, INK)):
            for y, line in enumerate(GLYPHS[name]):
                for x, bit in enumerate(line):
                    if bit != "#":
                        continue
                    for dy in range(SCALE):
                        for dx in range(SCALE):
                            px[left + x * SCALE + dx + offset, top + y * SCALE + dy + offset] = colour
    return sheet


def text(value):
    data = value.encode("ascii") + b"\0"
    return bytes([len(data)]) + data


def sprite_file():
    frames = b""
    for code in range(128):
        char = chr(code)
        if char.upper() in GLYPHS or char in GLYPHS:
            cell = cell_of(char)
            x, y = (cell % COLUMNS) * CELL_W, (cell // COLUMNS) * CELL_H
            # Pivot at the glyph's top left: the pen position is its corner.
            frames += struct.pack("<BhHHHHHhh", 0, 0, ADVANCE, x, y, CELL_W, CELL_H, 0, 0)
        else:
            frames += struct.pack("<BhHHHHHhh", 0, 0, 0, 0, 0, 0, 0, 0, 0)
    out = b"SPR\0" + struct.pack("<I", 128)
    out += bytes([1]) + text("./Font.png")
    out += bytes([0])  # no hitboxes
    out += struct.pack("<H", 1)
    out += text("Glyphs") + struct.pack("<HHBB", 128, ASCENT, LINE_HEIGHT, 0)
    return out + frames


def main():
    draw_sheet().save(os.path.join(SPRITES, "Font.png"), optimize=True)
    with open(os.path.join(SPRITES, "Font.bin"), "wb") as f:
        f.write(sprite_file())


if __name__ == "__main__":
    main()
