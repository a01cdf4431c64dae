// The font blocks over the interface library's font manager: glyph
// rectangles overwritten from data arrays of every shape, exported to a
// new array, and the bitmap-font text mesh laid out cell by cell.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BlockAccess.h"
#include "Blocks/FontBlocks.h"
#include "InterfaceTypes.h"
#include "OXDataArray.h"
#include "OXFontManager.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

using blockharness::NamedRun;
using blockharness::Names;

constexpr OXGUID CreateFontExGuid(0x260E4EB0, 0x0E256B90);
constexpr OXGUID FontCoordinatesGuid(0x73E256E5, 0x6552118E);
constexpr OXGUID BitmapFontGuid(0x173E60FF, 0x4DB14BCC);
// The enumerators are passed straight on as input indices of the block, so their order has to
// follow the order of its inputs. Counting up from 0, GlyphDataParameter is input 6.
enum CreateFontParameters { FontNameParameter = 0, FontTextureParameter, CharacterNumberParameter,
                            ProportionalParameter, FontBoundsParameter, FirstCharacterParameter, GlyphDataParameter };
enum BitmapFontParameters { MaterialParameter = 0, PositionParameter, ScaleParameter, TextParameter, CursivParameter };

class FontBlocksTest : public ToolboxTest
{
protected:
    std::vector<std::string> Libraries() const override { return { TOOLBOX_PATH, INTERFACE_PATH }; }

    // The cast is unchecked, so the GUID alone vouches for the type. The manager is looked up anew
    // at each call instead of being kept in the fixture.
    OXFontManager* Fonts() { return static_cast<OXFontManager*>(context->GetManagerByGuid(FONT_MANAGER_GUID)); }

    // A sheet of 16 x 8 cells of 16 pixels, each with an opaque bar whose
    // width grows with the cell.
    OXTexture* Sheet()
    {
        auto* sheet = static_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Sheet"));
        EXPECT_TRUE(sheet->Create(256, 128, 32, 0));
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) {
                // Cells count along the rows: pixel (20, 35) lies in column 1 of row 2, which is
                // cell 2 * 16 + 1 = 33.
                const int cell = (y / 16) * 16 + x / 16;
                // The bar starts at column 2 of its cell and is 1 + cell % 12 pixels wide, so the
                // widths run from 1 to 12 and then repeat. Cell 33 gives 33 % 12 = 9, a bar over
                // columns 2 to 11. Even the widest bar ends at column 13, which keeps neighbouring
                // bars apart, and rows 3 to 12 leave a clear margin above and below.
                const bool ink = x % 16 >= 2 && x % 16 < 3 + cell % 12 && y % 16 >= 3 && y % 16 < 13;
                sheet->SetPixel(x, y, ink ? 0xFFFFFFFFu : 0u);
            }
        return sheet;
    }

    // "BF_CreateFontEx" on the sheet; the font it made.
    OXTextureFont* MakeFont(OXBehavior* block, OXTexture* sheet)
    {
        FeedObject(block, FontTextureParameter, sheet);
        // The expectations here do not stop the test, so a failed run still reaches GetFont with
        // whatever index the output holds. Callers that go on to use the font for the first time
        // assert that it is not null.
        EXPECT_EQ(Run(block).Result, BlockAccess::Done);
        const int index = Output<int>(block, 0);
        EXPECT_GT(index, 0);
        return Fonts()->GetFont(index);
    }

    // Fills each cell with a number that tells its place: row * 10 + column. A float column stores
    // a thousandth of it and an integer column the whole number, so row 65, column 1 holds 0.651
    // as a float, while column 2 holds 652 as an integer. With the six columns used here no two
    // cells share a number, so a glyph field read from the wrong row or column shows up.
    OXDataArray* Array(const char* name, const std::vector<OX_ARRAYTYPE>& columns, int rows)
    {
        auto* array = static_cast<OXDataArray*>(context->CreateObject(OXCID_DATAARRAY, name));
        for (size_t column = 0; column < columns.size(); ++column)
            array->InsertColumn(-1, columns[column], ("c" + std::to_string(column)).c_str());
        // The columns are all in place before the first row is added, so each row has its full set
        // of cells when the values are written.
        for (int row = 0; row < rows; ++row) {
            array->InsertRow(-1);
            for (size_t column = 0; column < columns.size(); ++column) {
                const int whole = row * 10 + static_cast<int>(column);
                const float value = static_cast<float>(whole) / 1000.0f;
                if (columns[column] == OX_ARRAYTYPE_FLOAT)
                    array->SetElementValue(row, static_cast<int>(column), &value, sizeof(value));
                else if (columns[column] == OX_ARRAYTYPE_INT)
                    array->SetElementValue(row, static_cast<int>(column), &whole, sizeof(whole));
                else
                    array->SetElementStringValue(row, static_cast<int>(column), "a text longer than a glyph record");
            }
        }
        return array;
    }

    // The table is taken by reference to an array of 256, which keeps its bound in the type. With
    // a plain pointer parameter sizeof would give the size of a pointer and the comparison would
    // cover just the first few bytes.
    static bool SameGlyphs(const OXTextureFont& font, const TextureFontGlyph (&glyphs)[256])
    {
        return std::memcmp(font.Glyphs, glyphs, sizeof(glyphs)) == 0;
    }
};

TEST_F(FontBlocksTest, CreateFontExOverridesGlyphsFromAnArray)
{
    OXTexture* sheet = Sheet();
    OXBehavior* block = Block(CreateFontExGuid);
    FeedDefaults(block);
    OXTextureFont* font = MakeFont(block, sheet);
    ASSERT_NE(font, nullptr);
    TextureFontGlyph made[256];
    // The glyphs are copied out because the block runs again below. The copy is the baseline for
    // both the unchanged tables and the column that must be left out.
    std::memcpy(made, font->Glyphs, sizeof(made));
    // Five columns, or no rows: no glyph changes.
    const std::vector<OX_ARRAYTYPE> floats(6, OX_ARRAYTYPE_FLOAT);
    for (OXDataArray* unchanged : { Array("Five", std::vector<OX_ARRAYTYPE>(5, OX_ARRAYTYPE_FLOAT), 10),
                                    Array("Empty", floats, 0) }) {
        // Each of the two arrays misses one condition: the first has rows but one column too few,
        // the second has all six columns but nothing in them.
        FeedObject(block, GlyphDataParameter, unchanged);
        font = MakeFont(block, sheet);
        EXPECT_TRUE(SameGlyphs(*font, made)) << unchanged->GetName();
    }
    // 300 rows change glyphs 0 to 255; an integer column is converted, a
    // string column (longer than a glyph) left out.
    std::vector<OX_ARRAYTYPE> mixed = floats;
    // Column 2 goes to uwidth and column 5 to vwidth. The integer column carries undivided
    // numbers, so for glyph 65 uwidth becomes 652 and not 0.652, which shows that the value was
    // converted and its bits were not copied.
    mixed[2] = OX_ARRAYTYPE_INT;
    mixed[5] = OX_ARRAYTYPE_STRING;
    FeedObject(block, GlyphDataParameter, Array("Tuned", mixed, 300));
    font = MakeFont(block, sheet);
    // Both ends of the table and one glyph in between. Glyph 255 is the last one that the 300 rows
    // can reach; the 44 rows after it have no glyph.
    for (int glyph : { 0, 65, 255 }) {
        const TextureFontGlyph& tuned = font->Glyphs[glyph];
        EXPECT_FLOAT_EQ(tuned.ustart, static_cast<float>(glyph * 10) / 1000.0f);
        EXPECT_FLOAT_EQ(tuned.vstart, static_cast<float>(glyph * 10 + 1) / 1000.0f);
        EXPECT_FLOAT_EQ(tuned.uwidth, static_cast<float>(glyph * 10 + 2));
        EXPECT_FLOAT_EQ(tuned.upostwidth, static_cast<float>(glyph * 10 + 4) / 1000.0f);
        // The string column holds the position of vwidth, so this field has to keep the value the
        // sheet gave it, although the fields before it were overwritten.
        EXPECT_EQ(tuned.vwidth, made[glyph].vwidth) << glyph;
    }
}

TEST_F(FontBlocksTest, CreateFontExNeedsATextureAndANameToAct)
{
    OXBehavior* block = Block(CreateFontExGuid);
    FeedDefaults(block);
    // The defaults leave the texture input without an object. The run reports a parameter error
    // but still activates its output, so a graph behind the block goes on.
    const auto run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::ParameterError);
    EXPECT_TRUE(run.OutActive);
    FeedObject(block, FontTextureParameter, Sheet());
    // An empty name is no name.
    FeedText(block, FontNameParameter, "");
    EXPECT_EQ(Run(block).Result, BlockAccess::Done);
    // Removing the source takes away the value itself, which is a different case from the empty
    // text above. Both end in Done, so the result does not tell whether a font was made.
    block->GetInputParameter(FontNameParameter)->SetDirectSource(nullptr);
    EXPECT_EQ(Run(block).Result, BlockAccess::Done);
    // Checked once after all three runs: neither the missing texture nor the two missing names
    // left a font in the manager.
    EXPECT_EQ(Fonts()->GetFontCount(), 0);
}

TEST_F(FontBlocksTest, FontCoordinatesGoToANewArrayOf255Rows)
{
    OXBehavior* create = Block(CreateFontExGuid);
    FeedDefaults(create);
    OXTextureFont* font = MakeFont(create, Sheet());
    ASSERT_NE(font, nullptr);
    OXBehavior* block = Block(FontCoordinatesGuid);
    FeedDefaults(block);
    // Input 1 takes the font's index as the first block put it out, not a pointer to the font.
    Feed(block, 1, Output<int>(create, 0));
    const auto run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_TRUE(run.OutActive);
    auto* array = dynamic_cast<OXDataArray*>(block->GetOutputParameterObject(0));
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array->GetName(), "MyFontData");
    ASSERT_EQ(array->GetColumnCount(), 6);
    EXPECT_STREQ(array->GetColumnName(4), "upostwidth");
    // One row fewer than the glyph table has entries: rows 0 to 254 are exported and glyph 255 is
    // not.
    ASSERT_EQ(array->GetRowCount(), 255);
    float value = 0.0f;
    // Row 254 is the last one in the array, and column 2 is uwidth. Together with row 33 and
    // column 5 below, this pins rows to glyph numbers and columns to fields.
    ASSERT_TRUE(array->GetElementValue(254, 2, &value));
    EXPECT_EQ(value, font->Glyphs[254].uwidth);
    ASSERT_TRUE(array->GetElementValue(33, 5, &value));
    EXPECT_EQ(value, font->Glyphs[33].vwidth);
    // A font that does not exist: the array is made all the same.
    Feed(block, 1, 99);
    EXPECT_EQ(Run(block).Result, BlockAccess::ParameterError);
    // One array comes from the good run and one from the run that failed. The second run did not
    // reuse the first array.
    EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_DATAARRAY), 2);
}

TEST(BitmapFontLayoutTest, CharactersTakeTheirSheetCells)
{
    // The code of 'A' is 65, and the sheet starts at code 32, so the cell is 65 - 32 = 33. The
    // slanted letters lie 128 cells further on, at 161.
    EXPECT_EQ(BitmapFontGlyph('A', false), 33);
    EXPECT_EQ(BitmapFontGlyph('A', true), 161);
    // Cell 161 is 10 * 16 + 1, so it lies in column 1 of row 10, and its start is counted in
    // sixteenths of the sheet.
    const BitmapGlyph slanted = BitmapFontCell(161);
    EXPECT_FLOAT_EQ(slanted.UStart, 1.0f / 16);
    EXPECT_FLOAT_EQ(slanted.VStart, 10.0f / 16);
    // Codes below 32 have no cell: their place stays empty.
    const BitmapTextMesh mesh = LayoutBitmapText("A\nB", false, 0.0f, 0.0f, 1.0f, 1.0f);
    // Three characters give two quads of four vertices. Vertex 4 is the first corner of "B", and
    // its x of 2 shows that the line break took up a place although it has no quad.
    ASSERT_EQ(mesh.Positions.size(), 8u);
    EXPECT_FLOAT_EQ(mesh.Positions[4].x, 2.0f);
    EXPECT_FALSE(mesh.Cut);
    // Longer texts than 16-bit faces reach are cut.
    const BitmapTextMesh longest = LayoutBitmapText(std::string(20000, 'x'), false, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(longest.Cut);
    EXPECT_EQ(longest.Positions.size(), 4 * BitmapFontLongestText);
    // The last face ends on the last vertex, so no face points past the vertices that the cut text
    // still has.
    EXPECT_EQ(longest.Faces.back(), 4 * BitmapFontLongestText - 1);
}

TEST_F(FontBlocksTest, BitmapFontBuildsAQuadACharacterAndGoesAtDetach)
{
    auto* material = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Letters"));
    OXBehavior* block = Block(BitmapFontGuid);
    FeedDefaults(block);
    FeedObject(block, MaterialParameter, material);
    FeedText(block, TextParameter, "AB");
    NamedRun run = RunNamed(block, { "On" });
    EXPECT_EQ(run.Fired, Names{ "Exit On" });
    auto* entity = OX3dEntity::Cast(context->GetObjectByNameAndClass("Ent", OXCID_3DENTITY));
    ASSERT_NE(entity, nullptr);
    OXMesh* mesh = entity->GetCurrentMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "Mesh");
    ASSERT_EQ(mesh->GetVertexCount(), 8);
    ASSERT_EQ(mesh->GetFaceCount(), 4);
    // Each quad goes round its corners from (left, low y) to (left, high y), (right, high y) and
    // (right, low y). The second character starts at x = 1, where the first one ends, and has four
    // vertices of its own, since its texture coordinates differ at the shared edge.
    const NuVector corners[8] = { NuVector(0, 0, 10), NuVector(0, 1, 10), NuVector(1, 1, 10), NuVector(1, 0, 10),
                                  NuVector(1, 0, 10), NuVector(1, 1, 10), NuVector(2, 1, 10), NuVector(2, 0, 10) };
    for (int vertex = 0; vertex < 8; ++vertex) {
        NuVector position;
        mesh->GetVertexPosition(vertex, &position);
        EXPECT_EQ(position, corners[vertex]) << vertex;
    }
    // "A" is cell 33: column 1, row 2; vertex 0 takes (u start, v end).
    float u = 0.0f;
    float v = 0.0f;
    mesh->GetVertexTextureCoordinates(0, &u, &v);
    EXPECT_FLOAT_EQ(u, 1.0f / 16);
    // Cell 33 is 2 * 16 + 1. Its row spans v from 2/16 to 3/16, and vertex 0, at the lower y,
    // takes the larger v.
    EXPECT_FLOAT_EQ(v, 3.0f / 16);
    int corner[3] = {};
    mesh->GetFaceVertexIndex(3, &corner[0], &corner[1], &corner[2]);
    // Faces come in pairs, so face 3 is the second triangle of the second quad, whose vertices
    // start at 4: 4 + 1, 4 + 2, 4 + 3.
    EXPECT_EQ((std::vector<int>{ corner[0], corner[1], corner[2] }), (std::vector<int>{ 5, 6, 7 }));
    EXPECT_EQ(mesh->GetFaceMaterial(2), material);
    // The glyph table is kept with the block until it is detached.
    EXPECT_EQ(block->GetLocalParameter(0)->GetDataSize(), 256 * 16);
    block->CallCallbackFunction(OXCB_DETACH);
    EXPECT_EQ(context->GetObjectByNameAndClass("Ent", OXCID_3DENTITY), nullptr);
    EXPECT_EQ(context->GetObjectByNameAndClass("Mesh", OXCID_MESH), nullptr);
    // "Off" ends it; a text without value builds nothing.
    EXPECT_EQ(RunNamed(block, { "Off" }).Fired, Names{ "Exit Off" });
    block->GetInputParameter(TextParameter)->SetDirectSource(nullptr);
    RunNamed(block);
    // The entity was already gone after the detach, so finding none here means that this run did
    // not build a new one.
    EXPECT_EQ(context->GetObjectByNameAndClass("Ent", OXCID_3DENTITY), nullptr);
}

TEST_F(FontBlocksTest, BitmapFontCutsTextsLongerThanItsFacesReach)
{
    OXBehavior* block = Block(BitmapFontGuid);
    FeedDefaults(block);
    // The text is 17 characters over the limit of 16383.
    FeedText(block, TextParameter, std::string(16400, 'x').c_str());
    RunNamed(block, { "On" });
    auto* entity = OX3dEntity::Cast(context->GetObjectByNameAndClass("Ent", OXCID_3DENTITY));
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->GetCurrentMesh(), nullptr);
    // 16383 quads need 65532 vertices, so the highest index is 65531 and still fits in 16 bits.
    EXPECT_EQ(entity->GetCurrentMesh()->GetVertexCount(), 4 * 16383);
    EXPECT_EQ(entity->GetCurrentMesh()->GetFaceCount(), 2 * 16383);
    // The whole console is compared, so the cut has to be reported once and nothing else may be
    // printed.
    EXPECT_EQ(console, Names{ "BF_BitmapFont: text cut after 16383 characters" });
}

} // namespace
} // namespace toolboxtest
