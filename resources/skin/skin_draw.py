"""Drawing helpers of the skin generator.

Everything is drawn four times larger and reduced by box averaging, which
gives anti-aliased edges. Where a picture has transparent parts, the edge
pixels are blended with the colour that will be behind them on screen
(never with the transparent red), and every pixel less than half covered
becomes pure red (255, 0, 0), the skin's transparent colour.
"""
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

S = 4  # drawing scale
RED = (255, 0, 0)
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def font(size, bold=True):
    """A font for text drawn at the drawing scale (size in screen pixels)."""
    return ImageFont.truetype(FONT_BOLD if bold else FONT_REGULAR, round(size * S))


def mix(a, b, t):
    """The colour t of the way from a to b."""
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def shade(c, d):
    """c lighter (d > 0) or darker (d < 0) by d levels."""
    return tuple(max(0, min(255, v + d)) for v in c)


def _hash(*values):
    """A deterministic value in [-1, 1] for a tuple of integers."""
    h = 2166136261
    for v in values:
        h = ((h ^ (v & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFF) / 32767.5 - 1.0


# ---------------------------------------------------------------- masks

def box(x0, y0, x1, y1):
    """Screen-pixel rectangle [x0, x1) x [y0, y1) as an inclusive box at the drawing scale."""
    return [round(x0 * S), round(y0 * S), round(x1 * S) - 1, round(y1 * S) - 1]


def pts(points):
    return [(round(x * S), round(y * S)) for x, y in points]


def new_mask(w, h):
    return Image.new("L", (w * S, h * S), 0)


def ellipse(w, h, cx, cy, rx, ry=None):
    m = new_mask(w, h)
    ry = rx if ry is None else ry
    ImageDraw.Draw(m).ellipse(box(cx - rx, cy - ry, cx + rx, cy + ry), fill=255)
    return m


def rrect(w, h, x0, y0, x1, y1, r):
    m = new_mask(w, h)
    ImageDraw.Draw(m).rounded_rectangle(box(x0, y0, x1, y1), radius=round(r * S), fill=255)
    return m


def rect(w, h, x0, y0, x1, y1):
    m = new_mask(w, h)
    ImageDraw.Draw(m).rectangle(box(x0, y0, x1, y1), fill=255)
    return m


def polygon(w, h, points):
    m = new_mask(w, h)
    ImageDraw.Draw(m).polygon(pts(points), fill=255)
    return m


def lines(w, h, points, width, closed=False):
    """A stroked polyline of the given width (screen pixels) with round joints and ends."""
    m = new_mask(w, h)
    d = ImageDraw.Draw(m)
    p = pts(points + ([points[0]] if closed else []))
    d.line(p, fill=255, width=round(width * S), joint="curve")
    r = width * S / 2
    for x, y in p:
        d.ellipse([x - r, y - r, x + r, y + r], fill=255)
    return m


def arc(w, h, cx, cy, r, start, end, width):
    """An arc of radius r (to the stroke's middle), angles in degrees clockwise from 3 o'clock."""
    m = new_mask(w, h)
    ro = r + width / 2
    ImageDraw.Draw(m).arc(box(cx - ro, cy - ro, cx + ro, cy + ro), start, end, fill=255,
                          width=round(width * S))
    return m


def text_mask(w, h, x, y, text, size, bold=True, anchor="la"):
    m = new_mask(w, h)
    ImageDraw.Draw(m).text((x * S, y * S), text, fill=255, font=font(size, bold), anchor=anchor)
    return m


def union(*masks):
    out = masks[0]
    for m in masks[1:]:
        out = ImageChops.lighter(out, m)
    return out


def minus(a, b):
    return ImageChops.subtract(a, b)


def intersect(a, b):
    return ImageChops.darker(a, b)


def grow(m, px):
    """The mask widened by about px screen pixels."""
    size = 2 * round(px * S) + 1
    return m.filter(ImageFilter.MaxFilter(size))


def blur(m, px):
    return m.filter(ImageFilter.GaussianBlur(px * S))


def offset(m, dx, dy):
    return ImageChops.offset(m, round(dx * S), round(dy * S))


def scaled(m, k):
    """The mask's intensity times k."""
    return m.point(lambda v: round(v * k))


# ---------------------------------------------------------------- fills

def vgrad(w, h, stops, y0=0.0, y1=None):
    """A vertical gradient over the whole canvas: stops are (position 0..1, colour)
    between rows y0 and y1 (screen pixels); rows outside keep the end colours."""
    y1 = h if y1 is None else y1
    col = Image.new("RGBA", (1, h * S))
    data = []
    for row in range(h * S):
        t = ((row + 0.5) / S - y0) / max(y1 - y0, 1e-6)
        t = max(0.0, min(1.0, t))
        for i in range(len(stops) - 1):
            (p0, c0), (p1, c1) = stops[i], stops[i + 1]
            if t <= p1 or i == len(stops) - 2:
                u = 0.0 if p1 == p0 else max(0.0, min(1.0, (t - p0) / (p1 - p0)))
                data.append(mix(c0, c1, u) + (255,))
                break
    col.putdata(data)
    return col.resize((w * S, h * S), Image.NEAREST)


def solid(w, h, colour):
    return Image.new("RGBA", (w * S, h * S), tuple(colour) + (255,))


class Canvas:
    """A picture being drawn at the drawing scale, over what will be behind it."""

    def __init__(self, w, h, behind):
        self.w, self.h = w, h
        if isinstance(behind, Image.Image):
            under = behind.convert("RGBA").resize((w * S, h * S), Image.NEAREST)
        else:
            under = solid(w, h, behind)
        self.img = under

    def paint(self, source, mask, opacity=1.0):
        """Lays source (a colour or a canvas-sized picture) through mask."""
        if not isinstance(source, Image.Image):
            source = solid(self.w, self.h, source)
        alpha = ImageChops.multiply(source.getchannel("A"), mask)
        if opacity != 1.0:
            alpha = scaled(alpha, opacity)
        layer = source.copy()
        layer.putalpha(alpha)
        self.img.alpha_composite(layer)

    def picture(self, shape=None):
        """The screen-size picture; outside shape (less than half covered) pure red."""
        rgb = self.img.convert("RGB").reduce(S)
        if shape is None:
            return rgb
        cover = shape.reduce(S).point(lambda v: 255 if v >= 128 else 0)
        out = Image.new("RGB", rgb.size, RED)
        out.paste(rgb, (0, 0), cover)
        return out


def strip(frames):
    """Frames side by side, left to right."""
    w, h = frames[0].size
    out = Image.new(frames[0].mode, (w * len(frames), h))
    for i, f in enumerate(frames):
        out.paste(f, (i * w, 0))
    return out


def brushed(w, h, base, seed, amount=3.0, sweep=None):
    """A brushed-metal surface at screen size: fine horizontal streaks around base,
    with an optional horizontal light sweep (a function of x / w giving levels)."""
    img = Image.new("RGB", (w, h))
    data = []
    knots = 24
    for y in range(h):
        row = _hash(seed, y) * amount
        ks = [_hash(seed, y, k) * amount * 0.6 for k in range(w // knots + 2)]
        for x in range(w):
            k, f = divmod(x, knots)
            t = f / knots
            streak = ks[k] * (1 - t) + ks[k + 1] * t
            light = sweep(x / max(w - 1, 1)) if sweep else 0.0
            d = row + streak + light
            data.append(tuple(max(0, min(255, round(c + d))) for c in base))
    img.putdata(data)
    return img
