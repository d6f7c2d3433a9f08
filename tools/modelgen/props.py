"""Street furniture, vehicles and people: assets/models/props/*.glb and assets/textures/props/.

Every model stands on its origin (the middle of its footprint on the ground) with its front to +z,
and +x to its right, unless a node says otherwise:
- "Rad" (car wheel), "Fahrradrad", "Lastenrad Vorderrad": origin at the hub, axle along x, so a
  turn about the object's x axis rolls it.
- person.glb limbs ("Arm links" ...): origin at the joint (shoulder or hip), hanging down -y, so a
  turn about x swings them; "Rumpf" and "Kopf" keep the figure's origin (between the feet).
  The figure's left is -x: shoulders at (-/+0.21, 1.42, 0), hips at (-/+0.1, 0.92, 0).
- "Linse", "Linse Pfeil", "Fussgaengerlinse ...": origin at the lens's centre, facing +z. Each has
  two parts, part 0 the dark rim or mask and part 1 the glass, so a renderer's material slot 1 is
  the lamp that a signal head lights.
- "Leuchte" (the lamp's glowing diffuser): origin at its centre; on "Laterne" it sits at y 4.75.
- "Drohne", "Rotor": origin at the body's centre (the rotor's hub), the flight height is the
  object's.
Base colours are linear. Textures are light detail maps (near white) that the colours tint.
"""
import math
import os

from .gltf import Model
from .mesh import Mesh, _norm, _cross, _sub
from .textures import write_png, noise

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "models", "props")


def out(name):
    return os.path.join(OUT, name)


# Shape helpers -----------------------------------------------------------------------------------

def _rotate_vec(v, axis, angle):
    """Rodrigues' rotation of v about the unit axis by angle radians."""
    c, s = math.cos(angle), math.sin(angle)
    k = axis
    kv = _cross(k, v)
    kd = k[0] * v[0] + k[1] * v[1] + k[2] * v[2]
    return tuple(v[j] * c + kv[j] * s + k[j] * kd * (1 - c) for j in range(3))


def rotated(mesh, axis, degrees, pivot=(0, 0, 0)):
    """A copy of the mesh turned about an axis through pivot (positive: counter-clockwise seen
    from the axis's tip)."""
    a = math.radians(degrees)
    ax = _norm(axis)
    out_ = Mesh()
    for p, n, t in zip(mesh.positions, mesh.normals, mesh.uvs):
        q = _rotate_vec(_sub(p, pivot), ax, a)
        out_.vertex((q[0] + pivot[0], q[1] + pivot[1], q[2] + pivot[2]), _rotate_vec(n, ax, a), t)
    out_.indices = list(mesh.indices)
    return out_


def moved(mesh, d):
    return mesh.transformed(translate=d)


def tube(a, b, r, segments=8, r_b=None):
    """A cylinder from point a to point b (frame tubes, poles at an angle)."""
    d = _sub(b, a)
    length = math.sqrt(sum(c * c for c in d))
    dn = _norm(d)
    ref = (1, 0, 0) if abs(dn[0]) < 0.9 else (0, 0, 1)
    u = _norm(_cross(dn, ref))
    w = _cross(u, dn)
    # No caps: a tube's ends meet other parts or are too thin to see, and every triangle costs.
    local = Mesh().cylinder((0, 0, 0), r, length, segments, radius_top=r_b, caps=False)
    m = Mesh()
    for p, n, t in zip(local.positions, local.normals, local.uvs):
        m.vertex(tuple(a[j] + p[0] * u[j] + p[1] * dn[j] + p[2] * w[j] for j in range(3)),
                 tuple(n[0] * u[j] + n[1] * dn[j] + n[2] * w[j] for j in range(3)), t)
    m.indices = list(local.indices)
    return m


def torus_x(centre, radius, tube_r, segments=24, sides=6):
    """A ring about the x axis (a tyre): `radius` to the tube's middle."""
    m = Mesh()
    rows = []
    for i in range(segments + 1):
        a = 2 * math.pi * i / segments
        ca, sa = math.cos(a), math.sin(a)
        row = []
        for k in range(sides + 1):
            b = 2 * math.pi * k / sides
            cb, sb = math.cos(b), math.sin(b)
            # the tube's section lies in the plane of x and the ring's radial direction
            n = (sb, cb * ca, cb * sa)
            p = (centre[0] + tube_r * sb, centre[1] + (radius + tube_r * cb) * ca,
                 centre[2] + (radius + tube_r * cb) * sa)
            row.append(m.vertex(p, n, (i / segments, k / sides)))
        rows.append(row)
    for i in range(segments):
        for k in range(sides):
            a0, a1, b1, b0 = rows[i][k], rows[i][k + 1], rows[i + 1][k + 1], rows[i + 1][k]
            m.indices += [a0, b1, a1, a0, b0, b1]
    _outward(m, centre, axis_x=True)
    return m


def _outward(m, centre, axis_x=False):
    """Turns each triangle whose winding disagrees with its vertex normals."""
    for k in range(0, len(m.indices), 3):
        ia, ib, ic = m.indices[k:k + 3]
        a, b, c = m.positions[ia], m.positions[ib], m.positions[ic]
        f = _cross(_sub(b, a), _sub(c, a))
        n = m.normals[ia]
        if f[0] * n[0] + f[1] * n[1] + f[2] * n[2] < 0:
            m.indices[k + 1], m.indices[k + 2] = ic, ib


def disc_z(centre, radius, segments=16, facing=1):
    """A flat round disc in the plane z = centre.z, facing +z (or -z with facing -1)."""
    m = Mesh()
    n = (0, 0, facing)
    c = m.vertex(centre, n, (0.5, 0.5))
    rim = [m.vertex((centre[0] + radius * math.cos(2 * math.pi * k / segments),
                     centre[1] + radius * math.sin(2 * math.pi * k / segments), centre[2]), n,
                    (0.5 + 0.5 * math.cos(2 * math.pi * k / segments), 0.5 + 0.5 * math.sin(2 * math.pi * k / segments)))
           for k in range(segments + 1)]
    for k in range(segments):
        m.indices += [c, rim[k], rim[k + 1]] if facing > 0 else [c, rim[k + 1], rim[k]]
    return m


def disc_x(centre, radius, segments=16, facing=1):
    """A flat disc in the plane x = centre.x, facing +x (or -x)."""
    return rotated(disc_z((0, 0, 0), radius, segments, facing), (0, 1, 0), 90).transformed(translate=centre)


def flat_z(x0, y0, x1, y1, z, facing=1):
    """A rectangle in the plane z, facing +z (or -z)."""
    if facing > 0:
        return Mesh().quad((x0, y0, z), (x1, y0, z), (x1, y1, z), (x0, y1, z))
    return Mesh().quad((x1, y0, z), (x0, y0, z), (x0, y1, z), (x1, y1, z))


def hood(centre, radius, length, thickness=0.012, segments=10, degrees=200):
    """A visor over a lens: an open shell of a cylinder along +z from centre, its opening at the
    bottom, inside and outside drawn."""
    m = Mesh()
    start = math.radians(90 - degrees / 2)
    for k in range(segments):
        a0 = start + math.radians(degrees) * k / segments
        a1 = start + math.radians(degrees) * (k + 1) / segments
        for r, sign in ((radius + thickness, 1), (radius, -1)):
            p = [(centre[0] + r * math.cos(a), centre[1] + r * math.sin(a)) for a in (a0, a1)]
            z0, z1 = centre[2], centre[2] + length
            quad = ((p[0][0], p[0][1], z1), (p[1][0], p[1][1], z1), (p[1][0], p[1][1], z0), (p[0][0], p[0][1], z0))
            if sign > 0:
                quad = quad[::-1]
            m.quad(*quad)
        ri, ro = radius, radius + thickness
        for z in (centre[2], centre[2] + length):  # the edges between the two skins, both ways
            e = [(centre[0] + r * math.cos(a), centre[1] + r * math.sin(a), z) for r, a in ((ri, a0), (ro, a0), (ro, a1), (ri, a1))]
            m.quad(*e)
            m.quad(*e[::-1])
    return m


def extrude_x(profile, x0, x1):
    """A prism across x from a convex outline [(z, y), ...] counter-clockwise seen from +x."""
    m = Mesh()
    n = len(profile)
    for k in range(n):
        (za, ya), (zb, yb) = profile[k], profile[(k + 1) % n]
        m.quad((x0, ya, za), (x0, yb, zb), (x1, yb, zb), (x1, ya, za))
    for x, facing in ((x1, 1), (x0, -1)):
        ids = [m.vertex((x, y, z), (facing, 0, 0), (z, y)) for z, y in profile]
        for k in range(1, n - 1):
            m.indices += [ids[0], ids[k], ids[k + 1]] if facing > 0 else [ids[0], ids[k + 1], ids[k]]
    cz = sum(z for z, _ in profile) / n
    cy = sum(y for _, y in profile) / n
    _outward_from(m, ((x0 + x1) / 2, cy, cz))
    return m


# Textures ----------------------------------------------------------------------------------------

def write_textures():
    # Wood planks along u: light grain that the bench's colour tints.
    def holz(x, y):
        g = 0.82 + 0.1 * math.sin(x * 0.35 + 3 * math.sin(y * 0.9)) + 0.08 * noise(x // 2, y // 8, 3)
        if y % 32 in (0, 1):
            g *= 0.55
        v = 255 * min(1.0, g)
        return (v, v * 0.96, v * 0.92)

    write_png("props/holz.png", 64, 64, 3, holz)

    # Bark: vertical furrows.
    def rinde(x, y):
        g = 0.7 + 0.2 * math.sin(x * 0.8 + 2 * noise(x // 3, y // 12, 5)) + 0.1 * noise(x, y, 6)
        v = 255 * min(1.0, g)
        return (v, v, v)

    write_png("props/rinde.png", 32, 64, 3, rinde)

    # Leaves: light and dark flecks.
    def laub(x, y):
        g = 0.65 + 0.35 * noise(x // 2, y // 2, 9)
        v = 255 * g
        return (v * 0.95, v, v * 0.9)

    write_png("props/laub.png", 64, 64, 3, laub)


# Materials ---------------------------------------------------------------------------------------

class Palette:
    """The materials one model file uses, made on first use so each file holds only its own."""

    SPECS = {
        "Metall dunkel": dict(color=(0.035, 0.04, 0.045, 1), roughness=0.5),
        "Metall verzinkt": dict(color=(0.32, 0.33, 0.34, 1), roughness=0.45),
        "Metall Anthrazit": dict(color=(0.06, 0.065, 0.07, 1), roughness=0.55),
        "Holz": dict(color=(0.42, 0.24, 0.11, 1), texture="props/holz.png", roughness=0.8),
        "Rinde": dict(color=(0.16, 0.1, 0.06, 1), texture="props/rinde.png", roughness=0.95),
        "Laub": dict(color=(0.07, 0.24, 0.05, 1), texture="props/laub.png", roughness=0.9),
        "Laub hell": dict(color=(0.14, 0.33, 0.06, 1), texture="props/laub.png", roughness=0.9),
        "Laub dunkel": dict(color=(0.04, 0.15, 0.04, 1), texture="props/laub.png", roughness=0.9),
        "Beton": dict(color=(0.38, 0.37, 0.35, 1), roughness=0.95),
        "Erde": dict(color=(0.09, 0.06, 0.04, 1), roughness=1.0),
        "Gummi": dict(color=(0.02, 0.02, 0.02, 1), roughness=0.9),
        "Felge": dict(color=(0.5, 0.51, 0.53, 1), roughness=0.35),
        "Glas Auto": dict(color=(0.05, 0.07, 0.09, 1), roughness=0.15),
        "Scheinwerfer": dict(color=(0.9, 0.9, 0.8, 1), emission=(0.5, 0.5, 0.42), roughness=0.2),
        "Ruecklicht": dict(color=(0.5, 0.02, 0.02, 1), emission=(0.25, 0.0, 0.0), roughness=0.3),
        "Kennzeichen": dict(color=(0.85, 0.85, 0.85, 1), roughness=0.6),
        "Kunststoff schwarz": dict(color=(0.03, 0.03, 0.03, 1), roughness=0.7),
        "Gelb Post": dict(color=(0.85, 0.55, 0.02, 1), roughness=0.6),
        "Display": dict(color=(0.05, 0.12, 0.18, 1), emission=(0.05, 0.2, 0.3), roughness=0.2),
        "Weiss": dict(color=(0.85, 0.85, 0.83, 1), roughness=0.5),
        "Rot Signal": dict(color=(0.6, 0.03, 0.02, 1), roughness=0.5),
        "Gruen Eimer": dict(color=(0.04, 0.16, 0.07, 1), roughness=0.6),
        "Ampelgehaeuse": dict(color=(0.03, 0.03, 0.03, 1), roughness=0.6),
        "Linsenglas": dict(color=(0.12, 0.12, 0.12, 1), roughness=0.1),
        "Lampenglas": dict(color=(0.95, 0.92, 0.8, 1), emission=(1.0, 0.9, 0.7), roughness=0.3),
        "Haut": dict(color=(0.62, 0.4, 0.28, 1), roughness=0.8),
        "Haare": dict(color=(0.06, 0.035, 0.02, 1), roughness=0.9),
        "Schuhe": dict(color=(0.03, 0.025, 0.02, 1), roughness=0.7),
        "Sattel": dict(color=(0.03, 0.03, 0.03, 1), roughness=0.8),
        "Rotor": dict(color=(0.1, 0.1, 0.11, 1), roughness=0.6),
        "Drohne Gehaeuse": dict(color=(0.75, 0.76, 0.78, 1), roughness=0.4),
        "Drohne Licht": dict(color=(0.1, 0.6, 0.2, 1), emission=(0.1, 0.8, 0.2), roughness=0.3),
        "Karton": dict(color=(0.45, 0.28, 0.12, 1), roughness=0.9),
    }

    def __init__(self, model):
        self.model = model
        self.made = {}

    def __getitem__(self, name):
        if name not in self.made:
            spec = self.SPECS.get(name)
            if spec is None:
                raise KeyError(name)
            self.made[name] = self.model.material(name, **spec)
        return self.made[name]

    def color(self, name, color, roughness=0.5):
        if name not in self.made:
            self.made[name] = self.model.material(name, color, roughness=roughness)
        return self.made[name]


# Trees -------------------------------------------------------------------------------------------

def tree(height, crown_r, seed, slim=False):
    """Trunk and crown: a tapered trunk with two branches and a cluster of leaf balls."""
    trunk_h = height * 0.45
    r0 = 0.06 + height * 0.02
    trunk = Mesh().cylinder((0, 0, 0), r0, trunk_h + crown_r * 0.6, 10, radius_top=r0 * 0.55, caps=False)
    for k, ang in enumerate((30, 200)):
        a = math.radians(ang + seed * 17)
        top = (math.sin(a) * crown_r * 0.55, trunk_h + crown_r * 0.9, math.cos(a) * crown_r * 0.55)
        trunk.append(tube((0, trunk_h * 0.85, 0), top, r0 * 0.4, 6, r_b=r0 * 0.2))
    leaves = [Mesh(), Mesh()]
    cy = trunk_h + crown_r * (1.4 if slim else 0.95)
    balls = [(0, 0, 0, 1.0)]
    count = 6
    for k in range(count):
        a = 2 * math.pi * (k + noise(k, seed, 1) * 0.5) / count
        rr = crown_r * (0.45 + 0.2 * noise(k, seed, 2))
        h = crown_r * (0.5 * noise(k, seed, 3) - 0.2)
        balls.append((math.cos(a) * rr, h, math.sin(a) * rr, 0.6 + 0.2 * noise(k, seed, 4)))
    balls.append((0, crown_r * 0.55, 0, 0.65))
    for k, (x, y, z, s) in enumerate(balls):
        sc = (1, 1.7, 1) if slim else (1, 0.85, 1)
        leaves[k % 2].sphere((x * (0.6 if slim else 1), cy + y * sc[1], z * (0.6 if slim else 1)),
                             crown_r * s * (0.7 if slim else 1), rings=5, segments=8, scale=sc)
    return trunk, leaves


def build_trees():
    model = Model()
    p = Palette(model)
    for name, h, cr, seed, slim, mats in (("Baum", 7.0, 2.2, 1, False, ("Laub", "Laub hell")),
                                          ("Baum klein", 4.0, 1.3, 2, False, ("Laub hell", "Laub")),
                                          ("Baum schmal", 8.0, 1.5, 3, True, ("Laub dunkel", "Laub")),
                                          ("Baum breit", 6.5, 2.8, 4, False, ("Laub dunkel", "Laub hell"))):
        trunk, leaves = tree(h, cr, seed, slim)
        model.node(name, [(p["Rinde"], trunk), (p[mats[0]], leaves[0]), (p[mats[1]], leaves[1])])
    # A tree grate: the square of soil and its iron frame round a tree in the pavement.
    grate = Mesh().box((-0.8, 0, -0.8), (0.8, 0.02, 0.8), faces="Y")
    frame = Mesh()
    for x0, z0, x1, z1 in ((-0.85, -0.85, 0.85, -0.8), (-0.85, 0.8, 0.85, 0.85), (-0.85, -0.8, -0.8, 0.8), (0.8, -0.8, 0.85, 0.8)):
        frame.box((x0, 0, z0), (x1, 0.04, z1))
    model.node("Baumscheibe", [(p["Erde"], grate), (p["Metall dunkel"], frame)])
    model.write(out("baum.glb"))


# Street furniture --------------------------------------------------------------------------------

def bench():
    """A park bench 1.8 m long (x), seat 0.45 m high, its back to -z."""
    wood, iron = Mesh(), Mesh()
    for k in range(3):  # seat slats
        z = 0.2 - k * 0.15
        wood.box((-0.9, 0.42, z - 0.06), (0.9, 0.46, z + 0.06), uv_scale=(1.8, 0.5))
    for k in range(2):  # back slats, leaning back 15 degrees
        y = 0.62 + k * 0.17
        slat = Mesh().box((-0.9, y - 0.06, -0.25), (0.9, y + 0.06, -0.21), uv_scale=(1.8, 0.5))
        wood.append(rotated(slat, (1, 0, 0), -15, (0, 0.45, -0.23)))
    for x in (-0.75, 0.75):  # cast-iron side frames
        iron.box((x - 0.03, 0, 0.17), (x + 0.03, 0.42, 0.23))
        iron.box((x - 0.03, 0, -0.23), (x + 0.03, 0.42, -0.17))
        iron.box((x - 0.03, 0.38, -0.26), (x + 0.03, 0.42, 0.28))
        iron.append(rotated(Mesh().box((x - 0.03, 0.42, -0.27), (x + 0.03, 0.92, -0.21)), (1, 0, 0), -15, (0, 0.45, -0.23)))
        iron.box((x - 0.03, 0.6, 0.1), (x + 0.03, 0.64, 0.28))  # armrest
        iron.box((x - 0.03, 0.42, 0.22), (x + 0.03, 0.64, 0.27))
    return wood, iron


def bin_():
    """A litter bin on its post: 0.45 m across, 1 m high, the opening to +z."""
    body = Mesh().cylinder((0, 0.3, 0.05), 0.22, 0.62, 14)
    rim = Mesh().cylinder((0, 0.9, 0.05), 0.235, 0.05, 14)
    post = Mesh().cylinder((0, 0, -0.22), 0.04, 1.05, 8)
    post.box((-0.06, 0.65, -0.2), (0.06, 0.75, -0.15))
    slot = flat_z(-0.12, 0.72, 0.12, 0.84, 0.275)
    return body, rim, post, slot


def bollard():
    """A bollard 0.9 m high with a reflective band."""
    pole = Mesh().cylinder((0, 0, 0), 0.08, 0.7, 12, caps=False)
    pole.cylinder((0, 0.78, 0), 0.08, 0.04, 12, caps=False)
    pole.sphere((0, 0.82, 0), 0.08, rings=4, segments=12, scale=(1, 0.6, 1))
    pole.cylinder((0, 0, 0), 0.11, 0.04, 12)
    band = Mesh().cylinder((0, 0.7, 0), 0.082, 0.08, 12, caps=False)
    return pole, band


def bike_rack():
    """Three hoops for locking bikes, 1 m apart along x, each 0.8 m long (z) and 0.8 m high."""
    m = Mesh()
    for x in (-1.0, 0.0, 1.0):
        r = 0.15
        for z in (-0.4, 0.4):
            m.append(tube((x, 0, z), (x, 0.8 - r, z), 0.025, 8))
        m.append(tube((x, 0.8, -0.4 + r), (x, 0.8, 0.4 - r), 0.025, 8))
        for sgn in (-1, 1):  # the bends
            cz = sgn * (0.4 - r)
            prev = None
            for k in range(5):
                a = math.radians(90 * k / 4)
                pt = (x, 0.8 - r + r * math.sin(a), cz + sgn * r * math.cos(a))
                if prev:
                    m.append(tube(prev, pt, 0.025, 8))
                prev = pt
    return m


def planter():
    """A concrete planter 1.2 m square, 0.6 m high, with soil and a shrub."""
    box = Mesh()
    box.box((-0.6, 0, -0.6), (0.6, 0.6, -0.52)).box((-0.6, 0, 0.52), (0.6, 0.6, 0.6))
    box.box((-0.6, 0, -0.52), (-0.52, 0.6, 0.52)).box((0.52, 0, -0.52), (0.6, 0.6, 0.52))
    soil = Mesh().box((-0.52, 0.4, -0.52), (0.52, 0.55, 0.52), faces="Y")
    green = Mesh()
    for x, z, r in ((0, 0, 0.45), (0.25, 0.2, 0.3), (-0.25, -0.15, 0.32), (-0.2, 0.25, 0.28), (0.22, -0.25, 0.3)):
        green.sphere((x, 0.75 + r * 0.3, z), r, rings=6, segments=9)
    return box, soil, green


def parcel_station():
    """Parcel lockers 3 m wide (x), 0.6 m deep, 2 m high (plus a roof), doors to +z."""
    body = Mesh().box((-1.5, 0.1, -0.3), (1.5, 2.0, 0.28))
    plinth = Mesh().box((-1.45, 0, -0.25), (1.45, 0.1, 0.25))
    roof = Mesh().box((-1.6, 2.0, -0.35), (1.6, 2.1, 0.4))
    doors = Mesh()
    cols = [(-1.45, -0.85), (-0.85, -0.25), (0.45, 1.0), (1.0, 1.45)]
    for x0, x1 in cols:
        y = 0.18
        for h in (0.55, 0.4, 0.4, 0.3, 0.3):
            doors.box((x0 + 0.015, y + 0.015, 0.28), (x1 - 0.015, y + h - 0.015, 0.3))
            y += h
    # The middle column: a screen, a keypad and a parcel slot.
    screen = flat_z(-0.15, 1.3, 0.35, 1.65, 0.301)
    panel = Mesh().box((-0.22, 0.18, 0.28), (0.42, 1.95, 0.29))
    handles = Mesh()
    for x0, x1 in cols:
        y = 0.18
        for h in (0.55, 0.4, 0.4, 0.3, 0.3):
            handles.box((x1 - 0.08, y + h / 2 - 0.04, 0.3), (x1 - 0.05, y + h / 2 + 0.04, 0.32))
            y += h
    handles.box((-0.1, 0.9, 0.29), (0.3, 1.1, 0.31))  # keypad
    sign = flat_z(-1.4, 2.01, 1.4, 2.09, 0.401)
    return body, plinth, roof, doors, screen, panel, handles, sign


def build_furniture():
    model = Model()
    p = Palette(model)
    wood, iron = bench()
    model.node("Bank", [(p["Holz"], wood), (p["Metall dunkel"], iron)])
    model.write(out("bank.glb"))

    model = Model()
    p = Palette(model)
    body, rim, post, slot = bin_()
    model.node("Abfalleimer", [(p["Gruen Eimer"], body), (p["Metall dunkel"], rim.append(post)), (p["Kunststoff schwarz"], slot)])
    model.write(out("abfalleimer.glb"))

    model = Model()
    p = Palette(model)
    pole, band = bollard()
    model.node("Poller", [(p["Metall Anthrazit"], pole), (p["Weiss"], band)])
    model.write(out("poller.glb"))

    model = Model()
    p = Palette(model)
    model.node("Fahrradstaender", [(p["Metall verzinkt"], bike_rack())])
    model.write(out("fahrradstaender.glb"))

    model = Model()
    p = Palette(model)
    box, soil, green = planter()
    model.node("Pflanzkuebel", [(p["Beton"], box), (p["Erde"], soil), (p["Laub hell"], green)])
    model.write(out("pflanzkuebel.glb"))

    model = Model()
    p = Palette(model)
    body, plinth, roof, doors, screen, panel, handles, sign = parcel_station()
    model.node("Paketstation", [(p["Gelb Post"], doors), (p["Metall Anthrazit"], body.append(plinth).append(roof).append(panel)),
                                (p["Display"], screen), (p["Metall verzinkt"], handles), (p["Weiss"], sign)])
    model.write(out("paketstation.glb"))


# Traffic lights and street lamps ----------------------------------------------------------------

LENS_R = 0.1


def planar_uv(m, half):
    """Texture coordinates across the lens face (x, y within +-half), so a lamp's round glow map
    lies centred on the glass."""
    m.uvs = [(0.5 + p[0] / (2 * half), 0.5 + p[1] / (2 * half)) for p in m.positions]
    return m


def lens_round(arrow=False):
    """Rim (part 0) and glass (part 1) of a round lens facing +z, centred on the origin. With
    `arrow` the glass is an arrow pointing to the viewer's right on a dark mask."""
    rim = Mesh().cylinder((0, 0, -0.02), LENS_R + 0.012, 0.03, 16, axis="z")
    if not arrow:
        glass = Mesh().sphere((0, 0, 0.008), LENS_R, rings=6, segments=16, scale=(1, 1, 0.18))
        return rim, planar_uv(glass, LENS_R)
    rim.append(disc_z((0, 0, 0.0115), LENS_R, 16))
    glass = Mesh()
    z = 0.012
    # Facing +z, the viewer's right is -x.
    glass.quad((0.06, -0.018, z), (-0.01, -0.018, z), (-0.01, 0.018, z), (0.06, 0.018, z))
    glass.triangle((-0.01, -0.05, z), (-0.07, 0, z), (-0.01, 0.05, z))
    _outward_from(glass, (0, 0, -1))
    return rim, planar_uv(glass, LENS_R)


def figure_glyph(walking, z):
    """The pedestrian signal's figure, about 0.2 m high, drawn in the plane z facing +z."""
    g = Mesh()

    def bar(a, b, w):
        d = (b[0] - a[0], b[1] - a[1])
        ln = math.hypot(*d)
        nx, ny = -d[1] / ln * w / 2, d[0] / ln * w / 2
        g.quad((a[0] - nx, a[1] - ny, z), (b[0] - nx, b[1] - ny, z), (b[0] + nx, b[1] + ny, z), (a[0] + nx, a[1] + ny, z))

    g.append(disc_z((0, 0.085, z), 0.022, 10))
    if walking:
        bar((0.0, 0.055), (0.01, -0.01), 0.04)
        bar((0.01, -0.01), (-0.04, -0.1), 0.028)
        bar((0.01, -0.01), (0.05, -0.1), 0.028)
        bar((0.0, 0.045), (-0.05, 0.0), 0.02)
        bar((0.0, 0.045), (0.05, 0.005), 0.02)
    else:
        bar((0.0, 0.06), (0.0, -0.01), 0.05)
        bar((-0.012, -0.01), (-0.012, -0.1), 0.022)
        bar((0.012, -0.01), (0.012, -0.1), 0.022)
        bar((-0.03, 0.055), (-0.03, -0.02), 0.016)
        bar((0.03, 0.055), (0.03, -0.02), 0.016)
    _outward_from(g, (0, 0, -1))
    return g


def lens_square(walking):
    """Mask (part 0) and figure (part 1) of a pedestrian lens 0.22 x 0.26 m facing +z."""
    mask = Mesh().box((-0.11, -0.13, -0.02), (0.11, 0.13, 0.01))
    return mask, planar_uv(figure_glyph(walking, 0.0115), 0.13)


def signal_head(lamps, width=0.34, spacing=0.3, depth=0.2):
    """A head's housing with `lamps` lens openings: body, visors and a back plate, centred on
    the origin, lenses at y = (lamps - 1) / 2 * spacing ... downwards, on its front z = depth / 2."""
    height = spacing * lamps + 0.06
    body = Mesh().box((-width / 2, -height / 2, -depth / 2), (width / 2, height / 2, depth / 2))
    visors = Mesh()
    for k in range(lamps):
        y = (lamps - 1) / 2 * spacing - k * spacing
        visors.append(hood((0, y, depth / 2), LENS_R + 0.025, 0.16))
    plate = Mesh().box((-width / 2 - 0.1, -height / 2 - 0.08, -depth / 2 - 0.02), (width / 2 + 0.1, height / 2 + 0.08, -depth / 2))
    border = Mesh()
    w, h, z = width / 2 + 0.1, height / 2 + 0.08, -depth / 2 + 0.001
    for x0, y0, x1, y1 in ((-w, h - 0.04, w, h), (-w, -h, w, -h + 0.04), (-w, -h, -w + 0.04, h), (w - 0.04, -h, w, h)):
        border.append(flat_z(x0, y0, x1, y1, z))
    return body.append(visors), plate, border


def pole(height=3.6):
    """A signal pole: a galvanised tube on a foot with a cap."""
    m = Mesh().cylinder((0, 0, 0), 0.07, height, 12)
    m.cylinder((0, 0, 0), 0.12, 0.25, 12, radius_top=0.08)
    m.cylinder((0, height, 0), 0.075, 0.04, 12)
    return m


def build_signals():
    model = Model()
    p = Palette(model)
    model.node("Mast", [(p["Metall verzinkt"], pole())])
    body, plate, border = signal_head(3)
    model.node("Autoampel", [(p["Ampelgehaeuse"], body.append(plate)), (p["Weiss"], border)])
    body, plate, border = signal_head(1, width=0.3)
    model.node("Pfeilampel", [(p["Ampelgehaeuse"], body.append(plate)), (p["Weiss"], border)])
    # The pedestrians' head: a flat box for two square lenses, no visors and no back plate.
    model.node("Fussgaengerampel", [(p["Ampelgehaeuse"], Mesh().box((-0.16, -0.33, -0.09), (0.16, 0.33, 0.09)))])
    rim, glass = lens_round()
    model.node("Linse", [(p["Ampelgehaeuse"], rim), (p["Linsenglas"], glass)])
    rim, glass = lens_round(arrow=True)
    model.node("Linse Pfeil", [(p["Ampelgehaeuse"], rim), (p["Linsenglas"], glass)])
    mask, fig = lens_square(False)
    model.node("Fussgaengerlinse stehend", [(p["Ampelgehaeuse"], mask), (p["Linsenglas"], fig)])
    mask, fig = lens_square(True)
    model.node("Fussgaengerlinse gehend", [(p["Ampelgehaeuse"], mask), (p["Linsenglas"], fig)])
    # A push-button box for the pedestrians, on the pole at hand height.
    box = Mesh().box((-0.06, -0.1, -0.04), (0.06, 0.1, 0.04))
    btn = disc_z((0, 0.02, 0.0405), 0.025, 12)
    model.node("Taster", [(p["Gelb Post"], box), (p["Kunststoff schwarz"], btn)])
    model.write(out("ampel.glb"))


LAMP_Y = 4.75


def street_lamp():
    """A post-top lantern, 5 m: tapered pole, a ring for the diffuser and a cap above it."""
    m = Mesh().cylinder((0, 0, 0), 0.09, 4.55, 12, radius_top=0.05)
    m.cylinder((0, 0, 0), 0.15, 0.5, 12, radius_top=0.1)
    m.cylinder((0, 4.5, 0), 0.06, 0.07, 12, radius_top=0.16)
    m.cylinder((0, LAMP_Y + 0.17, 0), 0.28, 0.06, 16, radius_top=0.24)
    m.cylinder((0, LAMP_Y + 0.23, 0), 0.24, 0.1, 16, radius_top=0.05)
    for k in range(4):  # the struts round the diffuser
        a = math.pi / 4 + k * math.pi / 2
        m.append(tube((0.24 * math.cos(a), LAMP_Y - 0.18, 0.24 * math.sin(a)),
                      (0.26 * math.cos(a), LAMP_Y + 0.18, 0.26 * math.sin(a)), 0.012, 5))
    glow = Mesh().cylinder((0, -0.18, 0), 0.2, 0.36, 16, radius_top=0.24)
    return m, glow


def build_lamps():
    model = Model()
    p = Palette(model)
    post, glow = street_lamp()
    model.node("Laterne", [(p["Metall Anthrazit"], post)])
    model.node("Leuchte", [(p["Lampenglas"], glow)])
    # The motion sensor: a small dome under the lamp, origin at its mounting point.
    model.node("Bewegungsmelder", [(p["Kunststoff schwarz"], Mesh().sphere((0, 0, 0), 0.07, rings=5, segments=10, scale=(1, 0.7, 1)))])
    model.write(out("laterne.glb"))


# Sensor station ----------------------------------------------------------------------------------

def build_sensor_station():
    model = Model()
    p = Palette(model)
    mast = Mesh().cylinder((0, 0, 0), 0.06, 2.05, 12)
    mast.cylinder((0, 0, 0), 0.14, 0.08, 12)
    box = Mesh().box((-0.25, 1.4, -0.075), (0.25, 1.8, 0.075))
    vents = Mesh()
    for k in range(4):
        vents.box((0.26, 1.45 + k * 0.08, -0.05), (0.27, 1.48 + k * 0.08, 0.05))
    board = Mesh().box((-0.4, 1.89, -0.02), (0.4, 2.05, 0.02))
    model.node("Messstation", [(p["Metall verzinkt"], mast.append(vents)), (p.color("Blau Station", (0.04, 0.14, 0.3, 1)), box),
                               (p.color("Blau Tafel", (0.02, 0.06, 0.14, 1)), board)])
    model.write(out("messstation.glb"))


# Revolving door ----------------------------------------------------------------------------------

def arc_wall(radius, a0, a1, y0, y1, segments=8):
    """A curved upright wall round the y axis from angle a0 to a1 (degrees from +x towards +z),
    both sides drawn (glass)."""
    m = Mesh()
    for k in range(segments):
        b0 = math.radians(a0 + (a1 - a0) * k / segments)
        b1 = math.radians(a0 + (a1 - a0) * (k + 1) / segments)
        p0 = (radius * math.cos(b0), radius * math.sin(b0))
        p1 = (radius * math.cos(b1), radius * math.sin(b1))
        q = ((p0[0], y0, p0[1]), (p1[0], y0, p1[1]), (p1[0], y1, p1[1]), (p0[0], y1, p0[1]))
        m.quad(*q)
        m.quad(*q[::-1])
    return m


def build_revolving_door():
    """A revolving door 3.4 m across: its frame (canopy, floor ring, the glass drum on both sides,
    the middle post) with the openings to -z and +z, and one pair of wings across x."""
    model = Model()
    p = Palette(model)
    glass = model.material("Glas Tuer", (0.55, 0.7, 0.8, 0.3), roughness=0.1, alpha="BLEND", double_sided=True)
    metal = p["Metall Anthrazit"]
    frame = Mesh().cylinder((0, 2.5, 0), 1.72, 0.3, 24)
    frame.cylinder((0, 0, 0), 1.65, 0.02, 24)
    frame.cylinder((0, 0, 0), 0.07, 2.5, 10)
    drum = Mesh()
    for a0, a1 in ((-50, 50), (130, 230)):  # the sides towards +x and -x; the entries stay open
        drum.append(arc_wall(1.58, a0, a1, 0.02, 2.5))
        for a in (a0, a1):
            x, z = 1.6 * math.cos(math.radians(a)), 1.6 * math.sin(math.radians(a))
            frame.cylinder((x, 0, z), 0.04, 2.5, 8)
        for y in (0.02, 2.44):
            frame.append(arc_wall(1.6, a0, a1, y, y + 0.06))
    model.node("Drehtuer Rahmen", [(metal, frame), (glass, drum)])
    panes, rails = Mesh(), Mesh()
    for sgn in (-1, 1):  # two wings from the post outwards, 1.5 m each, 2.4 m high about the middle
        x0, x1 = sorted((sgn * 0.08, sgn * 1.5))
        panes.box((x0, -1.15, -0.01), (x1, 1.15, 0.01))
        rails.box((x0, -1.2, -0.03), (x1, -1.12, 0.03)).box((x0, 1.12, -0.03), (x1, 1.2, 0.03))
        xo = sgn * 1.5
        rails.box((min(xo, xo - sgn * 0.06), -1.2, -0.03), (max(xo, xo - sgn * 0.06), 1.2, 0.03))
        rails.box((x0 if sgn > 0 else x1 - 0.3, -0.05, -0.035), (x0 + 0.3 if sgn > 0 else x1, 0.0, 0.035))  # push bar
    model.node("Drehtuer Fluegel", [(metal, rails), (glass, panes)])
    model.write(out("drehtuer.glb"))


# Vehicles ----------------------------------------------------------------------------------------

CAR_COLOURS = {
    "rot": (0.45, 0.025, 0.02, 1),
    "blau": (0.02, 0.08, 0.35, 1),
    "silber": (0.42, 0.43, 0.45, 1),
    "schwarz": (0.015, 0.015, 0.018, 1),
    "weiss": (0.78, 0.78, 0.76, 1),
}
WHEEL_R = 0.32
WHEEL_X = 0.81
WHEEL_Z = 1.33


def car_wheel():
    """Tyre (part 0), rim (part 1): radius 0.32, 0.2 wide, hub at the origin, axle along x."""
    # Few segments: a wheel is small on screen, and software GL pays for every triangle.
    tyre = Mesh().cylinder((-0.1, 0, 0), WHEEL_R, 0.2, 14, axis="x", caps=False)
    for x, f in ((0.1, 1), (-0.1, -1)):  # the sidewalls, under the rim
        tyre.append(disc_x((x, 0, 0), WHEEL_R, 14, f))
    rim = Mesh()
    for x, f in ((0.101, 1), (-0.101, -1)):
        rim.append(disc_x((x, 0, 0), 0.2, 12, f))
    spokes = Mesh()
    for x, f in ((0.103, 1), (-0.103, -1)):
        for k in range(5):  # dark gaps between the rim's spokes show it turn
            a = 2 * math.pi * k / 5
            c = (x, 0.12 * math.cos(a), 0.12 * math.sin(a))
            spokes.append(disc_x(c, 0.045, 6, f))
        spokes.append(disc_x((x + 0.001 * f, 0, 0), 0.035, 6, f))
    return tyre.append(spokes), rim


def car_body(paint, glass, lights):
    """A compact car 4.3 x 1.8 x 1.5 m: returns {material: Mesh} for the body without wheels."""
    parts = {k: Mesh() for k in ("paint", "glass", "black", "head", "tail", "plate", "arch")}
    half = 0.9
    # The lower body, seen from +x: nose at +z.
    lower = [(-2.15, 0.3), (2.15, 0.3), (2.17, 0.6), (2.05, 0.8), (0.95, 0.95), (-1.7, 1.0), (-2.1, 0.88), (-2.17, 0.6)]
    parts["paint"].append(extrude_x(lower, -half, half))
    # The cabin: windscreen, roof, rear window; glass sides with the roof in paint.
    cab = [(0.9, 0.95), (-1.6, 0.99), (-1.35, 1.45), (0.05, 1.48)]
    cw = 0.78
    for k in range(len(cab)):
        (za, ya), (zb, yb) = cab[k], cab[(k + 1) % len(cab)]
        if k == 0:
            continue  # bottom edge sits on the body
        q = Mesh().quad((-cw, ya, za), (-cw, yb, zb), (cw, yb, zb), (cw, ya, za))
        _outward_from(q, (0, 1.1, -0.4))
        parts["paint" if k == 2 else "glass"].append(q)
    for x, f in ((cw, 1), (-cw, -1)):
        side = Mesh()
        ids = [side.vertex((x, y, z), (f, 0, 0), (z, y)) for z, y in cab]
        side.indices += [ids[0], ids[1], ids[2], ids[0], ids[2], ids[3]]
        _outward(side, (0, 0, 0))
        parts["glass"].append(side)
        # pillars between the windows, in paint, just outside the glass
        for z0, z1, ya, yb in ((-0.35, -0.25, 0.97, 1.47), (0.02, 0.12, 0.96, 1.47)):
            parts["paint"].box((x - 0.005 if f > 0 else x - 0.008, ya, z0), (x + 0.008 if f > 0 else x + 0.005, yb, z1))
        parts["black"].box((x - 0.01, 0.55, -1.9) if f > 0 else (x - 0.02, 0.55, -1.9),
                           (x + 0.02, 0.57, 1.9) if f > 0 else (x + 0.01, 0.57, 1.9))
    # Wheel arches: dark half discs on the body's sides round each wheel.
    for z in (-WHEEL_Z, WHEEL_Z):
        for x, f in ((half + 0.004, 1), (-half - 0.004, -1)):
            arch = Mesh()
            seg = 12
            c = arch.vertex((x, WHEEL_R, z), (f, 0, 0), (0.5, 0.5))
            rim = [arch.vertex((x, WHEEL_R + 0.4 * math.sin(math.pi * k / seg), z + 0.4 * math.cos(math.pi * k / seg)), (f, 0, 0), (0, 0))
                   for k in range(seg + 1)]
            for k in range(seg):
                arch.indices += [c, rim[k], rim[k + 1]]
            _outward(arch, (0, 0, 0))
            # below the body's bottom nothing is drawn, so only the arch above y 0.3 shows
            parts["arch"].append(arch)
    # Bumpers, lights, plates, mirrors.
    parts["black"].box((-0.92, 0.3, 2.1), (0.92, 0.48, 2.22)).box((-0.92, 0.3, -2.22), (0.92, 0.48, -2.1))
    for x in (-0.62, 0.62):
        parts["head"].box((x - 0.2, 0.62, 2.08), (x + 0.2, 0.74, 2.15))
        parts["tail"].box((x - 0.18, 0.7, -2.16), (x + 0.18, 0.82, -2.1))
    parts["plate"].box((-0.26, 0.36, 2.22), (0.26, 0.47, 2.23)).box((-0.26, 0.5, -2.2), (0.26, 0.61, -2.19))
    for x, f in ((half, 1), (-half, -1)):
        parts["paint"].box((x - (0.02 if f > 0 else 0.14), 1.0, 0.6), (x + (0.14 if f > 0 else 0.02), 1.1, 0.75))
    return [(paint, parts["paint"]), (glass, parts["glass"]), (lights["black"], parts["black"]),
            (lights["black"], parts["arch"]), (lights["head"], parts["head"]), (lights["tail"], parts["tail"]),
            (lights["plate"], parts["plate"])]


def _outward_from(m, inside):
    """Turns triangles so that they face away from a point inside, and sets their normals so."""
    for k in range(0, len(m.indices), 3):
        ia, ib, ic = m.indices[k:k + 3]
        a, b, c = m.positions[ia], m.positions[ib], m.positions[ic]
        f = _cross(_sub(b, a), _sub(c, a))
        if sum(f[j] * (a[j] - inside[j]) for j in range(3)) < 0:
            m.indices[k + 1], m.indices[k + 2] = ic, ib
            f = (-f[0], -f[1], -f[2])
        n = _norm(f)
        for i in (ia, ib, ic):
            m.normals[i] = n


def _merge(parts):
    """Joins parts of the same material so each material is one primitive."""
    merged = {}
    order = []
    for mat, mesh in parts:
        if mat.index not in merged:
            merged[mat.index] = (mat, Mesh())
            order.append(mat.index)
        merged[mat.index][1].append(mesh)
    return [merged[i] for i in order]


def build_cars():
    model = Model()
    p = Palette(model)
    lights = {"black": p["Kunststoff schwarz"], "head": p["Scheinwerfer"], "tail": p["Ruecklicht"], "plate": p["Kennzeichen"]}
    tyre, rim = car_wheel()
    wheels_t, wheels_r = Mesh(), Mesh()
    for x in (-WHEEL_X, WHEEL_X):
        for z in (-WHEEL_Z, WHEEL_Z):
            wheels_t.append(moved(tyre, (x, WHEEL_R, z)))
            wheels_r.append(moved(rim, (x, WHEEL_R, z)))
    for colour, rgba in CAR_COLOURS.items():
        paint = p.color("Lack " + colour, rgba, roughness=0.35)
        body = car_body(paint, p["Glas Auto"], lights)
        model.node("Karosserie " + colour, _merge(body))
        model.node("Auto " + colour, _merge(body + [(p["Gummi"], wheels_t), (p["Felge"], wheels_r)]))
    model.node("Rad", [(p["Gummi"], tyre), (p["Felge"], rim)])
    model.write(out("auto.glb"))


def bike_wheel(radius=0.34, spokes=8):
    """Tyre and spokes of a bicycle wheel, hub at the origin, axle along x."""
    tyre = torus_x((0, 0, 0), radius - 0.02, 0.02, 16, 4)
    metal = Mesh()
    rim = torus_x((0, 0, 0), radius - 0.045, 0.008, 16, 3)
    metal.append(rim)
    metal.cylinder((-0.05, 0, 0), 0.02, 0.1, 8, axis="x")
    for k in range(spokes):
        a = 2 * math.pi * k / spokes
        side = 0.04 if k % 2 else -0.04
        metal.append(tube((side, 0, 0), (0, (radius - 0.05) * math.cos(a), (radius - 0.05) * math.sin(a)), 0.003, 3))
    return tyre, metal


def bicycle_frame(r=0.34):
    """A city bike 1.75 m long, front +z; wheel hubs at (0, r, -/+0.53)."""
    rear, front = (0, r, -0.53), (0, r, 0.53)
    bb = (0, 0.3, -0.02)
    seat = (0, 0.82, -0.2)
    head_top, head_low = (0, 0.9, 0.38), (0, 0.72, 0.42)
    frame = Mesh()
    for a, b in ((bb, seat), (seat, head_top), (bb, head_low), (head_low, head_top)):
        frame.append(tube(a, b, 0.02, 8))
    for x in (-0.05, 0.05):
        frame.append(tube(bb, (x, r, -0.53), 0.012, 6))
        frame.append(tube(seat, (x, r, -0.53), 0.012, 6))
        frame.append(tube(head_low, (x, r, 0.53), 0.014, 6))
    frame.append(tube(head_top, (0, 1.02, 0.33), 0.016, 6))
    bar = tube((-0.3, 1.02, 0.3), (0.3, 1.02, 0.3), 0.013, 6)
    frame.append(tube(seat, (0, 0.95, -0.24), 0.013, 6))
    fender = Mesh()
    for hub in (rear, front):  # mudguards over the back half of each wheel's top
        prev = None
        for k in range(9):
            a = math.radians(30 + 120 * k / 8)
            pt = (0, hub[1] + (r + 0.03) * math.sin(a), hub[2] + (r + 0.03) * math.cos(a))
            if prev:  # a curved strip, seen from above and from below
                outer = [(-0.03, prev[1], prev[2]), (0.03, prev[1], prev[2]), (0.03, pt[1], pt[2]), (-0.03, pt[1], pt[2])]
                fender.quad(outer[0], outer[1], outer[2], outer[3])
                fender.quad(outer[3], outer[2], outer[1], outer[0])
            prev = pt
    saddle = Mesh().box((-0.08, 0.95, -0.34), (0.08, 1.0, -0.12))
    saddle.append(tube((-0.3, 1.02, 0.3), (-0.2, 1.02, 0.3), 0.02, 6)).append(tube((0.2, 1.02, 0.3), (0.3, 1.02, 0.3), 0.02, 6))
    crank = Mesh().cylinder((-0.07, 0.3, -0.02), 0.09, 0.02, 12, axis="x")
    crank.append(tube((-0.09, 0.3, -0.02), (-0.09, 0.14, 0.0), 0.012, 5)).append(tube((0.09, 0.3, -0.02), (0.09, 0.46, -0.04), 0.012, 5))
    crank.box((-0.16, 0.13, -0.04), (-0.09, 0.15, 0.04)).box((0.09, 0.45, -0.08), (0.16, 0.47, 0.0))
    lamp = Mesh().cylinder((0, 0.85, 0.46), 0.035, 0.06, 8, axis="z")
    return frame.append(bar), fender, saddle.append(crank), lamp


def cargo_frame():
    """A long-john cargo bike 2.5 m long: small front wheel at z 0.95, box between it and the
    rider, rear wheel at z -0.85."""
    rf, rr = 0.25, 0.34
    front, rear = (0, rf, 0.95), (0, rr, -0.85)
    bb = (0, 0.3, -0.35)
    seat = (0, 0.85, -0.52)
    head_top, head_low = (0, 0.95, 0.0), (0, 0.55, 0.05)
    frame = Mesh()
    for a, b in ((bb, seat), (seat, head_top), (bb, head_low), (head_low, head_top)):
        frame.append(tube(a, b, 0.024, 8))
    for x in (-0.05, 0.05):
        frame.append(tube(bb, (x, rr, -0.85), 0.013, 6)).append(tube(seat, (x, rr, -0.85), 0.013, 6))
    frame.append(tube(head_low, (0, 0.22, 0.2), 0.03, 8)).append(tube((0, 0.22, 0.2), (0, 0.22, 0.95), 0.03, 8))
    for x in (-0.05, 0.05):
        frame.append(tube((0, 0.22, 0.8), (x, rf, 0.95), 0.012, 6))
    frame.append(tube(head_top, (0, 1.05, -0.05), 0.016, 6))
    frame.append(tube((-0.3, 1.05, -0.08), (0.3, 1.05, -0.08), 0.013, 6))
    frame.append(tube(seat, (0, 0.95, -0.56), 0.014, 6))
    box = Mesh()  # the open load box (walls, floor)
    x0, x1, z0, z1, y0, y1 = -0.32, 0.32, 0.12, 0.78, 0.26, 0.62
    t = 0.02
    box.box((x0, y0, z0), (x1, y0 + t, z1))
    box.box((x0, y0, z0), (x1, y1, z0 + t)).box((x0, y0, z1 - t), (x1, y1, z1))
    box.box((x0, y0, z0), (x0 + t, y1, z1)).box((x1 - t, y0, z0), (x1, y1, z1))
    saddle = Mesh().box((-0.08, 0.95, -0.66), (0.08, 1.0, -0.44))
    saddle.append(tube((-0.3, 1.05, -0.08), (-0.2, 1.05, -0.08), 0.02, 6)).append(tube((0.2, 1.05, -0.08), (0.3, 1.05, -0.08), 0.02, 6))
    return frame, box, saddle


def build_bikes():
    model = Model()
    p = Palette(model)
    paint = p.color("Rahmen rot", (0.5, 0.04, 0.03, 1), roughness=0.4)
    frame, fender, saddle, lamp = bicycle_frame()
    tyre, metal = bike_wheel()
    wt, wm = Mesh(), Mesh()
    for z in (-0.53, 0.53):
        wt.append(moved(tyre, (0, 0.34, z)))
        wm.append(moved(metal, (0, 0.34, z)))
    frame_parts = [(paint, frame), (p["Metall verzinkt"], fender), (p["Sattel"], saddle), (p["Scheinwerfer"], lamp)]
    model.node("Fahrrad", _merge(frame_parts + [(p["Gummi"], wt), (p["Metall verzinkt"], wm)]))
    model.node("Fahrrad Rahmen", frame_parts)
    model.node("Fahrradrad", [(p["Gummi"], tyre), (p["Metall verzinkt"], metal)])
    model.write(out("fahrrad.glb"))

    model = Model()
    p = Palette(model)
    # The frame's paint is the first material, so a component that paints slot 0 paints the frame.
    paint = p.color("Rahmen", (0.6, 0.6, 0.6, 1), roughness=0.4)
    frame, box, saddle = cargo_frame()
    tyre_r, metal_r = bike_wheel()
    tyre_f, metal_f = bike_wheel(0.25, 10)
    rear_t, rear_m = moved(tyre_r, (0, 0.34, -0.85)), moved(metal_r, (0, 0.34, -0.85))
    front_t, front_m = moved(tyre_f, (0, 0.25, 0.95)), moved(metal_f, (0, 0.25, 0.95))
    wood = p["Holz"]
    model.node("Lastenrad", _merge([(paint, frame), (wood, box), (p["Sattel"], saddle), (p["Gummi"], rear_t), (p["Metall verzinkt"], rear_m),
                                    (p["Gummi"], front_t), (p["Metall verzinkt"], front_m)]))
    model.node("Lastenrad ohne Vorderrad", _merge([(paint, frame), (wood, box), (p["Sattel"], saddle), (p["Gummi"], rear_t), (p["Metall verzinkt"], rear_m)]))
    model.node("Lastenrad Vorderrad", [(p["Gummi"], tyre_f), (p["Metall verzinkt"], metal_f)])
    parcels = Mesh()
    for x0, z0, w, d, h in ((-0.28, 0.16, 0.3, 0.28, 0.22), (0.04, 0.18, 0.24, 0.3, 0.18), (-0.22, 0.46, 0.4, 0.28, 0.26)):
        parcels.box((x0, 0.28, z0), (x0 + w, 0.28 + h, z0 + d))
    model.node("Pakete", [(p["Karton"], parcels)])
    model.write(out("lastenrad.glb"))


# Drone -------------------------------------------------------------------------------------------

def rotor():
    """Two blades across a hub, 0.36 m, in the plane y 0 about the origin."""
    m = Mesh().cylinder((0, -0.01, 0), 0.02, 0.025, 8)
    for yaw in (0, 90):
        m.append(Mesh().box((-0.18, 0, -0.018), (0.18, 0.008, 0.018)).transformed(yaw_degrees=yaw + 20))
    return m


def build_drone():
    model = Model()
    p = Palette(model)
    shell = Mesh().sphere((0, 0, 0), 0.2, rings=6, segments=12, scale=(1, 0.45, 1.2))
    shell.box((-0.12, -0.12, -0.15), (0.12, -0.05, 0.15))
    arms, motors, rotors, lights = Mesh(), Mesh(), Mesh(), Mesh()
    for k in range(4):
        a = math.radians(45 + 90 * k)
        tip = (0.42 * math.sin(a), 0.02, 0.42 * math.cos(a))
        arms.append(tube((0, 0.0, 0), tip, 0.018, 6))
        motors.cylinder((tip[0], -0.03, tip[2]), 0.035, 0.08, 10)
        rotors.append(moved(rotor(), (tip[0], 0.065, tip[2])))
        lights.sphere((tip[0], -0.04, tip[2]), 0.015, rings=3, segments=6)
    legs = Mesh()
    for x in (-0.12, 0.12):
        legs.append(tube((x, -0.08, 0), (x * 1.4, -0.22, 0), 0.01, 5))
        legs.append(tube((x * 1.4, -0.22, -0.15), (x * 1.4, -0.22, 0.15), 0.01, 5))
    model.node("Drohne", [(p["Drohne Gehaeuse"], shell), (p["Metall dunkel"], arms.append(motors).append(legs)),
                          (p["Rotor"], rotors), (p["Drohne Licht"], lights)])
    model.node("Drohne Rumpf", [(p["Drohne Gehaeuse"], shell), (p["Metall dunkel"], arms.append(motors).append(legs)), (p["Drohne Licht"], lights)])
    model.node("Rotor", [(p["Rotor"], rotor())])
    model.write(out("drohne.glb"))


# People ------------------------------------------------------------------------------------------

SHOULDER = (0.21, 1.42, 0.0)
HIP = (0.1, 0.92, 0.0)
SHIRTS = {"": (0.12, 0.22, 0.13, 1), "blau": (0.04, 0.1, 0.4, 1), "rot": (0.5, 0.05, 0.05, 1),
          "gelb": (0.7, 0.5, 0.05, 1), "weiss": (0.75, 0.75, 0.72, 1)}
TROUSERS = {"": (0.05, 0.07, 0.16, 1), "grau": (0.15, 0.15, 0.16, 1), "beige": (0.42, 0.34, 0.2, 1)}


def torso():
    """The torso with its shoulders, and the hips below it, in figure space."""
    shirt = Mesh().cylinder((0, 0.95, 0), 1.0, 0.5, 12, radius_top=1.15, caps=False).transformed(scale=(0.17, 1, 0.1))
    shirt = moved(shirt, (0, 0, 0))
    shirt.sphere((0, 1.45, 0), 1.0, rings=5, segments=12, scale=(0.205, 0.07, 0.12))
    hips = Mesh().cylinder((0, 0.86, 0), 1.0, 0.1, 12, radius_top=1.0).transformed(scale=(0.17, 1, 0.1))
    hips.sphere((0, 0.86, 0), 1.0, rings=4, segments=12, scale=(0.17, 0.04, 0.1))
    return shirt, hips


def head():
    """Neck, head and hair, in figure space."""
    skin = Mesh().cylinder((0, 1.44, 0), 0.045, 0.1, 8)
    skin.sphere((0, 1.63, 0.005), 0.105, rings=6, segments=10, scale=(0.9, 1.08, 1))
    skin.sphere((0, 1.62, 0.1), 0.02, rings=3, segments=6)  # nose
    hair = Mesh().sphere((0, 1.66, -0.012), 0.105, rings=5, segments=10, scale=(0.95, 0.92, 1.02))
    for x in (-0.035, 0.035):  # the eyes show which way the figure looks
        hair.sphere((x, 1.645, 0.097), 0.012, rings=3, segments=6)
    return skin, hair


def arm():
    """Sleeve and arm from the shoulder (origin) down to the hand, slightly forward at the wrist."""
    sleeve = Mesh().cylinder((0, -0.25, 0), 0.052, 0.25, 8, radius_top=0.058)
    skin = tube((0, -0.24, 0), (0, -0.53, 0.03), 0.04, 8, r_b=0.034)
    skin.sphere((0, -0.575, 0.033), 0.045, rings=4, segments=8, scale=(0.7, 1.2, 1))
    return sleeve, skin


def leg():
    """Trouser leg and shoe from the hip (origin) down to the ground at -0.92."""
    trouser = Mesh().cylinder((0, -0.84, 0), 0.05, 0.84, 8, radius_top=0.075)
    shoe = Mesh().box((-0.045, -0.92, -0.06), (0.045, -0.84, 0.16))
    return trouser, shoe


def build_people():
    model = Model()
    p = Palette(model)
    shirt, hips = torso()
    skin, hair = head()
    sleeve, arm_skin = arm()
    trouser, shoe = leg()
    model.node("Kopf", [(p["Haut"], skin), (p["Haare"], hair)])
    for colour, rgba in SHIRTS.items():
        suffix = (" " + colour) if colour else ""
        mat = p.color("Hemd" + suffix, rgba, roughness=0.85)
        # The shirt hangs over the hips, so any trousers go with any shirt.
        model.node("Rumpf" + suffix, [(mat, shirt.transformed().append(hips))])
        # Limbs sit at their joints in the file, so the whole file shows an assembled figure; a
        # scene naming one node gets it in its own frame, origin at the joint.
        model.node("Arm links" + suffix, [(mat, sleeve), (p["Haut"], arm_skin)], translation=(-SHOULDER[0], SHOULDER[1], 0))
        model.node("Arm rechts" + suffix, [(mat, sleeve), (p["Haut"], arm_skin)], translation=SHOULDER)
    for colour, rgba in TROUSERS.items():
        suffix = (" " + colour) if colour else ""
        mat = p.color("Hose" + suffix, rgba, roughness=0.9)
        model.node("Bein links" + suffix, [(mat, trouser), (p["Schuhe"], shoe)], translation=(-HIP[0], HIP[1], 0))
        model.node("Bein rechts" + suffix, [(mat, trouser), (p["Schuhe"], shoe)], translation=HIP)
    model.write(out("person.glb"))


def build():
    write_textures()
    build_trees()
    build_furniture()
    build_signals()
    build_lamps()
    build_sensor_station()
    build_revolving_door()
    build_cars()
    build_bikes()
    build_drone()
    build_people()
