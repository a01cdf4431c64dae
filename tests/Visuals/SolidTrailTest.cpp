// "Solid Trail": its three objects made once and taken back on Load, the
// ribbon's layout, the pairs narrowing as they move back, the colours
// fading from the head over "Length" of the trail and held to a byte, the
// frame delay, and an owner whose mesh is missing or changed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "NuColor.h"
#include "SolidTrail.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID SolidTrailGuid(0xD00D010A, 0xE00D010A);
enum TrailInputs { AttenuationInput = 0, LengthInput = 1, ColorInput = 2, FrameDelayInput = 3 };
enum TrailLocals { EntityLocal = 0, FirstPointLocal = 1, SecondPointLocal = 2 };

class SolidTrailTest : public VisualsTest
{
protected:
    // An owner at x = 5 whose vertices farthest apart are 1 and 3, a
    // segment of length 2 along x.
    OX3dEntity* Owner()
    {
        OX3dEntity* object = Object("Stick", NuVector(5.0f, 0.0f, 0.0f),
                                    Mesh("Stick",
                                         { NuVector(0.0f, 0.2f, 0.0f), NuVector(-1.0f, 0.0f, 0.0f),
                                           NuVector(0.0f, -0.2f, 0.0f), NuVector(1.0f, 0.0f, 0.0f) },
                                         {}));
        block = BlockOn(SolidTrailGuid, object);
        FeedDefaults(block);
        return object;
    }

    OX3dEntity* TrailEntity() { return OX3dEntity::Cast(block->GetLocalParameterObject(EntityLocal)); }
    OXMesh* TrailMesh()
    {
        OX3dEntity* entity = TrailEntity();
        return entity ? entity->GetCurrentMesh() : nullptr;
    }

    NuVector Vertex(int index)
    {
        NuVector position;
        TrailMesh()->GetVertexPosition(index, &position);
        return position;
    }
    float PairWidth(int pair) { return (Vertex(2 * pair + 1) - Vertex(2 * pair)).Magnitude(); }

    OXBehavior* block = nullptr;
};

TEST_F(SolidTrailTest, AttachBuildsTheRibbonOnTheFarthestVerticesAndLoadTakesItBack)
{
    Owner();
    ASSERT_EQ(block->CallCallbackFunction(OXCB_ATTACH), 0);
    OX3dEntity* entity = TrailEntity();
    ASSERT_NE(entity, nullptr);
    EXPECT_STREQ(entity->GetName(), SolidTrailEntityName);
    OXMesh* mesh = TrailMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Local<int>(block, FirstPointLocal), 1);
    EXPECT_EQ(Local<int>(block, SecondPointLocal), 3);
    ASSERT_EQ(mesh->GetVertexCount(), SolidTrailVertices);
    ASSERT_EQ(mesh->GetFaceCount(), SolidTrailFaces);
    int a = 0, b = 0, c = 0;
    mesh->GetFaceVertexIndex(0, &a, &b, &c);
    EXPECT_EQ((std::vector<int>{ a, b, c }), (std::vector<int>{ 0, 2, 1 }));
    mesh->GetFaceVertexIndex(79, &a, &b, &c);
    EXPECT_EQ((std::vector<int>{ a, b, c }), (std::vector<int>{ 80, 81, 79 }));
    const float vs[] = { 0, 0, 0, 1, 1, 0, 0, 1, 1 };
    for (int pair = 0; pair < 9; ++pair) {
        float u = -1.0f, v = -1.0f;
        mesh->GetVertexTextureCoordinates(2 * pair + 1, &u, &v);
        EXPECT_FLOAT_EQ(u, 1.0f);
        EXPECT_FLOAT_EQ(v, vs[pair]) << pair;
    }
    EXPECT_FLOAT_EQ(Vertex(40).x, 4.0f) << "in the world";
    EXPECT_FLOAT_EQ(Vertex(41).x, 6.0f);
    EXPECT_EQ(mesh->GetVertexColor(0), 0xFFFF0000u) << "the default red, opaque";
    OXMaterial* material = mesh->GetFaceMaterial(0);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), SolidTrailMaterialName);
    EXPECT_EQ(material->GetSourceBlend(), 2);
    EXPECT_EQ(material->GetDestBlend(), 2);
    EXPECT_FLOAT_EQ(material->GetDiffuse().a, 0.1f);
    EXPECT_EQ(entity->GetObjectFlags() & 0x23u, 0x23u);

    const int objects = context->GetObjectsCountByClassID(OXCID_MESH);
    block->CallCallbackFunction(OXCB_LOAD);
    block->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(TrailEntity(), entity);
    EXPECT_EQ(TrailMesh(), mesh);
    EXPECT_EQ(mesh->GetFaceMaterial(0), material);
    EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_MESH), objects);

    const OX_ID entityId = entity->GetID();
    block->CallCallbackFunction(OXCB_DETACH);
    EXPECT_EQ(context->GetObjectA(entityId), nullptr);
}

// With the defaults (2 % attenuation, 90 % length) and colour (1, 0.5,
// 0.25): each step back narrows a pair by 4 %; pair 0 has the full colour,
// the pairs before the last 36 of the 40 shifted ones rise by 1/36 each,
// the oldest are black.
TEST_F(SolidTrailTest, PairsNarrowAndDarkenTowardsTheTail)
{
    Owner();
    block->CallCallbackFunction(OXCB_ATTACH);
    Feed(block, ColorInput, NuColor(1.0f, 0.5f, 0.25f, 0.0f));
    RunWith(block, { 0 });
    RunWith(block, {});
    EXPECT_FLOAT_EQ(PairWidth(0), 2.0f);
    EXPECT_NEAR(PairWidth(1), 2.0f * 0.96f, 1e-5f);
    EXPECT_NEAR(PairWidth(2), 2.0f * 0.96f * 0.96f, 1e-5f);
    EXPECT_NEAR((Vertex(2) + Vertex(3)).x / 2.0f, 5.0f, 1e-5f) << "towards its middle";
    EXPECT_EQ(TrailMesh()->GetVertexColor(0), PackColorARGB(1.0f, 0.5f, 0.25f, 1.0f));
    for (int pair = 1; pair <= 40; ++pair) {
        const float factor = pair >= 35 ? 0.0f : static_cast<float>(35 - pair) / 36.0f;
        const uint32_t color = TrailMesh()->GetVertexColor(2 * pair);
        EXPECT_EQ(color, TrailMesh()->GetVertexColor(2 * pair + 1));
        EXPECT_EQ(color >> 24, 0xFFu);
        EXPECT_NEAR(static_cast<double>((color >> 16) & 0xFF), std::floor(255.0 * factor), 1.0) << pair;
        EXPECT_NEAR(static_cast<double>((color >> 8) & 0xFF), std::floor(127.5 * factor), 1.0) << pair;
    }
}

// A colour above 1 stays within its byte: red 2 is 255, never a carry into
// the alpha; negative is 0.
TEST_F(SolidTrailTest, ColoursAreHeldToTheirByte)
{
    EXPECT_EQ(SolidTrailColor(2.0f, 0.0f, -1.0f, 1.0f), 0xFFFF0000u);
    EXPECT_EQ(SolidTrailColor(1.0f, 3.0f, 0.5f, 0.5f), 0xFF7FFF3Fu);
    Owner();
    Feed(block, ColorInput, NuColor(2.0f, 1.5f, 0.0f, 1.0f));
    block->CallCallbackFunction(OXCB_ATTACH);
    EXPECT_EQ(TrailMesh()->GetVertexColor(5), 0xFFFFFF00u);
}

TEST_F(SolidTrailTest, TheFrameDelayAdvancesEveryNthFrameAndZeroCountsAsOne)
{
    OX3dEntity* stick = Owner();
    block->CallCallbackFunction(OXCB_ATTACH);
    for (const auto& [delay, moves] : { std::pair{ 3, std::vector<bool>{ false, false, true, false, false } },
                                        { 0, std::vector<bool>{ true, true, true } } }) {
        Feed(block, FrameDelayInput, delay);
        // "On" advances at once and starts the count.
        RunWith(block, { 0 });
        for (size_t frame = 0; frame < moves.size(); ++frame) {
            stick->SetPosition(static_cast<float>(10 + frame), 0.0f, 0.0f);
            const NuVector before = Vertex(0);
            RunWith(block, {});
            EXPECT_EQ(Vertex(0) != before, moves[frame]) << delay << " frame " << frame;
        }
        RunWith(block, { 1 });
        SetLocal(block, 3, 0);
    }
    // A saved count below 0 never comes down to 0: it counts as 0.
    Feed(block, FrameDelayInput, 1);
    RunWith(block, { 0 });
    SetLocal(block, 3, -5);
    stick->SetPosition(30.0f, 0.0f, 0.0f);
    RunWith(block, {});
    EXPECT_FLOAT_EQ(Vertex(0).x, 29.0f);
}

// No mesh, no trail, no fault; indices that no longer fit a changed mesh
// are chosen again.
TEST_F(SolidTrailTest, AMissingOrChangedMeshIsNeverReadOutOfRange)
{
    OX3dEntity* bare = Object("Bare", NuVector(), nullptr);
    block = BlockOn(SolidTrailGuid, bare);
    FeedDefaults(block);
    EXPECT_EQ(block->CallCallbackFunction(OXCB_ATTACH), 0);
    EXPECT_EQ(TrailEntity(), nullptr);
    EXPECT_EQ(RunWith(block, { 0 }).Result, BlockAccess::ActivateNextFrame);
    EXPECT_EQ(TrailEntity(), nullptr);

    Owner();
    block->CallCallbackFunction(OXCB_ATTACH);
    SetLocal(block, FirstPointLocal, 500);
    SetLocal(block, SecondPointLocal, -7);
    RunWith(block, { 0 });
    EXPECT_EQ(Local<int>(block, FirstPointLocal), 1);
    EXPECT_EQ(Local<int>(block, SecondPointLocal), 3);
    EXPECT_FLOAT_EQ(PairWidth(0), 2.0f);
}

} // namespace
