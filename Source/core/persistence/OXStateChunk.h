#pragma once
// The engine's one serialisation container: a growable array of 32-bit
// little-endian words with a cursor, tagged sections chained through the
// data, nested chunks and the position lists that let ids and manager values
// be rewritten inside a stored chunk without knowing its layout. All
// positions and sizes count dwords unless a byte count is named.
#include <cstdint>
#include <functional>
#include <new>

#include "OXDefines.h"

struct NuVector;
struct NuMatrix;
class XString;
class XObjectArray;
class XObjectPointerArray;
template <class T>
class XArray;
class OXObject;
class OXObjectArray;
class OXContext;
class OXFile;
class OXDependenciesContext;
class OXBitmapReader;
struct OXBitmapProperties;
struct NuImageDescEx;
struct OXChunkRecords;

// The word arrays of chunks and position lists: null for a count of 0 or
// less or one too large. They come from malloc so that trimming and growing
// can happen in place.
int* OXNewChunkWords(int64_t count);
// The words kept up to the smaller count; null on failure, the block then
// unchanged.
int* OXResizeChunkWords(int* words, int64_t count);
void OXDeleteChunkWords(int* words);

struct ChunkCursor
{
    int32_t Position = 0;           // dword index of the next read or write
    int32_t AllocatedSize = 0;      // dwords available while writing; the data size while reading
    int32_t PreviousIdentifier = 0; // position of the last identifier written, read or found
};

// A position list. An entry of 0 or more is the position of one item; the
// pair (-1, p) marks a sequence whose count dword is at p. Most chunks list
// a few positions: up to InlineCapacity entries live in the list itself.
struct IntListStruct
{
    static constexpr int InlineCapacity = 4;

    int Count = 0;
    int Capacity = 0;
    int* Entries = nullptr;

    IntListStruct() = default;
    IntListStruct(const IntListStruct& other);
    IntListStruct& operator=(const IntListStruct&) = delete;
    ~IntListStruct();

    // This list takes the other's entries; the other is left empty.
    void TakeFrom(IntListStruct& other);
    bool CopyFrom(const IntListStruct& other);
    // The entries become count words read from words (any alignment).
    bool SetEntries(const void* words, int count);
    bool AddEntry(int position);
    bool AddEntries(int marker, int position);
    // Appends the other's entries, every position (entry of 0 or more) moved by offset.
    bool AppendShifted(const IntListStruct& other, int offset);
    void Compact();
    void Clear();

private:
    bool Reserve(int wanted);
    bool IsInline() const { return Entries == Inline; }
    void ReleaseEntries();

    int Inline[InlineCapacity] = {};
};

// One record per chunk visited by a remapping walk.
struct ChunkIteratorData
{
    int ChunkVersion = 0;
    int* Data = nullptr;
    int ChunkSize = 0; // dwords
    int Flag = 0;      // 1 for the chunk the walk started on, 0 for sub-chunks
    int* Ids = nullptr;
    int IdCount = 0;
    int* Chunks = nullptr;
    int ChunkCount = 0;
    int* Managers = nullptr;
    int ManagerCount = 0;
    OXGUID Guid;
    int* ConversionTable = nullptr;
    int NbEntries = 0;
    OXDependenciesContext* DepContext = nullptr;
    OXContext* Context = nullptr;
    // Nesting level of this chunk below the one the walk started on; hostile
    // data could otherwise nest sub-chunks deep enough to exhaust the stack.
    int Depth = 0;
};

typedef int (*ChunkIterateFct)(ChunkIteratorData* data);

class OXStateChunk
{
public:
    OXStateChunk(OX_CLASSID classId = 0, OXFile* file = nullptr);
    OXStateChunk(const OXStateChunk& other);
    OXStateChunk& operator=(const OXStateChunk& other);
    ~OXStateChunk();

    // A load or a save makes and frees a chunk for every object: a few freed
    // chunks are kept per thread for the next one.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, size_t size) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    // Creation and access.
    void Clear();
    OX_CLASSID GetChunkClassID() const { return m_ChunkClassID; }
    int16_t GetDataVersion() const { return m_DataVersion; }
    void SetDataVersion(int16_t version) { m_DataVersion = version; }
    int16_t GetChunkVersion() const { return m_ChunkVersion; }
    int GetDataSize() const { return m_ChunkSize * 4; } // bytes
    int GetCurrentPos() const;
    void Goto(int position);
    void Skip(int count);
    void* LockReadBuffer();
    // Room for count words at the cursor, zeros until written; the cursor
    // stays where it is (Skip past what was written).
    void* LockWriteBuffer(int count);
    // As LockWriteBuffer, for a caller that writes every one of the count
    // words before the chunk is used again: they are not cleared first.
    void* LockWriteBufferToFill(int count);
    void UpdateDataSize();
    void SetDynamic(int dynamic) { m_Dynamic = dynamic; }
    int IsDynamic() const { return m_Dynamic; }
    OXFile* GetFile() const { return m_File; }
    const IntListStruct* GetIds() const { return m_Ids; }
    const IntListStruct* GetChunks() const { return m_Chunks; }
    const IntListStruct* GetManagers() const { return m_Managers; }
    // No words of its own and no lists: destroying the chunk frees nothing.
    bool OwnsNothing() const { return (!m_Data || m_BorrowedData) && !m_Ids && !m_Chunks && !m_Managers; }

    // Writing and reading.
    void CheckSize(int byteCount);
    void StartWrite();
    void CloseChunk();
    // A cursor is set: from StartWrite, StartRead or a seek until CloseChunk.
    // Closing a chunk that is not open changes none of what it stores.
    bool IsOpen() const { return m_Cursor != nullptr; }
    // Inline: every object's load starts so. The cursor, when there is one,
    // is m_CursorStorage.
    void StartRead()
    {
        ClearStaleWordsTo(0);
        m_Cursor = &m_CursorStorage;
        m_CursorStorage.Position = 0;
        m_CursorStorage.AllocatedSize = DataWords();
        m_CursorStorage.PreviousIdentifier = 0;
        m_Reading = true;
    }

    // Identifiers.
    void WriteIdentifier(uint32_t identifier);
    int SeekIdentifier(uint32_t identifier);
    // As SeekIdentifier(first) and, when first is absent, SeekIdentifier(second),
    // in one walk of the chain: 1 or 2 for the one found, 0 for neither.
    int SeekEitherIdentifier(uint32_t first, uint32_t second);
    int SeekIdentifierAndReturnSize(uint32_t identifier);
    uint32_t ReadIdentifier();

    // Primitives. No form swaps bytes on a little-endian processor; the
    // variants store the same dwords.
    // Inline: nearly every write of a save is one of these.
    void WriteInt(int value) { WriteOneWord(value); }
    void WriteDword(uint32_t value) { WriteOneWord(static_cast<int>(value)); }
    void WriteDwordAsWords(uint32_t value) { WriteDword(value); }
    int ReadInt()
    {
        if (ReadBeyondEnd())
            return ReadPastEnd();
        return m_Data[m_Cursor->Position++];
    }
    uint32_t ReadDword() { return static_cast<uint32_t>(ReadInt()); }
    uint32_t ReadDwordAsWords() { return ReadDword(); }
    void WriteWord(uint16_t value);
    uint16_t ReadWord();
    void WriteByte(int8_t value);
    int8_t ReadByte();
    void WriteFloat(float value);
    float ReadFloat();
    void WriteGuid(OXGUID guid);
    OXGUID ReadGuid();
    void WriteVector(const NuVector& vector);
    void WriteVector(const NuVector* vector);
    void ReadVector(NuVector& vector);
    void ReadVector(NuVector* vector);
    void WriteMatrix(const NuMatrix& matrix);
    void ReadMatrix(NuMatrix& matrix);

    void WriteString(const char* text);
    int ReadString(XString& text);
    // A new terminated copy in *text (free with OXDeletePointer); the stored size.
    int ReadString(char** text);

    void WriteBuffer(int size, const void* buffer);
    void WriteBuffer_LEndian(int size, const void* buffer) { WriteBuffer(size, buffer); }
    void WriteBuffer_LEndian16(int size, const void* buffer) { WriteBuffer(size, buffer); }
    // A new array of the stored byte size in *buffer (free with OXDeletePointer).
    int ReadBuffer(void** buffer);
    // As ReadBuffer, but the bytes are left where they are: valid until the
    // chunk changes, and not terminated.
    int ReadBufferInPlace(const void** bytes);
    // Stored byte size, then the bytes, into caller memory of the given
    // capacity: a size beyond the capacity copies nothing and skips the bytes.
    // Returns the bytes copied.
    int ReadAndFillBuffer_LEndian(void* buffer, int capacity);
    int ReadAndFillBuffer_LEndian16(void* buffer, int capacity) { return ReadAndFillBuffer_LEndian(buffer, capacity); }
    int ReadAndFillBuffer(void* buffer, int capacity) { return ReadAndFillBuffer_LEndian(buffer, capacity); }

    void WriteBufferNoSize(int size, const void* buffer);
    void WriteBufferNoSize_LEndian(int size, const void* buffer) { WriteBufferNoSize(size, buffer); }
    void WriteBufferNoSize_LEndian16(int size, const void* buffer) { WriteBufferNoSize(size, buffer); }
    // Exactly size bytes without a stored size; returns the bytes copied.
    int ReadAndFillBuffer_LEndian(int size, void* buffer);
    int ReadAndFillBuffer_LEndian16(int size, void* buffer) { return ReadAndFillBuffer_LEndian(size, buffer); }
    int ReadAndFillBuffer(int size, void* buffer) { return ReadAndFillBuffer_LEndian(size, buffer); }

    void WriteArray_LEndian(int count, int elementSize, const void* source);
    void WriteArray_LEndian16(int count, int elementSize, const void* source) { WriteArray_LEndian(count, elementSize, source); }
    // A new array in *array (free with OXDeletePointer); the element count.
    int ReadArray_LEndian(void** array);
    int ReadArray_LEndian16(void** array) { return ReadArray_LEndian(array); }

    // Images: raw planes, files encoded by a bitmap reader, tagged platform
    // bitmaps. Pixels and blocks handed out are freed with OXDeletePointer.
    void WriteRawBitmap(const NuImageDescEx& desc);
    // 32-bit ARGB pixels, bottom row first, desc filled; null for no image.
    uint8_t* ReadRawBitmap(NuImageDescEx& desc);
    void WriteReaderBitmap(const NuImageDescEx& desc, OXBitmapReader* reader, OXBitmapProperties* properties);
    // Decodes into desc's own pixels (same size, any format); 1 when an image was read.
    int ReadReaderBitmap(const NuImageDescEx& desc);
    // The same for a picture of width x height whose target is made only
    // once the picture has decoded at that size: provide fills the target
    // and answers false when it cannot be made.
    int ReadReaderBitmap(int width, int height, const std::function<bool(NuImageDescEx& target)>& provide);
    void WriteBitmap(void* bitmap, const char* extension);
    // A new platform bitmap, or null.
    void* ReadBitmap();
    // Pixels in the reader's format with desc (palette included) filled.
    uint8_t* ReadBitmap2(NuImageDescEx& desc);

    // Object ids.
    void WriteObjectID(OX_ID id);
    OX_ID ReadObjectID();
    void WriteObject(OXObject* object);
    OXObject* ReadObject(OXContext* context);
    // The object read, only when it is of the class or derives from it
    // (null otherwise), so a saved reference can safely be cast to it.
    OXObject* ReadObjectOfClass(OXContext* context, OX_CLASSID classId);
    void StartObjectIDSequence(int count);
    void WriteObjectIDSequence(OX_ID id);
    void WriteObjectSequence(OXObject* object);
    // StartObjectIDSequence(count), then WriteObjectSequence of each object,
    // with one reservation and no check per id.
    void WriteObjectSequence(OXObject* const* objects, int count);
    // The same for ids, each written as WriteObjectSequence of the object
    // the context holds under it.
    void WriteObjectSequence(const OX_ID* ids, int count, OXContext* context);
    int StartReadSequence();
    int ReadManagerIntSequence() { return StartReadSequence(); }
    void WriteObjectArray(OXObjectArray* array, OXContext* context = nullptr);
    OXObjectArray* ReadObjectArray();
    int ReadObjectArray(OXObjectArray* array);
    // Valid until the next call of either form (one process-wide array each).
    const XObjectArray* ReadXObjectArray();
    const XObjectPointerArray* ReadXObjectArray(OXContext* context);
    // Reads what the form above reads and appends the objects it would list
    // to objects, without the process-wide arrays.
    void ReadXObjectArray(OXContext* context, XArray<OXObject*>& objects);
    // The count id arrays stored in a row, each read and appended as that
    // form reads and appends it, with the chunk's state taken once; ends[i]
    // is the size of objects once the array i is read.
    void ReadXObjectArrays(OXContext* context, int count, XArray<OXObject*>& objects, int* ends);

    // Manager values.
    void WriteManagerInt(OXGUID manager, int value);
    int ReadManagerInt(OXGUID* manager);
    void StartManagerSequence(OXGUID manager, int count);
    void WriteManagerSequence(int value);
    int StartManagerReadSequence(OXGUID* manager);

    // Sub-chunks.
    void WriteSubChunk(OXStateChunk* chunk);
    OXStateChunk* ReadSubChunk();
    void StartSubChunkSequence(int count);
    void WriteSubChunkSequence(OXStateChunk* chunk);

    // Whole chunks.
    void AddChunk(OXStateChunk* other);
    void AddChunkAndDelete(OXStateChunk* other);
    // What AddChunkAndDelete of this chunk gives a chunk just started for
    // writing: its words, lists, cursor, file and versions, under classId.
    // The chunk takes that class in place instead of being moved and
    // deleted; false, and nothing changed, when it holds no words.
    bool BecomeDerivedChunk(OX_CLASSID classId);
    void Clone(const OXStateChunk* other);
    int Pack(int compressionLevel);
    int UnPack(int unpackedByteSize);
    uint32_t ComputeCRC(uint32_t seed);

    // Buffer form of the composition file. With a null buffer only the size.
    int ConvertToBuffer(void* buffer);
    // ConvertToBuffer(nullptr), inline for the form nearly every chunk a
    // save writes has: a current version and no lists.
    int BufferSize()
    {
        if (m_Ids || m_Chunks || m_Managers || (m_ChunkVersion < FirstBufferOptionsVersion && m_ChunkSize > 0))
            return ConvertToBuffer(nullptr);
        const int64_t size = 8 + 4 * static_cast<int64_t>(m_ChunkSize > 0 ? m_ChunkSize : 0);
        return size > 0x7FFFFFFF ? 0 : static_cast<int>(size);
    }
    // ConvertToBuffer(buffer) into a buffer of at least BufferSize() bytes,
    // inline for the form BufferSize sizes inline.
    int StoreInBuffer(void* buffer)
    {
        if (!buffer || m_Ids || m_Chunks || m_Managers ||
            (m_ChunkVersion < FirstBufferOptionsVersion && m_ChunkSize > 0))
            return ConvertToBuffer(buffer);
        const int words = m_ChunkSize > 0 ? m_ChunkSize : 0;
        const int64_t size = 8 + 4 * static_cast<int64_t>(words);
        if (size > 0x7FFFFFFF)
            return 0;
        auto* bytes = static_cast<uint8_t*>(buffer);
        const uint16_t versions = static_cast<uint16_t>(static_cast<uint16_t>(m_DataVersion) | (m_ChunkClassID << 8));
        const uint16_t format =
            static_cast<uint16_t>(static_cast<uint16_t>(m_ChunkVersion) | ((m_File ? BufferFileOption : 0) << 8));
        __builtin_memcpy(bytes, &versions, 2);
        __builtin_memcpy(bytes + 2, &format, 2);
        __builtin_memcpy(bytes + 4, &words, 4);
        // A packed chunk counts bytes, not words: what lies beyond its words is 0.
        int stored = words < m_Capacity ? words : m_Capacity;
        if (stored > 0 && m_Data)
            __builtin_memcpy(bytes + 8, m_Data, static_cast<size_t>(stored) * 4);
        else
            stored = 0;
        if (words > stored)
            __builtin_memset(bytes + 8 + static_cast<size_t>(stored) * 4, 0, static_cast<size_t>(words - stored) * 4);
        return static_cast<int>(size);
    }
    // Clears the chunk, then reads a chunk from at most byteSize bytes; 0
    // for a null, short or inconsistent buffer or an unknown version.
    int ConvertFromBuffer(const void* buffer, int byteSize);
    // As ConvertFromBuffer, but the words stay where they are when they are
    // aligned: the buffer must outlive the chunk and may be written through
    // it. A chunk that has to grow takes a copy first.
    int BorrowFromBuffer(void* buffer, int byteSize);

    // Remapping.
    static int IterateAndDo(ChunkIterateFct callback, ChunkIteratorData* data);
    static int ObjectRemapper(ChunkIteratorData* data);
    static int RemapObjectId(ChunkIteratorData* data, OX_ID& id);
    static int ManagerRemapper(ChunkIteratorData* data);
    static int ParameterRemapper(ChunkIteratorData* data);
    int RemapObjects(OXContext* context, OXDependenciesContext* dependencies = nullptr);
    // False when RemapObjects, or RemapManagerInt, would find nothing to do
    // in the chunk as it is.
    bool HoldsIdsToRemap() const
    {
        return m_ChunkVersion < 4 || (m_Ids && m_Ids->Count > 0) || (m_Chunks && m_Chunks->Count > 0);
    }
    bool HoldsManagerValuesToRemap() const { return m_Managers || m_Chunks; }
    int RemapObject(OX_ID oldId, OX_ID newId);
    int RemapManagerInt(OXGUID manager, int* conversionTable, int tableSize);
    int RemapParameterInt(OXGUID parameterType, int* conversionTable, int tableSize);
    // Gives an attribute section written before chunk version 6 its manager
    // list and converts its types; the caller has sought identifier 0x11.
    // Returns 1 when the section was patched.
    int AttributePatch(int isFileChunk, int* conversionTable, int tableSize);

    static XObjectArray* m_TempXOA;
    static XObjectPointerArray* m_TempXOPA;

private:
    int DataWords() const { return m_ChunkSize < m_Capacity ? m_ChunkSize : m_Capacity; }
    // Room for count more words at the cursor; the common case inline.
    bool ReserveWords(int count)
    {
        if (m_Cursor && count >= 0 && static_cast<int64_t>(m_Cursor->Position) + count <= m_Cursor->AllocatedSize)
            return true;
        return GrowWords(count);
    }
    bool GrowWords(int count);
    // The seeks' first step where the words are stale or no cursor is made:
    // the words cleared and a cursor made where there are words to seek in.
    // The words to seek in; 0 for none.
    int OpenForSeek();
    static constexpr int32_t NoStaleWords = 0x7FFFFFFF;
    // The words below end, and those below the cursor, now hold what was
    // written or zeros.
    void ClearStaleWordsTo(int64_t end)
    {
        if (m_CleanWords == NoStaleWords)
            return;
        // Nothing to clear (a close, a move back): how far the cursor went is noted inline.
        int64_t clean = m_CleanWords;
        if (m_Cursor && m_Cursor->Position > clean)
            clean = m_Cursor->Position;
        if (end > clean && clean < m_Capacity)
            ClearStaleWords(end, false);
        else
            m_CleanWords = clean >= m_Capacity ? NoStaleWords : static_cast<int32_t>(clean);
    }
    // With written, the words below end were written and are only counted.
    void ClearStaleWords(int64_t end, bool written);
    // Before a pointer into the words is handed out.
    void ClearSmallStaleBlock();
    void WriteOneWord(int value)
    {
        if (ReserveWords(1))
            m_Data[m_Cursor->Position++] = value;
    }
    // Frees the words (m_Capacity tells their size); m_Data becomes null.
    void ReleaseData();
    int ReadFromBuffer(const void* buffer, int byteSize, bool borrow);
    // The buffer form nearly every chunk of a file has: a current version,
    // no lists, and words that can be borrowed where they lie (or none).
    struct BorrowedLayout
    {
        int* Words;
        int WordCount;
        OX_CLASSID ClassId;
        int16_t DataVersion;
        int16_t ChunkVersion;
        bool KeepsFile;
    };
    static constexpr int FirstBufferOptionsVersion = 6;
    static constexpr int NewestBufferVersion = 7;
    static constexpr int BufferListOptions = 1 | 2 | 4;
    static constexpr int BufferFileOption = 8;
    // The checks ReadFromBuffer makes of that form, in its order; false for
    // any other form, which ReadFromBuffer reads. Inline: a load places
    // every chunk of its file through it.
    static bool ReadBorrowedLayout(void* buffer, int byteSize, BorrowedLayout& layout)
    {
        if (!buffer || byteSize < 8)
            return false;
        auto* bytes = static_cast<uint8_t*>(buffer);
        const int chunkVersion = bytes[2];
        const int options = bytes[3];
        if (chunkVersion > NewestBufferVersion || chunkVersion < FirstBufferOptionsVersion ||
            (options & BufferListOptions))
            return false;
        int dataWords;
        __builtin_memcpy(&dataWords, bytes + 4, sizeof dataWords);
        if (dataWords < 0 || 2 + static_cast<int64_t>(dataWords) > byteSize / 4)
            return false;
        uint8_t* words = bytes + 8;
        if (dataWords > 0 && reinterpret_cast<uintptr_t>(words) % alignof(int) != 0)
            return false;
        layout.Words = dataWords > 0 ? reinterpret_cast<int*>(words) : nullptr;
        layout.WordCount = dataWords;
        layout.ClassId = bytes[1];
        layout.DataVersion = static_cast<int16_t>(bytes[0]);
        layout.ChunkVersion = static_cast<int16_t>(chunkVersion);
        layout.KeepsFile = (options & BufferFileOption) != 0;
        return true;
    }
    // What ReadFromBuffer makes of that form in a new chunk. The storages
    // of the lists are left alone: no list exists, and EnsureList makes a
    // storage when its list comes.
    OXStateChunk(const BorrowedLayout& layout, OXFile* file)
        : m_Data(layout.Words), m_ChunkClassID(layout.ClassId), m_ChunkSize(layout.WordCount),
          m_Capacity(layout.WordCount), m_DataVersion(layout.DataVersion), m_ChunkVersion(layout.ChunkVersion),
          m_BorrowedData(layout.Words != nullptr), m_File(layout.KeepsFile ? file : nullptr)
    {
    }
    friend OXStateChunk* OXPlaceStateChunkFromBuffer(OXChunkRecords* records, OXFile* file, void* bytes, int byteSize);
    friend OXStateChunk* OXPlaceStateChunkFromBufferOutOfLine(OXChunkRecords* records, OXFile* file, void* bytes,
                                                              int byteSize);
    friend OXStateChunk* OXPlaceStateChunkFromBuffer(OXChunkRecords* records, OXFile* file, void* bytes, int byteSize,
                                                     bool& bare);
    friend void OXPrefetchStateChunkWords(const OXStateChunk* chunk);
    // Every read checks what remains; inline, as nearly every read finds it there.
    int RemainingWords() const
    {
        if (!m_Cursor || !m_Data)
            return 0;
        const int remaining = DataWords() - m_Cursor->Position;
        return remaining > 0 ? remaining : 0;
    }
    bool HasWords(int count) const { return count >= 0 && RemainingWords() >= count; }
    void WriteWords(const void* words, int count);
    void WriteBytesPadded(int byteCount, const void* bytes);
    void ReportReadError(const char* message = "Chunk Read error") const;
    bool ReadBeyondEnd() const { return RemainingWords() <= 0; }
    // What a read of a word beyond the end gives, after its report.
    int ReadPastEnd() const;
    // The stored byte size, then a view of the bytes in place; a size larger
    // than what remains moves to the end and gives -1.
    const uint8_t* ReadImageBytes(int* byteCount);
    OX_ID ReadLegacyObjectID();
    int ReadStoredIdCount();
    OX_ID TranslateReadId(int stored) const;
    int FileIndexOf(OX_ID id) const;
    OX_ID FileObjectId(int index) const;
    OXContext* FileContext() const;
    void WriteSubChunkLayout(const OXStateChunk& chunk);
    // A closed chunk's cursor, made again to continue after its data and
    // its last identifier.
    void ContinueAfterData();
    void FillIteratorData(ChunkIteratorData& data) const;
    void SetListsFrom(const OXStateChunk& other);
    using ListMember = IntListStruct* OXStateChunk::*;
    IntListStruct& ListStorage(ListMember list);
    // The list, made empty when it did not exist.
    IntListStruct* EnsureList(ListMember list);
    void DropList(ListMember list);

    // The first line holds what the walks of a load read: the remap and the
    // release of every chunk, and the start of its reading.
    int* m_Data = nullptr;
    // Points at m_CursorStorage between StartRead or StartWrite and the end
    // of reading or writing, and is null otherwise.
    ChunkCursor* m_Cursor = nullptr;
    IntListStruct* m_Ids = nullptr;
    IntListStruct* m_Chunks = nullptr;
    IntListStruct* m_Managers = nullptr;
    OX_CLASSID m_ChunkClassID = 0;
    int m_ChunkSize = 0; // dwords; after Pack a byte count
    int m_Capacity = 0;  // dwords allocated in m_Data
    int16_t m_DataVersion = 0;
    int16_t m_ChunkVersion = 0;
    // A block taken again from an earlier chunk, or a first block, is not
    // cleared: its words from max(m_CleanWords, cursor) to the capacity may
    // hold that chunk's data, and are cleared before the cursor passes them
    // without writing. Whatever moves the cursor back notes first how far
    // it went.
    int32_t m_CleanWords = NoStaleWords;
    // Set while the cursor reads stored data: Skip then stops at the end
    // instead of growing the chunk by a count that came from the data.
    bool m_Reading = false;
    // m_Data points into a buffer the chunk does not own.
    bool m_BorrowedData = false;
    ChunkCursor m_CursorStorage;
    OXFile* m_File = nullptr;
    int m_Dynamic = 1;
    // Where the three lists above point while they exist. A storage holds
    // entries of its own only while its list points at it (a list is
    // dropped by clearing its storage, and made anew when it comes), so the
    // destructor releases only the lists that exist and never reads the
    // others' lines, and a chunk read in the borrowed layout never writes them.
    union
    {
        IntListStruct m_IdStorage;
    };
    union
    {
        IntListStruct m_ChunkStorage;
    };
    union
    {
        IntListStruct m_ManagerStorage;
    };
};

OXStateChunk* CreateOXStateChunk(OX_CLASSID classId, OXFile* file = nullptr);
OXStateChunk* CreateOXStateChunk(OXStateChunk* other);
// A class's chunk opened for writing with its base class's chunk nested
// first, as every derived Save starts; the base chunk is then owned by the
// new one. Null, with the base left alone, when no chunk could be made.
OXStateChunk* StartDerivedStateChunk(OX_CLASSID classId, OXFile* file, OXStateChunk* base);
void DeleteOXStateChunk(OXStateChunk* chunk);
// Where a chunk made for file, being closed, keeps its count words: for a
// chunk of the block of chunks of file's save, which lives no longer than
// they do, in that save's word blocks (the chunk borrows them); null for any
// other chunk, which allocates its own.
int* OXTakeSaveChunkWords(OXFile* file, const OXStateChunk* chunk, int count);

