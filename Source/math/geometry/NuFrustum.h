#pragma once
// View frustum: eight inputs (eye, unit axes, near rectangle, near and far
// distances), then the terms and six planes that Update derives from them.
// A point inside has a negative signed distance to every plane.
#include <cmath>

#include "NuMatrix.h"
#include "NuPlane.h"
#include "NuVector.h"

struct NuFrustum
{
    NuVector Origin;
    NuVector Right;
    NuVector Up;
    NuVector Dir;
    float HalfWidth;
    float HalfHeight;
    float Near;
    float Far;
    float FarNearRatio;
    float FarWidthTerm;
    float FarHeightTerm;
    NuPlane LeftPlane;
    NuPlane RightPlane;
    NuPlane TopPlane;
    NuPlane BottomPlane;
    NuPlane NearPlane;
    NuPlane FarPlane;

    // A 90-degree view from the origin along +Z, near 1 and far 100.
    NuFrustum()
        : NuFrustum(NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f),
                    NuVector(0.0f, 0.0f, 1.0f), 1.0f, 1.0f, 1.0f, 100.0f)
    {}

    NuFrustum(const NuVector& origin, const NuVector& right, const NuVector& up, const NuVector& dir, float halfWidth,
              float halfHeight, float nearDistance, float farDistance)
        : Origin(origin), Right(right), Up(up), Dir(dir), HalfWidth(halfWidth), HalfHeight(halfHeight),
          Near(nearDistance), Far(farDistance), FarNearRatio(0.0f), FarWidthTerm(0.0f), FarHeightTerm(0.0f)
    {
        Update();
    }

    void Update()
    {
        FarWidthTerm = -2.0f * HalfWidth * Far;
        FarHeightTerm = -2.0f * HalfHeight * Far;
        FarNearRatio = Far / Near;

        const NuVector nearCenter = Near * Dir;
        const NuVector right = HalfWidth * Right;
        const NuVector up = HalfHeight * Up;
        const NuVector topRight = nearCenter + right + up;
        const NuVector bottomLeft = nearCenter - right - up;
        const NuVector topLeft = nearCenter - right + up;
        const NuVector bottomRight = nearCenter + right - up;

        NearPlane.Normal = Normalize(-Dir);
        NearPlane.D = -NearPlane.Normal.Dot(Origin + bottomLeft);
        FarPlane.Normal = Normalize(Dir);
        FarPlane.D = -FarPlane.Normal.Dot(Origin + FarNearRatio * topRight);

        SetSidePlane(LeftPlane, NuVector::Cross(bottomLeft, topLeft));
        SetSidePlane(RightPlane, NuVector::Cross(topRight, bottomRight));
        SetSidePlane(TopPlane, NuVector::Cross(topLeft, topRight));
        SetSidePlane(BottomPlane, NuVector::Cross(bottomRight, bottomLeft));
    }

    // The frustum moved by the matrix: the eye as a point, the axes as
    // directions made unit again (a vanishing axis becomes zero), the near
    // rectangle and distance scaled by the axes' lengths and the far
    // distance kept at its ratio to the near one; then the planes again.
    void Transform(const NuMatrix& matrix)
    {
        const float ratio = Near != 0.0f ? Far / Near : 0.0f;
        Origin = NuMultiplyVector(matrix, Origin);
        const float rightLength = MoveAxis(Right, matrix);
        const float upLength = MoveAxis(Up, matrix);
        const float dirLength = MoveAxis(Dir, matrix);
        HalfWidth *= rightLength;
        HalfHeight *= upLength;
        Near *= dirLength;
        Far = Near * ratio;
        Update();
    }

private:
    static float MoveAxis(NuVector& axis, const NuMatrix& matrix)
    {
        axis = NuRotateVector(matrix, axis);
        const float length = std::sqrt(axis.SquareMagnitude());
        axis = length > 0.0f ? axis * (1.0f / length) : NuVector(0.0f, 0.0f, 0.0f);
        return length;
    }

    // Side planes pass through the eye. The estimate-based normalisation is
    // applied twice to bring the normal closer to unit length.
    void SetSidePlane(NuPlane& plane, const NuVector& normal) const
    {
        plane.Normal = normal;
        plane.Normal.Normalize();
        plane.Normal.Normalize();
        plane.D = -plane.Normal.Dot(Origin);
    }
};
static_assert(sizeof(NuFrustum) == 172, "NuFrustum crosses deliverables with its fields in this order");
