#pragma once
// What the planar effects ("Planar Shadow", "Planar Reflection") share: the
// rectangle of a plane entity's box that spans its plane, the four planes
// from an apex (the light, the camera) through its edges, the confinement
// of their drawing to the plane by a stencil bit or by four user clip
// planes, and the group-and-mesh attributes that mark the objects they draw.
#include <array>
#include <cstdint>

#include "NuPlane.h"
#include "NuVector.h"

class OXBeObject;
class OXContext;
class OXMesh;
class OXRenderContext;
struct NuBbox;
struct NuMatrix;

// Render states, numbered as the render context numbers them.
enum PlanarRenderState : int {
    DepthWriteState = 14,
    SourceBlendState = 19,
    DestinationBlendState = 20,
    CullState = 22,
    AlphaBlendState = 27,
    StencilEnableState = 52,
    StencilFailState = 53,
    StencilDepthFailState = 54,
    StencilPassState = 55,
    StencilFunctionState = 56,
    StencilReferenceState = 57,
    StencilMaskState = 58,
    StencilWriteMaskState = 59,
    ClipPlaneEnableState = 152,
};
constexpr uint32_t StencilKeep = 1;
constexpr uint32_t StencilReplace = 3;
constexpr uint32_t CompareEqual = 3;
constexpr uint32_t CompareAlways = 8;
constexpr uint32_t AllFourClipPlanes = 15;

// How the drawing is kept to the plane.
enum class Confinement { None = 0, Stencil = 1, ClipPlanes = 2 };

using PlaneCorners = std::array<NuVector, 4>;
using SidePlanes = std::array<NuPlane, 4>;

// The face of the local box at its maximum on the axis the normal leans to
// most: corners c0 (minimum on both spanning axes), c1 (minimum on the
// first), c2 (maximum on both), c3 (minimum on the second).
PlaneCorners PlaneRectangle(const NuBbox& localBox, const NuVector& normal);
// The corners carried by the matrix as points.
PlaneCorners TransformCorners(const PlaneCorners& corners, const NuMatrix& matrix);
// The planes through the apex and the edges c0c1, c1c2, c2c3, c3c0, each
// facing the inside of the pyramid; (0, 0, 1) for an apex in line with an
// edge.
SidePlanes PyramidSidePlanes(const PlaneCorners& corners, const NuVector& apex);

bool HasStencilBits(OXRenderContext& renderContext);
// Whether the render context's driver tells of at least four user clip planes.
bool HasFourClipPlanes(OXRenderContext& renderContext, OXContext& context);
// The lowest stencil bit free this frame; with none free the stencil buffer
// is cleared to 0 and bit 0 taken, whatever other effects wrote.
int TakeStencilBit(OXRenderContext& renderContext);
// The side planes as user clip planes 2, 0, 1 and 3, all four enabled.
void SetPyramidClipPlanes(OXRenderContext& renderContext, const SidePlanes& planes);

// The "Group" and "Mesh" members of an object's group-and-mesh attribute.
struct GroupMembership
{
    uint32_t Groups = 1;
    OXMesh* Mesh = nullptr;
};
GroupMembership ReadGroupMembership(OXContext& context, OXBeObject& object, int attributeType);
// The attribute type of the name, -1 without it.
int AttributeTypeNamed(OXContext& context, const char* name);
