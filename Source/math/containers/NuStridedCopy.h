#pragma once
// Copies and fills of strided records. Element sizes are non-zero multiples
// of 4 bytes; source and destination must not overlap. 1 on success, 0 on
// refusal (nothing written).
#include "NuStridedData.h"

int NuFillStructure(int count, void* dst, unsigned stride, unsigned size, const void* value);
int NuCopyStructure(int count, void* dst, unsigned dstStride, unsigned size, const void* src, unsigned srcStride);
// Destination element k receives source element indices[k] (source offsets
// are index * stride modulo 2^32).
int NuIndexedCopy(const NuStridedData& dst, const NuStridedData& src, unsigned size, const int* indices,
                  int indexCount);
