#!/usr/bin/python3
"""Makes a tile collision file (the engine's "TCOL" format) for a tileset.

    python3 tools/tile-collision.py Tiles.tsx -o Scenes/Level1/TileConfig.bin
    python3 tools/tile-collision.py Level1.tmx -o Scenes/Level1/TileConfig.bin
    python3 tools/tile-collision.py Tileset.png --tile-size 16 -o Scenes/TileConfig.bin
    python3 tools/tile-collision.py --show Scenes/TileConfig.bin

The input is a Tiled tileset (.tsx), a Tiled map (.tmx: its first tileset,
embedded or external, the one the engine reads collision for) or a tileset
image of tiles in rows (--tile-size, --columns, as the engine's own scenes
use "Tileset.png"). Each tile gets one record, in the tileset's order: record
k is the shape of the tileset's tile k.

Where a tile's shape comes from:
  - the collision shapes drawn for it in Tiled's tile collision editor
    (rectangles, polygons and ellipses, rotated or not, from templates too;
    points and polylines enclose nothing);
  - else, when no tile of the tileset has shapes (or with --pixels), the
    tile's opaque pixels (alpha of 128 or more).
A tile without either has no collision. A Tiled tile property "angle" (int,
256 units a turn) sets the surface angle instead of the one worked out.

A shape is sampled at the centres of a 16 x 16 grid over the tile (tile
collision works on 16 x 16 masks; a larger tile is sampled, and the engine
lays collision out in 16-pixel cells). A record is a floor, solid from its
surface in each column down to the tile's bottom (most shapes), or a ceiling,
solid from the tile's top down to its underside (shapes that hang from the
top edge): holes inside a column are filled. The surface angle is the slope
of a line fitted to the surface: 0 flat, 256 units a full turn, clockwise
with y down, so a floor that rises to the right has an angle above 192
(0xE0 for 45 degrees) and one that falls to the right below 64 (0x20).

File layout, little-endian: "TCOL", u32 record count, the mask size (16),
three zero bytes, a zero u32, then per record a ceiling flag, the angle,
a has-collision flag and 16 heights (per column: a floor's first solid row
from the top, a ceiling's first solid row from the bottom, 16 for none).
Exit status: 0 when written, 1 for a refused input, 2 for a wrong command line.
"""

import math
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

from zavel_tools import Refused, file_tool_parser, run_file_tool, whole_numbers

MAGIC = b"TCOL"
MASK = 16
NONE = 16
OPAQUE = 128


# --- shapes ---------------------------------------------------------------

def number(element, name, default=0.0):
    text = element.get(name)
    if text is None:
        return default
    try:
        return float(text)
    except ValueError:
        raise Refused("attribute %s=%r is not a number" % (name, text))


def rotated(points, origin, degrees):
    """Tiled rotates an object clockwise (y down) round its x, y."""
    if not degrees:
        return points
    turn = math.radians(degrees)
    c, s = math.cos(turn), math.sin(turn)
    ox, oy = origin
    return [(ox + (x - ox) * c - (y - oy) * s, oy + (x - ox) * s + (y - oy) * c) for x, y in points]


def inside_polygon(points, x, y):
    hit = False
    for i in range(len(points)):
        x1, y1 = points[i]
        x2, y2 = points[i - 1]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


class Shape:
    """One collision object of a tile: a polygon, or an ellipse."""

    def __init__(self, polygon=None, ellipse=None):
        self.polygon = polygon
        self.ellipse = ellipse  # centre x, y, radii, rotation, origin

    def covers(self, x, y):
        if self.polygon:
            return inside_polygon(self.polygon, x, y)
        cx, cy, rx, ry, degrees, origin = self.ellipse
        if rx <= 0 or ry <= 0:
            return False
        # Undo the rotation on the point instead.
        (x, y), = rotated([(x, y)], origin, -degrees)
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def merged_object(element, folder):
    """The object's attributes and children over those of its template."""
    template = element.get("template")
    if not template:
        return element
    path = os.path.join(folder, template)
    try:
        base = ElementTree.parse(path).getroot().find("object")
    except (OSError, ElementTree.ParseError) as e:
        raise Refused("template %s does not read: %s" % (path, e))
    if base is None:
        raise Refused("template %s holds no object" % path)
    merged = ElementTree.Element("object", dict(base.attrib))
    merged.attrib.update(element.attrib)
    children = list(element) or list(base)
    merged.extend(children)
    return merged


def read_shapes(objectgroup, folder, where):
    shapes = []
    for element in objectgroup.findall("object"):
        obj = merged_object(element, folder)
        x, y = number(obj, "x"), number(obj, "y")
        degrees = number(obj, "rotation")
        kinds = {child.tag for child in obj}
        if "point" in kinds or "polyline" in kinds or "text" in kinds:
            continue
        polygon = obj.find("polygon")
        if polygon is not None:
            points = []
            for pair in polygon.get("points", "").split():
                try:
                    px, py = (float(v) for v in pair.split(","))
                except ValueError:
                    raise Refused("%s: polygon point %r is not X,Y" % (where, pair))
                points.append((x + px, y + py))
            if len(points) >= 3:
                shapes.append(Shape(polygon=rotated(points, (x, y), degrees)))
            continue
        w, h = number(obj, "width"), number(obj, "height")
        if "ellipse" in kinds:
            shapes.append(Shape(ellipse=(x + w / 2, y + h / 2, w / 2, h / 2, degrees, (x, y))))
        elif w > 0 and h > 0:
            corners = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
            shapes.append(Shape(polygon=rotated(corners, (x, y), degrees)))
    return shapes


# Where a pixel is sampled: its centre, nudged down and right, so that a
# centre on a shape's edge (a 45-degree slope from corner to corner runs
# through every centre of its diagonal) counts as solid, as the pixel
# drawn under that edge is.
SAMPLE_X, SAMPLE_Y = 0.51, 0.52


def shape_mask(shapes, width, height):
    mask = []
    for row in range(MASK):
        py = (row + SAMPLE_Y) * height / MASK
        mask.append([any(s.covers((column + SAMPLE_X) * width / MASK, py) for s in shapes)
                     for column in range(MASK)])
    return mask


def pixel_mask(image, left, top, width, height):
    pixels = image.load()
    mask = []
    for row in range(MASK):
        py = top + int((row + 0.5) * height / MASK)
        mask.append([pixels[left + int((column + 0.5) * width / MASK), py][3] >= OPAQUE for column in range(MASK)])
    return mask


# --- records --------------------------------------------------------------

def fitted_slope(points):
    """Least-squares slope dy/dx of (x, y) points; 0 for fewer than two."""
    if len(points) < 2:
        return 0.0
    n = len(points)
    mx = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    spread = sum((p[0] - mx) ** 2 for p in points)
    return sum((p[0] - mx) * (p[1] - my) for p in points) / spread if spread else 0.0


def angle_of(dx, dy):
    return int(round(math.atan2(dy, dx) * 128.0 / math.pi)) & 255


def record(mask, angle=None):
    """(ceiling, angle, has_collision, heights) of a 16 x 16 solid mask."""
    tops, bottoms = [], []
    for column in range(MASK):
        rows = [row for row in range(MASK) if mask[row][column]]
        tops.append(rows[0] if rows else None)
        bottoms.append(rows[-1] if rows else None)
    solid = [c for c in range(MASK) if tops[c] is not None]
    if not solid:
        return 0, 0, 0, [NONE] * MASK
    on_floor = sum(1 for c in solid if bottoms[c] == MASK - 1)
    from_top = sum(1 for c in solid if tops[c] == 0)
    ceiling = from_top > on_floor
    if ceiling:
        heights = [MASK - 1 - bottoms[c] if bottoms[c] is not None else NONE for c in range(MASK)]
        # The underside, walked right to left, as the engine's roof angles run.
        slope = fitted_slope([(c + 0.5, bottoms[c]) for c in solid])
        worked = angle_of(-1.0, -slope)
    else:
        heights = [tops[c] if tops[c] is not None else NONE for c in range(MASK)]
        slope = fitted_slope([(c + 0.5, tops[c]) for c in solid])
        worked = angle_of(1.0, slope)
    if angle is None:
        angle = worked
    # 255 reads as "upright sides, flat top"; so close to flat it is one.
    if angle == 255:
        angle = 0
    return (1 if ceiling else 0), angle, 1, heights


def file_bytes(records):
    out = MAGIC + struct.pack("<I", len(records)) + bytes([MASK, 0, 0, 0]) + struct.pack("<I", 0)
    for ceiling, angle, solid, heights in records:
        out += bytes([ceiling, angle, solid]) + bytes(heights)
    return out


# --- inputs ---------------------------------------------------------------

def open_image(path):
    try:
        from PIL import Image
    except ImportError:
        raise Refused("reading tile images needs Pillow (Debian's python3-pil)")
    try:
        return Image.open(path).convert("RGBA")
    except OSError as e:
        raise Refused("image %s does not open: %s" % (path, e))


def integer_attribute(element, name, where, default=None):
    text = element.get(name)
    if text is None:
        if default is None:
            raise Refused("%s has no %s" % (where, name))
        return default
    try:
        return int(text)
    except ValueError:
        raise Refused("%s: %s=%r is not a whole number" % (where, name, text))


def tileset_records(tileset, folder, where, force_pixels):
    tile_w = integer_attribute(tileset, "tilewidth", where)
    tile_h = integer_attribute(tileset, "tileheight", where)
    count = integer_attribute(tileset, "tilecount", where)
    columns = integer_attribute(tileset, "columns", where)
    spacing = integer_attribute(tileset, "spacing", where, 0)
    margin = integer_attribute(tileset, "margin", where, 0)
    if tile_w <= 0 or tile_h <= 0 or count <= 0 or columns <= 0:
        raise Refused("%s: tiles of %d x %d, %d tiles in %d columns: nothing to describe"
                      % (where, tile_w, tile_h, count, columns))
    image_element = tileset.find("image")
    if image_element is None:
        raise Refused("%s is a collection of images: the engine reads tilesets made from one image" % where)
    warn_size(tile_w, tile_h, where)

    shapes, angles = {}, {}
    for tile in tileset.findall("tile"):
        index = integer_attribute(tile, "id", where)
        group = tile.find("objectgroup")
        if group is not None:
            shapes[index] = read_shapes(group, folder, "%s, tile %d" % (where, index))
        for prop in tile.iter("property"):
            if prop.get("name") == "angle":
                try:
                    angles[index] = int(prop.get("value", "")) & 255
                except ValueError:
                    raise Refused("%s, tile %d: the angle property is not a whole number" % (where, index))
    use_pixels = force_pixels or not shapes
    image = open_image(os.path.join(folder, image_element.get("source", ""))) if use_pixels else None
    if image is not None:
        rows = (count + columns - 1) // columns
        need_w = margin * 2 + columns * tile_w + (columns - 1) * spacing
        need_h = margin * 2 + rows * tile_h + (rows - 1) * spacing
        if image.size[0] < need_w - margin or image.size[1] < need_h - margin:
            raise Refused("%s: the image is %d x %d, too small for %d tiles in %d columns"
                          % (where, image.size[0], image.size[1], count, columns))

    records = []
    for index in range(count):
        if index in shapes:
            mask = shape_mask(shapes[index], tile_w, tile_h)
        elif image is not None:
            left = margin + (index % columns) * (tile_w + spacing)
            top = margin + (index // columns) * (tile_h + spacing)
            mask = pixel_mask(image, left, top, tile_w, tile_h)
        else:
            mask = [[False] * MASK for _ in range(MASK)]
        records.append(record(mask, angles.get(index)))
    return records


def warn_size(width, height, where):
    if (width, height) != (MASK, MASK):
        print("tile-collision.py: warning: %s has %d x %d tiles; tile collision is laid out in 16-pixel cells, "
              "so it lines up with 16 x 16 tiles only" % (where, width, height), file=sys.stderr)


def parse_xml(path):
    try:
        return ElementTree.parse(path).getroot()
    except ElementTree.ParseError as e:
        raise Refused("%s is not well-formed XML: %s" % (path, e))


def records_from_tiled(path, force_pixels):
    root = parse_xml(path)
    folder = os.path.dirname(os.path.abspath(path))
    if root.tag == "map":
        tileset = root.find("tileset")
        if tileset is None:
            raise Refused("%s has no tileset" % path)
        source = tileset.get("source")
        if source:
            path = os.path.join(folder, source)
            folder = os.path.dirname(os.path.abspath(path))
            tileset = parse_xml(path)
    elif root.tag == "tileset":
        tileset = root
    else:
        raise Refused("%s is neither a Tiled map nor a tileset (its first element is <%s>)" % (path, root.tag))
    if tileset.tag != "tileset":
        raise Refused("%s is not a Tiled tileset" % path)
    return tileset_records(tileset, folder, path, force_pixels)


def records_from_image(path, tile_size, columns):
    image = open_image(path)
    tile_w, tile_h = tile_size
    if image.size[0] < tile_w or image.size[1] < tile_h:
        raise Refused("%s (%d x %d) is smaller than one tile" % (path, image.size[0], image.size[1]))
    warn_size(tile_w, tile_h, path)
    across = columns or image.size[0] // tile_w
    down = image.size[1] // tile_h
    return [record(pixel_mask(image, (k % across) * tile_w, (k // across) * tile_h, tile_w, tile_h))
            for k in range(across * down)]


def show(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != MAGIC or len(data) < 16:
        raise Refused("%s is not a tile collision file: it does not start with \"TCOL\" and its header" % path)
    count, size = struct.unpack_from("<IB", data, 4)
    if len(data) < 16 + count * (3 + size):
        raise Refused("%s is cut short: %d records of %d bytes do not fit" % (path, count, 3 + size))
    for k in range(count):
        at = 16 + k * (3 + size)
        ceiling, angle, solid = data[at:at + 3]
        heights = list(data[at + 3:at + 3 + size])
        kind = "none" if not solid else "ceiling" if ceiling else "floor"
        print("tile %d: %s, angle %d (0x%02X), heights %s" % (k, kind, angle, angle, " ".join(map(str, heights))))


def make(parser, args):
    if args.input.lower().endswith((".tsx", ".tmx", ".xml")):
        records = records_from_tiled(args.input, args.pixels)
    else:
        size = whole_numbers(args.tile_size)
        if len(size) == 1:
            size = size * 2
        if len(size) != 2 or min(size) <= 0:
            parser.error("--tile-size takes W or W,H, whole numbers above 0")
        records = records_from_image(args.input, size, args.columns)
    solid = sum(1 for r in records if r[2])
    return file_bytes(records), "%d tiles, %d with collision" % (len(records), solid)


def main():
    parser = file_tool_parser(__doc__, "a Tiled tileset (.tsx) or map (.tmx), a tileset image, or with --show a file",
                              "the tile collision file to write", "print what a tile collision file holds")
    parser.add_argument("--pixels", action="store_true",
                        help="tiles without drawn shapes take their opaque pixels even when others have shapes")
    parser.add_argument("--tile-size", default="16", help="for an image: W or W,H (16)")
    parser.add_argument("--columns", type=int, help="for an image: tiles per row (as many as fit)")
    run_file_tool(parser, "tile-collision.py", "tile collision file", show, lambda args: make(parser, args))


if __name__ == "__main__":
    main()
