/*
 * Fills a script's data array with the render drivers, or with the display modes of one driver,
 * and reports the interface manager's current choice as an output parameter. Both block functions
 * empty the array, rebuild its columns, add the rows, set the parameter and then activate an
 * output. Failures write a console message and go through Fail, so the script learns of them from
 * the error output and not from the return value. Mode filtering is done in ListModes.
 */
#include "DisplayListFunctions.h"

#include "InterfaceManager.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXParameterIn.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "ScriptGraph.h"

namespace {

constexpr int OkOutput = 0;
constexpr int ErrorOutput = 1;
// Modes of 8 bits per pixel or less are never listed.
constexpr int LowestListedDepth = 8;

// Returns 0 like a successful run; only the activated output tells the two apart.
int Fail(OXBehavior* block)
{
    block->ActivateOutput(ErrorOutput);
    return 0;
}

// The array of an input parameter, emptied of rows and columns.
OXDataArray* EmptiedArray(OXBehavior* block, int input)
{
    OXObject* object = block->GetInputParameterObject(input);
    // The class must be exactly the data array's; an empty input or another class of object gives
    // null, which callers report as an error.
    OXDataArray* array = object && object->GetClassID() == OXCID_DATAARRAY ? OXDataArray::Cast(object) : nullptr;
    if (!array)
        return nullptr;
    array->Clear(1);
    // Columns left from an earlier run would pile up beside the ones the callers insert. Removing
    // from the end keeps the index valid as the count shrinks.
    while (array->GetColumnCount() > 0)
        array->RemoveColumn(array->GetColumnCount() - 1);
    return array;
}

// Null when the context has no such manager, so callers test the result before reading from it.
InterfaceManager* FindInterfaceManager(OXContext* context)
{
    return static_cast<InterfaceManager*>(context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID));
}

void AddIntegerCell(OXDataArray* array, int row, int column, int value)
{
    array->SetElementValue(row, column, &value, sizeof(value));
}

// Treats neighbouring modes of equal width and height as one run and lists those at the run's
// highest refresh rate. Given 640x480 modes 0: 8 bits at 85 Hz, 1: 16 bits at 60, 2: 16 bits at 75
// and 3: 32 bits at 75, the highest rate is 75 and modes 2 and 3 are listed. Equal sizes that are
// not adjacent form separate runs.
void ListModes(OXDataArray* array, const OXRenderDriverDesc& driver)
{
    const int count = driver.DisplayModes ? driver.DisplayModeCount : 0;
    for (int runStart = 0; runStart < count;) {
        const OXDisplayMode& first = driver.DisplayModes[runStart];
        int runEnd = runStart;
        int highestRate = 0;
        while (runEnd < count && driver.DisplayModes[runEnd].Width == first.Width &&
               driver.DisplayModes[runEnd].Height == first.Height) {
            const OXDisplayMode& mode = driver.DisplayModes[runEnd];
            // Low depths must not count towards the rate: an 8-bit mode at 85 Hz would otherwise
            // hide every deeper mode that only reaches 75.
            if (mode.Bpp > LowestListedDepth && mode.RefreshRate > highestRate)
                highestRate = mode.RefreshRate;
            ++runEnd;
        }
        for (int index = runStart; index < runEnd; ++index) {
            const OXDisplayMode& mode = driver.DisplayModes[index];
            if (mode.Bpp <= LowestListedDepth || mode.RefreshRate != highestRate)
                continue;
            array->AddRow();
            const int row = array->GetRowCount() - 1;
            // The mode's index in the driver's full list, not the row number, since filtered modes
            // leave gaps.
            AddIntegerCell(array, row, 0, index);
            AddIntegerCell(array, row, 1, mode.Width);
            AddIntegerCell(array, row, 2, mode.Height);
            AddIntegerCell(array, row, 3, mode.Bpp);
        }
        // Always moves forward, because a run contains at least its first mode.
        runStart = runEnd;
    }
}

} // namespace

int ListDriver(const OXBehaviorContext& context)
{
    OXBehavior* block = context.Behavior;
    OXContext* engine = context.Context;
    OXDataArray* array = EmptiedArray(block, 0);
    if (!array) {
        engine->OutputToConsoleExBeep("ListDriver: No DataArray Object is found.");
        return Fail(block);
    }
    InterfaceManager* interfaceManager = FindInterfaceManager(engine);
    if (!interfaceManager) {
        engine->OutputToConsoleExBeep("ListDriver: im == NULL");
        return Fail(block);
    }
    // Each later column is inserted before the description, so the final order is DriverName,
    // DriverID, DriverDesc, matching cells 0, 1 and 2 below.
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "DriverDesc");
    array->InsertColumn(0, OX_ARRAYTYPE_STRING, "DriverName");
    array->InsertColumn(1, OX_ARRAYTYPE_INT, "DriverID");
    OXRenderManager* renderManager = engine->GetRenderManager();
    const int drivers = renderManager ? renderManager->GetRenderDriverCount() : 0;
    for (int index = 0; index < drivers; ++index) {
        // A driver without a description still gets a row with empty texts, which keeps row number
        // and driver ID equal.
        const OXRenderDriverDesc* driver = renderManager->GetRenderDriverDescription(index);
        array->AddRow();
        const int row = array->GetRowCount() - 1;
        array->SetElementStringValue(row, 0, driver ? driver->DriverName : "");
        AddIntegerCell(array, row, 1, index);
        array->SetElementStringValue(row, 2, driver ? driver->DriverDesc : "");
    }
    const int installed = interfaceManager->Driver;
    block->SetOutputParameterValue(0, &installed, sizeof(installed));
    block->ActivateOutput(OkOutput);
    return 0;
}

int ListScreenModes(const OXBehaviorContext& context)
{
    OXBehavior* block = context.Behavior;
    OXContext* engine = context.Context;
    // Driver 0 is used when the block has no such input parameter.
    int driverIndex = 0;
    if (OXParameterIn* input = block->GetInputParameter(0))
        ReadIntegerParameter(input->ResolveSource(), driverIndex);
    OXDataArray* array = EmptiedArray(block, 1);
    if (!array) {
        engine->OutputToConsoleExBeep("ListScreenModes: No DataArray Object is found.");
        return Fail(block);
    }
    // Bpp is inserted first but ends up last: the order becomes Mode, Width, Height, Bpp, as
    // ListModes writes them.
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Bpp");
    array->InsertColumn(0, OX_ARRAYTYPE_INT, "Mode");
    array->InsertColumn(1, OX_ARRAYTYPE_INT, "Width");
    array->InsertColumn(2, OX_ARRAYTYPE_INT, "Height");
    OXRenderManager* renderManager = engine->GetRenderManager();
    const OXRenderDriverDesc* driver = renderManager ? renderManager->GetRenderDriverDescription(driverIndex) : nullptr;
    if (!driver) {
        engine->OutputToConsoleExBeep("ListScreenModes: No Driver Description for Driver-ID '%d' is found",
                                      driverIndex);
        return Fail(block);
    }
    ListModes(array, *driver);
    // Looked up after the rows are written, so on this error the array already holds the modes.
    InterfaceManager* interfaceManager = FindInterfaceManager(engine);
    if (!interfaceManager) {
        engine->OutputToConsoleExBeep("ListScreenModes: im == NULL");
        return Fail(block);
    }
    const int installed = interfaceManager->ScreenMode;
    block->SetOutputParameterValue(0, &installed, sizeof(installed));
    block->ActivateOutput(OkOutput);
    return 0;
}
