#pragma once
// One vertex's texture coordinates in a material channel, handed over with
// stride 8. Trivial, so arrays of it are not cleared on allocation.
#include <cstddef>
#include <type_traits>

struct OXMeshTextureCoordinate {
    float U;
    float V;
};
static_assert(sizeof(OXMeshTextureCoordinate) == 8);
static_assert(std::is_trivial_v<OXMeshTextureCoordinate> && std::is_standard_layout_v<OXMeshTextureCoordinate>);
static_assert(offsetof(OXMeshTextureCoordinate, V) == 4);
