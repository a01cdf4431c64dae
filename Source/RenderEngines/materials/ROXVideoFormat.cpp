/*
 * Picks a texture format in one linear scan; the result points into the caller's list and is not a
 * copy.
 */
#include "ROXVideoFormat.h"

#include <cstdlib>

const OXTextureDesc* ROXNearestAlphaFormat(const XClassArray<OXTextureDesc>& formats, int bitsPerPixel)
{
    const OXTextureDesc* nearest = nullptr;
    int nearestDistance = 64;
    for (int index = 0; index < formats.Size(); ++index) {
        const NuImageDescEx& candidate = formats[index].Format;
        const int distance = std::abs(candidate.BitsPerPixel - bitsPerPixel);
        // For 16 bits wanted, a 32-bit alpha format (distance 16) yields to a later 16-bit one
        // (distance 0), not to another 32-bit one.
        if (candidate.AlphaMask && distance < nearestDistance) {
            nearest = &formats[index];
            nearestDistance = distance;
        }
    }
    return nearest;
}
