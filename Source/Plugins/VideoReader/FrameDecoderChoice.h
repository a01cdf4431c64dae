#pragma once
// The frame decoder of a video stream, by its compression code and bit count.
#include <memory>

#include "IFrameDecoder.h"

struct AviStream;

// Null when no decoder fits: the movie then cannot be opened.
std::unique_ptr<IFrameDecoder> CreateFrameDecoder(const AviStream& stream);
