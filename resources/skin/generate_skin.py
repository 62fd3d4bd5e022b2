#!/usr/bin/python3
"""Draws every picture of Virelo's skin and writes manifest.json and README.md.

Usage: generate_skin.py [OUTPUT_FOLDER]   (default: the folder of this script)

The look: a warm brushed-aluminium body, graphite buttons with amber symbols,
a pale olive liquid-crystal song display in a graphite bezel, amber as the one
accent colour. Pure red (255, 0, 0) is transparent; every picture that has
transparent parts blends its edges with the colour that lies behind it on
screen, so no edge turns pinkish when red is cut out.
"""
import json
import math
import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean when the test runs the generator

from PIL import Image, ImageDraw, ImageFilter

from skin_draw import (RED, S, Canvas, arc, blur, box, brushed, ellipse, grow, intersect,
                       lines, minus, mix, new_mask, offset, polygon, rect, rrect, scaled, shade,
                       strip, text_mask, union, vgrad)

# ---------------------------------------------------------------- palette

BODY = (0xD3, 0xCE, 0xC5)          # brushed warm aluminium (window background)
BODY_TOP = (0xE2, 0xDE, 0xD6)
BODY_BOTTOM = (0xC2, 0xBC, 0xB2)
OUTLINE = (0x4A, 0x45, 0x40)       # dark rim around shaped parts
BEZEL_LIGHT = (0xF6, 0xF3, 0xEE)
BEZEL_DARK = (0x94, 0x8E, 0x86)
GRAPHITE_TOP = (0x50, 0x4B, 0x46)
GRAPHITE_BOTTOM = (0x24, 0x21, 0x1F)
AMBER = (0xF0, 0x9A, 0x22)
AMBER_HOT = (0xFF, 0xC4, 0x5C)
AMBER_PRESSED = (0xC4, 0x78, 0x16)
AMBER_DIM = (0x6E, 0x52, 0x30)
GLYPH_OFF = (0xC8, 0xC2, 0xB8)     # a symbol that is not switched on
GLYPH_DISABLED = (0xA8, 0xA2, 0x9A)
LCD = (0xD6, 0xDB, 0xBD)           # the song display's background (the lyric line's too)
LCD_SHADOW = (0xB6, 0xBC, 0x9C)
TEXT = (0x40, 0x20, 0x1C)          # the display's and status line's text colour
LIST_WHITE = (0xFF, 0xFF, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF)
BLACK = (0x00, 0x00, 0x00)

NORMAL, PRESSED, HOVER, DISABLED = range(4)
STATES = (NORMAL, PRESSED, HOVER, DISABLED)

# Where pictures sit (screen pixels), needed to blend edges with what is behind.
MINI_W, MINI_H = 315, 64
MINI_BUTTONS = {185: (5, 5), 187: (5, 22), 186: (5, 39)}
MINI_TRANSPORT = {190: (53, 21, 35), 191: (27, 26, 25), 192: (89, 26, 25)}
MINI_DISPLAY = (122, 8, 171)
MINI_VOLUME = (292, 5)
DISPLAY_H, DISPLAY_CAP = 48, 8
KNOB_W, KNOB_H, KNOB_CENTRE = 50, 47, (25, 24)
LIBRARY_BG = (640, 480)
CAPTION_H = 23
HEADER_H = 22


# ---------------------------------------------------------------- shared parts

def face_colours(state):
    """Top and bottom of a graphite button face, and its symbol colour."""
    if state == PRESSED:
        return shade(GRAPHITE_BOTTOM, -4), shade(GRAPHITE_TOP, -10), AMBER_PRESSED
    if state == HOVER:
        return shade(GRAPHITE_TOP, 14), shade(GRAPHITE_BOTTOM, 10), AMBER_HOT
    if state == DISABLED:
        return mix(GRAPHITE_TOP, BODY, 0.45), mix(GRAPHITE_BOTTOM, BODY, 0.45), GLYPH_DISABLED
    return GRAPHITE_TOP, GRAPHITE_BOTTOM, AMBER


def symbol_colour(state, lit):
    """Symbols of switches (shuffle, repeat) are silver while off, amber while on."""
    if lit:
        return face_colours(state)[2]
    return {PRESSED: shade(GLYPH_OFF, -30), HOVER: WHITE, DISABLED: GLYPH_DISABLED}.get(state, GLYPH_OFF)


def draw_symbol(c, symbol, colour, state):
    """A symbol mask on a graphite face: a dark drop line under it, then the colour."""
    dy = 0.5 if state == PRESSED else 0.0
    sym = offset(symbol, 0, dy)
    c.paint(BLACK, offset(sym, 0, 1), 0.45 if state != DISABLED else 0.15)
    if state == HOVER and colour in (AMBER_HOT,):
        c.paint(AMBER, blur(grow(sym, 0.5), 1.2), 0.35)
    c.paint(colour, sym)


def round_button(size, symbol_fn, behind, state, lit=True):
    """A round graphite button in a silver bezel; symbol_fn(size, cx, cy) gives the symbol."""
    w = h = size
    c = Canvas(w, h, behind)
    cx = cy = size / 2
    r = size / 2
    shape = ellipse(w, h, cx, cy, r)
    c.paint(OUTLINE, shape)
    c.paint(vgrad(w, h, [(0, BEZEL_LIGHT), (1, BEZEL_DARK)]), ellipse(w, h, cx, cy, r - 1))
    face_r = r - (3 if size >= 30 else 2.5)
    top, bottom, glyph = face_colours(state)
    c.paint(shade(OUTLINE, -10), ellipse(w, h, cx, cy, face_r + 0.6))
    c.paint(vgrad(w, h, [(0, top), (1, bottom)], cy - face_r, cy + face_r), ellipse(w, h, cx, cy, face_r))
    if state != PRESSED:  # a soft gloss on the upper half of the face
        gloss = intersect(ellipse(w, h, cx, cy - face_r * 0.45, face_r * 0.8, face_r * 0.5),
                          ellipse(w, h, cx, cy, face_r - 1))
        c.paint(WHITE, blur(gloss, 1.0), 0.10)
    else:
        c.paint(BLACK, minus(ellipse(w, h, cx, cy, face_r), ellipse(w, h, cx, cy + 1.2, face_r - 0.5)), 0.35)
    draw_symbol(c, symbol_fn(size, cx, cy), glyph if lit else symbol_colour(state, False), state)
    return c.picture(shape)


def pill_button(w, h, symbol_fn, behind, state, lit=True, led=False):
    """A rounded graphite key in a silver bezel, like the round buttons."""
    c = Canvas(w, h, behind)
    shape = rrect(w, h, 0, 0, w, h, 7)
    c.paint(OUTLINE, shape)
    c.paint(vgrad(w, h, [(0, BEZEL_LIGHT), (1, BEZEL_DARK)]), rrect(w, h, 1, 1, w - 1, h - 1, 6))
    top, bottom, _ = face_colours(state)
    c.paint(shade(OUTLINE, -10), rrect(w, h, 2.4, 2.4, w - 2.4, h - 2.4, 5))
    face = rrect(w, h, 3, 3, w - 3, h - 3, 4.5)
    c.paint(vgrad(w, h, [(0, top), (1, bottom)], 3, h - 3), face)
    if state == PRESSED:
        c.paint(BLACK, minus(face, offset(face, 0, 1.2)), 0.35)
    else:
        c.paint(WHITE, intersect(face, rect(w, h, 0, 0, w, h / 2)), 0.06)
    draw_symbol(c, symbol_fn(w, h), symbol_colour(state, lit), state)
    if led:
        colour = GLYPH_DISABLED if state == DISABLED else (AMBER_HOT if state == HOVER else AMBER)
        c.paint(colour, blur(ellipse(w, h, 6.2, 6.4, 1.6), 0.6), 0.6)
        c.paint(colour, ellipse(w, h, 6.2, 6.4, 1.1))
    return c.picture(shape)


def button_strip(draw_state, with_mask_frame):
    """The four states, and a fifth frame for the mask where the button builds its
    window region from one (the normal picture, whose red marks what is cut out)."""
    frames = [draw_state(s) for s in STATES]
    if with_mask_frame:
        frames.append(frames[NORMAL].copy())
    return strip(frames)


# ---------------------------------------------------------------- symbols

def sym_play(size, cx, cy, g=None):
    g = g or size * 0.18
    return polygon(size, size, [(cx - 0.55 * g, cy - g), (cx - 0.55 * g, cy + g), (cx + 1.05 * g, cy)])


def sym_pause(size, cx, cy):
    g = size * 0.17
    return union(rrect(size, size, cx - 0.85 * g, cy - g, cx - 0.2 * g, cy + g, 0.6),
                 rrect(size, size, cx + 0.2 * g, cy - g, cx + 0.85 * g, cy + g, 0.6))


def sym_stop(size, cx, cy):
    g = size * 0.15
    return rrect(size, size, cx - g, cy - g, cx + g, cy + g, 1.2)


def sym_skip(size, cx, cy, forward):
    g = size * 0.16
    k = 1 if forward else -1
    tri1 = [(cx - k * 0.95 * g, cy - 0.85 * g), (cx - k * 0.95 * g, cy + 0.85 * g), (cx - k * 0.05 * g, cy)]
    tri2 = [(cx - k * 0.05 * g, cy - 0.85 * g), (cx - k * 0.05 * g, cy + 0.85 * g), (cx + k * 0.85 * g, cy)]
    bx = cx + k * 0.85 * g
    bar = rect(size, size, min(bx, bx + k * 0.5 * g), cy - 0.85 * g, max(bx, bx + k * 0.5 * g), cy + 0.85 * g)
    return union(polygon(size, size, tri1), polygon(size, size, tri2), bar)


def sym_plus(w, h):
    cx, cy = w / 2, h / 2
    return union(rrect(w, h, cx - 5, cy - 1.2, cx + 5, cy + 1.2, 0.6), rrect(w, h, cx - 1.2, cy - 5, cx + 1.2, cy + 5, 0.6))


def arrow_head(w, h, x, y, direction, size=2.6):
    """A small filled triangle whose tip is at (x, y), pointing right (1) or left (-1)."""
    return polygon(w, h, [(x, y), (x - direction * size, y - size), (x - direction * size, y + size)])


def sym_shuffle(w, h):
    cx, cy = w / 2, h / 2
    x0, x1, y0, y1 = cx - 8, cx + 6, cy - 3.5, cy + 3.5
    a = lines(w, h, [(x0, y1), (x0 + 3.5, y1), (x1 - 4.5, y0), (x1, y0)], 1.5)
    b = lines(w, h, [(x0, y0), (x0 + 3.5, y0), (x1 - 4.5, y1), (x1, y1)], 1.5)
    return union(a, b, arrow_head(w, h, x1 + 2.6, y0, 1), arrow_head(w, h, x1 + 2.6, y1, 1))


def sym_repeat(w, h, one):
    cx, cy = w / 2 + 0.5, h / 2
    loop = lines(w, h, [(cx + 3, cy - 4.5), (cx - 5, cy - 4.5), (cx - 7.5, cy - 2), (cx - 7.5, cy + 2),
                        (cx - 5, cy + 4.5), (cx + 5, cy + 4.5), (cx + 7.5, cy + 2), (cx + 7.5, cy)], 1.5)
    head = arrow_head(w, h, cx + 5.8, cy - 4.5, 1)
    out = union(loop, head)
    if one:  # a "1" inside the loop
        out = union(out, rect(w, h, cx - 0.3, cy - 2.6, cx + 1.1, cy + 2.6),
                    polygon(w, h, [(cx - 0.3, cy - 2.6), (cx + 1.1, cy - 2.6), (cx - 1.9, cy - 0.6), (cx - 1.9, cy - 1.8)]))
    return out


# ---------------------------------------------------------------- library window

def library_background():
    w, h = LIBRARY_BG
    return brushed(w, h, BODY, 174, amount=2.2,
                   sweep=lambda t: 5.0 * math.exp(-((t - 0.3) / 0.35) ** 2) - 2.0)


def caption_bar(active):
    h = CAPTION_H
    c = Canvas(1, h, BODY)
    if active:
        stops = [(0, (0xF6, 0xF4, 0xF0)), (0.08, (0xEC, 0xE8, 0xE1)), (1, (0xCF, 0xCA, 0xC1))]
        lines_ = [(21, AMBER), (22, (0x7C, 0x76, 0x6E))]
    else:
        stops = [(0, (0xF2, 0xF1, 0xEF)), (0.08, (0xE8, 0xE6, 0xE2)), (1, (0xD8, 0xD5, 0xD0))]
        lines_ = [(21, (0xC6, 0xC2, 0xBC)), (22, (0x9A, 0x96, 0x90))]
    c.paint(vgrad(1, h, stops, 0, 21), rect(1, h, 0, 0, 1, 21))
    for y, colour in lines_:
        c.paint(colour, rect(1, h, 0, y, 1, y + 1))
    return c.picture()


def caption_button(kind, active_bar, state, restored=False):
    """An 18 x 18 caption button, drawn whole (no mask) over the caption bar's rows 1 to 18."""
    w = h = 18
    behind = active_bar.crop((0, 1, 1, 19)).resize((w, h), Image.NEAREST)
    c = Canvas(w, h, behind)
    top, bottom, _ = face_colours(state)
    glyph = {NORMAL: (0xE4, 0xDF, 0xD6), PRESSED: AMBER_PRESSED, HOVER: AMBER_HOT, DISABLED: GLYPH_DISABLED}[state]
    c.paint(shade(OUTLINE, 30), rrect(w, h, 0.5, 0.5, 17.5, 17.5, 4.5))
    c.paint(vgrad(w, h, [(0, top), (1, bottom)], 1, 17), rrect(w, h, 1.3, 1.3, 16.7, 16.7, 3.8))
    if state != PRESSED:
        c.paint(WHITE, rrect(w, h, 1.8, 1.6, 16.2, 8, 3), 0.07)
    cx = cy = 9
    if kind == "close":
        sym = union(lines(w, h, [(cx - 3.5, cy - 3.5), (cx + 3.5, cy + 3.5)], 1.8),
                    lines(w, h, [(cx - 3.5, cy + 3.5), (cx + 3.5, cy - 3.5)], 1.8))
    elif kind == "maximise" and not restored:
        sym = minus(rect(w, h, cx - 4.5, cy - 4.5, cx + 4.5, cy + 4.5), rect(w, h, cx - 3, cy - 2, cx + 3, cy + 3))
    elif kind == "maximise":
        back = minus(rect(w, h, cx - 2.5, cy - 5, cx + 5, cy + 2.5), rect(w, h, cx - 1.5, cy - 3, cx + 4, cy + 1.5))
        front = rect(w, h, cx - 5, cy - 2.5, cx + 2.5, cy + 5)
        sym = union(minus(back, grow(front, 0.8)),
                    minus(front, rect(w, h, cx - 4, cy - 0.5, cx + 1.5, cy + 4)))
    elif kind == "mini":  # the mini player: a slim strip with its play symbol
        sym = union(minus(rrect(w, h, cx - 5.5, cy - 3, cx + 5.5, cy + 3, 1.5),
                          rrect(w, h, cx - 4.2, cy - 1.7, cx + 4.2, cy + 1.7, 0.8)),
                    polygon(w, h, [(cx - 1.5, cy - 1.7), (cx - 1.5, cy + 1.7), (cx + 1.8, cy)]))
    else:  # minimise
        sym = rect(w, h, cx - 4.5, cy + 2.5, cx + 4.5, cy + 4.5)
    draw_symbol(c, offset(sym, 0, 0), glyph, state)
    return c.picture()


def library_round(size, symbol_fn):
    return button_strip(lambda s: round_button(size, symbol_fn, BODY, s), True)


def library_pill(symbol_fn, lit, led=False):
    return button_strip(lambda s: pill_button(33, 25, symbol_fn, BODY, s, lit, led), False)


def logo_button(state):
    w, h = 54, 16
    c = Canvas(w, h, BODY)
    shape = rrect(w, h, 0, 0, w, h, 4)
    top, bottom, colour = face_colours(state)
    c.paint(OUTLINE, shape)
    c.paint(vgrad(w, h, [(0, top), (1, bottom)], 1, h - 1), rrect(w, h, 1, 1, w - 1, h - 1, 3))
    if state != PRESSED:
        c.paint(WHITE, rrect(w, h, 1.5, 1.2, w - 1.5, 7, 2.5), 0.07)
    dy = 0.5 if state == PRESSED else 0
    word = text_mask(w, h, w / 2 + 3.5, 8.4 + dy, "Virelo", 10.5, anchor="mm")
    dot = ellipse(w, h, 7.4, 8 + dy, 2.1)
    c.paint(BLACK, offset(word, 0, 1), 0.4)
    c.paint(colour, word)
    c.paint(colour, dot)
    c.paint(shade(GRAPHITE_BOTTOM, -6), ellipse(w, h, 7.4, 8 + dy, 0.9))
    return c.picture(shape)


def knob_body():
    """The parts of the volume knob that do not turn: the dial and the metal cap."""
    w, h = KNOB_W, KNOB_H
    cx, cy = KNOB_CENTRE
    c = Canvas(w, h, BODY)
    dial = ellipse(w, h, cx, cy, 22.5)
    c.paint(OUTLINE, dial)
    c.paint(vgrad(w, h, [(0, (0x3A, 0x36, 0x32)), (1, (0x1C, 0x1A, 0x18))]), ellipse(w, h, cx, cy, 21.6))
    c.paint(WHITE, minus(ellipse(w, h, cx, cy, 22.4), ellipse(w, h, cx, cy + 0.8, 22.4)), 0.25)
    # shadow of the cap on the dial
    c.paint(BLACK, blur(ellipse(w, h, cx + 0.5, cy + 1.5, 15.5), 1.2), 0.6)
    cap = ellipse(w, h, cx, cy, 15)
    c.paint(vgrad(w, h, [(0, (0xFA, 0xF8, 0xF4)), (1, (0x8E, 0x88, 0x80))], cy - 15, cy + 15), cap)
    # brushed metal: a cone of light from upper left and lower right
    metal = Image.new("RGBA", (w * S, h * S))
    data = []
    for y in range(h * S):
        for x in range(w * S):
            a = math.atan2((y + 0.5) / S - cy, (x + 0.5) / S - cx)
            v = 0.5 + 0.5 * math.cos(2 * (a + math.pi / 4))
            ring = _ring((x + 0.5) / S - cx, (y + 0.5) / S - cy)
            g = round(196 + 44 * v + ring)
            data.append((g, g - 3, g - 8, 255))
    metal.putdata(data)
    top = ellipse(w, h, cx, cy, 13.6)
    c.paint(metal, top)
    c.paint(BLACK, minus(ellipse(w, h, cx, cy, 13.8), ellipse(w, h, cx - 0.4, cy - 0.6, 13.6)), 0.35)
    c.paint(WHITE, minus(ellipse(w, h, cx, cy, 14.8), ellipse(w, h, cx, cy + 0.7, 14.6)), 0.7)
    return c, dial


def _ring(dx, dy):
    """Fine concentric grooves of turned metal."""
    d = math.hypot(dx, dy)
    return 4.0 * math.sin(d * 4.3)


def knob_angle(level):
    """The pointer's angle for a level, in degrees from straight down, clockwise on
    screen (left 90, up 180, right 270): the middle of the slice that picks that level
    when pressed (slices of 360 / 17 degrees; the first slice belongs to level 0 too)."""
    return (level + 1.5) * 360.0 / 17.0


def knob_point(angle, radius):
    a = math.radians(angle)
    cx, cy = KNOB_CENTRE
    return cx - radius * math.sin(a), cy + radius * math.cos(a)


def knob_strip():
    frames = []
    w, h = KNOB_W, KNOB_H
    body, dial = knob_body()
    for level in range(16):
        c = Canvas(w, h, BODY)
        c.img = body.img.copy()
        for i in range(16):
            x, y = knob_point(knob_angle(i), 19.2)
            if i <= level:
                c.paint(AMBER, blur(ellipse(w, h, x, y, 2.0), 0.8), 0.55)
                c.paint(AMBER_HOT if i == level else AMBER, ellipse(w, h, x, y, 1.35))
            else:
                c.paint(AMBER_DIM, ellipse(w, h, x, y, 1.25))
        a = knob_angle(level)
        x0, y0 = knob_point(a, 6.5)
        x1, y1 = knob_point(a, 11.2)
        pointer = lines(w, h, [(x0, y0), (x1, y1)], 2.2)
        c.paint(BLACK, offset(pointer, 0, 0.6), 0.35)
        c.paint(shade(AMBER, -20), pointer)
        frames.append(c.picture(dial))
    return strip(frames)


def display_pieces():
    """The song display's left cap, right cap and stretched middle, cut from one drawing."""
    cap, mid = DISPLAY_CAP, 8
    w, h = cap * 2 + mid, DISPLAY_H
    c = Canvas(w, h, BODY)
    shape = rrect(w, h, 0, 0, w, h, 6.5)
    c.paint(OUTLINE, shape)
    c.paint(vgrad(w, h, [(0, (0x2C, 0x29, 0x26)), (1, (0x44, 0x40, 0x3B))]), rrect(w, h, 1, 1, w - 1, h - 1, 5.5))
    glass = rrect(w, h, 1.6, 2, w - 1.6, h - 2, 4.6)
    c.paint(LCD, glass)
    # inner shadow along the top and left of the glass, a little light at its bottom
    c.paint(LCD_SHADOW, minus(glass, offset(glass, 0.8, 1.6)), 0.9)
    c.paint(WHITE, minus(glass, offset(glass, 0, -1)), 0.25)
    pic = c.picture(shape)
    left = pic.crop((0, 0, cap, h))
    right = pic.crop((cap + mid, 0, w, h))
    middle = pic.crop((cap, 0, cap + mid, h))
    return left, right, middle


def seek_thumb():
    w, h = 7, 7
    c = Canvas(w, h, LCD)
    shape = rrect(w, h, 0, 0, w, h, 2.2)
    c.paint(OUTLINE, shape)
    c.paint(vgrad(w, h, [(0, GRAPHITE_TOP), (1, GRAPHITE_BOTTOM)]), rrect(w, h, 0.8, 0.8, w - 0.8, h - 0.8, 1.6))
    c.paint(AMBER, ellipse(w, h, 3.5, 3.5, 1.5))
    return c.picture(shape)


def size_grip(background):
    w, h = 16, 16
    bw, bh = background.size
    c = Canvas(w, h, background.crop((bw - w, bh - h, bw, bh)))
    for row in range(4):
        for col in range(4):
            if row + col < 3:
                continue
            x, y = 1.5 + col * 3.6, 1.5 + row * 3.6
            c.paint(WHITE, rect(w, h, x + 0.8, y + 0.8, x + 2.6, y + 2.6), 0.85)
            c.paint((0x7A, 0x74, 0x6C), rect(w, h, x, y, x + 1.8, y + 1.8))
    return c.picture()


def sort_header():
    """Column edges (left 207, right 209) and the stretched column background (208)."""
    h = HEADER_H
    w = 8
    c = Canvas(w, h, WHITE)
    c.paint(vgrad(w, h, [(0, (0xFB, 0xFA, 0xF7)), (0.55, (0xEE, 0xEB, 0xE5)), (1, (0xDE, 0xD9, 0xD0))]),
            rect(w, h, 0, 0, w, h - 1))
    c.paint(AMBER, rect(w, h, 0, h - 2, w, h - 1), 0.35)
    c.paint((0xA8, 0xA2, 0x98), rect(w, h, 0, h - 1, w, h))
    c.paint(WHITE, rect(w, h, 0, 4, 1, h - 5), 0.9)            # left edge: a highlight
    c.paint((0xB4, 0xAE, 0xA4), rect(w, h, w - 1, 4, w, h - 5))  # right edge: a groove
    pic = c.picture()
    return pic.crop((0, 0, 2, h)), pic.crop((3, 0, 5, h)), pic.crop((w - 2, 0, w, h))


# ---------------------------------------------------------------- mini player

def mini_shape():
    return rrect(MINI_W, MINI_H, 0, 0, MINI_W, MINI_H, 11)


def mini_background():
    w, h = MINI_W, MINI_H
    metal = brushed(w, h, BODY, 132, amount=2.2, sweep=lambda t: 5.0 * math.exp(-((t - 0.3) / 0.35) ** 2) - 2.0)
    c = Canvas(w, h, metal)
    shape = mini_shape()
    inner = rrect(w, h, 1, 1, w - 1, h - 1, 10)
    # a gentle vertical shading over the brushed metal
    c.paint(WHITE, intersect(inner, rect(w, h, 0, 0, w, 20)), 0.12)
    c.paint(BLACK, intersect(inner, rect(w, h, 0, 44, w, h)), 0.05)
    c.paint(OUTLINE, minus(shape, inner))
    c.paint(WHITE, minus(inner, offset(inner, 0, 1.2)), 0.6)
    c.paint(BLACK, minus(inner, offset(inner, 0, -1.2)), 0.18)
    # the graphite rail of the window buttons
    rail = intersect(inner, rect(w, h, 0, 0, 25, h))
    c.paint(vgrad(w, h, [(0, GRAPHITE_TOP), (1, GRAPHITE_BOTTOM)]), rail)
    c.paint(WHITE, rect(w, h, 25, 1, 26, h - 1), 0.45)
    c.paint(BLACK, rect(w, h, 24, 1, 25, h - 1), 0.5)
    # the seat of the transport buttons
    seat = rrect(w, h, 25.5, 24.5, 115.5, 52.5, 14)
    c.paint(BLACK, minus(grow(seat, 0.3), seat), 0.25)
    c.paint(shade(BODY, -26), seat)
    c.paint(BLACK, minus(seat, offset(seat, 0, 1.5)), 0.25)
    c.paint(WHITE, minus(offset(seat, 0, 1), seat), 0.5)
    # the name above it
    word = text_mask(w, h, 74, 11.3, "VIRELO", 7.6, anchor="mm")
    c.paint(WHITE, offset(word, 0, 0.7), 0.7)
    c.paint(shade(OUTLINE, 8), word)
    c.paint(AMBER, ellipse(w, h, 50.5, 11.2, 1.5))
    # a recess around the song display
    x, y, dw = MINI_DISPLAY
    recess = rrect(w, h, x - 1.5, y - 1.5, x + dw + 1.5, y + DISPLAY_H + 1.5, 8)
    c.paint(WHITE, minus(offset(recess, 0, 0.8), recess), 0.55)
    c.paint(BLACK, blur(recess, 0.8), 0.15)
    # the volume control's wedge: a dark bed whose gaps show between the bars
    vx, vy = MINI_VOLUME
    bed = offset(volume_bars(w, h), vx, vy)
    c.paint(BLACK, grow(bed, 1.2), 0.18)
    c.paint(shade(GRAPHITE_BOTTOM, 6), grow(bed, 0.6))
    c.paint(WHITE, minus(offset(grow(bed, 0.6), 0, 0.8), grow(bed, 0.6)), 0.45)
    return c.picture(shape)


VOLUME_BAR_STARTS = (7, 7, 7, 7, 7, 7, 7, 6, 5, 4, 2, 0)


def volume_bars(w, h):
    """The twelve bars of the mini volume control, at (0, 0), as a mask of size w x h."""
    m = new_mask(w, h)
    d = ImageDraw.Draw(m)
    for i, x0 in enumerate(VOLUME_BAR_STARTS):
        y = 35 - 3 * i
        d.rectangle(box(x0, y, 16, y + 2), fill=255)
    return m


def mini_volume_mask():
    w, h = 16, 40
    c = Canvas(w, h, GRAPHITE_BOTTOM)
    return c.picture(volume_bars(w, h))


def mini_window_mask(background):
    """Black where the mini player is cut out (its red), white where it stays."""
    mono = Image.new("1", background.size, 1)
    px = background.load()
    out = mono.load()
    for y in range(background.size[1]):
        for x in range(background.size[0]):
            if px[x, y] == RED:
                out[x, y] = 0
    return mono


def mini_window_button(kind, background, number, state):
    w = h = 15
    x, y = MINI_BUTTONS[number]
    c = Canvas(w, h, background.crop((x, y, x + w, y + h)))
    top, bottom, _ = face_colours(state)
    glyph = {NORMAL: (0xD8, 0xD3, 0xCA), PRESSED: AMBER_PRESSED, HOVER: AMBER_HOT, DISABLED: GLYPH_DISABLED}[state]
    c.paint(BLACK, rrect(w, h, 0, 0, w, h, 3.5), 0.55)
    c.paint(WHITE, minus(rrect(w, h, 0, 0.5, w, h, 3.5), rrect(w, h, 0, 0, w, h - 0.5, 3.5)), 0.2)
    if state == PRESSED:
        top, bottom = bottom, top
    else:
        top, bottom = shade(top, 10), shade(bottom, 8)
    c.paint(vgrad(w, h, [(0, top), (1, bottom)], 1, 14), rrect(w, h, 1, 1, 14, 14, 2.8))
    cx = cy = 7.5
    if kind == "close":
        sym = union(lines(w, h, [(cx - 3, cy - 3), (cx + 3, cy + 3)], 1.6),
                    lines(w, h, [(cx - 3, cy + 3), (cx + 3, cy - 3)], 1.6))
    elif kind == "library":  # back to the library window: a window with its caption
        sym = union(minus(rect(w, h, cx - 4, cy - 3.5, cx + 4, cy + 4), rect(w, h, cx - 2.8, cy - 1, cx + 2.8, cy + 2.8)))
    else:
        sym = rect(w, h, cx - 3.5, cy + 2, cx + 3.5, cy + 3.8)
    draw_symbol(c, sym, glyph, state)
    return c.picture()


def mini_transport(number, symbol_fn, background, state):
    x, y, size = MINI_TRANSPORT[number]
    return round_button(size, symbol_fn, background.crop((x, y, x + size, y + size)), state)


def mini_transport_strip(number, symbol_fn, background):
    return button_strip(lambda s: mini_transport(number, symbol_fn, background, s), True)


# ---------------------------------------------------------------- small images of the lists

ICON = 16


def icon_canvas():
    return Canvas(ICON, ICON, LIST_WHITE)


def note_mask(x, y, k=1.0, double=False):
    """An eighth note (or two beamed notes) with its head's centre near (x, y)."""
    w = h = ICON
    head = ellipse(w, h, x, y, 2.4 * k, 1.8 * k)
    stem = rect(w, h, x + 1.3 * k, y - 9 * k, x + 2.4 * k, y)
    if not double:
        flag = lines(w, h, [(x + 2.2 * k, y - 8.5 * k), (x + 4.5 * k, y - 6 * k), (x + 4.2 * k, y - 3.5 * k)], 1.2 * k)
        return union(head, stem, flag)
    x2 = x + 6 * k
    head2 = ellipse(w, h, x2, y - 1.5 * k, 2.4 * k, 1.8 * k)
    stem2 = rect(w, h, x2 + 1.3 * k, y - 10.5 * k, x2 + 2.4 * k, y - 1.5 * k)
    beam = polygon(w, h, [(x + 1.3 * k, y - 9 * k), (x2 + 2.4 * k, y - 10.5 * k),
                          (x2 + 2.4 * k, y - 8.3 * k), (x + 1.3 * k, y - 6.8 * k)])
    return union(head, stem, head2, stem2, beam)


def finish_icon(c, shape):
    return c.picture(shape)


def icon_song():
    c = icon_canvas()
    n = note_mask(6.5, 12.5)
    c.paint(GRAPHITE_BOTTOM, n)
    return finish_icon(c, n)


def icon_playing():
    c = icon_canvas()
    disc = ellipse(ICON, ICON, 8, 8, 7.5)
    c.paint(shade(AMBER, -30), disc)
    c.paint(vgrad(ICON, ICON, [(0, AMBER_HOT), (1, AMBER)]), ellipse(ICON, ICON, 8, 8, 6.7))
    c.paint(GRAPHITE_BOTTOM, polygon(ICON, ICON, [(6, 4.5), (6, 11.5), (11.6, 8)]))
    return finish_icon(c, disc)


def icon_song_with_lyrics():
    c = icon_canvas()
    n = note_mask(4.5, 12.5)
    text = union(*[rect(ICON, ICON, 10, y, 15.5, y + 1.4) for y in (3, 6.5, 10, 13.5)])
    c.paint(GRAPHITE_BOTTOM, n)
    c.paint((0x8A, 0x84, 0x7C), text)
    return finish_icon(c, union(n, text))


def icon_all_songs():
    c = icon_canvas()
    n = note_mask(3.5, 13, double=True)
    c.paint(GRAPHITE_BOTTOM, n)
    return finish_icon(c, n)


def sheet(c, x0=2.5, x1=13.5):
    """A page with a folded corner and lines; returns its mask."""
    w = h = ICON
    page = polygon(w, h, [(x0, 0.5), (x1 - 3.5, 0.5), (x1, 4), (x1, 15.5), (x0, 15.5)])
    c.paint(shade(OUTLINE, 20), page)
    c.paint(vgrad(w, h, [(0, WHITE), (1, (0xEC, 0xE8, 0xE0))]),
            polygon(w, h, [(x0 + 1, 1.5), (x1 - 4, 1.5), (x1 - 1, 4.5), (x1 - 1, 14.5), (x0 + 1, 14.5)]))
    c.paint(shade(OUTLINE, 40), polygon(w, h, [(x1 - 3.5, 0.5), (x1 - 3.5, 4), (x1, 4)]))
    return page


def icon_list():
    c = icon_canvas()
    page = sheet(c)
    for i, y in enumerate((5, 7.8, 10.6)):
        c.paint(AMBER, ellipse(ICON, ICON, 5.3, y + 0.6, 0.9))
        c.paint((0x70, 0x6A, 0x62), rect(ICON, ICON, 7, y, 11.5, y + 1.2))
    return finish_icon(c, page)


def folder(c, colour_top=(0xF6, 0xC2, 0x6A), colour_bottom=(0xE0, 0x92, 0x2A)):
    w = h = ICON
    back = union(rrect(w, h, 0.5, 2.5, 7, 6, 1), rrect(w, h, 0.5, 4, 15.5, 14.5, 1.2))
    c.paint(shade(AMBER_PRESSED, -40), back)
    c.paint(shade(AMBER, -10), rrect(w, h, 1.3, 3.3, 6.4, 6, 0.6))
    c.paint(vgrad(w, h, [(0, colour_top), (1, colour_bottom)], 6, 14),
            rrect(w, h, 1.3, 6, 14.7, 13.7, 0.8))
    c.paint(WHITE, rect(w, h, 1.5, 6.2, 14.5, 7), 0.5)
    return back


def icon_group():
    c = icon_canvas()
    return finish_icon(c, folder(c))


def icon_lists_summary():
    c = icon_canvas()
    back = folder(c)
    for y in (8.5, 11):
        c.paint(shade(AMBER_PRESSED, -55), rect(ICON, ICON, 4, y, 12, y + 1.2), 0.8)
    return finish_icon(c, back)


# The tree's images, in image-list order.
TREE_IMAGES = ("computer", "all songs", "lists", "list", "title", "artist", "album", "genre",
               "player", "recordings", "audio CD", "group")


def tree_image(name):
    w = h = ICON
    c = icon_canvas()
    if name == "computer":
        screen = rrect(w, h, 0.5, 1.5, 15.5, 11.5, 1.2)
        foot = union(rect(w, h, 6, 11, 10, 13.5), rrect(w, h, 3.5, 13, 12.5, 15, 0.8))
        c.paint(shade(OUTLINE, 10), union(screen, foot))
        c.paint(vgrad(w, h, [(0, (0x7C, 0x9C, 0xB8)), (1, (0x3E, 0x5A, 0x74))], 2.5, 10.5),
                rect(w, h, 1.8, 2.8, 14.2, 10.2))
        c.paint(WHITE, polygon(w, h, [(1.8, 2.8), (9, 2.8), (1.8, 8)]), 0.25)
        c.paint(BODY, rrect(w, h, 4.3, 13.6, 11.7, 14.4, 0.4))
        return finish_icon(c, union(screen, foot))
    if name == "all songs":
        n = note_mask(3.5, 13, double=True)
        c.paint(GRAPHITE_BOTTOM, n)
        return finish_icon(c, n)
    if name == "lists":
        back = folder(c)
        for y in (8.5, 11):
            c.paint(shade(AMBER_PRESSED, -55), rect(w, h, 4, y, 12, y + 1.2), 0.8)
        return finish_icon(c, back)
    if name == "list":
        return icon_list()
    if name == "title":
        page = sheet(c)
        c.paint(GRAPHITE_BOTTOM, union(rect(w, h, 4.5, 4, 11.5, 5.8), rect(w, h, 7.1, 4, 8.9, 13)))
        return finish_icon(c, page)
    if name == "artist":
        head = ellipse(w, h, 8, 5, 3.3)
        body = intersect(ellipse(w, h, 8, 16, 7, 6.5), rect(w, h, 0, 9, w, 15.5))
        shape = union(head, body)
        c.paint(shade(OUTLINE, 10), shape)
        c.paint(vgrad(w, h, [(0, (0x8A, 0x84, 0x7C)), (1, (0x54, 0x4F, 0x4A))]),
                union(ellipse(w, h, 8, 5, 2.5), intersect(ellipse(w, h, 8, 16, 6.2, 5.7), rect(w, h, 0, 10, w, 14.8))))
        return finish_icon(c, shape)
    if name in ("album", "audio CD"):
        disc = ellipse(w, h, 8, 8, 7.5)
        hole = ellipse(w, h, 8, 8, 1.3)
        c.paint(shade(OUTLINE, 20), disc)
        if name == "album":
            c.paint((0x2A, 0x27, 0x25), ellipse(w, h, 8, 8, 6.7))
            c.paint(WHITE, arc(w, h, 8, 8, 5, 200, 250, 0.8), 0.35)
            c.paint(AMBER, ellipse(w, h, 8, 8, 3))
        else:
            c.paint(vgrad(w, h, [(0, (0xF4, 0xF2, 0xEE)), (1, (0xB0, 0xAA, 0xA2))]), ellipse(w, h, 8, 8, 6.7))
            c.paint((0x9C, 0xC8, 0xD8), arc(w, h, 8, 8, 4.6, 190, 260, 1.2), 0.8)
            c.paint(AMBER_HOT, arc(w, h, 8, 8, 4.6, 10, 80, 1.2), 0.8)
            c.paint(shade(OUTLINE, 40), ellipse(w, h, 8, 8, 2.4))
        c.paint(WHITE, ellipse(w, h, 8, 8, 1.6))
        return finish_icon(c, minus(disc, hole))
    if name == "genre":  # a price-tag label
        tag = polygon(w, h, [(1, 8), (6, 2), (15, 2), (15, 14), (6, 14)])
        c.paint(shade(AMBER_PRESSED, -40), tag)
        c.paint(vgrad(w, h, [(0, AMBER_HOT), (1, AMBER)], 2, 14),
                polygon(w, h, [(2.3, 8), (6.5, 3), (14, 3), (14, 13), (6.5, 13)]))
        hole = ellipse(w, h, 6.3, 8, 1.2)
        c.paint(WHITE, hole)
        c.paint(shade(AMBER_PRESSED, -55), union(rect(w, h, 8.8, 6, 12.5, 7), rect(w, h, 8.8, 9, 12.5, 10)), 0.8)
        return finish_icon(c, tag)
    if name == "player":
        body = rrect(w, h, 3, 0.5, 13, 15.5, 2.2)
        c.paint(OUTLINE, body)
        c.paint(vgrad(w, h, [(0, (0xEC, 0xE8, 0xE2)), (1, (0xB8, 0xB2, 0xA8))]), rrect(w, h, 3.8, 1.3, 12.2, 14.7, 1.6))
        c.paint(shade(OUTLINE, -5), rect(w, h, 4.8, 2.5, 11.2, 7))
        c.paint(LCD, rect(w, h, 5.4, 3.1, 10.6, 6.4))
        c.paint(GRAPHITE_BOTTOM, ellipse(w, h, 8, 11, 2.6))
        c.paint(AMBER, ellipse(w, h, 8, 11, 1.0))
        return finish_icon(c, body)
    if name == "recordings":
        capsule = rrect(w, h, 5, 0.5, 11, 10, 3)
        holder = union(arc(w, h, 8, 6.5, 4.2, 0, 180, 1.2), rect(w, h, 7.4, 10.5, 8.6, 13.5),
                       rrect(w, h, 4.5, 13.2, 11.5, 15, 0.6))
        c.paint(GRAPHITE_BOTTOM, holder)
        c.paint(OUTLINE, capsule)
        c.paint(vgrad(w, h, [(0, (0xF0, 0xEC, 0xE6)), (1, (0x9C, 0x96, 0x8E))], 1, 9), rrect(w, h, 5.8, 1.3, 10.2, 9.2, 2.2))
        c.paint(AMBER, ellipse(w, h, 8, 3.6, 0.9))
        return finish_icon(c, union(capsule, holder))
    if name == "group":
        return icon_group()
    raise ValueError(name)


# ---------------------------------------------------------------- cursors

def crisp_cursor(w, h, shape, details=None):
    """A two-colour cursor: white inside, a black outline, black details; red elsewhere."""
    cover = shape.reduce(S).point(lambda v: 255 if v >= 128 else 0)
    outline = minus(cover.filter(ImageFilter.MaxFilter(3)), cover)
    out = Image.new("RGB", (w, h), RED)
    out.paste(WHITE, (0, 0), cover)
    out.paste(BLACK, (0, 0), outline)
    if details is not None:
        d = details.reduce(S).point(lambda v: 255 if v >= 110 else 0)
        out.paste(BLACK, (0, 0), intersect(d, cover))
    return out


def hand_cursor():
    w = h = 32
    finger = rrect(w, h, 6, 1, 10, 16, 2)
    knuckles = [rrect(w, h, 9.5, 7.5, 13.5, 17, 2), rrect(w, h, 13, 8.5, 17, 18, 2),
                rrect(w, h, 16.5, 9.5, 20, 19, 1.8)]
    thumb = polygon(w, h, [(1.5, 15), (3.5, 13.5), (7, 16.5), (7, 21), (4, 19)])
    palm = rrect(w, h, 5, 13, 20, 26, 4)
    shape = union(finger, *knuckles, thumb, palm)
    creases = union(rect(w, h, 9.6, 12.5, 10.2, 17), rect(w, h, 13.2, 13.5, 13.8, 18), rect(w, h, 16.6, 14.5, 17.2, 19))
    return crisp_cursor(w, h, shape, creases)


def no_drop_cursor():
    w = h = 32
    arrow = polygon(w, h, [(1, 1), (1, 17.5), (5, 13.5), (8, 20.5), (10.5, 19.5), (7.5, 12.5), (13, 12.5)])
    ring = minus(ellipse(w, h, 22, 22, 8.5), ellipse(w, h, 22, 22, 5.6))
    bar = intersect(lines(w, h, [(16.5, 16.5), (27.5, 27.5)], 2.8), ellipse(w, h, 22, 22, 8))
    sign_fill = union(ring, bar)
    shape = union(arrow, ellipse(w, h, 22, 22, 8.5))
    out = crisp_cursor(w, h, shape)
    sign = sign_fill.reduce(S).point(lambda v: 255 if v >= 128 else 0)
    out.paste(BLACK, (0, 0), sign)
    return out


# ---------------------------------------------------------------- program icons

def alpha_icon(draw):
    """A 48 x 48 icon with real transparency (it is shown by the desktop, not the skin)."""
    w = h = 48
    c = Canvas(w, h, (0, 0, 0))
    c.img.putalpha(0)
    draw(c, w, h)
    return c.img.reduce(S)


def program_icon():
    def draw(c, w, h):
        tile = rrect(w, h, 2, 2, 46, 46, 10)
        c.paint(BLACK, blur(offset(tile, 0, 1.2), 1.0), 0.35)
        c.paint(OUTLINE, tile)
        c.paint(vgrad(w, h, [(0, BEZEL_LIGHT), (1, (0xAE, 0xA8, 0x9E))], 3, 45), rrect(w, h, 3, 3, 45, 45, 9))
        c.paint(WHITE, minus(rrect(w, h, 3, 3, 45, 45, 9), offset(rrect(w, h, 3, 3, 45, 45, 9), 0, 1.2)), 0.7)
        disc = ellipse(w, h, 24, 24, 15.5)
        c.paint(OUTLINE, disc)
        c.paint(vgrad(w, h, [(0, GRAPHITE_TOP), (1, GRAPHITE_BOTTOM)], 9, 39), ellipse(w, h, 24, 24, 14.6))
        c.paint(WHITE, blur(intersect(ellipse(w, h, 24, 17, 11, 6.5), ellipse(w, h, 24, 24, 13.5)), 1), 0.12)
        note = note_big(w, h, 19, 30.5)
        c.paint(BLACK, offset(note, 0, 1), 0.5)
        c.paint(vgrad(w, h, [(0, AMBER_HOT), (1, AMBER)], 14, 33), note)
    return alpha_icon(draw)


def note_big(w, h, x, y):
    head = ellipse(w, h, x, y, 4.3, 3.3)
    stem = rect(w, h, x + 2.4, y - 15, x + 4.3, y)
    flag = lines(w, h, [(x + 4, y - 14.5), (x + 8.5, y - 10.5), (x + 8, y - 5.5)], 2.2)
    return union(head, stem, flag)


def agent_icon():
    def draw(c, w, h):
        badge = ellipse(w, h, 24, 24, 21.5)
        c.paint(BLACK, blur(offset(badge, 0, 1.2), 1.0), 0.35)
        c.paint(shade(AMBER_PRESSED, -50), badge)
        c.paint(vgrad(w, h, [(0, AMBER_HOT), (1, AMBER_PRESSED)], 3, 45), ellipse(w, h, 24, 24, 20.3))
        c.paint(WHITE, blur(intersect(ellipse(w, h, 24, 14, 15, 8), ellipse(w, h, 24, 24, 19)), 1), 0.25)
        note = note_big(w, h, 20, 31.5)
        c.paint(BLACK, offset(note, 0, 1), 0.25)
        c.paint(GRAPHITE_BOTTOM, note)
    return alpha_icon(draw)


# ---------------------------------------------------------------- the whole skin

class Skin:
    def __init__(self, folder):
        self.folder = folder
        self.entries = []

    def save(self, kind, number, image, frames, use, transparent="red", **extra):
        name = f"{kind}{number}.png" if isinstance(number, int) else f"{kind}-{number}.png"
        w, h = image.size
        assert w % frames == 0, name
        if transparent == "red":
            assert any(p == RED for p in image.getdata()), f"{name} has nothing transparent"
        entry = {"file": name, "kind": kind, "number": number, "width": w, "height": h,
                 "frameWidth": w // frames, "frames": frames, "transparent": transparent, "use": use}
        entry.update(extra)
        image.save(os.path.join(self.folder, name), optimize=False, compress_level=9)
        self.entries.append(entry)

    def write_manifest(self):
        with open(os.path.join(self.folder, "manifest.json"), "w", encoding="utf-8") as f:
            f.write('{"transparentColour": [255, 0, 0], "pictures": [\n')
            f.write(",\n".join(" " + json.dumps(e, ensure_ascii=False) for e in self.entries))
            f.write("\n]}\n")

    def write_readme(self):
        rows = []
        for e in self.entries:
            frames = str(e["frames"])
            if e["frames"] > 1:
                frames += f" of {e['frameWidth']} × {e['height']}"
            rows.append(f"| {e['file']} | {e['width']} × {e['height']} | {frames} | {e['use']} |")
        text = README.format(table="\n".join(rows))
        with open(os.path.join(self.folder, "README.md"), "w", encoding="utf-8") as f:
            f.write(text)


BUTTON_STATES = "frames: normal, pressed, hover, disabled"
DRAWN_THROUGH_MASK = BUTTON_STATES + "; the normal frame's red is cut out"
MASK_FRAME = BUTTON_STATES + ", mask (its red is cut out)"

README = """# Virelo's skin

Every picture of the music manager's windows, drawn by `generate_skin.py`
(with `skin_draw.py`). Change the drawing there and regenerate:

    /usr/bin/python3 resources/skin/generate_skin.py
    /usr/bin/python3 resources/skin/preview.py

The first writes the PNGs, `manifest.json` and this file; the second lays
the mini player and the library window together from the pictures into
`preview.png` (for people to judge; no program loads it). The test
`SkinPictures` (tests/skin_test.py) checks that the committed
pictures are what the generator draws.

The look: warm brushed aluminium, graphite buttons with amber symbols, a
pale olive song display in a graphite bezel; amber is the one accent.
The texts the windows draw themselves stay readable on it: black on the
caption bar and menu bar, RGB(0x40, 0x20, 0x1C) on the background and on
the display (RGB 0xD6, 0xDB, 0xBD, the lyric line's colour too).

Rules:
- Pure red (255, 0, 0) is transparent. Edges next to it are blended with
  the colour that lies behind the picture on screen, never with red.
- A button strip holds one frame per state, each as wide as the button:
  normal, pressed, hover, disabled; buttons that build their window region
  from a mask frame have a fifth frame, the mask, whose red is cut out.
- `bitmap189.png` is a one-bit mask: its black pixels are cut out of the
  mini player (exactly the red pixels of `bitmap132.png`).
- The knob's frame n shows level n; its pointer stands in the middle of
  the slice of the circle that picks level n when pressed.
- `icon128.png` and `icon-agent.png` are shown by the desktop (window
  icon, tray, desktop entry) and carry real transparency instead of red.
- `manifest.json` lists every picture with its number, kind, size, frame
  width and frame count; a cursor also has its hot spot, an image list its
  images' names in order.

| file | size | frames | what it is |
|---|---|---|---|
{table}
"""


def generate(folder):
    os.makedirs(folder, exist_ok=True)
    skin = Skin(folder)

    # library window
    background = library_background()
    skin.save("bitmap", 174, background, 1, "library window background, scaled to the client area", "none")
    active_bar = caption_bar(True)
    skin.save("bitmap", 141, active_bar, 1, "caption bar while active, stretched to the window's width", "none")
    skin.save("bitmap", 142, caption_bar(False), 1, "caption bar while inactive, stretched", "none")
    for number, kind, restored, what in ((136, "close", False, "caption button X (close)"),
                                         (137, "maximise", False, "caption button [] (maximise)"),
                                         (139, "maximise", True, "caption button [] while maximised (restore)"),
                                         (140, "mini", False, "caption button S (to the mini player)"),
                                         (138, "minimise", False, "caption button - (minimise)")):
        pic = button_strip(lambda s: caption_button(kind, active_bar, s, restored), False)
        skin.save("bitmap", number, pic, 4, f"{what}; {BUTTON_STATES}", "none")
    for number, fn, what in ((135, sym_play, "Play, look 0 (play)"),
                             (169, sym_pause, "Play, look 1 (pause)"),
                             (168, sym_stop, "Play, look 2 (stop)")):
        skin.save("bitmap", number, library_round(39, fn), 5, f"{what}; {MASK_FRAME}", maskFrame=5)
    skin.save("bitmap", 166, library_round(31, lambda n, x, y: sym_skip(n, x, y, False)), 5,
              f"Up (previous song); {MASK_FRAME}", maskFrame=5)
    skin.save("bitmap", 165, library_round(31, lambda n, x, y: sym_skip(n, x, y, True)), 5,
              f"Down (next song); {MASK_FRAME}", maskFrame=5)
    skin.save("bitmap", 150, library_pill(sym_plus, True), 4, f"Add; {DRAWN_THROUGH_MASK}", maskFrame=1)
    skin.save("bitmap", 151, library_pill(sym_shuffle, False), 4, f"Shuffle, look 0 (off); {DRAWN_THROUGH_MASK}", maskFrame=1)
    skin.save("bitmap", 152, library_pill(sym_shuffle, True, True), 4, f"Shuffle, look 1 (on); {DRAWN_THROUGH_MASK}", maskFrame=1)
    skin.save("bitmap", 154, library_pill(lambda w, h: sym_repeat(w, h, False), False), 4,
              f"Repeat, look 0 (off); {DRAWN_THROUGH_MASK}", maskFrame=1)
    skin.save("bitmap", 156, library_pill(lambda w, h: sym_repeat(w, h, False), True, True), 4,
              f"Repeat, look 1 (all); {DRAWN_THROUGH_MASK}", maskFrame=1)
    skin.save("bitmap", 157, library_pill(lambda w, h: sym_repeat(w, h, True), True, True), 4,
              f"Repeat, look 2 (one); {DRAWN_THROUGH_MASK}", maskFrame=1)
    skin.save("bitmap", 170, button_strip(logo_button, False), 4, f"logo button; {DRAWN_THROUGH_MASK}", maskFrame=1)
    skin.save("bitmap", 161, knob_strip(), 16, "volume knob, frame n = level n (0..15), centre (25, 24)")
    left, right, middle = display_pieces()
    skin.save("bitmap", 178, left, 1, "song display, left cap")
    skin.save("bitmap", 179, right, 1, "song display, right cap")
    skin.save("bitmap", 180, middle, 1, "song display, middle (stretched); glass RGB(0xD6, 0xDB, 0xBD) from y 2 to 45",
              "none")
    skin.save("icon", 184, seek_thumb(), 1, "seek-bar thumb")
    skin.save("bitmap", 149, size_grip(background), 1, "size grip (drawn on the background's corner)", "none")
    left, middle, right = sort_header()
    skin.save("bitmap", 207, left, 1, "sort header, column's left edge", "none")
    skin.save("bitmap", 208, middle, 1, "sort header, column background (stretched)", "none")
    skin.save("bitmap", 209, right, 1, "sort header, column's right edge", "none")

    # mini player
    mini = mini_background()
    skin.save("bitmap", 132, mini, 1, "mini player background")
    skin.save("bitmap", 189, mini_window_mask(mini), 1,
              "mini player window mask: black is cut out, white stays", "none")
    for number, kind, what in ((185, "close", "mini player X (close)"), (187, "library", "mini player Z (library window)"),
                               (186, "minimise", "mini player _ (minimise)")):
        pic = button_strip(lambda s: mini_window_button(kind, mini, number, s), False)
        skin.save("bitmap", number, pic, 4, f"{what}; {BUTTON_STATES}", "none")
    for number, fn, what in ((190, sym_play, "mini player O, look 0 (play)"),
                             (193, sym_pause, "mini player O, look 1 (pause)"),
                             (220, sym_stop, "mini player O, look 2 (stop)")):
        skin.save("bitmap", number, mini_transport_strip(190, fn, mini), 5, f"{what}; {MASK_FRAME}", maskFrame=5)
    skin.save("bitmap", 191, mini_transport_strip(191, lambda n, x, y: sym_skip(n, x, y, False), mini), 5,
              f"mini player < (previous song); {MASK_FRAME}", maskFrame=5)
    skin.save("bitmap", 192, mini_transport_strip(192, lambda n, x, y: sym_skip(n, x, y, True), mini), 5,
              f"mini player > (next song); {MASK_FRAME}", maskFrame=5)
    skin.save("bitmap", 195, mini_volume_mask(), 1, "mini player volume control's shape: its twelve bars")

    # lists and tree
    tree = strip([tree_image(n) for n in TREE_IMAGES])
    skin.save("bitmap", 197, tree, len(TREE_IMAGES), "library tree's image list", images=list(TREE_IMAGES))
    skin.save("icon", 224, icon_song(), 1, "song list: a song without lyrics (image 0)")
    skin.save("icon", 225, icon_playing(), 1, "song list: the song now playing (image 1)")
    skin.save("icon", 234, icon_song_with_lyrics(), 1, "song list: a song with lyrics (image 2)")
    skin.save("icon", 241, icon_all_songs(), 1, "summary list: the all-songs row (image 0)")
    skin.save("icon", 242, icon_lists_summary(), 1, "summary list: the lists row (image 1)")
    skin.save("icon", 243, icon_group(), 1, "summary list: a group row (image 2)")

    # cursors and program icons
    skin.save("cursor", 188, hand_cursor(), 1, "hand cursor over active controls", hotspot=[8, 1])
    skin.save("cursor", 231, no_drop_cursor(), 1, "no-drop cursor while dragging songs", hotspot=[1, 1])
    skin.save("icon", 128, program_icon(), 1, "the music manager's icon", "alpha")
    skin.save("icon", "agent", agent_icon(), 1, "the tray helper Agent's icon", "alpha")

    skin.write_manifest()
    skin.write_readme()


if __name__ == "__main__":
    generate(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
