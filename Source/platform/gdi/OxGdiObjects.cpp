/*
 * Owns the live bitmaps and fonts and turns opaque handles back into objects. The lookups do not
 * lock: a caller holds GdiMutex from the lookup until it has finished with the pointer.
 */
#include "OxGdiObjects.h"

namespace OxPlatform {

std::recursive_mutex& GdiMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::vector<std::unique_ptr<Bitmap>>& LiveBitmaps()
{
    static std::vector<std::unique_ptr<Bitmap>> bitmaps;
    return bitmaps;
}

std::vector<std::unique_ptr<Font>>& LiveFonts()
{
    static std::vector<std::unique_ptr<Font>> fonts;
    return fonts;
}

namespace {
// Compares addresses without dereferencing the handle, so an unknown or deleted one gives null.
template <typename Object>
Object* FindIn(std::vector<std::unique_ptr<Object>>& objects, void* handle)
{
    if (!handle)
        return nullptr;
    for (const std::unique_ptr<Object>& object : objects)
        if (object.get() == handle)
            return object.get();
    return nullptr;
}
} // namespace

Bitmap* FindBitmap(void* handle)
{
    return FindIn(LiveBitmaps(), handle);
}

Font* FindFont(void* handle)
{
    return FindIn(LiveFonts(), handle);
}

} // namespace OxPlatform
