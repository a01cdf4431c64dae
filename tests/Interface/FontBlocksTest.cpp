// The font blocks through the harness: fonts made from a texture and from
// an installed face, the faces a composition names found again on load
// (with the warning and the stand-in for "Arial" when they are missing),
// the shadow offset and the inputs the properties enable, and deletion.
#include <cmath>

#include "InterfaceBlockFixture.h"
#include "NuColor.h"
#include "OXBuiltinParameterTypes.h"
#include "OXEnumStruct.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXTexture.h"
#include "OXTextureFont.h"

namespace interfacetest {
namespace {

// Runs the font blocks one at a time and checks the fonts they leave in the manager. A test makes
// a block from its GUID, feeds inputs and settings, and then either runs it or sends it a callback
// message. A run reports its result and activated outputs, and for the creating blocks the font
// index in output 0 leads to the font itself. An input that is not fed stands for one the block
// cannot read. SetFontPropertiesTest adds a ready font, made before each of its tests, for the
// block to change.
class FontBlocksTest : public InterfaceBlockTest
{
protected:
    OXTexture* Texture() { return MakeTestGridTexture(context, level, "Glyphs"); }

    // The index of the installed face of that name in "Font Name", -1 when none.
    int Face(const char* name)
    {
        OXParameterManager* parameters = context->GetParameterManager();
        const OXEnumStruct* faces = parameters->GetEnumDescByType(parameters->ParameterGuidToType(OXTYPE_FONTNAME));
        // The result is the entry's value, not its place in the list. A missing description or a
        // null name is passed over, which ends in -1.
        for (int entry = 0; faces && entry < faces->Count; ++entry)
            if (faces->Names[entry] && std::string(faces->Names[entry]) == name)
                return faces->Values[entry];
        return -1;
    }

    std::string LocalText(OXBehavior* block, int local)
    {
        // Constructing a std::string from a null pointer is undefined, so a local without data
        // reads as empty text.
        const char* text = static_cast<const char*>(block->GetLocalParameterReadDataPtr(local));
        return text ? text : "";
    }
};

TEST_F(FontBlocksTest, CreateFontTakesTheWholeTextureAndTheFixedWidthFromItsInputs)
{
    struct Case {
        const char* Name;
        bool Proportional;
        bool FeedBounds;
    } cases[] = {
        { "fixed, bounds left at (0,0),(0,0)", false, true },
        { "proportional, bounds unreadable", true, false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OXBehavior* block = Block(CreateFontGuid);
        FeedText(block, 0, test.Name);
        FeedObject(block, 1, Texture());
        Feed(block, 2, Nu2DVector(16.0f, 8.0f));
        Feed(block, 3, test.Proportional ? 1 : 0);
        // An all-zero rectangle and an input that was never fed both have to end as the whole 128
        // by 64 texture.
        if (test.FeedBounds)
            Feed(block, 4, NuRect());
        Feed(block, 5, 32);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        EXPECT_FALSE(run.InActive);
        OXTextureFont* font = manager->GetFont(Output<int>(block, 0));
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->Name, test.Name);
        EXPECT_EQ((font->Flags & FONT_FIXEDWIDTH) != 0, !test.Proportional);
        EXPECT_FLOAT_EQ(font->FontBounds.right, 128.0f);
        EXPECT_FLOAT_EQ(font->FontBounds.bottom, 64.0f);
        EXPECT_FLOAT_EQ(font->SpaceSize, 0.3f) << "the setting's 30 %";
        EXPECT_EQ(font->FirstCharacter, 32);
    }
}

TEST_F(FontBlocksTest, CreateFontWithoutNameOrTextureMakesNoFontButLeavesOutActive)
{
    // A missing name ends the block with OXBR_OK and a missing texture with OXBR_PARAMETERERROR,
    // so callers cannot take the result alone as proof that a font was made.
    OXBehavior* unnamed = Block(CreateFontGuid);
    FeedObject(unnamed, 1, Texture());
    const blockharness::BlockRun noName = Run(unnamed);
    EXPECT_EQ(noName.Result, OXBR_OK);
    EXPECT_TRUE(noName.OutActive);
    OXBehavior* bare = Block(CreateFontGuid);
    FeedText(bare, 0, "Bare");
    const blockharness::BlockRun noTexture = Run(bare);
    EXPECT_EQ(noTexture.Result, OXBR_PARAMETERERROR);
    EXPECT_TRUE(noTexture.OutActive);
    EXPECT_EQ(manager->GetFontCount(), 0);
}

TEST_F(FontBlocksTest, CreateSystemFontAsksForSixteenRowsOnlyWithTheFullCharset)
{
    const int face = Face("DejaVu Sans");
    // Face returns -1 for a face that is not installed, and the block refuses -1; stopping here
    // keeps that from looking like a fault of the charset setting.
    ASSERT_GE(face, 0);
    for (const bool full : { true, false }) {
        SCOPED_TRACE(full ? "full charset" : "half charset");
        OXBehavior* block = Block(CreateSystemFontGuid);
        // The defaults go in first so that the name and face fed next replace them.
        FeedDefaults(block);
        FeedText(block, 0, full ? "Full" : "Half");
        Feed(block, 1, face);
        SetLocal(block, 0, 1);
        SetLocal(block, 1, full ? 1 : 0);
        const blockharness::BlockRun run = Run(block);
        ASSERT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.Outputs[0]) << "Success";
        EXPECT_FALSE(run.Outputs[1]) << "Error is never fired";
        OXTextureFont* font = manager->GetFont(Output<int>(block, 0));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->CharacterNumber.x, 16.0f);
        // Sixteen columns by 16 rows make 256 cells, by 8 rows 128; local 1 chooses between them.
        EXPECT_EQ(font->CharacterNumber.y, full ? 16.0f : 8.0f);
        EXPECT_EQ(font->Flags & FONT_FIXEDWIDTH, 0u);
        EXPECT_FLOAT_EQ(font->SpaceSize, 0.3f);
        EXPECT_EQ(font->FirstCharacter, 0);
        EXPECT_EQ(block->GetOutputParameterObject(1), font->GetTexture());
    }
}

TEST_F(FontBlocksTest, CreateSystemFontWithoutNameOrFaceFiresNothing)
{
    // Each block lacks just one of the two inputs, so neither refusal can hide the other.
    OXBehavior* unnamed = Block(CreateSystemFontGuid);
    Feed(unnamed, 1, 0);
    OXBehavior* faceless = Block(CreateSystemFontGuid);
    FeedText(faceless, 0, "Faceless");
    Feed(faceless, 1, -1);
    for (OXBehavior* block : { unnamed, faceless }) {
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
        EXPECT_FALSE(run.Outputs[0]);
        EXPECT_FALSE(run.Outputs[1]);
    }
    EXPECT_EQ(manager->GetFontCount(), 0);
}

// The face is kept by name; on load the name finds its index on this
// machine, a missing one warns and takes the face standing for "Arial".
TEST_F(FontBlocksTest, LoadFindsTheFaceByNameOrWarnsAndTakesTheStandInForArial)
{
    const int dejaVu = Face("DejaVu Sans");
    const int standIn = Face("Liberation Sans");
    ASSERT_GE(dejaVu, 0);
    ASSERT_GE(standIn, 0) << "the metric-compatible face fontconfig puts in place of Arial";
    struct Case {
        const char* Name;
        bool OlderString;
        const char* Face;
        int Expected;
        bool Warned;
    } cases[] = {
        { "older string of an installed face", true, "DejaVu Sans", dejaVu, false },
        { "older string of a missing face", true, "Missing Sans", standIn, true },
        { "current font installed", false, "DejaVu Sans", dejaVu, false },
        { "current font missing", false, "Missing Sans", standIn, true },
        { "no current font", false, "", standIn, false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        console.clear();
        OXBehavior* block = Block(CreateSystemFontGuid);
        OXParameterIn* face = block->GetInputParameter(1);
        // An older composition holds the face name in input 1 itself, typed as a string. A current
        // one holds an index there and the name in local 4.
        if (test.OlderString) {
            face->SetGUID(OXTYPE_STRING);
            FeedText(block, 1, test.Face);
        } else {
            Feed(block, 1, 0);
            // The index 0 fed above is only a starting value that the name has to override. The
            // length includes the closing zero, so the local can be read back as a C string.
            block->SetLocalParameterValue(4, test.Face, static_cast<int>(std::strlen(test.Face)) + 1);
        }
        block->CallCallbackFunction(OXCB_LOAD);
        EXPECT_EQ(face->GetGUID(), OXTYPE_FONTNAME);
        int index = -1;
        face->GetValue(&index);
        EXPECT_EQ(index, test.Expected);
        EXPECT_EQ(ConsoleLinesHold(console, std::string("Warning : '") + test.Face + "' font not found on this system !"),
                  test.Warned);
        // Loading moves the name out of the string input into local 4, where current compositions
        // keep it.
        if (test.OlderString && !test.Warned) {
            EXPECT_EQ(LocalText(block, 4), test.Face);
        }
    }
}

TEST_F(FontBlocksTest, CreateKeepsTheChosenFacesName)
{
    OXBehavior* block = Block(CreateSystemFontGuid);
    Feed(block, 1, Face("DejaVu Serif"));
    // The message alone stores the name, without a run; the load test above starts from the same
    // local.
    block->CallCallbackFunction(CreateMessage);
    EXPECT_EQ(LocalText(block, 4), "DejaVu Serif");
}

class SetFontPropertiesTest : public FontBlocksTest
{
protected:
    void SetUp() override
    {
        FontBlocksTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so without this check the
        // lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        index = MakeFont("Styled");
        font = manager->GetFont(index);
        ASSERT_NE(font, nullptr);
    }

    int index = 0;
    OXTextureFont* font = nullptr;
};

TEST_F(SetFontPropertiesTest, WritesTheFontsFieldsWithColoursPacked)
{
    OXBehavior* block = Block(SetFontPropertiesGuid);
    FeedDefaults(block);
    Feed(block, 0, index);
    Feed(block, 1, Nu2DVector(1.0f, 2.0f));
    // Alpha 2 is clamped to 1 and becomes FF; green 0.5 * 255 = 127.5 is cut to 127, which is 7F.
    Feed(block, 4, NuColor(1.0f, 0.5f, 0.0f, 2.0f));
    SetLocal(block, 0, 6u);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(font->Space.y, 2.0f);
    EXPECT_EQ(font->Color, 0xFFFF7F00u) << "clamped and truncated";
    EXPECT_EQ(font->EndColor, 0xFF000000u);
    EXPECT_EQ(font->ShadowColor, 0x80000000u);
    EXPECT_EQ(font->Properties, 6u);
}

// Only a source named "Shadow Distance" gives the distance; without an
// angle the offset stays.
TEST_F(SetFontPropertiesTest, ShadowOffsetComesFromTheAngleAndANamedDistance)
{
    // This is 120 degrees: the cosine is -0.5 and the sine about 0.866, so distance 10 gives about
    // (5, 8.66). A source of another name is ignored and the distance is 4, giving about (2,
    // 3.46).
    const float angle = 2.0943951f;
    struct Case {
        const char* Name;
        bool Angle;
        const char* DistanceName;
        Nu2DVector Expected;
    } cases[] = {
        { "named distance", true, "Shadow Distance", Nu2DVector(-std::cos(angle) * 10.0f, std::sin(angle) * 10.0f) },
        { "distance of another name", true, "Spacing", Nu2DVector(-std::cos(angle) * 4.0f, std::sin(angle) * 4.0f) },
        { "no angle", false, "Shadow Distance", Nu2DVector(7.0f, 7.0f) },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // The cases share one font, so the offset is reset to a value that neither computed result
        // equals.
        font->ShadowOffset = Nu2DVector(7.0f, 7.0f);
        OXBehavior* block = Block(SetFontPropertiesGuid);
        Feed(block, 0, index);
        if (test.Angle)
            Feed(block, 7, angle);
        Feed(block, 8, 10.0f);
        Source(block, 8)->SetName(test.DistanceName);
        Run(block);
        EXPECT_NEAR(font->ShadowOffset.x, test.Expected.x, 1e-5f);
        EXPECT_NEAR(font->ShadowOffset.y, test.Expected.y, 1e-5f);
    }
}

TEST_F(SetFontPropertiesTest, PropertiesEnableTheInputsTheyUse)
{
    struct Case {
        // Inputs 0 to 3 are enabled in all three cases. Lighting exchanges input 4, the colour,
        // for input 10, while gradient and shadow together add 5 to 9 to what no property enables.
        uint32_t Properties;
        std::vector<int> Enabled;
    } cases[] = {
        { FONT_GRADIENT | FONT_SHADOW, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { FONT_LIGHTING, { 0, 1, 2, 3, 10 } },
        { 0, { 0, 1, 2, 3, 4 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Properties);
        OXBehavior* block = Block(SetFontPropertiesGuid);
        SetLocal(block, 0, test.Properties);
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        std::vector<int> enabled;
        for (int input = 0; input < block->GetInputParameterCount(); ++input)
            if (block->IsInputParameterEnabled(input))
                enabled.push_back(input);
        EXPECT_EQ(enabled, test.Enabled);
    }
}

TEST_F(FontBlocksTest, DeleteFontRemovesTheFontOrOnlyActivatesOut)
{
    const int first = MakeFont("First");
    MakeFont("Second");
    OXBehavior* unread = Block(DeleteFontGuid);
    OXBehavior* unknown = Block(DeleteFontGuid);
    // Index 9 is beyond the two fonts, and the block named unread gets no index at all.
    Feed(unknown, 0, 9);
    OXBehavior* known = Block(DeleteFontGuid);
    Feed(known, 0, first);
    for (OXBehavior* block : { unread, unknown }) {
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(manager->GetFontCount(), 2);
    }
    EXPECT_TRUE(Run(known).OutActive);
    ASSERT_EQ(manager->GetFontCount(), 1);
    // Removing the first font moves the second from index 2 to 1.
    EXPECT_STREQ(manager->GetFont(1)->Name, "Second");
}

} // namespace
} // namespace interfacetest
