#!/usr/bin/env python3
"""Draws the demo ball's sprite sheet and makes its sprite animation file.

    /usr/bin/python3 Demo/Tools/make_ball_sprite.py Demo/Resources/Sprites

writes FOLDER/Ball.png (a 64 x 16 sheet: four 16 x 16 frames of a ball whose
stripe turns by an eighth of a turn each) and FOLDER/Ball.bin, which
tools/sprite.py makes from Ball.sprite beside this script: one animation
"Roll" pivoted on the ball's centre. Needs Pillow (Debian's python3-pil).
"""
import math
import os
import subprocess
import sys

from PIL import Image, ImageDraw

SIZE = 16
FRAMES = 4
HERE = os.path.dirname(os.path.abspath(__file__))
SPRITE_TOOL = os.path.join(HERE, "..", "..", "tools", "sprite.py")

OUTLINE = (30, 20, 40, 255)
BALL = (230, 70, 60, 255)
STRIPE = (250, 220, 90, 255)
SHINE = (255, 255, 255, 255)


def ball(turn):
    """One frame: an outlined disc crossed by a stripe at `turn` radians."""
    frame = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(frame)
    draw.ellipse([0, 0, SIZE - 1, SIZE - 1], fill=OUTLINE)
    draw.ellipse([1, 1, SIZE - 2, SIZE - 2], fill=BALL)
    px = frame.load()
    centre = (SIZE - 1) / 2
    dx, dy = math.cos(turn), math.sin(turn)
    for y in range(SIZE):
        for x in range(SIZE):
            inside = (x - centre) ** 2 + (y - centre) ** 2 <= (centre - 1.2) ** 2
            if inside and abs((x - centre) * dy - (y - centre) * dx) < 1.6:
                px[x, y] = STRIPE
    px[4, 4] = px[5, 4] = px[4, 5] = SHINE
    return frame


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_ball_sprite.py FOLDER (the game's Resources/Sprites)")
    folder = sys.argv[1]
    sheet = Image.new("RGBA", (SIZE * FRAMES, SIZE), (0, 0, 0, 0))
    for i in range(FRAMES):
        sheet.paste(ball(i * math.pi / FRAMES), (i * SIZE, 0))
    sheet.save(os.path.join(folder, "Ball.png"), optimize=True)
    subprocess.run([sys.executable, SPRITE_TOOL, os.path.join(HERE, "Ball.sprite"), "--sheets", folder,
                    "-o", os.path.join(folder, "Ball.bin")], check=True)


if __name__ == "__main__":
    main()
