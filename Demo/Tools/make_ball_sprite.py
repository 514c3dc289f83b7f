#!/usr/bin/env python3
"""Draws the demo ball's sprite sheet and writes its sprite animation file.

    /usr/bin/python3 Demo/Tools/make_ball_sprite.py

writes Demo/Resources/Sprites/Ball.png (a 64 x 16 sheet: four 16 x 16 frames
of a ball whose stripe turns by an eighth of a turn each) and
Demo/Resources/Sprites/Ball.bin, whose one animation "Roll" plays them. The
pivot is the ball's centre. Needs Pillow (Debian's python3-pil).
"""
import math
import os
import struct

from PIL import Image, ImageDraw

SIZE = 16
FRAMES = 4
HERE = os.path.dirname(os.path.abspath(__file__))
SPRITES = os.path.join(HERE, "..", "Resources", "Sprites")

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


def text(value):
    data = value.encode("ascii") + b"\0"
    return bytes([len(data)]) + data


def sprite_file():
    out = b"SPR\0" + struct.pack("<I", FRAMES)
    out += bytes([1]) + text("./Ball.png")
    out += bytes([0])  # no hitboxes
    out += struct.pack("<H", 1)
    # name, frame count, speed, loop frame, rotation style (0: the frames
    # show the roll, the sprite itself never rotates)
    out += text("Roll") + struct.pack("<HHBB", FRAMES, 1, 0, 0)
    for i in range(FRAMES):
        out += struct.pack("<BhHHHHHhh", 0, 5, i, i * SIZE, 0, SIZE, SIZE, -SIZE // 2, -SIZE // 2)
    return out


def main():
    sheet = Image.new("RGBA", (SIZE * FRAMES, SIZE), (0, 0, 0, 0))
    for i in range(FRAMES):
        sheet.paste(ball(i * math.pi / FRAMES), (i * SIZE, 0))
    sheet.save(os.path.join(SPRITES, "Ball.png"), optimize=True)
    with open(os.path.join(SPRITES, "Ball.bin"), "wb") as f:
        f.write(sprite_file())


if __name__ == "__main__":
    main()
