#pragma once
// What the configuration dialog does: its controls filled from a settings
// record and read back into it, OK, Cancel, Defaults and the switch of the
// interface's language, and its texts in that language.
#include "OxDialog.h"

#include <string>

class PlayerSettings;

class ConfigDialogProcedure : public OxPlatform::DialogHandler
{
public:
    // The record stays the caller's; without one the dialog ends at once.
    explicit ConfigDialogProcedure(PlayerSettings* settings) : m_Settings(settings) {}
    ~ConfigDialogProcedure() override;
    ConfigDialogProcedure(const ConfigDialogProcedure&) = delete;
    ConfigDialogProcedure& operator=(const ConfigDialogProcedure&) = delete;

    void OnInitDialog(OxPlatform::Dialog& dialog) override;
    void OnCommand(OxPlatform::Dialog& dialog, int id, int notice) override;

    static void Fill(OxPlatform::Dialog& dialog, const PlayerSettings& settings);
    static void ReadBack(const OxPlatform::Dialog& dialog, PlayerSettings& settings);
    // The font, the caption, every text and the lists' entries in the
    // interface's language; what the user typed or checked stays.
    static void ApplyUiLanguage(OxPlatform::Dialog& dialog);
    // A number of an edit box: base 10 after leading white space, followed
    // by the end or white space; 32-bit, saturated.
    static bool ReadNumber(const std::string& text, int& value);

private:
    void Ok(OxPlatform::Dialog& dialog);
    void Close(OxPlatform::Dialog& dialog, int result);

    PlayerSettings* m_Settings;
};
