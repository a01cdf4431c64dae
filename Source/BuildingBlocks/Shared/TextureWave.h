#pragma once
// The sine wave of texture coordinates that the texture-sine blocks of the
// material and gravity libraries run: each coordinate of a channel moves on
// an ellipse around the place saved for it, with a radius that grows with
// its distance from the texture's centre and a phase that varies along the
// vertex order. The saved places are the mesh's own coordinates, one (u, v)
// pair of floats each, kept in a "Buffer" local of the block when it is
// attached; a composition may bring a buffer of any size, and the mesh may
// have changed since, so only the pairs that exist on both sides are used.
#include <cstdint>
#include <span>
#include <vector>

class OXBehavior;
class OXMesh;

namespace BuildingBlocksShared {

struct TexturePair
{
    float U;
    float V;
};
static_assert(sizeof(TexturePair) == 8);

// A channel's editable coordinates (-1: the mesh's own) with their stride.
struct EditableUVs
{
    unsigned char* Data = nullptr;
    uint32_t Stride = 0;
    int Count = 0;

    TexturePair& operator[](int index) const { return *reinterpret_cast<TexturePair*>(Data + index * Stride); }
};

// None when the mesh has no coordinates for the channel.
EditableUVs EditableUVsOf(OXMesh& mesh, int channel);

// The whole pairs the local holds; none without a value.
std::vector<TexturePair> SavedPairs(OXBehavior& behavior, int local);

// Whether the local has a value at all.
bool HasSavedPairs(OXBehavior& behavior, int local);

// The mesh's own coordinates into the local; nothing when it has none.
void SaveBaseCoordinates(OXBehavior& behavior, OXMesh& mesh, int local);

// The saved pairs back into the mesh's own coordinates, as many as both
// hold, and the mesh told; false when there was nothing to put back.
bool RestoreBaseCoordinates(OXBehavior& behavior, OXMesh& mesh, int local);

struct WaveShape
{
    float AmplitudeX = 0.1f;
    float AmplitudeY = 0.1f;
    float Velocity = 1.0f;
    // Seconds.
    float Phase = 0.0f;
};

// Coordinate i of n gets, with saved pair (su, sv) i and angle
// a = (i / n - 0.5) x 4 + phase x velocity, u = cos(a) (0.5 - su) ax + su and
// v = sin(a) (0.5 - sv) ay + sv, for i below both n and the saved count.
// Answers how many coordinates moved.
int WaveCoordinates(const EditableUVs& uvs, std::span<const TexturePair> saved, const WaveShape& shape);

} // namespace BuildingBlocksShared
