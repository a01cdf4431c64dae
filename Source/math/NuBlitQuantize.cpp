// The process-wide sampling factor of the neural quantizer, and the
// preconditions and palette layout that both quantizers share.
#include "NuBlitQuantize.h"

#include "NuBlitEngine.h"

#include <atomic>

namespace {

// Read once per quantization without the engine's lock.
std::atomic<int> samplingFactor{15};

} // namespace

int GetQuantizationSamplingFactor()
{
    return samplingFactor.load(std::memory_order_relaxed);
}

void SetQuantizationSamplingFactor(int factor)
{
    samplingFactor.store(factor, std::memory_order_relaxed);
}

bool NuCanQuantize(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    if (destination.PaletteEntries != 256 || !destination.Palette || destination.BytesPerPaletteEntry < 3)
        return false;
    const int sourceBytesPerPixel = source.BitsPerPixel / 8;
    if (sourceBytesPerPixel != 3 && sourceBytesPerPixel != 4)
        return false;
    if (!source.Image || !destination.Image)
        return false;
    return source.Width > 0 && source.Height > 0 && source.Width == destination.Width &&
           source.Height == destination.Height;
}

void NuWriteQuantizedPaletteEntry(const NuImageDescEx& destination, int index, int red, int green, int blue)
{
    uint8_t* entry = destination.Palette + index * destination.BytesPerPaletteEntry;
    entry[0] = static_cast<uint8_t>(blue);
    entry[1] = static_cast<uint8_t>(green);
    entry[2] = static_cast<uint8_t>(red);
    if (destination.BytesPerPaletteEntry >= 4)
        entry[3] = 255;
}
