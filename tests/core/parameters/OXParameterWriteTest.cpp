// Writes without the virtual call answer what SetValue answers, and values
// keep their bytes whichever storage their size gives them. Twin parameters
// of every class take the same random writes, one through WriteValue and
// one through SetValue, before and after their first read; afterwards both
// must hold the same result, size, bytes and destinations' bytes.
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "OXDependenciesContext.h"
#include "ParameterFixture.h"

namespace parameters {
namespace {

std::vector<uint8_t> BytesOf(OXParameter* parameter)
{
    const auto* data = static_cast<const uint8_t*>(parameter->GetReadDataPtr(0));
    if (!data)
        return {};
    return std::vector<uint8_t>(data, data + parameter->GetDataSize());
}

class ParameterWriteTest : public ParameterTest
{
protected:
    enum class Kind { Plain, Local, Myself, Output, Pushing };

    // One parameter of the kind; outputs that push lead to a local and to
    // an output that leads to a local in its turn.
    OXParameter* Make(Kind kind, OXGUID type, std::vector<OXParameter*>& reached)
    {
        switch (kind) {
        case Kind::Plain: return Plain(type);
        case Kind::Local: return Local(type);
        case Kind::Myself: {
            OXParameterLocal* local = Local(type);
            local->ModifyObjectFlags(OX_PARAMETER_MYSELF, 0);
            return local;
        }
        case Kind::Output: return Out(type);
        case Kind::Pushing: {
            OXParameterOut* output = Out(type);
            OXParameterLocal* local = Local(type);
            OXParameterOut* further = Out(type);
            OXParameterLocal* last = Local(type);
            EXPECT_EQ(output->AddDestination(local), OX_OK);
            EXPECT_EQ(output->AddDestination(further), OX_OK);
            EXPECT_EQ(further->AddDestination(last), OX_OK);
            reached = { local, further, last };
            return output;
        }
        }
        return nullptr;
    }
};

TEST_F(ParameterWriteTest, WritesAnswerWhatTheVirtualSetAnswers)
{
    std::mt19937 random(72);
    const Kind kinds[] = { Kind::Plain, Kind::Local, Kind::Myself, Kind::Output, Kind::Pushing };
    const OXGUID types[] = { TestFloat, TestInt, TestWide, TestText };
    // 0 keeps the size; the others resize to below, at and past the room a
    // value has in its object.
    const int sizes[] = { 0, 0, 0, 1, 4, 12, 16, 17, 40 };
    int compared = 0;
    for (int round = 0; round < 200; ++round) {
        const Kind kind = kinds[round % 5];
        const OXGUID type = types[(round / 5) % 4];
        std::vector<OXParameter*> reachedByFast;
        std::vector<OXParameter*> reachedBySet;
        OXParameter* fast = Make(kind, type, reachedByFast);
        OXParameter* set = Make(kind, type, reachedBySet);
        ASSERT_TRUE(fast && set);
        // Half the rounds write before any read has taught the class.
        if (round % 2)
            fast->ReadDataPtr(1);
        for (int step = 0; step < 12; ++step) {
            uint8_t bytes[40];
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(random());
            const int size = sizes[random() % 9];
            // A null buffer resizes only.
            const void* buffer = random() % 8 ? bytes : nullptr;
            const OXERROR byFast = fast->WriteValue(buffer, size);
            const OXERROR bySet = set->SetValue(buffer, size);
            ASSERT_EQ(byFast, bySet) << round << " " << step;
            ASSERT_EQ(fast->GetDataSize(), set->GetDataSize()) << round << " " << step;
            ASSERT_EQ(BytesOf(fast), BytesOf(set)) << round << " " << step;
            for (size_t index = 0; index < reachedBySet.size(); ++index)
                ASSERT_EQ(BytesOf(reachedByFast[index]), BytesOf(reachedBySet[index])) << round << " " << step;
            ASSERT_EQ(fast->ReadDataPtr(1), fast->GetReadDataPtr(1));
            ++compared;
        }
    }
    EXPECT_EQ(compared, 200 * 12);
}

TEST_F(ParameterWriteTest, ValuesKeepTheirBytesAcrossEverySize)
{
    OXParameter* parameter = Plain(TestText);
    OXParameterLocal* copy = Local(TestText);
    uint8_t bytes[64];
    for (int index = 0; index < 64; ++index)
        bytes[index] = static_cast<uint8_t>(index + 1);
    // Up and down across the room in the object.
    for (int size : { 4, 16, 17, 63, 12, 3, 16, 1, 8 }) {
        ASSERT_EQ(parameter->SetValue(bytes, size), OX_OK) << size;
        ASSERT_EQ(parameter->GetDataSize(), size);
        EXPECT_EQ(BytesOf(parameter), std::vector<uint8_t>(bytes, bytes + size)) << size;
        // Room taken anew reads as zeros.
        parameter->SetValue(nullptr, size + 1);
        EXPECT_EQ(BytesOf(parameter), std::vector<uint8_t>(static_cast<size_t>(size + 1), 0)) << size;
        parameter->SetValue(bytes, size);
        ASSERT_EQ(copy->CopyValue(parameter), OX_OK);
        EXPECT_EQ(BytesOf(copy), BytesOf(parameter)) << size;
    }
    // Retyping gives the new type's value; a fixed size after a long text.
    parameter->SetValue(bytes, 40);
    parameter->SetGUID(TestWide);
    EXPECT_EQ(parameter->GetDataSize(), 12);
    int word = 7;
    parameter->SetGUID(TestInt);
    ASSERT_EQ(parameter->SetValue(&word), OX_OK);
    EXPECT_EQ(IntOf(parameter), 7);
}

// A value held in its object is found from its size, not through the
// pointer to it. Parameters of every class are resized, retyped, copied,
// loaded and given values at random; after every step each one's reads must
// answer what its buffer pointer, the old route, holds.
TEST_F(ParameterWriteTest, ReadsFindTheValueWhereItsBufferIs)
{
    std::mt19937 random(7272);
    const OXGUID types[] = { TestFloat, TestInt, TestWide, TestText, TestCreated };
    const int sizes[] = { 0, 1, 3, 4, 12, 15, 16, 17, 40 };
    std::vector<OXParameter*> parameters;
    for (int index = 0; index < 24; ++index) {
        const OXGUID type = types[index % 5];
        switch (index % 4) {
        case 0: parameters.push_back(Plain(type)); break;
        case 1: parameters.push_back(Local(type)); break;
        case 2: parameters.push_back(Out(type)); break;
        default: {
            OXParameterLocal* myself = Local(type);
            myself->ModifyObjectFlags(OX_PARAMETER_MYSELF, 0);
            parameters.push_back(myself);
        }
        }
    }
    auto pick = [&] { return parameters[random() % parameters.size()]; };
    int held = 0;
    int outside = 0;
    for (int step = 0; step < 3000; ++step) {
        OXParameter* parameter = pick();
        OXParameter* other = pick();
        uint8_t bytes[40];
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        switch (random() % 6) {
        case 0: parameter->SetValue(bytes, sizes[random() % 9]); break;
        case 1: parameter->SetGUID(types[random() % 5]); break;
        case 2: {
            OXDependenciesContext copying(m_Context);
            parameter->Copy(*other, copying);
            break;
        }
        case 3: {
            OXStateChunk* chunk = Saved(other);
            parameter->Load(chunk, nullptr);
            DeleteOXStateChunk(chunk);
            break;
        }
        case 4: parameter->CopyValue(other); break;
        default: parameter->WriteValue(bytes, sizes[random() % 9]); break;
        }
        for (OXParameter* read : parameters) {
            SCOPED_TRACE(::testing::Message() << "step " << step << ", size " << read->GetDataSize());
            void* buffer = read->OXParameter::GetWriteDataPtr();
            ASSERT_EQ(read->ReadDataPtr(0), buffer);
            ASSERT_EQ(read->ReadDataPtr(1), buffer);
            ASSERT_EQ(read->GetReadDataPtr(0), buffer);
            uint8_t value[64] = {};
            const OXERROR result = read->GetValue(value, 0);
            if (!buffer || read->GetDataSize() <= 0) {
                ASSERT_EQ(result, OXERR_NODATA);
            } else {
                ASSERT_EQ(result, OX_OK);
                ASSERT_EQ(std::memcmp(value, buffer, static_cast<size_t>(read->GetDataSize())), 0);
            }
            (read->GetDataSize() > 0 && read->GetDataSize() <= 16 ? held : outside) += 1;
        }
    }
    EXPECT_GT(held, 10000);
    EXPECT_GT(outside, 5000);
}

// The held check before its test of the value's own size, kept as the
// oracle; the members are reached through pointers to them, which a class
// derived from OXParameter may form.
struct FormerHeldCheck : OXParameter
{
    static constexpr bool InOwnBlocks = ValuesInOwnBlocks;
    static const void* For(const OXParameter& parameter, int bytes)
    {
        if (ValuesInOwnBlocks)
            return nullptr;
        const AccessKind kind = parameter.*(&FormerHeldCheck::m_AccessKind);
        if (kind > AccessKind::Local &&
            (kind != AccessKind::Output || (parameter.GetObjectFlags() & OX_PARAMETER_OPERATIONRESULT)))
            return nullptr;
        const int size = parameter.*(&FormerHeldCheck::m_Size);
        if (static_cast<unsigned>(size - bytes) > static_cast<unsigned>(InlineValueSize - bytes))
            return nullptr;
        return parameter.*(&FormerHeldCheck::m_InlineValue);
    }
    // HeldValueOfSize's answer from the size and kind: a value of exactly
    // that size kept in a plain value, a local or an output.
    static const void* OfSize(const OXParameter& parameter, int bytes)
    {
        const AccessKind kind = parameter.*(&FormerHeldCheck::m_AccessKind);
        if (ValuesInOwnBlocks || parameter.*(&FormerHeldCheck::m_Size) != bytes ||
            (kind > AccessKind::Local && kind != AccessKind::Output))
            return nullptr;
        return parameter.*(&FormerHeldCheck::m_InlineValue);
    }
};

// Parameters of every class, before and after their first access, with
// operation-result and "myself" marks put on and taken off, values of every
// size and copies and loads between them: the held check answers what the
// former one answers for every read size.
TEST_F(ParameterWriteTest, HeldChecksAnswerAsTheFormerCheck)
{
    std::mt19937 random(7273);
    const OXGUID types[] = { TestFloat, TestInt, TestWide, TestText, TestCreated };
    const int sizes[] = { 0, 1, 2, 3, 4, 8, 12, 15, 16, 17, 40 };
    const int reads[] = { 1, 2, 3, 4, 8, 12, 15, 16 };
    const OX_OBJECT_FLAGS marks[] = { OX_PARAMETER_OPERATIONRESULT, OX_PARAMETER_MYSELF };
    std::vector<OXParameter*> parameters;
    auto add = [&] {
        const OXGUID type = types[random() % 5];
        switch (random() % 3) {
        case 0: parameters.push_back(Plain(type)); break;
        case 1: parameters.push_back(Local(type)); break;
        default: parameters.push_back(Out(type)); break;
        }
    };
    for (int index = 0; index < 32; ++index)
        add();
    auto pick = [&] { return parameters[random() % parameters.size()]; };
    int held = 0;
    int refused = 0;
    for (int step = 0; step < 3000; ++step) {
        OXParameter* parameter = pick();
        uint8_t bytes[40];
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        switch (random() % 8) {
        case 0: parameter->SetValue(bytes, sizes[random() % 11]); break;
        case 1: parameter->SetGUID(types[random() % 5]); break;
        case 2: {
            OXDependenciesContext copying(m_Context);
            parameter->Copy(*pick(), copying);
            break;
        }
        case 3: {
            OXStateChunk* chunk = Saved(pick());
            parameter->Load(chunk, nullptr);
            DeleteOXStateChunk(chunk);
            break;
        }
        case 4: parameter->ModifyObjectFlags(marks[random() % 2], 0); break;
        case 5: parameter->ModifyObjectFlags(0, marks[random() % 2]); break;
        // A new parameter whose class no access has taught yet.
        case 6: add(); break;
        default: parameter->ReadDataPtr(1); break;
        }
        for (OXParameter* read : parameters) {
            for (const int size : reads) {
                const void* former = FormerHeldCheck::For(*read, size);
                ASSERT_EQ(read->HeldValueFor(size), former)
                    << "step " << step << ", value of " << read->GetDataSize() << " bytes, read of " << size;
                // The read that runs nothing finds the same bytes.
                const void* exact = read->HeldValueOfSize(size);
                ASSERT_EQ(exact, FormerHeldCheck::OfSize(*read, size))
                    << "step " << step << ", value of " << read->GetDataSize() << " bytes, exact read of " << size;
                if (exact) {
                    ASSERT_EQ(exact, read->ReadDataPtr(0));
                }
                (former ? held : refused) += 1;
            }
        }
    }
    // The sanitizers' builds keep no value in its object.
    if (!FormerHeldCheck::InOwnBlocks) {
        EXPECT_GT(held, 50000);
    }
    EXPECT_GT(refused, 50000);
}

// The tests of the two held writes before the held tag, kept as the oracle:
// whether each would write, from the size, kind, mark and destinations.
struct FormerHeldWrite : OXParameter
{
    static constexpr bool InOwnBlocks = ValuesInOwnBlocks;
    static bool Writes(const OXParameter& parameter, int bytes, bool alone)
    {
        if (ValuesInOwnBlocks || parameter.*(&FormerHeldWrite::m_Size) != bytes)
            return false;
        if (alone && parameter.*(&FormerHeldWrite::m_HasDestinations))
            return false;
        const AccessKind kind = parameter.*(&FormerHeldWrite::m_AccessKind);
        return kind == AccessKind::Output || kind == AccessKind::Plain ||
               (kind == AccessKind::Local && !(parameter.GetObjectFlags() & OX_PARAMETER_MYSELF));
    }
};

// OverwriteHeldValue and OverwriteHeldValueAlone of every size, on the
// parameters of the held check's random world with destinations added and
// removed: each writes exactly where the former tests wrote, and what it
// writes is the value given, while a refusal leaves the bytes as they were.
TEST_F(ParameterWriteTest, HeldWritesWriteWhereTheFormerTestsWrote)
{
    std::mt19937 random(7274);
    const OXGUID types[] = { TestFloat, TestInt, TestWide, TestText, TestCreated };
    const int sizes[] = { 0, 1, 2, 3, 4, 8, 12, 15, 16, 17, 40 };
    const OX_OBJECT_FLAGS marks[] = { OX_PARAMETER_OPERATIONRESULT, OX_PARAMETER_MYSELF };
    std::vector<OXParameter*> parameters;
    std::vector<OXParameterOut*> outputs;
    std::vector<OXParameterLocal*> sinks;
    auto add = [&] {
        const OXGUID type = types[random() % 5];
        switch (random() % 3) {
        case 0: parameters.push_back(Plain(type)); break;
        case 1: parameters.push_back(Local(type)); break;
        default:
            outputs.push_back(Out(type));
            parameters.push_back(outputs.back());
            break;
        }
    };
    for (int index = 0; index < 24; ++index)
        add();
    for (int index = 0; index < 4; ++index)
        sinks.push_back(Local(types[index]));
    auto pick = [&] { return parameters[random() % parameters.size()]; };
    int written[2] = {};
    int refused[2] = {};
    uint8_t value[16];
    // One write of Bytes by each route into the parameter, against the oracle.
    auto check = [&](OXParameter* parameter, auto size, int step) {
        constexpr int Bytes = decltype(size)::value;
        for (const bool alone : { false, true }) {
            for (uint8_t& byte : value)
                byte = static_cast<uint8_t>(random());
            const bool former = FormerHeldWrite::Writes(*parameter, Bytes, alone);
            const std::vector<uint8_t> before = BytesOf(parameter);
            const bool wrote = alone ? parameter->OverwriteHeldValueAlone<Bytes>(value)
                                     : parameter->OverwriteHeldValue<Bytes>(value);
            ASSERT_EQ(wrote, former) << "step " << step << ", value of " << parameter->GetDataSize()
                                     << " bytes, write of " << Bytes << (alone ? " alone" : "");
            const std::vector<uint8_t> after = BytesOf(parameter);
            if (wrote)
                ASSERT_EQ(after, std::vector<uint8_t>(value, value + Bytes)) << "step " << step;
            else
                ASSERT_EQ(after, before) << "step " << step;
            (wrote ? written : refused)[alone] += 1;
        }
    };
    for (int step = 0; step < 1000; ++step) {
        OXParameter* parameter = pick();
        uint8_t bytes[40];
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        switch (random() % 9) {
        case 0: parameter->SetValue(bytes, sizes[random() % 11]); break;
        case 1: parameter->SetGUID(types[random() % 5]); break;
        case 2: {
            OXDependenciesContext copying(m_Context);
            parameter->Copy(*pick(), copying);
            break;
        }
        case 3: parameter->ModifyObjectFlags(marks[random() % 2], 0); break;
        case 4: parameter->ModifyObjectFlags(0, marks[random() % 2]); break;
        case 5: outputs[random() % outputs.size()]->AddDestination(sinks[random() % sinks.size()]); break;
        case 6: outputs[random() % outputs.size()]->RemoveDestination(sinks[random() % sinks.size()]); break;
        // A new parameter whose class no access has taught yet.
        case 7: add(); break;
        default: parameter->ReadDataPtr(1); break;
        }
        for (OXParameter* written : parameters) {
            check(written, std::integral_constant<int, 1>(), step);
            check(written, std::integral_constant<int, 2>(), step);
            check(written, std::integral_constant<int, 3>(), step);
            check(written, std::integral_constant<int, 4>(), step);
            check(written, std::integral_constant<int, 8>(), step);
            check(written, std::integral_constant<int, 12>(), step);
            check(written, std::integral_constant<int, 16>(), step);
            if (HasFatalFailure())
                return;
        }
    }
    // The sanitizers' builds keep no value in its object.
    if (!FormerHeldWrite::InOwnBlocks) {
        EXPECT_GT(written[0], 5000);
        EXPECT_GT(written[1], 2000);
    }
    EXPECT_GT(refused[0], 50000);
    EXPECT_GT(refused[1], 50000);
}

// A write pushes its value on only when the output has destinations, which
// it knows without reading its list. Two twin worlds of outputs and locals
// take the same random edits of their destination lists (added, removed,
// cleared, destroyed, copied, loaded); then one world's outputs are written
// through WriteValue and the other's through SetValue, which always walks
// the list, and every twin must hold the same bytes.
TEST_F(ParameterWriteTest, WritesReachDestinationsAfterEveryEditOfTheLists)
{
    constexpr int Outputs = 6;
    constexpr int Locals = 6;
    struct World
    {
        std::vector<OXParameterOut*> outputs;
        std::vector<OXParameterLocal*> locals;
    };
    World worlds[2];
    for (World& world : worlds) {
        for (int index = 0; index < Outputs; ++index)
            world.outputs.push_back(Out(TestInt));
        for (int index = 0; index < Locals; ++index)
            world.locals.push_back(Local(TestInt));
    }
    std::mt19937 random(727);
    int pushed = 0;
    int unpushed = 0;
    for (int step = 0; step < 4000; ++step) {
        const int output = static_cast<int>(random() % Outputs);
        const int other = static_cast<int>(random() % Outputs);
        const int local = static_cast<int>(random() % Locals);
        const unsigned edit = random() % 9;
        const bool clear = random() % 4 == 0;
        for (World& world : worlds) {
            OXParameterOut* out = world.outputs[output];
            switch (edit) {
            case 0:
            case 1: out->AddDestination(world.locals[local]); break;
            case 2: out->AddDestination(world.outputs[other]); break;
            case 3: out->RemoveDestination(world.locals[local]); break;
            case 4: out->RemoveDestination(world.outputs[other]); break;
            case 5:
                if (clear)
                    out->RemoveAllDestinations();
                break;
            case 6: {
                // A destroyed destination leaves every list; a new local takes its place.
                m_Context->DestroyObject(world.locals[local]);
                world.locals[local] = Local(TestInt);
                break;
            }
            case 7:
                // A copy takes the other's list, less the outputs that
                // would lead back to it.
                if (output != other) {
                    OXDependenciesContext copying(m_Context);
                    out->Copy(*world.outputs[other], copying);
                }
                break;
            default: {
                OXStateChunk* chunk = Saved(world.outputs[other]);
                out->Load(chunk, nullptr);
                DeleteOXStateChunk(chunk);
                break;
            }
            }
        }
        const int value = static_cast<int>(random());
        const int written = static_cast<int>(random() % Outputs);
        ASSERT_EQ(worlds[0].outputs[written]->WriteValue(&value, sizeof(value)),
                  worlds[1].outputs[written]->SetValue(&value, sizeof(value)));
        (worlds[1].outputs[written]->GetDestinationCount() > 0 ? pushed : unpushed) += 1;
        for (int index = 0; index < Outputs; ++index) {
            ASSERT_EQ(worlds[0].outputs[index]->GetDestinationCount(), worlds[1].outputs[index]->GetDestinationCount())
                << step;
            ASSERT_EQ(IntOf(worlds[0].outputs[index]), IntOf(worlds[1].outputs[index])) << step;
        }
        for (int index = 0; index < Locals; ++index)
            ASSERT_EQ(IntOf(worlds[0].locals[index]), IntOf(worlds[1].locals[index])) << step;
    }
    EXPECT_GT(pushed, 500);
    EXPECT_GT(unpushed, 500);
}

// A copy whose source leads to an output that leads back to the copy: that
// output is left out of the copy's list, which would otherwise make each
// write go round until the stack ran out; the rest of the list is kept.
TEST_F(ParameterWriteTest, ACopyLeavesOutDestinationsThatLeadBackToIt)
{
    OXParameterOut* source = Out(TestInt);
    OXParameterOut* back = Out(TestInt);
    OXParameterOut* onward = Out(TestInt);
    OXParameterLocal* local = Local(TestInt);
    OXParameterOut* copy = Out(TestInt);
    ASSERT_EQ(back->AddDestination(copy), OX_OK);
    ASSERT_EQ(source->AddDestination(back), OX_OK);
    ASSERT_EQ(source->AddDestination(onward), OX_OK);
    ASSERT_EQ(source->AddDestination(local), OX_OK);
    OXDependenciesContext copying(m_Context);
    ASSERT_EQ(copy->Copy(*source, copying), OX_OK);
    ASSERT_EQ(copy->GetDestinationCount(), 2);
    EXPECT_EQ(copy->GetDestination(0), onward);
    EXPECT_EQ(copy->GetDestination(1), local);
    const int value = 41;
    copy->WriteValue(&value, sizeof(value));
    EXPECT_EQ(IntOf(onward), 41);
    EXPECT_EQ(IntOf(local), 41);
    EXPECT_EQ(back->GetDestinationCount(), 1);
}

} // namespace
} // namespace parameters
