#pragma once
// The vertex of meshes. Arrays of it are handed to the rasterizer as they
// are, stride 32: normals 12 and texture coordinates 24 bytes behind the
// position, the block that vertex-buffer fills copy in one piece.
#include "NuVector.h"

#include <cstddef>
#include <type_traits>

struct OXMeshVertex {
    NuVector Position;
    NuVector Normal;
    float U = 0.0f;
    float V = 0.0f;
};
static_assert(sizeof(OXMeshVertex) == 32);
static_assert(std::is_standard_layout_v<OXMeshVertex> && std::is_trivially_copyable_v<OXMeshVertex>);
static_assert(offsetof(OXMeshVertex, Position) == 0);
static_assert(offsetof(OXMeshVertex, Normal) == 12);
static_assert(offsetof(OXMeshVertex, U) == 24);
static_assert(offsetof(OXMeshVertex, V) == 28);
