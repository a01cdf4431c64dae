// The level-of-detail blocks: inputs enabled by the "Modify Parameters"
// bits, the entity's attribute written and read, and meshes chosen by the
// viewpoint's distance.
#include "LODOptions.h"
#include "MeshDeformFixture.h"
#include "OXAttributeManager.h"
#include "OXParameterOut.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"

namespace {

using namespace meshtest;

// Holds the two helpers the attribute and manager tests share, one to switch inputs on and off and
// one to reach the entity's stored options.
class LODBlocksTest : public MeshDeformTest
{
protected:
    // Bit n of the mask enables input n. The mask is stored first and the callback sent after it,
    // because the block applies the setting when it is notified.
    void Settings(OXBehavior* block, uint32_t bits)
    {
        SetLocal(block, 0, bits);
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    }

    // Returns a pointer into the attribute's own data, or null when the entity does not have the
    // attribute.
    LODOptions* Options(OX3dEntity* entity)
    {
        const int type = context->GetAttributeManager()->GetAttributeTypeByName("LOD Object");
        OXParameterOut* parameter = entity->GetAttributeParameter(type);
        return parameter ? static_cast<LODOptions*>(parameter->GetWriteDataPtr()) : nullptr;
    }
};

TEST_F(LODBlocksTest, LevelOfDetailPicksTheMeshByTheViewpointsDistance)
{
    OXRECT rect = { 0, 0, 320, 240 };
    OXRenderContext* renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
    ASSERT_NE(renderContext, nullptr);
    std::vector<OXMesh*> meshes;
    for (int index = 0; index < 4; ++index)
        meshes.push_back(Cylinder("mesh", 2, 4 + index));
    for (OXMesh* mesh : meshes)
        owner->AddMesh(mesh);
    OXBehavior* block = Block(LevelOfDetailGuid);
    FeedDefaults(block);
    // Without a viewpoint nothing changes.
    context->SetPlayerRenderContext(nullptr);
    // A mesh from the middle of the list is made current, so a switch to the nearest or farthest
    // one would be noticed.
    owner->SetCurrentMesh(meshes[2], 0);
    // The block asks for the next frame even without a viewpoint, so it goes on once one exists.
    EXPECT_EQ(RunPin(block, 0).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(owner->GetCurrentMesh(), meshes[2]);
    context->SetPlayerRenderContext(renderContext);
    const struct
    {
        float Distance;
        float Min;
        float Max;
        // The index comes from the position between the limits times the last index, cut to an
        // integer: (550 - 100) / 900 = 0.5, and 0.5 * 3 = 1.5 gives mesh 1. Distances outside the
        // limits stay at the first or last mesh.
        int Mesh;
    } cases[] = {
        { 50.0f, 100.0f, 1000.0f, 0 },  { 100.0f, 100.0f, 1000.0f, 0 }, { 550.0f, 100.0f, 1000.0f, 1 },
        { 1000.0f, 100.0f, 1000.0f, 3 }, { 5000.0f, 100.0f, 1000.0f, 3 },
        // Equal distances: the far mesh at and beyond them, the near one below.
        { 499.0f, 500.0f, 500.0f, 0 },  { 500.0f, 500.0f, 500.0f, 3 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Distance);
        // The object moves along z alone, so its z is the distance from a viewpoint at the origin.
        owner->SetPosition(0.0f, 0.0f, entry.Distance);
        Feed(block, 0, entry.Min);
        Feed(block, 1, entry.Max);
        const blockharness::BlockRun run = RunPin(block, 0);
        EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME);
        EXPECT_FALSE(run.InActive);
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(owner->GetCurrentMesh(), meshes[static_cast<size_t>(entry.Mesh)]);
    }
    // The meshes stay the entity's own.
    EXPECT_EQ(owner->GetMeshCount(), 4);
    const blockharness::BlockRun off = RunPin(block, 1, 1);
    // The second input ends the loop, so the result is plain OK and no next frame is requested.
    EXPECT_EQ(off.Result, OXBR_OK);
    EXPECT_FALSE(off.InActive);
    EXPECT_TRUE(off.OutActive);
}

// Follows the options from the setting block into the attribute and out through the reading block,
// then covers an entity without the attribute and a missing target.
TEST_F(LODBlocksTest, SetLODAttributeAddsTheAttributeAndWritesTheEnabledInputs)
{
    OX3dEntity* entity = Object("Entity", Cylinder("mesh"));
    OXBehavior* block = Block(SetLODAttributeGuid);
    Target(block, entity);
    FeedDefaults(block);
    // Input 3 is the alpha switch, which is why LOD_ALPHA is the one flag expected below.
    Feed(block, 3, 1);
    // Every input but "Face Min" (bit 7).
    Settings(block, 0x3FFu & ~0x80u);
    // The mask 0x3FF covers ten inputs, and taking out 0x80 leaves 0x37F, so input 7 is off while
    // its neighbour 6 stays on.
    EXPECT_FALSE(block->IsInputParameterEnabled(7));
    EXPECT_TRUE(block->IsInputParameterEnabled(6));
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    const LODOptions* options = Options(entity);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->Flags, static_cast<uint32_t>(LOD_ALPHA));
    EXPECT_FLOAT_EQ(options->ScreenMag, 0.4f);
    // With its input disabled this ratio is not written, and the attribute keeps its default of
    // 0.02.
    EXPECT_FLOAT_EQ(options->FacesMin, 0.02f);

    OXBehavior* get = Block(GetLODAttributeGuid);
    Target(get, entity);
    EXPECT_EQ(Run(get).Result, OXBR_OK);
    EXPECT_TRUE(get->IsOutputActive(0));
    EXPECT_FALSE(get->IsOutputActive(1));
    // Outputs of the reading block use the same numbering as the inputs of the setting block, so
    // output 3 returns what went into input 3.
    EXPECT_EQ(Output<int>(get, 3), 1);
    EXPECT_EQ(Output<int>(get, 0), 0);
    EXPECT_FLOAT_EQ(Output<float>(get, 7), 0.02f);

    // An entity without the attribute: only "Not Found", outputs unchanged.
    OXBehavior* other = Block(GetLODAttributeGuid);
    Target(other, Object("Plain", nullptr));
    // The output gets a known value before the run, as otherwise "unchanged" could not be told
    // from a value the block wrote.
    other->SetOutputParameterValue(4, &options->ScreenAlphaMag, sizeof(float));
    EXPECT_EQ(Run(other).Result, OXBR_OK);
    EXPECT_FALSE(other->IsOutputActive(0));
    EXPECT_TRUE(other->IsOutputActive(1));
    EXPECT_FLOAT_EQ(Output<float>(other, 4), 0.1f);
    // No target: nothing, "In" stays active.
    OXBehavior* lost = Block(SetLODAttributeGuid);
    Target(lost, nullptr);
    const blockharness::BlockRun missing = Run(lost);
    EXPECT_EQ(missing.Result, OXBR_OK);
    EXPECT_TRUE(missing.InActive);
    EXPECT_FALSE(missing.OutActive);
}

TEST_F(LODBlocksTest, ManagerOptionsWithActivateClearedStillReportTheFlag)
{
    OXBehavior* block = Block(LODManagerOptionsGuid);
    FeedDefaults(block);
    Feed(block, 0, 0);
    Feed(block, 2, 1);
    Settings(block, 0x6);
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    EXPECT_EQ(Output<int>(block, 0), 0);
    EXPECT_EQ(Output<int>(block, 2), 1);
    Settings(block, 0x7);
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    EXPECT_EQ(Output<int>(block, 0), 0);
    Feed(block, 0, 1);
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    EXPECT_EQ(Output<int>(block, 0), 1);
    Settings(block, 0x0);
    // A zero is fed while every input is disabled. The output must still give the 1 from the run
    // before, since it reports the manager's state and not the pin.
    Feed(block, 0, 0);
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    EXPECT_EQ(Output<int>(block, 0), 1);
}

} // namespace
