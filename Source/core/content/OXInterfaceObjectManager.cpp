/*
 * Holds an array of state chunks together with a GUID, and writes both into the object's own state
 * chunk or reads them back. A chunk handed to AddStateChunk belongs to the object until
 * RemoveStateChunk, a new Load or the destructor destroys it. Save and Load agree on one layout, a
 * count followed by that many sub-chunks and then the GUID under its own identifier. The array
 * pointer and its count must change together, since each loop and bounds check relies on the
 * count.
 */
#include "OXInterfaceObjectManager.h"

#include <cstring>

#include "NuMemory.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXStateChunk.h"

namespace {

// Both values end up in saved data and Load seeks by them, so changing one cuts off what was saved
// before.
constexpr uint32_t ChunksIdentifier = 0x01234567;
constexpr uint32_t GuidIdentifier = 0x87654321;

} // namespace

OX_CLASSID OXInterfaceObjectManager::m_ClassID = 48;

OXInterfaceObjectManager::OXInterfaceObjectManager(OXContext* context, const char* name) : OXObject(context, name) {}

OXInterfaceObjectManager::~OXInterfaceObjectManager() { DeleteChunks(); }

OX_CLASSID OXInterfaceObjectManager::GetClassID() { return m_ClassID; }

void OXInterfaceObjectManager::DeleteChunks()
{
    for (int index = 0; index < m_ChunkCount; ++index)
        DeleteOXStateChunk(m_Chunks[index]);
    delete[] m_Chunks;
    m_Chunks = nullptr;
    m_ChunkCount = 0;
}

void OXInterfaceObjectManager::AddStateChunk(OXStateChunk* chunk)
{
    // Grows by one entry per call, as the host adds chunks one at a time.
    auto* grown = new OXStateChunk*[m_ChunkCount + 1];
    // The first call finds a null array, which memcpy must not be given even for zero bytes.
    if (m_ChunkCount)
        std::memcpy(grown, m_Chunks, sizeof(OXStateChunk*) * m_ChunkCount);
    grown[m_ChunkCount] = chunk;
    delete[] m_Chunks;
    m_Chunks = grown;
    ++m_ChunkCount;
}

void OXInterfaceObjectManager::RemoveStateChunk(OXStateChunk* chunk)
{
    for (int index = 0; index < m_ChunkCount; ++index) {
        if (m_Chunks[index] != chunk)
            continue;
        // With four entries and a match at index 1, the two entries behind it move down. The array
        // keeps its size, and the next AddStateChunk allocates a fitting one. A chunk that is not
        // in the list is not destroyed.
        std::memmove(m_Chunks + index, m_Chunks + index + 1, sizeof(OXStateChunk*) * (m_ChunkCount - index - 1));
        --m_ChunkCount;
        DeleteOXStateChunk(chunk);
        return;
    }
}

OXStateChunk* OXInterfaceObjectManager::GetChunk(int index) const
{
    if (index < 0 || index >= m_ChunkCount)
        return nullptr;
    return m_Chunks[index];
}

OXStateChunk* OXInterfaceObjectManager::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    chunk->WriteIdentifier(ChunksIdentifier);
    chunk->WriteDword(static_cast<uint32_t>(m_ChunkCount));
    for (int index = 0; index < m_ChunkCount; ++index)
        chunk->WriteSubChunk(m_Chunks[index]);
    chunk->WriteIdentifier(GuidIdentifier);
    chunk->WriteGuid(m_Guid);
    // For a derived class the virtual GetClassID differs from this class's id. The chunk then
    // stays open, so that the derived Save can add its own section.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR OXInterfaceObjectManager::Load(OXStateChunk* chunk, OXFile*)
{
    // Only an authoring host reads its own data back; a player keeps none.
    if (!chunk || !m_Context || !m_Context->IsInInterfaceMode())
        return OXERR_INVALIDPARAMETER;
    // Loading replaces the chunks held so far instead of adding to them. A refused load above
    // leaves them as they were.
    DeleteChunks();
    chunk->StartRead();
    if (chunk->SeekIdentifier(ChunksIdentifier)) {
        const uint32_t count = chunk->ReadDword();
        // A stored count is only believed as far as the chunk has sub-chunks to give.
        for (uint32_t index = 0; index < count; ++index) {
            // The position counts 4-byte words and the size counts bytes, so a 40-byte chunk ends
            // at position 10.
            if (chunk->GetCurrentPos() >= chunk->GetDataSize() / 4)
                break;
            AddStateChunk(chunk->ReadSubChunk());
        }
    }
    // Without a stored GUID the old one is reset, not kept.
    m_Guid = chunk->SeekIdentifier(GuidIdentifier) ? chunk->ReadGuid() : OXGUID();
    return OX_OK;
}

OXObject* OXInterfaceObjectManager::CreateInstance(OXContext* context) { return new OXInterfaceObjectManager(context); }

const char* OXInterfaceObjectManager::GetClassNameA() { return "LumivoreInterfaceObject"; }

void OXInterfaceObjectManager::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXInterfaceObjectManager::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXInterfaceObjectManager::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXInterfaceObjectManager* OXInterfaceObjectManager::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXInterfaceObjectManager*>(object) : nullptr;
}
