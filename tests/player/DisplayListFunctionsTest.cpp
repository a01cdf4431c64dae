/*
 * Runs the two script functions that list the display drivers and the screen modes of a driver
 * into a data array, against a render manager with two made-up drivers. A block is built with its
 * inputs fed from local parameters, the function is called directly, and then the array, the
 * block's output value and its two outputs are read. Output 0 stands for success and output 1 for
 * an error, while the functions return 0 either way. The mode numbers in the expected rows are
 * places in the driver lists made in SetUp, so the two must be changed together.
 */
#include "DisplayListFunctions.h"
#include "FixtureRenderManager.h"
#include "GameBlocksFixture.h"
#include "OXBehaviorContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDataArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "ScriptContextFixture.h"

#include <string>
#include <vector>

namespace {

// Sets up the render manager and one array shared by the blocks of a test. The array starts with
// an old column and row, so a function that failed to clear it would show.
class DisplayListFunctionsTest : public ScriptContextFixture
{
protected:
    void SetUp() override
    {
        ScriptContextFixture::SetUp();
        // The pointer is not kept, as Interface() finds the manager through the context. The modes
        // of the first driver are numbered 0 to 6 in this order, and sizes of the same kind stand
        // side by side on purpose, except 640 x 480.
        new FixtureRenderManager(
            {{"First Driver", {{640, 480, 8, 60}, {800, 600, 16, 60}, {800, 600, 16, 75}, {800, 600, 32, 60},
                               {1024, 768, 32, 60}, {1024, 768, 32, 85}, {640, 480, 32, 60}}},
             {"Palette Driver", {{640, 480, 8, 60}, {320, 200, 4, 70}}}},
            m_Context);
        ASSERT_NE(Interface(), nullptr);
        // Driver 1 and mode 5 are what the functions must report as the current ones in their
        // output value.
        Interface()->Driver = 1;
        Interface()->ScreenMode = 5;
        m_Array = OXDataArray::Cast(m_Context->CreateObject(OXCID_DATAARRAY, "Modes"));
        ASSERT_NE(m_Array, nullptr);
        // Left from an earlier listing: both go.
        m_Array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Old");
        m_Array->AddRow();
    }

    // The block with its array (and driver) fed through locals of its own.
    OXBehavior* Block(OXGUID guid, int arrayInput, int driver = -1)
    {
        OXBehavior* block = GameBlock(guid);
        if (!block)
            return nullptr;
        OXParameterLocal* array = block->CreateLocalParameter("Array", OXTYPE_DATAARRAY);
        // The parameter refers to the array by its object id and not by a pointer.
        const OX_ID arrayId = m_Array->GetID();
        array->SetValue(&arrayId, 0);
        block->GetInputParameter(arrayInput)->SetDirectSource(array);
        if (driver >= 0) {
            OXParameterLocal* index = block->CreateLocalParameter("Driver", OXTYPE_INT);
            index->SetValue(&driver, sizeof(driver));
            block->GetInputParameter(0)->SetDirectSource(index);
        }
        return block;
    }

    // Calls the function with a context that holds just the block and the engine context, without
    // the engine running the block.
    int Run(int (*function)(const OXBehaviorContext&), OXBehavior* block)
    {
        OXBehaviorContext context;
        context.Behavior = block;
        context.Context = m_Context;
        return function(context);
    }

    std::vector<std::string> Columns() const
    {
        std::vector<std::string> names;
        for (int column = 0; column < m_Array->GetColumnCount(); ++column)
            names.push_back(m_Array->GetColumnName(column));
        return names;
    }
    std::vector<std::vector<int>> IntegerRows() const
    {
        std::vector<std::vector<int>> rows;
        for (int row = 0; row < m_Array->GetRowCount(); ++row) {
            std::vector<int> values;
            for (int column = 0; column < m_Array->GetColumnCount(); ++column) {
                int value = 0;
                m_Array->GetElementValue(row, column, &value);
                values.push_back(value);
            }
            rows.push_back(values);
        }
        return rows;
    }
    static int OutputValue(OXBehavior* block)
    {
        // Starts at -1, which is neither a driver nor a mode number, so an output that was not
        // written shows up.
        int value = -1;
        block->GetOutputParameterValue(0, &value);
        return value;
    }

    OXDataArray* m_Array = nullptr;
};

using Rows = std::vector<std::vector<int>>;

} // namespace

TEST_F(DisplayListFunctionsTest, TheDriversAreListedByNameIdAndDescriptionWithTheInstalledDriver)
{
    OXBehavior* block = Block(ListDriverGuid, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Run(ListDriver, block), 0);
    EXPECT_EQ(Columns(), (std::vector<std::string>{"DriverName", "DriverID", "DriverDesc"}));
    ASSERT_EQ(m_Array->GetRowCount(), 2);
    char text[64] = {};
    m_Array->GetElementStringValue(1, 0, text, sizeof(text));
    EXPECT_STREQ(text, "Palette Driver");
    m_Array->GetElementStringValue(1, 2, text, sizeof(text));
    EXPECT_STREQ(text, "fixture");
    int id = -1;
    m_Array->GetElementValue(1, 1, &id);
    // The id is the driver's place in the manager's list, counted from 0, so the second row has 1.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(OutputValue(block), 1);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_FALSE(block->IsOutputActive(1));
}

TEST_F(DisplayListFunctionsTest, EachSizeListsItsModesDeeperThan8BitsAtTheHighestRateOfItsRun)
{
    // Modes 0 to 6 are walked in order. Mode 0 has 8 bits and is dropped, 1 to 3 form the 800 x
    // 600 run, of which 2 is left, 4 and 5 form the 1024 x 768 run, of which 5 is left at 85 Hz,
    // and 6 stands alone.
    OXBehavior* block = Block(ListScreenModesGuid, 1, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Run(ListScreenModes, block), 0);
    EXPECT_EQ(Columns(), (std::vector<std::string>{"Mode", "Width", "Height", "Bpp"}));
    // 800 x 600: 75 Hz is the run's highest, so only the 16-bit mode at 75 Hz.
    // 640 x 480 comes twice, as two runs apart.
    EXPECT_EQ(IntegerRows(), (Rows{{2, 800, 600, 16}, {5, 1024, 768, 32}, {6, 640, 480, 32}}));
    // The output is the mode now in use, 5, and not the number of rows.
    EXPECT_EQ(OutputValue(block), 5);
    EXPECT_TRUE(block->IsOutputActive(0));
}

TEST_F(DisplayListFunctionsTest, ADriverWithoutModesDeeperThan8BitsListsNothingAndStillSucceeds)
{
    // Driver 1 has modes of 8 and 4 bits, so none passes the filter. The four columns are made all
    // the same, and an empty list is not an error.
    OXBehavior* block = Block(ListScreenModesGuid, 1, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Run(ListScreenModes, block), 0);
    EXPECT_EQ(m_Array->GetRowCount(), 0);
    EXPECT_EQ(m_Array->GetColumnCount(), 4);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_FALSE(block->IsOutputActive(1));
}

TEST_F(DisplayListFunctionsTest, FailuresLeaveTheArrayEmptyAndActivateError)
{
    // There are two drivers, so 7 lies past the end. The message must name the number that was
    // asked for.
    OXBehavior* unknownDriver = Block(ListScreenModesGuid, 1, 7);
    ASSERT_NE(unknownDriver, nullptr);
    EXPECT_EQ(Run(ListScreenModes, unknownDriver), 0);
    EXPECT_TRUE(unknownDriver->IsOutputActive(1));
    EXPECT_FALSE(unknownDriver->IsOutputActive(0));
    EXPECT_TRUE(ConsoleHolds("ListScreenModes: No Driver Description for Driver-ID '7' is found"));
    EXPECT_EQ(m_Array->GetRowCount(), 0);

    // These two blocks come straight from GameBlock, without the array input that Block would
    // connect.
    OXBehavior* noArray = GameBlock(ListDriverGuid);
    EXPECT_EQ(Run(ListDriver, noArray), 0);
    EXPECT_TRUE(noArray->IsOutputActive(1));
    EXPECT_TRUE(ConsoleHolds("ListDriver: No DataArray Object is found."));
    OXBehavior* noModesArray = GameBlock(ListScreenModesGuid);
    EXPECT_EQ(Run(ListScreenModes, noModesArray), 0);
    EXPECT_TRUE(ConsoleHolds("ListScreenModes: No DataArray Object is found."));

    // Removing the manager comes last, because the unknown driver above has to be looked up in it.
    // Without a manager both functions must report an error, and the driver list leaves neither
    // rows nor columns behind.
    delete Interface();
    OXBehavior* drivers = Block(ListDriverGuid, 0);
    EXPECT_EQ(Run(ListDriver, drivers), 0);
    EXPECT_TRUE(drivers->IsOutputActive(1));
    EXPECT_TRUE(ConsoleHolds("ListDriver: im == NULL"));
    EXPECT_EQ(m_Array->GetRowCount(), 0);
    EXPECT_EQ(m_Array->GetColumnCount(), 0);
    OXBehavior* modes = Block(ListScreenModesGuid, 1, 0);
    EXPECT_EQ(Run(ListScreenModes, modes), 0);
    EXPECT_TRUE(modes->IsOutputActive(1));
    EXPECT_TRUE(ConsoleHolds("ListScreenModes: im == NULL"));
}
