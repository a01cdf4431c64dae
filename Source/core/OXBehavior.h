#pragma once
// A behaviour: a building block or a graph of them, owned by a behavioural object.
#include "OXSceneObject.h"

class OXBeObject;

// Behaviour flags the core reads.
constexpr uint32_t OXBEHAVIOR_SCRIPT = 0x2;
constexpr uint32_t OXBEHAVIOR_PROTOTYPE = 0x8000;
// Left out of a copy of its owner and of the copy-mode gathering.
constexpr uint32_t OXBEHAVIOR_NOTCOPIED = 0x20000000;

class OXBehavior : public OXSceneObject
{
public:
    explicit OXBehavior(OXContext* context, const char* name = nullptr);
    ~OXBehavior() override;

    OX_CLASSID GetClassID() override;

    // What behavioural objects ask of their scripts; the execution engine
    // behind them is not part of the core.
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    int GetType() const { return (m_Flags & OXBEHAVIOR_SCRIPT) ? 1 : 0; }
    int IsUsingTarget() const { return m_UsingTarget; }
    void UseTarget(int usingTarget) { m_UsingTarget = usingTarget; }
    OX_CLASSID GetCompatibleClassID() const { return m_CompatibleClassID; }
    void SetCompatibleClassID(OX_CLASSID classId) { m_CompatibleClassID = classId; }
    OXBeObject* GetOwner() const { return m_Owner; }
    OXERROR SetOwner(OXBeObject* owner, int callback = 1);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority) { m_Priority = priority; }
    int IsActive() const { return m_Active; }
    void Activate(int active) { m_Active = active; }
    int Execute(float deltaTime);
    float GetLastExecutionTime() const { return m_LastExecutionTime; }
    void ResetExecutionState() { m_LastExecutionTime = 0.0f; }
    int CallSubBehaviorsCallbackFunction(uint32_t message, OXGUID* behaviorGuid = nullptr);
    // Higher priority first in an ascending sort; arguments point at behaviour pointers.
    static int ComparePriority(const void* first, const void* second);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXBehavior* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    OXBeObject* m_Owner = nullptr;
    uint32_t m_Flags = 0;
    int m_UsingTarget = 0;
    OX_CLASSID m_CompatibleClassID = OXCID_BEOBJECT;
    int m_Priority = 0;
    int m_Active = 0;
    float m_LastExecutionTime = 0.0f;
};
