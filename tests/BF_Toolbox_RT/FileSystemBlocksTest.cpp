// The file, folder and system blocks in a folder of the test's own: copies,
// folders, deletes, the current folder and data paths in another letter
// case as one table; listings held against Python's own matching; the
// memory status against /proc/meminfo; search paths replaced; the system's
// version; an environment variable; file names cut out of paths.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

#include "OXDataArray.h"
#include "OXPathManager.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID CopyFileGuid(0x22E510F9, 0x070F528A);
constexpr OXGUID CreateDirectoryGuid(0x03442842, 0x01DF7A5F);
constexpr OXGUID DeleteFileGuid(0x562F6AAB, 0x07EA0F0B);
constexpr OXGUID ExistFileGuid(0x53BA46BC, 0x31782F60);
constexpr OXGUID GetCurrentDirectoryGuid(0x556E6DF3, 0x24207D37);
constexpr OXGUID SetCurrentDirectoryGuid(0x2D2A0D16, 0x6B955EE1);
constexpr OXGUID RemoveDirectoryGuid(0x7A2105FA, 0x282D2A22);
constexpr OXGUID ListDirGuid(0x496F429E, 0x7D602E9D);
constexpr OXGUID ReplacePathGuid(0x524A6BCB, 0x66F67774);
constexpr OXGUID GetFileNameFromPathGuid(0x68E631F7, 0x13F914FE);
constexpr OXGUID GetEnvironmentVariableGuid(0x4C6513E9, 0x20E11177);
constexpr OXGUID GetMemoryStatusGuid(0x3B826E04, 0x6E764285);
constexpr OXGUID OperationSystemGuid(0x4C94621D, 0x24FE2CF3);
constexpr OXGUID TestForJoystickGuid(0x229865EB, 0x577619E4);

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file, so compare
// against text that is not empty.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the content is written out before
// the next step looks at it. An existing file is replaced; the parent folder must exist, as a
// failed write goes unreported.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the command through the shell and returns its standard output. The exit status is dropped
// and a failed start gives an empty string, so callers have to check that the output holds what
// they need.
std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        // Appending by the count read keeps a short last block exact; a count of 0 ends the loop
        // at the end of the output or on an error.
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, read);
        pclose(pipe);
    }
    return output;
}

class FileSystemBlocksTest : public ToolboxTest
{
protected:
    // The outputs that fired when the block ran once with its first input,
    // the text fed to its first input parameter.
    blockharness::Names RunFile(OXGUID guid, const char* text)
    {
        OXBehavior* block = Block(guid);
        FeedText(block, 0, text);
        // The input's name is taken from the block itself, so the GUID is enough to run blocks
        // whose inputs are named differently.
        return RunNamed(block, { block->GetInput(0)->GetName() }).Fired;
    }

    OXDataArray* NameArray(const char* name)
    {
        OXDataArray* array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, name));
        array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Name");
        return array;
    }

    // The buffer is cleared for each row, so a cell that yields no text comes back empty instead
    // of repeating the row before.
    std::vector<std::string> Column(OXDataArray* array)
    {
        std::vector<std::string> names;
        for (int row = 0; row < array->GetRowCount(); ++row) {
            char text[256] = {};
            array->GetElementStringValue(row, 0, text, sizeof text);
            names.push_back(text);
        }
        return names;
    }
};

// The rows run in order in one folder and build on each other: "copy.txt" is made by the first row
// and deleted later as "COPY.TXT", and "Made" has to exist before making it again can fail. Moving
// a row can change the result of others.
TEST_F(FileSystemBlocksTest, FileOperationsInAFolderOfTheirOwn)
{
    CurrentFolder folder("FileOperationsInAFolderOfTheirOwn");
    WriteText("source.txt", "new text");
    WriteText("kept.txt", "old text");
    WriteText("replaced.txt", "old text");
    fs::create_directories("Full/Inner");
    fs::create_directories("Empty");
    fs::create_directories("Data/Levels");
    WriteText("Data/Levels/level1.olc", "level");
    // Kept in a named string because the table stores its c_str() pointer, which must stay valid
    // until the loop ends.
    const std::string absolute = (folder.Path() / "kept.txt").string();
    const struct
    {
        const char* What;
        OXGUID Guid;
        std::vector<const char*> Texts;
        int Overwrite;
        const char* Fired;
    } cases[] = {
        { "copy onto a new name", CopyFileGuid, { "source.txt", "copy.txt" }, 0, "OK" },
        { "copy onto a file, no overwrite", CopyFileGuid, { "source.txt", "kept.txt" }, 0, "Fail" },
        { "copy onto a file, overwrite", CopyFileGuid, { "source.txt", "replaced.txt" }, 1, "OK" },
        { "copy of a missing file", CopyFileGuid, { "missing.txt", "other.txt" }, 1, "Fail" },
        { "copy of a folder", CopyFileGuid, { "Empty", "folder-copy" }, 1, "Fail" },
        { "copy by Windows names in other case",
          CopyFileGuid,
          { "DATA\\LEVELS\\LEVEL1.OLC", "data\\level2.olc" },
          0,
          "OK" },
        { "folder whose parent is missing", CreateDirectoryGuid, { "Missing\\Child" }, -1, "Fail" },
        { "folder made", CreateDirectoryGuid, { "Made" }, -1, "OK" },
        { "folder that exists", CreateDirectoryGuid, { "Made" }, -1, "Fail" },
        { "a folder exists", ExistFileGuid, { "FULL\\inner" }, -1, "Yes" },
        { "a file exists", ExistFileGuid, { absolute.c_str() }, -1, "Yes" },
        { "nothing there", ExistFileGuid, { "nowhere.txt" }, -1, "No" },
        { "delete a file in other case", DeleteFileGuid, { "COPY.TXT" }, -1, "OK" },
        { "delete it again", DeleteFileGuid, { "copy.txt" }, -1, "Fail" },
        { "delete a folder", DeleteFileGuid, { "Empty" }, -1, "Fail" },
        { "remove a folder with content", RemoveDirectoryGuid, { "Full" }, -1, "Fail" },
        { "remove an empty folder", RemoveDirectoryGuid, { "empty" }, -1, "OK" },
        { "remove a file", RemoveDirectoryGuid, { "kept.txt" }, -1, "Fail" },
        { "set a missing current folder", SetCurrentDirectoryGuid, { "Nowhere" }, -1, "Fail" },
    };
    for (const auto& entry : cases) {
        // A fresh block for each row, so no output or input left active by one case can show up in
        // the next.
        OXBehavior* block = Block(entry.Guid);
        for (size_t index = 0; index < entry.Texts.size(); ++index)
            FeedText(block, static_cast<int>(index), entry.Texts[index]);
        // A value of -1 marks blocks that get no overwrite flag. For a copy the flag follows the
        // two texts, so it goes to parameter 2.
        if (entry.Overwrite >= 0)
            Feed(block, static_cast<int>(entry.Texts.size()), entry.Overwrite);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK) << entry.What;
        EXPECT_TRUE(run.InActive) << entry.What << ": the input is left active";
        // Exactly one of the two outputs must have fired; the choice of name below relies on that.
        EXPECT_NE(run.Outputs[0], run.Outputs[1]) << entry.What;
        const std::string fired = run.Outputs[0] ? block->GetOutput(0)->GetName() : block->GetOutput(1)->GetName();
        EXPECT_EQ(fired, entry.Fired) << entry.What;
    }
    EXPECT_EQ(ReadAll("kept.txt"), "old text") << "a refused copy leaves the destination";
    EXPECT_EQ(ReadAll("replaced.txt"), "new text");
    EXPECT_EQ(ReadAll("Data/level2.olc"), "level") << "the copy lands in the folder as it exists";
    EXPECT_TRUE(fs::is_directory("Full/Inner"));
    EXPECT_FALSE(fs::exists("Empty"));
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test. It covers the top folder and does not descend into Data.
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".copy-", 0), std::string::npos) << "temporary file left";

    // The current folder set by a data path in other case, and read back.
    EXPECT_EQ(RunFile(SetCurrentDirectoryGuid, "data\\LEVELS"), blockharness::Names{ "OK" });
    // The current folder is now Data/Levels, so the relative names used above would no longer
    // resolve; this part has to stay last.
    OXBehavior* current = Block(GetCurrentDirectoryGuid);
    EXPECT_EQ(RunNamed(current, { "IN" }).Fired, blockharness::Names{ "OK" });
    // The path read back has the case of the folders on disk, not that of the text "data\LEVELS"
    // that was fed in.
    EXPECT_EQ(OutputText(current, 0), (folder.Path() / "Data" / "Levels").string());
    EXPECT_EQ(fs::current_path(), folder.Path() / "Data" / "Levels");
}

// The first run, from a short path, fills the output; the second, from a path of at least 300
// characters, must take the failing exit without touching that text.
TEST_F(FileSystemBlocksTest, CurrentFolderTooLongFailsAndKeepsTheOutput)
{
    CurrentFolder folder("CurrentFolderTooLong");
    fs::path deep = folder.Path();
    // Each pass adds a separator and 40 characters, so the length ends between 300 and 340.
    // Several short names are needed because Linux file systems commonly refuse a single name
    // above 255 bytes.
    while (deep.string().size() < 300)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    OXBehavior* current = Block(GetCurrentDirectoryGuid);
    EXPECT_EQ(RunNamed(current, { "IN" }).Fired, blockharness::Names{ "OK" });
    const std::string before = OutputText(current, 0);
    // Moved directly through the standard library, so the test does not depend on the block that
    // sets the current folder.
    fs::current_path(deep);
    EXPECT_EQ(RunNamed(current, { "IN" }).Fired, blockharness::Names{ "Fail" });
    EXPECT_EQ(OutputText(current, 0), before);
}

TEST_F(FileSystemBlocksTest, ListDirMatchesPythonsCaseFoldedMatching)
{
    CurrentFolder folder("ListDirMatchesPython");
    // A folder whose name fits the pattern: the listing has to return folders as well as files.
    fs::create_directories("Listed/Sub.txt");
    for (const char* name : { "a.txt", "B.TXT", "c.Txt", "d.txt.bak", "e.tx", "notes", ".hidden.txt", "f g.txt" })
        WriteText(fs::path("Listed") / name, "x");
    OXDataArray* array = NameArray("Listing");
    // A row present beforehand shows that the listing appends to the array and does not clear it.
    array->InsertRow(-1);
    array->SetElementStringValue(0, 0, "kept row");
    OXBehavior* list = Block(ListDirGuid);
    // Folder and pattern are both in another case than on disk, and joined by a backslash.
    FeedText(list, 0, "LISTED\\*.TXT");
    FeedObject(list, 1, array);
    const blockharness::BlockRun run = Run(list);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.InActive);
    EXPECT_FALSE(run.OutActive) << "the listing never fires its output";
    std::vector<std::string> rows = Column(array);
    // Stops here on an empty array, since front() and begin() + 1 below need at least one row.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "kept row");
    // A directory has no fixed listing order, so the names are compared as a multiset, which still
    // notices a name listed twice.
    const std::multiset<std::string> listed(rows.begin() + 1, rows.end());

    // The script stands between double quotes on the shell's command line, so its own strings use
    // single quotes. Unlike a shell pattern, fnmatchcase lets * match a leading dot, so
    // ".hidden.txt" is expected too.
    const std::string script = "import os, fnmatch, sys\n"
                               "for n in os.listdir(sys.argv[1]):\n"
                               "    if fnmatch.fnmatchcase(n.casefold(), '*.txt'): print(n)\n";
    const std::string output = CommandOutput("/usr/bin/python3 -c \"" + script + "\" Listed");
    std::multiset<std::string> expected;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        expected.insert(line);
    // Guards against Python failing to run, which would leave nothing to compare with. The six are
    // a.txt, B.TXT, c.Txt, .hidden.txt, "f g.txt" and the folder Sub.txt.
    EXPECT_EQ(expected.size(), 6u) << output;
    EXPECT_EQ(listed, expected);

    // A name without wildcards finds that one entry; "." and ".." never come.
    OXDataArray* one = NameArray("One");
    FeedText(list, 0, "listed\\NOTES");
    FeedObject(list, 1, one);
    Run(list);
    EXPECT_EQ(Column(one), std::vector<std::string>{ "notes" });
    OXDataArray* all = NameArray("All");
    FeedText(list, 0, "Listed\\*");
    FeedObject(list, 1, all);
    Run(list);
    // The eight files plus the folder Sub.txt.
    EXPECT_EQ(Column(all).size(), 9u);
    for (const std::string& name : Column(all))
        EXPECT_TRUE(name != "." && name != "..");

    FeedText(list, 0, "Nowhere\\*.txt");
    // A folder that does not exist is reported through the result and the console, unlike a
    // pattern that merely finds nothing.
    EXPECT_EQ(Run(list).Result, OXBR_NOFUNCTION);
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "Invalid file handle");
}

TEST_F(FileSystemBlocksTest, MemoryStatusAgreesWithProcMeminfo)
{
    OXBehavior* memory = Block(GetMemoryStatusGuid);
    const blockharness::BlockRun run = Run(memory);
    EXPECT_TRUE(run.OutActive);
    EXPECT_TRUE(run.InActive);
    const std::string script =
        "import sys\n"
        "def kib(path, key): return next(int(l.split()[1]) for l in open(path) if l.startswith(key + ':'))\n"
        "print(kib('/proc/meminfo', 'MemTotal') / 1024, kib('/proc/meminfo', 'MemAvailable') / 1024,\n"
        "      kib('/proc/' + sys.argv[1] + '/status', 'VmSize') / 1024)\n";
    // The test's own process id is passed in, because Python reading its own status would measure
    // the wrong process. The kernel's figures are in KiB, and dividing by 1024 gives MiB.
    std::istringstream figures(CommandOutput("/usr/bin/python3 -c \"" + script + "\" " + std::to_string(getpid())));
    double total = 0.0;
    double available = 0.0;
    double mapped = 0.0;
    figures >> total >> available >> mapped;
    // If the script printed nothing, the figures stay at 0; stopping here also keeps the
    // percentage below from dividing by zero.
    ASSERT_GT(total, 0.0);
    EXPECT_NEAR(Output<float>(memory, 1), total, 1.0);
    // Other processes change what is available between the two readings.
    EXPECT_NEAR(Output<float>(memory, 2), available, 0.05 * total);
    // The share of memory in use, in percent: with 16000 MiB in total and 12000 available it is
    // 25. The tolerance is 5 percentage points.
    EXPECT_NEAR(Output<int>(memory, 0), 100.0 * (total - available) / total, 5.0);
    // 128 TiB counted in MiB. This is 2 to the power 27, which a float holds exactly, so an exact
    // comparison works.
    EXPECT_EQ(Output<float>(memory, 3), 128.0f * 1024.0f * 1024.0f);
    // What the process maps moves a little between the two readings.
    EXPECT_NEAR(Output<float>(memory, 4), 128.0 * 1024.0 * 1024.0 - mapped, 1024.0);
}

// The block joins folder and old text and looks for a path equal to the result. "C:\Game\" with
// "\Textures" has two backslashes and does not match, nor does "\textures" in lower case. The one
// successful row stands last because it changes the path that the other rows expect to find
// unchanged.
TEST_F(FileSystemBlocksTest, ReplacePathMatchesTheJoinedTextExactly)
{
    OXPathManager* paths = context->GetPathManager();
    // Both paths go into category 1, so the row with index 0 finds no match there and fails
    // without a message, while 3 and -1 are rejected as indices.
    const int category = 1;
    paths->AddPath(category, XString("C:\\Game\\Textures"));
    paths->AddPath(category, XString("C:\\Game\\Sounds"));
    const struct
    {
        const char* Folder;
        const char* Old;
        int Index;
        const char* Fired;
        const char* Message;
        const char* PathAfter;
    } cases[] = {
        { "C:\\Game\\", "\\Textures", 1, "Failed", nullptr, "C:\\Game\\Textures" },
        { "C:\\Game", "\\textures", 1, "Failed", nullptr, "C:\\Game\\Textures" },
        { "C:\\Game", "\\Textures", 3, "Failed", "BF_ReplacePath: invalid PathIDX", "C:\\Game\\Textures" },
        { "C:\\Game", "\\Textures", -1, "Failed", "BF_ReplacePath: invalid PathIDX", "C:\\Game\\Textures" },
        { "C:\\Game", "\\Textures", 0, "Failed", nullptr, "C:\\Game\\Textures" },
        { "C:\\Game", "\\Textures", 1, "Ok", nullptr, "C:\\Game\\Maps" },
    };
    for (const auto& entry : cases) {
        // Cleared for each row, so the count below covers the messages of this run alone.
        console.clear();
        OXBehavior* replace = Block(ReplacePathGuid);
        FeedText(replace, 0, entry.Old);
        FeedText(replace, 1, "\\Maps");
        FeedText(replace, 2, entry.Folder);
        Feed(replace, 3, entry.Index);
        EXPECT_EQ(RunNamed(replace, { "In" }).Fired, blockharness::Names{ entry.Fired }) << entry.Folder << entry.Old;
        EXPECT_EQ(console.size(), entry.Message ? 1u : 0u);
        if (entry.Message && !console.empty()) {
            EXPECT_EQ(console[0], entry.Message);
        }
        XString first;
        paths->GetPathName(category, 0, first);
        EXPECT_STREQ(first.CStr(), entry.PathAfter);
    }
    // The second path shares the folder "C:\Game" but must survive the replacement of the first.
    XString second;
    paths->GetPathName(category, 1, second);
    EXPECT_STREQ(second.CStr(), "C:\\Game\\Sounds");

    console.clear();
    // Has to be set before Block makes the block. Inputs that are not fed then have no value, and
    // here just the first text is fed.
    sourcesHoldDefaults = false;
    OXBehavior* missing = Block(ReplacePathGuid);
    FeedText(missing, 0, "\\Maps");
    EXPECT_EQ(RunNamed(missing, { "In" }).Fired, blockharness::Names{ "Failed" });
    EXPECT_EQ(console, std::vector<std::string>{ "BF_ReplacePath: invalid path parameters" });
}

TEST_F(FileSystemBlocksTest, SystemVersionEnvironmentAndJoystick)
{
    OXBehavior* system = Block(OperationSystemGuid);
    EXPECT_TRUE(Run(system).OutActive);
    EXPECT_EQ(Output<int>(system, 0), 2);
    EXPECT_EQ(Output<int>(system, 1), 1);
    EXPECT_EQ(Output<int>(system, 2), 6);

    setenv("TOOLBOX_TEST_VARIABLE", "C:\\Tiltway\\", 1);
    // Removed explicitly in case the test process inherited a variable of this name.
    unsetenv("TOOLBOX_TEST_UNSET");
    OXBehavior* environment = Block(GetEnvironmentVariableGuid);
    FeedText(environment, 0, "TOOLBOX_TEST_VARIABLE");
    blockharness::BlockRun run = Run(environment);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_FALSE(run.InActive);
    EXPECT_TRUE(run.Outputs[0]);
    EXPECT_EQ(OutputText(environment, 0), "C:\\Tiltway\\");
    // The same block is used again, so its output still holds the first value and the check below
    // can show that a failed lookup keeps it.
    FeedText(environment, 0, "TOOLBOX_TEST_UNSET");
    run = Run(environment);
    // A failed lookup returns an error and still fires the second output.
    EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
    EXPECT_TRUE(run.Outputs[1]);
    EXPECT_EQ(OutputText(environment, 0), "C:\\Tiltway\\") << "the output keeps its value";
    EXPECT_EQ(console, std::vector<std::string>{ "No Variable with the specified name found." });

    // No input manager: no joystick.
    OXBehavior* joystick = Block(TestForJoystickGuid);
    FeedDefaults(joystick);
    run = RunWith(joystick, { 0 });
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_FALSE(run.InActive);
    EXPECT_TRUE(run.Outputs[1]);
}

// A backslash always separates, a forward slash only when the local setting is 1:
// "data/level1.olc" comes back whole without it and as "level1.olc" with it. A path ending in a
// separator, or no path at all, gives an empty name and still fires OK.
TEST_F(FileSystemBlocksTest, FileNameFromPath)
{
    const struct
    {
        const char* Path;
        bool Slash;
        const char* Name;
    } cases[] = {
        { "C:\\Games\\level1.olc", false, "level1.olc" },
        { "data/level1.olc", false, "data/level1.olc" },
        { "data/level1.olc", true, "level1.olc" },
        { "C:\\Games\\", false, "" },
        { nullptr, false, "" },
    };
    for (const auto& entry : cases) {
        // Set before Block is called, so that in the row without a path the input has no value at
        // all, as opposed to an empty text.
        sourcesHoldDefaults = entry.Path != nullptr;
        OXBehavior* cut = Block(GetFileNameFromPathGuid);
        if (entry.Path)
            FeedText(cut, 0, entry.Path);
        SetLocal(cut, 0, entry.Slash ? 1 : 0);
        EXPECT_EQ(RunNamed(cut, { "IN" }).Fired, blockharness::Names{ "OK" });
        EXPECT_EQ(OutputText(cut, 0), entry.Name) << (entry.Path ? entry.Path : "no value");
    }
}

} // namespace
} // namespace toolboxtest
