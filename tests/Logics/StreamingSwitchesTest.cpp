// The switches and routers of the activation stream, run by the harness.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "NuRandom.h"
#include "OXBuiltinParameterTypes.h"

namespace {

using namespace logicstest;

// Adds nothing to the shared fixture but the suite's name. Googletest builds a new fixture object
// for each test, so the blocks made in one are not carried into the next.
class StreamingSwitchesTest : public LogicsTest
{
};

TEST_F(StreamingSwitchesTest, AllButOneFiresEveryOtherOutputAndFollowsItsInputs)
{
    OXBehavior* block = Block(AllButOneGuid);
    // Each active input fires every output but its own. With both active, each one's gap is filled
    // by the other, so both outputs fire.
    ExpectFrames(block, {
                            { { "In 0" }, { "Out 1" } },
                            { { "In 1" }, { "Out 0" } },
                            { { "In 0", "In 1" }, { "Out 0", "Out 1" } },
                            { {}, {} },
                        });
    EXPECT_FALSE(block->IsInputActive(0));

    block->AddInput("In 2");
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(PinNames(block, true), (Names{ "Out 0", "Out 1", "Out 2" }));
    EXPECT_EQ(Fired(block, { "In 2" }), (Names{ "Out 0", "Out 1" }));
    // Inputs are deleted from the back, so the index of the next one to delete isn't shifted.
    block->DeleteInput(2);
    block->DeleteInput(1);
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(PinNames(block, true), (Names{ "Out 0" }));
}

TEST_F(StreamingSwitchesTest, BinarySwitchTakesTrueWithoutACondition)
{
    OXBehavior* block = Block(BinarySwitchGuid);
    // No source is connected yet, and a missing condition counts as true. Any value other than 0
    // does as well, as the 7 below shows.
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "True" }));
    Feed(block, 0, 0);
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "False" }));
    Feed(block, 0, 7);
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "True" }));
}

TEST_F(StreamingSwitchesTest, NopJoinsItsInputsIntoEveryOutput)
{
    OXBehavior* block = Block(NopGuid);
    block->AddInput("In 1");
    block->AddOutput("Out 1");
    // A single active input is enough to fire both outputs, and the run consumes it.
    EXPECT_EQ(Fired(block, { "In 1" }), (Names{ "Out 0", "Out 1" }));
    EXPECT_FALSE(block->IsInputActive(1));
}

TEST_F(StreamingSwitchesTest, ParameterSelectorCopiesTheLowestActiveInputsParameter)
{
    OXBehavior* block = Block(ParameterSelectorGuid);
    Feed(block, 0, 1.5f);
    Feed(block, 1, 2.5f);
    EXPECT_EQ(Fired(block, { "In 1" }), (Names{ "Out" }));
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 2.5f);
    // With both active the lower index wins: 1.5 is copied, and "In 1" stays active for a later
    // run.
    EXPECT_EQ(Fired(block, { "In 0", "In 1" }), (Names{ "Out" }));
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 1.5f);
    EXPECT_TRUE(block->IsInputActive(1));
    // The leftover activation is cleared by hand; otherwise the next run would select input 1
    // instead of running without any.
    block->ActivateInput(1, 0);
    // No active input: "Out" all the same, "Selected" kept.
    Feed(block, 0, 9.0f);
    EXPECT_EQ(Fired(block), (Names{ "Out" }));
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 1.5f);
}

TEST_F(StreamingSwitchesTest, ParameterSelectorKeepsOneParameterPerInputOfTheSelectedType)
{
    OXBehavior* block = Block(ParameterSelectorGuid);
    block->AddInput("In 2");
    // The output's type leads: after the edited message every input parameter has it, the new one
    // included.
    block->GetOutputParameter(0)->SetGUID(OXTYPE_INT);
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(block), (Names{ "pIn 0", "pIn 1", "pIn 2" }));
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(block->GetInputParameter(index)->GetType(), Type(OXTYPE_INT)) << index;
    Feed(block, 2, 42);
    Fired(block, { "In 2" });
    EXPECT_EQ(Output<int>(block, 0), 42);

    block->DeleteInput(2);
    block->DeleteInput(1);
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(block), (Names{ "pIn 0" }));
}

// The selector takes the chosen input's source as the behaviour keeps it;
// before, it asked the input to resolve its source. Both routes on inputs
// past the kept slots, re-sourced, shared in chains and loops, fed by
// outputs and by sources that are destroyed between runs.
TEST_F(StreamingSwitchesTest, ParameterSelectorCopiesWhatTheInputResolvesTo)
{
    OXBehavior* block = Block(ParameterSelectorGuid);
    // Fixed number of pins for the whole test. The parameters start out equal in number, but the
    // edits below let their count fall to 17.
    constexpr int InputCount = 20;
    for (int index = block->GetInputCount(); index < InputCount; ++index)
        block->AddInput("In");
    block->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(block->GetInputParameterCount(), InputCount);
    OXParameterOut* selected = block->GetOutputParameter(0);
    // It has the type of the selector's output, so the copied bytes can be compared directly. Both
    // live through all rounds, so a value kept from an earlier round is compared as well.
    OXParameterOut* expected = context->CreateOXParameterOut("expected", selected->GetGUID());
    OXParameterOut* feeder = context->CreateOXParameterOut("feeder", OXTYPE_FLOAT);
    std::vector<OXParameterLocal*> sources;
    std::mt19937 random(72);
    // The bound must be above 0, or the remainder is a division by zero. This is why the picks
    // from the sources are guarded by an empty check. The generator's raw numbers are fixed by the
    // C++ standard, so the edits follow the same sequence with each library.
    const auto pick = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
    // Values are compared as bytes because some are not valid floats: a small negative integer
    // written into a float source reads as NaN, which is not equal even to itself.
    const auto bytes = [](OXParameter* parameter) {
        const auto* data = static_cast<const uint8_t*>(parameter->GetReadDataPtr(0));
        return data ? std::vector<uint8_t>(data, data + parameter->GetDataSize()) : std::vector<uint8_t>();
    };
    for (int round = 0; round < 600; ++round) {
        // A few edits of the topology and the values.
        for (int edit = pick(4); edit > 0; --edit) {
            OXParameterIn* input = block->GetInputParameter(pick(block->GetInputParameterCount()));
            // Numbers 5 and 7 have no case of their own and fall to the default, which makes
            // rewriting a source's value twice as likely as any other edit.
            switch (pick(8)) {
            case 0: {
                // About one source in three is an integer while the output is not, so copying
                // between different types is exercised too.
                OXParameterLocal* local =
                    context->CreateOXParameterLocal("source", pick(3) == 0 ? OXTYPE_INT : OXTYPE_FLOAT);
                const float value = static_cast<float>(pick(1000)) - 500.0f;
                local->SetValue(&value, static_cast<int>(sizeof(value)));
                input->SetDirectSource(local);
                sources.push_back(local);
                break;
            }
            case 1:
                // The second pick may be the same input or one that already shares from this one,
                // which is how loops arise.
                input->ShareSourceWith(block->GetInputParameter(pick(block->GetInputParameterCount())));
                break;
            case 2:
                // Half of the time the input loses its source altogether.
                input->SetDirectSource(pick(2) == 0 ? feeder : nullptr);
                break;
            case 3:
                if (!sources.empty()) {
                    const size_t gone = static_cast<size_t>(pick(static_cast<int>(sources.size())));
                    // The object is destroyed while inputs may still have it as their source. Its
                    // pointer leaves the list at once, so no later edit writes to it or destroys
                    // it twice.
                    context->DestroyObject(sources[gone]);
                    sources.erase(sources.begin() + static_cast<long>(gone));
                }
                break;
            case 4: {
                // The round's number makes the feeder's value differ from those of earlier rounds,
                // so a stale copy would show.
                const float value = static_cast<float>(round);
                feeder->SetValue(&value, static_cast<int>(sizeof(value)));
                break;
            }
            case 6:
                // A list shorter than the pins, or an input put in another's place.
                if (block->GetInputParameterCount() > InputCount - 3) {
                    // The block hands the removed parameter back, and the test has to destroy it.
                    // The same holds for the parameter that a replacement puts out of its place.
                    context->DestroyObject(block->RemoveInputParameter(block->GetInputParameterCount() - 1));
                } else {
                    OXParameterIn* fresh = context->CreateOXParameterIn("fresh", OXTYPE_FLOAT);
                    fresh->SetDirectSource(feeder);
                    if (pick(2) == 0)
                        block->AddInputParameter(fresh);
                    else
                        context->DestroyObject(
                            block->ReplaceInputParameter(pick(block->GetInputParameterCount()), fresh));
                }
                break;
            default:
                if (!sources.empty()) {
                    const int value = pick(100000) - 50000;
                    sources[static_cast<size_t>(pick(static_cast<int>(sources.size())))]->SetValue(
                        &value, static_cast<int>(sizeof(value)));
                }
                break;
            }
        }
        // In the other half of the rounds, activations left over from earlier runs are still there
        // and can be the lowest.
        if (pick(2) == 0)
            for (int index = 0; index < InputCount; ++index)
                block->ActivateInput(index, 0);
        for (int index = 0; index < InputCount; ++index)
            if (pick(4) == 0)
                block->ActivateInput(index, 1);
        // Recorded before the run, which changes the pins. The lowest active input is expected to
        // be consumed, and every other pin to keep its state.
        std::vector<bool> left;
        int lowest = -1;
        for (int index = 0; index < InputCount; ++index) {
            bool on = block->IsInputActive(index) != 0;
            if (on && lowest < 0) {
                lowest = index;
                on = false;
            }
            left.push_back(on);
        }
        // The former route: the lowest active input's own resolution.
        OXParameterIn* chosen = lowest >= 0 ? block->GetInputParameter(lowest) : nullptr;
        // The source is resolved before the block runs, on the same state. Without a parameter or
        // a source nothing is copied, and the expected value stays that of earlier rounds, just as
        // the block must keep its own.
        if (OXParameter* source = chosen ? chosen->ResolveSource() : nullptr)
            expected->CopyValue(source, 1);
        EXPECT_EQ(Fired(block), (Names{ "Out" })) << "round " << round;
        EXPECT_EQ(bytes(selected), bytes(expected)) << "round " << round;
        for (int index = 0; index < InputCount; ++index)
            EXPECT_EQ(block->IsInputActive(index) != 0, left[static_cast<size_t>(index)])
                << "round " << round << ", input " << index;
    }
}

TEST_F(StreamingSwitchesTest, SwitchOnParameterComparesFloatsWithinEpsilonOrByteForByte)
{
    struct Case
    {
        // For 0.001 around 1.0 the accepted pins run from 0.999 up to, but not including, 1.001.
        // Such a range would be empty at an epsilon of 0, so there the values have to be
        // identical: 1.0 matches, and the next float above it doesn't.
        float Epsilon, Test, Pin;
        const char* Fired;
    } cases[] = {
        { 0.001f, 1.0f, 1.0f + 0.001f, "None" },  // upper bound excluded
        { 0.001f, 1.0f, 1.0f - 0.001f, "Out 1" }, // lower bound included
        { 0.001f, 1.0f, 1.0005f, "Out 1" },
        { 0.0f, 1.0f, 1.0f, "Out 1" },
        { 0.0f, 1.0f, std::nextafter(1.0f, 2.0f), "None" },
    };
    OXBehavior* block = Block(SwitchOnParameterGuid);
    // The default epsilon, which the angle case of the next test relies on without setting it.
    EXPECT_FLOAT_EQ(Local<float>(block, 0), 0.001f);
    for (const Case& test : cases) {
        SetLocal(block, 0, test.Epsilon);
        Feed(block, 0, test.Test);
        Feed(block, 1, test.Pin);
        EXPECT_EQ(Fired(block, { "In" }), (Names{ test.Fired })) << test.Pin << " within " << test.Epsilon;
    }
}

TEST_F(StreamingSwitchesTest, SwitchOnParameterFiresTheFirstMatchOfItsType)
{
    // A block whose "Test" and three pins are of the type.
    auto makeSwitch = [this](OXGUID type) {
        OXBehavior* block = Block(SwitchOnParameterGuid);
        block->AddOutput("Out 2");
        block->AddOutput("Out 3");
        // Only "Test" gets the type here; the edited message then adds the missing pins and gives
        // them the same type.
        block->GetInputParameter(0)->SetGUID(type);
        block->CallCallbackFunction(OXCB_EDITED);
        return block;
    };
    OXBehavior* texts = makeSwitch(OXTYPE_STRING);
    ASSERT_EQ(InputParameterNames(texts), (Names{ "Test", "Pin 1", "Pin 2", "Pin 3" }));
    // The first pin begins with the searched text but is longer, so only a match of the whole text
    // passes. Of the two equal pins the lower one wins.
    FeedText(texts, 0, "door");
    FeedText(texts, 1, "doors");
    FeedText(texts, 2, "door");
    FeedText(texts, 3, "door");
    EXPECT_EQ(Fired(texts, { "In" }), (Names{ "Out 2" }));
    FeedText(texts, 0, "window");
    EXPECT_EQ(Fired(texts, { "In" }), (Names{ "None" }));

    OXBehavior* booleans = makeSwitch(OXTYPE_BOOL);
    // Booleans are compared by truth, not by number: 2 and 1 are both true and match.
    Feed(booleans, 0, 2);
    Feed(booleans, 1, 0);
    Feed(booleans, 3, 1);
    // Pin 2 has no source; a pin of another type is skipped.
    EXPECT_EQ(Fired(booleans, { "In" }), (Names{ "Out 3" }));
    // The value of the pin is still there, but its type no longer equals that of "Test", so no
    // candidate is left.
    booleans->GetInputParameter(3)->SetGUID(OXTYPE_INT);
    EXPECT_EQ(Fired(booleans, { "In" }), (Names{ "None" }));

    // A type derived from "Float" compares within the epsilon too.
    OXBehavior* angles = makeSwitch(OXTYPE_ANGLE);
    Feed(angles, 0, 1.0f);
    Feed(angles, 1, 2.0f);
    // Off by 0.0005, within the epsilon. It wins over the exact match on the next pin because it
    // comes first.
    Feed(angles, 2, 1.0005f);
    Feed(angles, 3, 1.0f);
    EXPECT_EQ(Fired(angles, { "In" }), (Names{ "Out 2" }));

    OXBehavior* integers = makeSwitch(OXTYPE_INT);
    // The neighbours 4 and 6 must not match 5: integers know no tolerance.
    Feed(integers, 0, 5);
    Feed(integers, 1, 4);
    Feed(integers, 2, 6);
    Feed(integers, 3, 5);
    EXPECT_EQ(Fired(integers, { "In" }), (Names{ "Out 3" }));
}

TEST_F(StreamingSwitchesTest, SwitchOnParameterWithoutTestParameterLeavesItsInputActive)
{
    OXBehavior* block = Block(SwitchOnParameterGuid);
    // The higher index goes first, so that 0 still names "Test" afterwards.
    context->DestroyObject(block->RemoveInputParameter(1));
    context->DestroyObject(block->RemoveInputParameter(0));
    const BlockRun run = Step(block, { "In" });
    EXPECT_TRUE(run.Fired.empty());
    EXPECT_EQ(run.Result, 0);
    // The block gives up before it consumes its input, and so it doesn't answer with "None"
    // either.
    EXPECT_TRUE(block->IsInputActive(0));
}

TEST_F(StreamingSwitchesTest, RandomSwitchDrawsByTheWeightsWithTheRuntimeGenerator)
{
    constexpr uint32_t Seed = 4242;
    OXBehavior* block = Block(RandomSwitchGuid);
    Feed(block, 0, 1.0f);
    Feed(block, 1, 3.0f);
    // The block's generator and the model get the same seed and must stay in step: one number per
    // run. A second draw inside the block would shift every later expectation.
    NuSrand(Seed);
    RuntimeRandom model(Seed);
    for (int draw = 0; draw < 20; ++draw) {
        // The weights 1 and 3 add up to 4, and the draw is scaled to that range. A draw of 8191
        // gives 0.9999 and "Out 1"; 8192 gives 1.00003 and "Out 2".
        const float threshold = static_cast<float>(model.Next()) * 4.0f / 32767.0f;
        EXPECT_EQ(Fired(block, { "In" }), (Names{ threshold <= 1.0f ? "Out 1" : "Out 2" })) << "draw " << draw;
    }
}

TEST_F(StreamingSwitchesTest, RandomSwitchEdgeWeights)
{
    // A seed whose first draw is 0.
    constexpr uint32_t SeedDrawingZero = 2708534849u;
    OXBehavior* block = Block(RandomSwitchGuid);
    // With all weights at 0 the threshold is 0 as well, and reaching it is enough, so the first
    // output fires.
    Feed(block, 0, 0.0f);
    Feed(block, 1, 0.0f);
    NuSrand(SeedDrawingZero);
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "Out 1" }));
    // No comparison with NaN is true, so no output is reached. The input is consumed nevertheless.
    Feed(block, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(Fired(block, { "In" }).empty());
    EXPECT_FALSE(block->IsInputActive(0));
}

TEST_F(StreamingSwitchesTest, RandomSwitchForbiddingRepeatsAlternatesBetweenTwoOutputs)
{
    OXBehavior* block = Block(RandomSwitchGuid);
    // Local 0 set to 1 forbids drawing the same output twice running. With two outputs only one
    // choice is left each time, so the order doesn't depend on the seed.
    SetLocal(block, 0, 1);
    NuSrand(7);
    // The local starts at 0, so the first draw cannot be "Out 1".
    ExpectFrames(block, {
                            { { "In" }, { "Out 2" } },
                            { { "In" }, { "Out 1" } },
                            { { "In" }, { "Out 2" } },
                        });
    // Local 1 remembers the last drawn output by its index from 0, so 1 stands for "Out 2".
    EXPECT_EQ(Local<int>(block, 1), 1);
}

TEST_F(StreamingSwitchesTest, RandomSwitchNamesEachNewWeightByItsIndex)
{
    OXBehavior* block = Block(RandomSwitchGuid);
    block->AddOutput("Out 3");
    block->CallCallbackFunction(OXCB_EDITED);
    // The second "Coef 2" is what the block produces: the first two names count from 1, while an
    // added one takes its index, here 2. Names are therefore no key to the weights.
    EXPECT_EQ(InputParameterNames(block), (Names{ "Coef 1", "Coef 2", "Coef 2" }));
    EXPECT_EQ(block->GetInputParameter(2)->GetType(), Type(OXTYPE_FLOAT));
}

TEST_F(StreamingSwitchesTest, SequencerTakesItsOutputsInTurnAfterAReset)
{
    OXBehavior* block = Block(SequencerGuid);
    block->AddOutput("Out 2");
    // Never reset, "Current" starts at 0: the first step is "Out 2".
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "Out 2" }));
    EXPECT_EQ(Fired(block, { "Reset" }), (Names{ "Exit Reset" }));
    // A reset goes to -1, one before the first output, so the next step lands on 0 and fires "Out
    // 1".
    EXPECT_EQ(Output<int>(block, 0), -1);
    // Three steps over two outputs show the wrap: after index 1 the sequence goes back to 0.
    const char* expected[] = { "Out 1", "Out 2", "Out 1" };
    const int current[] = { 0, 1, 0 };
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(Fired(block, { "In" }), (Names{ expected[step] })) << step;
        EXPECT_EQ(Output<int>(block, 0), current[step]) << step;
    }
    // "In" is served before "Reset" in one run.
    EXPECT_EQ(Fired(block, { "Reset", "In" }), (Names{ "Exit Reset", "Out 2" }));
    EXPECT_EQ(Output<int>(block, 0), -1);
    // The value is already -1 at this point. Writing 1 first makes the check below show that the
    // message reset it.
    block->SetOutputParameterValue(0, &current[1]);
    block->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(Output<int>(block, 0), -1);
}

TEST_F(StreamingSwitchesTest, OlderSequencerIsChosenOnLoadAndStepsOnItsFirstInput)
{
    OXBehavior* block = Block(SequencerGuid);
    block->AddOutput("Out 2");
    // The older behaviour keeps its position in a local integer, which has to exist before it
    // runs.
    block->CreateLocalParameter(nullptr, OXTYPE_INT);
    block->SetVersion(0x00010000);
    block->CallCallbackFunction(OXCB_LOAD);
    // In this behaviour the first input steps through all outputs, "Exit Reset" included, and
    // wraps after "Out 2". The second input answers with "Exit Reset", and the step after it is
    // "Out 1".
    ExpectFrames(block, {
                            { { "Reset" }, { "Exit Reset" } },
                            { { "Reset" }, { "Out 1" } },
                            { { "Reset" }, { "Out 2" } },
                            { { "Reset" }, { "Exit Reset" } },
                            { { "In" }, { "Exit Reset" } },
                            { { "Reset" }, { "Out 1" } },
                        });
    block->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(Local<int>(block, 0), 0);

    // A later version, loaded into the same block, brings back the prototype's function. The
    // choice is thus made anew at each load and is not kept from the one before.
    block->SetVersion(0x00010001);
    block->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(block->GetFunction(), OXGetPrototypeFromGuid(SequencerGuid)->GetFunction());
}

TEST_F(StreamingSwitchesTest, PriorityAnswersOnlyInputsAtOrAboveItsLevel)
{
    OXBehavior* block = Block(PriorityGuid);
    // The level rises to the highest input answered. After "In 2" an activation of "In 1" is
    // refused until a reset lowers the level. With both active only "Out 2" fires. In the last
    // frame the reset is served first, so "In 1" passes in the same run.
    ExpectFrames(block, {
                            { { "In 2" }, { "Out 2" } },
                            { { "In 1" }, {} },
                            { { "Reset" }, { "OutReset" } },
                            { { "In 1" }, { "Out 1" } },
                            { { "In 1", "In 2" }, { "Out 2" } },
                            { { "In 1" }, {} },
                            { { "Reset", "In 1" }, { "OutReset", "Out 1" } },
                        });
    EXPECT_FALSE(block->IsInputActive(1));
    // A saved level outside the inputs.
    SetLocal(block, 0, -1000000000);
    EXPECT_EQ(Fired(block, { "In 1" }), (Names{ "Out 1" }));
    SetLocal(block, 0, 1000000000);
    EXPECT_TRUE(Fired(block, { "In 2" }).empty());
    EXPECT_FALSE(block->IsInputActive(2));
    Fired(block, { "In 2" });
    // The level is raised to 2 before each message, so the 0 found afterwards comes from the
    // message itself.
    for (uint32_t message : { 7u, static_cast<uint32_t>(OXCB_RESET), static_cast<uint32_t>(OXCB_LOAD) }) {
        SetLocal(block, 0, 2);
        block->CallCallbackFunction(message);
        EXPECT_EQ(Local<int>(block, 0), 0) << message;
    }
    block->AddInput("In 3");
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(PinNames(block, true), (Names{ "OutReset", "Out 1", "Out 2", "Out 3" }));
}

TEST_F(StreamingSwitchesTest, OneAtATimeLetsTheLastInputOutOnReset)
{
    OXBehavior* block = Block(OneAtATimeGuid);
    // The inputs fire nothing themselves; they only replace the remembered one. A reset lets that
    // one out without forgetting it, so the second reset fires "Out 1" again. In the last frame
    // both inputs are taken in silence.
    ExpectFrames(block, {
                            { { "In 2" }, {} },
                            { { "In 1" }, {} },
                            { { "Reset" }, { "Out Reset", "Out 1" } },
                            { { "Reset" }, { "Out Reset", "Out 1" } },
                            { { "In 1", "In 2" }, {} },
                        });
    EXPECT_FALSE(block->IsInputActive(2));
    // Unlike the "Reset" pin, this message does forget the remembered input.
    block->CallCallbackFunction(OXCB_RESET);
    // With nothing remembered, output 0 is both.
    EXPECT_EQ(Fired(block, { "Reset" }), (Names{ "Out Reset" }));
}

} // namespace
