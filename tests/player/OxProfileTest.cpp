/*
 * Checks how ini files are read and written through OxPlatform, mostly on real files in temporary
 * folders. The reading tests write raw text with mixed line ends, odd spacing and malformed lines,
 * then ask for single values. The main writing test compares the whole text of the file
 * afterwards, so a change to a line that was not addressed shows up as well. The last test works
 * on a ProfileDocument in memory.
 */
#include "OxProfile.h"
#include "OxProfileDocument.h"
#include "PlayerTestSupport.h"

#include <filesystem>

namespace {

// The default fallback "?" marks a key that was not found, which keeps it apart from a key found
// with an empty value. The capacity passed on must not exceed the 600 bytes of the buffer.
std::string Read(const std::string& file, const char* section, const char* key, const char* fallback = "?",
                 size_t capacity = 64)
{
    char buffer[600];
    OxPlatform::ReadProfileString(section, key, fallback, buffer, capacity, file.c_str());
    return buffer;
}

} // namespace

TEST(OxProfileTest, ValuesAreFoundByTheProfileRules)
{
    TemporaryFolder folder;
    const std::string file = folder / "rules.ini";
    WriteText(file, "; a comment = not a key\n"
                    "orphan=before any section\n"
                    "[ Graphics ]\r\n"
                    "  Width  =  800  \r\n"
                    "Quoted=\"spaced value \"\n"
                    "Single='x'\n"
                    "Half=\"open\n"
                    "NoEquals\n"
                    "Width=900\n"
                    "[graphics]\n"
                    "Height=600\n"
                    "[Other]\n"
                    "Width=1\n"
                    "[Unclosed\n"
                    "Key=rest of line names the section");
    const struct {
        const char* Section;
        const char* Key;
        const char* Expected;
    } cases[] = {
        {"graphics", "WIDTH", "800"},          // names without case, blanks dropped, the first entry wins
        {"Graphics", "Quoted", "spaced value "}, // one pair of enclosing quotes removed
        {"Graphics", "Single", "x"},
        {"Graphics", "Half", "\"open"},
        {"Graphics", "NoEquals", ""},
        {"Graphics", "Height", "?"},           // only the first section of a name counts
        {"Other", "Width", "1"},
        {"Unclosed", "Key", "rest of line names the section"},
        {"Graphics", "orphan", "?"},
        {"Graphics", "; a comment", "?"},
        {"Missing", "Width", "?"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Read(file, entry.Section, entry.Key), entry.Expected) << entry.Section << "." << entry.Key;
    // A capacity of 4 leaves room for three characters and the terminating zero, so "spaced value
    // " is cut to "spa".
    EXPECT_EQ(Read(file, "Graphics", "Quoted", "?", 4), "spa");
    // A null fallback reads as an empty string, here with a file that does not exist.
    EXPECT_EQ(Read(folder / "absent.ini", "Graphics", "Width", nullptr), "");
}

TEST(OxProfileTest, NumbersReadAsTheWin32ReaderReadsThem)
{
    TemporaryFolder folder;
    const std::string file = folder / "numbers.ini";
    WriteText(file, "[N]\nplain=42\nsigned=-17\nplus=+5\nhex=0x1F\noctal=0o17\nbinary=0b101\nupper=0X10\n"
                    "trailing=12ab\nwords=abc\nempty=\nwrap=4294967297\nspaced= 7 \nquoted=\"8\"\n");
    // Digits count up to the first character that does not fit: 12ab gives 12, and 0X10 gives 0
    // because the prefix is known in lower case only. 4294967297 is 2^32 + 1 and wraps to 1. An
    // empty value gives the default like a missing key, while a word gives 0.
    const struct {
        const char* Key;
        int Expected;
    } cases[] = {
        {"plain", 42}, {"signed", -17}, {"plus", 5},     {"hex", 31},     {"octal", 15},  {"binary", 5},
        {"upper", 0},  {"trailing", 12}, {"words", 0},   {"empty", -99},  {"wrap", 1},    {"spaced", 7},
        {"quoted", 8}, {"missing", -99},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(OxPlatform::ReadProfileInt("n", entry.Key, -99, file.c_str()), entry.Expected) << entry.Key;
}

TEST(OxProfileTest, WritingKeepsEveryOtherLineAndOrdersNewKeysByFirstWriting)
{
    TemporaryFolder folder;
    const std::string file = folder / "write.ini";
    WriteText(file, "; kept comment\n[Graphics]\nWidth=640\n; inside\n\n[Window]\nX=1\n");
    // The entry is found without regard to case, but its line is rewritten in the caller's
    // spelling: Width=640 becomes WIDTH=800.
    ASSERT_TRUE(OxPlatform::WriteProfileString("graphics", "WIDTH", "800", file.c_str()));
    // A new key goes directly after the section's last entry, ahead of the comment and the blank
    // line that follow it.
    ASSERT_TRUE(OxPlatform::WriteProfileString("Graphics", "Height", "600", file.c_str()));
    // A section not yet in the file is added at its end; Debug then lands behind Rookie.
    ASSERT_TRUE(OxPlatform::WriteProfileString("Game", "Rookie", "1", file.c_str()));
    ASSERT_TRUE(OxPlatform::WriteProfileString("Game", "Debug", "0", file.c_str()));
    // The input has bare line feeds, yet each line comes back with CR LF, the untouched ones
    // included.
    EXPECT_EQ(ReadText(file), "; kept comment\r\n[Graphics]\r\nWIDTH=800\r\nHeight=600\r\n; inside\r\n\r\n"
                              "[Window]\r\nX=1\r\n[Game]\r\nRookie=1\r\nDebug=0\r\n");

    const std::string fresh = folder / "fresh.ini";
    ASSERT_TRUE(OxPlatform::WriteProfileString("Startup", "LogMode", "1", fresh.c_str()));
    EXPECT_EQ(ReadText(fresh), "[Startup]\r\nLogMode=1\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              2); // no temporary file is left beside them
}

TEST(OxProfileTest, AFileThatCannotBeReadIsNotReplaced)
{
    TemporaryFolder folder;
    const std::string notAFile = folder / "folder.ini";
    // A folder under the ini file's name exists but cannot be read as a file, so the write has to
    // fail and leave it in place.
    std::filesystem::create_directory(notAFile);
    EXPECT_FALSE(OxPlatform::WriteProfileString("A", "B", "1", notAFile.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(notAFile));
    EXPECT_FALSE(OxPlatform::WriteProfileString("A", "B", "1", (folder / "missing/x.ini").c_str()));
}

TEST(OxProfileTest, DocumentsRoundTripTheirLines)
{
    const OxPlatform::ProfileDocument document("[A]\nk=v\r\n\n;c\nlast");
    EXPECT_EQ(document.Text(), "[A]\r\nk=v\r\n\r\n;c\r\nlast\r\n");
    std::string value;
    // A line without an equals sign counts as a key with an empty value, so Find succeeds here;
    // only its result tells this from a missing key.
    EXPECT_TRUE(document.Find("A", "last", value));
    EXPECT_EQ(value, "");
}
