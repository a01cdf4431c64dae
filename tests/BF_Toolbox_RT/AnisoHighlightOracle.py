# Checks the highlight texels the suite wrote against a NumPy model of
# their formula: a per-texel highlight of the two angles, added to a tint
# of the colour, scaled by its alpha, each channel truncated to a byte
# (float rounding may move a byte by one).
import sys

import numpy as np


def model(size, colour, alpha, metal):
    x = np.arange(size, dtype=np.float64)[None, :]
    y = np.arange(size, dtype=np.float64)[:, None]
    t = 1 - 2 * x / (size - 1)
    s = np.sqrt(np.maximum(1 - t * t, 0))
    w = 2 * y / (size - 1) - 1
    h = np.sqrt(np.maximum(1 - w * w, 0))
    highlight = 0.8 * np.maximum(h * s - w * t, 0) ** 40
    channels = []
    for c in colour:
        value = np.clip((c * s * 0.2 + (c if metal else 1.0) * highlight) * alpha, 0, 1)
        channels.append(np.where(value >= 1, 255, np.floor(value * 255)).astype(np.int64))
    return channels


def main(path):
    cases = 0
    for line in open(path):
        fields = line.split()
        size, r, g, b, a, metal = int(fields[0]), *map(float, fields[1:5]), fields[5] == "1"
        texels = np.array([int(v) for v in fields[6:]], dtype=np.int64).reshape(size, size)
        if np.any(texels >> 24 != 255):
            sys.exit(f"size {size}: alpha is not 255")
        for shift, expected in zip((16, 8, 0), model(size, (r, g, b), a, metal)):
            got = (texels >> shift) & 0xFF
            worst = np.abs(got - expected).max()
            if worst > 1:
                sys.exit(f"size {size}: a channel differs by {worst}")
        cases += 1
    if cases == 0:
        sys.exit("no cases")
    print(f"{cases} highlight textures agree")


main(sys.argv[1])
