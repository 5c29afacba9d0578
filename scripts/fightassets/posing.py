"""Forward kinematics of a fighter in a pose, as the engine composes it: each bone's local matrix is
T x Rz x Ry x Rx from its rest offset (plus, for the hips, the pose's offset) and its angles; the skin
moves each point by its bone's world matrix times the inverse of the bone's rest matrix."""

import math

from . import geometry


def rotation(rx, ry, rz):
    """Rz x Ry x Rx as a 3x3 row-major matrix."""
    ax, ay, az = math.radians(rx), math.radians(ry), math.radians(rz)
    cx, sx = math.cos(ax), math.sin(ax)
    cy, sy = math.cos(ay), math.sin(ay)
    cz, sz = math.cos(az), math.sin(az)
    return (
        (cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx),
        (sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx),
        (-sy, cy * sx, cy * cx),
    )


def apply(m, v):
    return (
        m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
        m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
        m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2],
    )


def compose(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def bone_frames(fighter, pose):
    """{bone: (rotation, origin)} in model space."""
    frames = {}
    for bone, parent, _ in fighter.bones:
        offset = fighter.local_translation(bone)
        if parent is None:
            offset = geometry.add(offset, pose.offset)
        local = rotation(*pose.rotation(bone))
        if parent is None:
            frames[bone] = (local, offset)
        else:
            parent_rotation, parent_origin = frames[parent]
            frames[bone] = (compose(parent_rotation, local), geometry.add(parent_origin, apply(parent_rotation, offset)))
    return frames


def skinned_points(fighter, mesh, pose):
    frames = bone_frames(fighter, pose)
    rest = fighter.positions()
    points = []
    for point, weights in zip(mesh.points, mesh.weights):
        total = (0.0, 0.0, 0.0)
        for bone, weight in weights:
            r, origin = frames[bone]
            moved = geometry.add(origin, apply(r, geometry.sub(point, rest[bone])))
            total = geometry.add(total, geometry.scale(moved, weight))
        points.append(total)
    return points


def grounded(fighter, mesh, pose, lift=0.0, ignore=()):
    """The pose with its hips raised or lowered so that its lowest point (but on the bones ignored) is
    lift above the floor."""
    points = skinned_points(fighter, mesh, pose)
    lowest = min(p[1] for p, w in zip(points, mesh.weights) if w[0][0] not in ignore)
    dx, dy, dz = pose.offset
    return pose.with_(offset=(dx, dy - lowest + lift, dz))


def inverse_apply(m, v):
    """The transpose (inverse of a rotation) applied to v."""
    return (
        m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2],
        m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2],
        m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2],
    )


def hang(fighter, pose, chain, tip):
    """The pose with a two-bone chain (a ponytail) swung about its bones' x axes to hang as low as it
    can: above the floor, and behind the back while it hangs beside the torso. tip is the end of the
    chain's last part at rest."""
    first, second = chain
    frames = bone_frames(fighter, pose)
    rest = fighter.positions()
    parent = fighter.parents()[first]
    parent_rotation, parent_origin = frames[parent]
    origin = geometry.add(parent_origin, apply(parent_rotation, geometry.sub(rest[first], rest[parent])))
    link = geometry.sub(rest[second], rest[first])
    end = geometry.sub(tip, rest[second])
    chest_rotation, chest_origin = frames["Chest"]
    best = None
    for a in range(-150, 151, 5):
        r1 = compose(parent_rotation, rotation(a, 0, 0))
        joint = geometry.add(origin, apply(r1, link))
        for b in range(-60, 61, 10):
            r2 = compose(r1, rotation(b, 0, 0))
            point = geometry.add(joint, apply(r2, end))
            if joint[1] < 6.0 or point[1] < 5.0:
                continue
            blocked = False
            for p in (joint, point):
                local = inverse_apply(chest_rotation, geometry.sub(p, chest_origin))
                if local[1] < 24.0 and local[2] > -14.0:
                    blocked = True
            if blocked:
                continue
            score = (round(joint[1] + point[1], 6), abs(a) + abs(b))
            if best is None or score < best[0]:
                best = (score, a, b)
    a, b = (best[1], best[2]) if best else (0, 0)
    return pose.with_(**{first: (float(a), 0.0, 0.0), second: (float(b), 0.0, 0.0)})
