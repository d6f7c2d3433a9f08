"""Triangle meshes for the generator: positions, normals and texture coordinates per vertex, and
triangles wound counter-clockwise seen from outside (the side the normals face).

Units are metres, y up; a model's origin is where its object stands (usually the middle of its
footprint on the ground). Every builder returns the mesh so calls chain:

    m = Mesh().box((-1, 0, -1), (1, 2, 1)).cylinder((3, 0, 0), 0.2, 4)
"""
import math


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _norm(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / n, v[1] / n, v[2] / n) if n > 0 else (0.0, 1.0, 0.0)


class Mesh:
    def __init__(self):
        self.positions = []  # (x, y, z)
        self.normals = []    # unit (x, y, z)
        self.uvs = []        # (u, v), v from the bottom
        self.indices = []    # three per triangle

    def empty(self):
        return not self.indices

    def vertex(self, p, n, uv):
        self.positions.append(tuple(float(c) for c in p))
        self.normals.append(tuple(float(c) for c in n))
        self.uvs.append((float(uv[0]), float(uv[1])))
        return len(self.positions) - 1

    def quad(self, a, b, c, d, uv=((0, 0), (1, 0), (1, 1), (0, 1)), normal=None):
        """A flat quad a b c d, counter-clockwise seen from the side it faces."""
        n = normal or _norm(_cross(_sub(b, a), _sub(c, a)))
        i = [self.vertex(p, n, t) for p, t in zip((a, b, c, d), uv)]
        self.indices += [i[0], i[1], i[2], i[0], i[2], i[3]]
        return self

    def triangle(self, a, b, c, uv=((0, 0), (1, 0), (0.5, 1))):
        n = _norm(_cross(_sub(b, a), _sub(c, a)))
        i = [self.vertex(p, n, t) for p, t in zip((a, b, c), uv)]
        self.indices += i
        return self

    def box(self, lo, hi, uv_scale=None, faces="xXyYzZ"):
        """An axis-aligned box from corner `lo` to `hi`. `uv_scale` (metres per texture repeat) maps
        textures in world size; without it every face spans the texture once. `faces` picks the
        sides: x -x side, X +x side, y bottom, Y top, z -z side, Z +z side."""
        x0, y0, z0 = lo
        x1, y1, z1 = hi

        def uv(w, h):
            if uv_scale is None:
                return ((0, 0), (1, 0), (1, 1), (0, 1))
            su, sv = (uv_scale, uv_scale) if not isinstance(uv_scale, tuple) else uv_scale
            return ((0, 0), (w / su, 0), (w / su, h / sv), (0, h / sv))

        dx, dy, dz = x1 - x0, y1 - y0, z1 - z0
        if "Z" in faces:
            self.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), uv(dx, dy), (0, 0, 1))
        if "z" in faces:
            self.quad((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0), uv(dx, dy), (0, 0, -1))
        if "X" in faces:
            self.quad((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1), uv(dz, dy), (1, 0, 0))
        if "x" in faces:
            self.quad((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0), uv(dz, dy), (-1, 0, 0))
        if "Y" in faces:
            self.quad((x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0), uv(dx, dz), (0, 1, 0))
        if "y" in faces:
            self.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), uv(dx, dz), (0, -1, 0))
        return self

    def cylinder(self, base, radius, height, segments=12, caps=True, radius_top=None, axis="y"):
        """A cylinder (or a cone frustum with `radius_top`) standing on `base`, smooth sides. `axis`
        "x" or "z" lays it along that axis instead (wheels, rails), `base` then one end's centre."""
        rt = radius if radius_top is None else radius_top

        def place(r, a, h):
            c, s = math.cos(a) * r, math.sin(a) * r
            if axis == "y":
                return (base[0] + c, base[1] + h, base[2] + s)
            if axis == "x":
                return (base[0] + h, base[1] + c, base[2] + s)
            return (base[0] + c, base[1] + s, base[2] + h)

        def direction(a, up):
            c, s = math.cos(a), math.sin(a)
            if axis == "y":
                return _norm((c, up, s))
            if axis == "x":
                return _norm((up, c, s))
            return _norm((c, s, up))

        slope = (radius - rt) / height if height else 0.0
        first = len(self.indices)
        ring = []
        for k in range(segments + 1):
            a = 2 * math.pi * k / segments
            n = direction(a, slope)
            u = k / segments
            ring.append((self.vertex(place(radius, a, 0), n, (u, 0)), self.vertex(place(rt, a, height), n, (u, 1))))
        for k in range(segments):
            (a0, a1), (b0, b1) = ring[k], ring[k + 1]
            self.indices += [a0, a1, b1, a0, b1, b0]
        if caps:
            for h, r, up in ((0, radius, -1.0), (height, rt, 1.0)):
                if r <= 0:
                    continue
                n = {"y": (0, up, 0), "x": (up, 0, 0), "z": (0, 0, up)}[axis]
                centre = self.vertex(place(0, 0, h), n, (0.5, 0.5))
                rim = [self.vertex(place(r, 2 * math.pi * k / segments, h), n,
                                   (0.5 + 0.5 * math.cos(2 * math.pi * k / segments),
                                    0.5 + 0.5 * math.sin(2 * math.pi * k / segments)))
                       for k in range(segments + 1)]
                for k in range(segments):
                    tri = [centre, rim[k + 1], rim[k]] if up > 0 else [centre, rim[k], rim[k + 1]]
                    self.indices += tri
        if axis != "y":  # laying the axis down mirrors the ring, so every triangle turns round
            for k in range(first, len(self.indices), 3):
                self.indices[k + 1], self.indices[k + 2] = self.indices[k + 2], self.indices[k + 1]
        return self

    def sphere(self, centre, radius, rings=8, segments=12, scale=(1, 1, 1)):
        """A UV sphere (an ellipsoid with `scale`): heads, tree crowns, lamp globes."""
        rows = []
        for i in range(rings + 1):
            phi = math.pi * i / rings
            row = []
            for k in range(segments + 1):
                th = 2 * math.pi * k / segments
                d = (math.sin(phi) * math.cos(th), math.cos(phi), math.sin(phi) * math.sin(th))
                p = tuple(centre[j] + d[j] * radius * scale[j] for j in range(3))
                n = _norm((d[0] / scale[0], d[1] / scale[1], d[2] / scale[2]))
                row.append(self.vertex(p, n, (k / segments, 1 - i / rings)))
            rows.append(row)
        for i in range(rings):
            for k in range(segments):
                a, b, c, d = rows[i][k], rows[i][k + 1], rows[i + 1][k + 1], rows[i + 1][k]
                if i > 0:
                    self.indices += [a, b, c]
                if i < rings - 1:
                    self.indices += [a, c, d]
        return self

    def extrude(self, outline, y0, y1, uv_scale=1.0, top=True, bottom=False):
        """A prism over a convex or star-shaped outline [(x, z), ...] counter-clockwise seen from
        above, from height y0 to y1: walls, plus a fan for the top (and bottom)."""
        n = len(outline)
        run = 0.0
        for k in range(n):
            (xa, za), (xb, zb) = outline[k], outline[(k + 1) % n]
            w = math.hypot(xb - xa, zb - za)
            u0, u1 = run / uv_scale, (run + w) / uv_scale
            run += w
            self.quad((xa, y0, za), (xb, y0, zb), (xb, y1, zb), (xa, y1, za),
                      ((u0, y0 / uv_scale), (u1, y0 / uv_scale), (u1, y1 / uv_scale), (u0, y1 / uv_scale)))
        for y, up in ((y1, True), (y0, False)):
            if (up and not top) or (not up and not bottom):
                continue
            nrm = (0, 1, 0) if up else (0, -1, 0)
            ids = [self.vertex((x, y, z), nrm, (x / uv_scale, z / uv_scale)) for x, z in outline]
            for k in range(1, n - 1):
                self.indices += [ids[0], ids[k], ids[k + 1]] if up else [ids[0], ids[k + 1], ids[k]]
        return self

    def append(self, other):
        base = len(self.positions)
        self.positions += other.positions
        self.normals += other.normals
        self.uvs += other.uvs
        self.indices += [i + base for i in other.indices]
        return self

    def transformed(self, translate=(0, 0, 0), yaw_degrees=0.0, scale=(1, 1, 1)):
        """A copy scaled, then turned about y (from +z towards +x), then moved."""
        a = math.radians(yaw_degrees)
        c, s = math.cos(a), math.sin(a)
        out = Mesh()
        for p, n, t in zip(self.positions, self.normals, self.uvs):
            x, y, z = p[0] * scale[0], p[1] * scale[1], p[2] * scale[2]
            nx, ny, nz = n[0] / scale[0], n[1] / scale[1], n[2] / scale[2]
            out.vertex((x * c + z * s + translate[0], y + translate[1], -x * s + z * c + translate[2]),
                       _norm((nx * c + nz * s, ny, -nx * s + nz * c)), t)
        flip = scale[0] * scale[1] * scale[2] < 0
        for k in range(0, len(self.indices), 3):
            a_, b_, c_ = self.indices[k:k + 3]
            out.indices += [a_, c_, b_] if flip else [a_, b_, c_]
        return out

    def bounds(self):
        lo = tuple(min(p[j] for p in self.positions) for j in range(3))
        hi = tuple(max(p[j] for p in self.positions) for j in range(3))
        return lo, hi
