"""The parts of the little walking figures that the demo's and the example
games' art scripts draw with Pillow: a leg swung at the hip, and the sheet
that holds a figure's poses.
"""
from PIL import Image


def leg(draw, hip, foot, x, swing, colour, shoe, shoe_height=1):
    """A two-pixel leg from the hip row down to the foot row, its lower end
    swung forward (right) by swing pixels, on a three-pixel shoe."""
    for row in range(hip, foot):
        shift = round(swing * (row - hip) / max(1, foot - 1 - hip))
        draw.rectangle([x + shift, row, x + shift + 1, row], fill=colour)
    shift = round(swing)
    draw.rectangle([x + shift, foot, x + shift + 2, foot + shoe_height - 1], fill=shoe)


def pose_sheet(walk, idle, blink, jump):
    """A sheet of 4 x 2 frames of the poses' size: the four walking poses on
    the top row, then the idle, blinking and jumping ones."""
    width, height = walk[0].size
    sheet = Image.new("RGBA", (4 * width, 2 * height), (0, 0, 0, 0))
    for i, pose in enumerate(walk):
        sheet.paste(pose, (i * width, 0))
    for i, pose in enumerate((idle, blink, jump)):
        sheet.paste(pose, (i * width, height))
    return sheet
