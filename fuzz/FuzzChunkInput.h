#pragma once
// The state chunk a fuzz input stands for; inputs above 1 MiB are passed over.
#include <cstddef>
#include <cstdint>

#include "OXStateChunk.h"

inline bool ChunkFromFuzzInput(const uint8_t* data, size_t size, OXStateChunk& chunk)
{
    return data && size <= (1u << 20) && chunk.ConvertFromBuffer(data, static_cast<int>(size));
}
