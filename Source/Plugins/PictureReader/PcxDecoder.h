#pragma once
// The PCX decoder: planar 1-bit with up to four planes, 2-, 4- and 8-bit
// indexed and 24- and 32-bit planar pictures, raw or run-length.
#include <cstdint>

#include "DecodedPicture.h"
#include "PictureResult.h"

class PictureSource;

int PcxDecode(PictureSource& source, DecodedPicture& picture, uint64_t maximumBytes = PictureMaximumBytes);
