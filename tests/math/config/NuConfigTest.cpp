/*
 * Stores text values through NuConfig and compares them with what a later instance reads and with
 * the raw registry file. The fixture points XDG_CONFIG_HOME at a new temporary folder before each
 * case, so the user's own configuration stays out of play. Write and Read go through a NuConfig of
 * their own on each call, so a value can only travel between them by way of the file. HiveText and
 * WriteHive bypass NuConfig to inspect or plant the file's text.
 */
#include "NuConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every case gets a configuration folder of its own.
class NuConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and is
        // copied to folder only afterwards.
        char pattern[] = "/tmp/NuConfigTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        hivePath = folder / "Lumivore" / "CurrentUser.registry";
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        unsetenv("XDG_CONFIG_HOME");
    }

    // A missing file gives an empty string, so a check that some text is absent also passes when
    // nothing was written.
    std::string HiveText() const
    {
        std::ifstream in(hivePath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteHive(const std::string& text) const
    {
        // A fresh folder has no subfolders yet, and opening the stream would not create them.
        std::filesystem::create_directories(hivePath.parent_path());
        std::ofstream(hivePath, std::ios::binary) << text;
    }
    static void Write(const char* section, const char* name, const char* text)
    {
        NuConfig config;
        config.OpenSection(section, NuConfig::WRITE);
        config.WriteStringEntry(name, text);
        config.CloseSection(section);
    }
    // Returns the value, or the marker "<failed>"; size receives the raw return value, which
    // counts the terminator.
    static std::string Read(const char* section, const char* name, uint32_t* size = nullptr)
    {
        NuConfig config;
        config.OpenSection(section, NuConfig::READ);
        char buffer[NuConfig::ReadBufferSize];
        // With the buffer full of 'x', a value copied without its terminator would show up with a
        // tail of them.
        std::memset(buffer, 'x', sizeof buffer);
        const uint32_t stored = config.ReadStringEntry(name, buffer);
        if (size)
            *size = stored;
        return stored == NuConfig::ReadFailed ? std::string("<failed>") : std::string(buffer);
    }

    std::filesystem::path folder;
    std::filesystem::path hivePath;
};

TEST_F(NuConfigTest, WrittenValueReadsBackInALaterInstance)
{
    Write("Audio", "Volume", "80");
    uint32_t size = 0;
    EXPECT_EQ(Read("Audio", "Volume", &size), "80");
    // Two digits and the terminator.
    EXPECT_EQ(size, 3u);
    // Stored below the fixed key, atomically (no temporary left beside it).
    EXPECT_NE(HiveText().find("key Software\\Lumivore\\UserConfig\\Audio\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(hivePath.string() + ".tmp"));
}

TEST_F(NuConfigTest, ReadLimitIsTwoHundredFiftySixBytes)
{
    // 255 letters and the terminator fill the 256 bytes exactly; the next value needs 257 and
    // fails as a whole instead of being cut.
    const std::string longest(255, 'a');
    Write("Limits", "Longest", longest.c_str());
    Write("Limits", "TooLong", std::string(256, 'b').c_str());
    Write("Limits", "Long", std::string(300, 'c').c_str());
    Write("Limits", "Empty", "");
    uint32_t size = 0;
    EXPECT_EQ(Read("Limits", "Longest", &size), longest);
    EXPECT_EQ(size, 256u);
    EXPECT_EQ(Read("Limits", "TooLong", &size), "<failed>");
    EXPECT_EQ(size, NuConfig::ReadFailed);
    EXPECT_EQ(Read("Limits", "Long"), "<failed>");
    EXPECT_EQ(Read("Limits", "Empty", &size), "");
    // An empty value still stores its terminator, which sets it apart from the absent one below.
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(Read("Limits", "Absent"), "<failed>");
}

TEST_F(NuConfigTest, FailedReadLeavesTheBufferAlone)
{
    Write("Limits", "Long", std::string(300, 'c').c_str());
    NuConfig config;
    config.OpenSection("Limits", NuConfig::READ);
    char buffer[NuConfig::ReadBufferSize] = "kept";
    EXPECT_EQ(config.ReadStringEntry("Long", buffer), NuConfig::ReadFailed);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(config.ReadStringEntry(nullptr, buffer), NuConfig::ReadFailed);
    // A null name or a null buffer gives the ordinary failure result.
    EXPECT_EQ(config.ReadStringEntry("Long", nullptr), NuConfig::ReadFailed);
}

TEST_F(NuConfigTest, ValueStoredWithoutTerminatorIsReadTerminated)
{
    // Another program may store a string value without its terminator.
    WriteHive("key Software\\Lumivore\\UserConfig\\Raw\n"
              "value \"Plain\" string \"abc\"\n"
              "value \"Full\" string \"" +
              std::string(256, 'f') +
              "\"\n"
              "value \"Number\" integer 7\n");
    uint32_t size = 0;
    EXPECT_EQ(Read("Raw", "Plain", &size), "abc");
    // Three stored letters plus the terminator that reading adds.
    EXPECT_EQ(size, 4u);
    // The 256 stored letters leave no room for the added terminator.
    EXPECT_EQ(Read("Raw", "Full"), "<failed>");
    // An integer value is not converted to text.
    EXPECT_EQ(Read("Raw", "Number"), "<failed>");
}

TEST_F(NuConfigTest, SectionsAndValueNamesIgnoreCase)
{
    Write("Video", "Width", "640");
    // Differs from the first write only in case, so it must replace that value.
    Write("VIDEO", "WIDTH", "800");
    EXPECT_EQ(Read("video", "width"), "800");
    // The case of the first writer is kept, and there is one key and one value.
    const std::string text = HiveText();
    EXPECT_NE(text.find("key Software\\Lumivore\\UserConfig\\Video\n"), std::string::npos);
    EXPECT_EQ(text.find("VIDEO"), std::string::npos);
    // The terminator is part of the stored text, written as the two characters \0.
    EXPECT_NE(text.find("value \"Width\" string \"800\\0\""), std::string::npos);
    EXPECT_EQ(text.find("WIDTH"), std::string::npos);
}

TEST_F(NuConfigTest, HandWrittenHiveInOtherCaseIsFound)
{
    // Differs from the written form in the case of the key and the value name, and in its CRLF
    // line ends.
    WriteHive("key SOFTWARE\\lumivore\\userconfig\\Game\r\n"
              "value \"LANGUAGE\" string \"fr\\0\"\r\n");
    EXPECT_EQ(Read("GAME", "language"), "fr");
}

TEST_F(NuConfigTest, SectionNamesThatLeaveTheKeyAreRefused)
{
    Write("Inside", "Value", "secret");
    // Covers parent and self steps, empty parts from leading, doubled or trailing separators, and
    // a line break, which would split the key line of this line-based file.
    const char* refused[] = { "..",         ".",      "",    "..\\Inside", "a\\..\\Inside",
                              "\\Software", "a\\\\b", "a\\", "a\\.",       "a\nb" };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        Write(name, "Planted", "x");
        // Asks for "Value", not "Planted": if "..\Inside" were resolved, the read would return
        // "secret".
        EXPECT_EQ(Read(name, "Value"), "<failed>");
    }
    Write(nullptr, "Planted", "x");
    // One search of the raw file covers the writes of the loop and the one with a null section.
    EXPECT_EQ(HiveText().find("Planted"), std::string::npos);
    EXPECT_EQ(Read("Inside", "Value"), "secret");
    // Nested sections are plain sub-keys.
    Write("Outer\\Inner", "Value", "deep");
    EXPECT_EQ(Read("outer\\inner", "Value"), "deep");
}

TEST_F(NuConfigTest, SectionIsUsableOnlyWhileOpenAndInItsMode)
{
    NuConfig config;
    config.OpenSection("Modes", NuConfig::WRITE);
    config.WriteStringEntry("Written", "1");
    char buffer[NuConfig::ReadBufferSize];
    // The value was written just above, but a section opened for writing does not answer reads.
    EXPECT_EQ(config.ReadStringEntry("Written", buffer), NuConfig::ReadFailed);
    config.CloseSection("Modes");
    config.WriteStringEntry("AfterClose", "1");
    config.OpenSection("Modes", NuConfig::READ);
    config.WriteStringEntry("InReadMode", "1");
    EXPECT_EQ(config.ReadStringEntry("Written", buffer), 2u);
    // Neither the write after closing nor the one in read mode may have reached the file.
    EXPECT_EQ(config.ReadStringEntry("AfterClose", buffer), NuConfig::ReadFailed);
    EXPECT_EQ(config.ReadStringEntry("InReadMode", buffer), NuConfig::ReadFailed);
    // Null arguments only have to be survived; nothing is checked afterwards.
    config.WriteStringEntry(nullptr, "1");
    config.WriteStringEntry("Null", nullptr);
}

TEST_F(NuConfigTest, OpeningAMissingSectionCreatesItAlsoForReading)
{
    NuConfig config;
    // No value is written, so the key in the file can only come from the opening.
    config.OpenSection("Fresh", NuConfig::READ);
    EXPECT_NE(HiveText().find("key Software\\Lumivore\\UserConfig\\Fresh\n"), std::string::npos);
}

TEST_F(NuConfigTest, UnreadableHiveIsNeitherReadNorOverwritten)
{
    // The closing quote is missing, so the file cannot be parsed. Rewriting it from an incomplete
    // reading would lose the user's data, hence the write must change nothing.
    const std::string damaged = "key Software\\Lumivore\\UserConfig\\Game\nvalue \"Name\" string \"unterminated\n";
    WriteHive(damaged);
    Write("Game", "Name", "new");
    EXPECT_EQ(Read("Game", "Name"), "<failed>");
    EXPECT_EQ(HiveText(), damaged);
}

TEST_F(NuConfigTest, LeftoverTemporaryFromACrashedWriterIsHarmless)
{
    Write("Game", "Name", "before");
    // A half-written key line, as if the writer had stopped midway. Reads must keep to the real
    // file, and the next write must get past the leftover.
    std::ofstream(hivePath.string() + ".tmp", std::ios::binary) << "key Software\\Lum";
    EXPECT_EQ(Read("Game", "Name"), "before");
    Write("Game", "Name", "after");
    EXPECT_EQ(Read("Game", "Name"), "after");
}

TEST_F(NuConfigTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int valuesPerProcess = 40;
    // Both processes inherit the folder and the environment, so they update the same file. A
    // writer that saved a stale copy would drop values of the other one.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Different prefixes keep the 80 names apart, so a lost update shows as a missing value.
    const char* own = child == 0 ? "Child" : "Parent";
    for (int i = 0; i < valuesPerProcess; ++i)
        Write("Shared", (std::string(own) + std::to_string(i)).c_str(), std::to_string(i).c_str());
    if (child == 0)
        _exit(0);
    int status = 0;
    // The child must have finished before the values are counted on.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    for (int i = 0; i < valuesPerProcess; ++i) {
        EXPECT_EQ(Read("Shared", ("Child" + std::to_string(i)).c_str()), std::to_string(i));
        EXPECT_EQ(Read("Shared", ("Parent" + std::to_string(i)).c_str()), std::to_string(i));
    }
}

TEST_F(NuConfigTest, HomeConfigFolderIsUsedWithoutXdgConfigHome)
{
    unsetenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied because the pointer from getenv may not survive the setenv below.
    const std::string home = savedHome ? savedHome : "";
    setenv("HOME", folder.c_str(), 1);
    Write("Game", "Name", "home");
    EXPECT_EQ(Read("Game", "Name"), "home");
    EXPECT_TRUE(std::filesystem::exists(folder / ".config" / "Lumivore" / "CurrentUser.registry"));
    // HOME is put back for later tests in this process; a variable that was unset is unset again,
    // not left empty.
    if (savedHome)
        setenv("HOME", home.c_str(), 1);
    else
        unsetenv("HOME");
}

} // namespace
