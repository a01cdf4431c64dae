#pragma once
// What the toolbox's mesh blocks share: a mesh's strided vertex arrays, and
// the positions (or other float records) a block keeps in a local. A local
// a composition brings back may hold a record of any size and the mesh may
// have changed since it was written, so a block works only on the vertices
// that both the local and the mesh hold.
#include <cstdint>
#include <vector>

#include "NuVector.h"

class OXBehavior;
class OXMesh;

namespace toolbox {

// A strided array of the mesh (positions, normals, coordinates).
template <class Element>
struct Strided
{
    unsigned char* Data = nullptr;
    uint32_t Stride = 0;
    int Count = 0;

    explicit operator bool() const { return Data && Count > 0; }
    Element& operator[](int index) const
    {
        return *reinterpret_cast<Element*>(Data + static_cast<size_t>(index) * Stride);
    }
};

struct UV
{
    float U;
    float V;
};
static_assert(sizeof(UV) == 8);

Strided<NuVector> PositionsOf(OXMesh& mesh);
Strided<NuVector> NormalsOf(OXMesh& mesh);
// Channel -1: the mesh's own coordinates. Empty when the channel has none.
Strided<UV> CoordinatesOf(OXMesh& mesh, int channel);

// The whole records of Size floats the local holds; none without a value.
std::vector<float> SavedFloats(OXBehavior& behavior, int local, int recordFloats);
// The whole 12-byte positions the local holds.
std::vector<NuVector> SavedPositions(OXBehavior& behavior, int local);
// The mesh's positions into the local (12 bytes a vertex); nothing without any.
void SavePositions(OXBehavior& behavior, int local, OXMesh& mesh);
// The saved positions back into the mesh, as many as both hold; how many.
int RestorePositions(OXBehavior& behavior, int local, OXMesh& mesh);

} // namespace toolbox
