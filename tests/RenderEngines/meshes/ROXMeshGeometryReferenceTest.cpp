// Ray and segment tests held against Embree's nearest hit and a brute-force
// Möller-Trumbore count in double precision; face and vertex normals against
// sums in double precision.
#include "ROXMeshFixture.h"

#include "ROX3dEntity.h"
#include "ROXMeshGeometry.h"

#include <embree3/rtcore.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The float machine epsilon, 2 to the power of -23. Trace uses it as the limit below which a face
// counts as parallel to the line.
constexpr double Epsilon = 1.1920929e-7;
// How close to an edge, an end of the line or another hit a result may come before Trace calls it
// ambiguous. Within this distance float and double arithmetic may rightly disagree.
constexpr double Margin = 1e-4;

// Triangles as index triples into a shared list of positions. Trace and EmbreeScene look positions
// up without a range check, so a soup given to them must name existing positions only; the normals
// test adds faces that do not, and uses neither.
struct Soup {
    std::vector<glm::dvec3> Positions;
    std::vector<glm::uvec3> Faces;
};

// Triangles of all sizes and slants in a 10-unit box, some sharing corners.
Soup RandomSoup(std::mt19937& random, int faceCount)
{
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    // Scales the corner offsets: a coordinate of up to 5 times spread / 5 puts a corner at most
    // 0.3 to 3 units from the centre on each axis.
    std::uniform_real_distribution<double> spread(0.3, 3.0);
    Soup soup;
    for (int face = 0; face < faceCount; ++face) {
        const glm::dvec3 centre(coordinate(random), coordinate(random), coordinate(random));
        const unsigned first = static_cast<unsigned>(soup.Positions.size());
        for (int corner = 0; corner < 3; ++corner)
            soup.Positions.push_back(centre + glm::dvec3(coordinate(random), coordinate(random), coordinate(random)) *
                                                  (spread(random) / 5.0));
        // Every fourth face borrows a corner of the face before it.
        glm::uvec3 corners(first, first + 1, first + 2);
        // Face 3 starts at position 9 and takes 8, the last corner of face 2. Face 0 never gets
        // here, so first - 1 cannot wrap around.
        if (face % 4 == 3)
            corners.x = first - 1;
        soup.Faces.push_back(corners);
    }
    return soup;
}

// What a brute-force pass finds along origin + t direction.
struct BruteForce {
    // Counts every face crossed, not just the nearest. With no hit, Nearest stays -1 and Distance
    // infinite, so the first hit is taken as nearest without a special case.
    int Hits = 0;
    int Nearest = -1;
    double Distance = std::numeric_limits<double>::infinity();
    // Set when rounding could change the count or the nearest face; the tests then skip the line.
    bool Ambiguous = false;
};

// Distances come out in multiples of the direction's length: for a segment 1 is its far end, and
// for a normalized direction they are plain units.
BruteForce Trace(const Soup& soup, const glm::dvec3& origin, const glm::dvec3& direction, bool segment, bool culled)
{
    BruteForce result;
    for (size_t face = 0; face < soup.Faces.size(); ++face) {
        const glm::dvec3 p0 = soup.Positions[soup.Faces[face].x];
        const glm::dvec3 p1 = soup.Positions[soup.Faces[face].y];
        const glm::dvec3 p2 = soup.Positions[soup.Faces[face].z];
        const glm::dvec3 normal = glm::normalize(glm::cross(p1 - p0, p2 - p0));
        const double facing = glm::dot(normal, direction);
        // Whether such a face is skipped hangs on the last digits of its normal, so the whole line
        // is given up.
        if (std::fabs(std::fabs(facing) - Epsilon) < 1e-6)
            result.Ambiguous = true;
        // Culled, only faces turned against the direction remain; otherwise only those nearly
        // parallel to it drop out. Either way the determinant below stays away from zero.
        if (culled ? facing > -Epsilon : std::fabs(facing) < Epsilon)
            continue;
        // Möller-Trumbore, in double precision.
        const glm::dvec3 e1 = p1 - p0, e2 = p2 - p0;
        const glm::dvec3 p = glm::cross(direction, e2);
        const double determinant = glm::dot(e1, p);
        const glm::dvec3 s = origin - p0;
        // Dividing by the signed determinant makes the same formulas hold for front and back
        // faces. u and v are the weights of p1 and p2, and w below is that of p0.
        const double u = glm::dot(s, p) / determinant;
        const glm::dvec3 q = glm::cross(s, e1);
        const double v = glm::dot(direction, q) / determinant;
        const double t = glm::dot(e2, q) / determinant;
        const double w = 1.0 - u - v;
        // Checked before the rejection below, so a near miss counts as ambiguous as well as a near
        // hit: u = -0.00005 is a miss here but could be a hit in float.
        if (std::fabs(u) < Margin || std::fabs(v) < Margin || std::fabs(w) < Margin || std::fabs(t) < Margin ||
            (segment && std::fabs(t - 1.0) < Margin))
            result.Ambiguous = true;
        if (u < 0.0 || v < 0.0 || w < 0.0 || t < 0.0 || (segment && t > 1.0))
            continue;
        ++result.Hits;
        // Compared with the nearest hit so far. That is enough to notice a tie for first place in
        // either order, as the running distance only ever falls towards the final one. The first
        // hit is compared with infinity and does not count as a tie.
        if (std::fabs(t - result.Distance) < Margin)
            result.Ambiguous = true;
        if (t < result.Distance) {
            result.Distance = t;
            result.Nearest = static_cast<int>(face);
        }
    }
    return result;
}

class EmbreeScene
{
public:
    // Copies the soup into Embree in float and in its own order, so that the primitive number
    // Embree reports is the face's index in the soup.
    explicit EmbreeScene(const Soup& soup)
    {
        m_Device = rtcNewDevice("threads=1");
        m_Scene = rtcNewScene(m_Device);
        RTCGeometry geometry = rtcNewGeometry(m_Device, RTC_GEOMETRY_TYPE_TRIANGLE);
        // Embree allocates and owns this memory; it has to be filled before the geometry is
        // committed.
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                                     RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                                     soup.Positions.size()));
        for (size_t index = 0; index < soup.Positions.size(); ++index)
            for (int axis = 0; axis < 3; ++axis)
                vertices[3 * index + axis] = static_cast<float>(soup.Positions[index][axis]);
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), soup.Faces.size()));
        for (size_t face = 0; face < soup.Faces.size(); ++face)
            for (int corner = 0; corner < 3; ++corner)
                indices[3 * face + corner] = soup.Faces[face][corner];
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(m_Scene, geometry);
        // The scene holds its own reference after the attach, so this one can be given up at once.
        rtcReleaseGeometry(geometry);
        rtcCommitScene(m_Scene);
    }
    ~EmbreeScene()
    {
        rtcReleaseScene(m_Scene);
        rtcReleaseDevice(m_Device);
    }
    // A copy would hold the same two handles and release them a second time.
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    // The nearest face from the origin up to the parameter limit, or -1.
    int Nearest(const glm::dvec3& origin, const glm::dvec3& direction, float limit, float& distance) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit query{};
        query.ray.org_x = static_cast<float>(origin.x);
        query.ray.org_y = static_cast<float>(origin.y);
        query.ray.org_z = static_cast<float>(origin.z);
        query.ray.dir_x = static_cast<float>(direction.x);
        query.ray.dir_y = static_cast<float>(direction.y);
        query.ray.dir_z = static_cast<float>(direction.z);
        query.ray.tnear = 0.0f;
        // The direction goes in without normalizing, so the limit and the distance found are in
        // multiples of its length, just as in Trace. On a miss the distance given back is the
        // limit itself.
        query.ray.tfar = limit;
        query.ray.mask = 0xFFFFFFFFu;
        // Embree leaves this untouched on a miss, so it must start out invalid for the return
        // below to tell a miss from a hit.
        query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(m_Scene, &context, &query);
        distance = query.ray.tfar;
        return query.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1 : static_cast<int>(query.hit.primID);
    }

private:
    RTCDevice m_Device = nullptr;
    RTCScene m_Scene = nullptr;
};

class ROXMeshGeometryReferenceTest : public ROXMeshFixture
{
protected:
    void SetUp() override
    {
        ROXMeshFixture::SetUp();
        InitMeshGeometryFunctions();
    }

    // Builds a mesh whose vertices land on the soup's positions once the transform is applied.
    // Face order is kept, so face numbers can be compared directly with the references.
    ROXMesh* MeshOf(const Soup& soup, const glm::dmat4& transform = glm::dmat4(1.0))
    {
        ROXMesh* mesh = NewMesh();
        mesh->SetVertexCount(static_cast<int>(soup.Positions.size()));
        for (size_t index = 0; index < soup.Positions.size(); ++index) {
            // The fourth component of 1 lets the translation take part; with the default identity
            // the position comes through unchanged.
            const glm::dvec3 p = glm::inverse(transform) * glm::dvec4(soup.Positions[index], 1.0);
            const NuVector position(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
            mesh->SetVertexPosition(static_cast<int>(index), &position);
        }
        mesh->SetFaceCount(static_cast<int>(soup.Faces.size()));
        for (size_t face = 0; face < soup.Faces.size(); ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), static_cast<int>(soup.Faces[face].x),
                                     static_cast<int>(soup.Faces[face].y), static_cast<int>(soup.Faces[face].z));
        // Last, because the normals come from both the positions and the faces set above.
        mesh->BuildNormals();
        return mesh;
    }
};

NuVector ToNu(const glm::dvec3& v)
{
    return NuVector(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

} // namespace

TEST_F(ROXMeshGeometryReferenceTest, SegmentsAndRaysMatchEmbreeAndABruteForceCount)
{
    // A fixed seed repeats the same soups and lines on each run, so a ray number in a failure
    // message can be found again.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> coordinate(-8.0, 8.0);
    const auto point = [&] { return glm::dvec3(coordinate(random), coordinate(random), coordinate(random)); };
    // Below sixteen faces every face is tested; from sixteen on the vertex
    // classification rejects first: neither may change an answer.
    for (int faceCount : {10, 15, 16, 200}) {
        SCOPED_TRACE(faceCount);
        const Soup soup = RandomSoup(random, faceCount);
        const EmbreeScene embree(soup);
        ROXMesh* mesh = MeshOf(soup);
        ROXMaterial* twoSided = NewMaterial("Two-sided");
        twoSided->SetTwoSided(1);
        int compared = 0, hit = 0;
        for (int ray = 0; ray < 1500; ++ray) {
            // Origins reach 12 units out while centres stay within 5, so lines start outside the
            // soup as well as within it.
            const glm::dvec3 origin = point() * 1.5;
            glm::dvec3 direction = point() - origin;
            const bool segment = ray % 2 == 0;
            // A segment keeps its full length, so its end is at 1; a ray is normalized, so its
            // distance is in units.
            if (!segment)
                direction = glm::normalize(direction);
            // Taken modulo 3 against the modulo 2 above, so each run of six lines covers rays and
            // segments both culled and two-sided.
            const bool culled = ray % 3 != 0;
            mesh->SetAllFacesMaterial(culled ? nullptr : twoSided);
            const BruteForce expected = Trace(soup, origin, direction, segment, culled);
            if (expected.Ambiguous)
                continue;
            ++compared;
            const NuVector start = ToNu(origin), along = ToNu(direction);
            const NuMatrix identity = NuMatrix::Identity();
            OXRayIntersectionDesc found;
            // A number no face can have, so an answer that leaves the face unset shows up below.
            found.Face = -7;
            ASSERT_EQ(IntersectMeshSegment(mesh, &start, &along, &found, segment ? 1 : 0, &identity), expected.Hits)
                << "ray " << ray;
            if (!expected.Hits)
                continue;
            ++hit;
            EXPECT_EQ(found.Face, expected.Nearest) << "ray " << ray;
            // The tolerance grows with the distance: 1e-5 near the origin, 1e-4 at 9.
            EXPECT_NEAR(found.Distance, expected.Distance, 1e-5 * (1.0 + expected.Distance)) << "ray " << ray;
            // The query given to Embree asks for no culling, so it can only be compared where both
            // sides of a face count.
            if (!culled) {
                float distance = 0.0f;
                EXPECT_EQ(embree.Nearest(origin, direction, segment ? 1.0f : std::numeric_limits<float>::infinity(),
                                         distance),
                          found.Face)
                    << "ray " << ray;
                EXPECT_NEAR(found.Distance, distance, 1e-5 * (1.0 + distance)) << "ray " << ray;
            }
        }
        // Keeps the test from passing by skipping: at least 1201 of the 1500 lines must be clear
        // enough to compare, and over 100 must hit.
        EXPECT_GT(compared, 1200);
        EXPECT_GT(hit, 100);
    }
}

TEST_F(ROXMeshGeometryReferenceTest, EntitiesTurnedAndScaledAnswerInWorldUnits)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> coordinate(-8.0, 8.0);
    const auto point = [&] { return glm::dvec3(coordinate(random), coordinate(random), coordinate(random)); };
    const Soup soup = RandomSoup(random, 120);
    const EmbreeScene embree(soup);
    // Applied from right to left: scale, turn, then move. The scale differs by axis, but its
    // factors are all positive, so faces are not mirrored and culling picks the same ones as in
    // the soup.
    const glm::dmat4 world = glm::translate(glm::dmat4(1.0), glm::dvec3(3.0, -1.0, 2.0)) *
                             glm::rotate(glm::dmat4(1.0), 0.8, glm::normalize(glm::dvec3(1.0, 2.0, -1.0))) *
                             glm::scale(glm::dmat4(1.0), glm::dvec3(2.0, 0.5, 1.25));
    // The mesh holds the soup in the entity's space, so that the entity
    // carries it back to where the references see it.
    ROXMesh* mesh = MeshOf(soup, world);
    auto* entity = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, "Entity"));
    NuMatrix matrix;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            matrix.Data[column][row] = static_cast<float>(world[column][row]);
    entity->SetWorldMatrix(matrix);
    entity->SetCurrentMesh(mesh);
    ROXMaterial* twoSided = NewMaterial("Two-sided");
    twoSided->SetTwoSided(1);
    int compared = 0, hit = 0;
    for (int ray = 0; ray < 1500; ++ray) {
        // The entity takes two points rather than an origin and a direction. For a ray the second
        // point only gives the direction, and hits beyond it count too.
        const glm::dvec3 start = point() * 1.5, end = point();
        const bool segment = ray % 2 == 0;
        const bool culled = ray % 3 != 0;
        mesh->SetAllFacesMaterial(culled ? nullptr : twoSided);
        const BruteForce expected = Trace(soup, start, end - start, segment, culled);
        if (expected.Ambiguous)
            continue;
        ++compared;
        const NuVector from = ToNu(start), to = ToNu(end);
        OXRayIntersectionDesc found;
        ASSERT_EQ(entity->RayIntersection(&from, &to, &found, nullptr, segment ? 1 : 0), expected.Hits) << ray;
        if (!expected.Hits)
            continue;
        ++hit;
        // The entity answers in world units and Trace in multiples of end - start, so its distance
        // is divided by this length: 3 units along a line of length 10 compare with 0.3.
        const double length = glm::length(end - start);
        EXPECT_EQ(found.Face, expected.Nearest) << ray;
        EXPECT_EQ(found.Entity, static_cast<OXObject*>(entity));
        EXPECT_NEAR(found.Distance / length, expected.Distance, 1e-5 * (1.0 + expected.Distance)) << ray;
        if (!culled) {
            float distance = 0.0f;
            EXPECT_EQ(embree.Nearest(start, end - start, segment ? 1.0f : std::numeric_limits<float>::infinity(),
                                     distance),
                      found.Face)
                << ray;
            EXPECT_NEAR(found.Distance / length, distance, 1e-5 * (1.0 + distance)) << ray;
        }
    }
    EXPECT_GT(compared, 1200);
    EXPECT_GT(hit, 100);
}

TEST_F(ROXMeshGeometryReferenceTest, NormalsMatchSumsInDoublePrecision)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    struct Case {
        const char* name;
        bool split;
    };
    // With shared corners a vertex normal sums several faces. Split, each face has three vertices
    // of its own, and a vertex normal has to equal the normal of its one face.
    for (const Case c : {Case{"shared", false}, Case{"split", true}}) {
        SCOPED_TRACE(c.name);
        // A wavy 6 x 6 grid of quads, two faces each, then a face with a
        // repeated corner, one with three corners in a line, and two that
        // name vertices past the count.
        Soup soup;
        constexpr int Side = 7;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                soup.Positions.push_back(glm::dvec3(x + jitter(random), y + jitter(random), jitter(random) * 3.0));
        for (int y = 0; y + 1 < Side; ++y)
            for (int x = 0; x + 1 < Side; ++x) {
                // For the first square a, b, d and e are 0, 1, 8 and 7, which gives faces (0, 1,
                // 8) and (0, 8, 7), wound the same way around their common diagonal.
                const unsigned a = y * Side + x, b = a + 1, d = a + Side + 1, e = a + Side;
                soup.Faces.push_back({a, b, d});
                soup.Faces.push_back({a, d, e});
            }
        // Names real grid vertices, so it also checks that a face without area adds nothing to the
        // normals of 3 and 10.
        soup.Faces.push_back({3, 3, 10});
        soup.Positions.push_back(glm::dvec3(0.0, 0.0, 9.0));
        soup.Positions.push_back(glm::dvec3(1.0, 1.0, 9.0));
        soup.Positions.push_back(glm::dvec3(2.0, 2.0, 9.0));
        const unsigned line = static_cast<unsigned>(soup.Positions.size()) - 3;
        soup.Faces.push_back({line, line + 1, line + 2});
        // Gives each of the 74 faces so far its own copy of its corners, 222 positions in all.
        if (c.split) {
            Soup split;
            for (const glm::uvec3& face : soup.Faces) {
                const unsigned first = static_cast<unsigned>(split.Positions.size());
                for (int corner = 0; corner < 3; ++corner)
                    split.Positions.push_back(soup.Positions[face[corner]]);
                split.Faces.push_back({first, first + 1, first + 2});
            }
            soup = split;
        }
        // Taken after the split and before the last two faces: count is then the first index past
        // the end. Added earlier, those faces would make the split read outside the positions.
        const unsigned count = static_cast<unsigned>(soup.Positions.size());
        soup.Faces.push_back({0, count, 1});
        soup.Faces.push_back({count + 5, 2, 4});

        ROXMesh* mesh = MeshOf(soup);

        std::vector<glm::dvec3> faceNormals;
        std::vector<glm::dvec3> sums(count, glm::dvec3(0.0));
        for (const glm::uvec3& face : soup.Faces) {
            glm::dvec3 normal(0.0);
            // A face with one bad index has a zero normal and adds nothing to its valid corners
            // either, such as 0 and 1.
            if (face.x < count && face.y < count && face.z < count) {
                const glm::dvec3 cross = glm::cross(soup.Positions[face.y] - soup.Positions[face.x],
                                                    soup.Positions[face.z] - soup.Positions[face.x]);
                if (glm::length(cross) > 1e-9)
                    normal = glm::normalize(cross);
                // Each face adds its unit normal, so a large face weighs no more than a small one.
                for (int corner = 0; corner < 3; ++corner)
                    sums[face[corner]] += normal;
            }
            faceNormals.push_back(normal);
        }
        for (size_t face = 0; face < soup.Faces.size(); ++face) {
            const NuVector* normal = mesh->GetFaceNormal(static_cast<int>(face));
            EXPECT_NEAR(normal->x, faceNormals[face].x, 1e-5) << "face " << face;
            EXPECT_NEAR(normal->y, faceNormals[face].y, 1e-5) << "face " << face;
            EXPECT_NEAR(normal->z, faceNormals[face].z, 1e-5) << "face " << face;
        }
        for (unsigned vertex = 0; vertex < count; ++vertex) {
            // The three vertices in a line belong only to a face without area. Their sum is zero,
            // which has to stay a zero normal; normalizing it would divide by zero.
            const glm::dvec3 expected = glm::length(sums[vertex]) > 1e-9 ? glm::normalize(sums[vertex]) : glm::dvec3(0.0);
            NuVector normal;
            mesh->GetVertexNormal(static_cast<int>(vertex), &normal);
            EXPECT_NEAR(normal.x, expected.x, 1e-5) << "vertex " << vertex;
            EXPECT_NEAR(normal.y, expected.y, 1e-5) << "vertex " << vertex;
            EXPECT_NEAR(normal.z, expected.z, 1e-5) << "vertex " << vertex;
        }
    }
}
