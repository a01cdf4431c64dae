#pragma once
// "BF_SceneStencilShadow": every visible entity carrying the attribute
// "StencilShadow" casts a stencil shadow volume from one light: the
// boundary edges of its mesh turned away from the light, extruded, are
// counted into the stencil buffer after the frame's render, and a screen
// sprite tints the pixels inside the volumes.
#include <cstdint>
#include <vector>

#include "NuVector.h"
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OXBehavior;
class OXRenderContext;

struct ShadowEdge
{
    uint32_t First = 0;
    uint32_t Second = 0;
    bool operator==(const ShadowEdge&) const = default;
};

// The edges of the triangles (three vertex indices each) that no other
// triangle shares by exact positions, in face order and each face's edge
// order (a, b), (b, c), (c, a); an edge is listed once by its two indices
// in either order.
std::vector<ShadowEdge> CollectBoundaryEdges(const std::vector<NuVector>& positions,
                                             const std::vector<uint32_t>& triangles);

// The boundary edges whose first vertex normal faces away from the light
// vector, reversed.
void SelectSilhouette(const std::vector<ShadowEdge>& edges, const std::vector<NuVector>& normals,
                      const NuVector& towardsLight, std::vector<ShadowEdge>& silhouette);

// Four vertices per silhouette edge: its two ends and their extrusions by
// the length away from the light: from the light's position (point lights)
// or along the direction the light shines (others).
void ExtrudeSilhouette(const std::vector<ShadowEdge>& silhouette, const std::vector<NuVector>& positions,
                       bool pointLight, const NuVector& light, float length, std::vector<NuVector>& volume);

// What one caster keeps between frames.
struct StencilShadowCaster
{
    std::vector<ShadowEdge> Edges;
    std::vector<ShadowEdge> Silhouette;
    std::vector<NuVector> Volume;
    float ShadowLength = 0.0f;
    bool Static = false;
    bool SelfShadow = false;
    OX_ID Caster = 0;
    OX_ID Mesh = 0;
};

struct StencilShadowCasters
{
    std::vector<StencilShadowCaster> Casters;
};

// The volume drawn in one call never exceeds this many vertices, so its
// 16-bit indices always reach.
constexpr int ShadowVolumeBatchVertices = 4000;

// What the block's post-render callback draws: the volumes of every caster
// into the stencil, twice, then the shadow sprite where the stencil is set.
void RenderStencilShadows(OXRenderContext& renderContext, OXBehavior& behavior);

OXERROR CreateSceneStencilShadowPrototype(OXBehaviorPrototype** result);

// The casters the block built at its last "On"; null before.
StencilShadowCasters* FindStencilShadowCasters(OXBehavior& behavior);
