#pragma once
// Draws a dialog with its controls into a 32-bit bitmap of the text layer
// (OxBitmap.h) of the dialog's size, in the plain look of desktop dialogs.
#include "OxDialog.h"

namespace OxPlatform {

struct DialogColour {
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};

class DialogPainter
{
public:
    // The bitmap and font stay the caller's.
    DialogPainter(void* bitmap, void* font);
    // False when the bitmap is not a 32-bit one of the layer.
    bool Paint(const Dialog& dialog);

private:
    using Colour = DialogColour;

    void Fill(const DialogRectangle& rectangle, Colour colour);
    void Frame(const DialogRectangle& rectangle, Colour colour, int thickness = 1);
    void DottedFrame(const DialogRectangle& rectangle, Colour colour);
    void Pixel(int x, int y, Colour colour);
    void Arrow(const DialogRectangle& area, bool up, Colour colour);
    void Text(const std::u32string& text, const DialogRectangle& rectangle, int horizontal, int vertical,
              Colour background, Colour foreground, bool fillBackground = true);

    void PaintLabel(const DialogControl& control);
    void PaintGroupBox(const DialogControl& control);
    void PaintPushButton(const Dialog& dialog, const DialogControl& control, int index);
    void PaintCheckBox(const DialogControl& control, bool focused);
    void PaintEditBox(const DialogControl& control, bool focused);
    void PaintListBox(const Dialog& dialog, const DialogControl& control, bool focused);
    void PaintDropDownList(const Dialog& dialog, const DialogControl& control, bool focused);
    void PaintRows(const Dialog& dialog, const DialogControl& control, int chosen, bool focused);
    void PaintScrollBar(const Dialog& dialog, const DialogControl& control);

    void* m_Bitmap;
    void* m_Font;
    unsigned char* m_Bits = nullptr;
    int m_Pitch = 0;
    int m_Width = 0;
    int m_Rows = 0;
    bool m_BottomUp = false;
    int m_LineHeight = 13;
};

} // namespace OxPlatform
