// The save's own routes held to the ones they replaced: the object table
// written into its reserved bytes against appending field by field, and the
// chunks of a save's block, whose closed words lie in the save's word blocks,
// against chunks from the heap that allocate their own.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXGUID.h"
#include "OXGroup.h"
#include "OXGlobals.h"
#include "OXMessageManager.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXStateChunk.h"
#include "OXStateChunkRecords.h"
#include "OXUtilities.h"
#include "XArray.h"
#include "XObjectArray.h"
#include "XObjectPointerArray.h"
#include "XString.h"

namespace {

// The table's writer as it was: every field appended on its own, the array
// doubling when an append does not fit.
void AppendBytesOneByOne(const void* data, size_t size, XArray<uint8_t>& bytes)
{
    const int start = bytes.Size();
    const int needed = start + static_cast<int>(size);
    if (needed > bytes.Capacity())
        bytes.Reserve(needed > 2 * bytes.Capacity() ? needed : 2 * bytes.Capacity());
    bytes.Resize(needed);
    if (size)
        std::memcpy(bytes.Begin() + start, data, size);
}

void AppendInt(int32_t value, XArray<uint8_t>& bytes)
{
    const uint32_t word = static_cast<uint32_t>(value);
    const uint8_t stored[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                               static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    AppendBytesOneByOne(stored, sizeof stored, bytes);
}

void WriteObjectTableByAppends(const XArray<OXFileObject>& objects, XArray<uint8_t>& bytes)
{
    for (const OXFileObject& entry : objects) {
        AppendInt(static_cast<int32_t>(entry.Object), bytes);
        AppendInt(entry.ObjectCid, bytes);
        AppendInt(entry.FileIndex, bytes);
        const size_t length = entry.Name ? std::strlen(entry.Name) : 0;
        AppendInt(static_cast<int32_t>(length), bytes);
        AppendBytesOneByOne(entry.Name, length, bytes);
    }
}

std::vector<uint8_t> BytesOf(const XArray<uint8_t>& bytes) { return std::vector<uint8_t>(bytes.Begin(), bytes.End()); }

std::vector<uint8_t> BufferOf(OXStateChunk* chunk)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk->ConvertToBuffer(nullptr)));
    if (!buffer.empty())
        chunk->ConvertToBuffer(buffer.data());
    return buffer;
}

// Tables of random ids, classes, offsets and names (missing, empty, short,
// or some kilobytes), written after bytes already in the array and into
// arrays reserved for none of the table, part of it, all of it or more; in
// one call, and entry by entry with the offsets' base added afterwards.
TEST(OXFileSave, ObjectTablesAreWrittenAsAppendingEachFieldWroteThem)
{
    std::mt19937 random(7291);
    for (int round = 0; round < 300; ++round) {
        const int count = static_cast<int>(random() % 200);
        std::vector<std::string> names(static_cast<size_t>(count));
        XArray<OXFileObject> entries;
        int64_t tableBytes = 0;
        for (int index = 0; index < count; ++index) {
            OXFileObject entry;
            entry.Object = static_cast<OX_ID>(random());
            entry.ObjectCid = static_cast<OX_CLASSID>(random() % 3 == 0 ? -static_cast<int>(random() % 50)
                                                                        : static_cast<int>(random() % 300));
            entry.FileIndex = static_cast<int>(random());
            const unsigned kind = random() % 8;
            std::string& name = names[static_cast<size_t>(index)];
            if (kind == 7)
                name.assign(1000 + random() % 4000, static_cast<char>('a' + random() % 26));
            else if (kind > 1)
                for (unsigned letter = random() % 24; letter > 0; --letter)
                    name.push_back(static_cast<char>(' ' + random() % 95));
            entry.Name = kind == 0 ? nullptr : names[static_cast<size_t>(index)].data();
            tableBytes += 16 + static_cast<int64_t>(name.size());
            entries.PushBack(entry);
        }
        const int before = static_cast<int>(random() % 40);
        const int reserved = static_cast<int>(before + tableBytes * static_cast<int64_t>(random() % 5) / 3);
        XArray<uint8_t> written;
        XArray<uint8_t> appended;
        for (XArray<uint8_t>* bytes : {&written, &appended}) {
            if (round % 4 != 0)
                bytes->Reserve(reserved);
            for (int index = 0; index < before; ++index)
                bytes->PushBack(static_cast<uint8_t>(index * 7));
        }
        OXFileFormat::WriteObjectTable(entries, written);
        WriteObjectTableByAppends(entries, appended);
        ASSERT_EQ(written.Size(), before + tableBytes) << "round " << round;
        ASSERT_EQ(BytesOf(written), BytesOf(appended)) << "round " << round;
        // What follows the table is appended after it.
        XClassArray<OXFilePluginDependencies> none;
        OXFileFormat::WritePluginDependencies(none, written);
        OXFileFormat::WriteIncludedFilesAnnouncement(round, written);
        ASSERT_EQ(written.Size(), before + tableBytes + 12) << "round " << round;
        EXPECT_EQ(std::memcmp(written.Begin(), appended.Begin(), static_cast<size_t>(appended.Size())), 0);
        // Offsets noted from another start are written from the file's.
        const int base = static_cast<int>(random());
        XArray<uint8_t> rebased;
        OXFileFormat::WriteObjectTable(entries, rebased, base);
        for (OXFileObject& entry : entries)
            entry.FileIndex = static_cast<int>(static_cast<uint32_t>(entry.FileIndex) + static_cast<uint32_t>(base));
        XArray<uint8_t> appendedRebased;
        WriteObjectTableByAppends(entries, appendedRebased);
        ASSERT_EQ(BytesOf(rebased), BytesOf(appendedRebased)) << "round " << round;
        // Entry by entry with the offsets as they stand, then the base
        // added over the records: what the one call wrote, in an array
        // reserved for none, part or all of it, after bytes already there.
        XArray<uint8_t> byEntry;
        if (round % 4 != 0)
            byEntry.Reserve(reserved);
        for (int index = 0; index < before; ++index)
            byEntry.PushBack(static_cast<uint8_t>(index * 7));
        int size = byEntry.Size();
        for (OXFileObject& entry : entries) {
            entry.FileIndex = static_cast<int>(static_cast<uint32_t>(entry.FileIndex) - static_cast<uint32_t>(base));
            size = OXFileFormat::StoreObjectTableEntry(entry.Object, entry.ObjectCid,
                                                       static_cast<uint32_t>(entry.FileIndex), entry.Name,
                                                       entry.Name ? std::strlen(entry.Name) : 0, byEntry, size);
        }
        byEntry.Resize(size);
        OXFileFormat::AddToObjectTableOffsets(byEntry.Begin() + before, byEntry.Size() - before, base);
        XArray<uint8_t> expected;
        for (int index = 0; index < before; ++index)
            expected.PushBack(static_cast<uint8_t>(index * 7));
        OXFileFormat::WriteObjectTable(entries, expected, base);
        ASSERT_EQ(BytesOf(byEntry), BytesOf(expected)) << "round " << round;
        ASSERT_EQ(BytesOf(expected).size(), static_cast<size_t>(before) + appendedRebased.Size());
        ASSERT_TRUE(std::equal(appendedRebased.Begin(), appendedRebased.End(), expected.Begin() + before));
    }
}

// One chunk of the save's block and one from the heap, made for the same
// file, given the same writes.
struct ChunkPair
{
    OXStateChunk* Placed;
    OXStateChunk* Heap;
    std::vector<uint8_t> Closed; // the buffer form when last closed
};

// Random chunks written through both routes, several open at once: reserved
// or not, words, identifiers, strings, buffers, skips, locked words, moves
// back, closes (most into the save's words), derived chunks that take a
// closed base over and write on past its words, chunks deleted early and a
// block too small for every chunk. After every step both give the same
// buffer; at the end each closed chunk still gives what it gave when closed,
// so no chunk's words were written over by another's.
TEST(OXFileSave, ChunksOfASavesBlockStoreWhatChunksFromTheHeapStore)
{
    std::mt19937 random(7293);
    for (int round = 0; round < 60; ++round) {
        OXFile file(nullptr);
        const int capacity = round % 5 == 0 ? 3 + round % 7 : 400;
        file.m_ChunkRecords = OXNewChunkRecords(capacity);
        file.m_SaveChunks = file.m_ChunkRecords;
        file.m_PlacingSaveChunks = true;
        std::vector<ChunkPair> pairs;
        std::vector<ChunkPair> done;
        const int steps = 400 + static_cast<int>(random() % 2000);
        for (int step = 0; step < steps; ++step) {
            if (pairs.empty() || (pairs.size() < 6 && random() % 10 == 0)) {
                const OX_CLASSID classId = static_cast<OX_CLASSID>(1 + random() % 40);
                ChunkPair pair{file.NewSaveChunk(classId), CreateOXStateChunk(classId, &file), {}};
                ASSERT_NE(pair.Placed, nullptr);
                ASSERT_NE(pair.Heap, nullptr);
                const int reserve = random() % 3 == 0 ? static_cast<int>(random() % 2400) : -1;
                for (OXStateChunk* chunk : {pair.Placed, pair.Heap}) {
                    chunk->StartWrite();
                    chunk->SetDataVersion(static_cast<int16_t>(round % 9));
                    if (reserve >= 0)
                        chunk->CheckSize(reserve);
                }
                pairs.push_back(pair);
            }
            const size_t which = random() % pairs.size();
            ChunkPair& pair = pairs[which];
            const unsigned action = random() % 100;
            const int value = static_cast<int>(random());
            std::string text(random() % 30, static_cast<char>('A' + random() % 26));
            std::vector<uint8_t> bytes(random() % 60);
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(random());
            const int lockWords = static_cast<int>(random() % 12);
            const int back = static_cast<int>(random() % 20);
            const OX_CLASSID derived = static_cast<OX_CLASSID>(41 + random() % 20);
            bool finished = false;
            for (OXStateChunk** slot : {&pair.Placed, &pair.Heap}) {
                OXStateChunk* chunk = *slot;
                if (action < 35) {
                    chunk->WriteInt(value);
                } else if (action < 45) {
                    chunk->WriteIdentifier(static_cast<uint32_t>(value) % 64);
                } else if (action < 52) {
                    chunk->WriteString(text.c_str());
                } else if (action < 58) {
                    chunk->WriteBuffer(static_cast<int>(bytes.size()), bytes.data());
                } else if (action < 61) {
                    chunk->WriteGuid(OXGUID(static_cast<uint32_t>(value), 7));
                } else if (action < 64) {
                    chunk->Skip(lockWords);
                } else if (action < 67) {
                    if (auto* words = static_cast<int*>(chunk->LockWriteBuffer(lockWords))) {
                        for (int index = 0; index < lockWords; ++index)
                            words[index] = value + index;
                        chunk->Skip(lockWords);
                    }
                } else if (action < 69) {
                    chunk->UpdateDataSize();
                    chunk->Goto(chunk->GetCurrentPos() > back ? chunk->GetCurrentPos() - back : 0);
                } else if (action < 72) {
                    chunk->UpdateDataSize();
                } else if (action < 74) {
                    chunk->WriteManagerInt(OXGUID(3, static_cast<uint32_t>(value)), value);
                } else if (action < 76) {
                    OXStateChunk sub(static_cast<OX_CLASSID>(1 + value % 9));
                    sub.StartWrite();
                    sub.WriteInt(value);
                    sub.CloseChunk();
                    chunk->WriteSubChunk(&sub);
                } else if (action < 84) {
                    chunk->CloseChunk();
                } else if (action < 92) {
                    // As a derived class's Save continues its base's chunk.
                    *slot = StartDerivedStateChunk(derived, &file, chunk);
                    ASSERT_NE(*slot, nullptr);
                } else if (action < 96) {
                    chunk->CloseChunk();
                    finished = true;
                } else {
                    DeleteOXStateChunk(chunk);
                    *slot = nullptr;
                }
            }
            if (!pair.Placed) {
                pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(which));
                continue;
            }
            ASSERT_EQ(pair.Placed->IsOpen(), pair.Heap->IsOpen()) << "round " << round << " step " << step;
            ASSERT_EQ(pair.Placed->GetChunkClassID(), pair.Heap->GetChunkClassID());
            ASSERT_EQ(pair.Placed->GetDataSize(), pair.Heap->GetDataSize());
            ASSERT_EQ(pair.Placed->GetCurrentPos(), pair.Heap->GetCurrentPos());
            for (OXStateChunk* chunk : {pair.Placed, pair.Heap})
                ASSERT_EQ(chunk->BufferSize(), chunk->ConvertToBuffer(nullptr));
            const std::vector<uint8_t> placed = BufferOf(pair.Placed);
            ASSERT_EQ(placed, BufferOf(pair.Heap)) << "round " << round << " step " << step << " action " << action;
            if (!pair.Placed->IsOpen())
                pair.Closed = placed;
            if (finished) {
                done.push_back(pair);
                pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(which));
            }
        }
        for (ChunkPair& pair : pairs) {
            pair.Placed->CloseChunk();
            pair.Heap->CloseChunk();
            pair.Closed = BufferOf(pair.Heap);
            ASSERT_EQ(BufferOf(pair.Placed), pair.Closed);
            done.push_back(pair);
        }
        for (ChunkPair& pair : done) {
            EXPECT_EQ(BufferOf(pair.Placed), pair.Closed) << "round " << round;
            // Read back word by word as a load would.
            pair.Placed->StartRead();
            pair.Heap->StartRead();
            for (int index = 0; index < pair.Heap->GetDataSize() / 4; ++index)
                ASSERT_EQ(pair.Placed->ReadInt(), pair.Heap->ReadInt());
            DeleteOXStateChunk(pair.Placed);
            DeleteOXStateChunk(pair.Heap);
        }
        file.ClearData();
        EXPECT_EQ(file.m_SaveChunks, nullptr);
        EXPECT_FALSE(file.m_PlacingSaveChunks);
    }
}

// The inline size of a chunk's buffer form against ConvertToBuffer's, for
// chunks of every stored version, with and without data, lists and a file,
// read from buffers, written, packed, and never started.
TEST(OXFileSave, BufferSizesAreTheSizesConvertToBufferGives)
{
    OXFile file(nullptr);
    std::vector<OXStateChunk> chunks;
    chunks.emplace_back(5);
    chunks.emplace_back(5, &file);
    for (int version = 1; version <= 7; ++version) {
        for (int words = 0; words < 3; ++words) {
            // The old forms: versions, class, data size, a spare word and
            // the list counts (managers from version 5), then the data.
            std::vector<int32_t> stored = {version << 16 | 1, 9, words, 0, 0, 0};
            if (version == 5)
                stored.push_back(0);
            for (int word = 0; word < words; ++word)
                stored.push_back(100 + word);
            if (version >= 6) {
                stored = {static_cast<int32_t>(1 | 9 << 8 | version << 16), words};
                for (int word = 0; word < words; ++word)
                    stored.push_back(100 + word);
            }
            OXStateChunk chunk;
            ASSERT_NE(chunk.ConvertFromBuffer(stored.data(), static_cast<int>(stored.size() * 4)), 0)
                << "version " << version << " words " << words;
            chunks.push_back(chunk);
        }
    }
    for (int kind = 0; kind < 6; ++kind) {
        OXStateChunk chunk(3, kind % 2 ? &file : nullptr);
        chunk.StartWrite();
        for (int word = 0; word < kind * 40; ++word)
            chunk.WriteInt(word);
        if (kind == 2)
            chunk.WriteManagerInt(OXGUID(1, 2), 3);
        if (kind == 4)
            chunk.WriteObjectID(0);
        if (kind == 5)
            chunk.WriteSubChunk(&chunks[1]);
        chunk.CloseChunk();
        chunks.push_back(chunk);
        if (kind == 3) {
            chunk.Pack(9);
            chunks.push_back(chunk);
        }
    }
    for (OXStateChunk& chunk : chunks) {
        EXPECT_EQ(chunk.BufferSize(), chunk.ConvertToBuffer(nullptr))
            << "version " << chunk.GetChunkVersion() << " size " << chunk.GetDataSize();
        // The inline writer stores what ConvertToBuffer stores.
        std::vector<uint8_t> stored(BufferOf(&chunk).size() + 4, 0xA5);
        EXPECT_EQ(chunk.StoreInBuffer(stored.data()), static_cast<int>(stored.size()) - 4);
        stored.resize(stored.size() - 4);
        EXPECT_EQ(stored, BufferOf(&chunk)) << "version " << chunk.GetChunkVersion() << " size " << chunk.GetDataSize();
    }
}

} // namespace

// Where a chunk's first block comes from: the thread's kept blocks, or the
// words of a save whose block holds the chunk.
enum class FirstBlock
{
    Kept,
    SaveWords,
};

// Chunks holding a first block each, so that the thread keeps none of its own.
struct KeptBlocksTaken
{
    std::vector<OXStateChunk*> Chunks;
    KeptBlocksTaken()
    {
        for (int index = 0; index < 12; ++index) {
            Chunks.push_back(CreateOXStateChunk(1));
            Chunks.back()->StartWrite();
            Chunks.back()->WriteInt(index);
        }
    }
    ~KeptBlocksTaken()
    {
        for (OXStateChunk* chunk : Chunks)
            DeleteOXStateChunk(chunk);
    }
};

// A chunk started for writing whose first block holds fill in every word
// before the chunk takes it.
OXStateChunk* ChunkOnABlockHolding(int fill, FirstBlock from, OXFile& file, int reserveBytes)
{
    constexpr int FirstBlockWords = 500;
    OXStateChunk* chunk = nullptr;
    if (from == FirstBlock::Kept) {
        // The block a chunk lets go is the one the next chunk takes.
        OXStateChunk* before = CreateOXStateChunk(1);
        before->StartWrite();
        for (int index = 0; index < FirstBlockWords; ++index)
            before->WriteInt(fill);
        DeleteOXStateChunk(before);
        chunk = CreateOXStateChunk(5, &file);
    } else {
        int* words = file.m_SaveWords.Take(FirstBlockWords, 16 * 1024);
        for (int index = 0; words && index < FirstBlockWords; ++index)
            words[index] = fill;
        file.m_SaveWords.GiveBack(words, FirstBlockWords, 0);
        chunk = file.NewSaveChunk(5);
    }
    chunk->StartWrite();
    chunk->CheckSize(reserveBytes);
    return chunk;
}

// A first block is no longer cleared when a chunk takes it, only where the
// chunk's cursor passes without writing and wherever a pointer into it is
// handed out. Chunks whose first block held other data are held to chunks
// whose first block held zeros (as every first block once did), under the
// same random writes: words, identifiers, skips and moves forward, moves
// back and seeks back (then writes past what was left behind), reservations
// written through a pointer beyond the words locked, locked words filled,
// words read in place, reads from the start, closes and derived chunks.
TEST(OXFileSave, FirstBlocksLeftUnclearedReadAsClearedOnes)
{
    std::mt19937 random(7297);
    for (int round = 0; round < 1500; ++round) {
        const FirstBlock from = round % 2 == 0 ? FirstBlock::Kept : FirstBlock::SaveWords;
        OXFile file(nullptr);
        if (from == FirstBlock::SaveWords) {
            file.m_ChunkRecords = OXNewChunkRecords(8);
            file.m_SaveChunks = file.m_ChunkRecords;
            file.m_PlacingSaveChunks = file.m_SaveChunks != nullptr;
        }
        KeptBlocksTaken taken;
        const int reserve = static_cast<int>(random() % 1996);
        const int dirt = static_cast<int>(random() | 1u);
        OXStateChunk* dirty = ChunkOnABlockHolding(dirt, from, file, reserve);
        OXStateChunk* clean = ChunkOnABlockHolding(0, from, file, reserve);
        const int steps = 5 + static_cast<int>(random() % 60);
        for (int step = 0; step < steps; ++step) {
            const unsigned action = random() % 100;
            const int value = static_cast<int>(random());
            const int count = static_cast<int>(random() % 40);
            const int identifier = static_cast<int>(random() % 3);
            std::vector<int> readDirty;
            std::vector<int> readClean;
            for (OXStateChunk** slot : {&dirty, &clean}) {
                OXStateChunk* chunk = *slot;
                std::vector<int>& read = slot == &dirty ? readDirty : readClean;
                if (action < 25) {
                    chunk->WriteInt(value);
                } else if (action < 33) {
                    chunk->WriteIdentifier(static_cast<uint32_t>(identifier));
                } else if (action < 41) {
                    chunk->Skip(count);
                } else if (action < 49) {
                    const int position = chunk->GetCurrentPos();
                    chunk->Goto(position < 0 ? 0 : count % 2 ? position + count / 4 : position - count);
                } else if (action < 53) {
                    chunk->UpdateDataSize();
                } else if (action < 58) {
                    chunk->CheckSize(count * 60);
                } else if (action < 64) {
                    // Reserved, then written past the words locked.
                    chunk->CheckSize(count * 4);
                    if (auto* words = static_cast<int*>(chunk->LockWriteBuffer(count % 3))) {
                        for (int index = 0; index < count; index += 2)
                            words[index] = value ^ index;
                        chunk->Skip(count / 3);
                    }
                } else if (action < 68) {
                    if (auto* words = static_cast<int*>(chunk->LockWriteBufferToFill(count))) {
                        for (int index = 0; index < count; ++index)
                            words[index] = value + index;
                        chunk->Skip(count);
                    }
                } else if (action < 73) {
                    chunk->CheckSize(count * 4);
                    if (const auto* words = static_cast<const int*>(chunk->LockReadBuffer()))
                        read.assign(words, words + count);
                } else if (action < 80) {
                    read.push_back(chunk->SeekIdentifier(static_cast<uint32_t>(identifier)));
                } else if (action < 85) {
                    chunk->StartRead();
                    for (int index = 0; index < count % 8; ++index)
                        read.push_back(chunk->ReadInt());
                } else if (action < 88) {
                    chunk->WriteString(std::string(static_cast<size_t>(count), 'q').c_str());
                } else if (action < 94) {
                    chunk->CloseChunk();
                } else {
                    *slot = StartDerivedStateChunk(static_cast<OX_CLASSID>(9 + count % 5), &file, chunk);
                    ASSERT_NE(*slot, nullptr);
                }
            }
            ASSERT_EQ(readDirty, readClean) << "round " << round << " step " << step << " action " << action;
            ASSERT_EQ(dirty->IsOpen(), clean->IsOpen());
            ASSERT_EQ(dirty->GetDataSize(), clean->GetDataSize());
            ASSERT_EQ(dirty->GetCurrentPos(), clean->GetCurrentPos());
            ASSERT_EQ(BufferOf(dirty), BufferOf(clean)) << "round " << round << " step " << step << " action " << action;
        }
        for (OXStateChunk* chunk : {dirty, clean}) {
            chunk->UpdateDataSize();
            chunk->CloseChunk();
        }
        ASSERT_EQ(BufferOf(dirty), BufferOf(clean)) << "round " << round;
        dirty->StartRead();
        clean->StartRead();
        for (int index = 0; index < clean->GetDataSize() / 4; ++index)
            ASSERT_EQ(dirty->ReadInt(), clean->ReadInt()) << "round " << round << " word " << index;
        DeleteOXStateChunk(dirty);
        DeleteOXStateChunk(clean);
        file.ClearData();
    }
}

// What a chunk wrote on a block it took uncleared (a first block, or a
// large block an earlier chunk let go) stays when the cursor is moved back
// (by a seek or a move) and then passes over it again without writing. The
// seeks once lost how far the cursor had gone on a reused large block.
TEST(OXFileSave, WordsBeyondACursorMovedBackStayOnAnUnclearedBlock)
{
    using MoveBack = void (*)(OXStateChunk&);
    const MoveBack moves[] = {
        [](OXStateChunk& chunk) { chunk.SeekIdentifier(11); },
        [](OXStateChunk& chunk) { chunk.SeekEitherIdentifier(99, 11); },
        [](OXStateChunk& chunk) { chunk.SeekIdentifierAndReturnSize(11); },
        [](OXStateChunk& chunk) { chunk.Goto(2); },
    };
    constexpr int LargeReservationBytes = 70000 * 4;
    for (const int route : {0, 1, 2}) {
        for (size_t move = 0; move < std::size(moves); ++move) {
            OXFile file(nullptr);
            if (route == 1) {
                file.m_ChunkRecords = OXNewChunkRecords(4);
                file.m_SaveChunks = file.m_ChunkRecords;
                file.m_PlacingSaveChunks = file.m_SaveChunks != nullptr;
            }
            KeptBlocksTaken taken;
            OXStateChunk* chunk = nullptr;
            if (route < 2) {
                chunk = ChunkOnABlockHolding(-7, route == 0 ? FirstBlock::Kept : FirstBlock::SaveWords, file, 0);
            } else {
                // The thread keeps the large block the first chunk lets go.
                OXStateChunk* before = CreateOXStateChunk(1);
                before->StartWrite();
                before->CheckSize(LargeReservationBytes);
                before->WriteInt(-7);
                DeleteOXStateChunk(before);
                chunk = CreateOXStateChunk(5);
                chunk->StartWrite();
                chunk->CheckSize(LargeReservationBytes);
            }
            chunk->WriteIdentifier(11);
            chunk->UpdateDataSize();
            for (int index = 0; index < 30; ++index)
                chunk->WriteInt(100 + index);
            // Written past the size, then moved back before the size is noted.
            moves[move](*chunk);
            ASSERT_LE(chunk->GetCurrentPos(), 2) << "route " << route << " move " << move;
            chunk->Goto(2);
            chunk->Skip(40);
            chunk->UpdateDataSize();
            chunk->CloseChunk();
            chunk->StartRead();
            ASSERT_EQ(chunk->GetDataSize(), 42 * 4) << "move " << move;
            EXPECT_EQ(chunk->ReadInt(), 11);
            EXPECT_EQ(chunk->ReadInt(), 0);
            for (int index = 0; index < 30; ++index)
                ASSERT_EQ(chunk->ReadInt(), 100 + index) << "route " << route << " move " << move << " word " << index;
            for (int index = 0; index < 10; ++index)
                ASSERT_EQ(chunk->ReadInt(), 0) << "move " << move << " skipped word " << index;
            DeleteOXStateChunk(chunk);
            file.ClearData();
        }
    }
}

namespace {

// size bytes for a packer to pack: random (kind 0), runs of a few values
// (kind 1), or the first wordCount words each followed by a number.
std::vector<uint8_t> RandomPackBytes(std::mt19937& random, size_t size, int kind, const char* const* words,
                                     size_t wordCount)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        if (kind == 0) {
            bytes.push_back(static_cast<uint8_t>(random()));
        } else if (kind == 1) {
            bytes.insert(bytes.end(), 1 + random() % 300, static_cast<uint8_t>(random() % 3));
        } else {
            const char* word = words[random() % wordCount];
            bytes.insert(bytes.end(), word, word + std::strlen(word));
            const std::string number = std::to_string(random() % 20000);
            bytes.insert(bytes.end(), number.begin(), number.end());
        }
    }
    bytes.resize(size);
    return bytes;
}

} // namespace

// The save's packer against compress2 (OXPackData), byte for byte, at every
// level and some it refuses: random bytes, runs, text of a few words and
// names like a table's, some bytes to some hundreds of kilobytes.
TEST(OXFileSave, SectionsArePackedAsCompress2PacksThem)
{
    std::mt19937 random(7307);
    const char* const words[] = {"Block ", "Script ", "Owner ", "In", "Out", "Speed", "\x01\x00\x00\x00", "row "};
    for (int round = 0; round < 160; ++round) {
        const int kind = round % 4;
        const size_t size = round % 16 == 0 ? 1 + random() % 8 : random() % 8 == 0 ? random() % 200000 : random() % 5000;
        const std::vector<uint8_t> bytes =
            RandomPackBytes(random, size, kind, words, kind == 2 ? 3 : std::size(words));
        for (const int level : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -2}) {
            if (round % 3 != 0 && level != 5 && level != -1 && level != round % 10)
                continue;
            int expectedSize = -1;
            void* expected = OXPackData(bytes.data(), static_cast<int>(size), expectedSize, level);
            int packedSize = -1;
            void* packed = OXFileFormat::PackData(bytes.data(), static_cast<int>(size), packedSize, level);
            ASSERT_EQ(packed == nullptr, expected == nullptr) << "round " << round << " level " << level;
            ASSERT_EQ(packedSize, expectedSize) << "round " << round << " level " << level << " size " << size;
            if (packed) {
                ASSERT_EQ(std::memcmp(packed, expected, static_cast<size_t>(packedSize)), 0)
                    << "round " << round << " level " << level;
            }
            OXDeletePointer(packed);
            OXDeletePointer(expected);
        }
    }
    int packedSize = -1;
    EXPECT_EQ(OXFileFormat::PackData(nullptr, 10, packedSize, 5), nullptr);
    EXPECT_EQ(packedSize, 0);
}

// The same bytes handed to a stream in pieces against PackData of them all:
// random bytes, runs and table-like text, from a byte to some hundreds of
// kilobytes, cut at random (empty pieces, single bytes, pieces past the
// window, one piece) at every level; the levels PackData sends to compress2
// are refused, as are streams that end short or are given too much.
TEST(OXFileSave, StreamsPackWhatPackingTheirBytesAtOnceGives)
{
    std::mt19937 random(7331);
    const char* const words[] = {"Block ", "Script ", "Owner ", "\x01\x00\x00\x00", "\x10\x00\x00\x00", "row "};
    for (int round = 0; round < 120; ++round) {
        const int kind = round % 3;
        const size_t size = round % 12 == 0 ? 1 + random() % 8 : random() % 8 == 0 ? random() % 200000 : random() % 9000;
        const std::vector<uint8_t> bytes = RandomPackBytes(random, size, kind, words, std::size(words));
        for (const int level : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -2}) {
            if (round % 3 != 0 && level != 6 && level != -1 && level != round % 10)
                continue;
            SCOPED_TRACE(testing::Message() << "round " << round << " level " << level << " size " << size);
            int expectedSize = -1;
            void* expected = OXFileFormat::PackData(bytes.data(), static_cast<int>(size), expectedSize, level);
            OXFileFormat::PackStream stream;
            const bool begun = stream.Begin(static_cast<int>(size), level);
            ASSERT_EQ(begun, level != 0 && level >= -1 && level <= 9);
            const int cut = static_cast<int>(random() % 4);
            size_t at = 0;
            bool added = true;
            while (at < size && added) {
                size_t piece = cut == 0 ? size : cut == 1 ? random() % 3 : random() % (cut == 2 ? 600 : 70000);
                piece = std::min(piece, size - at);
                added = stream.Add(bytes.data() + at, static_cast<int>(piece));
                at += piece;
            }
            EXPECT_EQ(added, begun);
            void* packed = nullptr;
            int packedSize = -1;
            const bool ended = stream.End(packed, packedSize);
            ASSERT_EQ(ended, begun);
            if (ended) {
                ASSERT_NE(expected, nullptr);
                ASSERT_EQ(packedSize, expectedSize);
                EXPECT_EQ(std::memcmp(packed, expected, static_cast<size_t>(packedSize)), 0);
            } else {
                EXPECT_EQ(packed, nullptr);
            }
            OXDeletePointer(packed);
            OXDeletePointer(expected);
        }
        if (size > 1) {
            OXFileFormat::PackStream shortStream;
            ASSERT_TRUE(shortStream.Begin(static_cast<int>(size), 6));
            ASSERT_TRUE(shortStream.Add(bytes.data(), static_cast<int>(size) - 1));
            void* packed = nullptr;
            int packedSize = -1;
            EXPECT_FALSE(shortStream.End(packed, packedSize));
            EXPECT_EQ(packed, nullptr);
            OXFileFormat::PackStream longStream;
            ASSERT_TRUE(longStream.Begin(static_cast<int>(size) - 1, 6));
            EXPECT_FALSE(longStream.Add(bytes.data(), static_cast<int>(size)));
            EXPECT_FALSE(longStream.End(packed, packedSize));
        }
    }
}

namespace {

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// Each section of the packed save is what compress2 gives at the level for
// the unpacked save's section, kept only when smaller.
void ExpectSectionsAreTheUnpackedOnesPacked(const std::vector<uint8_t>& unpacked, const std::vector<uint8_t>& packed,
                                            int level)
{
    ASSERT_GE(unpacked.size(), size_t{64});
    ASSERT_GE(packed.size(), size_t{64});
    const size_t hdr1Size = WordAt(unpacked, 28);
    const size_t dataSize = WordAt(unpacked, 32);
    ASSERT_EQ(WordAt(unpacked, 60), hdr1Size);
    ASSERT_EQ(unpacked.size(), 64 + hdr1Size + dataSize);
    EXPECT_EQ(WordAt(packed, 60), hdr1Size);
    EXPECT_EQ(WordAt(packed, 36), dataSize);
    size_t at = 64;
    for (const auto& [field, start, size] :
         {std::tuple{28, size_t{64}, hdr1Size}, std::tuple{32, 64 + hdr1Size, dataSize}}) {
        int expectedSize = 0;
        void* expected = OXPackData(unpacked.data() + start, static_cast<int>(size), expectedSize, level);
        const bool smaller = expected && expectedSize > 0 && static_cast<size_t>(expectedSize) < size;
        const uint8_t* section = smaller ? static_cast<const uint8_t*>(expected) : unpacked.data() + start;
        const size_t sectionSize = smaller ? static_cast<size_t>(expectedSize) : size;
        EXPECT_EQ(WordAt(packed, static_cast<size_t>(field)), sectionSize);
        const bool fits = at + sectionSize <= packed.size();
        EXPECT_TRUE(fits);
        if (fits) {
            EXPECT_EQ(std::memcmp(packed.data() + at, section, sectionSize), 0);
        }
        at += sectionSize;
        OXDeletePointer(expected);
    }
    EXPECT_EQ(at, packed.size());
}

} // namespace

// Tables large enough for header 1 to be deflated while it is written
// (names missing, empty, short and of kilobytes; some objects saved as
// references; an entry renamed afterwards, which the header's size measured
// from the names the entries were made with misses), saved packed at every
// level and unpacked: each packed section is what compress2 gives for
// the unpacked save's section, kept only when smaller, so the table written
// with its final offsets and handed over piece by piece holds what the table
// written whole did, and deflates as it would.
TEST(OXFileSave, AHeader1PackedWhileWrittenIsTheUnpackedOneDeflated)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("OXFileSaveTest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(context)));
    std::filesystem::create_directories(folder);
    std::mt19937 random(7341);
    std::vector<OXObject*> objects;
    std::vector<OXGroup*> groups;
    for (int index = 0; index < 7000; ++index) {
        const int kind = static_cast<int>(random() % 40);
        std::string name = kind == 0 ? std::string() : kind == 1 ? std::string(2000 + random() % 6000, 'n')
                                                                 : "object " + std::to_string(random() % 100000);
        auto* group = static_cast<OXGroup*>(context->CreateObject(OXCID_GROUP, kind == 2 ? nullptr : name.c_str()));
        ASSERT_NE(group, nullptr);
        for (int member = static_cast<int>(random() % 3); member > 0 && !objects.empty(); --member)
            group->AddObject(static_cast<OXBeObject*>(objects[random() % objects.size()]));
        objects.push_back(group);
    }
    for (int round = 0; round < 12; ++round) {
        context->SetCompressionLevel(round < 9 ? round + 1 : 1 + static_cast<int>(random() % 9));
        const int level = context->GetCompressionLevel();
        SCOPED_TRACE(testing::Message() << "round " << round << " level " << level);
        const int saved = 4100 + static_cast<int>(random() % 2900);
        std::vector<bool> asReference(objects.size());
        for (size_t index = 0; index < objects.size(); ++index)
            asReference[index] = random() % 6 == 0;
        // Some tables have an entry renamed after it was made, shorter or
        // longer than the name it was made with.
        const int renamed = static_cast<int>(random() % 4000);
        const std::string name(round % 3 == 1 ? 3 : 9000, 'r');
        std::vector<uint8_t> files[2];
        for (const int mode : {0, 1}) {
            context->SetFileWriteMode(static_cast<OX_FILE_WRITEMODE>(mode));
            const std::filesystem::path path = folder / (std::to_string(mode) + ".olc");
            OXFile file(context);
            ASSERT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
            for (int index = 0; index < saved; ++index)
                if (asReference[static_cast<size_t>(index)])
                    file.SaveObjectAsReference(objects[static_cast<size_t>(index)]);
            for (int index = 0; index < saved; ++index)
                file.SaveObject(objects[static_cast<size_t>(index)], 0xFFFFFFFF);
            if (round % 3 > 0)
                file.m_FileObjects[renamed].Name = OXStrdup(name.c_str());
            ASSERT_EQ(file.EndSave(), OX_OK);
            files[mode] = FileBytes(path);
            ASSERT_GE(files[mode].size(), size_t{64});
        }
        ASSERT_GE(WordAt(files[0], 28), uint32_t{64 * 1024});
        ExpectSectionsAreTheUnpackedOnesPacked(files[0], files[1], level);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    OXCloseContext(context);
    OXShutdown();
}

// Random compositions of groups, parameters and data arrays (names missing,
// empty, short and long; some objects saved as references), of tables on
// both sides of the size from which header 1 is deflated while it is
// written, saved packed at random levels and unpacked: the packed save holds
// the unpacked one's sections as compress2 packs them, whichever route
// packed them.
TEST(OXFileSave, RandomCompositionsPackedAreTheirUnpackedSectionsDeflated)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("OXFileSaveTest-mixed-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::mt19937 random(7351);
    const char* const parameterTypes[] = {"Integer", "Float", "String", "Boolean"};
    for (int round = 0; round < 10; ++round) {
        context->ClearAll();
        context->SetCompressionLevel(1 + static_cast<int>(random() % 9));
        const int level = context->GetCompressionLevel();
        const int count = round % 2 == 0 ? 3800 + static_cast<int>(random() % 600) : 4100 + static_cast<int>(random() % 5000);
        SCOPED_TRACE(testing::Message() << "round " << round << " level " << level << " objects " << count);
        std::vector<OXObject*> objects;
        for (int index = 0; index < count; ++index) {
            const int naming = static_cast<int>(random() % 50);
            const std::string name = naming == 0   ? std::string()
                                     : naming == 1 ? std::string(1 + random() % 5000, static_cast<char>('a' + random() % 26))
                                                   : "thing " + std::to_string(random() % 100000);
            const char* given = naming == 2 ? nullptr : name.c_str();
            const int kind = static_cast<int>(random() % 10);
            OXObject* object = nullptr;
            if (kind < 5) {
                auto* group = static_cast<OXGroup*>(context->CreateObject(OXCID_GROUP, given));
                for (int member = static_cast<int>(random() % 4); member > 0 && !objects.empty(); --member) {
                    OXObject* candidate = objects[random() % objects.size()];
                    if (OXIsChildClassOf(candidate->GetClassID(), OXCID_BEOBJECT))
                        group->AddObject(static_cast<OXBeObject*>(candidate));
                }
                object = group;
            } else if (kind < 8) {
                OXParameterLocal* parameter =
                    context->CreateOXParameterLocal(given, parameterTypes[random() % std::size(parameterTypes)]);
                parameter->SetStringValue(std::to_string(random() % 1000).c_str());
                object = parameter;
            } else {
                auto* array = static_cast<OXDataArray*>(context->CreateObject(OXCID_DATAARRAY, given));
                array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Score");
                array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Label");
                for (int row = static_cast<int>(random() % 12); row > 0; --row) {
                    const int at = array->GetRowCount();
                    array->AddRow();
                    const int score = static_cast<int>(random() % 500);
                    array->SetElementValue(at, 0, &score);
                    array->SetElementStringValue(at, 1, ("label " + std::to_string(random() % 80)).c_str());
                }
                object = array;
            }
            ASSERT_NE(object, nullptr);
            objects.push_back(object);
        }
        // Some saved as references only, some also saved in full.
        std::vector<bool> asReference(objects.size());
        std::vector<bool> saved(objects.size());
        for (size_t index = 0; index < objects.size(); ++index) {
            asReference[index] = random() % 7 == 0;
            saved[index] = !asReference[index] || random() % 2 == 0;
        }
        std::vector<uint8_t> files[2];
        for (const int mode : {0, 1}) {
            context->SetFileWriteMode(static_cast<OX_FILE_WRITEMODE>(mode));
            const std::filesystem::path path = folder / (std::to_string(mode) + ".olc");
            OXFile file(context);
            ASSERT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
            for (size_t index = 0; index < objects.size(); ++index)
                if (asReference[index])
                    file.SaveObjectAsReference(objects[index]);
            for (size_t index = 0; index < objects.size(); ++index)
                if (saved[index])
                    file.SaveObject(objects[index], 0xFFFFFFFF);
            ASSERT_EQ(file.EndSave(), OX_OK);
            files[mode] = FileBytes(path);
        }
        ExpectSectionsAreTheUnpackedOnesPacked(files[0], files[1], level);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    OXCloseContext(context);
    OXShutdown();
}

namespace {

// The calling thread held to the first of the cores it may run on, and given
// all of them back when the scope ends.
class OneCoreScope
{
public:
    OneCoreScope()
    {
        CPU_ZERO(&m_All);
        if (sched_getaffinity(0, sizeof(m_All), &m_All) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int core = 0; core < CPU_SETSIZE; ++core)
            if (CPU_ISSET(core, &m_All)) {
                CPU_SET(core, &one);
                break;
            }
        m_Held = sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    ~OneCoreScope()
    {
        if (m_Held)
            sched_setaffinity(0, sizeof(m_All), &m_All);
    }
    OneCoreScope(const OneCoreScope&) = delete;
    OneCoreScope& operator=(const OneCoreScope&) = delete;
    bool Held() const { return m_Held; }

private:
    cpu_set_t m_All;
    bool m_Held = false;
};

} // namespace

// Tables whose header 1 is deflated while it is written (4,096 entries and
// more), deflated beside the data once written (fewer entries of long names)
// and packed before the data (small), saved on every core and on one, where
// no section is deflated beside the other: both files are the same bytes,
// and hold the unpacked save's sections as compress2 packs them.
TEST(OXFileSave, ASaveOnOneCoreWritesWhatASaveOnEveryCoreWrites)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("OXFileSaveTest-onecore-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::mt19937 random(7361);
    struct Table
    {
        int Entries;
        size_t NameBytes;
        int Level;
    };
    for (const Table& table : {Table{5200, 12, 6}, Table{1500, 70, 9}, Table{300, 8, 1}}) {
        SCOPED_TRACE(testing::Message() << table.Entries << " entries of " << table.NameBytes << "-byte names");
        context->ClearAll();
        context->SetCompressionLevel(table.Level);
        std::vector<OXObject*> objects;
        for (int index = 0; index < table.Entries; ++index) {
            std::string name = std::to_string(random());
            name.resize(table.NameBytes, static_cast<char>('a' + index % 26));
            auto* group = static_cast<OXGroup*>(context->CreateObject(OXCID_GROUP, name.c_str()));
            ASSERT_NE(group, nullptr);
            for (int member = static_cast<int>(random() % 3); member > 0 && !objects.empty(); --member)
                group->AddObject(static_cast<OXBeObject*>(objects[random() % objects.size()]));
            objects.push_back(group);
        }
        // Unpacked, packed on every core, packed on one.
        std::vector<uint8_t> files[3];
        for (int run = 0; run < 3; ++run) {
            context->SetFileWriteMode(static_cast<OX_FILE_WRITEMODE>(run > 0 ? 1 : 0));
            const std::filesystem::path path = folder / (std::to_string(run) + ".olc");
            OXFile file(context);
            ASSERT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
            for (size_t index = 0; index < objects.size(); index += 5)
                file.SaveObjectAsReference(objects[index]);
            for (OXObject* object : objects)
                file.SaveObject(object, 0xFFFFFFFF);
            if (run == 2) {
                const OneCoreScope oneCore;
                ASSERT_TRUE(oneCore.Held());
                ASSERT_EQ(file.EndSave(), OX_OK);
            } else {
                ASSERT_EQ(file.EndSave(), OX_OK);
            }
            files[run] = FileBytes(path);
            ASSERT_GE(files[run].size(), size_t{64});
        }
        EXPECT_EQ(files[1], files[2]);
        ExpectSectionsAreTheUnpackedOnesPacked(files[0], files[2], table.Level);
        EXPECT_LT(files[2].size(), files[0].size());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    OXCloseContext(context);
    OXShutdown();
}

namespace {

// An id sequence as it was written: the count, then one object at a time.
void WriteSequenceOneByOne(OXStateChunk& chunk, const std::vector<OXObject*>& objects)
{
    chunk.StartObjectIDSequence(static_cast<int>(objects.size()));
    for (OXObject* object : objects)
        chunk.WriteObjectSequence(object);
}

void WriteSequenceOneByOne(OXStateChunk& chunk, const std::vector<OX_ID>& ids, OXContext* context)
{
    chunk.StartObjectIDSequence(static_cast<int>(ids.size()));
    for (OX_ID id : ids) {
        if (context)
            chunk.WriteObjectSequence(context->GetObjectA(id));
        else
            chunk.WriteObjectIDSequence(id);
    }
}

// Both routes' chunks as they stand, open and after their close.
void ExpectSameChunks(OXStateChunk& bulk, OXStateChunk& single, int round)
{
    ASSERT_EQ(bulk.IsOpen(), single.IsOpen()) << "round " << round;
    if (bulk.IsOpen()) {
        ASSERT_EQ(bulk.GetCurrentPos(), single.GetCurrentPos()) << "round " << round;
    }
    bulk.UpdateDataSize();
    single.UpdateDataSize();
    ASSERT_EQ(BufferOf(&bulk), BufferOf(&single)) << "round " << round;
    bulk.CloseChunk();
    single.CloseChunk();
    ASSERT_EQ(BufferOf(&bulk), BufferOf(&single)) << "round " << round;
}

} // namespace

// Id sequences written in one go against one id at a time: chunks bound to a
// file of a random table (objects in it and not, ids it maps to any index)
// and chunks of their own, of the class that keeps dynamic objects and of
// others, dynamic and not; objects missing, dynamic by either flag or by
// both, ids no object holds; sequences empty or longer than a first block,
// after other words, several in a chunk, on chunks never started.
TEST(OXFileSave, IdSequencesWrittenInOneGoAreWrittenAsOneIdAtATime)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    std::mt19937 random(7311);
    std::vector<OXObject*> objects;
    for (int index = 0; index < 300; ++index) {
        OXObject* object = context->CreateObject(OXCID_GROUP, nullptr);
        ASSERT_NE(object, nullptr);
        const unsigned flags = random() % 4;
        object->ModifyObjectFlags((flags & 1 ? 0x100u : 0u) | (flags & 2 ? 0x8u : 0u), 0);
        objects.push_back(object);
    }
    for (int round = 0; round < 400; ++round) {
        OXFile file(context);
        for (OXObject* object : objects)
            if (random() % 3 > 0)
                file.m_IndexByID.Insert(object->GetID(), static_cast<int>(random() % 100000) - 50);
        if (random() % 2)
            file.m_IndexByID.Insert(0, static_cast<int>(random() % 7));
        const OX_CLASSID classId = random() % 3 == 0 ? -1 : static_cast<OX_CLASSID>(random() % 40);
        OXFile* bound = random() % 5 == 0 ? nullptr : &file;
        OXStateChunk bulk(classId, bound);
        OXStateChunk single(classId, bound);
        const int dynamic = static_cast<int>(random() % 2);
        const bool started = random() % 10 > 0;
        for (OXStateChunk* chunk : {&bulk, &single}) {
            chunk->SetDynamic(dynamic);
            if (started)
                chunk->StartWrite();
        }
        const int before = started ? static_cast<int>(random() % 600) : 0;
        for (int word = 0; word < before; ++word) {
            bulk.WriteInt(word);
            single.WriteInt(word);
        }
        for (int sequence = static_cast<int>(random() % 4); sequence >= 0; --sequence) {
            const int length = random() % 6 == 0 ? static_cast<int>(random() % 1200) : static_cast<int>(random() % 12);
            if (random() % 2) {
                std::vector<OXObject*> listed;
                for (int index = 0; index < length; ++index)
                    listed.push_back(random() % 8 == 0 ? nullptr : objects[random() % objects.size()]);
                XObjectPointerArray array;
                for (OXObject* object : listed)
                    array.PushBack(object);
                array.Save(&bulk);
                WriteSequenceOneByOne(single, listed);
            } else {
                std::vector<OX_ID> listed;
                for (int index = 0; index < length; ++index)
                    listed.push_back(random() % 8 == 0 ? static_cast<OX_ID>(random() % 3 == 0 ? 0 : 900000 + random() % 9)
                                                       : objects[random() % objects.size()]->GetID());
                XObjectArray array;
                for (OX_ID id : listed)
                    array.PushBack(id);
                OXContext* with = random() % 4 == 0 ? nullptr : context;
                array.Save(&bulk, with);
                WriteSequenceOneByOne(single, listed, with);
            }
            if (random() % 3 == 0) {
                bulk.WriteInt(-7);
                single.WriteInt(-7);
            }
        }
        ExpectSameChunks(bulk, single, round);
    }
    OXCloseContext(context);
    OXShutdown();
}

namespace {

// The "Message" value of an entry's object as the message manager's save
// first read it: the object asked for its class.
int MessageValueAskingTheObject(OXObject* object)
{
    if (!object || (object->GetClassID() != OXCID_PARAMETEROUT && object->GetClassID() != OXCID_PARAMETERLOCAL))
        return -1;
    auto* parameter = static_cast<OXParameter*>(object);
    if (parameter->GetGUID() != OXTYPE_MESSAGE || parameter->GetDataSize() < static_cast<int>(sizeof(int)))
        return -1;
    const int* value = static_cast<const int*>(parameter->GetReadDataPtr(1));
    return value ? *value : -1;
}

std::vector<uint8_t> ManagerDataOf(OXBaseManager* manager, OXFile& file)
{
    OXStateChunk* chunk = manager->SaveData(&file);
    std::vector<uint8_t> bytes = chunk ? BufferOf(chunk) : std::vector<uint8_t>{0xEE};
    DeleteOXStateChunk(chunk);
    return bytes;
}

} // namespace

// Tables of a real save over message and attribute parameters (outputs and
// locals with values in and out of range, inputs of those types) among other
// objects, some entries then pointing at another object than their id names,
// at none, or naming an id no object holds: the attribute and message
// managers save what they saved when they asked each entry's object for its
// class. The oracle is the same table with every id unknown, which makes
// both ask every object, and for messages the first reading kept here.
TEST(OXFileSave, ManagersFindTheParametersOfATableAsAskingEachObjectFound)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    OXAttributeManager* attributes = context->GetAttributeManager();
    OXMessageManager* messages = context->GetMessageManager();
    ASSERT_TRUE(attributes && messages);
    // Many types, so that a table holds few parameters of each and an entry
    // read wrongly changes what is saved.
    std::vector<int> attributeTypes;
    std::vector<int> messageTypes;
    for (int type = 0; type < 60; ++type) {
        const std::string name = "type " + std::to_string(type);
        attributeTypes.push_back(attributes->RegisterNewAttributeType(name.c_str(), OXGUID(), OXCID_BEOBJECT, 0));
        messageTypes.push_back(messages->AddMessageType(name.c_str()));
    }
    std::mt19937 random(7321);
    std::vector<OXObject*> objects;
    for (int index = 0; index < 400; ++index) {
        const std::string name = "object " + std::to_string(index);
        const OXGUID type = random() % 2 ? OXTYPE_MESSAGE : OXTYPE_ATTRIBUTE;
        const std::vector<int>& values = type == OXTYPE_MESSAGE ? messageTypes : attributeTypes;
        const int value = random() % 5 == 0 ? static_cast<int>(random() % 40) - 5 : values[random() % values.size()];
        OXParameter* parameter = nullptr;
        switch (random() % 5) {
        case 0:
            parameter = context->CreateOXParameterOut(name.c_str(), type);
            break;
        case 1:
            parameter = context->CreateOXParameterLocal(name.c_str(), type);
            break;
        case 2:
            objects.push_back(context->CreateOXParameterIn(name.c_str(), type));
            break;
        default:
            objects.push_back(context->CreateObject(OXCID_GROUP, name.c_str()));
            break;
        }
        if (parameter) {
            parameter->SetValue(&value);
            objects.push_back(parameter);
        }
        ASSERT_NE(objects.back(), nullptr);
    }
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        OXFile file(context);
        ASSERT_EQ(file.StartSave("/tmp/never-written.olc", 0xFFFFFFFF), OX_OK);
        const uint32_t oneIn = 1 + random() % 40;
        for (OXObject* object : objects)
            if (random() % oneIn == 0)
                file.SaveObject(object, 0xFFFFFFFF);
        const int count = file.m_FileObjects.Size();
        for (int changed = count > 0 ? static_cast<int>(random() % 12) : 0; changed > 0; --changed) {
            OXFileObject& entry = file.m_FileObjects[static_cast<int>(random() % static_cast<uint32_t>(count))];
            switch (random() % 3) {
            case 0:
                entry.ObjPtr = objects[random() % objects.size()];
                break;
            case 1:
                entry.ObjPtr = nullptr;
                break;
            default:
                entry.Object = 0x7FFFFF00u + random() % 16;
                break;
            }
        }
        OXFile former(context);
        std::vector<bool> used(static_cast<size_t>(messages->GetMessageTypeCount()), false);
        for (int index = 0; index < count; ++index) {
            OXFileObject entry = file.m_FileObjects[index];
            entry.Name = nullptr;
            entry.Object = 0x7FFF0000u + static_cast<uint32_t>(index);
            former.m_FileObjects.PushBack(entry);
            const int value = MessageValueAskingTheObject(entry.ObjPtr);
            if (value >= 0 && value < static_cast<int>(used.size()))
                used[static_cast<size_t>(value)] = true;
        }
        EXPECT_EQ(ManagerDataOf(attributes, file), ManagerDataOf(attributes, former));
        EXPECT_EQ(ManagerDataOf(messages, file), ManagerDataOf(messages, former));
        // What the message manager's chunk names is what the first reading found.
        OXStateChunk* chunk = messages->SaveData(&file);
        const bool anyUsed = std::find(used.begin(), used.end(), true) != used.end();
        ASSERT_EQ(chunk != nullptr, anyUsed);
        if (chunk) {
            chunk->StartRead();
            ASSERT_NE(chunk->SeekIdentifier(83), 0);
            ASSERT_EQ(chunk->ReadInt(), static_cast<int>(used.size()));
            for (size_t type = 0; type < used.size(); ++type) {
                XString name;
                chunk->ReadString(name);
                const char* expected = used[type] ? messages->GetMessageTypeName(static_cast<int>(type)) : "";
                EXPECT_STREQ(name.CStr() ? name.CStr() : "", expected ? expected : "");
            }
            DeleteOXStateChunk(chunk);
        }
        file.FinalizeSaveState();
    }
    OXCloseContext(context);
    OXShutdown();
}
