#pragma once
// The faces section of a saved mesh taken apart into the mesh's arrays.
#include <cstdint>

struct OXMeshFace;

// Stored faces (two words each: corners 0 and 1, corner 2 and the stored
// material entry), stride words apart, into the mesh's corners and the
// material indices of its face records. A stored material below entryCount
// is mapped through entries (which name groups, never below 0); entryCount
// is -1 when the file had no table. Corners past the vertices name vertex 0
// and materials past the groups group 0, so that nothing reads outside the
// arrays; true when any had to.
bool ReadStoredFaces(const uint32_t* words, int stride, int faceCount, int vertexCount, const int32_t* entries,
                     int entryCount, int groupCount, uint16_t* indices, OXMeshFace* faces);
