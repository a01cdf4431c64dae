#include "OXStateChunk.h"
#include "OXFile.h"
#include "OXStateChunkRecords.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define OX_CHUNK_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OX_CHUNK_POISONS 1
#endif
#endif
#ifdef OX_CHUNK_POISONS
#include <sanitizer/asan_interface.h>
#endif

#include "NuMatrix.h"
#include "NuMemory.h"
#include "NuVector.h"
#include "XString.h"

namespace {

int WordsForBytes(int byteCount)
{
    return static_cast<int>((static_cast<int64_t>(byteCount) + 3) / 4);
}

int* NewWords(int64_t count) { return OXNewChunkWords(count); }

// Spare words a closed chunk or list keeps rather than being copied again.
constexpr int SpareWordsKept = 10;

bool IsWordCount(int64_t count) { return count > 0 && count <= 0x7FFFFFFF / 4; }
int* NewZeroedWords(int64_t count)
{
    return IsWordCount(count) ? static_cast<int*>(std::calloc(static_cast<size_t>(count), sizeof(int))) : nullptr;
}

// A chunk being written grows by WriteStepWords first, and nearly every one
// is trimmed to its size when closed; a load or a save makes and frees a
// chunk object for every object. A few freed blocks of both kinds are kept
// per thread instead of going back to malloc and coming again. The
// sanitizer build lets every block go, so that misuse is still caught.
constexpr int WriteStepWords = 500;
constexpr int KeptStepBlocks = 8;
constexpr int KeptChunkObjects = 32;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool KeepFreedBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool KeepFreedBlocks = false;
#else
constexpr bool KeepFreedBlocks = true;
#endif
#else
constexpr bool KeepFreedBlocks = true;
#endif

// A kept block is poisoned while it waits in the sanitizer build, so that
// a use after its chunk let it go is still caught.
#ifdef OX_CHUNK_POISONS
void Poison(int* words, int count) { __asan_poison_memory_region(words, sizeof(int) * static_cast<size_t>(count)); }
void Unpoison(int* words, int count) { __asan_unpoison_memory_region(words, sizeof(int) * static_cast<size_t>(count)); }
#else
void Poison(int*, int) {}
void Unpoison(int*, int) {}
#endif

// Plain data, so that reading it takes no initialisation check; the blocks
// are freed when the thread ends by a second object made on first use.
struct KeptBlocks
{
    void* Blocks[KeptChunkObjects];
    int Count;
};

// A save reserves its object's memory size at once, for a mesh megabytes:
// fresh pages cost a fault each where they are first written, about half of
// such a save. The largest freed block of at least LargeBlockWords is kept
// per thread for the next reservation it suits, uncleared (the chunk clears
// lazily what it does not write, see m_CleanWords). The sanitizer build
// keeps it too.
constexpr int LargeBlockWords = 1 << 16;
constexpr int KeptLargeBlockLimitWords = 1 << 24;

struct ThreadKeptBlocks
{
    KeptBlocks StepBlocks;
    KeptBlocks ChunkObjects;
    int* LargeBlock;
    int LargeBlockCapacity;
    bool Registered;
    bool Ended;
};

// OX2 is loaded with the program, so its few thread-local bytes can take
// the model that reads them without a call.
thread_local ThreadKeptBlocks kept __attribute__((tls_model("initial-exec"))) = {};

struct KeptBlocksRelease
{
    ~KeptBlocksRelease()
    {
        kept.Ended = true;
        for (KeptBlocks* blocks : {&kept.StepBlocks, &kept.ChunkObjects})
            while (blocks->Count > 0)
                std::free(blocks->Blocks[--blocks->Count]);
        if (int* block = kept.LargeBlock) {
            kept.LargeBlock = nullptr;
            Unpoison(block, kept.LargeBlockCapacity);
            std::free(block);
        }
    }
};

void RegisterRelease()
{
    if (!kept.Registered) {
        kept.Registered = true;
        static thread_local KeptBlocksRelease release;
        (void)release;
    }
}

void* TakeKept(KeptBlocks& blocks)
{
    return KeepFreedBlocks && blocks.Count > 0 ? blocks.Blocks[--blocks.Count] : nullptr;
}

void Keep(KeptBlocks& blocks, int limit, void* block)
{
    if (!KeepFreedBlocks || kept.Ended || blocks.Count >= limit) {
        std::free(block);
        return;
    }
    RegisterRelease();
    blocks.Blocks[blocks.Count++] = block;
}

// True when the thread keeps the block (the larger of it and the one kept).
bool KeepLargeBlock(int* block, int capacity)
{
    if (kept.Ended || capacity < LargeBlockWords || capacity > KeptLargeBlockLimitWords ||
        (kept.LargeBlock && kept.LargeBlockCapacity >= capacity))
        return false;
    RegisterRelease();
    if (kept.LargeBlock) {
        Unpoison(kept.LargeBlock, kept.LargeBlockCapacity);
        std::free(kept.LargeBlock);
    }
    Poison(block, capacity);
    kept.LargeBlock = block;
    kept.LargeBlockCapacity = capacity;
    return true;
}

// The kept block for a reservation of count words, when it holds at most
// twice as many; its capacity in *capacity. A smaller one grows to count: a
// chunk closed after a save was trimmed to what it wrote, and a save of the
// same object writes as much again, so the new words are rarely touched.
int* TakeLargeBlock(int64_t count, int* capacity)
{
    int* block = kept.LargeBlock;
    if (!block || count < LargeBlockWords || kept.LargeBlockCapacity > 2 * count)
        return nullptr;
    kept.LargeBlock = nullptr;
    Unpoison(block, kept.LargeBlockCapacity);
    if (kept.LargeBlockCapacity >= count) {
        *capacity = kept.LargeBlockCapacity;
        return block;
    }
    int* grown = OXResizeChunkWords(block, count);
    if (!grown) {
        std::free(block);
        return nullptr;
    }
    *capacity = static_cast<int>(count);
    return grown;
}

int* TakeStepBlock()
{
    if (void* block = TakeKept(kept.StepBlocks))
        return static_cast<int*>(block);
    return OXNewChunkWords(WriteStepWords);
}

void KeepStepBlock(int* block) { Keep(kept.StepBlocks, KeptStepBlocks, block); }

void* TakeChunkObject(size_t size)
{
    void* block = size == sizeof(OXStateChunk) ? TakeKept(kept.ChunkObjects) : nullptr;
    return block ? block : std::malloc(size);
}

void KeepChunkObject(void* block, size_t size)
{
    if (!block)
        return;
    if (size != sizeof(OXStateChunk)) {
        std::free(block);
        return;
    }
    Keep(kept.ChunkObjects, KeptChunkObjects, block);
}

// The blocks of chunk objects live at a time (one per load under way);
// deleting a chunk asks whether it lies in one. A load beyond the slots
// takes its chunks from the heap.
constexpr int RecordBlockSlots = 8;
constexpr size_t RecordAlignment = 64;
struct RecordBlockRange
{
    std::atomic<uintptr_t> Begin{0};
    std::atomic<uintptr_t> End{0};
};
RecordBlockRange recordBlocks[RecordBlockSlots];
std::atomic<int> recordBlocksLive{0};

bool InRecordBlock(const void* block)
{
    if (recordBlocksLive.load(std::memory_order_acquire) == 0)
        return false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    for (const RecordBlockRange& range : recordBlocks) {
        const uintptr_t begin = range.Begin.load(std::memory_order_acquire);
        if (begin && at >= begin && at < range.End.load(std::memory_order_acquire))
            return true;
    }
    return false;
}

} // namespace

OXChunkRecords* OXNewChunkRecords(int count)
{
    // The sanitizer build keeps every chunk its own block, so that misuse is
    // still caught.
    if (!KeepFreedBlocks || count <= 0)
        return nullptr;
    auto* records = static_cast<OXChunkRecords*>(std::malloc(sizeof(OXChunkRecords)));
    if (!records)
        return nullptr;
    // On line boundaries, so that each record's first line holds what the
    // walks of a load read.
    const size_t bytes = sizeof(OXStateChunk) * static_cast<size_t>(count);
    records->Records = static_cast<OXStateChunk*>(
        std::aligned_alloc(RecordAlignment, (bytes + RecordAlignment - 1) / RecordAlignment * RecordAlignment));
    records->Capacity = count;
    records->Used = 0;
    records->Slot = -1;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(records->Records);
    for (int slot = 0; records->Records && slot < RecordBlockSlots && records->Slot < 0; ++slot) {
        uintptr_t expected = 0;
        if (recordBlocks[slot].Begin.compare_exchange_strong(expected, begin, std::memory_order_acq_rel)) {
            recordBlocks[slot].End.store(begin + sizeof(OXStateChunk) * static_cast<size_t>(count),
                                         std::memory_order_release);
            recordBlocksLive.fetch_add(1, std::memory_order_acq_rel);
            records->Slot = slot;
        }
    }
    if (records->Slot < 0) {
        std::free(records->Records);
        std::free(records);
        return nullptr;
    }
    return records;
}

OXStateChunk* OXPlaceStateChunk(OXChunkRecords* records, OX_CLASSID classId, OXFile* file)
{
    if (!records || records->Used >= records->Capacity)
        return CreateOXStateChunk(classId, file);
    return ::new (static_cast<void*>(records->Records + records->Used++)) OXStateChunk(classId, file);
}

OXStateChunk* OXPlaceStateChunkFromBufferOutOfLine(OXChunkRecords* records, OXFile* file, void* bytes, int byteSize)
{
    OXStateChunk::BorrowedLayout layout;
    if (OXStateChunk::ReadBorrowedLayout(bytes, byteSize, layout)) {
        void* place = records && records->Used < records->Capacity
                          ? static_cast<void*>(records->Records + records->Used++)
                          : OXStateChunk::operator new(sizeof(OXStateChunk), std::nothrow);
        return place ? ::new (place) OXStateChunk(layout, file) : nullptr;
    }
    OXStateChunk* chunk = OXPlaceStateChunk(records, 0, file);
    if (chunk && !chunk->BorrowFromBuffer(bytes, byteSize)) {
        DeleteOXStateChunk(chunk);
        return nullptr;
    }
    return chunk;
}

void OXReleaseStateChunkOutOfLine(OXChunkRecords* records, OXStateChunk* chunk)
{
    if (!chunk)
        return;
    const uintptr_t at = reinterpret_cast<uintptr_t>(chunk);
    if (records && at >= reinterpret_cast<uintptr_t>(records->Records) &&
        at < reinterpret_cast<uintptr_t>(records->Records + records->Used)) {
        chunk->~OXStateChunk();
        return;
    }
    DeleteOXStateChunk(chunk);
}

void OXFreeChunkRecords(OXChunkRecords* records)
{
    if (!records)
        return;
    RecordBlockRange& range = recordBlocks[records->Slot];
    range.End.store(0, std::memory_order_release);
    range.Begin.store(0, std::memory_order_release);
    recordBlocksLive.fetch_sub(1, std::memory_order_acq_rel);
    std::free(records->Records);
    std::free(records);
}

void* OXStateChunk::operator new(size_t size)
{
    if (void* block = TakeChunkObject(size))
        return block;
    throw std::bad_alloc();
}

void* OXStateChunk::operator new(size_t size, const std::nothrow_t&) noexcept { return TakeChunkObject(size); }

void OXStateChunk::operator delete(void* block, size_t size) noexcept
{
    if (!InRecordBlock(block))
        KeepChunkObject(block, size);
}

void OXStateChunk::operator delete(void* block, const std::nothrow_t&) noexcept
{
    if (!InRecordBlock(block))
        KeepChunkObject(block, sizeof(OXStateChunk));
}

void OXStateChunk::ReleaseData()
{
    if (!m_Data)
        return;
    if (m_BorrowedData)
        m_BorrowedData = false;
    else if (m_Capacity == WriteStepWords)
        KeepStepBlock(m_Data);
    else if (!KeepLargeBlock(m_Data, m_Capacity))
        OXDeleteChunkWords(m_Data);
    m_Data = nullptr;
    m_CleanWords = NoStaleWords;
}

void OXStateChunk::ClearStaleWords(int64_t end, bool written)
{
    int64_t clean = m_CleanWords;
    if (m_Cursor && m_Cursor->Position > clean)
        clean = m_Cursor->Position;
    if (end > m_Capacity)
        end = m_Capacity;
    if (end > clean) {
        if (!written)
            std::memset(m_Data + clean, 0, sizeof(int) * static_cast<size_t>(end - clean));
        clean = end;
    }
    m_CleanWords = clean >= m_Capacity ? NoStaleWords : static_cast<int32_t>(clean);
}

int* OXNewChunkWords(int64_t count)
{
    return IsWordCount(count) ? static_cast<int*>(std::malloc(static_cast<size_t>(count) * sizeof(int))) : nullptr;
}

int* OXResizeChunkWords(int* words, int64_t count)
{
    if (!IsWordCount(count))
        return nullptr;
    return static_cast<int*>(std::realloc(words, static_cast<size_t>(count) * sizeof(int)));
}

void OXDeleteChunkWords(int* words) { std::free(words); }

// ---------------------------------------------------------------------------
// IntListStruct

IntListStruct::IntListStruct(const IntListStruct& other) { CopyFrom(other); }

IntListStruct::~IntListStruct() { ReleaseEntries(); }

void IntListStruct::ReleaseEntries()
{
    if (Entries && !IsInline())
        OXDeleteChunkWords(Entries);
    Entries = nullptr;
    Capacity = 0;
}

bool IntListStruct::Reserve(int wanted)
{
    if (wanted <= Capacity)
        return true;
    if (!Entries && wanted <= InlineCapacity) {
        Entries = Inline;
        Capacity = InlineCapacity;
        return true;
    }
    int64_t grown = static_cast<int64_t>(Capacity) * 2 + 2;
    if (grown < wanted)
        grown = wanted;
    int* entries = IsInline() ? OXNewChunkWords(grown) : OXResizeChunkWords(Entries, grown);
    if (!entries)
        return false;
    if (IsInline() && Count > 0)
        std::memcpy(entries, Inline, sizeof(int) * static_cast<size_t>(Count));
    Entries = entries;
    Capacity = static_cast<int>(grown);
    return true;
}

void IntListStruct::TakeFrom(IntListStruct& other)
{
    if (&other == this)
        return;
    if (other.IsInline()) {
        CopyFrom(other);
        other.Clear();
        return;
    }
    ReleaseEntries();
    Entries = other.Entries;
    Count = other.Count;
    Capacity = other.Capacity;
    other.Entries = nullptr;
    other.Count = 0;
    other.Capacity = 0;
}

bool IntListStruct::CopyFrom(const IntListStruct& other)
{
    if (&other == this)
        return true;
    Count = 0;
    if (other.Count > 0 && !Reserve(other.Count))
        return false;
    if (other.Count > 0)
        std::memcpy(Entries, other.Entries, sizeof(int) * static_cast<size_t>(other.Count));
    Count = other.Count;
    return true;
}

bool IntListStruct::SetEntries(const void* words, int count)
{
    Count = 0;
    if (count <= 0)
        return true;
    if (!Reserve(count))
        return false;
    std::memcpy(Entries, words, sizeof(int) * static_cast<size_t>(count));
    Count = count;
    return true;
}

bool IntListStruct::AddEntry(int position)
{
    if (!Reserve(Count + 1))
        return false;
    Entries[Count++] = position;
    return true;
}

bool IntListStruct::AddEntries(int marker, int position)
{
    if (!Reserve(Count + 2))
        return false;
    Entries[Count++] = marker;
    Entries[Count++] = position;
    return true;
}

bool IntListStruct::AppendShifted(const IntListStruct& other, int offset)
{
    if (other.Count <= 0)
        return true;
    if (!Reserve(Count + other.Count))
        return false;
    for (int index = 0; index < other.Count; ++index) {
        const int64_t entry = other.Entries[index];
        // A stored position already beyond any data stays beyond it.
        const int64_t shifted = entry >= 0 ? entry + offset : entry;
        Entries[Count++] = static_cast<int>(shifted > 0x7FFFFFFF ? 0x7FFFFFFF : shifted);
    }
    return true;
}

// As for the chunk's words, a few spare entries stay.
void IntListStruct::Compact()
{
    if (Count <= 0) {
        Clear();
        return;
    }
    if (IsInline())
        return;
    if (Count <= InlineCapacity) {
        std::memcpy(Inline, Entries, sizeof(int) * static_cast<size_t>(Count));
        OXDeleteChunkWords(Entries);
        Entries = Inline;
        Capacity = InlineCapacity;
        return;
    }
    if (Capacity <= Count + SpareWordsKept)
        return;
    if (int* entries = OXResizeChunkWords(Entries, Count)) {
        Entries = entries;
        Capacity = Count;
    }
}

void IntListStruct::Clear()
{
    ReleaseEntries();
    Count = 0;
}

// ---------------------------------------------------------------------------
// Creation and access

XObjectArray* OXStateChunk::m_TempXOA = nullptr;
XObjectPointerArray* OXStateChunk::m_TempXOPA = nullptr;

// The lists' storages are left alone, as in the borrowed layout: a list's
// storage is made when its list comes (EnsureList), and nearly every chunk
// of a save has none, so its record's last line is never written.
OXStateChunk::OXStateChunk(OX_CLASSID classId, OXFile* file) : m_ChunkClassID(classId), m_File(file) {}

OXStateChunk::OXStateChunk(const OXStateChunk& other) : m_IdStorage(), m_ChunkStorage(), m_ManagerStorage()
{
    Clone(&other);
}

OXStateChunk& OXStateChunk::operator=(const OXStateChunk& other)
{
    if (this != &other)
        Clone(&other);
    return *this;
}

// A storage whose list does not exist holds no entries of its own (see
// DropList), so only the lists that exist are released.
OXStateChunk::~OXStateChunk()
{
    ReleaseData();
    if (m_Ids)
        m_IdStorage.~IntListStruct();
    if (m_Chunks)
        m_ChunkStorage.~IntListStruct();
    if (m_Managers)
        m_ManagerStorage.~IntListStruct();
}

OXStateChunk* CreateOXStateChunk(OX_CLASSID classId, OXFile* file)
{
    return new (std::nothrow) OXStateChunk(classId, file);
}

OXStateChunk* StartDerivedStateChunk(OX_CLASSID classId, OXFile* file, OXStateChunk* base)
{
    // A base with data would hand a new chunk everything it holds and be
    // deleted: it becomes the derived chunk itself, without the new chunk.
    if (base && base->BecomeDerivedChunk(classId))
        return base;
    OXStateChunk* chunk = CreateOXStateChunk(classId, file);
    if (!chunk)
        return nullptr;
    chunk->StartWrite();
    chunk->AddChunkAndDelete(base);
    return chunk;
}

OXStateChunk* CreateOXStateChunk(OXStateChunk* other)
{
    OXStateChunk* chunk = new (std::nothrow) OXStateChunk();
    if (chunk && other)
        chunk->Clone(other);
    return chunk;
}

void DeleteOXStateChunk(OXStateChunk* chunk)
{
    delete chunk;
}

void OXStateChunk::Clear()
{
    ReleaseData();
    m_Data = nullptr;
    m_Capacity = 0;
    m_ChunkSize = 0;
    m_ChunkClassID = 0;
    m_Cursor = nullptr;
    m_Reading = false;
    DropList(&OXStateChunk::m_Ids);
    DropList(&OXStateChunk::m_Chunks);
    DropList(&OXStateChunk::m_Managers);
}

IntListStruct& OXStateChunk::ListStorage(ListMember list)
{
    if (list == &OXStateChunk::m_Ids)
        return m_IdStorage;
    if (list == &OXStateChunk::m_Chunks)
        return m_ChunkStorage;
    return m_ManagerStorage;
}

IntListStruct* OXStateChunk::EnsureList(ListMember list)
{
    if (!(this->*list))
        this->*list = ::new (static_cast<void*>(&ListStorage(list))) IntListStruct();
    return this->*list;
}

void OXStateChunk::DropList(ListMember list)
{
    if (this->*list)
        ListStorage(list).Clear();
    this->*list = nullptr;
}

int OXStateChunk::GetCurrentPos() const
{
    return m_Cursor ? m_Cursor->Position : -1;
}

void OXStateChunk::Goto(int position)
{
    if (!m_Cursor || position < 0)
        return;
    const int limit = m_Reading ? DataWords() : m_Cursor->AllocatedSize;
    if (position > limit)
        return;
    ClearStaleWordsTo(position);
    m_Cursor->Position = position;
}

void OXStateChunk::Skip(int count)
{
    if (!m_Cursor || count < 0)
        return;
    if (m_Reading) {
        // A count read from the data never grows the chunk: past the end the
        // cursor stops there and the next read reports it.
        const int remaining = RemainingWords();
        m_Cursor->Position += count < remaining ? count : remaining;
        return;
    }
    if (!ReserveWords(count))
        return;
    ClearStaleWordsTo(static_cast<int64_t>(m_Cursor->Position) + count);
    m_Cursor->Position += count;
}

void OXStateChunk::ClearSmallStaleBlock()
{
    // A first block is small: whoever holds a pointer into it may read or
    // write anywhere up to its end, as when it was cleared on taking it.
    if (m_CleanWords != NoStaleWords && m_Capacity < LargeBlockWords)
        ClearStaleWords(m_Capacity, false);
}

void* OXStateChunk::LockReadBuffer()
{
    if (!m_Cursor || !m_Data || m_Cursor->Position >= m_Capacity)
        return nullptr;
    ClearSmallStaleBlock();
    return m_Data + m_Cursor->Position;
}

void* OXStateChunk::LockWriteBuffer(int count)
{
    if (!m_Cursor || count < 0 || !ReserveWords(count) || !m_Data || m_Cursor->Position >= m_Capacity)
        return nullptr;
    ClearSmallStaleBlock();
    ClearStaleWordsTo(static_cast<int64_t>(m_Cursor->Position) + count);
    return m_Data + m_Cursor->Position;
}

void* OXStateChunk::LockWriteBufferToFill(int count)
{
    if (!m_Cursor || count < 0 || !ReserveWords(count) || !m_Data || m_Cursor->Position >= m_Capacity)
        return nullptr;
    ClearSmallStaleBlock();
    if (m_CleanWords != NoStaleWords)
        ClearStaleWords(static_cast<int64_t>(m_Cursor->Position) + count, true);
    return m_Data + m_Cursor->Position;
}

void OXStateChunk::UpdateDataSize()
{
    if (m_Cursor && m_Cursor->Position > m_ChunkSize)
        m_ChunkSize = m_Cursor->Position;
}

// ---------------------------------------------------------------------------
// Growth, writing and reading

bool OXStateChunk::GrowWords(int count)
{
    if (!m_Cursor || count < 0)
        return false;
    // The first growth of a chunk bound to a file, for less than a first
    // block (as nearly every save's chunk starts): the first block of the
    // route below, without its other cases.
    if (!m_Data && !m_BorrowedData && m_File && m_Capacity == 0 && m_Cursor->Position == 0 &&
        m_Cursor->AllocatedSize == 0 && count > 0 && count * 4 < 2000) {
        int* data = OXTakeSaveChunkWords(m_File, this, WriteStepWords);
        const bool borrowed = data != nullptr;
        if (!data)
            data = TakeStepBlock();
        if (!data)
            return false;
        m_CleanWords = 0;
        m_Data = data;
        m_BorrowedData = borrowed;
        m_Capacity = WriteStepWords;
        m_Cursor->AllocatedSize = WriteStepWords;
        return true;
    }
    const int64_t needed = static_cast<int64_t>(m_Cursor->Position) + count;
    if (m_Cursor->AllocatedSize >= needed)
        return true;
    if (needed > 0x7FFFFFFF / 4)
        return false;
    const int64_t step = static_cast<int64_t>(count) * 4 < 2000 ? 500 : count;
    int64_t grown = static_cast<int64_t>(m_Cursor->AllocatedSize) + step;
    if (grown < needed)
        grown = needed;
    if (grown <= m_Capacity) {
        m_Cursor->AllocatedSize = static_cast<int>(grown);
        return true;
    }
    // Everything already stored is kept, also what lies beyond a cursor that
    // was moved back to rewrite an earlier value.
    int* data = nullptr;
    bool zeroed = false;
    bool stale = false;
    bool borrowed = false;
    // Words a save lent for a first block go back to it once copied.
    const bool borrowedBefore = m_BorrowedData && m_File;
    int capacity = static_cast<int>(grown);
    if (m_BorrowedData) {
        data = OXNewChunkWords(grown);
        if (!data)
            return false;
        std::memcpy(data, m_Data, sizeof(int) * static_cast<size_t>(m_Capacity));
    } else if (!m_Data && grown != WriteStepWords) {
        // A first reservation is often larger than what gets written (a save
        // reserves the object's memory size): a block kept from an earlier
        // chunk is cleared only where the cursor passes, fresh zeroed pages
        // are only touched where words land.
        data = TakeLargeBlock(grown, &capacity);
        if (data)
            m_CleanWords = 0;
        else
            data = NewZeroedWords(grown);
        zeroed = true;
    } else if (!m_Data) {
        // A first block, of a chunk of a save's block in that save's words,
        // else one kept from an earlier chunk or fresh: it is not cleared,
        // only where the cursor passes without writing (see m_CleanWords).
        data = m_File ? OXTakeSaveChunkWords(m_File, this, WriteStepWords) : nullptr;
        borrowed = data != nullptr;
        if (!data)
            data = TakeStepBlock();
        stale = true;
    } else {
        data = OXResizeChunkWords(m_Data, grown);
    }
    if (!data)
        return false;
    if (stale) {
        m_CleanWords = 0;
        if (m_Cursor->Position > 0)
            std::memset(data, 0, sizeof(int) * static_cast<size_t>(m_Cursor->Position));
    } else if (!zeroed) {
        std::memset(data + m_Capacity, 0, sizeof(int) * static_cast<size_t>(grown - m_Capacity));
    }
    if (borrowedBefore)
        m_File->m_SaveWords.GiveBack(m_Data, m_Capacity, 0);
    m_Data = data;
    m_BorrowedData = borrowed;
    m_Capacity = capacity;
    m_Cursor->AllocatedSize = m_Capacity;
    return true;
}

void OXStateChunk::CheckSize(int byteCount)
{
    if (byteCount < 0)
        return;
    ReserveWords(WordsForBytes(byteCount));
}

void OXStateChunk::StartWrite()
{
    if (m_Data)
        ReleaseData();
    m_Data = nullptr;
    m_Capacity = 0;
    m_ChunkSize = 0;
    m_ChunkVersion = 7;
    if (!m_Cursor)
        m_Cursor = &(m_CursorStorage = ChunkCursor());
    if (m_Cursor)
        *m_Cursor = ChunkCursor();
    m_Reading = false;
}

void OXStateChunk::CloseChunk()
{
    UpdateDataSize();
    ClearStaleWordsTo(0);
    if (m_ChunkSize <= 0) {
        ReleaseData();
        m_Data = nullptr;
        m_Capacity = 0;
        m_ChunkSize = 0;
    } else if (m_BorrowedData) {
        // Only a first block a save lent has room beyond the data of lent
        // words. The chunk keeps its data alone, as a trimmed block of its
        // own would, and the rest goes back to the save while nothing was
        // taken after it.
        if (m_Capacity > m_ChunkSize + SpareWordsKept) {
            if (m_File)
                m_File->m_SaveWords.GiveBack(m_Data, m_Capacity, m_ChunkSize);
            m_Capacity = m_ChunkSize;
            m_CleanWords = NoStaleWords;
        }
    } else if (m_Capacity > m_ChunkSize + SpareWordsKept) {
        if (m_Capacity == WriteStepWords) {
            int* saveWords = m_File ? OXTakeSaveChunkWords(m_File, this, m_ChunkSize) : nullptr;
            if (int* data = saveWords ? saveWords : OXNewChunkWords(m_ChunkSize)) {
                std::memcpy(data, m_Data, sizeof(int) * static_cast<size_t>(m_ChunkSize));
                ReleaseData();
                m_Data = data;
                m_Capacity = m_ChunkSize;
                m_BorrowedData = saveWords != nullptr;
            }
        } else if (int* data = OXResizeChunkWords(m_Data, m_ChunkSize)) {
            m_Data = data;
            m_Capacity = m_ChunkSize;
        }
    }
    m_Cursor = nullptr;
    m_Reading = false;
    if (m_Ids || m_Chunks || m_Managers)
        for (IntListStruct* list : {m_Ids, m_Chunks, m_Managers})
            if (list)
                list->Compact();
}

void OXStateChunk::WriteWords(const void* words, int count)
{
    if (count <= 0 || !ReserveWords(count))
        return;
    std::memcpy(m_Data + m_Cursor->Position, words, sizeof(int) * static_cast<size_t>(count));
    m_Cursor->Position += count;
}

void OXStateChunk::WriteBytesPadded(int byteCount, const void* bytes)
{
    const int words = WordsForBytes(byteCount);
    if (words <= 0 || !ReserveWords(words))
        return;
    char* target = reinterpret_cast<char*>(m_Data + m_Cursor->Position);
    std::memcpy(target, bytes, static_cast<size_t>(byteCount));
    std::memset(target + byteCount, 0, static_cast<size_t>(words) * 4 - static_cast<size_t>(byteCount));
    m_Cursor->Position += words;
}

// ---------------------------------------------------------------------------
// Identifiers

void OXStateChunk::WriteIdentifier(uint32_t identifier)
{
    if (!m_Cursor)
        StartWrite();
    if (!ReserveWords(2))
        return;
    const int position = m_Cursor->Position;
    const int previous = m_Cursor->PreviousIdentifier;
    if (previous < position && previous >= 0 && previous + 1 < m_Capacity)
        m_Data[previous + 1] = position;
    m_Cursor->PreviousIdentifier = position;
    m_Data[position] = static_cast<int>(identifier);
    m_Data[position + 1] = 0;
    m_Cursor->Position += 2;
}

namespace {

// The identifier after the one at position: links lead only forward to an
// identifier that lies wholly inside the data; anything else ends the chain.
int NextIdentifier(const int* data, int size, int position)
{
    const int link = data[position + 1];
    if (link <= position || link < 0 || static_cast<int64_t>(link) + 2 > size)
        return -1;
    return link;
}

bool IsIdentifierPosition(int size, int position)
{
    return position >= 0 && static_cast<int64_t>(position) + 2 <= size;
}

} // namespace

namespace {

// The walks of the chain below take what NextIdentifier allows, with its
// tests folded: a link leads on only when it is above the position it is
// at and at most limit (the last position an identifier fits at, or one
// before where the walk stops).

// The first position from position (an identifier's) on whose identifier
// is the one sought; -1 when the walk ends without it.
[[gnu::always_inline]] inline int FindIdentifier(const int* data, int limit, int position, uint32_t identifier)
{
    for (;;) {
        if (static_cast<uint32_t>(data[position]) == identifier)
            return position;
        const int link = data[position + 1];
        if (link <= position || link > limit)
            return -1;
        position = link;
    }
}

// As FindIdentifier for first; the first place of second along the walk is
// noted in *second when *second is still -1.
[[gnu::always_inline]] inline int FindEitherIdentifier(const int* data, int limit, int position, uint32_t first,
                                                       uint32_t second, int* foundSecond)
{
    for (;;) {
        const uint32_t identifier = static_cast<uint32_t>(data[position]);
        if (identifier == first)
            return position;
        if (identifier == second && *foundSecond < 0)
            *foundSecond = position;
        const int link = data[position + 1];
        if (link <= position || link > limit)
            return -1;
        position = link;
    }
}

// The identifier after the one at previous, when previous can hold one and
// its link leads on within last (the last position an identifier fits at);
// -1 otherwise.
[[gnu::always_inline]] inline int WalkStart(const int* data, int last, int previous)
{
    if (previous >= 0 && previous <= last) {
        const int link = data[previous + 1];
        if (link > previous && link <= last)
            return link;
    }
    return -1;
}

// A seek in size words with a cursor: the walk from the identifier after the
// previous one to the end of the chain, then from the start up to there.
[[gnu::always_inline]] inline int SeekInChain(const int* data, int size, ChunkCursor* cursor, uint32_t identifier)
{
    const int last = size - 2;
    if (!data || last < 0)
        return 0;
    int found;
    if (cursor->PreviousIdentifier == 0) {
        // The first seek of nearly every load: the walk from the second
        // identifier on, then the first, without the general setup.
        const int link = data[1];
        found = link > 0 && link <= last ? FindIdentifier(data, last, link, identifier) : -1;
        if (found < 0 && static_cast<uint32_t>(data[0]) == identifier)
            found = 0;
    } else {
        const int start = WalkStart(data, last, cursor->PreviousIdentifier);
        found = start >= 0 ? FindIdentifier(data, last, start, identifier) : -1;
        if (found < 0)
            found = FindIdentifier(data, start >= 0 ? start - 1 : last, 0, identifier);
    }
    if (found < 0)
        return 0;
    cursor->PreviousIdentifier = found;
    cursor->Position = found + 2;
    return 1;
}

// The same for either of two identifiers: 1 or 2 for the one found.
[[gnu::always_inline]] inline int SeekEitherInChain(const int* data, int size, ChunkCursor* cursor, uint32_t first,
                                                    uint32_t second)
{
    const int last = size - 2;
    if (!data || last < 0)
        return 0;
    // The second counts only where the first is nowhere, so its first place
    // in the walk's order is the one kept.
    int foundSecond = -1;
    int found;
    if (cursor->PreviousIdentifier == 0) {
        // As in SeekInChain: the first identifier comes last in the walk.
        const int link = data[1];
        found = link > 0 && link <= last ? FindEitherIdentifier(data, last, link, first, second, &foundSecond) : -1;
        if (found < 0) {
            const uint32_t identifier = static_cast<uint32_t>(data[0]);
            if (identifier == first)
                found = 0;
            else if (identifier == second && foundSecond < 0)
                foundSecond = 0;
        }
    } else {
        const int start = WalkStart(data, last, cursor->PreviousIdentifier);
        found = start >= 0 ? FindEitherIdentifier(data, last, start, first, second, &foundSecond) : -1;
        if (found < 0)
            found = FindEitherIdentifier(data, start >= 0 ? start - 1 : last, 0, first, second, &foundSecond);
    }
    const int kind = found >= 0 ? 1 : 2;
    if (found < 0)
        found = foundSecond;
    if (found < 0)
        return 0;
    cursor->PreviousIdentifier = found;
    cursor->Position = found + 2;
    return kind;
}

} // namespace

inline int OXStateChunk::OpenForSeek()
{
    ClearStaleWordsTo(0);
    const int size = DataWords();
    if (!m_Data || size <= 0)
        return 0;
    if (!m_Cursor) {
        m_Cursor = &(m_CursorStorage = ChunkCursor());
        m_Cursor->AllocatedSize = size;
        m_Reading = true;
    }
    return size;
}

// Most seeks find a cursor and no stale words: they walk at once. The
// others clear and open first (OpenForSeek), in a call of their own, so
// that the walk saves no registers for it. How far the cursor went stays known
// when the seek moves it back, and a cursor is made only where there are
// words to seek in.
int OXStateChunk::SeekIdentifier(uint32_t identifier)
{
    if (m_CleanWords != NoStaleWords || !m_Cursor) [[unlikely]]
        return [](OXStateChunk* chunk, uint32_t sought) __attribute__((noinline)) {
            const int size = chunk->OpenForSeek();
            return size > 0 ? SeekInChain(chunk->m_Data, size, chunk->m_Cursor, sought) : 0;
        }(this, identifier);
    return SeekInChain(m_Data, DataWords(), m_Cursor, identifier);
}

int OXStateChunk::SeekEitherIdentifier(uint32_t first, uint32_t second)
{
    if (m_CleanWords != NoStaleWords || !m_Cursor) [[unlikely]]
        return [](OXStateChunk* chunk, uint32_t one, uint32_t other) __attribute__((noinline)) {
            const int size = chunk->OpenForSeek();
            return size > 0 ? SeekEitherInChain(chunk->m_Data, size, chunk->m_Cursor, one, other) : 0;
        }(this, first, second);
    return SeekEitherInChain(m_Data, DataWords(), m_Cursor, first, second);
}

int OXStateChunk::SeekIdentifierAndReturnSize(uint32_t identifier)
{
    ClearStaleWordsTo(0);
    const int size = DataWords();
    if (!m_Data || size <= 0 || !IsIdentifierPosition(size, 0))
        return -1;
    for (int position = 0; position >= 0; position = NextIdentifier(m_Data, size, position)) {
        if (static_cast<uint32_t>(m_Data[position]) != identifier)
            continue;
        if (!m_Cursor) {
            m_Cursor = &(m_CursorStorage = ChunkCursor());
            if (!m_Cursor)
                return -1;
            m_Cursor->AllocatedSize = size;
            m_Reading = true;
        }
        m_Cursor->PreviousIdentifier = position;
        m_Cursor->Position = position + 2;
        const int next = NextIdentifier(m_Data, size, position);
        const int end = next >= 0 ? next : size;
        return (end - position) * 4 - 8;
    }
    return -1;
}

uint32_t OXStateChunk::ReadIdentifier()
{
    if (!HasWords(2))
        return 0;
    const int position = m_Cursor->Position;
    m_Cursor->PreviousIdentifier = position;
    m_Cursor->Position += 2;
    return static_cast<uint32_t>(m_Data[position]);
}

// ---------------------------------------------------------------------------
// Primitives

int OXStateChunk::ReadPastEnd() const
{
    ReportReadError();
    return 0;
}

void OXStateChunk::WriteWord(uint16_t value)
{
    WriteInt(static_cast<int>(value));
}

uint16_t OXStateChunk::ReadWord()
{
    if (!HasWords(1) || ReadBeyondEnd())
        return 0;
    return static_cast<uint16_t>(m_Data[m_Cursor->Position++] & 0xFFFF);
}

void OXStateChunk::WriteByte(int8_t value)
{
    WriteInt(static_cast<int>(value));
}

int8_t OXStateChunk::ReadByte()
{
    if (ReadBeyondEnd())
        return 0;
    return static_cast<int8_t>(m_Data[m_Cursor->Position++] & 0xFF);
}

void OXStateChunk::WriteFloat(float value)
{
    int word;
    std::memcpy(&word, &value, sizeof word);
    WriteOneWord(word);
}

float OXStateChunk::ReadFloat()
{
    if (ReadBeyondEnd()) {
        ReportReadError();
        return 0.0f;
    }
    float value;
    std::memcpy(&value, m_Data + m_Cursor->Position++, sizeof value);
    return value;
}

void OXStateChunk::WriteGuid(OXGUID guid)
{
    const uint32_t words[2] = {guid.d1, guid.d2};
    WriteWords(words, 2);
}

OXGUID OXStateChunk::ReadGuid()
{
    if (!HasWords(2))
        return OXGUID();
    const int position = m_Cursor->Position;
    m_Cursor->Position += 2;
    return OXGUID(static_cast<uint32_t>(m_Data[position]), static_cast<uint32_t>(m_Data[position + 1]));
}

void OXStateChunk::WriteVector(const NuVector& vector)
{
    const float words[3] = {vector.x, vector.y, vector.z};
    WriteWords(words, 3);
}

void OXStateChunk::WriteVector(const NuVector* vector)
{
    if (vector)
        WriteVector(*vector);
}

void OXStateChunk::ReadVector(NuVector& vector)
{
    if (!HasWords(3) || ReadBeyondEnd()) {
        ReportReadError();
        return;
    }
    float words[3];
    std::memcpy(words, m_Data + m_Cursor->Position, sizeof words);
    m_Cursor->Position += 3;
    vector.x = words[0];
    vector.y = words[1];
    vector.z = words[2];
}

void OXStateChunk::ReadVector(NuVector* vector)
{
    if (vector)
        ReadVector(*vector);
}

void OXStateChunk::WriteMatrix(const NuMatrix& matrix)
{
    float words[16];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            words[row * 4 + column] = matrix.Data[row][column];
    WriteWords(words, 16);
}

void OXStateChunk::ReadMatrix(NuMatrix& matrix)
{
    if (!HasWords(16) || ReadBeyondEnd()) {
        ReportReadError();
        return;
    }
    float words[16];
    std::memcpy(words, m_Data + m_Cursor->Position, sizeof words);
    m_Cursor->Position += 16;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            matrix.Data[row][column] = words[row * 4 + column];
}

void OXStateChunk::WriteString(const char* text)
{
    if (!text) {
        WriteInt(0);
        return;
    }
    const size_t length = std::strlen(text);
    if (length >= 0x7FFFFFF0u) {
        WriteInt(0);
        return;
    }
    const int byteCount = static_cast<int>(length) + 1;
    if (!ReserveWords(1 + WordsForBytes(byteCount)))
        return;
    WriteInt(byteCount);
    WriteBytesPadded(byteCount, text);
}

int OXStateChunk::ReadString(XString& text)
{
    text = "";
    if (ReadBeyondEnd())
        return 0;
    const int byteCount = m_Data[m_Cursor->Position++];
    if (byteCount <= 0 || !HasWords(WordsForBytes(byteCount)))
        return 0;
    const char* bytes = reinterpret_cast<const char*>(m_Data + m_Cursor->Position);
    // A stored text without its terminator ends at the stored size.
    const size_t length = strnlen(bytes, static_cast<size_t>(byteCount));
    if (length > 0)
        text.Create(bytes, static_cast<int>(length));
    m_Cursor->Position += WordsForBytes(byteCount);
    return text.Length();
}

int OXStateChunk::ReadString(char** text)
{
    return ReadBuffer(reinterpret_cast<void**>(text));
}

void OXStateChunk::WriteBuffer(int size, const void* buffer)
{
    if (!buffer || size <= 0) {
        WriteInt(0);
        return;
    }
    if (!ReserveWords(1 + WordsForBytes(size)))
        return;
    WriteInt(size);
    WriteBytesPadded(size, buffer);
}

int OXStateChunk::ReadBuffer(void** buffer)
{
    if (buffer)
        *buffer = nullptr;
    if (ReadBeyondEnd()) {
        ReportReadError();
        return 0;
    }
    const int byteCount = m_Data[m_Cursor->Position++];
    if (byteCount <= 0 || !HasWords(WordsForBytes(byteCount)))
        return 0;
    // One byte more than stored, always 0, so a text handed out is terminated.
    char* copy = static_cast<char*>(mynewarray(static_cast<size_t>(byteCount) + 1));
    if (!copy) {
        m_Cursor->Position += WordsForBytes(byteCount);
        return 0;
    }
    std::memcpy(copy, m_Data + m_Cursor->Position, static_cast<size_t>(byteCount));
    copy[byteCount] = 0;
    m_Cursor->Position += WordsForBytes(byteCount);
    if (buffer)
        *buffer = copy;
    else
        mydeletearray(copy);
    return byteCount;
}

int OXStateChunk::ReadBufferInPlace(const void** bytes)
{
    *bytes = nullptr;
    if (ReadBeyondEnd()) {
        ReportReadError();
        return 0;
    }
    const int byteCount = m_Data[m_Cursor->Position++];
    if (byteCount <= 0 || !HasWords(WordsForBytes(byteCount)))
        return 0;
    *bytes = m_Data + m_Cursor->Position;
    m_Cursor->Position += WordsForBytes(byteCount);
    return byteCount;
}

int OXStateChunk::ReadAndFillBuffer_LEndian(void* buffer, int capacity)
{
    if (ReadBeyondEnd()) {
        ReportReadError();
        return 0;
    }
    const int sizePosition = m_Cursor->Position;
    const int byteCount = m_Data[sizePosition];
    if (byteCount < 0) {
        ReportReadError();
        return 0;
    }
    m_Cursor->Position++;
    const int words = WordsForBytes(byteCount);
    if (!HasWords(words)) {
        ReportReadError();
        m_Cursor->Position = DataWords();
        return 0;
    }
    int copied = 0;
    if (buffer && byteCount <= capacity) {
        std::memcpy(buffer, m_Data + m_Cursor->Position, static_cast<size_t>(byteCount));
        copied = byteCount;
    }
    m_Cursor->Position += words;
    return copied;
}

void OXStateChunk::WriteBufferNoSize(int size, const void* buffer)
{
    if (!buffer || size <= 0)
        return;
    WriteBytesPadded(size, buffer);
}

int OXStateChunk::ReadAndFillBuffer_LEndian(int size, void* buffer)
{
    if (ReadBeyondEnd() || size < 0) {
        ReportReadError();
        return 0;
    }
    const int words = WordsForBytes(size);
    if (!HasWords(words)) {
        ReportReadError();
        m_Cursor->Position = DataWords();
        return 0;
    }
    if (buffer && size > 0)
        std::memcpy(buffer, m_Data + m_Cursor->Position, static_cast<size_t>(size));
    m_Cursor->Position += words;
    return buffer ? size : 0;
}

void OXStateChunk::WriteArray_LEndian(int count, int elementSize, const void* source)
{
    const int64_t byteCount = static_cast<int64_t>(count) * elementSize;
    if (!source || count <= 0 || elementSize <= 0 || byteCount >= 0x80000000LL) {
        const int zeros[2] = {0, 0};
        WriteWords(zeros, 2);
        return;
    }
    const int bytes = static_cast<int>(byteCount);
    if (!ReserveWords(2 + WordsForBytes(bytes)))
        return;
    const int header[2] = {bytes, count};
    WriteWords(header, 2);
    WriteBytesPadded(bytes, source);
}

int OXStateChunk::ReadArray_LEndian(void** array)
{
    if (array)
        *array = nullptr;
    if (ReadBeyondEnd()) {
        ReportReadError("Chunk Read Error");
        return 0;
    }
    const int byteCount = m_Data[m_Cursor->Position++];
    const int count = HasWords(1) ? m_Data[m_Cursor->Position++] : 0;
    if (byteCount <= 0 || count <= 0)
        return 0;
    const int words = WordsForBytes(byteCount);
    if (!HasWords(words))
        return 0;
    // The element count must describe the stored bytes: whole elements of at
    // least one byte each.
    if (count > byteCount || byteCount % count != 0) {
        m_Cursor->Position += words;
        return 0;
    }
    void* copy = mynewarray(static_cast<size_t>(byteCount));
    if (copy)
        std::memcpy(copy, m_Data + m_Cursor->Position, static_cast<size_t>(byteCount));
    m_Cursor->Position += words;
    if (!copy)
        return 0;
    if (!array) {
        mydeletearray(copy);
        return 0;
    }
    *array = copy;
    return count;
}

// ---------------------------------------------------------------------------
// Manager values

void OXStateChunk::WriteManagerInt(OXGUID manager, int value)
{
    if (!ReserveWords(3))
        return;
    if (!m_Managers)
        EnsureList(&OXStateChunk::m_Managers);
    if (m_Managers)
        m_Managers->AddEntry(m_Cursor->Position);
    const int words[3] = {static_cast<int>(manager.d1), static_cast<int>(manager.d2), value};
    WriteWords(words, 3);
}

int OXStateChunk::ReadManagerInt(OXGUID* manager)
{
    if (!HasWords(3) || ReadBeyondEnd())
        return 0;
    const int* words = m_Data + m_Cursor->Position;
    m_Cursor->Position += 3;
    if (manager)
        *manager = OXGUID(static_cast<uint32_t>(words[0]), static_cast<uint32_t>(words[1]));
    return words[2];
}

void OXStateChunk::StartManagerSequence(OXGUID manager, int count)
{
    if (!ReserveWords(3 + (count > 0 ? count : 0)))
        return;
    if (!m_Managers)
        EnsureList(&OXStateChunk::m_Managers);
    if (m_Managers)
        m_Managers->AddEntries(-1, m_Cursor->Position);
    const int words[3] = {count, static_cast<int>(manager.d1), static_cast<int>(manager.d2)};
    WriteWords(words, 3);
}

void OXStateChunk::WriteManagerSequence(int value)
{
    WriteInt(value);
}

int OXStateChunk::StartManagerReadSequence(OXGUID* manager)
{
    if (!HasWords(3) || ReadBeyondEnd())
        return 0;
    const int* words = m_Data + m_Cursor->Position;
    m_Cursor->Position += 3;
    if (manager)
        *manager = OXGUID(static_cast<uint32_t>(words[1]), static_cast<uint32_t>(words[2]));
    return words[0];
}

int OXStateChunk::StartReadSequence()
{
    if (ReadBeyondEnd())
        return 0;
    return m_Data[m_Cursor->Position++];
}

// ---------------------------------------------------------------------------
// Whole chunks

void OXStateChunk::SetListsFrom(const OXStateChunk& other)
{
    for (const ListMember list : {&OXStateChunk::m_Ids, &OXStateChunk::m_Chunks, &OXStateChunk::m_Managers}) {
        DropList(list);
        if (other.*list && !EnsureList(list)->CopyFrom(*(other.*list)))
            DropList(list);
    }
}

void OXStateChunk::Clone(const OXStateChunk* other)
{
    if (!other || other == this)
        return;
    Clear();
    m_ChunkClassID = other->m_ChunkClassID;
    m_DataVersion = other->m_DataVersion;
    m_ChunkVersion = other->m_ChunkVersion;
    m_ChunkSize = other->m_ChunkSize;
    m_File = other->m_File;
    // An open chunk may hold more than its data size says: everything up to
    // its cursor is copied too.
    int words = other->m_ChunkSize;
    if (other->m_Cursor && other->m_Cursor->Position > words)
        words = other->m_Cursor->Position;
    if (words > other->m_Capacity)
        words = other->m_Capacity;
    if (words > 0 && other->m_Data) {
        m_Data = NewWords(words);
        if (m_Data) {
            std::memcpy(m_Data, other->m_Data, sizeof(int) * static_cast<size_t>(words));
            m_Capacity = words;
        }
    }
    if (m_Capacity < m_ChunkSize && other->m_Capacity >= other->m_ChunkSize)
        m_ChunkSize = m_Capacity;
    if (other->m_Cursor) {
        m_Cursor = &(m_CursorStorage = *other->m_Cursor);
        if (m_Cursor) {
            m_Cursor->AllocatedSize = m_Capacity;
            if (m_Cursor->Position > m_Capacity)
                m_Cursor->Position = m_Capacity;
            m_Reading = other->m_Reading;
        }
    }
    SetListsFrom(*other);
}

void OXStateChunk::AddChunk(OXStateChunk* other)
{
    if (!m_Cursor || !other || other == this || !other->m_Data)
        return;
    const int appended = other->DataWords();
    if (appended <= 0 || !ReserveWords(appended))
        return;
    const int base = m_Cursor->Position;
    std::memcpy(m_Data + base, other->m_Data, sizeof(int) * static_cast<size_t>(appended));

    const int previous = m_Cursor->PreviousIdentifier;
    if (previous != base && previous >= 0 && previous < base && previous + 1 < m_Capacity)
        m_Data[previous + 1] = base;

    // Rebase the appended chain; a link that does not lead forward inside the
    // appended data ends it.
    int last = base;
    if (appended >= 2) {
        int position = 0;
        for (;;) {
            int& link = m_Data[base + position + 1];
            if (link == 0)
                break;
            if (link <= position || static_cast<int64_t>(link) + 2 > appended) {
                link = 0;
                break;
            }
            position = link;
            link += base;
        }
        last = base + position;
    }
    m_Cursor->PreviousIdentifier = last;

    for (const ListMember list : {&OXStateChunk::m_Ids, &OXStateChunk::m_Chunks, &OXStateChunk::m_Managers})
        if (const IntListStruct* source = other->*list)
            EnsureList(list)->AppendShifted(*source, base);
    m_Cursor->Position += appended;
    m_DataVersion = other->m_DataVersion;
    m_ChunkVersion = other->m_ChunkVersion;
    m_File = other->m_File;
}

void OXStateChunk::ContinueAfterData()
{
    // A closed chunk: continue after its data and its last identifier.
    const int size = DataWords();
    m_Cursor->Position = size;
    m_Cursor->AllocatedSize = m_Capacity;
    int last = 0;
    if (IsIdentifierPosition(size, 0))
        for (int position = 0; position >= 0; position = NextIdentifier(m_Data, size, position))
            last = position;
    m_Cursor->PreviousIdentifier = last;
}

bool OXStateChunk::BecomeDerivedChunk(OX_CLASSID classId)
{
    if (!m_Data)
        return false;
    ClearStaleWordsTo(0);
    m_ChunkClassID = classId;
    if (m_Cursor) {
        if (m_Cursor->AllocatedSize > m_Capacity)
            m_Cursor->AllocatedSize = m_Capacity;
        if (m_Cursor->Position > m_Capacity)
            m_Cursor->Position = m_Capacity;
    } else {
        m_Cursor = &(m_CursorStorage = ChunkCursor());
        ContinueAfterData();
    }
    m_Reading = false;
    return true;
}

void OXStateChunk::AddChunkAndDelete(OXStateChunk* other)
{
    if (!other || other == this)
        return;
    // The caller hands the chunk over in every case; one that brings no data
    // is freed all the same.
    if (!m_Cursor || !other->m_Data) {
        DeleteOXStateChunk(other);
        return;
    }
    m_Dynamic = other->m_Dynamic;
    const bool empty = m_Cursor->Position == 0 && m_Cursor->AllocatedSize == 0 &&
                       m_Cursor->PreviousIdentifier == 0 && !m_Ids && !m_Chunks && !m_Managers;
    if (!empty) {
        AddChunk(other);
        DeleteOXStateChunk(other);
        return;
    }
    ReleaseData();
    other->ClearStaleWordsTo(0);
    m_Data = other->m_Data;
    m_BorrowedData = other->m_BorrowedData;
    m_Capacity = other->m_Capacity;
    m_ChunkSize = other->m_ChunkSize;
    m_CleanWords = other->m_CleanWords;
    other->m_Data = nullptr;
    other->m_BorrowedData = false;
    other->m_Capacity = 0;
    other->m_ChunkSize = 0;
    other->m_CleanWords = NoStaleWords;
    if (other->m_Cursor) {
        *m_Cursor = *other->m_Cursor;
        if (m_Cursor->AllocatedSize > m_Capacity)
            m_Cursor->AllocatedSize = m_Capacity;
        if (m_Cursor->Position > m_Capacity)
            m_Cursor->Position = m_Capacity;
    } else {
        ContinueAfterData();
    }
    m_Reading = false;
    for (const ListMember list : {&OXStateChunk::m_Ids, &OXStateChunk::m_Chunks, &OXStateChunk::m_Managers}) {
        DropList(list);
        if (other->*list) {
            EnsureList(list)->TakeFrom(*(other->*list));
            other->DropList(list);
        }
    }
    m_File = other->m_File;
    m_DataVersion = other->m_DataVersion;
    m_ChunkVersion = other->m_ChunkVersion;
    DeleteOXStateChunk(other);
}
