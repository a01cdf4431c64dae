#pragma once
// The live bitmaps and fonts of the layer. One lock guards them all, so an
// object is never deleted while a call draws with it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <vector>

namespace OxPlatform {

struct Bitmap {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int pitch = 0;
    std::unique_ptr<unsigned char[]> bits;
};

struct Font {
    // The logical record as asked for.
    char faceName[32] = {};
    int height = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    // The face chosen and its line metrics in pixels.
    FT_Face face = nullptr;
    int pixelsPerEm = 0;
    int ascent = 0;
    int descent = 0;
    int underlineOffset = 0; // below the baseline
    int underlineThickness = 1;
    bool embolden = false;
};

std::recursive_mutex& GdiMutex();
std::vector<std::unique_ptr<Bitmap>>& LiveBitmaps();
std::vector<std::unique_ptr<Font>>& LiveFonts();
Bitmap* FindBitmap(void* handle);
Font* FindFont(void* handle);

} // namespace OxPlatform
