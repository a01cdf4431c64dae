#pragma once
// "Solid Trail": a glowing ribbon behind the owner as it moves. The ribbon
// is a private entity ("STEntity") with a mesh ("STMesh") of 41 vertex
// pairs, drawn additively with "STMaterial"; its first pair sits on the two
// vertices of the owner's mesh that lie farthest apart, and every few
// frames each pair takes the place of the one before it, narrowed towards
// its middle, the colours fading from the head to the tail.
//
// The chosen vertices are kept by index: indices that no longer fit the
// owner's mesh are chosen again, and an owner without a mesh has no trail.
#include <cstdint>

#include "OXBehaviorPrototype.h"

class OXMesh;

constexpr int SolidTrailPairs = 41;
constexpr int SolidTrailVertices = 2 * SolidTrailPairs;
constexpr int SolidTrailFaces = 80;
constexpr const char* SolidTrailEntityName = "STEntity";
constexpr const char* SolidTrailMeshName = "STMesh";
constexpr const char* SolidTrailMaterialName = "STMaterial";

OXERROR CreateSolidTrailPrototype(OXBehaviorPrototype** result);

// The two vertices of the mesh farthest apart, the first pair found when
// several are; 0 and 0 for a mesh of no two distinct vertices.
struct VertexPair
{
    int First = 0;
    int Second = 0;
};
VertexPair FarthestVertices(OXMesh& mesh);

// 0xFF000000 with the colour's red, green and blue times the factor, each
// held to 0 to 255.
uint32_t SolidTrailColor(float red, float green, float blue, float factor);
