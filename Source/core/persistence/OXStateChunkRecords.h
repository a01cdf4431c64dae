#pragma once

#include "OXStateChunk.h"

// The chunk objects of one load in one block: a load makes one for every
// object of its table and lets them all go together. A chunk placed here is
// deleted as any other; its room comes back only with the block, which is
// freed after the last of its chunks is gone.
struct OXChunkRecords;

// Room for count chunks; null when there is none (the chunks then come from
// the heap one by one).
OXChunkRecords* OXNewChunkRecords(int count);
// A chunk in the block, or from the heap once the block is full.
OXStateChunk* OXPlaceStateChunk(OXChunkRecords* records, OX_CLASSID classId, OXFile* file);
void OXFreeChunkRecords(OXChunkRecords* records);

// A hint that chunk is read soon: asks for every line of its record.
inline void OXPrefetchStateChunk(const OXStateChunk* chunk)
{
    if (!chunk)
        return;
    const char* first = reinterpret_cast<const char*>(chunk);
    for (size_t offset = 0; offset < sizeof(OXStateChunk); offset += 64)
        __builtin_prefetch(first + offset);
    __builtin_prefetch(first + sizeof(OXStateChunk) - 1);
}
