// The three loading blocks on state a composition could carry: any 8-byte
// values in their "Pointer" locals (the thread and the record they once
// held), any setting, then a few frames of starts, kills and polls of
// files that are or are not there. The blocks never read those values.
// Input: the block's choice, the two locals' bytes, the setting, then a
// byte of pins per frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "NarrativesDeclarations.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXWaveSound.h"
#include "ROXClassRegistration.h"

namespace {

constexpr OXGUID TextureLoadGuid(0x00E85AB1, 0x312A731C);
constexpr OXGUID SpriteLoadGuid(0x00E85AE1, 0x317A771C);
constexpr OXGUID SoundLoadGuid(0x02BC537C, 0x147C22E0);
constexpr struct {
    OXGUID Guid;
    OX_CLASSID Target;
} Blocks[] = { { TextureLoadGuid, OXCID_TEXTURE }, { SpriteLoadGuid, 28 }, { SoundLoadGuid, OXCID_WAVESOUND } };
constexpr int Frames = 4;

int NarrativesInfoCount() { return 1; }

class FuzzEnvironment : public FuzzEngineContext
{
public:
    FuzzEnvironment()
    {
        OXGetPluginManager()->RegisterStaticPlugin("Narratives", NarrativesInfoCount, NarrativesPluginInfo, nullptr,
                                                   RegisterNarrativesDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        m_Context = nullptr;
        // The render engine's classes, and only the null rasterizer.
        RegisterRenderEngineClasses();
        std::error_code error;
        m_Folder = std::filesystem::temp_directory_path(error) / "NarrativesLoaderStateFuzz";
        const std::filesystem::path noRasterizers = m_Folder / "NoRasterizers";
        std::filesystem::create_directories(noRasterizers, error);
        GetRasterizerDiscovery().DiscoverRasterizers((noRasterizers.string() + "/").c_str());
        OXCreateContext(&m_Context, nullptr, 0, 0);
        // A file without a reader, and one that is not there.
        m_Present = (m_Folder / "present.tga").string();
        std::ofstream(m_Present) << "not a picture";
        m_Missing = (m_Folder / "missing.wav").string();
    }
    ~FuzzEnvironment()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    const std::string& FileOf(uint8_t choice) const { return choice & 1 ? m_Present : m_Missing; }

private:
    std::filesystem::path m_Folder;
    std::string m_Present;
    std::string m_Missing;
};

FuzzEnvironment& Environment()
{
    static FuzzEnvironment environment;
    return environment;
}

void FeedText(OXContext* context, OXBehavior* block, int index, const char* text)
{
    OXParameterIn* input = block->GetInputParameter(index);
    if (!input)
        return;
    OXParameterLocal* source = context->CreateOXParameterLocal("source", input->GetType(), 0);
    source->SetStringValue(text);
    input->SetDirectSource(source);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment& environment = Environment();
    OXContext* context = environment.Context();
    if (!context)
        return 0;
    FuzzBytes bytes(data, size);
    const auto& chosen = Blocks[bytes.Next() % 3];
    OXBeObject* target = OXBeObject::Cast(context->CreateObject(chosen.Target, "Target"));
    OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
    OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    if (!target || !script || !block || block->InitFromGuid(chosen.Guid) != OX_OK) {
        context->ClearAll();
        return 0;
    }
    script->UseGraph();
    script->SetType(1);
    target->AddScript(script);
    script->AddSubBehavior(block);
    FeedText(context, block, 0, environment.FileOf(bytes.Next()).c_str());
    for (int local = 0; local < 2; ++local) {
        uint8_t value[8] = {};
        const std::vector<uint8_t> taken = bytes.Take(sizeof(value));
        if (!taken.empty())
            std::memcpy(value, taken.data(), taken.size());
        block->SetLocalParameterValue(local, value, static_cast<int>(sizeof(value)));
    }
    const int setting = bytes.Next() & 1;
    block->SetLocalParameterValue(2, &setting, static_cast<int>(sizeof(setting)));
    block->CallCallbackFunction(OXCB_LOAD);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    for (int frame = 0; frame < Frames; ++frame) {
        const uint8_t pins = bytes.Next();
        block->ActivateInput(0, pins & 1);
        block->ActivateInput(1, (pins >> 1) & 1);
        block->ExecuteFunction();
        if (pins & 4)
            block->CallCallbackFunction(OXCB_RESET);
    }
    // Detach, as when the composition is cleared: the worker ends.
    context->ClearAll();
    return 0;
}
