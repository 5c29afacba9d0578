"""The arena ("bg.fbx"): a city rooftop at night. A concrete roof with a painted ring, a brick parapet,
a water tank, crates, a vent and two lamp posts, the skyline far behind, a camera that frames the fight
and a light.

Everything is laid out in the game's world units (fighters 72 tall, fighting at z = 50 between
x = -120 and 120) and written at 1 / 0.12 of that, since the game scales the arena's root by 0.12.
The light is the exception: the engine's lit programs take the light's own position as it stands in the
file, without the root's scale, so it is written as the world position it is meant to have."""

import math

from . import fbx, geometry
from .images import Canvas, Random, hex_colour, mix, shade

ROOT_SCALE = 0.12
FILE_SCALE = 1.0 / ROOT_SCALE

# Where the fight happens (world units): the fighters' roots at z = 50, x within +-120, 72 tall.
FIGHT_CENTRE = (0.0, 36.0, 50.0)

# The camera: far enough back that x = -145 .. 145 (the arena's bounds and the fighters' backs) fits
# across the window with the field of view a 35 mm focal length gives (54.5 degrees, which the engine
# spans across the width), a little above the fighters' heads.
FOCAL_LENGTH = 35.0
CAMERA_EYE = (0.0, 60.0, 365.0)
CAMERA_TARGET = (0.0, 40.0, 50.0)

# The light: high, in front and to the left, far enough away that its fall-off barely changes over the
# arena. The engine's light keeps its default attenuation (1 + 1, 1, 1), so the intensity is chosen to
# give about 1.35 at the fight.
LIGHT_DIRECTION = geometry.normalize((-0.35, 0.75, 0.56))
LIGHT_DISTANCE = 2500.0
LIGHT_LEVEL = 1.35

FLOOR = (-450.0, 450.0, -140.0, 320.0)
PARAPET_Z = (-160.0, -140.0)
PARAPET_HEIGHT = 34.0
SKYLINE = (-1000.0, 1000.0, -40.0, 460.0, -700.0)
# The water tank's centre (x, z).
TANK = (190.0, -105.0)


def light_position():
    return geometry.add(FIGHT_CENTRE, geometry.scale(LIGHT_DIRECTION, LIGHT_DISTANCE))


def light_intensity():
    """100 x the level wanted at the fight centre times the distance term of the engine's attenuation
    (constant 1 + 1, linear 1, quadratic 1)."""
    d = LIGHT_DISTANCE
    return 100.0 * LIGHT_LEVEL * (d * d + d + 2.0)


def to_file(mesh):
    mesh.points = [geometry.scale(p, FILE_SCALE) for p in mesh.points]
    return mesh


# ---- Meshes (world units) ---------------------------------------------------------------------------

def floor_mesh():
    x0, x1, z0, z1 = FLOOR
    mesh = geometry.Mesh()
    geometry.grid(mesh, (x0, 0.0, z1), (x1 - x0, 0.0, 0.0), (0.0, 0.0, z0 - z1), 12, 6, (0.0, 0.0, 1.0, 1.0))
    return mesh


def parapet_mesh():
    """Segments of brick wall along the back of the roof, each textured with the whole brick tile, and
    their coping stones."""
    x0, x1, _, _ = FLOOR
    z0, z1 = PARAPET_Z
    mesh = geometry.Mesh()
    segments = 10
    width = (x1 - x0) / segments
    bricks = (0.0, 0.5, 1.0, 1.0)
    coping = (0.0, 0.0, 1.0, 0.5)
    for i in range(segments):
        a = x0 + i * width
        geometry.box(mesh, (a, 0.0, z0), (a + width, PARAPET_HEIGHT, z1), bricks, faces="+z")
        geometry.box(mesh, (a - 0.5, PARAPET_HEIGHT, z0 - 2.0), (a + width + 0.5, PARAPET_HEIGHT + 4.0, z1 + 2.0),
                     coping, faces="+z+y")
    return mesh


def skyline_mesh():
    x0, x1, y0, y1, z = SKYLINE
    mesh = geometry.Mesh()
    geometry.grid(mesh, (x0, y0, z), (x1 - x0, 0.0, 0.0), (0.0, y1 - y0, 0.0), 8, 2, (0.0, 0.0, 1.0, 1.0))
    return mesh


def props_mesh():
    """Wooden things at the edges of the view behind the fighters: crates on the left, the water tank
    on the right."""
    mesh = geometry.Mesh()
    crate = (0.0, 0.0, 0.5, 1.0)
    staves = (0.5, 0.0, 1.0, 0.75)
    lid = (0.5, 0.75, 1.0, 1.0)
    geometry.box(mesh, (-225.0, 0.0, -130.0), (-180.0, 45.0, -85.0), crate, faces="+z-x+x+y")
    geometry.box(mesh, (-218.0, 45.0, -123.0), (-186.0, 77.0, -91.0), crate, faces="+z-x+x+y")
    geometry.box(mesh, (-172.0, 0.0, -118.0), (-138.0, 34.0, -84.0), crate, faces="+z-x+x+y")
    geometry.cylinder(mesh, TANK[:1] + (30.0,) + TANK[1:], 56.0, 30.0, 16, staves, lid)
    return mesh


def metal_mesh():
    """Metal things: the tank's legs, a vent pipe and two lamp posts with their lamps."""
    mesh = geometry.Mesh()
    metal = (0.0, 0.5, 1.0, 1.0)
    lamp = (0.0, 0.0, 1.0, 0.5)
    x0, z0 = TANK
    for dx, dz in ((-19.0, -19.0), (19.0, -19.0), (-19.0, 19.0), (19.0, 19.0)):
        geometry.box(mesh, (x0 + dx - 3.0, 0.0, z0 + dz - 3.0), (x0 + dx + 3.0, 30.0, z0 + dz + 3.0),
                     metal, faces="+z-x+x")
    geometry.cylinder(mesh, (-290.0, 0.0, -125.0), 95.0, 7.0, 10, metal, metal)
    geometry.cylinder(mesh, (-290.0, 95.0, -125.0), 6.0, 11.0, 10, metal, metal)
    for x in (-245.0, 245.0):
        geometry.cylinder(mesh, (x, 0.0, -132.0), 160.0, 4.0, 8, metal, metal)
        inward = 1.0 if x < 0 else -1.0
        geometry.box(mesh, (min(x, x + inward * 30.0), 156.0, -135.0), (max(x, x + inward * 30.0), 160.0, -129.0),
                     metal, faces="+z-y+y")
        head_x = x + inward * 30.0
        geometry.box(mesh, (head_x - 10.0, 146.0, -140.0), (head_x + 10.0, 158.0, -124.0), metal, faces="+z-x+x+y")
        geometry.box(mesh, (head_x - 9.0, 145.0, -139.0), (head_x + 9.0, 146.0, -125.0), lamp, faces="-y")
        geometry.quad(mesh, ((head_x - 9.0, 146.0, -123.9), (head_x + 9.0, 146.0, -123.9),
                             (head_x + 9.0, 157.0, -123.9), (head_x - 9.0, 157.0, -123.9)), lamp)
    return mesh


# ---- Textures ----------------------------------------------------------------------------------------

def paint_floor(path):
    """Concrete roof seen from above, far side (z = -140) at the top of the picture: slabs, stains, the
    painted ring round the fight and an emblem in its middle."""
    width, height = 1024, 512
    canvas = Canvas(width, height, hex_colour("#8b8a86"))
    random = Random(0xF1002001)
    x0, x1, z0, z1 = FLOOR

    def to_pixel(x, z):
        return (x - x0) / (x1 - x0) * width, (z - z0) / (z1 - z0) * height

    canvas.mottle(0, 0, width, height, random, 96, 0.1)
    canvas.mottle(0, 0, width, height, random, 20, 0.06)
    # Slab seams every 60 units.
    seam = hex_colour("#55534f")
    x = x0 + 30.0
    while x < x1:
        px, _ = to_pixel(x, z0)
        canvas.line(px, 0, px, height, 1.6, seam, 0.8)
        x += 60.0
    z = z0 + 20.0
    while z < z1:
        _, py = to_pixel(x0, z)
        canvas.line(0, py, width, py, 1.6, seam, 0.8)
        z += 60.0
    # Dark stains and tar patches.
    for _ in range(26):
        cx = random.uniform(0, width)
        cy = random.uniform(0, height)
        r = random.uniform(8, 40)
        canvas.ellipse(cx, cy, r, r * random.uniform(0.5, 1.0), hex_colour("#5f5d59"), random.uniform(0.15, 0.4))
    # The ring: a worn yellow circle of radius 165 round the fight, then the emblem.
    cx, cy = to_pixel(0.0, 50.0)
    sx = width / (x1 - x0)
    sy = height / (z1 - z0)
    yellow = hex_colour("#e3b53a")
    for k in range(720):
        angle = 2.0 * math.pi * k / 720
        px = cx + math.cos(angle) * 165.0 * sx
        py = cy + math.sin(angle) * 165.0 * sy
        canvas.ellipse(px, py, 5.0, 5.0, yellow, 0.35 + 0.5 * random.uniform(0.3, 1.0))
    red = hex_colour("#b3262a")
    canvas.ellipse(cx, cy, 52.0 * sx, 52.0 * sy, red, 0.85)
    canvas.ellipse(cx, cy, 42.0 * sx, 42.0 * sy, hex_colour("#8b8a86"), 0.9)
    canvas.ellipse(cx, cy, 36.0 * sx, 36.0 * sy, red, 0.85)
    # A five-pointed star in the emblem.
    points = []
    for k in range(10):
        angle = -math.pi / 2 + k * math.pi / 5
        r = (28.0 if k % 2 == 0 else 11.0)
        points.append((cx + math.cos(angle) * r * sx, cy + math.sin(angle) * r * sy))
    canvas.polygon(points, hex_colour("#f0e6c8"))
    # Start marks under the two fighters.
    for x in (-100.0, 100.0):
        px, py = to_pixel(x, 50.0)
        canvas.rect(px - 3 * sx, py - 16 * sy, px + 3 * sx, py + 16 * sy, hex_colour("#f0e6c8"), 0.7)
    # Wear over the paint, then fine grain.
    canvas.mottle(0, 0, width, height, random, 12, 0.08)
    canvas.grain(0, 0, width, height, random, 0.06)
    canvas.write_png(path)


def paint_wall(path):
    """Bricks over the top half (the parapet's face), coping stone under them."""
    size = 256
    canvas = Canvas(size, size)
    random = Random(0xB41C4003)
    mortar = hex_colour("#6f6a62")
    canvas.rect(0, 0, size, 128, mortar)
    rows = 8
    high = 128 / rows
    for row in range(rows):
        shift = 0 if row % 2 == 0 else 16
        for column in range(-1, 9):
            x = column * 32 + shift
            colour = mix(hex_colour("#7d3526"), hex_colour("#9c4a33"), random.uniform(0.0, 1.0))
            canvas.rect(x + 1.5, row * high + 1.5, x + 31, (row + 1) * high - 1, shade(colour, random.uniform(0.85, 1.1)))
    canvas.mottle(0, 0, size, 128, random, 24, 0.1)
    canvas.rect(0, 128, size, size, hex_colour("#9a968d"))
    canvas.mottle(0, 128, size, size, random, 20, 0.1)
    for x in (64, 128, 192):
        canvas.line(x, 128, x, size, 1.5, hex_colour("#6a665f"))
    canvas.grain(0, 0, size, size, random, 0.07)
    canvas.write_png(path)


def paint_skyline(path):
    """The city at night across the top of the arena: sky, moon, stars and three rows of buildings,
    nearer ones darker and taller, with lit windows and a few neon signs."""
    width, height = 2048, 512
    x0, x1, y0, y1, _ = SKYLINE
    random = Random(0x5C1E5004)
    canvas = Canvas(width, height)

    def px(x):
        return (x - x0) / (x1 - x0) * width

    def py(y):
        return (y1 - y) / (y1 - y0) * height

    top = hex_colour("#101840")
    middle = hex_colour("#2c3c80")
    glow = hex_colour("#90587e")
    horizon = py(40.0)
    for row in range(height):
        t = row / horizon if horizon > 0 else 1.0
        colour = mix(top, middle, t / 0.7) if t < 0.7 else mix(middle, glow, (t - 0.7) / 0.3)
        canvas.rect(0, row, width, row + 1, colour)
    for _ in range(420):
        x = random.uniform(0, width)
        y = random.uniform(0, horizon * 0.85)
        canvas.blend(int(x), int(y), (255, 250, 235), random.uniform(0.3, 0.9) * (1.0 - y / horizon))
    mx, my = px(250.0), py(300.0)
    for r in range(60, 24, -4):
        canvas.ellipse(mx, my, r, r, hex_colour("#d8d8f0"), 0.05)
    canvas.ellipse(mx, my, 24, 24, hex_colour("#f2efdc"))
    canvas.ellipse(mx - 6, my - 5, 6, 6, hex_colour("#d9d5c0"))
    canvas.ellipse(mx + 8, my + 6, 4, 4, hex_colour("#d9d5c0"))

    warm = (hex_colour("#ffd680"), hex_colour("#ffbe60"), hex_colour("#faeaaa"), hex_colour("#b0c8ff"))
    neon = (hex_colour("#ff3c8c"), hex_colour("#3cf0ff"), hex_colour("#ffe23c"), hex_colour("#8cff5a"))
    layers = (
        # body colour, lowest and highest roof (world units), window share lit, brightness, width range
        (hex_colour("#2a2f52"), 70.0, 190.0, 0.18, 0.45, (60.0, 140.0)),
        (hex_colour("#1b1f3a"), 40.0, 250.0, 0.28, 0.7, (50.0, 120.0)),
        (hex_colour("#10122a"), 20.0, 160.0, 0.35, 1.0, (70.0, 160.0)),
    )
    for body, low, high, lit, brightness, (narrow, wide) in layers:
        x = x0 - random.uniform(0.0, 40.0)
        while x < x1:
            w = random.uniform(narrow, wide)
            roof = random.uniform(low, high)
            left, right = px(x), px(x + w)
            canvas.rect(left, py(roof), right, height, body)
            # Roof details: a stepped top or an antenna with a red light.
            if random.below(3) == 0:
                canvas.rect(px(x + w * 0.25), py(roof + 18.0), px(x + w * 0.75), py(roof), body)
            if random.below(4) == 0:
                ax = px(x + w * random.uniform(0.3, 0.7))
                canvas.line(ax, py(roof), ax, py(roof + 40.0), 1.5, body)
                canvas.ellipse(ax, py(roof + 40.0), 2.0, 2.0, hex_colour("#ff3030"))
            wy = roof - 8.0
            while wy > 0.0:
                wx = x + 6.0
                while wx + 6.0 < x + w - 4.0:
                    if random.uniform(0.0, 1.0) < lit:
                        colour = shade(warm[random.below(len(warm))], brightness * random.uniform(0.6, 1.0))
                        canvas.rect(px(wx), py(wy), px(wx + 6.0), py(wy - 7.0), colour)
                    wx += 11.0
                wy -= 13.0
            if brightness == 1.0 and random.below(4) == 0:
                colour = neon[random.below(len(neon))]
                ny = random.uniform(30.0, max(40.0, roof - 30.0))
                left_n, right_n = px(x + w * 0.2), px(x + w * 0.8)
                for grow in (6, 4, 2):
                    canvas.rect(left_n - grow, py(ny + 9.0) - grow, right_n + grow, py(ny) + grow, colour, 0.12)
                canvas.rect(left_n, py(ny + 9.0), right_n, py(ny), colour)
                canvas.rect(left_n + 3, py(ny + 6.0), right_n - 3, py(ny + 3.0), shade(colour, 0.5))
            x += w + random.uniform(-10.0, 20.0)
    canvas.write_png(path)


def paint_wood(path):
    """A crate on the left half; the tank's staves (top three quarters) and its lid on the right."""
    width, height = 512, 256
    canvas = Canvas(width, height)
    random = Random(0x300D5005)
    plank = hex_colour("#9a6b3c")
    # Crate: planks, a frame and a diagonal brace.
    for k in range(6):
        colour = shade(plank, random.uniform(0.85, 1.1))
        canvas.rect(0, k * 256 / 6, 256, (k + 1) * 256 / 6 - 2, colour)
        canvas.rect(0, (k + 1) * 256 / 6 - 2, 256, (k + 1) * 256 / 6, shade(plank, 0.5))
    frame = shade(plank, 0.78)
    for a in (0, 228):
        canvas.rect(a, 0, a + 28, 256, frame)
        canvas.rect(0, a, 256, a + 28, frame)
    canvas.line(28, 228, 228, 28, 26, shade(plank, 0.85))
    for x, y in ((14, 14), (242, 14), (14, 242), (242, 242)):
        canvas.ellipse(x, y, 3, 3, (50, 45, 40))
    # Tank staves with two iron bands.
    for k in range(16):
        colour = shade(hex_colour("#7c5636"), random.uniform(0.8, 1.15))
        canvas.rect(256 + k * 16, 64, 256 + k * 16 + 15, 256, colour)
        canvas.rect(256 + k * 16 + 15, 64, 256 + k * 16 + 16, 256, (40, 30, 22))
    for y in (110, 200):
        canvas.rect(256, y, 512, y + 8, hex_colour("#3c3a38"))
    canvas.rect(256, 0, 512, 64, hex_colour("#5b4a3a"))
    for k in range(8):
        canvas.line(256 + k * 32, 0, 256 + k * 32, 64, 1.5, hex_colour("#3e3228"))
    canvas.mottle(0, 0, width, height, random, 24, 0.1)
    canvas.grain(0, 0, width, height, random, 0.08)
    canvas.write_png(path)


def paint_metal(path):
    """Painted metal over the top half, the lamps' glowing face under it."""
    size = 256
    canvas = Canvas(size, size, hex_colour("#4a5058"))
    random = Random(0x3E7A1006)
    canvas.mottle(0, 0, size, 128, random, 20, 0.12)
    for _ in range(12):
        x = random.uniform(0, size)
        canvas.line(x, random.uniform(0, 60), x + random.uniform(-4, 4), random.uniform(70, 128), 3,
                    hex_colour("#7a4a2a"), 0.35)
    canvas.vertical_gradient(0, 128, size, size, hex_colour("#fff6d8"), hex_colour("#ffd68a"))
    canvas.grain(0, 0, size, size, random, 0.05)
    canvas.write_png(path)


TEXTURES = {
    "arena_floor.png": paint_floor,
    "arena_wall.png": paint_wall,
    "arena_skyline.png": paint_skyline,
    "arena_wood.png": paint_wood,
    "arena_metal.png": paint_metal,
}


def scene():
    s = fbx.Scene(["Fistgale arena: a city rooftop at night.",
                   "Made by scripts/make-fight-assets; the game scales the root by 0.12."], 5000)
    s.textured_mesh("ArenaFloor", to_file(floor_mesh()), "ArenaFloor", "arena_floor.png", specular=0.08,
                    shininess=12.0)
    s.textured_mesh("ArenaParapet", to_file(parapet_mesh()), "ArenaWall", "arena_wall.png")
    s.textured_mesh("ArenaSkyline", to_file(skyline_mesh()), "ArenaSkyline", "arena_skyline.png", specular=0.0,
                    shininess=1.0)
    s.textured_mesh("ArenaProps", to_file(props_mesh()), "ArenaWood", "arena_wood.png")
    s.textured_mesh("ArenaMetal", to_file(metal_mesh()), "ArenaMetal", "arena_metal.png", specular=0.2,
                    shininess=24.0)
    s.camera("ArenaCamera", geometry.scale(CAMERA_EYE, FILE_SCALE), geometry.scale(CAMERA_TARGET, FILE_SCALE),
             FOCAL_LENGTH, (640, 480))
    s.light("ArenaLight", light_position(), light_intensity())
    return s
