// Blocks that take their pins a word at a time ("All But One", "Parameter
// Selector") against the pin-by-pin loops they ran before, kept here as the
// oracle: twin blocks built alike from one seed, with lists from 1 to 40
// pins, slots whose pin another behaviour keeps, pins listed twice, outputs
// listed as inputs and random activity. One twin runs the block, the other
// the loop; every slot and every pin must end alike.
#include <random>
#include <vector>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"

namespace {

using namespace logicstest;

// Builds two blocks from one seed, runs the real block function on one and a plain loop over the
// pins on the other, then compares their states. Build draws the pin counts, the shared or foreign
// pins and the activity from the seed, and States flattens the result into a list that can be
// compared by position. This works because both twins make the same draws in the same order, so a
// new draw must not depend on anything that differs between them.
class PinWordBlocksTest : public LogicsTest
{
protected:
    // Pins also holds pins that no longer sit in a slot of the block, so a stray write to one of
    // them shows up too.
    struct Twin
    {
        OXBehavior* Block;
        std::vector<OXBehaviorIO*> Pins;
    };

    Twin Build(OXGUID guid, uint32_t seed)
    {
        // 31, 32 and 33 lie on both sides of a 32-bit word's edge; 40 needs a second, partly
        // filled word.
        const int sizes[] = { 1, 2, 3, 5, 31, 32, 33, 40 };
        std::mt19937 random(seed);
        // Gives 0 to count - 1; count must be above zero. The standard fixes the output of
        // mt19937, so a seed builds the same twin everywhere.
        const auto below = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
        Twin twin{ Block(guid), {} };
        OXBehavior* keeper = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Keeper"));
        OXBehavior& block = *twin.Block;
        const int inputs = sizes[below(8)];
        const int outputs = sizes[below(8)];
        while (block.GetInputCount() < inputs)
            block.AddInput("In");
        while (block.GetInputCount() > inputs)
            block.DeleteInput(block.GetInputCount() - 1);
        while (block.GetOutputCount() < outputs)
            block.AddOutput("Out");
        while (block.GetOutputCount() > outputs)
            block.DeleteOutput(block.GetOutputCount() - 1);
        for (int side = 0; side < 2; ++side) {
            const int count = side ? outputs : inputs;
            for (int slot = 0; slot < count; ++slot) {
                // Of 16 equally likely draws, 0 to 2 change an input slot and 0 to 1 an output
                // slot; the rest leave the slot's pin in place.
                const int damage = below(16);
                OXBehaviorIO* pin = nullptr;
                if (damage == 0)
                    pin = side ? keeper->CreateOutput() : keeper->CreateInput();
                else if (damage == 1)
                    pin = side ? block.GetOutput(below(count)) : block.GetInput(below(count));
                else if (damage == 2 && !side)
                    pin = block.GetOutput(below(outputs));
                if (!pin)
                    continue;
                // The pin that the replacement hands back is no longer reachable through this
                // slot, so it is recorded here.
                OXBehaviorIO* left = side ? block.ReplaceOutput(slot, pin) : block.ReplaceInput(slot, pin);
                if (left)
                    twin.Pins.push_back(left);
            }
        }
        // Activity is set after the lists are final. A pin in two slots is set twice and the later
        // draw wins, in the same way for both twins.
        for (int side = 0; side < 2; ++side) {
            const int count = side ? outputs : inputs;
            for (int slot = 0; slot < count; ++slot) {
                OXBehaviorIO* pin = side ? block.GetOutput(slot) : block.GetInput(slot);
                pin->Activate(below(3) == 0);
                twin.Pins.push_back(pin);
            }
        }
        for (int slot = 0; slot < keeper->GetInputCount(); ++slot)
            twin.Pins.push_back(keeper->GetInput(slot));
        for (int slot = 0; slot < keeper->GetOutputCount(); ++slot)
            twin.Pins.push_back(keeper->GetOutput(slot));
        return twin;
    }

    // Reads activity through the slots and then the raw state bits of the recorded pins, so both
    // the block's view and the pins themselves must agree.
    static std::vector<uint32_t> States(const Twin& twin)
    {
        std::vector<uint32_t> seen;
        for (int slot = 0; slot < twin.Block->GetInputCount(); ++slot)
            seen.push_back(twin.Block->IsInputActive(slot));
        for (int slot = 0; slot < twin.Block->GetOutputCount(); ++slot)
            seen.push_back(twin.Block->IsOutputActive(slot));
        for (const OXBehaviorIO* pin : twin.Pins)
            seen.push_back(pin->GetStateBits());
        return seen;
    }
};

TEST_F(PinWordBlocksTest, AllButOneLeavesEveryPinAsItsPinByPinLoop)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const Twin subject = Build(AllButOneGuid, seed);
        const Twin oracle = Build(AllButOneGuid, seed);
        // The twins must be alike before either runs; otherwise a difference below could come from
        // Build and not from the block.
        ASSERT_EQ(States(subject), States(oracle));
        subject.Block->ExecuteFunction();
        OXBehavior& block = *oracle.Block;
        for (int input = 0; input < block.GetInputCount(); ++input) {
            // Activity is read inside the loop on purpose: an output activated for an earlier
            // input may also be listed as a later input, which then counts as active.
            if (!block.IsInputActive(input))
                continue;
            block.ActivateInput(input, 0);
            for (int output = 0; output < block.GetOutputCount(); ++output)
                if (output != input)
                    block.ActivateOutput(output, 1);
        }
        EXPECT_EQ(States(subject), States(oracle));
    }
}

TEST_F(PinWordBlocksTest, ParameterSelectorTakesTheInputItsPinByPinLoopTakes)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const Twin subject = Build(ParameterSelectorGuid, seed);
        const Twin oracle = Build(ParameterSelectorGuid, seed);
        ASSERT_EQ(States(subject), States(oracle));
        subject.Block->ExecuteFunction();
        OXBehavior& block = *oracle.Block;
        for (int input = 0; input < block.GetInputCount(); ++input) {
            if (block.IsInputActive(input)) {
                block.ActivateInput(input, 0);
                // The lowest active input wins, and later active ones stay active.
                break;
            }
        }
        // Output 0 fires even when no input was active. It comes after the input is cleared, so a
        // pin listed as both ends up active.
        block.ActivateOutput(0, 1);
        EXPECT_EQ(States(subject), States(oracle));
    }
}

} // namespace
