#pragma once
// What a dialog is made of, as a Win32 dialog resource gives it: a caption,
// a size in dialog units, a font, and its controls in order (the order of
// the Tab key and of drawing). Texts are UTF-8.
#include <cstdint>

namespace OxPlatform {

enum class ControlKind { Label, PushButton, CheckBox, EditBox, DropDownList, ListBox, GroupBox };

namespace ControlStyle {
constexpr uint32_t DefaultButton = 0x01; // the push button that Enter presses
constexpr uint32_t Centered = 0x02;      // a label's text centred
constexpr uint32_t Sorted = 0x04;        // list entries kept in the order of their texts
constexpr uint32_t Notify = 0x08;        // a list box tells its handler of selection changes
constexpr uint32_t DigitsOnly = 0x10;    // an edit box takes digits only
constexpr uint32_t Disabled = 0x20;
} // namespace ControlStyle

// Identifiers and notices with their Win32 values.
constexpr int DialogOk = 1;
constexpr int DialogCancel = 2;
namespace ControlNotice {
constexpr int Clicked = 0;          // a button pressed, a check box toggled
constexpr int SelectionChanged = 1; // by the user, in a list box or drop-down list
constexpr int TextChanged = 0x300;  // by the user, in an edit box
} // namespace ControlNotice

struct ControlTemplate {
    ControlKind kind = ControlKind::Label;
    int id = -1; // -1 for none
    const char* text = "";
    // Dialog units; a drop-down list's height includes its open list.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    uint32_t style = 0;
};

struct DialogTemplate {
    const char* caption = "";
    int width = 0; // dialog units
    int height = 0;
    const char* faceName = "MS Sans Serif";
    int pointSize = 8;
    const ControlTemplate* controls = nullptr;
    int controlCount = 0;
};

} // namespace OxPlatform
