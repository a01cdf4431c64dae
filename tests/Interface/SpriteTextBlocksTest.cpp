// "Text Display" and "BitmapText Display" through the harness: the sprite
// text the first owns and takes back, its text, colour and position, older
// and damaged font records; the second's gathered and accumulated lines,
// the callback that finds its behaviour by id, its layouts, its font record
// loaded, and its marker columns.
#include <cstring>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "InterfaceBlockFixture.h"
#include "InterfaceDrawing.h"
#include "NuColor.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXSpriteText.h"

namespace interfacetest {
namespace {

// The order is that of the block's own inputs. Parameters added by a test come after TextInput, so
// the first of them has index 5.
enum TextDisplayInputs { OffsetInput = 0, ColorInput, AlignmentInput, SizeInput, TextInput };

// The helpers reach the sprite text through the block's local 0, where the block keeps it, so the
// tests can check the object itself as well as the block's outputs.
class TextDisplayTest : public InterfaceBlockTest
{
protected:
    OXSpriteText* SpriteOf(OXBehavior* block) { return OXSpriteText::Cast(block->GetLocalParameterObject(0)); }

    // Each lookup continues from the previous match, so the loop visits the objects that share the
    // name and ends at null. A name nobody has gives 0.
    int CountNamed(const char* name)
    {
        int count = 0;
        for (OXObject* found = context->GetObjectByName(name); found; found = context->GetObjectByName(name, found))
            ++count;
        return count;
    }

    // A null text reads as an empty string. The sprite itself is not checked, so call this once a
    // create or load has made one.
    std::string Shown(OXBehavior* block)
    {
        const char* text = SpriteOf(block)->GetText();
        return text ? text : "";
    }
};

TEST_F(TextDisplayTest, CreateMakesAPrivateSpriteTextThatLoadTakesBack)
{
    OXBehavior* block = Block(TextDisplayGuid);
    block->CallCallbackFunction(CreateMessage);
    OXSpriteText* sprite = SpriteOf(block);
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->GetName(), "TextDisplay Sprite");
    // The mask makes the check ask for the three bits of 0x23 and ignore other flags the object
    // may carry.
    EXPECT_EQ(sprite->GetObjectFlags() & 0x23u, 0x23u);
    EXPECT_FALSE(sprite->IsClipToCamera());
    EXPECT_EQ(sprite->GetWidth(), 320);
    EXPECT_EQ(sprite->GetHeight(), 25);
    // This load finds the sprite already in place. It must keep the same object: a new one would
    // change the pointer, and a leftover would raise the count to 2.
    block->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(SpriteOf(block), sprite);
    EXPECT_EQ(CountNamed("TextDisplay Sprite"), 1);
    // The block owns the sprite, so the delete message has to destroy it along with the block's
    // use of it.
    block->CallCallbackFunction(DeleteMessage);
    EXPECT_EQ(CountNamed("TextDisplay Sprite"), 0);
}

TEST_F(TextDisplayTest, ShowsTheGatheredTextAndLeavesAnUnchangedTextAlone)
{
    OXBehavior* block = Block(TextDisplayGuid);
    block->CallCallbackFunction(CreateMessage);
    FeedDefaults(block);
    FeedText(block, TextInput, "Score");
    OXParameterIn* added = block->CreateInputParameter("Points", OXTYPE_INT);
    ASSERT_NE(added, nullptr);
    // The added parameter is gathered after the text input, and a space follows each value, hence
    // "Score 42 " with its trailing space.
    Feed(block, 5, 42);
    const blockharness::BlockRun on = RunWith(block, { 0 });
    EXPECT_EQ(on.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(on.Outputs[0]);
    OXSpriteText* sprite = SpriteOf(block);
    EXPECT_EQ(Shown(block), "Score 42 ");
    EXPECT_EQ(sprite->GetTextColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(sprite->IsVisible());
    // An unchanged text keeps what was set since; the position follows.
    sprite->SetTextColor(0xFF123456);
    // The text is the same as in the last run, so the colour set by hand must survive while the
    // new offset still reaches the sprite.
    Feed(block, OffsetInput, Nu2DVector(30.0f, 40.0f));
    RunWith(block, {});
    EXPECT_EQ(sprite->GetTextColor(), 0xFF123456u);
    Nu2DVector position;
    sprite->GetPosition(position, 0);
    EXPECT_EQ(position.x, 30.0f);
    EXPECT_EQ(position.y, 40.0f);
    // Changing the value from 42 to 43 changes the gathered text. The block then applies its
    // inputs afresh, which replaces the hand-set colour with the white from the colour input.
    Feed(block, 5, 43);
    RunWith(block, {});
    EXPECT_EQ(Shown(block), "Score 43 ");
    EXPECT_EQ(sprite->GetTextColor(), 0xFFFFFFFFu);
    const blockharness::BlockRun off = RunWith(block, { 1 });
    EXPECT_EQ(off.Result, OXBR_OK);
    EXPECT_TRUE(off.Outputs[1]);
    EXPECT_FALSE(sprite->IsVisible());
}

// Mirrors the bytes saved in local 1, so the order and widths of the fields must match what the
// block writes: 56 + 4 + 4 = 64.
struct FontRecord
{
    char Face[56];
    int32_t Weight;
    uint32_t Style;
};
// The test copies raw bytes into this struct, so padding or a changed field would make it read the
// wrong values; this stops the build instead.
static_assert(sizeof(FontRecord) == 64);

TEST_F(TextDisplayTest, OlderAndDamagedFontRecordsAreUpgraded)
{
    // Version and RecordSize choose which upgrade path the load takes. A null OldFace leaves local
    // 3 untouched, and Face is the name expected afterwards.
    struct Case {
        const char* Name;
        uint32_t Version;
        int RecordSize;
        const char* OldFace;
        std::string Face;
    } cases[] = {
        { "older block with its face in local 3", 0x10000, 64, "Courier New", "Courier New" },
        { "older block without a face", 0x10000, 64, nullptr, "Arial" },
        { "record of another size", 0x20000, 10, nullptr, "Arial" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OXBehavior* block = Block(TextDisplayGuid);
        block->SetVersion(test.Version);
        if (test.OldFace) {
            // The local has to become a string before the text is stored in it. The size passed
            // next includes the terminator, so "Courier New" takes 12 bytes.
            block->GetLocalParameter(3)->SetGUID(OXTYPE_STRING);
            block->SetLocalParameterValue(3, test.OldFace, static_cast<int>(std::strlen(test.OldFace)) + 1);
        }
        // The filler holds no terminator and no real face name, so a load that kept the old bytes
        // would show up as a run of x instead of the expected face.
        const std::vector<char> bytes(static_cast<size_t>(test.RecordSize), 'x');
        block->SetLocalParameterValue(1, bytes.data(), test.RecordSize);
        block->CallCallbackFunction(OXCB_LOAD);
        OXParameterLocal* record = block->GetLocalParameter(1);
        // The size must be asserted before the copy below, which reads 64 bytes whatever the local
        // holds; the third case starts with 10.
        ASSERT_EQ(record->GetDataSize(), 64);
        FontRecord font;
        std::memcpy(&font, record->GetReadDataPtr(0), sizeof(font));
        EXPECT_EQ(std::string(font.Face), test.Face);
        EXPECT_EQ(font.Weight, 400);
        // The load clears the type of local 3 in all three cases, including the first, where the
        // face was taken from it.
        EXPECT_EQ(block->GetLocalParameter(3)->GetGUID(), OXTYPE_NONE);
        EXPECT_NE(SpriteOf(block), nullptr);
    }
}

// A face name that fills its 56 bytes, and the record beyond, without a
// terminator is read within its bytes.
TEST_F(TextDisplayTest, AFaceWithoutTerminatorIsReadWithinItsBytes)
{
    OXBehavior* block = Block(TextDisplayGuid);
    block->CallCallbackFunction(CreateMessage);
    // The record has the right size, so its length gives the block no reason to replace it, and
    // the run has to cope with the missing terminator.
    const std::vector<char> unterminated(64, 'A');
    block->SetLocalParameterValue(1, unterminated.data(), 64);
    FeedText(block, TextInput, "text");
    EXPECT_EQ(RunWith(block, { 0 }).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Shown(block), "text ");
}

// Input and output pins share this enum, so values repeat: OnReset to CarriageReturn index a run's
// Inputs, ExitOn to LineAdded its Outputs.
enum BitmapPins { OnReset = 0, Off = 1, CarriageReturn = 2, ExitOn = 0, ExitOff = 1, LineAdded = 2 };
// The text is the sixth input, so a parameter added by a test has index 6 here, one more than for
// the text display block.
enum BitmapInputs { PositionInput = 0, SpacingInput, ScaleInput, TextAlignmentInput, VerticalSpacingInput, BitmapTextInput };
// The values must agree with the enum string registered in SetUp. Tests also feed 0 and 4, just
// outside the range.
enum TextAlignment { Left = 1, Right = 2, Center = 3 };

constexpr uint32_t Separator = 0xFFFF00FF;
constexpr uint32_t Ink = 0xFFFFFFFF;
constexpr uint32_t Paper = 0xFF000000;

constexpr OXGUID TextAlignmentType(0x11223FAF, 0x1A9315F9);

// The block keeps its state in three locals that the helpers use: 0 names the font sprite, 1 holds
// the accumulated text and 2 the scanned font record.
class BitmapTextDisplayTest : public InterfaceBlockTest
{
protected:
    // The visual-effect library registers "Text Alignment"; it stands in
    // here, except for the test of the pin without it.
    void SetUp() override
    {
        InterfaceBlockTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the next line could use a context that was never made.
        if (HasFatalFailure())
            return;
        context->GetParameterManager()->RegisterNewEnum(TextAlignmentType, "Text Alignment", "Left=1,Right=2,Center=3");
    }

    // Glyphs of 4 pixels, codes from 32 on, each after its separator
    // column; row 0 is the background but for the separators.
    OXSprite* FontSprite(int glyphs = 95)
    {
        // The extra column closes the last glyph. With 95 glyphs the width is 1 + 95 * 5 = 476,
        // the separators stand at 0, 5, up to 475, and the codes run from 32 to 126.
        return MakeSprite("Bitmap Font", 1 + glyphs * 5, 6, [](int x, int y) {
            if (y == 0)
                return x % 5 == 0 ? Separator : Paper;
            return x % 5 == 0 ? Paper : Ink;
        });
    }

    // A block whose "Font" names the sprite, scanned as an editor does.
    OXBehavior* Display(OXSprite* sprite, const char* text)
    {
        OXBehavior* block = Block(BitmapTextDisplayGuid);
        // Defaults go in first, since feeding them later would overwrite the text.
        FeedDefaults(block);
        FeedText(block, BitmapTextInput, text);
        // The sprite id must be in local 0 before the settings callback, which scans the font it
        // names. A null sprite is stored as id 0.
        SetLocal(block, 0, sprite ? sprite->GetID() : 0);
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        return block;
    }

    std::string Accumulated(OXBehavior* block)
    {
        const char* text = static_cast<const char*>(block->GetLocalParameterReadDataPtr(1));
        return text ? text : "";
    }

    BitmapFont Record(OXBehavior* block)
    {
        // The saved size is passed along with the bytes because a record from an older block is
        // shorter than the current one.
        OXParameterLocal* local = block->GetLocalParameter(2);
        return BitmapFont::FromSaved(local->GetReadDataPtr(0), local->GetDataSize());
    }
};

TEST_F(BitmapTextDisplayTest, OnRegistersALastingCallbackThatOffRemoves)
{
    OXSprite* sprite = FontSprite();
    OXBehavior* block = Display(sprite, "hi");
    EXPECT_FALSE(sprite->IsVisible()) << "the font sprite is hidden between draws";
    EXPECT_EQ(Record(block).Sprite, sprite->GetID());
    const blockharness::BlockRun on = RunWith(block, { OnReset });
    EXPECT_EQ(on.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(on.Outputs[ExitOn]);
    ASSERT_EQ(render->PostSpriteCallbacks.size(), 1u);
    EXPECT_EQ(render->PostSpriteCallbacks[0].Temporary, 0);
    // The callback carries the behaviour's id as its argument, so it can look the behaviour up at
    // each draw instead of holding a pointer.
    EXPECT_EQ(render->PostSpriteCallbacks[0].Argument, Argument(block));
    EXPECT_EQ(Accumulated(block), "hi");
    // With both pins active at once Off wins: just the Off exit fires, the callback is removed,
    // and both inputs are reset.
    const blockharness::BlockRun off = RunWith(block, { OnReset, Off });
    EXPECT_EQ(off.Result, OXBR_OK);
    EXPECT_EQ(off.Outputs, (std::vector<bool>{ false, true, false }));
    EXPECT_EQ(off.Inputs, (std::vector<bool>{ false, false, false }));
    EXPECT_TRUE(render->PostSpriteCallbacks.empty());
}

TEST_F(BitmapTextDisplayTest, BarsBreakLinesAndCarriageReturnsAddTheGatheredText)
{
    OXBehavior* block = Display(FontSprite(), "one|two");
    OXParameterIn* added = block->CreateInputParameter("Count", OXTYPE_INT);
    ASSERT_NE(added, nullptr);
    Feed(block, 6, 1);
    RunWith(block, { OnReset });
    // The bar becomes a line feed, and the added count follows its text after a space.
    EXPECT_EQ(Accumulated(block), "one\ntwo 1");
    // Each return appends the whole gathered text after a line feed, so three passes on top of the
    // first text give four copies, two lines each.
    for (int line = 2; line <= 4; ++line) {
        Feed(block, 6, line);
        const blockharness::BlockRun run = RunWith(block, { CarriageReturn });
        EXPECT_TRUE(run.Outputs[LineAdded]);
        EXPECT_FALSE(run.Inputs[CarriageReturn]);
    }
    EXPECT_EQ(Accumulated(block), "one\ntwo 1\none\ntwo 2\none\ntwo 3\none\ntwo 4");
    // The new value 9 is fed but no pin is active, so the accumulated text must not pick it up.
    Feed(block, 6, 9);
    RunWith(block, {});
    EXPECT_EQ(Accumulated(block), "one\ntwo 1\none\ntwo 2\none\ntwo 3\none\ntwo 4") << "no line without a return";
}

// Lines move down by the vertical spacing; a line feed with nothing after
// it ends the text, an empty line between two still moves down.
TEST_F(BitmapTextDisplayTest, DrawsEachLineAtItsAlignment)
{
    // Lefts holds the left edge of the first glyph of "ab" and of "c". A glyph advances 4 + 1
    // pixels, so the lines are 10 and 5 wide: right alignment subtracts that from 100, centring
    // subtracts 5 and 2, half of 5 rounded down. An empty list means nothing is drawn.
    struct Case {
        const char* Name;
        int Alignment;
        std::vector<float> Lefts;
    } cases[] = {
        { "left", Left, { 100.0f, 100.0f } },
        { "right", Right, { 100.0f - 10.0f, 100.0f - 5.0f } },
        { "center", Center, { 100.0f - 5.0f, 100.0f - 2.0f } },
        { "out of range", 0, {} },
        { "beyond center", 4, {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OXSprite* sprite = FontSprite();
        OXBehavior* block = Display(sprite, "ab||c|");
        // The fractions are dropped before drawing, so the pen starts at 100, 50.
        Feed(block, PositionInput, Nu2DVector(100.5f, 50.7f));
        Feed(block, TextAlignmentInput, test.Alignment);
        RunWith(block, { OnReset });
        // The list is shared between cases, so the draws of the previous sprite must go before the
        // new one records into it.
        spriteDraws.clear();
        std::vector<SpriteDraw>& draws = RecordDraws(sprite);
        // The draw function is called directly with the block's own argument, as the registered
        // callback would be, so no frame has to be rendered.
        DrawBitmapText(EngineView(), Argument(block));
        if (test.Lefts.empty()) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 3u) << "a, b, then c";
        EXPECT_EQ(draws[0].Rect.left, test.Lefts[0]);
        EXPECT_EQ(draws[0].Rect.top, 50.0f);
        EXPECT_EQ(draws[2].Rect.left, test.Lefts[1]);
        // The "c" is on the third line, two steps of 20 below the first: 50 + 2 * 20 = 90.
        EXPECT_EQ(draws[2].Rect.top, 90.0f) << "the empty line moved the pen down";
    }
}

// An alignment that cannot be read (as the pin of a composition loaded
// without the visual-effect library, whose type is missing) reads as Left.
// A pin that cannot be read, its source gone, reads as its declared
// default: "Left", and a spacing of 1.
TEST_F(BitmapTextDisplayTest, UnreadableAlignmentAndSpacingReadAsTheirDefaults)
{
    // SecondLeft is where "b" starts when the default applies: 7 + 4 + 1 = 12. A spacing of 3
    // would put it at 14, and right alignment would move the whole line left of 7.
    struct Case {
        const char* Name;
        int Input;
        int Fed;
        float SecondLeft;
    } cases[] = {
        { "alignment fed Right", TextAlignmentInput, Right, 12.0f },
        { "spacing fed 3", SpacingInput, 3, 12.0f },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OXSprite* sprite = FontSprite();
        OXBehavior* block = Display(sprite, "ab");
        Feed(block, PositionInput, Nu2DVector(7.0f, 8.0f));
        Feed(block, test.Input, test.Fed);
        // The value is fed first and its source removed afterwards, so a block that still used the
        // fed value would give a different position.
        block->GetInputParameter(test.Input)->SetDirectSource(nullptr);
        RunWith(block, { OnReset });
        spriteDraws.clear();
        std::vector<SpriteDraw>& draws = RecordDraws(sprite);
        DrawBitmapText(EngineView(), Argument(block));
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].Rect.left, 7.0f);
        EXPECT_EQ(draws[1].Rect.left, test.SecondLeft) << "after a glyph of 4 and a spacing of 1";
        // The callback holds the address of the shared list, so it is removed before the next case
        // records from a sprite of its own.
        sprite->RemovePreRenderCallback(RecordSpriteDraw, &spriteDraws);
    }
}

TEST_F(BitmapTextDisplayTest, OlderLayoutGathersFromItsFifthParameterAndKeepsBars)
{
    OXSprite* sprite = FontSprite();
    OXBehavior* block = Display(sprite, "");
    // Recreates the older layout by hand: no carriage return pin, no line exit, and no vertical
    // spacing. Removing that input moves the text from index 5 to 4, where it is fed below.
    block->DeleteInput(CarriageReturn);
    block->DeleteOutput(LineAdded);
    // Removing the parameter just detaches it and hands it back, so the test destroys it itself.
    context->DestroyObject(block->RemoveInputParameter(VerticalSpacingInput));
    FeedText(block, 4, "a|b");
    RunWith(block, { OnReset });
    EXPECT_EQ(Accumulated(block), "a|b");
}

// The callback outlives nothing: once its behaviour is gone it finds no
// behaviour by the id it carries and draws nothing.
TEST_F(BitmapTextDisplayTest, ACallbackWhoseBehaviourIsGoneDrawsNothing)
{
    OXSprite* sprite = FontSprite();
    OXBehavior* block = Display(sprite, "gone");
    RunWith(block, { OnReset });
    ASSERT_EQ(render->PostSpriteCallbacks.size(), 1u);
    // A copy is taken so the callback can still be called after the block is destroyed, whatever
    // happens to the recorded list by then.
    const RecordedCallback callback = render->PostSpriteCallbacks[0];
    // The block is detached from its script before it is destroyed, so the script does not keep a
    // pointer to a dead behaviour.
    script->RemoveSubBehavior(block);
    context->DestroyObject(block);
    std::vector<SpriteDraw>& draws = RecordDraws(sprite);
    callback.Function(EngineView(), callback.Argument);
    EXPECT_TRUE(draws.empty());
}

TEST_F(BitmapTextDisplayTest, LoadUpgradesAnOlderRecordAndTakesTheSpriteFromTheSetting)
{
    OXSprite* sprite = FontSprite();
    OXBehavior* block = Display(sprite, "x");
    BitmapFont older = Record(block);
    // The id 999 differs from the one in local 0, so the check after the load shows which of the
    // two the block believes.
    older.Sprite = 999;
    // Stores just the first 2056 of the 2064 bytes. The load must notice the short record, extend
    // it, and fill in the old separator and background colours.
    block->SetLocalParameterValue(2, &older, 2056);
    // The sprite was hidden when the block was set up. Showing it again makes the last check prove
    // that the load hides it.
    sprite->Show(OX_SHOW);
    block->CallCallbackFunction(OXCB_LOAD);
    ASSERT_EQ(block->GetLocalParameter(2)->GetDataSize(), 2064);
    const BitmapFont loaded = Record(block);
    EXPECT_EQ(loaded.Sprite, sprite->GetID());
    EXPECT_EQ(loaded.SeparatorColor, BitmapFont::OldSeparatorColor);
    EXPECT_EQ(loaded.BackgroundColor, BitmapFont::OldBackgroundColor);
    EXPECT_EQ(loaded.Glyphs['x'].Width, 4);
    EXPECT_FALSE(sprite->IsVisible());
}

TEST_F(BitmapTextDisplayTest, MarkerColumnsAreHiddenFromResumeToPause)
{
    OXSprite* sprite = FontSprite();
    OXBehavior* block = Display(sprite, "x");
    block->CallCallbackFunction(OXCB_RESUME);
    // Column 5 is a separator column, as 5 % 5 is 0. After the resume its six rows must all be
    // background, including row 0, where FontSprite put the marker.
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(sprite->GetPixel(5, row, -1), Paper) << row;
    block->CallCallbackFunction(OXCB_PAUSE);
    // The check covers the full height of the column, although FontSprite colours just its row 0:
    // after a pause the marker colour runs down all six rows.
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(sprite->GetPixel(5, row, -1), Separator) << row;
}

} // namespace
} // namespace interfacetest
