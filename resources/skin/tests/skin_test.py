#!/usr/bin/python3
"""The skin's pictures: the sizes and frame layouts the windows rely on, the
committed files against what the generator draws, and clean transparent edges.

Usage: skin_test.py SKIN_FOLDER
"""
import colorsys
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image

SKIN = os.path.abspath(sys.argv[1])
RED = (255, 0, 0)
failures = []


def fail(message):
    failures.append(message)


# (kind, number): (frame width, height, frames) as the windows place and cut them.
EXPECTED = {
    ("bitmap", 132): (315, 64, 1), ("bitmap", 189): (315, 64, 1),
    ("bitmap", 141): (1, 23, 1), ("bitmap", 142): (1, 23, 1),
    **{("bitmap", n): (18, 18, 4) for n in (136, 137, 139, 140, 138)},
    **{("bitmap", n): (39, 39, 5) for n in (135, 169, 168)},
    **{("bitmap", n): (31, 31, 5) for n in (166, 165)},
    **{("bitmap", n): (33, 25, 4) for n in (150, 151, 152, 154, 156, 157)},
    ("bitmap", 170): (54, 16, 4),
    ("bitmap", 161): (50, 47, 16),
    ("bitmap", 149): (16, 16, 1),
    **{("bitmap", n): (15, 15, 4) for n in (185, 187, 186)},
    **{("bitmap", n): (35, 35, 5) for n in (190, 193, 220)},
    **{("bitmap", n): (25, 25, 5) for n in (191, 192)},
    ("bitmap", 195): (16, 40, 1),
    **{("icon", n): (16, 16, 1) for n in (224, 225, 234, 241, 242, 243)},
}
# Present, with a size of the generator's choosing.
REQUIRED_ANY_SIZE = {("bitmap", 174), ("bitmap", 178), ("bitmap", 179), ("bitmap", 180), ("icon", 184),
                     ("bitmap", 197), ("bitmap", 207), ("bitmap", 208), ("bitmap", 209),
                     ("cursor", 188), ("cursor", 231), ("icon", 128), ("icon", "agent")}


def load_manifest(folder):
    with open(os.path.join(folder, "manifest.json"), encoding="utf-8") as f:
        return json.load(f)["pictures"]


def frames_of(image, entry):
    fw = entry["frameWidth"]
    return [image.crop((i * fw, 0, (i + 1) * fw, image.size[1])) for i in range(entry["frames"])]


def red_set(image):
    return {i for i, p in enumerate(image.getdata()) if p == RED}


def near_red(p):
    """A colour that red has been blended into: a red hue, clearly saturated."""
    if p == RED:
        return False
    r, g, b = (v / 255 for v in p)
    h, _, s = colorsys.rgb_to_hls(r, g, b)
    hue = h * 360
    return (hue <= 15 or hue >= 345) and s >= 0.25 and max(p) - min(p) >= 40


def check_layout(pictures):
    seen = {(e["kind"], e["number"]): e for e in pictures}
    for key in list(EXPECTED) + sorted(REQUIRED_ANY_SIZE, key=str):
        if key not in seen:
            fail(f"{key[0]} {key[1]} is missing from the manifest")
    for e in pictures:
        path = os.path.join(SKIN, e["file"])
        if not os.path.exists(path):
            fail(f"{e['file']} does not exist")
            continue
        image = Image.open(path)
        if image.size != (e["width"], e["height"]):
            fail(f"{e['file']} is {image.size}, the manifest says {(e['width'], e['height'])}")
        if e["frameWidth"] * e["frames"] != e["width"]:
            fail(f"{e['file']}: {e['frames']} frames of {e['frameWidth']} do not make {e['width']}")
        want = EXPECTED.get((e["kind"], e["number"]))
        if want and (e["frameWidth"], e["height"], e["frames"]) != want:
            fail(f"{e['file']}: frames {e['frames']} of {e['frameWidth']} x {e['height']}, want {want[2]} of "
                 f"{want[0]} x {want[1]}")
        if e["kind"] == "cursor":
            x, y = e.get("hotspot", (-1, -1))
            if not (0 <= x < e["width"] and 0 <= y < e["height"]) or image.convert("RGB").getpixel((x, y)) == RED:
                fail(f"{e['file']}: the hot spot {x, y} is not on the cursor")


def check_edges_and_masks(pictures):
    for e in pictures:
        image = Image.open(os.path.join(SKIN, e["file"]))
        if e["transparent"] == "alpha":
            continue
        rgb = image.convert("RGB")
        w, h = rgb.size
        px = rgb.load()
        bad = set()
        for y in range(h):
            for x in range(w):
                if px[x, y] != RED:
                    continue
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        nx, ny = x + dx, y + dy
                        if 0 <= nx < w and 0 <= ny < h and near_red(px[nx, ny]):
                            bad.add((nx, ny, px[nx, ny]))
        if bad:
            fail(f"{e['file']}: near-red pixels beside transparent ones, e.g. {sorted(bad)[:3]}")
        if e["transparent"] == "none" and RED in set(rgb.getdata()):
            fail(f"{e['file']} is drawn whole but has pure red in it")
        if "maskFrame" in e:
            frames = frames_of(rgb, e)
            cut = red_set(frames[e["maskFrame"] - 1])
            if not cut:
                fail(f"{e['file']}: its mask frame cuts nothing out")
            for i, f in enumerate(frames):
                if red_set(f) != cut:
                    fail(f"{e['file']}: frame {i + 1} is not transparent where the mask frame is")


def check_mini_player_masks():
    background = Image.open(os.path.join(SKIN, "bitmap132.png")).convert("RGB")
    mask = Image.open(os.path.join(SKIN, "bitmap189.png")).convert("RGB")
    colours = set(mask.getdata())
    if not colours <= {(0, 0, 0), (255, 255, 255)}:
        fail(f"bitmap189.png is not black and white: {sorted(colours)[:4]}")
    black = {i for i, p in enumerate(mask.getdata()) if p == (0, 0, 0)}
    if black != red_set(background) or not black:
        fail("bitmap189.png does not cut out exactly the red of bitmap132.png")
    # The volume control's shape: twelve bars two pixels high, from the bottom up.
    starts = (7, 7, 7, 7, 7, 7, 7, 6, 5, 4, 2, 0)
    bars = {(x, 35 - 3 * i + dy) for i, x0 in enumerate(starts) for x in range(x0, 16) for dy in (0, 1)}
    volume = Image.open(os.path.join(SKIN, "bitmap195.png")).convert("RGB")
    shown = {(x, y) for y in range(40) for x in range(16) if volume.getpixel((x, y)) != RED}
    if shown != bars:
        fail("bitmap195.png does not show exactly the twelve volume bars")


def same_pixels(a, b):
    a, b = Image.open(a), Image.open(b)
    return a.mode == b.mode and a.size == b.size and a.tobytes() == b.tobytes()


def check_regenerated(pictures):
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run([sys.executable, os.path.join(SKIN, "generate_skin.py"), out],
                             capture_output=True, text=True)
        if run.returncode != 0:
            fail(f"generate_skin.py failed: {run.stderr}")
            return
        fresh = {e["file"] for e in load_manifest(out)}
        committed = {e["file"] for e in pictures}
        if fresh != committed:
            fail(f"the generator draws {sorted(fresh ^ committed)} differently from the committed manifest")
        for name in sorted(fresh & committed):
            if not same_pixels(os.path.join(SKIN, name), os.path.join(out, name)):
                fail(f"{name} differs from what generate_skin.py draws: regenerate and commit")
        for name in ("manifest.json", "README.md"):
            with open(os.path.join(SKIN, name), encoding="utf-8") as a, open(os.path.join(out, name), encoding="utf-8") as b:
                if a.read() != b.read():
                    fail(f"{name} differs from what generate_skin.py writes: regenerate and commit")
        preview = os.path.join(out, "preview.png")
        run = subprocess.run([sys.executable, os.path.join(SKIN, "preview.py"), out, preview],
                             capture_output=True, text=True, cwd=here)
        if run.returncode != 0 or not os.path.exists(preview):
            fail(f"preview.py failed: {run.stderr}")


pictures = load_manifest(SKIN)
check_layout(pictures)
check_edges_and_masks(pictures)
check_mini_player_masks()
check_regenerated(pictures)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
