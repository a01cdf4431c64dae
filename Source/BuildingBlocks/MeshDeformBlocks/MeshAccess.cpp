/*
 * Two lookups that turn a block's target into the mesh to work on.
 */
#include "MeshAccess.h"

#include "OX3dEntity.h"
#include "OXMesh.h"

OXMesh* TargetMesh(const BlockAccess& block) { return OXMesh::Cast(block.TargetObject()); }

OXMesh* TargetCurrentMesh(const BlockAccess& block)
{
    OX3dEntity* target = block.Target();
    return target ? target->GetCurrentMesh() : nullptr;
}
