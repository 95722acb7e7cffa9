#!/usr/bin/env python3
"""Expected easing factors for ease_test.cpp, computed apart from the engine.

Plain double precision with the curves' textbook constants (2 pi / 3, 7.5625 and 2.75, ...), so
the engine's single-precision results are checked against the mathematics, not against a copy
of themselves. Prints the rows of kLegacyRows and kTableRows: each curve at x = 0, 0.25, 0.5 and 1 (the legacy
curves at t = 0, 25, 50, 100 of d = 100), and kExactRows: single-precision results of the
logarithmic curves, emulated step by step, where multiplying by 55 then -0.01 (80 then -0.01)
differs from one multiplication by -0.55 (-0.8).
"""
import math
import struct

X = (0.0, 0.25, 0.5, 1.0)

C1 = 1.70158
C2 = C1 * 1.525
C3 = C1 + 1
C4 = 2 * math.pi / 3
C5 = 2 * math.pi / 4.5
N1 = 7.5625
D1 = 2.75


def accele(u):
    return 1.0 if u == 1 else min(1.0, -0.55 * math.log10(1 - u))


def decele(u):
    return 0.0 if u == 0 else 1 - min(1.0, -0.80 * math.log10(u))


LEGACY = [
    ("EaseLinear", lambda u: min(1.0, u)),
    ("EaseAccele", accele),
    ("EaseDecele", decele),
    ("EaseSineDecele", lambda u: math.sin(u * math.pi / 2)),
    ("EaseQuadDecele", lambda u: u * (2 - u)),
]


def bounce_out(x):
    if x < 1 / D1:
        return N1 * x * x
    if x < 2 / D1:
        x -= 1.5 / D1
        return N1 * x * x + 0.75
    if x < 2.5 / D1:
        x -= 2.25 / D1
        return N1 * x * x + 0.9375
    x -= 2.625 / D1
    return N1 * x * x + 0.984375


def power(n):
    k = 2 ** (n - 1)
    return (lambda x: x ** n,
            lambda x: 1 - (1 - x) ** n,
            lambda x: k * x ** n if x < 0.5 else 1 - (-2 * x + 2) ** n / 2)


def elastic_in(x):
    if x in (0, 1):
        return x
    return -(2 ** (10 * x - 10)) * math.sin((x * 10 - 10.75) * C4)


def elastic_out(x):
    if x in (0, 1):
        return x
    return 2 ** (-10 * x) * math.sin((x * 10 - 0.75) * C4) + 1


def elastic_in_out(x):
    if x in (0, 1):
        return x
    s = math.sin((20 * x - 11.125) * C5)
    return -(2 ** (20 * x - 10) * s) / 2 if x < 0.5 else (2 ** (-20 * x + 10) * s) / 2 + 1


def expo_in_out(x):
    if x in (0, 1):
        return x
    return 2 ** (20 * x - 10) / 2 if x < 0.5 else (2 - 2 ** (-20 * x + 10)) / 2


FAMILIES = [
    ("Linear", (lambda x: x, lambda x: x, lambda x: x)),
    ("Sine", (lambda x: 1 - math.cos(x * math.pi / 2),
              lambda x: math.sin(x * math.pi / 2),
              lambda x: -(math.cos(math.pi * x) - 1) / 2)),
    ("Quad", power(2)),
    ("Cubic", power(3)),
    ("Quart", power(4)),
    ("Quint", power(5)),
    ("Expo", (lambda x: 0 if x == 0 else 2 ** (10 * x - 10),
              lambda x: 1 if x == 1 else 1 - 2 ** (-10 * x),
              expo_in_out)),
    ("Circ", (lambda x: 1 - math.sqrt(1 - x * x),
              lambda x: math.sqrt(1 - (x - 1) ** 2),
              lambda x: (1 - math.sqrt(1 - (2 * x) ** 2)) / 2 if x < 0.5
              else (math.sqrt(1 - (-2 * x + 2) ** 2) + 1) / 2)),
    ("Back", (lambda x: C3 * x ** 3 - C1 * x ** 2,
              lambda x: 1 + C3 * (x - 1) ** 3 + C1 * (x - 1) ** 2,
              lambda x: ((2 * x) ** 2 * ((C2 + 1) * 2 * x - C2)) / 2 if x < 0.5
              else ((2 * x - 2) ** 2 * ((C2 + 1) * (x * 2 - 2) + C2) + 2) / 2)),
    ("Elastic", (elastic_in, elastic_out, elastic_in_out)),
    ("Bounce", (lambda x: 1 - bounce_out(1 - x),
                bounce_out,
                lambda x: (1 - bounce_out(1 - 2 * x)) / 2 if x < 0.5
                else (1 + bounce_out(2 * x - 1)) / 2)),
]
VARIANTS = ("In", "Out", "InOut")


def literal(v):
    s = "%.9g" % (v + 0.0)
    return s + ("f" if "." in s or "e" in s else ".0f")


def row(label, key, f):
    vals = ", ".join(literal(f(x)) for x in X)
    return '    {%s, "%s", {%s}},' % (key, label, vals)


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def accele_f32(t, d):
    v = f32(f32(d - t) / f32(d))
    return min(1.0, f32(f32(f32(math.log10(v)) * f32(55)) * f32(-0.01)))


def decele_f32(t, d):
    u = f32(f32(t) / f32(d))
    return f32(1 - min(1.0, f32(f32(f32(math.log10(u)) * f32(80)) * f32(-0.01))))


EXACT = [("EaseAccele", accele_f32, (1, 4, 6)), ("EaseDecele", decele_f32, (6, 8, 9))]


def main():
    print("// kLegacyRows")
    for name, f in LEGACY:
        print(row(name, name, f))
    print("// kTableRows")
    for fam, (name, fns) in enumerate(FAMILIES):
        for var, f in enumerate(fns):
            print(row(name + VARIANTS[var], 16 + 3 * fam + var, f))
    print("// kExactRows")
    for name, f, ts in EXACT:
        for t in ts:
            print('    {%s, "%s", %d, 100, %sf},' % (name, name, t, "%.9g" % f(t, 100)))


if __name__ == "__main__":
    main()
