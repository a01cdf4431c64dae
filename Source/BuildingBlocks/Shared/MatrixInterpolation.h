#pragma once
// Rotations blended by spherical linear interpolation, and affine matrices
// blended part by part: a matrix splits into its translation, its rotation,
// the rotation of its stretch axes and its stretch factors (a polar
// decomposition followed by a spectral one), each part is blended, and the
// matrix is put together again. Block code of several libraries; NuMath has
// routines of some of these names with other signatures, hence the namespace.
#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "NuVector.h"

namespace BuildingBlocksShared {

// An affine matrix M = Sign * (stretch along the axes of StretchRotation) *
// Rotation, then Translation.
struct AffineParts
{
    NuVector Translation;
    NuQuaternion Rotation;
    NuQuaternion StretchRotation;
    // The stretch factors along the stretch axes.
    NuVector Stretch;
    // The sign of the determinant: -1 for a mirroring matrix.
    float Sign = 1.0f;
};

// a at t = 0, b at t = 1, along the shorter arc; the result is not normalised.
NuQuaternion QuaternionSlerp(const NuQuaternion& a, const NuQuaternion& b, float t);

// Fills the parts of m and returns their sign.
float DecomposeAffineMatrix(const NuMatrix& m, AffineParts& parts);

// The orthogonal factor q and the symmetric stretch s of m's linear part
// (scaled Newton iteration, at most 20 steps); returns the determinant of q.
// A singular linear part leaves the iteration at its start.
float PolarDecompose(const NuMatrix& m, NuMatrix& q, NuMatrix& s);

// The eigenvalues of the symmetric s (cyclic Jacobi rotations, at most 20
// sweeps), with its eigenvectors as the columns of u.
NuVector SpectralDecompose(const NuMatrix& s, NuMatrix& u);

// The matrix between a (t = 0) and b (t = 1); t outside 0 to 1 extrapolates.
void InterpolateMatrix(float t, NuMatrix& result, const NuMatrix& a, const NuMatrix& b);

} // namespace BuildingBlocksShared
