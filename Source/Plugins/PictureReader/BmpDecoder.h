#pragma once
// The BMP decoder: core (12-byte) and info (40 bytes and more) headers,
// uncompressed, RLE8, RLE4 and bit-field pixels, into a 32-bit picture with
// rows from top to bottom. The Player links it on its own for the splash
// picture; the picture reader's BMP reader wraps it.
#include <cstdint>

#include "DecodedPicture.h"
#include "PictureResult.h"

class PictureSource;

// 0 (PictureOk) and the picture, or the failure's result code with the
// picture left as it was. maximumBytes bounds the decoded picture below the
// format's own limit.
int BmpDecode(PictureSource& source, DecodedPicture& picture, uint64_t maximumBytes = PictureMaximumBytes);
int BmpDecodeFile(const char* fileName, DecodedPicture& picture);
int BmpDecodeMemory(const void* bytes, int64_t size, DecodedPicture& picture);
