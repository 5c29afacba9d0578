"""The fighters' animations as key poses.

A pose gives bones their rotations in degrees (x, y, z, applied x first, as the engine and the file
format compose them) and the hips an offset from their rest place. Bones rest unrotated with frames
parallel to the model's axes (facing +z, +x to the fighter's left), so, for instance:
- a limb hanging down swings forward with a negative x rotation, back with a positive one;
- the spine, neck and head lean forward with a positive x rotation;
- a knee bends with a positive x rotation of the shin, an elbow with a negative one of the forearm;
- a positive y rotation turns the front towards the fighter's left;
- a left limb lifts sideways with a positive z rotation, a right one with a negative one.

Poses are written for a fighter leading with the left side (left foot and hand forward) and turned by
mirroring for one leading with the right: left and right bones swap and y and z rotations change sign.
The brute leads with the left and the girl with the right, so that each turns to the camera the side
whose limbs throw the big blows."""


class Pose:
    """Bone rotations, the hips' offset and how high the lowest point of the body floats over the
    floor: every key pose is set on the floor (lift 0) or that far above it before it is written, so
    the offsets' heights are only a first guess."""

    def __init__(self, rotations=None, offset=(0.0, 0.0, 0.0), lift=0.0):
        self.rotations = dict(rotations or {})
        self.offset = offset
        self.lift = lift

    def with_(self, offset=None, lift=None, **bones):
        """A copy with some bones set (keyword per bone: an (x, y, z) triple) and maybe a new offset
        or lift."""
        rotations = dict(self.rotations)
        rotations.update(bones)
        return Pose(rotations, self.offset if offset is None else offset, self.lift if lift is None else lift)

    def rotation(self, bone):
        return self.rotations.get(bone, (0.0, 0.0, 0.0))

    def mirrored(self):
        rotations = {}
        for bone, (x, y, z) in self.rotations.items():
            if bone.startswith("L_"):
                bone = "R_" + bone[2:]
            elif bone.startswith("R_"):
                bone = "L_" + bone[2:]
            rotations[bone] = (x, -y, -z)
        dx, dy, dz = self.offset
        return Pose(rotations, (-dx, dy, dz), self.lift)


class Move:
    """Keys of one animation: [(frame, pose)] from frame 0, the last key ending the animation."""

    def __init__(self, keys):
        self.keys = keys
        assert keys[0][0] == 0 and all(a[0] < b[0] for a, b in zip(keys, keys[1:]))

    @property
    def frames(self):
        return [frame for frame, _ in self.keys]

    def mirrored(self):
        return Move([(frame, pose.mirrored()) for frame, pose in self.keys])


def lerp_pose(a, b, t):
    bones = set(a.rotations) | set(b.rotations)
    rotations = {}
    for bone in bones:
        ra = a.rotation(bone)
        rb = b.rotation(bone)
        rotations[bone] = tuple(ra[i] + (rb[i] - ra[i]) * t for i in range(3))
    offset = tuple(a.offset[i] + (b.offset[i] - a.offset[i]) * t for i in range(3))
    return Pose(rotations, offset, a.lift + (b.lift - a.lift) * t)


# ---- Shared poses (leading with the left) ---------------------------------------------------------------

def stance(heavy):
    """The guard both fighters return to: knees bent, fists up. The brute stands lower and wider."""
    if heavy:
        return Pose({
            "Hips": (0, -12, 0),
            "Spine": (6, -4, 0),
            "Chest": (4, -6, 0),
            "Neck": (-4, 6, 0),
            "Head": (-6, 10, 0),
            "L_Thigh": (-20, 0, 6),
            "L_Shin": (22, 0, 0),
            "L_Foot": (-2, 8, 0),
            "R_Thigh": (14, 0, -6),
            "R_Shin": (18, 0, 0),
            "R_Foot": (-32, 0, 0),
            "L_UpperArm": (-52, 0, 14),
            "L_Forearm": (-92, 0, -12),
            "L_Hand": (-8, 0, 0),
            "R_UpperArm": (-34, 0, -16),
            "R_Forearm": (-118, 0, 14),
            "R_Hand": (-8, 0, 0),
        }, (0.0, -6.0, 0.0))
    return Pose({
        "Hips": (0, -14, 0),
        "Spine": (4, -4, 0),
        "Chest": (3, -6, 0),
        "Neck": (-2, 8, 0),
        "Head": (-4, 10, 0),
        "L_Thigh": (-16, 0, 3),
        "L_Shin": (16, 0, 0),
        "L_Foot": (0, 8, 0),
        "R_Thigh": (14, 0, -3),
        "R_Shin": (20, 0, 0),
        "R_Foot": (-34, 0, 0),
        "L_UpperArm": (-46, 0, 10),
        "L_Forearm": (-104, 0, -10),
        "L_Hand": (-10, 0, 0),
        "R_UpperArm": (-30, 0, -12),
        "R_Forearm": (-124, 0, 12),
        "R_Hand": (-10, 0, 0),
    }, (0.0, -4.0, 0.0))


def idle(base, heavy):
    """Breathing and a slight sway in the guard; the girl bounces on her toes."""
    if heavy:
        breathe = base.with_(offset=(0.0, -7.5, 0.0), Chest=(6, -6, 0), Spine=(7, -4, 0),
                             L_UpperArm=(-50, 0, 15), R_UpperArm=(-32, 0, -17))
        return Move([(0, base), (20, breathe), (40, base)])
    bounce = base.with_(offset=(0.0, -8.0, 0.0), L_Shin=(26, 0, 0), R_Shin=(30, 0, 0), L_Thigh=(-21, 0, 3),
                        R_Thigh=(9, 0, -3), R_Foot=(-28, 0, 0), L_Foot=(-5, 8, 0),
                        L_UpperArm=(-48, 0, 10), R_UpperArm=(-32, 0, -12))
    return Move([(0, base), (9, bounce), (18, base), (27, bounce), (36, base)])


def walk(base, heavy, backwards):
    """One cycle of two steps, guard kept. Walking away plays the cycle backwards."""
    stride = 22 if heavy else 26
    lift = 40 if heavy else 46
    bob = -9.0 if heavy else -7.0

    def step(lead_forward, passing, t):
        # lead_forward: which leg is ahead at the contact; passing: legs crossing, swing knee lifted.
        if passing:
            swing = "R" if lead_forward else "L"
            plant = "L" if swing == "R" else "R"
            pose = base.with_(offset=(0.0, bob + 4.0, 0.0))
            pose = pose.with_(**{f"{swing}_Thigh": (-8, 0, 0), f"{swing}_Shin": (lift, 0, 0),
                                 f"{swing}_Foot": (-6, 0, 0), f"{plant}_Thigh": (2, 0, 0),
                                 f"{plant}_Shin": (6, 0, 0), f"{plant}_Foot": (-8, 0, 0)})
        else:
            ahead = "L" if lead_forward else "R"
            behind = "R" if lead_forward else "L"
            pose = base.with_(offset=(0.0, bob, 0.0))
            pose = pose.with_(**{f"{ahead}_Thigh": (-stride, 0, 0), f"{ahead}_Shin": (10, 0, 0),
                                 f"{ahead}_Foot": (12, 0, 0), f"{behind}_Thigh": (stride * 0.8, 0, 0),
                                 f"{behind}_Shin": (18, 0, 0), f"{behind}_Foot": (-34, 0, 0)})
        # Shoulders counter the hips a little.
        twist = 6 * t
        pose = pose.with_(Chest=(base.rotation("Chest")[0], base.rotation("Chest")[1] + twist, 0))
        return pose

    keys = [(0, step(True, False, 1)), (6, step(True, True, 0)), (12, step(False, False, -1)),
            (18, step(False, True, 0)), (24, step(True, False, 1))]
    if backwards:
        keys = [(24 - frame, pose) for frame, pose in reversed(keys)]
    return Move(keys)


def dash(base, heavy):
    """The forward move: a crouch and a lunging slide towards the opponent."""
    crouch = base.with_(offset=(0.0, -16.0, 0.0), Spine=(18, -4, 0), L_Shin=(40, 0, 0), R_Shin=(36, 0, 0),
                        L_Thigh=(-30, 0, 6), R_Thigh=(6, 0, -6), R_Foot=(-30, 0, 0))
    lunge = base.with_(offset=(0.0, -14.0, 26.0), Spine=(24, -4, 0), Chest=(8, -6, 0),
                       L_Thigh=(-50, 0, 6), L_Shin=(36, 0, 0), L_Foot=(10, 8, 0),
                       R_Thigh=(34, 0, -6), R_Shin=(24, 0, 0), R_Foot=(-40, 0, 0))
    land = base.with_(offset=(0.0, -12.0, 8.0), Spine=(14, -4, 0), L_Shin=(34, 0, 0), R_Shin=(30, 0, 0))
    if heavy:
        return Move([(0, base), (4, crouch), (8, lunge), (12, land), (16, base)])
    return Move([(0, base), (3, crouch), (7, lunge), (10, land), (14, base)])


def hop(base, heavy):
    """The backward move: a hop away with the legs tucked."""
    crouch = base.with_(offset=(0.0, -14.0, 2.0), Spine=(12, -4, 0), L_Shin=(38, 0, 0), R_Shin=(36, 0, 0),
                        L_Thigh=(-28, 0, 6), R_Thigh=(-4, 0, -6))
    air = base.with_(offset=(0.0, 0.0, -18.0), lift=16.0 if heavy else 24.0, Spine=(-6, -4, 0), Chest=(-4, -6, 0),
                     L_Thigh=(-46, 0, 6), L_Shin=(70, 0, 0), R_Thigh=(-26, 0, -6), R_Shin=(80, 0, 0),
                     R_Foot=(-10, 0, 0), L_UpperArm=(-60, 0, 24), R_UpperArm=(-40, 0, -26))
    land = base.with_(offset=(0.0, -14.0, -8.0), Spine=(14, -4, 0), L_Shin=(40, 0, 0), R_Shin=(38, 0, 0),
                      L_Thigh=(-30, 0, 6), R_Thigh=(4, 0, -6))
    if heavy:
        return Move([(0, base), (4, crouch), (10, air), (15, land), (20, base)])
    return Move([(0, base), (3, crouch), (8, air), (12, land), (16, base)])


# ---- Attacks: each returns (move, hit frame) ---------------------------------------------------------------

def jab(base, heavy):
    """Lead hand straight out. The hit milestone opens on the frame the arm is fully out."""
    wind = base.with_(L_UpperArm=(-44, 0, 14), L_Forearm=(-112, 0, -12), Chest=(4, 2, 0))
    out = base.with_(offset=(0.0, -7.0, 6.0), Chest=(6, -26, 0), Spine=(8, -8, 0), Head=(-8, 18, 0),
                     L_UpperArm=(-90, 0, 4), L_Forearm=(-4, 0, 0), L_Hand=(0, 0, 0))
    back = base.with_(L_UpperArm=(-60, 0, 12), L_Forearm=(-80, 0, -10))
    if heavy:
        return Move([(0, base), (3, wind), (6, out), (8, out), (11, back), (15, base)]), 6
    return Move([(0, base), (2, wind), (4, out), (6, out), (9, back), (12, base)]), 4


def cross(base, heavy):
    """Rear hand thrown across with the hips and shoulders turning behind it."""
    load = base.with_(Hips=(0, -22, 0), Chest=(4, -16, 0), R_UpperArm=(-24, 0, -18), R_Forearm=(-126, 0, 14))
    out = base.with_(offset=(0.0, -8.0, 12.0), Hips=(0, 10, 0), Spine=(10, 8, 0), Chest=(8, 22, 0),
                     Head=(-10, -16, 0), R_UpperArm=(-92, 0, -2), R_Forearm=(-6, 0, 0), R_Hand=(0, 0, 0),
                     L_UpperArm=(-30, 0, 18), L_Forearm=(-120, 0, -14),
                     R_Thigh=(24, 0, -6), R_Foot=(-40, 0, 0))
    back = base.with_(Chest=(6, 4, 0), R_UpperArm=(-50, 0, -14), R_Forearm=(-90, 0, 14))
    if heavy:
        return Move([(0, base), (5, load), (8, out), (10, out), (14, back), (18, base)]), 8
    return Move([(0, base), (3, load), (6, out), (8, out), (11, back), (15, base)]), 6


def front_kick(base):
    """The brute's rear-leg push kick: knee up, foot driven out flat."""
    chamber = base.with_(offset=(0.0, -4.0, 0.0), Spine=(-4, -4, 0), R_Thigh=(-84, 0, -4), R_Shin=(100, 0, 0),
                         R_Foot=(10, 0, 0), L_Shin=(14, 0, 0), L_Thigh=(-10, 0, 6))
    out = base.with_(offset=(0.0, -2.0, 10.0), Spine=(-12, -4, 0), Chest=(-6, -6, 0), R_Thigh=(-92, 0, -4),
                     R_Shin=(0, 0, 0), R_Foot=(-28, 0, 0), L_Shin=(10, 0, 0), L_Thigh=(-6, 0, 6),
                     L_UpperArm=(-40, 0, 24), R_UpperArm=(-20, 0, -30))
    return Move([(0, base), (6, chamber), (10, out), (13, out), (17, chamber), (22, base)]), 9


def hammer(base):
    """The brute's double-fisted smash: both arms high, then down onto the opponent."""
    raised = base.with_(offset=(0.0, -2.0, -4.0), Spine=(-6, 0, 0), Chest=(-6, 0, 0), Head=(-10, 0, 0),
                        L_UpperArm=(-158, 0, -6), L_Forearm=(-40, 0, 0), R_UpperArm=(-158, 0, 6),
                        R_Forearm=(-40, 0, 0), Hips=(0, 0, 0), L_Thigh=(-14, 0, 6), R_Thigh=(10, 0, -6))
    smash = base.with_(offset=(0.0, -20.0, 14.0), Spine=(28, 0, 0), Chest=(14, 0, 0), Head=(-20, 0, 0),
                       L_UpperArm=(-88, 0, -10), L_Forearm=(-14, 0, 0), R_UpperArm=(-88, 0, 10),
                       R_Forearm=(-14, 0, 0), Hips=(0, 0, 0), L_Thigh=(-36, 0, 6), L_Shin=(44, 0, 0),
                       R_Thigh=(20, 0, -6), R_Shin=(36, 0, 0))
    return Move([(0, base), (10, raised), (13, raised), (16, smash), (19, smash), (24, base.with_(Spine=(14, -4, 0))),
                 (28, base)]), 16


def high_kick(base):
    """The girl's rear-leg roundhouse at head height."""
    chamber = base.with_(offset=(0.0, -2.0, 0.0), Hips=(0, 20, 0), Spine=(-8, 0, 0), R_Thigh=(-70, 0, -30),
                         R_Shin=(100, 0, 0), L_Foot=(0, 40, 0))
    out = base.with_(offset=(0.0, 0.0, 6.0), Hips=(0, 40, 0), Spine=(-22, -10, 0), Chest=(-8, -10, 0),
                     Head=(4, -20, 0), R_Thigh=(-112, 0, -24), R_Shin=(6, 0, 0), R_Foot=(-30, 0, 0),
                     L_Thigh=(-4, 0, 3), L_Shin=(8, 0, 0), L_Foot=(0, 50, 0),
                     L_UpperArm=(-20, 0, 40), R_UpperArm=(-10, 0, -50))
    return Move([(0, base), (5, chamber), (9, out), (12, out), (16, chamber), (20, base)]), 7


def spin_kick(base):
    """The girl's spinning back kick: she turns her back, the leg shoots out behind her into the
    opponent, and she turns on round to face him again."""
    turn = base.with_(offset=(0.0, -6.0, 0.0), Hips=(0, -100, 0), Spine=(6, -10, 0), Head=(-4, -30, 0),
                      L_Foot=(0, -10, 0))
    back = base.with_(offset=(0.0, -4.0, -6.0), Hips=(0, -180, 0), Spine=(34, 0, 0), Chest=(8, 0, 0),
                      Head=(-30, -40, 0), R_Thigh=(88, 0, 0), R_Shin=(4, 0, 0), R_Foot=(-30, 0, 0),
                      L_Thigh=(-30, 0, 3), L_Shin=(26, 0, 0), L_UpperArm=(-20, 0, 30), R_UpperArm=(-20, 0, -30))
    around = base.with_(offset=(0.0, -6.0, 0.0), Hips=(0, -290, 0), Spine=(6, -4, 0), R_Thigh=(-10, 0, -3),
                        R_Shin=(60, 0, 0))
    full = base.with_(Hips=(0, -374, 0))
    return Move([(0, base), (7, turn), (12, back), (15, back), (19, back.with_(R_Thigh=(40, 0, 0), R_Shin=(60, 0, 0))),
                 (23, around), (26, full)]), 12


# ---- Reactions and ends -------------------------------------------------------------------------------------

def hit_head(base):
    """Reaction 12: the head snaps back from a light punch."""
    snap = base.with_(offset=(0.0, -6.0, -10.0), Neck=(-22, 6, 0), Head=(-22, 16, 0), Chest=(-10, -6, 0),
                      Spine=(-4, -4, 0), L_UpperArm=(-30, 0, 24), R_UpperArm=(-20, 0, -26))
    return Move([(0, base), (2, snap), (5, snap.with_(offset=(0.0, -6.0, -14.0))), (12, base)])


def hit_body(base):
    """Reaction 13: doubled over by a blow to the body."""
    fold = base.with_(offset=(0.0, -14.0, -12.0), Spine=(28, -4, 0), Chest=(18, -6, 0), Head=(8, 10, 0),
                      L_UpperArm=(-24, 0, 6), L_Forearm=(-100, 0, -40), R_UpperArm=(-24, 0, -6),
                      R_Forearm=(-100, 0, 40), L_Shin=(34, 0, 0), R_Shin=(30, 0, 0))
    return Move([(0, base), (3, fold), (9, fold.with_(offset=(0.0, -12.0, -14.0))), (15, base)])


def knocked_back(base, distance):
    """Reaction 19: kicked back, the hips sliding away until they have covered the push-back the game
    applies when the reaction ends; from there the next pose at the rest place joins up."""
    fling = base.with_(offset=(0.0, -4.0, -distance * 0.25), Spine=(-14, -4, 0), Chest=(-16, -6, 0),
                       Head=(-18, 10, 0), L_UpperArm=(-40, 0, 50), R_UpperArm=(-30, 0, -50),
                       L_Forearm=(-40, 0, 0), R_Forearm=(-50, 0, 0), L_Thigh=(-30, 0, 6), R_Thigh=(20, 0, -6))
    stagger = base.with_(offset=(0.0, -12.0, -distance * 0.75), Spine=(-6, -4, 0), Chest=(-6, -6, 0),
                         L_Thigh=(-34, 0, 6), L_Shin=(30, 0, 0), R_Thigh=(30, 0, -6), R_Shin=(34, 0, 0))
    settle = base.with_(offset=(base.offset[0], base.offset[1], -distance))
    return Move([(0, base), (3, fling), (10, stagger), (15, settle), (18, settle)])


def hit_heavy(base):
    """Reaction 14: a heavy blow; the knees buckle and the body reels."""
    reel = base.with_(offset=(0.0, -22.0, -16.0), Spine=(-24, -4, 0), Chest=(-16, -6, 0), Head=(-24, 20, 0),
                      L_UpperArm=(-20, 0, 50), R_UpperArm=(-10, 0, -56), L_Forearm=(-40, 0, 0),
                      R_Forearm=(-30, 0, 0), L_Thigh=(-40, 0, 6), L_Shin=(56, 0, 0), R_Thigh=(10, 0, -6),
                      R_Shin=(50, 0, 0), R_Foot=(-40, 0, 0))
    sag = base.with_(offset=(0.0, -18.0, -20.0), Spine=(20, -4, 0), Chest=(10, -6, 0), Head=(10, 10, 0),
                     L_Shin=(44, 0, 0), R_Shin=(40, 0, 0))
    return Move([(0, base), (3, reel), (9, sag), (14, sag), (20, base)])


def lying_on_back(offset_z):
    """The body flat on its back along the floor, head behind."""
    return Pose({
        "Hips": (-88, 0, 0),
        "Spine": (-4, 0, 0),
        "Chest": (-2, 0, 0),
        "Neck": (6, 0, 0),
        "Head": (4, 30, 0),
        "L_Thigh": (-12, 0, 14),
        "L_Shin": (20, 0, 0),
        "L_Foot": (30, 0, 0),
        "R_Thigh": (-4, 0, -10),
        "R_Shin": (6, 0, 0),
        "R_Foot": (30, 0, 0),
        "L_UpperArm": (-180, 0, 25),
        "L_Forearm": (10, 0, 0),
        "R_UpperArm": (-184, 0, -35),
        "R_Forearm": (24, 0, 0),
    }, (0.0, 0.0, offset_z))


def lying_face_down(offset_z):
    """The body flat on its front, head towards the opponent, face turned aside."""
    return Pose({
        "Hips": (88, 0, 0),
        "Spine": (2, 0, 0),
        "Chest": (0, 0, 0),
        "Neck": (-20, 0, 0),
        "Head": (-10, -60, 0),
        "L_Thigh": (6, 0, 10),
        "L_Shin": (14, 0, 0),
        "L_Foot": (40, 0, 0),
        "R_Thigh": (2, 0, -6),
        "R_Shin": (30, 0, 0),
        "R_Foot": (40, 0, 0),
        "L_UpperArm": (-180, 0, 30),
        "L_Forearm": (-20, 0, 0),
        "R_UpperArm": (-186, 0, -40),
        "R_Forearm": (-10, 0, 0),
    }, (0.0, 0.0, offset_z))


def ko_backwards(base):
    """Knock-out 15 (after a blow to the head or a kick): staggers back and falls flat on the back."""
    reel = base.with_(offset=(0.0, 0.0, -16.0), Spine=(-18, -4, 0), Chest=(-14, -6, 0), Head=(-26, 10, 0),
                      L_UpperArm=(-30, 0, 50), R_UpperArm=(-20, 0, -50), L_Forearm=(-30, 0, 0),
                      R_Forearm=(-30, 0, 0))
    buckle = base.with_(offset=(0.0, 0.0, -30.0), lift=2.0, Hips=(-24, 0, 0), Spine=(-14, 0, 0), Chest=(-10, 0, 0),
                        Head=(-10, 0, 0), L_Thigh=(-60, 0, 10), L_Shin=(80, 0, 0), R_Thigh=(-40, 0, -10),
                        R_Shin=(86, 0, 0), L_UpperArm=(-40, 0, 60), R_UpperArm=(-30, 0, -60))
    fall = base.with_(offset=(0.0, 0.0, -50.0), lift=14.0, Hips=(-64, 0, 0), Spine=(-8, 0, 0), Head=(10, 0, 0),
                      L_Thigh=(-40, 0, 14), L_Shin=(50, 0, 0), R_Thigh=(-30, 0, -10), R_Shin=(40, 0, 0),
                      L_UpperArm=(-60, 0, 70), R_UpperArm=(-50, 0, -70))
    down = lying_on_back(-60.0)
    bounce = down.with_(lift=5.0, Hips=(-82, 0, 0), Head=(14, 30, 0))
    return Move([(0, base), (4, reel), (12, buckle), (18, fall), (23, down), (26, bounce), (30, down), (40, down)])


def ko_forwards(base):
    """Knock-out 16 (after a blow to the body): doubles over, drops to the knees and falls on the face."""
    fold = base.with_(offset=(0.0, 0.0, -8.0), Spine=(32, -4, 0), Chest=(18, -6, 0), Head=(10, 10, 0),
                      L_UpperArm=(-24, 0, 6), L_Forearm=(-100, 0, -40), R_UpperArm=(-24, 0, -6),
                      R_Forearm=(-100, 0, 40), L_Shin=(40, 0, 0), R_Shin=(36, 0, 0))
    kneel = Pose({
        "Hips": (10, 0, 0), "Spine": (26, 0, 0), "Chest": (14, 0, 0), "Head": (10, 0, 0),
        "L_Thigh": (-16, 0, 6), "L_Shin": (100, 0, 0), "L_Foot": (30, 0, 0),
        "R_Thigh": (-10, 0, -6), "R_Shin": (96, 0, 0), "R_Foot": (30, 0, 0),
        "L_UpperArm": (-20, 0, 10), "L_Forearm": (-40, 0, 0), "R_UpperArm": (-20, 0, -10), "R_Forearm": (-40, 0, 0),
    }, (0.0, 0.0, 4.0))
    topple = kneel.with_(offset=(0.0, 0.0, 20.0), Hips=(50, 0, 0), L_Shin=(60, 0, 0), R_Shin=(56, 0, 0),
                         L_UpperArm=(-90, 0, 20), R_UpperArm=(-80, 0, -20), Head=(-10, 0, 0))
    down = lying_face_down(46.0)
    return Move([(0, base), (5, fold), (12, fold.with_(L_Shin=(60, 0, 0), R_Shin=(56, 0, 0))), (18, kneel),
                 (24, kneel), (30, topple), (35, down), (44, down)])


def ko_spin(base):
    """Knock-out 17 (any other blow): spun round by the blow, collapsing face down."""
    spun = base.with_(offset=(0.0, 0.0, -6.0), lift=1.5, Hips=(0, -90, 0), Spine=(-10, -10, 0), Head=(-20, -20, 0),
                      L_UpperArm=(-40, 0, 70), R_UpperArm=(-40, 0, -70), L_Forearm=(-20, 0, 0), R_Forearm=(-20, 0, 0))
    round_ = base.with_(offset=(0.0, 0.0, 4.0), lift=2.0, Hips=(30, -220, 0), Spine=(14, 0, 0), Head=(-10, 0, 0),
                        L_Thigh=(-40, 0, 10), L_Shin=(70, 0, 0), R_Thigh=(-20, 0, -10), R_Shin=(80, 0, 0),
                        L_UpperArm=(-60, 0, 50), R_UpperArm=(-60, 0, -50))
    down = lying_face_down(40.0).with_(Hips=(88, -360, 0))
    falling = lerp_pose(round_, down, 0.6).with_(lift=10.0)
    return Move([(0, base), (6, spun), (14, round_), (20, falling), (25, down), (28, down.with_(lift=4.0)),
                 (31, down), (40, down)])


def victory(base, heavy):
    """Victory 18: upright, fists raised, held at the end."""
    stand = Pose({"Spine": (-4, 0, 0), "Chest": (-6, 0, 0), "Head": (-8, 0, 0),
                  "L_Thigh": (-6, 0, 6), "R_Thigh": (4, 0, -6), "L_Shin": (4, 0, 0), "R_Shin": (4, 0, 0)})
    if heavy:
        up = stand.with_(R_UpperArm=(-152, 0, -18), R_Forearm=(-24, 0, 0), L_UpperArm=(-70, 0, 50),
                         L_Forearm=(-110, 0, 0), Head=(-16, 10, 0), Chest=(-10, 10, 0))
        pump = up.with_(R_UpperArm=(-120, 0, -20), R_Forearm=(-70, 0, 0))
        return Move([(0, base), (10, stand), (18, up), (24, pump), (30, up), (36, pump), (42, up), (50, up)])
    jump = stand.with_(lift=20.0, L_UpperArm=(-160, 0, 30), R_UpperArm=(-160, 0, -30),
                       L_Thigh=(-30, 0, 6), L_Shin=(60, 0, 0), R_Thigh=(-10, 0, -6), R_Shin=(70, 0, 0))
    crouch = stand.with_(L_Shin=(30, 0, 0), R_Shin=(30, 0, 0), L_Thigh=(-20, 0, 6), R_Thigh=(-10, 0, -6),
                         Spine=(10, 0, 0))
    cheer = stand.with_(L_UpperArm=(-172, 0, 26), R_UpperArm=(-172, 0, -26), L_Forearm=(-10, 0, 0),
                        R_Forearm=(-10, 0, 0), Head=(-16, 0, 0))
    wave = cheer.with_(L_UpperArm=(-160, 0, 40), R_UpperArm=(-160, 0, -40))
    return Move([(0, base), (6, crouch), (12, jump), (18, crouch.with_(L_UpperArm=(-170, 0, 24),
                 R_UpperArm=(-170, 0, -24))), (24, cheer), (30, wave), (36, cheer), (44, cheer)])


class Repertoire:
    """One fighter's animations by layer name, and the hit frame of each attack."""

    def __init__(self, moves, hits):
        self.moves = moves
        self.hits = hits


# The game pushes a fighter back by 40 backward steps of 1.5 when reaction 19 ends, at the root's scale
# of 0.4: 150 model units.
PUSH_BACK = 40 * 1.5 / 0.4


def repertoire(fighter):
    from . import posing

    heavy = fighter.name == "brute"
    base = stance(heavy)
    moves = {
        "idle": idle(base, heavy),
        "walkforward": walk(base, heavy, False),
        "walkback": walk(base, heavy, True),
        "dash": dash(base, heavy),
        "hop": hop(base, heavy),
        "hithead": hit_head(base),
        "hitbody": hit_body(base),
        "knockedback": knocked_back(base, PUSH_BACK),
        "hitheavy": hit_heavy(base),
        "kobackwards": ko_backwards(base),
        "koforwards": ko_forwards(base),
        "kospin": ko_spin(base),
        "victory": victory(base, heavy),
    }
    if heavy:
        attacks = {"jab": jab(base, True), "cross": cross(base, True), "kick": front_kick(base),
                   "hammer": hammer(base)}
    else:
        attacks = {"jab": jab(base, False), "cross": cross(base, False), "kick": high_kick(base),
                   "spinkick": spin_kick(base)}
    hits = {}
    for name, (move, hit) in attacks.items():
        moves[name] = move
        hits[name] = hit
    if not heavy:
        moves = {name: move.mirrored() for name, move in moves.items()}
    mesh = fighter.mesh()
    settled = {}
    for name, move in moves.items():
        keys = []
        for frame, pose in move.keys:
            if fighter.ponytail:
                # The ponytail hangs from the body set on the floor, and then counts for the floor too.
                pose = posing.grounded(fighter, mesh, pose, pose.lift, ignore=fighter.ponytail[0])
                pose = posing.hang(fighter, pose, *fighter.ponytail)
            keys.append((frame, posing.grounded(fighter, mesh, pose, pose.lift)))
        settled[name] = Move(keys)
    return Repertoire(settled, hits)


def sample(move, frame):
    """The pose at a frame, linear between keys."""
    keys = move.keys
    if frame <= keys[0][0]:
        return keys[0][1]
    for (fa, pa), (fb, pb) in zip(keys, keys[1:]):
        if fa <= frame <= fb:
            return lerp_pose(pa, pb, (frame - fa) / (fb - fa))
    return keys[-1][1]
