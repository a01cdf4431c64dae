// The collision manager's exact tests: box against box, box against faces,
// faces against faces, the choice by geometry precision and the walks over
// hierarchies. Characters are tested through their root body part.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CollisionManager.h"
#include "EntityGeometry.h"
#include "FaceGrid.h"
#include "NuDistance.h"
#include "NuIntersect.h"
#include "NuOBB.h"
#include "NuRay.h"
#include "NuTransformPoints.h"
#include "OX3dEntity.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"

namespace {

constexpr float FaceBoxMargin = 0.001f;
constexpr float SegmentDistanceFactor = 0.0001f;
constexpr int AllOutcodeBits = 0x3F;
// Above this many face pairs, a grid over the first mesh's faces finds the
// pairs worth testing.
constexpr size_t GridFacePairs = 4096;
// Face boxes grow by this share of the region's size, so that faces the
// exact test takes as touching are never left out.
constexpr float FaceBoxPadding = 1e-5f;

// The body part that stands for a character in the tests, or the entity
// itself; null for a character without root body part.
OX3dEntity* Stand(OX3dEntity* entity)
{
    if (!entity || !OXIsChildClassOf(entity, OXCID_CHARACTER))
        return entity;
    OXCharacter* character = OXCharacter::Cast(entity);
    OXBodyPart* root = character ? character->GetRootBodyPart() : nullptr;
    return root ? static_cast<OX3dEntity*>(root) : nullptr;
}

struct PlacedBox
{
    NuBbox Box;
    OX3dEntity* Entity = nullptr;
};

// The box of an entity as the box tests take it; a character uses its root
// body part's hierarchical box whatever the flag says.
bool BoxOf(OX3dEntity* entity, int hierarchy, int local, PlacedBox& placed)
{
    if (!entity)
        return false;
    if (OXIsChildClassOf(entity, OXCID_CHARACTER)) {
        placed.Entity = Stand(entity);
        if (!placed.Entity)
            return false;
        placed.Box = placed.Entity->GetHierarchicalBox(local);
        return true;
    }
    placed.Entity = entity;
    placed.Box = hierarchy ? entity->GetHierarchicalBox(local) : entity->GetBoundingBox(local);
    return true;
}

int Outcode(const NuVector& point, const NuBbox& box)
{
    int code = 0;
    if (point.x > box.Max.x)
        code |= 0x01;
    else if (point.x < box.Min.x)
        code |= 0x02;
    if (point.y > box.Max.y)
        code |= 0x04;
    else if (point.y < box.Min.y)
        code |= 0x08;
    if (point.z < box.Min.z)
        code |= 0x10;
    else if (point.z > box.Max.z)
        code |= 0x20;
    return code;
}

NuBbox Enlarged(const NuBbox& box, float margin)
{
    const NuVector grow(margin, margin, margin);
    return NuBbox(box.Min - grow, box.Max + grow);
}

// b's space into a's: b's world matrix followed by a's inverse world matrix.
NuMatrix Between(OX3dEntity& from, OX3dEntity& into)
{
    NuMatrix result;
    Nu3DMultiplyMatrix(result, into.GetInverseWorldMatrix(), from.GetWorldMatrix());
    return result;
}

bool SegmentHitsFace(const NuVector& start, const NuVector& end, const NuVector& p0, const NuVector& p1,
                     const NuVector& p2, const NuVector& normal)
{
    NuVector hit;
    float distance = 0.0f;
    return NuIntersect::SegmentFace(NuRay::FromPoints(start, end), p0, p1, p2, normal, hit, distance) != 0;
}

} // namespace

int CollisionManager::BoxBoxIntersection(OX3dEntity* a, int hierarchyA, int orientedA, OX3dEntity* b, int hierarchyB,
                                         int orientedB)
{
    PlacedBox first;
    PlacedBox second;
    if (!BoxOf(a, hierarchyA, orientedA ? 1 : 0, first) || !BoxOf(b, hierarchyB, orientedB ? 1 : 0, second))
        return 0;
    if (!orientedA && !orientedB)
        return NuIntersect::AABBAABB(first.Box, second.Box);
    if (!orientedA)
        return NuIntersect::AABBOBB(first.Box, NuOBB(second.Box, second.Entity->GetWorldMatrix()));
    if (!orientedB)
        return NuIntersect::AABBOBB(second.Box, NuOBB(first.Box, first.Entity->GetWorldMatrix()));
    return NuIntersect::OBBOBB(NuOBB(first.Box, first.Entity->GetWorldMatrix()),
                               NuOBB(second.Box, second.Entity->GetWorldMatrix()));
}

int CollisionManager::BoxFaceIntersection(OX3dEntity* boxEntity, int hierarchy, int oriented, OX3dEntity* faceEntity)
{
    PlacedBox placed;
    if (!faceEntity || !BoxOf(boxEntity, hierarchy, oriented ? 1 : 0, placed))
        return 0;
    const NuBbox box = placed.Box;
    const EntityGeometry geometry(faceEntity);
    if (geometry.VertexCount <= 0 || geometry.FaceCount <= 0)
        return 0;
    NuMatrix transform = faceEntity->GetWorldMatrix();
    if (oriented)
        Nu3DMultiplyMatrix(transform, placed.Entity->GetInverseWorldMatrix(), transform);

    std::vector<NuVector> vertices(static_cast<size_t>(geometry.VertexCount));
    std::vector<int> outcodes(vertices.size());
    TransformPointsStrided(vertices.data(), sizeof(NuVector), geometry.Positions, geometry.PositionStride, transform,
                           geometry.VertexCount);
    int shared = AllOutcodeBits;
    for (size_t vertex = 0; vertex < vertices.size(); ++vertex) {
        outcodes[vertex] = Outcode(vertices[vertex], box);
        shared &= outcodes[vertex];
    }
    if (shared)
        return 0;

    const NuVector diagonals[4][2] = {
        { NuVector(box.Min.x, box.Min.y, box.Min.z), NuVector(box.Max.x, box.Max.y, box.Max.z) },
        { NuVector(box.Min.x, box.Min.y, box.Max.z), NuVector(box.Max.x, box.Max.y, box.Min.z) },
        { NuVector(box.Min.x, box.Max.y, box.Min.z), NuVector(box.Max.x, box.Min.y, box.Max.z) },
        { NuVector(box.Min.x, box.Max.y, box.Max.z), NuVector(box.Max.x, box.Min.y, box.Min.z) },
    };
    for (int face = 0; face < geometry.FaceCount; ++face) {
        int corners[3];
        if (!geometry.FaceVertices(face, corners))
            continue;
        const int codeA = outcodes[corners[0]];
        const int codeB = outcodes[corners[1]];
        const int codeC = outcodes[corners[2]];
        if (!codeA || !codeB || !codeC)
            return 1;
        if (codeA & codeB & codeC)
            continue;
        const NuVector& pa = vertices[corners[0]];
        const NuVector& pb = vertices[corners[1]];
        const NuVector& pc = vertices[corners[2]];
        if (NuIntersect::SegmentBox(NuRay::FromPoints(pa, pb), box) ||
            NuIntersect::SegmentBox(NuRay::FromPoints(pb, pc), box) ||
            NuIntersect::SegmentBox(NuRay::FromPoints(pa, pc), box))
            return 1;
        // A face may cut the box with its edges all outside: the box
        // diagonal most across the face's plane tells.
        const NuVector normal = NuRotateVector(transform, geometry.Normal(face));
        int best = 0;
        float bestDot = -1.0f;
        for (int diagonal = 0; diagonal < 4; ++diagonal) {
            const float dot = std::fabs(DotProduct(diagonals[diagonal][1] - diagonals[diagonal][0], normal));
            if (dot > bestDot) {
                bestDot = dot;
                best = diagonal;
            }
        }
        if (SegmentHitsFace(diagonals[best][0], diagonals[best][1], pa, pb, pc, normal))
            return 1;
    }
    return 0;
}

int CollisionManager::FaceFaceIntersection(OX3dEntity* a, OX3dEntity* b)
{
    if (!a || !b)
        return 0;
    const NuBbox worldA = a->GetBoundingBox(0);
    const NuBbox worldB = b->GetBoundingBox(0);
    for (int axis = 0; axis < 3; ++axis)
        if (worldA.Min[axis] > worldB.Max[axis] + FaceBoxMargin || worldB.Min[axis] - FaceBoxMargin > worldA.Max[axis])
            return 0;
    const EntityGeometry first(a);
    const EntityGeometry second(b);
    if (first.VertexCount <= 0 || second.VertexCount <= 0)
        return 0;

    const NuMatrix bIntoA = Between(*b, *a);
    const NuMatrix aIntoB = Between(*a, *b);
    NuBbox boxB;
    NuBbox boxA;
    TransformBoxAABB(boxB, Enlarged(b->GetBoundingBox(1), FaceBoxMargin), bIntoA);
    TransformBoxAABB(boxA, Enlarged(a->GetBoundingBox(1), FaceBoxMargin), aIntoB);

    std::vector<NuVector> verticesA(static_cast<size_t>(first.VertexCount));
    std::vector<NuVector> verticesB(static_cast<size_t>(second.VertexCount));
    TransformPointsStrided(verticesA.data(), sizeof(NuVector), first.Positions, first.PositionStride, NuMatrix(),
                           first.VertexCount);
    TransformPointsStrided(verticesB.data(), sizeof(NuVector), second.Positions, second.PositionStride, bIntoA,
                           second.VertexCount);
    // One outcode per vertex number: a's vertices against b's box in the low
    // byte, b's (in its own space) against a's box in the next.
    std::vector<int> outcodes(static_cast<size_t>(std::max(first.VertexCount, second.VertexCount)), 0);
    for (int vertex = 0; vertex < first.VertexCount; ++vertex)
        outcodes[vertex] = Outcode(verticesA[vertex], boxB);
    for (int vertex = 0; vertex < second.VertexCount; ++vertex)
        outcodes[vertex] |= Outcode(second.Position(vertex), boxA) << 8;
    auto aBits = [&](int vertex) { return outcodes[vertex] & AllOutcodeBits; };
    auto bBits = [&](int vertex) { return (outcodes[vertex] >> 8) & AllOutcodeBits; };

    struct MeshFace
    {
        int Face;
        int Corners[3];
    };
    // a's faces that may reach into b's box.
    std::vector<MeshFace> facesA;
    for (int face = 0; face < first.FaceCount; ++face) {
        MeshFace entry;
        entry.Face = face;
        if (first.FaceVertices(face, entry.Corners) &&
            !(aBits(entry.Corners[0]) & aBits(entry.Corners[1]) & aBits(entry.Corners[2])))
            facesA.push_back(entry);
    }
    struct FaceInA
    {
        int Face;
        int Corners[3];
        NuVector Normal;
    };
    std::vector<FaceInA> facesB;
    for (int face = 0; face < second.FaceCount; ++face) {
        FaceInA entry;
        entry.Face = face;
        if (!second.FaceVertices(face, entry.Corners) ||
            (bBits(entry.Corners[0]) & bBits(entry.Corners[1]) & bBits(entry.Corners[2])))
            continue;
        entry.Normal = NuRotateVector(bIntoA, second.Normal(face));
        facesB.push_back(entry);
    }

    auto faceBox = [&](const std::vector<NuVector>& vertices, const int(&corners)[3], float padding) {
        NuBbox box;
        for (int corner : corners)
            box.Merge(vertices[corner]);
        const NuVector grow(padding, padding, padding);
        return NuBbox(box.Min - grow, box.Max + grow);
    };
    auto facesMeet = [&](const MeshFace& faceA, const FaceInA& faceB) {
        const int(&c)[3] = faceA.Corners;
        if (!NuIntersect::FaceFace(verticesA[c[0]], verticesA[c[1]], verticesA[c[2]], first.Normal(faceA.Face),
                                   verticesB[faceB.Corners[0]], verticesB[faceB.Corners[1]],
                                   verticesB[faceB.Corners[2]], faceB.Normal))
            return false;
        m_TouchingFace = faceA.Face;
        m_TouchedFace = faceB.Face;
        return true;
    };
    if (facesA.size() * facesB.size() > GridFacePairs) {
        // The faces of each of b's faces come in the order of the double
        // loop, so the same pair is reported.
        NuBbox region = Enlarged(a->GetBoundingBox(1), FaceBoxMargin);
        region.Intersect(boxB);
        const float padding = FaceBoxPadding * Magnitude(region.Max - region.Min) + NuEpsilon;
        std::vector<NuBbox> boxes;
        boxes.reserve(facesA.size());
        for (const MeshFace& faceA : facesA)
            boxes.push_back(faceBox(verticesA, faceA.Corners, padding));
        FaceGrid grid(region, boxes);
        for (const FaceInA& faceB : facesB)
            for (int entry : grid.Query(faceBox(verticesB, faceB.Corners, padding)))
                if (facesMeet(facesA[entry], faceB))
                    return 1;
    } else {
        for (const FaceInA& faceB : facesB)
            for (const MeshFace& faceA : facesA)
                if (facesMeet(faceA, faceB))
                    return 1;
    }

    std::vector<std::pair<int, int>> linesA;
    std::vector<std::pair<int, int>> linesB;
    for (int line = 0; line < first.LineCount; ++line) {
        int ends[2];
        if (first.LineVertices(line, ends) && !(aBits(ends[0]) & aBits(ends[1])))
            linesA.emplace_back(ends[0], ends[1]);
    }
    for (int line = 0; line < second.LineCount; ++line) {
        int ends[2];
        if (second.LineVertices(line, ends) && !(bBits(ends[0]) & bBits(ends[1])))
            linesB.emplace_back(ends[0], ends[1]);
    }
    for (const MeshFace& faceA : facesA) {
        const int(&c)[3] = faceA.Corners;
        for (const auto& [start, end] : linesB)
            if (SegmentHitsFace(verticesB[start], verticesB[end], verticesA[c[0]], verticesA[c[1]], verticesA[c[2]],
                                first.Normal(faceA.Face)))
                return 1;
    }
    if (first.LineCount <= 0)
        return 0;
    for (const FaceInA& faceB : facesB)
        for (const auto& [start, end] : linesA)
            if (SegmentHitsFace(verticesA[start], verticesA[end], verticesB[faceB.Corners[0]],
                                verticesB[faceB.Corners[1]], verticesB[faceB.Corners[2]], faceB.Normal))
                return 1;
    if (second.LineCount <= 0)
        return 0;
    const float threshold = SegmentDistanceFactor * SquareMagnitude(worldA.Max - worldA.Min);
    for (const auto& [startB, endB] : linesB) {
        const NuRay segmentB = NuRay::FromPoints(verticesB[startB], verticesB[endB]);
        for (const auto& [startA, endA] : linesA)
            if (NuDistance::SegmentSegmentSquareDistance(NuRay::FromPoints(verticesA[startA], verticesA[endA]),
                                                         segmentB) < threshold)
                return 1;
    }
    return 0;
}

int CollisionManager::IsInCollision(OX3dEntity* a, int precisionA, OX3dEntity* b, int precisionB)
{
    switch (precisionA | precisionB) {
    case OX_GEOMETRY_BOUNDINGBOX:
        return BoxBoxIntersection(a, 0, 0, b, 0, 0);
    case OX_GEOMETRY_FACES:
        return FaceFaceIntersection(a, b);
    case OX_GEOMETRY_BOUNDINGBOX | OX_GEOMETRY_FACES:
        if (precisionA & OX_GEOMETRY_BOUNDINGBOX)
            return BoxFaceIntersection(a, 0, 1, b);
        return BoxFaceIntersection(b, 0, 1, a);
    default:
        return 0;
    }
}

OX3dEntity* CollisionManager::IsInCollisionWithHierarchy(OX3dEntity* entity, int precision, OX3dEntity* root,
                                                         int rootPrecision)
{
    root = Stand(root);
    if (!root || !BoxBoxIntersection(entity, 0, 0, root, 1, 0))
        return nullptr;
    if (IsInCollision(entity, precision, root, rootPrecision))
        return root;
    const int children = root->GetChildrenCount();
    for (int child = 0; child < children; ++child)
        if (OX3dEntity* hit = IsInCollisionWithHierarchy(entity, precision, root->GetChild(child), rootPrecision))
            return hit;
    return nullptr;
}

int CollisionManager::IsHierarchyInCollisionWithHierarchy(OX3dEntity* a, int precisionA, OX3dEntity* b, int precisionB,
                                                          OX3dEntity** partA, OX3dEntity** partB)
{
    a = Stand(a);
    b = Stand(b);
    if (!a || !b || !BoxBoxIntersection(a, 1, 0, b, 1, 0))
        return 0;
    if (OX3dEntity* hit = IsInCollisionWithHierarchy(a, precisionA, b, precisionB)) {
        if (partA)
            *partA = a;
        if (partB)
            *partB = hit;
        return 1;
    }
    const int children = a->GetChildrenCount();
    for (int child = 0; child < children; ++child)
        if (IsHierarchyInCollisionWithHierarchy(a->GetChild(child), precisionA, b, precisionB, partA, partB))
            return 1;
    return 0;
}
