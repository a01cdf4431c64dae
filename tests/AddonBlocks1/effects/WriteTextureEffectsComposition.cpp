// Writes the texture-effects composition the player plays (see
// TextureEffectsComposition.h): the probe and "Water Texture" in a script
// of the water texture, which a panel shows; "Gauge" on a bar whose
// progression the probe gives; "BF_BitmapFont" writing a text from a
// letter sheet and "BF_CreateFontEx" making a font of another sheet, both
// started by a director.
#include <cstdio>
#include <string>
#include <vector>

#include "NuColor.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXTexture.h"
#include "TestCompositionFile.h"
#include "TextureEffectsComposition.h"

namespace {

using namespace textureeffects;

constexpr OXGUID WaterTextureGuid(0x3DF93DDC, 0x9C89C141);
constexpr OXGUID GaugeGuid(0x6A777FC4, 0x1DC17B23);
constexpr OXGUID BitmapFontGuid(0x173E60FF, 0x4DB14BCC);
constexpr OXGUID CreateFontExGuid(0x260E4EB0, 0x0E256B90);
constexpr OX_CLASSID Class2dEntity = 27;

class Builder
{
public:
    explicit Builder(OXContext* context) : m_Context(context)
    {
        m_Level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Effects Level"));
        context->SetCurrentLevel(m_Level);
    }

    template <class T>
    T* Make(OX_CLASSID classId, const char* name)
    {
        OXObject* object = m_Context->CreateObject(classId, name);
        m_Saved.push_back(object);
        if (auto* member = OXBeObject::Cast(object); member && classId != OXCID_MATERIAL)
            m_Level->AddObject(member);
        return dynamic_cast<T*>(object);
    }

    OXMaterial* Flat(const char* name, const NuColor& color, OXTexture* texture = nullptr)
    {
        auto* material = Make<OXMaterial>(OXCID_MATERIAL, name);
        material->SetDiffuse(color);
        material->SetEmissive(color);
        material->SetTwoSided(1);
        if (texture)
            material->SetTexture0(texture);
        return material;
    }

    // A sheet of cells with a bar of ink each, wider in later cells.
    OXTexture* Sheet(const char* name, int width, int height, int columns, int rows)
    {
        auto* sheet = Make<OXTexture>(OXCID_TEXTURE, name);
        sheet->Create(width, height, 32, 0);
        const int cellWidth = width / columns;
        const int cellHeight = height / rows;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int cell = (y / cellHeight) * columns + x / cellWidth;
                const int inX = x % cellWidth;
                const int inY = y % cellHeight;
                const bool ink = inX >= 2 && inX < 3 + cell % (cellWidth - 4) && inY >= 3 && inY < cellHeight - 3;
                sheet->SetPixel(x, y, ink ? 0xFFFFFFFFu : 0x00000000u);
            }
        return sheet;
    }

    OX2dEntity* Panel(const char* name, const NuRect& rect, OXMaterial* material)
    {
        auto* panel = Make<OX2dEntity>(Class2dEntity, name);
        panel->SetMaterial(material);
        panel->SetRect(rect);
        return panel;
    }

    // A script of the owner that starts with the scene and fires the
    // block's input.
    OXBehavior* Started(OXBeObject* owner, OXGUID guid, int input)
    {
        auto* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        script->CreateInput("Start");
        owner->AddScript(script);
        OXBehavior* block = Add(script, guid);
        Link(script, script->GetInput(0), block->GetInput(input));
        return block;
    }

    OXBehavior* Add(OXBehavior* script, OXGUID guid)
    {
        auto* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (block->InitFromGuid(guid) != OX_OK)
            std::printf("no block %08X\n", guid.d1);
        script->AddSubBehavior(block);
        return block;
    }

    void Link(OXBehavior* script, OXBehaviorIO* from, OXBehaviorIO* to)
    {
        auto* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        script->AddSubBehaviorLink(link);
    }

    OXParameterLocal* Source(OXBehavior* block, int input)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        OXParameterLocal* source = block->GetParent()->CreateLocalParameter(parameter->GetName(), parameter->GetType());
        parameter->SetDirectSource(source);
        return source;
    }

    template <class T>
    void Value(OXBehavior* block, int input, const T& value)
    {
        Source(block, input)->SetValue(&value, static_cast<int>(sizeof(T)));
    }

    void Text(OXBehavior* block, int input, const char* text) { Source(block, input)->SetStringValue(text); }

    OXERROR Save(const char* path)
    {
        OXObjectArray saved;
        saved.InsertRear(m_Level);
        for (OXObject* object : m_Saved)
            saved.InsertRear(object);
        return SaveTestComposition(m_Context, path, saved);
    }

private:
    OXContext* m_Context;
    OXLevel* m_Level = nullptr;
    std::vector<OXObject*> m_Saved;
};

OXERROR WriteComposition(OXContext* context, const char* path, const char* savedAfterRun)
{
    Builder builder(context);
    auto* water = builder.Make<OXTexture>(OXCID_TEXTURE, "Water");
    water->Create(WaterSide, WaterSide, 32, 0);
    builder.Panel("Pool", NuRect(240, 20, 304, 84), builder.Flat("Pool", NuColor(1, 1, 1), water));
    OX2dEntity* bar = builder.Panel("Bar", NuRect(BarLeft, BarTop, BarRight, BarBottom),
                                    builder.Flat("Bar", NuColor(0.1f, 0.9f, 0.2f)));

    OXBehavior* probe = builder.Started(water, EffectsProbeGuid, 0);
    builder.Value(probe, WaterParameter, water->GetID());
    builder.Value(probe, BarParameter, bar->GetID());
    builder.Text(probe, SavePathParameter, savedAfterRun);
    OXBehavior* ripple = builder.Add(probe->GetParent(), WaterTextureGuid);
    builder.Link(probe->GetParent(), probe->GetOutput(0), ripple->GetInput(0));
    builder.Value(ripple, 0, Damping);
    // The second slot, as attaching the block to its texture makes it.
    ripple->CallCallbackFunction(OXCB_ATTACH);

    OXBehavior* gauge = builder.Started(bar, GaugeGuid, 0);
    gauge->GetInputParameter(0)->SetDirectSource(probe->GetOutputParameter(0));
    builder.Value(gauge, 1, 4);
    builder.Value(gauge, 2, 1);

    auto* director = builder.Make<OXBeObject>(OXCID_BEOBJECT, "Director");
    OXBehavior* letters = builder.Started(director, BitmapFontGuid, 0);
    OXTexture* letterSheet = builder.Sheet("Letter Sheet", 256, 256, 16, 16);
    builder.Value(letters, 0, builder.Flat("Letters", NuColor(1, 1, 1), letterSheet)->GetID());
    builder.Value(letters, 1, Nu2DVector(-1.0f, -0.5f));
    builder.Value(letters, 2, Nu2DVector(1.0f, 1.0f));
    builder.Text(letters, 3, BitmapText);

    OXBehavior* font = builder.Started(director, CreateFontExGuid, 0);
    builder.Text(font, 0, "Sheet Font");
    builder.Value(font, 1, builder.Sheet("Font Sheet", 256, 128, 16, 8)->GetID());
    builder.Value(font, 2, Nu2DVector(16.0f, 8.0f));
    builder.Value(font, 3, 1);
    builder.Value(font, 4, NuRect(0, 0, 0, 0));
    builder.Value(font, 5, 0);
    return builder.Save(path);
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
    const OXERROR written = WriteComposition(context, arguments[1], arguments[4]);
    std::printf("saved %s: %d\n", arguments[1], written);
    OXCloseContext(context);
    OXShutdown();
    return written == OX_OK ? 0 : 1;
}
