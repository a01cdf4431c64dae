#pragma once
// Where an oriented box lies against a plane: the signed distance of its
// centre when the whole box is on one side, 0 when the plane cuts it (or
// touches it).
#include "NuPlane.h"
#include "NuVector.h"

struct NuBbox;
struct NuMatrix;

// With s = normal . centre + D and r the sum of |normal . half axis| over
// the three half axes: s when s > r or s < -r, else 0.
float OrientedBoxPlaneDistance(const NuPlane& plane, const NuVector halfAxes[3], const NuVector& centre);

// The same for a box given in its own space and placed by a matrix: the
// half axes are the box's half sizes times the matrix's axis rows.
float OrientedBoxPlaneDistance(const NuPlane& plane, const NuBbox& box, const NuMatrix& matrix);
