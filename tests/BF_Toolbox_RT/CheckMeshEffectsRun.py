# Checks the player's mesh-effects log: every probed vertex of every probed
# frame has the golden position and coordinates (within float noise), the
# cel-shaded and the anisotropic boxes' coordinates, the ocean's and the
# pond's heights change from frame to frame, the cel-shaded box agrees with
# a model of its shading, and the composition was saved.
import re
import sys

import numpy as np

PROBE = re.compile(r"Mesh (.+) frame (\d+) vertex (\d+): (\S+) (\S+) (\S+) (\S+) (\S+)")
TOLERANCE = 2e-4


def probes(lines):
    found = {}
    for line in lines:
        match = PROBE.search(line)
        if match:
            key = (match.group(1), int(match.group(2)), int(match.group(3)))
            found[key] = [float(value) for value in match.groups()[3:]]
    return found


# The cel-shaded box of the composition: a box of half size 1 at (-3, 1, 0)
# turned 0.03 rad a frame about y from frame 2 on, the light circling
# (0, 4, 0) at radius 8, 0.05 rad a frame; u = 1 - max(0, d.n) with the
# vertex's smoothed normal and the direction d to the light.
BOX_FACES = [(0, 2, 1), (1, 2, 3), (4, 5, 6), (5, 7, 6), (0, 1, 4), (1, 5, 4),
             (2, 6, 3), (3, 6, 7), (0, 4, 2), (2, 4, 6), (1, 3, 5), (3, 7, 5)]


def cel_u(frame, vertex):
    corners = [np.array([1.0 if c & 1 else -1.0, 1.0 if c & 2 else -1.0, 1.0 if c & 4 else -1.0]) for c in range(8)]
    total = np.zeros(3)
    for face in BOX_FACES:
        if vertex in face:
            a, b, c = (corners[i] for i in face)
            normal = np.cross(b - a, c - a)
            total += normal / np.linalg.norm(normal)
    normal = total / np.linalg.norm(total)
    light = np.array([8 * np.cos(0.05 * frame), 4, 8 * np.sin(0.05 * frame)]) - np.array([-3, 1, 0])
    turn = 0.03 * (frame - 1)
    rotation = np.array([[np.cos(turn), 0, -np.sin(turn)], [0, 1, 0], [np.sin(turn), 0, np.cos(turn)]])
    direction = rotation @ light - corners[vertex]
    direction /= np.linalg.norm(direction)
    return 1 - max(0.0, direction @ normal)


def main(log_path, golden_path):
    log = open(log_path, errors="replace").read().splitlines()
    got = probes(log)
    golden = probes(open(golden_path).read().splitlines())
    if not golden:
        sys.exit("the golden file holds no values")
    for key, expected in sorted(golden.items()):
        if key not in got:
            sys.exit(f"{key}: not probed")
        worst = max(abs(a - b) for a, b in zip(got[key], expected))
        if worst > TOLERANCE:
            sys.exit(f"{key}: {got[key]} where {expected} was expected")
    for (name, frame, vertex), value in sorted(got.items()):
        if name == "Cel Box" and abs(value[3] - cel_u(frame, vertex)) > 2e-3:
            sys.exit(f"Cel Box frame {frame} vertex {vertex}: u {value[3]} where the model has {cel_u(frame, vertex)}")
    # What moves: coordinates of the mapped boxes, heights of the grids.
    for entity, column in (("Cel Box", 3), ("Aniso Box", 3), ("Ocean", 1), ("Pond", 1)):
        series = [got[key][column] for key in sorted(got) if key[0] == entity]
        if len(set(round(value, 4) for value in series)) < 2:
            sys.exit(f"{entity}: nothing moved")
    if not any(re.search(r"Saved \d+ objects on frame 150: 0", line) for line in log):
        sys.exit("the composition was not saved")
    print(f"{len(golden)} probed vertices agree with the golden values")


main(sys.argv[1], sys.argv[2])
