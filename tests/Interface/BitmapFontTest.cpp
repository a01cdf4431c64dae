// The bitmap font over sprites made here: the scan of the separator row,
// the sprites it refuses, widths and advances at a spacing and scale, the
// glyph draws through the sprite's source rectangle, the marker columns,
// and records read back from a file, older or damaged.
#include <cstring>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "InterfaceBlockFixture.h"

namespace interfacetest {
namespace {

// Exercises the bitmap font on small sprites painted from one-line patterns, one character per
// column. Sprite turns such a string into pixels through Pattern, Create scans them into the
// Glyphs table, and the tests then read that table, measure and draw text with it, or repaint the
// marker columns. Where a test needs glyphs of its own choosing, it writes the table directly.
// RecordDraws has to come before Draw, as its list is what the draw checks read.
constexpr uint32_t Separator = 0xFFFF00FF;
constexpr uint32_t Ink = 0xFFFFFFFF;
constexpr uint32_t Paper = 0xFF000000;

// Row 0 as a pattern: 'S' separator, '#' ink, '.' background; every other
// row is ink under each ink column.
std::function<uint32_t(int, int)> Pattern(const std::string& row)
{
    // The lambda holds its own copy of the row, so it stays valid after a temporary string is
    // gone. The index is unchecked: x has to stay below the row's length, which Sprite ensures by
    // taking that length as the width.
    return [row](int x, int y) {
        const char pixel = row[static_cast<size_t>(x)];
        if (pixel == 'S')
            return y == 0 ? Separator : Paper;
        return pixel == '#' ? Ink : Paper;
    };
}

// The sprite of the edge case: glyphs of 3, 2 and 13 pixels, the last
// without its closing separator.
const std::string TwentyOne = "S.##S.#S#############";

class BitmapFontTest : public InterfaceBlockTest
{
protected:
    OXSprite* Sprite(const std::string& row, int height = 4)
    {
        return MakeSprite("Font Sprite", static_cast<int>(row.size()), height, Pattern(row));
    }
};

TEST_F(BitmapFontTest, CreateScansTheSeparatorRowUpToTheRightEdge)
{
    OXSprite* sprite = Sprite(TwentyOne);
    BitmapFont font;
    ASSERT_EQ(font.Create(sprite->GetID(), context), 1);
    EXPECT_TRUE(ConsoleLinesHold(console, "Creating Font"));
    EXPECT_EQ(font.Sprite, sprite->GetID());
    EXPECT_EQ(font.Height, 4);
    EXPECT_EQ(font.SeparatorColor, Separator);
    EXPECT_EQ(font.BackgroundColor, Paper);
    // Codes count up from 32 with each glyph: columns 1 to 3 lie between the separators at 0 and
    // 4, columns 5 and 6 between 4 and 7, and columns 8 to 20 run to the edge. Codes 31 and 35,
    // just outside that range, stay empty.
    const struct {
        int Code, Start, Width;
    } glyphs[] = { { 32, 1, 3 }, { 33, 5, 2 }, { 34, 8, 13 }, { 35, -1, 0 }, { 31, -1, 0 } };
    for (const auto& glyph : glyphs) {
        EXPECT_EQ(font.Glyphs[glyph.Code].Start, glyph.Start) << glyph.Code;
        EXPECT_EQ(font.Glyphs[glyph.Code].Width, glyph.Width) << glyph.Code;
    }
}

// A sprite without a pixel (1, 0) has no background colour to tell apart.
TEST_F(BitmapFontTest, CreateRefusesSpritesWhoseColoursCannotBeToldApart)
{
    struct Case {
        const char* Name;
        std::string Row;
        int Height;
    } cases[] = {
        { "separator and background alike", "SS#S", 2 },
        { "one pixel wide", "S", 3 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        console.clear();
        // In "SS#S" the pixels (0, 0) and (1, 0) are both Separator, so the two colours are equal;
        // "S" has no column 1 at all.
        OXSprite* sprite = MakeSprite(test.Name, static_cast<int>(test.Row.size()), test.Height, [&](int x, int y) {
            return test.Row[static_cast<size_t>(x)] == 'S' && y == 0 ? Separator : Ink;
        });
        BitmapFont font;
        EXPECT_EQ(font.Create(sprite->GetID(), context), 0);
        EXPECT_EQ(font.Sprite, 0u);
        EXPECT_TRUE(ConsoleLinesHold(console, "Wrong Bitmap Font"));
    }
    BitmapFont missing;
    EXPECT_EQ(missing.Create(4242, context), 0);
    EXPECT_EQ(missing.Sprite, 4242u) << "the id is kept when no object has it";
}

TEST_F(BitmapFontTest, WidthAddsTheSpacingOfEveryCharacterAndEachTruncatedWidth)
{
    BitmapFont font;
    font.Glyphs['a'] = { 1, 5 };
    font.Glyphs['b'] = { 7, 3 };
    const float doubleWide[2] = { 2.0f, 1.0f };
    const float oneAndHalf[2] = { 1.5f, 1.0f };
    // Spacing and width are scaled and truncated one by one, not as a sum: at 1.5, "ab" turns 1.5
    // into 1, 7.5 into 7, 1.5 into 1 and 4.5 into 4, giving 13 where the untruncated sum is 15.
    // Characters without a glyph, such as 'z', still add their scaled spacing, here 4.
    struct Case {
        const char* Text;
        int Spacing;
        const float* Scale;
        int Width;
    } cases[] = {
        { "a", 1, doubleWide, 12 },
        { "ab", 1, oneAndHalf, 1 + 7 + 1 + 4 },
        { "a\x7f\x05z", 2, doubleWide, 4 + 10 + 4 + 4 + 4 },
        { "", 3, doubleWide, 0 },
    };
    for (const Case& test : cases)
        EXPECT_EQ(font.GetTextWidth(test.Text, test.Spacing, test.Scale), test.Width) << test.Text;
}

TEST_F(BitmapFontTest, DrawPointsTheSourceRectangleAtEachGlyphAndHidesTheSprite)
{
    OXSprite* sprite = Sprite(TwentyOne);
    BitmapFont font;
    ASSERT_EQ(font.Create(sprite->GetID(), context), 1);
    std::vector<SpriteDraw>& draws = RecordDraws(sprite);
    const float scale[2] = { 2.0f, 1.0f };
    // '#' (35) has no glyph: it draws nothing and advances by the spacing.
    font.Draw(EngineView(), " #!", 10, 20, 1, scale);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].Source.left, 1.0f);
    EXPECT_EQ(draws[0].Source.right, 4.0f);
    EXPECT_EQ(draws[0].Source.bottom, 4.0f);
    EXPECT_EQ(draws[0].Rect.left, 10.0f);
    EXPECT_EQ(draws[0].Rect.right, 16.0f);
    EXPECT_EQ(draws[0].Rect.bottom, 24.0f);
    EXPECT_EQ(draws[1].Source.left, 5.0f);
    EXPECT_EQ(draws[1].Rect.left, 10.0f + (2 + 6) + 2) << "space: spacing 2 + width 6; '#': spacing 2";
    EXPECT_FALSE(sprite->IsVisible());
    EXPECT_FALSE(sprite->IsUsingSourceRect());
    // The space was drawn in a rectangle 6 wide; after the call the sprite's own right and bottom
    // edges, 21 and 4, are back.
    NuRect whole;
    sprite->GetRect(whole);
    EXPECT_EQ(whole.right, 21.0f);
    EXPECT_EQ(whole.bottom, 4.0f);
}

TEST_F(BitmapFontTest, SeparatorColumnsTakeTheBackgroundWhileHiddenAndComeBack)
{
    OXSprite* sprite = Sprite(TwentyOne, 3);
    BitmapFont font;
    ASSERT_EQ(font.Create(sprite->GetID(), context), 1);
    font.SetSeparatorColumns(1, context);
    // These are the columns just before the glyph starts 1, 5 and 8.
    for (const int column : { 0, 4, 7 })
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(sprite->GetPixel(column, row, -1), Paper) << column << "," << row;
    // Showing the markers paints the column in every row, although the pattern had the separator
    // colour in row 0 alone.
    font.SetSeparatorColumns(0, context);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(sprite->GetPixel(4, row, -1), Separator) << row;
    EXPECT_EQ(sprite->GetPixel(5, 1, -1), Paper) << "glyph columns untouched";
}

// A record read from a file may name glyphs anywhere: those outside the
// sprite are no glyph, and no pixel outside it is read or written.
TEST_F(BitmapFontTest, GlyphsOutsideTheSpriteAreNoGlyph)
{
    OXSprite* sprite = Sprite(TwentyOne);
    BitmapFont font;
    ASSERT_EQ(font.Create(sprite->GetID(), context), 1);
    // 'a' starts past the last column, 20; 'b' starts inside but ends far beyond it; 'c' would
    // fit, but its marker column would be 0 - 1 = -1.
    font.Glyphs['a'] = { 500, 10 };
    font.Glyphs['b'] = { 18, 2147483000 };
    font.Glyphs['c'] = { 0, 3 };
    font.Height = 1000000000;
    std::vector<SpriteDraw>& draws = RecordDraws(sprite);
    const float scale[2] = { 1.0f, 1.0f };
    font.Draw(EngineView(), "abc ", 0, 0, 1, scale);
    ASSERT_EQ(draws.size(), 1u) << "only the space";
    EXPECT_EQ(draws[0].Rect.left, 3.0f) << "a, b and c advance by the spacing alone";
    EXPECT_EQ(draws[0].Rect.bottom, 4.0f) << "the height is the sprite's";
    font.SetSeparatorColumns(1, context);
    EXPECT_EQ(sprite->GetPixel(17, 0, -1), Ink) << "b's column is not painted";
    const BitmapFont inside = font.WithinSprite(*sprite);
    EXPECT_EQ(inside.Glyphs['a'].Start, BitmapFont::NoGlyph);
    EXPECT_EQ(inside.Glyphs['c'].Start, BitmapFont::NoGlyph);
    EXPECT_EQ(inside.Glyphs[' '].Start, 1);
}

TEST_F(BitmapFontTest, RecordsOfAnotherSizeAreOlderOnesWithoutColours)
{
    BitmapFont saved;
    saved.Sprite = 7;
    saved.Glyphs[40] = { 3, 4 };
    saved.SeparatorColor = 0x12345678;
    const BitmapFont whole = BitmapFont::FromSaved(&saved, static_cast<int>(sizeof(saved)));
    EXPECT_EQ(whole.SeparatorColor, 0x12345678u);
    // 2056 bytes still reach glyph 40 but not the colours, so the old fixed pair replaces the
    // saved 0x12345678.
    const BitmapFont older = BitmapFont::FromSaved(&saved, 2056);
    EXPECT_EQ(older.Glyphs[40].Width, 4);
    EXPECT_EQ(older.SeparatorColor, BitmapFont::OldSeparatorColor);
    EXPECT_EQ(older.BackgroundColor, BitmapFont::OldBackgroundColor);
    // Six bytes cover the sprite id and end before glyph 40.
    const BitmapFont shortest = BitmapFont::FromSaved(&saved, 6);
    EXPECT_EQ(shortest.Sprite, 7u);
    EXPECT_EQ(shortest.Glyphs[40].Start, BitmapFont::NoGlyph) << "bytes beyond the record keep the empty font";
}

} // namespace
} // namespace interfacetest
