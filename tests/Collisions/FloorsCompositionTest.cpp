// The floors composition saved, loaded into a fresh context whose plug-ins
// come from the build tree's folders, and played frame by frame: the
// climber goes up the stair, the sled stops at the ramp's edge on the
// ramp, the ball never crosses the wall, nobody ends a frame off the
// floors, and both walkers reach the end of the nodal path in turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ConsoleRecorder.h"
#include "FloorsComposition.h"
#include "NuBbox.h"
#include "OXFloorManager.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"

namespace {

namespace fs = std::filesystem;
using namespace floorscomposition;

// One test writes the composition from a first context, closes it, and plays the file in a second
// one, so everything checked has passed through a save and a load. The fixture starts the engine
// and parses the plug-ins once for both contexts, and its context member holds whichever one is
// open. At 0.1 a frame the climber covers about 20 units in 200 frames, short of x = 30 where the
// top step ends.
constexpr int Frames = 200;

class FloorsCompositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps runs going on at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("FloorsCompositionTest-" + std::to_string(getpid()));
        fs::create_directories(folder);
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        for (const char* path : { OX_RENDER_ENGINES_DIR, OX_BUILDING_BLOCKS_DIR, OX_PLUGINS_DIR })
            ASSERT_GE(plugins->ParsePlugins(path), 1) << path;
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    }

    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
        fs::remove_all(folder);
    }

    OX3dEntity* Named(const char* name, OX_CLASSID classId = OXCID_3DENTITY)
    {
        return OX3dEntity::Cast(context->GetObjectByNameAndClass(name, classId));
    }

    bool OnFloor(OXFloorManager& floors, const NuVector& point)
    {
        NearestFloors record;
        // Raised a little, so that feet resting exactly on a floor, or sunk slightly into it, are
        // still looked up from above it.
        const NuVector raised = point + NuVector(0, 0.05f, 0);
        return floors.GetNearestFloors(&raised, &record, nullptr) != OX_FLOOR_NONE;
    }

    fs::path folder;
    OXContext* context = nullptr;
    // Filled through the pointer handed to SetInterfaceMode, so it must outlive the context's use
    // of it.
    std::vector<std::string> console;
};

TEST_F(FloorsCompositionTest, EveryoneStaysOnTheFloorsAndReachesTheGoal)
{
    const std::string path = (folder / "Floors.olc").string();
    ASSERT_EQ(WriteComposition(context, path.c_str()), OX_OK);
    OXCloseContext(context);
    // Cleared so that TearDown does not close the first context again if creating the second
    // fails.
    context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    context->SetInterfaceMode(1, RecordConsoleLine, &console);
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    auto* floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
    ASSERT_NE(floors, nullptr);
    OXCharacter* climber = OXCharacter::Cast(Named(ClimberName, OXCID_CHARACTER));
    OX3dEntity* sled = Named(SledName);
    OX3dEntity* ball = Named(BallName);
    OX3dEntity* goal = Named(GoalName);
    OXCharacter* walkers[2] = { OXCharacter::Cast(Named(WalkerNames[0], OXCID_CHARACTER)),
                                OXCharacter::Cast(Named(WalkerNames[1], OXCID_CHARACTER)) };
    ASSERT_TRUE(climber && sled && ball && goal && walkers[0] && walkers[1]);

    context->Reset();
    ASSERT_EQ(context->Play(), OX_OK);
    float highest = 0.0f;
    bool reached[2] = { false, false };
    for (int frame = 1; frame <= Frames; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(context->Process(), OX_OK);
        const NuBbox feet = climber->GetHierarchicalBox(0);
        EXPECT_TRUE(OnFloor(*floors, NuVector((feet.Min.x + feet.Max.x) / 2, feet.Min.y, (feet.Min.z + feet.Max.z) / 2)));
        highest = std::max(highest, feet.Min.y);
        NuVector position;
        ball->GetPosition(&position);
        // Checked on each frame because a step of 1.3 could carry the ball past the thin wall
        // between two frames; the limit is 40 - 0.3 = 39.7.
        EXPECT_LT(position.x, WallX - 0.3f);
        // The sled starts in the air: at x = 16 the ramp is 0.8 high and the sled's position is
        // 1.5, so the first frames are not judged.
        if (frame > 2) {
            const NuBbox box = sled->GetBoundingBox(0);
            EXPECT_LE(box.Max.x, RampEdgeX + 0.05f);
            EXPECT_TRUE(OnFloor(*floors, NuVector((box.Min.x + box.Max.x) / 2, box.Min.y, RampZ)));
        }
        for (int walker = 0; walker < 2; ++walker) {
            NuVector at;
            walkers[walker]->GetRootBodyPart()->GetPosition(&at);
            NuVector target;
            goal->GetPosition(&target);
            // Latched, so a walker that later moves on still counts. Height is ignored because the
            // root part's centre sits 0.25 above the feet.
            reached[walker] = reached[walker] || std::hypot(at.x - target.x, at.z - target.z) < 0.4f;
        }
    }
    // Three steps of 0.2 give 0.6.
    EXPECT_NEAR(highest, StepRise * Steps, 1e-3f);
    EXPECT_TRUE(reached[0]);
    EXPECT_TRUE(reached[1]);
    for (const std::string& line : console)
        EXPECT_EQ(line.find("Error"), std::string::npos) << line;
}

} // namespace
