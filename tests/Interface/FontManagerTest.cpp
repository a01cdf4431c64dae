// The texture-font manager: its font list and "Font Type", readiness,
// replacement, the removal of fonts whose textures go, and its chunk.
#include <filesystem>
#include <string>
#include <unistd.h>

#include "InterfaceFixture.h"
#include "OXBehavior.h"
#include "OXBeObject.h"
#include "OXFile.h"
#include "OXObjectArray.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXStateChunk.h"

namespace interfacetest {
namespace {

// Checks how the texture-font manager keeps its font list and the "Font Type" values that refer to
// it. Font indices start at 1 and close up when a font goes, so script parameters holding them
// have to be renumbered, on deletion, reset, saving and loading alike. The tests make fonts with
// MakeFont, plant indices in scripts through FontTypeLocal and read them back with ValueOf.
// FontChunkTest instead writes font records by hand and gives them to LoadData. GetFont returns
// only ready fonts, so fonts that are not ready are seen through the count or through Fonts, which
// starts at 0.
class FontManagerTest : public InterfaceTest
{
protected:
    void TearDown() override
    {
        InterfaceTest::TearDown();
        // The path is empty unless TemporaryPath was called, and then there is nothing to remove.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // "name=value" entries of "Font Type", joined with ",".
    std::string FontTypeText()
    {
        OXParameterManager* parameters = context->GetParameterManager();
        // The description is looked up anew on each call, so the text shows the list as it stands
        // at that moment.
        const OXEnumStruct* values = parameters->GetEnumDescByType(parameters->ParameterGuidToType(OXTYPE_FONTTYPE));
        std::string text;
        for (int index = 0; values && index < values->Count; ++index)
            text += (index ? "," : "") + std::string(values->Names[index]) + "=" + std::to_string(values->Values[index]);
        return text;
    }

    OXParameterLocal* FontTypeLocal(OXBehavior* script, const char* name, int value)
    {
        OXParameterLocal* local = script->CreateLocalParameter(name, OXTYPE_FONTTYPE);
        // ASSERT_NE would not compile here, since it returns without a value; the test goes on and
        // the caller may get null.
        EXPECT_NE(local, nullptr);
        if (local)
            local->SetValue(&value, sizeof(value));
        return local;
    }

    static int ValueOf(OXParameter* parameter)
    {
        // No font has the index -1, so a read that fails cannot pass for 0, the value that means
        // no font.
        int value = -1;
        parameter->GetValue(&value);
        return value;
    }

    OXBehavior* MakeScript(const char* owner)
    {
        OXBeObject* object = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, owner));
        // The script is named after its owner: "Holder" gives "Holder Script", the name by which
        // the reload test finds it once the old pointers are gone.
        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, (std::string(owner) + " Script").c_str()));
        script->UseGraph();
        script->SetType(1);
        EXPECT_EQ(object->AddScript(script), OX_OK);
        level->AddObject(object);
        return script;
    }

    std::string TemporaryPath(const char* name)
    {
        // The folder is made on the first call and reused by later ones. Test name and process id
        // keep test processes running side by side out of each other's files.
        if (folder.empty()) {
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            folder = std::filesystem::temp_directory_path() /
                     (std::string("InterfaceTest-") + test->name() + "-" + std::to_string(getpid()));
            std::filesystem::create_directories(folder);
        }
        return (folder / name).string();
    }

    std::filesystem::path folder;
};

TEST_F(FontManagerTest, FontTypeFollowsAddsReplacementsAndDeletions)
{
    EXPECT_EQ(manager->GetValidFunctionsMask(), 0x180C0E5u);
    EXPECT_EQ(FontTypeText(), "No Font=0");
    EXPECT_EQ(MakeFont("A"), 1);
    EXPECT_EQ(MakeFont("B"), 2);
    EXPECT_EQ(FontTypeText(), "A=1,B=2");
    EXPECT_EQ(manager->GetFontIndex("B"), 2);
    EXPECT_EQ(manager->GetFontIndex("b"), 0) << "names compare with their case";
    EXPECT_EQ(manager->GetFontIndex(nullptr), 0);
    EXPECT_EQ(MakeFont("A"), 1) << "a font of the same name is replaced in place";
    EXPECT_EQ(manager->GetFontCount(), 2);
    // Deleting A moves B from 2 to 1, which is why the next deletion names 1 again.
    manager->DeleteFont(1);
    EXPECT_EQ(FontTypeText(), "B=1");
    manager->DeleteFont(1);
    EXPECT_EQ(FontTypeText(), "No Font=0");
    NuRect bounds;
    const Nu2DVector grid(16, 8);
    // A refused creation answers -1, unlike GetFontIndex, which answers 0 for a name it does not
    // find.
    EXPECT_EQ(manager->CreateTextureFont(nullptr, MakeGridTexture("T"), &bounds, &grid, 0, 32, 0.3f), -1);
    EXPECT_EQ(manager->CreateTextureFont("C", nullptr, &bounds, &grid, 0, 32, 0.3f), -1);
}

TEST_F(FontManagerTest, GetFontRefusesZeroOutOfRangeNegativeAndUnreadyIndices)
{
    ASSERT_EQ(MakeFont("Ready"), 1);
    NuRect bounds;
    // A grid without columns still yields a list entry, index 2, but the font never becomes ready.
    const Nu2DVector empty(0, 8);
    ASSERT_EQ(manager->CreateTextureFont("Empty Grid", MakeGridTexture("Grid"), &bounds, &empty, 0, 32, 0.3f), 2);
    EXPECT_NE(manager->GetFont(1), nullptr);
    // 0, 3 and -1 lie outside the list of two; 2 is inside it and refused only because that font
    // is not ready.
    for (const int index : {0, 3, -1, 2})
        EXPECT_EQ(manager->GetFont(index), nullptr) << index;
    manager->DeleteFont(2);
    EXPECT_EQ(manager->GetFontCount(), 2) << "a font that is not ready cannot be deleted by index";
}

TEST_F(FontManagerTest, DynamicTextureIsKeptWhileAnotherFontUsesIt)
{
    OXTexture* shared = MakeGridTexture("Shared", true);
    // The id is kept because the texture may be destroyed below; looking it up tells whether it
    // still exists without touching a pointer that may dangle.
    const OX_ID sharedId = shared->GetID();
    ASSERT_EQ(MakeFont("A", shared), 1);
    ASSERT_EQ(MakeFont("B", shared), 2);
    OXTexture* other = MakeGridTexture("Other", true);
    // Replacing A takes one user off the shared texture and leaves A at index 1, so B is still 2.
    EXPECT_EQ(MakeFont("A", other), 1);
    EXPECT_NE(context->GetObjectA(sharedId), nullptr) << "B still uses it";
    manager->DeleteFont(2);
    EXPECT_EQ(context->GetObjectA(sharedId), nullptr) << "the last font on a dynamic texture takes it along";
    OXTexture* kept = MakeGridTexture("Kept");
    ASSERT_EQ(MakeFont("C", kept), 2);
    manager->DeleteFont(2);
    EXPECT_NE(context->GetObjectA(kept->GetID()), nullptr) << "a texture that is not dynamic stays";
}

TEST_F(FontManagerTest, DeletedTextureTakesItsFontAndRenumbersFontTypeValues)
{
    OXTexture* first = MakeGridTexture("First");
    ASSERT_EQ(MakeFont("A", first), 1);
    ASSERT_EQ(MakeFont("B"), 2);
    ASSERT_EQ(MakeFont("C"), 3);
    OXBehavior* script = MakeScript("Holder");
    OXParameterLocal* onA = FontTypeLocal(script, "a", 1);
    OXParameterLocal* onB = FontTypeLocal(script, "b", 2);
    OXParameterLocal* onC = FontTypeLocal(script, "c", 3);
    OXParameterLocal* none = FontTypeLocal(script, "none", 0);
    // No font is deleted by hand: losing the texture removes A. Its value 1 becomes 0, the higher
    // values 2 and 3 drop by one, and 0 stays.
    context->DestroyObject(first);
    EXPECT_EQ(manager->GetFontCount(), 2);
    EXPECT_EQ(manager->GetFontIndex("B"), 1);
    EXPECT_EQ(ValueOf(onA), 0);
    EXPECT_EQ(ValueOf(onB), 1);
    EXPECT_EQ(ValueOf(onC), 2);
    EXPECT_EQ(ValueOf(none), 0);
    EXPECT_EQ(FontTypeText(), "B=1,C=2");
}

// The fonts that a reset removes renumber "Font Type" values as deletions
// do, so that parameters keep naming the same fonts.
TEST_F(FontManagerTest, ResetRemovesDynamicFontsAndRenumbersLikeADeletion)
{
    ASSERT_EQ(MakeFont("Dynamic", MakeGridTexture("DynamicTexture", true)), 1);
    ASSERT_EQ(MakeFont("Kept"), 2);
    OXBehavior* script = MakeScript("Holder");
    OXParameterLocal* onKept = FontTypeLocal(script, "kept", 2);
    // A queued text gives the reset something to drop; it names font 2, whose index the reset
    // changes.
    manager->QueueText(script->GetID(), 2, "text", Nu2DVector(1, 1), 0xFFFFFFFF, 0, 0, nullptr, nullptr, 0);
    EXPECT_EQ(manager->OnOXReset(), OX_OK);
    EXPECT_EQ(manager->GetFontCount(), 1);
    EXPECT_EQ(ValueOf(onKept), 1);
    EXPECT_EQ(FontTypeText(), "Kept=1");
    EXPECT_TRUE(manager->TextRequests.empty());
    EXPECT_TRUE(manager->Texts2D.empty());
}

TEST_F(FontManagerTest, DrawTextRestoresTheFontsValues)
{
    ASSERT_EQ(MakeFont("A"), 1);
    OXTextureFont* font = manager->GetFont(1);
    font->Properties = FONT_GRADIENT;
    font->Space = Nu2DVector(2, 3);
    // The scale and both colours passed to the call differ from the font's own, so a value left
    // behind after drawing would show in the checks at the end.
    const Nu2DVector scale(2, 2);
    const Nu2DVector at(10, 20);
    manager->DrawText(&Render(), 1, "AB", &at, &scale, 0xFF00FF00, 0xFF0000FF);
    ASSERT_EQ(Render().GlyphDraws().size(), 1u);
    const RecordedDraw& draw = *Render().GlyphDraws()[0];
    EXPECT_EQ(draw.Vertices[0].Color, 0xFF00FF00u);
    EXPECT_EQ(draw.Vertices[3].Color, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(draw.Vertices[3].X, 9.75f);
    // Each character has four vertices, so vertex 3 belongs to 'A' and vertex 7 to 'B'. The cast
    // cuts towards zero: (int)(-2.5) is -2, and 9.75 + 8 - 2 = 15.75.
    EXPECT_FLOAT_EQ(draw.Vertices[7].X, 15.75f) << "8 pixels of glyph at scale 2, then -3 rounded as (int)(-3 + 0.5)";
    EXPECT_EQ(draw.States.at(9), 2u);
    EXPECT_EQ(Render().StageStates.at({0, 17}), 1u) << "drawn without filtering";
    EXPECT_EQ(font->Properties, static_cast<uint32_t>(FONT_GRADIENT));
    EXPECT_EQ(font->Scale.x, 1.0f);
    EXPECT_EQ(font->Color, 0xFFFFFFFFu);
    EXPECT_EQ(font->EndColor, 0xFF000000u);
    EXPECT_EQ(font->Space.x, 2.0f);
}

// A font on a dynamic texture is not saved: the values of the fonts after
// it are renumbered to the file's records, then to the loading context's fonts.
TEST_F(FontManagerTest, CompositionReloadsFontsUnderNewIndicesWithTheirFontTypeValues)
{
    OXTexture* first = MakeGridTexture("First");
    OXTexture* second = MakeGridTexture("Second");
    ASSERT_EQ(MakeFont("Dynamic", MakeGridTexture("Scratch", true)), 1);
    ASSERT_EQ(MakeFont("Title", first), 2);
    ASSERT_EQ(MakeFont("Body", second), 3);
    manager->GetFont(3)->Glyphs['x'].uwidth = 0.5f; // a table edited by hand travels with the font
    OXBehavior* script = MakeScript("Holder");
    FontTypeLocal(script, "body", 3);
    FontTypeLocal(script, "title", 2);
    FontTypeLocal(script, "dynamic", 1);
    OXObjectArray saved;
    // The dynamic font's texture is not among the objects saved.
    for (OXObject* object : std::initializer_list<OXObject*>{level, first, second, script->GetOwner(), script})
        saved.InsertRear(object);
    const std::string path = TemporaryPath("Fonts.olc");
    ASSERT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
    // Values are renumbered for the file, Body from 3 to 2 and Title from 2 to 1, yet the live
    // parameters must read as before once the save is done.
    EXPECT_EQ(ValueOf(script->GetLocalParameter(0)), 3) << "the objects saved keep their values";

    context->ClearAll();
    EXPECT_EQ(manager->GetFontCount(), 0);
    EXPECT_EQ(FontTypeText(), "No Font=0");
    level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level")); // the old one went with the clearing
    context->SetCurrentLevel(level);
    // Two fonts already present push the loaded ones to 3 and 4. Body thus goes from 3 to record 2
    // to index 4, and Title from 2 to record 1 to index 3, so a skipped renumbering step would
    // show.
    ASSERT_EQ(MakeFont("Existing"), 1);
    ASSERT_EQ(MakeFont("Other"), 2);
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    ASSERT_EQ(manager->GetFontCount(), 4);
    EXPECT_EQ(FontTypeText(), "Existing=1,Other=2,Title=3,Body=4");
    ASSERT_NE(manager->GetFont(4), nullptr) << "a stored glyph table makes the font ready at once";
    EXPECT_EQ(manager->GetFont(4)->Glyphs['x'].uwidth, 0.5f);
    OXBehavior* loadedScript = OXBehavior::Cast(context->GetObjectByNameAndClass("Holder Script", OXCID_BEHAVIOR));
    ASSERT_NE(loadedScript, nullptr);
    // Keyed by name, the comparison does not depend on the order in which the parameters were
    // loaded.
    std::map<std::string, int> values;
    for (int index = 0; index < loadedScript->GetLocalParameterCount(); ++index)
        values[loadedScript->GetLocalParameter(index)->GetName()] = ValueOf(loadedScript->GetLocalParameter(index));
    EXPECT_EQ(values, (std::map<std::string, int>{{"body", 4}, {"title", 3}, {"dynamic", 0}}));
}

// Chunks made by hand: the first version's identifier, names beyond 31
// characters, counts beyond the records held, missing textures and cut tables.
class FontChunkTest : public FontManagerTest
{
protected:
    // Starts a chunk; Record then appends the fonts, and Load closes the chunk and reads it. The
    // count is written as given, not derived from the records, so a test can claim more than it
    // writes. The fixture owns the chunk, and a further call replaces it.
    OXStateChunk* Chunk(uint32_t identifier, int count)
    {
        chunk = std::make_unique<OXStateChunk>(1);
        chunk->StartWrite();
        chunk->WriteIdentifier(identifier);
        chunk->WriteInt(count);
        return chunk.get();
    }

    // Writes one font in the order the loader reads it: name, grid, bounds, texture id, flags,
    // first character and, if given, the glyph table.
    void Record(const char* name, OX_ID texture, int flags, const void* glyphs = nullptr, int glyphBytes = 0)
    {
        const Nu2DVector grid(16, 8);
        const NuRect bounds(0, 0, 128, 64);
        chunk->WriteString(name);
        chunk->WriteBuffer(8, &grid);
        chunk->WriteBuffer(16, &bounds);
        chunk->WriteObjectID(texture);
        chunk->WriteInt(flags);
        chunk->WriteInt(32);
        // The table goes in without a size in front, so the reader has to know from the flags that
        // it is there and how many bytes to take.
        if (glyphs)
            chunk->WriteBufferNoSize(glyphBytes, glyphs);
    }

    OXERROR Load()
    {
        chunk->CloseChunk();
        return manager->LoadData(chunk.get(), nullptr);
    }

    std::unique_ptr<OXStateChunk> chunk;
};

TEST_F(FontChunkTest, FirstVersionChunkKeepsOnlyTheFixedFlag)
{
    OXTexture* texture = MakeGridTexture("Grid");
    // Of the two flag values below, 1 comes out as fixed width and 3 does not.
    Chunk(0x8001, 2);
    Record("Fixed", texture->GetID(), 1);
    Record("Measured", texture->GetID(), 3);
    ASSERT_EQ(Load(), OX_OK);
    ASSERT_EQ(manager->GetFontCount(), 2);
    EXPECT_EQ(manager->GetFont(1), nullptr) << "ready only once PostLoad measures it";
    EXPECT_EQ(manager->PostLoad(), OX_OK);
    ASSERT_NE(manager->GetFont(1), nullptr);
    EXPECT_EQ(manager->GetFont(1)->Flags & FONT_FIXEDWIDTH, static_cast<uint32_t>(FONT_FIXEDWIDTH));
    EXPECT_EQ(manager->GetFont(2)->Flags & FONT_FIXEDWIDTH, 0u);
    EXPECT_EQ(manager->LoadData(nullptr, nullptr), -1);
}

// A count the chunk cannot hold is believed only as far as its records go:
// the records it holds load, each glyph table whole or not at all.
TEST_F(FontChunkTest, LongNamesAreCutAndCountsAreBoundedByTheChunk)
{
    OXTexture* texture = MakeGridTexture("Grid");
    const std::string longName(300, 'n');
    TextureFontGlyph glyphs[256] = {};
    glyphs['a'].uwidth = 0.25f;
    Chunk(0x8002, 1000000);
    Record(longName.c_str(), texture->GetID(), 0);
    // Id 0 names no texture, so this record adds no font: four records leave three fonts.
    Record("Missing Texture", 0, 0);
    Record("Stored", texture->GetID(), FONT_GLYPHSSTORED, glyphs, sizeof(glyphs));
    // Five bytes stand where a table of 256 glyphs is announced. The record comes last because a
    // reader taking a whole table would run into any record behind it.
    Record("Also Cut", texture->GetID(), FONT_GLYPHSSTORED, "short", 5);
    ASSERT_EQ(Load(), OX_OK);
    ASSERT_EQ(manager->GetFontCount(), 3);
    // Read from Fonts directly, since this font has no stored table and GetFont would refuse it
    // until it is measured.
    EXPECT_EQ(std::string(manager->Fonts[0]->Name), std::string(31, 'n'));
    EXPECT_EQ(manager->GetFontIndex("Missing Texture"), 0);
    const OXTextureFont& stored = *manager->Fonts[1];
    EXPECT_STREQ(stored.Name, "Stored");
    EXPECT_EQ(stored.Flags & FONT_READY, static_cast<uint32_t>(FONT_READY));
    EXPECT_EQ(stored.Glyphs['a'].uwidth, 0.25f);
    const OXTextureFont& cut = *manager->Fonts[2];
    EXPECT_STREQ(cut.Name, "Also Cut");
    EXPECT_EQ(cut.Flags & (FONT_READY | FONT_GLYPHSSTORED), 0u) << "a cut glyph table does not make a font ready";
}

TEST_F(FontChunkTest, ExistingNameSkipsTheStoredTable)
{
    ASSERT_EQ(MakeFont("Taken"), 1);
    OXTexture* texture = MakeGridTexture("Grid");
    TextureFontGlyph glyphs[256] = {};
    glyphs['a'].uwidth = 0.25f;
    Chunk(0x8002, 2);
    // "Taken" exists already, so its record adds nothing, but its table still has to be stepped
    // over. Otherwise the next name would be read from the middle of the glyph data.
    Record("Taken", texture->GetID(), 2, glyphs, sizeof(glyphs));
    Record("Fresh", texture->GetID(), 2, glyphs, sizeof(glyphs));
    ASSERT_EQ(Load(), OX_OK);
    ASSERT_EQ(manager->GetFontCount(), 2);
    // PostLoad is not called: the stored table alone has made the font ready.
    ASSERT_NE(manager->GetFont(2), nullptr);
    EXPECT_EQ(manager->GetFont(2)->Glyphs['a'].uwidth, 0.25f) << "the record after a skipped table reads its own";
}

} // namespace
} // namespace interfacetest
