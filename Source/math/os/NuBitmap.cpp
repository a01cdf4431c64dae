/*
 * Moves pixels between image descriptors and the platform's DIB sections. The functions ask
 * DescribeBitmap for a layout, DescribeDib turns that into an image descriptor, and the two copy
 * helpers pick a straight or a flipped blit by the sign of the layout's height: positive is
 * bottom-up, negative top-down. Bitmaps created here are deleted again on the failure paths that
 * follow their creation.
 */
#include "NuBitmap.h"

#include "NuBlitEngine.h"
#include "NuMemory.h"
#include "OxBitmap.h"

namespace {

// The descriptor's height is made positive and so loses the row order; whoever needs the order
// must still look at layout.height. Image points at the bitmap's own memory, not at a copy.
NuImageDescEx DescribeDib(const OxPlatform::BitmapLayout& layout)
{
    NuImageDescEx desc;
    desc.Width = layout.width;
    desc.Height = layout.height < 0 ? -layout.height : layout.height;
    desc.BytesPerLine = layout.pitch;
    desc.BitsPerPixel = layout.bitsPerPixel;
    desc.RedMask = 0xFF0000;
    desc.GreenMask = 0xFF00;
    desc.BlueMask = 0xFF;
    desc.AlphaMask = 0;
    desc.Image = layout.bits;
    return desc;
}

// A bottom-up bitmap holds its top row last.
void CopyIntoBitmap(const NuImageDescEx& image, const OxPlatform::BitmapLayout& layout)
{
    if (layout.height > 0)
        NuDoBlitUpsideDown(image, DescribeDib(layout));
    else
        NuDoBlit(image, DescribeDib(layout));
}

void CopyOutOfBitmap(const OxPlatform::BitmapLayout& layout, const NuImageDescEx& image)
{
    if (layout.height > 0)
        NuDoBlitUpsideDown(DescribeDib(layout), image);
    else
        NuDoBlit(DescribeDib(layout), image);
}

} // namespace

void* NuCreateBitmap(const NuImageDescEx& image)
{
    const int height = image.Height < 0 ? -image.Height : image.Height;
    void* bitmap = OxPlatform::CreateDibSection(image.Width, height, 24);
    OxPlatform::BitmapLayout layout;
    if (!bitmap)
        return nullptr;
    // The bitmap exists by now, so a failure has to delete it before returning.
    if (!OxPlatform::DescribeBitmap(bitmap, layout) || !layout.bits) {
        OxPlatform::DeleteBitmap(bitmap);
        return nullptr;
    }
    if (image.Image)
        CopyIntoBitmap(image, layout);
    return bitmap;
}

void NuDeleteBitmap(void* bitmap)
{
    if (bitmap)
        OxPlatform::DeleteBitmap(bitmap);
}

uint8_t* NuConvertBitmap(void* bitmap, NuImageDescEx& desc)
{
    OxPlatform::BitmapLayout layout;
    if (!bitmap || !OxPlatform::DescribeBitmap(bitmap, layout) || layout.width <= 0 || layout.height == 0)
        return nullptr;
    // Widened before the negation, since negating the lowest 32-bit value as an int would
    // overflow.
    const int64_t rows = layout.height < 0 ? -static_cast<int64_t>(layout.height) : layout.height;
    // Keeps width * 4 within a signed 32-bit line size: the widest row allowed, 0x1FFFFFFF pixels,
    // takes 2147483644 bytes.
    if (layout.width >= 0x20000000 || rows > INT32_MAX)
        return nullptr;
    // Computed in 64 bits and compared with SIZE_MAX, so that a 32-bit size_t cannot cut it short.
    // 640 x 480 gives 1228800 bytes.
    const uint64_t size = static_cast<uint64_t>(layout.width) * 4u * static_cast<uint64_t>(rows);
    if (size > SIZE_MAX)
        return nullptr;
    uint8_t* buffer = static_cast<uint8_t*>(mynew(static_cast<size_t>(size)));
    if (!buffer)
        return nullptr;

    NuImageDescEx converted;
    converted.Size = 64;
    converted.Flags = 0;
    converted.Width = layout.width;
    converted.Height = static_cast<int32_t>(rows);
    converted.BytesPerLine = layout.width * 4;
    converted.BitsPerPixel = 32;
    converted.RedMask = 0xFF0000;
    converted.GreenMask = 0xFF00;
    converted.BlueMask = 0xFF;
    converted.AlphaMask = 0xFF000000;
    converted.Image = buffer;
    CopyOutOfBitmap(layout, converted);
    // Has to follow the copy, so that the final alpha does not depend on what the blit wrote
    // there. desc is assigned only after this, so a failed call leaves it as it was.
    TheBlitter.SetFullAlpha(converted);
    desc = converted;
    return buffer;
}

void* NuConvertBitmapTo24(void* bitmap)
{
    OxPlatform::BitmapLayout layout;
    if (!bitmap || !OxPlatform::DescribeBitmap(bitmap, layout))
        return nullptr;
    // Returns the very handle passed in, so a caller must compare the two handles before deleting
    // the result.
    if (layout.bitsPerPixel == 24 && layout.bits)
        return bitmap;
    void* copy = OxPlatform::CreateDibSection(layout.width, layout.height, 24);
    OxPlatform::BitmapLayout copyLayout;
    if (!copy)
        return nullptr;
    if (!OxPlatform::DescribeBitmap(copy, copyLayout) || !copyLayout.bits || !layout.bits) {
        OxPlatform::DeleteBitmap(copy);
        return nullptr;
    }
    // Both keep the same row order, so rows pair up as they lie.
    NuDoBlit(DescribeDib(layout), DescribeDib(copyLayout));
    return copy;
}

int NuCopyBitmap(void* bitmap, const NuImageDescEx& image)
{
    // Unlike NuCreateBitmap, which takes a negative height as its absolute value, this refuses
    // one.
    if (!bitmap || !image.Image || image.Width <= 0 || image.Height <= 0)
        return 0;
    void* dib = NuConvertBitmapTo24(bitmap);
    if (!dib)
        return 0;
    // dib may be the caller's own bitmap, which must survive; only a converted copy is deleted.
    // Every exit from here on has to call this.
    const auto releaseCopy = [bitmap, dib]() {
        if (dib != bitmap)
            OxPlatform::DeleteBitmap(dib);
    };
    OxPlatform::BitmapLayout layout;
    if (!OxPlatform::DescribeBitmap(dib, layout) || !layout.bits) {
        releaseCopy();
        return 0;
    }
    // The blitter copies nothing between images of different sizes.
    const int rows = layout.height < 0 ? -layout.height : layout.height;
    if (layout.width != image.Width || rows != image.Height) {
        releaseCopy();
        return 0;
    }
    CopyOutOfBitmap(layout, image);
    releaseCopy();
    return 1;
}

int NuDescribeBitmap(void* bitmap, NuImageDescEx& desc, int* bottomUp)
{
    OxPlatform::BitmapLayout layout;
    if (!bitmap || !OxPlatform::DescribeBitmap(bitmap, layout) || !layout.bits)
        return 0;
    // No pixels are copied: desc.Image is usable only as long as the bitmap exists. bottomUp
    // carries the row order that the positive height drops.
    desc = DescribeDib(layout);
    if (bottomUp)
        *bottomUp = layout.height > 0 ? 1 : 0;
    return 1;
}
