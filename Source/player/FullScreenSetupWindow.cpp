/*
 * Draws the choice of driver and screen mode as a dialog and passes the user's answers to the
 * FullScreenSetupDialog it is given. Interact builds the template and runs it with a SetupHandler,
 * which fills both lists from the logic at the start and refills the modes after a driver change.
 * A selection travels back as a position in the logic's list, not as a row of the drawn list. OK
 * and Cancel tell the logic first and then end the view, and a dialog left in another way counts
 * as cancelled.
 */
#include "FullScreenSetupWindow.h"

#include "OxDialogWindow.h"
#include "PlayerResources.h"

namespace {

using OxPlatform::ControlKind;
using OxPlatform::ControlStyle::DefaultButton;
using OxPlatform::ControlStyle::Notify;
using OxPlatform::ControlStyle::Sorted;

const OxPlatform::ControlTemplate setupControls[] = {
    {ControlKind::Label, -1, "Driver", 10, 10, 24, 8, 0},
    {ControlKind::Label, -1, "Screen Mode", 270, 10, 48, 8, 0},
    {ControlKind::ListBox, PlayerResource::DriverList, "", 10, 20, 250, 120, Sorted | Notify},
    {ControlKind::ListBox, PlayerResource::ScreenModeList, "", 270, 20, 120, 160, Sorted | Notify},
    {ControlKind::PushButton, OxPlatform::DialogOk, "OK", 100, 144, 80, 16, DefaultButton},
    {ControlKind::PushButton, OxPlatform::DialogCancel, "Cancel", 100, 164, 80, 16, 0},
};

// Shows the logic's lists: each entry of the view carries the entry's
// position in the logic's list, which the logic's choices take.
class SetupHandler : public OxPlatform::DialogHandler
{
public:
    explicit SetupHandler(FullScreenSetupDialog& logic) : m_Logic(logic) {}

    void OnInitDialog(OxPlatform::Dialog& view) override
    {
        Fill(view, PlayerResource::DriverList, m_Logic.GetDrivers(), m_Logic.GetSelectedDriver(), false);
        FillModes(view);
    }

    void OnCommand(OxPlatform::Dialog& view, int id, int notice) override
    {
        if (id == PlayerResource::DriverList && notice == OxPlatform::ControlNotice::SelectionChanged) {
            m_Logic.SelectDriver(LogicPosition(view, id));
            // The modes belong to the chosen driver, so their list is rebuilt after the logic has
            // taken the new driver.
            FillModes(view);
        } else if (id == PlayerResource::ScreenModeList && notice == OxPlatform::ControlNotice::SelectionChanged) {
            m_Logic.SelectMode(LogicPosition(view, id));
        } else if (id == OxPlatform::DialogOk && notice == OxPlatform::ControlNotice::Clicked) {
            m_Logic.Ok();
            view.End(id);
        } else if (id == OxPlatform::DialogCancel && notice == OxPlatform::ControlNotice::Clicked) {
            m_Logic.Cancel();
            view.End(id);
        }
    }

private:
    // Turns the drawn row into the logic's position through the row's item data, since sorting
    // makes the two differ; -1 says that nothing is selected.
    static int LogicPosition(OxPlatform::Dialog& view, int id)
    {
        const int selected = view.GetSelection(id);
        return selected < 0 ? -1 : static_cast<int>(view.GetItemData(id, selected));
    }

    // Rows are added first and the selection is looked up afterwards, because a sorted list can
    // move rows with each addition. Entries "B" and "A" hold positions 0 and 1 but land on rows 1
    // and 0, so a selected position of 1 marks row 0. A negative selected position marks nothing.
    static void Fill(OxPlatform::Dialog& view, int id, const std::vector<FullScreenSetupDialog::Entry>& entries,
                     int selected, bool scrollToSelected)
    {
        view.ResetItems(id);
        for (size_t position = 0; position < entries.size(); ++position)
            view.AddItem(id, entries[position].Text, static_cast<intptr_t>(position));
        for (int index = 0; index < view.GetItemCount(id); ++index)
            if (view.GetItemData(id, index) == selected && selected >= 0) {
                view.SetSelection(id, index);
                if (scrollToSelected)
                    view.SetTopIndex(id, index);
            }
    }

    void FillModes(OxPlatform::Dialog& view)
    {
        Fill(view, PlayerResource::ScreenModeList, m_Logic.GetModes(), m_Logic.GetSelectedMode(), true);
    }

    FullScreenSetupDialog& m_Logic;
};

} // namespace

void FullScreenSetupWindow::Interact(FullScreenSetupDialog& dialog)
{
    OxPlatform::DialogTemplate setup;
    setup.caption = "FullScreen Setup";
    setup.width = 400;
    setup.height = 200;
    setup.controls = setupControls;
    setup.controlCount = static_cast<int>(sizeof(setupControls) / sizeof(setupControls[0]));
    SetupHandler handler(dialog);
    if (m_User)
        OxPlatform::RunScriptedDialog(setup, handler, m_User);
    else
        OxPlatform::RunModalDialog(setup, handler, nullptr);
    // A window closed or a request to quit ends it as Cancel does.
    if (!dialog.HasEnded())
        dialog.Cancel();
}
