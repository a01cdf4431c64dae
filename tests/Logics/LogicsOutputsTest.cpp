// The short routes of the library's writes against the routes they stand
// for: an output looked up once reads and writes as the block's own Output
// and StoreOutput, a local looked up once as Local and StoreLocal, a local
// stored whole as its bytes were stored before, and values of known size
// read and written whole as their pointer and WriteValue read and wrote them.
#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BlockAccess.h"
#include "LogicsBlockHarness.h"
#include "LogicsOutputs.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterOperation.h"
#include "ParameterRoutesOracle.h"

namespace {

using namespace logicstest;

// A behaviour as a running block sees it.
struct BlockOf
{
    explicit BlockOf(OXBehavior* behavior) : context(ContextOf(behavior)), block(context) {}

    static OXBehaviorContext ContextOf(OXBehavior* behavior)
    {
        OXBehaviorContext made;
        made.Behavior = behavior;
        return made;
    }

    OXBehaviorContext context;
    BlockAccess block;
};

class LogicsOutputsTest : public LogicsTest
{
protected:
    // A behaviour with one output and one local of the type, its output
    // leading to a local of the owner's script when asked.
    OXBehavior* Twin(OXGUID type, bool withDestination)
    {
        OXBehavior* behavior = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        OXParameterOut* output = behavior->CreateOutputParameter("Out", type);
        behavior->CreateLocalParameter("Local", type);
        if (withDestination) {
            OXParameterLocal* destination = behavior->CreateLocalParameter("Destination", type);
            EXPECT_EQ(output->AddDestination(destination, 0), OX_OK);
        }
        return behavior;
    }

    static std::vector<uint8_t> Bytes(OXParameter* parameter)
    {
        const auto* data = static_cast<const uint8_t*>(parameter->GetReadDataPtr(0));
        if (!data)
            return {};
        return std::vector<uint8_t>(data, data + parameter->GetDataSize());
    }

    void ExpectAlike(OXBehavior* held, OXBehavior* oracle, const char* what)
    {
        ASSERT_EQ(held->GetLocalParameterCount(), oracle->GetLocalParameterCount());
        EXPECT_EQ(Bytes(held->GetOutputParameter(0)), Bytes(oracle->GetOutputParameter(0))) << what;
        for (int index = 0; index < held->GetLocalParameterCount(); ++index)
            EXPECT_EQ(Bytes(held->GetLocalParameter(index)), Bytes(oracle->GetLocalParameter(index)))
                << what << ", local " << index;
    }

    // The local's bytes stored as the block's library stored them before:
    // whole when the local is no longer than the value, its first bytes
    // overwritten otherwise.
    static void StoreLocalAsBefore(OXBehavior* behavior, const void* value, int size)
    {
        OXParameterLocal* local = behavior->GetLocalParameter(0);
        if (!local)
            return;
        if (local->GetDataSize() <= size) {
            local->WriteValue(value);
            return;
        }
        if (void* data = local->GetWriteDataPtr())
            std::memcpy(data, value, static_cast<size_t>(size));
    }
};

TEST_F(LogicsOutputsTest, HeldOutputsAndWholeLocalsWriteWhatTheLongRoutesWrite)
{
    // Parameter types of one, three and sixteen words and of no fixed size,
    // written with values of one and three words: equal, shorter and longer.
    const OXGUID types[] = { OXTYPE_INT, OXTYPE_FLOAT, OXTYPE_VECTOR, OXTYPE_MATRIX, OXTYPE_STRING, OXTYPE_BUFFER };
    std::mt19937 random(72);
    for (const OXGUID& type : types) {
        for (const bool withDestination : { false, true }) {
            OXBehavior* held = Twin(type, withDestination);
            OXBehavior* oracle = Twin(type, withDestination);
            BlockOf heldRun(held), oracleRun(oracle);
            BlockAccess& heldBlock = heldRun.block;
            BlockAccess& oracleBlock = oracleRun.block;
            for (int write = 0; write < 24; ++write) {
                const int word = static_cast<int>(random());
                const NuVector vector(static_cast<float>(random() % 1000), static_cast<float>(word), -1.5f);
                HeldOutput output(heldBlock, 0);
                if (write % 2 == 0) {
                    output.Store(word);
                    oracleBlock.StoreOutput(0, word);
                    heldBlock.StoreLocal(0, word);
                    StoreLocalAsBefore(oracle, &word, static_cast<int>(sizeof(word)));
                } else {
                    output.Store(vector);
                    oracleBlock.StoreOutput(0, vector);
                    heldBlock.StoreLocal(0, vector);
                    StoreLocalAsBefore(oracle, &vector, static_cast<int>(sizeof(vector)));
                }
                ExpectAlike(held, oracle, withDestination ? "with a destination" : "alone");
                EXPECT_EQ(output.Read(-7), oracleBlock.Output(0, -7));
                const NuVector read = output.Read(NuVector(9.0f, 9.0f, 9.0f));
                const NuVector expected = oracleBlock.Output(0, NuVector(9.0f, 9.0f, 9.0f));
                EXPECT_EQ(std::memcmp(&read, &expected, sizeof(read)), 0);
            }
        }
    }

    // Without the output: nothing written, the fallback read.
    BlockOf bareRun(OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR)));
    BlockAccess& bareBlock = bareRun.block;
    HeldOutput missing(bareBlock, 0);
    missing.Store(5);
    bareBlock.StoreLocal(0, 5);
    EXPECT_EQ(missing.Read(11), 11);
}

// Reads and stores of one local in any order, of one, three and sixteen
// words and of no fixed size, equal, shorter and longer than the local;
// a local that is "myself" takes no value either way.
TEST_F(LogicsOutputsTest, HeldLocalsReadAndStoreWhatTheBlocksLocalsDo)
{
    const OXGUID types[] = { OXTYPE_INT, OXTYPE_BOOL, OXTYPE_FLOAT, OXTYPE_VECTOR, OXTYPE_MATRIX, OXTYPE_STRING,
                             OXTYPE_BUFFER, OXTYPE_OBJECT };
    std::mt19937 random(7273);
    for (const OXGUID& type : types) {
        for (const bool myself : { false, true }) {
            OXBehavior* held = Twin(type, false);
            OXBehavior* oracle = Twin(type, false);
            if (myself) {
                held->GetLocalParameter(0)->SetAsMyselfParameter(1);
                oracle->GetLocalParameter(0)->SetAsMyselfParameter(1);
            }
            BlockOf heldRun(held), oracleRun(oracle);
            BlockAccess& heldBlock = heldRun.block;
            BlockAccess& oracleBlock = oracleRun.block;
            HeldLocal local(heldBlock, 0);
            for (int step = 0; step < 64; ++step) {
                const int word = static_cast<int>(random());
                const NuVector vector(static_cast<float>(word % 1000), -2.5f, static_cast<float>(step));
                switch (random() % 4) {
                case 0:
                    local.Store(word);
                    oracleBlock.StoreLocal(0, word);
                    break;
                case 1:
                    local.Store(vector);
                    oracleBlock.StoreLocal(0, vector);
                    break;
                case 2: {
                    EXPECT_EQ(local.Read(-7), oracleBlock.Local(0, -7));
                    break;
                }
                default: {
                    const NuVector read = local.Read(NuVector(9.0f, 9.0f, 9.0f));
                    const NuVector expected = oracleBlock.Local(0, NuVector(9.0f, 9.0f, 9.0f));
                    EXPECT_EQ(std::memcmp(&read, &expected, sizeof(read)), 0);
                    break;
                }
                }
                ExpectAlike(held, oracle, myself ? "myself" : "a value");
            }
        }
    }

    // Without the local: nothing stored, the fallback read.
    BlockOf bareRun(OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR)));
    BlockAccess& bareBlock = bareRun.block;
    HeldLocal missing(bareBlock, 0);
    missing.Store(5);
    EXPECT_EQ(missing.Read(11), 11);
}

// How the parameter under test is made.
enum class Made { Plain, Local, Myself, Output, PushingOutput, OperationResult, Count };

// One parameter of each twin and what its value reaches: the destinations
// of an output, the operand source an operation's result passes on.
struct Subject
{
    OXParameter* parameter = nullptr;
    std::vector<OXParameter*> reached;
    OXParameterLocal* operand = nullptr;
};

class ParameterRoutesTest : public LogicsOutputsTest
{
protected:
    Subject Make(Made made, OXGUID type)
    {
        Subject subject;
        const int typeIndex = Type(type);
        switch (made) {
        case Made::Plain:
            subject.parameter = OXParameter::Cast(context->CreateObject(OXCID_PARAMETER, "plain"));
            if (subject.parameter)
                subject.parameter->SetGUID(type);
            break;
        case Made::Local:
        case Made::Myself: {
            OXParameterLocal* local = context->CreateOXParameterLocal("local", typeIndex, 0);
            if (made == Made::Myself)
                local->SetAsMyselfParameter(1);
            subject.parameter = local;
            break;
        }
        case Made::Output:
        case Made::PushingOutput: {
            OXParameterOut* output = context->CreateOXParameterOut("output", typeIndex, 0);
            if (made == Made::PushingOutput) {
                OXParameterLocal* local = context->CreateOXParameterLocal("pushed", typeIndex, 0);
                OXParameterOut* relay = context->CreateOXParameterOut("relay", typeIndex, 0);
                OXParameterLocal* last = context->CreateOXParameterLocal("last", typeIndex, 0);
                EXPECT_EQ(output->AddDestination(local, 0), OX_OK);
                EXPECT_EQ(output->AddDestination(relay, 0), OX_OK);
                EXPECT_EQ(relay->AddDestination(last, 0), OX_OK);
                subject.reached = { local, relay, last };
            }
            subject.parameter = output;
            break;
        }
        default: {
            // No function for the operation: its first operand passes through.
            OXParameterOperation* operation =
                context->CreateOXParameterOperation("pass", OXGUID(0x7272, 0x7272), type, type, OXTYPE_NONE);
            subject.operand = context->CreateOXParameterLocal("operand", typeIndex, 0);
            EXPECT_EQ(operation->GetFirstOperand()->SetDirectSource(subject.operand), OX_OK);
            subject.parameter = operation->GetResult();
            subject.reached = { subject.operand };
            break;
        }
        }
        return subject;
    }

    // The value given a new size, or new bytes at its size (0: as many as
    // it holds), the same on both twins.
    static void Reshape(Subject& subject, OXGUID type, int size, uint32_t seed)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 256)));
        for (size_t index = 0; index < bytes.size(); ++index)
            bytes[index] = static_cast<uint8_t>(seed >> ((index % 4) * 8)) ^ static_cast<uint8_t>(index * 37);
        OXParameter* target = subject.operand ? subject.operand : subject.parameter;
        if (type.IsValid())
            target->SetGUID(type);
        if (size >= 0)
            target->SetValue(bytes.data(), size);
        else if (void* data = target->GetWriteDataPtr())
            std::memcpy(data, bytes.data(), std::min<size_t>(bytes.size(), static_cast<size_t>(target->GetDataSize())));
    }

    static std::vector<std::vector<uint8_t>> State(const Subject& subject)
    {
        std::vector<std::vector<uint8_t>> state{ Bytes(subject.parameter) };
        for (OXParameter* reached : subject.reached)
            state.push_back(Bytes(reached));
        return state;
    }

public:
    // Public: the test takes their addresses.
    template <int Size>
    void ReadBoth(Subject (&twins)[2], uint32_t seed, const std::string& what)
    {
        std::array<uint8_t, Size> values[2];
        for (auto& value : values)
            value.fill(static_cast<uint8_t>(seed));
        const bool read = ReadParameterAs(twins[0].parameter, values[0]);
        const bool oracle = ReadThroughPointer(twins[1].parameter, values[1]);
        EXPECT_EQ(read, oracle) << what;
        EXPECT_EQ(values[0], values[1]) << what;
    }

    template <int Size>
    void WriteBoth(Subject (&twins)[2], uint32_t seed, const std::string& what)
    {
        std::array<uint8_t, Size> value;
        for (int index = 0; index < Size; ++index)
            value[static_cast<size_t>(index)] = static_cast<uint8_t>((seed >> (index % 24)) + index);
        EXPECT_EQ(WriteParameterWhole(twins[0].parameter, value), WriteWholeThroughValue(twins[1].parameter, value))
            << what;
    }
};

// Every class the library knows (and a result whose read runs its
// operation), values of any size kept in the object or apart, read and
// written at sizes shorter, equal and longer, fresh or already known to
// the routes: the same answers and the same bytes everywhere the value goes.
TEST_F(ParameterRoutesTest, ValuesOfKnownSizeMoveAsThroughTheirPointerAndWriteValue)
{
    const OXGUID types[] = { OXTYPE_INT,   OXTYPE_FLOAT,  OXTYPE_BOOL,   OXTYPE_2DVECTOR, OXTYPE_VECTOR,
                             OXTYPE_COLOR, OXTYPE_MATRIX, OXTYPE_STRING, OXTYPE_BUFFER };
    // Reads of 1 to 20 bytes and whole writes of 3 to 16.
    using Move = void (ParameterRoutesTest::*)(Subject(&)[2], uint32_t, const std::string&);
    const Move moves[] = { &ParameterRoutesTest::ReadBoth<1>,  &ParameterRoutesTest::ReadBoth<4>,
                           &ParameterRoutesTest::ReadBoth<8>,  &ParameterRoutesTest::ReadBoth<12>,
                           &ParameterRoutesTest::ReadBoth<16>, &ParameterRoutesTest::ReadBoth<20>,
                           &ParameterRoutesTest::WriteBoth<3>, &ParameterRoutesTest::WriteBoth<4>,
                           &ParameterRoutesTest::WriteBoth<8>, &ParameterRoutesTest::WriteBoth<12>,
                           &ParameterRoutesTest::WriteBoth<16> };
    std::mt19937 random(727272);
    for (int made = 0; made < static_cast<int>(Made::Count); ++made) {
        for (const OXGUID& type : types) {
            Subject twins[2] = { Make(static_cast<Made>(made), type), Make(static_cast<Made>(made), type) };
            if (!twins[0].parameter || !twins[1].parameter) {
                ADD_FAILURE() << "no parameter made as " << made;
                continue;
            }
            for (int step = 0; step < 400; ++step) {
                const uint32_t seed = random();
                const std::string what = "made as " + std::to_string(made) + ", type " + std::to_string(type.d1) +
                                         ", step " + std::to_string(step);
                const uint32_t pick = random() % (std::size(moves) + 1);
                if (pick == std::size(moves)) {
                    // Retyped, or sized anew where the type has no fixed size.
                    const OXGUID retype = random() % 2 ? types[random() % std::size(types)] : OXGUID();
                    const int sizes[] = { -1, 0, 1, 3, 4, 8, 12, 15, 16, 17, 20, 64 };
                    const int size = sizes[random() % std::size(sizes)];
                    for (Subject& twin : twins)
                        Reshape(twin, retype, size, seed);
                } else {
                    (this->*moves[pick])(twins, seed, what);
                }
                EXPECT_EQ(State(twins[0]), State(twins[1])) << what;
            }
        }
    }
}

} // namespace
