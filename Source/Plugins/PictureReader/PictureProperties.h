#pragma once
// The properties record of the picture readers: the engine's bitmap
// properties followed by the readers' own save options. The engine copies
// records by their size field, so the size tells a caller's record from a
// smaller one without the options.
#include <cstdint>

#include "OXUtilities.h"

struct PictureProperties : OXBitmapProperties
{
    PictureProperties() { m_Size = sizeof(PictureProperties); }

    int32_t BitDepth = 24;
    int32_t RunLength = 0;
};
static_assert(sizeof(PictureProperties) == 96, "the readers' properties record is shared with the engine by size");
