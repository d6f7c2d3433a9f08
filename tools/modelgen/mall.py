"""The mall's interior: tiled floors and panelled walls, the ceiling with its light panels, shop
fronts with their fitted-out shops, the escalators, the lift, the glass railings round the well,
columns, benches and planters.

Files (assets/models/mall/) and their nodes, each a scene's "mall/FILE.glb#Node":

  raum.glb         Fliesen NAME / Paneele NAME: the floors' tile surfaces and the walls' panels,
                   one node per surface of the mall (sizes in FLOORS and WALLS), origin at its
                   middle, the tiles in metres (the texture repeats, it never stretches)
  decke.glb        Deckenleuchte (1.2 m light panel, glowing), Deckenraster NAME (the ceiling tiles
                   under a roof or hall ceiling, seen from below)
  ladenfront.glb   Ladenfront (8 m front: frame, glass, sliding door, the shop 3 m deep behind it),
                   Schildband (the sign board over it; the scene colours it per shop), and the
                   shops' fittings: Auslage Cafe, Auslage Buecher, Auslage Apotheke, Auslage
                   Schuhe, Auslage Mode, Auslage Elektro, Auslage Blumen, Auslage Optiker,
                   Auslage Drogerie, Auslage Reisen
  rolltreppe.glb   Stufen, Fachwerk, Balustrade, Handlauf links, Handlauf rechts: one escalator,
                   its origin at its head on the upper floor, running down along +z
  aufzug.glb       Kabine (walls, handrail, light, doors open at its front -z), Schacht (the glass
                   shaft above it), Tuerrahmen
  gelaender.glb    Gelaender 0.5 m / 1 m / 2 m: glass railing with a steel rail, along x
  saeule.glb       Saeule (round column 6 m), Saeule Halle (8.2 m), Saeule Tiefgeschoss (9.2 m)
  moebel.glb       Bank, Pflanzkuebel, Infotafel

Shop fronts face +z with their origin at the middle of the glass line on the floor; the shop lies
behind, towards -z.
"""
import math
import os

from .gltf import Model
from .mesh import Mesh
from .textures import noise, write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "assets", "models", "mall")

# The escalator: an 8.7 m rise at 30.11 degrees, 43 steps.
RISE = 8.7
SLOPE = math.tan(math.radians(30.11))
RUN = RISE / SLOPE
STEPS = 43

# The floor surfaces: name -> (size x, size z). Each drawn 5 mm over the slab it covers.
FLOORS = {
    "Obergeschoss": (40, 30),
    "Podest": (5, 4),
    "Schacht": (5, 26),
    "Untergeschoss": (31.25, 22),
    "Tiefgeschoss": (31.75, 22),
}
# The wall panels: name -> (length along x, height). A wall facing another way is turned in the
# scene; the panel's face is +z.
WALLS = {
    "Obergeschoss West": (30, 6),
    "Obergeschoss Sued": (40, 6),
    "Schacht West": (26, 14.7),
    "Schacht Ost": (15, 14.7),
    "Halle West": (11, 8.2),
    "Halle Ost": (22, 9.2),
    "Halle Sued oben": (65, 5.2),
    "Halle Nord oben": (65, 5.2),
    "Schacht Nord": (5, 14.7),
    "Obergeschoss Nord oben": (40, 3),
    "Obergeschoss Ost oben": (26.4, 3),
}


def path(name):
    return os.path.join(OUT, name)


# Textures -------------------------------------------------------------------------------------

def textures():
    # Stone tiles 60 cm, four to the texture (1.2 m), light grout.
    def tile(x, y):
        edge = x % 64 in (0, 63) or y % 64 in (0, 63)
        if edge:
            return (164, 160, 153)
        n = noise(x // 2, y // 2, 3) * 14 + noise(x // 64, y // 64, 9) * 10
        return (208 - n, 203 - n, 194 - n)
    write_png("mall/fliesen.png", 128, 128, 3, tile)

    # Wall panels 1.2 m wide, 3 m tall on a 64 x 64 texture (uv 1.2 x 1.5 m), dark joints.
    def panel(x, y):
        if x in (0, 63) or y in (0, 63):
            return (176, 172, 165)
        n = noise(x // 4, y // 8, 5) * 6
        return (226 - n, 222 - n, 214 - n)
    write_png("mall/paneel.png", 64, 64, 3, panel)

    # Ceiling tiles 60 cm with a shallow shadow line.
    def ceiling(x, y):
        if x % 32 == 0 or y % 32 == 0:
            return (160, 160, 158)
        n = noise(x, y, 11) * 10
        return (236 - n, 236 - n, 232 - n)
    write_png("mall/decke.png", 64, 64, 3, ceiling)

    # Step treads: grooves across the step (along the escalator), 16 to the texture.
    write_png("mall/stufe.png", 64, 8, 3, lambda x, y: (70, 72, 76) if x % 4 < 2 else (120, 123, 128))

    # Oak planks for benches and shop floors: 4 planks to the texture.
    def wood(x, y):
        if y % 16 == 0:
            return (90, 60, 35)
        g = math.sin(x * 0.35 + noise(0, y // 16, 2) * 6) * 10 + noise(x // 3, y, 4) * 12
        return (170 + g, 120 + g * 0.8, 72 + g * 0.5)
    write_png("mall/holz.png", 64, 64, 3, wood)


# Helpers --------------------------------------------------------------------------------------

def slab(lo, hi, uv=None):
    return Mesh().box(lo, hi, uv_scale=uv)


def top_surface(sx, sz, uv):
    """A flat surface facing up, centred on the origin, textured in metres."""
    hx, hz = sx / 2, sz / 2
    return Mesh().quad((-hx, 0, hz), (hx, 0, hz), (hx, 0, -hz), (-hx, 0, -hz),
                       ((0, 0), (sx / uv, 0), (sx / uv, sz / uv), (0, sz / uv)), (0, 1, 0))


def bottom_surface(sx, sz, uv):
    hx, hz = sx / 2, sz / 2
    return Mesh().quad((-hx, 0, -hz), (hx, 0, -hz), (hx, 0, hz), (-hx, 0, hz),
                       ((0, 0), (sx / uv, 0), (sx / uv, sz / uv), (0, sz / uv)), (0, -1, 0))


def front_surface(w, h, uv):
    """A wall face towards +z from the floor (y 0) up to h, centred on x."""
    hw = w / 2
    return Mesh().quad((-hw, 0, 0), (hw, 0, 0), (hw, h, 0), (-hw, h, 0),
                       ((0, 0), (w / uv[0], 0), (w / uv[0], h / uv[1]), (0, h / uv[1])), (0, 0, 1))


# Floors, walls, ceiling -----------------------------------------------------------------------

def room():
    model = Model()
    tiles = model.material("Fliesen", (0.9, 0.88, 0.84, 1), texture="mall/fliesen.png", roughness=0.35)
    panels = model.material("Paneele", (0.92, 0.9, 0.86, 1), texture="mall/paneel.png", roughness=0.7)
    for name, (sx, sz) in FLOORS.items():
        model.node("Fliesen " + name, [(tiles, top_surface(sx, sz, 1.2))])
    for name, (w, h) in WALLS.items():
        model.node("Paneele " + name, [(panels, front_surface(w, h, (1.2, 1.5)))])
    model.write(path("raum.glb"))


def ceiling():
    model = Model()
    lamp = model.material("Leuchtfeld", (1, 1, 1, 1), emission=(0.95, 0.94, 0.88), roughness=0.5)
    frame = model.material("Leuchtenrahmen", (0.75, 0.76, 0.78, 1), metallic=0.6, roughness=0.4)
    tiles = model.material("Deckenplatten", (0.95, 0.95, 0.93, 1), texture="mall/decke.png", roughness=0.9)
    # A recessed light panel: frame 1.3 m, glowing field 1.2 m, its face 2 cm under the origin.
    glow = bottom_surface(1.2, 1.2, 1.2).transformed((0, -0.02, 0))
    rim = Mesh()
    for (x0, z0, x1, z1) in ((-0.65, -0.65, 0.65, -0.6), (-0.65, 0.6, 0.65, 0.65),
                             (-0.65, -0.6, -0.6, 0.6), (0.6, -0.6, 0.65, 0.6)):
        rim.box((x0, -0.03, z0), (x1, 0, z1))
    model.node("Deckenleuchte", [(lamp, glow), (frame, rim)])
    # Ceiling tiles under the roof (upper floor, well) and under the hall's ceiling.
    model.node("Deckenraster Dach", [(tiles, bottom_surface(45.8, 56.8, 1.2))])
    model.node("Deckenraster Halle", [(tiles, bottom_surface(65, 22.8, 1.2))])
    model.write(path("decke.glb"))


# Shop fronts ----------------------------------------------------------------------------------

def shop_front(model, mats):
    frame, glass, floor, inner, light = mats["frame"], mats["glass"], mats["floor"], mats["inner"], mats["light"]
    W, H, D = 8.0, 3.0, 3.0
    f = Mesh()
    # Posts at the ends and beside the door, a plinth and a transom at the door's height.
    for x in (-W / 2, -1.1, 1.1 - 0.08, W / 2 - 0.08):
        f.box((x, 0, -0.06), (x + 0.08, H, 0.04))
    f.box((-W / 2, 0, -0.06), (-1.1, 0.12, 0.04))
    f.box((1.1, 0, -0.06), (W / 2, 0.12, 0.04))
    f.box((-W / 2, 2.45, -0.06), (W / 2, 2.55, 0.04))
    f.box((-W / 2, H - 0.1, -0.06), (W / 2, H, 0.04))
    # The sliding door: two leaves, each a frame round its glass, pushed a little aside.
    door_glass = Mesh()
    for x0 in (-1.0, 0.15):
        x1 = x0 + 0.85
        f.box((x0, 0, -0.02), (x1, 0.06, 0.0))
        f.box((x0, 2.35, -0.02), (x1, 2.41, 0.0))
        f.box((x0, 0, -0.02), (x0 + 0.05, 2.41, 0.0))
        f.box((x1 - 0.05, 0, -0.02), (x1, 2.41, 0.0))
        door_glass.box((x0 + 0.05, 0.06, -0.015), (x1 - 0.05, 2.35, -0.005), faces="zZ")
    panes = Mesh()
    for x0, x1 in ((-W / 2 + 0.08, -1.1), (1.1, W / 2 - 0.08)):
        panes.box((x0, 0.12, -0.01), (x1, 2.45, 0.0), faces="zZ")
    panes.box((-W / 2 + 0.08, 2.55, -0.01), (W / 2 - 0.08, H - 0.1, 0.0), faces="zZ")
    # The shop behind: floor, back and side walls facing in, a ceiling with a light strip.
    shop = Mesh()
    shop.quad((-W / 2, 0.005, 0), (W / 2, 0.005, 0), (W / 2, 0.005, -D), (-W / 2, 0.005, -D),
              ((0, 0), (W / 1.6, 0), (W / 1.6, D / 1.6), (0, D / 1.6)), (0, 1, 0))
    walls = Mesh()
    walls.quad((-W / 2, 0, -D), (W / 2, 0, -D), (W / 2, H + 0.2, -D), (-W / 2, H + 0.2, -D), normal=(0, 0, 1))
    walls.quad((-W / 2, 0, 0), (-W / 2, 0, -D), (-W / 2, H + 0.2, -D), (-W / 2, H + 0.2, 0), normal=(1, 0, 0))
    walls.quad((W / 2, 0, -D), (W / 2, 0, 0), (W / 2, H + 0.2, 0), (W / 2, H + 0.2, -D), normal=(-1, 0, 0))
    walls.quad((-W / 2, H + 0.2, -D), (W / 2, H + 0.2, -D), (W / 2, H + 0.2, 0), (-W / 2, H + 0.2, 0),
               normal=(0, -1, 0))
    strips = Mesh()
    for z in (-0.8, -2.2):
        strips.quad((-3, H + 0.18, z - 0.1), (3, H + 0.18, z - 0.1), (3, H + 0.18, z + 0.1), (-3, H + 0.18, z + 0.1),
                    normal=(0, -1, 0))
    model.node("Ladenfront", [(frame, f), (glass, panes), (glass, door_glass), (floor, shop), (inner, walls),
                              (light, strips)])
    # The sign board: the shop's colour comes from the scene; its face 4 cm before the front.
    model.node("Schildband", [(mats["sign"], slab((-W / 2, -0.3, -0.04), (W / 2, 0.3, 0.04)))])


def fittings(model, m):
    """What stands in each shop, inside its 8 x 3 m behind the glass (z -3..0)."""
    def shelves(n_boards, x0, x1, z0, depth, seed):
        s, g = Mesh(), Mesh()
        s.box((x0, 0, z0), (x1, 2.1, z0 + 0.04))
        s.box((x0, 0, z0), (x0 + 0.04, 2.1, z0 + depth))
        s.box((x1 - 0.04, 0, z0), (x1, 2.1, z0 + depth))
        for k in range(n_boards):
            y = 0.15 + k * 0.45
            s.box((x0, y, z0), (x1, y + 0.03, z0 + depth))
            x = x0 + 0.08
            i = 0
            while x < x1 - 0.2:
                w = 0.08 + noise(i, k, seed) * 0.14
                h = 0.18 + noise(k, i, seed + 1) * 0.2
                if noise(i, k, seed + 2) > 0.15:
                    g.box((x, y + 0.03, z0 + 0.05), (x + w, y + 0.03 + h, z0 + depth - 0.04), faces="xXYZ")
                x += w + 0.02
                i += 1
        return s, g

    def back_shelves(seed, boards=4):
        s, g = Mesh(), Mesh()
        for x0 in (-3.8, -1.3, 1.2):
            a, b = shelves(boards, x0, x0 + 2.4, -2.96, 0.4, seed + int(x0 * 10))
            s.append(a)
            g.append(b)
        return s, g

    def counter(x, z, w=1.6):
        c = Mesh().box((x - w / 2, 0, z - 0.3), (x + w / 2, 1.0, z + 0.3))
        top = Mesh().box((x - w / 2 - 0.03, 1.0, z - 0.33), (x + w / 2 + 0.03, 1.05, z + 0.33))
        return c, top

    def figure(x, z):
        body = Mesh().cylinder((x, 0.9, z), 0.18, 0.65, segments=10, radius_top=0.2)
        body.cylinder((x, 0.05, z), 0.02, 0.85, segments=6, caps=False)
        stand = Mesh().cylinder((x, 0, z), 0.25, 0.05, segments=12).sphere((x, 1.72, z), 0.11, 6, 8)
        return body, stand

    # Café: a counter with a cake display, tables and stools, a menu board.
    c, top = counter(-2.2, -2.2, 3.0)
    cake = Mesh().box((-3.4, 1.05, -2.45), (-2.2, 1.45, -1.95), faces="xXzZY")
    tables, stools = Mesh(), Mesh()
    for x, z in ((0.6, -1.0), (2.6, -1.0), (1.6, -2.3), (3.3, -2.4)):
        tables.cylinder((x, 0, z), 0.05, 0.74, segments=8).cylinder((x, 0.72, z), 0.38, 0.04, segments=14)
        for dx in (-0.55, 0.55):
            stools.cylinder((x + dx, 0, z), 0.04, 0.45, segments=6).cylinder((x + dx, 0.43, z), 0.18, 0.04,
                                                                            segments=10)
    board = Mesh().box((-3.6, 1.6, -2.99), (-0.8, 2.6, -2.95))
    model.node("Auslage Cafe", [(m["wood"], c), (m["stone"], top), (m["glass"], cake), (m["steel"], tables),
                                (m["wood"], stools), (m["board"], board)])

    # Bookshop: shelves along the back, two low tables of books.
    s, g = back_shelves(20)
    t = Mesh().box((-2.0, 0, -1.6), (-0.4, 0.7, -0.8)).box((0.8, 0, -1.6), (2.4, 0.7, -0.8))
    books = Mesh()
    for k in range(10):
        x = -1.9 + (k % 5) * 0.3 + (1.2 if k >= 5 else 0) * 2.2 / 1.2
        books.box((x, 0.7, -1.5), (x + 0.22, 0.75 + 0.1 * noise(k, 1, 7), -0.9))
    model.node("Auslage Buecher", [(m["wood"], s), (m["books"], g), (m["wood"], t), (m["books"], books)])

    # Pharmacy: white shelves, a counter with a green cross behind it.
    s, g = back_shelves(30)
    c, top = counter(1.5, -1.4, 2.0)
    cross = Mesh().box((-0.45, 1.9, -2.5), (0.45, 2.2, -2.46)).box((-0.15, 1.6, -2.5), (0.15, 2.5, -2.46))
    model.node("Auslage Apotheke", [(m["white"], s), (m["packs"], g), (m["white"], c), (m["stone"], top),
                                    (m["green"], cross)])

    # Shoes: low sloped shelves and pedestals with single pairs.
    s, g = Mesh(), Mesh()
    for k, x in enumerate((-3.2, -1.2, 0.8, 2.8)):
        s.box((x - 0.4, 0, -1.4), (x + 0.4, 0.35 + 0.15 * (k % 2), -0.8))
        for dx in (-0.12, 0.06):
            g.box((x + dx, 0.35 + 0.15 * (k % 2), -1.25), (x + dx + 0.1, 0.45 + 0.15 * (k % 2), -0.95))
    a, b = shelves(5, -3.8, 3.8, -2.96, 0.35, 40)
    s.append(a)
    g.append(b)
    model.node("Auslage Schuhe", [(m["white"], s), (m["leather"], g)])

    # Fashion: figures in the window, clothes rails behind.
    bodies, stands = Mesh(), Mesh()
    for x, z in ((-2.6, -0.7), (-1.2, -0.9), (2.2, -0.8)):
        a, b = figure(x, z)
        bodies.append(a)
        stands.append(b)
    rails, clothes = Mesh(), Mesh()
    for x0 in (-3.4, 0.6):
        rails.cylinder((x0, 0, -2.2), 0.02, 1.6, segments=6).cylinder((x0 + 2.6, 0, -2.2), 0.02, 1.6, segments=6)
        rails.cylinder((x0, 1.6, -2.2), 0.015, 2.6, segments=6, axis="x")
        for k in range(12):
            x = x0 + 0.15 + k * 0.2
            clothes.box((x, 0.75, -2.45), (x + 0.06, 1.55, -1.95))
    model.node("Auslage Mode", [(m["coat"], bodies), (m["steel"], stands), (m["steel"], rails), (m["coat"], clothes)])

    # Electronics: a wall of screens, tables with devices.
    screens, tables, devices = Mesh(), Mesh(), Mesh()
    for k in range(4):
        x = -3.4 + k * 1.8
        screens.box((x, 1.3, -2.98), (x + 1.4, 2.1, -2.92))
    for x in (-2.0, 1.0):
        tables.box((x - 0.9, 0, -1.6), (x + 0.9, 0.9, -0.9))
        for k in range(4):
            devices.box((x - 0.75 + k * 0.42, 0.9, -1.4), (x - 0.5 + k * 0.42, 0.92, -1.1))
    model.node("Auslage Elektro", [(m["screen"], screens), (m["white"], tables), (m["dark"], devices)])

    # Flowers: tiered stands of pots with green and coloured crowns.
    stand, pots, green, blossom = Mesh(), Mesh(), Mesh(), Mesh()
    for k, x in enumerate((-3.0, -1.0, 1.0, 3.0)):
        for tier in range(3):
            y, z = tier * 0.35, -1.0 - tier * 0.5
            stand.box((x - 0.8, 0, z - 0.25), (x + 0.8, y + 0.3, z + 0.25), faces="xXzZY")
            for j in range(4):
                px = x - 0.6 + j * 0.4
                pots.cylinder((px, y + 0.3, z), 0.1, 0.2, segments=8, radius_top=0.13)
                (green if (j + tier + k) % 3 else blossom).sphere((px, y + 0.62, z), 0.17, 4, 6)
    model.node("Auslage Blumen", [(m["wood"], stand), (m["pot"], pots), (m["plant"], green), (m["blossom"], blossom)])

    # Optician: glasses on slim wall boards, a consultation table.
    boards, frames = Mesh(), Mesh()
    for k in range(5):
        x = -3.6 + k * 1.5
        for j in range(5):
            y = 0.9 + j * 0.3
            boards.box((x, y, -2.98), (x + 1.2, y + 0.02, -2.8))
            for i in range(4):
                frames.box((x + 0.08 + i * 0.28, y + 0.02, -2.9), (x + 0.28 + i * 0.28, y + 0.09, -2.86))
    t = Mesh().box((-0.6, 0, -1.5), (0.6, 0.75, -0.9))
    model.node("Auslage Optiker", [(m["white"], boards), (m["dark"], frames), (m["wood"], t)])

    # Drugstore: long shelves in rows of coloured packs.
    s, g = back_shelves(50)
    a, b = shelves(4, -2.5, 2.5, -1.6, 0.4, 60)
    s.append(a)
    g.append(b)
    model.node("Auslage Drogerie", [(m["white"], s), (m["packs"], g)])

    # Travel agency: desks with screens and posters of far places.
    desks, screens, posters = Mesh(), Mesh(), Mesh()
    for x in (-2.0, 1.5):
        desks.box((x - 0.8, 0, -1.8), (x + 0.8, 0.75, -1.1))
        screens.box((x - 0.25, 0.75, -1.7), (x + 0.25, 1.1, -1.66))
    for k in range(3):
        posters.box((-3.2 + k * 2.4, 1.2, -2.99), (-1.6 + k * 2.4, 2.4, -2.96))
    model.node("Auslage Reisen", [(m["wood"], desks), (m["screen"], screens), (m["poster"], posters)])


def shops():
    model = Model()
    mats = {
        "frame": model.material("Rahmen", (0.09, 0.09, 0.1, 1), metallic=0.7, roughness=0.35),
        "glass": model.material("Glas", (0.55, 0.68, 0.72, 0.3), roughness=0.05, alpha="BLEND", double_sided=True),
        "floor": model.material("Ladenboden", (0.75, 0.7, 0.62, 1), texture="mall/holz.png", roughness=0.6),
        "inner": model.material("Ladenwand", (0.93, 0.92, 0.9, 1), roughness=0.9),
        "light": model.material("Lichtband", (1, 1, 1, 1), emission=(0.9, 0.88, 0.82)),
        "sign": model.material("Schild", (0.3, 0.3, 0.34, 1), roughness=0.4),
    }
    shop_front(model, mats)
    m = {
        "wood": model.material("Holz", (0.8, 0.75, 0.7, 1), texture="mall/holz.png", roughness=0.6),
        "stone": model.material("Stein", (0.82, 0.8, 0.76, 1), roughness=0.3),
        "glass": mats["glass"],
        "steel": model.material("Stahl", (0.6, 0.61, 0.63, 1), metallic=0.8, roughness=0.35),
        "board": model.material("Tafel", (0.08, 0.1, 0.09, 1), roughness=0.9),
        "books": model.material("Buecher", (0.55, 0.2, 0.15, 1), roughness=0.8),
        "white": model.material("Weiss", (0.9, 0.9, 0.9, 1), roughness=0.6),
        "packs": model.material("Packungen", (0.2, 0.45, 0.75, 1), roughness=0.6),
        "green": model.material("Apothekengruen", (0.1, 0.7, 0.3, 1), emission=(0.05, 0.5, 0.15)),
        "leather": model.material("Leder", (0.35, 0.2, 0.1, 1), roughness=0.5),
        "coat": model.material("Stoff", (0.55, 0.3, 0.45, 1), roughness=0.95),
        "screen": model.material("Bildschirm", (0.05, 0.08, 0.12, 1), emission=(0.15, 0.35, 0.6), roughness=0.2),
        "dark": model.material("Dunkel", (0.08, 0.08, 0.09, 1), roughness=0.4),
        "pot": model.material("Ton", (0.6, 0.32, 0.2, 1), roughness=0.9),
        "plant": model.material("Blattgruen", (0.16, 0.42, 0.14, 1), roughness=0.9),
        "blossom": model.material("Bluete", (0.85, 0.3, 0.45, 1), roughness=0.9),
        "poster": model.material("Plakat", (0.2, 0.6, 0.8, 1), emission=(0.04, 0.12, 0.16), roughness=0.7),
    }
    fittings(model, m)
    model.write(path("ladenfront.glb"))


# Escalator ------------------------------------------------------------------------------------

def incline(z):
    """The height of the step line over the escalator's length, the head at z 0."""
    return -min(max(z, 0.0), RUN) * SLOPE


def side_band(x, z0, z1, below, above, segments, facing):
    """A band along the escalator at x, from `below` to `above` the step line (vertically),
    facing +x (facing 1) or -x (-1), its texture length in metres."""
    m = Mesh()
    zs = [z0 + (z1 - z0) * k / segments for k in range(segments + 1)]
    for za, zb in zip(zs, zs[1:]):
        ya, yb = incline(za), incline(zb)
        quad = [(x, ya + below, za), (x, yb + below, zb), (x, yb + above, zb), (x, ya + above, za)]
        if facing < 0:
            quad = [quad[1], quad[0], quad[3], quad[2]]
        m.quad(*quad, normal=(facing, 0, 0))
    return m


def escalator():
    model = Model()
    tread = model.material("Stufe", (0.75, 0.76, 0.8, 1), texture="mall/stufe.png", metallic=0.5, roughness=0.5)
    edge = model.material("Stufenkante", (0.95, 0.72, 0.05, 1), roughness=0.6)
    riser = model.material("Setzstufe", (0.16, 0.17, 0.19, 1), metallic=0.4, roughness=0.6)
    steel = model.material("Edelstahl", (0.7, 0.71, 0.73, 1), metallic=0.85, roughness=0.3)
    cladding = model.material("Verkleidung", (0.78, 0.79, 0.8, 1), metallic=0.5, roughness=0.45)
    glass = model.material("Glas", (0.6, 0.72, 0.75, 0.28), roughness=0.05, alpha="BLEND", double_sided=True)
    rail = model.material("Handlauf", (0.08, 0.08, 0.09, 1), roughness=0.5)

    half = 0.5
    r, t = RISE / STEPS, RUN / STEPS
    treads, edges, risers, plates = Mesh(), Mesh(), Mesh(), Mesh()
    for k in range(STEPS):
        z0, z1 = k * t, (k + 1) * t
        y = -(k + 1) * r
        # The tread's grooves run along the escalator; the yellow strip marks its front edge.
        treads.quad((-half, y, z1 - 0.05), (half, y, z1 - 0.05), (half, y, z0), (-half, y, z0),
                    ((0, 0), (1.0 / 0.06, 0), (1.0 / 0.06, 1), (0, 1)), (0, 1, 0))
        edges.box((-half, y - 0.03, z1 - 0.05), (half, y + 0.005, z1), faces="YZ")
        edges.box((-half + 0.0, y, z0), (-half + 0.04, y + 0.005, z1 - 0.05), faces="Y")
        edges.box((half - 0.04, y, z0), (half, y + 0.005, z1 - 0.05), faces="Y")
        # The riser below the edge, down to the next tread.
        risers.quad((-half, y - r, z1), (half, y - r, z1), (half, y - 0.03, z1), (-half, y - 0.03, z1),
                    normal=(0, 0, 1))
    # Comb plates at head and foot.
    plates.box((-half - 0.1, -0.02, -1.2), (half + 0.1, 0.012, 0.0))
    plates.box((-half - 0.1, -RISE - 0.02, RUN), (half + 0.1, -RISE + 0.012, RUN + 1.2))
    comb = Mesh()
    comb.box((-half, -0.02, 0.0), (half, 0.012, 0.12), faces="YZ")
    comb.box((-half, -RISE - 0.02, RUN - 0.12), (half, -RISE + 0.012, RUN), faces="Yz")
    model.node("Stufen", [(tread, treads), (edge, edges), (riser, risers), (steel, plates), (edge, comb)])

    # The truss: cladding on both outer sides from the skirt down 1.1 m, and the underside.
    truss = Mesh()
    outer = 0.8
    truss.append(side_band(outer, 0, RUN, -1.1, 0.12, 12, 1))
    truss.append(side_band(-outer, 0, RUN, -1.1, 0.12, 12, -1))
    for k in range(12):
        za, zb = RUN * k / 12, RUN * (k + 1) / 12
        ya, yb = incline(za) - 1.1, incline(zb) - 1.1
        truss.quad((-outer, ya, za), (outer, ya, za), (outer, yb, zb), (-outer, yb, zb), normal=(0, -SLOPE, 1))
    # The skirts beside the steps and the decks over them, flat at the ends.
    skirt = Mesh()
    for x, facing in ((-half - 0.02, 1), (half + 0.02, -1)):
        skirt.append(side_band(x, 0, RUN, -0.3, 0.12, 12, facing))
    for x0, x1 in ((-outer, -half - 0.02), (half + 0.02, outer)):
        for k in range(12):
            za, zb = RUN * k / 12, RUN * (k + 1) / 12
            ya, yb = incline(za) + 0.12, incline(zb) + 0.12
            skirt.quad((x0, ya, za), (x0, yb, zb), (x1, yb, zb), (x1, ya, za), normal=(0, 1, SLOPE))
    model.node("Fachwerk", [(cladding, truss), (steel, skirt)])

    # The balustrades: glass from the deck up to the handrail, steel newels at both ends.
    panes = Mesh()
    for x in (-0.66, 0.66):
        panes.append(side_band(x, -0.8, RUN + 0.8, 0.14, 1.1, 14, 1))
    newels = Mesh()
    for x in (-0.66, 0.66):
        newels.cylinder((x, 0, -1.0), 0.08, 1.1, segments=12)
        newels.cylinder((x, -RISE, RUN + 1.0), 0.08, 1.1, segments=12)
    model.node("Balustrade", [(glass, panes), (steel, newels)])

    # The handrails: a flat band on the glass's top edge, flat at the ends; texture u runs along
    # the rail in metres so a moving offset moves the stripes along it.
    for name, x in (("Handlauf links", -0.66), ("Handlauf rechts", 0.66)):
        m = Mesh()
        zs = [-1.0] + [RUN * k / 14 for k in range(15)] + [RUN + 1.0]
        run = 0.0
        for za, zb in zip(zs, zs[1:]):
            ya, yb = incline(za) + 1.12, incline(zb) + 1.12
            length = math.hypot(zb - za, yb - ya)
            u0, u1 = run, run + length
            run += length
            w = 0.045
            m.quad((x - w, ya, za), (x + w, ya, za), (x + w, yb, zb), (x - w, yb, zb),
                   ((u0, 0), (u0, 1), (u1, 1), (u1, 0)))
            for side in (-1, 1):
                q = [(x + side * w, ya - 0.06, za), (x + side * w, yb - 0.06, zb), (x + side * w, yb, zb),
                     (x + side * w, ya, za)]
                if side < 0:
                    q = [q[1], q[0], q[3], q[2]]
                m.quad(*q, uv=((u0, 0), (u1, 0), (u1, 0.3), (u0, 0.3)), normal=(side, 0, 0))
        model.node(name, [(rail, m)])
    model.write(path("rolltreppe.glb"))


# Lift -----------------------------------------------------------------------------------------

def lift():
    """The cabin as the scene's lift cabin is laid out: floor 3 x 3 m, walls at x +-1.6 and z
    +1.6, the door opening 1.6 m wide at z -1.6, 2.4 m high; the cabin's ceiling at 2.7."""
    model = Model()
    steel = model.material("Edelstahl", (0.72, 0.73, 0.75, 1), metallic=0.85, roughness=0.3)
    panel = model.material("Kabinenwand", (0.55, 0.5, 0.45, 1), texture="mall/holz.png", roughness=0.6)
    floor = model.material("Kabinenboden", (0.25, 0.25, 0.27, 1), roughness=0.8)
    glass = model.material("Glas", (0.6, 0.72, 0.75, 0.3), roughness=0.05, alpha="BLEND", double_sided=True)
    light = model.material("Kabinenlicht", (1, 1, 1, 1), emission=(0.95, 0.94, 0.88))
    dark = model.material("Rahmen", (0.12, 0.12, 0.13, 1), metallic=0.6, roughness=0.4)
    button = model.material("Taster", (0.9, 0.6, 0.1, 1), emission=(0.6, 0.35, 0.05))

    walls = Mesh()
    walls.box((-1.7, 0, 1.5), (1.7, 2.7, 1.7))
    walls.box((-1.7, 0, -1.7), (-1.5, 2.7, 1.5))
    walls.box((1.5, 0, -1.7), (1.7, 2.7, 1.5))
    walls.box((-1.5, 0, -1.7), (-0.8, 2.7, -1.5))
    walls.box((0.8, 0, -1.7), (1.5, 2.7, -1.5))
    walls.box((-0.8, 2.4, -1.7), (0.8, 2.7, -1.5))
    walls.box((-1.7, 2.7, -1.7), (1.7, 2.8, 1.7))
    inner = Mesh()
    inner.quad((-1.5, 0.1, 1.49), (1.5, 0.1, 1.49), (1.5, 2.6, 1.49), (-1.5, 2.6, 1.49),
               ((0, 0), (1.5, 0), (1.5, 1.25), (0, 1.25)), (0, 0, -1))
    rail = Mesh()
    rail.box((-1.4, 0.9, 1.42), (1.4, 0.95, 1.47))
    rail.box((-1.47, 0.9, -1.3), (-1.42, 0.95, 1.4)).box((1.42, 0.9, -1.3), (1.47, 0.95, 1.4))
    fl = Mesh().box((-1.5, 0, -1.5), (1.5, 0.06, 1.5))
    lamp = bottom_surface(1.6, 1.6, 1.6).transformed((0, 2.68, 0))
    # The doors stand open, slid behind the front walls, their edges showing.
    doors = Mesh()
    doors.box((-1.5, 0.0, -1.82), (-0.75, 2.4, -1.72)).box((0.75, 0.0, -1.82), (1.5, 2.4, -1.72))
    panel_box = Mesh().box((1.0, 1.1, -1.5), (1.3, 1.5, -1.46))
    buttons = Mesh().box((1.1, 1.2, -1.46), (1.2, 1.25, -1.44)).box((1.1, 1.32, -1.46), (1.2, 1.37, -1.44))
    model.node("Kabine", [(steel, walls), (panel, inner), (steel, rail), (floor, fl), (light, lamp),
                          (steel, doors), (dark, panel_box), (button, buttons)])
    # The shaft above the cabin: glass between four steel corner posts, up 6.5 m.
    shaft = Mesh()
    for x in (-1.7, 1.55):
        for z in (-1.7, 1.55):
            shaft.box((x, 0, z), (x + 0.15, 6.5, z + 0.15))
    for y in (0, 3.2, 6.35):
        shaft.box((-1.7, y, -1.7), (1.7, y + 0.15, -1.55)).box((-1.7, y, 1.55), (1.7, y + 0.15, 1.7))
        shaft.box((-1.7, y, -1.55), (-1.55, y + 0.15, 1.55)).box((1.55, y, -1.55), (1.7, y + 0.15, 1.55))
    panes = Mesh()
    panes.box((-1.6, 0, -1.6), (1.6, 6.5, 1.6), faces="xXzZ")
    model.node("Schacht", [(steel, shaft), (glass, panes)])
    frame = Mesh()
    frame.box((-1.0, 0, -1.9), (-0.8, 2.6, -1.7)).box((0.8, 0, -1.9), (1.0, 2.6, -1.7))
    frame.box((-1.0, 2.4, -1.9), (1.0, 2.6, -1.7))
    display = Mesh().box((-0.3, 2.45, -1.92), (0.3, 2.57, -1.9))
    model.node("Tuerrahmen", [(dark, frame), (button, display)])
    model.write(path("aufzug.glb"))


# Railings, columns, furniture -----------------------------------------------------------------

def railing():
    model = Model()
    steel = model.material("Edelstahl", (0.72, 0.73, 0.75, 1), metallic=0.85, roughness=0.3)
    glass = model.material("Glas", (0.6, 0.72, 0.75, 0.3), roughness=0.05, alpha="BLEND", double_sided=True)
    for length in (0.5, 1, 2):
        half = length / 2
        posts, pane = Mesh(), Mesh()
        for x in (-half, half - 0.05):
            posts.box((x, 0, -0.025), (x + 0.05, 1.0, 0.025))
        posts.cylinder((-half, 1.02, 0), 0.03, length, segments=8, axis="x")
        posts.box((-half, 0, -0.03), (half, 0.05, 0.03))
        pane.box((-half + 0.05, 0.08, -0.008), (half - 0.05, 0.96, 0.008), faces="zZ")
        model.node("Gelaender %g m" % length, [(steel, posts), (glass, pane)])
    model.write(path("gelaender.glb"))


def columns():
    model = Model()
    stone = model.material("Saeule", (0.9, 0.88, 0.84, 1), roughness=0.5)
    steel = model.material("Edelstahl", (0.72, 0.73, 0.75, 1), metallic=0.85, roughness=0.3)
    for name, h in (("Saeule", 6.0), ("Saeule Halle", 8.2), ("Saeule Tiefgeschoss", 9.2)):
        c = Mesh().cylinder((0, 0.15, 0), 0.3, h - 0.3, segments=20)
        rings = Mesh().cylinder((0, 0, 0), 0.34, 0.15, segments=20).cylinder((0, h - 0.15, 0), 0.34, 0.15,
                                                                             segments=20)
        model.node(name, [(stone, c), (steel, rings)])
    model.write(path("saeule.glb"))


def furniture():
    model = Model()
    wood = model.material("Holz", (0.8, 0.75, 0.7, 1), texture="mall/holz.png", roughness=0.6)
    steel = model.material("Edelstahl", (0.72, 0.73, 0.75, 1), metallic=0.85, roughness=0.3)
    stone = model.material("Beton", (0.62, 0.6, 0.57, 1), roughness=0.9)
    soil = model.material("Erde", (0.2, 0.14, 0.1, 1), roughness=1.0)
    leaf = model.material("Blattgruen", (0.18, 0.45, 0.16, 1), roughness=0.9)
    board = model.material("Tafel", (0.15, 0.2, 0.3, 1), roughness=0.6)
    face = model.material("Plan", (0.85, 0.88, 0.9, 1), emission=(0.3, 0.32, 0.34), roughness=0.6)

    # A backless bench 2 m long: slats on two steel frames.
    slats, frames = Mesh(), Mesh()
    for k in range(5):
        z = -0.25 + k * 0.1
        slats.box((-1.0, 0.42, z), (1.0, 0.46, z + 0.08), uv_scale=(1.0, 0.25))
    for x in (-0.8, 0.75):
        frames.box((x, 0, -0.28), (x + 0.05, 0.42, -0.23)).box((x, 0, 0.23), (x + 0.05, 0.42, 0.28))
        frames.box((x, 0.38, -0.28), (x + 0.05, 0.42, 0.28))
    model.node("Bank", [(wood, slats), (steel, frames)])

    # A square concrete planter with a shrub.
    tub = Mesh().box((-0.6, 0, -0.6), (0.6, 0.7, 0.6), faces="xXzZ")
    rim = Mesh().box((-0.65, 0.65, -0.65), (0.65, 0.72, 0.65), faces="xXzZY")
    earth = Mesh().box((-0.55, 0.6, -0.55), (0.55, 0.66, 0.55), faces="Y")
    crown = Mesh().sphere((0, 1.25, 0), 0.55, 6, 10, scale=(1, 1.1, 1)).sphere((0.25, 1.0, 0.2), 0.35, 5, 8)
    crown.sphere((-0.25, 1.05, -0.15), 0.35, 5, 8)
    model.node("Pflanzkuebel", [(stone, tub), (stone, rim), (soil, earth), (leaf, crown)])

    # An information board on a post; its face is +z.
    post = Mesh().box((-0.05, 0, -0.05), (0.05, 1.0, 0.05))
    box = Mesh().box((-0.6, 1.0, -0.08), (0.6, 2.2, 0.08), faces="xXyYz")
    front = Mesh().box((-0.55, 1.05, 0.08), (0.55, 2.15, 0.081), faces="Z")
    model.node("Infotafel", [(steel, post), (board, box), (face, front)])
    model.write(path("moebel.glb"))


def build():
    textures()
    room()
    ceiling()
    shops()
    escalator()
    lift()
    railing()
    columns()
    furniture()
