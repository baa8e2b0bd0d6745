#!/usr/bin/env python3
"""Draws the program's icon, somma-frazioni.ico: a fraction, 1 over 2, white
on blue, at 16, 32 and 48 pixels. Run it only to change the icon; the build
takes the .ico as it is committed."""

import struct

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
RADIUS = 0.18
SAMPLES = 8


def inside_background(x, y):
    cx = min(max(x, RADIUS), 1 - RADIUS)
    cy = min(max(y, RADIUS), 1 - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def pixel(size, column, row):
    background = white = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            x = (column + (i + 0.5) / SAMPLES) / size
            y = (row + (j + 0.5) / SAMPLES) / size
            if not inside_background(x, y):
                continue
            background += 1
            white += any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in STROKES)
    if background == 0:
        return (0, 0, 0, 0)
    share = white / background
    red, green, blue = (round(b + (w - b) * share) for b, w in zip(BLUE, WHITE))
    return (blue, green, red, round(255 * background / SAMPLES ** 2))


def image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = [b"".join(bytes(pixel(size, c, r)) for c in range(size)) for r in range(size)]
    mask = bytes(((size + 31) // 32) * 4 * size)  # the alpha channel decides
    return header + b"".join(reversed(rows)) + mask


def icon(sizes):
    images = [image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    with open("somma-frazioni.ico", "wb") as file:
        file.write(icon([16, 32, 48]))
