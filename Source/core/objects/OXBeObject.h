#pragma once
// An object that can carry behaviour: its scripts in execution order, its
// attributes with the parameters holding their values, its groups, the
// messages it received during the last frame and its execution priority.
#include <cstdint>

#include "OXSceneObject.h"
#include "XArray.h"
#include "XBitArray.h"
#include "XNodeHashTable.h"
#include "XObjectPointerArray.h"

class OXBehavior;
class OXGroup;
class OXMessage;
class OXParameterOut;
struct OXFileObject;

struct OXAttributeVal
{
    int AttributeType = 0;
    OX_ID Parameter = 0; // the OXParameterOut holding the value, 0 without one
};
static_assert(sizeof(OXAttributeVal) == 8, "an attribute entry is two 32-bit values");

typedef XNodeHashTable<OXAttributeVal, int> OXAttributeTable;

class OXBeObject : public OXSceneObject
{
public:
    OXBeObject(OXContext* context, const char* name = nullptr);
    // For classes of plug-ins: the first context, no name.
    OXBeObject();
    ~OXBeObject() override;

    OX_CLASSID GetClassID() override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PreDelete() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    void AddToScene(OXScene* scene, int dependencies = 1) override;
    void RemoveFromScene(OXScene* scene, int dependencies = 1) override;
    // Called by the file reader after loading this object from an older file.
    virtual void ApplyPatchForOlderVersion(int version, OXFileObject* fileObject);

    // Scripts.
    OXERROR AddScript(OXBehavior* behavior);
    OXBehavior* RemoveScript(int index);
    OXBehavior* RemoveScript(OX_ID id);
    OXERROR RemoveAllScripts();
    int GetScriptCount() const { return m_ScriptArray ? m_ScriptArray->Size() : 0; }
    OXBehavior* GetScript(int index) const;
    void AddToSelfScenes(OXSceneObject* object);
    void RemoveFromSelfScenes(OXSceneObject* object);
    int CallBehaviorCallbackFunction(uint32_t message, OXGUID* behaviorGuid = nullptr);
    void ExecuteBehaviors(float deltaTime);
    float GetLastExecutionTime() const { return m_LastExecutionTime; }
    // Clears the object's time and its scripts' executed marks and times.
    void ResetExecutionTime();
    // Stable, higher priority first.
    void SortScripts();

    // Priority.
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    static int BeObjectPrioritySort(const void* first, const void* second);

    // Groups; a group calls these when it adds or removes the object.
    void AddToGroup(OXGroup* group);
    void RemoveFromGroup(OXGroup* group);
    int IsInGroup(OXGroup* group) const;
    const XBitArray& GetGroupMask() const { return m_GroupMask; }

    // Attributes; types are indices of the attribute manager.
    int SetAttribute(int attributeType, OX_ID parameter = 0);
    int RemoveAttribute(int attributeType);
    void RemoveAllAttributes();
    int HasAttribute(int attributeType) const;
    int GetAttributeCount() const { return m_Attributes.Size(); }
    OXParameterOut* GetAttributeParameter(int attributeType);
    int GetAttributeType(int index) const;
    OXParameterOut* GetAttributeParameterByIndex(int index);
    void GetAttributeList(OXAttributeVal* list) const;

    // Last-frame messages, kept for the message manager.
    OXERROR AddLastFrameMessage(OXMessage* message);
    OXERROR RemoveAllLastFrameMessage();
    int GetLastFrameMessageCount() const { return m_LastFrameMessages ? m_LastFrameMessages->Size() : 0; }
    OXMessage* GetLastFrameMessage(int index) const;
    void SetAsWaitingForMessages(int waiting);
    int IsWaitingForMessages() const { return m_WaitingForMessages > 0 ? 1 : 0; }

    // Makes this object the owner of its scripts and attribute parameters
    // again; the file reader calls it after loading.
    void ApplyOwner();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXBeObject* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    // They add to the execution time of the objects they run.
    friend class OXBehaviorManager;
    friend class OXDebugContext;

    void RemoveFromAllGroups();
    void ResortIfInCurrentScene();
    void LoadScripts(OXStateChunk* chunk, OXFile* file);
    void LoadPriority(OXStateChunk* chunk, OXFile* file);
    void LoadAttributes(OXStateChunk* chunk, OXFile* file);
    void LoadOlderAttributes(OXStateChunk* chunk, OXFile* file);
    void SaveAttributes(OXStateChunk* chunk, OXFile* file, uint32_t flags);
    void SaveSceneActivity(OXStateChunk* chunk, OXFile* file);
    void ReportInvalidAttributeData();
    OXParameterOut* ParameterOf(const OXAttributeVal& attribute);
    static void SetDefaultValue(OXParameterOut* parameter, const char* text);

    XBitArray m_GroupMask;
    XObjectPointerArray* m_ScriptArray = nullptr;
    XArray<OXMessage*>* m_LastFrameMessages = nullptr;
    int m_WaitingForMessages = 0;
    int m_Priority = 0;
    float m_LastExecutionTime = 0.0f;
    OXAttributeTable m_Attributes;
};
