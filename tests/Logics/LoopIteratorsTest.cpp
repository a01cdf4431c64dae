// The loops that step once per "Loop In": counters, the condition loop,
// and the walks of a collection and of an entity hierarchy (on the render
// engine's entities).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "OX3dEntity.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "XObjectArray.h"

namespace {

using namespace logicstest;

// Steps the looping blocks by hand and compares the pins they fire and the values they write with
// tables, with arithmetic done in the test, or with a second block running another function. Loop
// feeds "In" once and "Loop In" afterwards, reading the outputs after each "Loop Out"; Values and
// Walk are that loop with readers of their own. The counter's place between two steps is the
// number in its own output, which some tests overwrite to move it. The hierarchy tests need more
// around the block: entities with parents, and a script graph attached to the entity to walk.
class LoopIteratorsTest : public LogicsTest
{
protected:
    // Runs the loop from "In" until it fires "Out" (or for at most limit
    // steps); what it read from the output after each "Loop Out".
    template <class Read>
    auto Loop(OXBehavior* block, Read read, int limit = 64)
    {
        // The element type follows the reader: an int for Values, a string for Walk, a pair of
        // object and index for the collection.
        std::vector<decltype(read())> steps;
        Names inputs = { "In" };
        for (int step = 0; step < limit; ++step) {
            // Only a lone "Loop Out" continues, and only a lone "Out" ends the loop without a
            // failure. A block that never ends stops at the limit with no failure here, so the
            // caller's comparison has to notice the surplus values.
            const Names fired = Fired(block, inputs);
            if (fired != Names{ "Loop Out" }) {
                EXPECT_EQ(fired, (Names{ "Out" })) << "step " << step;
                break;
            }
            steps.push_back(read());
            inputs = { "Loop In" };
        }
        return steps;
    }

    std::vector<int> Values(OXBehavior* block)
    {
        return Loop(block, [&] { return Output<int>(block, 0); });
    }
};

TEST_F(LoopIteratorsTest, CounterCountsFromTheStartByTheStep)
{
    struct Case
    {
        // Last is what the output holds after "Out", since the closing step still writes. For 3
        // from 1 by 2 the loop visits 1, 3, 5, then writes 7; (7 - 1) / 2 = 3 is not below 3, so
        // it ends. A step of 0 counts as 1, and a count of 0 writes the start and ends at once.
        int Count, Start, Step;
        std::vector<int> Values;
        int Last;
    } cases[] = {
        { 10, 1, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 11 },
        { 10, 10, -1, { 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 }, 0 },
        { 3, 1, 2, { 1, 3, 5 }, 7 },
        { 3, 4, 0, { 4, 5, 6 }, 7 },
        { 0, 1, 1, {}, 1 },
    };
    for (const Case& test : cases) {
        OXBehavior* block = Block(CounterGuid);
        Feed(block, 0, test.Count);
        Feed(block, 1, test.Start);
        Feed(block, 2, test.Step);
        EXPECT_EQ(Values(block), test.Values) << test.Count << " from " << test.Start << " by " << test.Step;
        EXPECT_EQ(Output<int>(block, 0), test.Last);
    }
    // Unconnected, the built-in defaults: ten loops from 1.
    EXPECT_EQ(Values(Block(CounterGuid)).size(), 10u);
}

TEST_F(LoopIteratorsTest, OlderCounterStopsAtStartPlusCountMinusOne)
{
    // Here the count bounds the value, not the number of loops: 3 from 1 by 2 has its last value
    // at 1 + 3 - 1 = 3, so it visits 1 and 3 where the current counter also visits 5.
    struct Case
    {
        int Count, Start, Step;
        std::vector<int> Values;
    } cases[] = {
        { 3, 1, 2, { 1, 3 } },
        { 10, 10, -1, { 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 } },
        { 2, 5, 1, { 5, 6 } },
    };
    for (const Case& test : cases) {
        OXBehavior* block = Block(CounterGuid);
        // The version has to be in place before the load callback runs, as the callback is what
        // reacts to it.
        block->SetVersion(0x00010000);
        block->CallCallbackFunction(OXCB_LOAD);
        Feed(block, 0, test.Count);
        Feed(block, 1, test.Start);
        Feed(block, 2, test.Step);
        // Each row must loop at least once, because back() below needs a value to read.
        const std::vector<int> values = Values(block);
        EXPECT_EQ(values, test.Values) << test.Count << " from " << test.Start << " by " << test.Step;
        // The value is written only while looping.
        EXPECT_EQ(Output<int>(block, 0), values.back());
    }
}

TEST_F(LoopIteratorsTest, CounterArithmeticWrapsWithoutOverflowing)
{
    // From INT_MAX the next value wraps to INT_MIN, yet the distance, wrapped the same way, is 1
    // and below the count of 2, so the loop goes on. The third step is at distance 2 and ends it.
    OXBehavior* block = Block(CounterGuid);
    Feed(block, 0, 2);
    Feed(block, 1, 0x7FFFFFFF);
    Feed(block, 2, 1);
    EXPECT_EQ(Values(block), (std::vector<int>{ 0x7FFFFFFF, static_cast<int>(0x80000000u) }));

    // A value moved to INT_MIN + 1 between two steps: a step of -1 from a
    // start of 0 then counts INT_MIN / -1 steps, which on 32 bits traps.
    OXBehavior* far = Block(CounterGuid);
    Feed(far, 0, 5);
    Feed(far, 1, 0);
    Feed(far, 2, -1);
    EXPECT_EQ(Fired(far, { "In" }), (Names{ "Loop Out" }));
    // The step takes this to INT_MIN, at distance INT_MIN from the start. Divided by -1 on 64 bits
    // that is 2147483648, not below 5, so "Out" is due.
    const int nearLowest = INT_MIN + 1;
    far->SetOutputParameterValue(0, &nearLowest);
    EXPECT_EQ(Fired(far, { "Loop In" }), (Names{ "Out" }));
    EXPECT_EQ(Output<int>(far, 0), INT_MIN);
}

// Steps of 1 skip the division; every step, against the division itself,
// with the value moved anywhere between two steps.
TEST_F(LoopIteratorsTest, CounterDecidesAsItsDivisionOnAnyValue)
{
    // A fixed seed repeats the same draws on each run, so a failing round can be reached again.
    std::mt19937 random(72);
    // About a third of the draws come from these limits, which plain random numbers would hardly
    // ever hit.
    const int32_t edges[] = { 0, 1, -1, 2, INT_MAX, INT_MIN, INT_MIN + 1, INT_MAX - 1 };
    const auto any = [&] {
        return random() % 3 == 0 ? edges[random() % std::size(edges)] : static_cast<int32_t>(random());
    };
    // One block serves all the rounds, so its output still holds the previous round's value when
    // "In" starts the next.
    OXBehavior* block = Block(CounterGuid);
    for (int round = 0; round < 2000; ++round) {
        // Half the counts lie in -5 to 14, where zero and negative counts turn up often; the
        // others may be anything.
        const int32_t count = random() % 2 == 0 ? static_cast<int32_t>(random() % 20) - 5 : any();
        const int32_t start = any();
        const int32_t step = random() % 2 == 0 ? 1 : any();
        Feed(block, 0, count);
        Feed(block, 1, start);
        Feed(block, 2, step);
        const bool fromIn = random() % 2 == 0;
        int32_t value = fromIn ? start : any();
        if (!fromIn)
            block->SetOutputParameterValue(0, &value);
        // The block takes a step of 0 as 1, so the expected value must do so too, or the division
        // below would be by zero.
        const int32_t by = step == 0 ? 1 : step;
        // The former route: the distance divided on 64 bits whatever the step.
        value = static_cast<int32_t>(static_cast<uint32_t>(fromIn ? start : value + int64_t{ by }));
        // The subtraction is done on 64 bits and then cut to 32, so a distance that does not fit
        // wraps as the block's does. From a start of INT_MAX, a value of INT_MIN is at distance 1.
        const int64_t distance = static_cast<int32_t>(static_cast<uint32_t>(int64_t{ value } - start));
        const Names expected{ distance / by < count ? "Loop Out" : "Out" };
        EXPECT_EQ(Fired(block, { fromIn ? "In" : "Loop In" }), expected)
            << count << " from " << start << " by " << step << " at " << value;
        // The output must hold the new value on the closing step as well, not only while looping.
        EXPECT_EQ(Output<int>(block, 0), value);
    }
}

// The counter as it was: "Value" edited in place through its write pointer
// and pushed on when its list holds destinations.
int CounterThroughItsPointer(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    // Reads an input as raw bytes over the fallback, which stays when there is no source or no
    // data. A source shorter than four bytes replaces only the first ones, and a longer one is cut
    // to four.
    const auto input = [&](int index, int32_t fallback) {
        OXParameter* source = behavior.GetInputSource(index);
        const void* data = source ? source->GetReadDataPtr(1) : nullptr;
        if (data && source->GetDataSize() > 0)
            std::memcpy(&fallback, data, std::min<size_t>(sizeof(fallback), static_cast<size_t>(source->GetDataSize())));
        return fallback;
    };
    const int32_t count = input(0, 10);
    const int32_t start = input(1, 1);
    int32_t step = input(2, 1);
    // Guards the division at the end as well as making the loop advance.
    if (step == 0)
        step = 1;
    const auto wrapped = [](int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); };
    OXParameterOut* output = behavior.GetOutputParameter(0);
    auto* value = output ? static_cast<int32_t*>(output->GetWriteDataPtr()) : nullptr;
    // With no memory to write to, the function returns before it touches a pin: the inputs stay
    // active and nothing fires.
    if (!value)
        return OXBR_OK;
    // "In" wins when both inputs are active and leaves "Loop In" as it was. With neither active
    // the other branch runs, so the value still moves by one step. Starting one step early lets
    // both branches share the addition: for 1 by 2 the value is -1, then 1.
    if (behavior.IsInputActive(0)) {
        behavior.ActivateInput(0, 0);
        *value = wrapped(int64_t{ start } - step);
    } else {
        behavior.ActivateInput(1, 0);
    }
    *value = wrapped(int64_t{ *value } + step);
    // Writing through the pointer tells nobody, so destinations get the new value only through
    // this call.
    if (output->GetDestinationCount() > 0)
        output->DataChanged();
    const int64_t distance = wrapped(int64_t{ *value } - start);
    // Output 1 is the pin that loops and output 0 the one that ends. Both operands are widened
    // before the division, so INT_MIN / -1 has a result.
    behavior.ActivateOutput(distance / step < count ? 1 : 0, 1);
    return OXBR_OK;
}

// Whatever "Value" was retyped to, with or without destinations (a local,
// and an output that pushes on in turn), from "In", "Loop In", both or
// neither: the same bytes everywhere, the same pins fired and consumed.
TEST_F(LoopIteratorsTest, CounterWritesWhatItsPointerRouteWrote)
{
    const OXGUID types[] = { OXTYPE_INT, OXTYPE_FLOAT, OXTYPE_BOOL, OXTYPE_TIME, OXTYPE_VECTOR, OXTYPE_STRING,
                             OXTYPE_MATRIX, OXTYPE_BUFFER };
    std::mt19937 random(7272);
    const int32_t edges[] = { 0, 1, -1, INT_MAX, INT_MIN };
    // Small values of -20 to 20 keep distance and count close to each other, so both pins are
    // fired often; the limits are mixed in for one draw in three.
    const auto any = [&] {
        return random() % 3 == 0 ? edges[random() % std::size(edges)] : static_cast<int32_t>(random() % 41) - 20;
    };
    OXParameterManager& manager = *context->GetParameterManager();
    for (const OXGUID& type : types) {
        for (int destinations = 0; destinations <= 2; ++destinations) {
            OXBehavior* counter = Block(CounterGuid);
            OXBehavior* oracle = Block(CounterGuid);
            // Both blocks are built alike and differ only in the function they run, so a
            // difference in bytes or pins comes from the function.
            oracle->SetFunction(CounterThroughItsPointer);
            std::vector<OXParameter*> pushed[2];
            OXBehavior* pair[2] = { counter, oracle };
            for (int side = 0; side < 2; ++side) {
                // Retyping comes before the destinations are attached, which are created in that
                // same type.
                OXParameterOut* value = pair[side]->GetOutputParameter(0);
                if (type != OXTYPE_INT)
                    value->SetGUID(type);
                if (destinations >= 1) {
                    OXParameterLocal* local = context->CreateOXParameterLocal("pushed", manager.ParameterGuidToType(type), 0);
                    ASSERT_EQ(value->AddDestination(local, 0), OX_OK);
                    pushed[side].push_back(local);
                }
                if (destinations >= 2) {
                    // The relay has a destination of its own, so the last local shows whether a
                    // change travels two links and not just one. With two destinations, three
                    // parameters are compared on each side.
                    OXParameterOut* relay = context->CreateOXParameterOut("relay", manager.ParameterGuidToType(type), 0);
                    OXParameterLocal* last = context->CreateOXParameterLocal("last", manager.ParameterGuidToType(type), 0);
                    ASSERT_EQ(value->AddDestination(relay, 0), OX_OK);
                    ASSERT_EQ(relay->AddDestination(last, 0), OX_OK);
                    pushed[side].push_back(relay);
                    pushed[side].push_back(last);
                }
            }
            for (int round = 0; round < 300; ++round) {
                // Everything random is drawn before the two sides run, so both get the same
                // numbers; a draw inside the inner loop would give them different ones.
                const int32_t count = any();
                const int32_t start = any();
                const int32_t step = any();
                // Two bits for the two inputs: 0 is neither, 1 is "In", 2 is "Loop In" and 3 is
                // both.
                const uint32_t pins = random() % 4;
                const bool moved = random() % 4 == 0;
                const int32_t anywhere = any();
                std::vector<uint8_t> outputs[2];
                std::vector<std::vector<uint8_t>> destinationValues[2];
                uint32_t states[2] = {};
                for (int side = 0; side < 2; ++side) {
                    OXBehavior* block = pair[side];
                    Feed(block, 0, count);
                    Feed(block, 1, start);
                    Feed(block, 2, step);
                    OXParameterOut* value = block->GetOutputParameter(0);
                    // A type smaller than four bytes is left alone, as the copy would run past its
                    // end.
                    if (moved && value->GetDataSize() >= static_cast<int>(sizeof(anywhere)))
                        std::memcpy(value->GetWriteDataPtr(), &anywhere, sizeof(anywhere));
                    // Both inputs are set outright, to 0 as well as to 1, because an unconsumed
                    // one stays active from the round before.
                    block->ActivateInput(0, (pins & 1) ? 1 : 0);
                    block->ActivateInput(1, (pins & 2) ? 1 : 0);
                    block->ExecuteFunction();
                    for (int pin = 0; pin < 2; ++pin) {
                        // Bits 0 and 1 record the inputs still active after the run, bits 2 and 3
                        // the outputs fired. A counter that consumes "In" and fires output 1 gives
                        // 8.
                        states[side] |= (block->IsInputActive(pin) ? 1u : 0u) << pin;
                        states[side] |= (block->IsOutputActive(pin) ? 4u : 0u) << pin;
                        // Outputs are cleared by hand, since the function is called directly and
                        // the next round would otherwise see this one's pins.
                        block->ActivateOutput(pin, 0);
                    }
                    // Compares memory rather than numbers, so it works for each of the types; a
                    // parameter without data gives an empty list.
                    const auto bytes = [](OXParameter* parameter) {
                        const auto* data = static_cast<const uint8_t*>(parameter->GetReadDataPtr(0));
                        return data ? std::vector<uint8_t>(data, data + parameter->GetDataSize()) : std::vector<uint8_t>();
                    };
                    outputs[side] = bytes(value);
                    for (OXParameter* destination : pushed[side])
                        destinationValues[side].push_back(bytes(destination));
                }
                const std::string what = std::string(manager.ParameterTypeToName(manager.ParameterGuidToType(type))) +
                                         ", " + std::to_string(destinations) + " destinations, round " +
                                         std::to_string(round);
                EXPECT_EQ(outputs[0], outputs[1]) << what;
                EXPECT_EQ(destinationValues[0], destinationValues[1]) << what;
                EXPECT_EQ(states[0], states[1]) << what;
            }
        }
    }
}

TEST_F(LoopIteratorsTest, WhileLoopsWhileItsConditionHolds)
{
    OXBehavior* block = Block(WhileGuid);
    // With nothing fed to it, the condition counts as true.
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "Loop Out" }));
    EXPECT_EQ(Fired(block, { "Loop In" }), (Names{ "Loop Out" }));
    // The condition is read anew at each step: the loop under way ends on the next "Loop In", and
    // a new "In" does not enter it at all.
    Feed(block, 0, 0);
    EXPECT_EQ(Fired(block, { "Loop In" }), (Names{ "Out" }));
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "Out" }));
    EXPECT_FALSE(block->IsInputActive(1));
}

TEST_F(LoopIteratorsTest, CollectionIteratorVisitsEveryObjectInOrder)
{
    OXBehavior* block = Block(CollectionIteratorGuid);
    OXParameterLocal* source = Source(block, 0);
    // The parameter's data is a pointer to the array, so one dereference reaches the array itself,
    // and filling it needs no further write to the parameter.
    auto* collection = *static_cast<XObjectArray**>(source->GetWriteDataPtr());
    std::vector<OXObject*> objects;
    for (const char* name : { "first", "second", "third" }) {
        objects.push_back(context->CreateObject(OXCID_BEOBJECT, name));
        collection->PushBack(objects.back()->GetID());
    }
    const auto visited = Loop(block, [&] { return std::make_pair(block->GetOutputParameterObject(0), Output<int>(block, 1)); });
    ASSERT_EQ(visited.size(), 3u);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(visited[index].first, objects[index]) << index;
        EXPECT_EQ(visited[index].second, index);
    }
    // An empty collection goes straight to "Out" without one "Loop Out".
    collection->Clear();
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "Out" }));
}

TEST_F(LoopIteratorsTest, CollectionIteratorWithoutCollectionIsAParameterError)
{
    OXBehavior* block = Block(CollectionIteratorGuid);
    // Step is used instead of Fired because the result matters too: the block reports the error
    // and still fires "Out", so the flow behind it goes on.
    const BlockRun run = Step(block, { "In" });
    EXPECT_EQ(run.Fired, (Names{ "Out" }));
    EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
}

TEST_F(LoopIteratorsTest, OlderCollectionIteratorKeepsItsIndexInLocalZero)
{
    OXBehavior* block = Block(CollectionIteratorGuid);
    // Builds the older shape by hand: without the second output, the index has only the integer
    // local to live in. The removed parameter is destroyed here, as the block no longer holds it.
    context->DestroyObject(block->RemoveOutputParameter(1));
    block->CreateLocalParameter(nullptr, OXTYPE_INT);
    OXParameterLocal* source = Source(block, 0);
    auto* collection = *static_cast<XObjectArray**>(source->GetWriteDataPtr());
    collection->PushBack(owner->GetID());
    collection->PushBack(script->GetID());
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "Loop Out" }));
    EXPECT_EQ(Fired(block, { "Loop In" }), (Names{ "Loop Out" }));
    // The second object is at index 1, which the local must hold before the last step runs out of
    // objects.
    EXPECT_EQ(block->GetOutputParameterObject(0), script);
    EXPECT_EQ(Local<int>(block, 0), 1);
    EXPECT_EQ(Fired(block, { "Loop In" }), (Names{ "Out" }));
}

// The hierarchy walk, on the render engine's entities.
class HierarchyParserTest : public LoopIteratorsTest
{
protected:
    // Entities and characters are classes of the render engine, which the base fixture does not
    // ask for.
    bool WithRenderEngine() const override { return true; }

    OX3dEntity* Entity(const char* name, OX3dEntity* parent = nullptr, OX_CLASSID classId = OXCID_3DENTITY)
    {
        OX3dEntity* entity = OX3dEntity::Cast(context->CreateObject(classId, name));
        EXPECT_NE(entity, nullptr) << name;
        // Skips the parent when the entity could not be created, so the failure above is reported
        // instead of a crash.
        if (entity && parent) {
            EXPECT_EQ(entity->SetParent(parent), 1) << name;
        }
        return entity;
    }

    // The block in a script of the entity it walks.
    OXBehavior* Parser(OXBeObject* root)
    {
        // No input names the entity to walk: the block finds it through the script it sits in, so
        // the graph is attached to the root before the block is used.
        OXBehavior* graph = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Walk"));
        graph->UseGraph();
        graph->SetType(1);
        EXPECT_EQ(root->AddScript(graph), OX_OK);
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_EQ(block->InitFromGuid(HierarchyParserGuid), OX_OK);
        EXPECT_EQ(graph->AddSubBehavior(block), OX_OK);
        return block;
    }

    std::vector<std::string> Walk(OXBehavior* block)
    {
        // Writes each visit as name and depth, such as "A1:2", so one list checks order and depth
        // together. A missing object or name shows as "?".
        return Loop(block, [&] {
            OXObject* current = block->GetOutputParameterObject(0);
            return std::string(current && current->GetName() ? current->GetName() : "?") + ":" +
                   std::to_string(Output<int>(block, 1));
        });
    }
};

TEST_F(HierarchyParserTest, WalksDepthFirstWithinTheMaximumDepth)
{
    // The tree is R with children A and B, then A1 under A and A1a under A1.
    OX3dEntity* root = Entity("R");
    OX3dEntity* first = Entity("A", root);
    Entity("A1", first);
    Entity("A1a", first->GetChild(0));
    Entity("B", root);
    OXBehavior* block = Parser(root);
    struct Case
    {
        // 0 means no limit; any other value admits the depths below it, so 2 visits depths 0 and
        // 1. The same block runs each row, which also shows that "In" starts again from the root.
        int MaxDepth;
        std::vector<std::string> Visited;
    } cases[] = {
        { 0, { "R:0", "A:1", "A1:2", "A1a:3", "B:1" } },
        { 2, { "R:0", "A:1", "B:1" } },
        { 3, { "R:0", "A:1", "A1:2", "B:1" } },
        { 1, { "R:0" } },
    };
    for (const Case& test : cases) {
        Feed(block, 0, test.MaxDepth);
        EXPECT_EQ(Walk(block), test.Visited) << "max depth " << test.MaxDepth;
    }
}

TEST_F(HierarchyParserTest, StartsAtACharactersRootBodyPart)
{
    OXCharacter* character = OXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, "C"));
    ASSERT_NE(character, nullptr);
    OXBehavior* block = Parser(character);
    // A character without body parts has nothing to walk, so the loop ends on "In".
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "Out" }));

    OXBodyPart* pelvis = OXBodyPart::Cast(context->CreateObject(42, "Pelvis"));
    OXBodyPart* leg = OXBodyPart::Cast(context->CreateObject(42, "Leg"));
    ASSERT_NE(pelvis, nullptr);
    ASSERT_NE(leg, nullptr);
    ASSERT_EQ(character->AddBodyPart(pelvis), OX_OK);
    ASSERT_EQ(character->AddBodyPart(leg), OX_OK);
    ASSERT_EQ(character->SetRootBodyPart(pelvis), OX_OK);
    leg->SetParent(pelvis);
    // The character itself is not visited: depth 0 is its root body part.
    EXPECT_EQ(Walk(block), (std::vector<std::string>{ "Pelvis:0", "Leg:1" }));
}

TEST_F(HierarchyParserTest, ACurrentEntityDestroyedBetweenStepsEndsTheWalk)
{
    OX3dEntity* root = Entity("R");
    OX3dEntity* child = Entity("A", root);
    Entity("B", root);
    OXBehavior* block = Parser(root);
    EXPECT_EQ(Fired(block, { "In" }), (Names{ "Loop Out" }));
    EXPECT_EQ(Fired(block, { "Loop In" }), (Names{ "Loop Out" }));
    ASSERT_EQ(block->GetOutputParameterObject(0), child);
    // B is still unvisited, but the walk finds its way on from the current entity, and with that
    // gone it ends instead of going back to the root.
    context->DestroyObject(child);
    EXPECT_EQ(Fired(block, { "Loop In" }), (Names{ "Out" }));
}

} // namespace
