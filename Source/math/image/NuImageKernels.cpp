/*
 * Holds the public entry points for mipmaps, normal maps and bump maps, together with the scalar
 * reference kernels. Each entry point reads an atomic pointer to the current kernel table and
 * calls through it; the pointer starts at the reference table and NuSelectImageKernels replaces
 * it. The normal map and bump map entry points check the image first, and the kernels rely on
 * those checks. The normal map is built in place in an order that reads neighbours before they
 * change, while the bump map needs a copy of the source.
 */
#include "NuImageKernels.h"
#include "NuImageKernelsCommon.h"

#include "NuKernelSelection.h"
#include "NuMemory.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

using namespace NuImageKernelsCommon;

namespace {

// Constant initialisation makes the pointer valid before any static constructor runs, so kernels
// can be used during start-up, ahead of the registration below.
constinit std::atomic<const NuImageKernelTable*> currentImageKernels{ &NuImageKernelsReference };

// The comma expression exists for its side effect: initialising this flag registers the selector
// during static initialisation.
[[maybe_unused]] const bool imageSelectorRegistered =
    (NuRegisterKernelSelector(NuKernelModule::Image, NuSelectImageKernels), true);

// The row number is 64 bits wide so that the product with the pitch cannot overflow an int in
// large images.
const uint8_t* RowOf(const NuImageDescEx& desc, int64_t y)
{
    return desc.Image + static_cast<ptrdiff_t>(y * desc.BytesPerLine);
}

uint8_t* WritableRowOf(const NuImageDescEx& desc, int64_t y)
{
    return desc.Image + static_cast<ptrdiff_t>(y * desc.BytesPerLine);
}

// Each channel is added on its own so that no carry reaches the next one. The mean rounds down:
// 255 and 254 give 509 >> 1 = 254.
uint32_t Average2(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) >> 1) << shift;
    return result;
}

// The four values are summed before the one division. Averaging pairs twice would round
// differently: 1, 0, 1, 2 give 4 >> 2 = 1 here, but pair means of 0 and 1 would give 0.
uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum =
            ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
        result |= (sum >> 2) << shift;
    }
    return result;
}

void GenerateMipMapReference(const NuImageDescEx& source, uint8_t* destination)
{
    // Halving drops an odd last column or row: a width of 5 gives 2 pixels, made from columns 0 to
    // 3.
    const int halfWidth = source.Width / 2;
    const int halfHeight = source.Height / 2;
    if (halfWidth >= 1 && halfHeight >= 1) {
        for (int y = 0; y < halfHeight; ++y) {
            const uint8_t* top = RowOf(source, 2 * static_cast<int64_t>(y));
            const uint8_t* bottom = RowOf(source, 2 * static_cast<int64_t>(y) + 1);
            uint8_t* out = destination + static_cast<ptrdiff_t>(y) * halfWidth * 4;
            for (int x = 0; x < halfWidth; ++x)
                StorePixel(out, x,
                           Average4(LoadPixel(top, 2 * x), LoadPixel(top, 2 * x + 1), LoadPixel(bottom, 2 * x),
                                    LoadPixel(bottom, 2 * x + 1)));
        }
    } else if (halfWidth >= 1 && source.Height == 1) {
        // With a single row there is nothing to average vertically, so pairs of neighbours are
        // used; the next branch does the same for a single column. A 1 x 1 image enters no branch
        // and leaves the destination untouched.
        for (int x = 0; x < halfWidth; ++x)
            StorePixel(destination, x, Average2(LoadPixel(source.Image, 2 * x), LoadPixel(source.Image, 2 * x + 1)));
    } else if (source.Width == 1 && halfHeight >= 1) {
        for (int y = 0; y < halfHeight; ++y)
            StorePixel(destination, y,
                       Average2(LoadPixel(RowOf(source, 2 * static_cast<int64_t>(y)), 0),
                                LoadPixel(RowOf(source, 2 * static_cast<int64_t>(y) + 1), 0)));
    }
}

void ConvertToNormalMapReference(const NuImageDescEx& image, unsigned channelMask)
{
    const unsigned shift = GetBitShift(channelMask);
    // Rows run downward and pixels rightward, and each pixel reads only itself, its right
    // neighbour and the one below. None of those has been overwritten yet, so no copy is needed;
    // another order would take normals for heights.
    for (int y = 0; y + 1 < image.Height; ++y) {
        uint8_t* row = WritableRowOf(image, y);
        const uint8_t* below = RowOf(image, static_cast<int64_t>(y) + 1);
        for (int x = 0; x < image.Width; ++x) {
            const float height = NuNormalMapHeight(LoadPixel(row, x), channelMask, shift);
            // The last pixel of a row is its own right neighbour.
            const float right =
                x + 1 < image.Width ? NuNormalMapHeight(LoadPixel(row, x + 1), channelMask, shift) : height;
            const float under = NuNormalMapHeight(LoadPixel(below, x), channelMask, shift);
            StorePixel(row, x, NuNormalMapPixel(height, right - height, under - height));
        }
    }
    // The last row has no row below it to give a slope, so it repeats the finished normals of the
    // row above. An image of one row stays unchanged.
    if (image.Height >= 2 && image.Width > 0)
        std::memmove(WritableRowOf(image, image.Height - 1), RowOf(image, image.Height - 2),
                     static_cast<size_t>(image.Width) * 4);
}

} // namespace

float NuNormalMapHeight(uint32_t pixel, unsigned channelMask, unsigned maskShift)
{
    // The full mask means the mean of the three colours, without alpha: the factor is 1 / 765, for
    // a sum of at most 3 * 255. Any other mask picks one channel, scaled by 1 / 255.
    if (channelMask == 0xFFFFFFFF)
        return static_cast<float>(ColourSum(pixel)) * 0.0013071896f;
    return static_cast<float>((pixel & channelMask) >> maskShift) * 0.003921569f;
}

namespace {

// Conversions truncate toward zero; the byte kept is the low one.
uint32_t TruncatedByte(float value) { return static_cast<uint32_t>(static_cast<int64_t>(value)) & 0xFF; }

} // namespace

uint32_t NuNormalMapPixel(float height, float dx, float dy)
{
    // k scales the vector (dx, dy, 1) to unit length. Every component then lies within -1 to 1 and
    // maps to 1 to 255, so the low byte loses nothing. A flat pixel of height 1 has k = 1 and
    // gives 0xFF8080FF.
    const float k = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
    return TruncatedByte(k * 127.0f + 128.0f) | TruncatedByte(k * dy * 127.0f + 128.0f) << 8 |
           TruncatedByte(k * dx * 127.0f + 128.0f) << 16 | TruncatedByte(height * 255.0f) << 24;
}

namespace {

void ConvertToBumpMapReference(const NuImageDescEx& image, const uint8_t* copy)
{
    const int width = image.Width;
    for (int y = 0; y < image.Height; ++y) {
        // Neighbours come from the copy, because the row above and the pixel to the left are
        // already overwritten in the image.
        const BumpRows rows = BumpRowsAt(image, copy, y);
        uint8_t* out = WritableRowOf(image, y);
        for (int x = 0; x < width; ++x)
            StorePixel(out, x, BumpPixel(rows, x, width));
    }
}

} // namespace

const NuImageKernelTable NuImageKernelsReference = {
    GenerateMipMapReference,
    ConvertToNormalMapReference,
    ConvertToBumpMapReference,
};

const NuImageKernelTable& NuImageKernels() { return *currentImageKernels.load(std::memory_order_acquire); }

// May run while other threads call kernels: a call that has already fetched its table finishes
// with it, and both tables have static storage.
void NuSelectImageKernels(int effectiveBackend)
{
    currentImageKernels.store(effectiveBackend == 1 ? &NuImageKernelsReference : &NuImageKernelsVector,
                              std::memory_order_release);
}

void NuGenerateMipMap(const NuImageDescEx& source, uint8_t* destination)
{
    NuImageKernels().GenerateMipMap(source, destination);
}

int NuConvertToNormalMap(const NuImageDescEx& image, unsigned channelMask)
{
    if (image.BitsPerPixel != 32 || image.Width == 0 || image.Height == 0 || !image.Image)
        return 0;
    NuImageKernels().ConvertToNormalMap(image, channelMask);
    return 1;
}

int NuConvertToBumpMap(const NuImageDescEx& image)
{
    // A pitch shorter than a row would make the rows overlap and the copy
    // too short for the reads below.
    if (image.BitsPerPixel != 32 || !image.Image || image.Width < 2 || image.Height <= 0 || image.BytesPerLine <= 0 ||
        static_cast<int64_t>(image.BytesPerLine) < static_cast<int64_t>(image.Width) * 4)
        return 0;
    const size_t bytes = static_cast<size_t>(image.Height) * static_cast<size_t>(image.BytesPerLine);
    uint8_t* copy = static_cast<uint8_t*>(mynewarray(bytes));
    if (!copy)
        return 0;
    // Padding is copied too, so the copy has the same pitch as the image and BumpRowsAt can use
    // BytesPerLine for it.
    std::memcpy(copy, image.Image, bytes);
    NuImageKernels().ConvertToBumpMap(image, copy);
    mydeletearray(copy);
    return 1;
}
