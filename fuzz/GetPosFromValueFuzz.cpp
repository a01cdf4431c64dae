// "Get Pos From Value" walking the squares of three grids (one without
// squares, one resized after its layer was made) from a state buffer taken
// from the input, as a composition or a copied behaviour could carry it.
// Input: the layer, the value and the comparison, the state's size and
// bytes, then one byte per step (the input woken, and whether the first
// grid is resized before it).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "FuzzBytes.h"
#include "GridManager.h"
#include "GridsDeclarations.h"
#include "GridsPlugin.h"
#include "NuVector.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXLevel.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXScene.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

constexpr OXGUID GetPosFromValueGuid(0x670616AD, 0x2A5C54AC);
constexpr size_t MaximumState = 40;
constexpr int MaximumSteps = 16;

// The render engine's classes over the null rasterizer, the library
// registered, and a level of three grids holding a "Water" layer.
class FuzzEnvironment
{
public:
    FuzzEnvironment()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "GetPosFromValueFuzz-empty";
        std::error_code error;
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("Grids", GetGridsPluginInfoCount, GetGridsPluginInfo, nullptr,
                                                   RegisterGridsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        new ROXRenderManager(m_Context);
        auto* grids = dynamic_cast<GridManager*>(m_Context->GetManagerByGuid(GRID_MANAGER_GUID));
        m_Water = grids ? grids->RegisterType("Water") : 0;
        OXLevel* level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        m_Context->SetCurrentLevel(level);
        const int sizes[3][2] = { { 3, 2 }, { 0, 0 }, { 5, 4 } };
        for (int index = 0; index < 3; ++index) {
            OXGrid* grid = OXGrid::Cast(m_Context->CreateObject(OXCID_GRID, "grid"));
            grid->SetDimensions(sizes[index][0], sizes[index][1], 1.0f, 1.0f);
            level->AddObject(grid);
            OXLayer* layer = grid->AddLayer(m_Water);
            for (int square = 0; layer && square < sizes[index][0] * sizes[index][1]; ++square) {
                int value = (square * 37) % 256;
                layer->SetValue(square % sizes[index][0], square / sizes[index][0], &value);
            }
            m_Grids.push_back(grid);
        }
        OXBeObject* owner = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "Owner"));
        level->AddObject(owner);
        level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        owner->AddScript(script);
        m_Block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        m_Block->InitFromGuid(GetPosFromValueGuid);
        script->AddSubBehavior(m_Block);
        for (int input = 0; input < 3; ++input) {
            OXParameterIn* parameter = m_Block->GetInputParameter(input);
            OXParameterLocal* source = m_Context->CreateOXParameterLocal("source", parameter->GetType(), 0);
            parameter->SetDirectSource(source);
            m_Sources.push_back(source);
        }
    }
    ~FuzzEnvironment()
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }
    FuzzEnvironment(const FuzzEnvironment&) = delete;
    FuzzEnvironment& operator=(const FuzzEnvironment&) = delete;

    OXContext* m_Context = nullptr;
    OXBehavior* m_Block = nullptr;
    std::vector<OXGrid*> m_Grids;
    std::vector<OXParameterLocal*> m_Sources;
    int m_Water = 0;
};

FuzzEnvironment& Environment()
{
    static FuzzEnvironment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment& environment = Environment();
    OXBehavior* block = environment.m_Block;
    if (!block || environment.m_Sources.size() != 3)
        return 0;
    FuzzBytes input(data, size);
    const int32_t layers[] = { environment.m_Water, 1, 0, -1 };
    const int32_t layer = layers[input.Next() % 4];
    const int32_t value = input.NextInt();
    const int32_t comparison = static_cast<int8_t>(input.Next());
    environment.m_Sources[0]->SetValue(&layer, sizeof(layer));
    environment.m_Sources[1]->SetValue(&value, sizeof(value));
    environment.m_Sources[2]->SetValue(&comparison, sizeof(comparison));

    uint8_t state[MaximumState] = {};
    const size_t stateSize = input.Next() % (MaximumState + 1);
    for (size_t index = 0; index < stateSize; ++index)
        state[index] = input.Next();
    if (stateSize > 0)
        block->SetLocalParameterValue(0, state, static_cast<int>(stateSize));

    OXGrid* first = environment.m_Grids[0];
    for (int step = 0; step < MaximumSteps && !input.AtEnd(); ++step) {
        const uint8_t choice = input.Next();
        if (choice & 0x80)
            first->SetDimensions(choice & 0x7, (choice >> 3) & 0x7, 1.0f, 1.0f);
        block->ActivateInput((choice & 1) ? 1 : 0, 1);
        block->ExecuteFunction();
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
    }
    first->SetDimensions(3, 2, 1.0f, 1.0f);
    return 0;
}
