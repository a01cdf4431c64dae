#pragma once
// The "FullScreen Setup" dialog: the render drivers and the chosen driver's
// screen modes, each list kept sorted by its text with the driver's or the
// mode's index beside every entry. The dialog's logic is here; a view
// draws it and answers for the user.
#include <string>
#include <vector>

class OXRenderManager;
class PlayerSettings;
class FullScreenSetupDialog;

// Shows the dialog and lets the user act on it (select, OK, Cancel) until
// it has ended.
class FullScreenSetupView
{
public:
    virtual ~FullScreenSetupView() = default;
    virtual void Interact(FullScreenSetupDialog& dialog) = 0;
};

// The answer of a run without a screen: what the dialog shows, confirmed.
class ConfirmingSetupView : public FullScreenSetupView
{
public:
    void Interact(FullScreenSetupDialog& dialog) override;
};

class FullScreenSetupDialog
{
public:
    enum Result { Cancelled, Confirmed };

    struct Entry {
        std::string Text;
        int Data = 0;
    };

    FullScreenSetupDialog(OXRenderManager* renderManager, PlayerSettings& settings);

    // Fills the lists and lets the view act; the settings change only on OK.
    Result Run(FullScreenSetupView& view);

    const std::vector<Entry>& GetDrivers() const { return m_Drivers; }
    const std::vector<Entry>& GetModes() const { return m_Modes; }
    // List positions, -1 for none.
    int GetSelectedDriver() const { return m_SelectedDriver; }
    int GetSelectedMode() const { return m_SelectedMode; }
    int GetTopMode() const { return m_TopMode; }

    // Selecting a driver fills the mode list for it.
    void SelectDriver(int position);
    void SelectMode(int position);
    void Ok();
    void Cancel();
    bool HasEnded() const { return m_Ended; }

private:
    bool Open();
    bool FillModes(int driver);
    void End(Result result);

    OXRenderManager* m_RenderManager;
    PlayerSettings& m_Settings;
    std::vector<Entry> m_Drivers;
    std::vector<Entry> m_Modes;
    int m_SelectedDriver = -1;
    int m_SelectedMode = -1;
    int m_TopMode = 0;
    bool m_Ended = false;
    Result m_Result = Cancelled;
};
