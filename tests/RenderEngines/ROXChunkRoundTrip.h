#pragma once
// State chunks as a file gives them back: through their buffer form, ready
// to be read.
#include <gtest/gtest.h>

#include "OXContext.h"
#include "OXObject.h"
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

// Destroys `original` so that its id is freed for reuse, then makes the
// object that takes the id: a chunk naming the original then names it.
template <class Make>
auto TakeOverId(OXContext* context, OXObject* original, Make make) -> decltype(make())
{
    const OX_ID id = original->GetID();
    original->ModifyObjectFlags(OX_OBJECT_REUSEID, 0);
    EXPECT_EQ(context->DestroyObject(original), OX_OK);
    auto* successor = make();
    EXPECT_EQ(successor ? successor->GetID() : 0, id);
    return successor;
}
