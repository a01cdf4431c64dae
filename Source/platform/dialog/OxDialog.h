#pragma once
// A modal dialog's controls and what the user does with them: the keyboard
// focus and the Tab order, the default button, automatic check boxes,
// digits-only edit boxes, drop-down lists, list boxes sorted by text with
// item data and scrolling, labels and group boxes. Positions are pixels of
// the dialog's client area, laid out from dialog units by the dialog
// font's base units as Win32 lays them out.
//
// The dialog's logic is a handler that hears the commands and notices (as
// a Win32 dialog procedure does) and reads and changes the controls
// through the dialog; the user's part comes as keys, characters and mouse
// actions, from a window or from a script.
#include "OxDialogTemplate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OxPlatform {

class Dialog;

class DialogHandler
{
public:
    virtual ~DialogHandler() = default;
    virtual void OnInitDialog(Dialog& dialog);
    // By default OK and Cancel clicked end the dialog with their id.
    virtual void OnCommand(Dialog& dialog, int id, int notice);
};

enum class DialogKey { Tab, Enter, Escape, Space, Up, Down, Left, Right, Home, End, PageUp, PageDown, Backspace, Delete, F4 };

struct DialogKeyModifiers {
    bool shift = false;
    bool alt = false;
};

struct DialogRectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Pixel sizes of the dialog font: the base units that dialog units scale
// by, and the height of a line of text.
struct DialogMetrics {
    int baseUnitX = 6;
    int baseUnitY = 13;
    int lineHeight = 13;
};

struct DialogItem {
    std::u32string text;
    intptr_t data = 0;
};

struct DialogControl {
    ControlKind kind = ControlKind::Label;
    int id = -1;
    uint32_t style = 0;
    std::u32string text;
    DialogRectangle rectangle;
    bool enabled = true;
    bool checked = false;
    bool pressed = false; // a button held down by the mouse
    std::vector<DialogItem> items;
    int selection = -1;
    int topIndex = 0;
    bool dropped = false;  // a drop-down list open
    int highlighted = -1;  // the entry the open list shows chosen
    size_t caret = 0;      // in an edit box, between characters
};

class Dialog
{
public:
    static constexpr int ScrollBarWidth = 17;
    static constexpr int WheelLines = 3;

    Dialog(const DialogTemplate& dialogTemplate, DialogHandler& handler, const DialogMetrics& metrics);
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Tells the handler, then gives the focus to the first control that takes it.
    void Start();
    // The answer of a run without a screen: the default button pressed (OK
    // when there is none); Cancel when that does not end the dialog.
    void AnswerAsDefaultButton();

    // A command as a button of that id sends it (a window's close button
    // sends Cancel).
    void SendCommand(int id, int notice = ControlNotice::Clicked);
    void End(int result);
    bool HasEnded() const { return m_Ended; }
    int GetResult() const { return m_Result; }

    // For the handler; false, 0, -1 or empty for an unknown id or a control
    // of another kind.
    void SetCaption(const std::string& caption) { m_Caption = caption; }
    // The control at that position of the template, with or without an id.
    bool SetTextAt(size_t index, const std::string& text);
    bool SetText(int id, const std::string& text);
    std::string GetText(int id) const;
    bool SetCheck(int id, bool checked);
    bool IsChecked(int id) const;
    bool Enable(int id, bool enabled);
    // The entry's position: sorted lists insert after the entries whose
    // texts compare equal without regard to case.
    int AddItem(int id, const std::string& text, intptr_t data = 0);
    bool ResetItems(int id);
    int GetItemCount(int id) const;
    std::string GetItemText(int id, int position) const;
    intptr_t GetItemData(int id, int position) const;
    bool SetItemData(int id, int position, intptr_t data);
    int GetSelection(int id) const;
    // -1 selects nothing. No notice is sent.
    bool SetSelection(int id, int position);
    int GetTopIndex(int id) const;
    // The list scrolls as far toward the entry as its length allows.
    bool SetTopIndex(int id, int position);
    bool Focus(int id);

    // The user's part.
    void PressKey(DialogKey key, DialogKeyModifiers modifiers = {});
    void TypeCharacter(char32_t character);
    void MouseDown(int x, int y, bool doubleClick = false);
    void MouseUp(int x, int y);
    // Positive lines scroll toward the first entry.
    void MouseWheel(int x, int y, int lines);

    // The font the dialog is drawn with from now on, in place of its own
    // (null goes back to its own), and the height of its lines of text.
    // The layout stays, as a font given to a Win32 dialog leaves it.
    void UseFont(void* font, int lineHeight);
    void* GetFont() const { return m_Font; }

    // For drawing.
    const char* GetCaption() const { return m_Caption.c_str(); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const DialogMetrics& GetMetrics() const { return m_Metrics; }
    const std::vector<DialogControl>& GetControls() const { return m_Controls; }
    int GetFocusedControl() const { return m_Focused; } // index, -1 for none
    // Whether the control shows as the default button now: the focused push
    // button, else the dialog's default one.
    bool ShowsAsDefault(int index) const;
    // Rows a list shows, and where the rows and the scroll bar lie.
    int VisibleRows(const DialogControl& control) const;
    bool HasScrollBar(const DialogControl& control) const;
    DialogRectangle RowsArea(const DialogControl& control) const;
    DialogRectangle ScrollBarArea(const DialogControl& control) const;
    DialogRectangle ScrollThumbArea(const DialogControl& control) const;
    // A drop-down list's closed field and its open list.
    DialogRectangle FieldArea(const DialogControl& control) const;
    DialogRectangle DroppedArea(const DialogControl& control) const;

private:
    DialogControl* Find(int id, ControlKind kind);
    const DialogControl* Find(int id, ControlKind kind) const;
    DialogControl* FindList(int id);
    const DialogControl* FindList(int id) const;
    const DialogItem* FindItem(int id, int position) const;
    bool TakesFocus(const DialogControl& control) const;
    void MoveFocus(int step);
    void Notify(const DialogControl& control, int notice);
    void Click(DialogControl& control);
    int DefaultButton() const;
    int ControlAt(int x, int y) const;
    int DroppedControl() const;

    void ListKey(DialogControl& control, DialogKey key);
    void DropDownKey(DialogControl& control, DialogKey key, DialogKeyModifiers modifiers);
    void EditKey(DialogControl& control, DialogKey key);
    // Selects an entry as the user does: scrolled into view, with a notice.
    void Choose(DialogControl& control, int position);
    void ScrollIntoView(DialogControl& control, int position);
    void Scroll(DialogControl& control, int rows);
    void OpenDropDown(DialogControl& control);
    void CloseDropDown(DialogControl& control, bool take);
    void ClickRows(DialogControl& control, int x, int y);
    void ClickScrollBar(DialogControl& control, int y);
    int RowAt(const DialogControl& control, int y) const;
    int RowCapacity(const DialogControl& control) const;
    DialogRectangle ListInterior(const DialogControl& control) const;
    int NextStartingWith(const DialogControl& control, char32_t character) const;

    DialogHandler& m_Handler;
    DialogMetrics m_Metrics;
    int m_OwnLineHeight = 0;
    void* m_Font = nullptr;
    std::string m_Caption;
    int m_Width = 0;
    int m_Height = 0;
    std::vector<DialogControl> m_Controls;
    int m_Focused = -1;
    int m_Pressed = -1; // the button the mouse holds down
    bool m_Ended = false;
    int m_Result = 0;
};

// Pixels from dialog units, rounded as Win32's MulDiv rounds.
int DialogUnitsToPixelsX(int units, const DialogMetrics& metrics);
int DialogUnitsToPixelsY(int units, const DialogMetrics& metrics);

} // namespace OxPlatform
