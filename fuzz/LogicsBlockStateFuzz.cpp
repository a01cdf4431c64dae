// A logic block run on state a composition could carry: any values in its
// locals and outputs (counts, queues, indexes, depths, remembered inputs),
// inputs fed any values, pins added, a version and a callback message, then
// a few frames with inputs activated, each ended by the message manager's
// delivery. An array block's owner is an array of every column type, whose
// rows and key column the input chooses too; a group block's owner is a
// group. Object values name the objects of a small scene made for the run
// (3D objects with meshes, a character, a 3D sprite, a 2D entity, a group,
// a critical section and a rendez-vous), seen by a render context over the
// null rasterizer.
// Input: the block's index in the library's whole registration list, then
// the bytes those choices and values are taken from.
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
#include "NuVector.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXBodyPart.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXCriticalSectionObject.h"
#include "OXDataArray.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXMessageManager.h"
#include "OXObjectDeclaration.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXSprite3D.h"
#include "OXSynchroObject.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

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

// The library's categories in registration order, with their block counts:
// a block is chosen by its index in the whole list, whichever categories
// this build declares, so a seed keeps naming its block.
struct CategorySize
{
    const char* Name;
    int Count;
};
constexpr CategorySize Categories[] = {
    { "Logics/Array", 37 },    { "Logics/Attribute", 7 }, { "Logics/Strings", 5 },    { "Logics/Calculator", 13 },
    { "Logics/Groups", 10 },   { "Logics/Interpolator", 10 }, { "Logics/Loops", 11 }, { "Logics/Message", 7 },
    { "Logics/Streaming", 18 }, { "Logics/Synchro", 4 },  { "Logics/Test", 6 },
};
constexpr int ListLength = 128;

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
        // The render engine's classes, and only the null rasterizer: an
        // empty folder holds no other.
        RegisterRenderEngineClasses();
        std::error_code error;
        m_Folder = std::filesystem::temp_directory_path(error) / "LogicsBlockStateFuzz";
        const std::filesystem::path noRasterizers = m_Folder / "NoRasterizers";
        std::filesystem::create_directories(noRasterizers, error);
        GetRasterizerDiscovery().DiscoverRasterizers((noRasterizers.string() + "/").c_str());
        OXCreateContext(&m_Context, nullptr, 0, 0);
        XArray<OXObjectDeclaration*> declarations;
        RegisterLogicsDeclarations(&declarations);
        std::vector<std::string> categories;
        for (OXObjectDeclaration* declaration : declarations) {
            m_Blocks.push_back(declaration->GetGuid());
            m_Classes.push_back(declaration->GetCompatibleClassId());
            categories.push_back(declaration->GetCategory() ? declaration->GetCategory() : "");
            delete declaration;
        }
        IndexByList(categories);
        // The files the blocks save by relative names go beside this
        // composition, in one folder that every run shares: a run cut short
        // leaves no folder of its own behind.
        if (!m_Context)
            return;
        m_Context->SetLastOlcLoaded((m_Folder / "Fuzzed.olc").string().c_str());
        auto* renderManager = new ROXRenderManager(m_Context);
        OXRECT rect = { 0, 0, 64, 48 };
        renderManager->CreateRenderContext(nullptr, 0, &rect);
        // The current level, whose scene holds each run's scene objects.
        m_Context->SetCurrentLevel(OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level")));
        m_Context->GetBehaviorContext().CurrentScene = m_Context->GetCurrentScene();
    }
    ~FuzzEnvironment()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    OXContext* Context() const { return m_Context; }
    size_t BlockCount() const { return m_Blocks.size(); }
    // The block of a list index, or of the index modulo this build's blocks
    // for one the build does not declare.
    size_t Chosen(uint8_t index) const
    {
        const int listed = m_ByListIndex[index % ListLength];
        return listed >= 0 ? static_cast<size_t>(listed) : index % m_Blocks.size();
    }
    OXGUID GuidOf(size_t block) const { return m_Blocks[block]; }
    OX_CLASSID ClassOf(size_t block) const { return m_Classes[block]; }

private:
    void IndexByList(const std::vector<std::string>& categories)
    {
        std::fill(std::begin(m_ByListIndex), std::end(m_ByListIndex), -1);
        int first = 0;
        for (const CategorySize& category : Categories) {
            int position = 0;
            for (size_t block = 0; block < categories.size() && position < category.Count; ++block)
                if (categories[block] == category.Name)
                    m_ByListIndex[first + position++] = static_cast<int>(block);
            first += category.Count;
        }
    }

    std::vector<OXGUID> m_Blocks;
    std::vector<OX_CLASSID> m_Classes;
    int m_ByListIndex[ListLength];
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
    void* data = parameter->GetWriteDataPtr();
    if (!data)
        return;
    // An object value names one of the run's objects, whose ids are small.
    OXParameterManager* types = parameter->GetOXContext()->GetParameterManager();
    if (types && types->TypeToClassID(parameter->GetType()) > 0 &&
        parameter->GetDataSize() >= static_cast<int>(sizeof(OX_ID))) {
        const OX_ID id = bytes.Next();
        std::memcpy(data, &id, sizeof(id));
        return;
    }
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

OXMesh* MakeCube(OXContext* context)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Cube"));
    if (!mesh)
        return nullptr;
    mesh->SetVertexCount(8);
    for (int corner = 0; corner < 8; ++corner) {
        const NuVector position(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f);
        mesh->SetVertexPosition(corner, &position);
    }
    const int faces[12][3] = { { 0, 2, 1 }, { 1, 2, 3 }, { 4, 5, 6 }, { 5, 7, 6 }, { 0, 1, 4 }, { 1, 5, 4 },
                               { 2, 6, 3 }, { 3, 6, 7 }, { 0, 4, 2 }, { 2, 4, 6 }, { 1, 3, 5 }, { 3, 7, 5 } };
    mesh->SetFaceCount(12);
    for (int face = 0; face < 12; ++face)
        mesh->SetFaceVertexIndex(face, faces[face][0], faces[face][1], faces[face][2]);
    mesh->BuildNormals();
    return mesh;
}

// The run's scene objects, made first so that they take the smallest ids,
// in the current level's scene; they go at the run's end with the others.
void MakeScene(OXContext* context, std::vector<OXObject*>& made)
{
    auto keep = [&made](OXObject* object) {
        if (object)
            made.push_back(object);
        return object;
    };
    OXLevel* level = context->GetCurrentLevel();
    OXMesh* cube = MakeCube(context);
    keep(cube);
    OXGroup* group = OXGroup::Cast(keep(context->CreateObject(OXCID_GROUP, "Scene Group")));
    OXAttributeManager* attributes = context->GetAttributeManager();
    int obstacle = attributes->GetAttributeTypeByName("Fixed Obstacle");
    if (obstacle < 0)
        obstacle = attributes->RegisterNewAttributeType("Fixed Obstacle", OXGUID(), OXCID_BEOBJECT, 0);
    for (int index = 0; index < 3; ++index) {
        OX3dEntity* shape = OX3dEntity::Cast(keep(context->CreateObject(OXCID_3DOBJECT, "Shape")));
        if (!shape)
            continue;
        shape->SetPosition(0.0f, 0.0f, 4.0f * static_cast<float>(index));
        shape->SetCurrentMesh(cube);
        shape->SetAttribute(obstacle);
        if (group)
            group->AddObject(shape);
        if (level)
            level->AddObject(shape);
    }
    OXCharacter* character = OXCharacter::Cast(keep(context->CreateObject(OXCID_CHARACTER, "Character")));
    OXBodyPart* part = OXBodyPart::Cast(keep(context->CreateObject(OXCID_BODYPART, "Part")));
    if (character && part) {
        part->SetCurrentMesh(cube);
        character->AddBodyPart(part);
        if (level)
            level->AddObject(character);
    }
    if (OXSprite3D* sprite = OXSprite3D::Cast(keep(context->CreateObject(OXCID_SPRITE3D, "Sprite"))); sprite && level)
        level->AddObject(sprite);
    keep(context->CreateObject(OX2dEntity::ClassID, "Flat"));
    keep(context->CreateObject(OXCID_CRITICALSECTION, "Section"));
    if (OXSynchroObject* meeting = OXSynchroObject::Cast(keep(context->CreateObject(OXCID_SYNCHRO, "Meeting"))))
        meeting->SetRendezVousNumberOfWaiters(2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzEnvironment environment;
    OXContext* context = environment.Context();
    if (!context || environment.BlockCount() == 0)
        return 0;
    Bytes bytes(data, size);
    const size_t chosen = environment.Chosen(bytes.Next());
    const OXGUID guid = environment.GuidOf(chosen);
    const bool onArray = environment.ClassOf(chosen) == OXCID_DATAARRAY;
    const uint32_t* messages = onArray ? ArrayMessages : Messages;

    std::vector<OXObject*> made;
    MakeScene(context, made);
    OXBeObject* owner = nullptr;
    if (onArray)
        owner = MakeArrayOwner(context, bytes);
    else if (environment.ClassOf(chosen) == OXCID_GROUP)
        owner = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Owner"));
    else
        owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
    OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    for (OXObject* object : { static_cast<OXObject*>(block), static_cast<OXObject*>(owner) })
        if (object)
            made.push_back(object);
    if (!owner || !block || block->InitFromGuid(guid) != OX_OK) {
        for (auto object = made.rbegin(); object != made.rend(); ++object)
            context->DestroyObject(*object);
        return 0;
    }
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
        context->GetMessageManager()->PostProcess();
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
