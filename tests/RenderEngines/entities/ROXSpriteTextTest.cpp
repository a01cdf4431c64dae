/*
 * Exercises a sprite that renders a string into its own image. No reference bitmap is used: the
 * helper Inked counts the pixels that differ from the colour key and reports which columns they
 * span, which is enough to check alignment. A marker pixel written by hand that survives a setter
 * shows that no redraw took place. The last test sends text, font and colours through a state
 * chunk.
 */
#include "ROXRenderManagerFixture.h"

#include "NuFont.h"
#include "OXStateChunk.h"
#include "ROXSpriteText.h"

namespace {

// Opaque black. Inked compares only the low 24 bits, so a black pixel counts as background
// whatever its alpha.
constexpr uint32_t Key = 0xFF000000;

class ROXSpriteTextTest : public ROXRenderManagerFixture
{
protected:
    ROXSpriteText* Text(int width = 64, int height = 24)
    {
        auto* text = ROXSpriteText::Cast(m_Context->CreateObject(ROXSpriteText::m_ClassID, "text"));
        EXPECT_NE(text, nullptr);
        EXPECT_EQ(text->CreateImage(width, height), 1);
        text->SetTransparentColor(Key);
        return text;
    }
    // The pixels that are not the colour key, and the extent of their columns.
    static int Inked(ROXSpriteText* text, int* firstColumn = nullptr, int* lastColumn = nullptr)
    {
        int count = 0;
        // Both start outside the image, so the first inked pixel moves them. Without ink the
        // result is 0, with first at the width and last at -1.
        int first = text->GetWidth();
        int last = -1;
        for (int y = 0; y < text->GetHeight(); ++y)
            for (int x = 0; x < text->GetWidth(); ++x)
                if ((text->GetPixel(x, y) & 0xFFFFFF) != (Key & 0xFFFFFF)) {
                    ++count;
                    first = x < first ? x : first;
                    last = x > last ? x : last;
                }
        if (firstColumn)
            *firstColumn = first;
        if (lastColumn)
            *lastColumn = last;
        return count;
    }
};

TEST_F(ROXSpriteTextTest, NewTextIsTransparentAndNotViewportRelative)
{
    ROXSpriteText* text = Text();
    // The helper sets the key colour but does not call SetTransparent, so the transparency is the
    // object's own starting state.
    EXPECT_EQ(text->IsTransparent(), 2);
    EXPECT_EQ(text->IsViewportRelative(), 0);
    EXPECT_EQ(text->GetText(), nullptr);
    EXPECT_EQ(text->GetAlign(), 1u);
    EXPECT_EQ(text->GetTextColor(), 0xFFFFFFFFu);
}

TEST_F(ROXSpriteTextTest, TextIsDrawnInItsColourAtItsAlignment)
{
    ROXSpriteText* text = Text();
    text->SetFont("DejaVu Sans", -16, 400, 0, 0);
    ASSERT_NE(text->GetFontHandle(), nullptr);
    text->SetTextColor(0xFFFF0000);
    text->SetAlign(NU_TEXT_LEFT);
    text->SetText("Hi");
    int first = 0;
    int last = 0;
    ASSERT_GT(Inked(text, &first, &last), 0);
    // The image is 64 wide, so left-aligned text has to end before column 32.
    EXPECT_LT(last, text->GetWidth() / 2);
    // Red stays red: the strongest inked pixel has red and no blue.
    uint32_t strongest = 0;
    // Glyph edges may be blended with the background, so the search takes the pixel with the most
    // red instead of the first inked one.
    for (int y = 0; y < text->GetHeight(); ++y)
        for (int x = 0; x < text->GetWidth(); ++x)
            if (((text->GetPixel(x, y) >> 16) & 0xFF) > ((strongest >> 16) & 0xFF))
                strongest = text->GetPixel(x, y);
    EXPECT_EQ((strongest >> 16) & 0xFF, 0xFFu);
    // Blue at 0 next to full red also rules out swapped channels.
    EXPECT_EQ(strongest & 0xFF, 0u);

    text->SetAlign(NU_TEXT_RIGHT);
    Inked(text, &first, &last);
    EXPECT_GT(first, text->GetWidth() / 2);
    text->SetAlign(NU_TEXT_CENTER | NU_TEXT_VCENTER);
    Inked(text, &first, &last);
    // Centred text has to straddle column 32: it begins before it and ends after it.
    EXPECT_LT(first, text->GetWidth() / 2);
    EXPECT_GT(last, text->GetWidth() / 2);

    // Setting what is there already does not redraw.
    text->SetPixel(0, 0, 0xFF00FF00);
    text->SetAlign(NU_TEXT_CENTER | NU_TEXT_VCENTER);
    text->SetText("Hi");
    // The handle is taken before SetFont is repeated with equal arguments; an equal handle
    // afterwards shows that the font was kept.
    void* font = text->GetFontHandle();
    text->SetFont("DejaVu Sans", -16, 400, 0, 0);
    EXPECT_EQ(text->GetFontHandle(), font);
    EXPECT_EQ(text->GetPixel(0, 0), 0xFF00FF00u);
}

TEST_F(ROXSpriteTextTest, EmptyTextChangesNothingUntilThereIsAText)
{
    ROXSpriteText* text = Text();
    text->SetFont("DejaVu Sans", -16, 400, 0, 0);
    text->SetPixel(0, 0, 0xFF00FF00);
    // With no text set yet, an empty string counts as no change: the text stays null and the
    // marker pixel survives.
    text->SetText("");
    EXPECT_EQ(text->GetText(), nullptr);
    EXPECT_EQ(text->GetPixel(0, 0), 0xFF00FF00u);

    text->SetText("Hi");
    ASSERT_GT(Inked(text), 0);
    // After a real text the empty string is a change: it is stored as such and the old glyphs are
    // wiped. Null, further down, removes the string altogether.
    text->SetText("");
    ASSERT_NE(text->GetText(), nullptr);
    EXPECT_STREQ(text->GetText(), "");
    EXPECT_EQ(Inked(text), 0);
    text->SetText(nullptr);
    EXPECT_EQ(text->GetText(), nullptr);
}

TEST_F(ROXSpriteTextTest, ChunkKeepsTextFontAndColours)
{
    ROXSpriteText* text = Text();
    text->SetFont("DejaVu Sans", 12, 700, 1, 0);
    text->SetText("Score");
    text->SetTextColor(0xFF00FF00);
    text->SetBackgroundColor(0x80000000);
    OXStateChunk* chunk = text->Save(nullptr, 0xFFFFFFFF);
    ASSERT_NE(chunk, nullptr);

    ROXSpriteText* loaded = Text();
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    // The chunk goes away before the getters are read, so the loaded text has to own its string.
    DeleteOXStateChunk(chunk);
    EXPECT_STREQ(loaded->GetText(), "Score");
    EXPECT_EQ(loaded->GetTextColor(), 0xFF00FF00u);
    EXPECT_EQ(loaded->GetBackgroundColor(), 0x80000000u);
    // The font is made from the values given, not from the pixel height it reports.
    NUFONTINFO original;
    NUFONTINFO reloaded;
    ASSERT_EQ(NuGetFontInfo(text->GetFontHandle(), original), 1);
    ASSERT_EQ(NuGetFontInfo(loaded->GetFontHandle(), reloaded), 1);
    // Compared with the original font instead of with 12, since the reported height is in pixels.
    EXPECT_EQ(reloaded.Height, original.Height);
    EXPECT_EQ(reloaded.Weight, 700);
    EXPECT_EQ(reloaded.Italic, 1);
    // The helper gave this sprite no text, so the ink shows that loading also leaves the text
    // drawn in the image.
    EXPECT_GT(Inked(loaded), 0);
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

} // namespace
