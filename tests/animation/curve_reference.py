#!/usr/bin/env python3
"""Reference values for GRPAnimationCurveTest: evaluates the test curve's keys from the formulas of
constant, linear and cubic key segments, in double precision and with the Bernstein form of the cubic
(nothing shared with the engine's code), and prints the table the test holds.

Run: python3 tests/animation/curve_reference.py
"""

T = 46186158000  # ticks per second
FPS = 30.0
AUTO_WEIGHT = 0.33

CONSTANT, LINEAR, CUBIC = 0x2, 0x4, 0x8
AUTO, USER, WEIGHTED = 0x100, 0x400, 0x1000000

# Keys: (time, value); attributes: (flags, right slope, next left slope, right weight, next left
# weight, number of keys covered). The test fills the engine's vectors with the same numbers.
KEYS = [(0, 0.0), (T // 2, 10.0), (T, 4.0), (3 * T // 2, -3.0), (2 * T, 7.0), (3 * T, 1.0)]
ATTRIBUTES = [
    (LINEAR, 0.0, 0.0, 0.0, 0.0, 1),
    (CUBIC | AUTO, 0.0, 0.0, 0.0, 0.0, 1),
    (CONSTANT, 0.0, 0.0, 0.0, 0.0, 1),
    (CUBIC | USER | WEIGHTED, 12.5, -6.0, 0.25, 0.4, 1),
    (CUBIC | USER, 30.0, -30.0, 0.25, 0.4, 2),
]


def attribute_of(key):
    covered = 0
    for attribute in ATTRIBUTES:
        covered += attribute[5]
        if key < covered:
            return attribute
    return ATTRIBUTES[-1]


def evaluate(t):
    if t <= KEYS[0][0]:
        return KEYS[0][1]
    if t >= KEYS[-1][0]:
        return KEYS[-1][1]
    for i in range(len(KEYS) - 1):
        (t0, y0), (t1, y1) = KEYS[i], KEYS[i + 1]
        if not t0 <= t < t1:
            continue
        flags, s0, s1, w0, w1, _ = attribute_of(i)
        if flags & CONSTANT:
            return y0
        if flags & LINEAR:
            return y0 + (t - t0) * (y1 - y0) / (t1 - t0)
        if flags & AUTO:
            s0 = s1 = 0.0
            w0 = w1 = AUTO_WEIGHT
        elif not flags & WEIGHTED:
            w0 = w1 = 0.0
        # Slopes in value per second; the weights stretch each tangent over the segment's length.
        dt = t1 - t0
        p = [y0, y0 + dt * w0 * s0 / T, y1 - dt * w1 * s1 / T, y1]
        u = (t - t0) / dt
        return (p[0] * (1 - u) ** 3 + 3 * p[1] * (1 - u) ** 2 * u + 3 * p[2] * (1 - u) * u ** 2 +
                p[3] * u ** 3)
    raise AssertionError(t)


def sample_times():
    times = [-T // 4, KEYS[0][0]]
    for i in range(len(KEYS) - 1):
        t0, t1 = KEYS[i][0], KEYS[i + 1][0]
        for fraction in (0.1, 0.25, 0.5, 0.75, 0.9):
            times.append(t0 + int((t1 - t0) * fraction))
        times.append(t1 - 1)
        times.append(t1)
    times.append(7 * T // 2)
    return times


for t in sample_times():
    print("    {%dLL, %.9g}," % (t, evaluate(t)))
