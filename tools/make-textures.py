#!/usr/bin/env python3
"""Makes the small textures in assets/textures/ and the video stills in assets/videos/ (8-bit
RGB/RGBA PNG through zlib, no other tools).

  handlauf.png    64 x 64 RGB: diagonal light and dark bands, so a running texture offset on the
                  escalator handrails shows as moving stripes whichever way it runs
  lampe-glow.png  64 x 64 RGBA: a warm round glow, bright in the middle and fading to nothing at
                  the rim, for the light heads' emission and as a sprite
  pfeil.png       96 x 48 RGBA: a white arrow pointing left with soft edges, tinted by the
                  image that shows it (the gate's "Klick mich!" arrow at the keyboard button)
  videos/superblock.png
                  320 x 180 RGB: the still of the SmartCity video wall, a superblock street in
                  one-point perspective: car-free paving between two rows of houses, trees in
                  beds, a few people, sky
Run from anywhere: tools/make-textures.py
"""
import math
import os
import struct
import zlib

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
OUT = os.path.join(ASSETS, "textures")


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



def pfeil(x, y):
    # Coverage of a left-pointing arrow (head: tip at (2, 24), base x = 44 from y 2 to 46; shaft:
    # x 40..94, y 14..34), sampled 4 x 4 per pixel for smooth edges.
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            head = 2 <= px <= 44 and abs(py - 24) <= (px - 2) * 22 / 42
            shaft = 40 <= px <= 94 and 14 <= py <= 34
            inside += head or shaft
    return (255, 255, 255, int(round(255 * inside / 16)))


# The superblock street: a camera 1 unit above the ground looking down the street, the vanishing
# point at (VX, VY), FOCAL pixels for one unit at distance one. The street is WALL units either
# side of the middle, the houses HOUSE units high, a cross street's houses close it off at FAR.
VX, VY, FOCAL = 160, 80, 110.0
WALL, HOUSE, FAR = 3.2, 5.5, 36.0
SKY_TOP, SKY_LOW = (110, 165, 225), (190, 220, 240)
PAVING, PAVING_DARK, KERB = (214, 200, 172), (192, 176, 148), (150, 150, 150)
BED, GRASS = (112, 88, 60), (98, 160, 74)
LEFT_HOUSE, RIGHT_HOUSE, BACK_HOUSE = (214, 168, 104), (226, 178, 170), (236, 226, 196)
WINDOW, SHOP = (70, 96, 120), (60, 70, 80)
TRUNK, LEAVES, LEAVES_DARK = (96, 70, 48), (62, 138, 62), (44, 108, 50)
# Trees in beds along both sides, and people and bicycles on the paving: (x, z, colour).
TREES = [(side * 1.9, z) for z in (4.5, 9.5, 14.5, 19.5, 24.5, 29.5) for side in (-1, 1)]
PEOPLE = [(-0.6, 6.0, (200, 60, 60)), (0.9, 8.5, (60, 90, 190)), (0.2, 12.0, (240, 200, 60)),
          (-1.2, 16.0, (150, 70, 160)), (1.3, 21.0, (230, 120, 40)), (-0.3, 26.0, (60, 150, 140))]


def facade(colour, along, up):
    """A house front at `along` units down the street and `up` units above the ground."""
    if up < 1.1:  # shop windows on the ground floor
        return SHOP if 0.25 < (along / 2.4) % 1.0 < 0.8 and up > 0.15 else colour
    if 0.35 < (up / 1.1) % 1.0 < 0.8 and 0.3 < (along / 1.6) % 1.0 < 0.7:
        return WINDOW
    return colour


def street(x, y):
    dx, dy = x + 0.5 - VX, y + 0.5 - VY
    # The houses either side: the ray meets the wall at |X| = WALL at depth z.
    if dx != 0:
        z = FOCAL * WALL / abs(dx)
        up = 1 - dy * z / FOCAL
        if z < FAR and 0 <= up <= HOUSE:
            return facade(LEFT_HOUSE if dx < 0 else RIGHT_HOUSE, z, up)
    # The cross street's houses at the end.
    if abs(dx) <= FOCAL * WALL / FAR:
        up = 1 - dy * FAR / FOCAL
        if 0 <= up <= HOUSE * 1.2:
            return facade(BACK_HOUSE, dx * FAR / FOCAL + 10, up)
    if dy > 0:  # the ground
        z = FOCAL / dy
        side = dx / dy
        if abs(side) > WALL - 0.6:
            return KERB if abs(side) < WALL - 0.5 else PAVING_DARK
        for tx, tz in TREES:
            if abs(side - tx) < 0.55 and abs(z - tz) < 0.9:
                return GRASS if abs(side - tx) < 0.45 and abs(z - tz) < 0.8 else BED
        return PAVING_DARK if int(z / 1.5) % 2 and abs(side) < 0.5 else PAVING
    k = max(0.0, min(1.0, -dy / VY))
    return tuple(int(SKY_LOW[c] + (SKY_TOP[c] - SKY_LOW[c]) * k) for c in range(3))


def things(x, y):
    """Trees and people over the street, nearest first; None where there are none."""
    shapes = []
    for tx, tz in TREES:
        shapes.append((tz, "tree", tx))
    for px, pz, colour in PEOPLE:
        shapes.append((pz, "person", px, colour))
    for shape in sorted(shapes):
        z = shape[0]
        sx, scale = VX + FOCAL * shape[2] / z, FOCAL / z
        ground = VY + FOCAL / z
        if shape[1] == "tree":
            cy, r = ground - 2.6 * scale, 1.0 * scale
            d = math.hypot(x + 0.5 - sx, y + 0.5 - cy)
            if d < r:
                return LEAVES_DARK if (x + 0.5 - sx) + (y + 0.5 - cy) > 0.4 * r else LEAVES
            if abs(x + 0.5 - sx) < max(0.6, 0.12 * scale) and cy < y + 0.5 < ground:
                return TRUNK
        else:
            head = ground - 1.7 * scale
            if abs(x + 0.5 - sx) < max(0.6, 0.22 * scale) and head + 0.3 * scale < y + 0.5 < ground:
                return shape[3]
            if math.hypot(x + 0.5 - sx, y + 0.5 - head - 0.15 * scale) < max(0.5, 0.15 * scale):
                return (232, 196, 160)
    return None


def superblock(x, y):
    return things(x, y) or street(x, y)


os.makedirs(OUT, exist_ok=True)
write_png(os.path.join(OUT, "handlauf.png"), 64, 64, 3, handlauf)
write_png(os.path.join(OUT, "lampe-glow.png"), 64, 64, 4, glow)
write_png(os.path.join(OUT, "pfeil.png"), 96, 48, 4, pfeil)
os.makedirs(os.path.join(ASSETS, "videos"), exist_ok=True)
write_png(os.path.join(ASSETS, "videos", "superblock.png"), 320, 180, 3, superblock)
