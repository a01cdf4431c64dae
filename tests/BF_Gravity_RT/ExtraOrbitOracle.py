"""Checks the extra's orbit steps against SciPy's axis-angle rotation: the
position turned right-handed about the normalised axis, then put on the
orbit's radius 2."""
import sys

import numpy
from scipy.spatial.transform import Rotation


def main(path):
    failures = 0
    cases = 0
    with open(path) as lines:
        for line in lines:
            values = [float(value) for value in line.split()]
            position, axis, angle, found = (numpy.array(values[0:3]), numpy.array(values[3:6]), values[6],
                                            numpy.array(values[7:10]))
            expected = Rotation.from_rotvec(axis / numpy.linalg.norm(axis) * angle).apply(position)
            length = numpy.linalg.norm(expected)
            if length > 0:
                expected *= 2.0 / length
            cases += 1
            if numpy.max(numpy.abs(expected - found)) > 1e-4:
                failures += 1
                print(f"case {cases}: block {found}, expected {expected}")
    print(f"{cases} cases, {failures} failures")
    return 1 if failures or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
