// The mouse and control blocks through the harness, the test's input
// manager and the font manager's pick of the 2D entity under the mouse:
// the drawn cursor and its shadow, the system cursor, dragging inside a
// limit, the push button's events for each version and its drawing, and
// the queued rectangles.
#include <cmath>
#include <vector>

#include "InterfaceBlockFixture.h"
#include "InterfaceDrawing.h"
#include "NuColor.h"
#include "OXMaterial.h"
#include "OXTexture.h"
#include "OXTextureFont.h"

namespace interfacetest {
namespace {

// Steps the blocks through frames by hand: a test sets the mouse state and the entity under the
// pointer, runs the block once, and compares its result, its fired outputs and the changes it
// made. The state has to be in place before the run that should see it. Blocks that stay active
// are started through an input on the first frame and then run with no input, so what they
// remember from earlier frames is tested too. Drawing is checked separately, from the calls
// recorded by the render context or the rectangles queued in the manager.
class MouseControlBlocksTest : public InterfaceBlockTest
{
protected:
    // Turns the output flags into indexes in ascending order, so expected lists have to be written
    // in that order too: {0, 2, 5}, not {2, 0, 5}.
    std::vector<int> Fired(const blockharness::BlockRun& run)
    {
        std::vector<int> fired;
        for (size_t output = 0; output < run.Outputs.size(); ++output)
            if (run.Outputs[output])
                fired.push_back(static_cast<int>(output));
        return fired;
    }

    // The diffuse colour is what tells the materials apart later, when it is looked for in the
    // drawn vertices.
    OXMaterial* Material(const char* name, const NuColor& diffuse)
    {
        auto* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
        material->SetDiffuse(diffuse);
        return material;
    }
};

TEST_F(MouseControlBlocksTest, MouseCursorHidesTheSystemCursorAndDrawsTheQuadAndItsShadow)
{
    Mouse().Mouse = Nu2DVector(50.0f, 60.0f);
    OXBehavior* block = Block(MouseCursorGuid);
    FeedDefaults(block);
    OXTexture* texture = MakeTestGridTexture(context, level, "Cursor");
    FeedObject(block, 0, texture);
    Feed(block, 3, 1);
    EXPECT_EQ(RunWith(block, { 0 }).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Mouse().CursorShown, 0);
    // The run itself draws nothing but registers a temporary callback, which the test then calls
    // in the renderer's place. The count is asserted because the next line indexes the list.
    ASSERT_EQ(render->PostSpriteCallbacks.size(), 1u);
    EXPECT_EQ(render->PostSpriteCallbacks[0].Temporary, 1);
    render->RunPostSpriteRenderCallbacks();
    ASSERT_EQ(render->Draws.size(), 2u);
    for (const RecordedDraw& draw : render->Draws) {
        EXPECT_EQ(draw.Type, 6) << "a fan";
        EXPECT_EQ(draw.Format, 0x210u) << "diffuse colours and one texture-coordinate set";
        EXPECT_EQ(draw.Texture, texture);
        EXPECT_EQ(draw.States.at(27), 1u);
        EXPECT_EQ(draw.States.at(7), 0u);
    }
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma in them would split the macro's arguments.
    EXPECT_EQ((render->StageStates[{ 0, 39 }]), 4u);
    const RecordedDraw& shadow = render->Draws[0];
    EXPECT_EQ(shadow.Vertices[0].Color, 0x4C000000u) << "black at 30 %";
    // The angle is 120 degrees, so the shadow lies 4 pixels from the mouse at about (50 + 2, 60 +
    // 3.46), to the right and below. It is drawn first, which leaves the cursor on top.
    const float angle = 2.0943951f;
    EXPECT_NEAR(shadow.Vertices[0].X, 50.0f - std::cos(angle) * 4.0f, 1e-4f);
    EXPECT_NEAR(shadow.Vertices[0].Y, 60.0f + std::sin(angle) * 4.0f, 1e-4f);
    const RecordedDraw& cursor = render->Draws[1];
    // Vertex 2 is the corner opposite the mouse position, 32 pixels on in both directions.
    EXPECT_EQ(cursor.Vertices[2].X, 82.0f);
    EXPECT_EQ(cursor.Vertices[2].Y, 92.0f);
    EXPECT_EQ(cursor.Vertices[2].U, 1.0f);
    EXPECT_EQ(cursor.Vertices[3].Color, 0xFFFFFFFFu);
    EXPECT_EQ(cursor.Vertices[3].Z, 0.5f);
    EXPECT_EQ(cursor.Vertices[3].W, 1.0f);
    EXPECT_EQ(RunWith(block, { 1 }).Result, OXBR_OK);
    EXPECT_EQ(Mouse().CursorShown, 1);
}

TEST_F(MouseControlBlocksTest, MouseCursorSystemSetsTheShapeThroughTheInputManager)
{
    OXBehavior* block = Block(MouseCursorSystemGuid);
    Feed(block, 0, 3);
    // This run has to come before the first call of Mouse(), since until then the block finds no
    // input manager. It reports that in its result but still fires its output.
    const blockharness::BlockRun without = Run(block);
    EXPECT_EQ(without.Result, OXBR_NOFUNCTION);
    EXPECT_TRUE(without.OutActive);
    Mouse();
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    EXPECT_EQ(Mouse().Cursor, 3);
}

// A panel at (100, 100) picked up at (110, 105) is dragged by that offset:
// inside the limit (0, 0)-(200, 150) it stops a pixel before the right and
// bottom edges; a limit without size does not clamp.
TEST_F(MouseControlBlocksTest, DragAndDropFollowsTheMouseInsideItsLimit)
{
    // The grab offset is (110, 105) - (100, 100) = (10, 5). At (300, 200) the free panel goes to
    // (290, 195) and the limited one to (199, 149): its top-left corner is clamped, not its far
    // edges. The frame that releases the button still moves the panel, to (-5, 0) or clamped (0,
    // 0), and fires output 1; the frame after it changes nothing.
    struct Step {
        Nu2DVector Mouse;
        bool Down;
        bool Clicked;
        Nu2DVector Limited, Free;
        std::vector<int> Fired;
    } steps[] = {
        { { 110, 105 }, true, true, { 100, 100 }, { 100, 100 }, { 0 } },
        { { 300, 200 }, true, false, { 199, 149 }, { 290, 195 }, {} },
        { { 20, 10 }, true, false, { 10, 5 }, { 10, 5 }, {} },
        { { 5, 5 }, false, false, { 0, 0 }, { -5, 0 }, { 1 } },
        { { 50, 50 }, false, false, { 0, 0 }, { -5, 0 }, {} },
    };
    for (const bool limited : { true, false }) {
        SCOPED_TRACE(limited ? "limited" : "free");
        OX2dEntity* panel = Frame("Panel", NuRect(100, 100, 150, 130));
        OXBehavior* block = BlockOn(panel, DragAndDropGuid);
        Feed(block, 0, limited ? NuRect(0, 0, 200, 150) : NuRect());
        PointAt(panel);
        bool first = true;
        for (const Step& frame : steps) {
            Mouse().Mouse = frame.Mouse;
            Mouse().Down = frame.Down;
            Mouse().Clicked = frame.Clicked;
            const blockharness::BlockRun run = first ? RunWith(block, { 0 }) : RunWith(block, {});
            first = false;
            EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME);
            EXPECT_EQ(Fired(run), frame.Fired) << frame.Mouse.x;
            Nu2DVector position;
            panel->GetPosition(position, 0);
            const Nu2DVector& expected = limited ? frame.Limited : frame.Free;
            EXPECT_EQ(position.x, expected.x) << frame.Mouse.x;
            EXPECT_EQ(position.y, expected.y) << frame.Mouse.x;
        }
    }
}

TEST_F(MouseControlBlocksTest, DragAndDropStartsOnlyOnAClickOverItsEntity)
{
    OX2dEntity* panel = Frame("Panel", NuRect(100, 100, 150, 130));
    OXBehavior* block = BlockOn(panel, DragAndDropGuid);
    // The pick decides, not the geometry: another frame is under the pointer, so the click starts
    // no drag of the panel.
    PointAt(Frame("Above", NuRect(90, 90, 200, 200)));
    Mouse().Down = true;
    Mouse().Clicked = true;
    EXPECT_TRUE(Fired(RunWith(block, { 0 })).empty());
    PointAt(panel);
    Mouse().Clicked = false;
    EXPECT_TRUE(Fired(RunWith(block, {})).empty()) << "a held button starts no drag";
}

// Frames of (over the button, left button down) from "On", the outputs of
// each frame for the three versions' rules.
TEST_F(MouseControlBlocksTest, PushButtonFiresItsEventsByVersion)
{
    const std::pair<bool, bool> mouse[] = { { false, false }, { true, false }, { true, true }, { true, false },
                                            { false, false } };
    // Output n belongs to bit n of the events: 2 is released, 16 is exit. At 0x30000 only the
    // chosen events have outputs. At 0x20001 the six outputs stay, but chosen events fire from
    // index 0 up, so released fires 0 and exit fires 1. Events of -1 leaves the block's own
    // setting alone.
    struct Case {
        const char* Name;
        uint32_t Version;
        int Events;
        int Outputs;
        std::vector<std::vector<int>> Fired;
    } cases[] = {
        { "every event", 0x30000, -1, 6, { {}, { 3, 5 }, { 0, 2, 5 }, { 1, 5 }, { 4 } } },
        { "released only, renamed", 0x30000, 2, 1, { {}, {}, {}, { 0 }, {} } },
        { "released and exit, by index", 0x20001, 2 | 16, 6, { {}, {}, {}, { 0 }, { 1 } } },
        { "older rules", 0x10000, -1, 6, { {}, { 2 }, {}, { 1 }, { 0 } } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OX2dEntity* button = Frame("Button", NuRect(10, 10, 60, 30));
        OXBehavior* block = BlockOn(button, PushButtonGuid);
        block->SetVersion(test.Version);
        if (test.Events >= 0)
            SetLocal(block, 1, static_cast<uint32_t>(test.Events));
        // The call comes after the version and the setting are in, because the output count
        // checked next depends on both.
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        ASSERT_EQ(block->GetOutputCount(), test.Outputs);
        if (test.Outputs == 1) {
            EXPECT_STREQ(block->GetOutput(0)->GetName(), "Released");
        }
        for (size_t frame = 0; frame < std::size(mouse); ++frame) {
            PointAt(mouse[frame].first ? button : nullptr);
            Mouse().Down = mouse[frame].second;
            const blockharness::BlockRun run = frame == 0 ? RunWith(block, { 0 }) : RunWith(block, {});
            EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME);
            EXPECT_EQ(Fired(run), test.Fired[frame]) << "frame " << frame;
        }
    }
}

TEST_F(MouseControlBlocksTest, PushButtonDrawsTheMaterialOfItsStateAndItsCaption)
{
    OX2dEntity* button = Frame("Button", NuRect(10, 10, 90, 40));
    button->SetClipToCamera(0);
    OXBehavior* block = BlockOn(button, PushButtonGuid);
    FeedDefaults(block);
    OXMaterial* released = Material("Released", NuColor(1, 0, 0, 1));
    OXMaterial* over = Material("Over", NuColor(0, 1, 0, 1));
    OXMaterial* pressed = Material("Pressed", NuColor(0, 0, 1, 1));
    OXMaterial* disabled = Material("Disabled", NuColor(0.5f, 0.5f, 0.5f, 1));
    // The input order differs from the order of the steps: pressed is input 1 and over is input 2.
    FeedObject(block, 0, released);
    FeedObject(block, 1, pressed);
    FeedObject(block, 2, over);
    FeedObject(block, 6, disabled);
    Feed(block, 3, MakeFont("Caption"));
    FeedText(block, 4, "OK");
    struct Step {
        bool Over, Down, Disable;
        OXMaterial* Material;
        // The channels are cut, not rounded: 0.5 * 255 = 127.5 becomes 0x7F in the disabled grey.
        uint32_t Color;
    } steps[] = {
        { false, false, false, released, 0xFFFF0000 },
        { true, false, false, over, 0xFF00FF00 },
        { true, true, false, pressed, 0xFF0000FF },
        { true, true, true, disabled, 0xFF7F7F7F },
    };
    float captionLeft[4] = {};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const Step& frame = steps[index];
        PointAt(frame.Over ? button : nullptr);
        Mouse().Down = frame.Down;
        const blockharness::BlockRun run = frame.Disable ? RunWith(block, { 2 }) : RunWith(block, { 0 });
        EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME);
        // Forgetting the earlier steps' calls makes the first draw and the count of view
        // rectangles belong to this step alone.
        render->Forget();
        DrawPushButton(render.get(), button, Argument(block));
        ASSERT_FALSE(render->Draws.empty());
        EXPECT_EQ(render->Draws[0].Vertices[0].Color, frame.Color);
        EXPECT_EQ(block->GetOutputParameterObject(0), frame.Material);
        EXPECT_EQ(render->ViewRects.size(), 2u) << "the whole window for the time of the draw";
        const std::vector<const RecordedDraw*> glyphs = render->GlyphDraws();
        ASSERT_FALSE(glyphs.empty());
        captionLeft[index] = glyphs[0]->Vertices[0].X;
    }
    EXPECT_FLOAT_EQ(captionLeft[2], captionLeft[1] + 1.0f) << "pressed, the caption moves by the offset";
    // The mouse button is still down in this step, so the caption's return shows that disabled
    // overrides pressed.
    EXPECT_FLOAT_EQ(captionLeft[3], captionLeft[1]);
    // Disabled, the button fires nothing until "On".
    PointAt(nullptr);
    Mouse().Down = false;
    EXPECT_TRUE(Fired(RunWith(block, {})).empty());
}

TEST_F(MouseControlBlocksTest, DrawRectangleQueuesTheRectangleItDescribes)
{
    // The queued border size also says what to fill. Above 0 is interior with border, 0 is
    // interior alone, and a negative value is a border alone, so a width of 3 without interior is
    // queued as -3. A border alone of width 0 would read as an interior, and nothing is queued for
    // it. Around an interior, a width of -4 is raised to 0.
    struct Case {
        const char* Name;
        bool Interior, Border;
        float Size;
        bool Queued;
        float Expected;
    } cases[] = {
        { "interior", true, false, 2.0f, true, 0.0f },
        { "interior and border", true, true, 2.0f, true, 2.0f },
        { "border alone", false, true, 3.0f, true, -3.0f },
        { "neither", false, false, 3.0f, false, 0.0f },
        { "border alone of no width", false, true, 0.0f, false, 0.0f },
        { "border of a negative width around the interior", true, true, -4.0f, true, 0.0f },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // The cases share one manager, so its queue has to be emptied for the count of one
        // rectangle to hold.
        manager->PreProcess();
        OXBehavior* block = Block(DrawRectangleGuid);
        FeedDefaults(block);
        Feed(block, 0, test.Interior ? 1 : 0);
        Feed(block, 1, NuColor(1, 1, 0, 0.5f));
        Feed(block, 5, test.Border ? 1 : 0);
        Feed(block, 7, test.Size);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        ASSERT_EQ(manager->Rectangles.size(), test.Queued ? 1u : 0u);
        if (!test.Queued)
            continue;
        const QueuedRectangle& rectangle = manager->Rectangles[0];
        EXPECT_EQ(rectangle.BorderSize, test.Expected);
        // The colour is fed as red, green, blue, alpha and queued with alpha on top: 0.5 gives
        // 0x7F, then yellow. The border colour, rectangle and UV below come from the defaults.
        EXPECT_EQ(rectangle.Color, 0x7FFFFF00u);
        EXPECT_EQ(rectangle.BorderColor, 0xFFFFFFFFu);
        EXPECT_EQ(rectangle.Rect.right, 100.0f);
        EXPECT_EQ(rectangle.UV.right, 1.0f);
    }
}

} // namespace
} // namespace interfacetest
