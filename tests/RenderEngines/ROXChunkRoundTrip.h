#pragma once
// State chunks as a file gives them back: through their buffer form, ready
// to be read.
#include <gtest/gtest.h>

#include "OXStateChunk.h"

#include <cstdint>
#include <vector>

inline OXStateChunk* RereadChunk(OXStateChunk* saved)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(saved->ConvertToBuffer(nullptr)));
    saved->ConvertToBuffer(bytes.data());
    DeleteOXStateChunk(saved);
    OXStateChunk* read = CreateOXStateChunk(0);
    EXPECT_TRUE(read->ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())));
    read->StartRead();
    return read;
}

// A chunk of one class and data version whose sections the test writes.
template <class Writer>
OXStateChunk* WrittenChunk(OX_CLASSID classId, int16_t dataVersion, Writer write)
{
    OXStateChunk* chunk = CreateOXStateChunk(classId);
    chunk->StartWrite();
    chunk->SetDataVersion(dataVersion);
    write(*chunk);
    chunk->CloseChunk();
    chunk->StartRead();
    return chunk;
}
