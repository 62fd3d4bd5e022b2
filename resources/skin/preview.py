#!/usr/bin/python3
"""Lays the library window and the mini player together from the skin's pictures,
at the places the windows put them, into preview.png: a picture for people to
judge the skin by. No program loads it.

Usage: preview.py [SKIN_FOLDER] [OUTPUT_PNG]
"""
import json
import os
import sys

from PIL import Image, ImageDraw, ImageFont

RED = (255, 0, 0)
TEXT = (0x40, 0x20, 0x1C)
LYRIC_BACKGROUND = (0xD6, 0xDB, 0xBD)
SEEK_OUTLINE = (0xA0, 0xA0, 0xA0)
VOLUME_ON, VOLUME_OFF = (0xC6, 0x9E, 0x10), (0xDE, 0xCB, 0xCE)
DESKTOP = (0x3C, 0x4A, 0x56)
SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


class Pictures:
    def __init__(self, folder):
        self.folder = folder
        with open(os.path.join(folder, "manifest.json"), encoding="utf-8") as f:
            self.manifest = {(p["kind"], p["number"]): p for p in json.load(f)["pictures"]}

    def image(self, kind, number):
        return Image.open(os.path.join(self.folder, self.manifest[(kind, number)]["file"])).convert("RGB")

    def frame(self, number, index, kind="bitmap"):
        entry = self.manifest[(kind, number)]
        fw = entry["frameWidth"]
        return self.image(kind, number).crop((index * fw, 0, (index + 1) * fw, entry["height"]))

    def button(self, number, state=0):
        """A button's frame with the mask its flags would give (the red of its mask frame)."""
        entry = self.manifest[("bitmap", number)]
        picture = self.frame(number, state)
        if "maskFrame" not in entry:
            return picture, None
        return picture, red_mask(self.frame(number, entry["maskFrame"] - 1))


def red_mask(picture):
    """Opaque wherever the picture is not pure red."""
    mask = Image.new("L", picture.size, 255)
    px, out = picture.load(), mask.load()
    for y in range(picture.size[1]):
        for x in range(picture.size[0]):
            if px[x, y] == RED:
                out[x, y] = 0
    return mask


def put(target, picture, x, y, mask=None):
    target.paste(picture, (x, y), mask)


def put_keyed(target, picture, x, y):
    target.paste(picture, (x, y), red_mask(picture))


def text(draw, box, words, colour, size=12, bold=False, align="centre"):
    font = ImageFont.truetype(SANS_BOLD if bold else SANS, size)
    x0, y0, x1, y1 = box
    width = draw.textlength(words, font=font)
    x = x0 + (x1 - x0 - width) / 2 if align == "centre" else x0
    draw.text((x, (y0 + y1) / 2), words, fill=colour, font=font, anchor="lm")


def song_display(target, pics, x, y, width, line1, line2, lyric, position):
    left, right, middle = pics.image("bitmap", 178), pics.image("bitmap", 179), pics.image("bitmap", 180)
    cap = left.size[0]
    mid_w = width - 2 * cap
    put_keyed(target, left, x, y)
    put(target, middle.resize((mid_w, middle.size[1])), x + cap, y)
    put_keyed(target, right, x + width - cap, y)
    d = ImageDraw.Draw(target)
    mx = x + cap
    text(d, (mx, y + 2, mx + mid_w, y + 17), line1, TEXT)
    if lyric:
        d.rectangle([mx, y + 16, mx + mid_w - 1, y + 31], fill=LYRIC_BACKGROUND)
    text(d, (mx, y + 16, mx + mid_w, y + 31), line2, TEXT)
    d.rectangle([mx, y + 34, mx + mid_w - 1, y + 40], outline=SEEK_OUTLINE)
    put_keyed(target, pics.image("icon", 184), mx + round(position * (mid_w - 7)), y + 34)


def library_window(pics, w=640, h=480):
    win = Image.new("RGB", (w, h))
    put(win, pics.image("bitmap", 174).resize((w, h)) if (w, h) != (640, 480) else pics.image("bitmap", 174), 0, 0)
    put(win, pics.image("bitmap", 141).resize((w, 23)), 0, 0)
    d = ImageDraw.Draw(win)
    d.text((w // 2 - 30, 2), "Virelo", fill=(0, 0, 0), font=ImageFont.truetype(SANS, 13))
    for dx, number in ((20, 136), (40, 137), (60, 140), (80, 138)):
        put(win, pics.frame(number, 2 if number == 136 else 0), w - dx, 1)
    # the menu bar, "Play" hot
    font = ImageFont.truetype(SANS, 12)
    x = 4
    for i, title in enumerate(("File", "Play", "Operate", "Help")):
        cell = int(d.textlength(title, font=font)) + 12
        if i == 1:
            d.rectangle([x, 23, x + cell - 1, 39], outline=(0xA0, 0xA0, 0xA0), fill=(0x94, 0x94, 0x94))
        d.text((x + 6, 31), title, fill=(255, 255, 255) if i == 1 else (0, 0, 0), font=font, anchor="lm")
        x += cell
    top = 23
    for number, (bx, by) in ((166, (18, 29)), (169, (53, 25)), (165, (96, 29))):
        picture, mask = pics.button(number, 2 if number == 165 else 0)
        put(win, picture, bx, top + by, mask)
    song_display(win, pics, 156, top + 15, w - 256, "Morning Tide.mp3 ( 192 KBps 44 KHz )",
                 "and the harbour lights go down", True, 0.42)
    put_keyed(win, pics.frame(161, 9), w - 70, top + 15)
    # content: tree and song list
    cl, ct, cr, cb = 10, top + 72, w - 10, h - 35
    tree_w = (cr - cl - 8) * 300 // 1000
    d.rectangle([cl, ct, cl + tree_w - 1, cb - 1], fill=(255, 255, 255), outline=(0x8C, 0x86, 0x7E))
    tree = [(0, 0, "My computer"), (1, 1, "All songs"), (1, 2, "Lists"), (2, 3, "Road trip"), (2, 3, "Quiet evening"),
            (1, 4, "Title"), (1, 5, "Artist"), (1, 6, "Album"), (1, 7, "Genre"),
            (0, 8, "HARDDISK player"), (1, 1, "All songs"), (1, 9, "Recordings"), (1, 2, "Lists"),
            (0, 10, "Audio CD")]
    for row, (level, image, caption) in enumerate(tree):
        ty = ct + 4 + row * 18
        put_keyed(win, pics.frame(197, image), cl + 4 + level * 14, ty)
        if row == 3:
            d.rectangle([cl + 22 + level * 14, ty, cl + 24 + level * 14 + d.textlength(caption, font=font), ty + 15],
                        fill=(0x33, 0x66, 0xAA))
        d.text((cl + 23 + level * 14, ty + 8), caption, fill=(255, 255, 255) if row == 3 else (0, 0, 0),
               font=font, anchor="lm")
    lx = cl + tree_w + 8
    d.rectangle([lx, ct, cr - 1, cb - 1], fill=(255, 255, 255), outline=(0x8C, 0x86, 0x7E))
    columns = (("Name", 155), ("Time", 60), ("Title", 80), ("Artist", 80), ("Album", 80), ("Genre", 50))
    hx = lx + 1
    edge_l, middle, edge_r = pics.image("bitmap", 207), pics.image("bitmap", 208), pics.image("bitmap", 209)
    hh = edge_l.size[1]
    for i, (caption, cw) in enumerate(columns):
        cw = min(cw, cr - 1 - hx)
        if cw <= 4:
            break
        put(win, middle.resize((cw, hh)), hx, ct + 1)
        put(win, edge_l, hx, ct + 1)
        put(win, edge_r, hx + cw - edge_r.size[0], ct + 1)
        text(d, (hx + 2, ct + 1, hx + cw - 2, ct + hh), caption, (0, 0, 0), 13)
        if i == 1:
            ax, ay = hx + cw - 12, ct + 1 + hh // 2
            d.polygon([(ax, ay + 3), (ax + 6, ay + 3), (ax + 3, ay - 3)], fill=(0x60, 0x5A, 0x52))
        hx += cw
    songs = (("Harbour Lights.mp3", "04:12", 234), ("Morning Tide.mp3", "03:58", 225), ("Paper Boats.mp3", "05:01", 224),
             ("Salt and Cedar.mp3", "03:33", 234), ("Night Ferry.wma", "06:20", 224), ("Lanterns.mp3", "02:47", 224))
    for row, (name, time, icon) in enumerate(songs):
        ry = ct + 1 + hh + row * 19
        if row == 1:
            d.rectangle([lx + 1, ry, cr - 2, ry + 18], fill=(0xE8, 0xF0, 0xFA))
        d.line([lx + 1, ry + 18, cr - 2, ry + 18], fill=(0xE6, 0xE4, 0xE0))
        put_keyed(win, pics.image("icon", icon), lx + 4, ry + 2)
        d.text((lx + 24, ry + 9), name, fill=(0, 0, 0), font=font, anchor="lm")
        d.text((lx + 155 + 30, ry + 9), time, fill=(0, 0, 0), font=font, anchor="mm")
    # the bottom row
    for bx, number in ((18, 150), (58, 152), (98, 156)):
        picture, mask = pics.button(number, 0)
        put(win, picture, bx, h - 30, mask)
    text(d, (138, h - 25, w - 100, h - 10), "6 songs, 00:25:51, 31.27 MB", TEXT, 12)
    picture, mask = pics.button(170, 0)
    put(win, picture, w - 90, h - 26, mask)
    put(win, pics.image("bitmap", 149), w - 16, h - 16)
    # the window's rounded corners
    shape = Image.new("L", (w, h), 0)
    ImageDraw.Draw(shape).rounded_rectangle([0, 0, w - 1, h - 1], radius=5, fill=255)
    return win, shape


def mini_player(pics):
    win = pics.image("bitmap", 132)
    for number, (bx, by) in ((185, (5, 5)), (187, (5, 22)), (186, (5, 39))):
        put(win, pics.frame(number, 0), bx, by)
    for number, (bx, by) in ((193, (53, 21)), (191, (27, 26)), (192, (89, 26))):
        picture, mask = pics.button(number, 2 if number == 192 else 0)
        put(win, picture, bx, by, mask)
    song_display(win, pics, 122, 8, 171, "Morning Tide.mp3", "Elapsed  1:41", False, 0.42)
    d = ImageDraw.Draw(win)
    level = 10
    starts = (7, 7, 7, 7, 7, 7, 7, 6, 5, 4, 2, 0)
    for i, x0 in enumerate(starts):
        y = 5 + 35 - 3 * i
        colour = VOLUME_ON if i < min(level * 13 // 16, 12) else VOLUME_OFF
        d.rectangle([292 + x0, y, 292 + 15, y + 1], fill=colour)
    mask = pics.image("bitmap", 189).convert("L")
    return win, mask


def preview(folder, out):
    pics = Pictures(folder)
    lib, lib_shape = library_window(pics)
    mini, mini_shape = mini_player(pics)
    w = 20 + 640 + 20
    big = mini.resize((mini.size[0] * 2, mini.size[1] * 2), Image.NEAREST)
    big_shape = mini_shape.resize(big.size, Image.NEAREST)
    h = 20 + 480 + 20 + 64 + 20 + big.size[1] + 20
    canvas = Image.new("RGB", (max(w, big.size[0] + 40), h), DESKTOP)
    canvas.paste(lib, (20, 20), lib_shape)
    canvas.paste(mini, (20, 520), mini_shape)
    canvas.paste(big, (20, 604), big_shape)
    canvas.save(out, optimize=False, compress_level=9)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else here
    preview(folder, sys.argv[2] if len(sys.argv) > 2 else os.path.join(folder, "preview.png"))
