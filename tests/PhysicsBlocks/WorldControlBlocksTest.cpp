// The world control and profiler blocks: gravity and time factor set, lost
// or kept as the world is rebuilt or reset, the wake-up that waits for a
// body, the surfaces forgotten once no body is left, and the profiler's
// counters.
#include <string>

#include "OXParameterOut.h"
#include "PhysicsCallbackQueue.h"
#include "PhysicsFixture.h"
#include "PhysicsSurfaceCache.h"

namespace {

using namespace physicstest;

// Indexes of the block's inputs, passed to RunWith to choose which of them are active in the run.
enum GlobalsPins { SetValues = 0, CleanWorld = 1 };
// Indexes of the output parameters. The first three are read as int and the two lookup times as
// float, so a new entry must also go into the matching loop of the reset test.
enum ProfilerOutputs { LookupCount = 0, PhysicalizeCalls, UnphysicalizeCalls, LongestLookup, LastLookup };
const char* const DephysicalizeFirst = "Please dephysicalize all objects before calling DeleteCollisionSurfaces!!!";

// Each test starts with a world in place and the smoothed delta already at 20 ms, so a Frame()
// advances by a full frame from the first one on.
class WorldControlTest : public PhysicsTest
{
protected:
    // The delta is settled before the world is made, so the settling frames are not part of the
    // new world's time.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        SettleStep(20.0f);
        manager->CreateWorld();
    }

    // The defaults go in first and the two values under test then replace those on pins 0 and 1.
    // The block is only prepared here; the caller runs it with the inputs it wants.
    OXBehavior* Globals(const NuVector& gravity, float factor)
    {
        OXBehavior* block = Block(SetPhysicsGlobalsGuid);
        FeedDefaults(block);
        Feed(block, 0, gravity);
        Feed(block, 1, factor);
        return block;
    }

    // Reads the current world on each call, so it follows a rebuild, but a world must exist.
    double GravityY() { return manager->GetWorld()->GetGravity().y; }

    // A ball for the owner (or another entity), out of collision detection.
    OxPlatform::PhysicsBody* Physicalized(OX3dEntity* entity, bool frozen = false)
    {
        PhysicalizeArguments arguments = Arguments(entity, "");
        arguments.StartFrozen = frozen;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(manager->Physicalize(arguments), 0);
        return BodyOf(entity);
    }
};

TEST_F(WorldControlTest, GlobalsSetTheGravityAndFactorAndACleanWorldKeepsOnlyTheFactor)
{
    // The factor on the pin is stored as a thousandth: 2 becomes 0.002, and the neutral 1 is
    // 0.001.
    const struct
    {
        const char* Name;
        std::initializer_list<int> Inputs;
        double Gravity;
        float TimeFactor;
        bool NewWorld;
    } cases[] = {
        { "set values", { SetValues }, -5.0, 0.002f, false },
        // The gravity is set, then lost with the rebuilt world.
        { "both at once", { SetValues, CleanWorld }, -9.81, 0.002f, true },
        { "clean only", { CleanWorld }, -9.81, 0.001f, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // Puts gravity and factor back, so that "clean only" finds 0.001 and not the 0.002 left by
        // the case before it.
        manager->ResetPhysics();
        Physicalized(owner);
        const blockharness::BlockRun run = RunWith(Globals(NuVector(0, -5, 0), 2.0f), test.Inputs);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        EXPECT_FALSE(run.Inputs[SetValues]);
        EXPECT_FALSE(run.Inputs[CleanWorld]);
        EXPECT_NEAR(GravityY(), test.Gravity, 1e-6);
        EXPECT_FLOAT_EQ(manager->GetTimeFactor(), test.TimeFactor);
        // The ball tells the two worlds apart: it is still counted in a kept world and gone from a
        // rebuilt one.
        EXPECT_EQ(manager->GetBodyCount(), test.NewWorld ? 0 : 1);
    }
    // "Physics Reset" brings the factor back to 1.
    manager->SetTimeFactor(2.0f);
    EXPECT_TRUE(Run(Block(PhysicsResetGuid)).OutActive);
    EXPECT_FLOAT_EQ(manager->GetTimeFactor(), 0.001f);
    // The reset is complete when the run returns; nothing is left in the queue for a later frame.
    EXPECT_FALSE(manager->GetQueue()->IsPending());
}

TEST_F(WorldControlTest, WithoutAWorldTheGravityIsNotKept)
{
    // The factor lives in the manager and outlasts the missing world. Gravity belongs to the
    // world, so the one made afterwards starts at -9.81.
    manager->PostClearAll();
    ASSERT_EQ(manager->GetWorld(), nullptr);
    RunWith(Globals(NuVector(0, -1, 0), 3.0f), { SetValues });
    EXPECT_FLOAT_EQ(manager->GetTimeFactor(), 0.003f);
    manager->CreateWorld();
    EXPECT_NEAR(GravityY(), -9.81, 1e-6);
}

TEST_F(WorldControlTest, TheTimeFactorScalesTheWorldsTime)
{
    for (float factor : { 1.0f, 2.0f, 0.0f }) {
        SCOPED_TRACE(factor);
        RunWith(Globals(NuVector(0, -9.81f, 0), factor), { SetValues });
        // All three factors run in the same world, so only the difference counts: 10 frames of 20
        // ms are 0.2 s, which gives 0.2, 0.4 and 0 s.
        const double before = manager->GetWorldTime();
        for (int frame = 0; frame < 10; ++frame)
            Frame();
        EXPECT_NEAR(manager->GetWorldTime() - before, 0.2 * factor, 1e-5);
    }
}

TEST_F(WorldControlTest, WakeUpWaitsForItsTargetsBody)
{
    // The owner has no body yet. The output fires at once all the same, and the waiting is left to
    // the manager's queue.
    const blockharness::BlockRun run = Run(Block(PhysicsWakeUpGuid));
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_TRUE(manager->GetQueue()->IsPending());
    Frame();
    EXPECT_TRUE(manager->GetQueue()->IsPending());
    // Started frozen, so that only the queued wake-up can turn the simulation on in the next
    // frame.
    OxPlatform::PhysicsBody* body = Physicalized(owner, true);
    EXPECT_FALSE(body->IsSimulated());
    Frame();
    EXPECT_TRUE(body->IsSimulated());
    EXPECT_FALSE(manager->GetQueue()->IsPending());
    // Without a target there is nothing to wait for.
    OXBehavior* aimless = Block(PhysicsWakeUpGuid);
    Aim(aimless, nullptr);
    EXPECT_EQ(Run(aimless).Result, OXBR_TARGETERROR);
}

TEST_F(WorldControlTest, DeleteCollisionSurfacesAsksAtEveryStepUntilTheLastBodyGoes)
{
    // Each line with its beep flag.
    struct Lines
    {
        std::vector<std::string> Texts;
        int Beeps = 0;
    } heard;
    // The callback writes into a local through the pointer given here, so the harness's own
    // recorder is put back at the end of the test.
    context->SetInterfaceMode(1, [](OXUICallbackStruct& call, void* lines) {
        auto* record = static_cast<Lines*>(lines);
        if (call.Reason == OXUIM_OUTTOCONSOLE && call.Param2) {
            record->Texts.push_back(reinterpret_cast<const char*>(call.Param2));
            record->Beeps += call.Param1 != 0;
        }
        return 0;
    }, &heard);
    OX3dEntity* crate = Object("Crate", Box(NuVector(0.5f, 0.5f, 0.5f)));
    ASSERT_EQ(manager->Physicalize(Arguments(crate, "crate", { crate->GetCurrentMesh() })), 0);
    // A second body, without a mesh: it adds no surface to the cache, but it must go too before
    // the surfaces may be deleted.
    Physicalized(owner);
    ASSERT_EQ(manager->GetSurfaceCache()->Size(), 1);
    EXPECT_TRUE(Run(Block(DeleteCollisionSurfacesGuid)).OutActive);
    // The first request is written during the block's own run, before any frame.
    EXPECT_EQ(heard.Texts, std::vector<std::string>{ DephysicalizeFirst });
    Frame();
    EXPECT_EQ(heard.Texts.size(), 2u);
    // One body is left after this, so the next frame asks a third time and the surface stays
    // cached.
    manager->GetWorld()->DeleteBody(BodyOf(crate));
    Frame();
    EXPECT_EQ(heard.Texts.size(), 3u);
    EXPECT_EQ(manager->GetSurfaceCache()->Size(), 1);
    manager->GetWorld()->DeleteBody(BodyOf(owner));
    // The first frame without bodies may delete the surfaces; the second shows that no further
    // line follows.
    Frame();
    Frame();
    EXPECT_EQ(heard.Texts.size(), 3u);
    EXPECT_EQ(heard.Beeps, 3);
    EXPECT_EQ(manager->GetSurfaceCache()->Size(), 0);
    EXPECT_FALSE(manager->GetQueue()->IsPending());
    context->SetInterfaceMode(1, RecordConsoleLine, &console);
}

TEST_F(WorldControlTest, ProfilerValuesAreTheCountersAndAllZeroAfterAReset)
{
    OXBehavior* profiler = Block(GetProfilerValuesGuid);
    OX3dEntity* other = Entity("Other");
    // A lookup counts even when the entity has no body, hence two for these calls.
    manager->HasPhysics(other, 0);
    manager->HasPhysics(other, 0);
    manager->CountPhysicalizeCall();
    const blockharness::BlockRun values = RunWith(profiler, { 0 });
    EXPECT_TRUE(values.Outputs[0]);
    EXPECT_FALSE(values.Outputs[1]);
    EXPECT_EQ(Output<int>(profiler, LookupCount), 2);
    EXPECT_EQ(Output<int>(profiler, PhysicalizeCalls), 1);
    EXPECT_EQ(Output<int>(profiler, UnphysicalizeCalls), 0);
    EXPECT_GE(Output<float>(profiler, LongestLookup), Output<float>(profiler, LastLookup));
    EXPECT_GE(Output<float>(profiler, LastLookup), 0.0f);

    const blockharness::BlockRun reset = RunWith(profiler, { 1 });
    EXPECT_TRUE(reset.Outputs[1]);
    EXPECT_FALSE(reset.Outputs[0]);
    // The outputs are refreshed through input 0 before they are read, so the zeros are the
    // counters' own.
    RunWith(profiler, { 0 });
    for (int output : { LookupCount, PhysicalizeCalls, UnphysicalizeCalls })
        EXPECT_EQ(Output<int>(profiler, output), 0) << output;
    for (int output : { LongestLookup, LastLookup })
        EXPECT_EQ(Output<float>(profiler, output), 0.0f) << output;
}

} // namespace
