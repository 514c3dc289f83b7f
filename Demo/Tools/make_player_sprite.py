#!/usr/bin/env python3
"""Draws the demo player's sprite sheet and makes its sprite animation file.

    /usr/bin/python3 Demo/Tools/make_player_sprite.py Demo/Resources/Sprites

writes FOLDER/Player.png (a 64 x 48 sheet of 16 x 24 frames: four walking
frames on the top row, two idle frames and a jump frame below) and
FOLDER/Player.bin, which tools/sprite.py makes from Player.sprite beside
this script: the animations "Idle", "Walk" and "Jump", each frame pivoted
between the feet with one hitbox around the body. Needs Pillow: Debian's
python3-pil, which scripts/setup.sh installs for /usr/bin/python3.
"""
import os
import subprocess
import sys

from PIL import Image, ImageDraw

from pixel_figure import leg, pose_sheet

FRAME_W, FRAME_H = 16, 24
HERE = os.path.dirname(os.path.abspath(__file__))
SPRITE_TOOL = os.path.join(HERE, "..", "..", "tools", "sprite.py")

OUTLINE = (24, 20, 37, 255)
SKIN = (240, 190, 140, 255)
HAIR = (120, 60, 30, 255)
SHIRT = (60, 110, 220, 255)
NEAR_LEG = (70, 70, 100, 255)
FAR_LEG = (40, 40, 60, 255)
SHOES = (150, 40, 40, 255)
EYE = (20, 20, 20, 255)


def figure(legs=(0, 0), arms=(0, 0), bob=0, blink=False, jump=False):
    """One 16 x 24 pose, facing right, outlined. legs and arms are the
    forward swing of the far and near limb; bob lifts the upper body."""
    frame = Image.new("RGBA", (FRAME_W, FRAME_H), (0, 0, 0, 0))
    px = frame.load()
    draw = ImageDraw.Draw(frame)
    top = 2 - bob
    lift = 3 if jump else 0
    # Head: skin, hair on top and at the back, an eye looking right.
    draw.rectangle([5, top, 10, top + 4], fill=SKIN)
    draw.rectangle([5, top, 10, top], fill=HAIR)
    draw.rectangle([5, top, 5, top + 2], fill=HAIR)
    if blink:
        px[8, top + 3] = px[9, top + 3] = EYE
    else:
        px[9, top + 2] = px[9, top + 3] = EYE
    # Body and arms; in the jump both arms are raised.
    draw.rectangle([5, top + 5, 10, top + 11], fill=SHIRT)
    for x, swing in ((4, arms[0]), (11, arms[1])):
        if jump:
            draw.rectangle([x, top + 2, x, top + 6], fill=SKIN)
        else:
            draw.rectangle([x, top + 6, x, top + 8], fill=SKIN)
            draw.rectangle([x + swing, top + 9, x + swing, top + 10], fill=SKIN)
    # Legs: the far one darker, so that the two spread poses differ.
    hip = top + 12
    leg(draw, hip, FRAME_H - 2 - lift, 5, legs[0], FAR_LEG, SHOES)
    leg(draw, hip, FRAME_H - 2 - lift, 8, legs[1], NEAR_LEG, SHOES)
    # A one-pixel outline around everything drawn.
    solid = [[px[x, y][3] > 0 for y in range(FRAME_H)] for x in range(FRAME_W)]
    for x in range(FRAME_W):
        for y in range(FRAME_H):
            if solid[x][y]:
                continue
            near = [(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))]
            if any(0 <= nx < FRAME_W and 0 <= ny < FRAME_H and solid[nx][ny] for nx, ny in near):
                px[x, y] = OUTLINE
    return frame


def draw_sheet():
    # Contact, passing, contact with the other leg ahead, passing.
    walk = [
        figure(legs=(-2, 2), arms=(1, -1)),
        figure(legs=(0, 0), bob=1),
        figure(legs=(2, -2), arms=(-1, 1)),
        figure(legs=(0, 0), bob=1),
    ]
    return pose_sheet(walk, figure(), figure(blink=True), figure(legs=(1, 2), jump=True))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_player_sprite.py FOLDER (the game's Resources/Sprites)")
    folder = sys.argv[1]
    draw_sheet().save(os.path.join(folder, "Player.png"), optimize=True)
    subprocess.run([sys.executable, SPRITE_TOOL, os.path.join(HERE, "Player.sprite"), "--sheets", folder,
                    "-o", os.path.join(folder, "Player.bin")], check=True)


if __name__ == "__main__":
    main()
