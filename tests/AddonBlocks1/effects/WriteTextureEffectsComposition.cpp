// Writes the texture-effects composition the player plays (see
// TextureEffectsComposition.h): the probe and "Water Texture" in a script
// of the water texture, which a panel shows; "Gauge" on a bar whose
// progression the probe gives; "BF_BitmapFont" writing a text from a
// letter sheet and "BF_CreateFontEx" making a font of another sheet, both
// started by a director.
#include <cstdio>
#include <string>

#include "CompositionBuilder.h"
#include "GraphBuilder.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXTexture.h"
#include "TextureEffectsComposition.h"

namespace {

using namespace textureeffects;

constexpr OXGUID WaterTextureGuid(0x3DF93DDC, 0x9C89C141);
constexpr OXGUID GaugeGuid(0x6A777FC4, 0x1DC17B23);
constexpr OXGUID BitmapFontGuid(0x173E60FF, 0x4DB14BCC);
constexpr OXGUID CreateFontExGuid(0x260E4EB0, 0x0E256B90);
constexpr OX_CLASSID Class2dEntity = 27;

// A sheet of cells with a bar of ink each, wider in later cells.
OXTexture* Sheet(compose::CompositionBuilder& builder, const char* name, int width, int height, int columns, int rows)
{
    const int cellWidth = width / columns;
    const int cellHeight = height / rows;
    return builder.Picture(name, width, height, [=](int x, int y) {
        const int cell = (y / cellHeight) * columns + x / cellWidth;
        const int inX = x % cellWidth;
        const int inY = y % cellHeight;
        const bool ink = inX >= 2 && inX < 3 + cell % (cellWidth - 4) && inY >= 3 && inY < cellHeight - 3;
        return ink ? 0xFFFFFFFFu : 0x00000000u;
    });
}

OX2dEntity* Panel(compose::CompositionBuilder& builder, const char* name, const NuRect& rect, OXMaterial* material)
{
    auto* panel = builder.Make<OX2dEntity>(Class2dEntity, name);
    panel->SetMaterial(material);
    panel->SetRect(rect);
    return panel;
}

OXMaterial* Textured(compose::CompositionBuilder& builder, const char* name, OXTexture* texture)
{
    OXMaterial* material = builder.Flat(name, NuColor(1, 1, 1));
    material->SetTexture0(texture);
    return material;
}

bool WriteComposition(OXContext* context, const char* path, const char* savedAfterRun)
{
    compose::CompositionBuilder builder(context, "Effects Level");
    OXTexture* water = builder.Picture("Water", WaterSide, WaterSide, [](int, int) { return 0u; });
    // In the scene, so that its script runs.
    builder.Level()->AddObject(water);
    Panel(builder, "Pool", NuRect(240, 20, 304, 84), Textured(builder, "Pool", water));
    OX2dEntity* bar = Panel(builder, "Bar", NuRect(BarLeft, BarTop, BarRight, BarBottom),
                            builder.Flat("Bar", NuColor(0.1f, 0.9f, 0.2f)));

    // The probe drops, logs and gives the progression, then the ripple steps.
    compose::GraphBuilder pool = builder.Script(water);
    OXBehavior* probe = pool.Block(EffectsProbeGuid);
    pool.Start(probe);
    pool.Object(probe, WaterParameter, water);
    pool.Object(probe, BarParameter, bar);
    pool.Text(probe, SavePathParameter, savedAfterRun);
    OXBehavior* ripple = pool.Block(WaterTextureGuid);
    pool.Link(probe, 0, ripple, 0);
    pool.Value(ripple, 0, Damping);
    // The second slot, as attaching the block to its texture makes it.
    ripple->CallCallbackFunction(OXCB_ATTACH);

    compose::GraphBuilder filling = builder.Script(bar);
    OXBehavior* gauge = filling.Block(GaugeGuid);
    filling.Start(gauge);
    filling.Read(gauge, 0, probe->GetOutputParameter(0));
    filling.Value(gauge, 1, 4);
    filling.Value(gauge, 2, 1);

    auto* director = builder.Make<OXBeObject>(OXCID_BEOBJECT, "Director");
    compose::GraphBuilder texts = builder.Script(director);
    OXBehavior* letters = texts.Block(BitmapFontGuid);
    texts.Start(letters);
    texts.Object(letters, 0, Textured(builder, "Letters", Sheet(builder, "Letter Sheet", 256, 256, 16, 16)));
    texts.Value(letters, 1, Nu2DVector(-1.0f, -0.5f));
    texts.Value(letters, 2, Nu2DVector(1.0f, 1.0f));
    texts.Text(letters, 3, BitmapText);
    OXBehavior* font = texts.Block(CreateFontExGuid);
    texts.Start(font);
    texts.Text(font, 0, "Sheet Font");
    texts.Object(font, 1, Sheet(builder, "Font Sheet", 256, 128, 16, 8));
    texts.Value(font, 2, Nu2DVector(16.0f, 8.0f));
    texts.Value(font, 3, 1);
    texts.Value(font, 4, NuRect(0, 0, 0, 0));
    texts.Value(font, 5, 0);

    for (const auto* graph : { &pool, &filling, &texts })
        for (const std::string& fault : graph->Faults())
            std::printf("fault: %s\n", fault.c_str());
    const OXERROR written = builder.Save(path);
    std::printf("saved %s: %d\n", path, written);
    return written == OX_OK && builder.IsComplete() && pool.IsComplete() && filling.IsComplete() && texts.IsComplete();
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 5) {
        std::printf("usage: WriteTextureEffectsComposition <composition> <render engines> <building blocks> "
                    "<composition saved after the run>\n");
        return 2;
    }
    OXStartUp();
    for (int folder = 2; folder < 4; ++folder)
        OXGetPluginManager()->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    const bool written = WriteComposition(context, arguments[1], arguments[4]);
    OXCloseContext(context);
    OXShutdown();
    return written ? 0 : 1;
}
