// "BF Sky": the ring's counts by the settings, its first side at 5π/4,
// square or given side heights, the vertex colour and the materials
// applied every frame, one sky however often "On" comes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BlockAccess.h"
#include "BlockHarness.h"
#include "Blocks/Sky.h"
#include "OXCamera.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "RecordingRenderContext.h"

namespace gravitytest {
namespace {

// Runs the sky block against a recording render context with a camera attached, then inspects the
// entity and mesh it built. SetUp prepares level, render context, camera and block in that order;
// Settings changes the block's shape, and a run with input 0 builds the sky while input 1 switches
// it off. The tests reach the result through the entity id kept in the block's own data, so a sky
// must have been built before its mesh can be read.
constexpr OXGUID SkyGuid(0x36691920, 0x3B261630);

class SkyTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { GRAVITY_PATH }; }

    void SetUp() override
    {
        // A fatal failure in the base class only returns from that function, so it has to be
        // checked here before the context is used.
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        render = std::make_unique<RecordingRenderContext>(context);
        // The behavior context holds a plain pointer while the fixture owns the object, so
        // TearDown must clear the pointer before it frees the render context.
        context->GetBehaviorContext().CurrentRenderContext = render.get();
        camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Eye"));
        // A position away from the origin lets a test tell a sky that follows the camera from one
        // that was never moved.
        camera->SetPosition(1.0f, 2.0f, 3.0f);
        render->AttachedCamera = camera;
        block = Block(SkyGuid);
        ASSERT_NE(block, nullptr);
        FeedDefaults(block);
    }

    void TearDown() override
    {
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        render.reset();
        BlockHarness::TearDown();
    }

    // Writes the three locals and fires the callback that rebuilds the material pins. The defaults
    // are fed again afterwards because the pin list may have changed.
    void Settings(int sides, bool top, bool bottom)
    {
        SetLocal(block, 0, sides);
        SetLocal(block, 1, top ? 1 : 0);
        SetLocal(block, 2, bottom ? 1 : 0);
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        FeedDefaults(block);
    }

    // Resolves the id on each call instead of keeping a pointer, since a later run may have
    // replaced the entity.
    OX3dEntity* Sky() { return OX3dEntity::Cast(context->GetObjectA(FindSkyBlock(*block)->SkyEntity)); }
    OXMesh* SkyMesh() { return Sky()->GetCurrentMesh(); }
    int Count(const char* name, OX_CLASSID classId)
    {
        int count = 0;
        // Passing the last match as the starting point continues the search behind it; null starts
        // from the beginning.
        for (OXObject* found = context->GetObjectByNameAndClass(name, classId, nullptr); found;
             found = context->GetObjectByNameAndClass(name, classId, found))
            ++count;
        return count;
    }

    OXLevel* level = nullptr;
    std::unique_ptr<RecordingRenderContext> render;
    OXCamera* camera = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(SkyTest, CountsAndPinsFollowTheSettings)
{
    // A side takes 4 vertices and 2 faces, and a cap adds 3 vertices and 1 face per side. Six
    // sides with both caps give 24 + 36 = 60 vertices and 12 + 12 = 24 faces. Seven fixed pins
    // come first, then one per side and one per cap: 7 + 6 + 2 = 15. Two sides count as four,
    // hence 16 + 12 = 28 vertices.
    const struct
    {
        int Sides;
        bool Top, Bottom;
        int Vertices, Faces, Pins;
    } cases[] = { { 4, false, false, 16, 8, 11 }, { 6, true, true, 60, 24, 15 }, { 2, true, false, 28, 12, 12 } };
    for (const auto& entry : cases) {
        Settings(entry.Sides, entry.Top, entry.Bottom);
        EXPECT_EQ(block->GetInputParameterCount(), entry.Pins) << entry.Sides;
        ASSERT_EQ(RunWith(block, { 0 }).Result, BlockAccess::ActivateNextFrame);
        EXPECT_EQ(SkyMesh()->GetVertexCount(), entry.Vertices) << entry.Sides;
        EXPECT_EQ(SkyMesh()->GetFaceCount(), entry.Faces) << entry.Sides;
    }
    EXPECT_EQ(Local<int>(block, 0), 4) << "two sides are raised to four";
    EXPECT_STREQ(block->GetInputParameter(7)->GetName(), "0.Side-Mat");
    EXPECT_STREQ(block->GetInputParameter(11)->GetName(), "Top Mat");
}

TEST_F(SkyTest, TheRingStartsAtFiveQuarterTurnsWithSquareOrGivenSides)
{
    Settings(4, false, false);
    RunWith(block, { 0 });
    NuVector first;
    NuVector top;
    SkyMesh()->GetVertexPosition(0, &first);
    SkyMesh()->GetVertexPosition(3, &top);
    EXPECT_NEAR(first.x, -70.0f * std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(first.z, -70.0f * std::sqrt(0.5f), 1e-3f);
    // Vertices 0 and 3 are the bottom and top of one edge. With radius 70 and four sides, a side
    // is 70 * √2 = 98.99495 wide, and a square side is as high as it is wide.
    EXPECT_NEAR(top.y - first.y, 98.99495f, 1e-3f);
    // The default colour text is white with no alpha.
    EXPECT_EQ(SkyMesh()->GetVertexColor(5), 0x00FFFFFFu);

    // Pin 4 switches square sides off, and only then does the height on pin 5 count.
    Feed(block, 4, 0);
    Feed(block, 5, 12.5f);
    RunWith(block, { 0 });
    SkyMesh()->GetVertexPosition(0, &first);
    SkyMesh()->GetVertexPosition(3, &top);
    EXPECT_NEAR(top.y - first.y, 12.5f, 1e-5f);
}

TEST_F(SkyTest, MaterialsAndColourFollowTheInputsEveryFrame)
{
    Settings(4, true, false);
    RunWith(block, { 0 });
    auto* stone = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Stone"));
    auto* cloud = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Cloud"));
    FeedObject(block, 8, stone);
    FeedObject(block, 11, cloud);
    Feed(block, 1, NuColor(1.0f, 0.5f, 0.0f, 1.0f));
    // Runs with no input activated, so the new materials and colour can only arrive through the
    // running update, not through another On.
    RunWith(block, {});
    OXMesh* mesh = SkyMesh();
    // With a top cap the faces repeat in threes: two for a side, then one of the cap. Faces 3 and
    // 4 are therefore side 1, fed by pin 8, and face 2 belongs to the top on pin 11. Face 0 is
    // side 0, whose pin 7 has no material.
    EXPECT_EQ(mesh->GetFaceMaterial(3), stone);
    EXPECT_EQ(mesh->GetFaceMaterial(4), stone);
    EXPECT_EQ(mesh->GetFaceMaterial(2), cloud);
    EXPECT_EQ(mesh->GetFaceMaterial(0), nullptr);
    // The colour is packed as alpha, red, green, blue; 0.5 * 255 = 127.5 is cut to 0x7F.
    EXPECT_EQ(mesh->GetVertexColor(0), 0xFFFF7F00u);
    NuVector position;
    Sky()->GetPosition(&position, nullptr);
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(position.z, 3.0f, 1e-5f);
}

TEST_F(SkyTest, OneSkyHoweverOftenOnComesAndDetachTakesItAway)
{
    EXPECT_EQ(RunWith(block, {}).Result, BlockAccess::ParameterError) << "no sky before On";
    RunWith(block, { 0 });
    RunWith(block, { 0 });
    block->CallCallbackFunction(OXCB_LOAD);
    RunWith(block, { 0 });
    EXPECT_EQ(Count("BF_Sky_Entity", OXCID_3DENTITY), 1);
    EXPECT_EQ(RunWith(block, { 1 }).Result, BlockAccess::Done);
    // Off hides the sky but keeps the entity, so its id still resolves here; the detach below is
    // what removes it.
    EXPECT_FALSE(Sky()->IsVisible());
    block->CallCallbackFunction(OXCB_DETACH);
    EXPECT_EQ(Count("BF_Sky_Entity", OXCID_3DENTITY), 0);
    EXPECT_EQ(Count("BF_Sky_Mesh", OXCID_MESH), 0) << "no sky leaves its mesh behind";
}

} // namespace
} // namespace gravitytest
