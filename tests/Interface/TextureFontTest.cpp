// Texture fonts: the glyph table from the grid and the pixels, and the
// layout of strings into lines with wrapping, alignment, justification and
// the resizing of their entity.
#include <cmath>
#include <string>
#include <vector>

#include "InterfaceFixture.h"

namespace interfacetest {
namespace {

class TextureFontTest : public InterfaceTest
{
protected:
    // Makes the font on the first call and returns the same one afterwards, so fields a test sets
    // on it hold for its later layouts. Tests that create their own fonts need not call it.
    OXTextureFont* Font()
    {
        if (!font) {
            const int index = MakeFont("Test");
            font = manager->GetFont(index);
        }
        return font;
    }

    // One laid-out line in a form that can be compared. Count is negative for the first line of a
    // paragraph and positive for a line continued by wrapping; an empty line has 0 and so does not
    // show which it is.
    struct Line {
        std::string Text;
        int Count;
        int Spaces;
        float Width;
        // Widths are sums of floats and get a small tolerance; the text and the counts must match
        // exactly.
        bool operator==(const Line& other) const
        {
            return Text == other.Text && Count == other.Count && Spaces == other.Spaces &&
                   std::fabs(Width - other.Width) < 1e-4f;
        }
    };

    // Lays the text out without drawing: no render context is passed and the last argument is 0.
    // The lines are then read from the manager, where the next layout replaces them, so they are
    // copied at once. The sign of Count is removed to get the length.
    std::vector<Line> LayOut(const char* text, NuRect rect, int flags, int alignment = ALIGN_LEFT | ALIGN_TOP,
                             OXRenderObject* entity = nullptr)
    {
        Font()->DrawString(nullptr, entity, text, alignment, &rect, nullptr, flags, 0);
        std::vector<Line> lines;
        for (int index = 0; index < manager->GetLineCount(); ++index) {
            const TextLine* line = manager->GetLine(index);
            lines.push_back(Line{std::string(line->Start, static_cast<size_t>(std::abs(line->Count))), line->Count,
                                 line->Spaces, line->Width});
        }
        return lines;
    }

    OXTextureFont* font = nullptr;
};


TEST_F(TextureFontTest, GridMapsCodesFromTheFirstCharacterAndMeasuresInk)
{
    const TextureFontGlyph* glyphs = Font()->Glyphs;
    // Cells are 8 by 8 pixels in a texture of 128 by 64, which makes 16 columns and 8 rows. The
    // grid starts at code 32, so 'i', code 105, is cell 73: row 4, column 9. The last cell belongs
    // to code 159.
    const float u = 8.0f / 128.0f;
    const float v = 8.0f / 64.0f;
    struct Case {
        int Code;
        float Start, Top, Width;
    };
    const Case cases[] = {
        {0, 0, 0, u},                               // below the grid: the first cell
        {31, 0, 0, u},
        {255, 0, 0, u},                             // past the grid's 128 codes
        {160, 0, 0, u},
        {33, u + 1.0f / 128, 0, 4.0f / 128},        // ink from column 1, 4 wide
        {'i', 9 * u + 1.0f / 128, 4 * v, 2.0f / 128},
        {159, 15 * u + 1.0f / 128, 7 * v, 4.0f / 128},
        {' ', 0, 0, u * 0.5f},                      // an empty cell: the space size
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(glyphs[c.Code].ustart, c.Start) << c.Code;
        EXPECT_FLOAT_EQ(glyphs[c.Code].vstart, c.Top) << c.Code;
        EXPECT_FLOAT_EQ(glyphs[c.Code].uwidth, c.Width) << c.Code;
        EXPECT_FLOAT_EQ(glyphs[c.Code].vwidth, v) << c.Code;
    }
    EXPECT_EQ(Font()->Flags & (FONT_GLYPHSSTORED | FONT_READY), static_cast<uint32_t>(FONT_GLYPHSSTORED | FONT_READY));
}

TEST_F(TextureFontTest, FractionalGridsRoundUpAndEmptyCellsTakeTheDefaultSpaceSize)
{
    NuRect bounds;
    // 15.5 columns become 16, so a cell is 1/16 of the texture wide and '!' lies in the second
    // one, its ink a pixel further in. The space has no ink and takes 0.3 of a cell.
    const Nu2DVector grid(15.5f, 8.0f);
    const int index = manager->CreateTextureFont("Fraction", MakeGridTexture("Grid"), &bounds, &grid, 0, 32, 0.3f);
    OXTextureFont* fraction = manager->GetFont(index);
    ASSERT_NE(fraction, nullptr);
    EXPECT_EQ(bounds.right, 128.0f) << "empty bounds become the texture's";
    EXPECT_FLOAT_EQ(fraction->Glyphs['!'].ustart, 1.0f / 16 + 1.0f / 128);
    EXPECT_FLOAT_EQ(fraction->Glyphs[' '].uwidth, 1.0f / 16 * 0.3f);
    const Nu2DVector fixedGrid(16, 8);
    const int fixedIndex = manager->CreateTextureFont("Fixed", MakeGridTexture("Fixed"), &bounds, &fixedGrid, 1, 32, 0);
    EXPECT_FLOAT_EQ(manager->GetFont(fixedIndex)->Glyphs['!'].uwidth, 1.0f / 16) << "fixed width: whole cells";
}

TEST_F(TextureFontTest, LinesBreakAtLineFeedsAndWordsAndCutLongWords)
{
    // A Y indentation of 1 adds one line height of 8 before each new paragraph that has text.
    // "ab\ncd" is thus 2 * 8 + 8 = 24 high, while "abc def", wrapped inside one paragraph, is 16.
    Font()->ParagraphIndentation = Nu2DVector(0, 1);
    struct Case {
        const char* Text;
        float Width;
        int Flags;
        std::vector<Line> Lines;
        float Total;
    };
    // Each character advances 4 pixels. At width 10 "abcdef" fits two, 8 pixels, and is cut there
    // since it has no space. At width 24 "ab cd" takes 20 and "ef" moves down; the space at the
    // break belongs to neither line and is not counted.
    const Case cases[] = {
        {"a\n\nb", 100, 0, {{"a", -1, 0, 4}, {"", 0, 0, 0}, {"b", -1, 0, 4}}, 32}, // the third line starts a paragraph
        {"abc def", 16, TEXT_WORDWRAP, {{"abc", -3, 0, 12}, {"def", 3, 0, 12}}, 16},
        {"abcdef", 10, TEXT_WORDWRAP, {{"ab", -2, 0, 8}, {"cd", 2, 0, 8}, {"ef", 2, 0, 8}}, 24},
        {"ab cd ef", 100, 0, {{"ab cd ef", -8, 2, 32}}, 8},
        {"ab cd ef", 24, TEXT_WORDWRAP, {{"ab cd", -5, 1, 20}, {"ef", 2, 0, 8}}, 16},
        {"ab\ncd", 100, TEXT_WORDWRAP, {{"ab", -2, 0, 8}, {"cd", -2, 0, 8}}, 24},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayOut(c.Text, NuRect(0, 0, c.Width, 100), c.Flags), c.Lines) << c.Text;
        EXPECT_EQ(Font()->LineCount, static_cast<int>(c.Lines.size())) << c.Text;
        EXPECT_FLOAT_EQ(Font()->TextExtents.bottom - Font()->TextExtents.top, c.Total) << c.Text;
    }
}

TEST_F(TextureFontTest, FirstCharacterWiderThanTheRectangleIsDropped)
{
    // Each character is dropped and leaves an empty line, so the layout still moves on through the
    // text and ends.
    Font()->Space.x = 5.0f; // every glyph then advances 9 pixels, past the cell of 8
    EXPECT_EQ(LayOut("ab", NuRect(0, 0, 8, 100), TEXT_WORDWRAP),
              (std::vector<Line>{{"", 0, 0, 0}, {"", 0, 0, 0}}));
    NuRect narrow(0, 0, 7, 100);
    EXPECT_EQ(Font()->DrawString(&Render(), nullptr, "ab", ALIGN_LEFT, &narrow, nullptr, TEXT_WORDWRAP, 1), 0)
        << "a rectangle narrower than a character cell draws nothing";
    EXPECT_TRUE(Render().Draws.empty());
}

// "ab" is 8 pixels wide and 8 high. Right and bottom give x = 100 - 8 + 3 = 95 and y = 50 - 8 + 5
// = 47. With no alignment flags the text is centred at 46 and 21, and the offset is left out.
TEST_F(TextureFontTest, AlignmentPlacesTheTextAndOffsetMovesOnlyAlignedText)
{
    Font()->Offset = Nu2DVector(3, 5);
    struct Case {
        int Alignment;
        float X, Y;
    };
    const Case cases[] = {
        {ALIGN_LEFT | ALIGN_TOP, 3, 5},
        {ALIGN_RIGHT | ALIGN_BOTTOM, 100 + 3 - 8, 50 - 8 + 5},
        {0, 50 - 4, 25 - 4},
    };
    for (const Case& c : cases) {
        Render().Forget();
        NuRect rect(0, 0, 100, 50);
        Font()->DrawString(&Render(), nullptr, "ab", c.Alignment, &rect, nullptr, 0, 1);
        ASSERT_EQ(Render().GlyphDraws().size(), 1u) << c.Alignment;
        const RecordedDraw& draw = *Render().GlyphDraws()[0];
        // Vertex 3 lies on the glyph's left edge, drawn a quarter pixel to the left; vertex 0 lies
        // on its top edge, which is not shifted.
        EXPECT_FLOAT_EQ(draw.Vertices[3].X, c.X - 0.25f) << c.Alignment;
        EXPECT_FLOAT_EQ(draw.Vertices[0].Y, c.Y) << c.Alignment;
    }
}

TEST_F(TextureFontTest, JustifiedLinesWidenTheirSpacesOrTheirLetters)
{
    NuRect rect(0, 0, 30, 50);
    Font()->DrawString(&Render(), nullptr, "a b c", ALIGN_LEFT | ALIGN_TOP, &rect, nullptr, TEXT_JUSTIFIED, 1);
    EXPECT_FLOAT_EQ(Font()->SpaceAdvance, 4.0f + 5.0f) << "20 of 30 pixels, two spaces";
    ASSERT_EQ(Render().GlyphDraws().size(), 1u);
    // Spaces make no quad, so vertex 7 belongs to the "b", the second glyph: 4 pixels for the "a"
    // and 9 for the widened space put it at 13.
    EXPECT_FLOAT_EQ(Render().GlyphDraws()[0]->Vertices[7].X, 13 - 0.25f);
    // DrawString is given the address of the rectangle, so it is set again for the second call to
    // start from the same size.
    rect = NuRect(0, 0, 30, 50);
    Font()->DrawString(&Render(), nullptr, "abc", ALIGN_LEFT | ALIGN_TOP, &rect, nullptr, TEXT_JUSTIFIED, 1);
    EXPECT_FLOAT_EQ(Font()->CharacterSpacing, 9.0f) << "no space: 18 pixels over two gaps";
}

TEST_F(TextureFontTest, ResizingSetsTheEntityToTheTextOrTheRectangle)
{
    OX2dEntity* entity = MakeEntity("Label");
    // A starting size that matches none of the expected results, so an entity left alone would
    // fail.
    Nu2DVector size(50, 50);
    entity->SetSize(size, 0, 0);
    // The longer line has 4 characters of 4 pixels and there are two lines of 8, hence 16 by 16.
    LayOut("ab\nabcd", NuRect(0, 0, 100, 100), TEXT_RESIZE_HORI | TEXT_RESIZE_VERT, ALIGN_LEFT | ALIGN_TOP, entity);
    entity->GetSize(size, 0);
    EXPECT_FLOAT_EQ(size.x, 16.0f);
    EXPECT_FLOAT_EQ(size.y, 16.0f);
    // Margins of 5 on both sides leave 90 pixels for the text, but the entity must get the full
    // 100. Taking the inner width would shrink it by the margins.
    Font()->Margins = NuRect(5, 0, 5, 0);
    LayOut("ab", NuRect(0, 0, 100, 100), TEXT_RESIZE_HORI | TEXT_JUSTIFIED, ALIGN_LEFT | ALIGN_TOP, entity);
    entity->GetSize(size, 0);
    EXPECT_FLOAT_EQ(size.x, 100.0f) << "justified text takes the rectangle's width before the margins";
    EXPECT_FLOAT_EQ(size.y, 8.0f);
}

// The shadow has a draw of its own before the glyphs, so that the text covers it.
TEST_F(TextureFontTest, ShadowIsDrawnFirstUnlessItsColourIsTransparent)
{
    Font()->Properties = FONT_SHADOW;
    NuRect rect(0, 0, 100, 50);
    Font()->DrawString(&Render(), nullptr, "a", ALIGN_LEFT | ALIGN_TOP, &rect, nullptr, 0, 1);
    ASSERT_EQ(Render().GlyphDraws().size(), 2u);
    EXPECT_EQ(Render().GlyphDraws()[0]->Vertices[0].Color, 0x80000000u);
    EXPECT_FLOAT_EQ(Render().GlyphDraws()[0]->Vertices[0].Y, 4.0f);
    EXPECT_EQ(Render().GlyphDraws()[1]->Vertices[0].Color, 0xFFFFFFFFu);
    Render().Forget();
    // The colour still has red in it and only its alpha byte is zero, so it is the alpha, not the
    // whole value, that decides whether the shadow is skipped.
    Font()->ShadowColor = 0x00FF0000;
    rect = NuRect(0, 0, 100, 50);
    Font()->DrawString(&Render(), nullptr, "a", ALIGN_LEFT | ALIGN_TOP, &rect, nullptr, 0, 1);
    EXPECT_EQ(Render().GlyphDraws().size(), 1u);
}

} // namespace
} // namespace interfacetest
