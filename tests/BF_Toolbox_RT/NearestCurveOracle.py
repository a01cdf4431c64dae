"""Checks the nearest points of the curve block against Shapely's nearest
point on each closed ring of the XZ plane."""
import sys

from shapely.geometry import LinearRing, Point
from shapely.ops import nearest_points


def main(path):
    failures = 0
    cases = 0
    with open(path) as lines:
        for line in lines:
            values = [float(value) for value in line.split()]
            count = int(values[0])
            ring = [(values[1 + 2 * point], values[2 + 2 * point]) for point in range(count)]
            query = Point(values[1 + 2 * count], values[2 + 2 * count])
            found = Point(values[3 + 2 * count], values[4 + 2 * count])
            expected = nearest_points(LinearRing(ring), query)[0]
            cases += 1
            # Distances agree; the points themselves may differ where two are equally near.
            if abs(query.distance(found) - query.distance(expected)) > 1e-3:
                failures += 1
                print(f"case {cases}: block {found.wkt}, expected {expected.wkt}")
    print(f"{cases} cases, {failures} failures")
    return 1 if failures or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
