/*
 * Turns the engine's font and text calls into OxPlatform ones: sizes become pixel heights,
 * alignment flags become two enums, and Windows-1252 text becomes UTF-32. A font handle from
 * NuCreateFont is passed to the description and drawing functions and ends with NuDeleteFont.
 * Nothing is stored here, so the handle's owner decides how long it lives.
 */
#include "NuFont.h"

#include "NuCodePage1252.h"
#include "OxFont.h"
#include "OxFontMetrics.h"
#include "OxTextDrawing.h"
#include "OxVideo.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// a × b ÷ c rounded half away from zero, -1 when c is 0 or the result does
// not fit, as the Windows helper fonts are sized with.
int MultiplyDivide(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product of two ints fits in 64 bits, so only the final quotient needs a range check.
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    // Rounding is done on magnitudes and the sign put back afterwards, which makes it symmetric
    // around zero. For 11 × 96 ÷ 72 it is (1056 + 36) / 72 = 15, where plain division would give
    // 14.
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -static_cast<int64_t>(c) : c);
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return static_cast<int>(result);
}

} // namespace

void* NuCreateFont(const char* faceName, int size, int weight, int italic, int underline)
{
    if (!faceName || size == 0)
        return nullptr;
    OxPlatform::FontRequest request;
    request.faceName = faceName;
    // A negative height stands for the character height, so a positive point size is negated after
    // conversion: 12 points at 96 DPI become -16. A negative size passes through unchanged.
    request.height = size > 0 ? -MultiplyDivide(size, OxPlatform::ScreenVerticalDpi(), 72) : size;
    request.weight = weight;
    request.italic = italic != 0;
    request.underline = underline != 0;
    return OxPlatform::CreateFont(request);
}

void NuDeleteFont(void* font)
{
    if (font)
        OxPlatform::DeleteFont(font);
}

int NuGetFontInfo(void* font, NUFONTINFO& info)
{
    OxPlatform::FontDescription description;
    if (!font || !OxPlatform::DescribeFont(font, description))
        return 0;
    info.FaceName = description.faceName;
    info.Height = description.height < 0 ? -description.height : description.height;
    info.Weight = description.weight;
    info.Italic = description.italic ? 1 : 0;
    info.Underline = description.underline ? 1 : 0;
    return 1;
}

int NuDrawBitmapText(void* bitmap, void* font, const char* text, OXRECT* rect, int alignment, unsigned int background,
                     unsigned int textColor)
{
    if (!bitmap || !font || !text || !rect)
        return 0;
    OxPlatform::HorizontalAlignment horizontal = OxPlatform::HorizontalAlignment::Left;
    // When flags conflict, centring wins over right, and below, bottom wins over vertical
    // centring. With no flag set the text goes to the top left.
    if (alignment & (NU_TEXT_CENTER | NU_TEXT_HCENTER))
        horizontal = OxPlatform::HorizontalAlignment::Center;
    else if (alignment & NU_TEXT_RIGHT)
        horizontal = OxPlatform::HorizontalAlignment::Right;
    OxPlatform::VerticalAlignment vertical = OxPlatform::VerticalAlignment::Top;
    if (alignment & NU_TEXT_BOTTOM)
        vertical = OxPlatform::VerticalAlignment::Bottom;
    else if (alignment & NU_TEXT_VCENTER)
        vertical = OxPlatform::VerticalAlignment::Center;

    const std::u32string characters = NuCodePage1252ToUTF32(text);
    const OxPlatform::TextRectangle rectangle{ rect->left, rect->top, rect->right, rect->bottom };
    return OxPlatform::DrawTextLine(bitmap, font, characters.data(), static_cast<int>(characters.size()), rectangle,
                                    horizontal, vertical, background & 0xFFFFFFu, textColor & 0xFFFFFFu)
               ? 1
               : 0;
}

int NuDrawBitmapTextLines(void* bitmap, void* font, const char* text, OXRECT* rect, unsigned int textColor)
{
    OxPlatform::FontMetrics metrics;
    if (!bitmap || !font || !text || !rect || !OxPlatform::GetFontMetrics(font, metrics))
        return 0;
    // At least one pixel per line keeps top advancing, so the loop below cannot stall on a font
    // that reports no height.
    const int lineHeight = metrics.height > 0 ? metrics.height : 1;
    const std::u32string characters = NuCodePage1252ToUTF32(text);
    int top = rect->top;
    // For "ab\ncd" the lines are characters 0 to 2 and 3 to 5 (end excluded), then start becomes
    // 6, past the size of 5, and the loop ends. Lines that would begin at or below the rectangle's
    // bottom are skipped without counting as a failure.
    for (size_t start = 0; start <= characters.size() && top < rect->bottom; top += lineHeight) {
        size_t end = characters.find(U'\n', start);
        if (end == std::u32string::npos)
            end = characters.size();
        const OxPlatform::TextRectangle line{rect->left, top, rect->right, std::min(rect->bottom, top + lineHeight)};
        // An empty line draws nothing but still takes up its height, since top advances in the
        // loop header.
        if (end > start && !OxPlatform::DrawTextLine(bitmap, font, characters.data() + start, static_cast<int>(end - start),
                                                     line, OxPlatform::HorizontalAlignment::Left,
                                                     OxPlatform::VerticalAlignment::Top, 0, textColor & 0xFFFFFFu,
                                                     false))
            return 0;
        start = end + 1;
    }
    return 1;
}
