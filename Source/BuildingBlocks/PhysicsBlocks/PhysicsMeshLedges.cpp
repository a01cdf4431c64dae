/*
 * Feeds a mesh to a surface builder, either as one convex ledge around its distinct vertex
 * positions or as one ledge per triangle. Both functions scale the positions and return how many
 * ledges the builder accepted, so 0 means that the mesh added nothing.
 */
#include "PhysicsMeshLedges.h"

#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "OXMesh.h"
#include "OxPhysicsSurface.h"

namespace {

// Positions equal as floats (so -0 equals 0) are one vertex.
struct PositionHash
{
    size_t operator()(const NuVector& position) const
    {
        uint32_t bits[3];
        // Adding 0.0f turns -0 into +0. Their bits differ, so without it two equal positions could
        // get different hashes and both be kept.
        const float components[3] = { position.x + 0.0f, position.y + 0.0f, position.z + 0.0f };
        std::memcpy(bits, components, sizeof(bits));
        return (static_cast<size_t>(bits[0]) * 73856093u) ^ (static_cast<size_t>(bits[1]) * 19349663u) ^
               (static_cast<size_t>(bits[2]) * 83492791u);
    }
};

struct PositionEqual
{
    bool operator()(const NuVector& a, const NuVector& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

OxPlatform::PhysicsVector Scaled(const NuVector& position, const NuVector& scale)
{
    return { static_cast<double>(position.x * scale.x), static_cast<double>(position.y * scale.y),
             static_cast<double>(position.z * scale.z) };
}

bool IsNumber(const NuVector& position)
{
    return !std::isnan(position.x) && !std::isnan(position.y) && !std::isnan(position.z);
}

} // namespace

int ConvexLedgeFromMesh(OxPlatform::PhysicsSurfaceBuilder& builder, OXMesh& mesh, const NuVector& scale)
{
    const int count = mesh.GetVertexCount();
    uint32_t stride = 0;
    const auto* positions = static_cast<const unsigned char*>(mesh.GetPositionsPtr(&stride));
    if (!positions || count <= 0)
        return 0;
    // The first occurrence of each position, in order; a NaN equals nothing,
    // so each is kept (and the ledge then refused).
    std::unordered_set<NuVector, PositionHash, PositionEqual> seen;
    std::vector<OxPlatform::PhysicsVector> kept;
    for (int index = 0; index < count; ++index) {
        NuVector position;
        // Positions lie stride bytes apart, which need not be the size of a vector.
        std::memcpy(&position, positions + static_cast<size_t>(index) * stride, sizeof(position));
        // Positions A, B, A keep A, B. They are compared before scaling, so distinct ones that a
        // zero scale brings together all reach the builder.
        if (IsNumber(position) && !seen.insert(position).second)
            continue;
        kept.push_back(Scaled(position, scale));
    }
    return builder.AddConvexLedge(kept.data(), static_cast<int>(kept.size())) ? 1 : 0;
}

int TriangleLedgesFromMesh(OxPlatform::PhysicsSurfaceBuilder& builder, OXMesh& mesh, const NuVector& scale)
{
    const int vertices = mesh.GetVertexCount();
    const int faces = mesh.GetFaceCount();
    int added = 0;
    for (int face = 0; face < faces; ++face) {
        // A corner that the mesh leaves unset stays -1 and fails the range check below, which
        // skips the face.
        int corners[3] = { -1, -1, -1 };
        mesh.GetFaceVertexIndex(face, &corners[0], &corners[1], &corners[2]);
        OxPlatform::PhysicsVector points[3];
        bool inside = true;
        for (int corner = 0; corner < 3; ++corner) {
            // Checked before the position is read, so an index outside the mesh is not looked up.
            inside = inside && corners[corner] >= 0 && corners[corner] < vertices;
            if (!inside)
                break;
            NuVector position;
            mesh.GetVertexPosition(corners[corner], &position);
            points[corner] = Scaled(position, scale);
        }
        // Of 12 faces, one with a bad index and one refused by the builder leave a result of 10.
        if (inside && builder.AddTriangleLedge(points[0], points[1], points[2]))
            ++added;
    }
    return added;
}
