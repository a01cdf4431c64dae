#pragma once
// Carrying arrays of points through a matrix. The rotation and box helpers
// the scene classes share (MatrixFromAxisAngle, QuaternionToMatrix,
// QuaternionFromMatrix, TransformBoxAABB) live with the math types.
#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "NuVector.h"

// Each point at byte offset i * stride of in, translation included, lands at
// the same offset of out; out and in may be the same array. Nothing happens
// for null arrays or a count below 1.
void TransformVectorArray(NuVector* out, const NuMatrix& m, const NuVector* in, int count, int stride);
