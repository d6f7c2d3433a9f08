"""The superblock family: SmartCity's streets, the same block as today's district re-planned.

The block keeps today's street lines (main street along x at z 236..244, side street along z at
x 466..474, the crossing at (470, 0, 240), the ring road in the south at z 187..194) and the
house fronts (z 227 and 249 on the main street, x 452 and 486 beside the side street). What
changes is what lies between them:

  - the crossing becomes a shared-space plaza (x 458..482, z 227..252) paved in a pattern with a
    dark ring of stones round its middle and no markings: cars, bicycles and people share it;
  - the main street keeps one calmed lane (cars both ways at walking pace, z 238..243.3) with a
    red cycle lane beside it (bicycle symbols), a planted bed with kerbs on each side and wide
    pavements up to the house fronts;
  - the side street keeps its calmed lane between two cycle lanes; north of the plaza it runs
    between green beds, with a pocket park beside it;
  - the tram runs behind the houses in the north on tracks laid in grass, with a platform at the
    side street;
  - the ring road in the south carries the through traffic as before.

tram.glb is the tram that runs on that track (see build_tram), windrad.glb the small wind turbine
on the plaza (see build_windrad).

strassen.glb holds every surface in one file, one node per kind; its origin is the crossing
(470, 0, 240), so the scene places the whole file there. Heights over the ground (y 0, which the
scene's ground collider carries): lawn 0.01, pavements and plaza 0.04, lanes 0.045, markings
0.05, beds behind a 0.15 kerb with their soil at 0.12 (where lamps and sensor posts stand).
"""
import math
import os

from modelgen.gltf import Model
from modelgen.mesh import Mesh
from modelgen.textures import noise, write_png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MODELS = os.path.join(ROOT, "assets", "models", "superblock")
ORIGIN = (470.0, 0.0, 240.0)

# The block's outline and today's lines (world x and z).
X0, X1, Z0, Z1 = 420.0, 520.0, 183.0, 297.0
PLAZA = (458.0, 482.0, 227.0, 252.0)
LAWN_Y, PAVE_Y, LANE_Y, MARK_Y, SOIL_Y, KERB_Y = 0.01, 0.04, 0.045, 0.05, 0.12, 0.15

# Main street cross-section (z), south to north.
WALK_S = (225.0, 232.5)
BED_S = (232.5, 236.5)
CYCLE_MAIN = (236.5, 238.0)
LANE_MAIN = (238.0, 243.3)
BED_N = (243.3, 245.0)
WALK_N = (245.0, 249.0)

# Side street cross-section (x), west to east.
CYCLE_W = (465.8, 467.3)
LANE_SIDE = (467.3, 472.7)
CYCLE_E = (472.7, 474.2)
SIDE_SOUTH = (194.0, PLAZA[2])   # ring road to the plaza
SIDE_NORTH = (PLAZA[3], 287.5)   # the plaza to the lane's end

RING = (187.0, 194.0)
TRAM_Z = 291.5                    # the tram's line behind the houses
GAUGE = 1.435


# Textures -----------------------------------------------------------------------------------
# Each tiles seamlessly and shades the material's colour (white is the colour itself), so a
# surface keeps its colour where a texture is not drawn.

def _shade(v):
    return max(0, min(255, int(v)))


def write_textures():
    # Pavers 25 x 12.5 cm in running bond; 64 px are 2 m (one stone 8 x 4 px).
    def pflaster(x, y):
        row = y // 4
        sx = (x + (4 if row % 2 else 0)) % 64
        joint = (y % 4 == 0) or (sx % 8 == 0)
        stone = noise(sx // 8, row, 3)
        v = 150 if joint else 215 + 40 * stone + 8 * noise(x, y, 4)
        return (_shade(v), _shade(v), _shade(v * 0.97))

    write_png("superblock/pflaster.png", 64, 64, 3, pflaster)

    # The plaza: 50 cm squares in a basket weave of two tones, each square of two 25 cm halves
    # laid across its neighbours'; 128 px are 2 m.
    def platz(x, y):
        cx, cy = x // 32, y // 32
        across = (cx + cy) % 2
        lx, ly = x % 32, y % 32
        half = (lx // 16) if across else (ly // 16)
        joint = lx % 32 == 0 or ly % 32 == 0 or (across and lx % 16 == 0) or (not across and ly % 16 == 0)
        tone = noise(cx * 2 + half, cy, 7)
        if joint:
            return (140, 128, 118)
        base = 230 + 25 * tone if across else 200 + 25 * tone
        n = 10 * noise(x, y, 8)
        return (_shade(base + n), _shade(base * 0.94 + n), _shade(base * 0.86 + n))

    write_png("superblock/platz.png", 128, 128, 3, platz)

    # Grass: blades of lighter and darker green over a mottled ground; 64 px are 2 m.
    def rasen(x, y):
        m = noise(x // 4, y // 4, 11) * 0.5 + noise(x // 2, y // 2, 12) * 0.3 + noise(x, y, 13) * 0.2
        v = 190 + 65 * m
        return (_shade(v * 0.92), _shade(v), _shade(v * 0.85))

    write_png("superblock/rasen.png", 64, 64, 3, rasen)

    # Asphalt: fine grain with a few light chips; 64 px are 2 m.
    def asphalt(x, y):
        g = noise(x, y, 21)
        v = 205 + 40 * g + (30 if noise(x, y, 22) > 0.96 else 0)
        return (_shade(v), _shade(v), _shade(v))

    write_png("superblock/asphalt.png", 64, 64, 3, asphalt)


# Geometry helpers ------------------------------------------------------------------------------

def flat(m, x0, z0, x1, z1, y, tile=2.0):
    """A horizontal rectangle facing up, its texture in world size (`tile` metres a repeat)."""
    if x1 <= x0 or z1 <= z0:
        return m
    uv = ((x0 / tile, z1 / tile), (x1 / tile, z1 / tile), (x1 / tile, z0 / tile), (x0 / tile, z0 / tile))
    return m.quad((x0, y, z1), (x1, y, z1), (x1, y, z0), (x0, y, z0), uv, (0, 1, 0))


def flat_except(m, rect, holes, y, tile=2.0):
    """`rect` (x0, x1, z0, z1) minus axis-aligned `holes`, cut into rectangles along x."""
    x0, x1, z0, z1 = rect
    xs = sorted({x0, x1} | {h[0] for h in holes if x0 < h[0] < x1} | {h[1] for h in holes if x0 < h[1] < x1})
    for xa, xb in zip(xs, xs[1:]):
        zs = [(z0, z1)]
        for h in holes:
            if h[0] < xb and h[1] > xa:
                nxt = []
                for za, zb in zs:
                    if h[3] <= za or h[2] >= zb:
                        nxt.append((za, zb))
                        continue
                    if h[2] > za:
                        nxt.append((za, h[2]))
                    if h[3] < zb:
                        nxt.append((h[3], zb))
                zs = nxt
        for za, zb in zs:
            flat(m, xa, za, xb, zb, y, tile)
    return m


def bed(kerb, soil, x0, z0, x1, z1, width=0.12):
    """A planted bed: a kerb round its edge up to KERB_Y and its soil (lawn) at SOIL_Y."""
    kerb.box((x0, 0, z0), (x1, KERB_Y, z0 + width), faces="xXzZY")
    kerb.box((x0, 0, z1 - width), (x1, KERB_Y, z1), faces="xXzZY")
    kerb.box((x0, 0, z0 + width), (x0 + width, KERB_Y, z1 - width), faces="xXY")
    kerb.box((x1 - width, 0, z0 + width), (x1, KERB_Y, z1 - width), faces="xXY")
    flat(soil, x0 + width, z0 + width, x1 - width, z1 - width, SOIL_Y)


def up_quad(m, a, b, c, d):
    """A flat quad facing up, whichever way round its corners are given."""
    cross_y = (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2])
    if cross_y > 0:
        return m.quad(a, b, c, d, normal=(0, 1, 0))
    return m.quad(a, d, c, b, normal=(0, 1, 0))


def ring(m, cx, cz, r0, r1, y, segments=48):
    """A flat ring (annulus) round (cx, cz), facing up."""
    for k in range(segments):
        a0, a1 = 2 * math.pi * k / segments, 2 * math.pi * (k + 1) / segments
        p = [(cx + r * math.cos(a), y, cz + r * math.sin(a)) for r, a in ((r0, a0), (r0, a1), (r1, a1), (r1, a0))]
        up_quad(m, *p)
    return m


def strip(m, x0, z0, x1, z1, width, y):
    """A thin straight line from (x0, z0) to (x1, z1), `width` wide, facing up."""
    dx, dz = x1 - x0, z1 - z0
    n = math.hypot(dx, dz)
    ox, oz = -dz / n * width / 2, dx / n * width / 2
    return up_quad(m, (x0 - ox, y, z0 - oz), (x1 - ox, y, z1 - oz), (x1 + ox, y, z1 + oz), (x0 + ox, y, z0 + oz))


def bicycle(m, cx, cz, yaw, y=MARK_Y + 0.002, size=1.6):
    """The painted bicycle symbol of a cycle lane, `size` metres long, its front along `yaw`
    degrees from +z towards +x: two wheels, the frame, the handlebar and the saddle."""
    a = math.radians(yaw)
    fx, fz = math.sin(a), math.cos(a)      # forward
    rx, rz = fz, -fx                       # right

    def at(f, r):
        return (cx + fx * f * size + rx * r * size, cz + fz * f * size + rz * r * size)

    w = 0.05 * size
    for f in (-0.3, 0.3):
        wx, wz = at(f, 0)
        ring(m, wx, wz, 0.17 * size, 0.17 * size + w, y, 20)
    # The frame as the side view painted flat: rear hub to crank, crank to the head tube, rear
    # hub to the saddle, saddle to the head tube and the crank, the fork to the front hub.
    hub_r, crank, head, seat, hub_f = at(-0.3, 0), at(-0.02, 0.1), at(0.2, -0.12), at(-0.12, -0.14), at(0.3, 0)
    for p, q in ((hub_r, crank), (crank, head), (hub_r, seat), (seat, head), (seat, crank), (head, hub_f)):
        strip(m, p[0], p[1], q[0], q[1], w, y)
    bar0, bar1 = at(0.17, -0.2), at(0.25, -0.2)
    strip(m, bar0[0], bar0[1], bar1[0], bar1[1], w * 1.4, y)
    s0, s1 = at(-0.18, -0.15), at(-0.06, -0.15)
    strip(m, s0[0], s0[1], s1[0], s1[1], w * 1.6, y)
    return m


def dashes(m, x0, x1, z, length, gap, width, y=MARK_Y):
    x = x0
    while x + length <= x1:
        flat(m, x, z - width / 2, x + length, z + width / 2, y)
        x += length + gap
    return m


def dashes_z(m, z0, z1, x, length, gap, width, y=MARK_Y):
    z = z0
    while z + length <= z1:
        flat(m, x - width / 2, z, x + width / 2, z + length, y)
        z += length + gap
    return m


# The block ---------------------------------------------------------------------------------

# Gaps in the beds let people cross from the pavement to the lane; the one at x 488 is the
# crossing of the pedestrian light.
BED_S_RUNS = [(420.0, 436.0), (438.0, 457.5), (482.5, 486.2), (489.8, 498.0), (500.0, 520.0)]
BED_N_RUNS = [(420.0, 440.0), (442.0, 457.5), (482.5, 486.2), (489.8, 496.0), (502.0, 520.0)]
# The side street's beds north of the plaza (x) and their runs (z), and the pocket park.
SIDE_BED_W = (462.6, 465.6)
SIDE_BED_E = (474.4, 477.4)
SIDE_BED_RUNS = [(253.0, 262.0), (264.0, 275.0), (277.0, 287.0)]
POCKET_PARK = (452.0, 462.6, 252.0, 287.0)
# Round beds on the plaza round its trees and the street lamp (centre x, z, half size).
PLAZA_BEDS = [(462.0, 246.5, 1.1), (478.0, 246.5, 1.1), (462.0, 232.5, 1.1), (478.0, 232.5, 1.1)]
# Tree pits in the north pavement (centres) for the district's trees.
TREE_PITS = [(430.0, 247.3), (446.0, 247.3), (490.0, 247.3), (508.0, 247.3), (430.0, 229.0), (506.0, 228.5)]


def build_block():
    lawn, soil, paving, plaza, plaza_dark = Mesh(), Mesh(), Mesh(), Mesh(), Mesh()
    asphalt, cycle, marks, kerb, earth, rails, platform = Mesh(), Mesh(), Mesh(), Mesh(), Mesh(), Mesh(), Mesh()

    px0, px1, pz0, pz1 = PLAZA
    # The lawn under everything: what is not paved is green.
    flat(lawn, X0, Z0, X1, Z1, LAWN_Y)

    # Pavements along the main street up to the house fronts, and beside the side street.
    for z0, z1 in (WALK_S, WALK_N):
        flat(paving, X0, z0, px0, z1, PAVE_Y)
        flat(paving, px1, z0, X1, z1, PAVE_Y)
    flat(paving, 452.0, 219.0, CYCLE_W[0], WALK_S[0], PAVE_Y)
    flat(paving, CYCLE_E[1], 219.0, 486.0, WALK_S[0], PAVE_Y)
    flat(paving, 458.0, SIDE_SOUTH[0], CYCLE_W[0], 219.0, PAVE_Y)
    flat(paving, CYCLE_E[1], SIDE_SOUTH[0], 482.0, 219.0, PAVE_Y)
    flat(paving, 452.0, WALK_N[1], px0, pz1, PAVE_Y)
    flat(paving, px1, WALK_N[1], 486.0, pz1, PAVE_Y)
    # North of the plaza: a path through the pocket park and the pizzeria's forecourt.
    flat(paving, SIDE_BED_E[1], pz1, 486.0, 272.0, PAVE_Y)
    flat(paving, 452.0, 255.0, SIDE_BED_W[0], 257.0, PAVE_Y)
    flat(paving, 457.0, 257.0, 459.0, 284.0, PAVE_Y)
    # The tram platform's path and the lawn's path along the north edge.
    flat(paving, 452.0, 286.0, 486.0, 288.0, PAVE_Y)

    # The plaza: patterned paving, a dark ring of stones round its middle, and a band of dark
    # stones where the lanes run through (no markings: it is shared).
    flat(plaza, px0, pz0, px1, pz1, PAVE_Y)
    ring(plaza_dark, 470.0, 240.0, 7.2, 8.0, PAVE_Y + 0.004, 64)
    ring(plaza_dark, 470.0, 240.0, 1.6, 2.0, PAVE_Y + 0.004, 32)
    for x0, x1 in ((px0, 462.0), (478.0, px1)):
        flat(plaza_dark, x0, LANE_MAIN[0] - 0.15, x1, LANE_MAIN[0] + 0.05, PAVE_Y + 0.004)
        flat(plaza_dark, x0, LANE_MAIN[1] - 0.05, x1, LANE_MAIN[1] + 0.15, PAVE_Y + 0.004)
    for z0, z1 in ((pz0, 232.0), (248.0, pz1)):
        flat(plaza_dark, LANE_SIDE[0] - 0.15, z0, LANE_SIDE[0] + 0.05, z1, PAVE_Y + 0.004)
        flat(plaza_dark, LANE_SIDE[1] - 0.05, z0, LANE_SIDE[1] + 0.15, z1, PAVE_Y + 0.004)
    for cx, cz, h in PLAZA_BEDS:
        bed(kerb, soil, cx - h, cz - h, cx + h, cz + h)

    # Main street: the calmed lane and its cycle lane, west and east of the plaza.
    for x0, x1 in ((X0, px0), (px1, X1)):
        flat(asphalt, x0, LANE_MAIN[0], x1, LANE_MAIN[1], LANE_Y)
        flat(cycle, x0, CYCLE_MAIN[0], x1, CYCLE_MAIN[1], LANE_Y)
        flat(marks, x0, CYCLE_MAIN[1] - 0.06, x1, CYCLE_MAIN[1] + 0.06, MARK_Y)
        for bx in range(int(x0) + 6, int(x1) - 2, 12):
            bicycle(marks, bx + 0.5, (CYCLE_MAIN[0] + CYCLE_MAIN[1]) / 2, 90 if bx % 24 < 12 else -90, size=1.2)
    for x0, x1 in BED_S_RUNS:
        bed(kerb, soil, x0, BED_S[0], x1, BED_S[1])
    for x0, x1 in BED_N_RUNS:
        bed(kerb, soil, x0, BED_N[0], x1, BED_N[1])
    # Between the runs of the beds: paving where people cross.
    for runs, (z0, z1) in ((BED_S_RUNS, BED_S), (BED_N_RUNS, BED_N)):
        for (a0, a1), (b0, b1) in zip(runs, runs[1:]):
            if b0 - a1 < 8:
                flat(paving, a1, z0, b0, z1, PAVE_Y)

    # Side street: the calmed lane between two cycle lanes, south and north of the plaza.
    for z0, z1 in (SIDE_SOUTH, SIDE_NORTH):
        flat(asphalt, LANE_SIDE[0], z0, LANE_SIDE[1], z1, LANE_Y)
        for cx0, cx1, yaw in ((CYCLE_W[0], CYCLE_W[1], 180), (CYCLE_E[0], CYCLE_E[1], 0)):
            flat(cycle, cx0, z0, cx1, z1, LANE_Y)
            for bz in range(int(z0) + 5, int(z1) - 2, 14):
                bicycle(marks, (cx0 + cx1) / 2, bz + 0.5, yaw, size=1.1)
        for x in (LANE_SIDE[0], LANE_SIDE[1]):
            flat(marks, x - 0.06, z0, x + 0.06, z1, MARK_Y)
    for z0, z1 in SIDE_BED_RUNS:
        bed(kerb, soil, SIDE_BED_W[0], z0, SIDE_BED_W[1], z1)
        bed(kerb, soil, SIDE_BED_E[0], z0, SIDE_BED_E[1], z1)
    # South of the plaza, beds between the cycle lanes and the pavements.
    for z0, z1 in ((196.0, 212.0), (214.0, 225.0)):
        bed(kerb, soil, 462.8, z0, CYCLE_W[0], z1)
        bed(kerb, soil, CYCLE_E[1], z0, 477.2, z1)

    # The pocket park: lawn with a gravel-coloured path round a round bed.
    bed(kerb, soil, 453.0, 266.0, 456.5, 276.0)

    # Tree pits in the pavements: dark soil behind a steel frame, flush with the paving.
    for cx, cz in TREE_PITS:
        flat(earth, cx - 0.8, cz - 0.8, cx + 0.8, cz + 0.8, PAVE_Y + 0.003)
        for a, b in (((-0.9, -0.9), (0.9, -0.8)), ((-0.9, 0.8), (0.9, 0.9)), ((-0.9, -0.8), (-0.8, 0.8)),
                     ((0.8, -0.8), (0.9, 0.8))):
            kerb.box((cx + a[0], 0, cz + a[1]), (cx + b[0], PAVE_Y + 0.01, cz + b[1]), faces="xXzZY")

    # The entrance step of the market in the north-east house, at its revolving door.
    kerb.box((496.5, 0, 247.4), (503.5, SOIL_Y, 249.2), faces="xXzZY")

    # Ring road: two lanes, a dashed middle line, edge lines, the pavement north of it.
    flat(asphalt, X0, RING[0], X1, RING[1], LANE_Y)
    dashes(marks, X0 + 1, X1, (RING[0] + RING[1]) / 2, 3.0, 3.0, 0.12)
    for z in (RING[0] + 0.3, RING[1] - 0.3):
        flat(marks, X0, z - 0.06, X1, z + 0.06, MARK_Y)
    flat(paving, X0, RING[1], CYCLE_W[0], RING[1] + 2.5, PAVE_Y)
    flat(paving, CYCLE_E[1], RING[1], X1, RING[1] + 2.5, PAVE_Y)
    flat(paving, X0, Z0, X1, RING[0], PAVE_Y)

    # The tram's track in grass: two rails on the lawn with a darker grass bed between concrete
    # edges, and the platform at the side street.
    for side in (-1, 1):
        z = TRAM_Z + side * GAUGE / 2
        rails.box((X0, 0, z - 0.04), (X1, 0.09, z + 0.04), faces="zZY")
        kerb.box((X0, 0, TRAM_Z + side * 1.6 - 0.1), (X1, 0.06, TRAM_Z + side * 1.6 + 0.1), faces="zZY")
    platform.box((462.0, 0, TRAM_Z - 3.4), (478.0, 0.22, TRAM_Z - 1.7), uv_scale=2.0, faces="xXzZY")
    flat(marks, 462.0, TRAM_Z - 1.95, 478.0, TRAM_Z - 1.8, 0.222)

    return {"lawn": lawn, "soil": soil, "paving": paving, "plaza": plaza, "plaza_dark": plaza_dark,
            "asphalt": asphalt, "cycle": cycle, "marks": marks, "kerb": kerb, "earth": earth,
            "rails": rails, "platform": platform}


def build():
    write_textures()
    parts = {k: m.transformed(translate=(-ORIGIN[0], -ORIGIN[1], -ORIGIN[2])) for k, m in build_block().items()}
    model = Model()
    grass = model.material("Rasen", (0.3, 0.58, 0.13, 1), texture="superblock/rasen.png", roughness=0.95)
    bed_soil = model.material("Beet", (0.3, 0.62, 0.14, 1), texture="superblock/rasen.png", roughness=0.95)
    pavers = model.material("Pflaster", (0.48, 0.47, 0.45, 1), texture="superblock/pflaster.png", roughness=0.9)
    plaza = model.material("Platzpflaster", (0.62, 0.5, 0.38, 1), texture="superblock/platz.png", roughness=0.9)
    plaza_dark = model.material("Platzring", (0.22, 0.2, 0.2, 1), texture="superblock/pflaster.png", roughness=0.9)
    asphalt = model.material("Asphalt", (0.16, 0.16, 0.17, 1), texture="superblock/asphalt.png", roughness=0.95)
    cycle = model.material("Radweg", (0.45, 0.12, 0.08, 1), texture="superblock/asphalt.png", roughness=0.95)
    white = model.material("Markierung", (0.85, 0.85, 0.85, 1), roughness=0.7)
    kerb = model.material("Bordstein", (0.55, 0.55, 0.53, 1), roughness=0.9)
    earth = model.material("Erde", (0.16, 0.1, 0.06, 1), roughness=1.0)
    steel = model.material("Schiene", (0.45, 0.45, 0.47, 1), metallic=0.8, roughness=0.35)
    concrete = model.material("Bahnsteig", (0.6, 0.6, 0.58, 1), texture="superblock/pflaster.png", roughness=0.9)
    model.node("Rasen", [(grass, parts["lawn"])])
    model.node("Beete", [(bed_soil, parts["soil"]), (kerb, parts["kerb"]), (earth, parts["earth"])])
    model.node("Gehwege", [(pavers, parts["paving"])])
    model.node("Platz", [(plaza, parts["plaza"]), (plaza_dark, parts["plaza_dark"])])
    model.node("Fahrbahnen", [(asphalt, parts["asphalt"]), (cycle, parts["cycle"])])
    model.node("Markierungen", [(white, parts["marks"])])
    model.node("Tramgleis", [(steel, parts["rails"]), (concrete, parts["platform"])])
    model.write(os.path.join(MODELS, "strassen.glb"))
    build_tram()
    build_windrad()


# The tram ------------------------------------------------------------------------------------
# tram.glb#Tram: one car 8 m long (along x), 2.4 m wide and 3 m high to its pantograph. Unlike the
# family's other models its origin is the car's middle, not its footprint: the scene's tram swings
# along the track 1.5 m up, its collider the car's box.

def tram_parts():
    body, band, glass, roof, running = Mesh(), Mesh(), Mesh(), Mesh(), Mesh()
    hx, hz = 3.9, 1.15
    body.box((-hx, -1.12, -hz), (hx, 1.2, hz))
    # A green band along the skirt and the window row (dark glass) in both sides and both ends.
    band.box((-hx - 0.01, -1.0, -hz - 0.01), (hx + 0.01, -0.62, hz + 0.01), faces="xXzZ")
    for k in range(4):
        x0 = -hx + 0.35 + k * 1.9
        for z, faces in ((hz + 0.012, "Z"), (-hz - 0.012, "z")):
            glass.box((x0, -0.2, z - 0.001), (x0 + 1.6, 0.85, z + 0.001), faces=faces)
    for x, faces in ((hx + 0.012, "X"), (-hx - 0.012, "x")):
        glass.box((x - 0.001, -0.3, -0.85), (x + 0.001, 0.9, 0.85), faces=faces)
    # Doors: two dark double doors on each side.
    for x0 in (-2.6, 1.4):
        for z, faces in ((hz + 0.013, "Z"), (-hz - 0.013, "z")):
            glass.box((x0, -1.1, z - 0.001), (x0 + 1.2, 0.85, z + 0.001), faces=faces)
    roof.box((-hx + 0.3, 1.2, -hz + 0.15), (hx - 0.3, 1.32, hz - 0.15))
    roof.box((-0.9, 1.32, -0.5), (0.9, 1.4, 0.5))
    # The pantograph: two bars up to its bow at the top of the collider.
    for x in (-0.5, 0.5):
        running.box((x - 0.03, 1.4, -0.03), (x + 0.03, 1.45, 0.03))
    running.box((-0.55, 1.44, -0.5), (0.55, 1.5, 0.5), faces="xXzZY")
    # Bogies under both ends.
    for x in (-2.7, 2.7):
        running.box((x - 0.9, -1.5, -0.95), (x + 0.9, -1.12, 0.95), faces="xXzZy")
    return body, band, glass, roof, running


def build_tram():
    body, band, glass, roof, running = tram_parts()
    model = Model()
    model.node("Tram", [(model.material("Lack", (0.85, 0.85, 0.8, 1), roughness=0.4), body),
                        (model.material("Zierstreifen", (0.08, 0.4, 0.12, 1), roughness=0.5), band),
                        (model.material("Scheiben", (0.04, 0.07, 0.1, 1), roughness=0.1, metallic=0.2), glass),
                        (model.material("Dach", (0.4, 0.42, 0.44, 1), roughness=0.6), roof),
                        (model.material("Fahrwerk", (0.08, 0.08, 0.09, 1), metallic=0.5, roughness=0.5), running)])
    model.write(os.path.join(MODELS, "tram.glb"))


# The small wind turbine ------------------------------------------------------------------------
# windrad.glb#Windrad: a vertical-axis turbine on a mast, 6.6 m high, three upright blades on
# struts round the axis. Its origin is the rotor's middle, 5 m up (the scene's turbine turns about
# its own vertical axis there); the mast reaches down to the ground.

def build_windrad():
    mast, blades = Mesh(), Mesh()
    mast.cylinder((0, -5.0, 0), 0.14, 6.6, segments=12, radius_top=0.1)
    mast.cylinder((0, -5.0, 0), 0.5, 0.15, segments=16)
    for k in range(3):
        a = 2 * math.pi * k / 3
        cx, cz = 0.95 * math.cos(a), 0.95 * math.sin(a)
        blade = Mesh().box((-0.04, -1.3, -0.16), (0.04, 1.4, 0.16))
        blades.append(blade.transformed(translate=(cx, 0, cz), yaw_degrees=-math.degrees(a)))
        for y in (-0.9, 1.0):
            strut = Mesh().box((0.0, y - 0.03, -0.03), (0.95, y + 0.03, 0.03))
            mast.append(strut.transformed(yaw_degrees=-math.degrees(a)))
    model = Model()
    model.node("Windrad", [(model.material("Mast", (0.5, 0.52, 0.55, 1), metallic=0.6, roughness=0.4), mast),
                           (model.material("Fluegel", (0.9, 0.9, 0.88, 1), roughness=0.35), blades)])
    model.write(os.path.join(MODELS, "windrad.glb"))
