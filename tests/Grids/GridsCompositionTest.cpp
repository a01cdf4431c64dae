// A composition of grids and grid scripts, written here, loaded through the
// composition reader into a fresh engine that loads the library from the
// build tree's "BuildingBlocks" folder as the Player does, and played frame
// by frame on the render engine's null rasterizer.
#include "GridsComposition.h"
#include "GridsFixture.h"

namespace {

using namespace gridstest;
using Layout = GridsCompositionLayout;

class GridsCompositionTest : public GridsTest
{
protected:
    // The engine started again, with the module in place of the linked library.
    void RestartWithTheModule()
    {
        OXCloseContext(context);
        OXShutdown();
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        ASSERT_EQ(plugins->ParsePlugins(OX_RENDER_ENGINES_DIR), 1);
        ASSERT_EQ(plugins->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        ASSERT_EQ(plugins->RegisterPlugin(GRIDS_PLUGIN_PATH), OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
        grids = dynamic_cast<OXGridManager*>(context->GetManagerByGuid(GRID_MANAGER_GUID));
        ASSERT_NE(grids, nullptr);
    }

    // The output values of the builder's queries, in their order; loaded
    // blocks take their prototype's name, so they are found by GUID.
    std::vector<std::vector<int>> QueryValues()
    {
        OXBeObject* builder = OXBeObject::Cast(context->GetObjectByNameAndClass("Builder", OXCID_BEOBJECT));
        OXBehavior* script = builder ? builder->GetScript(0) : nullptr;
        EXPECT_NE(script, nullptr);
        std::vector<std::vector<int>> queries;
        for (int index = 0; script && index < script->GetSubBehaviorCount(); ++index) {
            OXBehavior* query = script->GetSubBehavior(index);
            if (query->GetPrototypeGuid() != SwitchIfSquareGuid)
                continue;
            std::vector<int>& values = queries.emplace_back();
            for (int output = 0; output < query->GetOutputParameterCount(); ++output) {
                int value = -1;
                query->GetOutputParameterValue(output, &value);
                values.push_back(value);
            }
        }
        return queries;
    }
};

TEST_F(GridsCompositionTest, PlaysFrameByFrameInAFreshEngineWithTheSavedValuesAndTypes)
{
    const std::string path = TemporaryPath("Grids.olc");
    ASSERT_EQ(GridsCompositionBuilder(context, grids).Write(path), OX_OK);

    RestartWithTheModule();
    // This context numbers its types otherwise.
    ASSERT_EQ(grids->RegisterType("Lava"), 2);
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    const int water = grids->GetTypeFromName("Water");
    const int wall = grids->GetTypeFromName("Wall");
    EXPECT_EQ(water, 3);
    EXPECT_EQ(wall, 4);
    OXGrid* north = OXGrid::Cast(context->GetObjectByNameAndClass("North", OXCID_GRID));
    OX3dEntity* mover = OX3dEntity::Cast(context->GetObjectByNameAndClass("Mover", OXCID_3DENTITY));
    ASSERT_NE(north, nullptr);
    ASSERT_NE(mover, nullptr);
    OXLayer* walls = north->GetLayer(wall);
    ASSERT_NE(walls, nullptr);

    context->Reset();
    ASSERT_EQ(context->Play(), OX_OK);
    // A mover of the player's would go this way each frame; it heads into
    // the wall column at a slant.
    const NuVector step(0.7f, 0.0f, 0.3f);
    NuVector position = Layout::MoverStart;
    float previousZ = position.z;
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        if (frame > 0) {
            mover->GetPosition(&position, nullptr);
            position += step;
            mover->SetPosition(&position);
        }
        ASSERT_EQ(context->Process(), OX_OK);
        mover->GetPosition(&position, nullptr);
        int x = -1;
        int z = -1;
        north->Get2dCoordsFromPos(&position, &x, &z);
        EXPECT_EQ(Value(walls, x, z), 0) << "inside a wall at " << position.x << ", " << position.z;
        EXPECT_LE(position.x + Layout::MoverRadius, static_cast<float>(Layout::NorthWallColumn) + 1e-4f);
        // It slides along the wall; a contact ends the frame's move there.
        if (frame > 0) {
            EXPECT_GT(position.z, previousZ);
        }
        previousZ = position.z;
    }
    EXPECT_NEAR(position.x, Layout::NorthWallColumn - Layout::MoverRadius, 1e-4f);

    // The queries read the walls saved with the composition and the water
    // the builder wrote, each through the layer types it was saved with.
    EXPECT_EQ(QueryValues(), (std::vector<std::vector<int>>{ { Layout::FilledWater, Layout::NorthWallValue },
                                                              { Layout::MarkedWater, 0 },
                                                              { Layout::FilledWater, Layout::SouthWallValue } }));
    EXPECT_TRUE(console.empty()) << console.front();
}

} // namespace
