// The probe library of the texture-effects run: its one block, "Effects
// Probe", drops a texel into the water texture at the first frame, feeds
// the gauge's progression through its output, writes the water row, the
// bar's rectangle, the text mesh and the texture font's glyph to the
// console every frame (the player logs it), writes with the texture font
// on the screen after each render, and saves the composition at the save
// frame.
#include <algorithm>
#include <string>

#include "InterfaceTypes.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "TestBlockLibrary.h"
#include "TextureEffectsComposition.h"

namespace {

using namespace textureeffects;

// Kept at file scope so that a pointer to it stays valid after OXGetPluginInfo returns.
OXPluginInfo info;
constexpr int FrameLocal = 0;

void WriteWithTheFont(OXRenderContext* render, void* argument)
{
    auto* manager = static_cast<OXFontManager*>(argument);
    const Nu2DVector at(20.0f, 200.0f);
    const Nu2DVector scale(2.0f, 2.0f);
    // Font 1 is the same index whose glyph the probe logs. The colour 0xFFFFFF00 is opaque yellow,
    // which the run's test looks for on the screenshot.
    manager->DrawText(render, 1, "AB", &at, &scale, 0xFFFFFF00, 0xFFFFFF00);
}

void SaveComposition(OXContext* context, const char* path)
{
    OXObjectArray saved;
    if (OXLevel* level = context->GetCurrentLevel())
        saved.InsertRear(level);
    // Objects the engine marks private or dynamic stay out of the file. Class 27 is that of the
    // gauge's bar, which the run's test looks up by the same number.
    for (OX_CLASSID classId : { OXCID_TEXTURE, OXCID_MATERIAL, OXCID_MESH, OXCID_3DENTITY, OX_CLASSID(27) })
        for (OXObject* object : context->GetObjectListByType(classId, 1))
            if (!object->IsPrivate() && !object->IsDynamic())
                saved.InsertRear(object);
    // The save itself happens inside this call's arguments, so dropping the log line would drop
    // the save too.
    context->OutputToConsoleEx("Saved %s: %d", path, context->Save(path, &saved, 0xFFFFFFFF));
}

int RunEffectsProbe(const OXBehaviorContext& context)
{
    OXBehavior& probe = *context.Behavior;
    OXContext& engine = *context.Context;
    probe.ActivateInput(0, 0);
    int frame = 0;
    // The count lives in the block's local parameter, which starts at "0", so the first run sees
    // frame 1.
    probe.GetLocalParameterValue(FrameLocal, &frame);
    ++frame;
    probe.SetLocalParameterValue(FrameLocal, &frame, sizeof(frame));

    auto* water = dynamic_cast<OXTexture*>(probe.GetInputParameterObject(WaterParameter));
    if (water) {
        // The drop falls once, before the row is logged, so the first row already shows its 255.
        if (frame == 1)
            water->SetPixel(DropX, DropY, 0xFFFFFFFF, water->GetCurrentSlot());
        std::string row;
        // Columns 8 to 24, with the drop at 16 in the middle. The lowest byte is enough, as the
        // drop is the same in all four channels. The run's test parses this line, so its wording
        // and order must stay in step with it.
        for (int x = FirstLogged; x < FirstLogged + LoggedCount; ++x)
            row += " " + std::to_string(water->GetPixel(x, DropY) & 0xFF);
        engine.OutputToConsoleEx("Water %d slot %d:%s", frame, water->GetCurrentSlot(), row.c_str());
    }
    // Frame 5 gives 0.25 and frame 20 gives 1, where it stays. Without the cast the division would
    // be of integers and give 0 until frame 20.
    const float progression = std::min(static_cast<float>(frame) / FillFrames, 1.0f);
    probe.SetOutputParameterValue(0, &progression, sizeof(progression));
    if (auto* bar = OX2dEntity::Cast(probe.GetInputParameterObject(BarParameter))) {
        NuRect rect;
        bar->GetRect(rect);
        engine.OutputToConsoleEx("Gauge %d: %.3f %.3f %.3f %.3f", frame, rect.left, rect.top, rect.right, rect.bottom);
    }
    if (auto* text = OX3dEntity::Cast(engine.GetObjectByNameAndClass("Ent", OXCID_3DENTITY))) {
        if (OXMesh* mesh = text->GetCurrentMesh()) {
            NuVector first;
            NuVector last;
            mesh->GetVertexPosition(0, &first);
            // "AB" is expected to give 8 vertices, so the last is number 7, a corner of the second
            // letter; with vertex 0 it shows the extent of the text.
            mesh->GetVertexPosition(mesh->GetVertexCount() - 1, &last);
            engine.OutputToConsoleEx("Text %d: %d %d %.3f %.3f %.3f %.3f", frame, mesh->GetVertexCount(),
                                     mesh->GetFaceCount(), first.x, first.y, last.x, last.z);
        }
    }
    auto* fonts = static_cast<OXFontManager*>(engine.GetManagerByGuid(FONT_MANAGER_GUID));
    if (OXTextureFont* font = fonts ? fonts->GetFont(1) : nullptr) {
        const TextureFontGlyph& glyph = font->Glyphs[static_cast<unsigned char>('A')];
        engine.OutputToConsoleEx("Font %d: %.4f %.4f %.4f %.4f", frame, glyph.ustart, glyph.vstart, glyph.uwidth,
                                 glyph.vwidth);
        // The callback casts its argument back to OXFontManager, so exactly this pointer must be
        // passed.
        if (context.CurrentRenderContext)
            context.CurrentRenderContext->AddPostSpriteRenderCallback(WriteWithTheFont, fonts, 1);
    }
    // The counter meets this value once, so there is one save. A null or empty path skips it.
    if (frame == SaveFrame) {
        const char* path = static_cast<const char*>(probe.GetInputParameterReadDataPtr(SavePathParameter));
        if (path && *path)
            SaveComposition(&engine, path);
    }
    probe.ActivateOutput(0, 1);
    // The input was switched off at the start; this result is what makes the block run again on
    // the next frame.
    return OXBR_ACTIVATENEXTFRAME;
}

OXERROR CreateEffectsProbe(OXBehaviorPrototype** result)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype("Effects Probe");
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->DeclareInput("In");
    prototype->DeclareOutput("Out");
    // The order of declaration gives the indices: Water, Bar and Save Path must follow
    // ProbeParameters, and "Frame" must stay the first local parameter to match FrameLocal.
    prototype->DeclareInParameter("Water", OXTYPE_TEXTURE);
    prototype->DeclareInParameter("Bar", OXTYPE_OBJECT);
    prototype->DeclareInParameter("Save Path", OXTYPE_STRING);
    prototype->DeclareOutParameter("Progression", OXTYPE_PERCENTAGE);
    prototype->DeclareLocalParameter("Frame", OXTYPE_INT, "0");
    prototype->SetFunction(RunEffectsProbe);
    *result = prototype;
    return OX_OK;
}

} // namespace

// C linkage and default visibility keep the plain name exported, even when the library is built
// with hidden symbols, so it can be looked up by name.
extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return 1; }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return TestLibraryInfo(info, index, ProbeLibraryGuid, "Texture Effects Probe");
}

extern "C" __attribute__((visibility("default"))) void RegisterBehaviorDeclarations(
    XArray<OXObjectDeclaration*>* declarations)
{
    DeclareTestBlocks(declarations, OXCID_BEOBJECT, "Tests/Effects",
                      { { "Effects Probe", EffectsProbeGuid, CreateEffectsProbe } });
}
