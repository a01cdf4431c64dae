#pragma once
// One vertex's colours, packed ARGB, handed over with stride 8. Left
// uninitialised on purpose: arrays of it are filled right after allocation.
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct OXMeshVertexColor {
    uint32_t Color;
    uint32_t Specular;
};
static_assert(sizeof(OXMeshVertexColor) == 8);
static_assert(std::is_trivial_v<OXMeshVertexColor> && std::is_standard_layout_v<OXMeshVertexColor>);
static_assert(offsetof(OXMeshVertexColor, Specular) == 4);
