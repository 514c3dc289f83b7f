#!/usr/bin/python3
"""Makes the platform game's assets: the pictures drawn with Pillow, the map
saved as Tiled saves it, and the engine's files made by the tools.

    /usr/bin/python3 examples/platformer/make-assets.py [GAME]

GAME is the game's folder (this script's own folder when left out). It
writes into GAME/Resources:

  Scenes/Level1/Tiles.png       the tileset, eight 16 x 16 tiles
  Scenes/Level1/Level1.tmx      the level, from the picture in LEVEL below, as
                                Tiled saves a map: base64 zlib layers, the
                                tileset Tiles.tsx (written by hand in Tiled,
                                with the collision shapes of its tiles), and
                                the objects "Player" and "Coin"
  Scenes/Level1/TileConfig.bin  tools/tile-collision.py of Tiles.tsx
  Sprites/Player.png, .bin      the player's sheet, and tools/sprite.py of
                                art/Player.sprite
  Sprites/Coin.png, .bin        the coin's, from art/Coin.sprite
  Sprites/Font.png, .bin        the demo's sprite font (Demo/Tools)
  Sounds/Coin.wav               the pickup sound, made with sox
  Music/Level.ogg               the music loop, sox then oggenc

The sounds need sox and oggenc (Debian's sox and vorbis-tools); without
them the files already there are kept.
"""
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools")
DEMO_TOOLS = os.path.join(HERE, "..", "..", "Demo", "Tools")
FONT_MAKER = os.path.join(DEMO_TOOLS, "make_font_sprite.py")

sys.path.insert(0, DEMO_TOOLS)
from pixel_figure import leg, pose_sheet  # noqa: E402  (Demo/Tools/pixel_figure.py)

TILE = 16
# Tiles of Tiles.png, left to right; a tile's GID in the map is its index + 1.
GRASS, DIRT, SLOPE_UP, SLOPE_DOWN, BRICK, SKY, CLOUD, BUSH = range(8)

# The level, 30 x 17 tiles (480 x 272 pixels, one screen). Ground layer:
# G grass, D dirt, / slope rising to the right, \ slope falling, B brick,
# b a bush (drawn, not solid). Objects: P the player, c a coin. The sky layer
# behind is sky with clouds at C.
LEVEL = r"""
B............................B
B....C.........C.............B
B........................C...B
B............................B
B............................B
B............................B
B.....................c.c....B
B....................BBBBB...B
B............................B
B.........c..c...............B
B........BBBBBB..............B
B............................B
B..P.........................B
B..............c.c.c.........B
B.b........../GGGGG\.....b...B
GGGGGGGGGGGGGDDDDDDDGGGGGGGGGG
DDDDDDDDDDDDDDDDDDDDDDDDDDDDDD
""".strip("\n").splitlines()

assert all(len(row) == 30 for row in LEVEL) and len(LEVEL) == 17

GROUND_TILES = {"G": GRASS, "D": DIRT, "/": SLOPE_UP, "\\": SLOPE_DOWN, "B": BRICK, "b": BUSH}

SKY_BLUE = (120, 180, 240, 255)
DIRT_BROWN = (140, 95, 55, 255)
DIRT_DARK = (110, 72, 40, 255)
GRASS_GREEN = (80, 180, 70, 255)
GRASS_LIGHT = (130, 215, 100, 255)


def dirt(draw, left, solid):
    """Dirt with a few darker specks where solid(x, y)."""
    for y in range(TILE):
        for x in range(TILE):
            if solid(x, y):
                speck = (x * 7 + y * 13) % 11 == 0
                draw.point((left + x, y), DIRT_DARK if speck else DIRT_BROWN)


def draw_tiles():
    sheet = Image.new("RGBA", (8 * TILE, TILE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(sheet)
    # Grass: dirt under a green top.
    left = GRASS * TILE
    dirt(draw, left, lambda x, y: True)
    draw.rectangle([left, 0, left + 15, 3], fill=GRASS_GREEN)
    draw.line([left, 0, left + 15, 0], fill=GRASS_LIGHT)
    dirt(draw, DIRT * TILE, lambda x, y: True)
    # Slopes: solid below the diagonal, grass along it.
    for kind, surface in ((SLOPE_UP, lambda x: 15 - x), (SLOPE_DOWN, lambda x: x)):
        left = kind * TILE
        dirt(draw, left, lambda x, y, s=surface: y >= s(x))
        for x in range(TILE):
            for y in range(surface(x), min(TILE, surface(x) + 4)):
                draw.point((left + x, y), GRASS_LIGHT if y == surface(x) else GRASS_GREEN)
    # Bricks: rows of red bricks in mortar.
    left = BRICK * TILE
    draw.rectangle([left, 0, left + 15, 15], fill=(90, 70, 70, 255))
    for row in range(4):
        shift = 4 if row % 2 else 0
        for column in range(-1, 3):
            x0 = left + column * 8 + shift
            draw.rectangle([max(left, x0), row * 4, min(left + 15, x0 + 6), row * 4 + 2], fill=(180, 70, 50, 255))
    # Sky, and a cloud on it.
    for kind in (SKY, CLOUD):
        draw.rectangle([kind * TILE, 0, kind * TILE + 15, 15], fill=SKY_BLUE)
    left = CLOUD * TILE
    for box in ([left + 1, 6, left + 9, 13], [left + 5, 3, left + 14, 12], [left + 9, 7, left + 15, 13]):
        draw.ellipse(box, fill=(250, 250, 255, 255))
    # A bush on clear ground.
    left = BUSH * TILE
    draw.ellipse([left + 1, 6, left + 14, 16], fill=(40, 130, 60, 255))
    draw.ellipse([left + 4, 4, left + 11, 12], fill=(60, 160, 70, 255))
    return sheet


OUTLINE = (30, 24, 40, 255)
SKIN = (240, 195, 150, 255)
CAP = (220, 50, 50, 255)
SHIRT = (250, 200, 60, 255)
TROUSERS = (50, 80, 170, 255)
BOOTS = (90, 50, 30, 255)


def figure(stride=0, bob=0, blink=False, jump=False):
    """One 16 x 32 pose, facing right: stride swings the legs apart, bob
    lifts the upper body, jump raises the arms and tucks the legs."""
    frame = Image.new("RGBA", (16, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(frame)
    top = 4 - bob
    draw.rectangle([4, top, 11, top + 7], fill=SKIN)           # head
    draw.rectangle([4, top, 12, top + 2], fill=CAP)            # cap and its peak
    draw.point((9, top + 4), OUTLINE if not blink else SKIN)   # the eye
    if blink:
        draw.line([8, top + 4, 10, top + 4], fill=OUTLINE)
    draw.rectangle([4, top + 8, 11, top + 16], fill=SHIRT)     # body
    arm_top = top + 5 if jump else top + 9
    draw.rectangle([3, arm_top, 3, arm_top + 5], fill=SKIN)
    draw.rectangle([12, arm_top, 12, arm_top + 5], fill=SKIN)
    hip = top + 17
    foot = 29 - (3 if jump else 0)
    for x, swing in ((5, -stride), (9, stride)):
        leg(draw, hip, foot, x, swing, TROUSERS, BOOTS, shoe_height=2)
    return frame


def draw_player():
    walk = [figure(stride=2), figure(bob=1), figure(stride=-2), figure(bob=1)]
    return pose_sheet(walk, figure(), figure(blink=True), figure(stride=1, jump=True))


def draw_coin():
    sheet = Image.new("RGBA", (48, 12), (0, 0, 0, 0))
    draw = ImageDraw.Draw(sheet)
    for i, half in enumerate((5, 3, 1, 3)):
        cx = 12 * i + 6
        draw.ellipse([cx - half, 1, cx + half - 1 if half > 1 else cx, 10], fill=(240, 190, 40, 255),
                     outline=(170, 110, 20, 255))
        if half > 2:
            draw.line([cx - 1, 3, cx - 1, 8], fill=(255, 240, 150, 255))
    return sheet


# --- the map, as Tiled writes it --------------------------------------------

def layer_data(gids):
    packed = zlib.compress(struct.pack("<%dI" % len(gids), *gids))
    return base64.b64encode(packed).decode("ascii")


def level_tmx():
    width, height = len(LEVEL[0]), len(LEVEL)
    sky, ground, objects = [], [], []
    for y, row in enumerate(LEVEL):
        for x, cell in enumerate(row):
            sky.append((CLOUD if cell == "C" else SKY) + 1)
            ground.append(GROUND_TILES[cell] + 1 if cell in GROUND_TILES else 0)
            if cell == "P":
                objects.append(("Player", x * TILE + 8, y * TILE + 8))
            elif cell == "c":
                objects.append(("Coin", x * TILE + 8, y * TILE + 8))
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<map version="1.10" tiledversion="1.10.2" orientation="orthogonal" renderorder="right-down" '
        'width="%d" height="%d" tilewidth="16" tileheight="16" infinite="0" nextlayerid="4" nextobjectid="%d">'
        % (width, height, len(objects) + 1),
        ' <tileset firstgid="1" source="Tiles.tsx"/>',
    ]
    for number, name, gids in ((1, "Sky", sky), (2, "Ground", ground)):
        lines += [' <layer id="%d" name="%s" width="%d" height="%d">' % (number, name, width, height),
                  '  <data encoding="base64" compression="zlib">', "   " + layer_data(gids), "  </data>",
                  " </layer>"]
    lines.append(' <objectgroup id="3" name="Objects">')
    for number, (name, x, y) in enumerate(objects, 1):
        lines += ['  <object id="%d" name="%s" x="%d" y="%d">' % (number, name, x, y), "   <point/>",
                  "  </object>"]
    lines += [" </objectgroup>", "</map>", ""]
    return "\n".join(lines)


# --- sounds ------------------------------------------------------------------

def make_sounds(resources):
    if not shutil.which("sox") or not shutil.which("oggenc"):
        print("make-assets.py: sox or oggenc is missing (Debian's sox, vorbis-tools): the sounds are kept")
        return
    # A two-note chime: B5 then E6, square waves, fading out. -D: no
    # dither, so the file is the same every time.
    subprocess.run(["sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "1",
                    os.path.join(resources, "Sounds", "Coin.wav"),
                    "synth", "0.07", "square", "988", "vol", "0.3", ":",
                    "synth", "0.2", "square", "1319", "vol", "0.3", "fade", "0", "0.2", "0.15"], check=True)
    # Sixteen notes of a plucked tune over a soft bass, four seconds, looped by the game.
    melody = ["C5", "E5", "G5", "E5", "F5", "A5", "C6", "A5", "G5", "B5", "D6", "B5", "C6", "G5", "E5", "G5"]
    with tempfile.TemporaryDirectory() as scratch:
        notes = []
        for i, note in enumerate(melody):
            path = os.path.join(scratch, "%02d.wav" % i)
            bass = ["C3", "F3", "G3", "C3"][i // 4]
            subprocess.run(["sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "2", path, "synth", "0.25",
                            "pluck", note, "sine", bass, "remix", "1,2", "1,2", "vol", "0.35"], check=True)
            notes.append(path)
        loop = os.path.join(scratch, "loop.wav")
        subprocess.run(["sox", "-D"] + notes + [loop], check=True)
        subprocess.run(["oggenc", "-Q", "-q", "1", "-o", os.path.join(resources, "Music", "Level.ogg"), loop],
                       check=True)


def run_tool(*args):
    subprocess.run([sys.executable] + list(args), check=True)


def main():
    game = sys.argv[1] if len(sys.argv) > 1 else HERE
    resources = os.path.join(game, "Resources")
    level = os.path.join(resources, "Scenes", "Level1")
    sprites = os.path.join(resources, "Sprites")
    for folder in (level, sprites, os.path.join(resources, "Sounds"), os.path.join(resources, "Music")):
        os.makedirs(folder, exist_ok=True)

    draw_tiles().save(os.path.join(level, "Tiles.png"), optimize=True)
    with open(os.path.join(level, "Level1.tmx"), "w", newline="\n") as f:
        f.write(level_tmx())
    tsx = os.path.join(level, "Tiles.tsx")
    if not os.path.exists(tsx):
        shutil.copy(os.path.join(HERE, "Resources", "Scenes", "Level1", "Tiles.tsx"), tsx)
    run_tool(os.path.join(TOOLS, "tile-collision.py"), tsx, "-o", os.path.join(level, "TileConfig.bin"))

    draw_player().save(os.path.join(sprites, "Player.png"), optimize=True)
    draw_coin().save(os.path.join(sprites, "Coin.png"), optimize=True)
    for name in ("Player", "Coin"):
        run_tool(os.path.join(TOOLS, "sprite.py"), os.path.join(HERE, "art", name + ".sprite"), "--sheets", sprites,
                 "-o", os.path.join(sprites, name + ".bin"))
    run_tool(FONT_MAKER, sprites)
    make_sounds(resources)


if __name__ == "__main__":
    main()
