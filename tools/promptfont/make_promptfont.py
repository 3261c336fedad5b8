#!/usr/bin/env python3
"""Builds the button-glyph face "promptfont" that the UI's prompts and binding buttons draw.

Every character the input texts produce for a controller button, a controller axis or a
keyboard key maps to one icon: a round face button with its letter, a key cap with its label,
a d-pad with the pressed arm, a stick with the direction it is pushed, a trigger, a bumper.
The icons are drawn here from simple shapes; letters and labels reuse outlines of DejaVu Sans
Bold, whose licence allows derived faces under another name.

Usage: make_promptfont.py <DejaVuSans-Bold.ttf> <output.ttf>
"""

import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

UNITS_PER_EM = 2048
ASCENT = 1901
DESCENT = 483
ICON_BOTTOM = -160   # icons sit a little below the baseline, like the text around them
ICON_HEIGHT = 1560
ICON_MID_Y = ICON_BOTTOM + ICON_HEIGHT / 2
SIDE_BEARING = 80
STROKE = 120


class Letters:
    """Outlines of DejaVu Sans Bold, placed and scaled inside an icon."""

    def __init__(self, path):
        self.font = TTFont(path)
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.cap_height = 1493  # DejaVu's capital height

    def _recorded(self, char):
        name = self.cmap[ord(char)]
        pen = DecomposingRecordingPen(self.glyphs)
        self.glyphs[name].draw(pen)
        return pen, self.glyphs[name].width

    def width(self, text, size):
        scale = size / self.cap_height
        return sum(self._recorded(c)[1] for c in text) * scale

    def draw(self, pen, text, cx, cy, size, hole):
        """Draws text with capitals `size` units high, centred on (cx, cy). A hole runs its
        contours the other way, so that it cuts the text out of a filled shape below it."""
        scale = size / self.cap_height
        records = [self._recorded(c) for c in text]
        bounds = BoundsPen(self.glyphs)
        x = 0
        for record, advance in records:
            record.replay(TransformPen(bounds, (1, 0, 0, 1, x, 0)))
            x += advance
        if bounds.bounds is None:
            return
        x0, y0, x1, y1 = bounds.bounds
        # Centre the ink across, and the capital height upright, so that labels line up.
        dx = cx - (x0 + x1) / 2 * scale
        dy = cy - self.cap_height / 2 * scale
        target = ReverseContourPen(pen) if hole else pen
        x = 0
        for record, advance in records:
            record.replay(TransformPen(target, (scale, 0, 0, scale, dx + x * scale, dy)))
            x += advance


def circle(pen, cx, cy, r, hole=False):
    """A circle of eight quadratic arcs; clockwise (filled) unless it is a hole."""
    steps = 8
    sign = 1 if hole else -1
    control = r / math.cos(math.pi / steps)
    points = []
    for i in range(steps):
        a = sign * 2 * math.pi * i / steps + math.pi / 2
        m = a + sign * math.pi / steps
        points.append(((cx + r * math.cos(a), cy + r * math.sin(a)), (cx + control * math.cos(m), cy + control * math.sin(m))))
    pen.moveTo(rounded(points[0][0]))
    for i in range(steps):
        pen.qCurveTo(rounded(points[i][1]), rounded(points[(i + 1) % steps][0]))
    pen.closePath()


def ring(pen, cx, cy, r, stroke=STROKE):
    circle(pen, cx, cy, r)
    circle(pen, cx, cy, r - stroke, hole=True)


def rounded(point):
    return (round(point[0]), round(point[1]))


def round_rect(pen, x0, y0, x1, y1, r, hole=False, top_r=None):
    """A rectangle with rounded corners (the top two of radius top_r when given)."""
    t = r if top_r is None else top_r
    # Clockwise from the bottom-left corner's upper end.
    path = [
        ("line", (x0, y0 + r)), ("line", (x0, y1 - t)), ("curve", (x0, y1), (x0 + t, y1)),
        ("line", (x1 - t, y1)), ("curve", (x1, y1), (x1, y1 - t)),
        ("line", (x1, y0 + r)), ("curve", (x1, y0), (x1 - r, y0)),
        ("line", (x0 + r, y0)), ("curve", (x0, y0), (x0, y0 + r)),
    ]
    target = ReverseContourPen(pen) if hole else pen
    target.moveTo(rounded(path[0][1]))
    for step in path[1:]:
        if step[0] == "line":
            if rounded(step[1]) != rounded(path[0][1]):
                target.lineTo(rounded(step[1]))
        else:
            target.qCurveTo(rounded(step[1]), rounded(step[2]))
    target.closePath()


def frame_rect(pen, x0, y0, x1, y1, r, stroke=STROKE, top_r=None):
    round_rect(pen, x0, y0, x1, y1, r, top_r=top_r)
    inner_top = None if top_r is None else max(top_r - stroke, 1)
    round_rect(pen, x0 + stroke, y0 + stroke, x1 - stroke, y1 - stroke, max(r - stroke, 1), hole=True, top_r=inner_top)


def polygon(pen, points, hole=False):
    """A polygon given clockwise."""
    target = ReverseContourPen(pen) if hole else pen
    target.moveTo(rounded(points[0]))
    for p in points[1:]:
        target.lineTo(rounded(p))
    target.closePath()


def triangle(pen, cx, cy, size, direction, hole=False):
    """An arrow head pointing right, left, up or down, centred on (cx, cy)."""
    h = size / 2
    shapes = {
        "right": [(cx - h, cy + h), (cx + h, cy), (cx - h, cy - h)],
        "left": [(cx + h, cy - h), (cx - h, cy), (cx + h, cy + h)],
        "up": [(cx - h, cy - h), (cx, cy + h), (cx + h, cy - h)],
        "down": [(cx + h, cy + h), (cx, cy - h), (cx - h, cy + h)],
    }
    polygon(pen, shapes[direction], hole)


class Icon:
    def __init__(self, width=ICON_HEIGHT):
        self.width = width
        self.pen = TTGlyphPen(None)

    @property
    def cx(self):
        return SIDE_BEARING + self.width / 2

    @property
    def advance(self):
        return round(self.width + 2 * SIDE_BEARING)


def face_button(letters, label):
    icon = Icon()
    r = ICON_HEIGHT / 2
    circle(icon.pen, icon.cx, ICON_MID_Y, r)
    letters.draw(icon.pen, label, icon.cx, ICON_MID_Y, 820, hole=True)
    return icon


def symbol_button(kind):
    icon = Icon()
    cx, cy, r = icon.cx, ICON_MID_Y, ICON_HEIGHT / 2
    circle(icon.pen, cx, cy, r)
    if kind == "back":  # two windows, one behind (outlined) and one in front (solid)
        round_rect(icon.pen, cx - 60, cy - 40, cx + 400, cy + 380, 40, hole=True)
        round_rect(icon.pen, cx + 30, cy + 50, cx + 310, cy + 290, 20)
        round_rect(icon.pen, cx - 400, cy - 380, cx - 120, cy - 100 + 60, 40, hole=True)
    elif kind == "guide":  # a ring in the middle
        circle(icon.pen, cx, cy, 420, hole=True)
        circle(icon.pen, cx, cy, 260)
    elif kind == "start":  # three menu lines
        for dy in (-260, 0, 260):
            round_rect(icon.pen, cx - 380, cy + dy - 70, cx + 380, cy + dy + 70, 40, hole=True)
    elif kind == "misc":  # a capture square
        round_rect(icon.pen, cx - 320, cy - 320, cx + 320, cy + 320, 80, hole=True)
        circle(icon.pen, cx, cy, 180)
    return icon


def stick(letters, label, direction=None, pressed=False):
    icon = Icon()
    cx, cy = icon.cx, ICON_MID_Y
    ring(icon.pen, cx, cy, 560 if direction else ICON_HEIGHT / 2)
    letters.draw(icon.pen, label, cx, cy, 560, hole=False)
    if pressed:  # a press: a bar under the letter inside the stick
        round_rect(icon.pen, cx - 260, cy - 520, cx + 260, cy - 420, 40)
    if direction:
        offset = {"right": (1, 0), "left": (-1, 0), "up": (0, 1), "down": (0, -1)}[direction]
        triangle(icon.pen, cx + offset[0] * 680, cy + offset[1] * 680, 220, direction)
    return icon


def dpad(direction):
    icon = Icon()
    cx, cy, arm, half = icon.cx, ICON_MID_Y, ICON_HEIGHT / 2, 250
    cross = [
        (cx - half, cy + half), (cx - half, cy + arm), (cx + half, cy + arm), (cx + half, cy + half),
        (cx + arm, cy + half), (cx + arm, cy - half), (cx + half, cy - half), (cx + half, cy - arm),
        (cx - half, cy - arm), (cx - half, cy - half), (cx - arm, cy - half), (cx - arm, cy + half),
    ]
    inner_arm, inner_half = arm - 100, half - 100
    inner = [
        (cx - inner_half, cy + inner_half), (cx - inner_half, cy + inner_arm), (cx + inner_half, cy + inner_arm),
        (cx + inner_half, cy + inner_half), (cx + inner_arm, cy + inner_half), (cx + inner_arm, cy - inner_half),
        (cx + inner_half, cy - inner_half), (cx + inner_half, cy - inner_arm), (cx - inner_half, cy - inner_arm),
        (cx - inner_half, cy - inner_half), (cx - inner_arm, cy - inner_half), (cx - inner_arm, cy + inner_half),
    ]
    polygon(icon.pen, cross)
    polygon(icon.pen, inner, hole=True)
    # The pressed arm, filled.
    arms = {
        "up": (cx - inner_half, cy + inner_half, cx + inner_half, cy + inner_arm),
        "down": (cx - inner_half, cy - inner_arm, cx + inner_half, cy - inner_half),
        "left": (cx - inner_arm, cy - inner_half, cx - inner_half, cy + inner_half),
        "right": (cx + inner_half, cy - inner_half, cx + inner_arm, cy + inner_half),
    }
    x0, y0, x1, y1 = arms[direction]
    polygon(icon.pen, [(x0, y0), (x0, y1), (x1, y1), (x1, y0)])
    return icon


def bumper(letters, label):
    icon = Icon(width=1900)
    x0, x1 = SIDE_BEARING, SIDE_BEARING + icon.width
    round_rect(icon.pen, x0, ICON_MID_Y - 420, x1, ICON_MID_Y + 420, 200, top_r=400)
    letters.draw(icon.pen, label, icon.cx, ICON_MID_Y, 520, hole=True)
    return icon


def trigger(letters, label, released):
    """A trigger pulled (solid) or let go (outlined)."""
    icon = Icon(width=1300)
    x0, x1 = SIDE_BEARING, SIDE_BEARING + icon.width
    y0, y1 = ICON_BOTTOM, ICON_BOTTOM + ICON_HEIGHT
    if released:
        frame_rect(icon.pen, x0, y0, x1, y1, 160, top_r=600)
        letters.draw(icon.pen, label, icon.cx, ICON_MID_Y - 120, 480, hole=False)
        triangle(icon.pen, icon.cx, y1 - 330, 200, "up")
    else:
        round_rect(icon.pen, x0, y0, x1, y1, 160, top_r=600)
        letters.draw(icon.pen, label, icon.cx, ICON_MID_Y - 120, 480, hole=True)
        triangle(icon.pen, icon.cx, y1 - 330, 200, "down", hole=True)
    return icon


def paddle(letters, label):
    icon = Icon(width=1100)
    x0, x1 = SIDE_BEARING, SIDE_BEARING + icon.width
    round_rect(icon.pen, x0, ICON_BOTTOM, x1, ICON_BOTTOM + ICON_HEIGHT, 300)
    letters.draw(icon.pen, label, icon.cx, ICON_MID_Y, 480, hole=True)
    return icon


def touchpad():
    icon = Icon(width=2000)
    x0, x1 = SIDE_BEARING, SIDE_BEARING + icon.width
    frame_rect(icon.pen, x0, ICON_MID_Y - 560, x1, ICON_MID_Y + 560, 200)
    circle(icon.pen, icon.cx + 300, ICON_MID_Y + 80, 150)
    return icon


def key_cap(letters, label=None, arrow=None):
    """A key cap with its label; as wide as its label needs, at least square."""
    size = 760 if label is None or len(label) == 1 else 560
    width = ICON_HEIGHT if label is None else max(ICON_HEIGHT, letters.width(label, size) + 2 * STROKE + 260)
    icon = Icon(width=width)
    x0, x1 = SIDE_BEARING, SIDE_BEARING + icon.width
    frame_rect(icon.pen, x0, ICON_BOTTOM, x1, ICON_BOTTOM + ICON_HEIGHT, 220)
    if arrow:
        triangle(icon.pen, icon.cx, ICON_MID_Y, 640, arrow)
    else:
        letters.draw(icon.pen, label, icon.cx, ICON_MID_Y, size, hole=False)
    return icon


def build_icons(letters):
    """Code point to icon, for every character the input texts produce."""
    icons = {}
    for code, label in ((0x21A7, "A"), (0x21A6, "B"), (0x21A4, "X"), (0x21A5, "Y")):
        icons[code] = face_button(letters, label)
    icons[0x21FA] = symbol_button("back")
    icons[0x21F9] = symbol_button("guide")
    icons[0x21FB] = symbol_button("start")
    icons[0x21E5] = symbol_button("misc")
    icons[0x21BA] = stick(letters, "L", pressed=True)
    icons[0x21BB] = stick(letters, "R", pressed=True)
    icons[0x2198] = bumper(letters, "LB")
    icons[0x2199] = bumper(letters, "RB")
    for code, direction in ((0x219F, "up"), (0x21A1, "down"), (0x219E, "left"), (0x21A0, "right")):
        icons[code] = dpad(direction)
    for i in range(4):
        icons[0x2276 + i] = paddle(letters, "P%d" % (i + 1))
    icons[0x21E7] = touchpad()
    # Sticks pushed one way: SDL's positive Y is down.
    for code, label, direction in (
        (0x21C0, "L", "right"), (0x21BC, "L", "left"), (0x21C2, "L", "down"), (0x21BE, "L", "up"),
        (0x21C1, "R", "right"), (0x21BD, "R", "left"), (0x21C3, "R", "down"), (0x21BF, "R", "up"),
    ):
        icons[code] = stick(letters, label, direction)
    icons[0x2196] = trigger(letters, "LT", released=False)
    icons[0x21DC] = trigger(letters, "LT", released=True)
    icons[0x2197] = trigger(letters, "RT", released=False)
    icons[0x21DD] = trigger(letters, "RT", released=True)
    # Keyboard: letters, digits, function keys, arrows and the named keys.
    for i in range(26):
        icons[0xFF21 + i] = key_cap(letters, chr(ord("A") + i))
    for i in range(10):
        icons[0xFF10 + i] = key_cap(letters, str(i))
    for i in range(12):
        icons[0x2460 + i] = key_cap(letters, "F%d" % (i + 1))
    for code, direction in ((0x23F4, "left"), (0x23F5, "right"), (0x23F6, "up"), (0x23F7, "down")):
        icons[code] = key_cap(letters, arrow=direction)
    for code, label in (
        (0x2429, "Shift"), (0x242B, "Tab"), (0x242C, "Caps"), (0x242D, "Back"), (0x242E, "Enter"),
        (0x242F, "Esc"), (0x2430, "PrtSc"), (0x2431, "ScrLk"), (0x2432, "Pause"), (0x2433, "NumLk"),
        (0x2434, "Ins"), (0x2435, "Home"), (0x2436, "PgUp"), (0x2437, "Del"), (0x2438, "End"),
        (0x2439, "PgDn"), (0x243A, "Space"),
    ):
        icons[code] = key_cap(letters, label)
    return icons


def notdef():
    pen = TTGlyphPen(None)
    round_rect(pen, 100, 0, 1000, 1400, 1)
    round_rect(pen, 200, 100, 900, 1300, 1, hole=True)
    return pen.glyph(), 1100


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    letters = Letters(argv[1])
    icons = build_icons(letters)
    order = [".notdef"] + ["uni%04X" % code for code in sorted(icons)]
    glyphs, metrics = {}, {}
    glyphs[".notdef"], advance = notdef()
    metrics[".notdef"] = (advance, 100)
    for code in sorted(icons):
        name = "uni%04X" % code
        glyphs[name] = icons[code].pen.glyph()
        metrics[name] = (icons[code].advance, SIDE_BEARING)

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({code: "uni%04X" % code for code in icons})
    builder.setupGlyf(glyphs)
    # The left side bearings are recomputed from the outlines by the hmtx/glyf compile.
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    builder.setupNameTable({
        "familyName": "promptfont",
        "styleName": "Regular",
        "uniqueFontIdentifier": "vexo promptfont",
        "fullName": "promptfont",
        "psName": "promptfont-Regular",
        "version": "Version 1.0",
        "copyright": "Button and key icons made for vexo; letter outlines derived from DejaVu Sans Bold "
                     "(Bitstream Vera licence: this face is neither Bitstream Vera nor DejaVu).",
    })
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, usWinAscent=ASCENT, usWinDescent=DESCENT,
                     usWeightClass=400)
    builder.setupPost()
    # The same bytes on every build: a fixed date (2024-01-01, in seconds since 1904).
    builder.font["head"].created = builder.font["head"].modified = 3786825600
    builder.save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
