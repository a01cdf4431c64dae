/*
 * Declares an object with a single entered flag, which callers switch with inline methods and
 * which is saved and loaded with the object.
 */
#pragma once
// A state that behavioural objects enter and leave.
#include "OXObject.h"

// The parameter type whose value is the id of a state.
constexpr OXGUID OXTYPE_STATE(0xABE13353, 0xA2834124);

class OXStateObject : public OXObject
{
public:
    explicit OXStateObject(OXContext* context, const char* name = nullptr);
    ~OXStateObject() override;

    OX_CLASSID GetClassID() override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;

    // This is a flag, not a counter: entering twice and leaving once makes the state inactive.
    void EnterState() { m_Entered = 1; }
    void LeaveState() { m_Entered = 0; }
    void Reset() { m_Entered = 0; }
    int IsStateActive() const { return m_Entered; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXStateObject* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    // The inline methods store 0 or 1, but Load takes whatever dword the chunk holds, so test for
    // nonzero.
    int m_Entered = 0;
};
