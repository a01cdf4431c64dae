// The installed-array store and its four blocks.
#include "InterfaceBlockHarness.h"

#include <cstring>
#include <functional>

#include "InterfaceBlockGuids.h"
#include "OXDataArrayCells.h"
#include "OXParameterOut.h"

namespace interfacetests {
namespace {

// Exercises the blocks that install, write, read and uninstall a snapshot of a data array's first
// row, kept in the manager under the pair of file and array name. Work runs one block on an array
// and file, after which a test looks at the manager's list or at the array itself. An array has to
// be installed before writing or reading has an entry to work on. Reading copies a cell back only
// where the array's present layout still fits the snapshot.
class ArrayStoreTest : public InterfaceBlockHarness
{
protected:
    // The column order is fixed: points in 0, name in 1, flag in 2. The helpers below address the
    // cells by these numbers.
    OXDataArray* Scores(const char* name, int rows)
    {
        OXDataArray* array = Array(name);
        array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Points");
        array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Name");
        array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Flag", OXTYPE_BOOL);
        for (int row = 0; row < rows; ++row)
            array->InsertRow(-1);
        return array;
    }

    // Makes a new block per call and tells only whether its output fired. That also happens when
    // no entry matches, so the effect has to be checked separately.
    bool Work(OXGUID guid, OXDataArray* array, const char* file, bool box = false)
    {
        OXBehavior* block = Block(guid);
        FeedObject(block, 0, array);
        FeedText(block, 1, file);
        Feed(block, 2, box ? 1 : 0);
        return Run(block).OutActive;
    }

    int Points(OXDataArray* array)
    {
        int points = 0;
        array->GetElementValue(0, 0, &points);
        return points;
    }
    std::string Name(OXDataArray* array)
    {
        // Larger than the 200 letters the tests write, so a shorter result comes from the store
        // and not from this buffer.
        char text[512] = {};
        array->GetElementStringValue(0, 1, text, sizeof(text));
        return text;
    }
    int Flag(OXDataArray* array)
    {
        int flag = 0;
        array->GetElementValue(0, 2, &flag);
        return flag;
    }
    // Row 0 must already exist. Points and flag are handed over as 4 raw bytes.
    void SetFirstRow(OXDataArray* array, int points, const std::string& name, int flag)
    {
        array->SetElementValue(0, 0, &points, 4);
        array->SetElementStringValue(0, 1, name.c_str());
        array->SetElementValue(0, 2, &flag, 4);
    }
};

TEST_F(ArrayStoreTest, SnapshotsKeepTheFirstRowByFileAndName)
{
    // Two rows, yet three elements are expected after the install: one per column of the first
    // row.
    OXDataArray* scores = Scores("Scores", 2);
    SetFirstRow(scores, 10, std::string(200, 'a'), 1);
    ASSERT_TRUE(Work(InstallArrayGuid, scores, "level.olc", true));
    ASSERT_TRUE(Work(InstallArrayGuid, scores, "level.olc", true)); // the same pair once
    OXDataArray* other = Scores("Other", 1);
    ASSERT_TRUE(Work(InstallArrayGuid, other, "level.olc"));
    ASSERT_EQ(manager->ArrayList.Arrays.size(), 2u);
    // Installed whole; the parameter cell as its value.
    const COrlaArray& installed = manager->ArrayList.Arrays[0];
    ASSERT_EQ(installed.Elements.size(), 3u);
    // Installing keeps all 200 letters; the cut to 127 shows up only after the write and read
    // below.
    EXPECT_EQ(installed.Elements[1].Text.size(), 200u);
    EXPECT_EQ(installed.Elements[2].ParameterType, OXTYPE_BOOL);

    struct Case
    {
        const char* Label;
        std::function<void(OXDataArray*)> Change;
        int Points;
        size_t NameLength;
        int Flag;
    };
    // Written: 20, a 200-letter name cut to 127, flag 0. Each case reads the
    // snapshot back into the array after the change.
    SetFirstRow(scores, 20, std::string(200, 'b'), 0);
    ASSERT_TRUE(Work(WriteArrayGuid, scores, "level.olc"));
    // The cases run in order on the same array, and each starts from the layout the one before
    // left behind. In the second, only the points column has a new type, so its 2 stays while name
    // and flag still come from the snapshot. In the third, a fourth column makes the counts
    // differ, so the whole row is left as changed: 3, "z", 1.
    const Case cases[] = {
        {"read back", [this](OXDataArray* a) { SetFirstRow(a, 1, "x", 1); }, 20, 127, 0},
        {"a column of another type is left",
         [this](OXDataArray* a) {
             a->SetColumnType(0, OX_ARRAYTYPE_FLOAT);
             SetFirstRow(a, 2, "y", 1);
         },
         2, 127, 0},
        {"another column count changes nothing",
         [this](OXDataArray* a) {
             a->SetColumnType(0, OX_ARRAYTYPE_INT);
             SetFirstRow(a, 3, "z", 1);
             a->InsertColumn(-1, OX_ARRAYTYPE_INT, "Extra");
         },
         3, 1, 1},
        {"no rows changes nothing",
         [](OXDataArray* a) {
             a->RemoveColumn(3);
             a->Clear(1);
         },
         0, 0, 0},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.Label);
        sample.Change(scores);
        ASSERT_TRUE(Work(ReadArrayGuid, scores, "level.olc"));
        // Without a row there are no cells to compare; the case shows that the read went through
        // and added none.
        if (scores->GetRowCount() == 0)
            continue;
        EXPECT_EQ(Points(scores), sample.Points);
        EXPECT_EQ(Name(scores).size(), sample.NameLength);
        EXPECT_EQ(Flag(scores), sample.Flag);
    }

    // A pair never installed is left alone, and unknown files find nothing.
    OXDataArray* stranger = Scores("Stranger", 1);
    SetFirstRow(stranger, 5, "s", 0);
    EXPECT_TRUE(Work(ReadArrayGuid, stranger, "level.olc", true));
    EXPECT_EQ(Points(stranger), 5);
    // The file name differs from the installed one only in case; the block's output fires all the
    // same.
    EXPECT_TRUE(Work(ReadArrayGuid, other, "LEVEL.olc"));

    EXPECT_TRUE(Work(UninstallArrayGuid, scores, "level.olc"));
    ASSERT_EQ(manager->ArrayList.Arrays.size(), 1u);
    // Only the entry for Scores goes, which moves Other from the second place to the first.
    EXPECT_EQ(manager->ArrayList.Arrays[0].ArrayName, "Other");
}

TEST_F(ArrayStoreTest, AnEmptyTextKeepsTheCellAndAnArrayWithoutRowsHasNoElements)
{
    OXDataArray* empty = Scores("Empty", 0);
    ASSERT_TRUE(Work(InstallArrayGuid, empty, "a.olc"));
    EXPECT_TRUE(manager->ArrayList.Arrays[0].Elements.empty());
    // The row is added after the install, so the snapshot has no elements to copy and the 4
    // survives the read.
    empty->InsertRow(-1);
    SetFirstRow(empty, 4, "kept", 0);
    Work(ReadArrayGuid, empty, "a.olc");
    EXPECT_EQ(Points(empty), 4);

    // The row is still blank when it is installed, so the snapshot holds 0 and an empty text.
    // After the change to 8 and "now", reading brings the 0 back but skips the empty text.
    OXDataArray* named = Scores("Named", 1);
    ASSERT_TRUE(Work(InstallArrayGuid, named, "a.olc"));
    SetFirstRow(named, 8, "now", 1);
    Work(ReadArrayGuid, named, "a.olc");
    EXPECT_EQ(Name(named), "now");
    EXPECT_EQ(Points(named), 0);
}

TEST_F(ArrayStoreTest, MissingInputsAreReportedAndTheBlockGoesOn)
{
    // Pin 0 is left without an array. The block logs the fault and stores nothing, but its output
    // still fires.
    OXBehavior* block = Block(InstallArrayGuid);
    FeedText(block, 1, "a.olc");
    EXPECT_TRUE(Run(block).OutActive);
    EXPECT_TRUE(Logged("InstallArray: invalid array or olc"));
    EXPECT_TRUE(manager->ArrayList.Arrays.empty());
    EXPECT_TRUE(Deliver().empty());
}

} // namespace
} // namespace interfacetests
