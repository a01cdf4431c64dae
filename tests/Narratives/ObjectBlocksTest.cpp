// The object blocks: objects created into the level, copies of objects that
// are not levels, objects deleted by either layout, renamed, and every
// dynamic object deleted by a block whose own object is among them.
#include "NarrativesFixture.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"

namespace narrativestest {
namespace {

using ObjectBlocksTest = NarrativesTest;

// One block runs three times and keeps its state between runs: the scene put out by the second run
// is what the third, refused run must leave in place.
TEST_F(ObjectBlocksTest, ObjectCreateMakesObjectsOfTheLevelButNoLevel)
{
    OXBehavior* create = Block(ObjectCreateGuid);
    // The defaults come from the declaration, class "3D Entity" and name "New Object", and the
    // checks below expect just those.
    FeedDefaults(create);
    const blockharness::BlockRun made = Run(create);
    EXPECT_EQ(made.Result, 0);
    OXObject* entity = create->GetOutputParameterObject(0);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetClassID(), OXCID_3DENTITY);
    EXPECT_STREQ(entity->GetName(), "New Object");
    EXPECT_TRUE(entity->IsDynamic());
    // The test never adds the entity to a scene, so its membership is the block's own work.
    EXPECT_TRUE(OX3dEntity::Cast(entity)->IsInScene(levelScene));

    // Input 0 is the class, passed as a plain integer id; input 1 is the name.
    Feed(create, 0, static_cast<int>(OXCID_SCENE));
    FeedText(create, 1, "Made Scene");
    // Local 0 is "Dynamic". Switched off here, it makes the new scene a lasting object, which the
    // IsDynamic check confirms.
    SetLocal(create, 0, 0);
    // Counted before the run, so that one more afterwards shows the scene was entered in the level
    // and not merely created.
    const int scenes = level->GetSceneCount();
    Run(create);
    OXObject* scene = create->GetOutputParameterObject(0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetClassID(), OXCID_SCENE);
    EXPECT_FALSE(scene->IsDynamic());
    EXPECT_EQ(level->GetSceneCount(), scenes + 1);

    // A level is refused: only the message, "Object" keeps the scene.
    Feed(create, 0, static_cast<int>(OXCID_LEVEL));
    // An equal count after the run shows that the refusal leaves no half-made object behind.
    const int objects = context->GetObjectCount();
    const blockharness::BlockRun refused = Run(create);
    // A refusal is no error to the graph: the result is 0 and "Out" fires as usual.
    EXPECT_EQ(refused.Result, 0);
    EXPECT_TRUE(refused.OutActive);
    EXPECT_TRUE(ConsoleLinesHold(console, "Cannot create a level"));
    EXPECT_EQ(create->GetOutputParameterObject(0), scene);
    EXPECT_EQ(context->GetObjectCount(), objects);
}

TEST_F(ObjectBlocksTest, ObjectCopySkipsLevelsAndWakesCopiesAsItsVersionSays)
{
    // Under version 0x20000 the setting decides whether the copy is active; under 0x10000 the copy
    // is active even with the setting at 0.
    const struct {
        uint32_t Version;
        int Awake;
        bool Active;
    } cases[] = { { 0x20000, 0, false }, { 0x20000, 1, true }, { 0x10000, 0, true } };
    for (const auto& test : cases) {
        // The sums 131072, 131073 and 65536 differ, so the trace identifies the case.
        SCOPED_TRACE(test.Version + test.Awake);
        OX3dEntity* original = Entity("Original");
        level->AddObject(original);
        // The original is put to sleep first, so an active copy cannot have got that state from
        // it.
        levelScene->DeActivate(original);
        OXBehavior* copy = Block(ObjectCopyGuid);
        copy->SetVersion(test.Version);
        SetLocal(copy, 1, test.Awake);
        copy->CreateInputParameter("Second", OXTYPE_BEOBJECT);
        // The edited callback is what adds an output for the new input and gives it the same name;
        // creating the input alone is not enough.
        copy->CallCallbackFunction(OXCB_EDITED);
        ASSERT_EQ(copy->GetOutputParameterCount(), 2);
        EXPECT_STREQ(copy->GetOutputParameter(1)->GetName(), "Second");
        // The level in the first source is skipped: the entity's copy comes first.
        FeedObject(copy, 1, level);
        // Input 0 holds the dependency options, so the sources begin at 1. With the level skipped,
        // the copy of source 2 lands in output 0 and output 1 stays null.
        FeedObject(copy, 2, original);
        EXPECT_EQ(Run(copy).Result, 0);
        OXObject* made = copy->GetOutputParameterObject(0);
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made, original);
        EXPECT_STREQ(made->GetName(), "Original");
        EXPECT_TRUE(made->IsDynamic());
        EXPECT_EQ(copy->GetOutputParameterObject(1), nullptr);
        EXPECT_EQ(levelScene->IsObjectActive(OX3dEntity::Cast(made)) != 0, test.Active);
    }
}

TEST_F(ObjectBlocksTest, ObjectDeleteDestroysItsObjectOrInTheFirstLayoutItsOwner)
{
    OX3dEntity* crate = Entity("Crate");
    // The pointer is useless once the object is destroyed, so its id is kept to look it up
    // afterwards.
    const OX_ID crateId = crate->GetID();
    OXBehavior* remove = Block(ObjectDeleteGuid);
    FeedObject(remove, 0, crate);
    EXPECT_EQ(Run(remove).Result, 0);
    EXPECT_EQ(context->GetObjectA(crateId), nullptr);
    // The input still refers to the crate that has gone, and the block answers with 0xA004.
    EXPECT_EQ(Run(remove).Result, 0xA004);

    // The first layout: the dependencies its only input, the owner deleted
    // at the end of the frame that runs it.
    OXBehavior* doomedScript = OtherScript("Doomed");
    OXBeObject* doomed = doomedScript->GetOwner();
    const OX_ID doomedId = doomed->GetID();
    OXBehavior* own = Started(ObjectDeleteGuid, doomedScript);
    // Taking out the "Object" input leaves the dependency options alone, which is how the block
    // tells the first layout. The removed parameter belongs to the caller now and is destroyed
    // here.
    context->DestroyObject(own->RemoveInputParameter(0));
    ASSERT_EQ(own->GetInputParameterCount(), 1);
    Play();
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(context->GetObjectA(doomedId), nullptr);
}

TEST_F(ObjectBlocksTest, ObjectRenameNamesItsTarget)
{
    OX3dEntity* crate = Entity("Crate");
    OXBehavior* rename = Block(ObjectRenameGuid);
    Aim(rename, crate);
    FeedText(rename, 0, "Barrel");
    EXPECT_EQ(Run(rename).Result, 0);
    EXPECT_STREQ(crate->GetName(), "Barrel");
    // Without a target the block returns 0xA004 instead of renaming.
    Aim(rename, nullptr);
    EXPECT_EQ(Run(rename).Result, 0xA004);
}

// The block's own object is dynamic: it goes with the others, after the
// frame's behaviours.
TEST_F(ObjectBlocksTest, DeleteDynamicObjectsMayDeleteItsOwnObject)
{
    Play();
    // All four objects made here, the link included, are created dynamic, so the whole script is
    // up for deletion.
    OX3dEntity* dynamic = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Dynamic", OX_CREATE_DYNAMIC));
    OXBehavior* ownScript = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Dynamic Script", OX_CREATE_DYNAMIC));
    ownScript->UseGraph();
    ownScript->SetType(1);
    ownScript->CreateInput("Start");
    ASSERT_EQ(dynamic->AddScript(ownScript), OX_OK);
    OXBehavior* wipe = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Wipe", OX_CREATE_DYNAMIC));
    // The block's pins come from its declaration, so this has to precede the link that asks for
    // its input 0.
    ASSERT_EQ(wipe->InitFromGuid(DeleteDynamicObjectsGuid), OX_OK);
    ASSERT_EQ(ownScript->AddSubBehavior(wipe), OX_OK);
    OXBehaviorLink* start = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK, nullptr, OX_CREATE_DYNAMIC));
    start->SetInBehaviorIO(ownScript->GetInput(0));
    start->SetOutBehaviorIO(wipe->GetInput(0));
    ownScript->AddSubBehaviorLink(start);
    level->AddObject(dynamic);
    levelScene->Activate(dynamic, 1);
    levelScene->Activate(ownScript, 1);
    const OX_ID ids[] = { dynamic->GetID(), ownScript->GetID(), wipe->GetID() };
    int frames = 0;
    // The cap of five frames ends the loop if the object is never deleted.
    while (context->GetObjectA(ids[0]) && frames < 5) {
        Frame();
        ++frames;
    }
    // Gone after the first frame would give 1 and fail; gone after the second gives 2 and passes.
    EXPECT_GT(frames, 1);
    for (OX_ID id : ids)
        EXPECT_EQ(context->GetObjectA(id), nullptr);
    // The fixture's own object is not dynamic and has to survive.
    EXPECT_NE(context->GetObjectA(owner->GetID()), nullptr);
    // One more frame shows that the engine still runs once the script has been deleted from under
    // it.
    Frame();
}

} // namespace
} // namespace narrativestest
