// Layer types are numbered per context. A composition names its layer
// types only through its layers, which carry their type's name: the loader
// numbers the distinct names from 2 in file order, so saving converts every
// stored "Layer Type" value to that numbering and loading converts it back
// to the types of the loading context.
#include <cstring>
#include <set>
#include <string>

#include "GridManager.h"
#include "GridsTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXLayer.h"
#include "OXParameter.h"
#include "OXStateChunk.h"

namespace {

constexpr const char* DefaultTypeName = "- default -";
constexpr uint32_t ParameterValueIdentifier = 0x40;
// The default type keeps its index in every context.
constexpr int FirstFileIndex = 2;

// The distinct names of the file's non-default layers, in file order; each
// gets the file index of its position in the list plus FirstFileIndex.
template <class Visit>
void ForEachLayerName(OXFile* file, Visit&& visit)
{
    std::set<std::string> seen;
    for (const OXFileObject& entry : file->m_FileObjects) {
        if (entry.ObjectCid != OXCID_LAYER || !entry.Name || std::strcmp(entry.Name, DefaultTypeName) == 0)
            continue;
        if (seen.insert(entry.Name).second)
            visit(entry.Name);
    }
}

// Whether the chunk holds a parameter value of type "Layer Type".
bool HoldsLayerTypeValue(OXStateChunk* chunk)
{
    chunk->StartRead();
    return chunk->SeekIdentifier(ParameterValueIdentifier) && chunk->ReadGuid() == OXTYPE_LAYERTYPE;
}

} // namespace

OXERROR GridManager::PreSave()
{
    m_SaveTable.assign(static_cast<size_t>(m_Types.Count()), 0);
    for (int type = 0; type < 2 && type < m_Types.Count(); ++type)
        m_SaveTable[static_cast<size_t>(type)] = type;
    m_SaveTableSize = 2;
    return OX_OK;
}

OXStateChunk* GridManager::SaveData(OXFile* file)
{
    OXStateChunk* presence = nullptr;
    if (!m_SaveTable.empty() && file) {
        AssignSaveIndexes(file);
        RemapSavedValues(file, m_SaveTable.data(), static_cast<int>(m_SaveTable.size()));
        // An empty chunk: its presence makes the loader call LoadData.
        if (m_SaveTableSize > FirstFileIndex && (presence = CreateOXStateChunk(0, file))) {
            presence->StartWrite();
            presence->CloseChunk();
        }
    }
    m_SaveTable.clear();
    m_SaveTableSize = 0;
    return presence;
}

// A type that no saved layer carries stays 0: the file has no name for it.
void GridManager::AssignSaveIndexes(OXFile* file)
{
    ForEachLayerName(file, [this](const char* name) {
        const int fileIndex = m_SaveTableSize++;
        const int type = GetTypeFromName(name);
        if (type >= FirstFileIndex && type < static_cast<int>(m_SaveTable.size()) &&
            m_SaveTable[static_cast<size_t>(type)] == 0)
            m_SaveTable[static_cast<size_t>(type)] = fileIndex;
    });
}

void GridManager::RemapSavedValues(OXFile* file, int* table, int size)
{
    for (OXFileObject& entry : file->m_FileObjects) {
        if (!entry.Data)
            continue;
        bool remap = false;
        if (OXIsChildClassOf(entry.ObjectCid, OXCID_PARAMETER)) {
            OXParameter* parameter = OXParameter::Cast(m_Context->GetObjectA(entry.Object));
            remap = parameter && parameter->GetGUID() == OXTYPE_LAYERTYPE;
        } else {
            remap = OXIsChildClassOf(entry.ObjectCid, OXCID_SCENE) || OXIsChildClassOf(entry.ObjectCid, OXCID_LEVEL);
        }
        if (remap)
            entry.Data->RemapParameterInt(OXTYPE_LAYERTYPE, table, size);
    }
}

OXERROR GridManager::LoadData(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk && m_LoadConverted) {
        m_LoadConverted = false;
        return OX_OK;
    }
    m_SaveTable.clear();
    m_SaveTableSize = 0;
    m_LoadConverted = chunk != nullptr;
    if (!file)
        return OX_OK;
    std::vector<int> remap = LoadRemapOf(file);
    if (remap.size() > static_cast<size_t>(FirstFileIndex))
        RemapLoadedValues(file, remap);
    return OX_OK;
}

std::vector<int> GridManager::LoadRemapOf(OXFile* file)
{
    std::vector<int> remap = { 0, 1 };
    ForEachLayerName(file, [this, &remap](const char* name) {
        int type = GetTypeFromName(name);
        if (type == 0)
            type = RegisterType(name);
        remap.push_back(type);
    });
    return remap;
}

void GridManager::RemapLoadedValues(OXFile* file, std::vector<int>& remap)
{
    const int size = static_cast<int>(remap.size());
    for (OXFileObject& entry : file->m_FileObjects) {
        if (!entry.Data)
            continue;
        bool convert = false;
        if (OXIsChildClassOf(entry.ObjectCid, OXCID_PARAMETER))
            convert = entry.CreatedObject && m_Context->GetObjectA(entry.CreatedObject) &&
                      HoldsLayerTypeValue(entry.Data);
        else
            convert = OXIsChildClassOf(entry.ObjectCid, OXCID_SCENE);
        if (convert)
            entry.Data->RemapParameterInt(OXTYPE_LAYERTYPE, remap.data(), size);
    }
}
