#pragma once
// Points of strided arrays carried by an affine matrix (rotation rows and
// translation). Packed 12-byte arrays go four points at a time through the
// SIMD back end when it offers SSE2; both paths give the same floats.
// Nothing for a null array or a count of 0 or less; source and destination
// may be the same array.
#include <cstdint>

struct NuMatrix;

void TransformPointsStrided(void* destination, uint32_t destinationStride, const void* source,
                            uint32_t sourceStride, const NuMatrix& matrix, int count);
// The scalar path alone, whatever the back end.
void TransformPointsStridedScalar(void* destination, uint32_t destinationStride, const void* source,
                                  uint32_t sourceStride, const NuMatrix& matrix, int count);
