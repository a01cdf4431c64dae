// "ShadowCaster": the texture size, the companions taken back on Create and
// Load, the receiver channel with its coordinates and classification against
// Eigen's projection from the light, faces leaving the channel, and the
// receiver attribute's callback.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>

#include "OXCamera.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXTexture.h"
#include "ShadowCaster.h"
#include "VisualsClasses.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID CasterGuid(0x0718360B, 0x71E5002F);
constexpr int PointLight = 1;

TEST(ShadowTextureSize, RisesToAPowerOfTwoFromTheLowestBit)
{
    // Sizes that are powers of two stay as they are, others go up to the next one (100 to 128, 3
    // to 4). Zero and negative settings fall back to 64, and 100000, which would need 131072,
    // stops at 4096.
    const std::pair<int, int> cases[] = { { 100, 128 }, { 128, 128 }, { 256, 256 }, { 3, 4 },
                                          { 1, 1 },     { 0, 64 },    { -5, 64 },   { 100000, 4096 } };
    for (const auto& [setting, size] : cases)
        EXPECT_EQ(ShadowTextureSize(setting), size) << setting;
}

// Receiver points in light space against the light's view: behind the
// caster's depth, beyond the far clip, and outside each side of the view
// of half angle atan(spread), by Eigen's perspective division.
TEST(ProjectReceiverPoints, ClassifyAndMapThroughTheLightsView)
{
    ShadowProjection projection;
    projection.CasterDepth = 4.0f;
    projection.FarClip = 30.0f;
    projection.Spread = std::tan(0.1f);
    Eigen::Affine3f toLight = Eigen::Affine3f::Identity();
    toLight.rotate(Eigen::AngleAxisf(0.3f, Eigen::Vector3f(0.2f, 1.0f, 0.1f).normalized()));
    // The shift of 6 puts the grid's depths of -3, 0 and 30 at about 3.1, 6 and 34.7 in light
    // space, within half a unit after the rotation. With the caster at 4 and the far clip at 30,
    // that gives one layer too near, one in range and one too far.
    toLight.translation() = Eigen::Vector3f(0.1f, -0.2f, 6.0f);
    NuMatrix matrix;
    // NuMatrix multiplies row vectors and Eigen column vectors, so the linear part is copied
    // transposed and the translation goes into row 3. Copying without the swap would turn the
    // rotation the other way.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.Data[row][column] = toLight.linear()(column, row);
    for (int column = 0; column < 3; ++column)
        matrix.Data[3][column] = toLight.translation()[column];

    std::vector<NuVector> grid;
    for (int i = -4; i <= 4; ++i)
        for (int j = -4; j <= 4; ++j)
            for (float depth : { -3.0f, 0.0f, 30.0f })
                grid.emplace_back(0.35f * i, 0.35f * j, depth);
    // Two floats are written per point, which is the stride of 8 bytes passed to the call.
    std::vector<float> uvs(grid.size() * 2);
    std::vector<uint32_t> flags(grid.size());
    ProjectReceiverPoints(projection, matrix, grid.data(), sizeof(NuVector), static_cast<int>(grid.size()), uvs.data(),
                          8, flags.data());
    int inside = 0;
    for (size_t point = 0; point < grid.size(); ++point) {
        const Eigen::Vector3f q = toLight * Eigen::Vector3f(grid[point].x, grid[point].y, grid[point].z);
        // The half width of the view grows with depth: at a depth of 6 it is 6 * tan(0.1), about
        // 0.6, so only the points near the axis fall inside the grid's range of -1.4 to 1.4.
        const float reach = q.z() * projection.Spread;
        uint32_t expected = q.z() < projection.CasterDepth ? NearerThanCaster
                          : q.z() > projection.FarClip     ? BeyondFarClip
                                                           : 0u;
        // A point carries at most one depth flag, one for left or right and one for top or bottom,
        // and these add up: a near point far to the left and high up has three bits set.
        expected |= q.x() < -reach ? OutsideLeft : (q.x() > reach ? OutsideRight : 0u);
        expected |= q.y() > reach ? OutsideTop : (q.y() < -reach ? OutsideBottom : 0u);
        // Points on a side of the view, to within rounding, may fall either way.
        if (std::fabs(std::fabs(q.x()) - reach) < 1e-4f || std::fabs(std::fabs(q.y()) - reach) < 1e-4f)
            continue;
        EXPECT_EQ(flags[point], expected) << point;
        // The sides of the view map to the texture's edges: x = -reach gives u = 0 and x = reach
        // gives u = 1. V runs against y, so the top of the view is v = 0.
        EXPECT_NEAR(uvs[2 * point], 0.5f + 0.5f * q.x() / reach, 1e-4f) << point;
        EXPECT_NEAR(uvs[2 * point + 1], 0.5f - 0.5f * q.y() / reach, 1e-4f) << point;
        inside += expected == 0 ? 1 : 0;
    }
    // This guards the loop itself: had the points all been skipped or classified as outside, the
    // checks above would say little about the inner case.
    EXPECT_GT(inside, 10);

    // A directional light maps the silhouette's extent onto the texture.
    projection.Directional = true;
    // Width counts from the centre and Height from edge to edge. With 2 and 4 the texture
    // therefore covers x from -2 to 2 and y from -2 to 2: x = 2 gives 0.5 + 2 * 0.5 / 2 = 1.
    projection.Width = 2.0f;
    projection.Height = 4.0f;
    ProjectReceiverPoints(projection, matrix, grid.data(), sizeof(NuVector), static_cast<int>(grid.size()), uvs.data(),
                          8, flags.data());
    for (size_t point = 0; point < grid.size(); ++point) {
        const Eigen::Vector3f q = toLight * Eigen::Vector3f(grid[point].x, grid[point].y, grid[point].z);
        const float u = 0.5f + q.x() * 0.5f / projection.Width;
        const float v = 0.5f - q.y() / projection.Height;
        EXPECT_NEAR(uvs[2 * point], u, 1e-4f);
        EXPECT_NEAR(uvs[2 * point + 1], v, 1e-4f);
        // A directional light has no far limit in this mapping, so the layer beyond a depth of 30
        // gets no BeyondFarClip bit.
        uint32_t expected = projection.CasterDepth > q.z() ? NearerThanCaster : 0u;
        expected |= (u < 0.0f ? OutsideLeft : 0u) | (u > 1.0f ? OutsideRight : 0u);
        expected |= (v < 0.0f ? OutsideBottom : 0u) | (v > 1.0f ? OutsideTop : 0u);
        EXPECT_EQ(flags[point], expected) << point;
    }
}

class ShadowCasterTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the objects below are created in its context. The lamp
        // stands straight above the caster, 7 units from it, so the light looks down along the y
        // axis.
        VisualsTest::SetUp();
        caster = Object("Caster", NuVector(0.0f, 3.0f, 0.0f), Box("Caster", NuVector(0.5f, 0.5f, 0.5f)));
        lamp = OXLight::Cast(context->CreateObject(OXCID_LIGHT, "Lamp"));
        lamp->SetType(PointLight);
        lamp->SetPosition(0.0f, 10.0f, 0.0f);
        block = Block(CasterGuid);
        Aim(block, caster);
        FeedDefaults(block);
        // The lamp is fed after the defaults so that input 0 ends up holding it, and before the
        // load message, which makes the camera, texture and material that Record() finds.
        FeedObject(block, 0, lamp);
        block->CallCallbackFunction(OXCB_LOAD);
        // A block run without a render context changes nothing, so the tests need one before their
        // first Run.
        Render();
    }

    // A floor of 9 x 9 vertices, 0.5 apart, receiving the shadow.
    OX3dEntity* Receiver(const char* name, float y = 0.0f)
    {
        std::vector<NuVector> vertices;
        std::vector<int> faces;
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                vertices.emplace_back(-2.0f + 0.5f * j, 0.0f, -2.0f + 0.5f * i);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                // Vertex i * 9 + j lies in row i and column j, which makes vertex 40 the middle
                // one. The winding gives normals along +y, toward the lamp; the reverse order
                // would turn the faces away and drop them from the channel.
                const int corner = i * 9 + j;
                faces.insert(faces.end(), { corner, corner + 9, corner + 10, corner, corner + 10, corner + 1 });
            }
        OX3dEntity* receiver = Object(name, NuVector(0.0f, y, 0.0f), Mesh(name, vertices, faces));
        Mark(receiver, ShadowCasterReceiverAttribute);
        return receiver;
    }

    // This is a copy of the block's first local parameter at the moment of the call, so it must be
    // taken again after any message that may change the ids.
    ShadowCasterData Record()
    {
        ShadowCasterData record;
        std::memcpy(&record, block->GetLocalParameterReadDataPtr(0), sizeof(record));
        return record;
    }

    OXMaterial* ShadowMaterial() { return AsMaterial(context->GetObjectA(Record().MaterialId)); }

    int Count(OX_CLASSID classId, const char* name)
    {
        int count = 0;
        // The search resumes after the object it is given, so passing the last match back in walks
        // through the objects sharing the name until null ends the loop.
        for (OXObject* found = context->GetObjectByNameAndClass(name, classId, nullptr); found;
             found = context->GetObjectByNameAndClass(name, classId, found))
            ++count;
        return count;
    }

    OX3dEntity* caster = nullptr;
    OXLight* lamp = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(ShadowCasterTest, CompanionsAreMadeOnceAndTakenBackOnCreateAndLoad)
{
    // Record() copies sizeof(ShadowCasterData) bytes out of this local, so the structure must not
    // outgrow these 32 bytes.
    EXPECT_EQ(block->GetLocalParameter(0)->GetDataSize(), 32);
    const ShadowCasterData first = Record();
    // SetUp has already sent a load, so the companions exist and both messages must find them
    // again. Equal ids alone would not reveal a spare object left behind, which is why the names
    // are counted too.
    block->CallCallbackFunction(7);
    block->CallCallbackFunction(OXCB_LOAD);
    const ShadowCasterData again = Record();
    EXPECT_EQ(again.CameraId, first.CameraId);
    EXPECT_EQ(again.TextureId, first.TextureId);
    EXPECT_EQ(again.MaterialId, first.MaterialId);
    EXPECT_EQ(Count(OXCID_MATERIAL, ShadowCasterMaterialName), 1);
    EXPECT_EQ(Count(OXCID_TEXTURE, ShadowCasterTextureName), 1);
    EXPECT_EQ(Count(OXCID_TARGETCAMERA, ShadowCasterCameraName), 1);
    OXObject* material = context->GetObjectA(first.MaterialId);
    EXPECT_EQ(material->GetObjectFlags() & 0x23, 0x23u);
    OXTexture* texture = AsTexture(context->GetObjectA(first.TextureId));
    EXPECT_EQ(texture->GetWidth(), 128);
    EXPECT_EQ(ShadowMaterial()->GetTexture(0), texture);
    // A size of 0 takes the fallback instead of a texture of nothing.
    SetLocal(block, 1, 0);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    // The pointer was taken before the edit and still gives the new width, so the texture is
    // resized in place and its id stays valid.
    EXPECT_EQ(texture->GetWidth(), 64);
    // Delete takes the companions away.
    block->CallCallbackFunction(2);
    // The objects are looked up by the ids saved earlier, since pointers to them can no longer be
    // used.
    EXPECT_EQ(context->GetObjectA(first.MaterialId), nullptr);
    EXPECT_EQ(context->GetObjectA(first.CameraId), nullptr);
}

TEST_F(ShadowCasterTest, TheReceiverGetsAnUnlitChannelMappedFromTheLight)
{
    OX3dEntity* floor = Receiver("Floor");
    OXMesh* mesh = floor->GetCurrentMesh();
    const auto on = Run(block);
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(on.OutActive);
    ASSERT_EQ(mesh->GetChannelCount(), 1);
    EXPECT_EQ(mesh->GetChannelMaterial(0), ShadowMaterial());
    EXPECT_TRUE(mesh->IsChannelActive(0));
    EXPECT_FALSE(mesh->IsChannelLit(0));
    EXPECT_EQ(mesh->GetChannelSourceBlend(0), 1u);
    EXPECT_EQ(mesh->GetChannelDestBlend(0), 3u);

    // Against the light's camera as it was left: a perspective view of half
    // angle 0.1 from its place, looking along its z axis.
    auto* camera = OXCamera::Cast(context->GetObjectA(Record().CameraId));
    ASSERT_NE(camera, nullptr);
    const NuMatrix& world = camera->GetWorldMatrix();
    Eigen::Affine3f light = Eigen::Affine3f::Identity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            light.linear()(column, row) = world.Data[row][column];
    light.translation() = Eigen::Vector3f(world.Data[3][0], world.Data[3][1], world.Data[3][2]);
    // The camera's world matrix leads from light space to the world, so its inverse brings the
    // vertices into the space where the mapping is defined.
    const Eigen::Affine3f toLight = light.inverse();
    uint32_t stride = 0;
    // The stride is in bytes and the coordinates may be interleaved with other vertex data, hence
    // the byte pointer and the memcpy of two floats per vertex.
    const auto* uvs = static_cast<const unsigned char*>(mesh->GetTextureCoordinatesPtr(&stride, 0));
    ASSERT_NE(uvs, nullptr);
    for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex) {
        NuVector position;
        mesh->GetVertexPosition(vertex, &position);
        // The floor stands at the origin without rotation, so its local vertex positions serve as
        // world positions here. A moved receiver would need its own matrix applied first.
        const Eigen::Vector3f q = toLight * Eigen::Vector3f(position.x, position.y, position.z);
        float uv[2];
        std::memcpy(uv, uvs + stride * vertex, sizeof(uv));
        EXPECT_NEAR(uv[0], 0.5f + 0.5f * q.x() / (q.z() * std::tan(0.1f)), 1e-3f) << vertex;
        EXPECT_NEAR(uv[1], 0.5f - 0.5f * q.y() / (q.z() * std::tan(0.1f)), 1e-3f) << vertex;
    }
    // The vertex under the caster maps to the texture's centre; faces toward
    // the light under the silhouette keep the channel, the far ones lose it.
    float centre[2];
    // Vertex 40 is at the origin, on the line from the lamp through the caster's centre.
    std::memcpy(centre, uvs + stride * 40, sizeof(centre));
    EXPECT_NEAR(centre[0], 0.5f, 1e-3f);
    EXPECT_NEAR(centre[1], 0.5f, 1e-3f);
    // Bit 0 of a face's mask stands for channel 0. From a height of 10 the view reaches about 10 *
    // tan(0.1) = 1 unit to each side, while the floor extends to 2, so both kept and dropped faces
    // must occur.
    int kept = 0;
    for (int face = 0; face < mesh->GetFaceCount(); ++face)
        kept += (mesh->GetFaceChannelMask(face) & 1) ? 1 : 0;
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, mesh->GetFaceCount());
}

// Faces between the light and the caster, or turned away, leave the channel.
TEST_F(ShadowCasterTest, FacesNearerTheLightThanTheCasterLeaveTheChannel)
{
    // At a height of 5 this plane is 5 units from the lamp and the caster's centre is 7, so the
    // whole receiver lies on the lit side of the caster.
    OX3dEntity* above = Receiver("Above", 5.0f);
    Run(block);
    OXMesh* mesh = above->GetCurrentMesh();
    // The channel is still added to the mesh; it is the faces that are taken out of it, one mask
    // at a time.
    ASSERT_EQ(mesh->GetChannelCount(), 1);
    for (int face = 0; face < mesh->GetFaceCount(); ++face)
        EXPECT_FALSE(mesh->GetFaceChannelMask(face) & 1) << face;
}

TEST_F(ShadowCasterTest, ChannelsAreDeactivatedOutOfRangeHiddenOrWithoutExtentAndRemovedOnOff)
{
    OX3dEntity* floor = Receiver("Floor");
    OXMesh* mesh = floor->GetCurrentMesh();
    Run(block);
    ASSERT_EQ(mesh->GetChannelCount(), 1);
    // Beyond "Max Light Distance".
    Feed(block, 2, 6.0f);
    // No input is activated in these runs, so they stand for the frames on which the block keeps
    // itself going and reads its inputs afresh.
    RunWith(block, {});
    EXPECT_FALSE(mesh->IsChannelActive(0));
    Feed(block, 2, 50.0f);
    RunWith(block, {});
    EXPECT_TRUE(mesh->IsChannelActive(0));
    floor->Show(OX_HIDE);
    RunWith(block, {});
    EXPECT_EQ(mesh->GetChannelCount(), 1) << "kept, deactivated";
    EXPECT_FALSE(mesh->IsChannelActive(0));
    // The floor is shown again so that the next deactivation can come only from the caster's mesh.
    floor->Show(OX_SHOW);
    // A caster of no extent seen from the light maps nowhere.
    caster->SetCurrentMesh(Mesh("Point", { NuVector(), NuVector(), NuVector() }, { 0, 1, 2 }), 1);
    RunWith(block, {});
    EXPECT_FALSE(mesh->IsChannelActive(0));
    // Without a render context nothing changes that frame.
    context->GetBehaviorContext().CurrentRenderContext = nullptr;
    EXPECT_EQ(RunWith(block, {}).Result, BlockAccess::ActivateNextFrame);
    // The render context is still null at this point, so switching off must remove the channels
    // without one.
    const auto off = RunWith(block, { 1 });
    EXPECT_EQ(off.Result, 0);
    EXPECT_TRUE(off.Outputs[1]);
    EXPECT_EQ(mesh->GetChannelCount(), 0);
    Aim(block, nullptr);
    EXPECT_EQ(Run(block).Result, BlockAccess::TargetError);
}

TEST_F(ShadowCasterTest, RemovingTheReceiverAttributeRemovesEveryShadowCasterChannel)
{
    OX3dEntity* floor = Receiver("Floor");
    OXMesh* mesh = floor->GetCurrentMesh();
    Run(block);
    // This material was not made by the block but bears the same name, so the removal has to go by
    // name and not by the id in the record.
    auto* other = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, ShadowCasterMaterialName));
    auto* kept = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Kept"));
    mesh->AddChannel(other, 0);
    mesh->AddChannel(kept, 0);
    ASSERT_EQ(mesh->GetChannelCount(), 3);
    floor->RemoveAttribute(AttributeType(ShadowCasterReceiverAttribute));
    // The surviving channel was added last, at index 2, and ends at index 0: removal must cope
    // with the indices shifting, or one of the two neighbouring shadow channels would be passed
    // over.
    ASSERT_EQ(mesh->GetChannelCount(), 1);
    EXPECT_EQ(mesh->GetChannelMaterial(0), kept);
    // Setting it, or a null object, removes nothing.
    ShadowReceiverAttributeCallback(0, 1, floor, nullptr);
    ShadowReceiverAttributeCallback(0, 0, nullptr, nullptr);
    EXPECT_EQ(mesh->GetChannelCount(), 1);
}

} // namespace
