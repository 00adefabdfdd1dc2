#!/usr/bin/env python3
"""Renders the program icon PNGs (the shapes of snmp-browser.svg).

The window and the installed desktop icons both use these files. Standard
library only: each pixel is sampled 4x4 times inside the shapes, then written
as RGBA PNG.
Run: python3 make_icons.py  (writes snmp-browser-<N>.png here)
"""
import math
import os
import struct
import zlib

SIZES = (16, 32, 48, 64, 128, 256)
BACKGROUND = (0x18, 0x36, 0x78)
BOX = (0xFF, 0xFF, 0xFF)
LED = (0x28, 0xC8, 0x5A)
ARC = (0x5A, 0xDC, 0x78)


def in_rounded_rect(x, y, left, top, width, height, radius):
    if not (left <= x <= left + width and top <= y <= top + height):
        return False
    cx = min(max(x, left + radius), left + width - radius)
    cy = min(max(y, top + radius), top + height - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """Colour of the 256-unit design at (x, y), or None outside the icon."""
    if not in_rounded_rect(x, y, 0, 0, 256, 256, 46):
        return None
    for cx in (67, 97, 128):
        if (x - cx) ** 2 + (y - 184) ** 2 <= 81:
            return LED
    if in_rounded_rect(x, y, 36, 154, 184, 61, 13):
        return BOX
    dx, dy = x - 128, y - 133
    distance = math.hypot(dx, dy)
    angle = math.degrees(math.atan2(-dy, dx))
    for radius in (28, 56, 84):
        if abs(distance - radius) <= 9 and 45 <= angle <= 135:
            return ARC
    return BACKGROUND


def render(size):
    samples = 4
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * 256 / size
                    y = (py + (sy + 0.5) / samples) * 256 / size
                    c = colour_at(x, y)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            if a:
                row += bytes((r // a, g // a, b // a, 255 * a // n))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for size in SIZES:
        with open(os.path.join(here, "snmp-browser-%d.png" % size), "wb") as out:
            out.write(render(size))


if __name__ == "__main__":
    main()
