/*
 * Turns text and fonts into engine objects for three blocks: a flat mesh with one textured quad a
 * character, a font made through the font manager, and a data array holding a font's glyph
 * records. For the mesh, the layout is first worked out as plain vectors without touching the
 * engine, and BitmapFont then copies these into a new mesh and entity. The export to an array and
 * the override from one share a fixed order of six fields, so an exported array can be fed back
 * into a font. The prototype functions at the end declare the parameters in the order by which the
 * run functions index them.
 */
#include "FontBlocks.h"

#include <algorithm>
#include <cstring>

#include "BlockAccess.h"
#include "InterfaceTypes.h"
#include "Nu2DVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXFontManager.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"
#include "OXTextureFont.h"
#include "TextureFontInputs.h"

namespace {

using BuildingBlocksShared::ReadTextureFontInputs;
using BuildingBlocksShared::TextureFontInputs;
using BuildingBlocksShared::TextureFontInputsRead;

// These values are positions in the declaration order of the matching prototype function, so a
// declaration moved there must be moved here too.
enum BitmapFontInputs { OnInput = 0, OffInput };
enum BitmapFontOutputs { ExitOnOutput = 0, ExitOffOutput };
enum BitmapFontParameters { MaterialParameter = 0, PositionParameter, ScaleParameter, TextParameter, CursivParameter };
enum FontArrayParameters { ArrayNameParameter = 0, FontParameter };
// Counted from 0 in CreateCreateFontExPrototype: Font Name is 0, Font Texture 1, the character
// number 2, and so on up to FontCoordinatesData at 6.
constexpr int FontCoordinatesDataParameter = 6;
constexpr int GlyphTableLocal = 0;
constexpr int SheetCells = 256;
constexpr int GlyphFields = 6;
// The export writes rows 0 to 254, while OverrideFontGlyphs takes up to 256 rows; feeding an
// exported array back therefore leaves glyph 255 as it was.
constexpr int ExportedGlyphs = 255;
constexpr float EmptyGlyphWidth = 0.3f;
constexpr float TextDepth = 10.0f;
constexpr uint32_t FontBlockFlags = 0x4000000;
// The order must match the two fields arrays, in FontCoordinatesToDataArray and
// OverrideFontGlyphs: the column number alone ties a cell to its glyph field.
constexpr const char* GlyphColumns[GlyphFields] = { "ustart", "vstart", "uwidth", "uprewidth", "upostwidth", "vwidth" };
constexpr OXGUID BlendFactorType(0x089E28D4, 0x2EF031D2);

// Both callers check for null and then end with ParameterError.
OXFontManager* FontManager(const BlockAccess& block) { return block.Find<OXFontManager>(FONT_MANAGER_GUID); }

// The creating behaviour's dynamic objects make dynamic objects.
OX_OBJECTCREATION_OPTIONS CreationOptions(const BlockAccess& block)
{
    return block.Behavior().IsDynamic() ? OX_OBJECTCREATION_OPTIONS(OX_CREATE_NOCHECK | OX_CREATE_DYNAMIC)
                                        : OX_CREATE_NOCHECK;
}

// Computes the rectangles of the 256 cells and stores them in the block's buffer local. This is
// done anew whenever On is taken, and BitmapFontCallback empties the local at detach.
void BuildGlyphTable(BlockAccess& block)
{
    BitmapGlyph table[SheetCells];
    for (int glyph = 0; glyph < SheetCells; ++glyph)
        table[glyph] = BitmapFontCell(glyph);
    block.SetLocal(GlyphTableLocal, table);
}

// On stores the glyph table and then falls through to the mesh code; a run with neither input
// taken goes there as well. Off ends the run before anything is created.
int BitmapFont(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        BuildGlyphTable(block);
    }
    // With both inputs active, both outputs fire and no mesh is built, because this return comes
    // before the layout.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    // Null when the input is empty or holds another kind of object; the faces are then given a
    // null material.
    OXMaterial* material = dynamic_cast<OXMaterial*>(block.ObjectInput(MaterialParameter));
    const Nu2DVector position = block.Input<Nu2DVector>(PositionParameter, Nu2DVector(0.0f, 0.0f));
    const Nu2DVector scale = block.Input<Nu2DVector>(ScaleParameter, Nu2DVector(1.0f, 1.0f));
    const char* text = block.InputText(TextParameter);
    if (!text)
        return BlockAccess::Done;
    const bool slanted = block.BoolInput(CursivParameter, false);
    OXContext* engine = block.Context();
    // Position is the corner where the text starts, and scale is the width and height of one
    // character's quad.
    const BitmapTextMesh layout = LayoutBitmapText(text, slanted, position.x, position.y, scale.x, scale.y);
    if (layout.Cut)
        engine->OutputToConsole("BF_BitmapFont: text cut after 16383 characters", 0);
    OXMesh* mesh = OXMesh::Cast(engine->CreateObject(OXCID_MESH, "Mesh", CreationOptions(block)));
    OX3dEntity* entity = OX3dEntity::Cast(engine->CreateObject(OXCID_3DENTITY, "Ent", CreationOptions(block)));
    if (!mesh || !entity)
        return BlockAccess::Done;
    // Each character drawn has four vertices and two faces, and each face has three indices: three
    // characters give 12 vertices, 18 indices and 6 faces.
    const int vertices = static_cast<int>(layout.Positions.size());
    const int faces = static_cast<int>(layout.Faces.size() / 3);
    // The counts come before the loops, which address vertices and faces by index up to these
    // counts.
    mesh->SetVertexCount(vertices);
    mesh->SetFaceCount(faces);
    for (int vertex = 0; vertex < vertices; ++vertex) {
        // Positions hold one entry a vertex but UVs hold two floats, so vertex 5 takes its u from
        // entry 10 and its v from entry 11.
        mesh->SetVertexPosition(vertex, &layout.Positions[static_cast<size_t>(vertex)]);
        mesh->SetVertexTextureCoordinates(vertex, layout.UVs[static_cast<size_t>(vertex) * 2],
                                          layout.UVs[static_cast<size_t>(vertex) * 2 + 1]);
    }
    for (int face = 0; face < faces; ++face) {
        const size_t first = static_cast<size_t>(face) * 3;
        mesh->SetFaceVertexIndex(face, layout.Faces[first], layout.Faces[first + 1], layout.Faces[first + 2]);
        mesh->SetFaceMaterial(face, material);
    }
    // Normals depend on positions and faces, so this has to follow both loops.
    mesh->BuildNormals();
    entity->SetCurrentMesh(mesh, 1);
    // Without a render context the entity is still created but is not added to one.
    if (OXRenderContext* render = block.RenderContext())
        render->AddObject(entity);
    return BlockAccess::Done;
}

// Registered for all callback messages, so it has to pick out the detach itself. The entity is
// looked up by the name BitmapFont gave it; the two "Ent" strings must stay the same.
int BitmapFontCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_DETACH)
        return OX_OK;
    OXContext* engine = context.Context;
    if (OX3dEntity* entity = OX3dEntity::Cast(engine ? engine->GetObjectByNameAndClass("Ent", OXCID_3DENTITY) : nullptr)) {
        // The mesh goes first, since it is reached through the entity.
        if (OXMesh* mesh = entity->GetCurrentMesh())
            engine->DestroyObject(mesh);
        engine->DestroyObject(entity);
    }
    // The glyph table goes with the block's attachment.
    context.Behavior->SetLocalParameterValue(GlyphTableLocal, nullptr, 0);
    return OX_OK;
}

// Makes the font, puts its index on the output and, when a data array is given, replaces glyph
// records with the array's cells. Switch is called ahead of the checks, so the early returns come
// after it.
int CreateFontEx(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    TextureFontInputs inputs;
    switch (ReadTextureFontInputs(block, inputs)) {
    case TextureFontInputsRead::NoName:
        return BlockAccess::Done;
    case TextureFontInputsRead::NoTexture:
        return BlockAccess::ParameterError;
    case TextureFontInputsRead::Ready:
        break;
    }
    // An empty name names no font.
    if (!*inputs.Name)
        return BlockAccess::Done;
    OXFontManager* manager = FontManager(block);
    if (!manager)
        return BlockAccess::ParameterError;
    const int index = manager->CreateTextureFont(inputs.Name, inputs.Texture, &inputs.Bounds, &inputs.CharacterNumber,
                                                 inputs.Fixed ? 1 : 0, inputs.FirstCharacter, EmptyGlyphWidth);
    // The index is put out before the font is looked up, so the output is set even when the run
    // then ends with ParameterError.
    block.SetOutput(0, index);
    OXTextureFont* font = manager->GetFont(index);
    if (!font)
        return BlockAccess::ParameterError;
    // The array is optional: an empty input or another kind of object gives null here, and the
    // font keeps the glyphs it was created with.
    if (OXDataArray* glyphs = dynamic_cast<OXDataArray*>(block.ObjectInput(FontCoordinatesDataParameter)))
        OverrideFontGlyphs(*font, *glyphs);
    return BlockAccess::Done;
}

// Creates the array with its columns first and looks for the font afterwards. The output and
// Switch come last, so they are reached only once a font has been found.
int FontCoordinatesToDataArray(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXContext* engine = block.Context();
    const char* name = block.InputText(ArrayNameParameter);
    OXDataArray* array = dynamic_cast<OXDataArray*>(engine->CreateObject(OXCID_DATAARRAY, name, CreationOptions(block)));
    if (array) {
        for (const char* column : GlyphColumns)
            array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, column);
        // The scene of the behaviour's context is preferred, then the engine's current one; with
        // neither, the array is added to no scene.
        if (OXScene* scene = context.CurrentScene ? context.CurrentScene : engine->GetCurrentScene())
            scene->AddObjectToScene(array, 1);
    }
    OXFontManager* manager = FontManager(block);
    if (!manager)
        return BlockAccess::ParameterError;
    OXTextureFont* font = manager->GetFont(block.Input<int>(FontParameter, 0));
    if (!font)
        return BlockAccess::ParameterError;
    if (array) {
        for (int glyph = 0; glyph < ExportedGlyphs; ++glyph) {
            // The row goes in at the end, so its number equals glyph and the cells below can be
            // addressed with it.
            array->InsertRow(-1);
            const TextureFontGlyph& record = font->Glyphs[glyph];
            const float fields[GlyphFields] = { record.ustart,    record.vstart,     record.uwidth,
                                                record.uprewidth, record.upostwidth, record.vwidth };
            for (int column = 0; column < GlyphFields; ++column)
                array->SetElementValue(glyph, column, &fields[column], static_cast<int>(sizeof(float)));
        }
    }
    // The array is null here when it could not be created; the run still finishes normally.
    block.SetOutputObject(0, array);
    block.Switch();
    return BlockAccess::Done;
}

} // namespace

// For example 'A' (65) gives 33, or 161 when slanted. Code 10 gives -22 unslanted, and code 200
// slanted gives 296, both outside the sheet; the caller has to check the range.
int BitmapFontGlyph(unsigned char code, bool slanted) { return static_cast<int>(code) - 32 + (slanted ? 128 : 0); }

// Splits the number into column and row by whole division before turning to floats. Glyph 33 is
// column 1, row 2: u runs from 0.0625 to 0.125 and v from 0.125 to 0.1875.
BitmapGlyph BitmapFontCell(int glyph)
{
    const float column = static_cast<float>(glyph % 16);
    const float row = static_cast<float>(glyph / 16);
    return BitmapGlyph{ column / 16.0f, (column + 1.0f) / 16.0f, row / 16.0f, (row + 1.0f) / 16.0f };
}

// Needs no engine objects. Positions, UVs and Faces grow together by 4 vertices, 8 floats and 6
// indices for each character drawn, and BitmapFont relies on these proportions.
BitmapTextMesh LayoutBitmapText(std::string_view text, bool slanted, float x, float y, float scaleX, float scaleY)
{
    BitmapTextMesh mesh;
    // At the limit of 16383 characters there are 65532 vertices, so the highest index, 65531,
    // still fits the 16-bit faces.
    if (text.size() > BitmapFontLongestText) {
        text = text.substr(0, BitmapFontLongestText);
        mesh.Cut = true;
    }
    for (size_t index = 0; index < text.size(); ++index) {
        const int glyph = BitmapFontGlyph(static_cast<unsigned char>(text[index]), slanted);
        // Nothing is added for such a character, but index still advances, so the gap in the line
        // stays.
        if (glyph < 0 || glyph >= SheetCells)
            continue;
        const BitmapGlyph cell = BitmapFontCell(glyph);
        // The place comes from the character's index, not from the number of quads so far: with x
        // 10 and scaleX 8, index 2 spans 26 to 34. The right edge uses the same formula as the
        // next left edge, so neighbouring quads meet exactly.
        const float left = static_cast<float>(index) * scaleX + x;
        const float right = static_cast<float>(index + 1) * scaleX + x;
        // Taken before the insertion below, so it is the index of this quad's first vertex.
        const auto first = static_cast<uint16_t>(mesh.Positions.size());
        mesh.Positions.insert(mesh.Positions.end(), { NuVector(left, y, TextDepth), NuVector(left, y + scaleY, TextDepth),
                                                      NuVector(right, y + scaleY, TextDepth),
                                                      NuVector(right, y, TextDepth) });
        // In the order of the four positions above. VEnd goes with y and VStart with y + scaleY,
        // so with a positive scale the cell's first texel row lies at the greater y.
        mesh.UVs.insert(mesh.UVs.end(), { cell.UStart, cell.VEnd, cell.UStart, cell.VStart, cell.UEnd, cell.VStart,
                                          cell.UEnd, cell.VEnd });
        // Two triangles, 0-1-3 and 1-2-3, sharing the diagonal from 1 to 3 and wound the same way,
        // so both face the same side.
        mesh.Faces.insert(mesh.Faces.end(),
                          { first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 3),
                            static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                            static_cast<uint16_t>(first + 3) });
    }
    return mesh;
}

// Columns are matched by position, not by name. The result counts the rows gone through, including
// rows whose cells were skipped.
int OverrideFontGlyphs(OXTextureFont& font, OXDataArray& array)
{
    if (array.GetColumnCount() < GlyphFields || array.GetRowCount() < 1)
        return 0;
    const int rows = std::min(array.GetRowCount(), SheetCells);
    for (int row = 0; row < rows; ++row) {
        TextureFontGlyph& glyph = font.Glyphs[row];
        float* fields[GlyphFields] = { &glyph.ustart,    &glyph.vstart,     &glyph.uwidth,
                                       &glyph.uprewidth, &glyph.upostwidth, &glyph.vwidth };
        for (int column = 0; column < GlyphFields; ++column) {
            const OX_ARRAYTYPE type = array.GetColumnType(column);
            // The glyph keeps its present value for this field; the same holds when the cell
            // cannot be read.
            if (type != OX_ARRAYTYPE_FLOAT && type != OX_ARRAYTYPE_INT)
                continue;
            // Room for any cell's value, though only these two are read.
            uint64_t cell = 0;
            if (!array.GetElementValue(row, column, &cell))
                continue;
            if (type == OX_ARRAYTYPE_FLOAT) {
                // The cell's bytes already are a float and are copied unchanged.
                std::memcpy(fields[column], &cell, sizeof(float));
            } else {
                // An integer cell is read as an integer first and then converted, so 12 becomes
                // 12.0f; copying its bytes into the float would give a different number.
                int32_t whole = 0;
                std::memcpy(&whole, &cell, sizeof(whole));
                *fields[column] = static_cast<float>(whole);
            }
        }
    }
    return rows;
}

OXERROR CreateBitmapFontPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_BitmapFont", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Position", OXTYPE_2DVECTOR, "0,0");
        prototype.DeclareInParameter("Scale", OXTYPE_2DVECTOR, "1,1");
        prototype.DeclareInParameter("Text", OXTYPE_STRING);
        prototype.DeclareInParameter("cursiv", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Src Blend", BlendFactorType);
        prototype.DeclareInParameter("Dest Blend", BlendFactorType);
        prototype.DeclareInParameter("Color", OXTYPE_COLOR, "255,255,255,255");
        // The first local declared, hence index 0, which is GlyphTableLocal.
        prototype.DeclareLocalParameter("", OXTYPE_BUFFER);
        prototype.SetFunction(BitmapFont);
        prototype.SetBehaviorCallbackFct(BitmapFontCallback, AllCallbackMessages);
    });
}

OXERROR CreateCreateFontExPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF CreateFontEx", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Font Name", OXTYPE_STRING, "MyFont");
        prototype.DeclareInParameter("Font Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Horizontal/Vertical Character Number", OXTYPE_2DVECTOR, "16,8");
        prototype.DeclareInParameter("Proportionnal", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Font Bounds", OXTYPE_RECT, "(0,0),(0,0)");
        prototype.DeclareInParameter("First Character", OXTYPE_INT, "0");
        prototype.DeclareInParameter("FontCoordinatesData", OXTYPE_DATAARRAY);
        // The first output parameter, set by CreateFontEx as output 0.
        prototype.DeclareOutParameter("Font", OXTYPE_FONTTYPE);
        prototype.SetBehaviorFlags(FontBlockFlags);
        prototype.SetFunction(CreateFontEx);
    });
}

// ArrayName and Font have to stay in the order of FontArrayParameters, and the data array has to
// stay the first output parameter.
OXERROR CreateFontCoordinatesToDataArrayPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_FontCoordinatesToDataArray", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("ArrayName", OXTYPE_STRING, "MyFontData");
        prototype.DeclareInParameter("Font", OXTYPE_FONTTYPE);
        prototype.DeclareOutParameter("FontCoordinatesData", OXTYPE_DATAARRAY);
        prototype.SetFunction(FontCoordinatesToDataArray);
    });
}
