#pragma once
// The TGA decoder: colour-mapped, true-colour and greyscale images, raw or
// run-length, in any of the row orders and interleavings of the format.
#include <cstdint>

#include "DecodedPicture.h"
#include "PictureResult.h"

class PictureSource;

// 0 and the picture (HasAlpha when its pixels carry alpha), or the failure's
// result code with the picture left as it was.
int TgaDecode(PictureSource& source, DecodedPicture& picture, uint64_t maximumBytes = PictureMaximumBytes);
