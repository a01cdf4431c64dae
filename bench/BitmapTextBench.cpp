// 2,000 characters a frame (25 lines of 80) through "BitmapText Display",
// one sprite draw per glyph from a bitmap-font sprite, beside the same text
// through "2D Text" on the texture-font engine, glyphs batched into few
// draws; each frame runs the block and then the draw the render pass calls,
// in a render context of the render engine over the null rasterizer. Both
// print milliseconds per frame and draw calls per frame; the ratio is
// bitmap / texture font. The bitmap path is kept for old compositions, not
// for speed, so no target is set.
#include "BenchRatio.h"

#include <cstring>
#include <string>

#include "BenchRenderEngine.h"
#include "InterfaceBlockSupport.h"
#include "InterfaceDrawing.h"
#include "InterfacePlugin.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXFontManager.h"
#include "OXLevel.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "OXSprite.h"
#include "OXTexture.h"

namespace {

constexpr int kLines = 25;
constexpr int kColumns = 80;
constexpr int kGlyphWidth = 6;
constexpr int kGlyphHeight = 12;
constexpr OXGUID BitmapTextDisplayGuid(0x049D487B, 0x57565345);
constexpr OXGUID Text2dGuid(0x055B29FE, 0x662D5CA0);
constexpr OXGUID TextAlignmentType(0x11223FAF, 0x1A9315F9);

// The engine's render context, counting the draws it passes on: its
// primitives, and the sprites, which go to the rasterizer's DrawSprite on
// their own and are counted by a pre-render callback of theirs.
class CountingRenderContext : public ROXRenderContext
{
public:
    using ROXRenderContext::ROXRenderContext;
    int DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount, OXDrawPrimitiveData* data) override
    {
        ++Draws;
        return ROXRenderContext::DrawPrimitive(type, indices, indexCount, data);
    }
    static void CountSprite(OXRenderContext*, OXRenderObject*, void* renderContext)
    {
        ++static_cast<CountingRenderContext*>(renderContext)->Draws;
    }
    long Draws = 0;
};

void RegisterInterface()
{
    OXGetPluginManager()->RegisterStaticPlugin("Interface", GetInterfacePluginInfoCount, GetInterfacePluginInfo,
                                               nullptr, RegisterInterfaceDeclarations);
}

// The same 2,000 characters from "0" to "z" (without the bar, which the
// bitmap text reads as a line feed), lines apart with the bar or a line
// feed.
std::string Page(char lineBreak)
{
    std::string page;
    for (int line = 0; line < kLines; ++line) {
        if (line)
            page += lineBreak;
        for (int column = 0; column < kColumns; ++column)
            page += static_cast<char>('0' + (line * 7 + column * 3) % 75);
    }
    return page;
}

class Environment
{
public:
    Environment() : m_Engine(RegisterInterface)
    {
        OXContext* context = m_Engine.Context();
        m_Level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(m_Level);
        m_Level->CreateLevelScene();
        Render = new CountingRenderContext(context);
        OXRECT rect = { 0, 0, 1024, 768 };
        Render->Create(nullptr, 0, &rect, 0, 32, 16, 0, 0);
        m_Level->AddRenderContext(Render, 1);
        context->SetPlayerRenderContext(Render);
        context->GetBehaviorContext().CurrentRenderContext = Render;
        Manager = FontManagerOf(context);
        // The visual-effect library, always installed beside this one, registers
        // the type of the block's "Alignment".
        context->GetParameterManager()->RegisterNewEnum(TextAlignmentType, "Text Alignment", "Left=1,Right=2,Center=3");

        // A glyph of ink every printable code behind its separator column.
        OXSprite* font = OXSprite::Cast(context->CreateObject(OXSprite::ClassID, "Bitmap Font"));
        const int width = 1 + (kGlyphWidth + 1) * 95;
        font->CreateImage(width, kGlyphHeight, 32, 0);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < kGlyphHeight; ++y)
                font->SetPixel(x, y, x % (kGlyphWidth + 1) == 0 ? (y == 0 ? 0xFFFF00FF : 0xFF000000) : 0xFFFFFFFF, -1);
        m_Level->AddObject(font);
        font->AddPreRenderCallback(CountingRenderContext::CountSprite, Render, 0);
        OX3dEntity* owner = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Owner"));
        m_Level->AddObject(owner);
        Bitmap = Block(owner, BitmapTextDisplayGuid);
        Bitmap->SetLocalParameterObject(0, font);
        Bitmap->CallCallbackFunction(BlockCreateMessage);
        Feed(Bitmap, 4, kGlyphHeight + 2);
        FeedText(Bitmap, 5, Page('|').c_str());

        // "2D Text" writes on a frame over the whole window with a font of
        // DejaVu Sans cut at 512 x 512.
        OXTexture* texture = Manager->CreateFontTexture(FaceIndex("DejaVu Sans"), 4, 0, 400, 0, 0, 0, 0, 0);
        NuRect zone;
        const Nu2DVector grid(16.0f, 8.0f);
        const int fontIndex = Manager->CreateTextureFont("Bench Font", texture, &zone, &grid, 0, 0, 0.3f);
        Frame = OX2dEntity::Cast(context->CreateObject(OX2dEntity::ClassID, "Page"));
        Frame->SetRect(NuRect(0.0f, 0.0f, 1024.0f, 768.0f));
        m_Level->AddObject(Frame);
        Text = Block(Frame, Text2dGuid);
        Feed(Text, 0, fontIndex);
        FeedText(Text, 1, Page('\n').c_str());
        m_Level->LaunchScene(m_Level->GetLevelScene());
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    OXContext* Context() const { return m_Engine.Context(); }

    OXFontManager* Manager = nullptr;
    CountingRenderContext* Render = nullptr;
    OXBehavior* Bitmap = nullptr;
    OXBehavior* Text = nullptr;
    OX2dEntity* Frame = nullptr;

private:
    int FaceIndex(const char* name)
    {
        OXParameterManager* parameters = Context()->GetParameterManager();
        const OXEnumStruct* faces = parameters->GetEnumDescByType(parameters->ParameterGuidToType(OXTYPE_FONTNAME));
        for (int index = 0; faces && index < faces->Count; ++index)
            if (faces->Names[index] && std::strcmp(faces->Names[index], name) == 0)
                return faces->Values[index];
        return 0;
    }

    OXBehavior* Block(OXBeObject* owner, OXGUID guid)
    {
        OXContext* context = Context();
        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        owner->AddScript(script);
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        block->InitFromGuid(guid);
        script->AddSubBehavior(block);
        return block;
    }

    template <class T>
    void Feed(OXBehavior* block, int input, const T& value)
    {
        OXParameterIn* pin = block->GetInputParameter(input);
        OXParameterLocal* source = Context()->CreateOXParameterLocal("Fed", pin->GetGUID(), 0);
        source->SetValue(&value, static_cast<int>(sizeof(value)));
        pin->SetDirectSource(source);
    }

    void FeedText(OXBehavior* block, int input, const char* text)
    {
        OXParameterLocal* source = Context()->CreateOXParameterLocal("Fed", OXTYPE_STRING, 0);
        source->SetStringValue(text);
        block->GetInputParameter(input)->SetDirectSource(source);
    }

    BenchRenderEngine m_Engine;
    OXLevel* m_Level = nullptr;
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

// The block runs, then its drawing is called as the frame's render pass
// calls it: after the sprites for the bitmap text, after the frame for the
// text of "2D Text".
void BitmapFrame(Environment& env)
{
    env.Bitmap->ExecuteFunction();
    DrawBitmapText(env.Render, BehaviorCallbackArgument(*env.Bitmap));
}

void TextureFontFrame(Environment& env)
{
    env.Text->ExecuteFunction();
    Draw2dText(env.Render, env.Frame, BehaviorCallbackArgument(*env.Text));
}

void Frames(benchmark::State& state, OXBehavior* block, void (*frame)(Environment&))
{
    Environment& env = Env();
    block->ActivateInput(0, 1);
    for (int warm = 0; warm < 3; ++warm)
        frame(env);
    env.Render->Draws = 0;
    for (auto _ : state)
        frame(env);
    state.counters["draws_per_frame"] =
        static_cast<double>(env.Render->Draws) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
}

void BM_BitmapTextDisplay(benchmark::State& state) { Frames(state, Env().Bitmap, BitmapFrame); }
void BM_Text2dTextureFont(benchmark::State& state) { Frames(state, Env().Text, TextureFontFrame); }

BENCHMARK(BM_BitmapTextDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text2dTextureFont)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_BitmapTextDisplay", "BM_Text2dTextureFont",
                           "the same text through \"2D Text\" on the texture-font engine");
    benchmark::Shutdown();
    return 0;
}
