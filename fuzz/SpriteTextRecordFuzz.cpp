// "BitmapText Display" and "Text Display" with their saved font records
// holding the input, as a composition from elsewhere could hold them:
// loaded, shown and drawn for a few frames over a small bitmap-font sprite.
// Whatever the bytes, glyphs outside the sprite are no glyphs, the marker
// columns are painted only inside it, and a face name is read within its
// record.
// Input: a choice byte (bit 0 the block, bit 1 loaded or made in place,
// bit 2 the marker columns shown and hidden again, bit 3 an older version,
// bits 4 and 5 the alignment, the fourth outside the three, bits 5 to 7 the
// step through the characters and the scale), a byte of character spacing,
// then the record's bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "FuzzBytes.h"
#include "InterfaceBlockSupport.h"
#include "InterfaceDrawing.h"
#include "InterfacePlugin.h"
#include "NuVector.h"
#include "OX2dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXSprite.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

constexpr OXGUID BitmapTextDisplayGuid(0x049D487B, 0x57565345);
constexpr OXGUID TextDisplayGuid(0xF22D010A, 0xF2CD010A);
constexpr OXGUID TextAlignmentType(0x11223FAF, 0x1A9315F9);
constexpr int BitmapFontRecordLocal = 2;
constexpr int TextDisplayFontRecordLocal = 1;

class Environment
{
public:
    Environment()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "SpriteTextRecordFuzz-empty";
        std::error_code error;
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("Interface", GetInterfacePluginInfoCount, GetInterfacePluginInfo,
                                                   nullptr, RegisterInterfaceDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        auto* renderManager = new ROXRenderManager(m_Context);
        // The visual-effect library, always installed beside this one, registers
        // the type of the block's "Alignment".
        m_Context->GetParameterManager()->RegisterNewEnum(TextAlignmentType, "Text Alignment", "Left=1,Right=2,Center=3");
        m_Level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        m_Context->SetCurrentLevel(m_Level);
        m_Level->CreateLevelScene();
        OXRECT area{ 0, 0, 64, 64 };
        m_Render = renderManager->CreateRenderContext(nullptr, 0, &area);
        m_Context->SetPlayerRenderContext(m_Render);
        m_Context->GetBehaviorContext().CurrentRenderContext = m_Render;
        // Three glyphs of widths 2, 3 and 1 behind separator columns.
        m_Sprite = OXSprite::Cast(m_Context->CreateObject(OXSprite::ClassID, "Font Sprite"));
        if (!m_Sprite || !m_Sprite->CreateImage(10, 4, 32, 0))
            return;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool separator = y == 0 && (x == 0 || x == 3 || x == 7);
                m_Sprite->SetPixel(x, y, separator ? 0xFFFF00FF : ((x + y) % 2 ? 0xFFFFFFFF : 0xFF000000), -1);
            }
        m_Level->AddObject(m_Sprite);
        m_Owner = m_Context->CreateObject(OXCID_3DENTITY, "Owner");
        m_Level->AddObject(m_Owner);
        m_Level->LaunchScene(m_Level->GetLevelScene());
    }
    ~Environment()
    {
        if (m_Context) {
            m_Context->SetPlayerRenderContext(nullptr);
            m_Context->GetBehaviorContext().CurrentRenderContext = nullptr;
            OXCloseContext(m_Context);
        }
        OXShutdown();
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    bool Ready() const { return m_Render && m_Sprite && m_Owner; }

    // A new block each run, in a script of its own, so that nothing of the
    // run before is left in its locals.
    OXBehavior* Block(OXGUID guid, OXBehavior*& script)
    {
        script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        static_cast<OXBeObject*>(m_Owner)->AddScript(script);
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!block || block->InitFromGuid(guid) != OX_OK)
            return nullptr;
        script->AddSubBehavior(block);
        return block;
    }

    // The block is deleted as an authoring host deletes it, then the
    // script and the sources fed to it go.
    void Remove(OXBehavior* script, OXBehavior* block)
    {
        block->CallCallbackFunction(BlockDeleteMessage);
        static_cast<OXBeObject*>(m_Owner)->RemoveScript(script->GetID());
        for (int index = 0; index < block->GetInputParameterCount(); ++index)
            if (OXParameterIn* pin = block->GetInputParameter(index))
                if (OXParameter* source = pin->GetDirectSource())
                    m_Context->DestroyObject(source);
        m_Context->DestroyObject(block);
        m_Context->DestroyObject(script);
    }

    OXContext* m_Context = nullptr;
    OXLevel* m_Level = nullptr;
    OXRenderContext* m_Render = nullptr;
    OXSprite* m_Sprite = nullptr;
    OXObject* m_Owner = nullptr;
};

Environment& Shared()
{
    static Environment environment;
    return environment;
}

template <class T>
void Feed(OXContext* context, OXBehavior* block, int input, const T& value)
{
    OXParameterIn* pin = block->GetInputParameter(input);
    if (!pin)
        return;
    OXParameterLocal* source = context->CreateOXParameterLocal("Fed", pin->GetGUID(), 0);
    source->SetValue(&value, static_cast<int>(sizeof(value)));
    pin->SetDirectSource(source);
}

void FeedText(OXContext* context, OXBehavior* block, int input, const char* text)
{
    OXParameterIn* pin = block->GetInputParameter(input);
    if (!pin)
        return;
    OXParameterLocal* source = context->CreateOXParameterLocal("Fed", OXTYPE_STRING, 0);
    source->SetStringValue(text);
    pin->SetDirectSource(source);
}

// One frame: the block runs, then what the render pass draws of it: the
// bitmap text after the sprites, the sprite text among them.
void Frame(Environment& environment, OXBehavior* block, bool bitmap, std::initializer_list<int> inputs)
{
    for (int input : inputs)
        block->ActivateInput(input, 1);
    block->ExecuteFunction();
    if (bitmap)
        DrawBitmapText(environment.m_Render, BehaviorCallbackArgument(*block));
    else if (OX2dEntity* sprite = OX2dEntity::Cast(block->GetLocalParameterObject(0)))
        sprite->Render(environment.m_Render);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Environment& environment = Shared();
    if (!environment.Ready() || size > 4096)
        return 0;
    FuzzBytes input(data, size);
    const uint8_t choice = input.Next();
    const int spacing = static_cast<int8_t>(input.Next());
    const std::vector<uint8_t> record = input.Take(size);
    OXContext* context = environment.m_Context;
    const bool bitmap = (choice & 1) == 0;
    OXBehavior* script = nullptr;
    OXBehavior* block = environment.Block(bitmap ? BitmapTextDisplayGuid : TextDisplayGuid, script);
    if (!block)
        return 0;
    if (choice & 8)
        block->SetVersion(0x00010000);
    const int recordLocal = bitmap ? BitmapFontRecordLocal : TextDisplayFontRecordLocal;
    if (bitmap)
        block->SetLocalParameterObject(0, environment.m_Sprite);
    // Made in place, the block has its record from Create; the bytes then
    // stand for what another block wrote there.
    if (!(choice & 2))
        block->CallCallbackFunction(BlockCreateMessage);
    block->SetLocalParameterValue(recordLocal, record.empty() ? nullptr : record.data(), static_cast<int>(record.size()));
    if (choice & 2)
        block->CallCallbackFunction(OXCB_LOAD);
    if (choice & 4) {
        block->CallCallbackFunction(OXCB_RESUME);
        block->CallCallbackFunction(OXCB_PAUSE);
    }
    // The printable characters and a few beyond, over two lines.
    char text[128];
    int length = 0;
    for (int code = 30; code < 128 && length < 100; code += 1 + (choice >> 5))
        text[length++] = code == '|' ? '\n' : static_cast<char>(code);
    text[length] = '\0';
    const int textInput = bitmap ? 5 : 4;
    FeedText(context, block, textInput, text);
    if (bitmap) {
        Feed(context, block, 1, spacing);
        Feed(context, block, 2, Nu2DVector(1.0f + static_cast<float>(choice >> 6), 1.5f));
        Feed(context, block, 3, 1 + static_cast<int>(choice >> 4) % 4);
    }
    Frame(environment, block, bitmap, { 0 });
    if (bitmap)
        Frame(environment, block, bitmap, { 2 });
    Frame(environment, block, bitmap, {});
    block->CallCallbackFunction(OXCB_RESET);
    Frame(environment, block, bitmap, { 1 });
    environment.Remove(script, block);
    return 0;
}
