// "Object Load" on files saved here with the core: an object file of props
// and a composition holding a level. Loaded and unloaded in one frame, the
// level merged, the master object's rules, a missing file, the load modes
// of one load, and ids reused by other objects after a load.
#include <string>

#include "NarrativesFixture.h"
#include "OX3dObject.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameterOut.h"
#include "XObjectArray.h"

namespace narrativestest {
namespace {

enum { LoadPin, UnloadPin };
enum { Loaded, Unloaded, Failed };
enum { FileInput, MasterInput, FilterInput, AddToSceneInput, ReuseMeshesInput, ReuseMaterialsInput };

class ObjectLoadTest : public NarrativesTest
{
protected:
    void SetUp() override
    {
        NarrativesTest::SetUp();
        if (HasFatalFailure())
            return;
        folder = Folder();
        SaveProps();
        SaveRoom();
    }

    // "Props.olo": a mesh, then the roots "Crate" (with the child "Lid")
    // and "Barrel", 3D objects all, in that order.
    void SaveProps()
    {
        OXObjectArray saved;
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Box"));
        saved.InsertRear(mesh);
        OX3dEntity* crate = Prop("Crate", mesh, saved);
        OX3dEntity* lid = Prop("Lid", mesh, saved);
        crate->AddChild(lid);
        Prop("Barrel", mesh, saved);
        ASSERT_EQ(context->Save(Path("Props.olo").c_str(), &saved, 0xFFFFFFFF), OX_OK);
        DestroyAll(saved);
        // The mesh stays, to clash with the loaded one.
        box = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Box"));
    }

    // "Room.olc": a level whose scene holds "Lamp".
    void SaveRoom()
    {
        OXObjectArray saved;
        OXLevel* room = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Room"));
        OX3dEntity* lamp = Entity("Lamp");
        room->AddObject(lamp);
        saved.InsertRear(room);
        saved.InsertRear(lamp);
        ASSERT_EQ(context->Save(Path("Room.olc").c_str(), &saved, 0xFFFFFFFF), OX_OK);
        context->SetCurrentLevel(level);
        DestroyAll(saved);
    }

    OX3dEntity* Prop(const char* name, OXMesh* mesh, OXObjectArray& saved)
    {
        OX3dEntity* prop = Entity(name, NuVector(), OXCID_3DOBJECT);
        prop->SetCurrentMesh(mesh);
        saved.InsertRear(prop);
        return prop;
    }

    void DestroyAll(OXObjectArray& objects)
    {
        XObjectArray ids;
        for (objects.Reset(); !objects.EndOfList(); objects.Next())
            ids.PushBack(objects.GetDataId());
        context->DestroyObjects(ids.Begin(), ids.Size());
    }

    std::string Path(const char* name) { return (folder / name).string(); }

    OXBehavior* Loader(const char* file, const char* master = "")
    {
        OXBehavior* load = Block(ObjectLoadGuid);
        FeedDefaults(load);
        FeedText(load, FileInput, Path(file).c_str());
        FeedText(load, MasterInput, master);
        Feed(load, ReuseMeshesInput, 0);
        return load;
    }

    XObjectArray& Listed(OXBehavior* load) { return *Output<XObjectArray*>(load, 0); }

    OXObject* Named(const char* name, OX_CLASSID classId = OXCID_3DOBJECT)
    {
        return context->GetObjectByNameAndClass(name, classId);
    }

    int MeshesNamedBox()
    {
        int count = 0;
        for (OXObject* found = Named("Box", OXCID_MESH); found;
             found = context->GetObjectByNameAndClass("Box", OXCID_MESH, found))
            ++count;
        return count;
    }

    std::filesystem::path folder;
    OXMesh* box = nullptr;
};

TEST_F(ObjectLoadTest, LoadAndUnloadInOneFrameLeaveNothingBehind)
{
    OXBehavior* load = Loader("Props.olo");
    const blockharness::BlockRun run = RunWith(load, { LoadPin, UnloadPin });
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(run.Inputs, (std::vector<bool>{ false, false }));
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ true, true, false }));
    EXPECT_TRUE(Listed(load).IsEmpty());
    for (const char* name : { "Crate", "Lid", "Barrel" })
        EXPECT_EQ(Named(name), nullptr) << name;
    EXPECT_EQ(MeshesNamedBox(), 1);
}

TEST_F(ObjectLoadTest, ObjectsJoinTheLevelAndTheSceneAndTheMasterFollowsItsRules)
{
    const struct {
        const char* Master;
        const char* Expected;
    } cases[] = {
        // Roots of the filter class, the last one wins.
        { "", "Barrel" },
        { "Lid", "Lid" },
        { "Nobody", nullptr },
    };
    OXScene* played = Scene("Played");
    level->LaunchScene(played, OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_DONOTHING);
    PlayIn(played);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Master);
        OXBehavior* load = Loader("Props.olo", test.Master);
        const blockharness::BlockRun run = RunWith(load, { LoadPin });
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ true, false, false }));
        ASSERT_EQ(Listed(load).Size(), 4);
        OXObject* master = load->GetOutputParameterObject(1);
        if (test.Expected) {
            ASSERT_NE(master, nullptr) << test.Expected;
        }
        EXPECT_EQ(master ? std::string(master->GetName()) : std::string("none"),
                  test.Expected ? test.Expected : "none");
        for (int index = 1; index < 4; ++index) {
            auto* prop = OX3dEntity::Cast(context->GetObjectA(Listed(load)[index]));
            ASSERT_NE(prop, nullptr);
            EXPECT_TRUE(prop->IsDynamic());
            EXPECT_TRUE(prop->IsInScene(levelScene));
            EXPECT_TRUE(prop->IsInScene(played));
        }
        RunWith(load, { UnloadPin });
    }
}

// What the level holds is in its own scene already: nothing is added one
// by one, and not to the scene played.
TEST_F(ObjectLoadTest, ALoadedLevelIsMergedIntoTheCurrentOne)
{
    OXScene* played = Scene("Played");
    level->LaunchScene(played, OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_DONOTHING);
    PlayIn(played);
    OXBehavior* load = Loader("Room.olc");
    Feed(load, FilterInput, static_cast<int>(OXCID_3DENTITY));
    RunWith(load, { LoadPin });
    const XObjectArray& listed = Listed(load);
    ASSERT_EQ(listed.Size(), 2);
    EXPECT_EQ(context->GetObjectA(listed[0])->GetClassID(), OXCID_LEVEL);
    auto* lamp = OX3dEntity::Cast(Named("Lamp", OXCID_3DENTITY));
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->IsInScene(levelScene));
    EXPECT_FALSE(lamp->IsInScene(played));
    EXPECT_EQ(load->GetOutputParameterObject(1), lamp);
    EXPECT_EQ(context->GetCurrentLevel(), level);
}

TEST_F(ObjectLoadTest, AMissingFileFailsAndKeepsWhatWasLoaded)
{
    OXBehavior* load = Loader("Props.olo");
    RunWith(load, { LoadPin });
    OXObject* master = load->GetOutputParameterObject(1);
    ASSERT_EQ(Listed(load).Size(), 4);
    FeedText(load, FileInput, Path("Missing.olo").c_str());
    const blockharness::BlockRun failed = RunWith(load, { LoadPin });
    EXPECT_EQ(failed.Result, 0);
    EXPECT_EQ(failed.Outputs, (std::vector<bool>{ false, false, true }));
    EXPECT_EQ(Listed(load).Size(), 4);
    EXPECT_EQ(load->GetOutputParameterObject(1), master);
    // The first load's objects are still the block's to unload.
    RunWith(load, { UnloadPin });
    EXPECT_EQ(Named("Crate"), nullptr);
}

// "Reuse Meshes" answers the clash of this load only: a later load of the
// same file by another caller makes a mesh of its own again.
TEST_F(ObjectLoadTest, TheLoadModesAnswerOnlyTheBlocksOwnLoad)
{
    OXBehavior* load = Loader("Props.olo");
    Feed(load, ReuseMeshesInput, 1);
    RunWith(load, { LoadPin });
    EXPECT_EQ(MeshesNamedBox(), 1);
    auto* crate = OX3dEntity::Cast(Named("Crate"));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetCurrentMesh(), box);

    OXObjectArray list;
    ASSERT_EQ(context->Load(Path("Props.olo").c_str(), &list, 0x23), OX_OK);
    EXPECT_EQ(MeshesNamedBox(), 2);
}

// A loaded object deleted after the load frees its id, which a new object
// takes: "Unload" leaves that one alone.
TEST_F(ObjectLoadTest, UnloadSparesAnObjectThatReusedALoadedId)
{
    OXBehavior* load = Loader("Props.olo");
    RunWith(load, { LoadPin });
    OXObject* barrel = Named("Barrel");
    ASSERT_NE(barrel, nullptr);
    const OX_ID freed = barrel->GetID();
    context->DestroyObject(barrel);
    OXObject* newcomer = context->CreateObject(OXCID_3DENTITY, "Newcomer", OX_CREATE_DYNAMIC);
    ASSERT_EQ(newcomer->GetID(), freed);
    const blockharness::BlockRun run = RunWith(load, { UnloadPin });
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true, false }));
    EXPECT_EQ(context->GetObjectA(freed), newcomer);
    EXPECT_EQ(Named("Crate"), nullptr);
    EXPECT_TRUE(Listed(load).IsEmpty());
}

TEST_F(ObjectLoadTest, AResetForgetsTheLoadedObjectsWithoutDestroyingThem)
{
    OXBehavior* load = Loader("Props.olo");
    RunWith(load, { LoadPin });
    load->CallCallbackFunction(OXCB_RESET);
    EXPECT_TRUE(Listed(load).IsEmpty());
    const blockharness::BlockRun run = RunWith(load, { UnloadPin });
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true, false }));
    EXPECT_NE(Named("Crate"), nullptr);
}

} // namespace
} // namespace narrativestest
