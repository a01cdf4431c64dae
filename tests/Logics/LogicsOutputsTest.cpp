// The short routes of the library's writes against the routes they stand
// for: an output looked up once reads and writes as the block's own Output
// and StoreOutput, a local looked up once as Local and StoreLocal, and a
// local stored whole as its bytes were stored before.
#include <cstring>
#include <random>
#include <vector>

#include "BlockAccess.h"
#include "LogicsBlockHarness.h"
#include "LogicsOutputs.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"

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

} // namespace
