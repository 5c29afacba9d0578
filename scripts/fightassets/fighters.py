"""The two fighters: skeletons, low-poly bodies lofted around their bones, and the texture atlases
painted for them.

Both are modelled Y-up, facing +z, feet on y = 0, in the file's units (the game scales them by 0.4).
+x is the fighter's left. Bones rest unrotated, so every bone frame is parallel to the model's axes and
an animation's rotations are plain angles from the rest pose. Every bone carries vertices, so every bone
has its cluster."""

from . import geometry
from .images import Canvas, Random, Tile, hex_colour, mix, shade

ATLAS_SIZE = 512
TILE_SIZE = 128
# Pixels kept clear at each tile's edge, so that filtering never reads the next tile.
TILE_INSET = 2


class Fighter:
    def __init__(self, name, display, bones, parts, painter, material, ponytail=None):
        self.name = name
        self.display = display
        # [(bone, parent or None, bind position)] parents first.
        self.bones = bones
        self.parts = parts
        self.painter = painter
        self.material = material
        # ((first bone, second bone), end of the second's part at rest) of a ponytail that hangs.
        self.ponytail = ponytail

    def positions(self):
        return {bone: position for bone, _, position in self.bones}

    def parents(self):
        return {bone: parent for bone, parent, _ in self.bones}

    def local_translation(self, bone):
        positions = self.positions()
        parent = self.parents()[bone]
        return geometry.sub(positions[bone], positions[parent]) if parent else positions[bone]

    def mesh(self):
        tiles = atlas_tiles(Canvas(ATLAS_SIZE, ATLAS_SIZE))
        mesh = geometry.Mesh()
        for part in self.parts:
            part.build(mesh, tiles)
        return mesh

    def texture(self, path):
        canvas = Canvas(ATLAS_SIZE, ATLAS_SIZE)
        self.painter(atlas_tiles(canvas))
        canvas.write_png(path)


# Tiles of the atlas by what they dress, (column, row) from the picture's top left.
TILE_PLACES = {
    "arm": (0, 0),
    "head": (1, 0),
    "chest": (2, 0),
    "belly": (3, 0),
    "hips": (0, 1),
    "thigh": (1, 1),
    "shin": (2, 1),
    "foot": (3, 1),
    "hand": (0, 2),
    "neck": (1, 2),
    "shoulder": (2, 2),
    "toe": (3, 2),
    "hair": (0, 3),
    "skirt": (1, 3),
}


def atlas_tiles(canvas):
    return {name: Tile(canvas, c, r, TILE_SIZE) for name, (c, r) in TILE_PLACES.items()}


class Part:
    """A lofted piece of body bound rigidly to one bone: rings of (centre, side radius, front radius)."""

    def __init__(self, bone, tile, rings, sides=8, caps=(2.0, 2.0), front=(0.0, 0.0, 1.0), inside=False):
        self.bone = bone
        self.tile = tile
        self.rings = rings
        self.sides = sides
        self.caps = caps
        self.front = front
        # A shell seen from inside too (a skirt), drawn once more facing in.
        self.inside = inside

    def build(self, mesh, tiles):
        weights = ((self.bone, 1.0),)
        rings = [(c, s, f, weights) for c, s, f in self.rings]
        u0, v0, u1, v1 = tiles[self.tile].uv_rect(TILE_INSET)
        # Textures are painted upright: a part lofted downwards (a hanging limb) reads its tile from
        # the top.
        uv = (u0, v1, u1, v0) if self.rings[0][0][1] > self.rings[-1][0][1] + 1.0 else (u0, v0, u1, v1)
        geometry.loft(mesh, rings, uv, self.front, self.sides, self.caps[0], self.caps[1])
        if self.inside:
            inner = [(c, s * 0.96, f * 0.96, w) for c, s, f, w in reversed(rings)]
            geometry.loft(mesh, inner, uv, self.front, self.sides)

    def mirrored(self):
        """The same part on the other side: x negated, left bones for right ones."""
        bone = "R_" + self.bone[2:] if self.bone.startswith("L_") else self.bone
        rings = [((-c[0], c[1], c[2]), s, f) for c, s, f in self.rings]
        return Part(bone, self.tile, rings, self.sides, self.caps, self.front, self.inside)


def symmetric(centre_parts, left_parts):
    return centre_parts + left_parts + [p.mirrored() for p in left_parts]


def skeleton(centre, left, extra=()):
    """Bones in parent-first order: the centre line, then the left limbs and their mirror images."""
    bones = list(centre)
    for bone, parent, (x, y, z) in left:
        bones.append((bone, parent, (x, y, z)))
    for bone, parent, (x, y, z) in left:
        mirror_parent = "R_" + parent[2:] if parent.startswith("L_") else parent
        bones.append(("R_" + bone[2:], mirror_parent, (-x, y, z)))
    bones += list(extra)
    return bones


UP = (0.0, 1.0, 0.0)
FORWARD = (0.0, 0.0, 1.0)

# ---- The brute: broad, heavy, bare-chested, red trousers and black boots --------------------------------

BRUTE_BONES = skeleton(
    [
        ("Hips", None, (0.0, 100.0, 0.0)),
        ("Spine", "Hips", (0.0, 114.0, 0.0)),
        ("Chest", "Spine", (0.0, 132.0, 0.0)),
        ("Neck", "Chest", (0.0, 160.0, 2.0)),
        ("Head", "Neck", (0.0, 168.0, 4.0)),
    ],
    [
        ("L_Shoulder", "Chest", (7.0, 154.0, 0.0)),
        ("L_UpperArm", "L_Shoulder", (30.0, 152.0, 0.0)),
        ("L_Forearm", "L_UpperArm", (38.0, 118.0, 1.0)),
        ("L_Hand", "L_Forearm", (42.0, 89.0, 4.0)),
        ("L_Thigh", "Hips", (14.0, 98.0, 0.0)),
        ("L_Shin", "L_Thigh", (16.0, 55.0, 2.0)),
        ("L_Foot", "L_Shin", (17.0, 11.0, -1.0)),
        ("L_Toe", "L_Foot", (17.0, 4.0, 11.0)),
    ],
)

BRUTE_PARTS = symmetric(
    [
        Part("Hips", "hips", [((0, 86, 0.5), 14, 10), ((0, 91, 0), 20, 13.5), ((0, 99, 0), 21.5, 14.5),
                              ((0, 106, 0), 20.5, 14)], sides=12, caps=(3.0, 1.0)),
        Part("Spine", "belly", [((0, 103, 0.5), 19.5, 13.5), ((0, 113, 1.5), 20.5, 15),
                                ((0, 124, 1.5), 22.5, 15.5)], sides=12, caps=(1.0, 1.0)),
        Part("Chest", "chest", [((0, 122, 1.5), 23, 15.5), ((0, 132, 2.5), 27.5, 17.5), ((0, 142, 2.5), 30, 17.5),
                                ((0, 151, 1), 28.5, 15.5), ((0, 157, 0), 21, 12.5)], sides=12, caps=(1.0, 4.0)),
        Part("Neck", "neck", [((0, 150, 1), 10, 9.5), ((0, 160, 2), 9.5, 9), ((0, 168, 3), 8.5, 8)],
             sides=10, caps=(1.0, 1.0)),
        Part("Head", "head", [((0, 163, 4), 8.5, 9), ((0, 168, 4.5), 10.5, 11), ((0, 175, 4), 11, 12),
                              ((0, 183, 3.5), 10.5, 11.5), ((0, 189, 3), 8, 9)], sides=12, caps=(2.0, 3.5)),
    ],
    [
        Part("L_Shoulder", "shoulder", [((6, 153, 0), 8.5, 9), ((19, 154, 0), 10, 10.5), ((29, 152.5, 0), 11, 11)],
             caps=(1.0, 4.0)),
        Part("L_UpperArm", "arm", [((30, 152, 0), 11.5, 11.5), ((32.5, 142, 0.3), 11.5, 11),
                                   ((35, 130, 0.6), 10.5, 10), ((38, 118, 1), 8.5, 8.5)], caps=(4.0, 3.0)),
        Part("L_Forearm", "arm", [((38, 118, 1), 9, 9), ((40, 104, 2.5), 9.5, 9), ((42, 91, 4), 7, 6.5)],
             caps=(3.0, 2.0)),
        Part("L_Hand", "hand", [((42, 89, 4), 7.5, 6.5), ((42.5, 82, 5), 8.5, 7.5), ((43, 75, 6), 7.5, 6.5)],
             caps=(2.0, 4.0)),
        Part("L_Thigh", "thigh", [((14, 101, 0), 13, 13.5), ((15, 78, 1), 13, 13.5), ((16, 57, 2), 10.5, 11)],
             caps=(3.0, 3.0)),
        Part("L_Shin", "shin", [((16, 57, 2), 10, 10.5), ((16.5, 35, 1), 9.5, 10.5), ((17, 13, -1), 8, 8.5)],
             caps=(2.0, 2.0)),
        Part("L_Foot", "foot", [((17, 7, -9), 7, 6), ((17, 6.5, 2), 7.5, 6), ((17, 5.5, 11), 7, 5)],
             caps=(2.0, 0.5), front=UP),
        Part("L_Toe", "toe", [((17, 5, 10), 6.5, 4.5), ((17, 4.5, 19), 5.5, 3.5)], caps=(0.5, 3.0), front=UP),
    ],
)


def paint_brute(tiles):
    random = Random(0xB2B7E001)
    skin = hex_colour("#b27a52")
    skin_dark = shade(skin, 0.72)
    trousers = hex_colour("#93201f")
    boot = hex_colour("#26221f")
    wrap = hex_colour("#e3dccb")

    arm = tiles["arm"]
    arm.fill(skin)
    arm.mottle(random, 0.25, 0.08)
    # A tribal band round the upper arm.
    for k in range(4):
        arm.rect(0.0, 0.78 + k * 0.035, 1.0, 0.79 + k * 0.035, skin_dark, 0.9)
    arm.grain(random, 0.04)

    head = tiles["head"]
    head.fill(skin)
    head.mottle(random, 0.3, 0.06)
    # Stubble on the jaw and the back of the skull, eyebrows, eyes, nose, mouth and a scar.
    head.rect(0.0, 0.0, 1.0, 0.38, shade(skin, 0.78), 0.55)
    head.rect(0.0, 0.82, 1.0, 1.0, shade(skin, 0.85), 0.4)
    for side in (-1, 1):
        head.line(0.5 + side * 0.035, 0.66, 0.5 + side * 0.09, 0.68, 0.022, (40, 24, 18))
        head.ellipse(0.5 + side * 0.06, 0.6, 0.025, 0.035, (235, 228, 215))
        head.ellipse(0.5 + side * 0.055, 0.6, 0.011, 0.022, (30, 22, 18))
    head.line(0.5, 0.56, 0.5, 0.45, 0.02, skin_dark)
    head.ellipse(0.5, 0.44, 0.02, 0.018, skin_dark)
    head.line(0.46, 0.3, 0.54, 0.3, 0.016, (90, 36, 30))
    head.line(0.58, 0.7, 0.61, 0.5, 0.008, (200, 140, 120))
    # Ears at the sides.
    for u in (0.25, 0.75):
        head.ellipse(u, 0.55, 0.02, 0.08, skin_dark, 0.7)
    head.grain(random, 0.03)

    chest = tiles["chest"]
    chest.fill(skin)
    chest.mottle(random, 0.25, 0.07)
    # Pectorals and the breastbone line on the front (u = 0.5), shoulder blades on the back.
    for side in (-1, 1):
        chest.line(0.5 + side * 0.02, 0.42, 0.5 + side * 0.16, 0.47, 0.02, skin_dark, 0.8)
        chest.ellipse(0.5 + side * 0.09, 0.56, 0.07, 0.14, shade(skin, 1.08), 0.5)
    chest.line(0.5, 0.66, 0.5, 0.38, 0.012, skin_dark, 0.7)
    for u0, u1 in ((0.08, 0.12), (0.92, 0.88)):
        chest.line(u0, 0.65, u1, 0.42, 0.015, skin_dark, 0.5)
    chest.grain(random, 0.04)

    belly = tiles["belly"]
    belly.fill(skin)
    belly.mottle(random, 0.25, 0.07)
    # Abdominal muscles in two columns of three.
    for row in range(3):
        for side in (-1, 1):
            belly.ellipse(0.5 + side * 0.045, 0.22 + row * 0.25, 0.035, 0.09, shade(skin, 1.07), 0.7)
    belly.line(0.5, 0.05, 0.5, 0.95, 0.01, skin_dark, 0.7)
    belly.grain(random, 0.04)

    hips = tiles["hips"]
    hips.fill(trousers)
    hips.mottle(random, 0.2, 0.08)
    # Black belt with a gold buckle at the top, a seam down the middle.
    hips.rect(0.0, 0.68, 1.0, 0.92, (24, 20, 18))
    hips.rect(0.44, 0.7, 0.56, 0.9, (214, 170, 60))
    hips.rect(0.47, 0.74, 0.53, 0.86, (24, 20, 18))
    hips.line(0.5, 0.0, 0.5, 0.66, 0.01, shade(trousers, 0.6))
    hips.grain(random, 0.04)

    for name in ("thigh", "shin"):
        tile = tiles[name]
        tile.fill(trousers)
        tile.mottle(random, 0.2, 0.08)
        # A black stripe down the outer side (u = 0.25 is the fighter's right, 0.75 the left).
        for u in (0.25, 0.75):
            tile.rect(u - 0.03, 0.0, u + 0.03, 1.0, (20, 16, 16))
        tile.grain(random, 0.04)
    # The boot's shaft over the lower shin.
    shin = tiles["shin"]
    shin.rect(0.0, 0.0, 1.0, 0.45, boot)
    shin.rect(0.0, 0.42, 1.0, 0.47, shade(boot, 1.6))
    for k in range(5):
        shin.line(0.44, 0.06 + k * 0.08, 0.56, 0.1 + k * 0.08, 0.012, (120, 110, 100))

    for name in ("foot", "toe"):
        tile = tiles[name]
        tile.fill(boot)
        tile.mottle(random, 0.25, 0.1)
        # The sole: round the foot the seam (u = 0 and 1) lies under it.
        tile.rect(0.0, 0.0, 0.18, 1.0, (12, 10, 10))
        tile.rect(0.82, 0.0, 1.0, 1.0, (12, 10, 10))
        tile.grain(random, 0.05)

    hand = tiles["hand"]
    hand.fill(wrap)
    for k in range(7):
        hand.line(0.0, 0.05 + k * 0.14, 1.0, 0.12 + k * 0.14, 0.015, shade(wrap, 0.8))
    hand.grain(random, 0.04)

    for name in ("neck", "shoulder"):
        tile = tiles[name]
        tile.fill(skin)
        tile.mottle(random, 0.25, 0.07)
        tile.grain(random, 0.04)
    tiles["shoulder"].rect(0.0, 0.0, 1.0, 0.3, shade(skin, 0.9), 0.5)


BRUTE = Fighter("brute", "Brute", BRUTE_BONES, BRUTE_PARTS, paint_brute, "BruteSkin")

# ---- The girl: slim and quick, teal top, purple skirt, white trainers, auburn ponytail ------------------

GIRL_BONES = skeleton(
    [
        ("Hips", None, (0.0, 96.0, 0.0)),
        ("Spine", "Hips", (0.0, 108.0, 0.0)),
        ("Chest", "Spine", (0.0, 124.0, 0.0)),
        ("Neck", "Chest", (0.0, 146.0, 1.0)),
        ("Head", "Neck", (0.0, 153.0, 2.0)),
    ],
    [
        ("L_Shoulder", "Chest", (5.0, 141.0, 0.0)),
        ("L_UpperArm", "L_Shoulder", (17.0, 141.0, 0.0)),
        ("L_Forearm", "L_UpperArm", (20.0, 115.0, 0.0)),
        ("L_Hand", "L_Forearm", (22.5, 91.0, 2.0)),
        ("L_Thigh", "Hips", (9.0, 94.0, 0.0)),
        ("L_Shin", "L_Thigh", (10.0, 52.0, 1.0)),
        ("L_Foot", "L_Shin", (10.0, 10.0, -1.0)),
        ("L_Toe", "L_Foot", (10.0, 3.5, 9.0)),
    ],
    extra=[
        ("Hair1", "Head", (0.0, 167.0, -9.0)),
        ("Hair2", "Hair1", (0.0, 150.0, -17.0)),
    ],
)

GIRL_PARTS = symmetric(
    [
        Part("Hips", "hips", [((0, 83, 0.5), 9, 7), ((0, 88, 0), 14.5, 10.5), ((0, 95, 0), 15.5, 11),
                              ((0, 102, 0), 14, 10)], sides=12, caps=(2.5, 1.0)),
        Part("Hips", "skirt", [((0, 104, 0), 15, 11), ((0, 93, 0), 19, 14.5), ((0, 81, 0), 24, 19)],
             sides=12, caps=(0.0, 0.0), inside=True),
        Part("Spine", "belly", [((0, 100, 0), 13.5, 9.5), ((0, 108, 0.5), 12.5, 9),
                                ((0, 116, 1), 13.5, 9.5)], sides=12, caps=(1.0, 1.0)),
        Part("Chest", "chest", [((0, 114, 1), 14, 10), ((0, 122, 2), 15.5, 12), ((0, 131, 1.5), 16.5, 10.5),
                                ((0, 139, 0.5), 16, 9.5), ((0, 145, 0), 10.5, 7.5)], sides=12, caps=(1.0, 3.0)),
        Part("Neck", "neck", [((0, 140, 1), 5, 5), ((0, 148, 1.5), 4.5, 4.5), ((0, 155, 2), 4.5, 4.5)],
             caps=(1.0, 1.0)),
        Part("Head", "head", [((0, 150, 2.5), 6, 6.5), ((0, 154, 3), 8.5, 9.5), ((0, 161, 2.5), 9, 10.5),
                              ((0, 168, 2), 8.5, 10), ((0, 173, 1.5), 6.5, 7.5)], sides=12, caps=(1.5, 3.0)),
        # The hair: a shell set back so that its front stays inside the face.
        Part("Head", "hair", [((0, 156, -2.5), 9.6, 11), ((0, 163, -1.5), 9.9, 11.8), ((0, 169, -1), 9.3, 11.2),
                              ((0, 174, -0.5), 7.2, 8.6)], sides=12, caps=(0.0, 3.5)),
        Part("Hair1", "hair", [((0, 168, -8), 4, 4.5), ((0, 160, -12.5), 4.8, 5.2), ((0, 150, -17), 4.6, 4.8)],
             caps=(1.0, 1.0)),
        Part("Hair2", "hair", [((0, 151, -17), 4.6, 4.8), ((0, 139, -19.5), 4.2, 4.4), ((0, 128, -20), 2.2, 2.4)],
             caps=(1.0, 3.0)),
    ],
    [
        Part("L_Shoulder", "shoulder", [((4, 141, 0), 5, 5.5), ((11, 142, 0), 5.5, 6), ((17, 141.5, 0), 6, 6)],
             caps=(1.0, 3.0)),
        Part("L_UpperArm", "arm", [((17, 141, 0), 6, 6), ((18.5, 128, 0), 5.6, 5.4), ((20, 115, 0), 4.6, 4.6)],
             caps=(2.5, 2.0)),
        Part("L_Forearm", "arm", [((20, 115, 0), 4.7, 4.7), ((21.3, 103, 1), 4.6, 4.3), ((22.5, 92, 2), 3.5, 3.3)],
             caps=(2.0, 1.5)),
        Part("L_Hand", "hand", [((22.5, 90.5, 2), 4, 3.4), ((23, 84, 2.8), 4.5, 3.8), ((23.5, 78, 3.5), 3.6, 3.1)],
             caps=(1.5, 2.5)),
        Part("L_Thigh", "thigh", [((9, 97, 0), 8.5, 9), ((9.6, 75, 1), 7.5, 8), ((10, 53, 1), 5.5, 6)],
             caps=(2.0, 2.0)),
        Part("L_Shin", "shin", [((10, 53, 1), 5.5, 6), ((10, 33, 0.5), 5.2, 6), ((10, 13, -1), 3.8, 4.2)],
             caps=(1.5, 1.5)),
        Part("L_Foot", "foot", [((10, 6, -7), 4.5, 5), ((10, 5.5, 2), 5, 4.5), ((10, 4.5, 9), 4.6, 3.8)],
             caps=(1.5, 0.5), front=UP),
        Part("L_Toe", "toe", [((10, 4, 8.5), 4.4, 3.4), ((10, 3.6, 15), 3.8, 2.6)], caps=(0.5, 2.5), front=UP),
    ],
)


def paint_girl(tiles):
    random = Random(0x6A11E002)
    skin = hex_colour("#efc6a4")
    skin_dark = shade(skin, 0.8)
    top = hex_colour("#1a9aa3")
    trim = hex_colour("#f2f0ea")
    skirt = hex_colour("#6c2a8c")
    hair = hex_colour("#8a2e18")
    shoe = hex_colour("#eceaf0")
    pink = hex_colour("#e0427a")

    for name in ("arm", "shoulder", "neck", "thigh", "belly"):
        tile = tiles[name]
        tile.fill(skin)
        tile.mottle(random, 0.3, 0.05)
        tile.grain(random, 0.02)
    # A bracelet at the wrist end of the forearm (the arm tile's low v is the limb's far end).
    tiles["arm"].rect(0.0, 0.04, 1.0, 0.1, pink)
    # The top's straps over the shoulders: round the shoulder u = 0.25 is the top of the left one and
    # u = 0.75 the top of the right one.
    shoulder = tiles["shoulder"]
    for u in (0.25, 0.75):
        shoulder.rect(u - 0.08, 0.0, u + 0.08, 1.0, top)
    # Navel and the top's hem at the top of the midriff.
    belly = tiles["belly"]
    belly.ellipse(0.5, 0.35, 0.012, 0.03, skin_dark)
    belly.rect(0.0, 0.82, 1.0, 1.0, top)
    belly.rect(0.0, 0.8, 1.0, 0.84, trim)

    chest = tiles["chest"]
    chest.fill(top)
    chest.mottle(random, 0.25, 0.07)
    chest.rect(0.0, 0.0, 1.0, 0.05, trim)
    # A white chevron on the front and a number on the back.
    chest.line(0.4, 0.62, 0.5, 0.45, 0.04, trim)
    chest.line(0.5, 0.45, 0.6, 0.62, 0.04, trim)
    chest.ellipse(0.0, 0.5, 0.06, 0.12, trim, 0.9)
    chest.ellipse(1.0, 0.5, 0.06, 0.12, trim, 0.9)
    # Bare neckline at the top.
    chest.rect(0.3, 0.86, 0.7, 1.0, skin)
    chest.grain(random, 0.03)

    hips = tiles["hips"]
    hips.fill(shade(skirt, 0.55))
    hips.grain(random, 0.04)

    skirt_tile = tiles["skirt"]
    skirt_tile.fill(skirt)
    # Pleats: darker lines from the waist down, and a white hem.
    for k in range(12):
        u = (k + 0.5) / 12
        skirt_tile.line(u, 0.0, u, 1.0, 0.02, shade(skirt, 0.7))
    skirt_tile.rect(0.0, 0.0, 1.0, 0.06, trim)
    skirt_tile.rect(0.0, 0.86, 1.0, 1.0, shade(skirt, 0.6))
    skirt_tile.grain(random, 0.03)

    thigh = tiles["thigh"]
    thigh.rect(0.0, 0.9, 1.0, 1.0, shade(skirt, 0.55))
    shin = tiles["shin"]
    shin.fill(skin)
    shin.mottle(random, 0.3, 0.05)
    # White socks with pink stripes over the lower shin.
    shin.rect(0.0, 0.0, 1.0, 0.4, trim)
    shin.rect(0.0, 0.3, 1.0, 0.34, pink)
    shin.rect(0.0, 0.36, 1.0, 0.38, pink)
    shin.grain(random, 0.02)

    for name in ("foot", "toe"):
        tile = tiles[name]
        tile.fill(shoe)
        tile.rect(0.0, 0.0, 0.16, 1.0, shade(pink, 0.8))
        tile.rect(0.84, 0.0, 1.0, 1.0, shade(pink, 0.8))
        tile.grain(random, 0.03)
    foot = tiles["foot"]
    for u in (0.3, 0.7):
        foot.line(u - 0.05, 0.2, u + 0.05, 0.8, 0.03, pink)

    hand = tiles["hand"]
    hand.fill(pink)
    hand.rect(0.0, 0.0, 1.0, 0.35, skin)
    hand.grain(random, 0.03)

    head = tiles["head"]
    head.fill(skin)
    head.mottle(random, 0.3, 0.04)
    # Hair on the back half and over the brow; eyes, brows, mouth, blush.
    head.rect(0.0, 0.0, 0.3, 1.0, hair)
    head.rect(0.7, 0.0, 1.0, 1.0, hair)
    head.rect(0.0, 0.78, 1.0, 1.0, hair)
    for k in range(5):
        u = 0.38 + k * 0.06
        head.ellipse(u, 0.78, 0.04, 0.07, hair)
    for side in (-1, 1):
        head.line(0.5 + side * 0.03, 0.7, 0.5 + side * 0.085, 0.69, 0.012, shade(hair, 0.8))
        head.ellipse(0.5 + side * 0.058, 0.6, 0.026, 0.045, (250, 248, 245))
        head.ellipse(0.5 + side * 0.055, 0.595, 0.016, 0.034, (40, 110, 70))
        head.ellipse(0.5 + side * 0.055, 0.595, 0.007, 0.016, (15, 15, 15))
        head.ellipse(0.5 + side * 0.085, 0.46, 0.025, 0.02, (240, 150, 140), 0.5)
    head.line(0.5, 0.55, 0.505, 0.47, 0.01, skin_dark)
    head.line(0.475, 0.38, 0.525, 0.38, 0.014, (190, 70, 80))
    head.grain(random, 0.02)

    hair_tile = tiles["hair"]
    hair_tile.fill(hair)
    for k in range(24):
        u = random.uniform(0.0, 1.0)
        hair_tile.line(u, 0.0, u + random.uniform(-0.03, 0.03), 1.0, 0.01, shade(hair, random.uniform(0.75, 1.3)))
    # The hair tie near the ponytail's root.
    hair_tile.rect(0.0, 0.9, 1.0, 0.96, pink)
    hair_tile.grain(random, 0.03)


GIRL = Fighter("girl", "Girl", GIRL_BONES, GIRL_PARTS, paint_girl, "GirlSkin",
               ponytail=(("Hair1", "Hair2"), (0.0, 128.0, -20.0)))

FIGHTERS = (BRUTE, GIRL)
