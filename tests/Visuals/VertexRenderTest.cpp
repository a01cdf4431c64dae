// "Vertex Render": one camera-facing square per vertex in one triangle-list
// draw (in batches past 16-bit indices), sized by the vertex weights and
// tinted by the vertex colours when asked, fog switched off and back, and
// its one "MLMaterial" made once and reused.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CompanionObjects.h"
#include "OXTexture.h"
#include "RenderHooks.h"
#include "VertexRender.h"
#include "VisualsClasses.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID VertexRenderGuid(0xCC030377, 0x897AAAAA);
// These are indices into the block's local parameters, so the numbers must follow the order in
// which the block declares them.
enum Locals { MaterialLocal = 1, LightingLocal = 2, ColorSetting = 3, WeightSetting = 4 };

// Each test calls Cloud first: it builds the mesh, attaches the block and stores it in the field
// that Draw and HeldMaterial dereference. Draw calls the render function directly, so a test can
// inspect one draw without running the block or a whole frame.
class VertexRenderTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this check keeps
        // the next line from using a half-built fixture.
        if (HasFatalFailure())
            return;
        // The viewer looks down z with y up: squares lie in the xy plane.
        Render().Viewpoint = Entity("Eye", NuVector(0.0f, 0.0f, -10.0f));
    }

    // Vertices one unit apart along x.
    OX3dEntity* Cloud(int count)
    {
        std::vector<NuVector> points;
        for (int vertex = 0; vertex < count; ++vertex)
            points.emplace_back(static_cast<float>(vertex), 0.0f, 0.0f);
        OX3dEntity* cloud = Object("Cloud", NuVector(), Mesh("Cloud", points, {}));
        block = BlockOn(VertexRenderGuid, cloud);
        FeedDefaults(block);
        return cloud;
    }

    void Draw(OX3dEntity* cloud) { DrawVertexRender(&Render(), cloud, BehaviorArgument(*block)); }

    OXMaterial* HeldMaterial() { return AsMaterial(block->GetLocalParameterObject(MaterialLocal)); }

    // Null until Cloud runs, and replaced by each further call to it.
    OXBehavior* block = nullptr;
};

TEST_F(VertexRenderTest, AHundredVerticesAreAHundredSquaresInOneDraw)
{
    OX3dEntity* cloud = Cloud(100);
    // Size 2 gives a half size of 1, so vertex 7 at x = 7 spans x from 6 to 8.
    Feed(block, 1, 2.0f);
    // The list names the inputs to activate: 0 turns the block on, 1 turns it off.
    const auto on = RunWith(block, { 0 });
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(on.Outputs[0]);
    EXPECT_TRUE(cloud->GetCurrentMesh()->IsTransparent());
    Draw(cloud);
    // Fatal, because the next line indexes the first draw; the two size checks below guard later
    // reads in the same way.
    ASSERT_EQ(Render().Draws.size(), 1u);
    const RecordedDraw& draw = Render().Draws[0];
    EXPECT_EQ(draw.Type, 4);
    // The mask leaves bit 0x100 and everything above 0x200 out of the comparison; the remaining
    // bits must match exactly.
    EXPECT_EQ(draw.Flags & 0x2FFu, 0x215u);
    ASSERT_EQ(draw.Positions.size(), 400u);
    ASSERT_EQ(draw.IndexCount, 600);
    EXPECT_TRUE(draw.Colors.empty()) << "no vertex colours asked for";
    // Up (0, 1, 0) and right (1, 0, 0), half the size each.
    const NuVector corners[4] = { NuVector(6.0f, 1.0f, 0.0f), NuVector(8.0f, 1.0f, 0.0f), NuVector(8.0f, -1.0f, 0.0f),
                                  NuVector(6.0f, -1.0f, 0.0f) };
    const std::pair<float, float> coordinates[4] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    for (int corner = 0; corner < 4; ++corner) {
        // Vertex 7 owns corners 28 to 31. Looking past the first square also proves that the
        // offset advances by four per vertex.
        EXPECT_EQ(draw.Positions[4 * 7 + corner], corners[corner]) << corner;
        EXPECT_EQ(draw.TextureCoordinates[4 * 7 + corner], coordinates[corner]) << corner;
    }
    // Six indices a square put vertex 7 at 42 to 47; its two triangles share the diagonal from
    // corner 28 to corner 30.
    EXPECT_EQ(std::vector<uint16_t>(draw.Indices.begin() + 6 * 7, draw.Indices.begin() + 6 * 8),
              (std::vector<uint16_t>{ 28, 29, 30, 28, 30, 31 }));
}

// Weights when asked and present: 0 collapses a square, 2 doubles it; a
// mesh without weights keeps full squares.
TEST_F(VertexRenderTest, VertexWeightsSizeTheSquaresAndColoursTintThem)
{
    OX3dEntity* cloud = Cloud(3);
    OXMesh* mesh = cloud->GetCurrentMesh();
    SetLocal(block, WeightSetting, 1);
    Draw(cloud);
    EXPECT_EQ(Render().Draws.back().Positions[0], NuVector(-0.5f, 0.5f, 0.0f)) << "no weights: full size";

    mesh->SetVertexWeightsCount(3);
    mesh->SetVertexWeight(0, 0.0f);
    mesh->SetVertexWeight(1, 2.0f);
    mesh->SetVertexWeight(2, 1.0f);
    // The multiples 1 to 3 carry no byte into the next, giving three distinct colours: 0x11223344,
    // 0x22446688 and 0x336699CC.
    for (int vertex = 0; vertex < 3; ++vertex)
        mesh->SetVertexColor(vertex, 0x11223344u * static_cast<uint32_t>(vertex + 1));
    SetLocal(block, ColorSetting, 1);
    Draw(cloud);
    const RecordedDraw& draw = Render().Draws.back();
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_EQ(draw.Positions[corner], NuVector(0.0f, 0.0f, 0.0f)) << "weight 0: a point";
    // Corner 4 is the first of vertex 1 at x = 1; size 1 times weight 2 gives a half size of 1,
    // hence x = 0 and y = 1.
    EXPECT_EQ(draw.Positions[4], NuVector(0.0f, 1.0f, 0.0f)) << "weight 2: twice the size";
    ASSERT_EQ(draw.Colors.size(), 12u);
    // The loop counts corners, not mesh vertices: corners 4 to 7 divide down to vertex 1 and must
    // all carry its colour.
    for (int vertex = 0; vertex < 12; ++vertex)
        EXPECT_EQ(draw.Colors[static_cast<size_t>(vertex)], 0x11223344u * static_cast<uint32_t>(vertex / 4 + 1));
}

TEST_F(VertexRenderTest, WithoutFogInfluenceFogIsOffForTheDrawAndBackAfterIt)
{
    OX3dEntity* cloud = Cloud(4);
    // Fog starts on, so a 0 recorded in the second draw can only come from the draw itself.
    Render().SetState(28, 1);
    Render().FogMode = 3;
    Draw(cloud);
    EXPECT_EQ(Render().Draws.back().States.at(28), 1u) << "fog influence by default";
    Feed(block, 2, 0);
    Draw(cloud);
    // The recorded draw keeps the states as they were during the call, while GetState below reads
    // what is left after it.
    EXPECT_EQ(Render().Draws.back().States.at(28), 0u);
    EXPECT_EQ(Render().GetState(28), 1u);
    EXPECT_EQ(Render().Draws.back().StageStates.at({ 1, 40 }), 0u) << "stage 1 off";
}

// Squares of 16,383 vertices at most a draw: 20,000 make two.
TEST_F(VertexRenderTest, AMeshPastSixteenBitIndicesIsDrawnInBatches)
{
    OX3dEntity* cloud = Cloud(20000);
    Draw(cloud);
    ASSERT_EQ(Render().Draws.size(), 2u);
    // 16,383 squares have 65,532 corners, so the highest index, 65,531, still fits 16 bits.
    EXPECT_EQ(Render().Draws[0].Positions.size(), 4u * 16383u);
    EXPECT_EQ(Render().Draws[1].Positions.size(), 4u * (20000u - 16383u));
    for (const RecordedDraw& draw : Render().Draws) {
        // Six indices for every four corners, cross-multiplied to stay in whole numbers: 98,298 ×
        // 2 = 65,532 × 3.
        EXPECT_EQ(draw.IndexCount * 2, static_cast<int>(draw.Positions.size()) * 3);
        // Indices count from zero again in each batch; numbering carried over from the first would
        // run past the second's 14,468 corners.
        EXPECT_LT(*std::max_element(draw.Indices.begin(), draw.Indices.end()), draw.Positions.size());
    }
    // The second batch opens with vertex 16,383, whose left edge lies half a unit before it.
    EXPECT_EQ(Render().Draws[1].Positions[0], NuVector(16382.5f, 0.5f, 0.0f)) << "the second batch goes on";
}

// Create and Load give the one private material again; a block that had
// neither makes it on first use.
TEST_F(VertexRenderTest, ItsMaterialIsMadeOnceAndReused)
{
    OX3dEntity* cloud = Cloud(2);
    auto* texture = static_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Spark"));
    // Fed before the first draw, so the material made there must already carry this texture.
    FeedObject(block, 0, texture);
    EXPECT_EQ(HeldMaterial(), nullptr);
    Draw(cloud);
    OXMaterial* material = HeldMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), VertexRenderMaterialName);
    // All three bits must be set; other flags may be set as well.
    EXPECT_EQ(material->GetObjectFlags() & 0x23u, 0x23u) << "private and never saved";
    EXPECT_EQ(material->GetSourceBlend(), 2);
    EXPECT_EQ(material->GetDestBlend(), 2);
    EXPECT_EQ(material->ZWriteEnabled(), 0);
    EXPECT_EQ(material->GetTexture(0), texture);
    // Counted after the first draw, so a duplicate material shows up even if the local still
    // points to the first.
    const int materials = context->GetObjectsCountByClassID(OXCID_MATERIAL);
    for (uint32_t message : { CallbackCreate, uint32_t{ OXCB_LOAD }, uint32_t{ OXCB_LOAD } })
        block->CallCallbackFunction(message);
    EXPECT_EQ(HeldMaterial(), material);
    EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_MATERIAL), materials);
}

TEST_F(VertexRenderTest, OffPutsTheObjectBackAndAMissingTargetIsAnError)
{
    OX3dEntity* cloud = Cloud(2);
    RunWith(block, { 0 });
    auto* texture = static_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Other"));
    FeedObject(block, 0, texture);
    // The block is already on here, so this second activation tests a change of input without an
    // Off between.
    RunWith(block, { 0 });
    EXPECT_EQ(HeldMaterial()->GetTexture(0), texture) << "On changes the texture while running";
    const auto off = RunWith(block, { 1 });
    EXPECT_EQ(off.Result, BlockAccess::Done);
    EXPECT_FALSE(cloud->GetCurrentMesh()->IsTransparent());
    // Starts at 1 so that a read that writes nothing fails the check.
    int lighting = 1;
    block->GetLocalParameterValue(LightingLocal, &lighting);
    EXPECT_EQ(lighting, 0);

    // Created directly instead of through BlockOn, so it has no object to act on.
    OXBehavior* orphan = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    ASSERT_EQ(orphan->InitFromGuid(VertexRenderGuid), OX_OK);
    EXPECT_EQ(RunWith(orphan, { 0 }).Result, BlockAccess::TargetError);
}

} // namespace
