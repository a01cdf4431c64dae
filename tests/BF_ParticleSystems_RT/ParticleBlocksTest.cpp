// The particle-system blocks over frames: "On", "Off" and "Freeze", the
// impact pins and their loop, "Real-Time Mode", attaching, the older
// layout, and an "Emitter" local that names nothing.
#include "OX3dObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterOut.h"
#include "ParticleFixture.h"

namespace {

using namespace particletest;

// Fixture for tests that drive whole blocks frame by frame through their inputs and then look at
// both the block's outputs and the emitter behind it.
class ParticleBlocksTest : public ParticleTest
{
protected:
    // A point system emitting a fixed ten every 200 ms, each living a second.
    OXBehavior* Steady(OX3dEntity* on = nullptr)
    {
        OXBehavior* block = System(PointParticleSystemGuid, on);
        // An ASSERT cannot be used here, since it returns without a value and this method returns
        // the block.
        EXPECT_NE(block, nullptr);
        // With the variances off the size of a burst and the length of a life are fixed, which is
        // what lets tests name exact counts and frames.
        Setting(block, VariancesSetting, 0);
        return block;
    }
    // Names are listed in pin order, so comparing the whole list also checks the order, which
    // matters because outputs are read by index.
    std::vector<std::string> OutputNames(OXBehavior* block)
    {
        std::vector<std::string> names;
        for (int index = 0; index < block->GetOutputParameterCount(); ++index)
            names.push_back(block->GetOutputParameter(index)->GetName());
        return names;
    }
};

} // namespace

TEST_F(ParticleBlocksTest, AfterOffTheParticlesLiveOutAndExitOffFiresWithTheLastDeath)
{
    OXBehavior* block = Steady();
    const blockharness::BlockRun on = RunWith(block, { OnInput });
    EXPECT_TRUE(on.Outputs[ExitOn]);
    // The block must ask to be run again, or nothing would move its particles in the next frame.
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    for (int frame = 1; frame < 50; ++frame)
        RunWith(block, {});
    ParticleEmitter* emitter = EmitterOf(block);
    const int living = emitter->ParticleCount;
    // Six bursts of ten. The first, from frame 0, is still alive after the run of frame 49, its
    // fiftieth.
    EXPECT_EQ(living, 60) << "bursts at frames 0, 9, 19, 29, 39 and 49";
    RunWith(block, { OffInput });
    int exitFrame = -1;
    // Frame 50 was the run with Off. The limit of 120 ends the loop if the exit never fires, and
    // exitFrame then stays -1 and fails the check below.
    for (int frame = 51; frame < 120 && exitFrame < 0; ++frame) {
        const blockharness::BlockRun run = RunWith(block, {});
        EXPECT_LE(emitter->ParticleCount, living) << "no emission after Off";
        if (run.Outputs[ExitOff]) {
            exitFrame = frame;
            // Done comes in the same run as the exit and the last death. Until then each run must
            // ask for another, or the remaining particles would stay in place.
            EXPECT_EQ(run.Result, BlockAccess::Done);
            EXPECT_EQ(emitter->ParticleCount, 0);
        } else {
            EXPECT_EQ(run.Result, BlockAccess::ActivateNextFrame);
            EXPECT_GT(emitter->ParticleCount, 0);
        }
    }
    // The last burst, at frame 49, lives 1000 ms: fifty updates.
    EXPECT_EQ(exitFrame, 99);
    // Trying to remove the callback shows whether it was still registered: the answer 0 means
    // there was nothing to remove.
    EXPECT_EQ(owner->RemovePostRenderCallback(RendererOf(RenderSprite), emitter), 0)
        << "its renderer went with the last particle";
}

TEST_F(ParticleBlocksTest, FreezingHoldsTheParticlesStillAndDrawnUntilTheSecondFreeze)
{
    OXBehavior* block = Steady();
    // The particles need a speed, or holding still would prove nothing.
    Feed(block, SpeedPin, 0.01f);
    RunWith(block, { OnInput });
    ParticleEmitter* emitter = EmitterOf(block);
    const blockharness::BlockRun frozen = RunWith(block, { FreezeInput });
    EXPECT_TRUE(frozen.Outputs[ExitFreeze]);
    // A frozen block does not ask for the next frame, so it stays at rest until an input wakes it.
    EXPECT_EQ(frozen.Result, BlockAccess::Done);
    EXPECT_EQ(emitter->Emitting, 0);
    // Copied by value, so it keeps the frozen place while the emitter's own particle may change.
    const NuVector held = emitter->Particles->Position;
    RunWith(block, { OnInput });
    EXPECT_EQ(emitter->Particles->Position, held) << "On does not thaw";
    const blockharness::BlockRun thawed = RunWith(block, { FreezeInput });
    EXPECT_TRUE(thawed.Outputs[ExitFreeze]);
    EXPECT_EQ(thawed.Result, BlockAccess::ActivateNextFrame);
    EXPECT_EQ(emitter->Emitting, 1);
    // The thawing run itself already moves the particles; no further frame is needed.
    EXPECT_NE(emitter->Particles->Position, held);
}

TEST_F(ParticleBlocksTest, OutputsImpactsAddsItsPinsOnceAndTakesThemAway)
{
    OXBehavior* block = Steady();
    EXPECT_EQ(block->GetInputCount(), 3);
    // The second pass sets the same flags again, and the counts must stay the same: one extra
    // input, one extra output and four output parameters, not doubled.
    for (int pass = 0; pass < 2; ++pass) {
        Setting(block, DeflectorsSetting, DeflectPlane | OutputImpacts);
        EXPECT_EQ(block->GetInputCount(), 4);
        EXPECT_EQ(block->GetOutputCount(), 4);
        EXPECT_STREQ(block->GetInput(ImpactsLoopIn)->GetName(), "Impacts Loop In");
        EXPECT_EQ(OutputNames(block), (std::vector<std::string>{ "Impact Position", "Impact Direction",
                                                                 "Impact Object", "Impact Texture Coordinates" }));
    }
    // Clearing the flag while keeping the deflector takes away the pins and the parameters
    // together.
    Setting(block, DeflectorsSetting, DeflectPlane);
    EXPECT_EQ(block->GetInputCount(), 3);
    EXPECT_EQ(block->GetOutputCount(), 3);
    EXPECT_EQ(block->GetOutputParameterCount(), 0);
}

TEST_F(ParticleBlocksTest, ImpactsAreReportedOneARunThroughTheLoop)
{
    OXBehavior* block = Steady();
    Setting(block, DeflectorsSetting, DeflectPlane | OutputImpacts);
    // A step is 0.01 * 20 ms = 0.2 units, so particles falling from the origin pass y = -0.1 in
    // their first frame.
    OX3dEntity* plane = Frame("Floor", NuVector(0, -0.1f, 0));
    const NuVector wide(10, 1, 10);
    plane->SetScale(&wide);
    Carry(plane, PlaneDeflectorAttribute);
    Feed(block, SpeedPin, 0.01f);
    // Without spread all ten fall straight down and hit the floor at the same height in the same
    // run.
    Feed(block, PitchVariancePin, 0.0f);
    Feed(block, YawVariancePin, 0.0f);
    const NuVector down(0, -1, 0), forward(0, 0, 1);
    owner->SetOrientation(&down, &forward);
    RunWith(block, { OnInput });
    ParticleEmitter* emitter = EmitterOf(block);
    ASSERT_EQ(emitter->Impacts.Size(), 10) << "ten particles fell through the floor";
    // The run with On already reports the first impact, so it is collected before the loop starts.
    std::vector<NuVector> reported = { Output<NuVector>(block, ImpactPosition) };
    while (true) {
        const blockharness::BlockRun run = RunWith(block, { ImpactsLoopIn });
        // The run that finds no impact left does not fire the loop output. Ten impacts therefore
        // take one On run, nine loop runs that report and one more that ends the loop.
        if (!run.Outputs[ImpactsLoopOut])
            break;
        reported.push_back(Output<NuVector>(block, ImpactPosition));
    }
    EXPECT_EQ(reported.size(), 10u);
    EXPECT_NEAR(reported[0].y, -0.1f, 1e-6f);
    EXPECT_EQ(block->GetOutputParameter(ImpactObject)->GetValueObject(), plane);
}

TEST_F(ParticleBlocksTest, WithoutRealTimeTheSystemAdvancesByItsDeltaTime)
{
    OXBehavior* block = Steady();
    Feed(block, SpeedPin, 0.01f);
    Feed(block, YawVariancePin, 0.0f);
    Feed(block, PitchVariancePin, 0.0f);
    Feed(block, RealTimeModePin, 0);
    SetDeltaTime(50);
    RunWith(block, { OnInput });
    // The frame lasts 50 ms, but with real time off the system moves by its own 20 ms step: 0.01 *
    // 20 = 0.2.
    EXPECT_FLOAT_EQ(EmitterOf(block)->Particles->Position.z, 0.2f);
    Feed(block, RealTimeModePin, 1);
    RunWith(block, {});
    // With real time on the same particle moves by the frame's 50 ms: 0.2 + 0.01 * 50 = 0.7. No
    // new burst is due yet, so the head of the list is still that particle.
    EXPECT_FLOAT_EQ(EmitterOf(block)->Particles->Position.z, 0.7f);
}

TEST_F(ParticleBlocksTest, OnlyObjectAndCurveSystemsAttachToEntitiesThatAreNoFrames)
{
    OX3dEntity* solid = Entity("Solid");
    OXBehavior* point = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    ASSERT_EQ(point->InitFromGuid(PointParticleSystemGuid), OX_OK);
    // Attaching is where the block is turned away. Creating it and setting it up from its GUID
    // succeeds on its own.
    EXPECT_NE(Script(solid)->AddSubBehavior(point), OX_OK);
    // Stops the test if nothing was printed, since back() on an empty console is undefined.
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "You can only attach this particular system to a Frame");
    EXPECT_EQ(EmitterOf(point), nullptr);
    OX3dEntity* object = Entity("Object", NuVector(), OXCID_3DOBJECT);
    OXBehavior* fromObject = Block(ObjectParticleSystemGuid, Script(object));
    ASSERT_NE(fromObject, nullptr);
    EXPECT_NE(EmitterOf(fromObject), nullptr);
}

TEST_F(ParticleBlocksTest, AnOlderLayoutIsToldAndKeepsItsFields)
{
    OXBehavior* block = Steady();
    ParticleEmitter* emitter = EmitterOf(block);
    const int rendering = emitter->Rendering;
    // Giving two settings the plain integer type imitates a block saved with the older layout.
    block->GetLocalParameter(DeflectorMessageSetting)->SetGUID(OXTYPE_INT);
    block->GetLocalParameter(DisplaySetting)->SetGUID(OXTYPE_INT);
    // The value 2 differs from the 0 that the other block sets below, so an overwrite would be
    // seen.
    const int two = 2;
    block->SetLocalParameterValue(DisplaySetting, &two, sizeof(two));
    // Emptied so that the count below covers just what the next setting prints.
    console.clear();
    Setting(block, RenderingSetting, RenderComet);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "Wrong Particle System Version. Please Delete and Reattach : Particle Systems on object Owner");
    // The new rendering mode is refused along with the message: the emitter keeps the mode it had
    // before.
    EXPECT_EQ(emitter->Rendering, rendering);
    // The shared display switch leaves the older block's parameter alone.
    Setting(System(DiscParticleSystemGuid, Frame("Disc")), DisplaySetting, 0);
    int display = 0;
    block->GetLocalParameterValue(DisplaySetting, &display);
    EXPECT_EQ(display, 2);
}

TEST_F(ParticleBlocksTest, AnEmitterLocalFromAFileNamesNothingAndLoadMakesAFreshOne)
{
    OXBehavior* block = Steady();
    ParticleEmitter* first = EmitterOf(block);
    ASSERT_NE(first, nullptr);
    // A number that matches no emitter, as could be read back from a file. The block has to
    // recognise this without reading through it.
    const uint64_t saved = 0x00007F1234567890ull;
    block->SetLocalParameterValue(EmitterLocal, &saved, sizeof(saved));
    EXPECT_EQ(RunWith(block, { OnInput }).Result, BlockAccess::ParameterError);
    // Saving meets the same stale value as running does and answers with the same error.
    EXPECT_EQ(block->CallCallbackFunction(OXCB_PRESAVE), BlockAccess::ParameterError);
    // Loading does not try to use the stored value. It puts a new, empty emitter in the local, and
    // the block runs again from there.
    block->CallCallbackFunction(OXCB_LOAD);
    ParticleEmitter* fresh = EmitterOf(block);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->ParticleCount, 0);
    EXPECT_EQ(RunWith(block, { OnInput }).Result, BlockAccess::ActivateNextFrame);
    EXPECT_GT(fresh->ParticleCount, 0);
}
