/*
 * Draws a dialog and its controls as pixels in a 32-bit bitmap. Paint reads the bitmap's layout
 * into members that Pixel and Fill depend on, so the drawing helpers work only once Paint has set
 * them. Shapes end in Pixel, which clips to the bitmap, while text goes to the text layer by way
 * of the bitmap handle. The dialog is only read: it supplies the focus, the control states and the
 * areas of rows, scroll bars and open lists, and the painter turns them into colours and
 * rectangles.
 */
#include "OxDialogPainter.h"

#include "OxBitmap.h"
#include "OxTextDrawing.h"

#include <algorithm>

namespace OxPlatform {

namespace {

// These values index the alignment tables in Text, so their order must match: Start is left or
// top, End is right or bottom.
enum Align { Start, Middle, End };

// Side of the check square in pixels. The tick in PaintCheckBox uses fixed offsets that fit this
// size, so change both together.
constexpr int CheckBoxSize = 13;
constexpr int TextPadding = 3;

// The palette of desktop dialogs.
constexpr DialogColour Face{240, 240, 240};
constexpr DialogColour Ink{0, 0, 0};
constexpr DialogColour GreyInk{109, 109, 109};
constexpr DialogColour White{255, 255, 255};
constexpr DialogColour ButtonFace{225, 225, 225};
constexpr DialogColour PressedFace{204, 228, 247};
constexpr DialogColour ButtonBorder{173, 173, 173};
constexpr DialogColour Accent{0, 120, 215};
constexpr DialogColour PressedBorder{0, 84, 153};
constexpr DialogColour FieldBorder{122, 122, 122};
constexpr DialogColour GroupLine{220, 220, 220};
constexpr DialogColour Track{240, 240, 240};
constexpr DialogColour Thumb{205, 205, 205};
constexpr DialogColour ArrowInk{96, 96, 96};
constexpr DialogColour DroppedBorder{100, 100, 100};

} // namespace

DialogPainter::DialogPainter(void* bitmap, void* font) : m_Bitmap(bitmap), m_Font(font)
{
}

// Takes y from the top of the picture, whatever the row order in memory. Points outside the bitmap
// are dropped, so callers may pass shapes that stick out.
void DialogPainter::Pixel(int x, int y, Colour colour)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Rows)
        return;
    // A bottom-up bitmap keeps its lowest row first: with 100 rows, y 0 is stored row 99.
    const int row = m_BottomUp ? m_Rows - 1 - y : y;
    unsigned char* pixel = m_Bits + static_cast<size_t>(row) * m_Pitch + static_cast<size_t>(x) * 4;
    // The bytes lie as blue, green, red and a fourth that carries no colour.
    pixel[0] = colour.blue;
    pixel[1] = colour.green;
    pixel[2] = colour.red;
    pixel[3] = 0;
}

// Right and bottom are exclusive, so a rectangle from 2 to 5 covers 2, 3 and 4, and an empty or
// inverted one draws nothing.
void DialogPainter::Fill(const DialogRectangle& rectangle, Colour colour)
{
    // Clamping the loop bounds keeps a rectangle far larger than the bitmap from costing steps for
    // pixels that Pixel would drop anyway.
    for (int y = std::max(0, rectangle.top); y < std::min(m_Rows, rectangle.bottom); ++y)
        for (int x = std::max(0, rectangle.left); x < std::min(m_Width, rectangle.right); ++x)
            Pixel(x, y, colour);
}

// Draws the border inside the rectangle: each further ring lies one pixel nearer the middle, so
// the outer size stays the same for any thickness.
void DialogPainter::Frame(const DialogRectangle& rectangle, Colour colour, int thickness)
{
    for (int ring = 0; ring < thickness; ++ring) {
        const DialogRectangle edge{rectangle.left + ring, rectangle.top + ring, rectangle.right - ring,
                                   rectangle.bottom - ring};
        // A rectangle too small for the thickness ends here, before an edge could be drawn outside
        // it.
        if (edge.Width() <= 0 || edge.Height() <= 0)
            return;
        Fill(DialogRectangle{edge.left, edge.top, edge.right, edge.top + 1}, colour);
        Fill(DialogRectangle{edge.left, edge.bottom - 1, edge.right, edge.bottom}, colour);
        Fill(DialogRectangle{edge.left, edge.top, edge.left + 1, edge.bottom}, colour);
        Fill(DialogRectangle{edge.right - 1, edge.top, edge.right, edge.bottom}, colour);
    }
}

void DialogPainter::DottedFrame(const DialogRectangle& rectangle, Colour colour)
{
    // Every second pixel is set, counted from the left and top edges: a frame 5 wide gets dots at
    // offsets 0, 2 and 4.
    for (int x = rectangle.left; x < rectangle.right; x += 2) {
        Pixel(x, rectangle.top, colour);
        Pixel(x, rectangle.bottom - 1, colour);
    }
    for (int y = rectangle.top; y < rectangle.bottom; y += 2) {
        Pixel(rectangle.left, y, colour);
        Pixel(rectangle.right - 1, y, colour);
    }
}

void DialogPainter::Arrow(const DialogRectangle& area, bool up, Colour colour)
{
    const int centreX = (area.left + area.right) / 2;
    const int centreY = (area.top + area.bottom) / 2;
    // Row 0 is the tip, and each row away from it is two pixels wider: 1, 3, 5, 7. Up runs from
    // centreY - 2 downwards and down from centreY + 1 upwards, so both arrows fill the same four
    // lines.
    for (int row = 0; row < 4; ++row) {
        const int y = up ? centreY - 2 + row : centreY + 1 - row;
        Fill(DialogRectangle{centreX - row, y, centreX + row + 1, y + 1}, colour);
    }
}

// Hands one line of text to the text layer. The background colour is passed even when
// fillBackground is false; callers that fill pass the colour already under the text.
void DialogPainter::Text(const std::u32string& text, const DialogRectangle& rectangle, int horizontal, int vertical,
                         Colour background, Colour foreground, bool fillBackground)
{
    // Packs red into the lowest byte, then green, then blue, the reverse of the byte order in
    // Pixel. Accent (0, 120, 215) becomes 0xD77800.
    const auto textColour = [](Colour colour) {
        return static_cast<uint32_t>(colour.red) | (static_cast<uint32_t>(colour.green) << 8) |
               (static_cast<uint32_t>(colour.blue) << 16);
    };
    // The two alignment arguments index these tables unchecked, so they must be values of Align.
    const HorizontalAlignment across[] = {HorizontalAlignment::Left, HorizontalAlignment::Center,
                                          HorizontalAlignment::Right};
    const VerticalAlignment down[] = {VerticalAlignment::Top, VerticalAlignment::Center, VerticalAlignment::Bottom};
    DrawTextLine(m_Bitmap, m_Font, text.data(), static_cast<int>(text.size()),
                 TextRectangle{rectangle.left, rectangle.top, rectangle.right, rectangle.bottom}, across[horizontal],
                 down[vertical], textColour(background), textColour(foreground), fillBackground);
}

// Paints the whole picture on each call. A false return comes before the first pixel is written,
// so the bitmap keeps what it had.
bool DialogPainter::Paint(const Dialog& dialog)
{
    BitmapLayout layout;
    if (!DescribeBitmap(m_Bitmap, layout) || layout.bitsPerPixel != 32 || !layout.bits)
        return false;
    m_Bits = layout.bits;
    m_Pitch = layout.pitch;
    m_Width = layout.width;
    // The sign of the height gives the row order: positive is bottom-up, negative top-down. The
    // row count is its magnitude.
    m_BottomUp = layout.height > 0;
    m_Rows = m_BottomUp ? layout.height : -layout.height;
    // Must be set before any control is drawn, since captions, carets and list rows are placed by
    // it.
    m_LineHeight = dialog.GetMetrics().lineHeight;

    // Clears the previous picture, so a closed list or moved caret leaves no trace.
    Fill(DialogRectangle{0, 0, m_Width, m_Rows}, Face);
    const std::vector<DialogControl>& controls = dialog.GetControls();
    // Frames first, labels last: a label's text shows over whatever it overlaps.
    for (const DialogControl& control : controls)
        if (control.kind == ControlKind::GroupBox)
            PaintGroupBox(control);
    // Goes by index because focus and the default button are looked up by a control's position in
    // the list.
    for (size_t index = 0; index < controls.size(); ++index) {
        const DialogControl& control = controls[index];
        const bool focused = dialog.GetFocusedControl() == static_cast<int>(index);
        switch (control.kind) {
        case ControlKind::PushButton:
            PaintPushButton(dialog, control, static_cast<int>(index));
            break;
        case ControlKind::CheckBox:
            PaintCheckBox(control, focused);
            break;
        case ControlKind::EditBox:
            PaintEditBox(control, focused);
            break;
        case ControlKind::ListBox:
            PaintListBox(dialog, control, focused);
            break;
        case ControlKind::DropDownList:
            PaintDropDownList(dialog, control, focused);
            break;
        // Group boxes are already drawn and labels have a pass of their own below.
        default:
            break;
        }
    }
    for (const DialogControl& control : controls)
        if (control.kind == ControlKind::Label)
            PaintLabel(control);
    // An open list lies over everything.
    for (const DialogControl& control : controls)
        if (control.dropped) {
            const DialogRectangle area = dialog.DroppedArea(control);
            Fill(area, White);
            Frame(area, DroppedBorder);
            // An open list marks the highlighted entry, which may differ from the selection, and
            // shows it as focused in any case.
            PaintRows(dialog, control, control.highlighted, true);
            if (dialog.HasScrollBar(control))
                PaintScrollBar(dialog, control);
        }
    return true;
}

void DialogPainter::PaintLabel(const DialogControl& control)
{
    const int horizontal = (control.style & ControlStyle::Centered) ? Middle : Start;
    // A label laid out shorter than a line of the face it shows (a face the
    // dialog switched to may be taller than its own) grows about its middle
    // to one whole line, so that no glyph is cut and it stays level with
    // the field beside it.
    DialogRectangle box = control.rectangle;
    // A label with room for a line or more keeps its text at the top.
    int vertical = Start;
    // With a line height of 13, a label from 20 to 30 has its middle at 25 and grows to 19 to 32.
    if (box.Height() < m_LineHeight) {
        const int middle = (box.top + box.bottom) / 2;
        box.top = middle - m_LineHeight / 2;
        box.bottom = box.top + m_LineHeight;
        vertical = Middle;
    }
    // Drawn without a background, because the grown box may reach over a neighbouring control.
    Text(control.text, box, horizontal, vertical, Face, control.enabled ? Ink : GreyInk, false);
}

void DialogPainter::PaintGroupBox(const DialogControl& control)
{
    const DialogRectangle& box = control.rectangle;
    // The frame's top edge runs through the middle of the caption line, not along the top of the
    // control.
    const int middle = box.top + m_LineHeight / 2;
    Frame(DialogRectangle{box.left, middle, box.right, box.bottom}, GroupLine);
    if (control.text.empty())
        return;
    // The caption is drawn over the frame with a filled background. The spaces on both sides widen
    // the gap it cuts into the line.
    const std::u32string caption = U" " + control.text + U" ";
    Text(caption, DialogRectangle{box.left + 6, box.top, box.right - 6, box.top + m_LineHeight}, Start, Start, Face,
         control.enabled ? Ink : GreyInk);
}

void DialogPainter::PaintPushButton(const Dialog& dialog, const DialogControl& control, int index)
{
    const DialogRectangle& box = control.rectangle;
    const bool isDefault = dialog.ShowsAsDefault(index);
    Fill(box, control.pressed ? PressedFace : ButtonFace);
    // Pressed outranks default, and a disabled default button gets the plain border.
    if (control.pressed)
        Frame(box, PressedBorder);
    else if (isDefault && control.enabled)
        Frame(box, Accent, 2);
    else
        Frame(box, ButtonBorder);
    // The text background repeats the face chosen above; a different colour would show as a box
    // behind the caption.
    Text(control.text, box, Middle, Middle, control.pressed ? PressedFace : ButtonFace,
         control.enabled ? Ink : GreyInk);
    if (dialog.GetFocusedControl() == index)
        DottedFrame(DialogRectangle{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, Ink);
}

void DialogPainter::PaintCheckBox(const DialogControl& control, bool focused)
{
    const DialogRectangle& area = control.rectangle;
    // Centres the square in the control's height: in an area 20 high it starts 3 pixels down.
    const int top = area.top + (area.Height() - CheckBoxSize) / 2;
    const DialogRectangle box{area.left, top, area.left + CheckBoxSize, top + CheckBoxSize};
    Fill(box, control.pressed ? PressedFace : White);
    Frame(box, control.enabled ? DialogColour{51, 51, 51} : ButtonBorder);
    if (control.checked) {
        // A tick: down to the bottom third, then up to the right.
        const DialogColour tick = control.enabled ? Ink : GreyInk;
        // Each column of the tick is three pixels high. The short stroke fills columns 3 to 5 with
        // tops at 5, 6 and 7; the long one fills columns 6 to 10 with tops rising from 6 to 2.
        for (int step = 0; step < 3; ++step)
            Fill(DialogRectangle{box.left + 3 + step, box.top + 5 + step, box.left + 4 + step, box.top + 8 + step},
                 tick);
        for (int step = 0; step < 5; ++step)
            Fill(DialogRectangle{box.left + 6 + step, box.top + 6 - step, box.left + 7 + step, box.top + 9 - step},
                 tick);
    }
    const DialogRectangle label{box.right + 4, area.top, area.right, area.bottom};
    Text(control.text, label, Start, Middle, Face, control.enabled ? Ink : GreyInk);
    if (focused) {
        int width = 0;
        // The focus frame hugs the label's text rather than the whole control, so the text has to
        // be measured. Its right side stops at the control's edge when the text is longer.
        MeasureTextLine(m_Font, control.text.data(), static_cast<int>(control.text.size()), width);
        const int textTop = area.top + (area.Height() - m_LineHeight) / 2;
        DottedFrame(DialogRectangle{label.left - 1, textTop - 1, std::min(area.right, label.left + width + 1),
                                    textTop + m_LineHeight + 1},
                    Ink);
    }
}

void DialogPainter::PaintEditBox(const DialogControl& control, bool focused)
{
    const DialogRectangle& box = control.rectangle;
    const DialogColour background = control.enabled ? White : Face;
    Fill(box, background);
    Frame(box, focused ? Accent : FieldBorder);
    // Keeps text and caret clear of the border.
    const DialogRectangle inner{box.left + TextPadding, box.top + 1, box.right - TextPadding, box.bottom - 1};
    Text(control.text, inner, Start, Middle, background, control.enabled ? Ink : GreyInk);
    if (!focused)
        return;
    int caretX = 0;
    // The caret stands after the width of the text before it. The smaller of caret and text length
    // is used, so a caret beyond the end measures the whole text.
    MeasureTextLine(m_Font, control.text.data(), static_cast<int>(std::min(control.caret, control.text.size())), caretX);
    // Text wider than the field leaves the caret at the last inner column instead of outside the
    // box.
    const int x = std::min(inner.left + caretX, inner.right - 1);
    const int top = box.top + (box.Height() - m_LineHeight) / 2;
    Fill(DialogRectangle{x, top, x + 1, top + m_LineHeight}, Ink);
}

// Serves both list boxes and open drop-down lists; the caller decides which position counts as
// chosen and whether it shows the focus.
void DialogPainter::PaintRows(const Dialog& dialog, const DialogControl& control, int chosen, bool focused)
{
    const DialogRectangle rows = dialog.RowsArea(control);
    const int count = static_cast<int>(control.items.size());
    for (int row = 0; row < dialog.VisibleRows(control); ++row) {
        // Row 0 on screen is entry topIndex, so with topIndex 5 the third row shows entry 7.
        // Painting stops when the entries run out.
        const int position = control.topIndex + row;
        if (position >= count)
            break;
        // A row reaching past the area is cut at its bottom: with lines of 13 in an area 30 high,
        // row 2 spans 26 to 30.
        const DialogRectangle line{rows.left, rows.top + row * m_LineHeight, rows.right,
                                   std::min(rows.bottom, rows.top + (row + 1) * m_LineHeight)};
        const bool isChosen = position == chosen;
        const DialogColour background = isChosen ? Accent : White;
        Fill(line, background);
        const DialogRectangle text{line.left + 2, line.top, line.right - 2, line.bottom};
        Text(control.items[static_cast<size_t>(position)].text, text, Start, Middle, background,
             isChosen ? White : (control.enabled ? Ink : GreyInk));
        if (isChosen && focused)
            DottedFrame(line, White);
    }
}

void DialogPainter::PaintScrollBar(const Dialog& dialog, const DialogControl& control)
{
    const DialogRectangle bar = dialog.ScrollBarArea(control);
    Fill(bar, Track);
    // The arrow buttons are squares of the bar's width at its two ends.
    const DialogRectangle upper{bar.left, bar.top, bar.right, bar.top + Dialog::ScrollBarWidth};
    const DialogRectangle lower{bar.left, bar.bottom - Dialog::ScrollBarWidth, bar.right, bar.bottom};
    Arrow(upper, true, ArrowInk);
    Arrow(lower, false, ArrowInk);
    const DialogRectangle thumb = dialog.ScrollThumbArea(control);
    // Two pixels of the track stay visible on each side of the thumb.
    Fill(DialogRectangle{thumb.left + 2, thumb.top, thumb.right - 2, thumb.bottom}, Thumb);
}

void DialogPainter::PaintListBox(const Dialog& dialog, const DialogControl& control, bool focused)
{
    const DialogRectangle& box = control.rectangle;
    Fill(box, control.enabled ? White : Face);
    Frame(box, FieldBorder);
    Frame(DialogRectangle{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, White);
    PaintRows(dialog, control, control.selection, focused);
    // Without a selection no row can carry the focus mark, so it goes around the whole row area.
    if (focused && control.selection < 0)
        DottedFrame(dialog.RowsArea(control), Ink);
    if (dialog.HasScrollBar(control))
        PaintScrollBar(dialog, control);
}

// Draws the closed field only. Paint adds the open list after all controls, so that none of them
// covers it.
void DialogPainter::PaintDropDownList(const Dialog& dialog, const DialogControl& control, bool focused)
{
    const DialogRectangle field = dialog.FieldArea(control);
    Fill(field, ButtonFace);
    Frame(field, focused ? Accent : ButtonBorder);
    const DialogRectangle button{field.right - Dialog::ScrollBarWidth, field.top + 1, field.right - 1,
                                 field.bottom - 1};
    Arrow(button, false, control.enabled ? ArrowInk : ButtonBorder);
    const DialogRectangle text{field.left + 3, field.top + 3, button.left - 2, field.bottom - 3};
    // While the list is open, the highlighted row inside it carries the accent colour and the
    // field goes back to plain.
    const bool highlighted = focused && !control.dropped;
    if (highlighted)
        Fill(text, Accent);
    // No selection, or one outside the entries, leaves the field blank.
    if (control.selection >= 0 && control.selection < static_cast<int>(control.items.size()))
        Text(control.items[static_cast<size_t>(control.selection)].text,
             DialogRectangle{text.left + 2, text.top, text.right - 1, text.bottom}, Start, Middle,
             highlighted ? Accent : ButtonFace, highlighted ? White : (control.enabled ? Ink : GreyInk));
}

} // namespace OxPlatform
