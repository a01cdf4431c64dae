/*
 * Moves values between a settings record and the dialog's controls and reacts to its buttons.
 * Tables of control ids and member pointers drive both directions: Fill writes the record into the
 * controls, ReadBack the controls into the record. OnInitDialog makes the font, lets
 * ApplyUiLanguage build the list entries and only then calls Fill, whose selections need those
 * entries. Of the handlers only Ok changes the record; Defaults and a language switch leave it
 * alone. The font is ConfigDialog's static state and must be detached from the dialog before it is
 * deleted.
 */
#include "ConfigDialogProcedure.h"

#include "ConfigDialog.h"
#include "ConfigDialogTemplate.h"
#include "NuWindow.h"
#include "OxDialogWindow.h"
#include "OxProfile.h"
#include "PlayerPaths.h"
#include "PlayerSettings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

using OxPlatform::Dialog;
using Settings = PlayerSettings;

// The window is centred at either: the default, and what an emptied box
// once stored. Both show as an empty box, which reads back as the default.
constexpr int CentredPosition = INT_MAX;
constexpr int FormerCentredPosition = INT_MIN;
constexpr size_t NumberTextLimit = 64;
constexpr int PixelFormatCount = 28;
// How far a label may lie from its place in the table and still be it.
constexpr int LabelTolerance = 10;

// One check box and the bool it edits. A row added to the table below is handled by both Fill and
// ReadBack, but its id must also exist in the dialog's control table.
struct CheckBinding {
    int Id;
    bool Settings::*Field;
};
const CheckBinding checks[] = {
    {2002, &Settings::Verbose},
    {2003, &Settings::ManualSetup},
    {2105, &Settings::FullScreen},
    {2106, &Settings::DisablePerspectiveCorrection},
    {2107, &Settings::ForceLinearFog},
    {2108, &Settings::ForceSoftware},
    {2109, &Settings::DisableFilter},
    {2110, &Settings::EnsureVertexShader},
    {2111, &Settings::UseIndexBuffers},
    {2112, &Settings::DisableDithering},
    {2114, &Settings::DisableMipmap},
    {2115, &Settings::DisableSpecular},
    {2116, &Settings::EnableScreenDump},
    {2117, &Settings::EnableDebugMode},
    {2119, &Settings::TextureCacheManagement},
    {2120, &Settings::SortTransparentObjects},
    {2201, &Settings::ChildWindowRendering},
    {2202, &Settings::Borderless},
    {2203, &Settings::ClipCursor},
    {2204, &Settings::AlwaysHandleInput},
    {2302, &Settings::SkipOpening},
    {2303, &Settings::ApplyHotfix},
    {2304, &Settings::UnlockFramerate},
    {2305, &Settings::UnlockWidescreen},
    {2306, &Settings::UnlockHighResolution},
    {2307, &Settings::Debug},
    {2308, &Settings::Rookie},
};

// One control and the int it edits. The three tables differ in how the value is shown: as unsigned
// text, as text with an empty box for centred, or as a list entry's item data.
struct NumberBinding {
    int Id;
    int Settings::*Field;
};
// Shown without a sign.
const NumberBinding numbers[] = {
    {ConfigControl::Driver, &Settings::Driver},         {ConfigControl::Width, &Settings::Width},
    {ConfigControl::Height, &Settings::Height},         {ConfigControl::Antialias, &Settings::Antialias},
    {ConfigControl::VertexCache, &Settings::VertexCache},
};
const NumberBinding positions[] = {
    {ConfigControl::PositionX, &Settings::X},
    {ConfigControl::PositionY, &Settings::Y},
};
const NumberBinding pixelFormats[] = {
    {ConfigControl::TextureVideoFormat, &Settings::TextureVideoFormat},
    {ConfigControl::SpriteVideoFormat, &Settings::SpriteVideoFormat},
};

bool IsSpace(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

// The entries of a list anew, in the order given; the selection is the
// caller's.
void Refill(Dialog& dialog, int id, std::initializer_list<unsigned> textIds)
{
    dialog.ResetItems(id);
    for (unsigned textId : textIds)
        dialog.AddItem(id, ConfigDialog::LoadText(textId));
}

void RefillPixelFormats(Dialog& dialog, int id)
{
    // The selection is remembered by format number, kept as the item data, and not by position.
    // With nothing selected the value is -1, which matches no format, so the first entry is
    // chosen.
    const int selected = dialog.GetSelection(id);
    const intptr_t value = selected >= 0 ? dialog.GetItemData(id, selected) : -1;
    dialog.ResetItems(id);
    int reselected = 0;
    for (int format = 0; format < PixelFormatCount; ++format) {
        const int position = dialog.AddItem(id, PlayerPixelFormatName(format), format);
        if (format == value)
            reselected = position;
    }
    dialog.SetSelection(id, reselected);
}

void SelectPixelFormat(Dialog& dialog, int id, int value)
{
    // A value found in no entry shows the first one, and ReadBack then stores that entry's format.
    int position = 0;
    for (int index = 0; index < dialog.GetItemCount(id); ++index)
        if (dialog.GetItemData(id, index) == value) {
            position = index;
            break;
        }
    dialog.SetSelection(id, position);
}

// The labels without an id are told apart by where they lie.
void RetextLabels(Dialog& dialog)
{
    const OxPlatform::DialogMetrics& metrics = dialog.GetMetrics();
    const std::vector<OxPlatform::DialogControl>& shown = dialog.GetControls();
    for (size_t index = 0; index < shown.size(); ++index) {
        if (shown[index].kind != OxPlatform::ControlKind::Label || shown[index].id != -1)
            continue;
        // The table's dialog units are converted with the dialog's own metrics, then both axes are
        // compared. The first table label within the tolerance wins, so two labels must lie
        // further apart than that on at least one axis. The text is set by index, as these labels
        // share the id -1.
        for (const ConfigDialogControl& control : ConfigDialogControls()) {
            if (control.Kind != OxPlatform::ControlKind::Label || control.Id != -1)
                continue;
            const int x = OxPlatform::DialogUnitsToPixelsX(control.X, metrics);
            const int y = OxPlatform::DialogUnitsToPixelsY(control.Y, metrics);
            if (std::abs(shown[index].rectangle.left - x) <= LabelTolerance &&
                std::abs(shown[index].rectangle.top - y) <= LabelTolerance) {
                dialog.SetTextAt(index, ConfigDialog::LoadText(control.TextId));
                break;
            }
        }
    }
}

} // namespace

ConfigDialogProcedure::~ConfigDialogProcedure()
{
    // Covers an end that did not go through Close, such as the missing record in OnInitDialog;
    // after Close the font is already null and nothing is deleted.
    ConfigDialog::DeleteDialogFont();
}

void ConfigDialogProcedure::OnInitDialog(Dialog& dialog)
{
    // Made whatever the language, and before ApplyUiLanguage, which fetches it with GetDialogFont.
    ConfigDialog::MakeDialogFont();
    if (!m_Settings) {
        ConfigDialog::ShowBox(nullptr, 1063, 1066, NU_MB_OK | NU_MB_ICONERROR);
        dialog.End(OxPlatform::DialogCancel);
        return;
    }
    ApplyUiLanguage(dialog);
    Fill(dialog, *m_Settings);
}

void ConfigDialogProcedure::OnCommand(Dialog& dialog, int id, int notice)
{
    if (id == ConfigControl::UiLanguage && notice == OxPlatform::ControlNotice::SelectionChanged) {
        const int language = dialog.GetSelection(id);
        if ((language == ConfigDialog::English || language == ConfigDialog::Chinese) &&
            language != ConfigDialog::GetUiLanguage()) {
            ConfigDialog::SetUiLanguage(language);
            // The dialog lets go of the font before MakeDialogFont deletes it; ApplyUiLanguage
            // then sets the new one or the dialog's own.
            dialog.UseFont(nullptr, 0);
            ConfigDialog::MakeDialogFont();
            ApplyUiLanguage(dialog);
        }
        return;
    }
    if (notice != OxPlatform::ControlNotice::Clicked)
        return;
    switch (id) {
    case ConfigControl::Ok:
        Ok(dialog);
        return;
    case ConfigControl::Cancel:
        Close(dialog, OxPlatform::DialogCancel);
        return;
    case ConfigControl::Defaults:
        // The second button, No, is the preset answer. A yes fills the controls from a default
        // record; m_Settings keeps its values until Ok.
        if (m_Settings &&
            ConfigDialog::ShowBox(nullptr, 1004, 1005, NU_MB_YESNO | NU_MB_ICONQUESTION | NU_MB_DEFBUTTON2) == NU_IDYES)
            Fill(dialog, PlayerSettings());
        return;
    default:
        return;
    }
}

void ConfigDialogProcedure::Ok(Dialog& dialog)
{
    if (!m_Settings) {
        ConfigDialog::ShowBox(nullptr, 1064, 1066, NU_MB_OK | NU_MB_ICONERROR);
        dialog.End(OxPlatform::DialogCancel);
        return;
    }
    ReadBack(dialog, *m_Settings);
    const std::string file = m_Settings->GetPath(PlayerPathConfig);
    // The interface's language lives in ConfigDialog and not among the bound fields, so it is
    // written separately, and only after a successful Save with a known path. A standalone Run
    // reads this key back. The dialog closes only when both writes worked.
    if (m_Settings->Save() && !file.empty() &&
        OxPlatform::WriteProfileString("Interface", "UILanguage", std::to_string(ConfigDialog::GetUiLanguage()).c_str(),
                                       PlayerPaths::Native(file).c_str())) {
        Close(dialog, OxPlatform::DialogOk);
        return;
    }
    // Open still, for the user to cancel or try again.
    ConfigDialog::ShowBox(nullptr, 1064, 1066, NU_MB_OK | NU_MB_ICONERROR);
}

void ConfigDialogProcedure::Close(Dialog& dialog, int result)
{
    // The order matters: detach the font, delete it, then end the dialog.
    dialog.UseFont(nullptr, 0);
    ConfigDialog::DeleteDialogFont();
    dialog.End(result);
}

void ConfigDialogProcedure::Fill(Dialog& dialog, const PlayerSettings& settings)
{
    // Values outside a list's choices still select something: any nonzero LogMode shows the second
    // entry, a BitsPerPixel of 24 shows as 32, a Language of 7 as entry 1. ReadBack then stores
    // what is shown.
    dialog.SetSelection(ConfigControl::LogMode, settings.LogMode == 0 ? 0 : 1);
    for (const CheckBinding& check : checks)
        dialog.SetCheck(check.Id, settings.*check.Field);
    for (const NumberBinding& number : numbers)
        dialog.SetText(number.Id, std::to_string(static_cast<unsigned>(settings.*number.Field)));
    dialog.SetSelection(ConfigControl::BitsPerPixel, settings.BitsPerPixel == 16 ? 0 : 1);
    for (const NumberBinding& position : positions) {
        const int value = settings.*position.Field;
        const bool centred = value == CentredPosition || value == FormerCentredPosition;
        dialog.SetText(position.Id, centred ? std::string() : std::to_string(value));
    }
    dialog.SetSelection(ConfigControl::Language,
                        settings.Language >= 0 && settings.Language <= 4 ? settings.Language : 1);
    for (const NumberBinding& format : pixelFormats)
        SelectPixelFormat(dialog, format.Id, settings.*format.Field);
    dialog.SetSelection(ConfigControl::UiLanguage, ConfigDialog::GetUiLanguage());
}

void ConfigDialogProcedure::ReadBack(const Dialog& dialog, PlayerSettings& settings)
{
    const int logMode = dialog.GetSelection(ConfigControl::LogMode);
    // A negative selection means none, and the field keeps its value.
    if (logMode >= 0)
        settings.LogMode = logMode;
    for (const CheckBinding& check : checks)
        settings.*check.Field = dialog.IsChecked(check.Id);
    // ReadNumber leaves the field alone on failure, so a width of "12a" keeps the former width.
    // The positions below treat the same failure as centred, which is how an emptied box is read.
    for (const NumberBinding& number : numbers)
        ReadNumber(dialog.GetText(number.Id), settings.*number.Field);
    const int depth = dialog.GetSelection(ConfigControl::BitsPerPixel);
    if (depth >= 0)
        settings.BitsPerPixel = depth == 0 ? 16 : 32;
    for (const NumberBinding& position : positions)
        if (!ReadNumber(dialog.GetText(position.Id), settings.*position.Field))
            settings.*position.Field = CentredPosition;
    const int language = dialog.GetSelection(ConfigControl::Language);
    if (language >= 0 && language <= 4)
        settings.Language = language;
    for (const NumberBinding& format : pixelFormats) {
        const int selected = dialog.GetSelection(format.Id);
        if (selected >= 0)
            settings.*format.Field = static_cast<int>(dialog.GetItemData(format.Id, selected));
    }
}

void ConfigDialogProcedure::ApplyUiLanguage(Dialog& dialog)
{
    const bool chinese = ConfigDialog::GetUiLanguage() == ConfigDialog::Chinese;
    // In English, or without a Chinese font, null and height 0 give the dialog its own font back.
    void* font = chinese ? ConfigDialog::GetDialogFont() : nullptr;
    dialog.UseFont(font, font ? OxPlatform::MeasureDialogFont(font).lineHeight : 0);

    dialog.SetCaption(ConfigDialog::LoadText(1000));
    // Edit boxes and lists have TextId 0, so typed text is not overwritten; labels with id -1 are
    // left to RetextLabels.
    for (const ConfigDialogControl& control : ConfigDialogControls())
        if (control.Id != -1 && control.TextId != 0)
            dialog.SetText(control.Id, ConfigDialog::LoadText(control.TextId));

    // Each list's selection is read before ResetItems empties it and set again once the entries
    // are back. Anything but the first entry, no selection included, counts as the second.
    const auto firstOrSecond = [&dialog](int id) { return dialog.GetSelection(id) == 0 ? 0 : 1; };
    const int logMode = firstOrSecond(ConfigControl::LogMode);
    Refill(dialog, ConfigControl::LogMode, {1012, 1013});
    dialog.SetSelection(ConfigControl::LogMode, logMode);
    const int depth = firstOrSecond(ConfigControl::BitsPerPixel);
    dialog.ResetItems(ConfigControl::BitsPerPixel);
    dialog.AddItem(ConfigControl::BitsPerPixel, "16");
    dialog.AddItem(ConfigControl::BitsPerPixel, "32");
    dialog.SetSelection(ConfigControl::BitsPerPixel, depth);
    const int shownLanguage = dialog.GetSelection(ConfigControl::Language);
    Refill(dialog, ConfigControl::Language, {1049, 1050, 1051, 1052, 1053});
    dialog.SetSelection(ConfigControl::Language, shownLanguage >= 0 && shownLanguage <= 4 ? shownLanguage : 1);
    Refill(dialog, ConfigControl::UiLanguage, {1054, 1055});
    dialog.SetSelection(ConfigControl::UiLanguage, ConfigDialog::GetUiLanguage());
    for (const NumberBinding& format : pixelFormats)
        RefillPixelFormats(dialog, format.Id);

    RetextLabels(dialog);
}

bool ConfigDialogProcedure::ReadNumber(const std::string& text, int& value)
{
    // Only the first 64 characters count. The digits must be followed by white space or the end,
    // so "42 x" gives 42 and "42x" fails with value unchanged.
    const std::string limited = text.substr(0, NumberTextLimit);
    size_t at = 0;
    while (at < limited.size() && IsSpace(limited[at]))
        ++at;
    bool negative = false;
    if (at < limited.size() && (limited[at] == '+' || limited[at] == '-'))
        negative = limited[at++] == '-';
    const size_t digitsStart = at;
    long long magnitude = 0;
    // Clamping at every step to INT_MAX + 1 keeps long digit runs from overflowing; the extra one
    // lets "-2147483648" through exactly, while "2147483648" becomes 2147483647 below.
    for (; at < limited.size() && limited[at] >= '0' && limited[at] <= '9'; ++at)
        magnitude = std::min(magnitude * 10 + (limited[at] - '0'), static_cast<long long>(INT_MAX) + 1);
    if (at == digitsStart || (at < limited.size() && !IsSpace(limited[at])))
        return false;
    const long long signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, signedValue)));
    return true;
}
