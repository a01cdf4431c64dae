// "Array Save" and "Array Load": the bytes written, files of either line
// end read into the same rows, rows replaced or appended, and the names
// found through the data paths and the folder of the last composition.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ArrayBlockHarness.h"
#include "LogicsBlockGuids.h"
#include "OXPathManager.h"
#include "XString.h"

namespace {

using logicstest::ArrayBlockTest;
using logicstest::Names;
using logicstest::RowTexts;
namespace fs = std::filesystem;

// Writes and reads real files in a folder of its own and compares their bytes or the rows they
// give. `Save` and `Load` make a new block per call and feed all the inputs they know, so one
// call's settings don't carry over to the next. `Bytes` and `Write` go around the blocks, which
// lets either side be checked without relying on the other.
class ArrayFileBlocksTest : public ArrayBlockTest
{
protected:
    void SetUp() override
    {
        ArrayBlockTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's files.
        folder = fs::temp_directory_path() / ("ArrayFileBlocksTest-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        ArrayBlockTest::TearDown();
        // Removed after the base fixture is torn down, with the files of a failed test included.
        fs::remove_all(folder);
    }

    std::string Bytes(const fs::path& path)
    {
        // Binary mode keeps "\r\n" as it is on disk. A file that can't be opened gives an empty
        // string, so a missing file shows up as a mismatch.
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    void Write(const fs::path& path, const std::string& bytes)
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes can be read
        // by the next one.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Replaces the file unless `append` is 1; the columns written start at `firstColumn`.
    Names Save(const std::string& file, int firstColumn, int columnCount, int append = 0)
    {
        OXBehavior* save = ArrayBlock(logicstest::ArraySaveGuid);
        FeedText(save, 0, file.c_str());
        Feed(save, 1, firstColumn);
        Feed(save, 2, columnCount);
        Feed(save, 3, append);
        return Fired(save, { "In" });
    }

    // Adds rows by default, the reverse of `Save`; with `append` 0 the rows already there are
    // overwritten.
    Names Load(const std::string& file, int append = 1, int firstColumn = 0)
    {
        OXBehavior* load = ArrayBlock(logicstest::ArrayLoadGuid);
        FeedText(load, 0, file.c_str());
        Feed(load, 1, append);
        Feed(load, 2, firstColumn);
        return Fired(load, { "In" });
    }


    fs::path folder;
};

TEST_F(ArrayFileBlocksTest, SaveWritesTabsAndWindowsLineEndsThatLoadReadsBack)
{
    MakeTable({ { "A", OX_ARRAYTYPE_INT }, { "B", OX_ARRAYTYPE_INT } }, { { "1", "2" }, { "3", "4" } });
    const fs::path file = folder / "pairs.txt";
    EXPECT_EQ(Save(file.string(), 0, 2), Names{ "Out" });
    EXPECT_EQ(Bytes(file), "1\t2\r\n3\t4\r\n");
    EXPECT_EQ(Load(file.string()), Names{ "Out" });
    // Loading appended, so the two rows from the file follow the two of the table.
    EXPECT_EQ(Rows(), (std::vector<RowTexts>{ { "1", "2" }, { "3", "4" }, { "1", "2" }, { "3", "4" } }));

    // Appended, and from a column on with more columns than there are.
    EXPECT_EQ(Save(file.string(), 1, 3, 1), Names{ "Out" });
    // The four rows are added after the two old lines. Columns 1 to 3 are asked for and just
    // column 1 exists, so the two missing ones become empty fields with their tabs still written:
    // "2", tab, tab, line end.
    EXPECT_EQ(Bytes(file), "1\t2\r\n3\t4\r\n2\t\t\r\n4\t\t\r\n2\t\t\r\n4\t\t\r\n");
}

TEST_F(ArrayFileBlocksTest, FilesWithWindowsAndBareLineEndsLoadTheSameRows)
{
    MakeTable({ { "Id", OX_ARRAYTYPE_INT }, { "Name", OX_ARRAYTYPE_STRING }, { "Ratio", OX_ARRAYTYPE_FLOAT } });
    const fs::path windows = folder / "windows.txt";
    const fs::path bare = folder / "bare.txt";
    // The doubled backslashes leave the escapes for Python to read. The text has an empty line in
    // the middle and a last line with neither a third field nor a line end.
    const std::string lines = "7\\tseven\\t1.5\\n8\\teight\\t-2\\n\\n9\\tnine";
    // Python's `newline` argument turns each "\n" written into the given line end, so both files
    // come from one text and differ in nothing else.
    const std::string script = "import sys\n"
                               "open(sys.argv[1], 'w', newline='\\r\\n').write('" + lines + "')\n"
                               "open(sys.argv[2], 'w', newline='\\n').write('" + lines + "')\n";
    const fs::path tool = folder / "write.py";
    Write(tool, script);
    // Needs `python3` on the path; the assertion stops the test if the files weren't made.
    ASSERT_EQ(std::system(("python3 " + tool.string() + " " + windows.string() + " " + bare.string()).c_str()), 0);
    // Makes sure the first file really has "\r\n", since otherwise both loads would test the same
    // bytes.
    ASSERT_EQ(Bytes(windows).substr(0, 14), "7\tseven\t1.5\r\n8");

    // The empty line makes no row, and the ratio missing from the last line reads as 0.
    const std::vector<RowTexts> expected = { { "7", "seven", "1.5000" }, { "8", "eight", "-2.0000" },
                                             { "9", "nine", "0.0000" } };
    EXPECT_EQ(Load(windows.string()), Names{ "Out" });
    EXPECT_EQ(Rows(), expected);
    // `Load` appends by default, so the rows of the first file have to go before the second is
    // compared.
    array->Clear();
    EXPECT_EQ(Load(bare.string()), Names{ "Out" });
    EXPECT_EQ(Rows(), expected);
}

TEST_F(ArrayFileBlocksTest, LoadWithoutAppendStopsAtTheLastRow)
{
    MakeTable({ { "Id", OX_ARRAYTYPE_INT }, { "Name", OX_ARRAYTYPE_STRING } }, { { "1", "a" }, { "2", "b" } });
    const fs::path file = folder / "five.txt";
    Write(file, "10\tj\r\n11\tk\r\n12\tl\r\n13\tm\r\n14\tn\r\n");
    EXPECT_EQ(Load(file.string(), 0), Names{ "Out" });
    // Two rows exist, so the first two of the five lines replace them and the other three are
    // ignored.
    EXPECT_EQ(Rows(), (std::vector<RowTexts>{ { "10", "j" }, { "11", "k" } }));
    // From column 1 on: the rest of the line after the last column is dropped.
    EXPECT_EQ(Load(file.string(), 0, 1), Names{ "Out" });
    // A line's first field now goes to column 1, so "10" lands in "Name" and "j" has no column
    // left. Column 0 isn't touched and keeps the 10 of the load before.
    EXPECT_EQ(Rows(), (std::vector<RowTexts>{ { "10", "10" }, { "11", "11" } }));
}

TEST_F(ArrayFileBlocksTest, NamesAreFoundThroughDataPathsAndTheCompositionsFolder)
{
    MakeTable({ { "Id", OX_ARRAYTYPE_INT } }, { { "5" } });
    const fs::path data = folder / "data";
    fs::create_directories(data);
    Write(data / "listed.txt", "6\r\n");
    // The same name fails before its folder is added, which shows that the data path is what finds
    // it afterwards.
    EXPECT_EQ(Load("listed.txt"), Names{ "File Error" });
    context->GetPathManager()->AddPath(OX_DATA_PATH_IDX, XString(data.string().c_str()));
    EXPECT_EQ(Load("listed.txt"), Names{ "Out" });
    EXPECT_EQ(ColumnInts(0), (std::vector<int>{ 5, 6 }));

    // A relative name is saved beside the last composition loaded, and found there.
    const fs::path game = folder / "game";
    fs::create_directories(game);
    // Just the folder of this name is used here; no "base.olc" is ever written.
    context->SetLastOlcLoaded((game / "base.olc").string().c_str());
    EXPECT_EQ(Save("scores.txt", 0, 1), Names{ "Out" });
    EXPECT_EQ(Bytes(game / "scores.txt"), "5\r\n6\r\n");
    EXPECT_EQ(Load("scores.txt"), Names{ "Out" });
    // The two saved rows are read back and appended to the two in the array.
    EXPECT_EQ(array->GetRowCount(), 4);
}

TEST_F(ArrayFileBlocksTest, FailuresFireTheErrorOutputAndChangeNothing)
{
    MakeTable({ { "Id", OX_ARRAYTYPE_INT } }, { { "5" } });
    EXPECT_EQ(Load((folder / "missing.txt").string()), Names{ "File Error" });
    // A folder can be opened on some systems, so it is tested apart from a file that is missing.
    EXPECT_EQ(Load(folder.string()), Names{ "File Error" });
    EXPECT_EQ(Load(""), Names{ "File Error" });
    EXPECT_EQ(Save((folder / "no such folder" / "out.txt").string(), 0, 1), Names{ "Write Error" });
    EXPECT_EQ(Save(folder.string(), 0, 1), Names{ "Write Error" });
    // None of the failed loads may leave a row behind.
    EXPECT_EQ(array->GetRowCount(), 1);

    // A joined name that would be cut names another file: nothing is written.
    const fs::path deep = folder / std::string(200, 'd');
    fs::create_directories(deep);
    context->SetLastOlcLoaded((deep / "base.olc").string().c_str());
    // Makes the folder, the separator and `name` 259 characters together, so ".txt" brings the
    // path to 263. Cutting that at 259 would give exactly `name` without its ending, a valid but
    // different file. The folder's own path must be short enough to leave `name` at least four
    // characters.
    const std::string name = std::string(259 - deep.string().size() - 1, 'n');
    EXPECT_EQ(Save(name + ".txt", 0, 1), Names{ "Write Error" });
    // An empty folder rules out a file under the shortened name.
    EXPECT_TRUE(fs::is_empty(deep));
    // Four characters fewer bring the path back to 259 with the ending included, the longest one
    // tried here, and it is written.
    EXPECT_EQ(Save(name.substr(4) + ".txt", 0, 1), Names{ "Out" });
    EXPECT_TRUE(fs::exists(deep / (name.substr(4) + ".txt")));
}

} // namespace
