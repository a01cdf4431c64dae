#pragma once
// Oriented box: the points Center + sum of s_i * Axis[i] with |s_i| <= Extents[i].
#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuVector.h"

#include <cmath>

struct NuOBB
{
    NuVector Center;
    NuVector Axis[3];
    NuVector Extents;

    NuOBB()
        : Center(), Axis{ NuVector(1.0f, 0.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f), NuVector(0.0f, 0.0f, 1.0f) },
          Extents()
    {}

    // The box after m; a scale in m moves into the extents, the axes stay unit.
    NuOBB(const NuBbox& box, const NuMatrix& m) : NuOBB() { Set(box, m); }

    void Set(const NuBbox& box, const NuMatrix& m)
    {
        Center = NuMultiplyVector(m, box.GetCenter());
        const NuVector halfSize = box.GetHalfSize();
        for (int axis = 0; axis < 3; ++axis) {
            const NuVector row = m.GetRow(axis);
            const float length = row.Magnitude();
            if (length > NuEpsilon) {
                Axis[axis] = row / length;
                Extents[axis] = halfSize[axis] * length;
            } else {
                Axis[axis] = NuVector();
                Axis[axis][axis] = 1.0f;
                Extents[axis] = 0.0f;
            }
        }
    }

    bool IsInside(const NuVector& point) const
    {
        const NuVector offset = point - Center;
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(offset.Dot(Axis[axis])) > Extents[axis])
                return false;
        return true;
    }
};
static_assert(sizeof(NuOBB) == 60, "NuOBB crosses deliverables as Center, three axes, Extents");
