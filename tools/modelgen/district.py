"""The district: four houses, the supermarket, the pizzeria and the present-day streets.

Files (assets/models/district/) and their nodes, each a scene's "district/FILE.glb#Node":

  haus-1.glb .. haus-4.glb  Haus (walls with window rows, doors, shop fronts with sign boards on
                            the ground floor, the roof) and Solardach (solar panels on that roof).
                            Footprints x by z and wall heights: 24 x 26 12 m, 28 x 30 16 m,
                            24 x 30 10 m, 28 x 30 14 m. Houses 1 and 3 have pitched roofs (ridge
                            along x, 4 m above the eaves), 2 and 4 flat roofs behind a parapet.
                            The panels face the front (+z) on houses 1 and 2, the back (-z) on 3
                            and 4: the district turns 1 and 2 round to face the main street, so
                            every array faces south there.
  supermarkt.glb            Gebaeude: 14 x 8, 6 m, glass front with an entrance gap in the middle
                            (the revolving door stands there) and a sign board above it.
  pizzeria.glb              Gebaeude: 8 x 8, 4 m, a serving hatch and a window at the front, the
                            door on the +x side, a sign board 6.4 x 1.28 m centred 3.2 m up.
  strassen.glb              the streets as they are today, origin at the crossing (470, 0, 240):
                            Rasen, Fahrbahn, Gehsteige, Bordsteine, Markierungen, Zebrastreifen,
                            Tramgleise, Parkplaetze.

Units metres, y up, +z an object's front, origin the middle of the footprint on the ground.
Textures (assets/textures/district/) are light grey detail maps that the material's colour tints,
so a surface keeps its colour where a texture cannot be shown; sign boards and the awning carry
their colours in the texture.
"""
import math
import os

from .gltf import Model
from .mesh import Mesh
from .textures import noise, write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "assets", "models", "district")
TEX = "district/"

GROUND_FLOOR = 3.6  # shops are taller than the flats above
RECESS = 0.16       # how deep windows and doors sit in the wall
PARAPET = 0.9       # a flat roof lies this far below the top of the walls
BAY = 3.0           # one window per bay of about this width


# --- small vector helpers -------------------------------------------------------------------------

def _add(*vs):
    return tuple(sum(v[i] for v in vs) for i in range(3))


def _mul(v, s):
    return (v[0] * s, v[1] * s, v[2] * s)


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _unit(v):
    n = math.sqrt(_dot(v, v))
    return _mul(v, 1 / n)


def face(m, pts, normal, uvs=((0, 0), (1, 0), (1, 1), (0, 1))):
    """A quad facing `normal`, whatever the order its corners were listed in."""
    a, b, c, d = pts
    if _dot(_cross(_sub(b, a), _sub(c, a)), normal) < 0:
        pts, uvs = (a, d, c, b), (uvs[0], uvs[3], uvs[2], uvs[1])
    m.quad(*pts, uv=uvs, normal=_unit(normal))


def slab(m, origin, ax, bx, nx, a, b, c, uv=(1.0, 1.0)):
    """A box in the frame (ax, bx, nx) from origin: a, b, c are (lo, hi) along each axis. The top
    (+nx) face maps the texture in units of uv metres; the sides once."""
    def p(i, j, k):
        return _add(origin, _mul(ax, a[i]), _mul(bx, b[j]), _mul(nx, c[k]))
    top_uv = ((a[0] / uv[0], b[0] / uv[1]), (a[1] / uv[0], b[0] / uv[1]),
              (a[1] / uv[0], b[1] / uv[1]), (a[0] / uv[0], b[1] / uv[1]))
    face(m, (p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)), nx, top_uv)
    face(m, (p(0, 0, 0), p(1, 0, 0), p(1, 1, 0), p(0, 1, 0)), _mul(nx, -1))
    face(m, (p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)), _mul(bx, -1))
    face(m, (p(0, 1, 0), p(1, 1, 0), p(1, 1, 1), p(0, 1, 1)), bx)
    face(m, (p(0, 0, 0), p(0, 1, 0), p(0, 1, 1), p(0, 0, 1)), _mul(ax, -1))
    face(m, (p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)), ax)


# --- textures -------------------------------------------------------------------------------------

def _smooth(x, y, size, cells, seed):
    """Value noise in 0..1 that wraps at `size` pixels, `cells` cells across."""
    fx, fy = x * cells / size, y * cells / size
    i, j = int(fx), int(fy)
    tx, ty = fx - i, fy - j
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)

    def n(a, b):
        return noise(a % cells, b % cells, seed)
    top = n(i, j) * (1 - tx) + n(i + 1, j) * tx
    bottom = n(i, j + 1) * (1 - tx) + n(i + 1, j + 1) * tx
    return top * (1 - ty) + bottom * ty


def _grey(v):
    v = max(0, min(255, int(v)))
    return (v, v, v)


def _tex_putz(x, y):
    return _grey(228 + 22 * (_smooth(x, y, 128, 8, 1) - 0.5) + 16 * (noise(x, y, 2) - 0.5))


def _tex_ziegel(x, y):
    # 1 m square: 16 courses of 8 px, bricks of 32 px, every other course shifted half a brick
    row = y // 8
    shift = 16 if row % 2 else 0
    col = ((x + shift) % 128) // 32
    if y % 8 == 7 or (x + shift) % 32 == 0:
        return _grey(250)
    return _grey(196 + 40 * noise(col, row, 3) + 12 * (noise(x, y, 4) - 0.5))


def _tex_dach(x, y):
    # 0.8 m square: 4 rows of tiles 16 px wide, darker towards each row's lower edge
    row = y // 16
    shift = 8 if row % 2 else 0
    edge = (x + shift) % 16 == 0
    shade = (y % 16) / 15.0
    return _grey((200 if edge else 250 - 55 * shade) - 18 * noise(((x + shift) % 64) // 16, row, 5))


def _tex_kies(x, y):
    return _grey(205 + 50 * noise(x, y, 6) - 20 * _smooth(x, y, 64, 4, 7))


def _tex_asphalt(x, y):
    return _grey(222 + 34 * (noise(x, y, 8) - 0.5) + 20 * (_smooth(x, y, 128, 6, 9) - 0.5))


def _tex_pflaster(x, y):
    # 1 m square of four 0.5 m slabs with grout between them
    if x % 64 in (0, 63) or y % 64 in (0, 63):
        return _grey(165)
    return _grey(232 + 18 * (noise(x // 64, y // 64, 10) - 0.5) + 14 * (noise(x, y, 11) - 0.5))


def _tex_rasen(x, y):
    return _grey(222 + 40 * (noise(x, y, 12) - 0.5) + 30 * (_smooth(x, y, 128, 8, 13) - 0.5))


def _tex_solar(x, y):
    # one panel: a light frame round 6 x 10 dark cells
    if x < 2 or x > 61 or y < 2 or y > 61:
        return _grey(255)
    if (x - 2) % 10 == 0 or (y - 2) % 6 == 0:
        return _grey(200)
    return _grey(135 + 10 * noise(x, y, 14))


def _tex_markise(x, y):
    return (200, 30, 25) if (x // 8) % 2 == 0 else (240, 236, 228)


TEXTURES = {
    "putz.png": (128, _tex_putz),
    "ziegel.png": (128, _tex_ziegel),
    "dachziegel.png": (64, _tex_dach),
    "kies.png": (64, _tex_kies),
    "asphalt.png": (128, _tex_asphalt),
    "pflaster.png": (128, _tex_pflaster),
    "rasen.png": (128, _tex_rasen),
    "solar.png": (64, _tex_solar),
}

# A 5 x 9 pixel font for the shop signs: the top two rows carry the umlaut dots and accents.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    " ": ["00000"] * 7,
}
MARKS = {"Ä": ("A", ["01010", "00000"]), "Ö": ("O", ["01010", "00000"]),
         "Ü": ("U", ["01010", "00000"]), "É": ("E", ["00010", "00100"])}


def _glyph(ch):
    if ch in MARKS:
        base, top = MARKS[ch]
        return top + GLYPHS[base]
    return ["00000", "00000"] + GLYPHS[ch]


def sign_texture(name, text, board):
    """A 256 x 32 sign board: white capitals on the board's colour (sRGB 0..255)."""
    scale, advance = 3, 18
    glyphs = [_glyph(ch) for ch in text]
    width = advance * len(glyphs) - (advance - 5 * scale)
    x0, y0 = (256 - width) // 2, (32 - 9 * scale) // 2

    def pixel(x, y):
        gx, gy = x - x0, y - y0
        if 0 <= gx < width and 0 <= gy < 9 * scale:
            k, cx = divmod(gx, advance)
            if cx < 5 * scale and glyphs[k][gy // scale][cx // scale] == "1":
                return (250, 250, 245)
        if y < 2 or y > 29:
            return tuple(max(0, c - 40) for c in board)
        return board
    write_png(TEX + name, 256, 32, 3, pixel)


# --- facades --------------------------------------------------------------------------------------

class Opening:
    def __init__(self, u0, u1, v0, v1, kind):
        self.u0, self.u1, self.v0, self.v1, self.kind = u0, u1, v0, v1, kind


class Side:
    """One facade of a footprint: u runs along it from its left end seen from outside, v up,
    depth into the wall."""

    def __init__(self, origin, udir, normal, length):
        self.origin, self.udir, self.normal, self.length = origin, udir, normal, length

    def p(self, u, v, depth=0.0):
        o, d, n = self.origin, self.udir, self.normal
        return (o[0] + d[0] * u - n[0] * depth, v, o[2] + d[2] * u - n[2] * depth)

    def box(self, m, u0, u1, v0, v1, d0, d1, uv=None, back=True):
        """A box on the facade; without `back` its face against the wall is left out."""
        a, b = self.p(u0, v0, d0), self.p(u1, v1, d1)
        faces = "xXyYzZ"
        if not back:
            faces = faces.replace({(0, 0, 1): "z", (0, 0, -1): "Z", (1, 0, 0): "x", (-1, 0, 0): "X"}[self.normal], "")
        m.box(tuple(min(a[i], b[i]) for i in range(3)), tuple(max(a[i], b[i]) for i in range(3)), uv, faces)

    def quad(self, m, u0, u1, v0, v1, depth, normal, scale=1.0):
        face(m, (self.p(u0, v0, depth), self.p(u1, v0, depth), self.p(u1, v1, depth), self.p(u0, v1, depth)),
             normal, ((u0 / scale, v0 / scale), (u1 / scale, v0 / scale), (u1 / scale, v1 / scale),
                      (u0 / scale, v1 / scale)))


def sides(w, d):
    """The four facades of a w x d footprint: front (+z), right (+x), back (-z), left (-x)."""
    return {"front": Side((-w / 2, 0, d / 2), (1, 0, 0), (0, 0, 1), w),
            "right": Side((w / 2, 0, d / 2), (0, 0, -1), (1, 0, 0), d),
            "back": Side((w / 2, 0, -d / 2), (-1, 0, 0), (0, 0, -1), w),
            "left": Side((-w / 2, 0, -d / 2), (0, 0, 1), (-1, 0, 0), d)}


def wall_pieces(length, v0, v1, holes):
    """The wall rectangles (u0, u1, v0, v1) of a facade from v0 to v1 around its openings."""
    us = sorted({0.0, float(length)} | {h.u0 for h in holes} | {h.u1 for h in holes})
    for a, b in zip(us, us[1:]):
        if b - a < 1e-6:
            continue
        mid = (a + b) / 2
        v = v0
        for c0, c1 in sorted((h.v0, h.v1) for h in holes if h.u0 < mid < h.u1):
            if c0 > v:
                yield (a, b, v, c0)
            v = max(v, c1)
        if v < v1:
            yield (a, b, v, v1)


class Parts:
    """The meshes of one model by material name."""

    def __init__(self):
        self.meshes = {}

    def __getitem__(self, name):
        return self.meshes.setdefault(name, Mesh())


def facade(parts, side, height, openings, wall="wand", wall_uv=1.0, frame="rahmen", recess=RECESS, curtains=False):
    """A wall from the ground to `height` with its openings: reveals, glass or door leaves,
    frames with a mullion, sills under windows."""
    w = parts[wall]
    for u0, u1, v0, v1 in wall_pieces(side.length, 0.0, height, openings):
        side.quad(w, u0, u1, v0, v1, 0.0, side.normal, wall_uv)
    inward = side.udir
    for o in openings:
        r = recess + (0.02 if o.kind == "eingang" else 0.0)
        face(w, (side.p(o.u0, o.v0), side.p(o.u0, o.v0, r), side.p(o.u0, o.v1, r), side.p(o.u0, o.v1)), inward)
        face(w, (side.p(o.u1, o.v0), side.p(o.u1, o.v0, r), side.p(o.u1, o.v1, r), side.p(o.u1, o.v1)),
             _mul(inward, -1))
        face(w, (side.p(o.u0, o.v1), side.p(o.u1, o.v1), side.p(o.u1, o.v1, r), side.p(o.u0, o.v1, r)), (0, -1, 0))
        if o.v0 > 0:
            face(w, (side.p(o.u0, o.v0), side.p(o.u1, o.v0), side.p(o.u1, o.v0, r), side.p(o.u0, o.v0, r)), (0, 1, 0))
        pane = {"fenster": "glas", "balkontuer": "glas", "schaufenster": "schaufenster",
                "ladentuer": "schaufenster", "tuer": "tuer", "eingang": "dunkel"}[o.kind]
        if curtains and o.kind == "fenster" and noise(int(o.u0 * 10), int(o.v0 * 10), 20) < 0.3:
            pane = "vorhang"  # some flats have their curtains drawn (lighter than glass, darker than plaster)
        side.quad(parts[pane], o.u0, o.u1, o.v0, o.v1, r, side.normal)
        f, t, d0, d1 = parts[frame], 0.07, r - 0.08, r - 0.005
        if o.kind == "eingang":
            continue

        def strip(u0, u1, v0, v1):
            # A frame member as one face in front of the glass: its sides stay within the reveal's
            # shade and are not worth their triangles on a software rasteriser.
            side.quad(f, u0, u1, v0, v1, d0, side.normal)

        strip(o.u0, o.u0 + t, o.v0, o.v1)
        strip(o.u1 - t, o.u1, o.v0, o.v1)
        strip(o.u0 + t, o.u1 - t, o.v1 - t, o.v1)
        if o.v0 > 0 or o.kind != "tuer":
            strip(o.u0 + t, o.u1 - t, o.v0, o.v0 + t)
        width = o.u1 - o.u0
        if o.kind in ("fenster", "balkontuer") and width > 0.9:
            mid = (o.u0 + o.u1) / 2
            strip(mid - t / 2, mid + t / 2, o.v0 + t, o.v1 - t)
        elif o.kind == "schaufenster":
            panes = max(1, round(width / 1.4))
            for k in range(1, panes):
                u = o.u0 + width * k / panes
                strip(u - t / 2, u + t / 2, o.v0 + t, o.v1 - t)
            strip(o.u0 + t, o.u1 - t, o.v1 - 0.5, o.v1 - 0.5 + t)  # transom
        elif o.kind == "tuer":
            side.box(parts["metall"], o.u1 - 0.22, o.u1 - 0.1, 1.0, 1.06, r - 0.1, r)  # handle
        if o.kind == "fenster":
            side.box(parts["sims"], o.u0 - 0.06, o.u1 + 0.06, o.v0 - 0.06, o.v0, -0.07, 0.0, back=False)


def bays(length, bay=BAY):
    """Bay edges along a facade: equal bays of about `bay` metres."""
    n = max(1, int(length // bay))
    return [length * k / n for k in range(n + 1)]


def window_rows(length, storeys, ground, storey_h, first_row=1):
    """One window per bay on every upper storey."""
    edges = bays(length)
    out = []
    for s in range(first_row, storeys + 1):
        floor = ground + (s - 1) * storey_h
        for a, b in zip(edges, edges[1:]):
            c = (a + b) / 2
            out.append(Opening(c - 0.65, c + 0.65, floor + 0.9, floor + 0.9 + min(1.5, storey_h - 1.15), "fenster"))
    return out


def sign_board(side, m, u0, u1, v0, v1, out):
    """A board `out` metres proud of the facade whose face shows its texture once, readable: seen
    from outside, the viewer's right is the facade's -u."""
    a, b = side.p(u0, v0, -out), side.p(u1, v1, 0.0)
    faces = {(0, 0, 1): "xXyYz", (0, 0, -1): "xXyYZ", (1, 0, 0): "xyYzZ", (-1, 0, 0): "XyYzZ"}[side.normal]
    m.box(tuple(min(a[i], b[i]) for i in range(3)), tuple(max(a[i], b[i]) for i in range(3)), None, faces)
    side.quad(m, u0, u1, v0, v1, -out, side.normal)
    m.uvs[-4:] = [(1, 0), (0, 0), (0, 1), (1, 1)] if _dot(_sub(m.positions[-3], m.positions[-4]), side.udir) > 0 \
        else [(1, 0), (1, 1), (0, 1), (0, 0)]


def band(parts, side, v0, v1, out, material="sims"):
    """A horizontal band along the whole facade (cornice, plinth), `out` metres proud of it."""
    side.box(parts[material], -out, side.length + out, v0, v1, -out, 0.0)


# --- houses ---------------------------------------------------------------------------------------

# name: footprint, wall height, roof, wall texture and colour, frame colour, the two shops
HOUSES = {
    "haus-1": dict(w=24, d=26, h=12, roof="satteldach", solar="front", wall="putz.png",
                   color=(0.78, 0.55, 0.26), frame=(0.92, 0.92, 0.9), roof_color=(0.45, 0.13, 0.07),
                   shops=[("BÄCKEREI", (150, 40, 30)), ("BLUMEN", (40, 110, 50))]),
    "haus-2": dict(w=28, d=30, h=16, roof="flach", solar="front", wall="ziegel.png",
                   color=(0.42, 0.13, 0.07), frame=(0.12, 0.12, 0.13), roof_color=(0.3, 0.3, 0.3),
                   shops=[("FRISEUR", (30, 60, 130)), ("KIOSK", (200, 110, 20))]),
    "haus-3": dict(w=24, d=30, h=10, roof="satteldach", solar="back", wall="putz.png",
                   color=(0.5, 0.58, 0.66), frame=(0.95, 0.95, 0.95), roof_color=(0.12, 0.12, 0.14),
                   shops=[("APOTHEKE", (20, 120, 60)), ("CAFÉ", (100, 60, 35))]),
    "haus-4": dict(w=28, d=30, h=14, roof="flach", solar="back", wall="putz.png",
                   color=(0.74, 0.42, 0.33), frame=(0.9, 0.9, 0.88), roof_color=(0.28, 0.28, 0.27),
                   shops=[("BUCHLADEN", (20, 80, 85)), ("OPTIKER", (25, 30, 80))]),
}


def _slug(text):
    return text.lower().replace("ä", "ae").replace("ö", "oe").replace("ü", "ue").replace("é", "e")


def ground_floor_front(length, shops):
    """Two shops either side of the house entrance in the middle bay: shop windows, each shop's
    glass door next to the entrance, and a sign board over each shop's windows."""
    edges = bays(length)
    n = len(edges) - 1
    mid = n // 2
    openings, boards = [], []
    for k, (a, b) in enumerate(zip(edges, edges[1:])):
        c = (a + b) / 2
        if k == mid:
            openings.append(Opening(c - 0.6, c + 0.6, 0.0, 2.4, "tuer"))
        elif k in (mid - 1, mid + 1):
            openings.append(Opening(c - 0.7, c + 0.7, 0.0, 2.7, "ladentuer"))
        else:
            openings.append(Opening(a + 0.35, b - 0.35, 0.5, 2.9, "schaufenster"))
    # each board hangs over its shop's windows, clear of the doors by the entrance
    for (lo, hi), shop in zip(((0, mid - 1), (mid + 2, n)), shops):
        if hi > lo:
            boards.append((edges[lo] + 0.3, edges[hi] - 0.3, shop))
    return openings, boards


def house(name, spec):
    w, d, h = spec["w"], spec["d"], spec["h"]
    top = h - PARAPET if spec["roof"] == "flach" else h
    storeys = max(1, round((top - GROUND_FLOOR) / 3.0))
    storey_h = (top - GROUND_FLOOR) / storeys
    parts, solar = Parts(), Parts()
    faces = sides(w, d)
    for key, side in faces.items():
        openings = window_rows(side.length, storeys, GROUND_FLOOR, storey_h)
        boards = []
        if key == "front":
            ground, boards = ground_floor_front(side.length, spec["shops"])
        else:
            ground = window_rows(side.length, 1, 0.0, GROUND_FLOOR)
            if key == "back":
                ground[len(ground) // 2] = Opening(side.length / 2 - 0.55, side.length / 2 + 0.55, 0.0, 2.3, "tuer")
        if key == "back" and spec["roof"] == "flach":
            openings = balconies(parts, side, openings, storeys, GROUND_FLOOR, storey_h)
        brick = spec["wall"] == "ziegel.png"
        facade(parts, side, h, openings + ground, wall_uv=1.0 if brick else 2.0, curtains=not brick)
        band(parts, side, GROUND_FLOOR, GROUND_FLOOR + 0.2, 0.1)
        band(parts, side, 0.0, 0.35, 0.04, "sockel")
        for u0, u1, (text, _) in boards:
            c = (u0 + u1) / 2
            half = min(2.4, (u1 - u0) / 2)
            sign_board(side, parts["schild " + _slug(text)], c - half, c + half, 3.0, 3.45, 0.12)
        if key == "front":  # the house number's lamp over the entrance
            side.box(parts["metall"], side.length / 2 - 0.7, side.length / 2 + 0.7, 2.55, 2.62, -0.6, 0.0)
    if spec["roof"] == "flach":
        flat_roof(parts, solar, faces, w, d, h, spec["solar"])
    else:
        pitched_roof(parts, solar, w, d, h, spec["solar"])
    return parts, solar


def balconies(parts, side, windows, storeys, ground, storey_h):
    """Every other bay of the upper storeys gets a balcony: a glass door down to the floor, a
    slab 1 m deep and a railing round it. Returns the openings with the doors in place."""
    edges = bays(side.length)
    per_row = len(edges) - 1
    out = []
    for k, o in enumerate(windows):
        bay, storey = k % per_row, k // per_row
        if bay % 2 == 0:
            out.append(o)
            continue
        floor = ground + storey * storey_h
        c = (edges[bay] + edges[bay + 1]) / 2
        out.append(Opening(c - 0.5, c + 0.5, floor + 0.05, floor + 2.25, "balkontuer"))
        u0, u1 = c - 1.2, c + 1.2
        side.box(parts["sims"], u0, u1, floor - 0.15, floor + 0.02, -1.0, 0.0, back=False)
        g = parts["gelaender"]
        side.box(g, u0, u1, floor + 0.02, floor + 1.0, -1.0, -0.96)
        side.box(g, u0, u0 + 0.04, floor + 0.02, floor + 1.0, -0.96, 0.0, back=False)
        side.box(g, u1 - 0.04, u1, floor + 0.02, floor + 1.0, -0.96, 0.0, back=False)
    return out


def flat_roof(parts, solar, faces, w, d, h, sun):
    r = h - PARAPET
    flat_top(parts, faces, w, d, h, PARAPET, t=0.3, overhang=0.05, cap=0.12)
    # the stair house and two vents
    sx, sz = w / 2 - 4.5, -d / 2 + 3.5
    Side((sx - 1.5, 0, sz + 1.5), (1, 0, 0), (0, 0, 1), 3).box(parts["wand"], 0, 3, r, r + 2.6, 0, 3, 2.0)
    parts["sims"].box((sx - 1.6, r + 2.6, sz - 1.6), (sx + 1.6, r + 2.75, sz + 1.6))
    for vx in (-w / 4, 0.0):
        parts["metall"].cylinder((vx, r, -d / 2 + 2.5), 0.3, 1.0, segments=10)
    # the panels: rows tilted 20 degrees towards the sun side, on low racks
    toward = 1 if sun == "front" else -1
    tilt = math.radians(20)
    depth = 1.7
    span = depth * math.cos(tilt)
    up_dir = (0, math.sin(tilt), -math.cos(tilt) * toward)
    normal = (0, math.cos(tilt), math.sin(tilt) * toward)
    z = -d / 2 + 6.0
    while z + span <= d / 2 - 1.5:
        low_z, high_z = (z + span, z) if toward > 0 else (z, z + span)
        slab(solar["paneel"], (0, r + 0.35, low_z), (1, 0, 0), up_dir, normal, (-w / 2 + 1.5, w / 2 - 1.5),
             (0, depth), (0, 0.05), uv=(1.03, depth))
        for x in (-w / 2 + 1.8, 0.0, w / 2 - 1.8):  # the rack's posts under both edges
            for pz, ph in ((low_z, 0.35), (high_z, 0.35 + depth * math.sin(tilt))):
                solar["gestell"].box((x - 0.04, r, pz - 0.04), (x + 0.04, r + ph, pz + 0.04))
        z += 2.8


def pitched_roof(parts, solar, w, d, h, sun):
    rise, over, side_over, thick = 4.0, 0.5, 0.35, 0.18
    run = d / 2 + over
    drop = over * rise / (d / 2)
    slope_len = math.hypot(run, rise + drop)
    x0, x1 = -w / 2 - side_over, w / 2 + side_over
    ridge = (0, h + rise, 0)
    for sgn in (1, -1):
        eave = (0, h - drop, sgn * run)
        up = _unit(_sub(ridge, eave))
        normal = _unit((0, run, sgn * (rise + drop)))
        # tiles on top, the underside seen from the street, the fascia along the eave
        def p(x, s, n=0.0):
            return _add(eave, (x, 0, 0), _mul(up, s), _mul(normal, n))
        face(parts["dach"], (p(x0, 0), p(x1, 0), p(x1, slope_len), p(x0, slope_len)), normal,
             ((x0 / 0.8, 0), (x1 / 0.8, 0), (x1 / 0.8, slope_len / 0.8), (x0 / 0.8, slope_len / 0.8)))
        face(parts["traufe"], (p(x0, 0, -thick), p(x1, 0, -thick), p(x1, slope_len, -thick), p(x0, slope_len, -thick)),
             _mul(normal, -1))
        face(parts["traufe"], (p(x0, 0), p(x1, 0), p(x1, 0, -thick), p(x0, 0, -thick)), _mul(up, -1))
        for x, nx in ((x0, -1), (x1, 1)):
            face(parts["traufe"], (p(x, 0), p(x, slope_len), p(x, slope_len, -thick), p(x, 0, -thick)), (nx, 0, 0))
        # the panels on the slope that faces the sun side, 12 cm over the tiles
        if (sun == "front" and sgn > 0) or (sun == "back" and sgn < 0):
            s0, s1 = over + 0.9, slope_len - 0.7
            rows = int((s1 - s0) // 1.7)
            for k in range(rows):
                a = s0 + k * 1.7
                slab(solar["paneel"], eave, (1, 0, 0), up, normal, (-w / 2 + 1.2, w / 2 - 1.2),
                     (a, a + 1.66), (0.1, 0.15), uv=(1.03, 1.66))
    # the gables, in the wall's material
    for sgn in (1, -1):
        x = sgn * w / 2
        pts = [(x, h, -d / 2), (x, h, d / 2), (x, h + rise, 0)]
        if sgn > 0:
            pts = [pts[1], pts[0], pts[2]]
        parts["wand"].triangle(*pts, uv=((-d / 4, h / 2), (d / 4, h / 2), (0, (h + rise) / 2)))
        # a small round window in each gable
        parts["glas"].cylinder((x + sgn * 0.02, h + 1.4, 0), 0.5, 0.01, segments=12, axis="x")
    # the ridge cap and a chimney
    parts["traufe"].box((x0, h + rise - 0.05, -0.15), (x1, h + rise + 0.12, 0.15))
    cx, cz = -w / 4, -d / 6
    parts["kamin"].box((cx - 0.4, h + rise - 2.0, cz - 0.4), (cx + 0.4, h + rise + 1.0, cz + 0.4))


def house_materials(model, name, spec):
    tint = spec["color"]
    mats = {
        "wand": model.material("Fassade", tint + (1,), texture="district/" + spec["wall"]),
        "glas": model.material("Fensterglas", (0.05, 0.08, 0.11, 1), roughness=0.15, metallic=0.3),
        "vorhang": model.material("Vorhang", (0.16, 0.13, 0.1, 1), roughness=0.6),
        "schaufenster": model.material("Schaufenster", (0.1, 0.12, 0.13, 1), roughness=0.1, metallic=0.2,
                                       emission=(0.05, 0.045, 0.03)),
        "dunkel": model.material("Eingang", (0.03, 0.03, 0.03, 1)),
        "tuer": model.material("Haustuer", (0.25, 0.12, 0.05, 1), roughness=0.6),
        "rahmen": model.material("Fensterrahmen", spec["frame"] + (1,), roughness=0.5),
        "sims": model.material("Sims", (0.62, 0.6, 0.55, 1)),
        "sockel": model.material("Sockel", (0.22, 0.21, 0.2, 1)),
        "metall": model.material("Metall", (0.35, 0.36, 0.38, 1), roughness=0.4, metallic=0.8),
        "dach": model.material("Dach", spec["roof_color"] + (1,),
                               texture="district/" + ("dachziegel.png" if spec["roof"] != "flach" else "kies.png")),
        "traufe": model.material("Traufe", (0.3, 0.28, 0.26, 1)),
        "kamin": model.material("Kamin", (0.35, 0.14, 0.08, 1), texture="district/ziegel.png"),
        "gelaender": model.material("Gelaender", (0.18, 0.19, 0.2, 1), metallic=0.6, roughness=0.5),
    }
    for text, _ in spec.get("shops", []):
        key = "schild " + _slug(text)
        mats[key] = model.material("Schild " + text.title(), (1, 1, 1, 1),
                                   texture="district/schild-" + _slug(text) + ".png")
    return mats


def solar_materials(model):
    return {"paneel": model.material("Solarmodul", (0.15, 0.2, 0.35, 1), texture="district/solar.png",
                                     roughness=0.2, metallic=0.3),
            "gestell": model.material("Gestell", (0.6, 0.62, 0.65, 1), metallic=0.8, roughness=0.4)}


def _node(model, name, mats, parts):
    missing = set(parts.meshes) - set(mats)
    assert not missing, "%s: parts without a material: %s" % (name, sorted(missing))
    model.node(name, [(mats[k], parts.meshes[k]) for k in mats if k in parts.meshes])


# --- supermarket and pizzeria ---------------------------------------------------------------------

def supermarket():
    w, d, h = 14, 8, 6
    parts = Parts()
    faces = sides(w, d)
    # the glass sits only 6 cm deep: in the district the front stands 10 cm before a house's wall
    front = [Opening(0.5, 5.4, 0.3, 2.8, "schaufenster"), Opening(5.5, 8.5, 0.0, 2.8, "eingang"),
             Opening(8.6, 13.5, 0.3, 2.8, "schaufenster")]
    facade(parts, faces["front"], h, front, wall_uv=2.0, recess=0.06)
    for key in ("right", "left"):
        side = faces[key]
        facade(parts, side, h, [Opening(1.0, side.length - 1.0, 3.6, 4.4, "fenster")], wall_uv=2.0)
    facade(parts, faces["back"], h, [Opening(w / 2 - 1.5, w / 2 + 1.5, 0.0, 3.0, "tuer")], wall_uv=2.0)
    for side in faces.values():
        band(parts, side, 0.0, 0.3, 0.04, "sockel")
    # a canopy over the glass; the sign board hangs under its front edge, 1.15 m out, where the
    # revolving door's own sign hangs when the door stands in the entrance
    front = faces["front"]
    front.box(parts["vordach"], -0.1, w + 0.1, 3.8, 4.0, -1.3, 0.0)
    front.box(parts["schild"], w / 2 - 2.1, w / 2 + 2.1, 2.9, 3.8, -1.1, -0.98)
    front.box(parts["schild"], 0.0, w, 5.2, 5.45, -0.04, 0.0)  # the chain's colour band
    flat_top(parts, faces, w, d, h, 0.6)
    return parts


def pizzeria():
    w, d, h = 8, 8, 4
    parts = Parts()
    faces = sides(w, d)
    # front: the window on the left, the serving hatch on the right (above the street counter)
    facade(parts, faces["front"], h, [Opening(1.0, 3.6, 0.7, 2.2, "schaufenster"),
                                      Opening(4.8, 6.4, 1.0, 2.2, "schaufenster")], wall_uv=2.0)
    # the door is on the +x side, in its middle
    facade(parts, faces["right"], h, [Opening(3.4, 4.6, 0.0, 2.1, "tuer"), Opening(6.0, 7.3, 0.9, 2.2, "fenster")],
           wall_uv=2.0)
    facade(parts, faces["back"], h, [Opening(3.35, 4.65, 0.9, 2.2, "fenster")], wall_uv=2.0)
    facade(parts, faces["left"], h, [], wall_uv=2.0)
    for side in faces.values():
        band(parts, side, 0.0, 0.3, 0.04, "sockel")
    front = faces["front"]
    front.box(parts["schild"], 0.8, 7.2, 2.56, 3.84, -0.1, 0.0)
    # a striped awning over the window, sloping out and down
    a, b = front.p(0.9, 2.45, 0.0), front.p(3.7, 2.45, 0.0)
    c, dd = front.p(3.7, 1.95, -0.9), front.p(0.9, 1.95, -0.9)
    face(parts["markise"], (a, b, c, dd), _unit((0, 0.9, 0.5)), ((0, 1), (2.8, 1), (2.8, 0), (0, 0)))
    face(parts["markise"], (a, b, c, dd), _unit((0, -0.9, -0.5)), ((0, 1), (2.8, 1), (2.8, 0), (0, 0)))
    flat_top(parts, faces, w, d, h, 0.5)
    # the pizza oven's chimney
    parts["kamin"].cylinder((-2.5, h - 0.5, -2.5), 0.25, 1.8, segments=10)
    return parts


def flat_top(parts, faces, w, d, h, parapet, t=0.25, overhang=0.04, cap=0.1):
    """A flat roof `parapet` below the walls' top `h`: the parapet's inner faces (walls `t`
    thick), its capping and the roof surface."""
    r = h - parapet
    for side in faces.values():
        inner = Side(side.p(t, 0, t), side.udir, side.normal, side.length - 2 * t)
        inner.quad(parts["wand"], 0, inner.length, r, h, 0.0, _mul(side.normal, -1))
        side.box(parts["sims"], -overhang, side.length + overhang, h, h + cap, -overhang, t + 0.02)
    face(parts["dach"], ((-w / 2 + t, r, -d / 2 + t), (w / 2 - t, r, -d / 2 + t), (w / 2 - t, r, d / 2 - t),
                         (-w / 2 + t, r, d / 2 - t)), (0, 1, 0),
         ((0, 0), ((w - 2 * t) / 2, 0), ((w - 2 * t) / 2, (d - 2 * t) / 2), (0, (d - 2 * t) / 2)))


def shop_materials(model, wall, sign, frame):
    return {
        "wand": model.material("Fassade", wall + (1,), texture="district/putz.png"),
        "glas": model.material("Fensterglas", (0.05, 0.08, 0.11, 1), roughness=0.15, metallic=0.3),
        "schaufenster": model.material("Schaufenster", (0.16, 0.2, 0.22, 1), roughness=0.1, metallic=0.2,
                                       emission=(0.08, 0.07, 0.05)),
        "dunkel": model.material("Eingang", (0.04, 0.04, 0.04, 1)),
        "tuer": model.material("Tuer", (0.3, 0.15, 0.06, 1), roughness=0.6),
        "rahmen": model.material("Rahmen", frame + (1,), roughness=0.5),
        "sims": model.material("Sims", (0.6, 0.58, 0.54, 1)),
        "sockel": model.material("Sockel", (0.2, 0.2, 0.2, 1)),
        "metall": model.material("Metall", (0.35, 0.36, 0.38, 1), metallic=0.8, roughness=0.4),
        "vordach": model.material("Vordach", (0.75, 0.76, 0.78, 1), metallic=0.5, roughness=0.4),
        "schild": model.material("Schildtafel", sign + (1,), roughness=0.5),
        "markise": model.material("Markise", (1, 1, 1, 1), texture="district/markise.png"),
        "dach": model.material("Dach", (0.3, 0.3, 0.3, 1), texture="district/kies.png"),
        "kamin": model.material("Kamin", (0.3, 0.3, 0.32, 1), metallic=0.6, roughness=0.5),
    }


# --- streets --------------------------------------------------------------------------------------
# In the model's frame the crossing is at the origin: world x = 470 + X, z = 240 + Z.

EXTENT_X = (-50.0, 50.0)       # x 420 .. 520
EXTENT_Z = (-57.0, 56.0)       # z 183 .. 296
MAIN = (-4.0, 4.0)             # the main street's lanes along x (z 236 .. 244)
SIDE = (-4.0, 4.0)             # the side street's lanes along z (x 466 .. 474)
RING = (-53.0, -46.0)          # the ring road in the south (z 187 .. 194)
WALK = 3.0                     # the sidewalks' width
KERB_H = 0.12                  # sidewalk height
ROAD_Y, MARK_Y, RAIL_Y = 0.02, 0.03, 0.036
TRAM_Z = 2.2                   # the tram track's centre line, in the westbound lane
GAUGE = 1.435
# zebra crossings: (along, centre, from, to): across the main street at X = -5 and 5, across the
# side street at Z = -6.4, 5.2 and -28
ZEBRAS = [("x", -5.0, MAIN), ("x", 5.0, MAIN), ("z", -6.4, SIDE), ("z", 5.2, SIDE), ("z", -28.0, SIDE)]
ZEBRA_WIDTH = 2.4
# stop lines: (axis, position, lane from, lane to), 0.5 m deep, before each crossing
STOP_LINES = [("x", -7.2, -4.0, 0.0), ("x", 6.7, 0.0, 4.0), ("z", -8.4, 0.0, 4.0), ("z", 6.9, -4.0, 0.0),
              ("z", -30.0, 0.0, 4.0), ("z", -26.5, -4.0, 0.0)]
# car parks on the grass west of the side street: X range, Z range; one row of bays on the west
PARKING = [((-16.5, -7.0), (10.0, 52.0)), ((-16.5, -7.0), (-40.0, -14.0))]
PARKING_BAY = 2.5


def flat(m, x0, x1, z0, z1, y, uv=1.0):
    face(m, ((x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)), (0, 1, 0),
         ((x0 / uv, -z0 / uv), (x1 / uv, -z0 / uv), (x1 / uv, -z1 / uv), (x0 / uv, -z1 / uv)))


def dashes(m, axis, at, a, b, dash=3.0, gap=6.0, width=0.12):
    """A dashed line along `axis` at `at`, from a to b."""
    s = a
    while s < b:
        e = min(s + dash, b)
        if axis == "x":
            flat(m, s, e, at - width / 2, at + width / 2, MARK_Y)
        else:
            flat(m, at - width / 2, at + width / 2, s, e, MARK_Y)
        s += dash + gap


def line(m, axis, at, a, b, width=0.12):
    dashes(m, axis, at, a, b, dash=b - a + 1, gap=0, width=width)


def arrow(m, x, z, dx, dz, length=5.0):
    """A straight-ahead arrow painted in a lane: its tip at (x, z) pointing along (dx, dz)."""
    side = (-dz, dx)
    head, shaft_w, head_w = 1.3, 0.16, 0.65

    def at(a, b):  # a metres back from the tip, b metres to the side
        return (x - dx * a + side[0] * b, MARK_Y, z - dz * a + side[1] * b)
    face(m, (at(head, -shaft_w), at(length, -shaft_w), at(length, shaft_w), at(head, shaft_w)), (0, 1, 0))
    a, b, c = at(0, 0), at(head, -head_w), at(head, head_w)
    if _cross(_sub(b, a), _sub(c, a))[1] < 0:
        b, c = c, b
    m.triangle(a, b, c)


def streets():
    p = Parts()
    (xa, xb), (za, zb) = EXTENT_X, EXTENT_Z
    flat(p["rasen"], xa, xb, za, zb, 0.0, 2.0)
    road = p["asphalt"]
    flat(road, xa, xb, MAIN[0], MAIN[1], ROAD_Y, 4.0)
    flat(road, xa, xb, RING[0], RING[1], ROAD_Y, 4.0)
    flat(road, SIDE[0], SIDE[1], RING[1], MAIN[0], ROAD_Y, 4.0)
    flat(road, SIDE[0], SIDE[1], MAIN[1], zb, ROAD_Y, 4.0)

    # sidewalks, 12 cm high, along both sides of both streets, and their kerbs on the road side
    walk, kerb = p["pflaster"], p["bordstein"]
    k = 0.15
    west, east = SIDE[0] - WALK, SIDE[1] + WALK
    south, north = MAIN[0] - WALK, MAIN[1] + WALK
    slabs = [(xa, SIDE[0], south, MAIN[0]), (SIDE[1], xb, south, MAIN[0]),
             (xa, SIDE[0], MAIN[1], north), (SIDE[1], xb, MAIN[1], north),
             (west, SIDE[0], RING[1], south), (SIDE[1], east, RING[1], south),
             (west, SIDE[0], north, zb), (SIDE[1], east, north, zb)]
    for x0, x1, z0, z1 in slabs:
        walk.box((x0, 0, z0), (x1, KERB_H, z1), faces="xXzZ")
        flat(walk, x0, x1, z0, z1, KERB_H, 1.0)
    kerbs = [("x", MAIN[0], xa, SIDE[0], -1), ("x", MAIN[0], SIDE[1], xb, -1),
             ("x", MAIN[1], xa, SIDE[0], 1), ("x", MAIN[1], SIDE[1], xb, 1),
             ("z", SIDE[0], RING[1], MAIN[0], -1), ("z", SIDE[1], RING[1], MAIN[0], 1),
             ("z", SIDE[0], MAIN[1], zb, -1), ("z", SIDE[1], MAIN[1], zb, 1),
             ("x", RING[0], xa, xb, -1), ("x", RING[1], xa, west, 1), ("x", RING[1], east, xb, 1)]
    for axis, at, a, b, out in kerbs:
        lo, hi = (at, at + k) if out > 0 else (at - k, at)
        if axis == "x":
            kerb.box((a, 0, lo), (b, KERB_H + 0.01, hi))
        else:
            kerb.box((lo, 0, a), (hi, KERB_H + 0.01, b))

    # markings: centre lines dashed, solid near the crossing, stop lines, the ring's edge lines
    mark = p["markierung"]
    dashes(mark, "x", 0.0, xa, -17.0)
    line(mark, "x", 0.0, -17.0, -7.2)
    line(mark, "x", 0.0, 6.7, 17.0)
    dashes(mark, "x", 0.0, 17.0, xb)
    dashes(mark, "z", 0.0, RING[1] + 1.0, -38.0)
    line(mark, "z", 0.0, -38.0, -30.0)
    line(mark, "z", 0.0, -26.0, -18.0)
    dashes(mark, "z", 0.0, -18.0, -8.4)
    line(mark, "z", 0.0, 6.9, 16.0)
    dashes(mark, "z", 0.0, 16.0, zb)
    dashes(mark, "x", (RING[0] + RING[1]) / 2, xa, xb)
    line(mark, "x", RING[0] + 0.3, xa, xb)
    line(mark, "x", RING[1] - 0.3, xa, SIDE[0])
    line(mark, "x", RING[1] - 0.3, SIDE[1], xb)
    for axis, at, a, b in STOP_LINES:
        if axis == "x":
            flat(mark, at, at + 0.5, a, b, MARK_Y)
        else:
            flat(mark, a, b, at, at + 0.5, MARK_Y)

    # straight-ahead arrows in each lane that comes to the crossing
    arrow(mark, -10.0, -2.0, 1, 0)
    arrow(mark, 10.0, 2.0, -1, 0)
    arrow(mark, 2.0, -11.5, 0, 1)
    arrow(mark, -2.0, 10.0, 0, -1)

    # zebra crossings: 0.5 m stripes along the traffic with 0.5 m gaps, across the whole road
    zebra = p["zebra"]
    for along, centre, (a, b) in ZEBRAS:
        s = a + 0.25
        while s + 0.5 <= b - 0.2:
            if along == "x":
                flat(zebra, centre - ZEBRA_WIDTH / 2, centre + ZEBRA_WIDTH / 2, s, s + 0.5, MARK_Y)
            else:
                flat(zebra, s, s + 0.5, centre - ZEBRA_WIDTH / 2, centre + ZEBRA_WIDTH / 2, MARK_Y)
            s += 1.0

    # the tram: one track embedded in the westbound lane, grooved rails in a concrete bed
    bed = p["gleisbett"]
    flat(bed, xa, xb, TRAM_Z - 1.1, TRAM_Z + 1.1, ROAD_Y + 0.004, 2.0)
    for rail in (TRAM_Z - GAUGE / 2, TRAM_Z + GAUGE / 2):
        p["schiene"].box((xa, ROAD_Y, rail - 0.06), (xb, RAIL_Y, rail + 0.06), faces="YzZ")
        flat(p["rille"], xa, xb, rail - 0.02, rail + 0.02, RAIL_Y + 0.001)

    # car parks: asphalt with white bay lines
    for (x0, x1), (z0, z1) in PARKING:
        flat(p["parkplatz"], x0, x1, z0, z1, ROAD_Y, 4.0)
        z = z0 + 0.5
        while z <= z1 - 0.5:
            flat(mark, x0 + 0.3, x0 + 5.0, z - 0.06, z + 0.06, MARK_Y)
            z += PARKING_BAY
        kerb.box((x0 - 0.15, 0, z0), (x0, KERB_H, z1))
    return p


def parking_bays():
    """The bays' centres (world x, z) and the way the cars face: for the scene's parked cars."""
    out = []
    for (x0, x1), (z0, z1) in PARKING:
        z = z0 + 0.5
        while z + PARKING_BAY <= z1 - 0.5:
            out.append((470 + x0 + 2.6, 240 + z + PARKING_BAY / 2))
            z += PARKING_BAY
    return out


def street_materials(model):
    return {
        "rasen": model.material("Rasen", (0.3, 0.56, 0.13, 1), texture="district/rasen.png", roughness=1.0),
        "asphalt": model.material("Asphalt", (0.075, 0.075, 0.08, 1), texture="district/asphalt.png",
                                  roughness=0.9),
        "parkplatz": model.material("Parkplatz", (0.1, 0.1, 0.1, 1), texture="district/asphalt.png", roughness=0.9),
        "pflaster": model.material("Gehsteig", (0.42, 0.41, 0.39, 1), texture="district/pflaster.png"),
        "bordstein": model.material("Bordstein", (0.55, 0.55, 0.55, 1)),
        "markierung": model.material("Markierung", (0.85, 0.85, 0.82, 1), roughness=0.6),
        "zebra": model.material("Zebrastreifen", (0.9, 0.9, 0.88, 1), roughness=0.6),
        "gleisbett": model.material("Gleisbett", (0.24, 0.23, 0.22, 1), texture="district/asphalt.png"),
        "schiene": model.material("Schiene", (0.66, 0.66, 0.68, 1), metallic=0.9, roughness=0.25),
        "rille": model.material("Rille", (0.03, 0.03, 0.03, 1)),
    }


STREET_NODES = [("Rasen", ["rasen"]), ("Fahrbahn", ["asphalt"]), ("Gehsteige", ["pflaster"]),
                ("Bordsteine", ["bordstein"]), ("Markierungen", ["markierung"]), ("Zebrastreifen", ["zebra"]),
                ("Tramgleise", ["gleisbett", "schiene", "rille"]), ("Parkplaetze", ["parkplatz"])]


# --- build ----------------------------------------------------------------------------------------

def build():
    for name, (size, pixel) in TEXTURES.items():
        write_png(TEX + name, size, size, 3, pixel)
    write_png(TEX + "markise.png", 64, 8, 3, _tex_markise)
    for spec in HOUSES.values():
        for text, colour in spec["shops"]:
            sign_texture("schild-" + _slug(text) + ".png", text, colour)

    for name, spec in HOUSES.items():
        model = Model()
        mats = house_materials(model, name, spec)
        smats = solar_materials(model)
        parts, solar = house(name, spec)
        _node(model, "Haus", mats, parts)
        _node(model, "Solardach", smats, solar)
        model.write(os.path.join(OUT, name + ".glb"))

    model = Model()
    _node(model, "Gebaeude", shop_materials(model, (0.78, 0.78, 0.74), (0.03, 0.2, 0.08), (0.3, 0.32, 0.34)),
          supermarket())
    model.write(os.path.join(OUT, "supermarkt.glb"))

    model = Model()
    _node(model, "Gebaeude", shop_materials(model, (0.72, 0.38, 0.16), (0.3, 0.04, 0.03), (0.2, 0.12, 0.06)),
          pizzeria())
    model.write(os.path.join(OUT, "pizzeria.glb"))

    model = Model()
    mats = street_materials(model)
    parts = streets()
    for node, keys in STREET_NODES:
        model.node(node, [(mats[k], parts.meshes[k]) for k in keys if k in parts.meshes])
    model.write(os.path.join(OUT, "strassen.glb"))
