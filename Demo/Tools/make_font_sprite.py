#!/usr/bin/env python3
"""Draws the demo's bitmap font and makes it a sprite animation file.

    /usr/bin/python3 Demo/Tools/make_font_sprite.py Demo/Resources/Sprites

writes FOLDER/Font.png and FOLDER/Font.bin, which tools/sprite.py makes from
the description this script writes beside it (FOLDER/Font.sprite, removed
again).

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
import subprocess
import sys

from PIL import Image

SCALE = 2
CELL_W, CELL_H = 6 * SCALE, 8 * SCALE  # the glyph, its shadow and a gap
ADVANCE = 6 * SCALE
LINE_HEIGHT = 10 * SCALE
ASCENT = 7 * SCALE  # top of a line to its baseline
COLUMNS = 16
HERE = os.path.dirname(os.path.abspath(__file__))
SPRITE_TOOL = os.path.join(HERE, "..", "..", "tools", "sprite.py")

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


def description():
    """The sprite description: one frame per character code 0-127."""
    lines = ["sheet Font.png", "pivot 0 0", "duration 0",
             "animation Glyphs speed %d loop %d  # the ascent and the line height" % (ASCENT, LINE_HEIGHT)]
    for code in range(128):
        char = chr(code)
        if char.upper() in GLYPHS or char in GLYPHS:
            cell = cell_of(char)
            x, y = (cell % COLUMNS) * CELL_W, (cell // COLUMNS) * CELL_H
            # Pivot at the glyph's top left: the pen position is its corner.
            lines.append("  frame rect %d %d %d %d id %d  # %r" % (x, y, CELL_W, CELL_H, ADVANCE, char))
        else:
            lines.append("  frame rect 0 0 0 0 id 0")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_font_sprite.py FOLDER (the game's Resources/Sprites)")
    folder = sys.argv[1]
    draw_sheet().save(os.path.join(folder, "Font.png"), optimize=True)
    path = os.path.join(folder, "Font.sprite")
    with open(path, "w") as f:
        f.write(description())
    try:
        subprocess.run([sys.executable, SPRITE_TOOL, path, "-o", os.path.join(folder, "Font.bin")], check=True)
    finally:
        os.remove(path)


if __name__ == "__main__":
    main()
