// The collision and contact blocks: the contact tracker as a state machine
// fed with lasting contacts at chosen times, the release of a contact state
// (by "Stop", by its body's deletion after the block's target changed),
// the collision listener's gates fed with chosen hits, and both blocks on
// bodies that the kit really moves: a ball rolling across a floor of
// contact group 1, a box falling onto the floor.
#include <initializer_list>
#include <set>
#include <string>

#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterOut.h"
#include "PhysicsCallbackQueue.h"
#include "PhysicsCollDetectionListener.h"
#include "PhysicsContactListener.h"
#include "PhysicsContactState.h"
#include "PhysicsContactTracker.h"
#include "PhysicsFixture.h"

namespace {

using namespace physicstest;

// Input pins handed to RunWith. Both the contact block and the collision block are started and
// stopped through these same two numbers.
enum Pins { Create = 0, Stop = 1 };
enum CollDetectionInputs { MinSpeed = 0, MaxSpeed, SleepAfterwards, CollisionId };
enum CollDetectionOutputs { EntityOutput = 0, SpeedOutput, NormalOutput, PositionOutput };
// The handle local sits at index 0 in the collision block but at index 1 in the contact block, so
// Handle has to be given the constant that belongs to the block it asks.
enum CollDetectionLocals { CollDetectionHandle = 0, UseCollisionId = 1 };
enum ContactLocals { GroupCount = 0, ContactHandle = 1 };

class ContactTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The 20 ms step matters to the tests on moving bodies: their upper bound of 0.021 s after
        // a delay is one such step plus a millisecond of slack.
        SettleStep(20.0f);
        OXAttributeManager* attributes = context->GetAttributeManager();
        // Both attributes hold a plain int, which is why Tag can write its value as raw bytes.
        // They are registered before any test creates its world; CollDetectionTest then checks
        // that the manager works with the same detection attribute.
        contactAttribute = attributes->RegisterNewAttributeType("Continuous Contact ID", OXTYPE_INT, OXCID_3DENTITY, 0);
        detectionAttribute = attributes->RegisterNewAttributeType("Coll Detection ID", OXTYPE_INT, OXCID_3DOBJECT, 0);
    }

    void Tag(OX3dEntity* entity, int attribute, int value)
    {
        // The entity gets the attribute first, because the parameter that takes the value belongs
        // to that attribute on that entity.
        entity->SetAttribute(attribute);
        entity->GetAttributeParameter(attribute)->SetValue(&value, static_cast<int>(sizeof(value)));
    }

    // The outputs that are active, cleared for the next look.
    std::set<int> Fired(OXBehavior* block)
    {
        // Reading resets: a second call with no activity in between returns an empty set. The
        // tests also call it just to drop what earlier steps left active.
        std::set<int> fired;
        for (int output = 0; output < block->GetOutputCount(); ++output)
            if (block->IsOutputActive(output)) {
                fired.insert(output);
                block->ActivateOutput(output, 0);
            }
        return fired;
    }

    OxPlatform::PhysicsBody* Physicalized(OX3dEntity* entity, bool fixed = false)
    {
        PhysicalizeArguments arguments = Arguments(entity, "");
        arguments.Fixed = fixed;
        EXPECT_EQ(manager->Physicalize(arguments), 0);
        return BodyOf(entity);
    }

    // Stays 0 when the block holds no handle, so the tests compare with 0 to see that a listener
    // or state has been released.
    uint64_t Handle(OXBehavior* block, int local)
    {
        uint64_t handle = 0;
        block->GetLocalParameterValue(local, &handle);
        return handle;
    }

    int contactAttribute = -1;
    int detectionAttribute = -1;
};

// One call to the tracker and the outputs it must fire. Groups count from 0 and have two outputs
// each: 2 * Group for on, 2 * Group + 1 for off, so group 2 fires 4 and 5. A Process step covers
// all groups and ignores its Group.
struct ContactStep
{
    enum Kind { Start, End, Process } What;
    int Group;
    double Time;
    std::set<int> Fired;
};

// The tracker gets its times as arguments, so this test needs neither a world nor a body, and the
// delays can be checked to the hundredth of a second.
TEST_F(ContactTest, TheTrackerTurnsGroupsOnAndOffAfterTheirDelays)
{
    using S = ContactStep;
    // Both delays are 0.1 s. In the fourth case the start at 0.0 is 0.11 s old at the first
    // Process, which fires 0; the end at 1.0 is 0.05 s old at 1.05, too young, and 0.11 s old at
    // 1.11, which fires 1. In the sixth case no Process comes between the starts at 0.0 and 0.15,
    // so the older one is still waiting and the second call itself fires output 2.
    const struct
    {
        const char* Name;
        std::vector<ContactStep> Steps;
    } cases[] = {
        { "a lasting contact turns its group on after the start delay",
          { { S::Start, 0, 0.0, {} }, { S::Process, 0, 0.05, {} }, { S::Process, 0, 0.11, { 0 } },
            { S::Process, 0, 0.5, {} } } },
        { "a bounce shorter than the start delay reports nothing",
          { { S::Start, 0, 0.0, {} }, { S::End, 0, 0.05, {} }, { S::Process, 0, 0.11, {} },
            { S::Process, 0, 0.25, {} }, { S::Process, 0, 1.0, {} } } },
        { "a contact resumed within the end delay stays on",
          { { S::Start, 0, 0.0, {} }, { S::Process, 0, 0.11, { 0 } }, { S::End, 0, 1.0, {} },
            { S::Start, 0, 1.05, {} }, { S::Process, 0, 1.2, {} }, { S::Process, 0, 2.0, {} } } },
        { "leaving for good turns the group off after the end delay",
          { { S::Start, 0, 0.0, {} }, { S::Process, 0, 0.11, { 0 } }, { S::End, 0, 1.0, {} },
            { S::Process, 0, 1.05, {} }, { S::Process, 0, 1.11, { 1 } } } },
        { "two contacts with a group: the group goes off after the last",
          { { S::Start, 2, 0.0, {} }, { S::Start, 2, 0.01, {} }, { S::Process, 0, 0.12, { 4 } },
            { S::End, 2, 0.5, {} }, { S::Process, 0, 0.7, {} }, { S::End, 2, 0.8, {} },
            { S::Process, 0, 0.91, { 5 } } } },
        { "a start after a pause, while an older start waits, turns on at once",
          { { S::Start, 1, 0.0, {} }, { S::End, 1, 0.02, {} }, { S::Start, 1, 0.15, { 2 } },
            { S::Process, 0, 0.3, {} } } },
        { "an end without a start is taken as none",
          { { S::End, 0, 0.0, {} }, { S::Process, 0, 0.5, {} }, { S::Start, 0, 0.6, {} },
            { S::Process, 0, 0.71, { 0 } } } },
    };
    OXBehavior* block = Block(PhysicsContinuousContactGuid);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // The cases share one block, so outputs left active by the case before are dropped here;
        // the tracker, record and state are made anew.
        Fired(block);
        PhysicsContactTracker tracker(contactAttribute);
        PhysicsBodyRecord record;
        // Five groups match the ten outputs the block has by default. The state is made by hand
        // here instead of by "Create", so the test also deletes it.
        record.ContactState = new PhysicsContactState(manager, &record, block, 0.1f, 0.1f, 5);
        for (size_t index = 0; index < test.Steps.size(); ++index) {
            const ContactStep& step = test.Steps[index];
            SCOPED_TRACE(index);
            if (step.What == S::Start)
                tracker.ContactStarted(record, step.Group, step.Time);
            else if (step.What == S::End)
                tracker.ContactEnded(record, step.Group, step.Time);
            else
                tracker.Process(step.Time);
            // Looked at after each step, not just after Process, since a start can fire an output
            // by itself.
            EXPECT_EQ(Fired(block), step.Fired);
        }
        // Entries stand for changes that still wait, not for groups that are on: the first case
        // ends with its group on and still must leave none.
        EXPECT_EQ(tracker.GetEntryCount(), 0);
        delete record.ContactState;
    }
}

// Drives a state made by the block itself, through the manager's own tracker, up to a moment when
// one group is on and another is waiting, and then stops it.
TEST_F(ContactTest, StopReleasesTheStateFiringTheOffOutputsOfGroupsThatAreOn)
{
    manager->CreateWorld();
    Physicalized(owner);
    OXBehavior* block = Block(PhysicsContinuousContactGuid);
    FeedDefaults(block);
    // The setting is changed without the settings callback, so the block keeps its ten outputs;
    // three groups fit within them.
    SetLocal(block, GroupCount, 3);
    const blockharness::BlockRun created = RunWith(block, { Create });
    EXPECT_EQ(created.Result, OXBR_ACTIVATENEXTFRAME);
    // The record belongs to the body and not to the contact state, so this pointer can still be
    // read after "Stop" has removed the state.
    PhysicsBodyRecord* record = manager->HasPhysics(owner, 0);
    ASSERT_NE(record->ContactState, nullptr);
    EXPECT_EQ(record->ContactState->GetGroupCount(), 3);
    EXPECT_EQ(manager->GetWorld()->GetCollisionListenerCount(), 1);
    EXPECT_NE(Handle(block, ContactHandle), 0u);
    // A second "Create" adds nothing.
    RunWith(block, { Create });
    EXPECT_EQ(manager->GetWorld()->GetCollisionListenerCount(), 1);

    // Group 2 on, group 3 waiting to go on.
    PhysicsContactTracker& tracker = *manager->GetContactTracker();
    // Group index 1 is 0.2 s old at the Process and goes on, firing output 2. Index 2 starts after
    // that call and gets no further Process, so it is left waiting.
    tracker.ContactStarted(*record, 1, 0.0);
    tracker.Process(0.2);
    tracker.ContactStarted(*record, 2, 0.15);
    EXPECT_EQ(Fired(block), std::set<int>{ 2 });
    const blockharness::BlockRun stopped = RunWith(block, { Stop });
    EXPECT_EQ(stopped.Result, OXBR_OK);
    // Output 3 is the off output of group index 1. Output 5 must stay silent, because index 2
    // never went on; its waiting entry is just dropped.
    EXPECT_EQ(Fired(block), std::set<int>{ 3 });
    EXPECT_EQ(record->ContactState, nullptr);
    EXPECT_EQ(tracker.GetEntryCount(), 0);
    // The listener went with the state.
    EXPECT_EQ(manager->GetWorld()->GetCollisionListenerCount(), 0);
    EXPECT_EQ(Handle(block, ContactHandle), 0u);
}

// The group count is the setting held between 0 and half the number of outputs. With ten outputs a
// setting of 7 gives 5 groups; once the settings callback has made 14 outputs it gives 7; -2 gives
// 0.
TEST_F(ContactTest, TheGroupsAreTheSettingsWithinHalfTheOutputs)
{
    manager->CreateWorld();
    for (const auto& [setting, edited, groups] :
         { std::tuple{ 3, false, 3 }, std::tuple{ 7, false, 5 }, std::tuple{ 7, true, 7 }, std::tuple{ -2, false, 0 } }) {
        SCOPED_TRACE(setting);
        // Each round starts from reset physics, so the owner is physicalized anew and its record
        // carries no contact state from the round before.
        manager->ResetPhysics();
        Physicalized(owner);
        OXBehavior* block = Block(PhysicsContinuousContactGuid);
        FeedDefaults(block);
        SetLocal(block, GroupCount, setting);
        if (edited)
            block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        // Without the callback the block keeps its ten outputs whatever the setting says; with it
        // there are two for each group.
        EXPECT_EQ(block->GetOutputCount(), edited ? 2 * setting : 10);
        RunWith(block, { Create });
        ASSERT_NE(manager->HasPhysics(owner, 0)->ContactState, nullptr);
        EXPECT_EQ(manager->HasPhysics(owner, 0)->ContactState->GetGroupCount(), groups);
    }
    OXBehavior* block = Block(PhysicsContinuousContactGuid);
    SetLocal(block, GroupCount, 2);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(block->GetOutputCount(), 4);
    // Output names count groups from 1 while the tracker counts from 0, so outputs 2 and 3, those
    // of group index 1, are named "contact on 2" and "contact off 2".
    EXPECT_STREQ(block->GetOutput(2)->GetName(), "contact on 2");
    EXPECT_STREQ(block->GetOutput(3)->GetName(), "contact off 2");
}

// The release must go by the record that owns the state, not by the block's present target: after
// the second Aim a lookup through the target would reach the wrong body and leave the state, its
// listener and its entry behind.
TEST_F(ContactTest, AStateIsReleasedByItsOwnRecordAfterTheTargetChanged)
{
    manager->CreateWorld();
    OX3dEntity* first = Entity("First");
    OX3dEntity* second = Entity("Second");
    Physicalized(first);
    Physicalized(second);
    OXBehavior* block = Block(PhysicsContinuousContactGuid);
    FeedDefaults(block);
    Aim(block, first);
    RunWith(block, { Create });
    PhysicsBodyRecord* record = manager->HasPhysics(first, 0);
    ASSERT_NE(record->ContactState, nullptr);
    manager->GetContactTracker()->ContactStarted(*record, 0, 0.0);
    ASSERT_EQ(manager->GetContactTracker()->GetEntryCount(), 1);
    Aim(block, second);
    // The first body goes: its record's entries go with its state.
    manager->GetWorld()->DeleteBody(BodyOf(first));
    EXPECT_EQ(manager->GetContactTracker()->GetEntryCount(), 0);
    EXPECT_EQ(manager->GetWorld()->GetCollisionListenerCount(), 0);
    EXPECT_EQ(Handle(block, ContactHandle), 0u);
    Frame();
    // Without a body the operation ends at once: "Create" must come again.
    OX3dEntity* third = Entity("Third");
    Aim(block, third);
    RunWith(block, { Create });
    // Unlike the collision block, whose "Create" keeps an operation pending until the body exists,
    // the contact block leaves nothing in the queue for a target without a body.
    EXPECT_FALSE(manager->GetQueue()->IsPending());
    EXPECT_EQ(Handle(block, ContactHandle), 0u);
}

TEST_F(ContactTest, ADestroyedBlocksStateGoesAtTheNextContactWithoutTouchingTheBlock)
{
    manager->CreateWorld();
    OX3dEntity* floor = Entity("Floor");
    // The value 1 puts the floor in the first contact group, so the contact reported below is one
    // that the block's state would have to handle.
    Tag(floor, contactAttribute, 1);
    OxPlatform::PhysicsBody* floorBody = Physicalized(floor, true);
    OxPlatform::PhysicsBody* body = Physicalized(owner);
    OXBehavior* block = Block(PhysicsContinuousContactGuid);
    FeedDefaults(block);
    RunWith(block, { Create });
    ASSERT_NE(manager->HasPhysics(owner, 0)->ContactState, nullptr);
    context->DestroyObject(block);
    // The listener hears a contact of its body: the state and the listener go.
    PhysicsContactState* state = manager->HasPhysics(owner, 0)->ContactState;
    ASSERT_NE(state->Listener, nullptr);
    // The call is made by hand, with no simulation. It deletes the state and the listener it runs
    // on, so the local state pointer must not be used afterwards; the checks ask the manager
    // again.
    state->Listener->OnContactStarted(*body, *floorBody);
    EXPECT_EQ(manager->HasPhysics(owner, 0)->ContactState, nullptr);
    EXPECT_EQ(manager->GetWorld()->GetCollisionListenerCount(), 0);
}

// Feeds chosen hits straight to a block's listener. The owner and the other bodies are fixed, so
// moving the world's clock on does not move them, and each test decides the time, speed and
// partner of a hit.
class CollDetectionTest : public ContactTest
{
protected:
    void SetUp() override
    {
        ContactTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        hitOne = Object("Hit One");
        hitTwo = Object("Hit Two");
        plain = Object("Plain");
        Tag(hitOne, detectionAttribute, 1);
        Tag(hitTwo, detectionAttribute, 2);
        manager->CreateWorld();
        // The id tests mean something only if the manager reads the same attribute that Tag has
        // written.
        ASSERT_EQ(manager->GetCollDetectionAttribute(), detectionAttribute);
        for (OX3dEntity* entity : { hitOne, hitTwo, plain })
            Physicalized(entity, true);
        body = Physicalized(owner, true);
    }

    // Returns a block that is already running with its listener in place. The owner needs its body
    // before this, or "Create" would wait for one and ListenerOf would find nothing.
    OXBehavior* Detector(float minimum, float maximum, float sleep, int id, bool useId)
    {
        OXBehavior* block = Block(PhysicsCollDetectionGuid);
        FeedDefaults(block);
        Feed(block, MinSpeed, minimum);
        Feed(block, MaxSpeed, maximum);
        Feed(block, SleepAfterwards, sleep);
        Feed(block, CollisionId, id);
        SetLocal(block, UseCollisionId, useId ? 1 : 0);
        EXPECT_EQ(RunWith(block, { Create }).Result, OXBR_ACTIVATENEXTFRAME);
        return block;
    }

    PhysicsCollDetectionListener* ListenerOf(OXBehavior* block)
    {
        // The block keeps a handle rather than a pointer, and the lookup takes the block's ID
        // along with it. The cast relies on the collision block registering its own listener type
        // under that handle; a null result stays null through it.
        return static_cast<PhysicsCollDetectionListener*>(manager->Handles().Find<OxPlatform::PhysicsCollisionListener>(
            Handle(block, CollDetectionHandle), block->GetID()));
    }

    // A hit of the owner's body by the entity's, the owner first or second.
    void Hit(OXBehavior* block, OX3dEntity* other, double speed, bool ownerFirst = true)
    {
        // The event goes directly to the listener of the given block, so other detectors on the
        // same body do not hear it. The normal is the same whichever body comes first, which lets
        // a test see whether the listener turns it round.
        OxPlatform::PhysicsCollisionEvent event;
        event.First = ownerFirst ? body : BodyOf(other);
        event.Second = ownerFirst ? BodyOf(other) : body;
        event.Normal = { 0, 1, 0 };
        event.Point = { 1, 2, 3 };
        event.Speed = speed;
        ListenerOf(block)->OnPostCollision(event);
    }

    // Moves the world's clock on.
    void At(double time) { manager->GetWorld()->Simulate(time - manager->GetWorldTime()); }

    OxPlatform::PhysicsBody* body = nullptr;
    OX3dEntity* hitOne = nullptr;
    OX3dEntity* hitTwo = nullptr;
    OX3dEntity* plain = nullptr;
};

// Covers the gates of time and speed with the id check switched off, so that no hit here can be
// turned away for its collision id.
TEST_F(CollDetectionTest, AHitIsReportedOnceAFrameOncePerSleepAndFastEnough)
{
    OXBehavior* block = Detector(0.3f, 10.0f, 0.5f, 1, false);
    ASSERT_NE(ListenerOf(block), nullptr);
    // The sleep is 0.5 s and the speed output is the speed over the maximum of 10, capped at 1: 20
    // gives 1.0 and 0.35 gives 0.035. The hit at 1.5 comes 0.3 s after the report at 1.2 and is
    // dropped, without restarting the sleep: at 1.8 the sleep has run out. There 0.2 is below the
    // minimum of 0.3, and being refused it does not use up the frame for the 0.35 that follows.
    const struct
    {
        double Time;
        OX3dEntity* Other;
        double Speed;
        bool ClearFirst;
        bool Reported;
        float Speed01;
    } steps[] = {
        // The sleep runs from the world's start too.
        { 0.3, hitOne, 5.0, true, false, 0 },
        { 0.6, hitOne, 20.0, true, true, 1.0f },
        // A second hit of the same frame is not reported.
        { 1.2, hitOne, 5.0, true, true, 0.5f },
        { 1.2, hitTwo, 8.0, false, false, 0 },
        { 1.5, hitOne, 5.0, true, false, 0 },
        { 1.8, hitOne, 0.2, true, false, 0 },
        { 1.8, hitOne, 0.35, true, true, 0.035f },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.Time << " " << step.Speed);
        // Two steps at the same time move the clock by 0, which is how a second hit falls into the
        // same frame.
        At(step.Time);
        if (step.ClearFirst)
            Fired(block);
        Hit(block, step.Other, step.Speed);
        // Where the outputs were not cleared, the output is still active from the step before, so
        // it is expected to be active although this hit is not reported.
        EXPECT_EQ(block->IsOutputActive(0) != 0, step.Reported || !step.ClearFirst);
        if (step.Reported) {
            EXPECT_FLOAT_EQ(Output<float>(block, SpeedOutput), step.Speed01);
            EXPECT_EQ(block->GetOutputParameterObject(EntityOutput), step.Other);
        }
    }
    // The normal points towards the owner's body, the point is the hit's.
    At(2.5);
    Fired(block);
    Hit(block, hitTwo, 5.0, false);
    // The event's normal is (0, 1, 0); with the owner as second body it comes out turned round, as
    // -1.
    EXPECT_EQ(Output<NuVector>(block, NormalOutput).y, -1.0f);
    EXPECT_EQ(Output<NuVector>(block, PositionOutput).z, 3.0f);
    EXPECT_EQ(block->GetOutputParameterObject(EntityOutput), hitTwo);
}

TEST_F(CollDetectionTest, TheCollisionIdGatesHitsWhenAskedToAtEachHit)
{
    // A hit must carry the block's id when ids are in use, and an entity without the attribute
    // then fails too. An id of -1 lets any entity through.
    const struct
    {
        const char* Name;
        int Id;
        bool UseId;
        OX3dEntity* Other;
        bool Reported;
    } cases[] = {
        { "the same id", 1, true, hitOne, true },
        { "another id", 1, true, hitTwo, false },
        { "no id", 1, true, plain, false },
        { "ids not used", 1, false, hitTwo, true },
        { "no id asked for", -1, true, plain, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // The detector is made with the opposite setting, which is put right just before the hit.
        // A listener that had kept the value from its creation would fail these cases. The sleep
        // is 0, so a hit at the world's start is not held back.
        OXBehavior* block = Detector(0.3f, 10.0f, 0.0f, test.Id, !test.UseId);
        // The setting is read at the hit, not when the listener was made.
        SetLocal(block, UseCollisionId, test.UseId ? 1 : 0);
        Fired(block);
        Hit(block, test.Other, 5.0);
        EXPECT_EQ(block->IsOutputActive(0) != 0, test.Reported);
    }
    // A hit by an entity without a body is no hit.
    OXBehavior* block = Detector(0.3f, 10.0f, 0.0f, 1, false);
    manager->GetWorld()->DeleteBody(BodyOf(plain));
    // This ball is made directly in the world, without the manager, so no entity belongs to it.
    // Ids are not used and the speed of 5 is over the minimum, which leaves the missing entity as
    // the reason to refuse the hit.
    OxPlatform::PhysicsBody* loose = manager->GetWorld()->CreateBall(OxPlatform::PhysicsTemplate(), 1.0, {}, {});
    OxPlatform::PhysicsCollisionEvent event;
    event.First = body;
    event.Second = loose;
    event.Speed = 5.0;
    ListenerOf(block)->OnPostCollision(event);
    EXPECT_FALSE(block->IsOutputActive(0));
}

TEST_F(CollDetectionTest, CreateAsksForABodyStopDeletesAndADestroyedBlocksListenerGoes)
{
    OX3dEntity* loose = Entity("Loose");
    OXBehavior* waiting = Block(PhysicsCollDetectionGuid);
    FeedDefaults(waiting);
    Aim(waiting, loose);
    RunWith(waiting, { Create });
    // The single run with "Create" writes the request twice, and the comparison holds both the
    // number of lines and their order.
    EXPECT_EQ(console, (std::vector<std::string>{ "You must Physicalize Loose ...", "You must Physicalize Loose ..." }));
    EXPECT_TRUE(manager->GetQueue()->IsPending());
    const blockharness::BlockRun idle = RunWith(waiting, {});
    EXPECT_EQ(idle.Result, OXBR_ACTIVATENEXTFRAME);

    OXBehavior* block = Detector(0.3f, 10.0f, 0.0f, 1, false);
    // The one listener is the new detector's; the block that still waits for its body has not
    // added any.
    EXPECT_EQ(manager->GetWorld()->GetCollisionListenerCount(), 1);
    EXPECT_EQ(RunWith(block, { Stop }).Result, OXBR_OK);
    EXPECT_EQ(manager->GetWorld()->GetCollisionListenerCount(), 0);
    EXPECT_EQ(Handle(block, CollDetectionHandle), 0u);

    OXBehavior* gone = Detector(0.3f, 10.0f, 0.0f, 1, false);
    // Fetched while the block is alive, since the lookup needs the block's local and its ID.
    PhysicsCollDetectionListener* listener = ListenerOf(gone);
    context->DestroyObject(gone);
    OxPlatform::PhysicsCollisionEvent event;
    event.First = body;
    event.Second = BodyOf(hitOne);
    event.Speed = 5.0;
    // The listener finds its block gone and removes itself during this call, so the pointer is
    // dead afterwards. Its handle must go too, as the count of 0 below shows.
    listener->OnPostCollision(event);
    EXPECT_EQ(manager->GetWorld()->GetCollisionListenerCount(), 0);
    EXPECT_EQ(manager->Handles().GetCount(), 0);
}

// Measures the block's delays against contact times taken by a second listener on the same ball,
// so the test need not foresee when the ball lands or leaves the floor.
TEST_F(ContactTest, ABallRollingAcrossAGroupOneFloorTurnsItOnAndOffAfterTheDelays)
{
    OX3dEntity* floor = Object("Floor", Floor(4.0f, 4));
    Tag(floor, contactAttribute, 1);
    manager->CreateWorld();
    PhysicalizeArguments floorArguments = Arguments(floor, "floor", {}, { floor->GetCurrentMesh() });
    floorArguments.Fixed = true;
    ASSERT_EQ(manager->Physicalize(floorArguments), 0);
    // With a radius of 0.5 the ball starts a centimetre above the floor, so its contact begins
    // during the simulation, after both listeners are in place.
    OX3dEntity* ball = Entity("Ball", NuVector(-1.5f, 0.51f, 0));
    PhysicalizeArguments ballArguments = Arguments(ball, "ball");
    ballArguments.BallCount = 1;
    ballArguments.BallRadius = 0.5f;
    ASSERT_EQ(manager->Physicalize(ballArguments), 0);
    // The push goes through the ball's centre along X, towards the far edge, where the contact
    // ends for good.
    BodyOf(ball)->PushAtWorldPoint({ -1.5, 0.51, 0 }, { 2, 0, 0 });

    // The layer's own view of the ball's lasting contact, for the times.
    struct Times final : OxPlatform::PhysicsCollisionListener
    {
        OXIpionManager* Manager = nullptr;
        double Started = -1, Ended = -1;
        void OnContactStarted(OxPlatform::PhysicsBody&, OxPlatform::PhysicsBody&) override
        {
            Started = Manager->GetWorldTime();
        }
        void OnContactEnded(OxPlatform::PhysicsBody&, OxPlatform::PhysicsBody&) override
        {
            Ended = Manager->GetWorldTime();
        }
        void OnObjectDeleted(OxPlatform::PhysicsBody&) override {}
    };
    auto made = std::make_unique<Times>();
    made->Manager = manager;
    // The world takes ownership of the listener; the pointer it returns is kept for reading the
    // times and holds as long as the listener stays in the world.
    Times* times = static_cast<Times*>(manager->GetWorld()->AddCollisionListener(std::move(made), *BodyOf(ball)));

    OXBehavior* block = Block(PhysicsContinuousContactGuid);
    FeedDefaults(block);
    Aim(block, ball);
    RunWith(block, { Create });
    // If an output never fires, its time stays at -1 and the check that it came more than 0.1 s
    // after the contact fails.
    double on = -1;
    double off = -1;
    for (int frame = 0; frame < 150; ++frame) {
        Frame();
        const std::set<int> fired = Fired(block);
        if (fired.count(0))
            on = manager->GetWorldTime();
        if (fired.count(1))
            off = manager->GetWorldTime();
        // Holds when no outputs other than 0 and 1 fired, so no other group may react to this
        // floor.
        EXPECT_EQ(fired.size(), fired.count(0) + fired.count(1)) << frame;
    }
    ASSERT_GE(times->Started, 0.0);
    ASSERT_GT(times->Ended, times->Started);
    // Within one frame after the delay.
    EXPECT_GT(on - times->Started, 0.1);
    EXPECT_LT(on - times->Started, 0.1 + 0.021);
    EXPECT_GT(off - times->Ended, 0.1);
    EXPECT_LT(off - times->Ended, 0.1 + 0.021);
}

TEST_F(ContactTest, ABoxFallingOntoTheFloorIsHitOnceWithItsSpeedAndTheFloor)
{
    OX3dEntity* floor = Object("Floor", Floor(10.0f, 4));
    manager->CreateWorld();
    PhysicalizeArguments floorArguments = Arguments(floor, "floor", {}, { floor->GetCurrentMesh() });
    floorArguments.Fixed = true;
    ASSERT_EQ(manager->Physicalize(floorArguments), 0);
    // The box is half a metre high from its centre, so its underside starts at 3 m and it falls
    // that far before landing.
    OX3dEntity* box = Object("Box", Box(NuVector(0.5f, 0.5f, 0.5f)), NuVector(0, 3.5f, 0));
    ASSERT_EQ(manager->Physicalize(Arguments(box, "box", { box->GetCurrentMesh() })), 0);
    OXBehavior* block = Block(PhysicsCollDetectionGuid);
    FeedDefaults(block);
    Aim(block, box);
    RunWith(block, { Create });
    int hits = 0;
    for (int frame = 0; frame < 150; ++frame) {
        Frame();
        // Counts each active output in each frame, so a bounce or a second report while the box
        // comes to rest would raise the total above 1.
        hits += static_cast<int>(Fired(block).size());
    }
    EXPECT_EQ(hits, 1);
    // The square root of 2 * 9.81 * 3 is about 7.67 m/s; over the maximum of 10 the output should
    // be about 0.767, give or take 3 percent.
    const float landing = std::sqrt(2.0f * 9.81f * 3.0f);
    EXPECT_NEAR(Output<float>(block, SpeedOutput), landing / 10.0f, 0.03f * landing / 10.0f);
    EXPECT_EQ(block->GetOutputParameterObject(EntityOutput), floor);
    // The owner is the box, lying above the floor, so a normal that points towards it points up.
    EXPECT_NEAR(Output<NuVector>(block, NormalOutput).y, 1.0f, 1e-3f);
}

} // namespace
