// "Get Pos From Value" walking the squares of three grids (one without
// squares, one resized after its layer was made) from a state buffer taken
// from the input, as a composition or a copied behaviour could carry it.
// Input: the layer, the value and the comparison, the state's size and
// bytes, then one byte per step (the input woken, and whether the first
// grid is resized before it).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzBytes.h"
#include "GridsEngineContext.h"
#include "NuVector.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXScene.h"

namespace {

constexpr OXGUID GetPosFromValueGuid(0x670616AD, 0x2A5C54AC);
// The state size is taken modulo this plus one, so it runs from 0 to 40 bytes.
constexpr size_t MaximumState = 40;
constexpr int MaximumSteps = 16;

// A level of three grids holding a "Water" layer.
class FuzzEnvironment : public GridsEngineContext
{
public:
    // Builds the scene once for all inputs. If the context or grid manager is missing it stops
    // early, leaving m_Block null and m_Sources empty, which the target checks before it does
    // anything.
    FuzzEnvironment() : GridsEngineContext("GetPosFromValueFuzz")
    {
        if (!m_Context || !m_GridManager)
            return;
        m_Water = m_GridManager->RegisterType("Water");
        OXLevel* level = m_Level;
        const int sizes[3][2] = { { 3, 2 }, { 0, 0 }, { 5, 4 } };
        for (int index = 0; index < 3; ++index) {
            OXGrid* grid = OXGrid::Cast(m_Context->CreateObject(OXCID_GRID, "grid"));
            grid->SetDimensions(sizes[index][0], sizes[index][1], 1.0f, 1.0f);
            level->AddObject(grid);
            OXLayer* layer = grid->AddLayer(m_Water);
            // A missing layer or a grid without squares skips the loop, so the remainder and
            // division by the width never see 0. The values differ from square to square: square 7
            // gets 259 % 256 = 3.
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
            // Each block input reads from a local parameter of its own type, so the target can
            // change the inputs between runs without rewiring the block.
            OXParameterLocal* source = m_Context->CreateOXParameterLocal("source", parameter->GetType(), 0);
            parameter->SetDirectSource(source);
            m_Sources.push_back(source);
        }
    }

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
    // The registered layer type and three fixed numbers, so that the block also meets types that
    // are not the "Water" layer's.
    const int32_t layers[] = { environment.m_Water, 1, 0, -1 };
    const int32_t layer = layers[input.Next() % 4];
    const int32_t value = input.NextInt();
    // Sign-extended from one byte, so comparisons from -128 to 127 occur, not only meaningful
    // ones.
    const int32_t comparison = static_cast<int8_t>(input.Next());
    environment.m_Sources[0]->SetValue(&layer, sizeof(layer));
    environment.m_Sources[1]->SetValue(&value, sizeof(value));
    environment.m_Sources[2]->SetValue(&comparison, sizeof(comparison));

    uint8_t state[MaximumState] = {};
    const size_t stateSize = input.Next() % (MaximumState + 1);
    for (size_t index = 0; index < stateSize; ++index)
        state[index] = input.Next();
    // A size of 0 writes nothing, and the block keeps the state it already holds.
    if (stateSize > 0)
        block->SetLocalParameterValue(0, state, static_cast<int>(stateSize));

    OXGrid* first = environment.m_Grids[0];
    for (int step = 0; step < MaximumSteps && !input.AtEnd(); ++step) {
        const uint8_t choice = input.Next();
        // The step byte does double duty: bits 0 to 2 are the new width, bits 3 to 5 the new
        // length, and bit 0 also picks the input. 0x9A resizes to 2 by 3 and wakes input 0. Either
        // side may be 0, which leaves the grid without squares while a walk is under way.
        if (choice & 0x80)
            first->SetDimensions(choice & 0x7, (choice >> 3) & 0x7, 1.0f, 1.0f);
        block->ActivateInput((choice & 1) ? 1 : 0, 1);
        block->ExecuteFunction();
        // Outputs are switched off after each step, so that none is still active from an earlier
        // one.
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
    }
    // The environment is shared by all inputs, so the first grid gets back its starting size.
    first->SetDimensions(3, 2, 1.0f, 1.0f);
    return 0;
}
