"""Vectors, 4x4 matrices and the triangle meshes of the fight: lofted body parts for the fighters,
boxes, quads and cylinders for the arena."""

import math


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def normalize(a):
    n = length(a)
    return (a[0] / n, a[1] / n, a[2] / n) if n > 0.0 else (0.0, 0.0, 0.0)


# Matrices are 16 floats in column-major order (translation in elements 12 to 14), as the file format
# stores them.


def identity():
    return [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0]


def translation(t):
    m = identity()
    m[12], m[13], m[14] = t
    return m


def multiply(a, b):
    out = [0.0] * 16
    for column in range(4):
        for row in range(4):
            out[column * 4 + row] = sum(a[k * 4 + row] * b[column * 4 + k] for k in range(4))
    return out


class Mesh:
    """Triangles over control points. Each control point carries its skin weights; texture
    coordinates are kept apart and indexed per triangle corner, so that a seam shares positions."""

    def __init__(self):
        self.points = []
        self.weights = []
        self.uvs = []
        self.triangles = []
        self.triangle_uvs = []

    def add_point(self, position, weights=()):
        self.points.append(tuple(position))
        self.weights.append(tuple(weights))
        return len(self.points) - 1

    def add_uv(self, u, v):
        self.uvs.append((u, v))
        return len(self.uvs) - 1

    def add_triangle(self, corners, uvs):
        self.triangles.append(tuple(corners))
        self.triangle_uvs.append(tuple(uvs))

    def normals(self):
        """Per control point: the area-weighted mean of its triangles' normals. Parts share no control
        points, so each part is smooth on its own."""
        sums = [(0.0, 0.0, 0.0)] * len(self.points)
        for a, b, c in self.triangles:
            n = cross(sub(self.points[b], self.points[a]), sub(self.points[c], self.points[a]))
            for i in (a, b, c):
                sums[i] = add(sums[i], n)
        return [normalize(n) for n in sums]


def frame(direction, front):
    """Right-handed ring frame (side, front) around an axis: side x front = direction, with front as
    close to the wished front as the axis allows."""
    d = normalize(direction)
    side = normalize(cross(front, d))
    return side, cross(d, side)


def loft(mesh, rings, uv_rect, front, sides, start_cap=0.0, end_cap=0.0, start_angle=-90.0):
    """A closed tube through rings, each (centre, side radius, front radius, weights); the ring's
    axis direction is that of its neighbours. Caps close the ends with a point set start_cap or end_cap
    beyond the end ring along the axis (0 leaves the end open).

    Texture: u runs once around (seam where start_angle puts vertex 0, at the back by default, so the
    front lands on the middle of the region), v from the first ring to the last."""
    u0, v0, u1, v1 = uv_rect
    count = len(rings)
    centres = [r[0] for r in rings]
    ring_points = []
    for i, (centre, side_radius, front_radius, weights) in enumerate(rings):
        direction = sub(centres[min(i + 1, count - 1)], centres[max(i - 1, 0)])
        side, ahead = frame(direction, front)
        points = []
        for j in range(sides):
            angle = math.radians(start_angle + 360.0 * j / sides)
            offset = add(scale(side, math.cos(angle) * side_radius), scale(ahead, math.sin(angle) * front_radius))
            points.append(mesh.add_point(add(centre, offset), weights))
        ring_points.append(points)

    span = 1 if count == 1 else count - 1
    grid = []
    for i in range(count):
        v = v0 + (v1 - v0) * i / span
        grid.append([mesh.add_uv(u0 + (u1 - u0) * j / sides, v) for j in range(sides + 1)])

    for i in range(count - 1):
        for j in range(sides):
            a = ring_points[i][j]
            b = ring_points[i][(j + 1) % sides]
            c = ring_points[i + 1][(j + 1) % sides]
            d = ring_points[i + 1][j]
            ua, ub, uc, ud = grid[i][j], grid[i][j + 1], grid[i + 1][j + 1], grid[i + 1][j]
            mesh.add_triangle((a, b, c), (ua, ub, uc))
            mesh.add_triangle((a, c, d), (ua, uc, ud))

    if start_cap > 0.0:
        direction = normalize(sub(centres[min(1, count - 1)], centres[0]))
        apex = mesh.add_point(sub(centres[0], scale(direction, start_cap)), rings[0][3])
        apex_uv = mesh.add_uv((u0 + u1) * 0.5, v0)
        for j in range(sides):
            a = ring_points[0][j]
            b = ring_points[0][(j + 1) % sides]
            mesh.add_triangle((apex, b, a), (apex_uv, grid[0][j + 1], grid[0][j]))
    if end_cap > 0.0:
        direction = normalize(sub(centres[-1], centres[max(count - 2, 0)]))
        apex = mesh.add_point(add(centres[-1], scale(direction, end_cap)), rings[-1][3])
        apex_uv = mesh.add_uv((u0 + u1) * 0.5, v1)
        for j in range(sides):
            a = ring_points[-1][j]
            b = ring_points[-1][(j + 1) % sides]
            mesh.add_triangle((a, b, apex), (grid[-1][j], grid[-1][j + 1], apex_uv))


def quad(mesh, corners, uv_rect, weights=()):
    """Two triangles over four corners given counter-clockwise as seen from the front, textured with
    the whole rectangle (corner 0 at (u0, v0), corner 1 at (u1, v0), ...). Its control points are its
    own, so its normal stays flat."""
    u0, v0, u1, v1 = uv_rect
    points = [mesh.add_point(p, weights) for p in corners]
    uvs = [mesh.add_uv(u0, v0), mesh.add_uv(u1, v0), mesh.add_uv(u1, v1), mesh.add_uv(u0, v1)]
    mesh.add_triangle((points[0], points[1], points[2]), (uvs[0], uvs[1], uvs[2]))
    mesh.add_triangle((points[0], points[2], points[3]), (uvs[0], uvs[2], uvs[3]))


def grid(mesh, origin, across, up, columns, rows, uv_rect):
    """A flat rectangle from origin spanning the vectors across and up, cut into columns x rows quads
    so that lighting computed per vertex still varies over it; faces the side where across x up
    points."""
    u0, v0, u1, v1 = uv_rect
    index = []
    uv = []
    for r in range(rows + 1):
        for c in range(columns + 1):
            p = add(origin, add(scale(across, c / columns), scale(up, r / rows)))
            index.append(mesh.add_point(p))
            uv.append(mesh.add_uv(u0 + (u1 - u0) * c / columns, v0 + (v1 - v0) * r / rows))
    width = columns + 1
    for r in range(rows):
        for c in range(columns):
            a = r * width + c
            b = a + 1
            d = a + width
            e = d + 1
            mesh.add_triangle((index[a], index[b], index[e]), (uv[a], uv[b], uv[e]))
            mesh.add_triangle((index[a], index[e], index[d]), (uv[a], uv[e], uv[d]))


def box(mesh, low, high, uv_rect, faces="+x-x+y-y+z-z"):
    """An axis-aligned box from the corner low to the corner high, each listed face a flat quad
    textured with the whole rectangle, upright on the side faces."""
    x0, y0, z0 = low
    x1, y1, z1 = high
    corners = {
        "+z": ((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)),
        "-z": ((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0)),
        "+x": ((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1)),
        "-x": ((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)),
        "+y": ((x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0)),
        "-y": ((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)),
    }
    for i in range(0, len(faces), 2):
        quad(mesh, corners[faces[i : i + 2]], uv_rect)


def cylinder(mesh, base, height, radius, sides, side_uv, cap_uv, top=True):
    """An upright cylinder standing on base: smooth sides, a flat top disc of its own control points."""
    x, y, z = base
    rings = [((x, y, z), radius, radius, ()), ((x, y + height, z), radius, radius, ())]
    loft(mesh, rings, side_uv, (0.0, 0.0, 1.0), sides)
    if top:
        u0, v0, u1, v1 = cap_uv
        centre = mesh.add_point((x, y + height, z))
        centre_uv = mesh.add_uv((u0 + u1) * 0.5, (v0 + v1) * 0.5)
        rim = []
        rim_uv = []
        for j in range(sides):
            angle = 2.0 * math.pi * j / sides
            rim.append(mesh.add_point((x + math.cos(angle) * radius, y + height, z + math.sin(angle) * radius)))
            rim_uv.append(mesh.add_uv((u0 + u1) * 0.5 + math.cos(angle) * (u1 - u0) * 0.5,
                                      (v0 + v1) * 0.5 + math.sin(angle) * (v1 - v0) * 0.5))
        for j in range(sides):
            k = (j + 1) % sides
            mesh.add_triangle((centre, rim[k], rim[j]), (centre_uv, rim_uv[k], rim_uv[j]))
