#pragma once
// Authoring data kept with a composition: state chunks of the authoring
// host's own, which the engine carries but does not interpret, and a GUID
// the host sets. They load back only inside an authoring host.
#include "OXGUID.h"
#include "OXObject.h"

class OXInterfaceObjectManager : public OXObject
{
public:
    explicit OXInterfaceObjectManager(OXContext* context, const char* name = nullptr);
    ~OXInterfaceObjectManager() override;

    OX_CLASSID GetClassID() override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;

    // The object owns the chunk from then on.
    void AddStateChunk(OXStateChunk* chunk);
    // Removes and destroys the first entry holding that chunk.
    void RemoveStateChunk(OXStateChunk* chunk);
    OXStateChunk* GetChunk(int index) const;
    int GetChunkCount() const { return m_ChunkCount; }
    OXGUID GetGuid() const { return m_Guid; }
    void SetGuid(OXGUID guid) { m_Guid = guid; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXInterfaceObjectManager* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

private:
    void DeleteChunks();

    int m_ChunkCount = 0;
    OXStateChunk** m_Chunks = nullptr;
    OXGUID m_Guid;
};
