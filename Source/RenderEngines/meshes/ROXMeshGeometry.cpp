/*
 * Computes face and vertex normals for meshes and finds where a ray or segment hits one. Callers
 * reach most of it through four function pointers, which stay null until InitMeshGeometryFunctions
 * has run. An intersection goes through the mesh's face tree when it is large enough and the line
 * is finite, and otherwise walks the faces in order. Both ways drop faces lying to one side of the
 * line, feed the rest to the same face test and keep the nearest hit. That hit is then turned into
 * a point, normal and texture coordinates, and the material's alpha test can still reject it.
 */
#include "ROXMeshGeometry.h"

#include "NuIntersect.h"
#include "NuMatrix.h"
#include "NuRay.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXMaterialGroup.h"
#include "OXMeshVertex.h"
#include "OXRenderContext.h"
#include "OXTexture.h"
#include "ROXMesh.h"
#include "ROXMeshFaceTree.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

ROXBuildFaceNormalsFunction BuildFaceNormals = nullptr;
ROXBuildVertexNormalsFunction BuildVertexNormals = nullptr;
ROXIntersectMeshSegmentFunction IntersectMeshSegment = nullptr;
ROXNormalizeVectorArrayFunction NormalizeVectorArray = nullptr;

namespace {

// Compared with squared lengths, so it stands for a length of about 0.000345.
constexpr float SmallestSquaredLength = 1.1920929e-7f;
// Below this many faces no corner is classified against the line and each candidate goes straight
// to the face test.
constexpr int ClassifiedFaceCount = 16;
// The distance a real hit has to beat. A hit at or beyond it is counted but never becomes the best
// one, so best.Face stays -1.
constexpr float NoHitDistance = 1e35f;
// From this many faces the ray test goes through the mesh's face tree.
constexpr int TreeFaceCount = 64;
// The share of the coordinates' magnitude that node boxes grow by, far
// above the rounding of a face test.
constexpr float RoundingShare = 1e-5f;
// Faces held back while their records load.
constexpr int WaitingFaces = 8;

enum TextureAddressMode { TextureWrap = 1, TextureMirror = 2, TextureClamp = 3, TextureBorder = 4 };

// Only faces naming existing vertices take part; a damaged file may hold others.
bool FaceIsValid(const uint16_t* corners, int vertexCount)
{
    // The indices are unsigned, so only the upper end needs a check; a vertexCount of zero makes
    // every face invalid.
    return corners[0] < vertexCount && corners[1] < vertexCount && corners[2] < vertexCount;
}

// The normal is the cross product of the two edges leaving corner 0, scaled to length one, so the
// order of the corners decides which way it points.
void ComputeFaceNormals(OXMeshFace* faces, const uint16_t* indices, int faceCount, OXMeshVertex* vertices,
                        int vertexCount)
{
    if (!faces || !indices || !vertices)
        return;
    for (int face = 0; face < faceCount; ++face) {
        const uint16_t* corners = indices + 3 * face;
        if (!FaceIsValid(corners, vertexCount)) {
            // An invalid face gets a zero normal, so that no stale one from earlier geometry is
            // left in its record.
            faces[face].Normal = NuVector(0.0f, 0.0f, 0.0f);
            continue;
        }
        const NuVector& p0 = vertices[corners[0]].Position;
        const NuVector normal = CrossProduct(vertices[corners[1]].Position - p0, vertices[corners[2]].Position - p0);
        const float length = std::sqrt(DotProduct(normal, normal));
        // A face without area has a zero cross product, which is kept as it is instead of being
        // divided by zero.
        faces[face].Normal = length > 0.0f ? normal * (1.0f / length) : normal;
    }
}

// Sums the unit normals of the faces around each vertex, so a large face weighs no more than a
// small one. Normals (1,0,0) and (0,1,0) add up to (1,1,0), which ends as about (0.707,0.707,0).
void ComputeVertexNormals(OXMeshFace* faces, const uint16_t* indices, int faceCount, OXMeshVertex* vertices,
                          int vertexCount)
{
    if (!faces || !indices || !vertices)
        return;
    // The face normals must be fresh before the sums below read them.
    ComputeFaceNormals(faces, indices, faceCount, vertices, vertexCount);
    for (int vertex = 0; vertex < vertexCount; ++vertex)
        vertices[vertex].Normal = NuVector(0.0f, 0.0f, 0.0f);
    for (int face = 0; face < faceCount; ++face) {
        const uint16_t* corners = indices + 3 * face;
        // A bad index would make the addition below write outside the vertex array.
        if (!FaceIsValid(corners, vertexCount))
            continue;
        for (int corner = 0; corner < 3; ++corner)
            vertices[corners[corner]].Normal += faces[face].Normal;
    }
    // A vertex that no valid face uses still holds zero here, and NormalizeMeshNormal leaves it
    // so.
    for (int vertex = 0; vertex < vertexCount; ++vertex)
        NormalizeMeshNormal(vertices[vertex].Normal);
}

void NormalizeVertexNormals(OXMeshVertex* vertices, int count)
{
    if (!vertices)
        return;
    for (int vertex = 0; vertex < count; ++vertex)
        NormalizeMeshNormal(vertices[vertex].Normal);
}

template <class T>
T& StridedElement(void* base, uint32_t stride, int index)
{
    // The stride is widened before the multiplication, so a large offset does not wrap at 32 bits.
    return *reinterpret_cast<T*>(static_cast<uint8_t*>(base) + static_cast<size_t>(stride) * index);
}

// The two planes through the line: vertices all on one side of either make
// the whole mesh a miss, and faces whose corners share a side are skipped.
class LineSides
{
public:
    // m_H and m_G are both at right angles to the direction, so the planes through the origin with
    // these normals both contain the line. A zero direction makes both normals zero; every finite
    // point then gets code 10 and a classified mesh is a miss.
    LineSides(const NuVector& origin, const NuVector& direction)
    {
        NuVector side = CrossProduct(direction, NuVector(0.0f, 1.0f, 0.0f));
        // The direction runs almost along the y axis, where the cross product vanishes, so the x
        // axis takes its place.
        if (DotProduct(side, side) < SmallestSquaredLength)
            side = CrossProduct(direction, NuVector(1.0f, 0.0f, 0.0f));
        m_H = CrossProduct(direction, side);
        m_G = CrossProduct(direction, m_H);
        m_GOrigin = DotProduct(m_G, origin);
        m_HOrigin = DotProduct(m_H, origin);
    }

    // Sets one bit of 1 and 2 for the first plane and one of 4 and 8 for the second; a point on a
    // plane counts as above. Codes 6 and 10 share bit 2, so both points lie above the first plane,
    // while 5 and 10 share nothing. Corners that all share a bit cannot surround the line.
    uint32_t Code(const NuVector& p) const
    {
        return (DotProduct(m_G, p) >= m_GOrigin ? 2u : 1u) | (DotProduct(m_H, p) >= m_HOrigin ? 8u : 4u);
    }

    // One bit per lane of a leaf block whose three corners' Codes share a
    // bit, each lane with Code's arithmetic.
    unsigned SharedSides(const NuFaceTree::LeafBlock& block) const
    {
        // Yields a full mask in each lane whose corner is on or above the plane. The loads are
        // aligned ones, so the block's arrays must sit on 16-byte boundaries.
        const auto above = [&](const NuVector& plane, float origin, int corner) {
            const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(plane.x), _mm_load_ps(block.X[corner])),
                                                     _mm_mul_ps(_mm_set1_ps(plane.y), _mm_load_ps(block.Y[corner]))),
                                          _mm_mul_ps(_mm_set1_ps(plane.z), _mm_load_ps(block.Z[corner])));
            return _mm_cmpge_ps(dot, _mm_set1_ps(origin));
        };
        unsigned shared = 0;
        // With corner masks 7, 5 and 13 for a plane, the AND gives 5 and the OR gives 15, so lanes
        // 0 and 2 lie wholly above and none wholly below. The final & 15 drops the high bits that
        // the inversion sets.
        for (const auto& [plane, origin] : {std::pair<const NuVector&, float>(m_G, m_GOrigin), {m_H, m_HOrigin}}) {
            const __m128 a0 = above(plane, origin, 0);
            const __m128 a1 = above(plane, origin, 1);
            const __m128 a2 = above(plane, origin, 2);
            // All three above, or none (a NaN product counts as below, as in Code).
            shared |= static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(a0, a1), a2))) |
                      (~static_cast<unsigned>(_mm_movemask_ps(_mm_or_ps(_mm_or_ps(a0, a1), a2))) & 15u);
        }
        return shared;
    }

private:
    NuVector m_G;
    NuVector m_H;
    float m_GOrigin = 0.0f;
    float m_HOrigin = 0.0f;
};

// Codes each vertex once, however many faces share it, so the walk needs only two ANDs per face.
std::vector<uint32_t> ClassifyVertices(const LineSides& sides, void* positions, uint32_t stride, int vertexCount)
{
    std::vector<uint32_t> codes(vertexCount);
    for (int vertex = 0; vertex < vertexCount; ++vertex)
        codes[vertex] = sides.Code(StridedElement<NuVector>(positions, stride, vertex));
    return codes;
}

// Node boxes grown by a margin against the ray or segment: the margin
// covers the rounding of the face tests and the slack of stored normals,
// and the parameter range the plane crossing accepts. The three slabs go
// side by side in one register.
class LineBoxTest
{
public:
    // Turns each slab into (bound + offset) * inverse, with origin and margin folded into the
    // offset. With origin 0, direction 2 and margin 0.5 on one axis, a box from 4 to 10 is crossed
    // between (4 - 0.5) / 2 = 1.75 and (10 + 0.5) / 2 = 5.25. A ray can reach that, while a
    // segment ends just past 1.
    LineBoxTest(const NuVector& origin, const NuVector& direction, bool segment, float margin)
    {
        alignas(16) float inverse[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int axis = 0; axis < 3; ++axis)
            inverse[axis] = std::fabs(direction[axis]) < ParallelComponent
                                ? (direction[axis] < 0.0f ? -ParallelInverse : ParallelInverse)
                                : 1.0f / direction[axis];
        const __m128 origin4 = _mm_set_ps(0.0f, origin.z, origin.y, origin.x);
        const __m128 margin4 = _mm_set_ps(0.0f, margin, margin, margin);
        m_Inverse = _mm_load_ps(inverse);
        m_LowOffset = _mm_sub_ps(_mm_setzero_ps(), _mm_add_ps(origin4, margin4));
        m_HighOffset = _mm_sub_ps(margin4, origin4);
        // The range starts a little before 0 and, for a segment, ends a little after 1, so boxes
        // touched right at the ends are still visited.
        m_Enter = _mm_set_ss(-4.0f * NuEpsilon);
        m_Exit = _mm_set_ss(segment ? 1.0f + 4.0f * NuEpsilon : INFINITY);
        for (int axis = 0; axis < 3; ++axis) {
            m_WideInverse[axis] = _mm_set1_ps(inverse[axis]);
            m_WideLowOffset[axis] = _mm_set1_ps(0.0f - (origin[axis] + margin));
            m_WideHighOffset[axis] = _mm_set1_ps(margin - origin[axis]);
        }
        m_WideEnter = _mm_set1_ps(-4.0f * NuEpsilon);
        m_WideExit = _mm_set1_ps(segment ? 1.0f + 4.0f * NuEpsilon : INFINITY);
    }

    // Four boxes at once, each lane with the arithmetic of one box above:
    // one bit per box that passes.
    int operator()(const NuFaceTree::WideNode& node) const
    {
        const auto slab = [&](const float* lows, const float* highs, int axis, __m128& nearer, __m128& farther) {
            const __m128 toLow = _mm_mul_ps(_mm_add_ps(_mm_load_ps(lows), m_WideLowOffset[axis]), m_WideInverse[axis]);
            const __m128 toHigh = _mm_mul_ps(_mm_add_ps(_mm_load_ps(highs), m_WideHighOffset[axis]), m_WideInverse[axis]);
            // A negative direction component reaches the high bound first, so the two crossings
            // are sorted here rather than by sign.
            nearer = _mm_min_ps(toLow, toHigh);
            farther = _mm_max_ps(toLow, toHigh);
        };
        __m128 nearer[3];
        __m128 farther[3];
        slab(node.MinX, node.MaxX, 0, nearer[0], farther[0]);
        slab(node.MinY, node.MaxY, 1, nearer[1], farther[1]);
        slab(node.MinZ, node.MaxZ, 2, nearer[2], farther[2]);
        // A box passes when the last entry comes no later than the first exit. Ranges 1 to 3, 2 to
        // 5 and 0 to 4 give entry 2 and exit 3, a pass; cutting the first to 1 to 1.5 gives exit
        // 1.5, a miss.
        const __m128 enter = _mm_max_ps(_mm_max_ps(nearer[0], nearer[1]), _mm_max_ps(nearer[2], m_WideEnter));
        const __m128 exit = _mm_min_ps(_mm_min_ps(farther[0], farther[1]), _mm_min_ps(farther[2], m_WideExit));
        return _mm_movemask_ps(_mm_cmple_ps(enter, exit));
    }

    // The boxes are a face tree's nodes: each corner is followed by four
    // more bytes, which the fourth lane reads and no result uses.
    bool operator()(const NuVector& minimum, const NuVector& maximum) const
    {
        const __m128 toLow = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(&minimum.x), m_LowOffset), m_Inverse);
        const __m128 toHigh = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(&maximum.x), m_HighOffset), m_Inverse);
        const __m128 nearer = _mm_min_ps(toLow, toHigh);
        const __m128 farther = _mm_max_ps(toLow, toHigh);
        // The shuffles bring y and z down to lane 0, where the single-lane operations combine them
        // with x and the allowed range.
        const __m128 enter = _mm_max_ss(_mm_max_ss(nearer, _mm_shuffle_ps(nearer, nearer, _MM_SHUFFLE(1, 1, 1, 1))),
                                        _mm_max_ss(_mm_shuffle_ps(nearer, nearer, _MM_SHUFFLE(2, 2, 2, 2)), m_Enter));
        const __m128 exit = _mm_min_ss(_mm_min_ss(farther, _mm_shuffle_ps(farther, farther, _MM_SHUFFLE(1, 1, 1, 1))),
                                       _mm_min_ss(_mm_shuffle_ps(farther, farther, _MM_SHUFFLE(2, 2, 2, 2)), m_Exit));
        return _mm_comile_ss(enter, exit);
    }

private:
    // A component this small moves the line by far less than the margin
    // over any distance at which a face test still finds a crossing; its
    // slab is crossed at parameters so large that only a box beside the
    // line on that axis can still pass, which costs a visit, not a hit.
    static constexpr float ParallelComponent = 1e-30f;
    static constexpr float ParallelInverse = 1e30f;

    // For one box: lanes 0 to 2 hold x, y and z.
    __m128 m_Inverse;
    __m128 m_LowOffset;
    __m128 m_HighOffset;
    __m128 m_Enter;
    __m128 m_Exit;
    // For four boxes: each register repeats one axis's value in all lanes, and the array index is
    // the axis.
    __m128 m_WideInverse[3];
    __m128 m_WideLowOffset[3];
    __m128 m_WideHighOffset[3];
    __m128 m_WideEnter;
    __m128 m_WideExit;
};

bool IsFinite(const NuVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float LargestMagnitude(const NuVector& v) { return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))); }

// The nearest hit so far. The two axes are those the face test reported, kept because the corner
// weights are later worked out on the same pair.
struct FaceHit {
    int Face = -1;
    float Distance = NoHitDistance;
    int Axis1 = 0;
    int Axis2 = 1;
};

// Picks one of four tests by segment or ray and by sidedness. The hit point is thrown away, since
// IntersectSegment works it out again from the distance, for the winning face only.
int TestFace(const NuRay& ray, bool segment, bool twoSided, const NuVector& p0, const NuVector& p1,
             const NuVector& p2, const NuVector& normal, float& distance, int& axis1, int& axis2)
{
    NuVector hit;
    if (segment)
        return twoSided ? NuIntersect::SegmentFace(ray, p0, p1, p2, normal, hit, distance, axis1, axis2)
                        : NuIntersect::SegmentFaceCulled(ray, p0, p1, p2, normal, hit, distance, axis1, axis2);
    return twoSided ? NuIntersect::RayFace(ray, p0, p1, p2, normal, hit, distance, axis1, axis2)
                    : NuIntersect::RayFaceCulled(ray, p0, p1, p2, normal, hit, distance, axis1, axis2);
}

// Row-vector transform through a full 4x4 matrix, then the division by w.
void ProjectPoint(const NuMatrix& m, const NuVector& p, float& x, float& y)
{
    const float px = p.x * m.Data[0][0] + p.y * m.Data[1][0] + p.z * m.Data[2][0] + m.Data[3][0];
    const float py = p.x * m.Data[0][1] + p.y * m.Data[1][1] + p.z * m.Data[2][1] + m.Data[3][1];
    const float pw = p.x * m.Data[0][3] + p.y * m.Data[1][3] + p.z * m.Data[2][3] + m.Data[3][3];
    // A w of zero puts the point at (0, 0) instead of at infinity.
    const float reciprocal = pw != 0.0f ? 1.0f / pw : 0.0f;
    x = px * reciprocal;
    y = py * reciprocal;
}

// A face drawn without perspective correction is textured linearly on
// screen: when the ray comes from the player's viewpoint, the coordinates
// are interpolated there instead.
void InterpolateOnScreen(OXMesh* mesh, OXMaterial* material, OXRayIntersectionDesc* description,
                         const NuMatrix* entityWorld, const NuVector* corners[3], const float (*uvs)[2])
{
    if (material->PerspectiveCorrectionEnabled() || !entityWorld)
        return;
    OXContext* context = mesh->GetOXContext();
    OXRenderContext* renderContext = context ? context->GetPlayerRenderContext() : nullptr;
    OX3dEntity* viewpoint = renderContext ? renderContext->GetViewpoint() : nullptr;
    // description->Entity is an input here: the caller must have set it to the entity the ray
    // starts from, or the coordinates stay as they were.
    if (!viewpoint || static_cast<OXObject*>(viewpoint) != description->Entity)
        return;
    NuMatrix view;
    // The corners and the hit point are in the mesh's own space, so the entity's world matrix has
    // to be part of the chain before the projection.
    Nu3DMultiplyMatrix(view, viewpoint->GetInverseWorldMatrix(), *entityWorld);
    NuMatrix projection;
    NuMultiplyMatrix4x4(projection, renderContext->GetProjectionTransformationMatrix(), view);
    NuVector projected[4];
    ProjectPoint(projection, description->Point, projected[3].x, projected[3].y);
    for (int corner = 0; corner < 3; ++corner)
        ProjectPoint(projection, *corners[corner], projected[corner].x, projected[corner].y);
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f;
    // Only x and y of the projected points were filled in, so the weights are taken on axes 0 and
    // 1.
    NuIntersect::GetPointCoefficients(projected[3], projected[0], projected[1], projected[2], 0, 1, c0, c1, c2);
    description->U = c0 * uvs[0][0] + c1 * uvs[1][0] + c2 * uvs[2][0];
    description->V = c0 * uvs[0][1] + c1 * uvs[1][1] + c2 * uvs[2][1];
}

// Returns how many faces the line hits, not just whether it hits, and describes the nearest one if
// a description is given. Without a description the alpha test is not run either. Distances are in
// units of the direction's length: direction (0,0,10) and distance 0.3 lie 3 units along z.
int IntersectSegment(OXMesh* mesh, const NuVector* origin, const NuVector* direction,
                     OXRayIntersectionDesc* description, int segment, const NuMatrix* entityWorld, bool throughTree)
{
    if (!mesh || !origin || !direction)
        return 0;
    const int faceCount = mesh->GetFaceCount();
    const int vertexCount = mesh->GetVertexCount();
    uint32_t positionStride = 0;
    void* positions = mesh->GetPositionsPtr(&positionStride);
    const uint16_t* indices = mesh->GetFaceIndices();
    if (faceCount <= 0 || vertexCount <= 0 || !positions || !indices)
        return 0;

    const LineSides sides(*origin, *direction);
    const bool classified = faceCount >= ClassifiedFaceCount;
    const NuRay ray(*origin, *direction);
    const bool isSegment = segment != 0;
    int hitCount = 0;
    FaceHit best;
    // The nearest hit; among equally near ones the first face, as a walk in
    // face order finds it.
    auto testSided = [&](int face, bool twoSided, const NuVector& normal, const NuVector& p0, const NuVector& p1,
                         const NuVector& p2) {
        float distance = 0.0f;
        int axis1 = 0, axis2 = 1;
        if (!TestFace(ray, isSegment, twoSided, p0, p1, p2, normal, distance, axis1, axis2))
            return;
        ++hitCount;
        // The tie rule makes the result independent of the visiting order: if faces 7 and 3 both
        // lie at 0.5, face 3 wins whichever comes first.
        if (distance < best.Distance || (distance == best.Distance && face < best.Face)) {
            best = FaceHit{face, distance, axis1, axis2};
            // The nearest face's corners are read once the walk ends.
            _mm_prefetch(reinterpret_cast<const char*>(indices + 3 * face), _MM_HINT_T0);
        }
    };
    // The general way, asking the mesh for each face's material and normal. A face without a
    // material is tested as one-sided.
    auto testCorners = [&](int face, uint32_t sharedSide, const NuVector& p0, const NuVector& p1, const NuVector& p2) {
        if (sharedSide)
            return;
        OXMaterial* material = mesh->GetFaceMaterial(face);
        const NuVector* normal = mesh->GetFaceNormal(face);
        testSided(face, material && material->IsTwoSided(), normal ? *normal : NuVector(0.0f, 0.0f, 0.0f), p0, p1, p2);
    };
    // Does not check the indices; the walk calls FaceIsValid before coming here.
    auto testFace = [&](int face, uint32_t sharedSide) {
        const uint16_t* corners = indices + 3 * face;
        testCorners(face, sharedSide, StridedElement<NuVector>(positions, positionStride, corners[0]),
                    StridedElement<NuVector>(positions, positionStride, corners[1]),
                    StridedElement<NuVector>(positions, positionStride, corners[2]));
    };

    // Small meshes, other mesh classes and lines with infinite or NaN parts leave tree null and
    // take the walk below.
    ROXMesh* renderMesh = throughTree && faceCount >= TreeFaceCount ? ROXMesh::Cast(mesh) : nullptr;
    const ROXMeshFaceTree* tree = renderMesh && IsFinite(*origin) && IsFinite(*direction)
                                      ? renderMesh->GetFaceTreeRecord()
                                      : nullptr;
    if (tree) {
        auto sideOf = [&](int face) {
            const uint16_t* corners = indices + 3 * face;
            return sides.Code(StridedElement<NuVector>(positions, positionStride, corners[0])) &
                   sides.Code(StridedElement<NuVector>(positions, positionStride, corners[1])) &
                   sides.Code(StridedElement<NuVector>(positions, positionStride, corners[2]));
        };
        // Rounding errors grow with the size of the coordinates, so the margin does too. Largest
        // magnitudes of 100, 1 and 50 add up to 151 and widen the boxes by 0.00151 on top of the
        // normal slack.
        const float magnitude = LargestMagnitude(*origin) + LargestMagnitude(*direction) +
                                std::fmax(LargestMagnitude(tree->Tree.RootMin()), LargestMagnitude(tree->Tree.RootMax()));
        const LineBoxTest boxTest(*origin, *direction, isSegment, tree->Tree.NormalSlack() + RoundingShare * magnitude);
        // These faces are tested without asking the boxes, whatever the tree query would decide.
        for (int face : tree->Tree.UnsteadyNormals())
            testFace(face, classified ? sideOf(face) : 0);
        // Those faces sit in the tree too: each is tested once.
        const std::vector<int>& unsteady = tree->Tree.UnsteadyNormals();
        // A leaf's corners are the mesh's own (the tree goes when they change).
        const auto visit = [&](int face, const NuVector* corners) {
            // The search needs the list in ascending order. Without this skip such a face could
            // raise hitCount twice.
            if (!unsteady.empty() && std::binary_search(unsteady.begin(), unsteady.end(), face))
                return false;
            // A face handed over without corners has them read from the mesh through its indices.
            if (!corners) {
                testFace(face, classified ? sideOf(face) : 0);
                return false;
            }
            const uint32_t shared =
                classified ? sides.Code(corners[0]) & sides.Code(corners[1]) & sides.Code(corners[2]) : 0;
            testCorners(face, shared, corners[0], corners[1], corners[2]);
            return false;
        };
        // Faces the line's sides leave wait a while for their records
        // (normal and material) to load; the answers take no order.
        uint32_t recordStride = 0;
        const char* records = static_cast<const char*>(mesh->GetFaceNormalsPtr(&recordStride));
        // The mesh's face records hold the normal and the material group, so
        // a face's sidedness is its group's, found once a line.
        const int groupCount = renderMesh->GetMaterialGroupCount();
        // One bit per group: if groups 0 and 3 are two-sided the mask is 9, and 9 >> 3 has its low
        // bit set while 9 >> 2 has not.
        uint32_t twoSidedGroups = 0;
        for (int group = 0; group < groupCount && group < 32; ++group) {
            OXMaterial* material = renderMesh->GetMaterialGroupMaterial(group);
            twoSidedGroups |= material && material->IsTwoSided() ? 1u << group : 0u;
        }
        // The quick way indexes the records as an array of OXMeshFace and has 32 mask bits, so
        // another stride or more groups must use the general way.
        if (!records || recordStride != sizeof(OXMeshFace) || groupCount > 32) {
            tree->Tree.QueryWide(boxTest, visit);
        } else {
            // The leaf query below hands over only blocks, so the loose faces are visited here.
            for (int face : tree->Tree.LooseFaces())
                visit(face, nullptr);
            // Holds copies of the corners, so a waiting face no longer depends on the block it
            // came from.
            struct Waiting
            {
                int Face;
                NuVector Corners[3];
            };
            Waiting waiting[WaitingFaces];
            int waitingCount = 0;
            const auto* faceRecords = reinterpret_cast<const OXMeshFace*>(records);
            const auto testWaiting = [&]() {
                for (int index = 0; index < waitingCount; ++index) {
                    const int face = waiting[index].Face;
                    const OXMeshFace& record = faceRecords[face];
                    // An index past the groups counts as one-sided; checking it first also keeps
                    // the shift below 32.
                    const bool twoSided =
                        record.MaterialIndex < groupCount && ((twoSidedGroups >> record.MaterialIndex) & 1u) != 0;
                    const NuVector* corners = waiting[index].Corners;
                    testSided(face, twoSided, record.Normal, corners[0], corners[1], corners[2]);
                }
                waitingCount = 0;
            };
            tree->Tree.QueryWideLeaves(boxTest, [&](const NuFaceTree::LeafBlock& block, uint32_t count) {
                // One bit for each used lane: a count of 3 gives 7. If SharedSides then returns 5,
                // only bit 2 remains, which is lane 1. Whatever it reports for unused lanes is
                // masked away.
                unsigned open = (1u << count) - 1u;
                if (classified)
                    open &= ~sides.SharedSides(block);
                while (open) {
                    const int lane = __builtin_ctz(open);
                    // Clears the lowest set bit, as 6 & 5 leaves 4. It must happen before the
                    // continue below, or a skipped face would keep the loop running forever.
                    open &= open - 1u;
                    const int face = block.Face[lane];
                    if (!unsteady.empty() && std::binary_search(unsteady.begin(), unsteady.end(), face))
                        continue;
                    _mm_prefetch(records + static_cast<size_t>(face) * recordStride, _MM_HINT_T0);
                    Waiting& next = waiting[waitingCount++];
                    next.Face = face;
                    for (int corner = 0; corner < 3; ++corner)
                        next.Corners[corner] = NuVector(block.X[corner][lane], block.Y[corner][lane], block.Z[corner][lane]);
                    // Emptying the list as soon as it is full keeps the next
                    // waiting[waitingCount++] inside the array.
                    if (waitingCount == WaitingFaces)
                        testWaiting();
                }
                return false;
            });
            // Up to seven faces can still be waiting, and hitCount and best are not final until
            // they are tested.
            testWaiting();
        }
    } else {
        std::vector<uint32_t> codes;
        if (classified) {
            codes = ClassifyVertices(sides, positions, positionStride, vertexCount);
            uint32_t common = 0xFFFFFFFF;
            for (uint32_t code : codes)
                common &= code;
            // A bit shared by all vertices puts the whole mesh on one side of a plane through the
            // line, so no face needs a test.
            if (common)
                return 0;
        }
        for (int face = 0; face < faceCount; ++face) {
            const uint16_t* corners = indices + 3 * face;
            // Must come before the codes are looked up, since a bad index would read past their
            // end.
            if (!FaceIsValid(corners, vertexCount))
                continue;
            testFace(face, codes.empty() ? 0 : codes[corners[0]] & codes[corners[1]] & codes[corners[2]]);
        }
    }
    if (!hitCount || !description || best.Face < 0)
        return hitCount;

    const uint16_t* corners = indices + 3 * best.Face;
    const NuVector* cornerPositions[3];
    for (int corner = 0; corner < 3; ++corner)
        cornerPositions[corner] = &StridedElement<NuVector>(positions, positionStride, corners[corner]);
    description->Point = *origin + *direction * best.Distance;
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f;
    // The weights say how much each corner counts at the hit point, and serve for the normal and
    // the texture coordinates alike.
    NuIntersect::GetPointCoefficients(description->Point, *cornerPositions[0], *cornerPositions[1],
                                      *cornerPositions[2], best.Axis1, best.Axis2, c0, c1, c2);
    NuVector normals[3];
    float uvs[3][2] = {};
    for (int corner = 0; corner < 3; ++corner) {
        mesh->GetVertexNormal(corners[corner], &normals[corner]);
        mesh->GetVertexTextureCoordinates(corners[corner], &uvs[corner][0], &uvs[corner][1], -1);
    }
    // The blend is not scaled back to length one: equal halves of (1,0,0) and (0,1,0) give a
    // normal about 0.707 long.
    description->Normal = normals[0] * c0 + normals[1] * c1 + normals[2] * c2;
    description->U = c0 * uvs[0][0] + c1 * uvs[1][0] + c2 * uvs[2][0];
    description->V = c0 * uvs[0][1] + c1 * uvs[1][1] + c2 * uvs[2][1];

    if (OXMaterial* material = mesh->GetFaceMaterial(best.Face)) {
        // Runs before the alpha test, so that the texel is looked up at the final coordinates.
        InterpolateOnScreen(mesh, material, description, entityWorld, cornerPositions, uvs);
        // Only the nearest face is looked at: if its texel fails, the call returns 0 even when
        // faces behind it were hit. Point, Normal, U and V are already written by then, Distance
        // and Face are not.
        if (!AlphaTestTexel(material, description->U, description->V))
            return 0;
    }
    description->Distance = best.Distance;
    description->Face = best.Face;
    return hitCount;
}

int IntersectSegmentWithMesh(OXMesh* mesh, const NuVector* origin, const NuVector* direction,
                             OXRayIntersectionDesc* description, int segment, const NuMatrix* entityWorld)
{
    return IntersectSegment(mesh, origin, direction, description, segment, entityWorld, true);
}

// Brings a texture coordinate into the image by address mode. Wrapping turns 2.25 into 0.25 and
// -0.25 into 0.75; mirroring turns 1.25 into 0.75, because its whole part is odd.
float AddressCoordinate(float value, int mode)
{
    switch (mode) {
    case TextureWrap:
    case TextureMirror: {
        const float whole = std::trunc(value);
        float fraction = value - whole;
        if (fraction < 0.0f)
            fraction += 1.0f;
        if (mode == TextureMirror && std::fmod(whole, 2.0f) != 0.0f)
            fraction = 1.0f - fraction;
        return fraction;
    }
    case TextureClamp:
    case TextureBorder:
        return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // Other modes keep the value, so the caller has to cope with any coordinate.
    default:
        return value;
    }
}

} // namespace

// Scales by an approximate reciprocal square root, sharpened by one Newton step, so the length
// comes out close to one, not exact. For a squared length of 4 an estimate of 0.5 is already
// right: the factor 1.5 - 0.5 * 4 * 0.25 is 1.
void NormalizeMeshNormal(NuVector& vector)
{
    const float squared = DotProduct(vector, vector);
    // Written as a negation so that NaN returns here too. A vector such as (0.0003,0,0), with
    // squared length 0.00000009, is left unchanged.
    if (!(squared > SmallestSquaredLength))
        return;
    const float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(squared)));
    vector = vector * (estimate * (1.5f - 0.5f * squared * estimate * estimate));
}

// Returns 1 when the texel is opaque enough to count as a hit. Without a material, a texture or a
// reference above zero there is nothing to test, and the hit stands.
int AlphaTestTexel(OXMaterial* material, float u, float v)
{
    OXTexture* texture = material ? material->GetTexture(0) : nullptr;
    if (!texture)
        return 1;
    const uint8_t reference = material->GetAlphaRef();
    if (reference == 0)
        return 1;
    const int mode = material->GetTextureAddressMode();
    u = AddressCoordinate(u, mode);
    v = AddressCoordinate(v, mode);
    // Scaling by the size less one makes coordinate 1 land on the last texel: at width 256, 0.5
    // gives 127.5, which is cut to column 127.
    const float column = static_cast<float>(texture->GetWidth() - 1) * u;
    const float row = static_cast<float>(texture->GetHeight() - 1) * v;
    // Coordinates left outside the image (modes that keep them, NaN) read nothing.
    if (!(column >= 0.0f && row >= 0.0f && column < 2147483520.0f && row < 2147483520.0f))
        return 0;
    // The check above keeps both values within what an int can hold, so the casts are defined.
    const uint32_t texel = texture->GetPixel(static_cast<int>(column), static_cast<int>(row), -1);
    // Alpha is the top byte, and an equal value passes: 0x80FF0000 gives 128, which passes a
    // reference of 128 and fails 129.
    return (texel >> 24) >= reference ? 1 : 0;
}

// Takes the face walk whatever the mesh's size, so no face tree is built or read. The result
// follows the same rules for the nearest hit, ties and alpha.
int IntersectMeshSegmentByWalk(OXMesh* mesh, const NuVector* origin, const NuVector* direction,
                               OXRayIntersectionDesc* description, int segment, const NuMatrix* entityWorld)
{
    return IntersectSegment(mesh, origin, direction, description, segment, entityWorld, false);
}

// Must run before anything calls through the four pointers. Running it again only stores the same
// functions.
void InitMeshGeometryFunctions()
{
    BuildFaceNormals = ComputeFaceNormals;
    BuildVertexNormals = ComputeVertexNormals;
    IntersectMeshSegment = IntersectSegmentWithMesh;
    NormalizeVectorArray = NormalizeVertexNormals;
}
