// Writes without the virtual call answer what SetValue answers, and values
// keep their bytes whichever storage their size gives them. Twin parameters
// of every class take the same random writes, one through WriteValue and
// one through SetValue, before and after their first read; afterwards both
// must hold the same result, size, bytes and destinations' bytes.
#include <cstring>
#include <random>
#include <vector>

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

} // namespace
} // namespace parameters
