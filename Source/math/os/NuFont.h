#pragma once
// Fonts and one-line text drawing into bitmaps. Fonts and bitmaps are
// opaque handles; text is Windows-1252.
#include "NuRect.h"
#include "XString.h"

// A font as the text sprite saves it, five values in this order.
struct NUFONTINFO
{
    XString FaceName;
    int Height = 0; // pixels, positive
    int Weight = 0; // 0 to 1000: 400 normal, 700 bold
    int Italic = 0;
    int Underline = 0;
};

// Alignment flags of NuDrawBitmapText.
enum NU_TEXT_ALIGNMENT : int {
    NU_TEXT_CENTER = 1,
    NU_TEXT_LEFT = 2,
    NU_TEXT_RIGHT = 4,
    NU_TEXT_TOP = 8,
    NU_TEXT_BOTTOM = 16,
    NU_TEXT_VCENTER = 32,
    NU_TEXT_HCENTER = 64
};

// A positive size is in points at the screen's vertical DPI (96 when it is
// not known) and becomes a character height in pixels; a negative size is
// that character height already. Null for a null face name or a size of 0.
void* NuCreateFont(const char* faceName, int size, int weight, int italic, int underline);
void NuDeleteFont(void* font);
// 1 and the font's description, 0 for a null or unknown font. Height is in
// pixels whichever way the size was given.
int NuGetFontInfo(void* font, NUFONTINFO& info);

// Draws the text on one line in the rectangle, the background colour
// painted behind the characters only. Colours are 0x00BBGGRR. 0 for a null
// or unknown handle, a null text or a null rectangle.
int NuDrawBitmapText(void* bitmap, void* font, const char* text, OXRECT* rect, int alignment, unsigned int background,
                     unsigned int textColor);
// Draws the text's lines ('\n' ends one), each a line of the font's height
// below the one before from the rectangle's top left, over what the bitmap
// holds (a transparent background), cut to the rectangle. The colour is
// 0x00BBGGRR. 0 for a null or unknown handle, a null text or rectangle.
int NuDrawBitmapTextLines(void* bitmap, void* font, const char* text, OXRECT* rect, unsigned int textColor);
