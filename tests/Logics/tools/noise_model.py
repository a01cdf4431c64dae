#!/usr/bin/env python3
"""An independent model of the library's gradient noise.

Builds the table from a seed with the C runtime generator's arithmetic, in
the reference order of draws, and prints the permutation, the gradients
(as multiples of 1/256) and noise(x, alpha, beta, harmonics) for each x.

usage: noise_model.py SEED ALPHA BETA HARMONICS X...
"""
import math
import sys

B = 256


class RuntimeRandom:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


def build_table(seed):
    rand = RuntimeRandom(seed)
    p = [0] * (B + B + 2)
    g1 = [0] * (B + B + 2)  # in 1/256 steps
    for i in range(B):
        p[i] = i
        g1[i] = rand.next() % (B + B) - B
        for _ in range(2):  # the two-dimensional gradient, unused
            rand.next()
        for _ in range(3):  # the three-dimensional gradient, unused
            rand.next()
    for i in range(B - 1, 0, -1):
        j = rand.next() % B
        p[i], p[j] = p[j], p[i]
    for i in range(B + 2):
        p[B + i] = p[i]
        g1[B + i] = g1[i]
    return p, g1


def noise1(p, g1, t):
    u = t + 4096.0
    b0 = math.trunc(u)
    bx0 = b0 & (B - 1)
    bx1 = (b0 + 1) & (B - 1)
    f = u - b0
    s = f * f * (3.0 - 2.0 * f)
    a = f * (g1[p[bx0]] / B)
    c = (f - 1.0) * (g1[p[bx1]] / B)
    return a + s * (c - a)


def noise(p, g1, x, alpha, beta, harmonics):
    total = 0.0
    scale = 1.0
    for _ in range(harmonics):
        total += noise1(p, g1, x) / scale
        scale *= alpha
        x *= beta
    return total


def main(argv):
    seed, alpha, beta, harmonics = int(argv[1]), float(argv[2]), float(argv[3]), int(argv[4])
    p, g1 = build_table(seed)
    print(" ".join(str(value) for value in p))
    print(" ".join(str(value) for value in g1))
    print(" ".join(repr(noise(p, g1, float(x), alpha, beta, harmonics)) for x in argv[5:]))


if __name__ == "__main__":
    main(sys.argv)
