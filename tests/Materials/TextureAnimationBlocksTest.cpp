// The texture animations: the slots "Movie Player" shows frame by frame,
// forwards, backwards, looping, over several passes in one frame and with
// durations it cannot play; the scroller's step less the first
// coordinate's whole units; the sine wave around the coordinates saved on
// attachment, put back on detachment, over a buffer of any size.
#include <limits>

#include "MaterialsFixture.h"
#include "Nu2DVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

namespace {

using namespace materialstest;

enum MoviePins { OnPin = 0, OffPin = 1, SynchroOut = 0, LoopPlayed = 1 };
enum MovieInputs { DurationInput = 0, LoopInput, StartingSlotInput, EndingSlotInput };
enum SineInputs { XAmplitudeInput = 0, YAmplitudeInput, VelocityInput, SineChannelInput };

class MoviePlayerTest : public MaterialsTest
{
protected:
    void SetUp() override
    {
        MaterialsTest::SetUp();
        if (HasFatalFailure())
            return;
        movie = Texture("Movie", 2, 2, 10);
    }

    OXBehavior* Player(float duration, int start = 0, int end = 0)
    {
        OXBehavior* block = On(movie, MoviePlayerGuid);
        Feed(block, DurationInput, duration);
        Feed(block, StartingSlotInput, start);
        Feed(block, EndingSlotInput, end);
        return block;
    }

    // The slots shown from "On" on, one per frame of the step in which the
    // slot changed.
    std::vector<int> SlotsShown(OXBehavior* block, float step, int frames)
    {
        std::vector<int> shown;
        SetDeltaTime(step);
        for (int frame = 0; frame < frames; ++frame) {
            const blockharness::BlockRun run = frame == 0 ? RunWith(block, { OnPin }) : RunWith(block, {});
            EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME) << "frame " << frame;
            if (run.Outputs[SynchroOut]) {
                shown.push_back(Output<int>(block, 0));
                EXPECT_EQ(movie->GetCurrentSlot(), shown.back());
            }
        }
        return shown;
    }

    OXTexture* movie = nullptr;
};

// Slot k shows during [100 k, 100 (k + 1)) ms of a 1000 ms pass of ten
// slots, and the pass loops; "Synchro Out" fires only on a change.
TEST_F(MoviePlayerTest, StepsThroughEverySlotAndLoops)
{
    OXBehavior* block = Player(1000.0f);
    SetDeltaTime(50.0f);
    const struct
    {
        int Slot;
        bool Changed, Looped;
    } frames[] = { { 0, true, false }, { 0, false, false }, { 1, true, false }, { 1, false, false },
                   { 2, true, false } };
    for (size_t frame = 0; frame < std::size(frames); ++frame) {
        SCOPED_TRACE(frame);
        const blockharness::BlockRun run = frame == 0 ? RunWith(block, { OnPin }) : RunWith(block, {});
        EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME);
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ frames[frame].Changed, frames[frame].Looped }));
        EXPECT_EQ(movie->GetCurrentSlot(), frames[frame].Slot);
    }
    EXPECT_EQ(SlotsShown(block, 100.0f, 12), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1 }));
}

// The pass is half-open: 2..5 plays 2, 3, 4; 5..2 plays 4, 3, 2; an ending
// slot past the last counts as one past it.
TEST_F(MoviePlayerTest, PlaysHalfOpenRangesForwardsAndBackwards)
{
    const struct
    {
        int Start, End;
        std::vector<int> Shown;
    } cases[] = {
        { 2, 5, { 2, 3, 4, 2, 3, 4 } },
        { 5, 2, { 4, 3, 2, 4, 3, 2 } },
        { 0, 20, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1 } },
        { 50, 0, { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << ".." << c.End);
        const int range = c.Start == 50 ? 10 : std::abs(std::min(c.End, 10) - c.Start);
        OXBehavior* block = Player(1000.0f, c.Start, c.End);
        // A little over a slot a frame, so that no frame ends on a boundary.
        const float step = 1000.0f / static_cast<float>(range) + 0.5f;
        EXPECT_EQ(SlotsShown(block, step, static_cast<int>(c.Shown.size())), c.Shown);
    }
}

// A frame past several passes fires "One Loop Played" once and goes on at
// the remainder; without "Loop" the end of a pass ends the block.
TEST_F(MoviePlayerTest, AFrameOfManyPassesLoopsOnceOrEndsWithoutLoop)
{
    OXBehavior* block = Player(1000.0f);
    RunWith(block, { OnPin });
    SetDeltaTime(2550.0f);
    const blockharness::BlockRun jump = RunWith(block, {});
    EXPECT_EQ(jump.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(jump.Outputs, (std::vector<bool>{ true, true }));
    EXPECT_EQ(movie->GetCurrentSlot(), 5);
    float elapsed = 0.0f;
    block->GetLocalParameterValue(0, &elapsed);
    EXPECT_FLOAT_EQ(elapsed, 550.0f);

    Feed(block, LoopInput, 0);
    SetDeltaTime(500.0f);
    const blockharness::BlockRun end = RunWith(block, {});
    EXPECT_EQ(end.Result, OXBR_OK);
    EXPECT_EQ(end.Outputs, (std::vector<bool>{ false, true }));
    block->GetLocalParameterValue(0, &elapsed);
    EXPECT_FLOAT_EQ(elapsed, 550.0f) << "the time stays where it was";
    EXPECT_EQ(movie->GetCurrentSlot(), 5);
}

// "Off" stops with the slot kept; a duration of 0, below 0 or not a number
// ends the block at once, as a texture without slots does.
TEST_F(MoviePlayerTest, StopsOnOffAndOnDurationsItCannotPlay)
{
    OXBehavior* block = Player(1000.0f);
    SetDeltaTime(350.0f);
    RunWith(block, { OnPin });
    RunWith(block, {});
    const blockharness::BlockRun off = RunWith(block, { OffPin });
    EXPECT_EQ(off.Result, OXBR_OK);
    EXPECT_EQ(off.Outputs, (std::vector<bool>{ false, false }));
    EXPECT_FALSE(off.Inputs[OffPin]);
    EXPECT_EQ(movie->GetCurrentSlot(), 3);

    for (float duration : { 0.0f, -1000.0f, std::numeric_limits<float>::quiet_NaN() }) {
        Feed(block, DurationInput, duration);
        const blockharness::BlockRun run = RunWith(block, { OnPin });
        EXPECT_EQ(run.Result, OXBR_OK) << duration;
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, false })) << duration;
    }
    OXBehavior* empty = On(Texture("Slotless", 2, 2, 0), MoviePlayerGuid);
    EXPECT_EQ(RunWith(empty, { OnPin }).Result, OXBR_OK);
    Aim(block, nullptr);
    EXPECT_EQ(RunWith(block, { OnPin }).Result, OXBR_TARGETERROR);
}

// Behaviours saved when "Duration" was an integer read it as one.
TEST_F(MoviePlayerTest, AnIntegerDurationOfOldCompositionsIsReadAsOne)
{
    OXBehavior* block = On(movie, MoviePlayerGuid, false);
    block->GetInputParameter(DurationInput)->SetGUID(OXTYPE_INT);
    Feed(block, DurationInput, 2000);
    EXPECT_EQ(SlotsShown(block, 200.0f, 11), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0 }));

    OXBehavior* unlinked = On(movie, MoviePlayerGuid, false);
    unlinked->GetInputParameter(DurationInput)->SetGUID(OXTYPE_INT);
    EXPECT_EQ(SlotsShown(unlinked, 500.0f, 11), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0 }))
        << "without a source, 5000 ms";
}

// The integer part of the first coordinate comes off the step: (0.25, 0)
// with u = 1.5 first moves everything by -0.75.
using TextureScrollerTest = MaterialsTest;

TEST_F(TextureScrollerTest, KeepsTheFirstCoordinateNearZero)
{
    OXMesh* mesh = MeshOf("Scrolled", std::vector<NuVector>(3));
    SetCoordinates(mesh, { { 1.5f, 0.2f }, { 2.0f, 0.7f }, { -0.5f, 2.1f } });
    OXBehavior* block = On(mesh, TextureScrollerGuid);
    Feed(block, 0, Nu2DVector(0.25f, 0.0f));
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    const UV expected[] = { { 0.75f, 0.2f }, { 1.25f, 0.7f }, { -1.25f, 2.1f } };
    for (int vertex = 0; vertex < 3; ++vertex) {
        EXPECT_FLOAT_EQ(CoordinatesOf(mesh, vertex).U, expected[vertex].U) << vertex;
        EXPECT_FLOAT_EQ(CoordinatesOf(mesh, vertex).V, expected[vertex].V) << vertex;
    }

    OXMaterial* layer = Material("Layer");
    mesh->AddChannel(layer, 0);
    Feed(block, 1, 0);
    Feed(block, 0, Nu2DVector(0.0f, -0.5f));
    Run(block);
    EXPECT_FLOAT_EQ(CoordinatesOf(mesh, 2, 0).V, -0.5f) << "the channel's own coordinates";
    EXPECT_FLOAT_EQ(CoordinatesOf(mesh, 2).V, 2.1f);
    Feed(block, 1, 1);
    EXPECT_EQ(Run(block).Result, OXBR_OK) << "no coordinates for the channel";

    Aim(block, Material("Not A Mesh"));
    const blockharness::BlockRun wrong = Run(block);
    EXPECT_EQ(wrong.Result, OXBR_TARGETERROR);
    EXPECT_TRUE(wrong.OutActive);
}

class TextureSineTest : public MaterialsTest
{
protected:
    void SetUp() override
    {
        MaterialsTest::SetUp();
        if (HasFatalFailure())
            return;
        mesh = MeshOf("Waved", std::vector<NuVector>(4));
        SetCoordinates(mesh, saved);
        // Attached to its owner, the block saves the coordinates.
        block = On(mesh, TextureSineGuid);
    }

    void ExpectSaved(int count = 4)
    {
        for (int vertex = 0; vertex < count; ++vertex) {
            EXPECT_FLOAT_EQ(CoordinatesOf(mesh, vertex).U, saved[static_cast<size_t>(vertex)].U) << vertex;
            EXPECT_FLOAT_EQ(CoordinatesOf(mesh, vertex).V, saved[static_cast<size_t>(vertex)].V) << vertex;
        }
    }

    const std::vector<UV> saved = { { 0.0f, 0.0f }, { 1.0f, 0.25f }, { 0.5f, 2.0f }, { -1.0f, 1.0f } };
    OXMesh* mesh = nullptr;
    OXBehavior* block = nullptr;
};

// Amplitude 0 puts every coordinate back on its saved place; detaching puts
// the saved coordinates back whatever the wave did.
TEST_F(TextureSineTest, WavesAroundTheSavedCoordinatesAndRestoresThemOnDetach)
{
    SetDeltaTime(250.0f);
    SetCoordinates(mesh, { { 5, 5 }, { 5, 5 }, { 5, 5 }, { 5, 5 } });
    Feed(block, XAmplitudeInput, 0.0f);
    Feed(block, YAmplitudeInput, 0.0f);
    const blockharness::BlockRun still = Run(block);
    EXPECT_EQ(still.Result, OXBR_OK);
    EXPECT_TRUE(still.OutActive);
    ExpectSaved();

    Feed(block, XAmplitudeInput, 0.5f);
    Feed(block, YAmplitudeInput, 0.5f);
    Feed(block, VelocityInput, 2.0f);
    Run(block);
    float phase = 0.0f;
    block->GetLocalParameterValue(1, &phase);
    EXPECT_FLOAT_EQ(phase, 0.5f) << "two runs of 250 ms";
    // Vertex 3 of 4 at phase 0.25 s: a = (3/4 - 0.5) x 4 + 0.25 x 2.
    const float angle = 1.0f + 0.5f;
    EXPECT_NEAR(CoordinatesOf(mesh, 3).U, std::cos(angle) * 1.5f * 0.5f - 1.0f, 1e-5f);
    EXPECT_NEAR(CoordinatesOf(mesh, 3).V, std::sin(angle) * -0.5f * 0.5f + 1.0f, 1e-5f);

    block->CallCallbackFunction(OXCB_DETACH);
    ExpectSaved();
}

// Past a full turn of the velocity the phase goes back by one.
TEST_F(TextureSineTest, ThePhaseWrapsAfterAFullTurn)
{
    Feed(block, VelocityInput, 2.0f);
    SetLocal(block, 1, 3.0f);
    SetDeltaTime(200.0f);
    Run(block);
    float phase = 0.0f;
    block->GetLocalParameterValue(1, &phase);
    EXPECT_NEAR(phase, 3.2f - 6.2831855f / 2.0f, 1e-5f);
}

// Only the pairs both the buffer and the mesh hold move: a mesh grown since
// keeps its new coordinates, a buffer of one pair moves one, and no pair at
// all is a parameter error. Channels outside -1 to the count are refused.
TEST_F(TextureSineTest, UsesOnlyThePairsThatExist)
{
    mesh->SetVertexCount(6);
    SetCoordinates(mesh, { { 5, 5 }, { 5, 5 }, { 5, 5 }, { 5, 5 }, { 7, 7 }, { 8, 8 } });
    Feed(block, XAmplitudeInput, 0.0f);
    Feed(block, YAmplitudeInput, 0.0f);
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    ExpectSaved();
    EXPECT_EQ(CoordinatesOf(mesh, 5).U, 8.0f);

    const float onePair[3] = { 0.125f, 0.375f, 99.0f };
    block->SetLocalParameterValue(0, onePair, 12);
    Run(block);
    EXPECT_EQ(CoordinatesOf(mesh, 0).U, 0.125f);
    EXPECT_EQ(CoordinatesOf(mesh, 1).U, saved[1].U);

    block->SetLocalParameterValue(0, onePair, 4);
    const blockharness::BlockRun none = Run(block);
    EXPECT_EQ(none.Result, OXBR_PARAMETERERROR);
    EXPECT_TRUE(none.OutActive);

    for (int channel : { -2, mesh->GetChannelCount() }) {
        Feed(block, SineChannelInput, channel);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_PARAMETERERROR) << channel;
        EXPECT_TRUE(run.OutActive) << channel;
    }
}

} // namespace
