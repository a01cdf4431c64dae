// The frame's text queue: direct drawing, compiling and replaying over
// frames, the layout hash, sorting, merging into one draw, batches of
// 16-bit indices, clipping, and the 3D texts.
#include <string>
#include <vector>

#include "InterfaceFixture.h"
#include "OX3dEntity.h"
#include "OXMaterial.h"

namespace interfacetest {
namespace {

// An empty input returns the starting value unchanged. For "a" the byte is xored in before the
// multiplication: (0x811C9DC5 ^ 0x61) * 0x01000193, kept to 32 bits, gives 0xE40C292C. Swapping
// the two steps would give another value.
TEST(Fnv1aTest, MatchesTheReferenceVectors)
{
    EXPECT_EQ(Fnv1a("", 0), 0x811C9DC5u);
    EXPECT_EQ(Fnv1a("a", 1), 0xE40C292Cu);
    EXPECT_EQ(Fnv1a("foobar", 6), 0xBF9CF968u);
}

// The result is written into the first rectangle, so the order of the arguments matters twice: for
// where the answer lands and for how a shared edge counts. When the function returns 0, the first
// rectangle keeps its values.
TEST(IntersectRectanglesTest, TouchingOnOneSideIntersectsButNotOnTheOther)
{
    struct Case {
        NuRect A, B;
        int Result;
        NuRect Out;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 1, {10, 0, 10, 10}}, // a.right = b.left: an empty intersection
        {{10, 0, 20, 10}, {0, 0, 10, 10}, 0, {10, 0, 20, 10}}, // a.left = b.right: apart
        {{0, 0, 10, 10}, {0, 10, 10, 20}, 1, {0, 10, 10, 10}},
        {{0, 10, 10, 20}, {0, 0, 10, 10}, 0, {0, 10, 10, 20}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, 1, {2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // A copy, because the function overwrites its first argument and the cases are const.
        NuRect a = c.A;
        EXPECT_EQ(IntersectRectangles(&a, &c.B), c.Result) << c.A.left << "," << c.B.left;
        EXPECT_EQ(a.left, c.Out.left);
        EXPECT_EQ(a.top, c.Out.top);
        EXPECT_EQ(a.right, c.Out.right);
        EXPECT_EQ(a.bottom, c.Out.bottom);
    }
}

class TextQueueTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        fontIndex = MakeFont("Queue");
        font = manager->GetFont(fontIndex);
        ASSERT_NE(font, nullptr);
    }

    // Queues one text for the entity with the fixture's defaults. An index of 0 stands for the
    // fixture's font, so font 0 cannot be asked for by number. The rectangle is a parameter of
    // this helper and is gone when it returns, before the frame is drawn.
    void Queue(OX2dEntity* entity, const char* text, NuRect rect = NuRect(10, 10, 200, 100), int flags = 0,
               int index = 0, uint32_t color = 0xFFFFFFFF, OXMaterial* background = nullptr)
    {
        manager->QueueText(entity->GetID(), index ? index : fontIndex, text, Nu2DVector(1, 1), color, 0xFF000000,
                           ALIGN_LEFT | ALIGN_TOP, &rect, background, flags);
    }

    // One frame: the queues emptied, the function queues, the screen texts drawn.
    template <class Fill>
    void Frame(Fill&& fill)
    {
        // The order matters: Forget leaves only this frame's calls to be read afterwards, and
        // PreProcess has to precede fill, or it would throw away what fill has just queued.
        Render().Forget();
        manager->PreProcess();
        fill();
        manager->DrawTexts2D(&Render());
    }

    // The triangles of the frame's glyph draws, vertex by vertex.
    std::vector<RecordedVertex> Triangles()
    {
        // Following the indices gives six entries for each glyph, whatever the sharing of vertices
        // or the split into draws, so frames drawn in different ways can be compared. An index
        // past its draw's vertices throws in at().
        std::vector<RecordedVertex> triangles;
        for (const RecordedDraw* draw : Render().GlyphDraws())
            for (const uint16_t index : draw->Indices)
                triangles.push_back(draw->Vertices.at(index));
        return triangles;
    }

    int fontIndex = 0;
    OXTextureFont* font = nullptr;
};

// Floats are compared exactly, without a tolerance: a replayed text has to give the same values as
// the direct draw, not merely close ones.
bool SameVertices(const std::vector<RecordedVertex>& a, const std::vector<RecordedVertex>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t index = 0; index < a.size(); ++index)
        if (a[index].X != b[index].X || a[index].Y != b[index].Y || a[index].U != b[index].U ||
            a[index].V != b[index].V || a[index].Color != b[index].Color)
            return false;
    return true;
}

TEST_F(TextQueueTest, SameTextIsDrawnThenCompiledThenReplayedAlike)
{
    OX2dEntity* label = MakeEntity("Label");
    std::vector<std::vector<RecordedVertex>> frames;
    // In frame 1 the text is new and is drawn directly. In frame 2 the same inputs come again, so
    // it is compiled, and frame 3 replays the result.
    for (int frame = 1; frame <= 3; ++frame) {
        Frame([&] { Queue(label, "Hello\nworld"); });
        frames.push_back(Triangles());
        const TextRequest* request = manager->TextRequests.at(label->GetID()).get();
        EXPECT_EQ(request->IsCompiled, frame >= 2 ? 1 : 0) << frame;
        EXPECT_EQ(manager->GetCompiledText(label->GetID()) != nullptr, frame >= 2) << frame;
    }
    // "Hello" and "world" make 10 glyphs of 6 indices each; the line feed has no quad.
    ASSERT_EQ(frames[0].size(), 6u * 10);
    EXPECT_TRUE(SameVertices(frames[0], frames[1]));
    EXPECT_TRUE(SameVertices(frames[0], frames[2]));
    // Only the third frame is left in the record, since Frame forgets the earlier ones, so this
    // checks that the replay is a single draw.
    ASSERT_EQ(Render().GlyphDraws().size(), 1u);
    EXPECT_EQ(Render().GlyphDraws()[0]->Count, 60);
}

TEST_F(TextQueueTest, ChangedInputsDrawDirectlyAgainButABackgroundDoesNot)
{
    const int second = MakeFont("Second");
    OX2dEntity* label = MakeEntity("Label");
    auto* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Back"));
    // Redrawn tells whether the change must drop the compiled text, which shows as IsCompiled
    // going back to 0.
    struct Change {
        const char* Name;
        std::function<void()> Apply;
        bool Redrawn;
    };
    const NuRect rect(10, 10, 200, 100);
    // The first five changes arrive through QueueText. The next four are fields of the font that
    // the call does not pass, so the comparison has to look at the font too. A background does not
    // alter the glyphs and leaves the compiled text valid.
    const std::vector<Change> changes = {
        {"text", [&] { Queue(label, "other"); }, true},
        {"font", [&] { Queue(label, "same", rect, 0, second); }, true},
        {"colour", [&] { Queue(label, "same", rect, 0, 0, 0xFF00FF00); }, true},
        {"rectangle", [&] { Queue(label, "same", NuRect(11, 10, 200, 100)); }, true},
        {"flags", [&] { Queue(label, "same", rect, TEXT_WORDWRAP); }, true},
        {"margins", [&] { font->Margins.left = 1; Queue(label, "same"); }, true},
        {"offset", [&] { font->Offset.x = 1; Queue(label, "same"); }, true},
        {"indentation", [&] { font->ParagraphIndentation.x = 1; Queue(label, "same"); }, true},
        {"italic offset", [&] { font->ItalicOffset = 1; Queue(label, "same"); }, true},
        {"background", [&] { Queue(label, "same", rect, 0, 0, 0xFFFFFFFF, material); }, false},
    };
    for (const Change& change : changes) {
        // The font outlives each round, so a margin or offset set by one change would otherwise
        // still be there in the next and become part of its starting point.
        font->Margins = NuRect();
        font->Offset = Nu2DVector();
        font->ParagraphIndentation = Nu2DVector();
        font->ItalicOffset = 0;
        // Two equal frames are enough to compile the text again, even when the round before left
        // another text or font in the request.
        for (int frame = 0; frame < 2; ++frame)
            Frame([&] { Queue(label, "same"); });
        ASSERT_EQ(manager->TextRequests.at(label->GetID())->IsCompiled, 1) << change.Name;
        Frame(change.Apply);
        EXPECT_EQ(manager->TextRequests.at(label->GetID())->IsCompiled, change.Redrawn ? 0 : 1) << change.Name;
    }
}

TEST_F(TextQueueTest, ScreenProportionalTextFollowsTheRenderContextSize)
{
    OX2dEntity* label = MakeEntity("Label");
    for (int frame = 0; frame < 2; ++frame)
        Frame([&] { Queue(label, "same", NuRect(0, 0, 100, 100), TEXT_SCREEN); });
    ASSERT_EQ(manager->TextRequests.at(label->GetID())->IsCompiled, 1);
    // Text, rectangle and flags stay the same. Only the size of the render context changes, and
    // with TEXT_SCREEN the layout depends on it, so the compiled text can no longer be used.
    Render().SetSize(800, 600);
    Frame([&] { Queue(label, "same", NuRect(0, 0, 100, 100), TEXT_SCREEN); });
    EXPECT_EQ(manager->TextRequests.at(label->GetID())->IsCompiled, 0);
}

TEST_F(TextQueueTest, CaretTextIsNeverCompiledAndCompiledRequestsKeepTheirText)
{
    OX2dEntity* editing = MakeEntity("Editing");
    font->CaretSize = 0.5f;
    // Three equal frames would compile a plain text by the second one; with the caret shown the
    // text must still be drawn directly in the last.
    for (int frame = 0; frame < 3; ++frame)
        Frame([&] { Queue(editing, "ab\x08", NuRect(0, 0, 100, 100), TEXT_SHOWCARET); });
    EXPECT_EQ(manager->GetCompiledText(editing->GetID()), nullptr);
    // One draw for the caret and one for the glyphs, the caret first.
    ASSERT_EQ(Render().Draws.size(), 2u);
    EXPECT_EQ(Render().Draws[0].Type, NU_TRIANGLEFAN) << "the caret is recorded while its line is";

    OX2dEntity* fixed = MakeEntity("Fixed");
    Frame([&] { Queue(fixed, "first", NuRect(0, 0, 100, 100), TEXT_COMPILED); });
    // The second text is ignored: with TEXT_COMPILED the request keeps what it was compiled from.
    // The 30 triangle corners below are the 5 glyphs of "first"; "second" would give 36.
    Frame([&] { Queue(fixed, "second", NuRect(0, 0, 100, 100), TEXT_COMPILED); });
    EXPECT_STREQ(manager->TextRequests.at(fixed->GetID())->Text, "first");
    EXPECT_EQ(manager->TextRequests.at(fixed->GetID())->IsCompiled, 1);
    EXPECT_EQ(Triangles().size(), 6u * 5);
}

// Each label has 3 + 5 = 8 glyphs, so the single draw holds 50 * 8 * 6 = 2400 indices. The labels
// share font and flags and differ only in their rectangles, which must not stop them from merging.
TEST_F(TextQueueTest, FiftyLabelsDrawnDirectlyMergeIntoOneDraw)
{
    std::vector<OX2dEntity*> labels;
    for (int index = 0; index < 50; ++index)
        labels.push_back(MakeEntity(("Label " + std::to_string(index)).c_str()));
    Frame([&] {
        for (int index = 0; index < 50; ++index)
            Queue(labels[static_cast<size_t>(index)], "two\nlines", NuRect(0, 10.0f * index, 200, 10.0f * index + 20));
    });
    ASSERT_EQ(Render().GlyphDraws().size(), 1u);
    EXPECT_EQ(Render().GlyphDraws()[0]->Count, 50 * 8 * 6);
    EXPECT_EQ(manager->FrameTextBuffer->Commands.size(), 1u);
}

// The labels stand at x = 0, 100, 200 and 300 with Z orders 1, 3, 2 and 3. The two with 3 come
// first, 100 before 300 as they were queued, then 200, then 0. Equal orders keep their place only
// if the sort is stable.
TEST_F(TextQueueTest, LargerZOrdersDrawFirstAndEqualOnesKeepQueueOrder)
{
    const int zOrders[] = {1, 3, 2, 3};
    std::vector<OX2dEntity*> labels;
    for (int index = 0; index < 4; ++index)
        labels.push_back(MakeEntity(("Label " + std::to_string(index)).c_str(), zOrders[index]));
    Frame([&] {
        for (int index = 0; index < 4; ++index)
            Queue(labels[static_cast<size_t>(index)], "a", NuRect(100.0f * index, 0, 100.0f * index + 50, 50));
    });
    std::vector<float> lefts;
    const std::vector<RecordedVertex> triangles = Triangles();
    // Each label is one glyph, so every sixth entry starts a new label. Adding 0.25 undoes the
    // quarter pixel by which glyphs are shifted to the left.
    for (size_t vertex = 0; vertex < triangles.size(); vertex += 6)
        lefts.push_back(triangles[vertex].X + 0.25f);
    EXPECT_EQ(lefts, (std::vector<float>{100, 300, 200, 0}));
}

TEST_F(TextQueueTest, NothingQueuedTouchesNothingAndClippedTextsDrawNothing)
{
    // With empty queues the drawing must return before its first state change, not set states and
    // then find nothing to draw.
    Frame([] {});
    EXPECT_TRUE(Render().StateCalls.empty());
    EXPECT_TRUE(Render().ViewRects.empty());
    EXPECT_TRUE(Render().Draws.empty());

    OX2dEntity* label = MakeEntity("Label");
    auto* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Back"));
    // The clip rectangle ends at x = 400, exactly where the text's rectangle starts. They share an
    // edge but no area, and this side has to count as apart.
    font->ClipRect = NuRect(300, 0, 400, 100);
    Frame([&] { Queue(label, "a", NuRect(400, 0, 500, 100), TEXT_CLIPRECT | TEXT_BACKGROUND, 0, 0xFFFFFFFF, material); });
    EXPECT_TRUE(Render().Draws.empty()) << "not even the background";
}

// Both texts have the same clip rectangle, so the view is set for the first, kept for the second
// and put back once at the end. One draw can hold both only because the view does not change
// between them.
TEST_F(TextQueueTest, ClippedTextsSetTheViewOnlyWhenItChangesAndRestoreIt)
{
    OX2dEntity* first = MakeEntity("First");
    OX2dEntity* second = MakeEntity("Second");
    Frame([&] {
        Queue(first, "a", NuRect(10, 10, 100, 100), TEXT_CLIP);
        Queue(second, "b", NuRect(10, 10, 100, 100), TEXT_CLIP);
    });
    ASSERT_EQ(Render().ViewRects.size(), 2u) << "the clip once, then the view again";
    EXPECT_EQ(Render().ViewRects[0].left, 10.0f);
    EXPECT_EQ(Render().ViewRects[1].right, 640.0f);
    EXPECT_EQ(Render().GlyphDraws().size(), 1u) << "equal clipping merges";
}

// 16-bit indices address at most 65,536 vertices: the frame's buffer starts
// a new batch before a text would pass 65,532.
TEST_F(TextQueueTest, FrameBufferSplitsIntoBatchesOf16BitIndices)
{
    // A label of 4000 glyphs takes 16,000 vertices. Four labels make 64,000; a fifth would make
    // 80,000, so it opens the second batch. The limit of 65,532 is 16,383 whole quads of four
    // vertices.
    std::vector<OX2dEntity*> labels;
    const std::string line(4000, 'a');
    for (int index = 0; index < 5; ++index)
        labels.push_back(MakeEntity(("Label " + std::to_string(index)).c_str()));
    Frame([&] {
        for (OX2dEntity* label : labels)
            Queue(label, line.c_str(), NuRect(0, 0, 100000, 100));
    });
    const std::vector<const RecordedDraw*> draws = Render().GlyphDraws();
    ASSERT_EQ(draws.size(), 2u);
    size_t quads = 0;
    for (const RecordedDraw* draw : draws) {
        EXPECT_LE(draw->Vertices.size(), 65532u);
        // Indices count from the start of their own batch, so each must stay below that batch's
        // vertex count.
        for (const uint16_t index : draw->Indices)
            ASSERT_LT(index, draw->Vertices.size());
        quads += draw->Indices.size() / 6;
    }
    EXPECT_EQ(quads, 5u * 4000);
}

// One queued line of more glyphs than a batch holds fills batches one
// after the other, each drawn, every glyph of the line among them.
TEST_F(TextQueueTest, AQueuedLineLongerThanABatchIsDrawnWhole)
{
    // A batch holds 16,383 glyphs, so 40,000 are split into 16,383, 16,383 and 7,234. Starting a
    // new batch before the text is not enough here; the line itself has to be divided.
    OX2dEntity* label = MakeEntity("Long");
    const std::string line(40000, 'a');
    Frame([&] { Queue(label, line.c_str(), NuRect(0, 0, 1e7f, 100)); });
    const std::vector<const RecordedDraw*> draws = Render().GlyphDraws();
    ASSERT_EQ(draws.size(), 3u);
    size_t quads = 0;
    for (const RecordedDraw* draw : draws) {
        EXPECT_LE(draw->Vertices.size(), 65532u);
        for (const uint16_t index : draw->Indices)
            ASSERT_LT(index, draw->Vertices.size());
        quads += draw->Indices.size() / 6;
    }
    EXPECT_EQ(quads, 40000u);
}

// The viewpoint stands at the origin, so each entity's z is its distance. "Near" is queued before
// "Far" and drawn after it, which shows that distance and not queue order decides; the nearer text
// then covers the farther one.
TEST_F(TextQueueTest, ThreeDTextsDrawFarthestFirstWithoutTheirScale)
{
    auto entity = [&](const char* name, float z, float scale) {
        OX3dEntity* made = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, name));
        const NuVector position(0, 0, z);
        made->SetPosition(&position);
        made->SetScale(scale, scale, scale);
        return made;
    };
    OX3dEntity* viewpoint = entity("Viewpoint", 0, 1);
    OX3dEntity* near = entity("Near", 5, 2);
    OX3dEntity* far = entity("Far", 10, 1);
    OX3dEntity* flat = entity("Flat", 20, 1);
    NuMatrix flattened = flat->GetWorldMatrix();
    // The Y axis loses its length, so the scale cannot be divided out. At z = 20 this text would
    // be the first drawn, and its matrix would show at the front of the list.
    flattened[1][0] = flattened[1][1] = flattened[1][2] = 0.0f; // scales refuse zero: the matrix is set whole
    flat->SetWorldMatrix(flattened);
    Render().Viewpoint = viewpoint;
    // The steps of Frame are written out here because that helper draws the screen texts, not the
    // 3D ones.
    Render().Forget();
    manager->PreProcess();
    const NuRect rect(0, 0, 10, 10);
    for (OX3dEntity* text : {near, far, flat})
        manager->QueueText(text->GetID(), fontIndex, "a", Nu2DVector(1, 1), 0xFFFFFFFF, 0, 0, &rect, nullptr, TEXT_3D);
    manager->DrawTexts3D(&Render());
    // One matrix for each text drawn, and none after the last: unlike Draw3dText, this path does
    // not set an entity's matrix back.
    ASSERT_EQ(Render().WorldMatrices.size(), 2u) << "a text on a flattened entity is skipped";
    EXPECT_FLOAT_EQ(Render().WorldMatrices[0][3][2], 10.0f);
    EXPECT_FLOAT_EQ(Render().WorldMatrices[1][3][2], 5.0f);
    EXPECT_FLOAT_EQ(Render().WorldMatrices[1][0][0], 1.0f) << "the scale of 2 is divided out";
    EXPECT_FLOAT_EQ(Render().WorldMatrices[1][1][1], -1.0f) << "y runs down the entity's -Y";
    EXPECT_FLOAT_EQ(Render().WorldMatrices[1][2][2], -1.0f);
    ASSERT_EQ(Render().GlyphDraws().size(), 2u);
    EXPECT_EQ(Render().GlyphDraws()[0]->Format, 0x215u);
}

} // namespace
} // namespace interfacetest
