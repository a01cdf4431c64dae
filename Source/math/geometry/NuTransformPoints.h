#pragma once
// Points carried by an affine matrix (rotation rows and translation, no
// division). Arrays go four points at a time through the SIMD back end when
// it offers SSE2 (and both strides hold a point); both paths give the same
// floats.
// Nothing for a null array or a count of 0 or less; source and destination
// may be the same array.
#include <cstdint>

struct NuBbox;
struct NuMatrix;
struct NuVector;

void TransformPointsStrided(void* destination, uint32_t destinationStride, const void* source,
                            uint32_t sourceStride, const NuMatrix& matrix, int count);
// The scalar path alone, whatever the back end.
void TransformPointsStridedScalar(void* destination, uint32_t destinationStride, const void* source,
                                  uint32_t sourceStride, const NuMatrix& matrix, int count);

// The eight corners of the box placed by the matrix: corner k takes Max on x
// when bit 2 of k is set, on y for bit 1 and on z for bit 0, Min otherwise.
void GetTransformedBoxCorners(const NuBbox& box, const NuMatrix& matrix, NuVector corners[8]);
