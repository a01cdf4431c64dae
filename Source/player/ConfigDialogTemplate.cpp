/*
 * Holds the dialog's layout as one table and offers it in two forms. ConfigDialogTemplate turns
 * each row into a control template with its English text, built at the first call and then reused,
 * for the runner that creates the window. ConfigDialogControls gives the raw rows, whose text ids
 * and positions ConfigDialogProcedure uses to put the texts into the interface's language.
 */
#include "ConfigDialogTemplate.h"

#include "PlayerStrings.h"

namespace {

using OxPlatform::ControlKind;
using OxPlatform::ControlStyle::DefaultButton;
using OxPlatform::ControlStyle::DigitsOnly;

constexpr ControlKind Button = ControlKind::PushButton;
constexpr ControlKind Group = ControlKind::GroupBox;
constexpr ControlKind Label = ControlKind::Label;
constexpr ControlKind List = ControlKind::DropDownList;
constexpr ControlKind Check = ControlKind::CheckBox;
constexpr ControlKind Edit = ControlKind::EditBox;

// A row holds kind, control id, text id, x, y, width, height and style, with places and sizes in
// dialog units. Id -1 marks a label, which RetextLabels finds again by its place. Text id 0 marks
// a control with no text of its own, an edit box or a list. The other ids must agree with the
// bindings in ConfigDialogProcedure.cpp, which reach the controls by id alone.
const std::vector<ConfigDialogControl> controls = {
    {Button, 1, 1001, 205, 340, 40, 14, DefaultButton},
    {Button, 2, 1002, 249, 340, 40, 14, 0},
    {Button, 2000, 1003, 159, 340, 40, 14, 0},
    {Group, 2401, 1006, 7, 5, 215, 60, 0},
    {Label, -1, 1011, 14, 20, 45, 8, 0},
    {List, 2001, 0, 70, 18, 145, 45, 0},
    {Check, 2002, 1014, 14, 35, 198, 10, 0},
    {Check, 2003, 1015, 14, 48, 198, 10, 0},
    {Group, 2402, 1007, 228, 5, 215, 320, 0},
    {Label, -1, 1019, 235, 20, 40, 8, 0},
    {Edit, 2101, 0, 280, 18, 40, 12, DigitsOnly},
    {Label, -1, 1020, 330, 20, 20, 8, 0},
    {List, 2102, 0, 355, 18, 80, 30, 0},
    {Label, -1, 1021, 235, 36, 40, 8, 0},
    {Edit, 2103, 0, 280, 34, 40, 12, DigitsOnly},
    {Label, -1, 1022, 330, 36, 40, 8, 0},
    {Edit, 2104, 0, 375, 34, 60, 12, DigitsOnly},
    {Check, 2105, 1023, 235, 52, 198, 10, 0},
    {Check, 2106, 1024, 235, 65, 198, 10, 0},
    {Check, 2107, 1025, 235, 78, 198, 10, 0},
    {Check, 2108, 1026, 235, 91, 198, 10, 0},
    {Check, 2109, 1027, 235, 104, 198, 10, 0},
    {Check, 2110, 1028, 235, 117, 198, 10, 0},
    {Check, 2111, 1029, 235, 130, 198, 10, 0},
    {Check, 2112, 1030, 235, 143, 198, 10, 0},
    {Label, -1, 1031, 235, 158, 60, 8, 0},
    {Edit, 2113, 0, 300, 156, 40, 12, DigitsOnly},
    {Check, 2114, 1032, 235, 173, 198, 10, 0},
    {Check, 2115, 1033, 235, 186, 198, 10, 0},
    {Check, 2116, 1034, 235, 199, 198, 10, 0},
    {Check, 2117, 1035, 235, 212, 198, 10, 0},
    {Label, -1, 1036, 235, 227, 70, 8, 0},
    {Edit, 2118, 0, 310, 225, 40, 12, DigitsOnly},
    {Check, 2119, 1037, 235, 242, 198, 10, 0},
    {Check, 2120, 1038, 235, 255, 198, 10, 0},
    {Label, -1, 1039, 235, 270, 85, 8, 0},
    {List, 2121, 0, 325, 268, 110, 90, 0},
    {Label, -1, 1040, 235, 286, 85, 8, 0},
    {List, 2122, 0, 325, 284, 110, 90, 0},
    {Group, 2403, 1008, 7, 70, 215, 85, 0},
    {Check, 2201, 1041, 14, 85, 198, 10, 0},
    {Check, 2202, 1042, 14, 98, 198, 10, 0},
    {Check, 2203, 1043, 14, 111, 198, 10, 0},
    {Check, 2204, 1044, 14, 124, 198, 10, 0},
    {Label, -1, 1045, 14, 139, 40, 8, 0},
    {Edit, 2205, 0, 60, 137, 50, 12, DigitsOnly},
    {Label, -1, 1046, 115, 139, 40, 8, 0},
    {Edit, 2206, 0, 160, 137, 50, 12, DigitsOnly},
    {Group, 2404, 1009, 7, 160, 215, 125, 0},
    {Label, -1, 1047, 14, 175, 45, 8, 0},
    {List, 2301, 0, 70, 173, 145, 60, 0},
    {Check, 2302, 1056, 14, 190, 198, 10, 0},
    {Check, 2303, 1057, 14, 203, 198, 10, 0},
    {Check, 2304, 1058, 14, 216, 198, 10, 0},
    {Check, 2305, 1059, 14, 229, 198, 10, 0},
    {Check, 2306, 1060, 14, 242, 198, 10, 0},
    {Check, 2307, 1061, 14, 255, 198, 10, 0},
    {Check, 2308, 1062, 14, 268, 198, 10, 0},
    {Group, 2500, 1010, 8, 290, 215, 35, 0},
    {Label, -1, 1048, 14, 305, 45, 8, 0},
    {List, 2501, 0, 70, 303, 145, 60, 0},
};

// The resource's own text of a control: the English string, but for the
// high-resolution box, which the resource words differently.
const char* ResourceText(unsigned textId)
{
    // Only the template has this wording; ApplyUiLanguage replaces it with string 1060 when the
    // dialog is set up.
    if (textId == 1060)
        return "Unlock High Resolution (>1600w)";
    // Id 0 and an id without a string both give an empty text, so no control template is made from
    // a null pointer.
    const char* text = textId ? FindPlayerString(textId) : nullptr;
    return text ? text : "";
}

std::vector<OxPlatform::ControlTemplate> MakeControlTemplates()
{
    std::vector<OxPlatform::ControlTemplate> templates;
    for (const ConfigDialogControl& control : controls)
        templates.push_back({control.Kind, control.Id, ResourceText(control.TextId), control.X, control.Y,
                             control.Width, control.Height, control.Style});
    return templates;
}

} // namespace

const std::vector<ConfigDialogControl>& ConfigDialogControls()
{
    // The table is a global built at program start, so constructors of globals in other files must
    // not depend on it.
    return controls;
}

const OxPlatform::DialogTemplate& ConfigDialogTemplate()
{
    // The dialog template keeps a bare pointer to this vector's data, so the vector is static as
    // well, is made first and is never changed afterwards.
    static const std::vector<OxPlatform::ControlTemplate> templates = MakeControlTemplates();
    static const OxPlatform::DialogTemplate dialog = [] {
        OxPlatform::DialogTemplate made;
        made.caption = "Tiltway Configuration";
        // The right column ends at 228 + 215 = 443, which leaves the same 7 units as the left
        // margin; the buttons end at 340 + 14 = 354 of the 370 below.
        made.width = 450;
        made.height = 370;
        made.faceName = "MS Shell Dlg";
        made.pointSize = 8;
        made.controls = templates.data();
        made.controlCount = static_cast<int>(templates.size());
        return made;
    }();
    return dialog;
}
