/*
 * Resizes one row of 32-bit pixels horizontally. The copy moves the bytes straight across, while
 * enlarging and reducing share one interpolation that walks the input by the caller's 16.16 step.
 * Row pointers, widths and step come from the NuBlitResizeInfo, and results go to its OutputRow.
 */
#include "NuBlitResampleKernels.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t LoadInput(const NuBlitResizeInfo& info, int64_t index)
{
    uint32_t value;
    std::memcpy(&value, info.InputRow + 4 * index, 4);
    return value;
}

// Interpolates between the two source pixels around each position; a
// reduction does not average the pixels that an output pixel covers.
void Resample(const NuBlitResizeInfo& info)
{
    const int64_t lastPixel = info.SourceWidth - 1;
    int64_t position = 0;
    for (int i = 0; i < info.DestinationWidth; ++i, position += info.HorizontalStep) {
        const int64_t k = position >> 16;
        const uint32_t f = static_cast<uint32_t>(position & 0xFFFF);
        if (f != 0 && k + 1 < info.SourceWidth) {
            const uint32_t c0 = LoadInput(info, k);
            const uint32_t c1 = LoadInput(info, k + 1);
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t a = (c0 >> shift) & 0xFF;
                const uint32_t b = (c1 >> shift) & 0xFF;
                // The weights add up to 65536, so a byte cannot spill into the next: 100 and 200
                // at f = 16384 give (4915200 + 3276800) >> 16 = 125.
                result |= ((a * (65536 - f) + b * f) >> 16) << shift;
            }
            info.OutputRow[i] = result;
        } else {
            // A position exactly on a pixel needs no blending; from the last pixel on there is no
            // right neighbour, so that pixel is repeated.
            info.OutputRow[i] = LoadInput(info, std::min(k, lastPixel));
        }
    }
}

} // namespace

void NuBlitResampleCopy(const NuBlitResizeInfo& info)
{
    if (info.DestinationWidth > 0)
        std::memcpy(info.OutputRow, info.InputRow, static_cast<size_t>(info.DestinationWidth) * 4);
}

void NuBlitResampleEnlarge(const NuBlitResizeInfo& info) { Resample(info); }

void NuBlitResampleReduce(const NuBlitResizeInfo& info) { Resample(info); }
