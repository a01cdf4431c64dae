#pragma once
// The objects a load makes, and their names, bump-allocated in the blocks of
// one arena instead of one heap block each. Every object and name placed in
// an arena holds it; the load that opened it holds it until it closes it, and
// the last of them to go frees its blocks. Whether an object dies with its
// context or alone, its delete gives its room back to the arena it came from.
// The sanitizer build gives every object and name its own heap block (freed
// when it goes), so that a use after free or a leak is still caught.
#include <cstddef>
#include <cstdint>

class OXObjectArena;

// An arena open for about expectedBytes of objects and names.
OXObjectArena* OXOpenObjectArena(size_t expectedBytes);
// The load lets go of the arena it opened; nothing more is placed in it.
void OXCloseObjectArena(OXObjectArena* arena);

// While a scope is open on a thread, the objects and names made there come
// from its arena (a null arena: from the heap). Scopes nest.
class OXObjectArenaScope
{
public:
    explicit OXObjectArenaScope(OXObjectArena* arena);
    ~OXObjectArenaScope();
    OXObjectArenaScope(const OXObjectArenaScope&) = delete;
    OXObjectArenaScope& operator=(const OXObjectArenaScope&) = delete;

private:
    OXObjectArena* m_Outer;
};

// Used by the object classes only. Every object follows a header naming
// the arena it came from, or null for the heap.
void* OXAllocateObject(size_t size, bool mayThrow);
// The same, the object placed so that its byte lineOffset on (a multiple
// of 16 below 64; 0 otherwise) starts a cache line: for a class whose reads
// take fields that would otherwise straddle two. An object's delete frees
// it wherever it was placed.
void* OXAllocateObjectOnLine(size_t size, size_t lineOffset, bool mayThrow);
void OXFreeObject(void* block) noexcept;
// A copy of the text in the open scope's arena; null without an open scope
// (the caller then copies to the heap) or when the copy cannot be made.
char* OXArenaCopyName(const char* text);
void OXFreeArenaName(char* name) noexcept;

// A load's block of table names, freed with the arena from now on (by
// OXDeletePointer) instead of by the file; the file holds the arena until
// it lets go with OXReleaseArenaNames. False, and nothing taken, when the
// arena is closed or has a block already. An object the open scope's arena
// placed last may then borrow one of those names instead of a copy
// (OXObject::NameLoadedObject): the object holds the arena, so the block
// outlives the name.
bool OXArenaAdoptNames(OXObjectArena* arena, char* bytes, size_t size);
void OXReleaseArenaNames(OXObjectArena* arena) noexcept;
// How many arenas are alive, for tests.
int OXLiveObjectArenaCount();
