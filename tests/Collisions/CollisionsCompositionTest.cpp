// The collisions composition saved, loaded into a fresh context whose
// plug-ins come from the build tree's folders, and played frame by frame:
// the driven box never ends a frame inside the wall, and the crates are
// published as a pair in exactly the frames at whose end they overlap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <set>
#include <string>

#include "ConsoleRecorder.h"
#include "CollisionManager.h"
#include "CollisionsComposition.h"
#include "CollisionsPlugin.h"
#include "NuIntersect.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"
#include "OXStructHelper.h"

namespace {

namespace fs = std::filesystem;
using namespace collisionscomposition;

constexpr int Frames = 30;

// Tests may close the context and make another, as long as the member names the open one at the
// end, because TearDown closes whatever it holds.
class CollisionsCompositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder, which TearDown deletes whole.
        folder = fs::temp_directory_path() / ("CollisionsCompositionTest-" + std::to_string(getpid()));
        fs::create_directories(folder);
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        // Parsed before any context is made; the second context a test creates relies on the same
        // registrations and parses nothing again.
        for (const char* path : { OX_RENDER_ENGINES_DIR, OX_BUILDING_BLOCKS_DIR, OX_PLUGINS_DIR, VALUE_WRITER_DIR })
            ASSERT_GE(plugins->ParsePlugins(path), 1) << path;
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    }

    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
        fs::remove_all(folder);
    }

    fs::path folder;
    OXContext* context = nullptr;
    std::vector<std::string> console;
};

TEST_F(CollisionsCompositionTest, KeepsTheBoxOutAndPublishesEveryPairInItsFrame)
{
    const std::string path = (folder / "Collisions.olc").string();
    ASSERT_EQ(WriteComposition(context, path.c_str()), OX_OK);
    OXCloseContext(context);
    // Cleared so that TearDown is not left with the closed context if the next creation fails.
    context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    context->SetInterfaceMode(1, RecordConsoleLine, &console);
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    auto* collisions = static_cast<CollisionManager*>(context->GetManagerByGuid(COLLISION_MANAGER_GUID));
    ASSERT_NE(collisions, nullptr);
    // Looked up by name, since the entities that WriteComposition made belonged to the closed
    // context.
    auto entity = [&](const char* name) { return OX3dEntity::Cast(context->GetObjectByNameAndClass(name, OXCID_3DENTITY)); };
    OX3dEntity* mover = entity("Mover");
    OX3dEntity* wall = entity("Wall");
    OX3dEntity* crateA = entity("Crate A");
    OX3dEntity* crateB = entity("Crate B");
    ASSERT_TRUE(mover && wall && crateA && crateB);

    context->Reset();
    ASSERT_EQ(context->Play(), OX_OK);
    int pairFrames = 0;
    int heldFrames = 0;
    for (int frame = 1; frame <= Frames; ++frame) {
        SCOPED_TRACE(frame);
        console.clear();
        ASSERT_EQ(context->Process(), OX_OK);
        EXPECT_FALSE(ConsoleLinesHold(console, InsideText));
        // Asks the manager directly as well, so the check does not rest on the script's own face
        // test and its printed text alone.
        EXPECT_EQ(collisions->FaceFaceIntersection(mover, wall), 0);
        NuVector position;
        mover->GetPosition(&position);
        // The box reaches 0.5 ahead of its centre, so a centre below 4.5 keeps its front short of
        // the wall's middle at 5.
        EXPECT_LT(position.x, WallX - 0.5f);
        heldFrames += position.x > WallX - 1.5f ? 1 : 0;

        // A set, so neither the order within a pair nor a repeated line matters. Names are matched
        // at the end of a line, whatever precedes them; "Mover" and "Wall" are looked for so that
        // a pair holding them fails the comparison.
        std::set<std::string> published;
        for (const std::string& line : console)
            for (const char* name : { "Crate A", "Crate B", "Mover", "Wall" })
                if (line.size() >= std::strlen(name) && line.compare(line.size() - std::strlen(name), std::string::npos, name) == 0)
                    published.insert(name);
        const bool overlap = NuIntersect::AABBAABB(crateA->GetBoundingBox(0), crateB->GetBoundingBox(0)) != 0;
        const std::set<std::string> expected =
            overlap ? std::set<std::string>{ "Crate A", "Crate B" } : std::set<std::string>{};
        EXPECT_EQ(published, expected);
        pairFrames += overlap ? 1 : 0;
    }
    // Crate A moves 0.7 a step towards Crate B at 6, and they overlap while their centres are less
    // than 1 apart: 4.9 is too far, 5.6 and 6.3 overlap, and 7.0 only touches, which rounding may
    // decide either way. Hence at least two.
    EXPECT_GE(pairFrames, 2);
    // Unhindered steps of 1.3 reach 3.9 at the third, past the 3.5 that counts as held, so about
    // 28 of the 30 frames can count; 20 leaves room for small shifts.
    EXPECT_GE(heldFrames, 20) << "the box stays at the wall";
}

TEST_F(CollisionsCompositionTest, AnOldFacesValueReadsBackAsFaces)
{
    auto* collisions = static_cast<CollisionManager*>(context->GetManagerByGuid(COLLISION_MANAGER_GUID));
    ASSERT_NE(collisions, nullptr);
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Old Level"));
    OX3dEntity* old = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Old Obstacle"));
    // Declared with the bounding box, so that faces read back later can only come from the value
    // stored below.
    collisions->AddObstacle(old, 0, OX_GEOMETRY_BOUNDINGBOX, 0);
    // As earlier versions stored faces.
    OXParameter* type = OXStructHelper(old->GetAttributeParameter(collisions->GetFixedAttribute())).GetMember(0);
    ASSERT_NE(type, nullptr);
    // Written straight into the attribute's first member, past AddObstacle; after loading,
    // SettingsOf must answer it as OX_GEOMETRY_FACES.
    const int stored = 4;
    type->SetValue(&stored, sizeof(stored));
    level->AddObject(old);
    OXObjectArray saved;
    saved.InsertRear(level);
    saved.InsertRear(old);
    const std::string path = (folder / "Old.olc").string();
    OXFile* file = context->CreateOXFile();
    ASSERT_EQ(file->StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
    file->SaveObjects(&saved, 0xFFFFFFFF);
    ASSERT_EQ(file->EndSave(), OX_OK);
    delete file;

    OXCloseContext(context);
    context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    collisions = static_cast<CollisionManager*>(context->GetManagerByGuid(COLLISION_MANAGER_GUID));
    OX3dEntity* back = OX3dEntity::Cast(context->GetObjectByNameAndClass("Old Obstacle", OXCID_3DENTITY));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(collisions->IsObstacle(back, 0));
    EXPECT_EQ(collisions->SettingsOf(back).Precision, OX_GEOMETRY_FACES);
}

} // namespace
