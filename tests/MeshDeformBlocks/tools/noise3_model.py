#!/usr/bin/env python3
"""An independent model of the library's three-dimensional gradient noise.

Builds the tables from a seed with the C runtime generator's arithmetic, in
the reference order of draws (one-, two- and three-component gradients per
entry, then the permutation's swaps), and prints the permutation, the
three-component gradients, then noise(x, y, z) for each "x y z" line read
from standard input.

usage: noise3_model.py SEED < points
"""
import math
import sys

import numpy as np

B = 256


class RuntimeRandom:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


def normalized(vector):
    length = np.linalg.norm(vector)
    return vector / length if length > 0 else vector


def build_tables(seed):
    rand = RuntimeRandom(seed)
    draw = lambda: (rand.next() % (B + B) - B) / B
    p = np.zeros(B + B + 2, dtype=int)
    g3 = np.zeros((B + B + 2, 3))
    for i in range(B):
        p[i] = i
        draw()  # the one-component gradient
        normalized(np.array([draw(), draw()]))  # the two-component gradient
        g3[i] = normalized(np.array([draw(), draw(), draw()]))
    for i in range(B - 1, 0, -1):
        j = rand.next() % B
        p[i], p[j] = p[j], p[i]
    # One entry after the other, as the reference copies: the last two
    # entries copy entries that were copied themselves.
    for i in range(B + 2):
        p[B + i] = p[i]
        g3[B + i] = g3[i]
    return p, g3


def lattice(coordinate):
    # The offset is added in single precision, as the library's floats do:
    # near 4096 a float keeps steps of 1/2048, which the fraction inherits.
    t = np.float32(coordinate) + np.float32(4096.0)
    whole = math.trunc(float(t))
    low = whole & (B - 1)
    near = float(t - np.float32(whole))
    return low, (low + 1) & (B - 1), near, near - 1.0


def s_curve(t):
    return t * t * (3.0 - 2.0 * t)


def noise(p, g3, x, y, z):
    bx0, bx1, rx0, rx1 = lattice(x)
    by0, by1, ry0, ry1 = lattice(y)
    bz0, bz1, rz0, rz1 = lattice(z)
    i, j = p[bx0], p[bx1]
    b00, b10, b01, b11 = p[i + by0], p[j + by0], p[i + by1], p[j + by1]
    sx, sy, sz = s_curve(rx0), s_curve(ry0), s_curve(rz0)
    lerp = lambda t, a, b: a + t * (b - a)
    corner = lambda index, rx, ry, rz: float(np.dot(g3[index], (rx, ry, rz)))

    def plane(bz, rz):
        a = lerp(sx, corner(b00 + bz, rx0, ry0, rz), corner(b10 + bz, rx1, ry0, rz))
        b = lerp(sx, corner(b01 + bz, rx0, ry1, rz), corner(b11 + bz, rx1, ry1, rz))
        return lerp(sy, a, b)

    return lerp(sz, plane(bz0, rz0), plane(bz1, rz1))


def main():
    p, g3 = build_tables(int(sys.argv[1]))
    print(" ".join(str(v) for v in p))
    print(" ".join("%.9g" % v for v in g3.flatten()))
    for line in sys.stdin:
        if line.strip():
            x, y, z = (float(v) for v in line.split())
            print("%.9g" % noise(p, g3, x, y, z))


if __name__ == "__main__":
    main()
