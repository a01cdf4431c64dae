#pragma once

#include <cstdint>

#include "OXStateChunk.h"

// The chunk objects of one load in one block: a load makes one for every
// object of its table and lets them all go together. A chunk placed here is
// deleted as any other; its room comes back only with the block, which is
// freed after the last of its chunks is gone.
struct OXChunkRecords
{
    OXStateChunk* Records;
    int Capacity;
    int Used;
    int Slot;
};

// Room for count chunks; null when there is none (the chunks then come from
// the heap one by one).
OXChunkRecords* OXNewChunkRecords(int count);
// A chunk in the block, or from the heap once the block is full.
OXStateChunk* OXPlaceStateChunk(OXChunkRecords* records, OX_CLASSID classId, OXFile* file);
void OXFreeChunkRecords(OXChunkRecords* records);

// The chunk stored in byteSize bytes of a file's data section, its words
// borrowed where they lie: what OXPlaceStateChunk followed by
// BorrowFromBuffer gives, and null where that fails (the chunk then deleted).
// Inline for the common form while the block has room.
OXStateChunk* OXPlaceStateChunkFromBufferOutOfLine(OXChunkRecords* records, OXFile* file, void* bytes, int byteSize);

inline OXStateChunk* OXPlaceStateChunkFromBuffer(OXChunkRecords* records, OXFile* file, void* bytes, int byteSize)
{
    OXStateChunk::BorrowedLayout layout;
    if (records && records->Used < records->Capacity && OXStateChunk::ReadBorrowedLayout(bytes, byteSize, layout))
        return ::new (static_cast<void*>(records->Records + records->Used++)) OXStateChunk(layout, file);
    return OXPlaceStateChunkFromBufferOutOfLine(records, file, bytes, byteSize);
}

// The same; bare tells whether the chunk took the form nearly every chunk of
// a file has (a current version and no lists): such a chunk holds nothing
// to remap.
inline OXStateChunk* OXPlaceStateChunkFromBuffer(OXChunkRecords* records, OXFile* file, void* bytes, int byteSize,
                                                 bool& bare)
{
    OXStateChunk::BorrowedLayout layout;
    if (records && records->Used < records->Capacity && OXStateChunk::ReadBorrowedLayout(bytes, byteSize, layout)) {
        bare = true;
        return ::new (static_cast<void*>(records->Records + records->Used++)) OXStateChunk(layout, file);
    }
    bare = false;
    return OXPlaceStateChunkFromBufferOutOfLine(records, file, bytes, byteSize);
}

// Deletes a chunk; one placed in the block is only destroyed there, without
// the search of every live block that deleting it would make.
void OXReleaseStateChunkOutOfLine(OXChunkRecords* records, OXStateChunk* chunk);

// A chunk of the block that owns nothing (most of a load's, which borrow
// their words) is not even destroyed: its room goes with the block.
inline void OXReleaseStateChunk(OXChunkRecords* records, OXStateChunk* chunk)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(chunk);
    if (chunk && records && at >= reinterpret_cast<uintptr_t>(records->Records) &&
        at < reinterpret_cast<uintptr_t>(records->Records + records->Used) && chunk->OwnsNothing())
        return;
    OXReleaseStateChunkOutOfLine(records, chunk);
}

// A hint that chunk is read soon. The first line of its record holds what
// the remap and the release of a chunk read; reading it also takes its
// cursor and file, which follow. A record of the block starts a line; one
// from the heap may straddle two. Always inline: a wrapper of hints alone,
// kept out of line, reads as a function without effects, and its calls are
// dropped.
[[gnu::always_inline]] inline void OXPrefetchStateChunk(const OXStateChunk* chunk, bool reading = false)
{
    if (!chunk)
        return;
    const char* first = reinterpret_cast<const char*>(chunk);
    __builtin_prefetch(first);
    __builtin_prefetch(first + 63);
    if (reading)
        __builtin_prefetch(first + 95);
}

// A hint that the chunk's first words are read soon: the line where they
// start and the next. It reads the record, so the record's own hint should
// come some steps earlier.
[[gnu::always_inline]] inline void OXPrefetchStateChunkWords(const OXStateChunk* chunk)
{
    if (!chunk || !chunk->m_Data)
        return;
    const char* words = reinterpret_cast<const char*>(chunk->m_Data);
    __builtin_prefetch(words);
    __builtin_prefetch(words + 64);
}
