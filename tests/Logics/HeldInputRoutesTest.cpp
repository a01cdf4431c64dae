// The blocks that read inputs kept in their sources in one go, against the
// same blocks reading every input through its source's read pointer: the
// interpolations, "Threshold" and "Test", on twins fed from sources of every
// kind (none, locals, outputs, results of operations, shared inputs, values
// of other sizes), the same bytes in every output and destination and the
// same pins after each run.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BlockAccess.h"
#include "LogicsArithmetic.h"
#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterOperation.h"
#include "OXParameterTypeDesc.h"
#include "ParameterRoutesOracle.h"

namespace {

using namespace logicstest;

template <class T>
T OldInput(BlockAccess& block, int index, T fallback)
{
    ReadThroughPointer(block.Behavior().GetInputSource(index), fallback);
    return fallback;
}

template <class T>
void OldStoreOutput(BlockAccess& block, int index, const T& value)
{
    // Where the whole write refuses, the block's byte route, unchanged.
    if (!WriteWholeThroughValue(block.Behavior().GetOutputParameter(index), value))
        block.StoreOutput(index, value);
}

// ---------------------------------------------------------------------------
// The blocks as they were.

float OldBlend(float a, float b, float t) { return (b - a) * t + a; }
int32_t OldBlend(int32_t a, int32_t b, float t)
{
    return TruncateToInteger(static_cast<float>(WrappingSubtract(b, a)) * t + static_cast<float>(a));
}
NuVector OldBlend(const NuVector& a, const NuVector& b, float t)
{
    return NuVector(OldBlend(a.x, b.x, t), OldBlend(a.y, b.y, t), OldBlend(a.z, b.z, t));
}
Nu2DVector OldBlend(const Nu2DVector& a, const Nu2DVector& b, float t)
{
    return Nu2DVector(OldBlend(a.x, b.x, t), OldBlend(a.y, b.y, t));
}
NuColor OldBlend(const NuColor& a, const NuColor& b, float t)
{
    return NuColor(OldBlend(a.r, b.r, t), OldBlend(a.g, b.g, t), OldBlend(a.b, b.b, t), OldBlend(a.a, b.a, t));
}
NuRect OldBlend(const NuRect& a, const NuRect& b, float t)
{
    return NuRect(OldBlend(a.left, b.left, t), OldBlend(a.top, b.top, t), OldBlend(a.right, b.right, t),
                  OldBlend(a.bottom, b.bottom, t));
}

template <class T>
int OldInterpolation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const T a = OldInput<T>(block, 0, T{});
    const T b = OldInput<T>(block, 1, T{});
    OldStoreOutput(block, 0, OldBlend(a, b, OldInput<float>(block, 2, 0.0f)));
    block.Consume(0);
    block.Fire(0);
    return BlockAccess::Done;
}

int OldThreshold(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    float x = OldInput<float>(block, 0, 0.0f);
    const float minimum = OldInput<float>(block, 1, 0.0f);
    int output = 2;
    if (minimum > x) {
        x = minimum;
        output = 0;
    } else if (const float maximum = OldInput<float>(block, 2, 0.0f); x > maximum) {
        x = maximum;
        output = 1;
    }
    OldStoreOutput(block, 0, x);
    block.Fire(output);
    return BlockAccess::Done;
}

struct OldOperand
{
    bool IsText = false;
    const char* Text = nullptr;
    float Value = 0.0f;
};

OldOperand OldReadOperand(BlockAccess& block, OXParameterManager& types, int index)
{
    OldOperand operand;
    OXParameterIn* input = block.Behavior().GetInputParameter(index);
    const OXParameterTypeDesc* description = input ? input->GetTypeDescription() : nullptr;
    const int type = description ? description->TypeIndex : -1;
    if ((description && description->TypeGuid == OXTYPE_FLOAT) ||
        types.IsDerivedFrom(type, types.ParameterGuidToType(OXTYPE_FLOAT))) {
        operand.Value = OldInput<float>(block, index, 0.0f);
    } else if (types.IsDerivedFrom(type, types.ParameterGuidToType(OXTYPE_STRING))) {
        operand.IsText = true;
        operand.Text = block.InputText(index);
    } else {
        const int32_t word = OldInput<int32_t>(block, index, 0);
        const bool boolean = types.IsDerivedFrom(type, types.ParameterGuidToType(OXTYPE_BOOL));
        operand.Value = boolean ? (word != 0 ? 1.0f : 0.0f) : static_cast<float>(word);
    }
    return operand;
}

bool OldHolds(int operation, float a, float b)
{
    switch (operation) {
    case 1:
        return a == b;
    case 2:
        return !(a == b);
    case 3:
        return a < b;
    case 4:
        return a <= b;
    case 5:
        return a > b;
    case 6:
        return a >= b;
    default:
        return false;
    }
}

int OldTest(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    const int operation = OldInput<int>(block, 0, 1);
    const OldOperand a = OldReadOperand(block, *context.ParameterManager, 1);
    const OldOperand b = OldReadOperand(block, *context.ParameterManager, 2);
    if (operation < 1 || operation > 6)
        return BlockAccess::Done;
    bool holds = false;
    if (a.IsText || b.IsText) {
        const int order = !a.Text || !b.Text ? (a.Text ? 1 : 0) - (b.Text ? 1 : 0) : std::strcmp(a.Text, b.Text);
        holds = OldHolds(operation, static_cast<float>(order), 0.0f);
    } else {
        holds = OldHolds(operation, a.Value, b.Value);
    }
    block.Fire(holds ? 0 : 1);
    return BlockAccess::Done;
}

// The counter's reads as they were; the rest as the loop test's oracle.
int OldCounter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const int32_t count = OldInput<int32_t>(block, 0, 10);
    const int32_t start = OldInput<int32_t>(block, 1, 1);
    int32_t step = OldInput<int32_t>(block, 2, 1);
    if (step == 0)
        step = 1;
    const auto wrapped = [](int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); };
    OXParameterOut* output = behavior.GetOutputParameter(0);
    auto* value = output ? static_cast<int32_t*>(output->GetWriteDataPtr()) : nullptr;
    if (!value)
        return BlockAccess::Done;
    if (block.Take(0))
        *value = wrapped(int64_t{ start } - step);
    else
        block.Consume(1);
    *value = wrapped(int64_t{ *value } + step);
    if (output->GetDestinationCount() > 0)
        output->DataChanged();
    const int64_t distance = wrapped(int64_t{ *value } - start);
    block.Fire(distance / step < count ? 1 : 0);
    return BlockAccess::Done;
}

// "Nop" as it was: each pin in turn.
int OldNop(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    for (int input = 0; input < block.InputCount(); ++input)
        block.Consume(input);
    for (int output = 0; output < block.OutputCount(); ++output)
        block.Fire(output);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------

// Where an input reads from.
enum class Feeder { None, Local, Output, PushingOutput, OperationResult, SharedInput, OtherSize, Count };

class HeldInputRoutesTest : public LogicsTest
{
protected:
    static void Fill(OXParameter* parameter, const std::vector<uint8_t>& bytes)
    {
        if (void* data = parameter->GetWriteDataPtr())
            std::memcpy(data, bytes.data(),
                        std::min<size_t>(bytes.size(), static_cast<size_t>(parameter->GetDataSize())));
    }

    // A source of the feeder's kind, given to the input: the parameter that
    // holds the value, filled with the bytes; null for none.
    OXParameter* FeedFrom(OXBehavior* block, int index, Feeder feeder, OXGUID otherType)
    {
        OXParameterIn* input = block->GetInputParameter(index);
        const int type = input->GetType();
        switch (feeder) {
        case Feeder::None:
            input->SetDirectSource(nullptr);
            return nullptr;
        case Feeder::Local: {
            OXParameterLocal* local = context->CreateOXParameterLocal("local", type, 0);
            EXPECT_EQ(input->SetDirectSource(local), OX_OK);
            return local;
        }
        case Feeder::Output:
        case Feeder::PushingOutput: {
            OXParameterOut* output = context->CreateOXParameterOut("output", type, 0);
            if (feeder == Feeder::PushingOutput)
                output->AddDestination(context->CreateOXParameterLocal("pushed", type, 0), 0);
            EXPECT_EQ(input->SetDirectSource(output), OX_OK);
            return output;
        }
        case Feeder::OperationResult: {
            const OXGUID guid = input->GetGUID();
            OXParameterOperation* operation =
                context->CreateOXParameterOperation("pass", OXGUID(0x7272, 0x7373), guid, guid, OXTYPE_NONE);
            OXParameterLocal* operand = context->CreateOXParameterLocal("operand", type, 0);
            EXPECT_EQ(operation->GetFirstOperand()->SetDirectSource(operand), OX_OK);
            EXPECT_EQ(input->SetDirectSource(operation->GetResult()), OX_OK);
            return operand;
        }
        case Feeder::SharedInput: {
            OXParameterIn* shared = context->CreateOXParameterIn("shared", type, 0);
            OXParameterLocal* local = context->CreateOXParameterLocal("local", type, 0);
            EXPECT_EQ(shared->SetDirectSource(local), OX_OK);
            EXPECT_EQ(input->ShareSourceWith(shared), OX_OK);
            return local;
        }
        default: {
            OXParameterLocal* local = context->CreateOXParameterLocal("local", type, 0);
            EXPECT_EQ(input->SetDirectSource(local), OX_OK);
            local->SetGUID(otherType);
            return local;
        }
        }
    }

    static std::vector<uint8_t> Bytes(OXParameter* parameter)
    {
        const auto* data = parameter ? static_cast<const uint8_t*>(parameter->GetReadDataPtr(0)) : nullptr;
        return data ? std::vector<uint8_t>(data, data + parameter->GetDataSize()) : std::vector<uint8_t>();
    }

    // Everything a run leaves: pins, then the bytes of each output and of
    // each output's destinations; the fired outputs are cleared for the next.
    static std::vector<std::vector<uint8_t>> Ran(OXBehavior* block)
    {
        std::vector<uint8_t> pins;
        for (int index = 0; index < block->GetInputCount(); ++index)
            pins.push_back(block->IsInputActive(index) ? 1 : 0);
        for (int index = 0; index < block->GetOutputCount(); ++index) {
            pins.push_back(block->IsOutputActive(index) ? 1 : 0);
            block->ActivateOutput(index, 0);
        }
        std::vector<std::vector<uint8_t>> state{ pins };
        for (int index = 0; index < block->GetOutputParameterCount(); ++index) {
            OXParameterOut* output = block->GetOutputParameter(index);
            state.push_back(Bytes(output));
            for (int destination = 0; destination < output->GetDestinationCount(); ++destination)
                state.push_back(Bytes(output->GetDestination(destination)));
        }
        return state;
    }

    // Runs of the block and of its twin on the old function, from random
    // sources, new ones in a third of the rounds and new values in the
    // others: value bytes are floats of a small range, words, or any bytes.
    // prepare(random, twin) may set up more of either twin the same way.
    template <class Prepare>
    void Compare(OXBehavior* block, OXBehaviorFunction oracleFunction, uint32_t seed, int rounds, Prepare&& prepare)
    {
        ASSERT_NE(block, nullptr);
        OXBehavior* oracle = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        ASSERT_EQ(oracle->InitFromGuid(block->GetPrototypeGuid()), OX_OK);
        ASSERT_EQ(script->AddSubBehavior(oracle), OX_OK);
        OXBehavior* twins[2] = { block, oracle };
        const OXGUID otherTypes[] = { OXTYPE_INT,    OXTYPE_VECTOR, OXTYPE_MATRIX,
                                      OXTYPE_STRING, OXTYPE_BOOL,   OXTYPE_2DVECTOR };
        std::vector<OXParameter*> holders[2];
        std::mt19937 random(seed);
        for (int round = 0; round < rounds; ++round) {
            const uint32_t setup = random();
            for (int side = 0; side < 2; ++side) {
                OXBehavior* twin = twins[side];
                std::mt19937 same(setup);
                prepare(same, twin);
                if (twin == oracle)
                    twin->SetFunction(oracleFunction);
                const bool relink = round == 0 || same() % 3 == 0;
                holders[side].resize(static_cast<size_t>(twin->GetInputParameterCount()));
                for (int index = 0; index < twin->GetInputParameterCount(); ++index) {
                    std::vector<uint8_t> bytes(64);
                    const uint32_t kind = same() % 3;
                    for (size_t at = 0; at < bytes.size(); at += 4) {
                        uint32_t word = same();
                        if (kind == 0) {
                            const float value = static_cast<float>(static_cast<int>(word % 4001) - 2000) / 16.0f;
                            std::memcpy(&word, &value, sizeof(word));
                        } else if (kind == 1) {
                            word %= 9;
                        }
                        std::memcpy(&bytes[at], &word, sizeof(word));
                    }
                    const auto feeder = static_cast<Feeder>(same() % static_cast<uint32_t>(Feeder::Count));
                    const OXGUID otherType = otherTypes[same() % std::size(otherTypes)];
                    OXParameter*& holder = holders[side][static_cast<size_t>(index)];
                    if (relink)
                        holder = FeedFrom(twin, index, feeder, otherType);
                    if (holder)
                        Fill(holder, bytes);
                }
                for (int index = 0; index < twin->GetInputCount(); ++index)
                    twin->ActivateInput(index, same() % 4 != 0 ? 1 : 0);
                twin->ExecuteFunction();
            }
            EXPECT_EQ(Ran(block), Ran(oracle)) << "round " << round;
        }
    }

    // "C" alone, with a destination, or of another size.
    static void ShapeResult(std::mt19937& random, OXBehavior* block, OXContext* context)
    {
        OXParameterOut* result = block->GetOutputParameter(0);
        if (result->GetDestinationCount() == 0 && random() % 3 == 0)
            result->AddDestination(context->CreateOXParameterLocal("pushed", result->GetType(), 0), 0);
        if (random() % 8 == 0)
            result->SetGUID(random() % 2 ? OXTYPE_VECTOR : OXTYPE_INT);
    }
};

TEST_F(HeldInputRoutesTest, InterpolationsReadAndWriteAsThroughTheirSourcesPointers)
{
    const auto shape = [this](std::mt19937& random, OXBehavior* block) { ShapeResult(random, block, context); };
    Compare(Block(InterpolatorFloatGuid), OldInterpolation<float>, 1, 600, shape);
    Compare(Block(InterpolatorIntGuid), OldInterpolation<int32_t>, 2, 400, shape);
    Compare(Block(InterpolatorVectorGuid), OldInterpolation<NuVector>, 3, 400, shape);
    Compare(Block(InterpolatorColorGuid), OldInterpolation<NuColor>, 4, 400, shape);
    for (const OXGUID type : { OXTYPE_2DVECTOR, OXTYPE_RECT }) {
        OXBehavior* generic = Block(InterpolatorGuid);
        generic->GetOutputParameter(0)->SetGUID(type);
        generic->CallCallbackFunction(OXCB_EDITED);
        const auto retyped = [&, type](std::mt19937& random, OXBehavior* block) {
            if (block->GetOutputParameter(0)->GetGUID() != type) {
                block->GetOutputParameter(0)->SetGUID(type);
                block->CallCallbackFunction(OXCB_EDITED);
            }
            ShapeResult(random, block, context);
        };
        Compare(generic, type == OXTYPE_RECT ? OldInterpolation<NuRect> : OldInterpolation<Nu2DVector>, 5, 300,
                retyped);
    }
}

TEST_F(HeldInputRoutesTest, ThresholdClampsAsThroughItsSourcesPointers)
{
    Compare(Block(ThresholdGuid), OldThreshold, 6, 1500,
            [this](std::mt19937& random, OXBehavior* block) { ShapeResult(random, block, context); });
}

TEST_F(HeldInputRoutesTest, TestComparesAsThroughItsSourcesPointers)
{
    // Operands of every type the test reads; operators within and beyond
    // the enumeration.
    const OXGUID operandTypes[] = { OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_PERCENTAGE,
                                    OXTYPE_INT,   OXTYPE_BOOL,  OXTYPE_STRING };
    Compare(Block(TestGuid), OldTest, 7, 2000, [&](std::mt19937& random, OXBehavior* block) {
        for (int index = 1; index <= 2; ++index)
            block->GetInputParameter(index)->SetGUID(operandTypes[random() % std::size(operandTypes)]);
    });
}

TEST_F(HeldInputRoutesTest, CounterCountsAsThroughItsSourcesPointers)
{
    Compare(Block(CounterGuid), OldCounter, 8, 1500,
            [this](std::mt19937& random, OXBehavior* block) { ShapeResult(random, block, context); });
}

// Pin lists of 0 to 40 pins, grown and cut between rounds, so that some
// slots lie beyond those whose activity the behaviour keeps, and at times a
// first pin whose activity another behaviour keeps.
TEST_F(HeldInputRoutesTest, NopPassesItsActivationOnAsPinByPin)
{
    const auto resize = [this](std::mt19937& random, OXBehavior* block) {
        if (random() % 8 == 0) {
            OXBehavior* keeper = Block(NopGuid);
            if (block->GetInputCount() > 0 && random() % 2)
                block->ReplaceInput(0, keeper->GetInput(0));
            else if (block->GetOutputCount() > 0)
                block->ReplaceOutput(0, keeper->GetOutput(0));
        }
        if (random() % 4 != 0)
            return;
        const int inputs = static_cast<int>(random() % 41);
        const int outputs = random() % 2 ? inputs : static_cast<int>(random() % 41);
        while (block->GetInputCount() < inputs)
            block->AddInput("In");
        while (block->GetInputCount() > inputs)
            ASSERT_EQ(block->DeleteInput(block->GetInputCount() - 1), OX_OK);
        while (block->GetOutputCount() < outputs)
            block->AddOutput("Out");
        while (block->GetOutputCount() > outputs)
            ASSERT_EQ(block->DeleteOutput(block->GetOutputCount() - 1), OX_OK);
    };
    Compare(Block(NopGuid), OldNop, 9, 600, resize);
}

// The peek of kept sources against a walk of each input, on lists edited
// between rounds: sources set, shared, cleared and destroyed, inputs added,
// replaced, removed and destroyed. A peek that answers must answer the walk;
// the lists are read between rounds so that most peeks find their sources.
TEST_F(HeldInputRoutesTest, PeekedSourcesAreTheInputsFinalSources)
{
    std::mt19937 random(10);
    std::vector<OXParameter*> pool;
    const int type = Type(OXTYPE_FLOAT);
    for (int index = 0; index < 6; ++index) {
        pool.push_back(context->CreateOXParameterLocal("local", type, 0));
        pool.push_back(context->CreateOXParameterOut("output", type, 0));
    }
    std::vector<OXParameterIn*> shared;
    for (int index = 0; index < 3; ++index)
        shared.push_back(context->CreateOXParameterIn("shared", type, 0));
    OXBehavior* blocks[] = { Block(InterpolatorFloatGuid), Block(ThresholdGuid), Block(TestGuid) };
    int answered = 0;
    for (int round = 0; round < 3000; ++round) {
        OXBehavior* block = blocks[random() % std::size(blocks)];
        const auto anySource = [&]() -> OXParameter* {
            return random() % 6 == 0 ? nullptr : pool[random() % pool.size()];
        };
        switch (random() % 9) {
        case 0:
        case 1:
        case 2:
            if (OXParameterIn* input = block->GetInputParameter(static_cast<int>(random() % 5)))
                input->SetDirectSource(anySource());
            break;
        case 3:
            if (OXParameterIn* input = block->GetInputParameter(static_cast<int>(random() % 5)))
                input->ShareSourceWith(shared[random() % shared.size()]);
            break;
        case 4:
            shared[random() % shared.size()]->SetDirectSource(anySource());
            break;
        case 5: {
            // A source destroyed, and another made in its place.
            const size_t at = random() % pool.size();
            context->DestroyObject(pool[at]);
            pool[at] = random() % 2 ? static_cast<OXParameter*>(context->CreateOXParameterLocal("local", type, 0))
                                    : context->CreateOXParameterOut("output", type, 0);
            break;
        }
        case 6:
            if (block->GetInputParameterCount() < 6)
                block->CreateInputParameter("more", type)->SetDirectSource(anySource());
            break;
        case 7:
            if (OXParameterIn* removed = block->RemoveInputParameter(static_cast<int>(random() % 2)))
                context->DestroyObject(removed);
            break;
        default:
            if (block->GetInputParameterCount() > 0) {
                OXParameterIn* input = context->CreateOXParameterIn("other", type, 0);
                input->SetDirectSource(anySource());
                context->DestroyObject(block->ReplaceInputParameter(0, input));
            }
            break;
        }
        for (OXBehavior* each : blocks) {
            for (int count = 0; count <= OXInputSourceCache::Slots; ++count) {
                OXParameter* sources[OXInputSourceCache::Slots] = {};
                if (!each->PeekInputSources(count, sources))
                    continue;
                answered += count > 0 ? 1 : 0;
                ASSERT_LE(count, each->GetInputParameterCount()) << "round " << round;
                for (int index = 0; index < count; ++index)
                    ASSERT_EQ(sources[index], each->GetInputParameter(index)->ResolveSourceByWalk())
                        << "round " << round << ", input " << index;
            }
            const int reads = static_cast<int>(random() % 5);
            for (int index = 0; index < reads; ++index)
                each->GetInputSource(index);
        }
    }
    EXPECT_GT(answered, 2000);
}

// Every read of a source, slots past the list's end and before it included,
// against a walk of the slot's input (null for none), and every peek the
// same way, on lists edited between reads as above and also cut and grown
// by inputs taken out whole and put back later: a slot that kept an input
// may then list none, or another, at the generation it was kept at.
TEST_F(HeldInputRoutesTest, ReadSourcesAreTheListedInputsFinalSources)
{
    std::mt19937 random(11);
    std::vector<OXParameter*> pool;
    const int type = Type(OXTYPE_FLOAT);
    for (int index = 0; index < 6; ++index) {
        pool.push_back(context->CreateOXParameterLocal("local", type, 0));
        pool.push_back(context->CreateOXParameterOut("output", type, 0));
    }
    OXParameterIn* shared = context->CreateOXParameterIn("shared", type, 0);
    OXBehavior* blocks[] = { Block(InterpolatorFloatGuid), Block(ThresholdGuid), Block(TestGuid) };
    // Inputs taken out of a block's list, each with the block it goes back to.
    std::vector<std::pair<OXBehavior*, OXParameterIn*>> aside;
    const auto walked = [](OXBehavior* block, int index) -> OXParameter* {
        OXParameterIn* input = block->GetInputParameter(index);
        return input ? input->ResolveSourceByWalk() : nullptr;
    };
    int emptyReads = 0;
    int peeks = 0;
    for (int round = 0; round < 4000; ++round) {
        OXBehavior* block = blocks[random() % std::size(blocks)];
        const auto anySource = [&]() -> OXParameter* {
            return random() % 5 == 0 ? nullptr : pool[random() % pool.size()];
        };
        switch (random() % 8) {
        case 0:
        case 1:
            if (OXParameterIn* input = block->GetInputParameter(static_cast<int>(random() % 6)))
                input->SetDirectSource(anySource());
            break;
        case 2:
            if (OXParameterIn* input = block->GetInputParameter(static_cast<int>(random() % 6)))
                input->ShareSourceWith(shared);
            else
                shared->SetDirectSource(anySource());
            break;
        case 3: {
            const size_t at = random() % pool.size();
            context->DestroyObject(pool[at]);
            pool[at] = context->CreateOXParameterLocal("local", type, 0);
            break;
        }
        case 4:
        case 5:
            if (block->GetInputParameterCount() > 0) {
                const int at = static_cast<int>(random() % block->GetInputParameterCount());
                aside.emplace_back(block, block->RemoveInputParameter(at));
            }
            break;
        default:
            if (!aside.empty()) {
                const size_t at = random() % aside.size();
                aside[at].first->AddInputParameter(aside[at].second);
                aside.erase(aside.begin() + static_cast<std::ptrdiff_t>(at));
            } else if (block->GetInputParameterCount() < 6) {
                block->CreateInputParameter("more", type)->SetDirectSource(anySource());
            }
            break;
        }
        for (OXBehavior* each : blocks) {
            // Random order, so that slots are kept at different generations.
            const int reads = static_cast<int>(random() % 9);
            for (int read = 0; read < reads; ++read) {
                const int index = static_cast<int>(random() % 9) - 1;
                emptyReads += each->GetInputParameter(index) ? 0 : 1;
                ASSERT_EQ(each->GetInputSource(index), walked(each, index)) << "round " << round << ", input " << index;
            }
            for (int count = 0; count <= OXInputSourceCache::Slots; ++count) {
                OXParameter* sources[OXInputSourceCache::Slots] = {};
                if (!each->PeekInputSources(count, sources))
                    continue;
                peeks += count > 0 ? 1 : 0;
                for (int index = 0; index < count; ++index)
                    ASSERT_EQ(sources[index], walked(each, index)) << "round " << round << ", peek of input " << index;
            }
        }
    }
    for (const auto& [owner, input] : aside)
        context->DestroyObject(input);
    EXPECT_GT(emptyReads, 2000);
    EXPECT_GT(peeks, 2000);
}

} // namespace
