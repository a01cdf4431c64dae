// Writes the composition in which the player shows texture fonts at work:
// two texture fonts saved in the font manager's chunk, one on a grid
// texture drawn here and one on a texture rendered from the installed face
// "DejaVu Sans"; fifty 2D entities "Label 00" to "Label 49" of z-orders
// 0 to 6 and a 3D entity "Sign"; and an object whose script runs the test
// library's "Font Labels" with "Font Type" values naming the two fonts.
// A font on a dynamic texture comes first and is not saved, so the values
// saved name other indices than those of this context.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "FontLabelsBlocks.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "GraphBuilder.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "TestCompositionFile.h"

namespace {

// Returns null when the texture or its surface can't be made; the caller treats that as the end of
// the run. The size is fixed because the pixel arithmetic below and the 16 by 8 font grid both
// count on 128 by 64.
OXTexture* GridTexture(OXContext* context, const char* name, bool dynamic)
{
    auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, name, dynamic ? OX_CREATE_DYNAMIC : 0));
    if (!texture || !texture->Create(128, 64, 32, 0))
        return nullptr;
    if (uint8_t* pixels = texture->LockSurfacePtr(-1)) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                // Each font cell is 8 by 8 pixels, since 128 / 16 = 8 and 64 / 8 = 8. Ink fills
                // columns 1 to 5 and rows 1 to 6 of a cell, so a clear border keeps neighbouring
                // characters apart. Pixel (13, 9) gives 5 and 1 and is ink; (14, 9) gives 6 and is
                // not.
                const bool ink = x % 8 >= 1 && x % 8 <= 5 && y % 8 >= 1 && y % 8 <= 6;
                // Ink and background share the same white and differ in alpha alone, so blending
                // across an edge brings in no dark fringe.
                const uint32_t value = ink ? 0xFFFFFFFFu : 0x00FFFFFFu;
                std::memcpy(pixels + (y * 128 + x) * 4, &value, 4);
            }
        texture->ReleaseSurfacePtr(-1);
    }
    return texture;
}

// Returns the value of the enumeration entry, not its position in the list, because that value is
// what CreateFontTexture takes. The result is -1 when no name matches or when the type has no
// description, in which case the loop never starts.
int FaceIndex(OXContext* context, const char* name)
{
    OXParameterManager* parameters = context->GetParameterManager();
    const OXEnumStruct* faces = parameters->GetEnumDescByType(parameters->ParameterGuidToType(OXTYPE_FONTNAME));
    for (int index = 0; faces && index < faces->Count; ++index)
        if (std::strcmp(faces->Names[index], name) == 0)
            return faces->Values[index];
    return -1;
}

int WriteComposition(OXContext* context, const char* path)
{
    auto* fonts = dynamic_cast<OXFontManager*>(context->GetManagerByGuid(FONT_MANAGER_GUID));
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Fonts Level"));
    if (!fonts || !level)
        return 1;
    context->SetCurrentLevel(level);
    const Nu2DVector grid(16, 8);
    NuRect bounds;
    OXTexture* scratch = GridTexture(context, "Scratch", true);
    OXTexture* blocks = GridTexture(context, "Blocks", false);
    OXTexture* face = fonts->CreateFontTexture(FaceIndex(context, "DejaVu Sans"), 2, 0, 400, 0, 0, 0, 0, 0);
    if (!scratch || !blocks || !face)
        return 1;
    level->AddObject(blocks);
    const int dynamic = fonts->CreateTextureFont("Scratch Font", scratch, &bounds, &grid, 0, 32, 0.3f);
    // Every font starts from a fresh rectangle, not from what the previous call may have left in
    // this one.
    bounds = NuRect();
    const int blockFont = fonts->CreateTextureFont("Block Font", blocks, &bounds, &grid, 0, 32, 0.3f);
    bounds = NuRect();
    const int faceFont = fonts->CreateTextureFont("DejaVu Font", face, &bounds, &grid, 0, 0, 0.3f);
    // The exact indices matter, not just success. The scratch font has to occupy 1 so that the
    // script stores 2 and 3; a font already present, or one not made, would shift them and spoil
    // what the composition is for.
    if (dynamic != 1 || blockFont != 2 || faceFont != 3)
        return 1;

    OXObjectArray saved;
    saved.InsertRear(level);
    saved.InsertRear(blocks);
    // The rendered texture is not added to the level, so this list is what names it for saving.
    // The scratch texture is in neither place.
    saved.InsertRear(face);
    char name[32];
    for (int label = 0; label < FontLabelCount; ++label) {
        std::snprintf(name, sizeof(name), "Label %02d", label);
        OX2dEntity* entity = OX2dEntity::Cast(context->CreateObject(OX2dEntity::ClassID, name));
        if (!entity)
            return 1;
        entity->SetZOrder(FontLabelZOrder(label));
        level->AddObject(entity);
        saved.InsertRear(entity);
    }
    OX3dEntity* sign = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Sign"));
    const NuVector ahead(0, 0, 20);
    sign->SetPosition(&ahead);
    level->AddObject(sign);
    saved.InsertRear(sign);

    OXBeObject* labeller = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Labeller"));
    if (!labeller)
        return 1;
    compose::GraphBuilder script(context, labeller, "Labels Script");
    OXBehavior* block = script.Block(FontLabelsGuid);
    script.Start(block);
    // Input 0 gets the rendered face's font, index 3, and input 1 the drawn grid's, index 2. Each
    // goes through a local of the font type, so the saved value carries its type and is not a bare
    // integer.
    for (const auto& [input, font] : {std::pair{0, faceFont}, std::pair{1, blockFont}})
        script.Read(block, input, script.LocalValue(input ? "sign font" : "labels font", OXTYPE_FONTTYPE, font));
    // Faults are printed before completeness is tested, so a run that stops here has said why.
    for (const std::string& fault : script.Faults())
        std::printf("not made: %s\n", fault.c_str());
    if (!script.IsComplete())
        return 1;
    level->AddObject(labeller);
    saved.InsertRear(labeller);

    const OXERROR written = SaveTestComposition(context, path, saved);
    std::printf("saved %d objects to %s: %d\n", saved.GetCount(), path, written);
    return written == OX_OK ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    // Exit code 2 means wrong usage; 1 means that the context or the composition could not be
    // made.
    if (argumentCount < 4) {
        std::printf("usage: WriteFontsComposition <composition> <render engines folder> <building blocks folder>\n");
        return 2;
    }
    OXStartUp();
    OXPluginManager* plugins = OXGetPluginManager();
    plugins->ParsePlugins(arguments[2]);
    plugins->ParsePlugins(arguments[3]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    // The result is held until the context is closed and the engine shut down, so a failed write
    // goes through the same cleanup as a good one.
    const int result = WriteComposition(context, arguments[1]);
    OXCloseContext(context);
    OXShutdown();
    return result;
}
