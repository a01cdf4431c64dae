// The nearest floors above and below a point, on the vertical through it:
// the box and height pre-tests, box floors and face floors.
#include <cmath>
#include <cstdint>

#include "FloorManager.h"
#include "NuBbox.h"
#include "NuFaceTree.h"
#include "NuIntersect.h"
#include "NuPlane.h"
#include "NuRay.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "XObjectPointerArray.h"

namespace {

constexpr NuVector WorldUp(0.0f, 1.0f, 0.0f);
// From this many faces a floor's faces are found through its mesh's face tree.
constexpr int TreeFaceCount = 64;

NearestFloor NoFloor(float distance)
{
    NearestFloor floor;
    floor.ObjectId = 0;
    floor.FaceIndex = -1;
    floor.Normal[0] = floor.Normal[1] = floor.Normal[2] = 0.0f;
    floor.Distance = distance;
    return floor;
}

void Take(NearestFloor& floor, OX3dEntity& entity, int face, const NuVector& normal, float distance)
{
    floor.ObjectId = entity.GetID();
    floor.FaceIndex = face;
    floor.Normal[0] = normal.x;
    floor.Normal[1] = normal.y;
    floor.Normal[2] = normal.z;
    floor.Distance = distance;
}

// The vertical through the point can meet the floor's box only when the
// box spans the point's x and z, and only nearer than what was found.
bool MayBeNearer(const NuBbox& box, const NuVector& point, const NearestFloors& found)
{
    if (point.x < box.Min.x || point.x > box.Max.x || point.z < box.Min.z || point.z > box.Max.z)
        return false;
    if (point.y > box.Max.y)
        return point.y - box.Max.y <= std::fabs(found.Below.Distance);
    if (point.y <= box.Min.y)
        return box.Min.y - point.y <= found.Above.Distance;
    return true;
}

// The faces of one mesh seen along a line in the mesh's frame: the
// rectangle the line crosses the mesh's box in, on the two axes other than
// the line's dominant one.
class FaceScan
{
public:
    FaceScan(OXMesh& mesh, const NuRay& line, int dominant, float cosineLimit)
        : m_Line(line), m_CosineLimit(cosineLimit), m_VertexCount(mesh.GetVertexCount())
    {
        m_Indices = mesh.GetFaceIndices();
        m_Positions = static_cast<const uint8_t*>(mesh.GetPositionsPtr(&m_PositionStride));
        m_AxisA = dominant == 0 ? 1 : 0;
        m_AxisB = dominant == 2 ? 1 : 2;
        const NuBbox& box = *mesh.GetLocalBox();
        NuVector normal;
        normal[dominant] = 1.0f;
        NuVector high;
        NuVector low;
        float parameter = 0.0f;
        m_Valid = NuIntersect::LinePlane(line, NuPlane(normal, -box.Max[dominant]), high, parameter) &&
                  NuIntersect::LinePlane(line, NuPlane(normal, -box.Min[dominant]), low, parameter) && m_Indices &&
                  m_Positions;
        m_MinimumA = std::fmin(high[m_AxisA], low[m_AxisA]);
        m_MaximumA = std::fmax(high[m_AxisA], low[m_AxisA]);
        m_MinimumB = std::fmin(high[m_AxisB], low[m_AxisB]);
        m_MaximumB = std::fmax(high[m_AxisB], low[m_AxisB]);
    }

    bool IsValid() const { return m_Valid; }

    // Whether a box of faces may hold one that Hits accepts: the faces'
    // rectangle test, on the box.
    bool MayHit(const NuVector& minimum, const NuVector& maximum) const
    {
        return minimum[m_AxisA] <= m_MaximumA && m_MinimumA <= maximum[m_AxisA] && minimum[m_AxisB] <= m_MaximumB &&
               m_MinimumB <= maximum[m_AxisB];
    }

    // Whether the line meets the face within the angle limit, and where.
    bool Hits(OXMesh& mesh, int face, NuVector& hit, float& distance) const
    {
        const uint16_t* corners = m_Indices + 3 * face;
        // A script may have lowered the vertex count below what faces name.
        if (corners[0] >= m_VertexCount || corners[1] >= m_VertexCount || corners[2] >= m_VertexCount)
            return false;
        const NuVector& p0 = Position(corners[0]);
        const NuVector& p1 = Position(corners[1]);
        const NuVector& p2 = Position(corners[2]);
        if (!Overlaps(p0[m_AxisA], p1[m_AxisA], p2[m_AxisA], m_MinimumA, m_MaximumA) ||
            !Overlaps(p0[m_AxisB], p1[m_AxisB], p2[m_AxisB], m_MinimumB, m_MaximumB))
            return false;
        const NuVector& normal = *mesh.GetFaceNormal(face);
        // Also every face that looks down.
        if (m_Line.Direction.Dot(normal) < m_CosineLimit)
            return false;
        return NuIntersect::LineFace(m_Line, p0, p1, p2, normal, hit, distance) != 0;
    }

private:
    const NuVector& Position(int vertex) const
    {
        return *reinterpret_cast<const NuVector*>(m_Positions + static_cast<size_t>(vertex) * m_PositionStride);
    }

    // Touching counts as overlapping.
    static bool Overlaps(float a, float b, float c, float minimum, float maximum)
    {
        return std::fmin(a, std::fmin(b, c)) <= maximum && minimum <= std::fmax(a, std::fmax(b, c));
    }

    NuRay m_Line;
    float m_CosineLimit;
    int m_VertexCount;
    const uint16_t* m_Indices = nullptr;
    const uint8_t* m_Positions = nullptr;
    uint32_t m_PositionStride = 0;
    int m_AxisA = 0;
    int m_AxisB = 0;
    float m_MinimumA = 0.0f;
    float m_MaximumA = 0.0f;
    float m_MinimumB = 0.0f;
    float m_MaximumB = 0.0f;
    bool m_Valid = false;
};

// The component of largest magnitude; ties go to x, then y.
int DominantAxis(const NuVector& direction)
{
    int dominant = 0;
    if (direction.y * direction.y > direction.x * direction.x)
        dominant = 1;
    if (direction.z * direction.z > direction[dominant] * direction[dominant])
        dominant = 2;
    return dominant;
}

} // namespace

int FloorManager::GetNearestFloors(const NuVector* point, NearestFloors* result, OX3dEntity* excluded)
{
    if (!point || !result || std::isnan(point->x) || std::isnan(point->y) || std::isnan(point->z))
        return OX_FLOOR_NONE;
    NearestFloors& found = *result;
    found.Above = NoFloor(OX_FLOOR_NODISTANCE);
    found.Below = NoFloor(-OX_FLOOR_NODISTANCE);
    StartProfile();
    const XObjectPointerArray& floors = m_Context->GetAttributeManager()->GetAttributeListPtr(m_FloorAttribute);
    for (OXObject* object : floors) {
        OX3dEntity* floor = OX3dEntity::Cast(object);
        if (!floor || floor == excluded)
            continue;
        OXMesh* mesh = floor->GetCurrentMesh();
        if (!mesh || mesh->GetFaceCount() <= 0)
            continue;
        if (!MayBeNearer(floor->GetBoundingBox(0), *point, found))
            continue;
        int geometry = OX_FLOOR_FACES;
        int firstContact = 0;
        GetFloorObjectParameters(floor, &geometry, nullptr, nullptr, nullptr, &firstContact);
        NuVector hit;
        NuVector normal;
        int face = 0;
        const int hits = geometry == OX_FLOOR_BOUNDINGBOX
                             ? IntersectFloorBox(floor, *point, hit, normal)
                             : IntersectFloorFaces(floor, *point, hit, normal, firstContact, face);
        if (!hits)
            continue;
        const float distance = hit.y - point->y;
        if (distance > 0.0f && distance < found.Above.Distance)
            Take(found.Above, *floor, face, normal, distance);
        else if (distance <= 0.0f && distance > found.Below.Distance)
            Take(found.Below, *floor, face, normal, distance);
    }
    StopProfile();
    if (found.Below.ObjectId)
        return !found.Above.ObjectId || found.Above.Distance > -found.Below.Distance ? OX_FLOOR_BELOW : OX_FLOOR_ABOVE;
    return found.Above.ObjectId ? OX_FLOOR_ABOVE : OX_FLOOR_NONE;
}

int FloorManager::IntersectFloorBox(OX3dEntity* floor, const NuVector& point, NuVector& hit, NuVector& normal)
{
    const NuBbox& box = *floor->GetCurrentMesh()->GetLocalBox();
    NuVector origin;
    NuVector up;
    floor->InverseTransform(&origin, &point, nullptr);
    floor->InverseTransformVector(&up, &WorldUp, nullptr);
    // The slab crossings along the line, whose parameter is the height
    // above the point in the world.
    float entry = -INFINITY;
    float exit = INFINITY;
    NuVector entryNormal;
    NuVector exitNormal;
    for (int axis = 0; axis < 3; ++axis) {
        const float direction = up[axis];
        if (std::fabs(direction) < NuEpsilon) {
            if (origin[axis] < box.Min[axis] || origin[axis] > box.Max[axis])
                return 0;
            continue;
        }
        const float toMin = (box.Min[axis] - origin[axis]) / direction;
        const float toMax = (box.Max[axis] - origin[axis]) / direction;
        const float nearer = std::fmin(toMin, toMax);
        const float farther = std::fmax(toMin, toMax);
        // Going up the line, the box is entered through the face looking down it.
        const float sign = direction > 0.0f ? 1.0f : -1.0f;
        if (nearer > entry) {
            entry = nearer;
            entryNormal = NuVector();
            entryNormal[axis] = -sign;
        }
        if (farther < exit) {
            exit = farther;
            exitNormal = NuVector();
            exitNormal[axis] = sign;
        }
    }
    if (!(entry <= exit) || std::isinf(entry) || std::isinf(exit))
        return 0;
    // The crossing nearer to the point; as near below as above counts as
    // below. A flat box is crossed once, through the side facing the point.
    const bool below = entry == exit ? entry > 0.0f : std::fabs(entry) <= std::fabs(exit);
    const NuVector local = origin + up * (below ? entry : exit);
    floor->Transform(&hit, &local, nullptr);
    floor->TransformVector(&normal, below ? &entryNormal : &exitNormal, nullptr);
    return 1;
}

int FloorManager::IntersectFloorFaces(OX3dEntity* floor, const NuVector& point, NuVector& hit, NuVector& normal,
                                      int firstContact, int& faceIndex, int startFace, FaceSearch search)
{
    OXMesh* mesh = floor ? floor->GetCurrentMesh() : nullptr;
    if (!mesh)
        return 0;
    NuRay line;
    floor->InverseTransform(&line.Origin, &point, nullptr);
    floor->InverseTransformVector(&line.Direction, &WorldUp, nullptr);
    const float squared = line.Direction.SquareMagnitude();
    if (squared > NuEpsilon)
        line.Direction = line.Direction * (1.0f / std::sqrt(squared));
    const FaceScan scan(*mesh, line, DominantAxis(line.Direction), m_AngleLimitCosine);
    if (!scan.IsValid())
        return 0;
    const int faceCount = mesh->GetFaceCount();
    const int start = startFace < 0 ? 0 : startFace;
    int taken = -1;
    NuVector takenHit;
    float best = OX_FLOOR_NODISTANCE;
    const NuFaceTree* tree =
        search == FaceSearch::Tree && faceCount >= TreeFaceCount ? mesh->GetFaceTree() : nullptr;
    if (tree) {
        // The walk goes up from the start face, then (unless the first
        // contact is wanted) down from below it; ties go to the face it
        // meets first.
        auto rank = [&](int face) { return face >= start ? face - start : faceCount - 1 - face; };
        tree->Query([&](const NuVector& minimum, const NuVector& maximum) { return scan.MayHit(minimum, maximum); },
                    [&](int face) {
                        if (face >= faceCount || (firstContact && face < start))
                            return false;
                        NuVector faceHit;
                        float distance = 0.0f;
                        if (!scan.Hits(*mesh, face, faceHit, distance))
                            return false;
                        const float reach = firstContact ? 0.0f : std::fabs(distance);
                        if (reach < best || (taken >= 0 && reach == best && rank(face) < rank(taken))) {
                            best = reach;
                            taken = face;
                            takenHit = faceHit;
                        }
                        return false;
                    });
    } else {
        auto test = [&](int face) {
            NuVector faceHit;
            float distance = 0.0f;
            if (!scan.Hits(*mesh, face, faceHit, distance))
                return false;
            if (firstContact || std::fabs(distance) < best) {
                best = std::fabs(distance);
                taken = face;
                takenHit = faceHit;
            }
            return firstContact != 0;
        };
        bool stopped = false;
        for (int face = start; face < faceCount && !stopped; ++face)
            stopped = test(face);
        for (int face = startFace - 1; face >= 0 && !stopped && !firstContact; --face)
            stopped = test(face);
    }
    if (taken < 0)
        return 0;
    faceIndex = taken;
    floor->TransformVector(&normal, mesh->GetFaceNormal(taken), nullptr);
    floor->Transform(&hit, &takenHit, nullptr);
    return 1;
}

int FloorManager::GetNearestFloor(const NuVector* point, OX3dEntity** floor, int* faceIndex, NuVector* normal,
                                  float* distance, OX3dEntity* excluded)
{
    NearestFloors found;
    const int result = GetNearestFloors(point, &found, excluded);
    NearestFloor chosen = NoFloor(OX_FLOOR_NODISTANCE);
    if (result == OX_FLOOR_BELOW)
        chosen = found.Below;
    else if (result == OX_FLOOR_ABOVE)
        chosen = found.Above;
    if (floor)
        *floor = chosen.ObjectId ? OX3dEntity::Cast(m_Context->GetObjectA(chosen.ObjectId)) : nullptr;
    if (faceIndex)
        *faceIndex = chosen.FaceIndex;
    if (normal)
        *normal = NuVector(chosen.Normal[0], chosen.Normal[1], chosen.Normal[2]);
    if (distance)
        *distance = chosen.Distance;
    return result;
}
