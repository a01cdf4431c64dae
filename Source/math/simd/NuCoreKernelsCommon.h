#pragma once
// Argument checks and per-corner arithmetic that both core kernel variants
// (and the rasterizer's wide box test, which answers as the vector one)
// share, so that they refuse the same calls and give the same bits.
#include "NuBbox.h"
#include "NuRect.h"
#include "NuStridedData.h"
#include "NuVector.h"

#include <cstdint>

namespace NuCoreKernelsCommon {

inline constexpr unsigned kClipOutLeft = 0x10;
inline constexpr unsigned kClipOutRight = 0x20;
inline constexpr unsigned kClipOutTop = 0x40;
inline constexpr unsigned kClipOutBottom = 0x80;
inline constexpr unsigned kClipOutNear = 0x100;
inline constexpr unsigned kClipOutFar = 0x200;
inline constexpr unsigned kClipOutAll = 0x3F0;

inline constexpr float kSearchStart = 1e10f;

// A negative count is refused like 0: the loops would otherwise run wild.
inline bool ElementShapeValid(int count, unsigned size) { return count > 0 && size != 0 && size % 4 == 0; }

inline bool FillArgumentsValid(int count, const void* destination, unsigned stride, unsigned size, const void* value)
{
    return destination && value && stride != 0 && ElementShapeValid(count, size);
}

inline bool CopyArgumentsValid(int count, const void* destination, unsigned destinationStride, unsigned size,
                               const void* source, unsigned sourceStride)
{
    return destination && source && destinationStride != 0 && sourceStride != 0 && ElementShapeValid(count, size);
}

inline bool IndexedArgumentsValid(const NuStridedData& destination, const NuStridedData& source, unsigned size,
                                  const int* indices, int indexCount)
{
    return destination.Ptr && source.Ptr && indices && ElementShapeValid(indexCount, size);
}

inline bool InterpolateArgumentsValid(const void* result, const void* a, const void* b, int count)
{
    return result && a && b && count > 0;
}

// Source element offset of the indexed copy: index * stride modulo 2^32.
inline uint32_t IndexedOffset(int index, uint32_t stride) { return static_cast<uint32_t>(index) * stride; }

inline int PtInRect(const OXRECT* rect, const OXPOINT* point)
{
    if (!rect || !point)
        return 0;
    return rect->left <= point->x && point->x <= rect->right && rect->top <= point->y && point->y <= rect->bottom;
}

inline bool IsEmptyBox(const NuBbox& box)
{
    return box.Min.x > box.Max.x || box.Min.y > box.Max.y || box.Min.z > box.Max.z;
}

inline unsigned ClipFlags(float x, float y, float z, float w)
{
    unsigned flags = 0;
    if (x < -w)
        flags |= kClipOutLeft;
    if (x > w)
        flags |= kClipOutRight;
    if (y > w)
        flags |= kClipOutTop;
    if (y < -w)
        flags |= kClipOutBottom;
    if (z < 0.0f)
        flags |= kClipOutNear;
    if (z > w)
        flags |= kClipOutFar;
    return flags;
}

// Corners that left through the near plane can project anywhere: the
// extents then reach the screen edge on every side some corner left.
inline void WidenExtentsForNearClip(const NuRect& screen, NuRect& extents, unsigned orFlags)
{
    if (!(orFlags & kClipOutNear))
        return;
    if (orFlags & kClipOutLeft)
        extents.left = screen.left;
    if (orFlags & kClipOutRight)
        extents.right = screen.right;
    if (orFlags & kClipOutTop)
        extents.top = screen.top;
    if (orFlags & kClipOutBottom)
        extents.bottom = screen.bottom;
}

inline float Depth(float z, float w) { return w >= 0.0f ? z / w : 0.0f; }

// The corners (as Corner bits) whose depths bound the box: a box flat along an
// axis needs only the four of that face.
struct DepthCorners
{
    const int* bits;
    int count;
};

inline DepthCorners SelectDepthCorners(const NuBbox& box)
{
    static constexpr int kFaceXY[] = { 0, 2, 1, 3 };
    static constexpr int kFaceYZ[] = { 0, 2, 4, 6 };
    static constexpr int kFaceXZ[] = { 0, 1, 4, 5 };
    static constexpr int kAll[] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    if (box.Max.z - box.Min.z <= NuEpsilon)
        return { kFaceXY, 4 };
    if (box.Max.x - box.Min.x <= NuEpsilon)
        return { kFaceYZ, 4 };
    if (box.Max.y - box.Min.y <= NuEpsilon)
        return { kFaceXZ, 4 };
    return { kAll, 8 };
}

inline void ExtendDepthRange(float depth, float& zMin, float& zMax)
{
    if (depth < zMin)
        zMin = depth;
    if (depth > zMax)
        zMax = depth;
}

// Axis extents: at or above the maximum raises it, else below the minimum lowers it.
inline void Extend(float projection, float& minimum, float& maximum)
{
    if (projection >= maximum)
        maximum = projection;
    else if (projection < minimum)
        minimum = projection;
}

} // namespace NuCoreKernelsCommon
