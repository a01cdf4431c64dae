#pragma once
// What the mesh blocks need beside the block access: the target as a mesh
// or as the current mesh of a 3D entity, and the versions their
// declarations and older saved behaviours carry.
#include <cstdint>

#include "BlockAccess.h"

class OXMesh;

// Versions of declarations and of behaviours saved with older ones.
constexpr uint32_t MeshBlockVersion1 = 0x00010000;
constexpr uint32_t MeshBlockVersion2 = 0x00020000;
constexpr uint32_t MeshBlockVersion3 = 0x00030000;

// The target as a mesh; null without one or for another class.
OXMesh* TargetMesh(const BlockAccess& block);
// The current mesh of the target 3D entity; null without either.
OXMesh* TargetCurrentMesh(const BlockAccess& block);
