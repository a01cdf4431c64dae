#pragma once
// Argument checks and per-corner arithmetic that both core kernel variants
// share, so that they refuse the same calls and give the same bits.
#include "NuBbox.h"
#include "NuRect.h"
#include "NuStridedData.h"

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

// Source element offset of the indexed copy: index * stride modulo 2^32.
inline uint32_t IndexedOffset(int index, uint32_t stride) { return static_cast<uint32_t>(index) * stride; }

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

// Axis extents: at or above the maximum raises it, else below the minimum lowers it.
inline void Extend(float projection, float& minimum, float& maximum)
{
    if (projection >= maximum)
        maximum = projection;
    else if (projection < minimum)
        minimum = projection;
}

} // namespace NuCoreKernelsCommon
