// Silhouette edges against a reference found the slow way in the test:
// for every face turned to the light, every edge whose neighbour across it
// (matched by positions, so texture seams join) is turned away or missing.
// Closed, open and seamed meshes lit from several sides; the quads' far
// ends; the batches of a caster too large for one 16-bit draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "AddonFixture.h"
#include "SilhouetteData.h"
#include "TestMeshes.h"

namespace {

using Point = std::tuple<float, float, float>;
using Edge = std::pair<Point, Point>;

// A tuple brings the ordering a set needs and exact equality. Exact comparison works here because
// matching corners are given identical coordinates and not computed ones.
Point PointOf(const NuVector& v) { return { v.x, v.y, v.z }; }

// Any corner number other than 0 or 1 yields the third vertex, so callers keep to 0, 1 and 2.
NuVector Corner(OXMesh& mesh, int face, int corner)
{
    int a = 0, b = 0, c = 0;
    mesh.GetFaceVertexIndex(face, &a, &b, &c);
    NuVector position;
    mesh.GetVertexPosition(corner == 0 ? a : corner == 1 ? b : c, &position);
    return position;
}

// The winding gives the normal, and the face is lit when the vector from the light to the face
// runs against it. For a side at x = 1 with normal (4, 0, 0) and a light at (10, 0, 0) the product
// is -9 × 4 = -36, so it is lit. A face seen exactly edge-on gives 0 and counts as turned away.
bool FacesLight(OXMesh& mesh, int face, const NuVector& light)
{
    const NuVector first = Corner(mesh, face, 0);
    const NuVector normal = CrossProduct(Corner(mesh, face, 1) - first, Corner(mesh, face, 2) - first);
    return DotProduct(first - light, normal) < 0.0f;
}

// Every silhouette edge, from the face turned to the light, in its winding.
std::multiset<Edge> ReferenceSilhouette(OXMesh& mesh, const NuVector& light)
{
    // A multiset keeps repeats, so an edge that the builder emits twice, or misses once, makes the
    // comparison fail.
    std::multiset<Edge> edges;
    const int faces = mesh.GetFaceCount();
    for (int face = 0; face < faces; ++face) {
        if (!FacesLight(mesh, face, light))
            continue;
        for (int edge = 0; edge < 3; ++edge) {
            const Point from = PointOf(Corner(mesh, face, edge));
            const Point to = PointOf(Corner(mesh, face, (edge + 1) % 3));
            int neighbour = -1;
            // The first other face sharing both end positions is taken as the neighbour. Going
            // through all faces for every edge is quadratic or worse, so this reference suits
            // small meshes only.
            for (int other = 0; other < faces && neighbour < 0; ++other) {
                if (other == face)
                    continue;
                for (int side = 0; side < 3; ++side) {
                    const Point a = PointOf(Corner(mesh, other, side));
                    const Point b = PointOf(Corner(mesh, other, (side + 1) % 3));
                    // Neighbours with the same winding run along their common edge in opposite
                    // directions, but a match in the same direction is accepted too.
                    if ((a == from && b == to) || (a == to && b == from))
                        neighbour = other;
                }
            }
            // The missing neighbour is tested first, because -1 must not reach FacesLight as a
            // face number.
            if (neighbour < 0 || !FacesLight(mesh, neighbour, light))
                edges.insert({ from, to });
        }
    }
    return edges;
}

// Keeps every batch the builder fills.
class CollectedVolume : public VolumeBatchTarget
{
public:
    // The builder writes straight into these two vectors through the pointers in the batch, so
    // they must not be resized until Close. They are filled anew for every batch, and returning
    // true lets the builder go on.
    bool Open(int vertices, int indices, VolumeBatch& batch) override
    {
        OpenedVertices = std::max(OpenedVertices, vertices);
        m_Positions.assign(static_cast<size_t>(vertices), NuVector());
        m_Indices.assign(static_cast<size_t>(indices), 0);
        batch.Positions = reinterpret_cast<uint8_t*>(m_Positions.data());
        batch.PositionStride = sizeof(NuVector);
        batch.Indices = m_Indices.data();
        return true;
    }
    // Only the vertices and indices actually used are kept, since the buffers are as large as the
    // builder asked for. They have to be copied, because the next Open overwrites them.
    void Close(const VolumeBatch& batch) override
    {
        Batches.push_back({ std::vector<NuVector>(m_Positions.begin(), m_Positions.begin() + batch.VertexCount),
                            std::vector<uint16_t>(m_Indices.begin(), m_Indices.begin() + batch.IndexCount) });
    }

    // The near edge of every quad: indices A and B of A, A+1, B, B, A+1, B+1.
    std::multiset<Edge> NearEdges() const
    {
        std::multiset<Edge> edges;
        // A quad with indices 0, 1, 2, 2, 1, 3 has A = 0 and B = 2, so entries 0 and 2 of each six
        // give the near edge, and the odd vertices between them are the far copies.
        for (const auto& [positions, indices] : Batches)
            for (size_t quad = 0; quad + 5 < indices.size(); quad += 6)
                edges.insert({ PointOf(positions[indices[quad]]), PointOf(positions[indices[quad + 2]]) });
        return edges;
    }

    struct Batch
    {
        std::vector<NuVector> Positions;
        std::vector<uint16_t> Indices;
    };
    std::vector<Batch> Batches;
    // The largest vertex count requested by any Open, to be held against the limit for one batch.
    int OpenedVertices = 0;

private:
    std::vector<NuVector> m_Positions;
    std::vector<uint16_t> m_Indices;
};

class SilhouetteDataTest : public addontest::AddonTest
{
protected:
    // The order is fixed: the facings are worked out on the faces the first call builds, and the
    // quads are chosen by those facings. The caller gets every batch, and through quads, when
    // given, the number the builder says it made.
    CollectedVolume Volume(OXMesh& mesh, const NuVector& light, float range = 20.0f, int* quads = nullptr)
    {
        SilhouetteData record;
        EXPECT_EQ(BuildSilhouetteData(record, mesh), 1);
        UpdateSilhouetteFacings(record, mesh, light);
        CollectedVolume volume;
        const int built = ShadowVolumeBuilder(range, mesh, light).BuildSilhouetteQuads(record, volume);
        if (quads)
            *quads = built;
        return volume;
    }

    // A box whose six sides have four vertices of their own, as texture
    // coordinates would have them.
    OXMesh* SeamedBox()
    {
        // Six sides with four vertices each give 24 vertices instead of 8, so neighbouring sides
        // share positions but no indices. Only matching by position can join them.
        std::vector<NuVector> vertices;
        std::vector<int> faces;
        for (int axis = 0; axis < 3; ++axis)
            for (int side = -1; side <= 1; side += 2) {
                const int base = static_cast<int>(vertices.size());
                for (int corner = 0; corner < 4; ++corner) {
                    const float u = (corner == 1 || corner == 2) ? 1.0f : -1.0f;
                    const float v = corner >= 2 ? 1.0f : -1.0f;
                    float p[3];
                    p[axis] = static_cast<float>(side);
                    // The two other axes are taken in cyclic order, so for axis 1 u runs along z
                    // and v along x. That keeps u, v and the side's axis right-handed for all
                    // three axes.
                    p[(axis + 1) % 3] = u;
                    p[(axis + 2) % 3] = v;
                    vertices.emplace_back(p[0], p[1], p[2]);
                }
                // The winding is turned round for the negative sides so that every normal points
                // outwards. On side +x the corners (1,-1,-1), (1,1,-1), (1,1,1) give the normal
                // (4, 0, 0); the same order on side -x would point into the box.
                if (side > 0)
                    faces.insert(faces.end(), { base, base + 1, base + 2, base, base + 2, base + 3 });
                else
                    faces.insert(faces.end(), { base, base + 2, base + 1, base, base + 3, base + 2 });
            }
        return Mesh("seamed", vertices, faces);
    }

    // A grid of quads in the XZ plane, bent into a hill so a light above
    // one side sees many silhouette edges.
    OXMesh* Terrain(int side)
    {
        // There are (side + 1)² vertices and 2 × side² faces, so side 6 gives 49 and 72. The
        // height depends on x alone, which makes long ridges running along z, with slopes turned
        // towards and away from a light.
        std::vector<NuVector> vertices;
        std::vector<int> faces;
        for (int z = 0; z <= side; ++z)
            for (int x = 0; x <= side; ++x)
                vertices.emplace_back(static_cast<float>(x), std::sin(static_cast<float>(x) * 1.3f) * 2.0f,
                                      static_cast<float>(z));
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x) {
                // Vertices lie row by row, side + 1 to a row. With side 6, the quad at x = 2, z =
                // 1 starts at 9 and becomes the triangles 9, 16, 17 and 9, 17, 10, both facing
                // upwards.
                const int a = z * (side + 1) + x;
                faces.insert(faces.end(), { a, a + side + 1, a + side + 2, a, a + side + 2, a + 1 });
            }
        return Mesh("terrain", vertices, faces);
    }
};

const NuVector Lights[] = { NuVector(5, 0.5f, 0.2f), NuVector(-3, 4, 2), NuVector(0.3f, -6, 0.1f),
                            NuVector(2, 2, -7) };

TEST_F(SilhouetteDataTest, ClosedOpenAndSeamedMeshesGiveTheReferenceEdgesFromEverySide)
{
    struct Shape
    {
        const char* Name;
        OXMesh* Mesh;
    };
    const Shape shapes[] = {
        { "closed box", testmeshes::Box(context, NuVector(1, 1, 1)) },
        { "open quad", testmeshes::Quad(context, -1, -1, 1, 1, 0, 0.5f) },
        { "seamed box", SeamedBox() },
        { "open terrain", Terrain(6) },
    };
    for (const Shape& shape : shapes)
        for (const NuVector& light : Lights) {
            // The checks run for sixteen pairs of shape and light, so a failure has to name its
            // pair.
            SCOPED_TRACE(testing::Message() << shape.Name << " lit from " << light.x << "," << light.y << ","
                                            << light.z);
            int quads = 0;
            const CollectedVolume volume = Volume(*shape.Mesh, light, 20.0f, &quads);
            const std::multiset<Edge> expected = ReferenceSilhouette(*shape.Mesh, light);
            // Order and batches play no part in this comparison, but direction does: an edge given
            // from its far corner to its near one would not match the winding of the lit face.
            EXPECT_EQ(volume.NearEdges(), expected);
            EXPECT_EQ(quads, static_cast<int>(expected.size()));
            size_t indices = 0;
            for (const auto& batch : volume.Batches)
                indices += batch.Indices.size();
            EXPECT_EQ(indices, 6 * expected.size());
        }
}

TEST_F(SilhouetteDataTest, ABoxLitFromOutsideHasItsOutlineOnlyAndTheSeamsAreNoEdges)
{
    // Lit straight along x: the side facing the light is the only lit side,
    // its four outer edges the outline; the diagonal inside it is no edge.
    for (OXMesh* mesh : { testmeshes::Box(context, NuVector(1, 1, 1)), SeamedBox() }) {
        // The light has y and z at 0, between the planes of the four sides around the x axis, so
        // those sides are turned away, as is the one at the back. Both boxes must give the same
        // four edges although only the seamed one repeats its corners.
        const CollectedVolume volume = Volume(*mesh, NuVector(10, 0, 0));
        EXPECT_EQ(volume.NearEdges().size(), 4u) << mesh->GetName();
        ASSERT_EQ(volume.Batches.size(), 1u);
        // Shared corners are emitted once: four corners, each with its far copy.
        EXPECT_EQ(volume.Batches[0].Positions.size(), 8u);
    }
}

TEST_F(SilhouetteDataTest, TheFarEndLiesRangePlusOneTimesAsFarFromTheLight)
{
    const NuVector light(4, 3, 2);
    const CollectedVolume volume = Volume(*testmeshes::Box(context, NuVector(1, 1, 1)), light, 20.0f);
    ASSERT_FALSE(volume.Batches.empty());
    const auto& positions = volume.Batches[0].Positions;
    // Vertices come in pairs, the near one at an even index and its far copy right after it.
    for (size_t near = 0; near + 1 < positions.size(); near += 2) {
        const NuVector toNear = positions[near] - light;
        const NuVector toFar = positions[near + 1] - light;
        // The far point is light + (range + 1) × (near - light). For a near point (1, 1, 1) the
        // offset (-3, -2, -1) becomes (-63, -42, -21). The tolerance grows with the length, as the
        // rounding error of a float does.
        EXPECT_NEAR(toFar.Magnitude(), 21.0f * toNear.Magnitude(), 1e-3f * toFar.Magnitude());
        EXPECT_NEAR(DotProduct(Normalize(toNear), Normalize(toFar)), 1.0f, 1e-5f);
    }
}

TEST_F(SilhouetteDataTest, ACasterTooLargeForOneDrawIsBuiltInBatchesThatKeepEveryEdge)
{
    // 121 × 121 quads: 14,884 vertices and tens of thousands of edges.
    OXMesh* mesh = Terrain(121);
    const NuVector light(60, 40, 60);
    const CollectedVolume volume = Volume(*mesh, light);
    EXPECT_GT(volume.Batches.size(), 1u);
    EXPECT_LE(volume.OpenedVertices, VolumeBatchVertices);
    for (const auto& batch : volume.Batches) {
        // Indices count from the start of their own batch, so each must lie below that batch's
        // vertex count and not below the total.
        EXPECT_LE(batch.Positions.size(), static_cast<size_t>(VolumeBatchVertices));
        EXPECT_LE(batch.Indices.size(), static_cast<size_t>(VolumeBatchIndices));
        for (uint16_t index : batch.Indices)
            ASSERT_LT(index, batch.Positions.size());
    }
    // The expected number comes from a second record's facings and neighbours, because the slow
    // reference would have to search 29,282 faces for each edge. This checks that splitting loses
    // nothing; the edges themselves are checked on the small shapes.
    SilhouetteData record;
    ASSERT_EQ(BuildSilhouetteData(record, *mesh), 1);
    UpdateSilhouetteFacings(record, *mesh, light);
    size_t expected = 0;
    for (int face = 0; face < record.FaceCount; ++face) {
        if (record.Faces[face].Facing != FacingLight)
            continue;
        // Each comparison adds 0 or 1. The test for a missing neighbour has to come first, since
        // that marker is not an index into the faces.
        for (uint16_t neighbour : record.Faces[face].Neighbours)
            expected += neighbour == NoNeighbourFace || record.Faces[neighbour].Facing == FacingAway;
    }
    EXPECT_EQ(volume.NearEdges().size(), expected);
}

TEST_F(SilhouetteDataTest, TheFirstBuildOfAFlaggedMeshIsPutOffOnce)
{
    OXMesh* mesh = testmeshes::Box(context, NuVector(1, 1, 1));
    mesh->SetFlags(mesh->GetFlags() | DeferredSilhouetteFlag);
    SilhouetteData record;
    // The first call only puts the work off, returns 0 and leaves the record empty. The second
    // does the work although the test has not changed the mesh's flags in between, so callers have
    // to ask again after a 0.
    EXPECT_EQ(BuildSilhouetteData(record, *mesh), 0);
    EXPECT_EQ(record.FaceCount, 0);
    EXPECT_EQ(BuildSilhouetteData(record, *mesh), 1);
    EXPECT_EQ(record.FaceCount, 12);
    EXPECT_EQ(record.VertexCount, 8);
    // Every face of a closed box has three neighbours.
    for (const SilhouetteFace& face : record.Faces)
        for (uint16_t neighbour : face.Neighbours)
            EXPECT_NE(neighbour, NoNeighbourFace);
}

} // namespace
