#pragma once
// A 32-bit picture the writers encode: rows from top to bottom, each pixel
// blue, green, red, alpha, rows BytesPerLine apart.
#include <cstdint>

#include "DecodedPicture.h"

struct PictureView
{
    int64_t Width = 0;
    int64_t Height = 0;
    int64_t BytesPerLine = 0;
    const uint8_t* Pixels = nullptr;

    const uint8_t* Row(int64_t row) const { return Pixels + row * BytesPerLine; }
    bool IsEmpty() const { return !Pixels || Width <= 0 || Height <= 0; }
};

// A decoded picture as the writers take it.
inline PictureView ViewOf(const DecodedPicture& picture)
{
    PictureView view;
    view.Width = picture.Width;
    view.Height = picture.Height;
    view.BytesPerLine = 4 * static_cast<int64_t>(picture.Width);
    view.Pixels = picture.Pixels.get();
    return view;
}
