/*
 * Exercises a table of typed columns whose cells are 64-bit words holding a number, a string, an
 * object reference or a pointer to a parameter. The tests cover moving, sorting, searching,
 * arithmetic, type conversion, copying, state chunks and tab-separated text files. The fixture
 * gives each test a context, an empty array and a temporary folder, and its helpers read results
 * back as ints or texts. Two things recur: the array remembers a column sorted in ascending order
 * until something changes, and a parameter cell either owns its parameter or is a shortcut to one
 * owned elsewhere.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXFile.h"
#include "OXGlobals.h"
#include "OXGroup.h"
#include "OXParameterOut.h"
#include "OXStateChunk.h"

namespace {

// The array's search and transform calls take a value as a plain integer word, so a float has to
// be handed over as its bit pattern; a numeric cast would turn 0.5 into 0. Copying the bytes
// avoids reading a float through an integer pointer.
uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The inverse of Bits, needed because Sum and Product return the total of a float column as its
// bits.
float FloatFromBits(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// String and parameter searches take an address in the same integer argument as numbers. The text
// pointed to must stay alive until the call returns.
uint64_t Text(const char* text) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text)); }

// Fixture for the array tests. The objects made through the context belong to it, so the tests
// seldom delete them; closing the context does.
class OXDataArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        array = MakeArray("Table");
        ASSERT_NE(array, nullptr);
        // The test's name is part of the folder name, so tests running side by side do not
        // overwrite each other's files.
        folder = std::filesystem::temp_directory_path() /
                 (std::string("OXDataArrayTest_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
        // The overload taking an error code does not throw, so a folder that cannot be removed
        // does not disturb the teardown.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    OXDataArray* MakeArray(const char* name)
    {
        return static_cast<OXDataArray*>(context->CreateObject(OXCID_DATAARRAY, name));
    }

    // One int column holding the values, one row each.
    void FillInts(OXDataArray* target, const std::vector<int>& values)
    {
        // The column is added only to a table that has none, so a prepared table keeps its own
        // column 0.
        if (target->GetColumnCount() == 0)
            target->InsertColumn(-1, OX_ARRAYTYPE_INT, "Value");
        for (int value : values) {
            target->AddRow();
            target->SetElementValue(target->GetRowCount() - 1, 0, &value);
        }
    }

    // Reads from the member array, so a test that wants to check another table with it first
    // points the member there.
    std::vector<int> Ints(int column = 0)
    {
        std::vector<int> values;
        for (int row = 0; row < array->GetRowCount(); ++row) {
            int value = 0;
            array->GetElementValue(row, column, &value);
            values.push_back(value);
        }
        return values;
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int column = 0; column < array->GetColumnCount(); ++column)
            names.emplace_back(array->GetColumnName(column));
        return names;
    }

    std::string CellText(int row, int column)
    {
        // The zeroed buffer makes a cell that writes no text, or does not exist, read as an empty
        // string. Longer texts are cut at 255 characters.
        char buffer[256] = {};
        array->GetElementStringValue(row, column, buffer, sizeof(buffer));
        return buffer;
    }

    std::string PathOf(const char* leaf) const { return (folder / leaf).string(); }

    static std::string ReadFile(const std::string& path)
    {
        // Binary mode here and in WriteFile keeps CR and LF as they are, which the byte
        // comparisons and the line ending tests need.
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        // The stream is a temporary, so the file is flushed and closed by the end of the statement
        // and can be imported right after.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A chunk of the array's class holding the base part and the given sections.
    OXStateChunk* ChunkWith(const std::function<void(OXStateChunk*)>& sections)
    {
        // The qualified call runs the base class Save and not the array's own, so the chunk has no
        // array sections except those the callback writes. The caller deletes the result.
        OXStateChunk* chunk = StartDerivedStateChunk(OXCID_DATAARRAY, nullptr, array->OXBeObject::Save(nullptr, 0));
        sections(chunk);
        chunk->CloseChunk();
        return chunk;
    }

    OXContext* context = nullptr;
    OXDataArray* array = nullptr;
    std::filesystem::path folder;
};

// ---------------------------------------------------------------------------
// Columns and rows

TEST_F(OXDataArrayTest, InsertColumnAcceptsOnlyAppendOrAnExistingIndex)
{
    struct Case
    {
        int index;
        int type;
        const char* name;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { 0, OX_ARRAYTYPE_INT, "X", { "A", "B", "C" } },    // 0 needs a column
        { -1, OX_ARRAYTYPE_INT, "A", { "A" } },
        { -1, OX_ARRAYTYPE_FLOAT, "C", { "A", "C" } },
        { 1, OX_ARRAYTYPE_STRING, "B", { "A", "B", "C" } },
        { 3, OX_ARRAYTYPE_INT, "D", { "A", "B", "C" } },    // past the last column
        { -2, OX_ARRAYTYPE_INT, "D", { "A", "B", "C" } },
        { -1, OX_ARRAYTYPE_INT, nullptr, { "A", "B", "C" } },
        { -1, 6, "Bad", { "A", "B", "C" } },                // no such type
        { -1, 0, "Bad", { "A", "B", "C" } },
    };
    std::vector<std::string> names;
    // The cases build on each other, and rejected calls must leave the names from the case before.
    // Types 6 and 0, a null name and the indices 3 and -2 are refused.
    for (const Case& test : cases) {
        array->InsertColumn(test.index, static_cast<OX_ARRAYTYPE>(test.type), test.name);
        // Index 0 in an empty table adds nothing, and the names listed for that case do not apply.
        // Had a column been added, the count would not be 0 and the comparison below would fail.
        if (test.index == 0 && array->GetColumnCount() == 0)
            continue;
        EXPECT_EQ(Names(), test.expected) << test.index << " " << (test.name ? test.name : "null");
    }
    EXPECT_EQ(array->GetColumnType(1), OX_ARRAYTYPE_STRING);
    EXPECT_EQ(array->GetColumnType(3), 0);
    EXPECT_EQ(array->GetColumnName(-1), nullptr);
}

TEST_F(OXDataArrayTest, ColumnsCarryTheirCellsTheKeyAndTheSortMarker)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "A");
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "B");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "C");
    array->AddRow();
    for (int column : { 0, 1 }) {
        const int value = 10 + column;
        array->SetElementValue(0, column, &value);
    }
    array->SetElementValue(0, 2, "text");
    // The key is set on B, and the checks below follow it as B moves: index 1, then 0 after A goes
    // to the end, and 1 again once F is inserted in front.
    array->SetKeyColumn(1);
    array->Sort(2, 1);

    array->MoveColumn(0, -1); // to the end: B C A
    EXPECT_EQ(Names(), (std::vector<std::string>{ "B", "C", "A" }));
    EXPECT_EQ(CellText(0, 0), "11");
    EXPECT_EQ(CellText(0, 1), "text");
    EXPECT_EQ(CellText(0, 2), "10");
    EXPECT_EQ(array->GetKeyColumn(), 0);
    array->MoveColumn(2, 0); // moving left lands at the destination: A B C
    EXPECT_EQ(Names(), (std::vector<std::string>{ "A", "B", "C" }));
    array->MoveColumn(0, 2); // moving right lands before the destination: B A C
    EXPECT_EQ(Names(), (std::vector<std::string>{ "B", "A", "C" }));
    // With three columns, these are the column's own place, an index past the end and a negative
    // other than -1; none moves anything.
    for (int destination : { 0, 3, -2 })
        array->MoveColumn(0, destination);
    EXPECT_EQ(Names(), (std::vector<std::string>{ "B", "A", "C" }));

    array->InsertColumn(0, OX_ARRAYTYPE_FLOAT, "F");
    EXPECT_EQ(array->GetKeyColumn(), 1);
    // Index 1 is B, the key column, and removing it leaves the array without a key instead of
    // passing the key to the column that slides into its place.
    array->RemoveColumn(1);
    EXPECT_EQ(array->GetKeyColumn(), -1);
    EXPECT_EQ(Names(), (std::vector<std::string>{ "F", "A", "C" }));
    EXPECT_EQ(CellText(0, 2), "text");
    // With three columns left, index 3 does not exist and the key stays unset.
    array->SetKeyColumn(3);
    EXPECT_EQ(array->GetKeyColumn(), -1);
}

TEST_F(OXDataArrayTest, RowsMoveSwapAndInsertByIndex)
{
    FillInts(array, { 0, 1, 2, 3 });
    struct Case
    {
        const char* operation;
        int a;
        int b;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { "move", 0, 2, { 1, 0, 2, 3 } },  // right: before the destination
        { "move", 3, 0, { 3, 1, 0, 2 } },  // left: at the destination
        { "move", 1, -1, { 3, 0, 2, 1 } }, // to the end
        { "move", 1, 4, { 3, 0, 2, 1 } },
        { "move", 1, 1, { 3, 0, 2, 1 } },
        { "swap", 0, 3, { 1, 0, 2, 3 } },
        { "swap", 0, 4, { 1, 0, 2, 3 } },
        { "reverse", 0, 0, { 3, 2, 0, 1 } },
        { "remove", 1, 0, { 3, 0, 1 } },
        { "remove", 3, 0, { 3, 0, 1 } },
    };
    // The cases run on one table in turn, so each expected list starts from the one before. Moving
    // 1 to 4 asks for a row past the end, and removing row 3 comes when three rows are left; both
    // change nothing.
    for (const Case& test : cases) {
        const std::string operation = test.operation;
        if (operation == "move")
            array->MoveRow(test.a, test.b);
        else if (operation == "swap")
            array->SwapRows(test.a, test.b);
        else if (operation == "reverse")
            array->Reverse();
        else
            array->RemoveRow(test.a);
        EXPECT_EQ(Ints(), test.expected) << operation << " " << test.a << " " << test.b;
    }
    // InsertRow accepts an index up to and including the row count. With three rows, 4 is refused;
    // after the insertion at 1 there are four, and the same 4 appends. New cells start at zero.
    EXPECT_EQ(array->InsertRow(-2), nullptr);
    EXPECT_EQ(array->InsertRow(4), nullptr);
    OXDataRow* inserted = array->InsertRow(1);
    EXPECT_EQ(inserted, array->GetRow(1));
    inserted = array->InsertRow(4);
    EXPECT_EQ(inserted, array->GetRow(4));
    EXPECT_EQ(Ints(), (std::vector<int>{ 3, 0, 0, 1, 0 }));
    EXPECT_EQ(array->GetElement(5, 0), nullptr);
    EXPECT_EQ(array->GetElement(0, 1), nullptr);
    EXPECT_EQ(array->GetElement(-1, 0), nullptr);
}

TEST_F(OXDataArrayTest, RandomShuffleKeepsEveryRow)
{
    FillInts(array, { 1, 2, 3, 4, 5, 6, 7, 8 });
    // Sets the sorted marker on purpose. If the shuffle left it in place, GetHighest would answer
    // with the last row without looking at the cells.
    array->Sort(0, 1);
    array->RandomShuffle();
    std::vector<int> values = Ints();
    // The shuffled order is random, so the test compares the sorted contents to show that no row
    // was lost or doubled.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
    int row = -1;
    array->GetHighest(0, row); // the marker is gone: a scan finds the 8
    EXPECT_EQ(Ints()[row], 8);
}

// ---------------------------------------------------------------------------
// Sorting and searching

TEST_F(OXDataArrayTest, SortKeepsAMarkerOnlyForAscendingOrder)
{
    FillInts(array, { 5, -2, 9, 0 });
    array->Sort(0, 0);
    EXPECT_EQ(Ints(), (std::vector<int>{ 9, 5, 0, -2 }));
    int row = -1;
    ASSERT_EQ(array->GetHighest(0, row), 1);
    EXPECT_EQ(row, 0); // scanned: the marker is not set by a descending sort
    array->Sort(0, 1);
    EXPECT_EQ(Ints(), (std::vector<int>{ -2, 0, 5, 9 }));

    // A changed cell that the marker does not see: a second ascending sort is skipped.
    *array->GetElement(0, 0) = 100;
    array->Sort(0, 1);
    EXPECT_EQ(Ints(), (std::vector<int>{ 100, 0, 5, 9 }));
    // The marker still claims ascending order, so the last row, holding 9, is reported although
    // row 0 now holds 100. Writing through the pointer from GetElement bypasses the bookkeeping;
    // code that does so must not count on Sort, GetHighest or GetLowest for that column.
    ASSERT_EQ(array->GetHighest(0, row), 1);
    EXPECT_EQ(row, 3); // answered from the marker
    ASSERT_EQ(array->GetLowest(0, row), 1);
    EXPECT_EQ(row, 0);

    const int value = 100;
    array->SetElementValue(0, 0, &value); // a write forgets the marker
    array->Sort(0, 1);
    EXPECT_EQ(Ints(), (std::vector<int>{ 0, 5, 9, 100 }));
    // The new row holds 0 at index 4 and breaks the order. Row 3 with its 100 is found because
    // AddRow drops the marker; a kept marker would have answered 4.
    array->AddRow();
    ASSERT_EQ(array->GetHighest(0, row), 1);
    EXPECT_EQ(row, 3);
}

TEST_F(OXDataArrayTest, SortMatchesAReferenceOrderOnManyRows)
{
    std::vector<int> values;
    // A fixed seed gives the same values on every run. The remainder of 50 less 25 lies between
    // -25 and 24, so 2000 rows hold many equal cells.
    uint32_t state = 12345;
    for (int index = 0; index < 2000; ++index) {
        state = state * 1103515245u + 12345u;
        values.push_back(static_cast<int>((state >> 16) % 50) - 25); // many equal cells
    }
    FillInts(array, values);
    array->Sort(0, 0);
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end(), std::greater<int>());
    EXPECT_EQ(Ints(), expected);
    // The ascending sort starts from descending rows, the fully reversed order.
    array->Sort(0, 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Ints(), expected);
}

TEST_F(OXDataArrayTest, SortOrdersEveryColumnType)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "F");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_INT);
    const float floats[] = { 2.5f, std::numeric_limits<float>::quiet_NaN(), -1.0f, 0.5f };
    const char* strings[] = { "pear", nullptr, "apple", "fig" };
    const int ints[] = { 3, 1, 4, 2 };
    for (int row = 0; row < 4; ++row) {
        array->AddRow();
        array->SetElementValue(row, 0, &floats[row]);
        array->SetElementValue(row, 1, strings[row]);
        array->SetElementValue(row, 2, &ints[row], sizeof(int));
    }
    array->Sort(1, 1);
    EXPECT_EQ(CellText(0, 1), ""); // a null string sorts as ""
    EXPECT_EQ(CellText(1, 1), "apple");
    EXPECT_EQ(CellText(3, 1), "pear");
    // Parameter cells are ordered by the values they hold, not by the pointers in the cells: 4, 3,
    // 2, 1.
    array->Sort(2, 0);
    std::vector<std::string> order;
    for (int row = 0; row < 4; ++row)
        order.push_back(CellText(row, 2));
    EXPECT_EQ(order, (std::vector<std::string>{ "4", "3", "2", "1" }));
    array->Sort(0, 1); // a NaN cell answers 0 to every comparison; the sort must still end
    EXPECT_EQ(array->GetRowCount(), 4);
}

// Which of the rows with equal cells comes first is the order these sorts
// always gave; saved arrays and scripts that pick "the first row" of a value
// rely on it, whichever way the cells are compared.
TEST_F(OXDataArrayTest, EqualCellsKeepTheirOrderAfterSortAndUnique)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> ints = { 4, 2, 7, 2, 4, 4, -1, 7, 2, 0, 4, 9, -1, 2, 7, 4 };
    const std::vector<float> floats = { 1.5f, nan, 0.5f, 1.5f, -2.0f, 0.5f, 1.5f, nan, 3.0f, 0.5f };
    // Unique on rows not yet sorted, and on rows already sorted by the key.
    enum Operation { Ascending, Descending, MakeUnique, SortedMakeUnique };
    // Rows lists the original row numbers in the order expected afterwards. For the integers,
    // Unique keeps the first row of each run in the ascending result: 12 for -1, 9 for 0, 3 for 2,
    // 15 for 4, 2 for 7 and 11 for 9. For the floats, row 4 with -2.0 is dropped by Unique because
    // it sorts right after a NaN, and a NaN compares as equal.
    struct Case
    {
        OX_ARRAYTYPE Type;
        const std::vector<float>* Values;
        Operation Run;
        std::vector<int> Rows;
    };
    const Case cases[] = {
        { OX_ARRAYTYPE_INT, &ints, Ascending, { 12, 6, 9, 3, 8, 1, 13, 15, 5, 10, 0, 4, 2, 7, 14, 11 } },
        { OX_ARRAYTYPE_INT, &ints, Descending, { 11, 14, 2, 7, 5, 0, 4, 15, 10, 3, 8, 13, 1, 9, 6, 12 } },
        { OX_ARRAYTYPE_INT, &ints, MakeUnique, { 12, 9, 3, 15, 2, 11 } },
        { OX_ARRAYTYPE_INT, &ints, SortedMakeUnique, { 12, 9, 3, 15, 2, 11 } },
        { OX_ARRAYTYPE_FLOAT, &floats, Ascending, { 7, 1, 4, 9, 5, 2, 3, 6, 0, 8 } },
        { OX_ARRAYTYPE_FLOAT, &floats, Descending, { 8, 3, 6, 0, 2, 5, 9, 7, 1, 4 } },
        { OX_ARRAYTYPE_FLOAT, &floats, MakeUnique, { 7, 9, 3, 8 } },
        { OX_ARRAYTYPE_FLOAT, &floats, SortedMakeUnique, { 7, 9, 3, 8 } },
    };
    for (const Case& test : cases) {
        // The key twice: as the typed column, and (for the integers) as texts
        // that order alike, compared through the column's function.
        const bool withText = test.Type == OX_ARRAYTYPE_INT;
        for (int keyColumn : { 0, 2 }) {
            if (keyColumn == 2 && !withText)
                continue;
            // Sorting reorders the rows, so each run starts from a fresh table in the original
            // order.
            OXDataArray* table = MakeArray("Keys");
            table->InsertColumn(-1, test.Type, "Key");
            table->InsertColumn(-1, OX_ARRAYTYPE_INT, "Row");
            table->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Text");
            for (int row = 0; row < static_cast<int>(test.Values->size()); ++row) {
                const float value = (*test.Values)[static_cast<size_t>(row)];
                const int number = static_cast<int>(value);
                table->AddRow();
                if (test.Type == OX_ARRAYTYPE_INT)
                    table->SetElementValue(row, 0, &number);
                else
                    table->SetElementValue(row, 0, &value);
                // Column 1 records where the row started, which is how the test tells rows with
                // equal keys apart after the sort.
                table->SetElementValue(row, 1, &row);
                char text[16];
                // Adding 100 and padding to four digits makes text order agree with number order:
                // -1 becomes 0099 and 9 becomes 0109. A plain minus sign would break that.
                std::snprintf(text, sizeof(text), "%04d", 100 + number);
                table->SetElementStringValue(row, 2, text);
            }
            // This run hands Unique rows already in key order, and the same rows must survive as
            // when Unique does the sorting.
            if (test.Run == SortedMakeUnique)
                table->Sort(keyColumn, 1);
            if (test.Run == MakeUnique || test.Run == SortedMakeUnique)
                table->Unique(keyColumn);
            else
                table->Sort(keyColumn, test.Run == Ascending ? 1 : 0);
            std::vector<int> rows;
            for (int row = 0; row < table->GetRowCount(); ++row) {
                int id = -1;
                table->GetElementValue(row, 1, &id);
                rows.push_back(id);
            }
            EXPECT_EQ(rows, test.Rows) << "type " << test.Type << ", operation " << test.Run << ", column "
                                       << keyColumn;
        }
    }
}

TEST_F(OXDataArrayTest, UniqueLeavesOneRowPerValue)
{
    FillInts(array, { 3, 1, 3, 2, 1 });
    array->Unique(0);
    EXPECT_EQ(Ints(), (std::vector<int>{ 1, 2, 3 }));
}

TEST_F(OXDataArrayTest, NearestScoresNumbersAndStrings)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "F");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "O");
    const char* words[] = { "cat", "car", "dog" };
    const int ints[] = { 10, 20, 14 };
    const float floats[] = { 1.0f, 1.75f, 1.5f };
    for (int row = 0; row < 3; ++row) {
        array->AddRow();
        array->SetElementValue(row, 0, words[row]);
        array->SetElementValue(row, 1, &ints[row]);
        array->SetElementValue(row, 2, &floats[row]);
    }
    int row = -1;
    // The lowest score wins. The scores fit -100 for each matching leading character plus the
    // distance between the first letters that differ: p to t is 4, giving -196, and p to r is 2,
    // giving -198.
    EXPECT_EQ(array->GetNearest(0, "cap", row), 1);
    EXPECT_EQ(row, 1); // cat -196, car -198, dog 1
    const int twelve = 12;
    EXPECT_EQ(array->GetNearest(1, &twelve, row), 1);
    EXPECT_EQ(row, 0); // 10 and 14 tie: the earlier row stays
    const float target = 1.6f;
    // 1.5 is 0.1 away from the target and 1.75 is 0.15 away, so row 2 wins over row 1.
    EXPECT_EQ(array->GetNearest(2, &target, row), 1);
    EXPECT_EQ(row, 2);
    // An object column has no notion of distance: the call fails but sets the row to 0. A null
    // value or an absent column, checked next, leaves the caller's row as it was.
    EXPECT_EQ(array->GetNearest(3, &twelve, row), 0);
    EXPECT_EQ(row, 0);
    row = 7;
    EXPECT_EQ(array->GetNearest(1, nullptr, row), 0);
    EXPECT_EQ(array->GetNearest(4, &twelve, row), 0);
    EXPECT_EQ(row, 7);
}

TEST_F(OXDataArrayTest, TestsFollowTheOperatorOfEachColumnType)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "F");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_INT);
    const int ints[] = { -5, 0, 7 };
    const float floats[] = { 1.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f };
    const char* strings[] = { "b", nullptr, "a" };
    for (int row = 0; row < 3; ++row) {
        array->AddRow();
        array->SetElementValue(row, 0, &ints[row]);
        array->SetElementValue(row, 1, &floats[row]);
        array->SetElementValue(row, 2, strings[row]);
        array->SetElementValue(row, 3, &ints[row], sizeof(int));
    }
    const int zero = 0;
    // The value is a number, float bits or an address, depending on the column type. The size
    // matters for the parameter column, where 0 leaves nothing to compare. The value -5 passes
    // through a 32-bit cast, so its upper half is zero, and it still has to match the integer
    // cells.
    struct Case
    {
        int column;
        int op;
        uint64_t value;
        int size;
        int count;
        int64_t first;
    };
    const Case cases[] = {
        { 0, OX_COMP_LESS, static_cast<uint32_t>(0), 0, 1, 0 },
        { 0, OX_COMP_GREATEREQUAL, static_cast<uint32_t>(-5), 0, 3, 0 },
        { 0, OX_COMP_NOTEQUAL, static_cast<uint32_t>(0), 0, 2, 0 },
        { 0, 7, static_cast<uint32_t>(0), 0, 0, -1 },
        { 0, 0, static_cast<uint32_t>(0), 0, 0, -1 },
        { 1, OX_COMP_NOTEQUAL, Bits(1.0f), 0, 2, 1 },     // NaN is unequal to everything
        { 1, OX_COMP_LESSEQUAL, Bits(3.0f), 0, 2, 0 },    // but not ordered
        { 1, OX_COMP_EQUAL, Bits(std::numeric_limits<float>::quiet_NaN()), 0, 0, -1 },
        { 2, OX_COMP_EQUAL, Text(""), 0, 1, 1 },          // null reads as ""
        { 2, OX_COMP_GREATER, Text("a"), 0, 1, 0 },
        { 3, OX_COMP_EQUAL, Text(reinterpret_cast<const char*>(&zero)), 4, 1, 1 },
        { 3, OX_COMP_EQUAL, Text(reinterpret_cast<const char*>(&zero)), 0, 0, -1 }, // nothing to compare
        { 4, OX_COMP_EQUAL, 0, 0, 0, -1 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "column " << test.column << " op " << test.op);
        // Counting, finding the index and finding the row go through the same cases and must
        // agree. An unknown operator or a column that does not exist passes no row, which shows as
        // 0, -1 and null.
        EXPECT_EQ(array->GetCount(test.column, test.op, test.value, test.size), test.count);
        EXPECT_EQ(array->FindRowIndex(static_cast<uint64_t>(test.column), test.op, test.value,
                                      static_cast<uint64_t>(test.size), 0),
                  test.first);
        OXDataRow* found = array->FindRow(test.column, test.op, test.value, test.size, 0);
        EXPECT_EQ(found, test.first >= 0 ? array->GetRow(static_cast<int>(test.first)) : nullptr);
    }
    // The last argument is the row to start from: rows 0 and 1 match too but are passed over. A
    // start of -1, or of 3 in a table of three rows, finds nothing.
    EXPECT_EQ(array->FindRowIndex(0, OX_COMP_GREATEREQUAL, static_cast<uint32_t>(-5), 0, 2), 2);
    EXPECT_EQ(array->FindRowIndex(0, OX_COMP_EQUAL, 0, 0, static_cast<uint64_t>(-1)), -1);
    EXPECT_EQ(array->FindRow(0, OX_COMP_EQUAL, 0, 0, 3), nullptr);
    EXPECT_EQ(array->TestRow(2, 0, OX_COMP_EQUAL, 7), 1);
    EXPECT_EQ(array->TestRow(3, 0, OX_COMP_EQUAL, 7), 0);
}

// ---------------------------------------------------------------------------
// Arithmetic

TEST_F(OXDataArrayTest, IntArithmeticWrapsAndSkipsBadDivisors)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "A");
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "B");
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "R");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    // The pairs reach the awkward cases: a negative quotient, the one int division whose result
    // does not fit, and a zero divisor. Adding -1 to INT32_MIN wraps to INT32_MAX, and multiplying
    // the two wraps back to INT32_MIN.
    const int pairs[][2] = { { 7, 2 }, { -7, 2 }, { INT32_MIN, -1 }, { 5, 0 } };
    for (int row = 0; row < 4; ++row) {
        array->AddRow();
        array->SetElementValue(row, 0, &pairs[row][0]);
        array->SetElementValue(row, 1, &pairs[row][1]);
    }
    struct Case
    {
        int op;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { OX_BINOP_ADD, { 9, -5, INT32_MAX, 5 } },
        { OX_BINOP_SUBTRACT, { 5, -9, INT32_MIN + 1, 5 } },
        { OX_BINOP_MULTIPLY, { 14, -14, INT32_MIN, 0 } },
        { OX_BINOP_DIVIDE, { 3, -3, INT32_MIN, 0 } }, // truncation; the overflowing quotient wraps; 0 for a zero cell
        { 9, { 0, 0, 0, 0 } },
    };
    for (const Case& test : cases) {
        // The arguments are left column, operator, right column and destination. An unknown
        // operator such as 9 writes 0 into the destination, which leaves zeros for the mixed-type
        // check below.
        array->ColumnsOperate(0, test.op, 1, 2);
        EXPECT_EQ(Ints(2), test.expected) << test.op;
    }
    array->ColumnsOperate(0, OX_BINOP_ADD, 3, 2); // mixed types: nothing
    EXPECT_EQ(Ints(2), (std::vector<int>{ 0, 0, 0, 0 }));

    // A whole-column transform by zero or with an unknown operator leaves the cells alone, unlike
    // ColumnsOperate, which stores 0 for both.
    array->ColumnTransform(0, OX_BINOP_DIVIDE, 0);
    EXPECT_EQ(Ints(0), (std::vector<int>{ 7, -7, INT32_MIN, 5 }));
    array->ColumnTransform(0, 9, 3);
    EXPECT_EQ(Ints(0), (std::vector<int>{ 7, -7, INT32_MIN, 5 }));
    array->ColumnTransform(0, OX_BINOP_DIVIDE, static_cast<uint32_t>(-1));
    EXPECT_EQ(Ints(0), (std::vector<int>{ -7, 7, INT32_MIN, -5 }));
    // Works on the column as negated by the step before: -7, 7, INT32_MIN and -5 become -8, 6,
    // INT32_MAX by wrapping, and -6.
    array->ColumnTransform(0, OX_BINOP_SUBTRACT, 1);
    EXPECT_EQ(Ints(0), (std::vector<int>{ -8, 6, INT32_MAX, -6 }));
    EXPECT_EQ(static_cast<int>(array->Sum(1)), 2 + 2 - 1 + 0);
    EXPECT_EQ(static_cast<int>(array->Product(1)), 0);
    // Neither a string column nor a column that does not exist can be totaled, and both give 0.
    EXPECT_EQ(array->Sum(3), 0u);
    EXPECT_EQ(array->Sum(9), 0u);
}

TEST_F(OXDataArrayTest, FloatArithmeticAndTotals)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "A");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "B");
    // Totals of a table without rows are the neutral values, 0 for the sum and 1 for the product.
    EXPECT_EQ(FloatFromBits(array->Sum(0)), 0.0f);
    EXPECT_EQ(FloatFromBits(array->Product(0)), 1.0f);
    const float values[][2] = { { 1.5f, 0.5f }, { -2.0f, 0.0f } };
    for (int row = 0; row < 2; ++row) {
        array->AddRow();
        array->SetElementValue(row, 0, &values[row][0]);
        array->SetElementValue(row, 1, &values[row][1]);
    }
    EXPECT_EQ(FloatFromBits(array->Sum(0)), -0.5f);
    EXPECT_EQ(FloatFromBits(array->Product(0)), -3.0f);
    // The destination is also the right operand, so each cell is read before it is overwritten:
    // 1.5 / 0.5 gives 3, and -2 / 0 gives 0 rather than an infinity.
    array->ColumnsOperate(0, OX_BINOP_DIVIDE, 1, 1);
    EXPECT_EQ(CellText(0, 1), "3.0000");
    EXPECT_EQ(CellText(1, 1), "0.0000");
    array->ColumnTransform(0, OX_BINOP_MULTIPLY, Bits(2.0f));
    EXPECT_EQ(CellText(1, 0), "-4.0000");
    // Dividing the column by zero changes nothing, so the -4 from the multiplication stays.
    array->ColumnTransform(0, OX_BINOP_DIVIDE, Bits(0.0f));
    EXPECT_EQ(CellText(1, 0), "-4.0000");
}

// ---------------------------------------------------------------------------
// Cells: values, texts, conversions, 64-bit layout

TEST_F(OXDataArrayTest, CellsHoldZeroInTheHighHalfExceptWhenLoadedOrImported)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "F");
    array->AddRow();
    const int minusOne = -1;
    const float half = 0.5f;
    array->SetElementValue(0, 0, &minusOne);
    array->SetElementValue(0, 1, &half);
    // SetElementValue stores an int as 32 bits with a zero upper half. Loading a chunk or
    // importing text sign-extends instead, so the same -1 or -2 fills all 64 bits. Code that
    // compares whole cell words has to allow for both forms.
    EXPECT_EQ(*array->GetElement(0, 0), 0xFFFFFFFFull);
    EXPECT_EQ(*array->GetElement(0, 1), static_cast<uint64_t>(Bits(0.5f)));
    array->SetElementValue(0, 0, nullptr);
    EXPECT_EQ(*array->GetElement(0, 0), 0u);

    // The cell was just cleared by the null write, so -1 goes back in before saving.
    array->SetElementValue(0, 0, &minusOne);
    OXStateChunk* chunk = array->Save(nullptr, 0);
    OXDataArray* loaded = MakeArray("Loaded");
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(*loaded->GetElement(0, 0), 0xFFFFFFFFFFFFFFFFull);

    WriteFile(PathOf("minus.txt"), "-2\r\n");
    ASSERT_EQ(array->LoadElements(PathOf("minus.txt").c_str(), 0, 0), 1);
    EXPECT_EQ(*array->GetElement(0, 0), 0xFFFFFFFFFFFFFFFEull);
    int value = 0;
    // Reading through GetElementValue gives the right int whichever form the upper half has.
    array->GetElementValue(0, 0, &value);
    EXPECT_EQ(value, -2);
}

TEST_F(OXDataArrayTest, StringValuesOfEveryColumnType)
{
    OXBeObject* named = static_cast<OXBeObject*>(context->CreateObject(OXCID_BEOBJECT, "Hero"));
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "F");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "O");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_INT);
    array->AddRow();
    const int number = -12;
    const float ratio = 2.5f;
    array->SetElementValue(0, 0, &number);
    array->SetElementValue(0, 1, &ratio);
    array->SetElementValue(0, 2, "words");
    array->SetElementObject(0, 3, named);
    array->SetElementValue(0, 4, &number, sizeof(number));
    // The answer is the text's length with its terminating zero: -12 gives 3 + 1 = 4 and Hero
    // gives 4 + 1 = 5.
    struct Case
    {
        int column;
        const char* text;
        int answer;
    };
    const Case cases[] = {
        { 0, "-12", 4 }, { 1, "2.5000", 7 }, { 2, "words", 6 }, { 3, "Hero", 5 }, { 4, "-12", 4 },
    };
    for (const Case& test : cases) {
        char buffer[64] = {};
        EXPECT_EQ(array->GetElementStringValue(0, test.column, buffer, sizeof(buffer)), test.answer);
        EXPECT_STREQ(buffer, test.text);
        // A null buffer asks for the size alone, so a caller can allocate first and fetch the text
        // in a second call.
        EXPECT_EQ(array->GetElementStringValue(0, test.column, nullptr, 0), test.answer);
    }
    // Filling the buffer with x makes a lost terminator visible. The answer stays the full size of
    // 6 although just three characters fit, which tells the caller that the text was cut.
    char small[4] = { 'x', 'x', 'x', 'x' };
    EXPECT_EQ(array->GetElementStringValue(0, 2, small, sizeof(small)), 6);
    EXPECT_STREQ(small, "wor");
    array->SetElementValue(0, 2, nullptr);
    // Zero means that there is no text: a null string here, a row that does not exist below. An
    // empty text would answer 1 for its terminator.
    EXPECT_EQ(array->GetElementStringValue(0, 2, small, sizeof(small)), 0);
    EXPECT_EQ(array->GetElementStringValue(1, 0, small, sizeof(small)), 0);
    EXPECT_EQ(array->GetElementObject(0, 3), named);
    EXPECT_EQ(array->GetElementObject(0, 9), nullptr);
}

TEST_F(OXDataArrayTest, ParameterCellsTellDeletedOwnedAndShortcutValuesApart)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_STRING);
    array->AddRow();
    array->AddRow();
    array->AddRow();
    // A parameter cell keeps the object's address in its 64-bit word. Having the array as owner is
    // what makes the parameter the array's own rather than a shortcut.
    OXParameterOut* owned = reinterpret_cast<OXParameterOut*>(static_cast<uintptr_t>(*array->GetElement(0, 0)));
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetOwner(), array);

    char buffer[10] = {};
    EXPECT_EQ(array->GetElementStringValue(0, 0, buffer, sizeof(buffer)), 1); // owned, empty text
    EXPECT_STREQ(buffer, "");
    array->SetElementStringValue(0, 0, "hello");
    EXPECT_EQ(array->GetElementStringValue(0, 0, buffer, sizeof(buffer)), 6);
    EXPECT_STREQ(buffer, "hello");

    OXParameterOut* elsewhere = context->CreateOXParameterOut("Elsewhere", OXTYPE_STRING);
    ASSERT_EQ(array->PasteShortcut(1, 0, elsewhere), 1);
    // A shortcut shows its text in parentheses, and an empty one reads (N/A), which is 5
    // characters and the terminator.
    EXPECT_EQ(array->GetElementStringValue(1, 0, buffer, sizeof(buffer)), 6);
    EXPECT_STREQ(buffer, "(N/A)");
    elsewhere->SetStringValue("abcdefghij");
    // The ten letters, two parentheses and the terminator make 13. The buffer of 10 takes nine
    // characters, so the closing parenthesis is cut off.
    EXPECT_EQ(array->GetElementStringValue(1, 0, buffer, sizeof(buffer)), 13);
    EXPECT_STREQ(buffer, "(abcdefgh");

    *array->GetElement(2, 0) = 0;
    context->DestroyObject(reinterpret_cast<OXParameterOut*>(static_cast<uintptr_t>(*array->GetElement(0, 0))));
    EXPECT_EQ(*array->GetElement(0, 0), 0u) << "an owned parameter deleted by others leaves its cell";
    // The cell cleared by hand reads as an error text instead of failing. The answer of 26 counts
    // the full message, of which nine characters fit.
    EXPECT_EQ(array->GetElementStringValue(2, 0, buffer, sizeof(buffer)), 26);
    EXPECT_STREQ(buffer, "Error : P");
}

TEST_F(OXDataArrayTest, ShortcutsAreTypeCheckedAndSurviveTheirParameter)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_INT);
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    array->AddRow();
    OXParameterOut* wrongType = context->CreateOXParameterOut("Wrong", OXTYPE_FLOAT);
    OXParameterOut* shortcut = context->CreateOXParameterOut("Value", OXTYPE_INT);
    const int seven = 7;
    shortcut->SetValue(&seven, sizeof(seven));
    // A shortcut must have the column's parameter type. A float parameter in an int column, a
    // column of another kind and a null parameter are each refused.
    EXPECT_EQ(array->PasteShortcut(0, 0, wrongType), 0);
    EXPECT_EQ(array->PasteShortcut(0, 1, shortcut), 0);
    EXPECT_EQ(array->PasteShortcut(0, 0, nullptr), 0);
    EXPECT_EQ(array->RemoveShortcut(0, 0), nullptr); // owned: not a shortcut
    ASSERT_EQ(array->PasteShortcut(0, 0, shortcut), 1);
    EXPECT_EQ(array->GetElementStringValue(0, 0, nullptr, 0), 4); // "(7)"

    // The id is kept because the pointer is of no use after the destruction; looking the id up
    // shows whether the object is gone.
    const OX_ID shortcutId = shortcut->GetID();
    context->DestroyObject(shortcut);
    ASSERT_EQ(context->GetObjectA(shortcutId), nullptr);
    int value = 0;
    // When a shortcut's target goes away, the array makes a parameter of its own with the same
    // value, so the cell still reads 7 and is no longer a shortcut.
    ASSERT_EQ(array->GetElementValue(0, 0, &value), 1);
    EXPECT_EQ(value, 7);
    OXParameterOut* copy = reinterpret_cast<OXParameterOut*>(static_cast<uintptr_t>(*array->GetElement(0, 0)));
    EXPECT_EQ(copy->GetOwner(), array);

    OXParameterOut* other = context->CreateOXParameterOut("Other", OXTYPE_INT);
    const OX_ID copyId = copy->GetID();
    // An owned parameter has no other holder, so replacing it with a shortcut has to destroy it or
    // it would be left behind.
    ASSERT_EQ(array->PasteShortcut(0, 0, other), 1);
    EXPECT_EQ(context->GetObjectA(copyId), nullptr) << "the owned parameter it replaced is destroyed";
    // Removing a shortcut returns the outside parameter without destroying it and puts a new owned
    // one in the cell, so the cell does not stay empty.
    EXPECT_EQ(array->RemoveShortcut(0, 0), other);
    OXParameterOut* own = reinterpret_cast<OXParameterOut*>(static_cast<uintptr_t>(*array->GetElement(0, 0)));
    EXPECT_NE(own, other);
    EXPECT_EQ(own->GetOwner(), array);
}

TEST_F(OXDataArrayTest, KeyColumnRefusesValuesOtherRowsHold)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    array->AddRow();
    array->AddRow();
    struct Case
    {
        int key;
        int row;
        int column;
        const char* text;
        int answer;
        const char* after;
    };
    const Case cases[] = {
        { 0, 0, 0, "5", 1, "5" },  { 0, 1, 0, "5", 0, "0" },   { 0, 0, 0, "5", 1, "5" }, // own value again
        { 1, 0, 1, "k", 1, "k" },  { 1, 1, 1, "k", 0, "" },    { -1, 1, 1, "k", 1, "k" },
        { -1, 1, 0, "x", 1, "0" }, { -1, 2, 0, "1", 0, "" },
    };
    // The cases share one table and run in order. With column 0 as key, row 1 is refused the 5
    // that row 0 holds and keeps 0, while row 0 may write its own 5 again. With key -1 duplicates
    // pass. The text x in an int column is accepted and reads as 0, so an answer of 1 does not
    // mean that the text was a number.
    for (const Case& test : cases) {
        array->SetKeyColumn(test.key);
        EXPECT_EQ(array->SetElementStringValue(test.row, test.column, test.text), test.answer) << test.text;
        EXPECT_EQ(CellText(test.row, test.column), test.after);
    }
    EXPECT_EQ(array->SetElementStringValue(0, 0, nullptr), 0);
}

TEST_F(OXDataArrayTest, ObjectAndParameterStringWritesAnswerZero)
{
    OXObject* hero = context->CreateObject(OXCID_BEOBJECT, "Hero");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "O");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_INT);
    array->AddRow();
    // For object and parameter columns the answer is 0 even when the write worked, as the next
    // check shows, so callers cannot take 0 for failure here.
    EXPECT_EQ(array->SetElementStringValue(0, 0, "Hero"), 0);
    EXPECT_EQ(array->GetElementObject(0, 0), hero);
    EXPECT_EQ(array->SetElementStringValue(0, 1, "42"), 0);
    EXPECT_EQ(CellText(0, 1), "42");
    // A name that matches no object clears the cell instead of keeping the object it had.
    EXPECT_EQ(array->SetElementStringValue(0, 0, "Nobody"), 0);
    EXPECT_EQ(*array->GetElement(0, 0), 0u);
}

TEST_F(OXDataArrayTest, ValuesComeFromParameters)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_INT);
    array->AddRow();
    OXParameterOut* source = context->CreateOXParameterOut("Source", OXTYPE_INT);
    const int value = 31;
    source->SetValue(&value, sizeof(value));
    // One int parameter fills three kinds of column: the int takes the number, the string its
    // text, and the parameter cell the value.
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(array->SetElementValueFromParameter(0, column, source), 1);
    EXPECT_EQ(CellText(0, 0), "31");
    EXPECT_EQ(CellText(0, 1), "31");
    EXPECT_EQ(CellText(0, 2), "31");
    EXPECT_EQ(array->SetElementValueFromParameter(0, 0, nullptr), 0);
    EXPECT_EQ(array->SetElementValueFromParameter(0, 3, source), 0);
}

TEST_F(OXDataArrayTest, ColumnTypeConversionsFollowTheTable)
{
    // Floats are cut toward zero, so -2.9 becomes -2, and leading digits of a string count, so
    // 12abc becomes 12. Numbers and parameters convert only when the parameter's type fits the
    // column: an int put in a float parameter leaves 0. An int or an int parameter turned into a
    // string column leaves the cell empty.
    struct Case
    {
        OX_ARRAYTYPE from;
        OXGUID fromGuid;
        const char* text;
        OX_ARRAYTYPE to;
        OXGUID toGuid;
        const char* expected;
    };
    const Case cases[] = {
        { OX_ARRAYTYPE_FLOAT, OXGUID(), "2.9", OX_ARRAYTYPE_INT, OXGUID(), "2" },
        { OX_ARRAYTYPE_FLOAT, OXGUID(), "-2.9", OX_ARRAYTYPE_INT, OXGUID(), "-2" },
        { OX_ARRAYTYPE_INT, OXGUID(), "7", OX_ARRAYTYPE_FLOAT, OXGUID(), "7.0000" },
        { OX_ARRAYTYPE_INT, OXGUID(), "7", OX_ARRAYTYPE_STRING, OXGUID(), "" },
        { OX_ARRAYTYPE_STRING, OXGUID(), "12abc", OX_ARRAYTYPE_INT, OXGUID(), "12" },
        { OX_ARRAYTYPE_STRING, OXGUID(), "1.25", OX_ARRAYTYPE_FLOAT, OXGUID(), "1.2500" },
        { OX_ARRAYTYPE_STRING, OXGUID(), "9", OX_ARRAYTYPE_PARAMETER, OXTYPE_INT, "9" },
        { OX_ARRAYTYPE_INT, OXGUID(), "5", OX_ARRAYTYPE_PARAMETER, OXTYPE_INT, "5" },
        { OX_ARRAYTYPE_INT, OXGUID(), "5", OX_ARRAYTYPE_PARAMETER, OXTYPE_FLOAT, "0" },
        { OX_ARRAYTYPE_FLOAT, OXGUID(), "1.5", OX_ARRAYTYPE_PARAMETER, OXTYPE_FLOAT, "1.5" },
        { OX_ARRAYTYPE_PARAMETER, OXTYPE_INT, "8", OX_ARRAYTYPE_INT, OXGUID(), "8" },
        { OX_ARRAYTYPE_PARAMETER, OXTYPE_FLOAT, "8", OX_ARRAYTYPE_INT, OXGUID(), "0" },
        { OX_ARRAYTYPE_PARAMETER, OXTYPE_STRING, "word", OX_ARRAYTYPE_STRING, OXGUID(), "word" },
        { OX_ARRAYTYPE_PARAMETER, OXTYPE_INT, "8", OX_ARRAYTYPE_STRING, OXGUID(), "" },
        { OX_ARRAYTYPE_PARAMETER, OXTYPE_INT, "8", OX_ARRAYTYPE_PARAMETER, OXTYPE_FLOAT, "" },
    };
    for (const Case& test : cases) {
        OXDataArray* table = MakeArray(nullptr);
        table->InsertColumn(-1, test.from, "C", test.fromGuid);
        table->AddRow();
        table->SetElementStringValue(0, 0, test.text);
        uint64_t* before = table->GetElement(0, 0);
        OXParameterOut* old = test.from == OX_ARRAYTYPE_PARAMETER
                                  ? reinterpret_cast<OXParameterOut*>(static_cast<uintptr_t>(*before))
                                  : nullptr;
        // The id is read before the conversion, because turning the column into another type
        // destroys the owned parameter and its pointer cannot be used to ask afterwards.
        const OX_ID oldId = old ? old->GetID() : 0;
        table->SetColumnType(0, test.to, test.toGuid);
        EXPECT_EQ(table->GetColumnType(0), test.to);
        char buffer[64] = {};
        table->GetElementStringValue(0, 0, buffer, sizeof(buffer));
        // Between two parameter types the object is kept and given the new type, so the test
        // checks its type here and not the text.
        if (test.to == OX_ARRAYTYPE_PARAMETER && test.from == OX_ARRAYTYPE_PARAMETER) {
            EXPECT_EQ(*table->GetElement(0, 0), *before) << "changes its type in place";
            EXPECT_EQ(old->GetGUID(), test.toGuid);
        } else {
            EXPECT_STREQ(buffer, test.expected) << test.text << " to " << test.to;
        }
        if (oldId && test.to != OX_ARRAYTYPE_PARAMETER) {
            EXPECT_EQ(context->GetObjectA(oldId), nullptr) << "the owned parameter is destroyed";
        }
        // The table is destroyed inside the loop so that tables and their parameters do not pile
        // up over the cases.
        context->DestroyObject(table);
    }
}

// ---------------------------------------------------------------------------
// Groups, deletion, copies

TEST_F(OXDataArrayTest, CreateGroupTakesBehaviouralObjectsOfPassingRows)
{
    OXGroup* group = static_cast<OXGroup*>(context->CreateObject(OXCID_GROUP, "Group"));
    OXObject* a = context->CreateObject(OXCID_BEOBJECT, "A");
    OXObject* b = context->CreateObject(OXCID_BEOBJECT, "B");
    OXObject* parameter = context->CreateOXParameterOut("Not behavioural", OXTYPE_INT);
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Score");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "Who");
    OXObject* who[] = { a, b, parameter, a };
    const int scores[] = { 5, 1, 9, 7 };
    for (int row = 0; row < 4; ++row) {
        array->AddRow();
        array->SetElementValue(row, 0, &scores[row]);
        array->SetElementObject(row, 1, who[row]);
    }
    // Rows 0, 2 and 3 have scores above 2. Row 2 holds a parameter, which is not a behavioural
    // object, and rows 0 and 3 hold the same object, so the group ends with one member.
    array->CreateGroup(0, OX_COMP_GREATER, 2, 0, group, 1);
    ASSERT_EQ(group->GetObjectCount(), 1);
    EXPECT_EQ(group->GetObjectA(0), a);
    array->CreateGroup(0, OX_COMP_GREATER, 0, 0, group, 0); // not an object column: emptied only
    EXPECT_EQ(group->GetObjectCount(), 0);
    // A null group must be tolerated; there is no result to check beyond the call returning.
    array->CreateGroup(0, OX_COMP_GREATER, 0, 0, nullptr, 1);
}

TEST_F(OXDataArrayTest, DeletedObjectsLeaveTheirCells)
{
    OXObject* a = context->CreateObject(OXCID_BEOBJECT, "A");
    OXObject* b = context->CreateObject(OXCID_BEOBJECT, "B");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "Who");
    array->AddRow();
    array->AddRow();
    array->SetElementObject(0, 0, a);
    array->SetElementObject(1, 0, b);
    EXPECT_EQ(array->IsObjectUsed(a, OXCID_BEOBJECT), 1);
    // The array has to hear of the deletion and clear the cell, or it would go on referring to an
    // object that no longer exists. The other row is not touched.
    context->DestroyObject(a);
    EXPECT_EQ(*array->GetElement(0, 0), 0u);
    EXPECT_EQ(array->GetElementObject(1, 0), b);
}

TEST_F(OXDataArrayTest, CopyDuplicatesColumnsRowsAndOwnedParameters)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_INT);
    array->AddRow();
    array->SetElementValue(0, 0, "text");
    array->SetElementStringValue(0, 1, "17");
    array->SetKeyColumn(0);
    OXDataArray* copy = OXDataArray::Cast(context->CopyObject(array));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetRowCount(), 1);
    EXPECT_EQ(copy->GetKeyColumn(), 0);
    EXPECT_STREQ(copy->GetColumnName(1), "P");
    const char* copied = nullptr;
    copy->GetElementValue(0, 0, &copied);
    const char* original = nullptr;
    array->GetElementValue(0, 0, &original);
    EXPECT_STREQ(copied, "text");
    // Equal text at different addresses shows that the copy has its own string, so changing or
    // freeing one does not affect the other.
    EXPECT_NE(copied, original);
    OXParameterOut* parameter = reinterpret_cast<OXParameterOut*>(static_cast<uintptr_t>(*copy->GetElement(0, 1)));
    ASSERT_NE(parameter, nullptr);
    // The copied parameter must belong to the copy. If it still belonged to the source, the new
    // cell would count as a shortcut.
    EXPECT_EQ(parameter->GetOwner(), copy);
    char buffer[16] = {};
    copy->GetElementStringValue(0, 1, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "17");
}

// ---------------------------------------------------------------------------
// Chunks

TEST_F(OXDataArrayTest, SaveAndLoadWithoutFileKeepEveryCell)
{
    OXObject* hero = context->CreateObject(OXCID_BEOBJECT, "Hero");
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "F");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "O");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_VECTOR);
    for (int row = 0; row < 2; ++row) {
        array->AddRow();
        array->SetElementStringValue(row, 0, row ? "-3" : "4");
        array->SetElementStringValue(row, 1, "0.25");
        // Row 1 gets a null string, so the comparison below covers a cell without text as well as
        // one with text.
        array->SetElementValue(row, 2, row ? nullptr : "name");
        array->SetElementObject(row, 3, hero);
        array->SetElementStringValue(row, 4, "1,2,3");
    }
    array->Sort(0, 1);
    array->SetKeyColumn(2);
    // Without a file the chunk refers to objects of the running context, so the Hero reference can
    // be resolved in the same context on loading.
    OXStateChunk* chunk = array->Save(nullptr, 0);
    OXDataArray* loaded = MakeArray("Loaded");
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    ASSERT_EQ(loaded->GetRowCount(), 2);
    ASSERT_EQ(loaded->GetColumnCount(), 5);
    EXPECT_EQ(loaded->GetColumnParameterGuid(4), OXTYPE_VECTOR);
    EXPECT_EQ(loaded->GetKeyColumn(), 2);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column) {
            // The buffers are cleared for each cell, so a cell that writes nothing compares as
            // empty instead of showing the previous cell's text.
            char expected[64] = {};
            char actual[64] = {};
            array->GetElementStringValue(row, column, expected, sizeof(expected));
            loaded->GetElementStringValue(row, column, actual, sizeof(actual));
            EXPECT_STREQ(actual, expected) << row << "," << column;
        }
    }
    OXParameterOut* parameter = reinterpret_cast<OXParameterOut*>(static_cast<uintptr_t>(*loaded->GetElement(0, 4)));
    EXPECT_EQ(parameter->GetOwner(), loaded);
    int row = -1;
    loaded->GetHighest(0, row);
    EXPECT_EQ(row, 1); // the marker came along
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    DeleteOXStateChunk(chunk);
}

TEST_F(OXDataArrayTest, CompositionFilesKeepParameterCellsAsObjectsOfTheirOwn)
{
    OXObject* hero = context->CreateObject(OXCID_BEOBJECT, "Hero");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "O");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_INT);
    array->AddRow();
    array->SetElementObject(0, 0, hero);
    array->SetElementStringValue(0, 1, "23");
    array->SetKeyColumn(1);
    const std::string path = PathOf("table.olc");
    {
        OXFile file(context);
        ASSERT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
        file.SaveObject(hero, 0xFFFFFFFF);
        file.SaveObject(array, 0xFFFFFFFF);
        ASSERT_EQ(file.EndSave(), OX_OK);
    }
    // Destroys the objects behind hero and array, so both pointers are stale from here on and the
    // loaded objects are looked up by name.
    context->ClearAll();
    {
        OXFile file(context);
        ASSERT_EQ(file.Load(path.c_str(), nullptr, 0), OX_OK);
    }
    OXDataArray* loaded = OXDataArray::Cast(context->GetObjectByNameAndClass("Table", OXCID_DATAARRAY));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetRowCount(), 1);
    EXPECT_EQ(loaded->GetKeyColumn(), 1);
    // The object cell must refer to the newly loaded Hero, not to the one that existed when the
    // file was written.
    EXPECT_EQ(loaded->GetElementObject(0, 0), context->GetObjectByNameAndClass("Hero", OXCID_BEOBJECT));
    OXParameterOut* parameter = reinterpret_cast<OXParameterOut*>(static_cast<uintptr_t>(*loaded->GetElement(0, 1)));
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetOwner(), loaded);
    char buffer[16] = {};
    loaded->GetElementStringValue(0, 1, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "23");
}

TEST_F(OXDataArrayTest, LoadAppendsRowsToCurrentColumnsAndReadsTheObsoleteTimeType)
{
    // The column section holds a count and then, for each column, a name, a type and, for a
    // parameter column, its type identifier. The obsolete identifier written here must be read as
    // OXTYPE_TIME.
    OXStateChunk* chunk = ChunkWith([](OXStateChunk* c) {
        c->WriteIdentifier(0x1000);
        c->WriteInt(1);
        c->WriteString("When");
        c->WriteDword(OX_ARRAYTYPE_PARAMETER);
        c->WriteGuid(OXGUID(0x4A4D4867, 0x3C28773F));
    });
    ASSERT_EQ(array->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(array->GetColumnParameterGuid(0), OXTYPE_TIME);

    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "N");
    array->AddRow();
    // This chunk has rows but no column section, so its cells are read by the columns the array
    // has now: a sub-chunk for the parameter column, empty here, and an int for the second. The
    // loaded row comes after the one already there.
    chunk = ChunkWith([](OXStateChunk* c) {
        c->WriteIdentifier(0x2000);
        c->WriteInt(1);
        c->WriteSubChunk(nullptr);
        c->WriteInt(-9);
        c->WriteIdentifier(0x4000);
        c->WriteInt(1);
        c->WriteInt(1);
        c->WriteInt(1); // no key column outside a file below data version 5
    });
    // The version is lowered after the chunk is closed. Below 5 and without a file, the third word
    // of the last section is not taken as the key column, so the key stays -1.
    chunk->SetDataVersion(4);
    ASSERT_EQ(array->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    ASSERT_EQ(array->GetRowCount(), 2);
    EXPECT_EQ(CellText(1, 1), "-9");
    EXPECT_EQ(*array->GetElement(1, 0), 0u);
    EXPECT_EQ(array->GetKeyColumn(), -1);
    // Load left the parameter cell at zero, and PostLoad is the step that fills it, so a load is
    // complete only after both.
    array->PostLoad();
    EXPECT_NE(*array->GetElement(1, 0), 0u) << "post-load gives every empty parameter cell a parameter";
}

TEST_F(OXDataArrayTest, LoadRefusesCountsAndTypesTheChunkCannotHold)
{
    FillInts(array, { 4 });
    // Each entry writes a count or type that does not fit: a negative column count, a million
    // columns with data for one, types outside the valid range, a negative row count, and a huge
    // row count followed by one cell.
    const std::vector<std::function<void(OXStateChunk*)>> sections = {
        [](OXStateChunk* c) { c->WriteIdentifier(0x1000); c->WriteInt(-1); },
        [](OXStateChunk* c) { c->WriteIdentifier(0x1000); c->WriteInt(1000000); c->WriteString("A"); c->WriteDword(1); },
        [](OXStateChunk* c) { c->WriteIdentifier(0x1000); c->WriteInt(1); c->WriteString("A"); c->WriteDword(6); },
        [](OXStateChunk* c) { c->WriteIdentifier(0x1000); c->WriteInt(1); c->WriteString("A"); c->WriteDword(0); },
        [](OXStateChunk* c) { c->WriteIdentifier(0x2000); c->WriteInt(-5); },
        [](OXStateChunk* c) { c->WriteIdentifier(0x2000); c->WriteInt(0x7FFFFFFF); c->WriteInt(1); },
    };
    for (size_t index = 0; index < sections.size(); ++index) {
        OXStateChunk* chunk = ChunkWith(sections[index]);
        EXPECT_EQ(array->Load(chunk, nullptr), OXERR_INVALIDPARAMETER) << index;
        DeleteOXStateChunk(chunk);
        // The same array goes through the refused chunks one after another, so a half-applied
        // section would also show up in the following rounds.
        EXPECT_EQ(Ints(), (std::vector<int>{ 4 })) << "a refused section leaves the array as it was";
        EXPECT_EQ(array->GetColumnCount(), 1);
    }
}

// ---------------------------------------------------------------------------
// Text files

TEST_F(OXDataArrayTest, ExportWritesTabsAndCrLfByteForByte)
{
    OXObject* hero = context->CreateObject(OXCID_BEOBJECT, "Hero");
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "F");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "O");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_INT);
    array->AddRow();
    array->AddRow();
    array->SetElementStringValue(0, 0, "5");
    array->SetElementStringValue(0, 1, "2.5");
    array->SetElementValue(0, 2, "abc");
    array->SetElementObject(0, 3, hero);
    array->SetElementStringValue(0, 4, "-8");
    // The first column and the count need not match the table: column -1 and columns past the end
    // come out as empty fields, still separated by tabs. A count of 0 writes one bare line ending
    // for each row. Floats are written as 2.5 here, not as the 2.5000 that the cell text gives.
    struct Case
    {
        int first;
        int count;
        const char* bytes;
    };
    const Case cases[] = {
        { 0, 3, "5\t2.5\tabc\r\n0\t0\t\r\n" },
        { -1, 2, "\t5\r\n\t0\r\n" },
        { 3, 3, "Hero\t-8\t\r\n\t0\t\r\n" },
        { 0, 0, "\r\n\r\n" },
    };
    const std::string path = PathOf("out.txt");
    for (const Case& test : cases) {
        ASSERT_EQ(array->WriteElements(path.c_str(), test.first, test.count, 0), 1);
        EXPECT_EQ(ReadFile(path), test.bytes) << test.first << " " << test.count;
    }
    // The last argument appends. The two empty lines at the front are what the last case above
    // left in the file, so this check depends on the order of the cases.
    ASSERT_EQ(array->WriteElements(path.c_str(), 0, 1, 1), 1);
    EXPECT_EQ(ReadFile(path), "\r\n\r\n5\r\n0\r\n");
    EXPECT_EQ(array->WriteElements(nullptr, 0, 1, 0), 0);
    // The folder in this path does not exist; the export answers 0 and does not create it.
    EXPECT_EQ(array->WriteElements(PathOf("missing/out.txt").c_str(), 0, 1, 0), 0);
}

TEST_F(OXDataArrayTest, ImportReadsBackWhatExportWrote)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_VECTOR);
    for (int row = 0; row < 3; ++row) {
        array->AddRow();
        array->SetElementStringValue(row, 0, std::to_string(row * 11 - 5).c_str());
        array->SetElementValue(row, 1, ("line " + std::to_string(row)).c_str());
        array->SetElementStringValue(row, 2, "1,2.5,-3");
    }
    const std::string path = PathOf("table.txt");
    ASSERT_EQ(array->WriteElements(path.c_str(), 0, 3, 0), 1);
    const std::string written = ReadFile(path);

    OXDataArray* loaded = MakeArray("Loaded");
    loaded->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    loaded->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    loaded->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_VECTOR);
    // The new table has columns but no rows, so the import has to add them; the second argument
    // asks for that.
    ASSERT_EQ(loaded->LoadElements(path.c_str(), 1, 0), 1);
    ASSERT_EQ(loaded->GetRowCount(), 3);
    const std::string again = PathOf("again.txt");
    ASSERT_EQ(loaded->WriteElements(again.c_str(), 0, 3, 0), 1);
    // Writing the loaded table again and comparing bytes checks the cells of three column types in
    // one step.
    EXPECT_EQ(ReadFile(again), written);

    // The same lines with LF alone keep their last character.
    std::string lfOnly;
    // Dropping the CR characters gives the same table with LF endings. An import that cut off two
    // characters for each line end would lose the last digit of the vector.
    for (char character : written)
        if (character != '\r')
            lfOnly += character;
    WriteFile(path, lfOnly);
    OXDataArray* fromLf = MakeArray("FromLf");
    fromLf->InsertColumn(-1, OX_ARRAYTYPE_INT, "I");
    fromLf->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    fromLf->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "P", OXTYPE_VECTOR);
    ASSERT_EQ(fromLf->LoadElements(path.c_str(), 1, 0), 1);
    ASSERT_EQ(fromLf->WriteElements(again.c_str(), 0, 3, 0), 1);
    EXPECT_EQ(ReadFile(again), written);
}

TEST_F(OXDataArrayTest, ImportCutsLinesAndFieldsAsTheFileSays)
{
    // Without append, lines fill existing rows from the top and further lines are dropped, as the
    // 3 after 1 and 2 is. An empty field ends its line, so the 3 in 1, empty, 3 is not stored. A
    // blank line uses no row, but one that starts with a tab does, which puts the 6 in row 1. A
    // fourth field has no column to go to. The text with a NUL needs an explicit length of 7, or
    // the string would end before it.
    struct Case
    {
        const char* name;
        std::string bytes;
        int append;
        int first;
        std::vector<int> column0;
        std::vector<int> column1;
        std::vector<int> column2;
    };
    const Case cases[] = {
        { "empty field ends the line", "1\t\t3\r\n", 0, 0, { 1, 0 }, { 0, 0 }, { 0, 0 } },
        { "blank lines use no row", "1\r\n\r\n\n2\r\n3\r\n", 0, 0, { 1, 2 }, { 0, 0 }, { 0, 0 } },
        { "append adds rows", "7\t8\t9\t10\r\n", 1, 0, { 0, 0, 7 }, { 0, 0, 8 }, { 0, 0, 9 } },
        { "first column moves fields", "4\t5\r\n", 0, 1, { 0, 0 }, { 4, 0 }, { 5, 0 } },
        { "negative first column stops", "4\t5\r\n", 0, -1, { 0, 0 }, { 0, 0 }, { 0, 0 } },
        { "tab first ends at once", "\t5\r\n6", 0, 0, { 0, 6 }, { 0, 0 }, { 0, 0 } },
        { "last line without end", "12\n34", 0, 0, { 12, 34 }, { 0, 0 }, { 0, 0 } },
        { "text after a NUL is not read", std::string("5\r\n\0" "6\r\n", 7), 0, 0, { 5, 0 }, { 0, 0 }, { 0, 0 } },
    };
    const std::string path = PathOf("in.txt");
    for (const Case& test : cases) {
        OXDataArray* table = MakeArray(nullptr);
        for (const char* name : { "A", "B", "C" })
            table->InsertColumn(-1, OX_ARRAYTYPE_INT, name);
        // Two rows holding zeros stand ready, so the expected lists show both what a line wrote
        // and what it left alone.
        table->AddRow();
        table->AddRow();
        WriteFile(path, test.bytes);
        ASSERT_EQ(table->LoadElements(path.c_str(), test.append, test.first), 1) << test.name;
        // Ints reads from the member, so it is pointed at this table; the earlier table still
        // belongs to the context.
        array = table;
        EXPECT_EQ(Ints(0), test.column0) << test.name;
        EXPECT_EQ(Ints(1), test.column1) << test.name;
        EXPECT_EQ(Ints(2), test.column2) << test.name;
    }

    OXDataArray* strings = MakeArray(nullptr);
    strings->InsertColumn(-1, OX_ARRAYTYPE_STRING, "S");
    strings->AddRow();
    // A field longer than the import can hold is cut and not refused: 2047 of the 3000 characters
    // are kept.
    WriteFile(path, std::string(3000, 'x') + "\r\n");
    ASSERT_EQ(strings->LoadElements(path.c_str(), 0, 0), 1);
    const char* kept = nullptr;
    strings->GetElementValue(0, 0, &kept);
    EXPECT_EQ(std::strlen(kept), 2047u);

    EXPECT_EQ(strings->LoadElements(nullptr, 0, 0), 0);
    EXPECT_EQ(strings->LoadElements(PathOf("absent.txt").c_str(), 0, 0), 0);
    // The path names a folder, which is refused with 0, like a null path and a file that does not
    // exist.
    EXPECT_EQ(strings->LoadElements(folder.string().c_str(), 0, 0), 0);
}

TEST_F(OXDataArrayTest, ImportNamesObjectsAndFindsFilesWithoutRegardToCase)
{
    OXObject* hero = context->CreateObject(OXCID_BEOBJECT, "Hero");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "O");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "F");
    array->AddRow();
    array->AddRow();
    WriteFile(PathOf("Names.TXT"), "Hero\t1.5\r\nNobody\tjunk\r\n");
    // The path uses a backslash and lower case while the file on disk is Names.TXT, so the import
    // has to handle the separator and match the name without regard to case.
    const std::string windowsStyle = folder.string() + "\\names.txt";
    ASSERT_EQ(array->LoadElements(windowsStyle.c_str(), 0, 0), 1);
    EXPECT_EQ(array->GetElementObject(0, 0), hero);
    // Nobody matches no object and leaves the cell at zero, and junk reads as 0.0; neither makes
    // the import fail.
    EXPECT_EQ(*array->GetElement(1, 0), 0u);
    EXPECT_EQ(CellText(0, 1), "1.5000");
    EXPECT_EQ(CellText(1, 1), "0.0000");
}

} // namespace
