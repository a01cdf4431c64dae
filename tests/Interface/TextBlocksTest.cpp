// "2D Text", "3D Text" and "Set Caret Position" through the harness, with
// the drawing functions called as the render engine calls them after the
// target is drawn: pins, fog, view and clip rectangles, the 3D text frame
// and box, the "Multiple" layout, and the caret mark.
#include <algorithm>
#include <limits>

#include "InterfaceBlockFixture.h"
#include "InterfaceDrawing.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXParameterOut.h"
#include "OXTextureFont.h"

namespace interfacetest {
namespace {

// Positions of the block's input parameters as Feed and FeedText take them, so the order must
// follow the order in which the blocks declare them. MarginsInput is 3.
enum TextInputs { FontInput = 0, TextInput, AlignmentInput, MarginsInput };
constexpr int TopLeft = ALIGN_LEFT | ALIGN_TOP;
constexpr int TopRight = ALIGN_RIGHT | ALIGN_TOP;

class TextBlocksTest : public InterfaceBlockTest
{
protected:
    // The base set-up must run first, because MakeFont and the manager come from it.
    void SetUp() override
    {
        InterfaceBlockTest::SetUp();
        // A failed ASSERT leaves only the function it stands in, so without this check a fatal
        // failure in the base set-up would run on into MakeFont.
        if (HasFatalFailure())
            return;
        fontIndex = MakeFont("Text");
        font = manager->GetFont(fontIndex);
        ASSERT_NE(font, nullptr);
    }

    // Puts a block on the target with the fixture's font, the text and the property flags in local
    // parameter 0. Alignment and margins are left as the block has them unless a test feeds them.
    // SetLocal runs no callback here, so a test whose flags change the block's inputs or outputs
    // must call the callback itself.
    OXBehavior* TextBlock(OXBeObject* target, OXGUID guid, const char* text, int properties = 0)
    {
        OXBehavior* block = BlockOn(target, guid);
        Feed(block, FontInput, fontIndex);
        FeedText(block, TextInput, text);
        SetLocal(block, 0, properties);
        return block;
    }

    // Takes the smallest X over the vertices of the recorded glyph draws, so call render->Forget()
    // before the draw to be measured. With no glyphs drawn it returns the largest float.
    float LeftmostGlyphX()
    {
        float left = std::numeric_limits<float>::max();
        for (const RecordedDraw* draw : render->GlyphDraws())
            for (const RecordedVertex& vertex : draw->Vertices)
                left = std::min(left, vertex.X);
        return left;
    }

    // Both name the same font: the index is what a block is fed, the pointer is how a test reads
    // the margins and clip rectangle that a draw leaves on the font.
    int fontIndex = 0;
    OXTextureFont* font = nullptr;
};

// On and Off are activated in the same run. Either way the block ends with OXBR_OK instead of
// asking for another frame, and the second output fires; only the 3D block fires the first output
// as well.
TEST_F(TextBlocksTest, OnAndOffTogetherFinishTheTwoBlocksDifferently)
{
    struct Case {
        const char* Name;
        OXGUID Guid;
        bool ExitOn;
    } cases[] = {
        { "2D Text", Text2dGuid, false },
        { "3D Text", Text3dGuid, true },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // The cast gives both branches one type, since pointers to a 2D and a 3D entity do not
        // convert to each other.
        OXBeObject* target = test.Guid == Text2dGuid ? static_cast<OXBeObject*>(Frame("Label", NuRect(0, 0, 10, 10)))
                                                     : Entity("Sign");
        const blockharness::BlockRun run = RunWith(TextBlock(target, test.Guid, "hi"), { 0, 1 });
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ test.ExitOn, true }));
        // The Off input must have been consumed, or it would still be active at the next run.
        EXPECT_FALSE(run.Inputs[1]);
    }
}

TEST_F(TextBlocksTest, TwoDTextDrawsWithFogOffOverTheWholeWindowAndGivesItsExtents)
{
    OX2dEntity* label = Frame("Label", NuRect(10, 20, 110, 60));
    // Without clipping to the camera the text may leave the view, which is why two view rectangles
    // are expected below. The next test sets this to 1 and expects none.
    label->SetClipToCamera(0);
    OXBehavior* block = TextBlock(label, Text2dGuid, "hello");
    EXPECT_EQ(Run(block).Result, OXBR_ACTIVATENEXTFRAME);
    NuRect view(100, 100, 300, 200);
    render->SetViewRect(view);
    render->SetState(StateFogEnable, 1);
    // Drops the calls made just above, so that the first state call and the view rectangles
    // recorded from here on are those of Draw2dText.
    render->Forget();
    Draw2dText(render.get(), label, Argument(block));
    EXPECT_FALSE(render->GlyphDraws().empty());
    EXPECT_EQ(render->StateCalls.front(), std::make_pair(StateFogEnable, 0u));
    EXPECT_EQ(render->States[StateFogEnable], 1u) << "fog set back";
    ASSERT_EQ(render->ViewRects.size(), 2u) << "the whole window while drawing, then the view";
    EXPECT_EQ(render->ViewRects[0].right, 640.0f);
    EXPECT_EQ(render->ViewRects[1].left, 100.0f);
    EXPECT_EQ(Output<int>(block, 1), 1) << "Line Count";
    const NuRect extents = Output<NuRect>(block, 0);
    EXPECT_GT(extents.right, extents.left);
    EXPECT_EQ(manager->RelativeSpacing, 1) << "a block of version 2";
    // The spacing mode sits on the manager, which all fonts share, so each draw has to set it from
    // its own block's version. Drawing again with the older version shows that the 1 of the first
    // draw does not stick.
    block->SetVersion(0x10000);
    Draw2dText(render.get(), label, Argument(block));
    EXPECT_EQ(manager->RelativeSpacing, 0);
}

// The view clips a label that clips to the camera; its parent clips it
// too: their intersection when they meet, the parent's rectangle alone
// when they do not.
TEST_F(TextBlocksTest, ClipRectangleJoinsTheViewAndTheParent)
{
    // In the first case the view (100, 100, 300, 200) and the parent (0, 0, 200, 150) share (100,
    // 100, 200, 150). In the second the parent starts at x = 400, past the view's right edge at
    // 300, so nothing is shared and the parent's rectangle stands.
    struct Case {
        const char* Name;
        NuRect Parent;
        NuRect Clip;
    } cases[] = {
        { "parent meets the view", NuRect(0, 0, 200, 150), NuRect(100, 100, 200, 150) },
        { "parent outside the view", NuRect(400, 300, 500, 400), NuRect(400, 300, 500, 400) },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OX2dEntity* parent = Frame("Parent", test.Parent);
        OX2dEntity* label = Frame("Label", NuRect(120, 110, 180, 140));
        label->SetParent(parent);
        label->SetClipToCamera(1);
        label->SetClipToParent(1);
        OXBehavior* block = TextBlock(label, Text2dGuid, "hello");
        NuRect view(100, 100, 300, 200);
        render->SetViewRect(view);
        render->Forget();
        Draw2dText(render.get(), label, Argument(block));
        // The clip rectangle is left on the font by the draw, so it is read before another draw
        // can replace it.
        EXPECT_EQ(font->ClipRect.left, test.Clip.left);
        EXPECT_EQ(font->ClipRect.top, test.Clip.top);
        EXPECT_EQ(font->ClipRect.right, test.Clip.right);
        EXPECT_EQ(font->ClipRect.bottom, test.Clip.bottom);
        EXPECT_TRUE(render->ViewRects.empty()) << "a label clipping to the camera draws in the view";
    }
}

TEST_F(TextBlocksTest, ThreeDTextDrawsInTheScaledFrameWithMarginsInSixteenths)
{
    OX3dEntity* sign = Entity("Sign", NuVector(1, 2, 3));
    // Three different factors, so that dividing an axis by another axis's scale would show.
    sign->SetScale(2.0f, 4.0f, 8.0f);
    OXBehavior* block = TextBlock(sign, Text3dGuid, "hi");
    Feed(block, MarginsInput, NuRect(2, 2, 2, 2));
    EXPECT_EQ(Run(block).Result, OXBR_ACTIVATENEXTFRAME);
    render->Forget();
    Draw3dText(render.get(), sign, Argument(block));
    // A margin of 2 becomes 2 / 16 = 0.125.
    EXPECT_FLOAT_EQ(font->Margins.left, 0.125f);
    EXPECT_FLOAT_EQ(font->Margins.bottom, 0.125f);
    ASSERT_EQ(render->WorldMatrices.size(), 2u);
    const NuMatrix& world = sign->GetWorldMatrix();
    // The first matrix recorded is the text's, the second the one put back. Each axis is divided
    // by its own scale, which leaves 1, -1 and -1 on the diagonal; Y is turned because lines run
    // downwards, and turning Z with it keeps the frame's handedness. The position in row 3 is not
    // scaled.
    const NuMatrix& text = render->WorldMatrices[0];
    EXPECT_FLOAT_EQ(text[0][0], world[0][0] / 2.0f);
    EXPECT_FLOAT_EQ(text[1][1], -world[1][1] / 4.0f);
    EXPECT_FLOAT_EQ(text[2][2], -world[2][2] / 8.0f);
    EXPECT_FLOAT_EQ(text[3][2], 3.0f);
    EXPECT_FLOAT_EQ(render->WorldMatrices[1][0][0], world[0][0]) << "the entity's matrix set back";
    EXPECT_FALSE(render->GlyphDraws().empty());
    // The local box spans the text, in the entity's own units, Y up.
    const NuRect extents = Output<NuRect>(block, 0);
    // The extents are in the unscaled frame of the text, so they are divided by the scale to fit
    // the entity: a right edge of 8 would become 4 under the X scale of 2. The bottom edge turns
    // negative because Y points up here, and the flat text reaches no further than z = 0.
    const NuBbox& box = sign->GetBoundingBox(1);
    EXPECT_FLOAT_EQ(box.Max.x, extents.right / 2.0f);
    EXPECT_FLOAT_EQ(box.Min.y, -extents.bottom / 4.0f);
    EXPECT_EQ(box.Max.z, 0.0f);
}

// The first case is the reference. The last shows that right alignment does move this text,
// without which the match of the justified case would prove nothing.
TEST_F(TextBlocksTest, JustifiedThreeDTextAlignsToTheLeft)
{
    struct Case {
        const char* Name;
        int Alignment;
        int Properties;
    } cases[] = {
        { "top-left", TopLeft, 0 },
        { "justified top-right", TopRight, TEXT_JUSTIFIED },
        { "top-right", TopRight, 0 },
    };
    float left[3] = {};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(cases[index].Name);
        OX3dEntity* sign = Entity("Sign");
        sign->SetScale(8.0f, 2.0f, 1.0f);
        OXBehavior* block = TextBlock(sign, Text3dGuid, "hi", cases[index].Properties);
        Feed(block, AlignmentInput, cases[index].Alignment);
        render->Forget();
        Draw3dText(render.get(), sign, Argument(block));
        left[index] = LeftmostGlyphX();
    }
    EXPECT_FLOAT_EQ(left[1], left[0]);
    // The extra pixel-sized step rules out rounding. It also catches a run without glyphs:
    // LeftmostGlyphX then returns the largest float each time, and that is not greater than
    // itself.
    EXPECT_GT(left[2], left[0] + 1.0f);
}

TEST_F(TextBlocksTest, ThreeDTextOnAFlattenedEntityDrawsNothing)
{
    OX3dEntity* sign = Entity("Flat");
    NuMatrix flat;
    // A zero Z axis has no length to divide by, so no text frame can be made. The draw has to give
    // up before it sets a world matrix, and so has none to set back.
    flat[2][2] = 0.0f;
    sign->SetWorldMatrix(flat);
    OXBehavior* block = TextBlock(sign, Text3dGuid, "hi");
    Draw3dText(render.get(), sign, Argument(block));
    EXPECT_TRUE(render->Draws.empty());
    EXPECT_TRUE(render->WorldMatrices.empty());
}

TEST_F(TextBlocksTest, MultipleQueuesOnceAndSwitchesToOneInputAndOneOutput)
{
    OX2dEntity* label = Frame("Label", NuRect(10, 20, 110, 60));
    OXBehavior* block = TextBlock(label, Text2dGuid, "queued", TEXT_MULTIPLE);
    // Storing the flag changes nothing by itself; this callback rebuilds the inputs and outputs
    // from it, here and again when the flag is cleared below.
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(block->GetInputCount(), 1);
    ASSERT_EQ(block->GetOutputCount(), 1);
    EXPECT_STREQ(block->GetInput(0)->GetName(), "In");
    EXPECT_STREQ(block->GetOutput(0)->GetName(), "Out");
    EXPECT_EQ(block->GetOutputParameterCount(), 0);
    // Empties the queues, so the single entry in Texts2D comes from the run that follows. That run
    // ends with OXBR_OK: the text is queued once and the block does not stay active.
    manager->PreProcess();
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(manager->Texts2D.size(), 1u);
    EXPECT_TRUE(render->GlyphDraws().empty()) << "the manager draws it after the sprites";
    SetLocal(block, 0, 0);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(block->GetInputCount(), 2);
    EXPECT_EQ(block->GetOutputCount(), 2);
    ASSERT_EQ(block->GetOutputParameterCount(), 2);
    EXPECT_STREQ(block->GetOutputParameter(1)->GetName(), "Line Count");
}

TEST_F(TextBlocksTest, SettingsEnableBackgroundAndCaretInputs)
{
    // The flags are stored before CreateMessage is sent, since the callback reads them to choose
    // the enabled inputs. With the caret flag alone, parameter 6 stays off while 7 and 8 go on.
    OXBehavior* block = TextBlock(Frame("Label", NuRect()), Text2dGuid, "", TEXT_SHOWCARET);
    block->CallCallbackFunction(CreateMessage);
    EXPECT_FALSE(block->IsInputParameterEnabled(6));
    EXPECT_TRUE(block->IsInputParameterEnabled(7));
    EXPECT_TRUE(block->IsInputParameterEnabled(8));
}

// The text fed already carries a mark after the "a". It is taken out before positions are counted,
// so 3 is the end of "abc", while -1 and 4 lie outside and leave the text with no mark.
TEST_F(TextBlocksTest, SetCaretPositionMarksOneCaretOrNone)
{
    const std::string caret(1, '\b');
    struct Case {
        int Position;
        std::string Expected;
    } cases[] = {
        { -1, "abc" },
        { 0, caret + "abc" },
        { 3, "abc" + caret },
        { 1, "a" + caret + "bc" },
        { 4, "abc" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Position);
        OXBehavior* block = Block(SetCaretPositionGuid);
        FeedText(block, 0, ("a" + caret + "bc").c_str());
        Feed(block, 1, test.Position);
        const blockharness::BlockRun run = Run(block);
        EXPECT_TRUE(run.OutActive);
        OXParameterOut* output = block->GetOutputParameter(0);
        // The data size counts the terminating zero, hence the - 1. Building the string from the
        // size instead of from the zero also shows a size that does not fit the text.
        EXPECT_EQ(std::string(static_cast<const char*>(output->GetReadDataPtr(0)), output->GetDataSize() - 1),
                  test.Expected);
    }
}

} // namespace
} // namespace interfacetest
