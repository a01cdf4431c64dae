/*
 * Forwards each strided fill or copy, arguments unchanged and in the same order, to its
 * counterpart on the object that NuCoreKernels() returns, and passes the int result back
 * untouched.
 */
#include "NuStridedCopy.h"

#include "NuCoreKernels.h"

int NuFillStructure(int count, void* dst, unsigned stride, unsigned size, const void* value)
{
    return NuCoreKernels().FillStructure(count, dst, stride, size, value);
}

int NuCopyStructure(int count, void* dst, unsigned dstStride, unsigned size, const void* src, unsigned srcStride)
{
    return NuCoreKernels().CopyStructure(count, dst, dstStride, size, src, srcStride);
}

int NuIndexedCopy(const NuStridedData& dst, const NuStridedData& src, unsigned size, const int* indices, int indexCount)
{
    return NuCoreKernels().IndexedCopy(dst, src, size, indices, indexCount);
}
