// Generation: per receiving object its face grouping, per group the layout
// (axes, size, texture coordinates, receiver plane and world rectangle),
// the lights and occluders that can reach it, then its lightmap; then the
// object's lightmaps are packed.
#include "LightmapGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "LightmapFaceGrouping.h"
#include "LightmapGeneratorRegistry.h"
#include "NuBbox.h"
#include "NuBoxPlaneDistance.h"
#include "NuMatrix.h"
#include "NuPlane.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXLight.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXTexture.h"

namespace {

// UnitOr compares this with a squared length, so vectors shorter than about 0.000345 count as
// having no direction; ProjectOntoPlane compares it with a plain dot product.
constexpr float Epsilon = 1.1920929e-7f;
constexpr int MinimumLightmapSize = 4;
// A lightmap side beyond this is refused as unsupported rather than
// allocated.
constexpr int64_t LargestLightmapSide = 1 << 14;
constexpr int DirectionalLight = 3;
constexpr size_t TextureNameSize = 256;

NuVector UnitOr(const NuVector& vector, const NuVector& fallback)
{
    const float squared = vector.SquareMagnitude();
    if (squared <= Epsilon)
        return fallback;
    return vector * (1.0f / std::sqrt(squared));
}

// The cross product's length is the distance times the direction's length, so dividing the squares
// needs no root. The line is unbounded, not cut off at the two points. From (0,0,0) to (2,0,0),
// the point (1,3,0) gives the product (0,0,-6) and 36 / 4 = 9.
float SquaredDistanceToLine(const NuVector& point, const NuVector& from, const NuVector& to)
{
    const NuVector direction = to - from;
    const float length = direction.SquareMagnitude();
    if (length <= 0.0f)
        return (point - from).SquareMagnitude();
    return NuVector::Cross(point - from, direction).SquareMagnitude() / length;
}

// The corner moved along the direction onto the plane; kept where the
// direction runs parallel to it.
NuVector ProjectOntoPlane(const NuVector& corner, const NuVector& direction, const NuVector& normal, float distance)
{
    const float along = normal.Dot(direction);
    if (std::fabs(along) <= Epsilon)
        return corner;
    // Solves normal · (corner + t · direction) + distance = 0 for t. With normal (0,1,0), distance
    // -3, direction (0,-1,0) and a corner at y = 5, t is 2 and the corner lands on y = 3.
    return corner + direction * (-(normal.Dot(corner) + distance) / along);
}

int LightmapSide(float resolution, float extent)
{
    const double texels = std::floor(static_cast<double>(resolution) * extent);
    // The comparison is negated so that NaN, which compares false, is refused along with sides
    // that are too large, before the conversion to int. A flat extent of 0 passes and gets the
    // minimum side.
    if (!(texels < static_cast<double>(LargestLightmapSide)))
        throw std::length_error("lightmap too large");
    return std::max(LightmapPowerOfTwo(static_cast<int>(texels)), MinimumLightmapSize);
}

} // namespace

int LightmapPowerOfTwo(int value)
{
    if (value <= 0)
        return 0;
    // Isolates the lowest set bit, a power of two not above the value; doubling from there reaches
    // the first power not below it. 12 starts at 4 and goes to 8 and 16, while 16 stays as it is.
    int power = value & -value;
    while (power < value)
        power *= 2;
    return power;
}

LightmapGenerator::LightmapGenerator(OXContext* context) : m_Context(context)
{
    RegisterLightmapGenerator(this);
}

LightmapGenerator::~LightmapGenerator()
{
    // Leaves the registry first, so that it holds no pointer to a generator being torn down.
    // ReleaseLightmapGenerators has emptied the records before it deletes a generator, so in that
    // case the clearing below destroys no textures.
    UnregisterLightmapGenerator(this);
    m_Grouping.reset();
    ClearResults(true);
    DestroyVanishedTextures();
}

// The pointers are kept raw until Generate, so the receivers must still exist then. A negative
// first counts as 0, and a negative or too large count takes the rest: of 10 objects, first 7 and
// count 5 take the last 3. Objects that fail the cast stay as null entries, which Generate skips.
void LightmapGenerator::SetReceivers(OXGroup* group, int first, int count)
{
    m_Receivers.clear();
    std::vector<OXObject*> objects;
    if (group) {
        for (int index = 0; index < group->GetObjectCount(); ++index)
            objects.push_back(group->GetObjectA(index));
    } else if (m_Context) {
        const XObjectPointerArray& all = m_Context->GetObjectListByType(OXCID_3DOBJECT, 1);
        for (int index = 0; index < all.Size(); ++index)
            objects.push_back(all[index]);
    }
    const int available = std::max(static_cast<int>(objects.size()) - std::max(first, 0), 0);
    const int taken = (count < 0 || count > available) ? available : count;
    for (int index = 0; index < taken; ++index)
        m_Receivers.push_back(OX3dEntity::Cast(objects[std::max(first, 0) + index]));
}

void LightmapGenerator::SetOccluders(OXGroup* group)
{
    m_Occluders.clear();
    if (group) {
        for (int index = 0; index < group->GetObjectCount(); ++index)
            if (OX3dEntity* entity = OX3dEntity::Cast(group->GetObjectA(index)))
                m_Occluders.push_back(entity);
    } else if (m_Context) {
        const XObjectPointerArray& all = m_Context->GetObjectListByType(OXCID_3DOBJECT, 1);
        for (int index = 0; index < all.Size(); ++index)
            if (OX3dEntity* entity = OX3dEntity::Cast(all[index]))
                m_Occluders.push_back(entity);
    }
}

void LightmapGenerator::SetLights(OXGroup* group)
{
    m_Lights.clear();
    if (group) {
        for (int index = 0; index < group->GetObjectCount(); ++index)
            if (OXLight* light = OXLight::Cast(group->GetObjectA(index)))
                m_Lights.push_back(light);
        return;
    }
    if (!m_Context)
        return;
    for (const OX_CLASSID lightClass : { OXCID_LIGHT, OXCID_TARGETLIGHT }) {
        const XObjectPointerArray& all = m_Context->GetObjectListByType(lightClass, 0);
        for (int index = 0; index < all.Size(); ++index)
            if (OXLight* light = OXLight::Cast(all[index]))
                m_Lights.push_back(light);
    }
}

void LightmapGenerator::Generate(float resolution, float thresholdCosine, int supersampling, int blurPasses)
{
    ClearResults(true);
    m_Supersampling = std::max(supersampling, 1);
    m_InverseSupersampling = 1.0f / static_cast<float>(m_Supersampling);
    OXRenderContext* renderContext = m_Context ? m_Context->GetPlayerRenderContext() : nullptr;
    if (!renderContext)
        return;
    const uint32_t ambient = renderContext->GetAmbientLight();
    m_Ambient = NuColor(((ambient >> 16) & 0xFF) / 255.0f, ((ambient >> 8) & 0xFF) / 255.0f, (ambient & 0xFF) / 255.0f,
                        1.0f);
    for (OX3dEntity* receiver : m_Receivers) {
        OXMesh* mesh = receiver ? receiver->GetCurrentMesh() : nullptr;
        if (!mesh || mesh->GetFaceCount() <= 0)
            continue;
        GenerateObject(*receiver, *mesh, resolution, thresholdCosine, blurPasses);
    }
    m_Entity = nullptr;
    m_Mesh = nullptr;
}

void LightmapGenerator::GenerateObject(OX3dEntity& entity, OXMesh& mesh, float resolution, float thresholdCosine,
                                       int blurPasses)
{
    const char* name = entity.GetName() ? entity.GetName() : "";
    // With at most 65535 vertices the positions in a patch run from 0 to 65534, which leaves
    // 0xFFFF free as the mark LayOutGroup sets for a corner without a vertex.
    if (mesh.GetVertexCount() > LightmapMaxElements || mesh.GetFaceCount() > LightmapMaxElements) {
        m_Context->OutputToConsoleEx("Lightmap does not support object : %s", name);
        return;
    }
    m_Entity = &entity;
    m_Mesh = &mesh;
    entity.GetScale(&m_Scale, 0);
    // Added before anything below can throw, so that when a later group fails, the patches made so
    // far still belong to the results and ClearResults can destroy their textures.
    m_Records.push_back({ entity.GetID(), {} });
    const size_t recordIndex = m_Records.size() - 1;
    try {
        m_Grouping = std::make_unique<LightmapFaceGrouping>(mesh);
        m_Grouping->GroupFaces(thresholdCosine);
        const std::vector<LightmapFaceGroup>& groups = m_Grouping->Groups();
        for (size_t group = 0; group < groups.size(); ++group) {
            m_Group = &groups[group];
            m_GroupFaces.assign(static_cast<size_t>(mesh.GetFaceCount()), 0);
            for (const int32_t face : m_Group->Faces)
                m_GroupFaces[face] = 1;
            // The order matters: LayOutGroup sets the receiver plane and the rectangle corners,
            // SelectLights tests the lights against them, and SelectOccluders fills the list of
            // each light that was kept. FillLightmap then works on the patch that LayOutGroup has
            // just appended.
            LightmapObjectRecord& record = m_Records[recordIndex];
            LayOutGroup(record, static_cast<int>(group), resolution);
            SelectLights();
            SelectOccluders();
            FillLightmap(record.Patches.back(), blurPasses);
        }
        PackObjectLightmaps(m_Records[recordIndex]);
    } catch (const std::exception&) {
        m_Context->OutputToConsoleEx("Lightmap does not support object : %s", name);
    }
    m_Group = nullptr;
    m_Grouping.reset();
}

void LightmapGenerator::LayOutGroup(LightmapObjectRecord& record, int groupIndex, float resolution)
{
    const LightmapFaceGroup& group = *m_Group;
    NuVector extent = group.Max - group.Min;
    // The extents become twice the scaled box size, so resolution 1 means two texels per unit
    // before rounding. A group 5 units long at scale 1 and resolution 2 asks for 20 texels and
    // gets 32.
    for (int axis = 0; axis < 3; ++axis)
        extent[axis] *= 2.0f * m_Scale[axis];
    // Drops the shortest axis and makes U the longest, V the one between. For extents (4, 10, 6),
    // z is not below the smaller of x and y, so x is dropped; y is longer than z, which gives U =
    // 1 and V = 2.
    if (extent.z < std::min(extent.x, extent.y)) {
        m_AxisU = extent.y > extent.x ? 1 : 0;
        m_AxisV = 1 - m_AxisU;
    } else {
        const int planar = extent.x > extent.y ? 0 : 1;
        m_AxisU = extent.z > extent[planar] ? 2 : planar;
        m_AxisV = m_AxisU == 2 ? planar : 2;
    }
    const int width = LightmapSide(resolution, extent[m_AxisU]);
    const int height = LightmapSide(resolution, extent[m_AxisV]);

    char name[TextureNameSize];
    std::snprintf(name, sizeof(name), "%s - face %d", m_Entity->GetName() ? m_Entity->GetName() : "", groupIndex);
    OXObject* texture = m_Context->CreateObject(OXCID_TEXTURE, name, OX_CREATE_NOCHECK);
    if (!texture)
        throw std::bad_alloc();
    LightmapPatch& patch = record.Patches.emplace_back();
    patch.Texture = texture->GetID();
    if (!TextureOf(patch.Texture) || !TextureOf(patch.Texture)->Create(width, height, 32, 0))
        throw std::bad_alloc();

    const float boxU = group.Max[m_AxisU] - group.Min[m_AxisU];
    const float boxV = group.Max[m_AxisV] - group.Min[m_AxisV];
    const int vertexCount = m_Mesh->GetVertexCount();
    std::vector<int> memberPosition(static_cast<size_t>(vertexCount), -1);
    for (const int32_t vertex : group.Vertices) {
        NuVector position;
        m_Mesh->GetVertexPosition(vertex, &position);
        memberPosition[vertex] = static_cast<int>(patch.Vertices.size());
        // A box flat along an axis maps to the middle of it.
        const float u = boxU > 0.0f ? (position[m_AxisU] - group.Min[m_AxisU]) / boxU : 0.5f;
        const float v = boxV > 0.0f ? (position[m_AxisV] - group.Min[m_AxisV]) / boxV : 0.5f;
        LightmapVertex& made = patch.Vertices.emplace_back();
        made.Position[0] = position.x;
        made.Position[1] = position.y;
        made.Position[2] = position.z;
        made.Diffuse = 0xFFFFFFFF;
        made.Specular = 0;
        // Insets the coordinates by one texel on each side, so that a border stays outside the
        // mapped area: at width 8, u = 0 becomes 0.125 and u = 1 becomes 0.875.
        made.U = (1.0f - 2.0f / width) * u + 1.0f / width;
        made.V = (1.0f - 2.0f / height) * v + 1.0f / height;
        made.SourceVertex = static_cast<uint32_t>(vertex);
    }
    const std::vector<uint16_t>& welded = m_Grouping->WeldedFaces();
    for (const int32_t face : group.Faces) {
        patch.SourceFaces.push_back(static_cast<uint16_t>(face));
        for (int corner = 0; corner < 3; ++corner) {
            const uint16_t vertex = welded[face * 3 + corner];
            // Faces name welded vertices by their mesh index, which has to be turned into a
            // position in this patch. A vertex outside the mesh or the group has none and is
            // marked.
            const int position = vertex < vertexCount ? memberPosition[vertex] : -1;
            patch.Indices.push_back(position < 0 ? 0xFFFF : static_cast<uint16_t>(position));
        }
    }
    ComputeReceiverPlane(patch);
    ComputeRectangle();
}

void LightmapGenerator::ComputeReceiverPlane(const LightmapPatch& patch)
{
    // The group's first triangle alone decides the plane, so the patch must already hold a face.
    // For a curved group this is a single sample, and SelectLights does not filter by it.
    NuVector corners[3];
    for (int corner = 0; corner < 3; ++corner) {
        const uint16_t index = patch.Indices[corner];
        NuVector local;
        if (index < patch.Vertices.size())
            local = NuVector(patch.Vertices[index].Position[0], patch.Vertices[index].Position[1],
                             patch.Vertices[index].Position[2]);
        m_Entity->Transform(&corners[corner], &local);
    }
    m_PlaneNormal =
        UnitOr(NuVector::Cross(corners[1] - corners[0], corners[2] - corners[0]), NuVector(0.0f, 0.0f, 1.0f));
    // Makes normal · point + distance the signed height above the plane: normal (0,1,0) through y
    // = 3 gives -3, and a light at y = 5 then has height 2.
    m_PlaneDistance = -m_PlaneNormal.Dot(corners[0]);
}

void LightmapGenerator::ComputeRectangle()
{
    const int axisW = 3 - m_AxisU - m_AxisV;
    const LightmapFaceGroup& group = *m_Group;
    // Walks round the rectangle, (min, min), (min, max), (max, max), (max, min), so that A, B, C
    // and D are neighbours in turn. The edge tables in SelectLights and SelectOccluders rely on
    // this.
    const float us[4] = { group.Min[m_AxisU], group.Min[m_AxisU], group.Max[m_AxisU], group.Max[m_AxisU] };
    const float vs[4] = { group.Min[m_AxisV], group.Max[m_AxisV], group.Max[m_AxisV], group.Min[m_AxisV] };
    NuVector corners[4];
    for (int corner = 0; corner < 4; ++corner) {
        NuVector local;
        local[m_AxisU] = us[corner];
        local[m_AxisV] = vs[corner];
        local[axisW] = group.Max[axisW];
        m_Entity->Transform(&corners[corner], &local);
    }
    m_RectangleNormal = UnitOr(NuVector::Cross(corners[3] - corners[0], corners[1] - corners[0]), NuVector());
    NuVector* projected[4] = { &m_A, &m_B, &m_C, &m_D };
    // The corners come from a face of the local box, which can be tilted against the receiver
    // plane; sliding them along that face's normal brings them onto the plane.
    for (int corner = 0; corner < 4; ++corner)
        *projected[corner] = ProjectOntoPlane(corners[corner], m_RectangleNormal, m_PlaneNormal, m_PlaneDistance);
}

void LightmapGenerator::SelectLights()
{
    m_ActiveLights.clear();
    const NuVector* edges[4][2] = { { &m_A, &m_B }, { &m_B, &m_C }, { &m_C, &m_D }, { &m_D, &m_A } };
    for (OXLight* light : m_Lights) {
        // A curved group has no single plane that a light could be behind or too far from, so it
        // keeps all lights.
        if (!m_Group->Curved) {
            const NuVector position = light->GetWorldMatrix().GetPosition();
            const float height = m_PlaneNormal.Dot(position) + m_PlaneDistance;
            if (height < 0.0f)
                continue;
            if (light->GetType() != DirectionalLight) {
                const float range = light->GetRange();
                if (height > range)
                    continue;
                bool reaches = false;
                for (const auto& edge : edges)
                    if (range * range > SquaredDistanceToLine(position, *edge[0], *edge[1])) {
                        reaches = true;
                        break;
                    }
                if (!reaches)
                    continue;
            }
        }
        m_ActiveLights.push_back({ light, {} });
    }
}

void LightmapGenerator::SelectOccluders()
{
    const NuPlane receiverPlane(m_PlaneNormal, m_PlaneDistance);
    const NuVector* edges[4][2] = { { &m_A, &m_B }, { &m_B, &m_C }, { &m_C, &m_D }, { &m_D, &m_A } };
    // The side planes must face outward, and the corners' turning sense decides which way their
    // cross products point. With A (0,0,0), B (0,1,0), D (1,0,0) and a light at (0.5,0.5,h), the
    // product for AB is (h,0,-0.5), which points into the rectangle and is negated.
    const bool flip = m_PlaneNormal.Dot(m_RectangleNormal) > 0.0f;
    for (ActiveLight& active : m_ActiveLights) {
        const NuVector light = active.Light->GetWorldMatrix().GetPosition();
        NuPlane sides[4];
        for (int side = 0; side < 4; ++side) {
            const NuVector& from = *edges[side][0];
            const NuVector& to = *edges[side][1];
            NuVector normal = UnitOr(NuVector::Cross(to - from, light - from), NuVector(0.0f, 0.0f, 1.0f));
            float distance = -normal.Dot(from);
            if (flip) {
                normal = -normal;
                distance = -distance;
            }
            sides[side] = NuPlane(normal, distance);
        }
        for (OX3dEntity* occluder : m_Occluders) {
            OXMesh* mesh = occluder->GetCurrentMesh();
            if (!mesh || !mesh->GetLocalBox())
                continue;
            const NuBbox& box = *mesh->GetLocalBox();
            const NuMatrix& world = occluder->GetWorldMatrix();
            if (OrientedBoxPlaneDistance(receiverPlane, box, world) < 0.0f)
                continue;
            bool outside = false;
            // The four planes through the light and an edge bound the pyramid between light and
            // rectangle, so being outside one of them is enough to reject a box. A receiver that
            // is also listed as an occluder is not excluded here.
            for (const NuPlane& side : sides)
                if (OrientedBoxPlaneDistance(side, box, world) > 0.0f) {
                    outside = true;
                    break;
                }
            if (!outside)
                active.Occluders.push_back(occluder);
        }
    }
}
