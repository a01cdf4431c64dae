// Glyph quads of one line: snapping, clipping with the gradient recomputed,
// carets, render states; and the queued rectangles.
#include <cstring>
#include <string>

#include "InterfaceFixture.h"
#include "TextPrimitives.h"

namespace interfacetest {
namespace {

// Draws short texts through DrawGlyphs into a recording render context and compares the recorded
// vertices, indices and states with values worked out by hand. SetUp fetches a test font whose
// texture is 128 x 64 pixels in 16 x 8 cells, starting at code 32, and Draw hides the arguments
// that stay the same. Draws pile up in the recorder, so a test that draws repeatedly takes the
// last one or calls Forget first. The last two tests cover the render states and the font
// manager's queue of rectangles.
class GlyphQuadsTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        font = manager->GetFont(MakeFont("Test"));
        ASSERT_NE(font, nullptr);
        // A fixed advance keeps positions after a space predictable; the caret on a space below is
        // expected to be 4 pixels wide.
        font->SpaceAdvance = 4.0f;
        font->LineWidth = 100.0f;
    }

    // Returns the count from DrawGlyphs, which is 6 indices for a quad. The rectangle is passed by
    // value, so DrawGlyphs gets the address of a copy.
    int Draw(const char* text, float x, float y, NuRect rect, int flags)
    {
        const float position[3] = {x, y, 0.0f};
        return font->DrawGlyphs(&Render(), text, static_cast<int>(std::strlen(text)), position, &rect, flags, nullptr,
                                nullptr, 1);
    }

    OXTextureFont* font = nullptr;
};

TEST_F(GlyphQuadsTest, ScreenGlyphsSnapToPixelCentresWithTexelOffsets)
{
    EXPECT_EQ(Draw("ab", 10.3f, 20.6f, NuRect(0, 0, 640, 480), 0), 12);
    ASSERT_EQ(Render().Draws.size(), 1u);
    const RecordedDraw& draw = Render().Draws[0];
    EXPECT_EQ(draw.Format, 0x234u);
    // A quad has four vertices and two triangles, (0, 1, 2) and (0, 2, 3); the next quad repeats
    // them 4 higher.
    EXPECT_EQ(draw.Indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    const float du = 0.25f / 128;
    const float dv = 0.25f / 64;
    // The cell starts at 8 pixels and the glyph one pixel further in, at 9 / 128.
    const float ustart = 1.0f / 16 + 1.0f / 128; // 'a' is in row 4, column 1
    struct Corner {
        int Vertex;
        float X, Y, U, V;
    };
    // x = 10.3 snaps to 10 and moves left by a quarter, y = 20.6 snaps to 21. The quarter texel is
    // added at the left and top of the texture rectangle, not at the right and bottom.
    const Corner corners[] = {
        {0, 9.75f, 21, ustart + du, 0.5f + dv},
        {1, 13.75f, 21, ustart + 4.0f / 128, 0.5f + dv},
        {2, 13.75f, 29, ustart + 4.0f / 128, 0.625f},
        {3, 9.75f, 29, ustart + du, 0.625f},
    };
    for (const Corner& corner : corners) {
        const RecordedVertex& vertex = draw.Vertices[static_cast<size_t>(corner.Vertex)];
        EXPECT_FLOAT_EQ(vertex.X, corner.X) << corner.Vertex;
        EXPECT_FLOAT_EQ(vertex.Y, corner.Y) << corner.Vertex;
        EXPECT_FLOAT_EQ(vertex.Z, 0.01f) << corner.Vertex;
        EXPECT_FLOAT_EQ(vertex.W, 1.0f) << corner.Vertex;
        EXPECT_FLOAT_EQ(vertex.U, corner.U) << corner.Vertex;
        EXPECT_FLOAT_EQ(vertex.V, corner.V) << corner.Vertex;
    }
    // 'b' starts where the quad of 'a' ends, 4 pixels on.
    EXPECT_FLOAT_EQ(draw.Vertices[4].X, 13.75f);
}

// A line of more glyphs than one draw's 16-bit indices address (16,383
// quads) goes in several draws, every glyph of it, each after the one
// before.
TEST_F(GlyphQuadsTest, ALineLongerThanOneDrawAddressesIsDrawnWhole)
{
    const std::string line(40000, 'a');
    EXPECT_EQ(Draw(line.c_str(), 0, 0, NuRect(0, 0, 1e7f, 480), 0), 6 * 40000);
    // 40,000 quads are two full draws of 16,383 and a third of 7,234.
    ASSERT_EQ(Render().Draws.size(), 3u);
    size_t quads = 0;
    // Starts below the first vertex, which lies at -0.25.
    float previousRight = -1.0f;
    for (const RecordedDraw& draw : Render().Draws) {
        // 16,383 quads of 4 vertices make 65,532, so the highest index is 65,531 and fits in 16
        // bits.
        ASSERT_LE(draw.Vertices.size(), 65532u);
        for (const uint16_t index : draw.Indices)
            ASSERT_LT(index, draw.Vertices.size());
        EXPECT_GT(draw.Vertices.front().X, previousRight);
        // The last vertex is the bottom left corner of the last quad, so the next draw's first
        // vertex must lie 4 pixels to its right.
        previousRight = draw.Vertices.back().X;
        quads += draw.Indices.size() / 6;
    }
    EXPECT_EQ(quads, 40000u);
    // 'a' advances 4 pixels: the last glyph's left edge lies at 4 x 39999.
    EXPECT_FLOAT_EQ(Render().Draws.back().Vertices[Render().Draws.back().Vertices.size() - 4].X,
                    4.0f * 39999 - 0.25f);
}

// Bytes from 0x80 on index the glyph table as unsigned characters.
TEST_F(GlyphQuadsTest, HighCodesIndexTheirOwnGlyphs)
{
    // 0x9F is 159, and 159 - 32 = 127 = 7 * 16 + 15. Read as a signed character it would be
    // negative and miss the table.
    EXPECT_EQ(Draw("\x9F", 0, 0, NuRect(0, 0, 640, 480), 0), 6);
    EXPECT_FLOAT_EQ(Render().Draws[0].Vertices[3].U, 15.0f / 16 + 1.0f / 128 + 0.25f / 128) << "row 7, column 15";
    EXPECT_FLOAT_EQ(Render().Draws[0].Vertices[3].V, 1.0f);
}

TEST_F(GlyphQuadsTest, VerticalClipRecomputesTheGradient)
{
    font->Properties = FONT_GRADIENT;
    font->Color = 0xFFFFFFFF;
    font->EndColor = 0xFF000000;
    // The glyph is 8 pixels high and the box starts at 4, so the upper half is cut. The gradient
    // is then half done at the new top edge, 255 / 2 giving 0x7F, and the texture's top moves down
    // by 4 / 64 = 0.0625.
    EXPECT_EQ(Draw("a", 0, 0, NuRect(0, 4, 100, 100), TEXT_CLIP), 6);
    const RecordedDraw& draw = Render().Draws[0];
    EXPECT_EQ(draw.Vertices[0].Color, 0xFF7F7F7Fu) << "c0 = 0.5: halfway from the colour to the end colour";
    EXPECT_EQ(draw.Vertices[3].Color, 0xFF000000u);
    EXPECT_FLOAT_EQ(draw.Vertices[0].Y, 4.0f);
    EXPECT_FLOAT_EQ(draw.Vertices[0].V, 0.5f + 0.0625f + 0.25f / 64);
}

TEST_F(GlyphQuadsTest, HorizontalClipStopsAtTheRightAndSkipsGlyphsOnTheLeft)
{
    EXPECT_EQ(Draw("abc", 50, 0, NuRect(0, 0, 40, 100), TEXT_CLIP), 0) << "starting right of the box";
    // The pen goes on from a cut glyph's cut edge, so 'd' still starts
    // on the box's edge and is cut to nothing.
    EXPECT_EQ(Draw("abcd", 0, 0, NuRect(6, 0, 11, 100), TEXT_CLIP), 18);
    const RecordedDraw& draw = Render().Draws.back();
    ASSERT_EQ(draw.Vertices.size(), 12u) << "'a' lies left of the box";
    EXPECT_FLOAT_EQ(draw.Vertices[8].X, draw.Vertices[9].X);
    EXPECT_FLOAT_EQ(draw.Vertices[0].X, 5.75f) << "'b' cut at the box's left";
    EXPECT_FLOAT_EQ(draw.Vertices[1].X, 7.75f);
    EXPECT_FLOAT_EQ(draw.Vertices[5].X, 10.75f) << "'c' cut at the box's right";
    const float bStart = 2.0f / 16 + 1.0f / 128;
    // Two pixels cut off on the left move the texture's start by two texels as well.
    EXPECT_FLOAT_EQ(draw.Vertices[0].U, bStart + 2.0f / 128 + 0.25f / 128);
}

TEST_F(GlyphQuadsTest, ClipRectangleOutsideTheBoxDrawsNothing)
{
    font->ClipRect = NuRect(200, 0, 300, 100);
    // The box starts at 300, exactly where the clip rectangle ends, and touching edges do not
    // count as overlap.
    EXPECT_EQ(Draw("a", 0, 0, NuRect(300, 0, 400, 100), TEXT_CLIPRECT), 0) << "rect.left = ClipRect.right is apart";
    EXPECT_TRUE(Render().Draws.empty());
    font->ClipRect = NuRect(0, 0, 0, 0);
    font->Texture = 0;
    EXPECT_EQ(Draw("a", 0, 0, NuRect(0, 0, 200, 100), 0), 0) << "without its texture";
}

TEST_F(GlyphQuadsTest, CaretFollowsTheMarker)
{
    font->CaretSize = 0.25f;
    struct Case {
        const char* Text;
        float X, Width;
    };
    // The marker is byte 8, and the caret takes the place and width of the character after it,
    // such as 2 pixels for 'i'. The literal is split before "b" because the compiler would read
    // \x08b as one longer escape.
    const Case cases[] = {{"ab\x08", 8, 4}, {"a\x08" "b", 4, 4}, {"a\x08 b", 4, 4}, {"\x08i", 0, 2}};
    for (const Case& c : cases) {
        // Without this the count below would include the draws of earlier cases; one draw is the
        // text and the second the caret.
        Render().Forget();
        Draw(c.Text, 0, 0, NuRect(0, 0, 100, 100), TEXT_SHOWCARET);
        ASSERT_EQ(Render().Draws.size(), 2u) << c.Text;
        const RecordedDraw& caret = Render().Draws[1];
        EXPECT_EQ(caret.Type, NU_TRIANGLEFAN) << c.Text;
        EXPECT_FLOAT_EQ(caret.Vertices[0].X, c.X) << c.Text;
        EXPECT_FLOAT_EQ(caret.Vertices[2].X, c.X + c.Width) << c.Text;
        // The line is 8 pixels high, so a caret of 0.25 reaches from 8 up to 6.
        EXPECT_FLOAT_EQ(caret.Vertices[0].Y, 8.0f) << c.Text;
        EXPECT_FLOAT_EQ(caret.Vertices[1].Y, 6.0f) << c.Text << ": a quarter of the line, at its bottom";
        EXPECT_EQ(caret.Vertices[0].Color, 0x7FFFFFFFu) << c.Text;
    }
    Render().Forget();
    Draw("ab\x08", 0, 0, NuRect(0, 0, 100, 100), 0);
    EXPECT_EQ(Render().Draws.size(), 1u) << "no caret without \"Show Caret\"";
}

TEST_F(GlyphQuadsTest, RenderStatesFollowTheProperties)
{
    font->Properties = FONT_GRADIENT;
    font->SetRenderStates(&Render(), TEXT_3D);
    const std::map<int, uint32_t> expected = {{8, 3}, {29, 0}, {22, 1}, {128, 0}, {19, 5}, {20, 6},
                                              {27, 1}, {14, 0}, {7, 1},  {9, 2}};
    for (const auto& [state, value] : expected)
        EXPECT_EQ(Render().States[state], value) << state;
    EXPECT_EQ(Render().Texture, font->GetTexture());
    const std::map<std::pair<int, int>, uint32_t> stages = {{{0, 12}, 3}, {{0, 39}, 4}, {{1, 40}, 0}, {{0, 24}, 0},
                                                            {{0, 11}, 0}, {{0, 16}, 2}, {{0, 17}, 2}};
    for (const auto& [stage, value] : stages)
        EXPECT_EQ(Render().StageStates[stage], value) << stage.first << "/" << stage.second;
    font->GetTexture()->UseMipmap(1);
    // States are written when this is called, so it has to follow the change to the texture.
    // Leaving out TEXT_3D also turns state 7 from 1 to 0.
    font->SetRenderStates(&Render(), 0);
    EXPECT_EQ((Render().StageStates[{0, 17}]), 6u) << "mipmapped textures filter between levels";
    EXPECT_EQ(Render().States[7], 0u);
}

TEST_F(GlyphQuadsTest, QueuedRectanglesFillAndRingInsideTheirBounds)
{
    QueuedRectangle filled;
    filled.Color = 0xFF102030;
    filled.Rect = NuRect(1, 2, 3, 4);
    filled.UV = NuRect(0, 0, 1, 1);
    QueuedRectangle ringed;
    ringed.Color = 0x80FFFFFF;
    ringed.BorderColor = 0x80000000;
    ringed.BorderSize = 2;
    ringed.Rect = NuRect(10, 10, 100, 100);
    manager->QueueRectangle(filled);
    manager->QueueRectangle(ringed);
    manager->DrawQueuedRectangles(&Render());
    // The first rectangle has no border and takes one draw; the second takes one for its inside
    // and one for its ring, in the order queued.
    ASSERT_EQ(Render().Draws.size(), 3u);
    EXPECT_EQ(Render().Draws[0].States.at(27), 0u) << "an opaque colour is not blended";
    EXPECT_EQ(Render().Draws[0].States.at(19), 2u);
    const RecordedDraw& inner = Render().Draws[1];
    EXPECT_EQ(inner.States.at(27), 1u);
    EXPECT_EQ(inner.Format, 0x214u);
    // The border of 2 lies within the bounds, so the inside runs from 10 + 2 = 12 to 100 - 2 = 98.
    EXPECT_FLOAT_EQ(inner.Vertices[0].X, 12.0f);
    EXPECT_FLOAT_EQ(inner.Vertices[2].Y, 98.0f);
    const RecordedDraw& ring = Render().Draws[2];
    EXPECT_EQ(ring.Format, 0x14u);
    // Vertices 0 to 3 are the outer corners and 4 to 7 the inner ones. Eight triangles, two a
    // side, leave the middle open, so the translucent border does not darken the fill.
    EXPECT_EQ(ring.Indices, (std::vector<uint16_t>{0, 5, 4, 5, 0, 1, 5, 1, 2, 5, 2, 6, 6, 2, 3, 6, 3, 7, 7, 3, 4, 4, 3, 0}));
    EXPECT_FLOAT_EQ(ring.Vertices[4].X, 12.0f);
    EXPECT_FLOAT_EQ(ring.Vertices[6].Y, 98.0f);
    EXPECT_EQ(ring.Vertices[0].Color, 0x80000000u);
    ASSERT_EQ(Render().ViewRects.size(), 2u) << "the whole window, then the view again";
    EXPECT_EQ(Render().ViewRects[0].right, 640.0f);
}

} // namespace
} // namespace interfacetest
