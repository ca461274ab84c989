#!/usr/bin/env python3
"""Draws Lumisetter's application icon and writes it as a Windows .ico file.

A monitor whose screen shows a glowing wisp among a few stars, in 16, 32 and
48 pixels, each in 16 and in 256 colours. Run it again only to change the
picture; the build uses the committed res/Lumisetter.ico.

Usage: make_icon.py [OUTPUT]   (default: ../res/Lumisetter.ico beside this script)
"""
import math
import os
import struct
import sys

# The 16 colours every Windows display has.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def palette256():
    """The 16 standard colours, a 6x6x6 colour cube and 24 greys."""
    levels = [0, 51, 102, 153, 204, 255]
    cube = [(r, g, b) for r in levels for g in levels for b in levels]
    greys = [(v, v, v) for v in (8 + 10 * i for i in range(24))]
    colours = VGA16 + cube + greys
    assert len(colours) == 256
    return colours


def pixel(x, y, n):
    """The colour of pixel (x, y) of an n x n picture, or None for transparent."""
    u, v = (x + 0.5) / n, (y + 0.5) / n
    edge = 1.0 / n  # one pixel, whatever the size

    def inside(x0, y0, x1, y1):
        return x0 <= u < x1 and y0 <= v < y1

    def on_border(x0, y0, x1, y1):
        return inside(x0, y0, x1, y1) and not inside(x0 + edge, y0 + edge, x1 - edge, y1 - edge)

    # Stand: a neck and a foot.
    if inside(0.40, 0.72, 0.60, 0.84):
        return (128, 128, 128)
    if inside(0.22, 0.84, 0.78, 0.94):
        return (0, 0, 0) if on_border(0.22, 0.84, 0.78, 0.94) else (160, 160, 160)
    # Cabinet with a dark outline.
    if not inside(0.04, 0.06, 0.96, 0.74):
        return None
    if on_border(0.04, 0.06, 0.96, 0.74):
        return (0, 0, 0)
    if not inside(0.14, 0.15, 0.86, 0.64):
        # Power light in the bezel's corner.
        if inside(0.78, 0.66, 0.86, 0.70) and n >= 32:
            return (0, 255, 0)
        return (192, 192, 192)
    if on_border(0.14, 0.15, 0.86, 0.64):
        return (64, 64, 64)
    # Screen: a night sky with the wisp in the middle.
    dx, dy = u - 0.5, (v - 0.395) * 1.25
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    # A spiral arm: the glow reaches further where the arm passes.
    arm = 0.5 + 0.5 * math.cos(2.0 * angle - 18.0 * r)
    glow = max(0.0, 1.0 - r / (0.10 + 0.10 * arm))
    if glow > 0.75:
        return (255, 255, 255)
    if glow > 0.35:
        return (255, 255, 0)
    if glow > 0.05:
        return (255, 153, 0) if n >= 32 else (255, 255, 0)
    for sx, sy in ((0.24, 0.24), (0.76, 0.22), (0.70, 0.56), (0.28, 0.54)):
        if abs(u - sx) < edge * 0.75 and abs(v - sy) < edge * 0.75:
            return (255, 255, 255)
    return (0, 0, 102) if v < 0.40 else (0, 0, 51)


def nearest(colour, palette):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


def image(n, bits):
    """One icon image: BITMAPINFOHEADER, palette, colour rows, mask rows (both bottom-up)."""
    palette = VGA16 if bits == 4 else palette256()
    cache = {}
    indices, mask = [], []
    for y in range(n):
        row_i, row_m = [], []
        for x in range(n):
            c = pixel(x, y, n)
            if c is None:
                row_i.append(0)
                row_m.append(1)
            else:
                if c not in cache:
                    cache[c] = nearest(c, palette)
                row_i.append(cache[c])
                row_m.append(0)
        indices.append(row_i)
        mask.append(row_m)

    def padded(data):
        return data + b"\0" * (-len(data) % 4)

    xor = b""
    for row in reversed(indices):
        if bits == 4:
            packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, n, 2))
        else:
            packed = bytes(row)
        xor += padded(packed)
    andmask = b""
    for row in reversed(mask):
        packed = bytes(sum(bit << (7 - j) for j, bit in enumerate(row[i:i + 8])) for i in range(0, n, 8))
        andmask += padded(packed)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, bits, 0, len(xor) + len(andmask), 0, 0,
                         len(palette), 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return header + colours + xor + andmask


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "res", "Lumisetter.ico")
    formats = [(16, 4), (32, 4), (48, 4), (16, 8), (32, 8), (48, 8)]
    images = [image(n, bits) for n, bits in formats]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for (n, bits), data in zip(formats, images):
        directory += struct.pack("<BBBBHHII", n, n, 16 if bits == 4 else 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(directory + b"".join(images))


if __name__ == "__main__":
    main()
