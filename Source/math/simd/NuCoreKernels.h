#pragma once
// The core kernel table: the strided-data functions and the inner loops of
// the interpolation, point-in-rectangle and box projection helpers. Two
// constant variants exist (reference and vector); the current one follows
// the effective SIMD back end and is switched only when NuMath loads and when
// the override changes.

#include <atomic>

struct NuMatrix;
struct NuBbox;
struct NuRect;
struct NuStridedData;
struct OXRECT;
struct OXPOINT;

// Clip flags travel as plain unsigned words (NUCLIP_FLAGS bit values), so the
// table does not depend on how the enumeration is declared.
struct NuCoreKernelTable
{
    // 0: result[i] = a[i] + (b[i] - a[i]) * factor
    void (*InterpolateFloatArray)(void* result, const void* a, const void* b, float factor, int count);
    // 1: the same on the three floats of strided vectors (one stride for both sources)
    void (*InterpolateVectorArray)(void* result, const void* a, const void* b, float factor, int count,
                                   unsigned resultStride, unsigned sourceStride);
    // 2 to 4: 1 on success, 0 on refusal (nothing written)
    int (*FillStructure)(int count, void* destination, unsigned stride, unsigned size, const void* value);
    int (*CopyStructure)(int count, void* destination, unsigned destinationStride, unsigned size, const void* source,
                         unsigned sourceStride);
    int (*IndexedCopy)(const NuStridedData& destination, const NuStridedData& source, unsigned size, const int* indices,
                       int indexCount);
    // 5: 1 inside (edges included), 0 outside
    int (*PtInRect)(const OXRECT* rect, const OXPOINT* point);
    // 6: 1 when the box may be visible; screen and extents may be null
    int (*TransformBox2D)(const NuMatrix& matrix, const NuBbox& box, const NuRect* screen, NuRect* extents,
                          unsigned& orFlags, unsigned& andFlags);
    // 7
    void (*ProjectBoxZExtents)(const NuMatrix& matrix, const NuBbox& box, float& zMin, float& zMax);
    // 8: projections of strided points on rows 0, 1 and 2 of the matrix
    void (*AxisExtents)(const void* points, unsigned stride, int count, const NuMatrix& matrix, float& min0,
                        float& max0, float& min1, float& max1, float& min2, float& max2);
};

extern const NuCoreKernelTable NuCoreKernelsReference;
extern const NuCoreKernelTable NuCoreKernelsVector;

// The current variant; read once per call by each public function.
const NuCoreKernelTable& NuCoreKernels();

// What NuCoreKernels() reads, for callers that ask once an element and
// would otherwise pay a call into the library each time.
extern std::atomic<const NuCoreKernelTable*> NuCurrentCoreKernels;
inline const NuCoreKernelTable& NuCoreKernelsInline() { return *NuCurrentCoreKernels.load(std::memory_order_acquire); }

// Selector of NuKernelModule::Core: the reference variant for back end 1,
// the vector variant for every other back end.
void NuSelectCoreKernels(int effectiveBackend);
