// The lightmap generator against independent references: welding counts
// against meshoptimizer's vertex remap on random meshes with duplicated
// vertices, and the shadows baked in a room of random boxes against
// Embree's occlusion queries on the same sample points.
#include <gtest/gtest.h>

#include <embree3/rtcore.h>
#include <meshoptimizer.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "AddonFixture.h"
#include "LightmapFaceGrouping.h"
#include "LightmapGenerator.h"

namespace {

using addontest::AddonTest;

TEST_F(AddonTest, WeldingFindsTheDistinctPositionsTheReferenceFinds)
{
    std::mt19937 random(4510204);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        // Distinct positions, each corner of a random triangle a fresh copy
        // of one of them.
        const int distinctCount = 10 + static_cast<int>(random() % 60);
        std::vector<NuVector> distinct;
        // Every fourth trial puts all positions at z = 0, so welding is also tried on meshes
        // without any extent along one axis.
        for (int index = 0; index < distinctCount; ++index)
            distinct.emplace_back(coordinate(random), coordinate(random), trial % 4 == 0 ? 0.0f : coordinate(random));
        std::vector<NuVector> vertices;
        std::vector<int> faces;
        const int faceCount = 20 + static_cast<int>(random() % 80);
        for (int face = 0; face < faceCount; ++face)
            for (int corner = 0; corner < 3; ++corner) {
                // No vertex is shared by index: the faces simply count 0, 1, 2 and so on, and only
                // equal positions can tell the welder that corners belong together.
                faces.push_back(static_cast<int>(vertices.size()));
                vertices.push_back(distinct[random() % distinct.size()]);
            }
        OXMesh* mesh = Mesh("Random", vertices, faces);
        LightmapFaceGrouping grouping(*mesh);
        const std::set<uint16_t> welded(grouping.WeldedFaces().begin(), grouping.WeldedFaces().end());

        std::vector<unsigned> remap(vertices.size());
        // Without an index buffer meshoptimizer takes the vertices in order and returns how many
        // differ byte for byte, which suits exact copies. distinctCount would not do as the
        // expected number, because the random picks may leave some positions unused.
        const size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, vertices.size(), vertices.data(),
                                                          vertices.size(), sizeof(NuVector));
        EXPECT_EQ(welded.size(), unique);
        context->DestroyObject(mesh);
    }
}

// A floor of 10 × 10 lit by a point light 8 above it through a few boxes
// placed at random between them.
class ShadowReferenceTest : public AddonTest
{
protected:
    void SetUp() override
    {
        AddonTest::SetUp();
        if (HasFatalFailure())
            return;
        Render();
        device = rtcNewDevice("threads=1");
        ASSERT_NE(device, nullptr);
    }

    void TearDown() override
    {
        // SetUp can stop before the device is made, and the null initial value shows that here.
        if (device)
            rtcReleaseDevice(device);
        AddonTest::TearDown();
    }

    // The box's twelve triangles in world space join the reference scene.
    void AddToReference(RTCScene scene, OX3dEntity& entity)
    {
        OXMesh& mesh = *entity.GetCurrentMesh();
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* positions = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.GetVertexCount()));
        for (int vertex = 0; vertex < mesh.GetVertexCount(); ++vertex) {
            NuVector local;
            NuVector world;
            mesh.GetVertexPosition(vertex, &local);
            // The rays are cast in world space, so the box's position has to be worked into the
            // vertices before they reach Embree.
            entity.Transform(&world, &local);
            positions[vertex * 3] = world.x;
            positions[vertex * 3 + 1] = world.y;
            positions[vertex * 3 + 2] = world.z;
        }
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh.GetFaceCount()));
        const uint16_t* faces = mesh.GetFaceIndices();
        for (int corner = 0; corner < mesh.GetFaceCount() * 3; ++corner)
            indices[corner] = faces[corner];
        // Embree takes up the buffers when the geometry is committed, so both are filled first.
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        // The scene keeps its own reference once the geometry is attached; this gives up only the
        // local one.
        rtcReleaseGeometry(geometry);
    }

    static bool Occluded(RTCScene scene, const NuVector& from, const NuVector& to)
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRay ray{};
        ray.org_x = from.x;
        ray.org_y = from.y;
        ray.org_z = from.z;
        // The direction is left at its full length, so the ray parameter runs from 0 at the lamp
        // to 1 at the sample point, and a tfar of 1 keeps anything beyond the point from counting.
        ray.dir_x = to.x - from.x;
        ray.dir_y = to.y - from.y;
        ray.dir_z = to.z - from.z;
        ray.tnear = 0.0f;
        ray.tfar = 1.0f;
        ray.mask = 0xFFFFFFFF;
        rtcOccluded1(scene, &context, &ray);
        // rtcOccluded1 sets tfar to minus infinity on a hit and leaves it at 1 otherwise.
        return ray.tfar < 0.0f;
    }

    RTCDevice device = nullptr;
};

TEST_F(ShadowReferenceTest, BakedShadowsFallWhereTheReferenceBlocksTheLight)
{
    const NuVector lamp(0.5f, 8.0f, -0.25f);
    Light("Lamp", 1, lamp, 50.0f);
    OX3dEntity* floor = Object("Floor", NuVector(), Floor("Floor", 5.0f, 5.0f));
    std::mt19937 random(68);
    std::uniform_real_distribution<float> across(-4.0f, 4.0f);
    // With half sizes up to 1.2 the boxes stay between 0.3 and 7.2, strictly above the samples at
    // 0.01 and below the lamp at 8.
    std::uniform_real_distribution<float> height(1.5f, 6.0f);
    std::uniform_real_distribution<float> half(0.3f, 1.2f);
    int mismatches = 0;
    int shadowed = 0;
    int samples = 0;
    for (int room = 0; room < 4; ++room) {
        SCOPED_TRACE(room);
        RTCScene scene = rtcNewScene(device);
        std::vector<OX3dEntity*> boxes;
        for (int index = 0; index < 4; ++index) {
            OX3dEntity* box = Object("Box", NuVector(across(random), height(random), across(random)),
                                     Box("Box", NuVector(half(random), half(random), half(random))));
            boxes.push_back(box);
            // Only the boxes join the reference scene, so the floor itself can never block a ray
            // to its own samples.
            AddToReference(scene, *box);
        }
        rtcCommitScene(scene);

        LightmapGenerator generator(context);
        generator.SetReceivers(Group("Receivers", { floor }), 0, -1);
        generator.SetOccluders(nullptr);
        generator.SetLights(nullptr);
        generator.Generate(2.0f, std::cos(0.17f), 1, 0);
        ASSERT_EQ(generator.Results().size(), 1u);
        auto* texture = dynamic_cast<OXTexture*>(context->GetObjectA(generator.Results()[0].Patches[0].Texture));
        ASSERT_NE(texture, nullptr);
        const int width = texture->GetWidth();
        const int heightTexels = texture->GetHeight();
        for (int row = 1; row <= heightTexels - 2; ++row)
            for (int column = 1; column <= width - 2; ++column) {
                const NuVector point(-5.0f + (column - 0.5f) * 10.0f / (width - 2), 0.01f,
                                     -5.0f + (row - 0.5f) * 10.0f / (heightTexels - 2));
                const bool reference = Occluded(scene, lamp, point);
                // The alpha is masked off because it is opaque even in shadow. Black can stand for
                // blocked: no attenuation is asked for, and over this floor N·L stays above 0.7,
                // so an unblocked texel is far from 0.
                const bool baked = (texture->GetPixel(column, row) & 0x00FFFFFF) == 0;
                mismatches += reference != baked ? 1 : 0;
                shadowed += reference ? 1 : 0;
                ++samples;
            }
        rtcReleaseScene(scene);
        // The next room's bake takes every 3D object of the context as an occluder, while its
        // reference scene starts empty; boxes left behind would make the two disagree.
        for (OX3dEntity* box : boxes)
            context->DestroyObject(box);
    }
    // Both limits are shares of the samples of all four rooms. A 64 × 64 lightmap would give 4 ×
    // 62 × 62 = 15376 samples, so more than 307 must be shadowed and at most 76 may differ.
    EXPECT_GT(shadowed, samples / 50) << "the boxes cast shadows";
    // Only rays grazing a box edge may be decided differently.
    EXPECT_LE(mismatches, samples / 200) << mismatches << " of " << samples;
}

} // namespace
