#pragma once
// A section that one behavioural object holds at a time. Plain state, read
// by building blocks once per frame: nothing blocks and nothing is locked.
#include "OXObject.h"

class OXBeObject;

class OXCriticalSectionObject : public OXObject
{
public:
    explicit OXCriticalSectionObject(OXContext* context, const char* name = nullptr);
    ~OXCriticalSectionObject() override;

    OX_CLASSID GetClassID() override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPostDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;

    // 1 when the object took the section; 0 when it is held, even by the caller.
    int EnterCriticalSection(OXBeObject* object);
    // 1 when the owner gave the section back.
    int LeaveCriticalSection(OXBeObject* object);
    void Reset() { m_Owner = 0; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXCriticalSectionObject* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    OX_ID m_Owner = 0; // the behavioural object holding the section, 0 when free
};
