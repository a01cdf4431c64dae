#pragma once
// Horizontal row resamplers of a blit with resize: one source row of 32-bit
// pixels stretched or shrunk into a scratch row of destination width.
#include <cstdint>

// Filled once per operation; the input row is set before each call. Steps
// and positions are 16.16 fixed point in 64 bits, so rows of 32768 pixels
// and more do not overflow.
struct NuBlitResizeInfo
{
    int64_t HorizontalStep; // source width x 65536 / destination width
    int64_t VerticalStep;   // source height x 65536 / destination height
    int32_t SourceWidth;
    int32_t DestinationWidth;
    int32_t SourceHeight;
    int32_t DestinationHeight;
    int32_t SourcePitchInPixels;
    uint32_t* OutputRow;
    const uint8_t* InputRow; // need not be 4-byte aligned
};

using NuBlitResampleFunction = void (*)(const NuBlitResizeInfo& info);

void NuBlitResampleCopy(const NuBlitResizeInfo& info);
void NuBlitResampleEnlarge(const NuBlitResizeInfo& info);
void NuBlitResampleReduce(const NuBlitResizeInfo& info);
