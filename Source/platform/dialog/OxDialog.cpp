/*
 * Keeps the state of a dialog's controls and changes it in answer to keys, characters and mouse
 * positions that the caller passes in; nothing here draws or reads a device. Input goes first to
 * an open drop-down list, then to the focused control or the one under the mouse, and what comes
 * of it reaches the handler through OnCommand. The control vector is filled in the constructor and
 * keeps its length, so the focus and the pressed button are held as indices into it, -1 meaning
 * none. Hit testing, scrolling and the areas offered for drawing are computed from the same
 * rectangles and line height, so they agree. End only records the result: later input is ignored,
 * and the caller finds out through HasEnded.
 */
#include "OxDialog.h"

#include "OxDialogText.h"

#include <algorithm>
#include <cmath>

namespace OxPlatform {

namespace {

// Border widths in pixels for one side; heights count them twice, for top and bottom.
constexpr int ListBorder = 2;
constexpr int DroppedBorder = 1;
constexpr int FieldPadding = 8; // around the line of a drop-down list's field
constexpr int SmallestThumb = 8;

// Folds only A to Z, so U'Q' becomes U'q' while accented letters keep their case and compare by
// code point.
char32_t Folded(char32_t character)
{
    return character >= U'A' && character <= U'Z' ? character - U'A' + U'a' : character;
}

// Sorted lists compare as Win32 list boxes do: letter case aside.
bool FoldedLess(const std::u32string& a, const std::u32string& b)
{
    // A text that is the beginning of another sorts first, so "Pen" comes before "pencil". Texts
    // that differ only in case are equal, neither being less than the other.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char32_t left, char32_t right) {
        return Folded(left) < Folded(right);
    });
}

bool IsList(const DialogControl& control)
{
    return control.kind == ControlKind::ListBox || control.kind == ControlKind::DropDownList;
}

// When high lies below low, low wins.
int Clamped(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

// A rectangle narrower than twice the inset comes out with its right edge left of its left edge,
// and Contains then matches no point.
DialogRectangle Inset(const DialogRectangle& rectangle, int by)
{
    return DialogRectangle{rectangle.left + by, rectangle.top + by, rectangle.right - by, rectangle.bottom - by};
}

} // namespace

void DialogHandler::OnInitDialog(Dialog&)
{
}

void DialogHandler::OnCommand(Dialog& dialog, int id, int notice)
{
    // The notice is checked along with the id because other notices, such as a changed selection
    // or text, arrive through the same call.
    if (notice == ControlNotice::Clicked && (id == DialogOk || id == DialogCancel))
        dialog.End(id);
}

int DialogUnitsToPixelsX(int units, const DialogMetrics& metrics)
{
    // Halves round away from zero: with a base unit of 6, 7 units give 42 / 4 = 10.5, so 11
    // pixels.
    return static_cast<int>(std::lround(units * static_cast<double>(metrics.baseUnitX) / 4.0));
}

int DialogUnitsToPixelsY(int units, const DialogMetrics& metrics)
{
    // With a base unit of 13, 4 units give 52 / 8 = 6.5, so 7 pixels.
    return static_cast<int>(std::lround(units * static_cast<double>(metrics.baseUnitY) / 8.0));
}

// Lays the controls out once, in template order, which is also the Tab order and the order of hit
// testing. The handler is kept by reference and has to outlive the dialog; it is not called before
// Start.
Dialog::Dialog(const DialogTemplate& dialogTemplate, DialogHandler& handler, const DialogMetrics& metrics)
    : m_Handler(handler), m_Metrics(metrics), m_Caption(dialogTemplate.caption ? dialogTemplate.caption : "")
{
    // RowCapacity and RowAt divide by the line height, so it must not fall below 1. UseFont keeps
    // the same limit.
    m_Metrics.lineHeight = std::max(1, m_Metrics.lineHeight);
    // Remembered so that UseFont can go back to it when given a null font.
    m_OwnLineHeight = m_Metrics.lineHeight;
    m_Width = DialogUnitsToPixelsX(dialogTemplate.width, m_Metrics);
    m_Height = DialogUnitsToPixelsY(dialogTemplate.height, m_Metrics);
    // A template without a control array gives a dialog without controls.
    for (int index = 0; dialogTemplate.controls && index < dialogTemplate.controlCount; ++index) {
        const ControlTemplate& source = dialogTemplate.controls[index];
        DialogControl control;
        control.kind = source.kind;
        control.id = source.id;
        control.style = source.style;
        control.text = DecodeUtf8(source.text ? source.text : "");
        control.rectangle.left = DialogUnitsToPixelsX(source.x, m_Metrics);
        control.rectangle.top = DialogUnitsToPixelsY(source.y, m_Metrics);
        // Position and size are rounded separately. With a base unit of 6, x = 7 and width = 7 end
        // at 11 + 11 = 22, though 14 units converted at once would give 21.
        control.rectangle.right = control.rectangle.left + DialogUnitsToPixelsX(source.width, m_Metrics);
        control.rectangle.bottom = control.rectangle.top + DialogUnitsToPixelsY(source.height, m_Metrics);
        control.enabled = !(source.style & ControlStyle::Disabled);
        control.caret = control.text.size();
        m_Controls.push_back(std::move(control));
    }
}

void Dialog::Start()
{
    // The handler comes first because it may fill the controls, set the focus itself or end the
    // dialog at once; the default focus is given only if it did neither of the last two.
    m_Handler.OnInitDialog(*this);
    if (!m_Ended && m_Focused < 0)
        MoveFocus(1);
}

void Dialog::AnswerAsDefaultButton()
{
    if (m_Ended)
        return;
    const int defaultButton = DefaultButton();
    if (defaultButton >= 0)
        Click(m_Controls[static_cast<size_t>(defaultButton)]);
    else
        m_Handler.OnCommand(*this, DialogOk, ControlNotice::Clicked);
    // The click may leave the dialog open, for instance when the handler refuses the input or the
    // button has no id and so sends nothing. Ending here guarantees a result.
    if (!m_Ended)
        End(DialogCancel);
}

void Dialog::SendCommand(int id, int notice)
{
    if (!m_Ended)
        m_Handler.OnCommand(*this, id, notice);
}

void Dialog::End(int result)
{
    // The first result stands; a second End, even from within the handler, changes nothing.
    if (m_Ended)
        return;
    m_Ended = true;
    m_Result = result;
    for (DialogControl& control : m_Controls) {
        control.dropped = false;
        control.pressed = false;
    }
    // With no button held, a MouseUp that arrives after the end does nothing.
    m_Pressed = -1;
}

// Controls for the handler.

DialogControl* Dialog::Find(int id, ControlKind kind)
{
    // The cast is sound because this overload runs on a dialog that is not const; the search is
    // written once, in the const overload.
    return const_cast<DialogControl*>(static_cast<const Dialog&>(*this).Find(id, kind));
}

const DialogControl* Dialog::Find(int id, ControlKind kind) const
{
    // Controls without an id carry -1, so a negative id must match nothing. The kind is part of
    // the test, so a label sharing its id with a check box does not hide it.
    for (const DialogControl& control : m_Controls)
        if (control.id == id && id >= 0 && control.kind == kind)
            return &control;
    return nullptr;
}

DialogControl* Dialog::FindList(int id)
{
    return const_cast<DialogControl*>(static_cast<const Dialog&>(*this).FindList(id));
}

const DialogControl* Dialog::FindList(int id) const
{
    for (const DialogControl& control : m_Controls)
        if (control.id == id && id >= 0 && IsList(control))
            return &control;
    return nullptr;
}

void Dialog::UseFont(void* font, int lineHeight)
{
    // Only the pointer is stored; the font stays the caller's.
    m_Font = font;
    m_Metrics.lineHeight = font ? std::max(1, lineHeight) : m_OwnLineHeight;
    // A new line height changes how many rows fit, so scrolling by zero rows brings the first
    // shown row of each list back into range.
    for (DialogControl& control : m_Controls)
        Scroll(control, 0);
}

bool Dialog::SetTextAt(size_t index, const std::string& text)
{
    if (index >= m_Controls.size())
        return false;
    DialogControl& control = m_Controls[index];
    control.text = DecodeUtf8(text);
    // The old caret could lie beyond the end of a shorter text. No TextChanged notice is sent, so
    // a handler can set text while answering one.
    control.caret = control.text.size();
    return true;
}

bool Dialog::SetText(int id, const std::string& text)
{
    // The first control with the id is taken, whatever its kind.
    for (size_t index = 0; index < m_Controls.size(); ++index)
        if (m_Controls[index].id == id && id >= 0)
            return SetTextAt(index, text);
    return false;
}

std::string Dialog::GetText(int id) const
{
    for (const DialogControl& control : m_Controls)
        if (control.id == id && id >= 0)
            return EncodeUtf8(control.text);
    return std::string();
}

bool Dialog::SetCheck(int id, bool checked)
{
    DialogControl* control = Find(id, ControlKind::CheckBox);
    if (!control)
        return false;
    control->checked = checked;
    return true;
}

bool Dialog::IsChecked(int id) const
{
    // Unchecked and not found look the same to the caller.
    const DialogControl* control = Find(id, ControlKind::CheckBox);
    return control && control->checked;
}

bool Dialog::Enable(int id, bool enabled)
{
    for (size_t index = 0; index < m_Controls.size(); ++index) {
        DialogControl& control = m_Controls[index];
        if (control.id != id || id < 0)
            continue;
        control.enabled = enabled;
        if (!enabled) {
            // The list closes without taking the highlighted entry and without a notice.
            control.dropped = false;
            if (m_Focused == static_cast<int>(index))
                MoveFocus(1);
        }
        return true;
    }
    return false;
}

int Dialog::AddItem(int id, const std::string& text, intptr_t data)
{
    DialogControl* control = FindList(id);
    if (!control)
        return -1;
    DialogItem item{DecodeUtf8(text), data};
    // Unsorted lists append.
    auto position = control->items.end();
    // The search relies on the entries already being in order, which holds because AddItem is the
    // only way in and entry texts never change afterwards. Adding "Bow" to "Arc", "bow", "cup"
    // gives position 2, behind its equal.
    if (control->style & ControlStyle::Sorted)
        position = std::upper_bound(control->items.begin(), control->items.end(), item,
                                    [](const DialogItem& a, const DialogItem& b) { return FoldedLess(a.text, b.text); });
    // Taken before the insertion, which invalidates the iterator.
    const int inserted = static_cast<int>(position - control->items.begin());
    control->items.insert(position, std::move(item));
    // The chosen entry stays chosen where it moves to.
    if (control->selection >= inserted)
        ++control->selection;
    // An entry inserted at 2 moves a highlight from 2 to 3, while one at 1 stays. Nothing
    // highlighted, -1, is below any position and also stays.
    if (control->highlighted >= inserted)
        ++control->highlighted;
    return inserted;
}

bool Dialog::ResetItems(int id)
{
    DialogControl* control = FindList(id);
    if (!control)
        return false;
    control->items.clear();
    // Selection, highlight and first row are positions in the list just emptied, so they go with
    // it.
    control->selection = -1;
    control->highlighted = -1;
    control->topIndex = 0;
    control->dropped = false;
    return true;
}

int Dialog::GetItemCount(int id) const
{
    const DialogControl* control = FindList(id);
    // An empty list counts 0, which tells it from an id that names no list.
    return control ? static_cast<int>(control->items.size()) : -1;
}

const DialogItem* Dialog::FindItem(int id, int position) const
{
    const DialogControl* control = FindList(id);
    if (!control || position < 0 || position >= static_cast<int>(control->items.size()))
        return nullptr;
    // The pointer holds only until entries are added or the list is reset, since the vector may
    // move them.
    return &control->items[static_cast<size_t>(position)];
}

std::string Dialog::GetItemText(int id, int position) const
{
    const DialogItem* item = FindItem(id, position);
    return item ? EncodeUtf8(item->text) : std::string();
}

intptr_t Dialog::GetItemData(int id, int position) const
{
    const DialogItem* item = FindItem(id, position);
    // An entry may itself hold -1, so the value alone does not prove that the entry is missing.
    return item ? item->data : -1;
}

bool Dialog::SetItemData(int id, int position, intptr_t data)
{
    DialogItem* item = const_cast<DialogItem*>(FindItem(id, position));
    if (!item)
        return false;
    item->data = data;
    return true;
}

int Dialog::GetSelection(int id) const
{
    const DialogControl* control = FindList(id);
    return control ? control->selection : -1;
}

bool Dialog::SetSelection(int id, int position)
{
    DialogControl* control = FindList(id);
    if (!control)
        return false;
    // A position out of range does not leave the old selection: with three entries, asking for 3
    // clears it and returns false. Asking for -1 clears it too, but returns true.
    const bool valid = position >= -1 && position < static_cast<int>(control->items.size());
    control->selection = valid ? position : -1;
    control->highlighted = control->selection;
    if (control->selection >= 0)
        ScrollIntoView(*control, control->selection);
    return valid;
}

int Dialog::GetTopIndex(int id) const
{
    const DialogControl* control = FindList(id);
    return control ? control->topIndex : -1;
}

bool Dialog::SetTopIndex(int id, int position)
{
    DialogControl* control = FindList(id);
    if (!control || position < 0 || position >= static_cast<int>(control->items.size()))
        return false;
    control->topIndex = position;
    // The position may be too far down to be the first row. With 10 entries and 4 rows, asking for
    // 8 ends at 6, and the result is still true.
    Scroll(*control, 0);
    return true;
}

bool Dialog::Focus(int id)
{
    // Disabled controls, labels and group boxes with the id are passed over, so a later control
    // sharing it can still get the focus.
    for (size_t index = 0; index < m_Controls.size(); ++index)
        if (m_Controls[index].id == id && id >= 0 && TakesFocus(m_Controls[index])) {
            m_Focused = static_cast<int>(index);
            return true;
        }
    return false;
}

// Focus, buttons and notices.

bool Dialog::TakesFocus(const DialogControl& control) const
{
    return control.enabled && control.kind != ControlKind::Label && control.kind != ControlKind::GroupBox;
}

// Steps through the controls, 1 forward or -1 back, wrapping at the ends, until one takes the
// focus. If none does, the focus stays as it was.
void Dialog::MoveFocus(int step)
{
    const int count = static_cast<int>(m_Controls.size());
    if (count == 0)
        return;
    // A list that loses the focus closes without taking its highlighted entry; callers that want
    // it taken call CloseDropDown first.
    if (m_Focused >= 0)
        m_Controls[static_cast<size_t>(m_Focused)].dropped = false;
    // Without a focus the start lies just outside the row: forward from -1 reaches 0, and backward
    // from 0 wraps to the last control.
    int index = m_Focused >= 0 ? m_Focused : (step > 0 ? -1 : 0);
    for (int tried = 0; tried < count; ++tried) {
        // Adding count keeps the remainder from going negative: with five controls, stepping back
        // from 0 gives (0 - 1 + 5) % 5 = 4.
        index = (index + step + count) % count;
        if (TakesFocus(m_Controls[static_cast<size_t>(index)])) {
            m_Focused = index;
            return;
        }
    }
}

// Callers change the control before they notify, so the handler reads the new state. The handler
// may change controls or end the dialog during the call.
void Dialog::Notify(const DialogControl& control, int notice)
{
    if (control.id >= 0 && !m_Ended)
        m_Handler.OnCommand(*this, control.id, notice);
}

void Dialog::Click(DialogControl& control)
{
    // Checked at the moment of the click, so a button disabled between mouse press and release
    // does nothing.
    if (!control.enabled)
        return;
    // The box toggles by itself before the notice, so the handler must not toggle it again.
    if (control.kind == ControlKind::CheckBox)
        control.checked = !control.checked;
    if (control.kind == ControlKind::PushButton || control.kind == ControlKind::CheckBox)
        Notify(control, ControlNotice::Clicked);
}

int Dialog::DefaultButton() const
{
    for (size_t index = 0; index < m_Controls.size(); ++index) {
        const DialogControl& control = m_Controls[index];
        // A disabled default button is skipped, and a later one marked as default takes its place.
        if (control.kind == ControlKind::PushButton && (control.style & ControlStyle::DefaultButton) && control.enabled)
            return static_cast<int>(index);
    }
    return -1;
}

bool Dialog::ShowsAsDefault(int index) const
{
    if (m_Focused >= 0 && m_Controls[static_cast<size_t>(m_Focused)].kind == ControlKind::PushButton)
        return index == m_Focused;
    return index == DefaultButton();
}

// Lists.

int Dialog::RowCapacity(const DialogControl& control) const
{
    // The height of a drop-down list includes its open part. With a line of 13, a height of 100
    // leaves 100 - 21 - 2 = 77 pixels below the field, so 5 rows; a list box of that height has 96
    // / 13 = 7. Partial rows are not counted, and at least one row is given so that paging and
    // scrolling have something to work with.
    const int line = m_Metrics.lineHeight;
    if (control.kind == ControlKind::DropDownList)
        return std::max(1, (control.rectangle.Height() - FieldArea(control).Height() - 2 * DroppedBorder) / line);
    return std::max(1, (control.rectangle.Height() - 2 * ListBorder) / line);
}

int Dialog::VisibleRows(const DialogControl& control) const
{
    const int capacity = RowCapacity(control);
    // An open list shrinks to its entries, but an empty one still shows one blank row. A list box
    // keeps its full height.
    if (control.kind == ControlKind::DropDownList)
        return std::max(1, std::min(capacity, static_cast<int>(control.items.size())));
    return capacity;
}

bool Dialog::HasScrollBar(const DialogControl& control) const
{
    return IsList(control) && static_cast<int>(control.items.size()) > RowCapacity(control);
}

DialogRectangle Dialog::FieldArea(const DialogControl& control) const
{
    DialogRectangle field = control.rectangle;
    // The padding is the sum of above and below: a line of 13 gives a field 21 high, or less if
    // the control itself is lower.
    if (control.kind == ControlKind::DropDownList)
        field.bottom = std::min(field.bottom, field.top + m_Metrics.lineHeight + FieldPadding);
    return field;
}

// The open list hangs directly below the field. When the control's height leaves no room, the one
// row it still gets reaches beyond the control's rectangle.
DialogRectangle Dialog::DroppedArea(const DialogControl& control) const
{
    const DialogRectangle field = FieldArea(control);
    return DialogRectangle{field.left, field.bottom, field.right,
                           field.bottom + VisibleRows(control) * m_Metrics.lineHeight + 2 * DroppedBorder};
}

DialogRectangle Dialog::ListInterior(const DialogControl& control) const
{
    if (control.kind == ControlKind::DropDownList)
        return Inset(DroppedArea(control), DroppedBorder);
    return Inset(control.rectangle, ListBorder);
}

DialogRectangle Dialog::RowsArea(const DialogControl& control) const
{
    DialogRectangle rows = ListInterior(control);
    if (HasScrollBar(control))
        rows.right = std::max(rows.left, rows.right - ScrollBarWidth);
    return rows;
}

// Gives the strip whether or not the list needs a bar, so HasScrollBar has to be asked first, as
// ClickRows does.
DialogRectangle Dialog::ScrollBarArea(const DialogControl& control) const
{
    DialogRectangle bar = ListInterior(control);
    bar.left = std::max(bar.left, bar.right - ScrollBarWidth);
    return bar;
}

DialogRectangle Dialog::ScrollThumbArea(const DialogControl& control) const
{
    const DialogRectangle bar = ScrollBarArea(control);
    const int count = static_cast<int>(control.items.size());
    const int rows = VisibleRows(control);
    // A square as high as the bar is wide is kept at each end for the arrows; the thumb moves
    // between them.
    const int trackTop = bar.top + ScrollBarWidth;
    const int trackLength = std::max(0, bar.Height() - 2 * ScrollBarWidth);
    // When all entries fit, the thumb is empty; this also keeps count - rows from being zero in
    // the division below.
    if (count <= rows || trackLength <= 0)
        return DialogRectangle{bar.left, trackTop, bar.right, trackTop};
    // The thumb's share of the track is the share of entries shown. With a track of 100, 20
    // entries and 5 rows it is 25 long; at first row 6 it is offset by 75 * 6 / 15 = 30, and at
    // the last possible row, 15, by 75, which touches the end. The minimum length gives way when
    // the track is shorter still.
    const int thumb = std::min(trackLength, std::max(SmallestThumb, trackLength * rows / count));
    const int offset = (trackLength - thumb) * control.topIndex / (count - rows);
    return DialogRectangle{bar.left, trackTop + offset, bar.right, trackTop + offset + thumb};
}

// Keeps the first shown row between 0 and the last one that still fills the list. Callers pass 0
// rows to restore that range after changing the first row, the entries' area or the line height.
void Dialog::Scroll(DialogControl& control, int rows)
{
    const int highest = std::max(0, static_cast<int>(control.items.size()) - VisibleRows(control));
    control.topIndex = Clamped(control.topIndex + rows, 0, highest);
}

// Moves the list no further than needed. With 4 rows from entry 2, entries 2 to 5 show; entry 7
// makes 4 the first row, and entry 1 makes 1 the first row.
void Dialog::ScrollIntoView(DialogControl& control, int position)
{
    const int rows = VisibleRows(control);
    if (position < control.topIndex)
        control.topIndex = position;
    else if (position >= control.topIndex + rows)
        control.topIndex = position - rows + 1;
    Scroll(control, 0);
}

void Dialog::Choose(DialogControl& control, int position)
{
    const int count = static_cast<int>(control.items.size());
    if (count == 0)
        return;
    // Keys may ask for positions beyond either end, so the selection stops there instead of
    // wrapping.
    position = Clamped(position, 0, count - 1);
    // While the list is open only the highlight moves. The selection and its notice wait for
    // CloseDropDown, so Escape can leave them untouched.
    if (control.dropped) {
        control.highlighted = position;
        ScrollIntoView(control, position);
        return;
    }
    // Done before the comparison, so choosing the selected entry again still brings it back into
    // view, though without a notice.
    ScrollIntoView(control, position);
    if (position == control.selection)
        return;
    control.selection = position;
    control.highlighted = position;
    // List boxes tell the handler only when their style asks for it; drop-down lists do so
    // regardless.
    if (control.kind == ControlKind::DropDownList || (control.style & ControlStyle::Notify))
        Notify(control, ControlNotice::SelectionChanged);
}

int Dialog::NextStartingWith(const DialogControl& control, char32_t character) const
{
    const int count = static_cast<int>(control.items.size());
    const int from = control.dropped ? control.highlighted : control.selection;
    // The search begins after the current entry and comes to that entry last. With four entries
    // and the second-last current, it tries 3, 0, 1, 2, so repeated typing walks through the
    // matches; with nothing selected it begins at 0.
    for (int step = 1; step <= count; ++step) {
        const int position = (std::max(from, -1) + step) % count;
        const std::u32string& text = control.items[static_cast<size_t>(position)].text;
        if (!text.empty() && Folded(text[0]) == Folded(character))
            return position;
    }
    return -1;
}

// Reached only when DroppedControl found no open list, so at most one is open at a time.
void Dialog::OpenDropDown(DialogControl& control)
{
    control.dropped = true;
    control.highlighted = control.selection;
    // Scrolling from the top puts a selection beyond the first rows on the last row: with 5 rows,
    // entry 7 makes 3 the first.
    control.topIndex = 0;
    if (control.highlighted >= 0)
        ScrollIntoView(control, control.highlighted);
}

void Dialog::CloseDropDown(DialogControl& control, bool take)
{
    if (!control.dropped)
        return;
    // Must come before Choose, which would otherwise see an open list and move only the highlight.
    control.dropped = false;
    if (take && control.highlighted >= 0)
        Choose(control, control.highlighted);
}

int Dialog::DroppedControl() const
{
    for (size_t index = 0; index < m_Controls.size(); ++index)
        if (m_Controls[index].dropped)
            return static_cast<int>(index);
    return -1;
}

int Dialog::RowAt(const DialogControl& control, int y) const
{
    const DialogRectangle rows = RowsArea(control);
    if (y < rows.top || y >= rows.bottom)
        return -1;
    // With first row 3 and a line of 13, a point 30 pixels down gives 3 + 30 / 13 = 5. Blank space
    // below the last entry gives -1.
    const int position = control.topIndex + (y - rows.top) / m_Metrics.lineHeight;
    return position < static_cast<int>(control.items.size()) ? position : -1;
}

// Keys.

void Dialog::PressKey(DialogKey key, DialogKeyModifiers modifiers)
{
    if (m_Ended)
        return;
    const int dropped = DroppedControl();
    // The open list gets the key before the dialog does: Enter takes its entry instead of pressing
    // the default button, and Escape closes it instead of cancelling the dialog.
    if (dropped >= 0) {
        DialogControl& control = m_Controls[static_cast<size_t>(dropped)];
        switch (key) {
        case DialogKey::Enter:
        case DialogKey::F4:
            CloseDropDown(control, true);
            return;
        case DialogKey::Escape:
            CloseDropDown(control, false);
            return;
        case DialogKey::Tab:
            // The entry is taken first, since MoveFocus closes the list without it.
            CloseDropDown(control, true);
            MoveFocus(modifiers.shift ? -1 : 1);
            return;
        default:
            if (modifiers.alt && (key == DialogKey::Up || key == DialogKey::Down))
                CloseDropDown(control, true);
            else
                ListKey(control, key);
            return;
        }
    }
    switch (key) {
    case DialogKey::Tab:
        MoveFocus(modifiers.shift ? -1 : 1);
        return;
    case DialogKey::Escape:
        // Goes straight to the handler, so cancelling works without a Cancel button or with it
        // disabled.
        m_Handler.OnCommand(*this, DialogCancel, ControlNotice::Clicked);
        return;
    case DialogKey::Enter: {
        // A focused push button takes Enter ahead of the default button, matching what
        // ShowsAsDefault reports.
        if (m_Focused >= 0 && m_Controls[static_cast<size_t>(m_Focused)].kind == ControlKind::PushButton) {
            Click(m_Controls[static_cast<size_t>(m_Focused)]);
            return;
        }
        const int defaultButton = DefaultButton();
        if (defaultButton >= 0)
            Click(m_Controls[static_cast<size_t>(defaultButton)]);
        else
            m_Handler.OnCommand(*this, DialogOk, ControlNotice::Clicked);
        return;
    }
    default:
        break;
    }
    if (m_Focused < 0)
        return;
    DialogControl& control = m_Controls[static_cast<size_t>(m_Focused)];
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        // The arrows walk the same order as Tab, through controls of other kinds too.
        if (key == DialogKey::Space)
            Click(control);
        else if (key == DialogKey::Up || key == DialogKey::Left)
            MoveFocus(-1);
        else if (key == DialogKey::Down || key == DialogKey::Right)
            MoveFocus(1);
        return;
    case ControlKind::ListBox:
        ListKey(control, key);
        return;
    case ControlKind::DropDownList:
        DropDownKey(control, key, modifiers);
        return;
    case ControlKind::EditBox:
        EditKey(control, key);
        return;
    default:
        return;
    }
}

void Dialog::ListKey(DialogControl& control, DialogKey key)
{
    const int count = static_cast<int>(control.items.size());
    const int current = control.dropped ? control.highlighted : control.selection;
    // One row less than a full page, so an entry of the old page stays in sight: 5 rows move by 4.
    const int page = std::max(1, VisibleRows(control) - 1);
    switch (key) {
    case DialogKey::Up:
    case DialogKey::Left:
        // Positions below 0 or past the end are left for Choose to limit, and it ignores an empty
        // list, so the cases here need no checks of their own.
        Choose(control, current < 0 ? 0 : current - 1);
        return;
    case DialogKey::Down:
    case DialogKey::Right:
        Choose(control, current + 1);
        return;
    case DialogKey::Home:
        Choose(control, 0);
        return;
    case DialogKey::End:
        Choose(control, count - 1);
        return;
    case DialogKey::PageUp:
        Choose(control, current - page);
        return;
    case DialogKey::PageDown:
        // With nothing selected, the page is counted from the first entry rather than from -1.
        Choose(control, current < 0 ? page : current + page);
        return;
    default:
        return;
    }
}

void Dialog::DropDownKey(DialogControl& control, DialogKey key, DialogKeyModifiers modifiers)
{
    // Other keys act on the closed list directly, so an arrow changes the selection and sends its
    // notice at once.
    if (key == DialogKey::F4 || (modifiers.alt && (key == DialogKey::Down || key == DialogKey::Up))) {
        OpenDropDown(control);
        return;
    }
    ListKey(control, key);
}

// The caret stays between 0 and the text's length. Moving it sends no notice; only a real change
// of the text does.
void Dialog::EditKey(DialogControl& control, DialogKey key)
{
    switch (key) {
    case DialogKey::Left:
        if (control.caret > 0)
            --control.caret;
        return;
    case DialogKey::Right:
        control.caret = std::min(control.caret + 1, control.text.size());
        return;
    case DialogKey::Home:
        control.caret = 0;
        return;
    case DialogKey::End:
        control.caret = control.text.size();
        return;
    case DialogKey::Backspace:
        if (control.caret == 0)
            return;
        // The caret steps back first and so points at the character to remove: "abc" with the
        // caret at 2 becomes "ac" with it at 1.
        control.text.erase(--control.caret, 1);
        Notify(control, ControlNotice::TextChanged);
        return;
    case DialogKey::Delete:
        if (control.caret >= control.text.size())
            return;
        // The caret stays, and the following text moves up to it.
        control.text.erase(control.caret, 1);
        Notify(control, ControlNotice::TextChanged);
        return;
    default:
        return;
    }
}

void Dialog::TypeCharacter(char32_t character)
{
    // Control characters, backspace and delete among them, are not text; editing keys come in
    // through PressKey.
    if (m_Ended || character < U' ' || character == 0x7F)
        return;
    const int dropped = DroppedControl();
    const int index = dropped >= 0 ? dropped : m_Focused;
    if (index < 0)
        return;
    DialogControl& control = m_Controls[static_cast<size_t>(index)];
    if (control.kind == ControlKind::EditBox) {
        if ((control.style & ControlStyle::DigitsOnly) && (character < U'0' || character > U'9'))
            return;
        control.caret = std::min(control.caret, control.text.size());
        // Inserts at the old caret and leaves the caret behind the new character.
        control.text.insert(control.caret++, 1, character);
        Notify(control, ControlNotice::TextChanged);
        return;
    }
    // Letters typed on a list jump to an entry: in an open one they move the highlight, in a
    // closed one the selection.
    if (IsList(control) && character != U' ') {
        const int position = NextStartingWith(control, character);
        if (position >= 0)
            Choose(control, position);
    }
}

// Mouse.

int Dialog::ControlAt(int x, int y) const
{
    for (size_t index = 0; index < m_Controls.size(); ++index) {
        const DialogControl& control = m_Controls[index];
        // Labels and group boxes let clicks through to what lies under them.
        if (control.kind == ControlKind::Label || control.kind == ControlKind::GroupBox)
            continue;
        // Testing the field keeps the room reserved for a drop-down list's open part from catching
        // clicks while it is closed. Where controls overlap, the earlier one in the template wins.
        if (FieldArea(control).Contains(x, y))
            return static_cast<int>(index);
    }
    return -1;
}

void Dialog::ClickScrollBar(DialogControl& control, int y)
{
    const DialogRectangle bar = ScrollBarArea(control);
    const DialogRectangle thumb = ScrollThumbArea(control);
    // Paging keeps one row in common, as the page keys do. Scrolling here leaves the selection
    // alone, and a click on the thumb itself does nothing.
    const int page = std::max(1, VisibleRows(control) - 1);
    if (y < bar.top + ScrollBarWidth)
        Scroll(control, -1);
    else if (y >= bar.bottom - ScrollBarWidth)
        Scroll(control, 1);
    else if (y < thumb.top)
        Scroll(control, -page);
    else if (y >= thumb.bottom)
        Scroll(control, page);
}

void Dialog::ClickRows(DialogControl& control, int x, int y)
{
    // The bar is tested first because RowAt looks only at y and would take a click on the bar for
    // one on a row.
    if (HasScrollBar(control) && ScrollBarArea(control).Contains(x, y)) {
        ClickScrollBar(control, y);
        return;
    }
    const int row = RowAt(control, y);
    if (row < 0)
        return;
    if (control.dropped) {
        // CloseDropDown takes whatever is highlighted, so the clicked row is highlighted first.
        control.highlighted = row;
        CloseDropDown(control, true);
        return;
    }
    Choose(control, row);
}

void Dialog::MouseDown(int x, int y, bool doubleClick)
{
    (void)doubleClick;
    if (m_Ended)
        return;
    const int dropped = DroppedControl();
    if (dropped >= 0) {
        DialogControl& control = m_Controls[static_cast<size_t>(dropped)];
        // The open list takes the click; one outside it only closes it.
        if (DroppedArea(control).Contains(x, y))
            ClickRows(control, x, y);
        else
            CloseDropDown(control, false);
        return;
    }
    const int index = ControlAt(x, y);
    if (index < 0)
        return;
    DialogControl& control = m_Controls[static_cast<size_t>(index)];
    // A disabled control swallows the click: the focus does not move, and nothing beneath it is
    // tried.
    if (!control.enabled)
        return;
    m_Focused = index;
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        // Only the press is recorded; the click itself follows in MouseUp.
        control.pressed = true;
        m_Pressed = index;
        return;
    case ControlKind::ListBox:
        ClickRows(control, x, y);
        return;
    case ControlKind::DropDownList:
        OpenDropDown(control);
        return;
    case ControlKind::EditBox:
        // The caret goes to the end wherever in the box the click falls.
        control.caret = control.text.size();
        return;
    default:
        return;
    }
}

void Dialog::MouseUp(int x, int y)
{
    if (m_Pressed < 0)
        return;
    DialogControl& control = m_Controls[static_cast<size_t>(m_Pressed)];
    // Cleared before the click, so the handler already finds the button released.
    m_Pressed = -1;
    control.pressed = false;
    // Releasing the mouse outside the button abandons the click.
    if (!m_Ended && control.rectangle.Contains(x, y))
        Click(control);
}

void Dialog::MouseWheel(int x, int y, int lines)
{
    if (m_Ended || lines == 0)
        return;
    // An open list gets the wheel wherever the mouse is; otherwise the list box under the mouse
    // does, and failing that the focused control.
    const int dropped = DroppedControl();
    int index = dropped;
    if (index < 0) {
        index = ControlAt(x, y);
        if (index < 0 || m_Controls[static_cast<size_t>(index)].kind != ControlKind::ListBox)
            index = m_Focused;
    }
    if (index < 0)
        return;
    DialogControl& control = m_Controls[static_cast<size_t>(index)];
    // A closed drop-down list ignores the wheel, so its selection cannot change by accident. Two
    // lines toward the first entry scroll by -6 rows and leave the selection or highlight where it
    // is.
    if (control.kind == ControlKind::ListBox || control.dropped)
        Scroll(control, -lines * WheelLines);
}

} // namespace OxPlatform
