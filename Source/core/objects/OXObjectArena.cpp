#include "OXObjectArena.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "OXContext.h"
#include "OXObject.h"
#include "OXObjectManager.h"
#include "OXUtilities.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool OwnBlockEach = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool OwnBlockEach = true;
#else
constexpr bool OwnBlockEach = false;
#endif
#else
constexpr bool OwnBlockEach = false;
#endif

// An object lies right after its header, which holds its arena and how far
// the header lies into the block (past the padding that puts an object on
// a line), and keeps the object at the alignment the heap gives; a name's
// block starts with its arena alone.
struct alignas(16) ObjectHeader
{
    OXObjectArena* Arena;
    size_t Lead;
};
constexpr size_t ObjectHeaderSize = sizeof(ObjectHeader);
constexpr size_t NameHeaderSize = sizeof(OXObjectArena*);
constexpr size_t ObjectAlignment = alignof(ObjectHeader);
static_assert(ObjectHeaderSize == ObjectAlignment);
constexpr size_t LineSize = 64;
// The most an object on a line lies past the first place its block allows.
constexpr size_t LinePadding = LineSize - ObjectAlignment;

// Blocks stay below the size glibc maps on its own, so that a load reuses
// the heap a load before it gave back instead of faulting in fresh pages.
constexpr size_t SmallestBlock = 4 * 1024;
constexpr size_t LargestBlock = 120 * 1024;

std::atomic<int> LiveArenas{0};

thread_local OXObjectArena* currentArena __attribute__((tls_model("initial-exec"))) = nullptr;

} // namespace

class OXObjectArena
{
public:
    explicit OXObjectArena(size_t expectedBytes)
        : m_BlockBytes(std::clamp(expectedBytes / 4, SmallestBlock, LargestBlock))
    {
        LiveArenas.fetch_add(1, std::memory_order_relaxed);
    }
    ~OXObjectArena()
    {
        while (m_Blocks) {
            Block* next = m_Blocks->Next;
            std::free(m_Blocks);
            m_Blocks = next;
        }
        if (m_Names)
            OXDeletePointer(m_Names);
        LiveArenas.fetch_sub(1, std::memory_order_relaxed);
    }
    OXObjectArena(const OXObjectArena&) = delete;
    OXObjectArena& operator=(const OXObjectArena&) = delete;

    // Room for size bytes at that alignment; null when it cannot be had.
    // Only the thread that opened the arena places, and only while it is open.
    void* Place(size_t size, size_t alignment)
    {
        if (!m_Open)
            return nullptr;
        void* room = OwnBlockEach ? ::operator new(size, std::nothrow) : Bump(size, alignment, 0);
        if (room)
            ++m_Placed;
        return room;
    }
    // Room for an object's header and size bytes of object, in which the
    // first place at or after the header's end whose byte lineOffset on
    // starts a line has the size bytes after it. A bump puts that place
    // right after the header; a block of its own has room for the padding.
    void* PlaceOnLine(size_t size, size_t lineOffset)
    {
        if (!m_Open)
            return nullptr;
        void* room = OwnBlockEach ? ::operator new(ObjectHeaderSize + size + LinePadding, std::nothrow)
                                  : Bump(ObjectHeaderSize + size, LineSize, ObjectHeaderSize + lineOffset);
        if (room)
            ++m_Placed;
        return room;
    }

    // An object placed goes back. Where each object has its own heap block,
    // the heap may hand that block out again to an object the arena does not
    // hold: the object is no longer the one placed last. Elsewhere no block
    // of an open arena is handed out twice.
    void GiveObject(void* room, const void* object) noexcept
    {
        if (OwnBlockEach && this == currentArena && object == m_LastObject)
            m_LastObject = nullptr;
        Give(room);
    }

    // What was placed goes back; the last hold frees the arena.
    void Give(void* room) noexcept
    {
        if (OwnBlockEach)
            ::operator delete(room);
        Release();
    }

    // Told of every object placed, so that a name is lent only to the object
    // just placed, never to one the arena does not hold.
    void NotePlacedObject(const void* object) { m_LastObject = object; }

    bool AdoptNames(char* bytes, size_t size)
    {
        if (!m_Open || m_Names || !bytes)
            return false;
        m_Names = bytes;
        m_NamesEnd = bytes + size;
        // The file's hold, given back by Release.
        ++m_Placed;
        return true;
    }

    // A name of the adopted block, to the object placed last.
    bool Lends(const char* name, const void* owner) const
    {
        return m_Open && owner == m_LastObject && name >= m_Names && name < m_NamesEnd;
    }

    void Release() noexcept
    {
        if (m_Live.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // From here the count of holds is exact: what was placed and not yet
    // given back.
    void Close() noexcept
    {
        m_Open = false;
        if (m_Live.fetch_sub(OpenBias - m_Placed, std::memory_order_acq_rel) == OpenBias - m_Placed)
            delete this;
    }

private:
    struct Block
    {
        Block* Next;
        size_t Size;
    };
    static constexpr size_t BlockHeaderSize = (sizeof(Block) + ObjectAlignment - 1) / ObjectAlignment * ObjectAlignment;

    // The first place from the cursor on whose byte lead on is at the
    // alignment.
    static uintptr_t Aligned(const char* cursor, size_t alignment, size_t lead)
    {
        return ((reinterpret_cast<uintptr_t>(cursor) + lead + alignment - 1) & ~(alignment - 1)) - lead;
    }

    void* Bump(size_t size, size_t alignment, size_t lead)
    {
        const uintptr_t at = Aligned(m_Cursor, alignment, lead);
        if (!m_Cursor || at + size > reinterpret_cast<uintptr_t>(m_End))
            return BumpInNewBlock(size, alignment, lead);
        m_Cursor = reinterpret_cast<char*>(at + size);
        return reinterpret_cast<void*>(at);
    }

    // Out of line, so that a placement in the current block saves no
    // registers for the heap call.
    [[gnu::noinline]] void* BumpInNewBlock(size_t size, size_t alignment, size_t lead)
    {
        const size_t bytes = std::max(m_BlockBytes, BlockHeaderSize + size + alignment);
        auto* block = static_cast<Block*>(std::malloc(bytes));
        if (!block)
            return nullptr;
        block->Next = m_Blocks;
        block->Size = bytes;
        m_Blocks = block;
        m_Cursor = reinterpret_cast<char*>(block) + BlockHeaderSize;
        m_End = reinterpret_cast<char*>(block) + bytes;
        const uintptr_t at = Aligned(m_Cursor, alignment, lead);
        m_Cursor = reinterpret_cast<char*>(at + size);
        return reinterpret_cast<void*>(at);
    }

    // While the arena is open its thread counts placements without an atomic
    // step, and the holds start from a bias no count of releases reaches;
    // closing takes the bias back less what was placed.
    static constexpr int64_t OpenBias = int64_t{1} << 62;
    std::atomic<int64_t> m_Live{OpenBias};
    int64_t m_Placed = 0;
    bool m_Open = true;
    Block* m_Blocks = nullptr;
    char* m_Cursor = nullptr;
    char* m_End = nullptr;
    size_t m_BlockBytes;
    // The adopted table names and the last object placed.
    char* m_Names = nullptr;
    const char* m_NamesEnd = nullptr;
    const void* m_LastObject = nullptr;
};

OXObjectArena* OXOpenObjectArena(size_t expectedBytes) { return new (std::nothrow) OXObjectArena(expectedBytes); }

void OXCloseObjectArena(OXObjectArena* arena)
{
    if (arena)
        arena->Close();
}

OXObjectArenaScope::OXObjectArenaScope(OXObjectArena* arena) : m_Outer(currentArena) { currentArena = arena; }

OXObjectArenaScope::~OXObjectArenaScope() { currentArena = m_Outer; }

namespace {

[[gnu::always_inline]] inline void* AllocateObject(size_t size, bool mayThrow)
{
    OXObjectArena* arena = currentArena;
    void* block = arena ? arena->Place(ObjectHeaderSize + size, ObjectAlignment) : nullptr;
    if (!block) {
        arena = nullptr;
        block = ::operator new(ObjectHeaderSize + size, std::nothrow);
        if (!block) {
            if (mayThrow)
                throw std::bad_alloc();
            return nullptr;
        }
    }
    auto* header = static_cast<ObjectHeader*>(block);
    header->Arena = arena;
    header->Lead = 0;
    void* object = static_cast<char*>(block) + ObjectHeaderSize;
    if (arena)
        arena->NotePlacedObject(object);
    return object;
}

[[gnu::always_inline]] inline void FreeObject(void* object) noexcept
{
    if (!object)
        return;
    auto* header = reinterpret_cast<ObjectHeader*>(static_cast<char*>(object) - ObjectHeaderSize);
    void* block = reinterpret_cast<char*>(header) - header->Lead;
    if (header->Arena)
        header->Arena->GiveObject(block, object);
    else
        ::operator delete(block);
}

} // namespace

void* OXAllocateObject(size_t size, bool mayThrow) { return AllocateObject(size, mayThrow); }

void* OXAllocateObjectOnLine(size_t size, size_t lineOffset, bool mayThrow)
{
    if (lineOffset >= LineSize || lineOffset % ObjectAlignment != 0)
        lineOffset = 0;
    // Past this the block's size overflows: no heap has room for it.
    if (size > SIZE_MAX - ObjectHeaderSize - LinePadding) {
        if (mayThrow)
            throw std::bad_alloc();
        return nullptr;
    }
    OXObjectArena* arena = currentArena;
    void* block = arena ? arena->PlaceOnLine(size, lineOffset) : nullptr;
    if (!block) {
        arena = nullptr;
        block = ::operator new(ObjectHeaderSize + size + LinePadding, std::nothrow);
        if (!block) {
            if (mayThrow)
                throw std::bad_alloc();
            return nullptr;
        }
    }
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) + ObjectHeaderSize;
    const uintptr_t at = ((first + lineOffset + LineSize - 1) & ~(LineSize - 1)) - lineOffset;
    auto* header = reinterpret_cast<ObjectHeader*>(at - ObjectHeaderSize);
    header->Arena = arena;
    header->Lead = at - first;
    void* object = reinterpret_cast<void*>(at);
    if (arena)
        arena->NotePlacedObject(object);
    return object;
}

void OXFreeObject(void* object) noexcept { FreeObject(object); }

// Here rather than beside the object, so that a creation makes one call.
void* OXObject::operator new(size_t size) { return AllocateObject(size, true); }

void* OXObject::operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateObject(size, false); }

void OXObject::operator delete(void* object) noexcept { FreeObject(object); }

void OXObject::operator delete(void* object, const std::nothrow_t&) noexcept { FreeObject(object); }

char* OXArenaCopyName(const char* text)
{
    OXObjectArena* arena = currentArena;
    if (!arena || !text)
        return nullptr;
    const size_t length = std::strlen(text) + 1;
    void* block = arena->Place(NameHeaderSize + length, alignof(OXObjectArena*));
    if (!block)
        return nullptr;
    std::memcpy(block, &arena, sizeof arena);
    char* name = static_cast<char*>(block) + NameHeaderSize;
    std::memcpy(name, text, length);
    return name;
}

// Here rather than beside the object, so that the arena's test is inline.
void OXObject::NameLoadedObject(const char* name)
{
    OXObjectArena* arena = currentArena;
    if (!arena || !name || !arena->Lends(name, this) || m_Name || (m_ObjectFlags & OX_OBJECT_NAMESHARED)) {
        NameMadeObject(name);
        return;
    }
    // NameMadeObject's steps, the name borrowed instead of copied.
    if (m_Context && m_Context->m_ObjectManager)
        m_Context->m_ObjectManager->NoteNameChange(this, name, 0);
    m_Name = const_cast<char*>(name);
    m_NameInArena = NameLent;
}

void OXFreeArenaName(char* name) noexcept
{
    if (!name)
        return;
    char* block = name - NameHeaderSize;
    OXObjectArena* arena;
    std::memcpy(&arena, block, sizeof arena);
    arena->Give(block);
}

int OXLiveObjectArenaCount() { return LiveArenas.load(std::memory_order_relaxed); }

bool OXArenaAdoptNames(OXObjectArena* arena, char* bytes, size_t size)
{
    return arena && arena->AdoptNames(bytes, size);
}

void OXReleaseArenaNames(OXObjectArena* arena) noexcept
{
    if (arena)
        arena->Release();
}
