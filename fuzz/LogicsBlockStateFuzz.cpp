// A logic block run on state a composition could carry: any values in its
// locals and outputs (counts, queues, indexes, depths, remembered inputs),
// inputs fed any values, pins added, a version and a callback message, then
// a few frames with inputs activated. Input: the block's declaration GUID
// (its two words, little-endian; any other value picks a block by its first
// word), then the bytes those choices and values are taken from. Named by
// GUID, a kept input runs the same block whatever blocks the list gains.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "LogicsDeclarations.h"
#include "LogicsFuzzContext.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXObjectDeclaration.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"

namespace {

class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(data ? size : 0) {}
    uint8_t Next() { return m_Offset < m_Size ? m_Data[m_Offset++] : 0; }
    // Copies up to size bytes; how many there were.
    size_t Fill(void* buffer, size_t size)
    {
        const size_t taken = std::min(size, m_Size - m_Offset);
        if (taken)
            std::memcpy(buffer, m_Data + m_Offset, taken);
        m_Offset += taken;
        return taken;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

class FuzzEnvironment : public LogicsFuzzContext
{
public:
    FuzzEnvironment()
    {
        XArray<OXObjectDeclaration*> declarations;
        RegisterLogicsDeclarations(&declarations);
        for (OXObjectDeclaration* declaration : declarations) {
            m_Blocks.push_back(declaration->GetGuid());
            delete declaration;
        }
    }

    OXContext* Context() const { return m_Context; }
    const std::vector<OXGUID>& Blocks() const { return m_Blocks; }

private:
    std::vector<OXGUID> m_Blocks;
};

// "Op" keeps the address of its operation function in its setting, which
// every Load builds again.
constexpr OXGUID OpGuid(0x2D5D6D01, 0x6A353EB0);

// Values that hold addresses are never read from outside.
bool HoldsAddress(OXParameter* parameter)
{
    const OXGUID type = parameter->GetGUID();
    return type == OXTYPE_2DCURVE || type == OXTYPE_COLLECTION || type == OXTYPE_POINTER;
}

void FillValue(OXParameter* parameter, Bytes& bytes)
{
    if (!parameter || HoldsAddress(parameter))
        return;
    // Buffers take any size, up to a small bound.
    if (parameter->GetGUID() == OXTYPE_BUFFER)
        parameter->SetValue(nullptr, bytes.Next() % 64);
    if (void* data = parameter->GetWriteDataPtr())
        bytes.Fill(data, static_cast<size_t>(parameter->GetDataSize()));
}

constexpr uint32_t Messages[] = { 0, 7, OXCB_RESET, OXCB_LOAD, OXCB_EDITED, OXCB_SETTINGSEDITED };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzEnvironment environment;
    OXContext* context = environment.Context();
    if (!context || environment.Blocks().empty())
        return 0;
    Bytes bytes(data, size);
    OXGUID guid;
    bytes.Fill(&guid.d1, sizeof(guid.d1));
    bytes.Fill(&guid.d2, sizeof(guid.d2));
    const std::vector<OXGUID>& blocks = environment.Blocks();
    if (std::find(blocks.begin(), blocks.end(), guid) == blocks.end())
        guid = blocks[guid.d1 % blocks.size()];

    OXBeObject* owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
    OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    if (!owner || !block || block->InitFromGuid(guid) != OX_OK) {
        context->DestroyObject(block);
        context->DestroyObject(owner);
        return 0;
    }
    std::vector<OXObject*> made = { block, owner };
    block->SetOwner(owner, 0);

    const uint8_t shape = bytes.Next();
    for (int added = 0; added < (shape & 3); ++added)
        block->AddInput("In");
    for (int added = 0; added < ((shape >> 2) & 3); ++added)
        block->AddOutput("Out");
    uint32_t version = 0;
    bytes.Fill(&version, sizeof(version));
    if (shape & 0x10)
        block->SetVersion(version);
    block->CallCallbackFunction(Messages[bytes.Next() % std::size(Messages)]);

    for (int index = 0; index < block->GetLocalParameterCount(); ++index)
        if (guid != OpGuid || index != 0)
            FillValue(block->GetLocalParameter(index), bytes);
    for (int index = 0; index < block->GetOutputParameterCount(); ++index)
        FillValue(block->GetOutputParameter(index), bytes);
    const uint8_t fed = bytes.Next();
    for (int index = 0; index < block->GetInputParameterCount(); ++index) {
        OXParameterIn* input = block->GetInputParameter(index);
        if (!(fed & (1u << (index % 8))) || !input)
            continue;
        OXParameterLocal* source = context->CreateOXParameterLocal("Source", input->GetType());
        if (!source)
            continue;
        made.push_back(source);
        FillValue(source, bytes);
        input->SetDirectSource(source);
    }

    OXBehaviorContext& record = context->GetBehaviorContext();
    for (int frame = 0; frame < 6; ++frame) {
        const uint8_t activity = bytes.Next();
        for (int input = 0; input < block->GetInputCount(); ++input)
            block->ActivateInput(input, (activity >> (input % 8)) & 1);
        record.DeltaTime = static_cast<float>(bytes.Next());
        block->ExecuteFunction();
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
    }
    for (auto object = made.rbegin(); object != made.rend(); ++object)
        context->DestroyObject(*object);
    return 0;
}
