#!/usr/bin/env python3
"""Draws the program icon (a quill over a sheet) as a 32x32 PNG.

Usage: scripts/make_appicon.py [output]   (default resources/icons/appicon.png)
Only the standard library is needed.
"""
import os
import struct
import sys
import zlib

SIZE = 32
CLEAR = (0, 0, 0, 0)
INK = (24, 24, 48, 255)
PAPER = (255, 255, 250, 255)
FOLD = (200, 200, 190, 255)
VANE = (70, 110, 200, 255)
VANE_DARK = (40, 70, 150, 255)


def inside_polygon(x, y, points):
    """Even-odd test at the pixel centre."""
    px, py = x + 0.5, y + 0.5
    hit = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > py) != (y2 > py):
            cross = x1 + (py - y1) * (x2 - x1) / (y2 - y1)
            if px < cross:
                hit = not hit
    return hit


def fill(pixels, points, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if inside_polygon(x, y, points):
                pixels[y][x] = colour


def line(pixels, x1, y1, x2, y2, colour):
    steps = max(abs(x2 - x1), abs(y2 - y1), 1)
    for i in range(steps + 1):
        x = round(x1 + (x2 - x1) * i / steps)
        y = round(y1 + (y2 - y1) * i / steps)
        if 0 <= x < SIZE and 0 <= y < SIZE:
            pixels[y][x] = colour


def outline(pixels, points, colour):
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        line(pixels, x1, y1, x2, y2, colour)


def draw():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    sheet = [(4, 5), (19, 5), (25, 11), (25, 30), (4, 30)]
    fill(pixels, [(p[0], p[1]) for p in [(4, 5), (20, 5), (26, 11), (26, 31), (4, 31)]], PAPER)
    outline(pixels, sheet, INK)
    fill(pixels, [(19, 5), (19, 11), (25, 11)], FOLD)
    outline(pixels, [(19, 5), (19, 11), (25, 11)], INK)
    for y in (15, 19, 23):
        line(pixels, 7, y, 15, y, FOLD)
    # The quill: a feather from the upper right to a nib on the sheet.
    vane = [(30, 1), (26, 2), (21, 6), (16, 12), (12, 19), (14, 20), (20, 15), (26, 9), (29, 5)]
    fill(pixels, vane, VANE)
    outline(pixels, vane, VANE_DARK)
    line(pixels, 30, 1, 10, 24, INK)
    line(pixels, 10, 24, 8, 27, INK)
    return pixels


def png(pixels):
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "resources", "icons", "appicon.png")
    with open(out, "wb") as f:
        f.write(png(draw()))


if __name__ == "__main__":
    main()
