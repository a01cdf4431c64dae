// The registry store layer is linked into NuMath, which exports it; its
// header lives with the layer.
#include "OxRegistryKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using namespace OxPlatform;

// Gives each test its own empty store: SetUp makes a fresh temporary folder and points
// XDG_CONFIG_HOME at it, and TearDown removes both. Keys made in one test can therefore not be
// seen in another.
class OxRegistryKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the six X characters in place, so this has to be a writable array. The
        // folder member is set only afterwards, when the pattern holds the real name.
        char pattern[] = "/tmp/OxRegistryKeyTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The last argument makes setenv replace a value already in the environment, which keeps
        // the tests away from the user's own configuration.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        unsetenv("XDG_CONFIG_HOME");
    }
    // Reads the hive file straight from disk, past the registry classes, so a test can check the
    // stored text itself. If the file is missing the result is an empty string, and a search in it
    // fails.
    std::string HiveText() const
    {
        std::ifstream in(folder / "Lumivore" / "CurrentUser.registry", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path folder;
};

TEST_F(OxRegistryKeyTest, TypedValuesSurviveTheTextFile)
{
    RegistryKey key;
    // One trailing backslash is accepted, and the missing parent keys are made on the way to the
    // last one.
    ASSERT_EQ(RegistryKey::Create(RegistryHiveId::CurrentUser, "Software\\Game\\Scores\\2\\", RegistryAccess::All, key),
              RegistryStatus::Success);
    const uint32_t number = 0x3FC00000;
    // A zero byte, a quote, a backslash, a newline and a byte above ASCII: values that a text
    // format made of quoted lines cannot store as they stand.
    const uint8_t bytes[] = { 0, 1, '"', '\\', '\n', 0xFF };
    const char text[] = "line\nwith \"quotes\" \\ and \t tab";
    ASSERT_EQ(key.SetValue("0", RegistryValueType::Integer, &number, 4), RegistryStatus::Success);
    ASSERT_EQ(key.SetValue("Blob", RegistryValueType::Binary, bytes, sizeof bytes), RegistryStatus::Success);
    // A null name sets the key's unnamed value, which is read back below with an empty name. The
    // size counts the terminating zero, which has to come back too.
    ASSERT_EQ(key.SetValue(nullptr, RegistryValueType::String, text, sizeof text), RegistryStatus::Success);
    ASSERT_EQ(key.SetValue("Empty", RegistryValueType::Binary, nullptr, 0), RegistryStatus::Success);

    RegistryKey reopened;
    // The path differs from the created one in letter case and has no trailing backslash, yet must
    // reach the same key. The first handle is still open, so its values must be visible without
    // closing it.
    ASSERT_EQ(
        RegistryKey::Open(RegistryHiveId::CurrentUser, "software\\GAME\\scores\\2", RegistryAccess::Read, reopened),
        RegistryStatus::Success);
    uint8_t buffer[64];
    uint32_t size = sizeof buffer;
    RegistryValueType type = RegistryValueType::None;
    ASSERT_EQ(reopened.QueryValue("0", &type, buffer, &size), RegistryStatus::Success);
    EXPECT_EQ(type, RegistryValueType::Integer);
    ASSERT_EQ(size, 4u);
    uint32_t readNumber = 0;
    std::memcpy(&readNumber, buffer, 4);
    EXPECT_EQ(readNumber, number);
    // The size is the buffer's capacity on the way in and the value's length on the way out, so it
    // is reset before each read. Left at 4 from the integer, it would be too small for the 6 bytes
    // of the blob.
    size = sizeof buffer;
    ASSERT_EQ(reopened.QueryValue("blob", &type, buffer, &size), RegistryStatus::Success);
    EXPECT_EQ(type, RegistryValueType::Binary);
    // Strings built with an explicit length compare all 6 bytes. A comparison of C strings would
    // stop at the first byte, which is zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size),
              std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    size = sizeof buffer;
    ASSERT_EQ(reopened.QueryValue("", &type, buffer, &size), RegistryStatus::Success);
    EXPECT_EQ(type, RegistryValueType::String);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), std::string(text, sizeof text));
    size = sizeof buffer;
    ASSERT_EQ(reopened.QueryValue("Empty", &type, buffer, &size), RegistryStatus::Success);
    EXPECT_EQ(size, 0u);
    // Integers are written in decimal: 0x3FC00000 is 1069547520. Both handles are still open here,
    // so the text must reach the disk before a key is closed.
    EXPECT_NE(HiveText().find("value \"0\" integer 1069547520\n"), std::string::npos);
}

TEST_F(OxRegistryKeyTest, SmallBufferGetsTheSizeNeededAndIsLeftAlone)
{
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryHiveId::CurrentUser, "Software\\Game", RegistryAccess::All, key),
              RegistryStatus::Success);
    ASSERT_EQ(key.SetValue("Name", RegistryValueType::String, "abcdef", 7), RegistryStatus::Success);
    // The known content shows whether a refused read wrote part of the value.
    char buffer[4] = "xyz";
    uint32_t size = sizeof buffer;
    // The value takes 7 bytes with its terminator and the buffer has 4, so the call reports
    // MoreData, sets the size to 7 and copies nothing.
    EXPECT_EQ(key.QueryValue("Name", nullptr, buffer, &size), RegistryStatus::MoreData);
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(buffer, "xyz");
    size = 0;
    // With no buffer the call is a question about the size, so it succeeds even though the size
    // passed in is 0.
    EXPECT_EQ(key.QueryValue("Name", nullptr, nullptr, &size), RegistryStatus::Success);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(key.QueryValue("Name", nullptr, buffer, nullptr), RegistryStatus::InvalidArgument);
    EXPECT_EQ(key.QueryValue("Missing", nullptr, nullptr, &size), RegistryStatus::NotFound);
}

TEST_F(OxRegistryKeyTest, AccessRightsAreThoseTheKeyWasOpenedWith)
{
    RegistryKey writer;
    ASSERT_EQ(RegistryKey::Create(RegistryHiveId::CurrentUser, "Software\\Game", RegistryAccess::SetValue, writer),
              RegistryStatus::Success);
    EXPECT_EQ(writer.SetValue("v", RegistryValueType::String, "1", 2), RegistryStatus::Success);
    uint32_t size = 0;
    // Asking only for the size still counts as reading, and this handle was opened with the right
    // to set values and nothing more.
    EXPECT_EQ(writer.QueryValue("v", nullptr, nullptr, &size), RegistryStatus::AccessDenied);
    RegistryKey child;
    // The right is checked on the parent handle; asking for full access to the child does not
    // help.
    EXPECT_EQ(writer.CreateSubKey("Child", RegistryAccess::All, child), RegistryStatus::AccessDenied);
    std::string name;
    EXPECT_EQ(writer.EnumerateSubKey(0, name), RegistryStatus::AccessDenied);

    RegistryKey reader;
    ASSERT_EQ(RegistryKey::Open(RegistryHiveId::CurrentUser, "Software\\Game", RegistryAccess::Read, reader),
              RegistryStatus::Success);
    EXPECT_EQ(reader.SetValue("v", RegistryValueType::String, "2", 2), RegistryStatus::AccessDenied);
    EXPECT_EQ(reader.DeleteValue("v"), RegistryStatus::AccessDenied);
    RegistryKey closed;
    // A handle that was never opened gives InvalidArgument, which keeps it apart from an open
    // handle that lacks a right.
    EXPECT_EQ(closed.QueryValue("v", nullptr, nullptr, &size), RegistryStatus::InvalidArgument);
}

TEST_F(OxRegistryKeyTest, EnumerationAndDeletion)
{
    RegistryKey root;
    ASSERT_EQ(RegistryKey::Create(RegistryHiveId::CurrentUser, "Software\\Game", RegistryAccess::All, root),
              RegistryStatus::Success);
    RegistryKey child;
    // The order matters: "Alpha\\Deep" makes Alpha as a parent, and the last name, "ALPHA", opens
    // that same key. After the loop child is therefore a handle to Alpha, which the value and
    // deletion checks below rely on.
    for (const char* name : { "beta", "Alpha\\Deep", "gamma", "ALPHA" })
        ASSERT_EQ(root.CreateSubKey(name, RegistryAccess::All, child), RegistryStatus::Success);
    ASSERT_EQ(child.SetValue("second", RegistryValueType::String, "", 1), RegistryStatus::Success);
    ASSERT_EQ(child.SetValue("first", RegistryValueType::String, "", 1), RegistryStatus::Success);
    std::string names;
    std::string name;
    uint32_t index = 0;
    while (root.EnumerateSubKey(index++, name) == RegistryStatus::Success)
        names += name + ",";
    // Subkeys come back sorted, not in the order they were made, and Alpha keeps the spelling it
    // was created with.
    EXPECT_EQ(names, "Alpha,beta,gamma,");
    EXPECT_EQ(child.EnumerateValue(0, name, nullptr), RegistryStatus::Success);
    // Values, unlike subkeys, come back in the order they were set: "second" was written before
    // "first".
    EXPECT_EQ(name, "second");
    EXPECT_EQ(child.EnumerateValue(2, name, nullptr), RegistryStatus::NoMoreItems);

    // Deleting a key takes its subkeys with it, so Alpha\\Deep is gone as well, and the name
    // matches in any letter case.
    EXPECT_EQ(root.DeleteSubKey("alpha"), RegistryStatus::Success);
    EXPECT_EQ(root.DeleteSubKey("alpha"), RegistryStatus::NotFound);
    RegistryKey gone;
    EXPECT_EQ(RegistryKey::Open(RegistryHiveId::CurrentUser, "Software\\Game\\Alpha\\Deep", RegistryAccess::Read, gone),
              RegistryStatus::NotFound);
    // A handle to a deleted key no longer reaches anything.
    uint32_t size = 0;
    EXPECT_EQ(child.QueryValue("first", nullptr, nullptr, &size), RegistryStatus::NotFound);
    // Writing through the stale handle must fail too, and must not bring the deleted key back.
    EXPECT_EQ(child.SetValue("first", RegistryValueType::String, "", 1), RegistryStatus::NotFound);
    EXPECT_EQ(child.CreateSubKey("Again", RegistryAccess::All, gone), RegistryStatus::NotFound);
    EXPECT_EQ(root.DeleteValue("absent"), RegistryStatus::NotFound);
}

TEST_F(OxRegistryKeyTest, PathsAndNamesOutsideTheRulesAreRefused)
{
    RegistryKey key;
    const std::string longComponent(RegistryLimits::KeyNameLength + 1, 'k');
    // In order: a leading backslash, an empty component, a parent reference, a dot alone and at
    // the end, two trailing backslashes where one is allowed, a control character, and a component
    // one character over the limit.
    for (const char* path :
         { "\\Software", "a\\\\b", "a\\..\\b", ".", "a\\.", "a\\b\\\\", "tab\there", longComponent.c_str() }) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RegistryKey::Create(RegistryHiveId::CurrentUser, path, RegistryAccess::All, key),
                  RegistryStatus::InvalidName);
    }
    ASSERT_EQ(RegistryKey::Create(RegistryHiveId::CurrentUser, "Software", RegistryAccess::All, key),
              RegistryStatus::Success);
    const std::string longName(RegistryLimits::ValueNameLength + 1, 'n');
    EXPECT_EQ(key.SetValue(longName.c_str(), RegistryValueType::String, "", 1), RegistryStatus::InvalidName);
    const uint16_t shortNumber = 1;
    // An integer value has to be exactly 4 bytes long; 2 bytes are refused.
    EXPECT_EQ(key.SetValue("n", RegistryValueType::Integer, &shortNumber, 2), RegistryStatus::InvalidArgument);
    EXPECT_EQ(key.SetValue("n", static_cast<RegistryValueType>(7), "", 1), RegistryStatus::InvalidArgument);
    // An empty path is refused here, not taken to mean the key itself.
    EXPECT_EQ(key.DeleteSubKey(""), RegistryStatus::InvalidName);
}

} // namespace
