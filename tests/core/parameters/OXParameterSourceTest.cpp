// Inputs and behaviours keep the sources they resolved until the parameter
// topology changes. Random worlds of sources, free inputs, behaviours and an
// operation are edited step by step (sources set, shared, loaded, copied,
// retyped, destroyed, behaviour input lists changed, values written), and
// after every step each read through the kept resolutions must answer what
// the walk answers: the same source, the same data pointer, the same value
// and the same object.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "OXBehavior.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "ParameterFixture.h"

namespace parameters {
namespace {

constexpr OXGUID Add(0x7E570100, 0x1);

// Operands may have been given sources of any size.
uint32_t FirstWordOf(OXParameterIn* operand)
{
    uint32_t words[16] = {};
    if (operand)
        operand->GetValue(words);
    return words[0];
}

void SumInts(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // An operand that reads this result makes the sum grow with every read.
    const uint32_t sum = FirstWordOf(first) + FirstWordOf(second);
    result->OXParameter::SetValue(&sum);
}

// What the object of a parameter's value was before reads went without the
// virtual call.
OXObject* ObjectByVirtualRead(OXContext* context, OXParameter* parameter)
{
    const void* data = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (!data || parameter->GetDataSize() < 4)
        return nullptr;
    OX_ID id = 0;
    std::memcpy(&id, data, sizeof(id));
    return context->GetObjectA(id);
}

class ParameterSourceTest : public ParameterTest
{
protected:
    void SetUp() override
    {
        ParameterTest::SetUp();
        ASSERT_GE(m_Manager->RegisterOperationType(Add, "Add"), 0);
        ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestInt, TestInt, SumInts), OX_OK);
    }

    template <class T>
    T* Pick(const std::vector<T*>& items)
    {
        if (items.empty())
            return nullptr;
        return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(m_Random)];
    }
    int Below(int count) { return count <= 0 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(m_Random); }
    OXGUID AnyType()
    {
        const OXGUID types[] = { TestFloat, TestPercent, TestInt, TestText, TestWide, TestCreated };
        return types[Below(6)];
    }

    void MakeWorld()
    {
        m_Sources.clear();
        m_Inputs.clear();
        m_Behaviors.clear();
        m_Results.clear();
        for (int index = 0; index < 8; ++index)
            NewSource();
        for (int index = 0; index < 4; ++index)
            m_Inputs.push_back(In(AnyType()));
        for (int index = 0; index < 3; ++index) {
            auto* behavior = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
            ASSERT_NE(behavior, nullptr);
            m_Behaviors.push_back(behavior);
            for (int input = Below(4); input > 0; --input)
                m_Inputs.push_back(behavior->CreateInputParameter("in", TypeOf(AnyType())));
        }
        auto* operation = OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION));
        ASSERT_NE(operation, nullptr);
        operation->Reconstruct(nullptr, Add, TestInt, TestInt, TestInt);
        m_Results.push_back(operation->GetResult());
        m_Sources.push_back(operation->GetResult());
        m_Operands = { operation->GetFirstOperand(), operation->GetSecondOperand() };
        m_Inputs.insert(m_Inputs.end(), m_Operands.begin(), m_Operands.end());
    }

    void NewSource()
    {
        const OXGUID type = AnyType();
        switch (Below(3)) {
        case 0: m_Sources.push_back(Local(type)); break;
        case 1: m_Sources.push_back(Out(type)); break;
        default: m_Sources.push_back(Plain(type)); break;
        }
        WriteValue(m_Sources.back());
    }

    // A small number, or the id of a live object for object reads.
    void WriteValue(OXParameter* parameter)
    {
        int value = Below(50);
        if (Below(2) && !m_Sources.empty())
            value = static_cast<int>(Pick(m_Sources)->GetID());
        if (parameter->GetGUID() == TestText) {
            const char text[] = { static_cast<char>('a' + Below(26)), static_cast<char>('a' + Below(26)), 0 };
            parameter->SetValue(text, Below(2) ? 3 : 2);
        } else {
            void* data = parameter->GetWriteDataPtr();
            if (data && parameter->GetDataSize() >= 4)
                std::memcpy(data, &value, sizeof(value));
        }
    }

    bool IsOperand(OXParameterIn* input) const
    {
        return std::find(m_Operands.begin(), m_Operands.end(), input) != m_Operands.end();
    }

    void Forget(OXParameterIn* input) { m_Inputs.erase(std::find(m_Inputs.begin(), m_Inputs.end(), input)); }

    void Edit()
    {
        OXParameterIn* input = Pick(m_Inputs);
        OXParameterIn* other = Pick(m_Inputs);
        OXBehavior* behavior = Pick(m_Behaviors);
        switch (Below(14)) {
        case 0:
        case 1:
            if (input)
                input->SetDirectSource(Below(8) ? Pick(m_Sources) : nullptr);
            break;
        case 2:
        case 3:
            if (input)
                input->ShareSourceWith(Below(8) ? other : nullptr);
            break;
        case 4:
            // A load takes whatever the chunk names, loops included.
            if (input && other) {
                OXStateChunk* chunk = Saved(other);
                input->Load(chunk, nullptr);
                DeleteOXStateChunk(chunk);
            }
            break;
        case 5:
            if (input && other) {
                OXDependenciesContext copying(m_Context);
                input->Copy(*other, copying);
            }
            break;
        case 6:
            if (OXParameter* source = Pick(m_Sources); source && source != m_Results.front()) {
                m_Sources.erase(std::find(m_Sources.begin(), m_Sources.end(), source));
                m_Context->DestroyObject(source);
            }
            break;
        case 7:
            // Behaviours drop a destroyed input from their lists themselves.
            if (input && !IsOperand(input)) {
                Forget(input);
                m_Context->DestroyObject(input);
            }
            break;
        case 8:
            if (input)
                input->SetGUID(AnyType());
            if (OXParameter* source = Pick(m_Sources); source && source != m_Results.front())
                source->SetGUID(AnyType());
            break;
        case 9:
            for (int count = Below(3) + 1; count > 0; --count)
                if (OXParameter* source = Pick(m_Sources))
                    WriteValue(source);
            break;
        case 10:
            EditInputList(behavior, input);
            break;
        case 11:
            if (input)
                input->Enable(Below(2));
            break;
        case 12:
            if (Below(2))
                NewSource();
            else
                m_Inputs.push_back(In(AnyType()));
            break;
        default:
            // Two behaviours then list the same inputs.
            if (behavior && Below(4) == 0) {
                OXBehavior* model = Pick(m_Behaviors);
                OXDependenciesContext copying(m_Context);
                behavior->Copy(*model, copying);
            }
            break;
        }
    }

    void EditInputList(OXBehavior* behavior, OXParameterIn* input)
    {
        if (!behavior)
            return;
        const int count = behavior->GetInputParameterCount();
        switch (Below(5)) {
        case 0:
            m_Inputs.push_back(behavior->CreateInputParameter("made", TypeOf(AnyType())));
            break;
        case 1:
            if (OXParameterIn* made = behavior->InsertInputParameter(Below(count + 1), "inserted", TypeOf(AnyType())))
                m_Inputs.push_back(made);
            break;
        case 2:
            // The removed input lives on, free.
            behavior->RemoveInputParameter(Below(count));
            break;
        case 3:
            if (input)
                behavior->ReplaceInputParameter(Below(count), input);
            break;
        default:
            if (input)
                behavior->AddInputParameter(input);
            break;
        }
    }

    void Check(int seed, int step)
    {
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", step " << step);
        for (OXParameterIn* input : m_Inputs) {
            OXParameter* walked = input->ResolveSourceByWalk();
            ASSERT_EQ(input->ResolveSource(), walked);
            ASSERT_EQ(input->GetReadDataPtr(), walked ? walked->GetReadDataPtr(1) : nullptr);
        }
        for (OXBehavior* behavior : m_Behaviors) {
            for (int index = -1; index <= behavior->GetInputParameterCount(); ++index) {
                SCOPED_TRACE(::testing::Message() << "input " << index);
                OXParameterIn* input = behavior->GetInputParameter(index);
                OXParameter* walked = input ? input->ResolveSourceByWalk() : nullptr;
                ASSERT_EQ(behavior->GetInputSource(index), walked);
                ASSERT_EQ(behavior->GetInputParameterReadDataPtr(index), walked ? walked->GetReadDataPtr(1) : nullptr);
                // An operation whose operand reads its own result moves on with every read.
                const bool moving = walked == m_Results.front();
                if (!moving) {
                    ASSERT_EQ(behavior->GetInputParameterObject(index), ObjectByVirtualRead(m_Context, walked));
                }
                uint8_t kept[64] = {};
                uint8_t read[64] = {};
                const OXERROR keptResult = behavior->GetInputParameterValue(index, kept);
                const OXERROR readResult =
                    !input ? OXERR_INVALIDPARAMETER : (walked ? walked->GetValue(read, 1) : OXERR_NODATA);
                ASSERT_EQ(keptResult, readResult);
                if (!moving) {
                    ASSERT_EQ(std::memcmp(kept, read, sizeof(kept)), 0);
                }
            }
        }
        for (OXParameter* source : m_Sources) {
            ASSERT_EQ(source->ReadDataPtr(0), source->GetReadDataPtr(0));
            ASSERT_EQ(source->ReadDataPtr(1), source->GetReadDataPtr(1));
        }
    }

    // A listed input destroyed and a new one made in its slot at once, so
    // often at its address, without a source of its own; whether it took
    // the address.
    bool ReplaceByNewInput(OXBehavior* behavior)
    {
        const int slot = behavior ? Below(behavior->GetInputParameterCount()) : -1;
        OXParameterIn* listed = behavior ? behavior->GetInputParameter(slot) : nullptr;
        if (!listed || IsOperand(listed))
            return false;
        Forget(listed);
        m_Context->DestroyObject(listed);
        OXParameterIn* made = behavior->InsertInputParameter(slot, "again", TypeOf(AnyType()));
        m_Inputs.push_back(made);
        return made == listed;
    }

    // Some slots of one behaviour, each against the walk; the others keep
    // what they resolved across the next edits.
    void ReadSomeSlots(OXBehavior* behavior, int seed, int step, int& overflowReads, int& unkeptReads)
    {
        if (!behavior)
            return;
        for (int reads = Below(4) + 1; reads > 0; --reads) {
            const int index = Below(behavior->GetInputParameterCount() + 2) - 1;
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", step " << step << ", input " << index);
            OXParameterIn* input = behavior->GetInputParameter(index);
            ASSERT_EQ(behavior->GetInputSource(index), input ? input->ResolveSourceByWalk() : nullptr);
            overflowReads += index >= OXInputSourceCache::Slots ? 1 : 0;
            unkeptReads += index >= OXMoreInputSources::End ? 1 : 0;
        }
    }

    std::mt19937 m_Random;
    std::vector<OXParameter*> m_Sources;
    std::vector<OXParameterOut*> m_Results;
    std::vector<OXParameterIn*> m_Inputs;
    std::vector<OXParameterIn*> m_Operands;
    std::vector<OXBehavior*> m_Behaviors;
};

TEST_F(ParameterSourceTest, KeptResolutionsAnswerWhatTheWalkAnswers)
{
    int loops = 0;
    int shared = 0;
    for (int seed = 1; seed <= 300; ++seed) {
        m_Random.seed(static_cast<unsigned>(seed));
        MakeWorld();
        for (int step = 0; step < 80; ++step) {
            // Inputs taken out of their lists (removed, replaced, copies) keep
            // naming owners that may be destroyed before them.
            Edit();
            ASSERT_NO_FATAL_FAILURE(Check(seed, step));
            for (OXParameterIn* input : m_Inputs)
                if (input->GetSharedSource()) {
                    ++shared;
                    loops += input->ResolveSourceByWalk() ? 0 : 1;
                }
        }
        for (OXBehavior* behavior : m_Behaviors)
            m_Context->DestroyObject(behavior);
    }
    // The worlds reach what they are meant to.
    EXPECT_GT(shared, 1000);
    EXPECT_GT(loops, 100);
}

// A behaviour keeps what its first inputs resolve to beside its list. Here
// several edits pass between the reads of a slot, lists grow past the kept
// slots, and listed inputs are destroyed and replaced by new ones made where
// they were; every read must still answer what the walk answers.
TEST_F(ParameterSourceTest, BehavioursKeepWhatTheirInputsResolveToUntilAChange)
{
    int overflowReads = 0;
    int unkeptReads = 0;
    int addressesTaken = 0;
    for (int seed = 1; seed <= 200; ++seed) {
        m_Random.seed(static_cast<unsigned>(1000 + seed));
        MakeWorld();
        // Some lists reach past every kept slot.
        for (OXBehavior* behavior : m_Behaviors)
            for (int input = Below(6) + (Below(3) == 0 ? OXMoreInputSources::End : 0); input > 0; --input)
                m_Inputs.push_back(behavior->CreateInputParameter("more", TypeOf(AnyType())));
        for (int step = 0; step < 100; ++step) {
            for (int edits = Below(3) + 1; edits > 0; --edits) {
                if (Below(6) == 0)
                    addressesTaken += ReplaceByNewInput(Pick(m_Behaviors)) ? 1 : 0;
                else
                    Edit();
            }
            ASSERT_NO_FATAL_FAILURE(ReadSomeSlots(Pick(m_Behaviors), seed, step, overflowReads, unkeptReads));
            if (step % 10 == 9) {
                ASSERT_NO_FATAL_FAILURE(Check(seed, step));
            }
        }
        for (OXBehavior* behavior : m_Behaviors)
            m_Context->DestroyObject(behavior);
    }
    EXPECT_GT(overflowReads, 1000) << "lists reach past the slots kept beside them";
    EXPECT_GT(unkeptReads, 500) << "lists reach past every kept slot";
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps freed blocks from coming back at once.
    (void)addressesTaken;
#else
    EXPECT_GT(addressesTaken, 100) << "new inputs take the places of destroyed ones";
#endif
}

// A peek of a run of the later slots answers, for every slot, what a read
// of it answers (the former route, one GetInputSource a slot) and what the
// walk answers, or refuses; on lists edited, cut and grown past every kept
// slot, retyped sources and inputs replaced by new ones at their addresses.
TEST_F(ParameterSourceTest, PeeksOfLaterSlotsAnswerWhatTheirReadsAnswer)
{
    constexpr int First = OXMoreInputSources::First;
    constexpr int End = OXMoreInputSources::End;
    int answered = 0;
    int refused = 0;
    for (int seed = 1; seed <= 200; ++seed) {
        m_Random.seed(static_cast<unsigned>(5000 + seed));
        MakeWorld();
        for (OXBehavior* behavior : m_Behaviors)
            for (int input = Below(End + 3); input > 0; --input)
                m_Inputs.push_back(behavior->CreateInputParameter("more", TypeOf(AnyType())));
        for (int step = 0; step < 100; ++step) {
            for (int edits = Below(3); edits > 0; --edits) {
                if (Below(6) == 0)
                    ReplaceByNewInput(Pick(m_Behaviors));
                else
                    Edit();
            }
            OXBehavior* behavior = Pick(m_Behaviors);
            if (!behavior)
                continue;
            // Some slots read first, so that their block keeps them at
            // different generations.
            for (int reads = Below(6); reads > 0; --reads)
                behavior->GetInputSource(First + Below(End - First));
            for (int peeks = 0; peeks < 4; ++peeks) {
                const int first = First + Below(End - First);
                const int count = 1 + Below(End - first);
                OXParameter* sources[End - First];
                if (!behavior->PeekMoreInputSources(first, count, sources)) {
                    ++refused;
                    continue;
                }
                ++answered;
                ASSERT_LE(first + count, behavior->GetInputParameterCount());
                for (int slot = first; slot < first + count; ++slot) {
                    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", step " << step << ", peek of " << first
                                                      << "+" << count << ", slot " << slot);
                    OXParameterIn* input = behavior->GetInputParameter(slot);
                    ASSERT_EQ(sources[slot - first], input ? input->ResolveSourceByWalk() : nullptr);
                    ASSERT_EQ(sources[slot - first], behavior->GetInputSource(slot));
                }
            }
        }
        for (OXBehavior* behavior : m_Behaviors)
            m_Context->DestroyObject(behavior);
    }
    EXPECT_GT(answered, 5000);
    EXPECT_GT(refused, 5000);
}

TEST_F(ParameterSourceTest, ReadsKeepTheirResolutionUntilAChange)
{
    OXParameterLocal* first = Local(TestInt);
    OXParameterLocal* second = Local(TestInt);
    auto* behavior = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
    OXParameterIn* input = behavior->CreateInputParameter("in", TypeOf(TestInt));
    OXParameterIn* outer = In(TestInt);
    ASSERT_EQ(outer->SetDirectSource(first), OX_OK);
    ASSERT_EQ(input->ShareSourceWith(outer), OX_OK);
    ASSERT_EQ(behavior->GetInputSource(0), first);

    const uint32_t generation = OXParameterTopologyGeneration();
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(behavior->GetInputSource(0), first);
        EXPECT_EQ(input->ResolveSource(), first);
        EXPECT_NE(behavior->GetInputParameterReadDataPtr(0), nullptr);
    }
    EXPECT_EQ(OXParameterTopologyGeneration(), generation) << "reads change nothing";
    first->SetGUID(TestWide);
    EXPECT_EQ(OXParameterTopologyGeneration(), generation) << "a retyped source stays the source";

    // A change two links away reaches the behaviour.
    ASSERT_EQ(outer->SetDirectSource(second), OX_OK);
    EXPECT_NE(OXParameterTopologyGeneration(), generation);
    EXPECT_EQ(behavior->GetInputSource(0), second);
    m_Context->DestroyObject(second);
    EXPECT_EQ(behavior->GetInputSource(0), nullptr);
    EXPECT_EQ(behavior->GetInputParameterReadDataPtr(0), nullptr);
    EXPECT_EQ(behavior->GetInputParameterValue(0, nullptr), OXERR_NODATA);
}

// A behaviour keeps the sources of its first slots without looking at its
// list again, and a change of the list alone moves no topology generation:
// every route that changes the list must make the slots resolve again.
TEST_F(ParameterSourceTest, EveryChangeOfAnInputListResolvesItsSlotsAgain)
{
    // The list changed, another behaviour with sources of its own, and an
    // input with a source that neither lists.
    using Change = std::function<void(OXBehavior&, OXBehavior&, OXParameterIn*)>;
    const std::pair<const char*, Change> changes[] = {
        { "insert first",
          [&](OXBehavior& behavior, OXBehavior&, OXParameterIn*) {
              behavior.InsertInputParameter(0, "new", TypeOf(TestInt));
          } },
        { "remove first", [](OXBehavior& behavior, OXBehavior&, OXParameterIn*) { behavior.RemoveInputParameter(0); } },
        { "replace second",
          [](OXBehavior& behavior, OXBehavior&, OXParameterIn* free) { behavior.ReplaceInputParameter(1, free); } },
        { "copy",
          [&](OXBehavior& behavior, OXBehavior& other, OXParameterIn*) {
              OXDependenciesContext copying(m_Context);
              behavior.Copy(other, copying);
          } },
        { "load",
          [&](OXBehavior& behavior, OXBehavior& other, OXParameterIn*) {
              OXFile file(m_Context);
              OXStateChunk* chunk = other.Save(&file, 0);
              behavior.Load(chunk, &file);
              DeleteOXStateChunk(chunk);
          } },
    };
    const auto walked = [](OXBehavior& behavior, int slot) {
        OXParameterIn* input = behavior.GetInputParameter(slot);
        return input ? input->ResolveSourceByWalk() : nullptr;
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        OXBehavior* pair[2] = {};
        for (OXBehavior*& behavior : pair) {
            behavior = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
            for (int slot = 0; slot < OXInputSourceCache::Slots; ++slot)
                behavior->CreateInputParameter("in", TypeOf(TestInt))->SetDirectSource(Local(TestInt));
        }
        OXParameterIn* free = In(TestInt);
        free->SetDirectSource(Local(TestInt));
        OXBehavior& behavior = *pair[0];
        OXParameter* sources[OXInputSourceCache::Slots] = {};
        for (OXBehavior* each : pair)
            for (int slot = 0; slot < OXInputSourceCache::Slots; ++slot)
                each->GetInputSource(slot);
        ASSERT_TRUE(behavior.PeekInputSources(OXInputSourceCache::Slots, sources));
        const uint32_t generation = OXParameterTopologyGeneration();
        change(behavior, *pair[1], free);
        EXPECT_EQ(OXParameterTopologyGeneration(), generation);
        for (int count = 1; count <= OXInputSourceCache::Slots; ++count) {
            if (!behavior.PeekInputSources(count, sources))
                continue;
            for (int slot = 0; slot < count; ++slot)
                EXPECT_EQ(sources[slot], walked(behavior, slot)) << "peek of " << count << ", slot " << slot;
        }
        for (int slot = 0; slot <= OXInputSourceCache::Slots; ++slot)
            EXPECT_EQ(behavior.GetInputSource(slot), walked(behavior, slot)) << "slot " << slot;
        for (OXBehavior* each : pair)
            m_Context->DestroyObject(each);
    }
}

// An input taken out of its behaviour's list still names the behaviour; once
// the behaviour is gone, retyping the input or destroying it must not read
// the behaviour's memory, and an operand still leaves its operation.
TEST_F(ParameterSourceTest, AnInputOutlivesTheBehaviourItWasTakenFrom)
{
    for (const bool replaced : { false, true }) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        auto* graph = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        auto* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        ASSERT_TRUE(graph && block);
        graph->UseGraph();
        ASSERT_EQ(graph->AddSubBehavior(block), OX_OK);
        OXParameterIn* outer = graph->CreateInputParameter("outer", TypeOf(TestInt));
        OXParameterIn* input = block->CreateInputParameter("in", TypeOf(TestInt));
        ASSERT_EQ(input->ShareSourceWith(outer), OX_OK);
        OXParameterIn* taken = replaced ? block->ReplaceInputParameter(0, In(TestInt)) : block->RemoveInputParameter(0);
        ASSERT_EQ(taken, input);
        EXPECT_EQ(input->GetOwner(), block);
        m_Context->DestroyObject(block);
        input->SetGUID(TestFloat, 1, "retyped");
        EXPECT_EQ(outer->GetGUID(), TestInt) << "a graph the input no longer belongs to keeps its type";
        m_Context->DestroyObject(input);
        m_Context->DestroyObject(graph);
    }

    auto* operation = OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION));
    ASSERT_NE(operation, nullptr);
    operation->Reconstruct(nullptr, Add, TestInt, TestInt, TestInt);
    m_Context->DestroyObject(operation->GetFirstOperand());
    EXPECT_EQ(operation->GetFirstOperand(), nullptr);
}

// A copy used to drop the flags it was to take over: a copied shared input
// then read the input it shares as if it were a parameter.
TEST_F(ParameterSourceTest, CopiesTakeOverSharingAndFlags)
{
    OXParameterLocal* value = Local(TestInt);
    const int seven = 7;
    value->SetValue(&seven);
    OXParameterIn* outer = In(TestInt);
    ASSERT_EQ(outer->SetDirectSource(value), OX_OK);
    OXParameterIn* shared = In(TestInt);
    ASSERT_EQ(shared->ShareSourceWith(outer), OX_OK);
    shared->Enable(0);
    OXParameterIn* copy = In(TestInt);
    OXDependenciesContext copying(m_Context);
    ASSERT_EQ(copy->Copy(*shared, copying), OX_OK);
    EXPECT_EQ(copy->GetSharedSource(), outer);
    EXPECT_EQ(copy->GetDirectSource(), nullptr);
    EXPECT_FALSE(copy->IsEnabled());
    EXPECT_EQ(copy->ResolveSource(), value);
    int read = 0;
    EXPECT_EQ(copy->GetValue(&read), OX_OK);
    EXPECT_EQ(read, 7);

    // Over a direct input the sharing goes again.
    OXParameterIn* direct = In(TestInt);
    ASSERT_EQ(direct->SetDirectSource(value), OX_OK);
    ASSERT_EQ(copy->Copy(*direct, copying), OX_OK);
    EXPECT_EQ(copy->GetDirectSource(), value);
    EXPECT_TRUE(copy->IsEnabled());

    OXParameterLocal* setting = Local(TestInt);
    setting->ModifyObjectFlags(OX_PARAMETER_SETTING | OX_PARAMETER_DISABLED, 0);
    OXParameterLocal* copiedSetting = Local(TestInt);
    ASSERT_EQ(copiedSetting->Copy(*setting, copying), OX_OK);
    EXPECT_TRUE(copiedSetting->IsSetting());
    EXPECT_FALSE(copiedSetting->IsEnabled());
}

} // namespace
} // namespace parameters
