#!/usr/bin/env python3
"""Draws the interface artwork into resources/.

Every name listed in image/ResourceCatalogNames.h gets one picture in
resources/artwork/ (PNG, or baseline JPEG for the two segment-button pictures and
the first two wizard pages),
and resources/icon.png is the 512 x 512 application icon. The pictures are stored
at twice the size they are shown at, like the rest of the interface.

Only the standard library is used (zlib for PNG). Run it from anywhere:
    python3 tools/artwork/make_artwork.py
The output is deterministic, so re-running it on an unchanged table changes nothing.
"""

import math
import os
import re
import struct
import sys
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
NAMES_FILE = os.path.join(ROOT, "image", "ResourceCatalogNames.h")
OUT_DIR = os.path.join(ROOT, "resources", "artwork")
ICON_FILE = os.path.join(ROOT, "resources", "icon.png")
JPEG_NAMES = {"segment-button", "segment-button-pressed", "wizard-page-1", "wizard-page-2"}

# ---------------------------------------------------------------------------
# Palette: a dark interface with one blue accent.

NORMAL = (0.80, 0.80, 0.80)
HOVER = (1.0, 1.0, 1.0)
ACCENT = (0.30, 0.64, 0.89)
DIM = (0.45, 0.45, 0.45)
DARK_GLYPH = (0.22, 0.22, 0.22)
PANEL = (0.204, 0.204, 0.204)
BAR = (0.255, 0.255, 0.255)
TITLE = (0.302, 0.302, 0.302)
CYAN = (0.16, 0.70, 0.78)
RED = (0.86, 0.30, 0.27)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# ---------------------------------------------------------------------------
# Canvas with premultiplied float RGBA and anti-aliased shapes from distance
# functions. Every shape is evaluated over its bounding box only.


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [0.0] * (w * h * 4)

    def blend(self, x, y, colour, alpha):
        if alpha <= 0.0:
            return
        i = (y * self.w + x) * 4
        p = self.px
        inv = 1.0 - alpha
        p[i] = colour[0] * alpha + p[i] * inv
        p[i + 1] = colour[1] * alpha + p[i + 1] * inv
        p[i + 2] = colour[2] * alpha + p[i + 2] * inv
        p[i + 3] = alpha + p[i + 3] * inv

    def shape(self, dist, box, colour, opacity=1.0, aa=0.75):
        """Fills where dist(x, y) < 0; colour may be a function of (x, y)."""
        x0, y0, x1, y1 = box
        x0 = max(0, int(math.floor(x0 - 2)))
        y0 = max(0, int(math.floor(y0 - 2)))
        x1 = min(self.w, int(math.ceil(x1 + 2)))
        y1 = min(self.h, int(math.ceil(y1 + 2)))
        for y in range(y0, y1):
            cy = y + 0.5
            for x in range(x0, x1):
                cx = x + 0.5
                d = dist(cx, cy)
                if d >= aa:
                    continue
                cov = 1.0 if d <= -aa else (aa - d) / (2 * aa)
                c = colour(cx, cy) if callable(colour) else colour
                self.blend(x, y, c, cov * opacity)

    def fill(self, colour, opacity=1.0):
        self.shape(lambda x, y: -10.0, (0, 0, self.w, self.h), colour, opacity)

    # -- primitives ---------------------------------------------------------

    def circle(self, cx, cy, r, colour, opacity=1.0):
        self.shape(lambda x, y: math.hypot(x - cx, y - cy) - r,
                   (cx - r, cy - r, cx + r, cy + r), colour, opacity)

    def ring(self, cx, cy, r, width, colour, opacity=1.0):
        hw = width / 2
        self.shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - hw,
                   (cx - r - hw, cy - r - hw, cx + r + hw, cy + r + hw), colour, opacity)

    def ellipse(self, cx, cy, rx, ry, colour, opacity=1.0, width=None):
        m = min(rx, ry)

        def d(x, y):
            v = (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * m
            return abs(v) - width / 2 if width else v

        pad = width or 0
        self.shape(d, (cx - rx - pad, cy - ry - pad, cx + rx + pad, cy + ry + pad), colour, opacity)

    def rrect(self, x0, y0, x1, y1, r, colour, opacity=1.0, width=None):
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        hx, hy = (x1 - x0) / 2, (y1 - y0) / 2
        r = min(r, hx, hy)

        def d(x, y):
            qx = abs(x - cx) - hx + r
            qy = abs(y - cy) - hy + r
            v = math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
            return abs(v) - width / 2 if width else v

        pad = width or 0
        self.shape(d, (x0 - pad, y0 - pad, x1 + pad, y1 + pad), colour, opacity)

    def line(self, ax, ay, bx, by, width, colour, opacity=1.0):
        hw = width / 2
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy or 1e-9

        def d(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
            return math.hypot(x - ax - dx * t, y - ay - dy * t) - hw

        self.shape(d, (min(ax, bx) - hw, min(ay, by) - hw, max(ax, bx) + hw, max(ay, by) + hw),
                   colour, opacity)

    def polyline(self, pts, width, colour, opacity=1.0):
        for a, b in zip(pts, pts[1:]):
            self.line(a[0], a[1], b[0], b[1], width, colour, opacity)
        for p in pts[1:-1]:
            self.circle(p[0], p[1], width / 2, colour, opacity)

    def polygon(self, pts, colour, opacity=1.0):
        n = len(pts)

        def d(x, y):
            best = 1e9
            inside = False
            for i in range(n):
                ax, ay = pts[i]
                bx, by = pts[(i + 1) % n]
                dx, dy = bx - ax, by - ay
                ll = dx * dx + dy * dy or 1e-9
                t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
                best = min(best, math.hypot(x - ax - dx * t, y - ay - dy * t))
                if (ay > y) != (by > y) and x < ax + (y - ay) * dx / (dy or 1e-9):
                    inside = not inside
            return -best if inside else best

        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.shape(d, (min(xs), min(ys), max(xs), max(ys)), colour, opacity)

    def arc(self, cx, cy, r, a0, a1, width, colour, opacity=1.0):
        """Stroke of the circle arc from angle a0 to a1 (radians, clockwise on screen)."""
        hw = width / 2
        span = (a1 - a0) % (2 * math.pi)
        p0 = (cx + r * math.cos(a0), cy + r * math.sin(a0))
        p1 = (cx + r * math.cos(a1), cy + r * math.sin(a1))

        def d(x, y):
            a = (math.atan2(y - cy, x - cx) - a0) % (2 * math.pi)
            if a <= span:
                return abs(math.hypot(x - cx, y - cy) - r) - hw
            return min(math.hypot(x - p0[0], y - p0[1]), math.hypot(x - p1[0], y - p1[1])) - hw

        self.shape(d, (cx - r - hw, cy - r - hw, cx + r + hw, cy + r + hw), colour, opacity)

    # -- output --------------------------------------------------------------

    def rgba_rows(self):
        rows = []
        p = self.px
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                i = (y * self.w + x) * 4
                a = p[i + 3]
                if a <= 0.0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes(max(0, min(255, int(round(p[i + k] / a * 255)))) for k in range(3))
                row.append(max(0, min(255, int(round(a * 255)))))
            rows.append(bytes(row))
        return rows


def vgrad(y0, y1, top, bottom):
    return lambda x, y: mix(top, bottom, max(0.0, min(1.0, (y - y0) / max(1e-9, y1 - y0))))


def hgrad(x0, x1, left, right):
    return lambda x, y: mix(left, right, max(0.0, min(1.0, (x - x0) / max(1e-9, x1 - x0))))


# ---------------------------------------------------------------------------
# Encoders


def write_png(path, canvas):
    rows = canvas.rgba_rows()
    raw = b"".join(b"\0" + r for r in rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    save_if_changed(path, data)


def save_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


# Baseline JPEG (4:4:4, standard tables) for the pictures that must be JPEG files.

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34,
          27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37,
          44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
Q_LUMA = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57,
          69, 56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55,
          64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100,
          103, 99]
Q_CHROMA = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99,
            99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a"
    "25262728292a3435363738393a434445464748494a535455565758595a636465666768696a73747576777879"
    "7a838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9"
    "cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718"
    "191a262728292a35363738393a434445464748494a535455565758595a636465666768696a737475767778797a"
    "82838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9ca"
    "d2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def huff_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.n += length
        while self.n >= 8:
            byte = (self.acc >> (self.n - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
            self.n -= 8
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def write_jpeg(path, canvas, background=(0.2, 0.2, 0.2), quality=92):
    scale = (200 - quality * 2) / 100.0
    ql = [max(1, min(255, int(q * scale + 0.5))) for q in Q_LUMA]
    qc = [max(1, min(255, int(q * scale + 0.5))) for q in Q_CHROMA]
    w, h = canvas.w, canvas.h
    p = canvas.px
    planes = ([], [], [])
    for y in range(h):
        for x in range(w):
            i = (y * w + x) * 4
            a = p[i + 3]
            r, g, b = (p[i + k] + background[k] * (1 - a) for k in range(3))
            r, g, b = r * 255, g * 255, b * 255
            planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
    cos_t = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]
    tables = [(huff_codes(DC_LUMA), huff_codes(AC_LUMA), ql),
              (huff_codes(DC_CHROMA), huff_codes(AC_CHROMA), qc),
              (huff_codes(DC_CHROMA), huff_codes(AC_CHROMA), qc)]
    bits = BitWriter()
    prev_dc = [0, 0, 0]

    def encode_value(v):
        n = abs(v).bit_length()
        return n, (v if v >= 0 else v + (1 << n) - 1)

    for by in range(0, h, 8):
        for bx in range(0, w, 8):
            for c in range(3):
                blk = [planes[c][min(h - 1, by + j) * w + min(w - 1, bx + i)]
                       for j in range(8) for i in range(8)]
                coef = [0] * 64
                for v in range(8):
                    for u in range(8):
                        s = 0.0
                        for j in range(8):
                            cv = cos_t[v][j]
                            row = j * 8
                            for i in range(8):
                                s += blk[row + i] * cos_t[u][i] * cv
                        cu = math.sqrt(0.5) if u == 0 else 1.0
                        cvv = math.sqrt(0.5) if v == 0 else 1.0
                        coef[v * 8 + u] = 0.25 * cu * cvv * s
                dc_codes, ac_codes, q = tables[c]
                zz = [int(round(coef[ZIGZAG[k]] / q[ZIGZAG[k]])) for k in range(64)]
                diff = zz[0] - prev_dc[c]
                prev_dc[c] = zz[0]
                n, bitsv = encode_value(diff)
                bits.put(*dc_codes[n])
                if n:
                    bits.put(bitsv, n)
                run = 0
                for k in range(1, 64):
                    if zz[k] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bits.put(*ac_codes[0xF0])
                        run -= 16
                    n, bitsv = encode_value(zz[k])
                    bits.put(*ac_codes[(run << 4) | n])
                    bits.put(bitsv, n)
                    run = 0
                if run:
                    bits.put(*ac_codes[0x00])
    bits.flush()

    def seg(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    data = b"\xff\xd8"
    data += seg(0xE0, b"JFIF\0\x01\x01\x01\x00\x48\x00\x48\x00\x00")
    data += seg(0xDB, b"\x00" + bytes(ql[ZIGZAG[k]] for k in range(64))
                + b"\x01" + bytes(qc[ZIGZAG[k]] for k in range(64)))
    data += seg(0xC0, struct.pack(">BHHB", 8, h, w, 3) + b"\x01\x11\x00\x02\x11\x01\x03\x11\x01")
    for cls_id, table in ((0x00, DC_LUMA), (0x10, AC_LUMA), (0x01, DC_CHROMA), (0x11, AC_CHROMA)):
        data += seg(0xC4, bytes([cls_id]) + bytes(table[0]) + bytes(table[1]))
    data += seg(0xDA, b"\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00")
    data += bytes(bits.out) + b"\xff\xd9"
    save_if_changed(path, data)


# ---------------------------------------------------------------------------
# Glyphs, drawn in a square of side s at (ox, oy) with stroke width sw.


class Glyph:
    def __init__(self, cv, ox, oy, s, colour):
        self.cv, self.ox, self.oy, self.s, self.c = cv, ox, oy, s, colour
        self.sw = max(1.2, s * 0.09)

    def P(self, x, y):
        return (self.ox + x * self.s, self.oy + y * self.s)

    def L(self, pts, width=None):
        self.cv.polyline([self.P(*p) for p in pts], width or self.sw, self.c)

    def poly(self, pts, colour=None):
        self.cv.polygon([self.P(*p) for p in pts], colour or self.c)

    def circ(self, x, y, r, colour=None):
        cx, cy = self.P(x, y)
        self.cv.circle(cx, cy, r * self.s, colour or self.c)

    def ring(self, x, y, r, width=None):
        cx, cy = self.P(x, y)
        self.cv.ring(cx, cy, r * self.s, width or self.sw, self.c)

    def box(self, x0, y0, x1, y1, r=0.05, width=None, fill=False):
        a, b = self.P(x0, y0), self.P(x1, y1)
        self.cv.rrect(a[0], a[1], b[0], b[1], r * self.s, self.c, width=None if fill else (width or self.sw))

    def arc(self, x, y, r, a0, a1, width=None):
        cx, cy = self.P(x, y)
        self.cv.arc(cx, cy, r * self.s, a0, a1, width or self.sw, self.c)

    def head(self, x, y, angle, size=0.16):
        """Filled arrowhead with its tip at (x, y), pointing along angle."""
        ca, sa = math.cos(angle), math.sin(angle)
        back = (x - ca * size, y - sa * size)
        side = size * 0.75
        self.poly([(x, y), (back[0] - sa * side, back[1] + ca * side),
                   (back[0] + sa * side, back[1] - ca * side)])


def g_arrow(g, direction):
    ang = {"right": 0, "down": math.pi / 2, "left": math.pi, "up": -math.pi / 2}[direction]
    ca, sa = math.cos(ang), math.sin(ang)
    a = (0.5 - ca * 0.32, 0.5 - sa * 0.32)
    b = (0.5 + ca * 0.2, 0.5 + sa * 0.2)
    g.L([a, b])
    g.head(0.5 + ca * 0.36, 0.5 + sa * 0.36, ang, 0.22)


def g_chevron(g, direction):
    pts = {"right": [(0.38, 0.2), (0.64, 0.5), (0.38, 0.8)],
           "left": [(0.62, 0.2), (0.36, 0.5), (0.62, 0.8)],
           "up": [(0.2, 0.62), (0.5, 0.36), (0.8, 0.62)],
           "down": [(0.2, 0.38), (0.5, 0.64), (0.8, 0.38)]}[direction]
    g.L(pts, g.sw * 1.4)


def g_circle_arrow(g, clockwise=True):
    if clockwise:
        g.arc(0.5, 0.5, 0.3, -math.pi * 0.35, math.pi * 1.3)
        g.head(0.5 + 0.3 * math.cos(-math.pi * 0.35) + 0.02, 0.5 + 0.3 * math.sin(-math.pi * 0.35) + 0.1,
               math.pi * 0.35 - math.pi / 2 + math.pi, 0.17)
    else:
        g.arc(0.5, 0.5, 0.3, -math.pi * 0.3, math.pi * 1.35)
        g.head(0.5 + 0.3 * math.cos(math.pi * 1.35) - 0.02, 0.5 + 0.3 * math.sin(math.pi * 1.35) + 0.1,
               math.pi / 2 + math.pi * 0.15, 0.17)


def g_undo(g, redo=False):
    if redo:
        g.arc(0.46, 0.58, 0.26, math.pi, math.pi * 1.9)
        g.head(0.78, 0.5, math.pi * 0.45, 0.18)
        g.L([(0.2, 0.58), (0.2, 0.7)])
    else:
        g.arc(0.54, 0.58, 0.26, math.pi * 1.1, 0)
        g.head(0.22, 0.5, math.pi * 0.55, 0.18)
        g.L([(0.8, 0.58), (0.8, 0.7)])


def g_plus(g, size=0.3):
    g.L([(0.5 - size, 0.5), (0.5 + size, 0.5)])
    g.L([(0.5, 0.5 - size), (0.5, 0.5 + size)])


def g_minus(g, size=0.3, centre=0.5):
    g.L([(centre - size, 0.5), (centre + size, 0.5)])


def g_cross(g, size=0.24):
    g.L([(0.5 - size, 0.5 - size), (0.5 + size, 0.5 + size)])
    g.L([(0.5 - size, 0.5 + size), (0.5 + size, 0.5 - size)])


def g_check(g):
    g.L([(0.24, 0.52), (0.42, 0.7), (0.78, 0.3)], g.sw * 1.3)


def g_magnifier(g, sign):
    g.ring(0.43, 0.43, 0.23)
    g.L([(0.6, 0.6), (0.8, 0.8)], g.sw * 1.6)
    g.L([(0.32, 0.43), (0.54, 0.43)])
    if sign > 0:
        g.L([(0.43, 0.32), (0.43, 0.54)])


def g_crop(g):
    g.L([(0.3, 0.12), (0.3, 0.7), (0.88, 0.7)])
    g.L([(0.12, 0.3), (0.7, 0.3), (0.7, 0.88)])


def g_save(g):
    g.L([(0.18, 0.6), (0.18, 0.82), (0.82, 0.82), (0.82, 0.6)])
    g.L([(0.5, 0.14), (0.5, 0.52)])
    g.head(0.5, 0.68, math.pi / 2, 0.2)


def g_open(g):
    g.L([(0.18, 0.6), (0.18, 0.82), (0.82, 0.82), (0.82, 0.6)])
    g.L([(0.5, 0.34), (0.5, 0.7)])
    g.head(0.5, 0.14, -math.pi / 2, 0.2)


def g_photo(g):
    g.box(0.14, 0.22, 0.86, 0.78, 0.06)
    g.poly([(0.2, 0.72), (0.42, 0.44), (0.56, 0.6), (0.66, 0.5), (0.8, 0.72)])
    g.circ(0.68, 0.36, 0.06)


def g_info(g):
    g.ring(0.5, 0.5, 0.34)
    g.circ(0.5, 0.33, 0.05)
    g.L([(0.5, 0.46), (0.5, 0.68)])


def g_ellipse(g, mark=None):
    cx, cy = g.P(0.5, 0.5)
    g.cv.ellipse(cx, cy, 0.36 * g.s, 0.24 * g.s, g.c, width=g.sw)
    for px, py in ((0.14, 0.5), (0.86, 0.5), (0.5, 0.26), (0.5, 0.74)):
        g.circ(px, py, 0.05)
    if mark == "add":
        g.L([(0.5, 0.4), (0.5, 0.6)])
        g.L([(0.4, 0.5), (0.6, 0.5)])
    elif mark == "delete":
        g.L([(0.42, 0.42), (0.58, 0.58)])
        g.L([(0.42, 0.58), (0.58, 0.42)])
    elif mark == "apply":
        g.L([(0.4, 0.5), (0.47, 0.57), (0.6, 0.43)])


def g_brush(g):
    g.L([(0.78, 0.16), (0.46, 0.5)], g.sw * 1.3)
    g.poly([(0.44, 0.44), (0.54, 0.54), (0.38, 0.78), (0.16, 0.84), (0.24, 0.6)])


def g_eraser(g):
    g.poly([(0.2, 0.62), (0.52, 0.26), (0.82, 0.52), (0.5, 0.86), (0.34, 0.86)])
    g.L([(0.36, 0.46), (0.66, 0.72)], g.sw * 0.8)


def g_lock(g, locked=True):
    g.box(0.24, 0.46, 0.76, 0.84, 0.06, fill=True)
    if locked:
        g.arc(0.5, 0.44, 0.17, math.pi, 2 * math.pi)
        g.L([(0.33, 0.44), (0.33, 0.48)])
        g.L([(0.67, 0.44), (0.67, 0.48)])
    else:
        g.arc(0.66, 0.34, 0.15, math.pi, 2 * math.pi)
        g.L([(0.81, 0.34), (0.81, 0.42)])


def g_eye(g, closed=False):
    cx, cy = g.P(0.5, 0.5)
    g.cv.ellipse(cx, cy, 0.36 * g.s, 0.2 * g.s, g.c, width=g.sw)
    g.circ(0.5, 0.5, 0.1)
    if closed:
        g.L([(0.2, 0.8), (0.8, 0.2)])


def g_star(g):
    pts = []
    for k in range(10):
        r = 0.38 if k % 2 == 0 else 0.16
        a = -math.pi / 2 + k * math.pi / 5
        pts.append((0.5 + r * math.cos(a), 0.54 + r * math.sin(a)))
    g.poly(pts)


def g_pan(g):
    for ang in (0, math.pi / 2, math.pi, -math.pi / 2):
        ca, sa = math.cos(ang), math.sin(ang)
        g.L([(0.5, 0.5), (0.5 + ca * 0.26, 0.5 + sa * 0.26)])
        g.head(0.5 + ca * 0.38, 0.5 + sa * 0.38, ang, 0.14)


def g_dice(g):
    g.box(0.16, 0.16, 0.84, 0.84, 0.14)
    for x, y in ((0.34, 0.34), (0.66, 0.66), (0.5, 0.5), (0.66, 0.34), (0.34, 0.66)):
        g.circ(x, y, 0.06)


def g_original(g):
    g.box(0.16, 0.2, 0.84, 0.8, 0.05)
    g.poly([(0.16, 0.2), (0.5, 0.2), (0.5, 0.8), (0.16, 0.8)])


def g_grid(g):
    for x, y in ((0.18, 0.18), (0.54, 0.18), (0.18, 0.54), (0.54, 0.54)):
        g.box(x, y, x + 0.28, y + 0.28, 0.05, fill=True)


def g_layers(g, extra=None):
    for dy, filled in ((0.16, False), (0.0, True)):
        pts = [(0.5, 0.24 + dy), (0.84, 0.42 + dy), (0.5, 0.6 + dy), (0.16, 0.42 + dy)]
        if filled:
            g.poly(pts)
        else:
            g.L(pts + [pts[0]])
    if extra == "add":
        g_plus_at(g, 0.82, 0.2)


def g_plus_at(g, x, y, size=0.12):
    g.L([(x - size, y), (x + size, y)])
    g.L([(x, y - size), (x, y + size)])


def g_bulb(g):
    g.ring(0.5, 0.4, 0.22)
    g.L([(0.4, 0.66), (0.6, 0.66)])
    g.L([(0.42, 0.78), (0.58, 0.78)])
    for ang in (-math.pi / 2, -math.pi / 4, -3 * math.pi / 4):
        g.L([(0.5 + math.cos(ang) * 0.3, 0.4 + math.sin(ang) * 0.3),
             (0.5 + math.cos(ang) * 0.38, 0.4 + math.sin(ang) * 0.38)], g.sw * 0.7)


def g_text(g):
    g.L([(0.24, 0.22), (0.76, 0.22)], g.sw * 1.4)
    g.L([(0.5, 0.22), (0.5, 0.8)], g.sw * 1.4)


def g_align(g, how):
    for k, width in enumerate((0.6, 0.4, 0.6, 0.34)):
        y = 0.26 + k * 0.16
        if how == "left":
            x0 = 0.2
        elif how == "right":
            x0 = 0.8 - width
        else:
            x0 = 0.5 - width / 2
        g.L([(x0, y), (x0 + width, y)])


def g_flip(g, vertical):
    if vertical:
        g.poly([(0.24, 0.42), (0.76, 0.42), (0.5, 0.16)])
        g.L([(0.16, 0.5), (0.84, 0.5)], g.sw * 0.6)
        g.poly([(0.24, 0.58), (0.76, 0.58), (0.5, 0.84)])
    else:
        g.poly([(0.42, 0.24), (0.42, 0.76), (0.16, 0.5)])
        g.L([(0.5, 0.16), (0.5, 0.84)], g.sw * 0.6)
        g.poly([(0.58, 0.24), (0.58, 0.76), (0.84, 0.5)])


def g_rotate(g):
    g.arc(0.5, 0.5, 0.28, math.pi * 1.05, math.pi * 0.75)
    g.head(0.5 + 0.28 * math.cos(math.pi * 0.75) - 0.08, 0.5 + 0.28 * math.sin(math.pi * 0.75) + 0.02,
           math.pi * 1.25, 0.16)


def g_palette(g):
    g.ring(0.5, 0.5, 0.32)
    for ang in (-2.4, -1.5, -0.6, 0.3):
        g.circ(0.5 + 0.17 * math.cos(ang), 0.5 + 0.17 * math.sin(ang), 0.05)


def g_dropper(g):
    g.L([(0.24, 0.76), (0.6, 0.4)], g.sw * 1.2)
    g.L([(0.56, 0.3), (0.7, 0.44)], g.sw * 2.2)
    g.circ(0.7, 0.3, 0.1)


def g_mail(g):
    g.box(0.16, 0.26, 0.84, 0.74, 0.05)
    g.L([(0.18, 0.3), (0.5, 0.54), (0.82, 0.3)])


def g_bubble(g):
    g.box(0.16, 0.2, 0.84, 0.66, 0.12)
    g.poly([(0.3, 0.6), (0.46, 0.62), (0.26, 0.82)])


def g_person(g):
    g.circ(0.5, 0.34, 0.14)
    g.arc(0.5, 0.84, 0.28, math.pi, 2 * math.pi)


def g_printer(g):
    g.box(0.14, 0.4, 0.86, 0.7, 0.05)
    g.box(0.3, 0.16, 0.7, 0.4, 0.02)
    g.box(0.3, 0.58, 0.7, 0.84, 0.02, fill=True)


def g_gear(g):
    for k in range(8):
        a = k * math.pi / 4
        g.L([(0.5 + 0.2 * math.cos(a), 0.5 + 0.2 * math.sin(a)),
             (0.5 + 0.34 * math.cos(a), 0.5 + 0.34 * math.sin(a))], g.sw * 1.5)
    g.ring(0.5, 0.5, 0.22)
    g.circ(0.5, 0.5, 0.07)


def g_share(g):
    pts = [(0.72, 0.24), (0.28, 0.5), (0.72, 0.76)]
    g.L(pts)
    for x, y in pts:
        g.circ(x, y, 0.1)


def g_bell(g):
    g.poly([(0.26, 0.7), (0.32, 0.4), (0.5, 0.24), (0.68, 0.4), (0.74, 0.7)])
    g.L([(0.2, 0.7), (0.8, 0.7)])
    g.circ(0.5, 0.8, 0.06)


def g_snowflake(g):
    for k in range(3):
        a = k * math.pi / 3
        g.L([(0.5 - 0.34 * math.cos(a), 0.5 - 0.34 * math.sin(a)),
             (0.5 + 0.34 * math.cos(a), 0.5 + 0.34 * math.sin(a))])


def g_cloud(g):
    g.circ(0.38, 0.54, 0.16)
    g.circ(0.56, 0.44, 0.2)
    g.circ(0.7, 0.58, 0.13)
    g.box(0.24, 0.56, 0.8, 0.71, 0.07, fill=True)


def g_sun(g):
    g.circ(0.5, 0.5, 0.15)
    for k in range(8):
        a = k * math.pi / 4
        g.L([(0.5 + 0.24 * math.cos(a), 0.5 + 0.24 * math.sin(a)),
             (0.5 + 0.34 * math.cos(a), 0.5 + 0.34 * math.sin(a))])


def g_sliders(g):
    for k, pos in enumerate((0.35, 0.65, 0.45)):
        y = 0.28 + k * 0.22
        g.L([(0.18, y), (0.82, y)], g.sw * 0.7)
        g.circ(pos, y, 0.07)


def g_contrast(g):
    g.ring(0.5, 0.5, 0.32)
    pts = [(0.5 + 0.32 * math.cos(a / 20 * math.pi - math.pi / 2),
            0.5 + 0.32 * math.sin(a / 20 * math.pi - math.pi / 2)) for a in range(21)]
    g.poly(pts)


def g_vignette(g):
    g.box(0.14, 0.22, 0.86, 0.78, 0.05)
    cx, cy = g.P(0.5, 0.5)
    g.cv.ellipse(cx, cy, 0.26 * g.s, 0.18 * g.s, g.c, width=g.sw * 0.8)


def g_texture(g):
    for k in range(5):
        x = 0.2 + k * 0.15
        g.L([(x, 0.2), (x - 0.08, 0.8)], g.sw * 0.6)


def g_selection(g):
    for k in range(4):
        t0, t1 = k * 0.25, k * 0.25 + 0.14
        g.L([(0.18 + 0.64 * t0, 0.2), (0.18 + 0.64 * t1, 0.2)])
        g.L([(0.18 + 0.64 * t0, 0.8), (0.18 + 0.64 * t1, 0.8)])
        g.L([(0.18, 0.2 + 0.6 * t0), (0.18, 0.2 + 0.6 * t1)])
        g.L([(0.82, 0.2 + 0.6 * t0), (0.82, 0.2 + 0.6 * t1)])


def g_lasso(g):
    cx, cy = g.P(0.52, 0.42)
    g.cv.ellipse(cx, cy, 0.3 * g.s, 0.2 * g.s, g.c, width=g.sw)
    g.L([(0.34, 0.58), (0.3, 0.76), (0.4, 0.84)])


def g_move(g):
    g_pan(g)


def g_diagonal(g):
    g.box(0.16, 0.16, 0.84, 0.84, 0.05)
    g.L([(0.16, 0.84), (0.84, 0.16)])


def g_camera(g):
    g.box(0.14, 0.3, 0.86, 0.78, 0.08)
    g.box(0.36, 0.2, 0.64, 0.3, 0.02, fill=True)
    g.ring(0.5, 0.54, 0.14)


def g_home(g):
    g.L([(0.16, 0.5), (0.5, 0.2), (0.84, 0.5)])
    g.L([(0.26, 0.44), (0.26, 0.8), (0.74, 0.8), (0.74, 0.44)])


def g_duplicate(g):
    g.box(0.16, 0.16, 0.62, 0.62, 0.05)
    g.box(0.38, 0.38, 0.84, 0.84, 0.05, fill=True)


def g_stack_order(g, front):
    g.box(0.16, 0.16, 0.6, 0.6, 0.05, fill=front is False)
    g.box(0.4, 0.4, 0.84, 0.84, 0.05, fill=front is True)


def g_fx(g):
    g_sun(g)


def g_puzzle(g):
    g.box(0.2, 0.28, 0.72, 0.8, 0.04, fill=True)
    g.circ(0.46, 0.22, 0.1)
    g.circ(0.78, 0.54, 0.1)


def g_news(g):
    g.box(0.16, 0.18, 0.84, 0.82, 0.05)
    g.box(0.26, 0.28, 0.5, 0.48, 0.02, fill=True)
    for y in (0.58, 0.7):
        g.L([(0.26, y), (0.74, y)], g.sw * 0.7)
    g.L([(0.58, 0.32), (0.74, 0.32)], g.sw * 0.7)
    g.L([(0.58, 0.44), (0.74, 0.44)], g.sw * 0.7)


def g_keyboard(g):
    g.box(0.1, 0.28, 0.9, 0.72, 0.06)
    for row in range(2):
        for col in range(5):
            g.circ(0.22 + col * 0.14, 0.4 + row * 0.14, 0.035)


def g_calendar(g):
    g.box(0.16, 0.22, 0.84, 0.82, 0.05)
    g.L([(0.16, 0.38), (0.84, 0.38)])
    for row in range(2):
        for col in range(3):
            g.circ(0.32 + col * 0.18, 0.52 + row * 0.16, 0.04)


def g_holiday(g):
    g.poly([(0.5, 0.14), (0.78, 0.7), (0.22, 0.7)])
    g.box(0.44, 0.7, 0.56, 0.84, 0.01, fill=True)


def g_hallows(g):
    g.circ(0.5, 0.56, 0.3)
    g.box(0.46, 0.16, 0.54, 0.3, 0.02, fill=True)


def g_rain(g):
    g_cloud(g)
    for x in (0.34, 0.5, 0.66):
        g.L([(x, 0.78), (x - 0.05, 0.9)], g.sw * 0.7)


def g_border(g):
    g.box(0.14, 0.14, 0.86, 0.86, 0.02)
    g.box(0.26, 0.26, 0.74, 0.74, 0.02, width=g.sw * 0.6)


def g_focus(g):
    g.ring(0.5, 0.5, 0.3)
    g.circ(0.5, 0.5, 0.1)


def g_taper(g):
    g.poly([(0.16, 0.3), (0.84, 0.44), (0.84, 0.56), (0.16, 0.7)])


def g_fallback(g, name):
    h = sum(ord(c) * (k + 1) for k, c in enumerate(name))
    kind = h % 4
    if kind == 0:
        g.box(0.22, 0.22, 0.78, 0.78, 0.12)
        g.circ(0.5, 0.5, 0.08)
    elif kind == 1:
        g.ring(0.5, 0.5, 0.3)
        g.L([(0.5, 0.3), (0.5, 0.5), (0.64, 0.6)])
    elif kind == 2:
        g.poly([(0.5, 0.16), (0.84, 0.5), (0.5, 0.84), (0.16, 0.5)])
    else:
        g_sliders(g)


KEYWORD_GLYPHS = [
    # The first keyword contained in the (lower-case) name decides.
    ("ellipseadd", lambda g, n: g_ellipse(g, "add")),
    ("ellipse_add", lambda g, n: g_ellipse(g, "add")),
    ("ellipsedelete", lambda g, n: g_ellipse(g, "delete")),
    ("ellipse_delete", lambda g, n: g_ellipse(g, "delete")),
    ("ellipse_apply", lambda g, n: g_ellipse(g, "apply")),
    ("ellipse", lambda g, n: g_ellipse(g)),
    ("spotlight", lambda g, n: g_ellipse(g)),
    ("zoom-in", lambda g, n: g_magnifier(g, 1)),
    ("zoom-out", lambda g, n: g_magnifier(g, -1)),
    ("zoom", lambda g, n: g_magnifier(g, 1)),
    ("undo", lambda g, n: g_undo(g)),
    ("redo", lambda g, n: g_undo(g, True)),
    ("save-preset", lambda g, n: g_save(g)),
    ("delete-preset", lambda g, n: g_cross(g)),
    ("append_preset", lambda g, n: g_plus(g)),
    ("share_preset", lambda g, n: g_sliders(g)),
    ("reset", lambda g, n: g_circle_arrow(g, False)),
    ("restore", lambda g, n: g_circle_arrow(g, False)),
    ("crop", lambda g, n: g_crop(g)),
    ("save-preset", lambda g, n: g_save(g)),
    ("save", lambda g, n: g_save(g)),
    ("get-photo", lambda g, n: g_open(g)),
    ("get_phone", lambda g, n: g_open(g)),
    ("b-get", lambda g, n: g_open(g)),
    ("add-photo", lambda g, n: g_photo(g)),
    ("clear-photo", lambda g, n: g_photo(g)),
    ("image-add", lambda g, n: g_photo(g)),
    ("image", lambda g, n: g_photo(g)),
    ("take-pict", lambda g, n: g_camera(g)),
    ("info", lambda g, n: g_info(g)),
    ("news", lambda g, n: g_news(g)),
    ("products", lambda g, n: g_grid(g)),
    ("grid", lambda g, n: g_grid(g)),
    ("original", lambda g, n: g_original(g)),
    ("orig", lambda g, n: g_original(g)),
    ("random", lambda g, n: g_dice(g)),
    ("brush-off", lambda g, n: g_eraser(g)),
    ("eraser", lambda g, n: g_eraser(g)),
    ("erase", lambda g, n: g_eraser(g)),
    ("smudge", lambda g, n: g_eraser(g)),
    ("brushcolor", lambda g, n: g_palette(g)),
    ("brush", lambda g, n: g_brush(g)),
    ("unlock", lambda g, n: g_lock(g, False)),
    ("lock", lambda g, n: g_lock(g, True)),
    ("hide", lambda g, n: g_eye(g, True)),
    ("dim", lambda g, n: g_eye(g, True)),
    ("show", lambda g, n: g_eye(g)),
    ("favorite", lambda g, n: g_star(g)),
    ("pan", lambda g, n: g_pan(g)),
    ("move", lambda g, n: g_move(g)),
    ("flip-h", lambda g, n: g_flip(g, False)),
    ("flip-v", lambda g, n: g_flip(g, True)),
    ("rotate", lambda g, n: g_rotate(g)),
    ("light-bulb", lambda g, n: g_bulb(g)),
    ("lighting", lambda g, n: g_bulb(g)),
    ("light", lambda g, n: g_sun(g)),
    ("brighten", lambda g, n: g_sun(g)),
    ("texture", lambda g, n: g_texture(g)),
    ("text_wrap", lambda g, n: g_align(g, "left")),
    ("text", lambda g, n: g_text(g)),
    ("align_left", lambda g, n: g_align(g, "left")),
    ("align_right", lambda g, n: g_align(g, "right")),
    ("align_center", lambda g, n: g_align(g, "center")),
    ("colorpalette", lambda g, n: g_palette(g)),
    ("randcolor", lambda g, n: g_palette(g)),
    ("color", lambda g, n: g_palette(g)),
    ("eye_dropper", lambda g, n: g_dropper(g)),
    ("eye-dropper", lambda g, n: g_dropper(g)),
    ("eyedropper", lambda g, n: g_dropper(g)),
    ("layer_duplicate", lambda g, n: g_duplicate(g)),
    ("duplicate", lambda g, n: g_duplicate(g)),
    ("clone", lambda g, n: g_duplicate(g)),
    ("layer_fx", lambda g, n: g_layers(g)),
    ("layer", lambda g, n: g_layers(g)),
    ("m_add", lambda g, n: g_plus(g)),
    ("m_delete_lessspace", lambda g, n: g_minus(g)),
    # The colour panels' remove button reaches 8 of its 35 px past the panel's edge: the
    # minus sits in the part that is seen, clear of the add button's plus on its left.
    ("m_delete", lambda g, n: g_minus(g, 0.258, 0.381)),
    ("to-front", lambda g, n: g_stack_order(g, True)),
    ("to-back", lambda g, n: g_stack_order(g, False)),
    ("swap", lambda g, n: g_flip(g, False)),
    ("invert", lambda g, n: g_contrast(g)),
    ("contrast", lambda g, n: g_contrast(g)),
    ("blackwhite", lambda g, n: g_contrast(g)),
    ("luminescent", lambda g, n: g_sun(g)),
    ("vintage", lambda g, n: g_vignette(g)),
    ("vignette", lambda g, n: g_vignette(g)),
    ("texture", lambda g, n: g_texture(g)),
    ("selection", lambda g, n: g_selection(g)),
    ("select", lambda g, n: g_selection(g)),
    ("lasso", lambda g, n: g_lasso(g)),
    ("diagnol_delete", lambda g, n: g_cross(g)),
    ("diagnol", lambda g, n: g_diagonal(g)),
    ("snowflake", lambda g, n: g_snowflake(g)),
    ("grain", lambda g, n: g_texture(g)),
    ("tint", lambda g, n: g_palette(g)),
    ("rain", lambda g, n: g_rain(g)),
    ("cloud", lambda g, n: g_cloud(g)),
    ("holiday", lambda g, n: g_holiday(g)),
    ("hallows", lambda g, n: g_hallows(g)),
    ("home", lambda g, n: g_home(g)),
    ("adjust", lambda g, n: g_sliders(g)),
    ("style", lambda g, n: g_sliders(g)),
    ("border", lambda g, n: g_border(g)),
    ("focus", lambda g, n: g_focus(g)),
    ("taper", lambda g, n: g_taper(g)),
    ("puzzle", lambda g, n: g_puzzle(g)),
    ("funobject", lambda g, n: g_star(g)),
    ("overlay", lambda g, n: g_stack_order(g, True)),
    ("content", lambda g, n: g_grid(g)),
    ("append_preset", lambda g, n: g_plus(g)),
    ("add_custom", lambda g, n: g_plus(g)),
    ("add-tile", lambda g, n: g_grid(g)),
    ("add-horz", lambda g, n: g_plus(g)),
    ("add-vert", lambda g, n: g_plus(g)),
    ("add", lambda g, n: g_plus(g)),
    ("delete", lambda g, n: g_cross(g)),
    ("remove", lambda g, n: g_minus(g)),
    ("close", lambda g, n: g_cross(g)),
    ("clear", lambda g, n: g_cross(g)),
    ("edit", lambda g, n: g_brush(g)),
    ("check", lambda g, n: g_check(g)),
    ("placement", lambda g, n: g_pan(g)),
    ("keyboard", lambda g, n: g_keyboard(g)),
    ("calender", lambda g, n: g_calendar(g)),
    ("print", lambda g, n: g_printer(g)),
    ("mail", lambda g, n: g_mail(g)),
    ("mms", lambda g, n: g_bubble(g)),
    ("tweet", lambda g, n: g_bubble(g)),
    ("contact", lambda g, n: g_person(g)),
    ("settings", lambda g, n: g_gear(g)),
    ("newsletter", lambda g, n: g_mail(g)),
    ("send_to", lambda g, n: g_share(g)),
    ("share", lambda g, n: g_share(g)),
    ("preset", lambda g, n: g_sliders(g)),
    ("zendri", lambda g, n: g_star(g)),
    ("segment_embed", lambda g, n: g_stack_order(g, True)),
    ("segment_image", lambda g, n: g_photo(g)),
    ("segment_color", lambda g, n: g_palette(g)),
    ("segment_paper", lambda g, n: g_texture(g)),
    ("notify", lambda g, n: g_bell(g)),
    ("rotate", lambda g, n: g_rotate(g)),
    ("main_button", lambda g, n: g_grid(g)),
    ("tool_button", lambda g, n: g_grid(g)),
]


def draw_glyph(cv, name, colour, margin=0.14):
    s = min(cv.w, cv.h) * (1 - 2 * margin)
    g = Glyph(cv, (cv.w - s) / 2, (cv.h - s) / 2, s, colour)
    low = name.lower()
    for direction in ("right", "left", "up", "down"):
        if ("arrow" in low and direction in low) or low.startswith("arrow" + direction[0]):
            g_chevron(g, direction)
            return
    if "arrowl" in low:
        g_chevron(g, "left")
        return
    if "arrowr" in low:
        g_chevron(g, "right")
        return
    if "scroll" in low:
        g_chevron(g, "left" if "left" in low else "right")
        return
    for key, fn in KEYWORD_GLYPHS:
        if key in low:
            fn(g, name)
            return
    g_fallback(g, name)


# ---------------------------------------------------------------------------
# State of a picture from its name.


def state_of(name):
    low = name.lower()
    if "disabled" in low or "inactive" in low:
        return "inactive"
    if any(k in low for k in ("down", "pressed", "active", "selected")) and "drag" not in low:
        return "active"
    if "hover" in low or "-over" in low:
        return "hover"
    return "normal"


def glyph_colour(name):
    low = name.lower()
    state = state_of(name)
    light = low.endswith("_light")
    if state == "active":
        return ACCENT
    if state == "hover":
        return DARK_GLYPH if light else HOVER
    if state == "inactive":
        return DIM
    return mix(DARK_GLYPH, (0, 0, 0), 0.2) if light else NORMAL


# ---------------------------------------------------------------------------
# Sizes (pixels of the stored picture, twice the on-screen size).

EXACT_SIZES = {
    "drag-image-here": (544, 544), "drag-image-here_smaller": (300, 300),
    "box_big_drag_here": (88, 88), "box_big": (88, 88), "box_small": (84, 84),
    "shadow-preset": (88, 88), "layer_thumbnail": (84, 84),
    "butn_close": (46, 46), "butn_edit": (46, 46), "butn_clone": (46, 46),
    "butn_lock": (46, 46), "butn_unlock": (46, 46), "butn_reset": (46, 46),
    "ui_butn-bar": (198, 68), "ui_butn-bar_preset": (198, 68),
    "ui_butn-bar_shadowtop": (198, 12), "ui_butn-bar_shadowbottom": (198, 12),
    "wizard-page-1": (640, 400), "wizard-page-2": (640, 400), "wizard-page-3": (640, 400),
    "activity-window2": (472, 338), "activity-window": (472, 338), "activity-window_small": (300, 40),
    "ui_slider_thumb_phone": (38, 38), "ui_slider-thumb": (38, 38), "ui_slider_thumb_pointer": (38, 38),
    "ui_slider_thumb_marker": (38, 38), "ui_slider_thumb_round": (46, 46),
    "check_box_square_inactive": (32, 32), "check_box_square_active": (32, 32),
    "check_box_circle_inactive": (32, 32), "check_box_circle_active": (32, 32),
    "eyedropper_cursor": (32, 32),
    "butn_tool": (102, 60), "butn_tool-down": (102, 60),
    "ShareTableButton_Down": (516, 72), "ShareTableButton_Normal": (516, 72),
    "breaker-bar_share": (294, 2), "breaker-bar": (2, 35),
    "butn_blk-dialog-long": (386, 62), "butn_blk-dialog-long-down": (386, 62),
    "butn_blu-dialog-r": (194, 62), "butn_blu-dialog-r-down": (194, 62),
    "butn_blk-dialog-r": (194, 62), "butn_blk-dialog-r-down": (194, 62),
    "butn_iphone-dialog": (184, 62), "butn_iphone-dialog-down": (184, 62),
    "BlueButton": (194, 62), "BlueButtonDisabled": (194, 62),
    "shadow-image-list": (110, 110), "ImageListBorder": (108, 108),
    "align_center": (48, 42), "align_left": (48, 42), "align_right": (48, 42),
    "butn_calender": (58, 50), "text-editor_bkgnd": (640, 960), "text-editor_panel": (640, 320),
    "text-bar": (640, 88), "funStuffrotate": (96, 96), "FunStuff-close": (64, 64),
    "FunStuff-close-over": (64, 64), "butn-textured": (120, 60), "butn-textured-down": (120, 60),
    "butn-top": (120, 60), "butn-top-down": (120, 60), "butn-text-color": (60, 60),
    "butn_clear-text": (60, 60), "butn_keyboard": (60, 60),
    "tool_divider-line": (4, 38), "tool_divider_1": (502, 94), "tool_divider_2or4": (502, 94),
    "tool_divider_3": (502, 94), "icon_vert_divider": (4, 54), "ui_divider-line": (2, 54),
    "tab_breaker_bar_gradient": (8, 12), "tab_breaker_bar_dot": (12, 12),
    "bar_top-shadow": (8, 12), "mainScreen_bottom_grey_bar_flat": (8, 60),
    "Notify_Number_Circle": (52, 52), "Thumbnail_Number-Circle": (52, 52),
    "HueSelection": (360, 24), "BackgroundTile": (64, 64),
    "layer_lock": (24, 24), "layer_grippers": (24, 24), "layer_link": (24, 24), "layer_link-active": (24, 24),
    "layer_show": (40, 40), "layer_hide": (40, 40), "layer_dim": (40, 40),
    "layer_name_bkgnd": (200, 44), "layer_layer_selected": (480, 110), "layer_layer_inactive": (480, 110),
    "layer_layer_large_selected": (480, 160), "layer_layer_large_inactive": (480, 160),
    "sublayer_fx_selected": (480, 52), "sublayer_fx_inactive": (480, 52),
    "layer_bar_top": (480, 60), "layer_bar_footer": (480, 60), "layerBackground": (480, 110),
    "swipe_dot_active": (16, 16), "swipe_dot_normal": (16, 16), "swipe_bars": (40, 16),
    "segment-button": (100, 54), "segment-button-pressed": (100, 54),
    "getPhotoLabel": (200, 40), "randomizeLabel": (200, 40),
    "Activity_Indicator": (64, 64), "Activity_Indicator_Still": (64, 64),
    "notifyTab_tab": (120, 54), "share_brushed_metal": (256, 256),
    "share_scrollview_background": (600, 400), "share_scrollview_background_middle": (600, 40),
    "share_scrollview_background_top": (600, 40), "share_scrollview_background_bottom": (600, 40),
    "share_TitleBar_Top": (600, 60), "share_button_background": (132, 132), "share_CloseButton": (46, 46),
    "Phone_Layer_Background_Text": (200, 88), "Phone_Layer_Foreground_Text": (200, 88),
    "Phone_Layer_Selected": (200, 88), "Phone_Layer_Add_Photo": (200, 88), "Phone_Layer_Close": (46, 46),
    "open_circle_1": (48, 48), "open_circle_2": (48, 48), "open_circle_3": (48, 48),
    "ui_bar-gradient": (8, 54), "ui_bar-grey-center": (8, 54), "ui_bar-grey-end": (12, 54),
    "tab-layers-filler": (8, 54), "tab-border-filler": (8, 54),
    "tab-app-name-l": (24, 54), "tab-app-name-l-active": (24, 54),
    "tab-app-name-r": (24, 54), "tab-app-name-r-active": (24, 54),
}


# The picture-book wizards' page dots, shown at 9 x 9: round, the current page's lit.
WIZARD_PAGE_DOTS = {"BlueButton": ACCENT, "BlueButtonDisabled": mix(ACCENT, PANEL, 0.65)}
EXACT_SIZES.update({name: (18, 18) for name in WIZARD_PAGE_DOTS})


def draw_wizard_page_dot(cv, name):
    w, h = cv.w, cv.h
    cv.circle(w / 2, h / 2, w / 2 - 1.5, WIZARD_PAGE_DOTS[name])


def size_of(name):
    if name in LIGHT_TOOL_SIZES:
        return LIGHT_TOOL_SIZES[name]
    if name in EXACT_SIZES:
        return EXACT_SIZES[name]
    low = name.lower()
    if low.startswith("doc_shadow"):
        return (44, 44)
    if low.startswith("crop-circle"):
        return (32, 32)
    if low.startswith("button_"):
        return (12, 54)
    if low.startswith(("ui_rpanel-", "ui_bpanel-")):
        return (118, 54) if low.endswith("center") else (52, 54)
    if low.startswith("ui_inset-rpanel"):
        return (446, 54)
    if low.startswith("ui_slider-"):
        return (12, 16) if not low.endswith("-c") else (8, 16)
    if low.startswith("ui_butn-line"):
        return (12, 54)
    if low.startswith("ui_arrow"):
        return (82, 60)
    if low.startswith("butn-style-bar"):
        # The effect tiles: two screen pixels a tile pixel, 107 x 28 on screen.
        return (100, 54) if "stretch" in low else (214, 56)
    if low.startswith("tool_button-"):
        return (12, 54)
    if low.startswith("seg_small_"):
        return (8, 44) if "center" in low else (12, 44)
    if low.startswith("seg_phone_"):
        return (8, 60) if "center" in low else (20, 60)
    if low.startswith("seg_"):
        return (8, 54) if "center" in low else (16, 54)
    if "ellipse" in low and low.startswith(("tool_", "ellipse_")):
        return (100, 54)
    if low.startswith(("tool_save-preset", "tool_delete-preset", "tool_random-style")):
        return (88, 88)
    if low.startswith("tool_m_"):
        return (70, 88)
    if low.startswith(("get-photo", "icon-original", "icon-random")):
        return (88, 88)
    if low.startswith(("tab-", "tab_")):
        return (120, 54)
    if low.startswith("share_"):
        return (88, 88)
    if "_phone" in low or low.startswith("butn_b"):
        return (88, 88)
    if low.startswith("butn_"):
        return (46, 46)
    return (48, 48)


# ---------------------------------------------------------------------------
# Picture kinds


def draw_button_piece(cv, name, base, part):
    """One slice of a three-slice button: 'l', 'c', 'r' or 'whole'."""
    w, h = cv.w, cv.h
    top, bottom = mix(base, HOVER, 0.18), mix(base, (0, 0, 0), 0.25)
    r = h * 0.22
    x0 = 1 if part in ("l", "whole") else -r * 2
    x1 = w - 1 if part in ("r", "whole") else w + r * 2
    cv.rrect(x0, 1, x1, h - 1, r, vgrad(1, h - 1, top, bottom))
    cv.rrect(x0 + 1, 2, x1 - 1, h - 2, r - 1, mix(base, HOVER, 0.35), opacity=0.35, width=1.0)


def button_base(name):
    low = name.lower()
    active = state_of(name) == "active"
    if "cyan" in low:
        return mix(CYAN, HOVER, 0.15) if active else CYAN
    if "blu" in low or "blue" in low:
        if "disabled" in low:
            return mix(ACCENT, PANEL, 0.6)
        return mix(ACCENT, (0, 0, 0), 0.15) if active else ACCENT
    if "blk" in low:
        return (0.12, 0.12, 0.12) if active else (0.18, 0.18, 0.18)
    if low.startswith("butn-style-bar") and "stretch" not in low and not active:
        # Effect tiles: the unselected caption is dark grey, so the tile is light.
        return (0.8, 0.8, 0.8)
    return mix(ACCENT, PANEL, 0.3) if active else (0.36, 0.36, 0.36)


def draw_shadow_piece(cv, name):
    """Soft shadow pieces around a rectangle; the inner edge is where the rectangle is."""
    low = name.lower()
    w, h = cv.w, cv.h
    inner = {"up-l": (w, h), "up-r": (0, h), "low-l": (w, 0), "low-r": (0, 0)}
    for key, (ix, iy) in inner.items():
        if key in low:
            def d(x, y, ix=ix, iy=iy):
                return math.hypot(x - ix, y - iy)
            break
    else:
        if low.endswith("-t"):
            d = lambda x, y: h - y
        elif low.endswith("-b"):
            d = lambda x, y: y
        elif low.endswith("-l"):
            d = lambda x, y: w - x
        else:
            d = lambda x, y: x
    reach = min(w, h)
    for y in range(h):
        for x in range(w):
            t = max(0.0, 1.0 - d(x + 0.5, y + 0.5) / reach)
            cv.blend(x, y, (0, 0, 0), 0.55 * t * t)


def draw_panel_piece(cv, name):
    low = name.lower()
    w, h = cv.w, cv.h
    if "inset" in low:
        cv.fill(mix(PANEL, (0, 0, 0), 0.35))
        cv.rrect(0.5, 0.5, w - 0.5, h - 0.5, 0, (0, 0, 0), opacity=0.3, width=1.0)
        return
    colour = TITLE if "top" in low else PANEL
    left = low.endswith("-left")
    right = low.endswith("-right")
    r = 16
    x0 = 1 if left else -r * 2
    x1 = w - 1 if right else w + r * 2
    y0 = 1 if "top" in low else -r * 2
    y1 = h - 1 if "bottom" in low else h + r * 2
    cv.rrect(x0 + 2, y0 + 2, x1 + 2, y1 + 2, r, (0, 0, 0), opacity=0.35)
    cv.rrect(x0, y0, x1, y1, r, vgrad(0, h, mix(colour, HOVER, 0.06), colour))


def draw_segment_piece(cv, name):
    low = name.lower()
    active = state_of(name) == "active"
    base = ACCENT if active else (0.3, 0.3, 0.3)
    w, h = cv.w, cv.h
    r = h * 0.3
    if "center" in low:
        cv.fill(vgrad(0, h, mix(base, HOVER, 0.15), mix(base, (0, 0, 0), 0.2)))
        cv.line(0, 0.5, w, 0.5, 1.0, (0, 0, 0), 0.4)
        cv.line(0, h - 0.5, w, h - 0.5, 1.0, (0, 0, 0), 0.4)
        return
    # "seg_L_left-active" and "seg_L_left_active" alike: the side comes before the state.
    stem = low[: -len("-active")] if low.endswith(("-active", "_active")) else low
    cap_side = stem.split("_")[-1]
    outer_left = cap_side.startswith("left")
    at_edge = (outer_left and "_l_" in low) or (not outer_left and "_r_" in low)
    if at_edge:
        x0, x1 = (1, w + r * 2) if outer_left else (-r * 2, w - 1)
        cv.rrect(x0, 1, x1, h - 1, r, vgrad(0, h, mix(base, HOVER, 0.15), mix(base, (0, 0, 0), 0.2)))
        cv.rrect(x0, 0.5, x1, h - 0.5, r, (0, 0, 0), opacity=0.4, width=1.0)
    else:
        cv.fill(vgrad(0, h, mix(base, HOVER, 0.15), mix(base, (0, 0, 0), 0.2)))
        cv.line(0, 0.5, w, 0.5, 1.0, (0, 0, 0), 0.4)
        cv.line(0, h - 0.5, w, h - 0.5, 1.0, (0, 0, 0), 0.4)
        edge = 0.5 if outer_left else w - 0.5
        cv.line(edge, 0, edge, h, 1.0, (0, 0, 0), 0.5)


def draw_icon_on_plate(cv, name, plate, glyph_col, round_plate=False):
    w, h = cv.w, cv.h
    if round_plate:
        cv.circle(w / 2, h / 2, min(w, h) / 2 - 1, vgrad(0, h, mix(plate, HOVER, 0.15), plate))
    else:
        cv.rrect(1, 1, w - 1, h - 1, min(w, h) * 0.16, vgrad(0, h, mix(plate, HOVER, 0.15), plate))
    draw_glyph(cv, name, glyph_col, margin=0.24)


def draw_number_circle(cv, name):
    w, h = cv.w, cv.h
    cv.circle(w / 2, h / 2, min(w, h) / 2 - 1, RED if "notify" in name.lower() else ACCENT)
    cv.ring(w / 2, h / 2, min(w, h) / 2 - 2, 2.0, HOVER, 0.9)


def draw_open_circle(cv, name):
    w, h = cv.w, cv.h
    cv.ring(w / 2, h / 2, min(w, h) / 2 - 3, 3.0, NORMAL)
    n = int(name[-1])
    g = Glyph(cv, w * 0.25, h * 0.25, w * 0.5, NORMAL)
    for k in range(n):
        g.circ(0.5 + (k - (n - 1) / 2) * 0.3, 0.5, 0.1)


def draw_placeholder(cv, name):
    w, h = cv.w, cv.h
    m = w * 0.06
    cv.rrect(m, m, w - m, h - m, w * 0.06, (1, 1, 1), opacity=0.06)
    dash = w * 0.05
    sw = max(2.0, w * 0.01)
    x, y0, y1, x0, x1 = m, m, h - m, m, w - m
    t = 0.0
    while t < (x1 - x0):
        cv.line(x0 + t, y0, min(x1, x0 + t + dash), y0, sw, NORMAL, 0.7)
        cv.line(x0 + t, y1, min(x1, x0 + t + dash), y1, sw, NORMAL, 0.7)
        cv.line(x0, y0 + t, x0, min(y1, y0 + t + dash), sw, NORMAL, 0.7)
        cv.line(x1, y0 + t, x1, min(y1, y0 + t + dash), sw, NORMAL, 0.7)
        t += dash * 2
    s = w * 0.4
    g = Glyph(cv, (w - s) / 2, h * 0.28, s, NORMAL)
    g_photo(g)
    g2 = Glyph(cv, (w - s * 0.4) / 2, h * 0.62, s * 0.4, ACCENT)
    g2.sw *= 1.6
    g_arrow(g2, "down")


def draw_shadow_square(cv, name):
    w, h = cv.w, cv.h
    inset = w * 0.09
    for y in range(h):
        for x in range(w):
            dx = max(inset - (x + 0.5), (x + 0.5) - (w - inset), 0.0)
            dy = max(inset - (y + 0.5), (y + 0.5) - (h - inset), 0.0)
            d = math.hypot(dx, dy)
            if d == 0:
                continue
            t = max(0.0, 1.0 - d / inset)
            cv.blend(x, y, (0, 0, 0), 0.6 * t * t)


def draw_border_square(cv, name):
    w, h = cv.w, cv.h
    colour = ACCENT if "border" in name.lower() else NORMAL
    cv.rrect(2, 2, w - 2, h - 2, w * 0.06, colour, width=3.0)


def draw_activity(cv, name):
    w, h = cv.w, cv.h
    if h > 100:
        cv.rrect(4, 4, w - 4, h - 4, 24, (0.08, 0.08, 0.08), opacity=0.88)
        cv.rrect(4, 4, w - 4, h - 4, 24, (1, 1, 1), opacity=0.12, width=2.0)
    else:
        cv.rrect(1, 1, w - 1, h - 1, h * 0.5, (0.08, 0.08, 0.08), opacity=0.85)


def draw_spinner(cv, name):
    w, h = cv.w, cv.h
    for k in range(12):
        a = k * math.pi / 6
        op = 0.25 + 0.75 * (k / 11 if "still" not in name.lower() else 0.6)
        cv.line(w / 2 + math.cos(a) * w * 0.2, h / 2 + math.sin(a) * h * 0.2,
                w / 2 + math.cos(a) * w * 0.38, h / 2 + math.sin(a) * h * 0.38, w * 0.07, NORMAL, op)


def draw_checkbox(cv, name):
    w, h = cv.w, cv.h
    active = state_of(name) == "active"
    if "circle" in name.lower():
        cv.ring(w / 2, h / 2, w / 2 - 3, 2.5, ACCENT if active else NORMAL)
        if active:
            cv.circle(w / 2, h / 2, w * 0.22, ACCENT)
    else:
        cv.rrect(3, 3, w - 3, h - 3, 5, ACCENT if active else NORMAL, width=2.5)
        if active:
            g = Glyph(cv, 4, 4, w - 8, ACCENT)
            g.sw = 3.0
            g_check(g)


def draw_slider_piece(cv, name):
    low = name.lower()
    w, h = cv.w, cv.h
    if "thumb" in low:
        cv.circle(w / 2 + 1, h / 2 + 1.5, w / 2 - 3, (0, 0, 0), 0.4)
        cv.circle(w / 2, h / 2, w / 2 - 3, vgrad(0, h, HOVER, mix(HOVER, (0, 0, 0), 0.2)))
        if "pointer" in low:
            cv.circle(w / 2, h / 2, w * 0.12, ACCENT)
        if "marker" in low:
            cv.ring(w / 2, h / 2, w * 0.22, 2.0, ACCENT)
        return
    colour = ACCENT if "blue" in low else (0.12, 0.12, 0.12)
    r = h * 0.25
    x0 = w * 0.5 if low.endswith("-l") else -r * 2
    x1 = w * 0.5 if low.endswith("-r") else w + r * 2
    if low.endswith("-l"):
        x0, x1 = 2, w + r * 2
    cv.rrect(x0, h * 0.3, x1, h * 0.7, r, colour)


def draw_gradient_strip(cv, name):
    low = name.lower()
    w, h = cv.w, cv.h
    if "shadow" in low:
        down = "top" in low or "bar_top" in low
        for y in range(h):
            t = (y + 0.5) / h
            a = 0.5 * ((1 - t) if down else t) ** 2
            for x in range(w):
                cv.blend(x, y, (0, 0, 0), a)
        return
    if "dot" in low:
        cv.circle(w / 2, h / 2, w / 2 - 1, NORMAL)
        return
    if "divider" in low or low.startswith("breaker") or "vert_divider" in low:
        if w >= h:
            cv.fill(hgrad(0, w, (0.1, 0.1, 0.1), (0.1, 0.1, 0.1)), 0.0)
            cv.line(0, h / 2, w, h / 2, max(1.0, h * 0.5), NORMAL, 0.35)
        else:
            cv.line(w / 2, 0, w / 2, h, max(1.0, w * 0.5), NORMAL, 0.35)
        return
    cv.fill(vgrad(0, h, mix(BAR, HOVER, 0.08), mix(BAR, (0, 0, 0), 0.25)))


def draw_tool_divider(cv, name):
    w, h = cv.w, cv.h
    cv.rrect(1, 1, w - 1, h - 1, h * 0.3, vgrad(0, h, (0.27, 0.27, 0.27), (0.2, 0.2, 0.2)))
    cv.rrect(1, 1, w - 1, h - 1, h * 0.3, (0, 0, 0), opacity=0.5, width=1.5)
    slots = {"tool_divider_1": 1, "tool_divider_3": 3}.get(name, 2)
    for k in range(1, slots + 1):
        x = w * k / (slots + 1)
        cv.line(x, h * 0.2, x, h * 0.8, 1.5, NORMAL, 0.25)


def draw_tab(cv, name):
    low = name.lower()
    w, h = cv.w, cv.h
    active = state_of(name) == "active"
    if "filler" in low:
        cv.fill(vgrad(0, h, TITLE, PANEL))
        return
    base = mix(PANEL, ACCENT, 0.35) if active else TITLE
    if "app-name" in low:
        left = "-l" in low
        x0, x1 = (1, w + 20) if left else (-20, w - 1)
        cv.rrect(x0, 1, x1, h + 20, 12, vgrad(0, h, mix(base, HOVER, 0.1), base))
        return
    cv.rrect(1, 1, w - 1, h + 16, 12, vgrad(0, h, mix(base, HOVER, 0.1), base))
    s = h * 0.6
    g = Glyph(cv, (w - s) / 2, (h - s) / 2 + 2, s, ACCENT if active else NORMAL)
    draw_glyph_named(g, name)


def draw_glyph_named(g, name):
    low = name.lower()
    for key, fn in KEYWORD_GLYPHS:
        if key in low:
            fn(g, name)
            return
    g_fallback(g, name)


def draw_hue(cv, name):
    w, h = cv.w, cv.h
    import colorsys
    for x in range(w):
        r, gg, b = colorsys.hsv_to_rgb(x / w, 0.85, 0.95)
        for y in range(h):
            cv.blend(x, y, (r, gg, b), 1.0)


def draw_tile(cv, name):
    w, h = cv.w, cv.h
    for y in range(h):
        for x in range(w):
            v = 0.17 + 0.02 * (((x // 8) + (y // 8)) % 2)
            cv.blend(x, y, (v, v, v), 1.0)


def draw_label_pill(cv, name):
    w, h = cv.w, cv.h
    cv.rrect(1, 1, w - 1, h - 1, h / 2 - 1, (0.1, 0.1, 0.1), opacity=0.7)
    s = h * 0.7
    g = Glyph(cv, h * 0.3, (h - s) / 2, s, NORMAL)
    (g_open if "photo" in name.lower() else g_dice)(g)
    for k in range(3):
        cv.rrect(h * 1.3 + k * (w - h * 1.6) / 3, h * 0.42, h * 1.3 + (k + 0.8) * (w - h * 1.6) / 3,
                 h * 0.58, h * 0.08, NORMAL, 0.6)


def draw_wide_panel(cv, name):
    w, h = cv.w, cv.h
    low = name.lower()
    if "metal" in low:
        for y in range(h):
            v = 0.5 + 0.04 * math.sin(y * 1.7) + 0.03 * math.sin(y * 0.37)
            for x in range(w):
                cv.blend(x, y, (v, v, v + 0.02), 1.0)
        return
    selected = state_of(name) == "active"
    base = mix(PANEL, ACCENT, 0.3) if selected else PANEL
    if "editor_bkgnd" in low:
        cv.fill(vgrad(0, h, (0.95, 0.95, 0.93), (0.86, 0.86, 0.84)))
        return
    if "text-bar" in low or "titlebar" in low or "bar_top" in low or "footer" in low:
        cv.fill(vgrad(0, h, mix(TITLE, HOVER, 0.08), mix(TITLE, (0, 0, 0), 0.2)))
        return
    cv.rrect(1, 1, w - 1, h - 1, min(16, h * 0.2), vgrad(0, h, mix(base, HOVER, 0.06), base))
    cv.rrect(1, 1, w - 1, h - 1, min(16, h * 0.2), (0, 0, 0), opacity=0.4, width=1.5)


def draw_share_row(cv, name):
    w, h = cv.w, cv.h
    cv.rrect(2, 2, w - 2, h - 2, 10, vgrad(0, h, mix(ACCENT, HOVER, 0.1), ACCENT),
             opacity=1.0 if "down" in name.lower() else 0.5)


def draw_swipe(cv, name):
    w, h = cv.w, cv.h
    if "bars" in name:
        for k in range(3):
            cv.rrect(w * 0.1, h * (0.2 + k * 0.25), w * 0.9, h * (0.32 + k * 0.25), 1.5, NORMAL)
    else:
        cv.circle(w / 2, h / 2, w / 2 - 2, ACCENT if "active" in name else DIM)


def draw_icon(cv, name):
    draw_glyph(cv, name, glyph_colour(name))


# ---------------------------------------------------------------------------
# The light tool of the library: its markers (light point at (55, 58) of 110 x 116),
# the three buttons beside the selected marker and the reset button.

LIGHT_TOOL_SIZES = {
    "light_marker": (110, 116), "light_marker_selected": (110, 116),
    "light_marker_alt": (110, 116), "light_marker_alt_selected": (110, 116),
    "light_butn_delete": (22, 22), "light_butn_duplicate": (22, 22), "light_butn_edit": (22, 22),
    "light_butn_reset": (76, 42), "light_butn_reset_down": (76, 42),
}


def draw_light_marker(cv, name):
    cx, cy = 55, 58
    selected = name.endswith("_selected")
    ring = ACCENT if selected else HOVER
    if "_alt" in name:
        # A sun: rays around a disc.
        for k in range(12):
            a = k * math.pi / 6
            cv.line(cx + math.cos(a) * 17, cy + math.sin(a) * 17, cx + math.cos(a) * 27, cy + math.sin(a) * 27,
                    4.0, (0, 0, 0), 0.35)
            cv.line(cx + math.cos(a) * 17, cy + math.sin(a) * 17, cx + math.cos(a) * 26, cy + math.sin(a) * 26,
                    2.2, ring)
        cv.circle(cx, cy, 13, (0, 0, 0), 0.4)
        cv.circle(cx, cy, 11.5, (1.0, 0.86, 0.45))
        cv.ring(cx, cy, 11.5, 2.0, ring)
    else:
        # A glowing lamp: a soft halo, a ring and a bright core.
        for r, o in ((34, 0.08), (28, 0.12), (22, 0.18)):
            cv.circle(cx, cy, r, (1.0, 0.95, 0.75), o)
        cv.ring(cx, cy, 18, 4.5, (0, 0, 0), 0.4)
        cv.ring(cx, cy, 18, 3.0, ring)
        cv.circle(cx, cy, 9, (1.0, 0.93, 0.6))
    cv.circle(cx, cy, 3, (1, 1, 1))


def draw_light_button(cv, name):
    w, h = cv.w, cv.h
    cv.circle(w / 2, h / 2, w / 2 - 0.5, (0.13, 0.13, 0.13))
    cv.ring(w / 2, h / 2, w / 2 - 1, 1.2, HOVER, 0.8)
    g = Glyph(cv, 5, 5, w - 10, HOVER)
    g.sw = 1.8
    if name.endswith("delete"):
        g_cross(g, 0.3)
    elif name.endswith("duplicate"):
        g_plus(g, 0.34)
    else:
        # Three slider lines with their knobs: the light's settings.
        for y, x in ((0.2, 0.3), (0.5, 0.7), (0.8, 0.45)):
            g.L([(0.0, y), (1.0, y)], 1.3)
            g.circ(x, y, 0.13)


def draw_light_reset(cv, name):
    w, h = cv.w, cv.h
    down = name.endswith("_down")
    plate = ACCENT if down else (0.2, 0.2, 0.2)
    cv.rrect(1, 1, w - 1, h - 1, 10, plate)
    cv.rrect(1, 1, w - 1, h - 1, 10, HOVER, 0.6, width=2)
    g = Glyph(cv, (w - h + 8) / 2, 4, h - 8, HOVER)
    g_circle_arrow(g, False)


def draw_light_tool_picture(cv, name):
    if name.startswith("light_marker"):
        draw_light_marker(cv, name)
    elif name.startswith("light_butn_reset"):
        draw_light_reset(cv, name)
    else:
        draw_light_button(cv, name)


# ---------------------------------------------------------------------------
# Painting tools: the brush add-ons' two tool buttons and the eye-dropper pointer.


def draw_mask_brush(cv, name):
    """A round brush over a half-painted disc: brush-on paints the mask, the eraser
    takes it away (its disc is hollow)."""
    w, h = cv.w, cv.h
    col = ACCENT if state_of(name) == "active" else NORMAL
    eraser = "eraser" in name.lower()
    # The mask: a soft disc at the lower left.
    cv.circle(w * 0.36, h * 0.64, w * 0.22, col, 0.35)
    if eraser:
        cv.circle(w * 0.36, h * 0.64, w * 0.12, PANEL)
        cv.circle(w * 0.36, h * 0.64, w * 0.12, col, 0.1)
    g = Glyph(cv, w * 0.14, h * 0.1, w * 0.76, col)
    if eraser:
        g_eraser(g)
    else:
        g_brush(g)


def draw_dropper_pointer(cv, name):
    """The eye-dropper pointer: a dropper lying left, its tip at (1, 15) of 32 x 32,
    white with a dark edge so it shows on any picture."""
    dark, light = (0.08, 0.08, 0.08), (1.0, 1.0, 1.0)
    for colour, grow in ((dark, 1.2), (light, 0.0)):
        cv.polygon([(1.0 - grow * 0.8, 15.5), (8.0, 13.0 - grow), (8.0, 18.0 + grow)], colour)
        cv.rrect(7.5 - grow, 12.5 - grow, 19.0 + grow, 18.5 + grow, 1.0, colour)
        cv.rrect(18.5 - grow, 10.0 - grow, 21.5 + grow, 21.0 + grow, 1.0, colour)
        cv.circle(26.0, 15.5, 4.8 + grow, colour)
    # The drop of colour in the glass.
    cv.rrect(9.0, 14.0, 15.0, 17.0, 0.8, ACCENT)


PAINTING_TOOL_ART = {
    "icon_Mtab_brush-on": draw_mask_brush,
    "icon_Mtab_brush-on_active": draw_mask_brush,
    "icon_Mtab_eraser": draw_mask_brush,
    "icon_Mtab_eraser_active": draw_mask_brush,
    "eyedropper_cursor": draw_dropper_pointer,
}


def draw_item(name):
    w, h = size_of(name)
    cv = Canvas(w, h)
    low = name.lower()
    if name in WIZARD_PAGE_DOTS:
        draw_wizard_page_dot(cv, name)
    elif name in LIGHT_TOOL_SIZES:
        draw_light_tool_picture(cv, name)
    elif name in PAINTING_TOOL_ART:
        PAINTING_TOOL_ART[name](cv, name)
    elif low.startswith("doc_shadow"):
        draw_shadow_piece(cv, name)
    elif low.startswith("crop-circle"):
        cv.circle(w / 2, h / 2 + 1, w / 2 - 4, (0, 0, 0), 0.45)
        cv.circle(w / 2, h / 2, w / 2 - 5, HOVER)
        cv.circle(w / 2, h / 2, w / 2 - 9, ACCENT)
    elif low.startswith(("ui_rpanel-", "ui_bpanel-", "ui_inset-rpanel")):
        draw_panel_piece(cv, name)
    elif low.startswith("seg_"):
        draw_segment_piece(cv, name)
    elif name in ("segment-button", "segment-button-pressed"):
        draw_button_piece(cv, name, ACCENT if "pressed" in name else (0.36, 0.36, 0.36), "whole")
    elif low.startswith("button_") or low.startswith("tool_button-") or low.startswith("ui_bar-grey-end"):
        part = "l" if ("left" in low or low.endswith("-l") or "-l-" in low) else \
            "r" if ("right" in low or low.endswith("-r") or "-r-" in low or "end" in low) else "c"
        draw_button_piece(cv, name, button_base(name), part)
    elif low.startswith("butn-style-bar"):
        part = "c" if "stretch" in low else "l" if "-l" in low else "r"
        draw_button_piece(cv, name, button_base(name), part)
    elif low.startswith("ui_butn-line"):
        draw_button_piece(cv, name, button_base(name), "r" if low.endswith("-r") else "c")
    elif low in ("ui_butn-bar", "ui_butn-bar_preset", "butn_tool", "butn_tool-down", "notifytab_tab",
                 "butn-textured", "butn-textured-down", "butn-top", "butn-top-down") \
            or "dialog" in low or low.startswith("bluebutton"):
        draw_button_piece(cv, name, button_base(name), "whole")
    elif low.startswith("ui_butn-bar_shadow") or low in ("bar_top-shadow", "tab_breaker_bar_gradient",
                                                          "ui_bar-gradient", "ui_bar-grey-center",
                                                          "mainscreen_bottom_grey_bar_flat",
                                                          "tab_breaker_bar_dot", "tool_divider-line",
                                                          "ui_divider-line", "icon_vert_divider",
                                                          "breaker-bar", "breaker-bar_share"):
        draw_gradient_strip(cv, name)
    elif low.startswith("tool_divider_"):
        draw_tool_divider(cv, name)
    elif low.startswith("drag-image-here"):
        draw_placeholder(cv, name)
    elif low.startswith("box_big") or low == "box_small":
        draw_placeholder(cv, name)
    elif low.startswith("shadow-") or low == "layer_thumbnail":
        draw_shadow_square(cv, name)
    elif low == "imagelistborder":
        draw_border_square(cv, name)
    elif low.startswith("activity-window"):
        draw_activity(cv, name)
    elif low.startswith("activity_indicator"):
        draw_spinner(cv, name)
    elif low.startswith("check_box"):
        draw_checkbox(cv, name)
    elif low.startswith("ui_slider"):
        draw_slider_piece(cv, name)
    elif "number" in low and "circle" in low:
        draw_number_circle(cv, name)
    elif low.startswith("open_circle"):
        draw_open_circle(cv, name)
    elif low.startswith(("tab-", "tab_")):
        draw_tab(cv, name)
    elif low == "hueselection":
        draw_hue(cv, name)
    elif low == "backgroundtile":
        draw_tile(cv, name)
    elif low in ("getphotolabel", "randomizelabel"):
        draw_label_pill(cv, name)
    elif low.startswith("sharetablebutton"):
        draw_share_row(cv, name)
    elif low.startswith("swipe_"):
        draw_swipe(cv, name)
    elif w >= 150 and h >= 30 and not low.startswith("phone_layer_add"):
        draw_wide_panel(cv, name)
    elif low.startswith(("butn_close", "butn_edit", "butn_clone", "butn_lock", "butn_unlock", "butn_reset",
                         "funstuff-close", "share_closebutton", "phone_layer_close")):
        draw_icon_on_plate(cv, name, (0.13, 0.13, 0.13) if "hover" not in low and "over" not in low
                           else ACCENT, HOVER, round_plate=True)
    elif low.startswith("share_") or low.startswith(("icon-original", "icon-random", "get-photo")):
        draw_icon_on_plate(cv, name, ACCENT if state_of(name) == "active" else (0.3, 0.3, 0.3), HOVER)
    else:
        draw_icon(cv, name)
    return cv


def draw_app_icon():
    s = 512
    cv = Canvas(s, s)
    cv.rrect(24, 28, s - 24, s - 20, 96, (0, 0, 0), opacity=0.35)
    cv.rrect(24, 20, s - 24, s - 28, 96, vgrad(20, s - 28, (0.32, 0.32, 0.32), (0.1, 0.1, 0.1)))
    # A lens ring split into black and white halves.
    cx, cy, r = s / 2, s / 2 - 4, 150
    cv.circle(cx, cy, r, (0.95, 0.95, 0.95))
    half = [(cx + r * math.cos(a / 40 * math.pi + math.pi / 4), cy + r * math.sin(a / 40 * math.pi + math.pi / 4))
            for a in range(41)]
    cv.polygon(half, (0.05, 0.05, 0.05))
    cv.ring(cx, cy, r, 18, (0.75, 0.75, 0.75))
    cv.circle(cx - 48, cy - 52, 26, (1, 1, 1), opacity=0.5)
    return cv


def read_names():
    text = open(NAMES_FILE, encoding="utf-8").read()
    names = []
    for block in re.findall(r"\[\]\s*=\s*\{(.*?)\};", text, re.S):
        names += re.findall(r'"([^"]*)"', block)
    return names


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    names = read_names()
    only = set(sys.argv[1:])
    wanted = set()
    for name in names:
        ext = ".jpg" if name in JPEG_NAMES else ".png"
        wanted.add(name + ext)
        if only and name not in only:
            continue
        cv = draw_item(name)
        path = os.path.join(OUT_DIR, name + ext)
        if ext == ".jpg":
            write_jpeg(path, cv)
        else:
            write_png(path, cv)
    if not only:
        for f in os.listdir(OUT_DIR):
            if f not in wanted:
                os.remove(os.path.join(OUT_DIR, f))
        write_png(ICON_FILE, draw_app_icon())
    print("%d pictures in %s" % (len(names), OUT_DIR))


if __name__ == "__main__":
    main()
