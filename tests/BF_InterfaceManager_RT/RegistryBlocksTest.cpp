// The registry value blocks under the game information record's key and
// the array blocks under any key of the current user, on a store in a
// configuration folder of the test's own.
#include "InterfaceBlockHarness.h"

#include <cstdlib>
#include <cstring>

#include "InterfaceBlockGuids.h"
#include "OxRegistryKey.h"

using OxPlatform::RegistryHiveId;
using OxPlatform::RegistryKey;
using OxPlatform::RegistryStatus;
using OxPlatform::RegistryValueType;

namespace interfacetests {
namespace {

// Drives the registry blocks and checks the result from two sides: through the blocks' outputs,
// and by opening the store directly. SetUp points the store at an empty folder and adopts a
// record, whose path is the base for the value blocks. Set and Get wrap one run of a setter or
// getter on its own block, while the array tests wire their blocks by hand. Stored and KeyExists
// go around the blocks, so an error made alike in writing and reading would still show.
class RegistryBlocksTest : public InterfaceBlockHarness
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("registry-blocks-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that broke off may have left a folder of this name behind, and its values would
        // make the checks for missing ones fail.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The variable is set before the harness starts, so the library and the context do not
        // come up with the user's real configuration folder.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        InterfaceBlockHarness::SetUp();
        manager->AdoptGameInfo(new CGameInfo);
    }

    void TearDown() override
    {
        // The context goes first, while the variable and the folder are still there for anything
        // it does on the way down.
        InterfaceBlockHarness::TearDown();
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder);
    }

    // The stored value as the store holds it.
    RegistryStatus Stored(const char* path, const char* name, RegistryValueType& type, std::vector<uint8_t>& data)
    {
        RegistryKey key;
        RegistryStatus status = RegistryKey::Open(RegistryHiveId::CurrentUser, path, OxPlatform::RegistryAccess::Read, key);
        if (status != RegistryStatus::Success)
            return status;
        data.assign(512, 0);
        // The size goes in as the room in the buffer and comes back as the number of bytes stored,
        // to which the vector is then cut.
        uint32_t size = static_cast<uint32_t>(data.size());
        status = key.QueryValue(name, &type, data.data(), &size);
        data.resize(size);
        return status;
    }

    bool KeyExists(const char* path)
    {
        RegistryKey key;
        // Opening does not create a missing key, so this check cannot bring about what it looks
        // for.
        return RegistryKey::Open(RegistryHiveId::CurrentUser, path, OxPlatform::RegistryAccess::Read, key) ==
               RegistryStatus::Success;
    }

    // One run of a setter: value, key text, value name; true on "OK".
    template <class T>
    bool Set(OXGUID guid, const T& value, const std::string& keyText, const std::string& name)
    {
        OXBehavior* block = Block(guid);
        // Text goes in as a string source, other types as their raw value. The type is deduced
        // from the argument, so callers must pass a std::string and not a literal.
        if constexpr (std::is_same_v<T, std::string>)
            FeedText(block, 0, value.c_str());
        else
            Feed(block, 0, value);
        FeedText(block, 1, keyText.c_str());
        FeedText(block, 2, name.c_str());
        Run(block);
        return block->IsOutputActive(0) != 0;
    }

    // One run of a getter; the output parameter's bytes come back.
    bool Get(OXGUID guid, const std::string& keyText, const std::string& name, std::vector<uint8_t>& output)
    {
        OXBehavior* block = Block(guid);
        FeedText(block, 0, keyText.c_str());
        FeedText(block, 1, name.c_str());
        Run(block);
        OXParameterOut* parameter = block->GetOutputParameter(0);
        const auto* bytes = static_cast<const uint8_t*>(parameter->GetReadDataPtr(1));
        // The bytes are copied whether or not the run succeeded, because the getters also leave a
        // defined value behind when they fail.
        output.assign(bytes, bytes + parameter->GetDataSize());
        return block->IsOutputActive(0) != 0;
    }

    // Reads up to four bytes as a number; missing bytes count as zero, so an empty vector gives 0
    // and nothing is read past the end.
    static uint32_t Word(const std::vector<uint8_t>& bytes)
    {
        uint32_t word = 0;
        std::memcpy(&word, bytes.data(), std::min<size_t>(4, bytes.size()));
        return word;
    }

    std::filesystem::path folder;
};

TEST_F(RegistryBlocksTest, ValuesLiveUnderTheDefaultPathOfTheRecord)
{
    const float speed = 1.5f;
    ASSERT_TRUE(Set(SetFloatValueGuid, speed, "Options\\", "Speed"));
    ASSERT_TRUE(Set(SetIntegerValueGuid, 42, "Options\\", "Lives"));
    ASSERT_TRUE(Set(SetBooleanValueGuid, 1, "Options\\", "Sound"));
    ASSERT_TRUE(Set(SetStringValueGuid, std::string("Ada"), "Options\\", "Player"));

    // The record's path is read as Software\Tiltway\Settings, the key text
    // follows it unchanged.
    RegistryValueType type = RegistryValueType::None;
    std::vector<uint8_t> stored;
    ASSERT_EQ(Stored("Software\\Tiltway\\SettingsOptions", "Speed", type, stored), RegistryStatus::Success);
    EXPECT_EQ(type, RegistryValueType::Integer);
    // A float is stored as an integer value with its bits unchanged: 1.5 has sign 0, exponent 127
    // and the top fraction bit set, which gives 0x3FC00000.
    EXPECT_EQ(Word(stored), 0x3FC00000u);
    ASSERT_EQ(Stored("Software\\Tiltway\\SettingsOptions", "Player", type, stored), RegistryStatus::Success);
    EXPECT_EQ(type, RegistryValueType::String);
    // The length 4 takes in the terminator, which is stored along with the three letters.
    EXPECT_EQ(std::string(stored.begin(), stored.end()), std::string("Ada", 4));

    // One read and what it must leave: the output taken and the exact bytes of the output
    // parameter, on failure too.
    struct ReadCase
    {
        const char* Label;
        OXGUID Block;
        std::string Key;
        std::string Name;
        bool Ok;
        std::vector<uint8_t> Output;
    };
    auto word = [](uint32_t value) {
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return bytes;
    };
    // Adds one byte for the terminator, as a string output includes it in its size.
    auto text = [](const char* value) { return std::vector<uint8_t>(value, value + std::strlen(value) + 1); };
    // The base takes 29 characters, so 483 more make a joined path of 512, one beyond the limit.
    const std::string tooLong(483, 'p');
    // On failure the output tells the reason. A number getter gives 2 when the value is missing or
    // of another type, 1 when the key cannot be opened, and 0 when the path or name is too long.
    // The string getter gives a single space.
    const ReadCase cases[] = {
        {"float", GetFloatValueGuid, "Options\\", "Speed", true, word(0x3FC00000)},
        {"integer", GetIntegerValueGuid, "Options\\", "Lives", true, word(42)},
        {"names in another case", GetIntegerValueGuid, "OPTIONS\\", "lives", true, word(42)},
        {"boolean", GetBooleanValueGuid, "Options\\", "Sound", true, word(1)},
        {"string", GetStringValueGuid, "Options\\", "Player", true, text("Ada")},
        {"missing integer", GetIntegerValueGuid, "Options\\", "Missing", false, word(2)},
        {"string where a number is asked", GetIntegerValueGuid, "Options\\", "Player", false, word(2)},
        {"number where a string is asked", GetStringValueGuid, "Options\\", "Lives", false, text(" ")},
        {"missing string", GetStringValueGuid, "Options\\", "Missing", false, text(" ")},
        {"key the store refuses", GetIntegerValueGuid, "\\\\Options", "Lives", false, word(1)},
        {"joined path of 512", GetIntegerValueGuid, tooLong, "Lives", false, word(0)},
        {"value name of 128", GetFloatValueGuid, "Options\\", std::string(128, 'n'), false, word(0)},
    };
    for (const ReadCase& sample : cases) {
        SCOPED_TRACE(sample.Label);
        std::vector<uint8_t> output;
        EXPECT_EQ(Get(sample.Block, sample.Key, sample.Name, output), sample.Ok);
        EXPECT_EQ(output, sample.Output);
    }

    // A read creates its key even when it fails.
    std::vector<uint8_t> output;
    EXPECT_FALSE(Get(GetIntegerValueGuid, "Fresh\\", "Nothing", output));
    EXPECT_TRUE(KeyExists("Software\\Tiltway\\SettingsFresh"));

    // One character beyond 511 is refused with its text.
    console.clear();
    EXPECT_FALSE(Set(SetIntegerValueGuid, 1, tooLong, "Lives"));
    EXPECT_TRUE(Logged("BF_SetIntegerValueToRegistry: registry path too long"));
    // The next two check the other lengths on the setters' side: a text of 256 characters and a
    // value name of 128 are both refused.
    EXPECT_FALSE(Set(SetStringValueGuid, std::string(256, 's'), "Options\\", "Player"));
    EXPECT_FALSE(Set(SetIntegerValueGuid, 1, "Options\\", std::string(128, 'n')));
}

TEST_F(RegistryBlocksTest, AJoinedPathOf511CharactersIsUsed)
{
    // Components of 9 letters and a backslash, so the store takes each.
    std::string keyText;
    // Ten characters are added per turn until 480 are reached. The next line then adds 511 - 29 -
    // 480 = 2 letters to land exactly on the limit.
    while (keyText.size() + 10 <= 480)
        keyText += "abcdefghi\\";
    keyText += std::string(511 - 29 - keyText.size(), 'z');
    ASSERT_EQ(keyText.size() + 29, 511u);
    EXPECT_TRUE(Set(SetIntegerValueGuid, 5, keyText, "Deep"));
    std::vector<uint8_t> output;
    EXPECT_TRUE(Get(GetIntegerValueGuid, keyText, "Deep", output));
    EXPECT_EQ(Word(output), 5u);
}

TEST_F(RegistryBlocksTest, WithoutARecordTheValueBlocksRefuse)
{
    // The manager stays and its record goes, so the blocks still run but have no base path to put
    // before the key text.
    manager->DeleteGameInfo();
    EXPECT_FALSE(Set(SetIntegerValueGuid, 1, "Options\\", "Lives"));
    EXPECT_TRUE(Logged("BF_SetIntegerValueToRegistry: System was not sent by the BF player"));
    std::vector<uint8_t> output;
    EXPECT_FALSE(Get(GetStringValueGuid, "Options\\", "Player", output));
    EXPECT_TRUE(Logged("BF_GetStringValueFromRegistry: System was not sent by the BF player"));
}

TEST_F(RegistryBlocksTest, AnArrayIsLaidOutByColumnAndRowAndReadsBack)
{
    OXDataArray* scores = Array("Scores");
    scores->InsertColumn(-1, OX_ARRAYTYPE_INT, "Points");
    scores->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Time");
    scores->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Name");
    const int points[] = {900, 450};
    const float times[] = {61.5f, 75.25f};
    const char* names[] = {"Ada", "Grace"};
    for (int row = 0; row < 2; ++row) {
        scores->InsertRow(-1);
        scores->SetElementValue(row, 0, &points[row], 4);
        scores->SetElementValue(row, 1, &times[row], 4);
        scores->SetElementStringValue(row, 2, names[row]);
    }
    OXBehavior* write = Block(WriteRegistryGuid);
    // The local parameter set to 1 selects the array mode; the value mode test below leaves it at
    // its default.
    SetLocal(write, 0, 1);
    FeedText(write, 0, "Software\\TiltwayTest");
    FeedObject(write, 2, scores);
    Run(write);
    ASSERT_TRUE(write->IsOutputActive(0));
    // The array's name becomes a key with one subkey per column, numbered from 0, and a value per
    // row in it. "Grace", in row 1 and column 2, is therefore value "1" under Scores\2.
    for (const char* key : {"Software\\TiltwayTest\\Scores\\0", "Software\\TiltwayTest\\Scores\\1",
                            "Software\\TiltwayTest\\Scores\\2"})
        for (const char* value : {"0", "1"}) {
            RegistryValueType type = RegistryValueType::None;
            std::vector<uint8_t> stored;
            EXPECT_EQ(Stored(key, value, type, stored), RegistryStatus::Success) << key << " " << value;
        }

    OXDataArray* copy = Array("Copy");
    // The copy gets the same columns and two rows before the read, so its cells are all that has
    // to come from the store.
    copy->InsertColumn(-1, OX_ARRAYTYPE_INT, "Points");
    copy->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Time");
    copy->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Name");
    copy->InsertRow(-1);
    copy->InsertRow(-1);
    OXBehavior* read = Block(ReadRegistryGuid);
    SetLocal(read, 0, 1);
    FeedText(read, 0, "Software\\TiltwayTest");
    FeedObject(read, 2, copy);
    // The stored name is given separately because the target array is called "Copy", while the
    // data lies under "Scores".
    FeedText(read, 3, "Scores");
    Run(read);
    ASSERT_TRUE(read->IsOutputActive(0));
    for (int row = 0; row < 2; ++row) {
        int point = 0;
        float time = 0;
        char name[16] = {};
        copy->GetElementValue(row, 0, &point);
        copy->GetElementValue(row, 1, &time);
        copy->GetElementStringValue(row, 2, name, sizeof(name));
        EXPECT_EQ(point, points[row]);
        // Exact equality is right here, as the bits are kept and 61.5 and 75.25 have exact binary
        // forms.
        EXPECT_EQ(time, times[row]);
        EXPECT_STREQ(name, names[row]);
    }

    // A section ending in a backslash doubles it: the store refuses the key.
    console.clear();
    FeedText(write, 0, "Software\\TiltwayTest\\");
    // Output 0 is still active from the successful write and is cleared before the run that must
    // fail.
    write->ActivateOutput(0, 0);
    Run(write);
    EXPECT_TRUE(write->IsOutputActive(1));
    EXPECT_TRUE(Logged("BF_WriteRegistry: failed to create : HKEY_CURRENT_USER\\Software\\TiltwayTest\\\\Scores\\0\\"));
}

TEST_F(RegistryBlocksTest, ValueModeReadsOnlyAValueOfTheAskedKind)
{
    OXBehavior* write = Block(WriteRegistryGuid);
    // In value mode input 0 is the section, input 1 the value's name and input 3 the value; the
    // array input stays unused.
    FeedText(write, 0, "Software\\TiltwayTest");
    FeedText(write, 1, "Count");
    Feed(write, 3, 7);
    Run(write);
    ASSERT_TRUE(write->IsOutputActive(0));

    OXBehavior* read = Block(ReadRegistryGuid);
    FeedText(read, 0, "Software\\TiltwayTest");
    FeedText(read, 1, "Count");
    Run(read);
    EXPECT_TRUE(read->IsOutputActive(0));
    EXPECT_EQ(Output<int>(read, 0), 7);

    // The text goes under a section of its own, so the same name "Count" exists once as a number
    // and once as a string.
    FeedText(write, 0, "Software\\TiltwayTest\\Texts");
    OXParameterLocal* text = context->CreateOXParameterLocal("text", OXTYPE_STRING, 0);
    text->SetStringValue("seven");
    // The input becomes a string before the string source is attached, and the assertion below
    // ends the test if the source is not accepted.
    write->GetInputParameter(3)->SetGUID(OXTYPE_STRING);
    ASSERT_EQ(write->GetInputParameter(3)->SetDirectSource(text), OX_OK);
    Run(write);
    console.clear();
    FeedText(read, 0, "Software\\TiltwayTest\\Texts");
    read->ActivateOutput(0, 0);
    Run(read);
    EXPECT_TRUE(read->IsOutputActive(1));
    EXPECT_TRUE(Logged("BF_ReadRegistry:  ReadError: Count."));
    // The output keeps its 4 bytes, so the refused text, 6 bytes with its terminator, did not
    // reach the integer parameter.
    EXPECT_EQ(read->GetOutputParameter(0)->GetDataSize(), 4);

    // A section beyond 199 characters is refused, not cut into another key.
    console.clear();
    FeedText(read, 0, std::string(200, 's').c_str());
    // The failed read before this one left output 1 active, so it is cleared to let the check show
    // the new refusal.
    read->ActivateOutput(1, 0);
    Run(read);
    EXPECT_TRUE(read->IsOutputActive(1));
    EXPECT_TRUE(Logged("BF_ReadRegistry: Registry path is too long"));
}

} // namespace
} // namespace interfacetests
