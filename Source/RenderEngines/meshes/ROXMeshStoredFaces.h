#pragma once
// The faces section of a saved mesh taken apart into the mesh's arrays.
#include <cstdint>

struct OXMeshFace;

// How a stored material entry becomes a group index. A table that maps each
// entry to itself (one group a material, as a save writes it) maps as no
// table does; then Maps is false and a material is taken as stored.
struct StoredMaterialMap
{
    // entryCount is -1 when the file had no table.
    StoredMaterialMap(const int32_t* entries, int entryCount, int groupCount);

    // The group of a stored entry: an entry below the table's size mapped
    // through it; a group past the groups sets outside and reads as group 0.
    [[gnu::always_inline]] uint16_t Group(uint32_t stored, bool& outside) const
    {
        if (stored < Mapped)
            stored = static_cast<uint32_t>(Entries[stored]);
        if (stored >= Groups) {
            outside = true;
            stored = 0;
        }
        return static_cast<uint16_t>(stored);
    }

    const int32_t* Entries;
    uint32_t Mapped;
    uint32_t Groups;
    bool Maps = false;
};

// Stored faces (two words each: corners 0 and 1, corner 2 and the stored
// material entry), stride words apart, into the mesh's corners and the
// material indices of its face records. A stored material below entryCount
// is mapped through entries (which name groups, never below 0); entryCount
// is -1 when the file had no table. Corners past the vertices name vertex 0
// and materials past the groups group 0, so that nothing reads outside the
// arrays; true when any had to.
bool ReadStoredFaces(const uint32_t* words, int stride, int faceCount, int vertexCount, const int32_t* entries,
                     int entryCount, int groupCount, uint16_t* indices, OXMeshFace* faces);
