// The stored forms of a state chunk: the buffer of the composition file in
// every chunk version, sub-chunks nested in a containing chunk, and packing.
#include <zlib.h>

#include <cstring>
#include <new>

#include "OXStateChunk.h"
#include "OXUtilities.h"

namespace {

// Turns a state chunk into a flat run of dwords and back, in the form its chunk version calls for,
// and packs or unpacks its data with zlib. ConvertToBuffer answers a null buffer with the size it
// needs; ReadFromBuffer serves both the copying and the borrowing entry and checks the stored
// counts against the buffer before copying anything. Sub-chunks are written inline at the cursor
// of the containing chunk, whose m_Chunks list records where they start. Pack leaves m_ChunkSize
// counting bytes instead of dwords, and the writing and checksum code allow for that.
constexpr int OptionIds = 1;
// The options fill the last byte of the first dword in the newer form. With ids and chunks but no
// managers that byte holds 1 + 4 = 5. The order of the bits is not the order in which the lists
// are stored.
constexpr int OptionManagers = 2;
constexpr int OptionChunks = 4;
constexpr int OptionFile = 8;

// The newest layout this reader knows.
constexpr int NewestChunkVersion = 7;

// Copies the four bytes rather than reading through an int pointer, since the buffer may start at
// any address. Nothing is bounds-checked here, so the caller compares the index with the word
// count first.
int WordAt(const uint8_t* bytes, int64_t index)
{
    int value;
    std::memcpy(&value, bytes + index * 4, sizeof value);
    return value;
}

bool FillListFrom(IntListStruct& list, const uint8_t* bytes, int64_t firstWord, int count)
{
    return list.SetEntries(bytes + firstWord * 4, count);
}

// A missing list and an empty one both count as 0, so the size computed for a list and the words
// written for it agree.
int ListCount(const IntListStruct* list)
{
    return list && list->Count > 0 ? list->Count : 0;
}

} // namespace

namespace {

// A chunk read from an old form keeps its version, which also tells how its
// data is laid out: it is stored again in the form of that version, so that
// reading it back gives the same chunk. A chunk without data keeps the
// short form whatever its version.
constexpr int FirstOptionsVersion = 6;

uint8_t* PutWord(uint8_t* cursor, int value)
{
    std::memcpy(cursor, &value, 4);
    return cursor + 4;
}

// Fills a field of count dwords from a source that may hold fewer. With count 10 and stored 3, 12
// bytes are copied and 28 cleared, and the cursor moves on by 40. A null source gives zeros
// throughout.
uint8_t* PutWords(uint8_t* cursor, const int* words, int count, int stored)
{
    if (stored > count)
        stored = count;
    if (stored > 0 && words)
        std::memcpy(cursor, words, static_cast<size_t>(stored) * 4);
    else
        stored = 0;
    if (count > stored)
        std::memset(cursor + static_cast<size_t>(stored) * 4, 0, static_cast<size_t>(count - stored) * 4);
    return cursor + static_cast<size_t>(count) * 4;
}

} // namespace

// Returns the byte size of the stored form, or 0 when it would not fit an int. A caller asks with
// a null buffer, allocates that much and calls again; the chunk must not change in between,
// because the buffer's length is neither passed nor checked.
int OXStateChunk::ConvertToBuffer(void* buffer)
{
    // After Pack, 10 packed bytes in 3 dwords give words = 10 and stored = 3, so 10 dwords go out,
    // the last 7 of them zero. A reader gets 10 back as the chunk size, the byte count UnPack
    // needs.
    const int words = m_ChunkSize > 0 ? m_ChunkSize : 0;
    // A packed chunk counts bytes, not dwords: what lies beyond its storage is 0.
    const int stored = words < m_Capacity ? words : m_Capacity;
    const IntListStruct* lists[3] = {m_Ids, m_Chunks, m_Managers};
    const bool oldForm = m_ChunkVersion < FirstOptionsVersion && words > 0;
    if (oldForm) {
        // Version 5 has a seventh header word for the managers count; earlier versions store
        // neither that count nor that list. With 3 data words and 2 ids, version 5 takes (7 + 3) *
        // 4 + 8 = 48 bytes.
        const int listCount = m_ChunkVersion == 5 ? 3 : 2;
        const int headerWords = m_ChunkVersion == 5 ? 7 : 6;
        int64_t size = (static_cast<int64_t>(headerWords) + words) * 4;
        for (int index = 0; index < listCount; ++index)
            size += 4 * static_cast<int64_t>(ListCount(lists[index]));
        if (size > 0x7FFFFFFF)
            return 0;
        if (!buffer)
            return static_cast<int>(size);
        uint8_t* cursor = static_cast<uint8_t*>(buffer);
        // The data version lands in byte 0 and the chunk version in byte 2, the same places as in
        // the newer form, so ReadFromBuffer can tell the forms apart before it knows the layout.
        const int versions = static_cast<uint8_t>(m_DataVersion) | (static_cast<uint8_t>(m_ChunkVersion) << 16);
        cursor = PutWord(cursor, versions);
        cursor = PutWord(cursor, m_ChunkClassID);
        cursor = PutWord(cursor, words);
        cursor = PutWord(cursor, 0);
        for (int index = 0; index < listCount; ++index)
            cursor = PutWord(cursor, ListCount(lists[index]));
        cursor = PutWords(cursor, m_Data, words, stored);
        for (int index = 0; index < listCount; ++index)
            if (ListCount(lists[index]))
                cursor = PutWords(cursor, lists[index]->Entries, lists[index]->Count, lists[index]->Count);
        return static_cast<int>(size);
    }

    int options = 0;
    int64_t size = 8 + static_cast<int64_t>(words) * 4;
    const int listOptions[3] = {OptionIds, OptionChunks, OptionManagers};
    // A list that exists but is empty still sets its option and costs a count word, so it exists
    // again after reading, which the old form does not provide. Three data words and 2 ids take 8
    // + 12 + 4 + 8 = 32 bytes.
    for (int index = 0; index < 3; ++index)
        if (lists[index]) {
            options |= listOptions[index];
            size += 4 + 4 * static_cast<int64_t>(ListCount(lists[index]));
        }
    if (m_File)
        options |= OptionFile;
    if (size > 0x7FFFFFFF)
        return 0;
    if (!buffer)
        return static_cast<int>(size);

    auto* bytes = static_cast<uint8_t*>(buffer);
    // The first dword holds one byte each for data version, class, chunk version and options. The
    // data version and the class must therefore fit a byte to come back unchanged, while the old
    // form gives the class a whole dword.
    const uint16_t versions = static_cast<uint16_t>(static_cast<uint16_t>(m_DataVersion) | (m_ChunkClassID << 8));
    const uint16_t format = static_cast<uint16_t>(static_cast<uint16_t>(m_ChunkVersion) | (options << 8));
    std::memcpy(bytes, &versions, 2);
    std::memcpy(bytes + 2, &format, 2);
    uint8_t* cursor = PutWord(bytes + 4, words);
    cursor = PutWords(cursor, m_Data, words, stored);
    for (const IntListStruct* list : lists) {
        if (!list)
            continue;
        const int count = ListCount(list);
        cursor = PutWord(cursor, count);
        cursor = PutWords(cursor, list->Entries, count, count);
    }
    return static_cast<int>(size);
}

int OXStateChunk::ConvertFromBuffer(const void* buffer, int byteSize)
{
    return ReadFromBuffer(buffer, byteSize, false);
}

// The chunk may point into the buffer afterwards, so the buffer has to stay in place for as long
// as the chunk uses its data.
int OXStateChunk::BorrowFromBuffer(void* buffer, int byteSize)
{
    return ReadFromBuffer(buffer, byteSize, true);
}

// Returns 1 on success and 0 on refusal. The former contents are dropped before the buffer is
// looked at, so a refused buffer leaves an empty chunk and not the old one.
int OXStateChunk::ReadFromBuffer(const void* buffer, int byteSize, bool borrow)
{
    static_assert(NewestChunkVersion == NewestBufferVersion && FirstOptionsVersion == FirstBufferOptionsVersion &&
                      (OptionIds | OptionManagers | OptionChunks) == BufferListOptions && OptionFile == BufferFileOption,
                  "ReadBorrowedLayout reads the buffer form read here");
    // A chunk just made, as each chunk of a load is, has no words, cursor or
    // lists: what Clear would do comes down to its counts.
    if (m_Data || m_Cursor || m_Ids || m_Chunks || m_Managers) {
        Clear();
    } else {
        m_Capacity = 0;
        m_ChunkSize = 0;
        m_ChunkClassID = 0;
        m_Reading = false;
    }
    if (!buffer || byteSize < 8)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const int64_t totalWords = byteSize / 4;
    const int dataVersion = bytes[0];
    const int chunkVersion = bytes[2];
    if (chunkVersion > NewestChunkVersion)
        return 0;

    OX_CLASSID classId;
    int64_t dataStart;
    int dataWords;
    int counts[3] = {0, 0, 0}; // ids, chunks, managers
    bool present[3] = {false, false, false};
    int64_t listStart[3] = {0, 0, 0};
    bool keepFile = false;
    if (chunkVersion < 6) {
        const int headerWords = chunkVersion == 5 ? 7 : 6;
        if (totalWords < headerWords)
            return 0;
        classId = WordAt(bytes, 1);
        dataWords = WordAt(bytes, 2);
        counts[0] = WordAt(bytes, 4);
        counts[1] = WordAt(bytes, 5);
        counts[2] = chunkVersion == 5 ? WordAt(bytes, 6) : 0;
        dataStart = headerWords;
        if (dataWords < 0 || counts[0] < 0 || counts[1] < 0 || counts[2] < 0)
            return 0;
        // The sums run in 64 bits, so counts near the int limit cannot wrap and slip past the test
        // against totalWords. In version 5 with 3 data words and 2 ids, the ids start at word 10
        // and the next list at word 12.
        int64_t next = dataStart + dataWords;
        for (int index = 0; index < 3; ++index) {
            present[index] = counts[index] > 0;
            listStart[index] = next;
            next += counts[index];
        }
        if (next > totalWords)
            return 0;
    } else {
        classId = bytes[1];
        const int options = bytes[3];
        dataWords = WordAt(bytes, 1);
        dataStart = 2;
        if (dataWords < 0)
            return 0;
        int64_t next = dataStart + dataWords;
        if (next > totalWords)
            return 0;
        const int listOptions[3] = {OptionIds, OptionChunks, OptionManagers};
        // Stored in the order ids, chunks, managers.
        for (int index = 0; index < 3 && (options & (OptionIds | OptionChunks | OptionManagers)); ++index) {
            if (!(options & listOptions[index]))
                continue;
            // The count word itself must lie inside the buffer before it is read; after the data
            // or the previous list, next may already equal totalWords.
            if (next >= totalWords)
                return 0;
            counts[index] = WordAt(bytes, next);
            if (counts[index] < 0 || next + 1 + counts[index] > totalWords)
                return 0;
            present[index] = true;
            listStart[index] = next + 1;
            next += 1 + counts[index];
        }
        keepFile = (options & OptionFile) != 0;
    }

    const uint8_t* words = bytes + dataStart * 4;
    // Borrowing needs some data at an address aligned for int. Otherwise the words are copied as
    // in a plain read, and m_BorrowedData records which of the two happened.
    borrow = borrow && dataWords > 0 && reinterpret_cast<uintptr_t>(words) % alignof(int) == 0;
    int* data = nullptr;
    if (borrow) {
        data = reinterpret_cast<int*>(const_cast<uint8_t*>(words));
    } else if (dataWords > 0) {
        data = OXNewChunkWords(dataWords);
        if (!data)
            return 0;
        std::memcpy(data, words, static_cast<size_t>(dataWords) * 4);
    }
    // Most chunks of a file carry no list.
    if (present[0] || present[1] || present[2]) {
        const ListMember lists[3] = {&OXStateChunk::m_Ids, &OXStateChunk::m_Chunks, &OXStateChunk::m_Managers};
        for (int index = 0; index < 3; ++index)
            if (present[index] && !FillListFrom(*EnsureList(lists[index]), bytes, listStart[index], counts[index])) {
                // m_Data is not set yet, so Clear would not find these words. Borrowed ones belong
                // to the caller and must not be freed.
                if (!borrow)
                    OXDeleteChunkWords(data);
                Clear();
                return 0;
            }
    }
    m_Data = data;
    m_BorrowedData = borrow;
    m_Capacity = dataWords;
    m_ChunkSize = dataWords;
    m_ChunkClassID = classId;
    m_DataVersion = static_cast<int16_t>(dataVersion);
    m_ChunkVersion = static_cast<int16_t>(chunkVersion);
    // The file binding survives only if the stored options ask for it; the old forms have no such
    // option and always drop it.
    if (!keepFile)
        m_File = nullptr;
    return 1;
}

// ---------------------------------------------------------------------------
// Sub-chunks

void OXStateChunk::WriteSubChunkLayout(const OXStateChunk& chunk)
{
    const int dataWords = chunk.DataWords() > 0 ? chunk.DataWords() : 0;
    const int ids = ListCount(chunk.m_Ids);
    const int chunks = ListCount(chunk.m_Chunks);
    const int managers = ListCount(chunk.m_Managers);
    // Counts the dwords after the size word. With 3 data words and 2 ids that is 7 + 3 + 2 = 12,
    // and 13 are reserved. Reserving the whole at once means that a refusal comes before any word
    // is written.
    const int64_t following = 7 + static_cast<int64_t>(dataWords) + ids + chunks + managers;
    if (following > 0x7FFFFFFF / 4 || !ReserveWords(static_cast<int>(following) + 1))
        return;
    // This is the order ReadSubChunk expects inside a chunk of version 5 or later. Data version 3
    // and chunk version 7 make the third word 0x00070003.
    const int header[8] = {static_cast<int>(following),
                           chunk.m_ChunkClassID,
                           static_cast<int>(static_cast<uint16_t>(chunk.m_DataVersion)) | (chunk.m_ChunkVersion << 16),
                           dataWords,
                           chunk.m_File ? 1 : 0,
                           ids,
                           chunks,
                           managers};
    WriteWords(header, 8);
    WriteWords(chunk.m_Data, dataWords);
    if (ids)
        WriteWords(chunk.m_Ids->Entries, ids);
    if (chunks)
        WriteWords(chunk.m_Chunks->Entries, chunks);
    if (managers)
        WriteWords(chunk.m_Managers->Entries, managers);
}

// Writes the sub-chunk at the cursor and notes the position of its size word in m_Chunks. A null
// chunk becomes a single 0, which ReadSubChunk gives back as null, and gets no entry.
void OXStateChunk::WriteSubChunk(OXStateChunk* chunk)
{
    if (!chunk) {
        WriteInt(0);
        return;
    }
    // Written into itself, the chunk would be the source and the growing target at once, so a copy
    // taken beforehand is written. The copy is another object, so the nested call does not take
    // this branch again.
    if (chunk == this) {
        OXStateChunk copy(*this);
        WriteSubChunk(&copy);
        return;
    }
    if (!ReserveWords(1))
        return;
    if (!m_Chunks)
        EnsureList(&OXStateChunk::m_Chunks);
    if (m_Chunks)
        m_Chunks->AddEntry(m_Cursor->Position);
    WriteSubChunkLayout(*chunk);
}

// Opens a run of sub-chunks under one pair of list entries, -1 and the position of the count. The
// caller follows with count calls of WriteSubChunkSequence, which add no entries of their own.
void OXStateChunk::StartSubChunkSequence(int count)
{
    if (!ReserveWords(1))
        return;
    if (!m_Chunks)
        EnsureList(&OXStateChunk::m_Chunks);
    if (m_Chunks)
        m_Chunks->AddEntries(-1, m_Cursor->Position);
    WriteInt(count);
}

void OXStateChunk::WriteSubChunkSequence(OXStateChunk* chunk)
{
    if (!chunk) {
        WriteInt(0);
        return;
    }
    if (chunk == this) {
        OXStateChunk copy(*this);
        WriteSubChunkLayout(copy);
        return;
    }
    WriteSubChunkLayout(*chunk);
}

// Builds a new chunk that the caller owns. Null stands for a stored null as well as for a record
// that is refused.
OXStateChunk* OXStateChunk::ReadSubChunk()
{
    if (ReadBeyondEnd()) {
        ReportReadError();
        return nullptr;
    }
    const int following = m_Data[m_Cursor->Position++];
    // A size that reaches past the data also ends here, with the cursor left just after the size
    // word.
    if (following <= 0 || !HasWords(following))
        return nullptr;
    const int* words = m_Data + m_Cursor->Position;
    // Whatever the sub-chunk holds, the cursor goes past its stated size.
    m_Cursor->Position += following;

    OX_CLASSID classId = words[0];
    int dataVersion = 0;
    int chunkVersion = m_ChunkVersion;
    int dataWords;
    int bound = 0;
    int counts[3] = {0, 0, 0};
    int headerWords;
    // The header depends on the version of this containing chunk, not on the sub-chunk's own: 3
    // words before version 4, 6 in version 4, and 7 with the managers count from version 5 on.
    // Before version 4 no version is stored, and the sub-chunk takes the container's.
    if (m_ChunkVersion < 4) {
        headerWords = 3;
        if (following < headerWords)
            return nullptr;
        dataWords = words[1];
    } else {
        headerWords = m_ChunkVersion > 4 ? 7 : 6;
        if (following < headerWords)
            return nullptr;
        dataVersion = static_cast<int16_t>(words[1] & 0xFFFF);
        chunkVersion = static_cast<int16_t>(static_cast<uint32_t>(words[1]) >> 16);
        dataWords = words[2];
        bound = words[3];
        counts[0] = words[4];
        counts[1] = words[5];
        counts[2] = m_ChunkVersion > 4 ? words[6] : 0;
        // As for a whole chunk, a layout newer than this reader is refused.
        if (chunkVersion < 0 || chunkVersion > NewestChunkVersion)
            return nullptr;
    }
    // Every part must lie inside the stated size of the sub-chunk.
    if (dataWords < 0 || counts[0] < 0 || counts[1] < 0 || counts[2] < 0)
        return nullptr;
    // With a stated size of 12, a header of 7, 3 data words and 2 ids just pass; a third id would
    // need 13 and is refused.
    const int64_t needed = static_cast<int64_t>(headerWords) + dataWords + counts[0] + counts[1] + counts[2];
    if (needed > following)
        return nullptr;

    OXStateChunk* chunk = new (std::nothrow) OXStateChunk(classId, bound == 1 ? m_File : nullptr);
    if (!chunk)
        return nullptr;
    chunk->m_DataVersion = static_cast<int16_t>(dataVersion);
    chunk->m_ChunkVersion = static_cast<int16_t>(chunkVersion);
    if (dataWords > 0) {
        chunk->m_Data = OXNewChunkWords(dataWords);
        if (!chunk->m_Data) {
            delete chunk;
            return nullptr;
        }
        std::memcpy(chunk->m_Data, words + headerWords, static_cast<size_t>(dataWords) * 4);
        chunk->m_Capacity = dataWords;
        chunk->m_ChunkSize = dataWords;
    }
    const int* entries = words + headerWords + dataWords;
    const ListMember lists[3] = {&OXStateChunk::m_Ids, &OXStateChunk::m_Chunks, &OXStateChunk::m_Managers};
    for (int index = 0; index < 3; ++index) {
        if (counts[index] <= 0)
            continue;
        chunk->EnsureList(lists[index])->SetEntries(entries, counts[index]);
        entries += counts[index];
    }
    return chunk;
}

// ---------------------------------------------------------------------------
// Packing

int OXStateChunk::Pack(int compressionLevel)
{
    const int words = DataWords();
    // This also stops a second Pack: 10 packed bytes sit in 3 dwords, and a size above the
    // capacity shows that it counts bytes.
    if (!m_Data || words <= 0 || m_ChunkSize > m_Capacity)
        return 0;
    const uLong byteCount = static_cast<uLong>(words) * 4;
    int* packed = OXNewChunkWords(words);
    if (!packed)
        return 0;
    // The target is no larger than the source, so compress2 fails when the data would grow, and
    // the chunk stays as it was.
    uLongf packedBytes = byteCount;
    if (compress2(reinterpret_cast<Bytef*>(packed), &packedBytes, reinterpret_cast<const Bytef*>(m_Data), byteCount,
                  compressionLevel) != Z_OK) {
        OXDeleteChunkWords(packed);
        return 0;
    }
    const int packedWords = static_cast<int>((packedBytes + 3) / 4);
    int* exact = OXNewChunkWords(packedWords);
    if (!exact) {
        OXDeleteChunkWords(packed);
        return 0;
    }
    // Clears the last dword before the copy, so that its unused bytes are 0: 10 packed bytes fill
    // 3 dwords with 2 bytes left over. Without this the stored form and the checksum would take in
    // stray bytes.
    exact[packedWords - 1] = 0;
    std::memcpy(exact, packed, packedBytes);
    OXDeleteChunkWords(packed);
    // The old data goes only now that no later step can fail.
    ReleaseData();
    m_Data = exact;
    m_Capacity = packedWords;
    m_ChunkSize = static_cast<int>(packedBytes);
    // A packed chunk is for storage only; reading it again starts afresh.
    m_Cursor = nullptr;
    m_Reading = false;
    return 1;
}

// The chunk does not keep its unpacked size, so the caller must supply the exact one, a multiple
// of 4. On failure the packed data stays in place.
int OXStateChunk::UnPack(int unpackedByteSize)
{
    if (!m_Data || m_ChunkSize <= 0 || unpackedByteSize <= 0 || unpackedByteSize % 4 != 0)
        return 0;
    const int64_t packedBytes = m_ChunkSize;
    if (packedBytes > static_cast<int64_t>(m_Capacity) * 4)
        return 0;
    // Ties the allocation to the packed size, so that a wrong size cannot ask for an enormous
    // block.
    if (static_cast<int64_t>(unpackedByteSize) > packedBytes * OXMaximumInflationRatio)
        return 0;
    const int words = unpackedByteSize / 4;
    int* unpacked = OXNewChunkWords(words);
    if (!unpacked)
        return 0;
    uLongf produced = static_cast<uLongf>(unpackedByteSize);
    // A stream that yields fewer bytes than expected still counts as a success in zlib, so the
    // produced size is compared as well.
    if (uncompress(reinterpret_cast<Bytef*>(unpacked), &produced, reinterpret_cast<const Bytef*>(m_Data),
                   static_cast<uLong>(packedBytes)) != Z_OK ||
        produced != static_cast<uLongf>(unpackedByteSize)) {
        OXDeleteChunkWords(unpacked);
        return 0;
    }
    ReleaseData();
    m_Data = unpacked;
    m_Capacity = words;
    m_ChunkSize = words;
    m_Cursor = nullptr;
    m_Reading = false;
    return 1;
}

// The checksum is zlib's Adler-32, continued from seed. A chunk without data gives 1, the starting
// value of Adler-32, whatever the seed.
uint32_t OXStateChunk::ComputeCRC(uint32_t seed)
{
    const int words = DataWords();
    if (!m_Data || words <= 0)
        return 1;
    // For a packed chunk the product is too large and the capacity cuts it: 10 bytes in 3 dwords
    // give 40, cut to 12. Those 12 include the padding that Pack clears.
    int64_t byteCount = static_cast<int64_t>(m_ChunkSize) * 4;
    if (byteCount > static_cast<int64_t>(m_Capacity) * 4)
        byteCount = static_cast<int64_t>(m_Capacity) * 4;
    return static_cast<uint32_t>(adler32(seed, reinterpret_cast<const Bytef*>(m_Data), static_cast<uInt>(byteCount)));
}
