// A logic block run on state a composition could carry: any values in its
// locals and outputs (counts, queues, indexes, depths, remembered inputs),
// inputs fed any values, pins added, a version and a callback message, then
// a few frames with inputs activated. An array block's owner is an array of
// every column type, whose rows and key column the input chooses too.
// Input: the block's index in the registration list, then the bytes those
// choices and values are taken from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzEngineContext.h"
#include "LogicsDeclarations.h"
#include "LogicsPlugin.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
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

class FuzzEnvironment : public FuzzEngineContext
{
public:
    FuzzEnvironment()
    {
        OXGetPluginManager()->RegisterStaticPlugin("Logics", GetLogicsPluginInfoCount, GetLogicsPluginInfo, nullptr,
                                                   RegisterLogicsDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
        XArray<OXObjectDeclaration*> declarations;
        RegisterLogicsDeclarations(&declarations);
        for (OXObjectDeclaration* declaration : declarations) {
            m_Blocks.push_back(declaration->GetGuid());
            m_Classes.push_back(declaration->GetCompatibleClassId());
            delete declaration;
        }
        // The files the blocks save by relative names go beside this
        // composition, in one folder that every run shares: a run cut short
        // leaves no folder of its own behind.
        std::error_code error;
        m_Folder = std::filesystem::temp_directory_path(error) / "LogicsBlockStateFuzz";
        std::filesystem::create_directories(m_Folder, error);
        if (m_Context)
            m_Context->SetLastOlcLoaded((m_Folder / "Fuzzed.olc").string().c_str());
    }
    ~FuzzEnvironment()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    OXContext* Context() const { return m_Context; }
    const std::vector<OXGUID>& Blocks() const { return m_Blocks; }
    OX_CLASSID ClassOf(size_t block) const { return m_Classes[block]; }

private:
    std::vector<OXGUID> m_Blocks;
    std::vector<OX_CLASSID> m_Classes;
    std::filesystem::path m_Folder;
};

// "Array Save" writes a tab for every column it is asked for, whether the
// array has it or not: billions of them are gigabytes by design, not a
// finding. The count fed to it stays within a few thousand.
void KeepSavedColumnsFew(OXBehavior* block, OXGUID guid)
{
    constexpr OXGUID ArraySaveGuid(0x15185846, 0x41014A45);
    constexpr int ColumnCountInput = 2;
    OXParameterIn* input = block->GetInputParameter(ColumnCountInput);
    OXParameter* source = input ? input->GetDirectSource() : nullptr;
    if (guid != ArraySaveGuid || !source || source->GetDataSize() < static_cast<int>(sizeof(int32_t)))
        return;
    int32_t count = 0;
    std::memcpy(&count, source->GetReadDataPtr(0), sizeof(count));
    count %= 4096;
    std::memcpy(source->GetWriteDataPtr(), &count, sizeof(count));
}

// Texts fed to the blocks name no folder: files they open stay in the
// current folder or in the composition's.
void KeepTextsToLeafNames(OXParameter* parameter)
{
    if (parameter->GetGUID() != OXTYPE_STRING)
        return;
    auto* text = static_cast<char*>(parameter->GetWriteDataPtr());
    for (int index = 0; text && index < parameter->GetDataSize(); ++index)
        if (text[index] == '/' || text[index] == '\\' || text[index] == ':')
            text[index] = '_';
}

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
// An array block also hears Attach, and between frames, as its parameters
// are rebuilt from the columns.
constexpr uint32_t ArrayMessages[] = { 0, 7, OXCB_ATTACH, OXCB_LOAD, OXCB_EDITED, OXCB_SETTINGSEDITED };
static_assert(std::size(ArrayMessages) == std::size(Messages), "one byte picks from either table");

// Columns of every type, a few rows of any cells, any key column.
OXBeObject* MakeArrayOwner(OXContext* context, Bytes& bytes)
{
    OXDataArray* array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "Owner"));
    if (!array)
        return nullptr;
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Int");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Float");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "String");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "Object");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Vector", OXTYPE_VECTOR);
    const uint8_t shape = bytes.Next();
    for (int row = 0; row < (shape & 7); ++row) {
        array->AddRow();
        int32_t number = 0;
        bytes.Fill(&number, sizeof(number));
        array->SetElementValue(row, 0, &number);
        array->SetElementValue(row, 1, &number);
        const char text[2] = { static_cast<char>('a' + (number & 3)), 0 };
        array->SetElementStringValue(row, 2, text);
        if (number & 4)
            array->SetElementObject(row, 3, array);
    }
    array->SetKeyColumn(static_cast<int>(shape >> 3) % 7 - 1);
    return array;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzEnvironment environment;
    OXContext* context = environment.Context();
    if (!context || environment.Blocks().empty())
        return 0;
    Bytes bytes(data, size);
    const size_t chosen = bytes.Next() % environment.Blocks().size();
    const OXGUID guid = environment.Blocks()[chosen];
    const bool onArray = environment.ClassOf(chosen) == OXCID_DATAARRAY;
    const uint32_t* messages = onArray ? ArrayMessages : Messages;

    OXBeObject* owner = onArray ? MakeArrayOwner(context, bytes)
                                : OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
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
    block->CallCallbackFunction(messages[bytes.Next() % std::size(Messages)]);

    for (int index = 0; index < block->GetLocalParameterCount(); ++index)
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
        KeepTextsToLeafNames(source);
        input->SetDirectSource(source);
    }
    KeepSavedColumnsFew(block, guid);

    OXBehaviorContext& record = context->GetBehaviorContext();
    for (int frame = 0; frame < 6; ++frame) {
        const uint8_t activity = bytes.Next();
        for (int input = 0; input < block->GetInputCount(); ++input)
            block->ActivateInput(input, (activity >> (input % 8)) & 1);
        record.DeltaTime = static_cast<float>(bytes.Next());
        block->ExecuteFunction();
        if (onArray && (activity & 0x80))
            block->CallCallbackFunction(messages[bytes.Next() % std::size(Messages)]);
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
    }
    // As a host deleting the block: the group an array block made goes with it.
    if (onArray)
        block->CallCallbackFunction(2);
    for (auto object = made.rbegin(); object != made.rend(); ++object)
        context->DestroyObject(*object);
    return 0;
}
