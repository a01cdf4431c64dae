/*
 * Gives mesh blocks a strided view of a mesh's vertex arrays and moves positions between the mesh
 * and a block's local. SavePositions packs them into plain floats; RestorePositions reads them
 * back through SavedPositions and SavedFloats. The views point into the mesh's own arrays, so
 * writing through one changes the mesh.
 */
#include "MeshVertices.h"

#include <algorithm>
#include <cstring>

#include "OXBehavior.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"

namespace toolbox {

Strided<NuVector> PositionsOf(OXMesh& mesh)
{
    Strided<NuVector> positions;
    positions.Data = static_cast<unsigned char*>(mesh.GetPositionsPtr(&positions.Stride));
    // When the mesh gives no array the count stays 0, so a loop over it does nothing.
    positions.Count = positions.Data ? std::max(mesh.GetVertexCount(), 0) : 0;
    return positions;
}

Strided<NuVector> NormalsOf(OXMesh& mesh)
{
    Strided<NuVector> normals;
    normals.Data = static_cast<unsigned char*>(mesh.GetNormalsPtr(&normals.Stride));
    normals.Count = normals.Data ? std::max(mesh.GetVertexCount(), 0) : 0;
    return normals;
}

Strided<UV> CoordinatesOf(OXMesh& mesh, int channel)
{
    Strided<UV> uvs;
    // Channels outside the range give an empty view before the mesh is asked for a pointer.
    if (channel < -1 || channel >= mesh.GetChannelCount())
        return uvs;
    uvs.Data = static_cast<unsigned char*>(mesh.GetTextureCoordinatesPtr(&uvs.Stride, channel));
    uvs.Count = uvs.Data ? std::max(mesh.GetVertexCount(), 0) : 0;
    return uvs;
}

std::vector<float> SavedFloats(OXBehavior& behavior, int local, int recordFloats)
{
    std::vector<float> floats;
    OXParameterLocal* saved = behavior.GetLocalParameter(local);
    const void* data = saved ? saved->GetReadDataPtr(1) : nullptr;
    const int recordBytes = recordFloats * static_cast<int>(sizeof(float));
    if (!data || recordBytes <= 0 || saved->GetDataSize() < recordBytes)
        return floats;
    // Integer division drops an incomplete record at the end: 28 bytes at 3 floats a record give 2
    // records, or 6 floats.
    const size_t records = static_cast<size_t>(saved->GetDataSize() / recordBytes);
    floats.resize(records * static_cast<size_t>(recordFloats));
    std::memcpy(floats.data(), data, floats.size() * sizeof(float));
    return floats;
}

std::vector<NuVector> SavedPositions(OXBehavior& behavior, int local)
{
    const std::vector<float> floats = SavedFloats(behavior, local, 3);
    std::vector<NuVector> positions(floats.size() / 3);
    for (size_t index = 0; index < positions.size(); ++index)
        positions[index] = NuVector(floats[index * 3], floats[index * 3 + 1], floats[index * 3 + 2]);
    return positions;
}

void SavePositions(OXBehavior& behavior, int local, OXMesh& mesh)
{
    const Strided<NuVector> positions = PositionsOf(mesh);
    // Leaving here keeps whatever the local held before.
    if (!positions)
        return;
    std::vector<float> floats(static_cast<size_t>(positions.Count) * 3);
    for (int index = 0; index < positions.Count; ++index) {
        // The stride may exceed the size of a position, so the floats are picked out singly and
        // stored without gaps.
        const NuVector& position = positions[index];
        floats[static_cast<size_t>(index) * 3] = position.x;
        floats[static_cast<size_t>(index) * 3 + 1] = position.y;
        floats[static_cast<size_t>(index) * 3 + 2] = position.z;
    }
    behavior.SetLocalParameterValue(local, floats.data(), static_cast<int>(floats.size() * sizeof(float)));
}

int RestorePositions(OXBehavior& behavior, int local, OXMesh& mesh)
{
    const std::vector<NuVector> saved = SavedPositions(behavior, local);
    const Strided<NuVector> positions = PositionsOf(mesh);
    // With 100 saved positions and 80 vertices, 80 are written; with more vertices than saved
    // positions, the rest stay untouched.
    const int count = std::min(positions.Count, static_cast<int>(saved.size()));
    for (int index = 0; index < count; ++index)
        positions[index] = saved[static_cast<size_t>(index)];
    return count;
}

} // namespace toolbox
