#!/usr/bin/env python3
"""An independent model of the axis deformers, in double precision.

Reads one vertex a line ("x y z nx ny nz") from standard input and prints
the deformed vertices the same way. The mesh's box along the chosen axis
and the block's inputs come as arguments.

usage: deform_model.py BLOCK AXIS BOXMIN_X BOXMIN_Y BOXMIN_Z BOXMAX_X BOXMAX_Y BOXMAX_Z ARGS...
  bend ANGLE DIRECTION        twist ANGLE BIAS
  taper AMOUNT CURVE SYMMETRY FIRST SECOND
  stretch STRETCH AMPLIFY
"""
import math
import sys

import numpy as np

# (u, v, w) as signed picks of (x, y, z), per family and axis.
FRAMES = {
    "bend": [((-1, 2), (1, 1), (1, 0)), ((1, 1), (-1, 0), (1, 2)), ((1, 0), (1, 1), (1, 2))],
    "twist": [((-1, 2), (1, 1), (1, 0)), ((1, 0), (-1, 2), (1, 1)), ((1, 0), (1, 1), (1, 2))],
    "taper": [((-1, 2), (1, 1), (1, 0)), ((1, 0), (1, 2), (-1, 1)), ((1, 0), (1, 1), (1, 2))],
}
FRAMES["stretch"] = FRAMES["taper"]


def frame_matrix(block, axis):
    """F such that frame coordinates are p @ F."""
    matrix = np.zeros((3, 3))
    for column, (sign, source) in enumerate(FRAMES[block][axis]):
        matrix[source, column] = sign
    return matrix


def bend_points(points, radius):
    theta = math.pi - points[:, 1] / radius
    arm = radius - points[:, 0]
    return np.stack([radius + arm * np.cos(theta), arm * np.sin(theta), points[:, 2]], axis=1)


def main():
    block = sys.argv[1]
    axis = int(sys.argv[2])
    box_min = np.array([float(v) for v in sys.argv[3:6]])
    box_max = np.array([float(v) for v in sys.argv[6:9]])
    args = [float(v) for v in sys.argv[9:]]
    data = np.array([[float(v) for v in line.split()] for line in sys.stdin if line.strip()])
    positions, normals = data[:, 0:3], data[:, 3:6]
    frame = frame_matrix(block, axis)
    extent = box_min[axis] - box_max[axis]
    if block == "bend":
        angle, direction = args
        d = direction
        turn = np.array([[math.cos(d), math.sin(d), 0.0], [-math.sin(d), math.cos(d), 0.0], [0.0, 0.0, 1.0]])
        frame = frame @ turn
    p = positions @ frame
    if block == "bend":
        radius = extent / (angle * 0.5)
        bent = bend_points(p, radius)
        tips = bend_points(p + normals @ frame, radius)
        normals = (tips - bent) @ frame.T
        q = bent
    elif block == "twist":
        angle, bias = args
        t = p[:, 2] / extent
        if bias != 0.0:
            share = min(max(1.0 - (bias + 100.0) / 200.0, 0.00001), 0.99999)
            k = math.log(share) / math.log(0.5)
            phi = np.where(t < 0, -1.0, 1.0) * np.abs(t) ** k * angle
        else:
            phi = t * angle
        q = np.stack([p[:, 0] * np.cos(phi) + p[:, 1] * np.sin(phi),
                      p[:, 1] * np.cos(phi) - p[:, 0] * np.sin(phi), p[:, 2]], axis=1)
    elif block == "taper":
        amount, curve, symmetry, first, second = args
        t = p[:, 2] / -extent
        if symmetry:
            t = np.abs(t)
        s = curve * t * (1.0 - t) + amount * t + 1.0
        q = np.stack([p[:, 0] * (s if first else 1.0), p[:, 1] * (s if second else 1.0), p[:, 2]], axis=1)
    else:
        stretch, amplify = args
        gain = amplify + 1.0 if amplify >= 0 else 1.0 / (1.0 - amplify)
        bulge = gain * stretch if stretch < 0 else gain * stretch / (gain * stretch + 1.0)
        t = (p[:, 2] - box_max[axis]) / (box_min[axis] - box_max[axis])
        s = 1.0 - 4.0 * bulge * t * (1.0 - t)
        w = p[:, 2] * (1.0 + stretch) if stretch >= 0 else p[:, 2] / (1.0 - stretch)
        q = np.stack([p[:, 0] * s, p[:, 1] * s, w], axis=1)
    result = q @ frame.T
    for position, normal in zip(result, normals):
        print(" ".join("%.9g" % v for v in list(position) + list(normal)))


if __name__ == "__main__":
    main()
