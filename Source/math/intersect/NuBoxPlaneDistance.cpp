/*
 * Measures an oriented box against a plane by comparing the centre's distance with the box's reach
 * along the normal; the matrix overload prepares the axes and centre for the other.
 */
#include "NuBoxPlaneDistance.h"

#include <cmath>

#include "NuBbox.h"
#include "NuMatrix.h"

float OrientedBoxPlaneDistance(const NuPlane& plane, const NuVector halfAxes[3], const NuVector& centre)
{
    const float distance = plane.Classify(centre);
    const float reach = std::fabs(plane.Normal.Dot(halfAxes[0])) + std::fabs(plane.Normal.Dot(halfAxes[1])) +
                        std::fabs(plane.Normal.Dot(halfAxes[2]));
    // With reach 2, a centre at 3 returns 3, while one at 2 touches and returns 0.
    return (distance > reach || distance < -reach) ? distance : 0.0f;
}

float OrientedBoxPlaneDistance(const NuPlane& plane, const NuBbox& box, const NuMatrix& matrix)
{
    const NuVector half = box.GetHalfSize();
    const NuVector halfAxes[3] = { matrix.GetRow(0) * half.x, matrix.GetRow(1) * half.y, matrix.GetRow(2) * half.z };
    return OrientedBoxPlaneDistance(plane, halfAxes, NuMultiplyVector(matrix, box.GetCenter()));
}
