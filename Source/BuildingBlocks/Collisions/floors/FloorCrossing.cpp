/*
 * Narrows a floor mesh down to the faces near a segment and then finds where the segment crosses
 * the edges of one face. CollectCrossedFaces is a coarse test on extents in the floor's local
 * space, while NearestEdgeCrossing works in world space on a face index of the same current mesh.
 * Neither keeps state between calls, so a face index is meaningful only while that mesh stays
 * current.
 */
#include "FloorCrossing.h"

#include <algorithm>
#include <cmath>

#include "NuIntersect.h"
#include "NuPlane.h"
#include "NuRay.h"
#include "OX3dEntity.h"
#include "OXMesh.h"

namespace {

// Slack of the edge's extent when a crossing is tested against it.
constexpr float EdgeSlack = 0.001f;

bool FaceVertices(OXMesh& mesh, int face, int indices[3])
{
    if (face < 0 || face >= mesh.GetFaceCount())
        return false;
    mesh.GetFaceVertexIndex(face, &indices[0], &indices[1], &indices[2]);
    const int vertexCount = mesh.GetVertexCount();
    // A face may name vertices past a lowered vertex count.
    return std::all_of(indices, indices + 3, [vertexCount](int index) { return index >= 0 && index < vertexCount; });
}

bool Within(float value, float a, float b)
{
    // The slack is absolute: for an edge at x = 2 running along z, a hit at 2.0005 passes and one
    // at 2.002 does not.
    return value >= std::min(a, b) - EdgeSlack && value <= std::max(a, b) + EdgeSlack;
}

} // namespace

int CollectCrossedFaces(OX3dEntity& floor, const NuVector& from, const NuVector& to, int* faces, int max)
{
    OXMesh* mesh = floor.GetCurrentMesh();
    if (!mesh || max <= 0)
        return 0;
    NuVector a;
    NuVector b;
    // Moving the two ends into local space once avoids transforming every vertex of the mesh.
    floor.InverseTransform(&a, &from);
    floor.InverseTransform(&b, &to);
    NuVector direction;
    NuVector up;
    floor.GetOrientation(&direction, &up);
    const NuVector magnitude = Absolute(up);
    int dominant = 0;
    if (magnitude.y > magnitude[dominant])
        dominant = 1;
    if (magnitude.z > magnitude[dominant])
        dominant = 2;
    // The two axes other than the dominant one: 1 gives 0 and 2, and 2 gives 0 and 1. On a tie the
    // lower axis is dominant.
    const int axes[2] = { dominant == 0 ? 1 : 0, dominant == 2 ? 1 : 2 };
    int count = 0;
    const int faceCount = mesh->GetFaceCount();
    for (int face = 0; face < faceCount; ++face) {
        int indices[3];
        if (!FaceVertices(*mesh, face, indices))
            continue;
        NuVector vertices[3];
        for (int corner = 0; corner < 3; ++corner)
            mesh->GetVertexPosition(indices[corner], &vertices[corner]);
        bool overlaps = true;
        for (int axis : axes) {
            const float low = std::min({ vertices[0][axis], vertices[1][axis], vertices[2][axis] });
            const float high = std::max({ vertices[0][axis], vertices[1][axis], vertices[2][axis] });
            // Compares bounding ranges only, so a face may be collected that the segment passes
            // by; touching ranges count as overlap.
            if (high < std::min(a[axis], b[axis]) || low > std::max(a[axis], b[axis]))
                overlaps = false;
        }
        if (!overlaps)
            continue;
        faces[count++] = face;
        // The array must hold max entries; faces after the last one that fits are not looked at.
        if (count == max)
            return max;
    }
    return count;
}

float NearestEdgeCrossing(OX3dEntity& floor, const NuVector& from, const NuVector& to, int face, NuVector& crossing,
                          NuVector& edgeStart, NuVector& edgeEnd)
{
    OXMesh* mesh = floor.GetCurrentMesh();
    int indices[3];
    if (!mesh || !FaceVertices(*mesh, face, indices))
        return NoEdgeCrossing;
    NuVector points[3];
    for (int corner = 0; corner < 3; ++corner) {
        NuVector local;
        mesh->GetVertexPosition(indices[corner], &local);
        floor.Transform(&points[corner], &local);
    }
    float best = NoEdgeCrossing;
    // Pairs follow corner numbers and not the winding, so edgeStart is the corner with the lower
    // number.
    constexpr int edges[3][2] = { { 0, 1 }, { 0, 2 }, { 1, 2 } };
    const NuRay segment = NuRay::FromPoints(from, to);
    for (const auto& edge : edges) {
        const NuVector& e0 = points[edge[0]];
        const NuVector& e1 = points[edge[1]];
        // Swapping x and z with one sign changed gives a horizontal normal: an edge from (0,0,0)
        // to (4,0,0) yields (0,0,-1).
        const NuVector normal = Normalize(NuVector(e1.z - e0.z, 0.0f, e0.x - e1.x));
        NuVector hit;
        float t = 0.0f;
        if (!NuIntersect::SegmentPlane(segment, NuPlane(normal, e0), hit, t))
            continue;
        // Within the edge in both x and z: an edge along z has no x range.
        if (!Within(hit.x, e0.x, e1.x) || !Within(hit.z, e0.z, e1.z))
            continue;
        const float distance = SquareMagnitude(to - hit);
        // The distance includes height. On a tie the earlier edge stays, and a crossing whose
        // squared distance is not below NoEdgeCrossing, about 3162 units away, is not taken.
        if (distance < best) {
            best = distance;
            crossing = hit;
            edgeStart = e0;
            edgeEnd = e1;
        }
    }
    return best;
}
