// The collision manager's exact tests: box against box, box against faces,
// faces against faces, the choice by geometry precision and the walks over
// hierarchies. Characters are tested through their root body part.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "CollisionManager.h"
#include "EntityGeometry.h"
#include "FaceGrid.h"
#include "FacePairScratch.h"
#include "NuDistance.h"
#include "NuFaceTree.h"
#include "NuIntersect.h"
#include "NuOBB.h"
#include "NuRay.h"
#include "NuTransformPoints.h"
#include "OX3dEntity.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXMesh.h"

namespace {

// The slack for the early box test in FacesMeet and for the boxes that faces are culled by. A flat
// mesh has a box without thickness, so without this slack rounding alone could drop faces that
// touch.
constexpr float FaceBoxMargin = 0.001f;
// Multiplies a squared length, so 0.0001 stands for one percent of the diagonal: a diagonal of 10
// gives 0.0001 * 100 = 0.01, the square of a distance of 0.1.
constexpr float SegmentDistanceFactor = 0.0001f;
// One bit for each of the six box sides. It is the mask for a stored outcode and the start value
// when outcodes are combined with AND, so that the first vertex clears the bits it lacks.
constexpr int AllOutcodeBits = 0x3F;
// Above this many face pairs, a grid over the first mesh's faces finds the
// pairs worth testing.
constexpr size_t GridFacePairs = 4096;
// Face boxes grow by this share of the region's size, so that faces the
// exact test takes as touching are never left out.
constexpr float FaceBoxPadding = 1e-5f;
// The share of a carried node box's coordinates that it grows by, far above
// the rounding of carrying its corners and the vertices inside it.
constexpr float CarriedBoxRounding = 1e-6f;
// How far a matrix may be from turning and scaling alike, as a share of its
// squared scale.
constexpr float SimilarityTolerance = 1e-5f;

// The body part that stands for a character in the tests, or the entity
// itself; null for a character without root body part.
OX3dEntity* Stand(OX3dEntity* entity)
{
    // Null comes back as null, so callers check the result once, for both a missing entity and a
    // character that has no root body part.
    if (!entity || !OXIsChildClassOf(entity, OXCID_CHARACTER))
        return entity;
    OXCharacter* character = OXCharacter::Cast(entity);
    OXBodyPart* root = character ? character->GetRootBodyPart() : nullptr;
    return root ? static_cast<OX3dEntity*>(root) : nullptr;
}

// Keeps a box together with the entity whose frame it belongs to. For a character that is the root
// body part, so oriented tests must take the matrix from Entity and not from the entity the caller
// passed.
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

// Zero means inside or on the border, as the comparisons are strict. When corners share a bit,
// they all lie beyond the same side and so does everything between them. For a box from 0 to 1 on
// each axis, (2, 0.5, -1) gives 0x01 | 0x10 = 0x11. Z has its lower side on the lower bit, unlike
// x and y, which does not matter as long as all codes come from here.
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

// Only tells whether there is a hit; the hit point and distance are dropped. Segment, corners and
// normal must all be in the same frame.
bool SegmentHitsFace(const NuVector& start, const NuVector& end, const NuVector& p0, const NuVector& p1,
                     const NuVector& p2, const NuVector& normal)
{
    NuVector hit;
    float distance = 0.0f;
    return NuIntersect::SegmentFace(NuRay::FromPoints(start, end), p0, p1, p2, normal, hit, distance) != 0;
}

// Whether the matrix turns and scales alike on every axis, so that face
// normals carried by it still stand on their faces: the face test of faces
// whose boxes are apart then never finds them touching.
bool IsSimilarity(const NuMatrix& matrix, float& factor)
{
    // The three rows must have equal squared lengths and be perpendicular to each other, all
    // within the tolerance. Rows of length 2 give scale 4, factor 2 and tolerance 0.00004; if the
    // third row had length 3, the difference 9 - 4 = 5 would fail. Mirroring passes, as no
    // determinant is looked at.
    const NuVector rows[3] = { matrix.GetRow(0), matrix.GetRow(1), matrix.GetRow(2) };
    const float scale = SquareMagnitude(rows[0]);
    factor = std::sqrt(scale);
    // Written as a negated comparison so that NaN is refused along with zero. The factor has
    // already been written by then, so it means something only when the result is true.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return false;
    const float tolerance = SimilarityTolerance * scale;
    return std::fabs(SquareMagnitude(rows[1]) - scale) <= tolerance &&
           std::fabs(SquareMagnitude(rows[2]) - scale) <= tolerance &&
           std::fabs(DotProduct(rows[0], rows[1])) <= tolerance &&
           std::fabs(DotProduct(rows[1], rows[2])) <= tolerance && std::fabs(DotProduct(rows[0], rows[2])) <= tolerance;
}

// The tree of an entity's mesh when every face it holds is in its nodes.
const NuFaceTree* UsableTree(const EntityGeometry& geometry)
{
    // Null sends the caller to the walk over all faces. A tree with loose faces would miss pairs,
    // since the search only descends nodes, and the search starts at node 0, so there must be at
    // least one node.
    const NuFaceTree* tree = geometry.Mesh ? geometry.Mesh->GetFaceTree() : nullptr;
    return tree && tree->LooseFaces().empty() && !tree->Nodes().empty() ? tree : nullptr;
}

// Boxes that merely touch count as meeting, so pruning by this test does not lose faces that lie
// exactly on a border.
bool BoxesMeet(const NuVector& lowA, const NuVector& highA, const NuVector& lowB, const NuVector& highB)
{
    return lowA.x <= highB.x && lowB.x <= highA.x && lowA.y <= highB.y && lowB.y <= highA.y && lowA.z <= highB.z &&
           lowB.z <= highA.z;
}

// Float rounding grows with the size of the coordinates and not with the size of the box, so the
// slack for carried boxes is taken from this. Coordinates up to 1000 give a slack of 1000 *
// 0.000001 = 0.001.
float LargestMagnitude(const NuBbox& box)
{
    float largest = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        largest = std::max(largest, std::max(std::fabs(box.Min[axis]), std::fabs(box.Max[axis])));
    return largest;
}

// Faces whose stored normal does not stand on them (stale, degenerate) may
// meet faces whose boxes are apart, so they are paired as the walk pairs
// them: with every face when it tests every pair (then the walk itself is
// asked: false), else with the faces sharing a cell of its grid over a's
// faces. face(ofA, index) gives a face as the pairs take it, push(faceA,
// faceB) queues a pair.
template <class FaceOf, class Push>
bool PairUnsteadyFaces(const EntityGeometry& first, const NuFaceTree& treeA, const EntityGeometry& second,
                       const NuFaceTree& treeB, const NuMatrix& bIntoA, const NuBbox& boxA, const NuBbox& boxB,
                       const NuBbox& region, float padding, FaceOf&& face, Push&& push)
{
    // Culled faces are left out here because the walk drops them from its lists as well, whatever
    // their normals are like.
    std::vector<int> unsteadyA;
    std::vector<int> unsteadyB;
    for (int index : treeA.UnsteadyNormals())
        if (!face(true, index).Culled)
            unsteadyA.push_back(index);
    for (int index : treeB.UnsteadyNormals())
        if (!face(false, index).Culled)
            unsteadyB.push_back(index);
    if (unsteadyA.empty() && unsteadyB.empty())
        return true;

    // The walk's face lists: faces not left out by the other mesh's box,
    // which is every face whose corner box meets it.
    auto countMeeting = [](const NuFaceTree& tree, const EntityGeometry& geometry, const NuBbox& box) {
        // The three callbacks answer for a node box that meets the box, a node box that lies
        // wholly inside it (both extreme corners are in) and a single face. The last one builds
        // the face's corner box from the untransformed positions, so the box must be in the mesh's
        // own frame.
        return tree.Count(
            [&](const NuVector& low, const NuVector& high) { return BoxesMeet(low, high, box.Min, box.Max); },
            [&](const NuVector& low, const NuVector& high) {
                return BoxesMeet(low, low, box.Min, box.Max) && BoxesMeet(high, high, box.Min, box.Max);
            },
            [&](int index) {
                int corners[3];
                geometry.FaceVertices(index, corners);
                NuBbox faceBox;
                for (int corner : corners)
                    faceBox.Merge(geometry.Position(corner));
                return BoxesMeet(faceBox.Min, faceBox.Max, box.Min, box.Max);
            });
    };
    // Each mesh is counted against the other's box carried into its own frame: a's faces against
    // boxB, b's faces against boxA.
    const size_t listedA = countMeeting(treeA, first, boxB);
    const size_t listedB = countMeeting(treeB, second, boxA);
    // Must be the same limit that FacesMeet uses to choose between its double loop and its grid.
    // 64 by 64 faces are 4096 pairs, not above the limit, so the walk is asked; 65 by 64 are 4160
    // and are paired here through the cells.
    if (listedA * listedB <= GridFacePairs)
        return false;

    const FaceGridCells cells(region, listedA);
    // Whether a box shares a cell with the given range, ends included: cells 2 to 4 and 4 to 6 on
    // an axis share cell 4. The ranges must overlap on all three axes.
    auto rangesMeet = [&](const NuBbox& box, const int(&low)[3], const int(&high)[3]) {
        int boxLow[3];
        int boxHigh[3];
        if (!cells.CellRange(box, boxLow, boxHigh))
            return false;
        for (int axis = 0; axis < 3; ++axis)
            if (boxLow[axis] > high[axis] || boxHigh[axis] < low[axis])
                return false;
        return true;
    };
    const NuVector grow(padding, padding, padding);
    // For each unsteady face of b, the box of its cell range prunes a's tree, and the cell ranges
    // then decide which of the faces found are paired.
    for (int faceB : unsteadyB) {
        int low[3];
        int high[3];
        if (!cells.CellRange(face(false, faceB).Box, low, high))
            continue;
        const NuBbox reach = cells.Reach(low, high);
        treeA.Query([&](const NuVector& min,
                        const NuVector& max) { return BoxesMeet(min - grow, max + grow, reach.Min, reach.Max); },
                    [&](int faceA) {
                        const auto& entry = face(true, faceA);
                        if (!entry.Culled && rangesMeet(entry.Box, low, high))
                            push(faceA, faceB);
                        return false;
                    });
    }
    // The same from a's side. A pair of two unsteady faces is queued by both loops, and the leaves
    // may queue it again; that only costs a repeated test, as the search ends at the first pair
    // that meets.
    for (int faceA : unsteadyA) {
        int low[3];
        int high[3];
        if (!cells.CellRange(face(true, faceA).Box, low, high))
            continue;
        const NuBbox reach = cells.Reach(low, high);
        treeB.Query(
            [&](const NuVector& min, const NuVector& max) {
                // The nodes of b's tree are in b's frame while the reach is in a's, so each node
                // box is carried over first. The slack covers the padding of the face boxes and
                // the rounding of the carrying.
                NuBbox carried;
                TransformBoxAABB(carried, NuBbox(min, max), bIntoA);
                const float rounding = padding + CarriedBoxRounding * LargestMagnitude(carried);
                const NuVector slack(rounding, rounding, rounding);
                return BoxesMeet(carried.Min - slack, carried.Max + slack, reach.Min, reach.Max);
            },
            [&](int faceB) {
                const auto& entry = face(false, faceB);
                if (!entry.Culled && rangesMeet(entry.Box, low, high))
                    push(faceA, faceB);
                return false;
            });
    }
    return true;
}

} // namespace

// The oriented flags choose the frame of each box. An oriented one is taken in its entity's local
// space and placed by the world matrix; the other is taken in world space and stays aligned to the
// axes. A null entity or a character without root body part gives 0.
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
    // The arguments swap places because the test takes the aligned box first. Overlap does not
    // depend on the order, so the answer is still the one for a and b.
    if (!orientedB)
        return NuIntersect::AABBOBB(second.Box, NuOBB(first.Box, first.Entity->GetWorldMatrix()));
    return NuIntersect::OBBOBB(NuOBB(first.Box, first.Entity->GetWorldMatrix()),
                               NuOBB(second.Box, second.Entity->GetWorldMatrix()));
}

// Works in a frame where the box is aligned to the axes, and goes from cheap to costly: all
// vertices beyond one side, a vertex inside, an edge through the box, and last a box diagonal
// through the face.
int CollisionManager::BoxFaceIntersection(OX3dEntity* boxEntity, int hierarchy, int oriented, OX3dEntity* faceEntity)
{
    PlacedBox placed;
    if (!faceEntity || !BoxOf(boxEntity, hierarchy, oriented ? 1 : 0, placed))
        return 0;
    const NuBbox box = placed.Box;
    const EntityGeometry geometry(faceEntity);
    if (geometry.VertexCount <= 0 || geometry.FaceCount <= 0)
        return 0;
    // For a box in world space the vertices only need the face entity's world matrix. For an
    // oriented box they go on into the local frame of the entity that owns the box, so that the
    // outcodes hold there too.
    NuMatrix transform = faceEntity->GetWorldMatrix();
    if (oriented)
        Nu3DMultiplyMatrix(transform, placed.Entity->GetInverseWorldMatrix(), transform);

    std::vector<NuVector> vertices(static_cast<size_t>(geometry.VertexCount));
    std::vector<int> outcodes(vertices.size());
    TransformPointsStrided(vertices.data(), sizeof(NuVector), geometry.Positions, geometry.PositionStride, transform,
                           geometry.VertexCount);
    // Keeps the bits that every vertex has. Codes 0x01 and 0x05 leave 0x01: the whole mesh lies
    // beyond the upper x side and no face needs a test. Codes 0x01 and 0x02 leave nothing, so the
    // faces are looked at.
    int shared = AllOutcodeBits;
    for (size_t vertex = 0; vertex < vertices.size(); ++vertex) {
        outcodes[vertex] = Outcode(vertices[vertex], box);
        shared &= outcodes[vertex];
    }
    if (shared)
        return 0;

    // The four diagonals between opposite corners, each running from the lower to the upper x
    // side. For any plane that cuts the box, the diagonal most along the plane's normal crosses
    // it.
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
        // A code of zero puts a corner inside or on the box, which settles the test without any
        // segment work.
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
        // With a unit box and a normal along (1, 1, 1) the diagonals give 3, 1, 1 and 1, so the
        // first is used. Equal values keep the earlier diagonal, and the start value of -1 lets
        // even a zero normal pick one.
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

// Tries the tree search where the meshes allow it. FacesMeet falls back to the walk over the face
// lists when the search cannot answer.
int CollisionManager::FaceFaceIntersection(OX3dEntity* a, OX3dEntity* b) { return FacesMeet(a, b, true); }

int CollisionManager::FaceFaceIntersectionByWalk(OX3dEntity* a, OX3dEntity* b) { return FacesMeet(a, b, false); }

// Everything is compared in a's frame: faces with faces first, then lines with faces, then lines
// with lines. Only a pair of faces writes m_TouchingFace (a's face) and m_TouchedFace (b's face).
// After a hit through lines, or no hit, both keep their earlier values.
int CollisionManager::FacesMeet(OX3dEntity* a, OX3dEntity* b, bool throughTrees)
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
    // Only vertices are required here. A mesh without faces may still meet the other one through
    // its lines.
    if (first.VertexCount <= 0 || second.VertexCount <= 0)
        return 0;

    // Both directions are needed: a's vertices are culled against b's box in a's frame, and b's
    // vertices against a's box in b's frame.
    const NuMatrix bIntoA = Between(*b, *a);
    const NuMatrix aIntoB = Between(*a, *b);
    NuBbox boxB;
    NuBbox boxA;
    // The margin is added before the box is carried, so it scales with the matrix. The result is
    // an aligned box around the carried one; it may be larger than needed, which keeps extra faces
    // but loses none.
    TransformBoxAABB(boxB, Enlarged(b->GetBoundingBox(1), FaceBoxMargin), bIntoA);
    TransformBoxAABB(boxA, Enlarged(a->GetBoundingBox(1), FaceBoxMargin), aIntoB);
    // The tree search knows faces only, so meshes with lines go to the walk. The counts are
    // widened before they are multiplied: 70000 by 70000 faces make 4.9 billion pairs, more than a
    // 32-bit int holds.
    if (throughTrees && first.LineCount <= 0 && second.LineCount <= 0 &&
        static_cast<size_t>(first.FaceCount) * static_cast<size_t>(second.FaceCount) > GridFacePairs) {
        const NuFaceTree* treeA = UsableTree(first);
        const NuFaceTree* treeB = UsableTree(second);
        // With normals carried askew faces may meet faces whose boxes are
        // apart: the walk tests those.
        float scale = 0.0f;
        if (treeA && treeB && IsSimilarity(bIntoA, scale)) {
            // A negative answer means that the search declined and the walk below must decide. 0
            // and 1 are final, and on 1 the touching faces have already been written.
            const int met = FacesMeetThroughTrees(*a, first, *treeA, second, *treeB, bIntoA, boxA, boxB, scale);
            if (met >= 0)
                return met;
        }
    }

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
    // Added with OR, as the low byte already holds the code of a's vertex with the same number.
    // Codes 0x11 for a and 0x02 for b are stored as 0x0211; aBits and bBits take them apart again.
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
    // A face of b with its normal carried into a's frame, so that the carrying is done once for
    // the face and not again for every face of a.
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
        // The corners are valid only when FaceVertices succeeds, so it must stay in front of the
        // outcode test, which uses them as indices.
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
    // Both faces are given in a's frame, b's through verticesB and its carried normal. The face
    // numbers are recorded only on a hit, and callers return at once, so the first pair found is
    // the one reported.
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
        // Faces can only meet where both boxes are, so the grid covers just their common part in
        // a's frame.
        region.Intersect(boxB);
        // For a region with a diagonal of 10 the padding is 0.0001 plus NuEpsilon. The added
        // epsilon keeps it above zero when the region has no size.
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
        // A line is dropped only when both ends lie beyond the same side. Ends beyond different
        // sides may still have the box between them.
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
    // The tests that are left all need lines of a, those of b having been tried against a's faces
    // just above.
    if (first.LineCount <= 0)
        return 0;
    for (const FaceInA& faceB : facesB)
        for (const auto& [start, end] : linesA)
            if (SegmentHitsFace(verticesA[start], verticesA[end], verticesB[faceB.Corners[0]],
                                verticesB[faceB.Corners[1]], verticesB[faceB.Corners[2]], faceB.Normal))
                return 1;
    if (second.LineCount <= 0)
        return 0;
    // Lines rarely cross exactly, so two lines count as meeting when they come closer than one
    // percent of the diagonal of a's world box.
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

// Searches pairs of nodes from both trees, lowest face numbers first, so that it reports the pair
// the walk would find first. Returns 1 with the faces written, 0 when none meet, and -1 when the
// walk has to decide. Both trees must come from UsableTree, and bIntoA must have passed
// IsSimilarity, with scale as its factor.
int CollisionManager::FacesMeetThroughTrees(OX3dEntity& a, const EntityGeometry& first, const NuFaceTree& treeA,
                                            const EntityGeometry& second, const NuFaceTree& treeB,
                                            const NuMatrix& bIntoA, const NuBbox& boxA, const NuBbox& boxB, float scale)
{
    NuBbox region = Enlarged(a.GetBoundingBox(1), FaceBoxMargin);
    region.Intersect(boxB);
    // Region and padding are made exactly as in the walk, or the two could take different pairs.
    // As the padding is at least NuEpsilon, a scale of 1 or more passes the check below; a smaller
    // scale needs a region large enough to make up for it.
    const float padding = FaceBoxPadding * Magnitude(region.Max - region.Min) + NuEpsilon;
    // The face test takes b's faces as touching within NuEpsilon of their
    // carried (scaled) normals: that must stay within the padding.
    if (!(NuEpsilon <= padding * scale))
        return -1;
    const NuVector grow(padding, padding, padding);
    const NuMatrix identity;
    const std::vector<NuFaceTree::Node>& nodesA = treeA.Nodes();
    const std::vector<NuFaceTree::Node>& nodesB = treeB.Nodes();
    FacePairScratch& scratch = m_FacePairScratch;
    // The scratch belongs to the manager and is reused. An entry counts as filled only when its
    // stamp equals this call's number, so the arrays need no clearing between calls. Two searches
    // on one manager must therefore not overlap.
    scratch.Start(first.VertexCount, first.FaceCount, second.VertexCount, second.FaceCount,
                  static_cast<int>(nodesB.size()));
    const uint32_t call = scratch.Call;

    // Vertices in a's frame through the same transform as a whole array.
    auto point = [&](FacePairScratch::Side& side, const EntityGeometry& geometry, const NuMatrix& matrix,
                     int vertex) -> const NuVector& {
        if (side.PointStamps[vertex] != call) {
            TransformPointsStrided(&side.Points[vertex], sizeof(NuVector),
                                   geometry.Positions + static_cast<size_t>(vertex) * geometry.PositionStride,
                                   geometry.PositionStride, matrix, 1);
            side.PointStamps[vertex] = call;
        }
        return side.Points[vertex];
    };
    auto pointA = [&](int vertex) -> const NuVector& { return point(scratch.A, first, identity, vertex); };
    auto pointB = [&](int vertex) -> const NuVector& { return point(scratch.B, second, bIntoA, vertex); };
    // A face as the walk over all faces takes it: culled by the other
    // mesh's box (a's vertices against b's box in a's frame, b's against
    // a's box in b's frame) or by the region, else its padded box.
    auto face = [&](bool ofA, int index) -> const FacePairScratch::Face& {
        FacePairScratch::Side& side = ofA ? scratch.A : scratch.B;
        FacePairScratch::Face& entry = side.Faces[index];
        if (side.FaceStamps[index] == call)
            return entry;
        // Stamped and marked as culled before any test, so that each early return leaves a
        // complete answer for the next request.
        side.FaceStamps[index] = call;
        const EntityGeometry& geometry = ofA ? first : second;
        entry.Culled = true;
        if (!geometry.FaceVertices(index, entry.Corners))
            return entry;
        int shared = AllOutcodeBits;
        for (int corner : entry.Corners)
            shared &= ofA ? Outcode(pointA(corner), boxB) : Outcode(second.Position(corner), boxA);
        if (shared)
            return entry;
        NuBbox box;
        for (int corner : entry.Corners)
            box.Merge(ofA ? pointA(corner) : pointB(corner));
        entry.Box = NuBbox(box.Min - grow, box.Max + grow);
        // The padded box is in a's frame for both meshes, which lets it be compared with the
        // region and with faces of the other mesh directly.
        entry.Culled = !BoxesMeet(entry.Box.Min, entry.Box.Max, region.Min, region.Max);
        return entry;
    };
    // b's node box in a's frame, grown by the padding and by the rounding
    // of carrying it.
    auto carried = [&](uint32_t node) -> const NuBbox& {
        NuBbox& box = scratch.Carried[node];
        if (scratch.CarriedStamps[node] != call) {
            TransformBoxAABB(box, NuBbox(nodesB[node].Min, nodesB[node].Max), bIntoA);
            const float rounding = padding + CarriedBoxRounding * LargestMagnitude(box);
            const NuVector slack(rounding, rounding, rounding);
            box = NuBbox(box.Min - slack, box.Max + slack);
            scratch.CarriedStamps[node] = call;
        }
        return box;
    };

    // Node pairs whose boxes meet and the face pairs of leaves, in the
    // order of the double loop (b's face, then a's): the first face pair
    // that meets ends the search, as nothing left comes before it.
    const std::vector<int>& smallestA = treeA.SmallestFaces();
    const std::vector<int>& smallestB = treeB.SmallestFaces();
    // Puts b's face in the upper half, so it outweighs a's: faces (b 1, a 900) come before (b 2, a
    // 7). A pair of nodes gets the smallest face numbers below each, so its key is never above
    // that of a face pair it contains.
    auto key = [](int faceB, int faceA) { return static_cast<uint64_t>(faceB) << 32 | static_cast<uint32_t>(faceA); };
    std::vector<FacePairScratch::Pending>& queue = scratch.Queue;
    auto push = [&](uint32_t nodeA, uint32_t nodeB) {
        queue.push_back({ key(smallestB[nodeB], smallestA[nodeA]), nodeA, nodeB, false });
        // With std::greater the standard heap keeps the smallest key in front, where it would
        // otherwise keep the largest. Each push and pop must use the same comparison.
        std::push_heap(queue.begin(), queue.end(), std::greater<>());
    };
    auto pushFaces = [&](int faceA, int faceB) {
        // Here the two node fields carry face numbers, and the last flag tells the loop to read
        // them that way.
        queue.push_back({ key(faceB, faceA), static_cast<uint32_t>(faceA), static_cast<uint32_t>(faceB), true });
        std::push_heap(queue.begin(), queue.end(), std::greater<>());
    };
    // These pairs must be queued before the search starts: their boxes may be apart, so the
    // descent could miss them, and adding them later could break the order.
    if (!PairUnsteadyFaces(first, treeA, second, treeB, bIntoA, boxA, boxB, region, padding, face, pushFaces))
        return -1;
    push(0u, 0u);
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), std::greater<>());
        const FacePairScratch::Pending pending = queue.back();
        queue.pop_back();
        if (pending.Faces) {
            const int faceA = static_cast<int>(pending.NodeA);
            const int faceB = static_cast<int>(pending.NodeB);
            // The corners can be read without a check because a face pair is queued only after
            // face() has filled in both faces during this call and found neither culled.
            const int(&cornersA)[3] = scratch.A.Faces[faceA].Corners;
            const int(&cornersB)[3] = scratch.B.Faces[faceB].Corners;
            if (!NuIntersect::FaceFace(pointA(cornersA[0]), pointA(cornersA[1]), pointA(cornersA[2]),
                                       first.Normal(faceA), pointB(cornersB[0]), pointB(cornersB[1]),
                                       pointB(cornersB[2]), NuRotateVector(bIntoA, second.Normal(faceB))))
                continue;
            m_TouchingFace = faceA;
            m_TouchedFace = faceB;
            return 1;
        }
        const uint32_t nodeA = pending.NodeA;
        const uint32_t nodeB = pending.NodeB;
        const NuFaceTree::Node& inA = nodesA[nodeA];
        const NuFaceTree::Node& inB = nodesB[nodeB];
        const NuVector lowA = inA.Min - grow;
        const NuVector highA = inA.Max + grow;
        const NuBbox& boxOfB = carried(nodeB);
        // A pair is dropped when its boxes are apart or when either one misses the region, since
        // faces outside the region are culled anyway. Both boxes already include the padding, so
        // they are no tighter than the face boxes below them.
        if (!BoxesMeet(lowA, highA, boxOfB.Min, boxOfB.Max) || !BoxesMeet(lowA, highA, region.Min, region.Max) ||
            !BoxesMeet(boxOfB.Min, boxOfB.Max, region.Min, region.Max))
            continue;
        if (inA.Count && inB.Count) {
            treeB.LeafFaces(inB, [&](int faceB) {
                const FacePairScratch::Face& entryB = face(false, faceB);
                // Leaves only this face of b; the other faces of the leaf still get their turn.
                if (entryB.Culled)
                    return;
                treeA.LeafFaces(inA, [&](int faceA) {
                    const FacePairScratch::Face& entryA = face(true, faceA);
                    if (!entryA.Culled && BoxesMeet(entryA.Box.Min, entryA.Box.Max, entryB.Box.Min, entryB.Box.Max))
                        pushFaces(faceA, faceB);
                });
            });
            continue;
        }
        const NuVector sizeA = inA.Max - inA.Min;
        const NuVector sizeB = boxOfB.Max - boxOfB.Min;
        // Count is nonzero for leaves, which cannot be split, so the other node is taken then.
        // Between two inner nodes the one with the larger surface is split, and a's on a tie.
        // Sizes 2 by 2 by 2 for a and 4 by 4 by 1 for b compare as 12 and 24, so b's node is
        // split.
        const bool splitA =
            inB.Count != 0 || (inA.Count == 0 && sizeA.x * sizeA.y + sizeA.y * sizeA.z + sizeA.z * sizeA.x >=
                                                     sizeB.x * sizeB.y + sizeB.y * sizeB.z + sizeB.z * sizeB.x);
        if (splitA) {
            // The first child is stored right after its parent, and Start of an inner node is the
            // index of the second child.
            push(nodeA + 1, nodeB);
            push(inA.Start, nodeB);
        } else {
            push(nodeA, nodeB + 1);
            push(nodeA, inB.Start);
        }
    }
    // The queue ran empty without a pair that meets. This is a full answer, and FacesMeet does not
    // walk the faces again.
    return 0;
}

int CollisionManager::IsInCollision(OX3dEntity* a, int precisionA, OX3dEntity* b, int precisionB)
{
    // Combining both precisions makes the choice independent of the order of the entities. Two
    // boxes are compared as world boxes, whereas box against faces uses the oriented box of
    // whichever entity asked for box precision. Other combinations count as no collision.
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

// Returns the first part of root's hierarchy that the entity hits, a parent before its children
// and the children in their order. For a character the result is a body part and not the character
// itself.
OX3dEntity* CollisionManager::IsInCollisionWithHierarchy(OX3dEntity* entity, int precision, OX3dEntity* root,
                                                         int rootPrecision)
{
    root = Stand(root);
    // The entity's own box is compared with the box around root's whole hierarchy, so one miss
    // skips the entire branch. Null children end here as well.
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
    // Tests this one part of a against all of b before going down to a's children, so the part
    // reported for a is the first in parent-first order. partA and partB may be null and are left
    // untouched when nothing collides.
    if (OX3dEntity* hit = IsInCollisionWithHierarchy(a, precisionA, b, precisionB)) {
        if (partA)
            *partA = a;
        if (partB)
            *partB = hit;
        return 1;
    }
    const int children = a->GetChildrenCount();
    // The inner call writes partA and partB itself, so a hit only has to be passed up. Each child
    // is checked first by its hierarchical box against that of b, which cuts off branches that are
    // far away.
    for (int child = 0; child < children; ++child)
        if (IsHierarchyInCollisionWithHierarchy(a->GetChild(child), precisionA, b, precisionB, partA, partB))
            return 1;
    return 0;
}
