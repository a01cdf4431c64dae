/*
 * Holds the choice of render driver and screen mode as plain state that a view reads and acts on.
 * Run fills both lists from the render manager and the stored settings, then hands the dialog to
 * the view, whose calls change the selection until Ok or Cancel records the answer through End. As
 * the lists are sorted, a list position is not a driver or mode index: the Data of an entry leads
 * back to the render manager's numbering. The settings are written in Ok alone.
 */
#include "FullScreenSetupDialog.h"

#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "PlayerSettings.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

// A sorted list box inserts after the entries that compare equal, without
// regard to letter case.
int InsertSorted(std::vector<FullScreenSetupDialog::Entry>& list, FullScreenSetupDialog::Entry entry)
{
    // Entries with equal text keep the order they were added in, since upper_bound lands past
    // them. The order is that of text, not of numbers: "1024 x 768 x 32 x 60Hz" comes before "640
    // x 480 x 32 x 60Hz", because '1' sorts before '6'.
    const auto position = std::upper_bound(
        list.begin(), list.end(), entry, [](const FullScreenSetupDialog::Entry& a, const FullScreenSetupDialog::Entry& b) {
            return strcasecmp(a.Text.c_str(), b.Text.c_str()) < 0;
        });
    return static_cast<int>(list.insert(position, std::move(entry)) - list.begin());
}

// The lowest screen depth the dialog offers.
constexpr int SmallestListedDepth = 9;

} // namespace

void ConfirmingSetupView::Interact(FullScreenSetupDialog& dialog)
{
    dialog.Ok();
}

FullScreenSetupDialog::FullScreenSetupDialog(OXRenderManager* renderManager, PlayerSettings& settings)
    : m_RenderManager(renderManager), m_Settings(settings)
{
}

FullScreenSetupDialog::Result FullScreenSetupDialog::Run(FullScreenSetupView& view)
{
    m_Ended = false;
    m_Result = Cancelled;
    if (!Open())
        return Cancelled;
    // One pass is all a view gets, so it must do its selecting and answering within a single
    // Interact call.
    while (!m_Ended) {
        view.Interact(*this);
        if (!m_Ended)
            Cancel(); // a view that leaves without an answer closed the dialog
    }
    return m_Result;
}

bool FullScreenSetupDialog::Open()
{
    m_Drivers.clear();
    m_SelectedDriver = -1;
    const int count = m_RenderManager ? m_RenderManager->GetRenderDriverCount() : 0;
    for (int driver = 0; driver < count; ++driver) {
        const OXRenderDriverDesc* description = m_RenderManager->GetRenderDriverDescription(driver);
        if (!description)
            continue;
        InsertSorted(m_Drivers, Entry{description->DriverName, driver});
    }
    if (m_Drivers.empty())
        return false;
    for (size_t position = 0; position < m_Drivers.size(); ++position)
        if (m_Drivers[position].Data == m_Settings.Driver)
            m_SelectedDriver = static_cast<int>(position);
    // When the stored driver has no modes to give, the opening fails and Run returns Cancelled
    // without calling the view.
    return FillModes(m_Settings.Driver);
}

bool FullScreenSetupDialog::FillModes(int driver)
{
    // Cleared ahead of the checks, so that a driver without modes shows an empty list and not the
    // previous driver's.
    m_Modes.clear();
    m_SelectedMode = -1;
    m_TopMode = 0;
    const OXRenderDriverDesc* description = m_RenderManager ? m_RenderManager->GetRenderDriverDescription(driver) : nullptr;
    if (!description || !description->DisplayModes || description->DisplayModeCount <= 0)
        return false;
    for (int index = 0; index < description->DisplayModeCount; ++index) {
        const OXDisplayMode& mode = description->DisplayModes[index];
        // Skipped modes still count in the index: with mode 0 at 8 bits and mode 1 at 16, the
        // first entry made has Data 1.
        if (mode.Bpp < SmallestListedDepth)
            continue;
        char text[96];
        std::snprintf(text, sizeof(text), "%d x %d x %d x %dHz", mode.Width, mode.Height, mode.Bpp, mode.RefreshRate);
        InsertSorted(m_Modes, Entry{text, index});
    }
    for (size_t position = 0; position < m_Modes.size(); ++position)
        if (m_Modes[position].Data == m_Settings.ScreenMode) {
            m_SelectedMode = static_cast<int>(position);
            m_TopMode = m_SelectedMode;
        }
    return true;
}

void FullScreenSetupDialog::SelectDriver(int position)
{
    if (m_Ended || position < 0 || position >= static_cast<int>(m_Drivers.size()))
        return;
    m_SelectedDriver = position;
    FillModes(m_Drivers[static_cast<size_t>(position)].Data);
}

void FullScreenSetupDialog::SelectMode(int position)
{
    if (m_Ended || position < 0 || position >= static_cast<int>(m_Modes.size()))
        return;
    m_SelectedMode = position;
}

void FullScreenSetupDialog::Ok()
{
    if (m_Ended)
        return;
    if (m_SelectedDriver < 0) {
        End(Cancelled);
        return;
    }
    const int driver = m_Drivers[static_cast<size_t>(m_SelectedDriver)].Data;
    m_Settings.Driver = driver;
    // OK without a mode chosen keeps the current one: it confirms what the
    // user sees rather than ending the start-up.
    if (m_SelectedMode < 0) {
        End(Confirmed);
        return;
    }
    // Entries keep only indices, so the description is fetched anew and the mode index checked
    // against it before use.
    const OXRenderDriverDesc* description = m_RenderManager->GetRenderDriverDescription(driver);
    if (!description || !description->DisplayModes) {
        End(Cancelled);
        return;
    }
    const int modeIndex = m_Modes[static_cast<size_t>(m_SelectedMode)].Data;
    if (modeIndex >= description->DisplayModeCount) {
        End(Cancelled);
        return;
    }
    const OXDisplayMode& mode = description->DisplayModes[modeIndex];
    m_Settings.ScreenMode = modeIndex;
    m_Settings.Width = mode.Width;
    m_Settings.Height = mode.Height;
    m_Settings.BitsPerPixel = mode.Bpp;
    End(Confirmed);
}

void FullScreenSetupDialog::Cancel()
{
    // The first answer stands: a Cancel after Ok changes nothing.
    if (!m_Ended)
        End(Cancelled);
}

void FullScreenSetupDialog::End(Result result)
{
    m_Result = result;
    m_Ended = true;
}
