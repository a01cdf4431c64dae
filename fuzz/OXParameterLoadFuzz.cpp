// Parameters, outputs, locals, inputs and operations loaded from a hostile
// chunk, then read with update so that loaded links and operation wiring are
// walked. Input: a chunk in its buffer form.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzChunkInput.h"
#include "FuzzEngineContext.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"
#include "OXStateChunk.h"

namespace {

constexpr OXGUID FuzzInt(0x7E570003, 0x1);
constexpr OXGUID FuzzWide(0x7E570005, 0x1);
constexpr OXGUID FuzzOperation(0x0A0D0001, 0x1);

// The first word of the input's value; its values may be of any size.
uint32_t FirstWord(OXParameterIn* input)
{
    uint32_t word = 0;
    OXParameter* source = input ? input->ResolveSource() : nullptr;
    const void* value = source ? source->GetReadDataPtr(1) : nullptr;
    if (value && source->GetDataSize() >= static_cast<int>(sizeof(word)))
        std::memcpy(&word, value, sizeof(word));
    return word;
}

void SumFirstWords(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const uint32_t sum = FirstWord(first) + FirstWord(second);
    if (result)
        result->OXParameter::SetValue(&sum, sizeof(sum));
}

// A context with one object of every parameter class and an operation
// between them; every input loads into these, so ids in the seeds name them.
class FuzzEnvironment : public FuzzEngineContext
{
public:
    FuzzEnvironment()
    {
        OXParameterManager* manager = m_Context->GetParameterManager();
        for (const OXGUID guid : { FuzzInt, FuzzWide }) {
            OXParameterTypeDesc description;
            description.TypeGuid = guid;
            description.TypeName = guid == FuzzInt ? "Fuzz Int" : "Fuzz Wide";
            description.DefaultSize = guid == FuzzInt ? 4 : 12;
            manager->RegisterParameterType(&description);
        }
        manager->RegisterOperationType(FuzzOperation, "Fuzz Add");
        manager->RegisterOperationFunction(FuzzOperation, FuzzInt, FuzzInt, FuzzInt, SumFirstWords);
        m_Parameter = OXParameter::Cast(m_Context->CreateObject(OXCID_PARAMETER));
        m_Output = OXParameterOut::Cast(m_Context->CreateObject(OXCID_PARAMETEROUT));
        m_Local = OXParameterLocal::Cast(m_Context->CreateObject(OXCID_PARAMETERLOCAL));
        m_Input = OXParameterIn::Cast(m_Context->CreateObject(OXCID_PARAMETERIN));
        m_Operation = OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION));
        m_Operation->Reconstruct(nullptr, FuzzOperation, FuzzInt, FuzzInt, FuzzInt);
        m_Input->SetGUID(FuzzInt);
        m_Input->SetDirectSource(m_Operation->GetResult());
        m_Targets = { m_Parameter, m_Output, m_Local, m_Input, m_Operation, m_Operation->GetFirstOperand(),
                      m_Operation->GetSecondOperand(), m_Operation->GetResult() };
        for (OXObject* target : m_Targets)
            m_Pristine.push_back(target->Save(nullptr, 0));
    }
    ~FuzzEnvironment()
    {
        for (OXStateChunk* chunk : m_Pristine)
            DeleteOXStateChunk(chunk);
    }

    void LoadEverything(OXStateChunk& chunk)
    {
        for (OXObject* target : m_Targets)
            target->Load(&chunk, nullptr);
    }

    // Every input starts from the objects as they were made: what one input
    // loaded (destinations, values, an operation's parts) goes with it, so
    // that no input ends with more allocations than frees because of the
    // one before, and libFuzzer keeps checking each input for leaks.
    void Restore()
    {
        for (size_t index = 0; index < m_Targets.size(); ++index)
            if (m_Pristine[index])
                m_Targets[index]->Load(m_Pristine[index], nullptr);
    }

    void ReadEverything()
    {
        int buffer[64] = {};
        for (OXParameter* parameter : { static_cast<OXParameter*>(m_Parameter), static_cast<OXParameter*>(m_Output),
                                        static_cast<OXParameter*>(m_Local) }) {
            if (parameter->GetDataSize() <= static_cast<int>(sizeof(buffer)))
                parameter->GetValue(buffer, 1);
            parameter->GetStringValue(nullptr, 1);
            parameter->GetValueObject(1);
        }
        for (OXParameterIn* input : { m_Input, m_Operation->GetFirstOperand(), m_Operation->GetSecondOperand() })
            if (input) {
                OXParameter* source = input->ResolveSource();
                if (source && source->GetDataSize() <= static_cast<int>(sizeof(buffer)))
                    input->GetValue(buffer);
            }
        m_Operation->DoOperation();
        m_Output->DataChanged();
    }

private:
    OXParameter* m_Parameter = nullptr;
    OXParameterOut* m_Output = nullptr;
    OXParameterLocal* m_Local = nullptr;
    OXParameterIn* m_Input = nullptr;
    OXParameterOperation* m_Operation = nullptr;
    std::vector<OXObject*> m_Targets;
    std::vector<OXStateChunk*> m_Pristine;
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
    OXStateChunk chunk;
    if (!ChunkFromFuzzInput(data, size, chunk))
        return 0;
    environment.LoadEverything(chunk);
    environment.ReadEverything();
    environment.Restore();
    return 0;
}
