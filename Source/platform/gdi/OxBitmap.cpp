/*
 * Creates, describes and deletes pixel buffers. A bitmap's handle is the address of an object
 * owned by the shared LiveBitmaps list, and a handle that is not found there gives false. The list
 * is used only under GdiMutex.
 */
#include "OxBitmap.h"

#include "OxGdiObjects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace OxPlatform {

void* CreateDibSection(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height == 0 || height < -0x7FFFFFFF || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return nullptr;
    // Rounds a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words or 12
    // bytes. The 64-bit arithmetic keeps large sizes from overflowing before the limit check.
    const int64_t pitch = ((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 4;
    const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    const int64_t size = pitch * rows;
    if (pitch > INT32_MAX || size > INT32_MAX)
        return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    // A failed pixel allocation gives null here instead of an exception.
    bitmap->bits.reset(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
    if (!bitmap->bits)
        return nullptr;
    std::memset(bitmap->bits.get(), 0, static_cast<size_t>(size));
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    bitmap->pitch = static_cast<int>(pitch);
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    LiveBitmaps().push_back(std::move(bitmap));
    return LiveBitmaps().back().get();
}

// The bits still belong to the bitmap, so the pointer in the layout ends with DeleteBitmap. The
// layout is left alone on false.
bool DescribeBitmap(void* handle, BitmapLayout& layout)
{
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    const Bitmap* bitmap = FindBitmap(handle);
    if (!bitmap)
        return false;
    layout.width = bitmap->width;
    layout.height = bitmap->height;
    layout.bitsPerPixel = bitmap->bitsPerPixel;
    layout.pitch = bitmap->pitch;
    layout.bits = bitmap->bits.get();
    return true;
}

bool DeleteBitmap(void* handle)
{
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    std::vector<std::unique_ptr<Bitmap>>& bitmaps = LiveBitmaps();
    const auto found = std::find_if(bitmaps.begin(), bitmaps.end(),
                                    [handle](const std::unique_ptr<Bitmap>& bitmap) { return bitmap.get() == handle; });
    if (found == bitmaps.end())
        return false;
    bitmaps.erase(found);
    return true;
}

} // namespace OxPlatform
