#!/usr/bin/python3
"""Makes a sprite animation file (the engine's "SPR" format) from sheet images
and a small text description, or from the JSON sheet data that common sprite
editors export (frames with rectangles and durations, tags as animations).

    python3 tools/sprite.py DESCRIPTION -o Sprites/Player.bin [--sheets FOLDER]
    python3 tools/sprite.py Player.json -o Sprites/Player.bin [--pivot=X,Y] [--hitbox=L,T,R,B]
    python3 tools/sprite.py --show Sprites/Player.bin

The description is a text file of lines; "#" starts a comment. Numbers are
pixels; positions of a frame are counted from its rectangle's top-left
corner, hitboxes from its pivot (the point drawn at the entity's position).

    sheet Player.png            a sheet image, looked up beside the description
                                (or in --sheets); the file names it
                                "./Player.png", so put the image beside the
                                sprite file (a name that starts with "Sprites/"
                                is written as it stands)
    grid 16 24                  the size of a grid cell, for "frame COLUMN ROW"
    pivot 8 24                  the pivot of the frames that follow
    duration 6                  the duration of the frames that follow, in update
                                steps at speed 1 (0: the frame holds)
    hitbox Body -5 -22 5 0      a hitbox every frame carries (left top right
                                bottom from the pivot); frames may move it
    animation Walk [speed 1] [loop 0] [rotation none|full|45|90|180|N]
        frame 0 0               the grid cell at column 0, row 0
        frame 1 0 duration 8 pivot 7 24 hitbox Body -4 -22 4 0 id 3 sheet 0
        frame rect 32 0 16 24   a rectangle: x y width height (0 x 0: a frame
                                that draws nothing, as a font's missing glyphs)
        frames 0-3 0            cells 0 to 3 of row 0, one frame each

Each frame's ID is its place among all the sprite's frames unless "id" sets
it (a sprite font keeps a glyph's advance there). speed is added to an
animator's timer every step, and a frame lasts until the timer passes its
duration; loop is the frame playback returns to after the last one.

From JSON: "frames" (an array, or an object by name) of {"frame": {x, y, w,
h}, "duration": milliseconds, "spriteSourceSize" and "sourceSize" for trimmed
frames}, "meta": {"image": sheet, "frameTags": [{name, from, to,
direction}]}. Each tag is an animation (a "pingpong" one plays forward and
back); without tags all frames are one animation named after the image.
Durations become update steps at 60 a second, rounded up. The pivot is
--pivot (default: the middle of the bottom edge of the untrimmed frame) and
every frame gets the hitbox --hitbox when it is given.

The output is checked against what the file can hold (16-bit positions,
255 sheets and hitboxes, names of at most 254 bytes) and against the sheet
images (every rectangle inside its sheet), with a message naming the line.
Exit status: 0 when written, 1 for a refused input, 2 for a wrong command line.
"""

import json
import math
import os
import struct
import sys

from zavel_tools import Refused, file_tool_parser, run_file_tool, whole_numbers

MAGIC = b"SPR\x00"
ROTATION_STYLES = {"none": 0, "full": 1, "45": 2, "90": 3, "180": 4}
FRAME_MILLISECONDS = 1000.0 / 60.0


class Frame:
    def __init__(self, x, y, width, height, pivot, duration, boxes, sheet=0, frame_id=None, where=""):
        self.x, self.y, self.width, self.height = x, y, width, height
        self.pivot = pivot
        self.duration = duration
        self.boxes = boxes  # name -> (left, top, right, bottom)
        self.sheet = sheet
        self.id = frame_id
        self.where = where


class Animation:
    def __init__(self, name, speed=1, loop=0, rotation=0, where=""):
        self.name, self.speed, self.loop, self.rotation = name, speed, loop, rotation
        self.frames = []
        self.where = where


class Sprite:
    def __init__(self):
        self.sheets = []      # (name written in the file, image path or None)
        self.hitboxes = []    # names, in file order
        self.animations = []


# --- the text description -------------------------------------------------

def number(token, where):
    try:
        return int(token)
    except ValueError:
        raise Refused("%s: %r is not a whole number" % (where, token))


def read_options(tokens, where, allowed):
    """key value... pairs after a statement; "hitbox" takes a name and four numbers."""
    options = {}
    i = 0
    while i < len(tokens):
        key = tokens[i]
        if key not in allowed:
            raise Refused("%s: unknown word %r (expected one of %s)" % (where, key, ", ".join(sorted(allowed))))
        size = allowed[key]
        values = tokens[i + 1:i + 1 + size]
        if len(values) < size:
            raise Refused("%s: %r needs %d values" % (where, key, size))
        if key == "hitbox":
            options.setdefault("hitbox", []).append((values[0], tuple(number(v, where) for v in values[1:])))
        elif key == "rotation":
            options[key] = values[0]
        else:
            options[key] = [number(v, where) for v in values]
        i += 1 + size
    return options


def rotation_style(text, where):
    if text in ROTATION_STYLES:
        return ROTATION_STYLES[text]
    value = number(text, where)
    if not 0 <= value <= 255:
        raise Refused("%s: rotation style %d is outside 0 to 255" % (where, value))
    return value


def read_description(path, sheets=None):
    sprite = Sprite()
    folder = sheets or os.path.dirname(os.path.abspath(path))
    grid = None
    pivot = (0, 0)
    duration = 1
    defaults = {}  # hitbox name -> box
    current = None
    frame_options = {"duration": 1, "pivot": 2, "hitbox": 5, "id": 1, "sheet": 1}

    def add_frame(x, y, w, h, options, where):
        boxes = dict(defaults)
        for name, box in options.get("hitbox", []):
            if name not in defaults:
                raise Refused("%s: hitbox %r was not declared (declare it with \"hitbox NAME L T R B\")"
                              % (where, name))
            boxes[name] = box
        current.frames.append(Frame(x, y, w, h, tuple(options.get("pivot", pivot)),
                                    options.get("duration", [duration])[0], boxes,
                                    options.get("sheet", [0])[0], options.get("id", [None])[0], where))

    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number_of_line, line in enumerate(lines, 1):
        where = "%s:%d" % (path, number_of_line)
        tokens = line.split("#", 1)[0].split()
        if not tokens:
            continue
        word, rest = tokens[0], tokens[1:]
        if word == "sheet":
            if len(rest) != 1:
                raise Refused("%s: sheet takes one image name" % where)
            name = rest[0]
            image = os.path.join(folder, name)
            written = name if name.startswith("Sprites/") else "./" + name
            sprite.sheets.append((written, image))
        elif word == "grid":
            if len(rest) != 2:
                raise Refused("%s: grid takes a width and a height" % where)
            grid = (number(rest[0], where), number(rest[1], where))
            if grid[0] <= 0 or grid[1] <= 0:
                raise Refused("%s: a grid cell needs a size above 0" % where)
        elif word == "pivot":
            if len(rest) != 2:
                raise Refused("%s: pivot takes x and y" % where)
            pivot = (number(rest[0], where), number(rest[1], where))
        elif word == "duration":
            if len(rest) != 1:
                raise Refused("%s: duration takes one number" % where)
            duration = number(rest[0], where)
        elif word == "hitbox":
            if len(rest) != 5:
                raise Refused("%s: hitbox takes a name and left, top, right, bottom" % where)
            if current is not None:
                raise Refused("%s: hitboxes are declared before the first animation" % where)
            if rest[0] in defaults:
                raise Refused("%s: hitbox %r is declared twice" % (where, rest[0]))
            defaults[rest[0]] = tuple(number(v, where) for v in rest[1:])
            sprite.hitboxes.append(rest[0])
        elif word == "animation":
            if not rest:
                raise Refused("%s: animation needs a name" % where)
            options = read_options(rest[1:], where, {"speed": 1, "loop": 1, "rotation": 1})
            current = Animation(rest[0], options.get("speed", [1])[0], options.get("loop", [0])[0],
                                rotation_style(options.get("rotation", "0"), where), where)
            sprite.animations.append(current)
        elif word in ("frame", "frames"):
            if current is None:
                raise Refused("%s: a frame belongs to an animation: put an \"animation NAME\" line before it"
                              % where)
            if word == "frame" and rest[:1] == ["rect"]:
                if len(rest) < 5:
                    raise Refused("%s: frame rect takes x, y, width and height" % where)
                x, y, w, h = (number(v, where) for v in rest[1:5])
                add_frame(x, y, w, h, read_options(rest[5:], where, frame_options), where)
                continue
            if grid is None:
                raise Refused("%s: a frame by grid cell needs a \"grid WIDTH HEIGHT\" line before it" % where)
            if len(rest) < 2:
                raise Refused("%s: %s takes a column and a row" % (where, word))
            options = read_options(rest[2:], where, frame_options)
            if word == "frames":
                first, _, last = rest[0].partition("-")
                columns = range(number(first, where), number(last or first, where) + 1)
            else:
                columns = [number(rest[0], where)]
            row = number(rest[1], where)
            for column in columns:
                add_frame(column * grid[0], row * grid[1], grid[0], grid[1], options, where)
        else:
            raise Refused("%s: unknown line %r (expected sheet, grid, pivot, duration, hitbox, animation, frame "
                          "or frames)" % (where, word))
    if not sprite.sheets:
        raise Refused("%s: no \"sheet\" line: a sprite needs a sheet image" % path)
    return sprite


# --- sprite editors' JSON -------------------------------------------------

def read_editor_json(path, pivot_option, hitbox_option):
    try:
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
    except ValueError as e:
        raise Refused("%s is not JSON: %s" % (path, e))
    if not isinstance(document, dict) or "frames" not in document:
        raise Refused("%s holds no \"frames\": it is not a sprite sheet's JSON" % path)
    frames = document["frames"]
    if isinstance(frames, dict):
        frames = list(frames.values())
    meta = document.get("meta", {})
    image = meta.get("image")
    if not image:
        raise Refused("%s names no sheet image (meta.image)" % path)
    sprite = Sprite()
    folder = os.path.dirname(os.path.abspath(path))
    written = image if image.startswith("Sprites/") else "./" + os.path.basename(image)
    sprite.sheets.append((written, os.path.join(folder, image)))
    boxes = {}
    if hitbox_option:
        sprite.hitboxes.append("Hitbox")
        boxes["Hitbox"] = hitbox_option

    made = []
    for i, entry in enumerate(frames):
        where = "%s: frame %d" % (path, i)
        try:
            rect = entry["frame"]
            x, y, w, h = (int(rect[k]) for k in ("x", "y", "w", "h"))
        except (KeyError, TypeError, ValueError):
            raise Refused("%s has no \"frame\" rectangle {x, y, w, h}" % where)
        if entry.get("rotated"):
            raise Refused("%s is stored rotated; export the sheet without rotation" % where)
        source = entry.get("sourceSize", {"w": w, "h": h})
        trim = entry.get("spriteSourceSize", {"x": 0, "y": 0})
        px, py = pivot_option if pivot_option else (int(source["w"]) // 2, int(source["h"]))
        # A trimmed frame keeps its place in the untrimmed one.
        frame_pivot = (px - int(trim["x"]), py - int(trim["y"]))
        steps = math.ceil(float(entry.get("duration", 100)) / FRAME_MILLISECONDS - 1e-9)
        made.append(Frame(x, y, w, h, frame_pivot, steps, dict(boxes), where=where))

    tags = meta.get("frameTags") or []
    if not tags:
        tags = [{"name": os.path.splitext(os.path.basename(image))[0], "from": 0, "to": len(made) - 1}]
    for tag in tags:
        name = tag.get("name", "")
        first, last = int(tag.get("from", 0)), int(tag.get("to", -1))
        if not (0 <= first <= last < len(made)):
            raise Refused("%s: tag %r runs from frame %d to %d of %d" % (path, name, first, last, len(made)))
        order = list(range(first, last + 1))
        direction = tag.get("direction", "forward")
        if direction == "reverse":
            order.reverse()
        elif direction == "pingpong":
            order += order[-2:0:-1]
        animation = Animation(name, where="%s: tag %r" % (path, name))
        animation.frames = [made[i] for i in order]
        sprite.animations.append(animation)
    return sprite


# --- checking and writing -------------------------------------------------

def sheet_sizes(sprite):
    try:
        from PIL import Image
    except ImportError:
        raise Refused("reading the sheet images needs Pillow (Debian's python3-pil)")
    sizes = []
    for written, image in sprite.sheets:
        try:
            with Image.open(image) as picture:
                sizes.append(picture.size)
        except OSError as e:
            raise Refused("sheet %s does not open: %s" % (image, e))
    return sizes


def fits(value, low, high, what, where):
    if not low <= value <= high:
        raise Refused("%s: %s %d is outside %d to %d, what the file holds" % (where, what, value, low, high))


def text(value, what, where):
    raw = value.encode("utf-8")
    if len(raw) > 254:
        raise Refused("%s: %s is %d bytes long; the file holds at most 254" % (where, what, len(raw)))
    if b"\0" in raw:
        raise Refused("%s: %s holds a zero byte" % (where, what))
    return bytes([len(raw) + 1]) + raw + b"\0"


def check(sprite, sizes):
    fits(len(sprite.sheets), 1, 255, "the sheet count", "the sprite")
    fits(len(sprite.hitboxes), 0, 255, "the hitbox count", "the sprite")
    fits(len(sprite.animations), 1, 65535, "the animation count", "the sprite")
    for animation in sprite.animations:
        where = animation.where
        if not animation.frames:
            raise Refused("%s: animation %r has no frames" % (where, animation.name))
        fits(len(animation.frames), 1, 65535, "the frame count", where)
        fits(animation.speed, 0, 65535, "the speed", where)
        fits(animation.loop, 0, 255, "the loop frame", where)
        if animation.loop >= len(animation.frames):
            # A sprite font keeps its line height there; an animation would
            # loop to a frame it does not have.
            print("sprite.py: warning: %s: the loop frame %d of %r is past its last frame, %d"
                  % (where, animation.loop, animation.name, len(animation.frames) - 1), file=sys.stderr)
        for frame in animation.frames:
            where = frame.where
            fits(frame.sheet, 0, len(sprite.sheets) - 1, "the sheet number", where)
            sheet_w, sheet_h = sizes[frame.sheet]
            if frame.width < 0 or frame.height < 0:
                raise Refused("%s: a frame of %d x %d pixels has no size" % (where, frame.width, frame.height))
            if frame.x < 0 or frame.y < 0 or frame.x + frame.width > sheet_w or frame.y + frame.height > sheet_h:
                raise Refused("%s: the rectangle %d,%d %dx%d lies outside the sheet (%d x %d)"
                              % (where, frame.x, frame.y, frame.width, frame.height, sheet_w, sheet_h))
            fits(frame.duration, -32768, 32767, "the duration", where)
            for value in (-frame.pivot[0], -frame.pivot[1]):
                fits(value, -32768, 32767, "the pivot", where)
            for box in frame.boxes.values():
                for edge in box:
                    fits(edge, -32768, 32767, "a hitbox edge", where)


def sprite_bytes(sprite):
    frames = sum(len(a.frames) for a in sprite.animations)
    out = MAGIC + struct.pack("<I", frames) + bytes([len(sprite.sheets)])
    for written, _ in sprite.sheets:
        out += text(written, "the sheet name %r" % written, "the sprite")
    out += bytes([len(sprite.hitboxes)])
    for name in sprite.hitboxes:
        out += text(name, "the hitbox name %r" % name, "the sprite")
    out += struct.pack("<H", len(sprite.animations))
    running = 0
    for animation in sprite.animations:
        out += text(animation.name, "the animation name %r" % animation.name, animation.where)
        out += struct.pack("<HHBB", len(animation.frames), animation.speed, animation.loop, animation.rotation)
        for frame in animation.frames:
            frame_id = running if frame.id is None else frame.id
            fits(frame_id, 0, 65535, "the ID", frame.where)
            out += struct.pack("<BhHHHHHhh", frame.sheet, frame.duration, frame_id, frame.x, frame.y,
                               frame.width, frame.height, -frame.pivot[0], -frame.pivot[1])
            for name in sprite.hitboxes:
                out += struct.pack("<hhhh", *frame.boxes.get(name, (0, 0, 0, 0)))
            running += 1
    return out


# --- showing a file -------------------------------------------------------

def show(path):
    with open(path, "rb") as f:
        data = f.read()
    at = [0]

    def take(fmt):
        size = struct.calcsize(fmt)
        if at[0] + size > len(data):
            raise Refused("%s ends at byte %d, before the data it announces" % (path, len(data)))
        values = struct.unpack_from(fmt, data, at[0])
        at[0] += size
        return values

    def name():
        (length,) = take("<B")
        (raw,) = take("<%ds" % length)
        return raw.split(b"\0")[0].decode("utf-8", "replace")

    if data[:4] != MAGIC:
        raise Refused("%s is not a sprite file: it does not start with \"SPR\" and a zero byte" % path)
    at[0] = 4
    (total,) = take("<I")
    sheets = [name() for _ in range(take("<B")[0])]
    boxes = [name() for _ in range(take("<B")[0])]
    print("%s: %d frames, sheets %s, hitboxes %s" % (path, total, sheets, boxes))
    for _ in range(take("<H")[0]):
        title = name()
        count, speed, loop, rotation = take("<HHBB")
        print("animation %r: %d frames, speed %d, loop %d, rotation style %d" % (title, count, speed, loop, rotation))
        for i in range(count):
            sheet, duration, frame_id, x, y, w, h, ox, oy = take("<BhHHHHHhh")
            hit = [take("<hhhh") for _ in boxes]
            print("  frame %d: sheet %d rect %d,%d %dx%d pivot %d,%d duration %d id %d%s"
                  % (i, sheet, x, y, w, h, -ox, -oy, duration, frame_id,
                     "".join(" %s %s" % (b, list(v)) for b, v in zip(boxes, hit))))


def make(parser, args):
    if args.input.lower().endswith(".json"):
        pivot = whole_numbers(args.pivot) if args.pivot else None
        hitbox = whole_numbers(args.hitbox) if args.hitbox else None
        if (args.pivot and len(pivot) != 2) or (args.hitbox and len(hitbox) != 4):
            parser.error("--pivot takes X,Y and --hitbox L,T,R,B, whole numbers")
        sprite = read_editor_json(args.input, pivot, hitbox)
    else:
        sprite = read_description(args.input, args.sheets)
    check(sprite, sheet_sizes(sprite))
    return sprite_bytes(sprite), "%d animations, %d frames" % (len(sprite.animations),
                                                                sum(len(a.frames) for a in sprite.animations))


def main():
    parser = file_tool_parser(__doc__, "a description file, a sprite editor's .json, or with --show a sprite file",
                              "the sprite file to write", "print what a sprite file holds")
    parser.add_argument("--sheets", metavar="FOLDER", help="where a description's sheet images are (beside it)")
    parser.add_argument("--pivot", help="JSON only: the pivot X,Y of every frame (the middle of its bottom edge)")
    parser.add_argument("--hitbox", help="JSON only: a hitbox L,T,R,B from the pivot for every frame")
    run_file_tool(parser, "sprite.py", "sprite file", show, lambda args: make(parser, args))


if __name__ == "__main__":
    main()
