#!/usr/bin/env python3
"""Makes the small textures in assets/textures/ (8-bit RGB/RGBA PNG through zlib, no other tools).

  handlauf.png    64 x 64 RGB: diagonal light and dark bands, so a running texture offset on the
                  escalator handrails shows as moving stripes whichever way it runs
  lampe-glow.png  64 x 64 RGBA: a warm round glow, bright in the middle and fading to nothing at
                  the rim, for the light heads' emission and as a sprite
Run from anywhere: tools/make-textures.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures")


def write_png(path, width, height, channels, pixel):
    """pixel(x, y) -> tuple of `channels` bytes; y = 0 is the top row."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 2 if channels == 3 else 6
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def handlauf(x, y):
    # Four bands across the tile's diagonal; it repeats seamlessly (64 = 4 * 16).
    band = ((x + y) // 16) % 2
    edge = (x + y) % 16 in (0, 15)  # a thin darker seam between bands
    v = 235 if band == 0 else 70
    if edge:
        v = 40
    return (v, v, v)


def glow(x, y):
    r = math.hypot(x + 0.5 - 32, y + 0.5 - 32) / 32
    k = max(0.0, 1.0 - r) ** 1.6
    a = int(round(255 * k))
    return (255, int(round(200 + 40 * k)), int(round(120 + 100 * k)), a)


os.makedirs(OUT, exist_ok=True)
write_png(os.path.join(OUT, "handlauf.png"), 64, 64, 3, handlauf)
write_png(os.path.join(OUT, "lampe-glow.png"), 64, 64, 4, glow)
