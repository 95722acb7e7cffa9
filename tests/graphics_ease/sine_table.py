#!/usr/bin/env python3
"""Generates the 512-entry sine table of graphics/ease.cpp, or checks it.

Entry i is sin(2 * pi * i / 512) rounded to six decimals, with pi = 3.141592 taken as a
double (so entry 256 is 0.000001, not 0). Taking pi as a float instead moves 26 entries by one
in the last digit; the table follows the double form.

  sine_table.py            print the initializer
  sine_table.py --check    compare with graphics/ease.cpp (exit 1 on any difference)
"""
import math
import pathlib
import re
import sys

PI = 3.141592
PER_LINE = 8


def entries():
    out = []
    for i in range(512):
        v = round(math.sin(2 * PI * i / 512), 6)
        s = "%.6f" % v
        out.append("0.000000" if s == "-0.000000" else s)
    return out


def initializer():
    vals = [s + "f" for s in entries()]
    lines = []
    for k in range(0, len(vals), PER_LINE):
        lines.append("    " + ", ".join(vals[k:k + PER_LINE]) + ",")
    return "\n".join(lines)


def check(path):
    text = pathlib.Path(path).read_text(encoding="utf-8")
    m = re.search(r"SineTable\[512\]\s*=\s*\{(.*?)\};", text, re.S)
    if not m:
        print("no SineTable initializer in", path)
        return 1
    found = [float(v.rstrip("f")) for v in re.findall(r"-?\d+\.\d+f", m.group(1))]
    want = [float(s) for s in entries()]
    if len(found) != len(want):
        print("SineTable has %d entries, want %d" % (len(found), len(want)))
        return 1
    bad = [(i, f, w) for i, (f, w) in enumerate(zip(found, want)) if f != w]
    for i, f, w in bad:
        print("SineTable[%d] = %s, want %s" % (i, f, w))
    if not bad:
        print("SineTable matches")
    return 1 if bad else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        root = pathlib.Path(__file__).resolve().parents[2]
        path = sys.argv[2] if len(sys.argv) > 2 else root / "graphics" / "ease.cpp"
        return check(path)
    print(initializer())
    return 0


if __name__ == "__main__":
    sys.exit(main())
