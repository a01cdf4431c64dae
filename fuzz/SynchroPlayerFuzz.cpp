// "Synchro Player" over a data array built from the input, played frame by
// frame: whatever the columns' types (strings and parameters where times
// are expected), the row count and the times (NaN, infinities, negative),
// no cell is read beyond its value and "End" fires only on a last row.
// Input: the column count (byte % 5), one type byte per column (% 5 + 1),
// the row count (byte % 17), a byte whose bit 0 keeps the player active
// during delays, then the cells row by row: four bytes for number and
// object cells, a length byte (% 8) and the characters for string cells.
// SYNCHRO_FUZZ_TRACE set prints each frame's result.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AddonBlocksPlugin.h"
#include "AddonDeclarations.h"
#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDataArray.h"
#include "OXGroup.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "OXTimeManager.h"
#include "RecordingBlocks.h"

namespace {

constexpr int BehaviorCreatedMessage = 7;
constexpr int EndOutput = 0;
constexpr int FramesPlayed = 48;

class Environment : public FuzzEngineContext
{
public:
    Environment()
    {
        OXGetPluginManager()->RegisterStaticPlugin("AddonBlocks1", GetAddonBlocksInfoCount, GetAddonBlocksInfo, nullptr,
                                                   RegisterAddonBlocksDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        OXTimeManager* time = m_Context->GetTimeManager();
        time->SetClock([this] { return m_Clock; });
        time->OnOXPlay();
        // A core object owns the script: the player needs no scene classes.
        auto* owner = OXGroup::Cast(m_Context->CreateObject(OXCID_GROUP, "Owner"));
        auto* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        m_Player = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!owner || !script || !m_Player)
            return;
        script->UseGraph();
        script->SetType(1);
        owner->AddScript(script);
        if (m_Player->InitFromGuid(SynchroPlayerGuid) != OX_OK || script->AddSubBehavior(m_Player) != OX_OK) {
            m_Player = nullptr;
            return;
        }
        const int arrayType = m_Context->GetParameterManager()->ParameterGuidToType(OXTYPE_DATAARRAY);
        m_Source = m_Context->CreateOXParameterLocal("source", arrayType, 0);
        if (OXParameterIn* input = m_Player->GetInputParameter(0))
            input->SetDirectSource(m_Source);
    }

    void Run(const uint8_t* data, size_t size)
    {
        if (!m_Player || !m_Source)
            return;
        FuzzBytes bytes(data, size);
        int keep = 0;
        OXDataArray* array = Build(bytes, keep);
        if (!array)
            return;
        const OX_ID id = array->GetID();
        m_Source->SetValue(&id, static_cast<int>(sizeof id));
        m_Player->SetLocalParameterValue(1, &keep, static_cast<int>(sizeof keep));
        // Each input starts over; a record already held is replaced.
        m_Player->CallCallbackFunction(BehaviorCreatedMessage);
        m_Player->ActivateInput(0, 1);
        for (int frame = 0; frame < FramesPlayed; ++frame) {
            m_Clock += 20.0;
            m_Context->GetTimeManager()->PreProcess();
            m_Player->ActivateOutput(EndOutput, 0);
            const int result = m_Player->ExecuteFunction();
            if (m_Player->IsOutputActive(EndOutput) && array->GetRowCount() == 0)
                std::abort();
            if (std::getenv("SYNCHRO_FUZZ_TRACE"))
                std::printf("frame %d: result %d, end %d\n", frame, result, m_Player->IsOutputActive(EndOutput));
            if (!(result & 1))
                break;
        }
        m_Context->DestroyObject(array);
    }

private:
    OXDataArray* Build(FuzzBytes& bytes, int& keep)
    {
        auto* array = OXDataArray::Cast(m_Context->CreateObject(OXCID_DATAARRAY, "Synchro Array"));
        if (!array)
            return nullptr;
        const int columns = bytes.Next() % 5;
        for (int column = 0; column < columns; ++column) {
            const auto type = static_cast<OX_ARRAYTYPE>(bytes.Next() % 5 + 1);
            array->InsertColumn(-1, type, "Column", type == OX_ARRAYTYPE_PARAMETER ? OXTYPE_STRING : OXGUID());
        }
        const int rows = bytes.Next() % 17;
        keep = bytes.Next() & 1;
        for (int row = 0; row < rows; ++row) {
            array->InsertRow(-1);
            for (int column = 0; column < columns; ++column) {
                const OX_ARRAYTYPE type = array->GetColumnType(column);
                if (type == OX_ARRAYTYPE_PARAMETER)
                    continue;
                if (type == OX_ARRAYTYPE_STRING) {
                    const std::vector<uint8_t> characters = bytes.Take(bytes.Next() % 8);
                    const std::string text(characters.begin(), characters.end());
                    array->SetElementValue(row, column, text.c_str());
                    continue;
                }
                const int32_t word = bytes.NextInt();
                array->SetElementValue(row, column, &word, static_cast<int>(sizeof word));
            }
        }
        return array;
    }

    double m_Clock = 0.0;
    OXBehavior* m_Player = nullptr;
    OXParameterLocal* m_Source = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment environment;
    environment.Run(data, size);
    return 0;
}
