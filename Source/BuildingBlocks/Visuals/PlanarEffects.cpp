/*
 * Helpers for effects bounded by a flat rectangle. A box is reduced to four corners, the corners
 * are placed by a matrix, joined to an apex as four side planes, and handed to the render context
 * as user clip planes. The other functions check for stencil and clip plane support, reserve a
 * stencil bit and read a group attribute from an object.
 */
#include "PlanarEffects.h"

#include <cmath>

#include "BlockAccess.h"
#include "NuBbox.h"
#include "NuMatrix.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXParameter.h"
#include "OXParameterOut.h"
#include "OXRenderContext.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "OXStructHelper.h"

namespace {

constexpr float SmallSquare = 1.1920929e-07f; // 2^-23
constexpr uint32_t ClearStencil = 0x40;
constexpr int GroupMember = 0;
constexpr int MeshMember = 1;
// The order in which the side planes become user clip planes.
constexpr uint32_t ClipPlaneSlots[4] = { 2, 0, 1, 3 };

} // namespace

// Picks the two axes that span the rectangle from the normal's largest component. Corners run
// round the edge: for a z normal and a box from (0,0,0) to (2,1,0) they are (0,0), (0,1), (2,1)
// and (2,0). PyramidSidePlanes needs this order, because it takes neighbours as edges.
PlaneCorners PlaneRectangle(const NuBbox& localBox, const NuVector& normal)
{
    int first = 1;
    int second = 2;
    if (normal.z > normal.x && normal.z > normal.y) {
        first = 0;
        second = 1;
    } else if (normal.y > normal.x) {
        first = 0;
        second = 2;
    }
    PlaneCorners corners;
    corners.fill(localBox.Max);
    corners[0][first] = localBox.Min[first];
    corners[0][second] = localBox.Min[second];
    corners[1][first] = localBox.Min[first];
    corners[3][second] = localBox.Min[second];
    return corners;
}

PlaneCorners TransformCorners(const PlaneCorners& corners, const NuMatrix& matrix)
{
    PlaneCorners placed;
    for (size_t corner = 0; corner < corners.size(); ++corner)
        placed[corner] = NuMultiplyVector(matrix, corners[corner]);
    return placed;
}

SidePlanes PyramidSidePlanes(const PlaneCorners& corners, const NuVector& apex)
{
    SidePlanes planes;
    for (size_t edge = 0; edge < corners.size(); ++edge) {
        const NuVector& first = corners[edge];
        // The remainder joins corner 3 back to corner 0 and closes the pyramid.
        const NuVector& second = corners[(edge + 1) % corners.size()];
        NuVector normal = NuVector::Cross(first - second, apex - second);
        const float square = normal.SquareMagnitude();
        // An edge of no length, or an apex in line with it, gives a cross product near zero; a
        // fixed normal replaces it to avoid dividing by that.
        normal = square > SmallSquare ? normal / std::sqrt(square) : NuVector(0.0f, 0.0f, 1.0f);
        planes[edge] = NuPlane(normal, -normal.Dot(second));
    }
    return planes;
}

bool HasStencilBits(OXRenderContext& renderContext)
{
    int stencilBits = 0;
    renderContext.GetPixelFormat(nullptr, nullptr, &stencilBits);
    return stencilBits > 0;
}

// Four planes are what SetPyramidClipPlanes uses. An unknown driver counts as lacking them.
bool HasFourClipPlanes(OXRenderContext& renderContext, OXContext& context)
{
    OXRenderManager* renderManager = context.GetRenderManager();
    OXRenderDriverDesc* driver =
        renderManager ? renderManager->GetRenderDriverDescription(renderContext.GetDriverIndex()) : nullptr;
    return driver && driver->Caps3D.MaxClipPlanes >= 4;
}

int TakeStencilBit(OXRenderContext& renderContext)
{
    const int bit = renderContext.GetFirstFreeStencilBit();
    if (bit >= 0)
        return bit;
    // No bit is free, so the whole stencil buffer is cleared and counting starts again at bit 0.
    renderContext.Clear(ClearStencil, 0);
    return 0;
}

void SetPyramidClipPlanes(OXRenderContext& renderContext, const SidePlanes& planes)
{
    for (size_t plane = 0; plane < planes.size(); ++plane) {
        const float coefficients[4] = { planes[plane].Normal.x, planes[plane].Normal.y, planes[plane].Normal.z,
                                        planes[plane].D };
        // Plane 0 goes to slot 2, plane 1 to slot 0, plane 2 to slot 1 and plane 3 to slot 3.
        renderContext.SetUserClipPlane(ClipPlaneSlots[plane], coefficients);
    }
    renderContext.SetState(ClipPlaneEnableState, AllFourClipPlanes);
}

// Without the attribute the default membership is returned. The two members are read
// independently, so a missing one leaves the other intact.
GroupMembership ReadGroupMembership(OXContext& context, OXBeObject& object, int attributeType)
{
    GroupMembership membership;
    OXParameter* value = object.GetAttributeParameter(attributeType);
    if (!value)
        return membership;
    OXStructHelper members(value);
    if (OXParameter* group = members.GetMember(GroupMember)) {
        ReadParameterValue(group, &membership.Groups, static_cast<int>(sizeof(membership.Groups)));
    }
    if (OXParameter* mesh = members.GetMember(MeshMember)) {
        OX_ID id = 0;
        if (ReadParameterValue(mesh, &id, static_cast<int>(sizeof(id))) && id)
            membership.Mesh = OXMesh::Cast(context.GetObjectA(id));
    }
    return membership;
}

// Returns -1 when there is no attribute manager.
int AttributeTypeNamed(OXContext& context, const char* name)
{
    OXAttributeManager* attributes = context.GetAttributeManager();
    return attributes ? attributes->GetAttributeTypeByName(name) : -1;
}
