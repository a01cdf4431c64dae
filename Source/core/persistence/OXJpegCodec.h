#pragma once
// JPEG coding of one-byte-per-pixel image planes, as raw bitmaps in state
// chunks store their colour planes. Blocks handed out come from mynewarray
// and go back through OXDeletePointer.
#include <cstdint>

// A new block holding the plane as a greyscale JPEG stream, its byte count in
// size; null when the plane cannot be encoded.
uint8_t* EncodePlaneJpeg(const uint8_t* plane, int width, int height, int quality, int& size);
// A new width x height plane decoded from a JPEG stream of exactly that
// size; null otherwise.
uint8_t* DecodePlaneJpeg(const uint8_t* bytes, int size, int width, int height);
