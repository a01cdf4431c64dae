/*
 * Two building-block functions that fill a data array for the game's display menu, one with render
 * drivers, the other with the screen modes of one driver. Both empty the array, rebuild its
 * columns and rows from the render manager, and pass on the current choice held by the interface
 * manager. They return OXBR_OK in every case: success shows as output 0, failure as output 1 with
 * a console message.
 */
#include "PlayerDisplayLists.h"

#include "InterfaceManager.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"

#include <initializer_list>

namespace {

// A null result stays null through the cast, and both callers test for it. The cast relies on the
// GUID belonging to this class alone.
InterfaceManager* Manager(OXContext* context)
{
    return static_cast<InterfaceManager*>(context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID));
}

void Empty(OXDataArray& array)
{
    array.Clear(1);
    // Goes from the last column to the first, since removing one shifts the indices of those after
    // it.
    for (int column = array.GetColumnCount() - 1; column >= 0; --column)
        array.RemoveColumn(column);
}

// InsertRow(-1) appends, so the new row is the last one. The values go to columns 0, 1, 2 and on,
// and must not outnumber the columns.
void AppendRow(OXDataArray& array, std::initializer_list<int32_t> values)
{
    array.InsertRow(-1);
    const int row = array.GetRowCount() - 1;
    int column = 0;
    for (int32_t value : values)
        array.SetElementValue(row, column++, &value, sizeof(value));
}

} // namespace

int ListDriver(const OXBehaviorContext& context)
{
    OXBehavior& block = *context.Behavior;
    OXDataArray* array = OXDataArray::Cast(block.GetInputParameterObject(0));
    if (!array) {
        context.Context->OutputToConsole("ListDriver: No DataArray Object is found.");
        block.ActivateOutput(1);
        return OXBR_OK;
    }
    Empty(*array);
    InterfaceManager* manager = Manager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("ListDriver: im == NULL");
        block.ActivateOutput(1);
        return OXBR_OK;
    }
    // Each insertion position shapes the final order: DriverDesc comes first, then DriverName goes
    // before it and DriverID between them. The result is name 0, ID 1, description 2, the indices
    // written below.
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "DriverDesc");
    array->InsertColumn(0, OX_ARRAYTYPE_STRING, "DriverName");
    array->InsertColumn(1, OX_ARRAYTYPE_INT, "DriverID");
    OXRenderManager* renderManager = context.Context->GetRenderManager();
    const int drivers = renderManager ? renderManager->GetRenderDriverCount() : 0;
    for (int driver = 0; driver < drivers; ++driver) {
        const OXRenderDriverDesc* description = renderManager->GetRenderDriverDescription(driver);
        // A skipped driver makes rows and driver indices differ: if driver 1 of three has no
        // description, rows 0 and 1 carry the IDs 0 and 2. That is why the index has its own
        // column.
        if (!description)
            continue;
        array->InsertRow(-1);
        const int row = array->GetRowCount() - 1;
        array->SetElementStringValue(row, 0, description->DriverName);
        array->SetElementValue(row, 1, &driver, sizeof(driver));
        array->SetElementStringValue(row, 2, description->DriverDesc);
    }
    // This is a driver index, to be compared with DriverID and not with a row number.
    block.SetOutputParameterValue(0, &manager->Driver, sizeof(manager->Driver));
    block.ActivateOutput(0);
    return OXBR_OK;
}

int ListScreenModes(const OXBehaviorContext& context)
{
    OXBehavior& block = *context.Behavior;
    int32_t driver = 0;
    block.GetInputParameterValue(0, &driver);
    OXDataArray* array = OXDataArray::Cast(block.GetInputParameterObject(1));
    if (!array) {
        context.Context->OutputToConsole("ListScreenModes: No DataArray Object is found.");
        block.ActivateOutput(1);
        return OXBR_OK;
    }
    Empty(*array);
    for (const char* name : {"Mode", "Width", "Height", "Bpp"})
        array->InsertColumn(-1, OX_ARRAYTYPE_INT, name);
    OXRenderManager* renderManager = context.Context->GetRenderManager();
    const OXRenderDriverDesc* description = renderManager ? renderManager->GetRenderDriverDescription(driver) : nullptr;
    if (!description) {
        context.Context->OutputToConsoleEx("ListScreenModes: No Driver Description for Driver-ID '%d' is found", driver);
        block.ActivateOutput(1);
        return OXBR_OK;
    }
    const OXDisplayMode* modes = description->DisplayModes;
    const int count = modes ? description->DisplayModeCount : 0;
    // Of each run of one size, the modes deeper than 8 bits at the run's
    // highest refresh rate among them.
    for (int start = 0; start < count;) {
        // A run is made of neighbours only; the same size further down the list starts a new one.
        int end = start + 1;
        while (end < count && modes[end].Width == modes[start].Width && modes[end].Height == modes[start].Height)
            ++end;
        // Stays -1 when a run has no mode deeper than 8 bits, and the run then adds no row. For 8
        // bits at 85 Hz, 16 at 60, 16 at 75 and 32 at 75, it becomes 75 and the last two are
        // listed.
        int highest = -1;
        for (int mode = start; mode < end; ++mode)
            if (modes[mode].Bpp > 8 && modes[mode].RefreshRate > highest)
                highest = modes[mode].RefreshRate;
        for (int mode = start; mode < end; ++mode)
            if (modes[mode].Bpp > 8 && modes[mode].RefreshRate == highest)
                AppendRow(*array, {mode, modes[mode].Width, modes[mode].Height, modes[mode].Bpp});
        start = end;
    }
    // Looked up after the rows are in, so output 1 can also come with a filled array.
    InterfaceManager* manager = Manager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("ListScreenModes: im == NULL");
        block.ActivateOutput(1);
        return OXBR_OK;
    }
    block.SetOutputParameterValue(0, &manager->ScreenMode, sizeof(manager->ScreenMode));
    block.ActivateOutput(0);
    return OXBR_OK;
}
