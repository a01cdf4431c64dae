// Writes the composition in which the player shows the interface blocks at
// work, laid out as InterfaceScene.h says: a font made by "Create System
// Font" from "DejaVu Sans" writes a "2D Text" and a "3D Text" and the
// caption of a "PushButton"; a panel under "Drag and Drop" within a limit;
// six icons that a "2D Grid Layout" places; a "BitmapText Display" of two
// lines from a bitmap-font sprite cut here from the same face; the test
// library's "Mouse Script", and its "Report" blocks on the button's and the
// panel's events.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "InterfaceScene.h"
#include "InterfaceTypes.h"
#include "NuColor.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXEnumStruct.h"
#include "OXFontManager.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXSprite.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "ScriptBuilder.h"
#include "TestCompositionFile.h"

namespace {

using namespace interfacescene;

constexpr OXGUID CreateSystemFontGuid(0x936334FC, 0xF243684F);
constexpr OXGUID Text2dGuid(0x055B29FE, 0x662D5CA0);
constexpr OXGUID Text3dGuid(0x1F5B2FE7, 0x6D355175);
constexpr OXGUID PushButtonGuid(0x761B7E64, 0x2B4C6911);
constexpr OXGUID DragAndDropGuid(0x39C45869, 0x3DCF3FC1);
constexpr OXGUID GridLayout2dGuid(0x265F342C, 0x95E466E6);
constexpr OXGUID BitmapTextDisplayGuid(0x049D487B, 0x57565345);
// Registered by the visual-effect library; stood in for when that library
// is not beside this one, so that the pin is saved with its type.
constexpr OXGUID TextAlignmentType(0x11223FAF, 0x1A9315F9);

// Colours are ARGB with alpha in the top byte. Paper is opaque black and turns transparent only
// through the sprite's colour key, so no glyph pixel may take that value unless it is background.
constexpr uint32_t Separator = 0xFFFF00FF;
constexpr uint32_t Ink = 0xFFFFFFFF;
constexpr uint32_t Paper = 0xFF000000;
// Used for the space and for any character whose measured width is zero, which would otherwise get
// no column between two separators.
constexpr int SpaceWidth = 6;

// Splits the bytes and scales each to 0..1: 0xFF336699 gives red 0.2, green 0.4, blue 0.6 and
// alpha 1. Alpha needs no mask, since shifting an unsigned 32-bit value by 24 leaves just eight
// bits.
NuColor ColorOf(uint32_t argb)
{
    return NuColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
}

// Builds the scene in one pass. Write sets the level and the font manager before it calls the
// helpers, which use both without checking them. Objects go into the level and into m_Saved, two
// separate steps: the first places them in the scene, the second has them written.
class SceneWriter
{
public:
    explicit SceneWriter(OXContext* context) : m_Context(context) {}

    // Returns false at the first thing that can't be made, before the file is saved; objects
    // already made stay in the context until main closes it.
    bool Write(const char* path)
    {
        m_Fonts = dynamic_cast<OXFontManager*>(m_Context->GetManagerByGuid(FONT_MANAGER_GUID));
        m_Level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Interface Level"));
        if (!m_Fonts || !m_Level)
            return false;
        m_Context->SetCurrentLevel(m_Level);
        Keep(m_Level);
        OXParameterManager* parameters = m_Context->GetParameterManager();
        // An existing registration is left alone, so the enumeration given here applies only when
        // no plugin has brought its own.
        if (!parameters->GetParameterTypeDescription(TextAlignmentType))
            parameters->RegisterNewEnum(TextAlignmentType, "Text Alignment", "Left=1,Right=2,Center=3");
        const int face = FaceIndex("DejaVu Sans");
        // The sprite is cut first, and its temporary font is deleted again before any script is
        // built. A face of -1 never reaches CreateFontTexture.
        OXSprite* bitmapFont = face >= 0 ? BitmapFontSprite(face) : nullptr;
        if (!bitmapFont)
            return false;

        ScriptBuilder demo(m_Context, Owner("Interface Demo"), "Demo Script");
        OXBehavior* font = demo.Block(CreateSystemFontGuid);
        if (!font)
            return false;
        demo.Text(font, 0, "Demo Font");
        demo.Value(font, 1, face);
        // Called after the name and the face are set, so whatever the block does in this callback
        // finds both in place.
        font->CallCallbackFunction(7);
        demo.Start(font);
        // This output is the link between the scripts: the title, the sign and the button all read
        // their font index from it. They follow the index the block yields when it runs, and no
        // fixed number is stored in them.
        OXParameterOut* fontIndex = font->GetOutputParameter(0);
        OXBehavior* bitmapText = demo.Block(BitmapTextDisplayGuid);
        if (!bitmapText)
            return false;
        demo.Value(bitmapText, 0, Nu2DVector(static_cast<float>(BitmapX), static_cast<float>(BitmapY)));
        demo.Value(bitmapText, 4, BitmapLineSpacing);
        demo.Text(bitmapText, 5, BitmapText);
        // The setting holds the sprite's object ID, not a pointer, so the ID is copied to a
        // variable whose address and size can be passed.
        const OX_ID spriteId = bitmapFont->GetID();
        bitmapText->SetLocalParameterValue(0, &spriteId, static_cast<int>(sizeof(spriteId)));
        // Comes after the sprite is stored in the local, so the block sees it when the callback
        // runs.
        bitmapText->CallCallbackFunction(13);
        demo.Start(bitmapText);
        demo.Start(demo.Block(MouseScriptGuid));

        // Colour 0 asks Frame for no material, which leaves the text as the only thing to see
        // here.
        OX2dEntity* title = Frame("Title", Title, 0);
        ScriptBuilder titleScript(m_Context, title, "Title Script");
        OXBehavior* text2d = titleScript.Block(Text2dGuid);
        if (!text2d)
            return false;
        // The source belongs to a block in another object's script. The direct source joins the
        // two without a link, so the order in which the scripts run is not set here.
        text2d->GetInputParameter(0)->SetDirectSource(fontIndex);
        titleScript.Text(text2d, 1, TitleText);
        titleScript.Value(text2d, 2, ALIGN_LEFT | ALIGN_TOP);
        titleScript.Start(text2d);

        OX3dEntity* sign = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Sign"));
        sign->SetPosition(SignX, SignY, SignZ);
        sign->SetScale(SignHalfWidth, SignHalfHeight, 1.0f);
        m_Level->AddObject(sign);
        Keep(sign);
        ScriptBuilder signScript(m_Context, sign, "Sign Script");
        OXBehavior* text3d = signScript.Block(Text3dGuid);
        if (!text3d)
            return false;
        text3d->GetInputParameter(0)->SetDirectSource(fontIndex);
        signScript.Text(text3d, 1, SignText);
        signScript.Value(text3d, 2, ALIGN_LEFT | ALIGN_TOP);
        signScript.Start(text3d);

        // The button draws itself from its block's pre-render callback.
        OX2dEntity* button = Frame("Button", Button, 0);
        ScriptBuilder buttonScript(m_Context, button, "Button Script");
        OXBehavior* push = buttonScript.Block(PushButtonGuid);
        if (!push)
            return false;
        // Inputs 0, 1 and 2 take the looks for released, pressed and over, in that order; input 3
        // is the font and 4 the caption.
        buttonScript.Object(push, 0, Material("Released", ButtonReleased));
        buttonScript.Object(push, 1, Material("Pressed", ButtonPressed));
        buttonScript.Object(push, 2, Material("Over", ButtonOver));
        push->GetInputParameter(3)->SetDirectSource(fontIndex);
        buttonScript.Text(push, 4, ButtonText);
        buttonScript.Start(push);
        // The reports sit in the same script as the button's block, so its outputs can be linked
        // to them directly. No entity is passed, and the second input of each report is left as it
        // was made.
        Report(buttonScript, push->GetOutput(0), "Pressed", nullptr);
        Report(buttonScript, push->GetOutput(1), "Released", nullptr);

        OX2dEntity* panel = Frame("Panel", Panel, PanelColor);
        ScriptBuilder panelScript(m_Context, panel, "Panel Script");
        OXBehavior* drag = panelScript.Block(DragAndDropGuid);
        if (!drag)
            return false;
        panelScript.Value(drag, 0,
                          NuRect(static_cast<float>(DragLimit.Left), static_cast<float>(DragLimit.Top),
                                 static_cast<float>(DragLimit.Right), static_cast<float>(DragLimit.Bottom)));
        panelScript.Start(drag);
        // Here the panel goes along with the label, so the report has an entity to work on as well
        // as a text.
        Report(panelScript, drag->GetOutput(0), "panel dragged", panel);
        Report(panelScript, drag->GetOutput(1), "panel dropped", panel);

        OX2dEntity* grid = Frame("Grid", Grid, GridColor);
        // The array mirrors the grid: one column for each grid column and one row for each grid
        // row, with an object in every element. All the columns share one name, so elements are
        // addressed by number.
        OXDataArray* icons = OXDataArray::Cast(m_Context->CreateObject(OXCID_DATAARRAY, "Icons"));
        for (int column = 0; column < GridColumns; ++column)
            icons->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "Icon");
        for (int row = 0; row < GridRows; ++row) {
            icons->AddRow();
            for (int column = 0; column < GridColumns; ++column) {
                // Numbers run along the rows. With three columns, row 1 and column 2 would give 1
                // * 3 + 2 = 5. The same number picks the name and the colour, so IconColors needs
                // an entry for each cell.
                const int icon = row * GridColumns + column;
                char name[16];
                std::snprintf(name, sizeof(name), "Icon %d", icon);
                // Placed anywhere: the layout gives each its cell.
                icons->SetElementObject(row, column, Frame(name, Box{ 600, 400, 620, 420 }, IconColors[icon]));
            }
        }
        // The icons have already been added and kept by Frame; the array that refers to them needs
        // the same two steps itself.
        m_Level->AddObject(icons);
        Keep(icons);
        ScriptBuilder gridScript(m_Context, grid, "Grid Script");
        OXBehavior* layout = gridScript.Block(GridLayout2dGuid);
        if (!layout)
            return false;
        gridScript.Object(layout, 0, icons);
        // Children are drawn over their parent.
        gridScript.Value(layout, 5, 1);
        gridScript.Start(layout);

        // Attachment is checked once all six scripts are built, and one that is not on its owner
        // stops the run, so no composition lacking a script is written.
        for (ScriptBuilder* script : { &demo, &titleScript, &signScript, &buttonScript, &panelScript, &gridScript })
            if (!script->IsAttached())
                return false;
        const OXERROR written = SaveTestComposition(m_Context, path, m_Saved);
        std::printf("saved %d objects to %s: %d\n", m_Saved.GetCount(), path, written);
        return written == OX_OK;
    }

private:
    // Only notes the object for saving. Order is that of creation, with the level first; a
    // material comes before the frame that uses it.
    void Keep(OXObject* object) { m_Saved.InsertRear(object); }

    // Gives the enumeration's value for the name, or -1 when the type has no description or no
    // entry matches. Entries without a name are skipped, because strcmp must not be given null.
    int FaceIndex(const char* name)
    {
        OXParameterManager* parameters = m_Context->GetParameterManager();
        const OXEnumStruct* faces = parameters->GetEnumDescByType(parameters->ParameterGuidToType(OXTYPE_FONTNAME));
        for (int index = 0; faces && index < faces->Count; ++index)
            if (faces->Names[index] && std::strcmp(faces->Names[index], name) == 0)
                return faces->Values[index];
        return -1;
    }

    // A 3D entity that serves to carry a script; it is given neither a position nor a mesh.
    OX3dEntity* Owner(const char* name)
    {
        OX3dEntity* owner = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, name));
        m_Level->AddObject(owner);
        Keep(owner);
        return owner;
    }

    OXMaterial* Material(const char* name, uint32_t color)
    {
        auto* material = dynamic_cast<OXMaterial*>(m_Context->CreateObject(OXCID_MATERIAL, name));
        material->SetDiffuse(ColorOf(color));
        m_Level->AddObject(material);
        Keep(material);
        return material;
    }

    // A colour of 0 means no material, so fully transparent black can't be asked for as a colour.
    // The material takes the frame's own name, which is allowed because the two are objects of
    // different classes.
    OX2dEntity* Frame(const char* name, const Box& box, uint32_t color)
    {
        OX2dEntity* entity = OX2dEntity::Cast(m_Context->CreateObject(OX2dEntity::ClassID, name));
        entity->SetRect(NuRect(static_cast<float>(box.Left), static_cast<float>(box.Top),
                               static_cast<float>(box.Right), static_cast<float>(box.Bottom)));
        if (color)
            entity->SetMaterial(Material(name, color));
        m_Level->AddObject(entity);
        Keep(entity);
        return entity;
    }

    // Puts a reporting block in the script and has the event start it. The event must belong to a
    // block of that same script. The entity is optional and is passed by its ID.
    void Report(ScriptBuilder& script, OXBehaviorIO* event, const char* label, OX2dEntity* entity)
    {
        OXBehavior* report = script.Block(ReportGuid);
        if (!report)
            return;
        script.Text(report, 0, label);
        if (entity)
            script.Value(report, 1, entity->GetID());
        script.Link(event, report->GetInput(0));
    }

    // The printable characters of the face, as the texture font cuts them
    // from its texture, side by side in a strip with a separator column
    // before each; ink white on black, black transparent.
    OXSprite* BitmapFontSprite(int face)
    {
        // Working material only: this texture is neither added to the level nor kept, so it does
        // not reach the file. What survives of it is the copy in the sprite.
        OXTexture* texture = m_Fonts->CreateFontTexture(face, 2, 0, 400, 0, 0, 0, 1, 0);
        if (!texture)
            return nullptr;
        NuRect zone;
        const Nu2DVector grid(16.0f, 8.0f);
        // The font is made for its glyph table, which tells where each character lies in the
        // texture. The index is kept to fetch the font now and to delete it at the end.
        const int index = m_Fonts->CreateTextureFont("Bitmap Source", texture, &zone, &grid, 0, 0, 0.3f);
        OXTextureFont* font = m_Fonts->GetFont(index);
        const uint8_t* pixels = texture->LockSurfacePtr(-1);
        if (!font || !pixels)
            return nullptr;
        const int textureWidth = texture->GetWidth();
        const int textureHeight = texture->GetHeight();
        struct Cut {
            int Left, Top, Width;
        };
        std::vector<Cut> cuts;
        int height = 0;
        // Each character adds its own width and one separator column to a start of 1: widths of 6
        // and 9 give 1 + 7 + 10 = 18. The sum has to be complete before the image is created,
        // hence two passes over the characters.
        int width = 1;
        // Codes 32 to 126 are 95 characters, and cuts keeps them in code order: entry 0 is the
        // space, entry 33 is 'A' (65 - 32). The strip has no other index, so none may be left out.
        for (int code = 32; code <= 126; ++code) {
            const TextureFontGlyph& glyph = font->Glyphs[code];
            // Glyph places are fractions of the texture, so they are scaled to pixels: 0.125 of a
            // width of 256 is 32. Rounding matters, as a product of 31.9999 would be cut down to
            // 31 and shift the glyph by a column.
            Cut cut{ static_cast<int>(std::lround(glyph.ustart * static_cast<float>(textureWidth))),
                     static_cast<int>(std::lround(glyph.vstart * static_cast<float>(textureHeight))),
                     static_cast<int>(std::lround(glyph.uwidth * static_cast<float>(textureWidth))) };
            if (code == ' ' || cut.Width <= 0)
                cut.Width = SpaceWidth;
            // The strip has one height for all characters, that of the tallest.
            height = std::max(height, static_cast<int>(std::lround(glyph.vwidth * static_cast<float>(textureHeight))));
            cuts.push_back(cut);
            width += cut.Width + 1;
        }
        OXSprite* sprite = OXSprite::Cast(m_Context->CreateObject(OXSprite::ClassID, "Bitmap Font"));
        if (!sprite || !sprite->CreateImage(width, height, 32, 0))
            return nullptr;
        // Runs on through the whole strip. The separator of the space is at 0 and its blank
        // columns at 1 to 6, so the next separator stands at 7.
        int x = 0;
        for (size_t cut = 0; cut < cuts.size(); ++cut) {
            // Only the top pixel of the column has the separator colour; below it is paper, so the
            // marks can be found by scanning the first row.
            for (int row = 0; row < height; ++row)
                sprite->SetPixel(x, row, row == 0 ? Separator : Paper, -1);
            ++x;
            for (int column = 0; column < cuts[cut].Width; ++column, ++x)
                for (int row = 0; row < height; ++row) {
                    const int u = cuts[cut].Left + column;
                    const int v = cuts[cut].Top + row;
                    // Entry 0, the space, is left blank without reading the texture, as its width
                    // is not a measured one. The bounds keep a glyph near an edge from reading
                    // outside the pixels, since the common height may exceed its own. Whatever is
                    // skipped stays 0 and becomes paper.
                    const bool inside = cut != 0 && u >= 0 && v >= 0 && u < textureWidth && v < textureHeight;
                    uint32_t texel = 0;
                    if (inside)
                        std::memcpy(&texel, pixels + (static_cast<size_t>(v) * textureWidth + u) * 4, 4);
                    // Smooth edges are reduced to two colours by alpha: 0x7F gives paper and 0x80
                    // gives ink. A colour key matches one exact colour, so a half-tone would
                    // remain as a dark rim.
                    sprite->SetPixel(x, row, (texel >> 24) >= 0x80 ? Ink : Paper, -1);
                }
        }
        // Must follow the last read through pixels, which is valid only while the surface is
        // locked.
        texture->ReleaseSurfacePtr(-1);
        sprite->SetTransparentColor(Paper);
        sprite->SetTransparent(1);
        // The sprite is a source of characters for the display block, not something to be seen
        // itself.
        sprite->Show(OX_HIDE);
        m_Level->AddObject(sprite);
        Keep(sprite);
        // Last use of the font: cuts holds copies of its measures, but font and the glyph
        // references must not be used after this. Deleting it keeps the working font out of the
        // saved composition.
        m_Fonts->DeleteFont(index);
        return sprite;
    }

    OXContext* m_Context;
    OXFontManager* m_Fonts = nullptr;
    OXLevel* m_Level = nullptr;
    OXObjectArray m_Saved;
};

// The player asks for its settings in a dialog when their file is missing,
// and in a real window the dialog waits for a user: the test's settings are
// written beside the composition.
bool WriteSettings(const char* path)
{
    FILE* file = std::fopen(path, "w");
    if (!file)
        return false;
    // The window takes its size from the scene's own constants, so the pixel positions in the
    // composition fit the window they are shown in.
    std::fprintf(file, "[Graphics]\nWidth=%d\nHeight=%d\nFullScreen=0\n[Startup]\nLogMode=1\n", Width, Height);
    // Output is buffered, so a full disk may show only when the file is closed; the result of
    // fclose therefore decides.
    return std::fclose(file) == 0;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 5) {
        std::printf("usage: WriteInterfaceComposition <composition> <render engines folder> <building blocks folder> "
                    "<player settings>\n");
        return 2;
    }
    // Done before the engine starts, so a failure here has nothing to shut down.
    if (!WriteSettings(arguments[4]))
        return 1;
    OXStartUp();
    OXPluginManager* plugins = OXGetPluginManager();
    plugins->ParsePlugins(arguments[2]);
    plugins->ParsePlugins(arguments[3]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    int result = 1;
    {
        // The inner scope ends the writer, with its object array and its context pointer, before
        // the context is closed.
        SceneWriter writer(context);
        result = writer.Write(arguments[1]) ? 0 : 1;
    }
    OXCloseContext(context);
    OXShutdown();
    return result;
}
