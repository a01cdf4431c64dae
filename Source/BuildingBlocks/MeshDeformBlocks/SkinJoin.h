#pragma once
// "Skin Join": a joint mesh whose vertices follow the matched vertices of
// the objects it joins. The correspondence is built when the block is
// edited and saved with the behaviour; every drawn frame moves the matched
// vertices and normals before the owner is drawn.
#include <cstdint>

class OX3dEntity;
class OXBehavior;
class OXContext;

// One record per vertex of the owner's mesh: the listed object and the
// vertex of its current mesh, both -1 when unmatched.
struct SkinCorrespondence
{
    int32_t Object = -1;
    int32_t Vertex = -1;
};
static_assert(sizeof(SkinCorrespondence) == 8, "a \"Correspondance\" record is two 32-bit integers");

enum SkinJoinLocal { JoinedObjects = 0, Correspondance = 1, IsJoining = 2, JoinedObjectInfo = 3 };

// Matches the owner's vertices with the joined objects' vertices.
void BuildSkinCorrespondence(OXBehavior& behavior);
// Moves the owner's matched vertices; 0 when there is nothing to work with.
int JoinSkin(OXBehavior& behavior, OX3dEntity& owner);
