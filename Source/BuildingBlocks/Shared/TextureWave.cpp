/*
 * Saves a mesh's texture coordinates in a behaviour local, moves coordinates in a wave around the
 * saved pairs and puts the pairs back. SaveBaseCoordinates has to run before the coordinates are
 * moved, or the wave would have no true origin. WaveCoordinates does not call EditableUVsMoved, so
 * that is left to its caller.
 */
#include "TextureWave.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "OXBehavior.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"

namespace BuildingBlocksShared {

EditableUVs EditableUVsOf(OXMesh& mesh, int channel)
{
    EditableUVs uvs;
    uvs.Data = static_cast<unsigned char*>(mesh.GetEditableUVs(&uvs.Stride, channel));
    // Without data the count is 0, so loops over the result never touch the null pointer.
    uvs.Count = uvs.Data ? std::max(mesh.GetEditableUVCount(), 0) : 0;
    return uvs;
}

bool HasSavedPairs(OXBehavior& behavior, int local)
{
    OXParameterLocal* saved = behavior.GetLocalParameter(local);
    return saved && saved->GetReadDataPtr(1);
}

std::vector<TexturePair> SavedPairs(OXBehavior& behavior, int local)
{
    OXParameterLocal* saved = behavior.GetLocalParameter(local);
    const void* data = saved ? saved->GetReadDataPtr(1) : nullptr;
    std::vector<TexturePair> pairs;
    if (!data || saved->GetDataSize() < static_cast<int>(sizeof(TexturePair)))
        return pairs;
    // The division drops trailing bytes that make no whole pair: 20 bytes give 2 pairs.
    pairs.resize(static_cast<size_t>(saved->GetDataSize()) / sizeof(TexturePair));
    std::memcpy(pairs.data(), data, pairs.size() * sizeof(TexturePair));
    return pairs;
}

void SaveBaseCoordinates(OXBehavior& behavior, OXMesh& mesh, int local)
{
    const EditableUVs uvs = EditableUVsOf(mesh, -1);
    if (uvs.Count <= 0)
        return;
    // The mesh's pairs lie a stride apart, so they are gathered into a packed array that can be
    // stored as one block.
    std::vector<TexturePair> pairs(static_cast<size_t>(uvs.Count));
    for (int index = 0; index < uvs.Count; ++index)
        pairs[static_cast<size_t>(index)] = uvs[index];
    behavior.SetLocalParameterValue(local, pairs.data(), static_cast<int>(pairs.size() * sizeof(TexturePair)));
}

bool RestoreBaseCoordinates(OXBehavior& behavior, OXMesh& mesh, int local)
{
    const EditableUVs uvs = EditableUVsOf(mesh, -1);
    const std::vector<TexturePair> saved = SavedPairs(behavior, local);
    const int count = std::min(uvs.Count, static_cast<int>(saved.size()));
    if (count <= 0)
        return false;
    for (int index = 0; index < count; ++index)
        uvs[index] = saved[static_cast<size_t>(index)];
    mesh.EditableUVsMoved();
    return true;
}

int WaveCoordinates(const EditableUVs& uvs, std::span<const TexturePair> saved, const WaveShape& shape)
{
    const int count = std::min(uvs.Count, static_cast<int>(saved.size()));
    const float offset = shape.Phase * shape.Velocity;
    for (int index = 0; index < count; ++index) {
        // Dividing by the channel's full count keeps the angles the same when fewer pairs are
        // saved. For index 75 of 100 and an offset of 2, the angle is 0.25 x 4 + 2 = 3.
        const float angle = (static_cast<float>(index) / static_cast<float>(uvs.Count) - 0.5f) * 4.0f + offset;
        const TexturePair& origin = saved[static_cast<size_t>(index)];
        // Each position is worked out from the saved pair, not from the current one, so errors do
        // not build up over the frames. A saved 0.5 does not move; a saved 0 with amplitude 0.1
        // swings by 0.05.
        uvs[index].U = std::cos(angle) * ((0.5f - origin.U) * shape.AmplitudeX) + origin.U;
        uvs[index].V = std::sin(angle) * ((0.5f - origin.V) * shape.AmplitudeY) + origin.V;
    }
    return std::max(count, 0);
}

} // namespace BuildingBlocksShared
