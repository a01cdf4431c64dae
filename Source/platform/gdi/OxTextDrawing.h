#pragma once
// One line of text drawn into a bitmap of ours, antialiased, over an opaque
// background that covers the text's cell only, or over the bitmap.
#include <cstdint>

namespace OxPlatform {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Center, Bottom };

struct TextRectangle {
    int left;
    int top;
    int right;
    int bottom;
};

// Colours are 0x00BBGGRR. The line is placed in the rectangle (top-left
// origin, y downwards) and clipped to it and to the bitmap; without
// fillBackground the text is drawn over what the bitmap holds. False for
// an unknown bitmap or font.
bool DrawTextLine(void* bitmap, void* font, const char32_t* text, int count, const TextRectangle& rectangle,
                  HorizontalAlignment horizontal, VerticalAlignment vertical, uint32_t background,
                  uint32_t foreground, bool fillBackground = true);

// The width in pixels that DrawTextLine gives the line. False for an
// unknown font.
bool MeasureTextLine(void* font, const char32_t* text, int count, int& width);

} // namespace OxPlatform
