// The border edges of floors and the pushes that keep a body of a given
// radius inside them, for a point and for a point moving along a segment.
#include <cmath>
#include <cstdint>

#include "FloorManager.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXMesh.h"

namespace {

// A mesh edge by its two vertex indices, the smaller one first.
uint32_t EdgeKey(uint16_t a, uint16_t b)
{
    // Sorting gives both directions of a shared edge one key: (5,2) and (2,5) both become
    // 0x00020005.
    return a < b ? (static_cast<uint32_t>(a) << 16) | b : (static_cast<uint32_t>(b) << 16) | a;
}

struct EdgeProductHash
{
    // Different edges may share a hash, as 2-6 and 3-4 both give 12, and edges at vertex 0 all
    // give 0. The table still tells them apart by the full key.
    uint32_t operator()(uint32_t key) const { return (key >> 16) * (key & 0xFFFFu); }
};

// How many faces use an edge.
using EdgeUseTable = XHashTable<int, uint32_t, EdgeProductHash>;

// A negative triple product of the rows means that the matrix reverses the winding of the faces,
// which BuildBorderEdges makes up for when it picks the side of an edge.
bool IsMirrored(const NuMatrix& m)
{
    const NuVector cross = NuVector::Cross(m.GetRow(0), m.GetRow(1));
    return cross.Dot(m.GetRow(2)) < 0.0f;
}

// Moves the point away from an end of an edge until it lies at the radius.
bool PushFromEnd(NuVector& point, float endX, float endZ, float along, float across, float radius)
{
    // The two distances are the legs of a right triangle, so with along 3, across 4 and radius 6
    // the point is 5 away and moves 1 further out.
    const float reach = radius - std::sqrt(along * along + across * across);
    if (reach <= 0.0f)
        return false;
    float dx = point.x - endX;
    float dz = point.z - endZ;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0f) {
        dx /= length;
        dz /= length;
    }
    point.x += dx * reach;
    point.z += dz * reach;
    return true;
}

bool IsFinite(const NuVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A long move with a small radius would otherwise test millions of points.
constexpr double MaximumMoveSteps = 1000.0;

} // namespace

// Counts the uses of each edge in a first pass, then emits the edges used once as world-space
// lines seen from above. Edges match by vertex index, so faces that meet at duplicated vertices
// both have a border there. Without a floor, mesh or vertex data the list ends up empty.
void FloorManager::BuildBorderEdges(OX3dEntity* floor, XArray<BorderEdge>& edges)
{
    edges.Resize(0);
    OXMesh* mesh = floor ? floor->GetCurrentMesh() : nullptr;
    const uint16_t* indices = mesh ? mesh->GetFaceIndices() : nullptr;
    uint32_t stride = 0;
    const auto* positions = mesh ? static_cast<const uint8_t*>(mesh->GetPositionsPtr(&stride)) : nullptr;
    if (!indices || !positions)
        return;
    const int faceCount = mesh->GetFaceCount();
    const int vertexCount = mesh->GetVertexCount();
    // Both passes must filter faces alike: the second dereferences the count of each edge without
    // a null check, and position() relies on indices within the vertex count.
    auto usable = [&](int face) {
        const uint16_t* corners = indices + 3 * face;
        return corners[0] < vertexCount && corners[1] < vertexCount && corners[2] < vertexCount;
    };
    EdgeUseTable uses(16);
    for (int face = 0; face < faceCount; ++face) {
        if (!usable(face))
            continue;
        const uint16_t* corners = indices + 3 * face;
        for (int side = 0; side < 3; ++side)
            ++uses[EdgeKey(corners[side], corners[(side + 1) % 3])];
    }
    const bool mirrored = IsMirrored(floor->GetWorldMatrix());
    auto position = [&](uint16_t vertex) {
        return *reinterpret_cast<const NuVector*>(positions + static_cast<size_t>(vertex) * stride);
    };
    // Face by face, so that pushes near several edges come in a fixed order.
    for (int face = 0; face < faceCount; ++face) {
        if (!usable(face))
            continue;
        const uint16_t* corners = indices + 3 * face;
        NuVector normal;
        floor->TransformVector(&normal, mesh->GetFaceNormal(face), nullptr);
        // Faces that look down or stand upright have no border.
        if (normal.y <= NuEpsilon)
            continue;
        for (int side = 0; side < 3; ++side) {
            const uint16_t first = corners[side];
            const uint16_t second = corners[(side + 1) % 3];
            if (*uses.FindPtr(EdgeKey(first, second)) != 1)
                continue;
            NuVector p0;
            NuVector p1;
            const NuVector local0 = position(first);
            const NuVector local1 = position(second);
            floor->Transform(&p0, &local0, nullptr);
            floor->Transform(&p1, &local1, nullptr);
            const NuVector along(p1.x - p0.x, 0.0f, p1.z - p0.z);
            const NuVector across = NuVector::Cross(normal, along);
            // The cross product follows the winding, so a mirrored floor needs the opposite sign
            // for the normal to keep pointing to the side that points are pushed towards.
            float nx = mirrored ? -across.x : across.x;
            float nz = mirrored ? -across.z : across.z;
            const float squared = nx * nx + nz * nz;
            if (squared > NuEpsilon) {
                const float inverse = 1.0f / std::sqrt(squared);
                nx *= inverse;
                nz *= inverse;
            }
            BorderEdge edge;
            edge.NormalX = nx;
            edge.NormalZ = nz;
            // Makes NormalX * x + NormalZ * z + Offset the signed distance from the edge: with
            // normal (1,0) and an end at x = 3 the offset is -3, and a point at x = 5 lies 2
            // inside.
            edge.Offset = -(nx * p0.x + nz * p0.z);
            edge.X0 = p0.x;
            edge.Z0 = p0.z;
            edge.X1 = p1.x;
            edge.Z1 = p1.z;
            edge.Length = along.Magnitude();
            edge.InverseLength = 1.0f / edge.Length;
            edges.PushBack(edge);
        }
    }
}

// Changes the point in place, so each edge sees the pushes of the edges before it and the order of
// the list affects the result. There is one pass only, and the return value is 1 if any edge
// pushed.
int FloorManager::PushFromBorderEdges(NuVector& point, float radius, const XArray<BorderEdge>& edges, OX3dEntity* floor,
                                      int excludedAttribute)
{
    int pushed = 0;
    for (const BorderEdge& edge : edges) {
        const float across = edge.NormalX * point.x + edge.NormalZ * point.z + edge.Offset;
        // Points on or beyond the border line are left alone; only those on the inner side and
        // nearer than the radius are pushed.
        if (!(across > 0.0f && across < radius))
            continue;
        // How far the point lies beyond the first end, away from the second.
        const float beyondFirst =
            ((edge.Z0 - edge.Z1) * (point.z - edge.Z0) + (edge.X0 - edge.X1) * (point.x - edge.X0)) *
            edge.InverseLength;
        if (beyondFirst >= radius)
            continue;
        // Past an end the push goes straight away from that corner, and no neighbouring floor is
        // looked for.
        if (beyondFirst >= 0.0f) {
            pushed |= PushFromEnd(point, edge.X0, edge.Z0, beyondFirst, across, radius) ? 1 : 0;
            continue;
        }
        // For an edge from x = 0 to x = 10, a point at x = 4 gives -4 and -6 and so lies alongside
        // it, while one at x = 12 gives -12 and 2 and lies past the second end.
        const float beyondSecond = -(beyondFirst + edge.Length);
        if (beyondSecond >= radius)
            continue;
        if (beyondSecond >= 0.0f) {
            pushed |= PushFromEnd(point, edge.X1, edge.Z1, beyondSecond, across, radius) ? 1 : 0;
            continue;
        }
        // Along the edge: no push when another floor goes on past it.
        const NuVector probe(point.x - edge.NormalX * radius, point.y, point.z - edge.NormalZ * radius);
        NearestFloors beyond;
        // The floor itself is passed as the one to leave out, since the question is whether
        // another floor carries on beyond the edge.
        const int found = GetNearestFloors(&probe, &beyond, floor);
        if (found != OX_FLOOR_NONE) {
            const OX_ID id = found == OX_FLOOR_BELOW ? beyond.Below.ObjectId : beyond.Above.ObjectId;
            OX3dEntity* other = OX3dEntity::Cast(m_Context->GetObjectA(id));
            // A neighbour with the excluded attribute does not count as floor, so the border still
            // pushes; -1 excludes nothing.
            if (excludedAttribute == -1 || !other || !other->HasAttribute(excludedAttribute))
                continue;
        }
        // Brings the distance to exactly the radius: with radius 2 and across 0.5 the point moves
        // 1.5.
        point.x += edge.NormalX * (radius - across);
        point.z += edge.NormalZ * (radius - across);
        pushed = 1;
    }
    return pushed;
}

// Caches one border per pair of floor and mesh and rebuilds it when the floor's world matrix
// differs from the stored one. The table owns the borders through pointers, so the returned
// reference lasts until the entry is removed or the cache cleared.
const XArray<BorderEdge>& FloorManager::BorderOf(OX3dEntity* floor)
{
    const FloorMeshKey key = { floor, floor->GetCurrentMesh() };
    FloorBorder* border = nullptr;
    if (!m_BorderCache.LookUp(key, border)) {
        border = new FloorBorder;
        m_BorderCache.Insert(key, border);
    } else if (border->WorldMatrix == floor->GetWorldMatrix()) {
        return border->Edges;
    }
    border->WorldMatrix = floor->GetWorldMatrix();
    BuildBorderEdges(floor, border->Edges);
    return border->Edges;
}

// Writes the result and returns 1 only when a border pushed the point; otherwise the result is
// untouched. The height is taken over from the point.
int FloorManager::ConstrainToFloor(const NuVector* point, float radius, NuVector* result, int excludedAttribute)
{
    if (!point || !result)
        return 0;
    NearestFloors found;
    // Captures the record by reference, so it reads what the latest GetNearestFloors call filled
    // in.
    auto chosenFloor = [&](int nearest) {
        const OX_ID id = nearest == OX_FLOOR_BELOW ? found.Below.ObjectId : found.Above.ObjectId;
        return nearest == OX_FLOOR_NONE ? nullptr : OX3dEntity::Cast(m_Context->GetObjectA(id));
    };
    OX3dEntity* floor = chosenFloor(GetNearestFloors(point, &found, nullptr));
    if (!floor)
        return 0;
    // Only one excluded floor can be passed over: if the next nearest has the attribute too, there
    // is no constraint.
    if (excludedAttribute != -1 && floor->HasAttribute(excludedAttribute)) {
        floor = chosenFloor(GetNearestFloors(point, &found, floor));
        if (!floor || floor->HasAttribute(excludedAttribute))
            return 0;
    }
    if (!floor->GetCurrentMesh())
        return 0;
    NuVector moved = *point;
    if (!PushFromBorderEdges(moved, radius, BorderOf(floor), floor, excludedAttribute))
        return 0;
    *result = NuVector(moved.x, point->y, moved.z);
    return 1;
}

int FloorManager::ConstrainMoveToFloor(const NuVector* from, const NuVector* to, float radius, NuVector* result,
                                       int excludedAttribute)
{
    if (!from || !to || !result)
        return 0;
    // No usable step length can be derived from such a radius or such points, so only the end
    // point is tested.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !IsFinite(*from) || !IsFinite(*to))
        return ConstrainToFloor(to, radius, result, excludedAttribute);
    const NuVector move = *to - *from;
    const float distance = move.Magnitude();
    if (radius > distance)
        return ConstrainToFloor(to, radius, result, excludedAttribute);
    // Steps slightly shorter than the radius keep a border from slipping between two tested
    // points. Radius 1 over distance 5 gives 5 points, from 0.99 to 4.95, and the end point is
    // tested last.
    float step = 0.99f * radius;
    double steps = std::floor(static_cast<double>(distance) / step);
    // At the cap the step grows instead: distance 5000 with radius 1 is tested every 5 units.
    if (steps > MaximumMoveSteps) {
        steps = MaximumMoveSteps;
        step = static_cast<float>(distance / MaximumMoveSteps);
    }
    // The intermediate points lie on the straight line, not on constrained points.
    const NuVector increment = move * (step / distance);
    NuVector current = *from;
    for (int index = 0; index < static_cast<int>(steps); ++index) {
        current = current + increment;
        // The first constrained point ends the move, so the result lies at the first border met
        // and not near the end. The starting point itself is not tested.
        if (ConstrainToFloor(&current, radius, result, excludedAttribute))
            return 1;
    }
    return ConstrainToFloor(to, radius, result, excludedAttribute);
}
