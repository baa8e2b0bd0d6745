#!/usr/bin/env python3
"""Draws the program's icon, a fraction, 1 over 2, white on blue, from one
figure: somma-frazioni.ico for Windows, at 16, 32, 48 and 256 pixels (the 256
px image as PNG, as Windows expects it for its large views, and the 16 px one
drawn on the pixel grid, so that the fraction still reads); for Linux desktops
somma-frazioni.svg and somma-frazioni-48.png; and for the web app the same SVG,
somma-frazioni-192.png and -512.png, somma-frazioni-maskable-512.png, the
figure smaller on a square without corners, all of it within the circle that
a launcher's mask keeps, and somma-frazioni-180.png, which iOS and iPadOS take
for the home screen. Run it only to change the icon; the builds take the files
as they are committed, and `draw_icon.py --check` (a test) fails when they are
not what this draws."""

import os
import struct
import sys
import zlib

BLUE = (0x1F, 0x6F, 0xB2)
WHITE = (0xFF, 0xFF, 0xFF)
# Rectangles (x0, y0, x1, y1) in a unit square: the numerator's 1, the bar
# and the denominator's 2, drawn as segments.
STROKES = [
    (0.50, 0.12, 0.58, 0.41),
    (0.20, 0.47, 0.80, 0.54),
    (0.36, 0.60, 0.64, 0.66), (0.57, 0.60, 0.64, 0.76), (0.36, 0.71, 0.64, 0.77),
    (0.36, 0.71, 0.43, 0.88), (0.36, 0.82, 0.64, 0.88),
]
# At 16 px the same figure in strokes one pixel wide, on whole pixels:
# (x0, y0, x1, y1) in pixels.
STROKES_16 = [
    (8, 2, 9, 7), (7, 3, 8, 4),
    (3, 8, 13, 9),
    (6, 10, 10, 11), (9, 11, 10, 12), (6, 12, 10, 13), (6, 13, 7, 14), (6, 14, 10, 15),
]
RADIUS = 0.18
SAMPLES = 8
# A maskable icon's safe zone is the circle of 40 % of its size around its
# centre: the figure, whose farthest corner is 0.48 from the centre, is drawn
# at 0.8 of its size there, and the background fills the square.
MASKABLE_SCALE = 0.8


def strokes(size, maskable=False):
    if maskable:
        return [tuple(0.5 + (v - 0.5) * MASKABLE_SCALE for v in rectangle) for rectangle in STROKES]
    if size == 16:
        return [tuple(v / 16 for v in rectangle) for rectangle in STROKES_16]
    return STROKES


def inside_background(x, y, radius=RADIUS):
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def sampled_pixel(size, column, row, figure, radius):
    background = white = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            x = (column + (i + 0.5) / SAMPLES) / size
            y = (row + (j + 0.5) / SAMPLES) / size
            if not inside_background(x, y, radius):
                continue
            background += 1
            white += any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in figure)
    if background == 0:
        return (0, 0, 0, 0)
    share = white / background
    red, green, blue = (round(b + (w - b) * share) for b, w in zip(BLUE, WHITE))
    return (red, green, blue, round(255 * background / SAMPLES ** 2))


def pixel(size, column, row, figure, radius):
    """What sampled_pixel gives, found without sampling where the pixel lies
    whole inside the background and whole inside a stroke or outside all."""
    x0, y0, x1, y1 = column / size, row / size, (column + 1) / size, (row + 1) / size
    corners = ((x0, y0), (x1, y0), (x0, y1), (x1, y1))
    if all(inside_background(x, y, radius) for x, y in corners):
        if any(a <= x0 and x1 <= c and b <= y0 and y1 <= d for a, b, c, d in figure):
            return WHITE + (255,)
        if all(x1 <= a or c <= x0 or y1 <= b or d <= y0 for a, b, c, d in figure):
            return BLUE + (255,)
    return sampled_pixel(size, column, row, figure, radius)


def rows(size, maskable=False):
    figure = strokes(size, maskable)
    radius = 0 if maskable else RADIUS
    return [[pixel(size, c, r, figure, radius) for c in range(size)] for r in range(size)]


def bitmap(size):
    """A 32-bit bitmap, bottom row first, in blue, green, red, alpha."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows(size)) for r, g, b, a in row)
    mask = bytes(((size + 31) // 32) * 4 * size)  # the alpha channel decides
    return header + pixels + mask


def png(size, maskable=False):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows(size, maskable))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def image(size):
    return png(size) if size >= 256 else bitmap(size)


def icon(sizes):
    images = [image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        side = size % 256  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def svg():
    """The figure as vectors, on a square of 256 units."""
    def units(value):
        return f"{value * 256:g}"
    radius = units(RADIUS)
    paths = "".join(f"M{units(x0)} {units(y0)}H{units(x1)}V{units(y1)}H{units(x0)}Z"
                    for x0, y0, x1, y1 in STROKES)
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">'
            f'<rect width="256" height="256" rx="{radius}" fill="#{"%02x%02x%02x" % BLUE}"/>'
            f'<path fill="#{"%02x%02x%02x" % WHITE}" d="{paths}"/></svg>\n').encode()


FILES = {
    "somma-frazioni.ico": lambda: icon([16, 32, 48, 256]),
    "somma-frazioni.svg": svg,
    "somma-frazioni-48.png": lambda: png(48),
    "somma-frazioni-192.png": lambda: png(192),
    "somma-frazioni-512.png": lambda: png(512),
    "somma-frazioni-maskable-512.png": lambda: png(512, maskable=True),
    "somma-frazioni-180.png": lambda: png(180),
}


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    check = sys.argv[1:] == ["--check"]
    differ = []
    for name, draw in FILES.items():
        path = os.path.join(here, name)
        drawn = draw()
        if check:
            try:
                with open(path, "rb") as file:
                    if file.read() != drawn:
                        differ.append(name)
            except FileNotFoundError:
                differ.append(name)
        else:
            with open(path, "wb") as file:
                file.write(drawn)
    if differ:
        print("not what draw_icon.py draws:", ", ".join(differ))
        sys.exit(1)
