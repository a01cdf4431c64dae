/*
 * Gives a scene object its scripts, attributes, group bits, priority and messages of the last
 * frame. Scripts sit in an array that exists only when needed, and ExecuteBehaviors runs the
 * active ones. Attributes are keyed by type and hold the id of a parameter object, which is looked
 * up in the context at each use; the attribute manager is told of additions and removals. Copying
 * goes through PrepareDependencies, Copy and RemapDependencies, where Copy first stores references
 * to the source's objects and the remap swaps in their copies. Save writes sections under
 * identifiers, and Load seeks them again.
 */
#include "OXBeObject.h"

#include <cstring>
#include <new>

#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBehaviorManager.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXGlobals.h"
#include "OXGroup.h"
#include "OXMessage.h"
#include "OXObjectManager.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "XString.h"

OX_CLASSID OXBeObject::m_ClassID = OXCID_BEOBJECT;

namespace {

constexpr OXGUID BeObjectParameterType(0x71D80779, 0x402F42F3);

// Chunk identifiers.
constexpr uint32_t OlderScriptsIdentifier = 0x100;
constexpr uint32_t ScriptsIdentifier = 0x800;
constexpr uint32_t PriorityIdentifier = 0x40;
constexpr uint32_t AttributesIdentifier = 0x11;
constexpr uint32_t OlderAttributesIdentifier = 0x10;
constexpr uint32_t SceneActivityIdentifier = 0x400;
// Scene flag of a saved activity: the scene kept an initial value, which
// the load takes again from the object's state.
constexpr uint32_t SceneActivityHasInitialValue = 0x80;
// Save flags of the scripts and attribute parameters an object takes along.
constexpr uint32_t SaveAllFlags = 0xFFFFFFFF;

// Written ahead of the priority itself. LoadPriority tests this bit to learn that a priority
// follows.
constexpr int PriorityMarker = 0x10000000;
// Save flags that make a chunk without a file carry more than the base state.
constexpr uint32_t StateSaveFlags = 0xFF0;

// Dependency options of the class, in copy and save modes.
constexpr uint32_t ScriptsOption = 0x1;
constexpr uint32_t AttributesOption = 0x2;
// Read only by Copy here: groups are joined by the new object, not duplicated with it.
constexpr uint32_t GroupsOption = 0x4;

// Largest class id and name size an entry of the older attribute layout can
// start with; anything else means the entries carry no class id.
constexpr uint32_t OlderLayoutMaxClassId = 53;
constexpr int OlderLayoutMaxNameSize = 65;

// The data size is in bytes and the position in 4-byte words, so 40 bytes at position 7 leave 3
// words. The loaders compare stored counts with this before they allocate or loop.
int RemainingWords(const OXStateChunk* chunk)
{
    const int remaining = chunk->GetDataSize() / 4 - chunk->GetCurrentPos();
    return remaining > 0 ? remaining : 0;
}

} // namespace

OXBeObject::OXBeObject(OXContext* context, const char* name) : OXSceneObject(context, name), m_Attributes(16, 0.75f) {}

OXBeObject::OXBeObject() : OXBeObject(::GetOXContext(0)) {}

// Frees the script array but not the scripts in it. Messages are released because
// AddLastFrameMessage took a reference on each.
OXBeObject::~OXBeObject()
{
    delete m_ScriptArray;
    m_ScriptArray = nullptr;
    if (m_LastFrameMessages) {
        for (OXMessage* message : *m_LastFrameMessages)
            if (message)
                message->Release();
        delete m_LastFrameMessages;
        m_LastFrameMessages = nullptr;
    }
}

OX_CLASSID OXBeObject::GetClassID() { return m_ClassID; }

// ---------------------------------------------------------------------------
// Scripts

OXBehavior* OXBeObject::GetScript(int index) const
{
    // A missing array and an index out of range both give null, so loops over GetScriptCount can
    // call this without checking the array.
    if (!m_ScriptArray || index < 0 || index >= m_ScriptArray->Size())
        return nullptr;
    return static_cast<OXBehavior*>((*m_ScriptArray)[index]);
}

OXERROR OXBeObject::AddScript(OXBehavior* behavior)
{
    if (!behavior)
        return OXERR_INVALIDPARAMETER;
    if (m_ScriptArray && m_ScriptArray->IsHere(behavior))
        return OXERR_ALREADYPRESENT;
    // A script that uses a target skips the class check; for others this object has to derive from
    // the script's compatible class.
    if (!behavior->IsUsingTarget() && !OXIsChildClassOf(this, behavior->GetCompatibleClassID()))
        return OXERR_INCOMPATIBLECLASSID;
    OXBeObject* previousOwner = behavior->GetOwner();
    // Ownership is settled before the array changes, so a refusal leaves the script list as it
    // was. The previous owner is put back here and when the array cannot be allocated.
    const OXERROR error = behavior->SetOwner(this, 1);
    if (error != OX_OK) {
        behavior->SetOwner(previousOwner, 1);
        return error;
    }
    if (!m_ScriptArray) {
        m_ScriptArray = new (std::nothrow) XObjectPointerArray();
        if (!m_ScriptArray) {
            behavior->SetOwner(previousOwner, 1);
            return OXERR_OUTOFMEMORY;
        }
    }
    // Appended last and then sorted, so among scripts of equal priority the new one runs after
    // those already present.
    m_ScriptArray->PushBack(behavior);
    SortScripts();
    AddToSelfScenes(behavior);
    return OX_OK;
}

OXBehavior* OXBeObject::RemoveScript(int index)
{
    // The script is detached and handed back, not destroyed. If it refuses to lose its owner, it
    // stays in the list and the caller gets null.
    OXBehavior* behavior = GetScript(index);
    if (!behavior || behavior->SetOwner(nullptr, 1) != OX_OK)
        return nullptr;
    if (behavior->GetFlags() & OXBEHAVIOR_SCRIPT)
        RemoveFromSelfScenes(behavior);
    m_ScriptArray->RemoveAt(index);
    // Removing the last script frees the array as well, so a pointer to the array must not be kept
    // across a call to RemoveScript.
    if (m_ScriptArray->Size() == 0) {
        delete m_ScriptArray;
        m_ScriptArray = nullptr;
    }
    return behavior;
}

OXBehavior* OXBeObject::RemoveScript(OX_ID id)
{
    // Returning straight after the removal matters: the array may be gone by then, and the indices
    // behind the removed script have shifted.
    for (int index = 0; index < GetScriptCount(); ++index)
        if (m_ScriptArray->GetObjectID(index) == id)
            return RemoveScript(index);
    return nullptr;
}

OXERROR OXBeObject::RemoveAllScripts()
{
    // Index 0 is removed each time because the rest move down. A refused removal has to end the
    // loop, since the count would no longer fall; scripts not yet removed then stay attached.
    while (GetScriptCount() > 0)
        if (!RemoveScript(0))
            return OXERR_INVALIDOPERATION;
    return OX_OK;
}

// Stable: only a later script of strictly higher priority moves forward.
void OXBeObject::SortScripts()
{
    if (!m_ScriptArray || m_ScriptArray->Size() < 2)
        return;
    // Passes run from the back to the front until one swaps nothing. With priorities 5, 3, 9 the
    // first pass swaps 3 and 9, then 5 and 9, giving 9, 5, 3; the second pass finds nothing to do.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int index = m_ScriptArray->Size() - 1; index > 0; --index) {
            // References to the slots themselves: ComparePriority takes the addresses of the
            // pointers, and the swap below writes through them into the array.
            OXObject*& earlier = (*m_ScriptArray)[index - 1];
            OXObject*& later = (*m_ScriptArray)[index];
            if (OXBehavior::ComparePriority(&earlier, &later) > 0) {
                OXObject* kept = earlier;
                earlier = later;
                later = kept;
                swapped = true;
            }
        }
    }
}

void OXBeObject::AddToSelfScenes(OXSceneObject* object)
{
    if (!object)
        return;
    // Only scenes whose class id is exactly OXCID_SCENE are used; RemoveFromSelfScenes applies the
    // same test, so both treat the same scenes.
    for (int index = 0; index < GetSceneInCount(); ++index) {
        OXScene* scene = GetSceneIn(index);
        if (scene && scene->GetClassID() == OXCID_SCENE)
            object->AddToScene(scene, 1);
    }
}

void OXBeObject::RemoveFromSelfScenes(OXSceneObject* object)
{
    if (!object)
        return;
    for (int index = 0; index < GetSceneInCount(); ++index) {
        OXScene* scene = GetSceneIn(index);
        if (scene && scene->GetClassID() == OXCID_SCENE)
            object->RemoveFromScene(scene, 1);
    }
}

void OXBeObject::ApplyOwner()
{
    // RemapDependencies swaps script pointers and parameter ids without setting an owner itself;
    // this pass makes scripts and attribute parameters point back to this object.
    for (int index = 0; index < GetScriptCount(); ++index)
        if (OXBehavior* behavior = GetScript(index))
            behavior->SetOwner(this, 0);
    for (const OXAttributeVal& attribute : m_Attributes)
        if (OXParameterOut* parameter = ParameterOf(attribute))
            parameter->SetOwner(this);
}

int OXBeObject::CallBehaviorCallbackFunction(uint32_t message, OXGUID* behaviorGuid)
{
    // The result is that of the last script called, not a combination; an object without scripts
    // gives 0.
    int result = 0;
    for (int index = 0; index < GetScriptCount(); ++index)
        if (OXBehavior* behavior = GetScript(index))
            result = behavior->CallSubBehaviorsCallbackFunction(message, behaviorGuid);
    return result;
}

void OXBeObject::ResetExecutionTime()
{
    m_LastExecutionTime = 0.0f;
    for (int index = 0; index < GetScriptCount(); ++index)
        if (OXBehavior* behavior = GetScript(index))
            behavior->ResetExecutionState();
}

void OXBeObject::ExecuteBehaviors(float deltaTime)
{
    // With profiling on, the times are cleared first, so the sum built below covers this run
    // alone.
    if (m_Context && m_Context->IsProfilingEnable()) {
        ++m_Context->GetCurrentFrameStats().ActiveObjectsExecuted;
        ResetExecutionTime();
    }
    // A script may remove scripts while it runs, the array itself with the
    // last one: both are read again at every step, as GetScript reads them.
    const int count = GetScriptCount();
    bool anyActive = false;
    for (int index = 0; index < count; ++index) {
        const XObjectPointerArray* scripts = m_ScriptArray;
        if (!scripts || scripts->Begin() + index >= scripts->End())
            continue;
        OXBehavior* behavior = static_cast<OXBehavior*>(scripts->Begin()[index]);
        if (!behavior || !behavior->IsActive())
            continue;
        // Set before Execute, so an object whose script switches itself off during this run still
        // counts as active now and is dropped only after a later run finds nothing active.
        anyActive = true;
        behavior->Execute(deltaTime);
        m_LastExecutionTime += behavior->GetLastExecutionTime();
    }
    // An object with no active script leaves the manager's execution from the next frame on.
    // Characters are the exception and stay even when idle.
    if (!anyActive && GetClassID() != OXCID_CHARACTER && m_Context && m_Context->GetBehaviorManager())
        m_Context->GetBehaviorManager()->RemoveObjectNextFrame(this);
}

// ---------------------------------------------------------------------------
// Priority

void OXBeObject::ResortIfInCurrentScene()
{
    // Shared by SetPriority and Copy. Objects are sorted again only when this one is in the
    // current scene; otherwise the new priority is just stored.
    if (!m_Context || !m_Context->GetBehaviorManager())
        return;
    OXScene* scene = m_Context->GetCurrentScene();
    if (scene && IsInScene(scene))
        m_Context->GetBehaviorManager()->SortObjects();
}

void OXBeObject::SetPriority(int priority)
{
    m_Priority = priority;
    ResortIfInCurrentScene();
}

int OXBeObject::BeObjectPrioritySort(const void* first, const void* second)
{
    // A comparison in the style of qsort: the arguments point to array slots that hold object
    // pointers. Higher priority sorts first: 10 against 3 gives 3 - 10 = -7, which puts the 10
    // ahead. A null on either side counts as equal.
    const OXBeObject* left = first ? *static_cast<OXBeObject* const*>(first) : nullptr;
    const OXBeObject* right = second ? *static_cast<OXBeObject* const*>(second) : nullptr;
    if (!left || !right)
        return 0;
    return right->m_Priority - left->m_Priority;
}

// ---------------------------------------------------------------------------
// Groups

void OXBeObject::AddToGroup(OXGroup* group)
{
    // A group with a negative index has no bit in the mask, so it is left out.
    if (group && group->GetGroupIndex() >= 0)
        m_GroupMask.Set(group->GetGroupIndex());
}

void OXBeObject::RemoveFromGroup(OXGroup* group)
{
    if (group)
        m_GroupMask.Unset(group->GetGroupIndex());
}

int OXBeObject::IsInGroup(OXGroup* group) const
{
    return group && m_GroupMask.IsSet(group->GetGroupIndex()) ? 1 : 0;
}

void OXBeObject::RemoveFromAllGroups()
{
    // The mask holds bit numbers, not pointers, so the groups have to be found by walking the
    // context's list. An object with no bit set skips that walk.
    if (!m_Context || m_GroupMask.BitSetCount() == 0)
        return;
    const XObjectPointerArray groups = m_Context->GetObjectListByType(OXCID_GROUP, 0);
    for (OXObject* object : groups) {
        OXGroup* group = static_cast<OXGroup*>(object);
        if (group && m_GroupMask.IsSet(group->GetGroupIndex()))
            group->m_ObjectArray.Remove(this);
    }
}

// ---------------------------------------------------------------------------
// Attributes

OXParameterOut* OXBeObject::ParameterOf(const OXAttributeVal& attribute)
{
    if (!m_Context || attribute.Parameter == 0)
        return nullptr;
    // The table keeps ids, not pointers, so the parameter is looked up anew on each call, and
    // callers have to expect null.
    return OXParameterOut::Cast(m_Context->GetObjectA(attribute.Parameter));
}

// A default value is the value's text form, read by the type's text
// function: its bytes would overwrite a structure's member ids. Only a type
// without a text form takes the text's bytes, to the parameter's size; a text
// shorter than that is padded with zeros rather than read beyond its end.
void OXBeObject::SetDefaultValue(OXParameterOut* parameter, const char* text)
{
    const OXParameterTypeDesc* type = parameter->GetTypeDescription();
    if (type && type->Registered && type->StringFunction) {
        parameter->SetStringValue(text);
        return;
    }
    const int size = parameter->GetDataSize();
    const int textSize = static_cast<int>(std::strlen(text)) + 1;
    if (size <= 0)
        return;
    // Example: text "1" takes 2 bytes with its terminator. A 2-byte parameter reads it directly,
    // while a 16-byte one gets a copy with 14 zeros behind it.
    if (textSize >= size) {
        parameter->SetValue(text, 0);
        return;
    }
    XArray<char> padded;
    padded.Resize(size);
    std::memset(padded.Begin(), 0, static_cast<size_t>(size));
    std::memcpy(padded.Begin(), text, static_cast<size_t>(textSize));
    parameter->SetValue(padded.Begin(), 0);
}

// Returns 1 when the attribute was added and 0 when it was refused. A type already present is
// refused too, so its current parameter is kept and the one passed in is not used.
int OXBeObject::SetAttribute(int attributeType, OX_ID parameter)
{
    OXAttributeManager* manager = m_Context ? m_Context->GetAttributeManager() : nullptr;
    if (!manager || attributeType < 0 || m_Attributes.IsHere(attributeType))
        return 0;
    if (!OXIsChildClassOf(this, manager->GetAttributeCompatibleClassId(attributeType)))
        return 0;
    OXAttributeVal attribute;
    attribute.AttributeType = attributeType;
    attribute.Parameter = parameter;
    const OXGUID parameterType = manager->GetAttributeParameterGUID(attributeType);
    // A parameter is created only when the type calls for one and the given id finds no object. An
    // id that does find one is stored as it is, and that object's owner is not changed here.
    if (parameterType.IsValid() && !m_Context->GetObjectA(parameter)) {
        OXParameterOut* created = OXParameterOut::Cast(
            m_Context->CreateObject(OXCID_PARAMETEROUT, nullptr, IsDynamic() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK));
        // Drops the id that led nowhere, so a failed creation leaves the attribute without a
        // parameter and not with a dead id.
        attribute.Parameter = 0;
        if (created) {
            // The type goes in before the default value, because SetDefaultValue picks its method
            // and size from the parameter's type.
            created->SetGUID(parameterType);
            if (const char* defaultValue = manager->GetAttributeDefaultValue(attributeType))
                SetDefaultValue(created, defaultValue);
            created->SetOwner(this);
            attribute.Parameter = created->GetID();
        }
    }
    m_Attributes.Insert(attributeType, attribute);
    manager->AddAttributeToObject(attributeType, this);
    return 1;
}

int OXBeObject::RemoveAttribute(int attributeType)
{
    const OXAttributeVal* attribute = m_Attributes.FindPtr(attributeType);
    if (!attribute)
        return 0;
    // Taken out before the removal: the pointer leads into the table, and its entry is gone after
    // Remove. The parameter is destroyed last, when the table no longer refers to it.
    const OX_ID parameter = attribute->Parameter;
    if (OXAttributeManager* manager = m_Context->GetAttributeManager())
        manager->RemoveAttributeFromObject(attributeType, this);
    m_Attributes.Remove(attributeType);
    if (parameter)
        m_Context->DestroyObject(parameter, 0, nullptr);
    return 1;
}

void OXBeObject::RemoveAllAttributes()
{
    if (m_Attributes.Size() == 0)
        return;
    // The loop below runs on a copy, because calls to the manager and the destruction of
    // parameters are outside code that should not run while this table is being walked.
    XArray<OXAttributeVal> attributes;
    for (const OXAttributeVal& attribute : m_Attributes)
        attributes.PushBack(attribute);
    OXAttributeManager* manager = m_Context->GetAttributeManager();
    for (const OXAttributeVal& attribute : attributes) {
        if (manager)
            manager->RemoveAttributeFromObject(attribute.AttributeType, this);
        if (attribute.Parameter)
            m_Context->DestroyObject(attribute.Parameter, 0, nullptr);
    }
    m_Attributes.Clear();
}

int OXBeObject::HasAttribute(int attributeType) const { return m_Attributes.IsHere(attributeType) ? 1 : 0; }

OXParameterOut* OXBeObject::GetAttributeParameter(int attributeType)
{
    const OXAttributeVal* attribute = m_Attributes.FindPtr(attributeType);
    return attribute ? ParameterOf(*attribute) : nullptr;
}

int OXBeObject::GetAttributeType(int index) const
{
    if (index < 0 || index >= m_Attributes.Size())
        return -1;
    // The table has no access by index, so the iterator is stepped from the start, at a cost that
    // grows with the index. The order is the table's own, not the order of insertion, and an index
    // should not be kept across changes.
    OXAttributeTable::Iterator it = m_Attributes.Begin();
    for (int step = 0; step < index; ++step)
        ++it;
    return it->AttributeType;
}

OXParameterOut* OXBeObject::GetAttributeParameterByIndex(int index)
{
    if (index < 0 || index >= m_Attributes.Size())
        return nullptr;
    OXAttributeTable::Iterator it = m_Attributes.Begin();
    for (int step = 0; step < index; ++step)
        ++it;
    return ParameterOf(*it);
}

void OXBeObject::GetAttributeList(OXAttributeVal* list) const
{
    if (!list)
        return;
    // No length is passed: the caller's array must have room for as many entries as the table
    // holds.
    for (const OXAttributeVal& attribute : m_Attributes)
        *list++ = attribute;
}

// ---------------------------------------------------------------------------
// Messages

OXERROR OXBeObject::AddLastFrameMessage(OXMessage* message)
{
    if (!message)
        return OXERR_INVALIDPARAMETER;
    if (!m_LastFrameMessages) {
        m_LastFrameMessages = new (std::nothrow) XArray<OXMessage*>();
        if (!m_LastFrameMessages)
            return OXERR_OUTOFMEMORY;
    }
    // A message is listed once, however often it is added, so there is one reference per entry to
    // release later.
    if (m_LastFrameMessages->IsHere(message))
        return OX_OK;
    m_LastFrameMessages->PushBack(message);
    message->AddRef();
    return OX_OK;
}

OXERROR OXBeObject::RemoveAllLastFrameMessage()
{
    if (!m_LastFrameMessages)
        return OX_OK;
    for (OXMessage* message : *m_LastFrameMessages)
        if (message)
            message->Release();
    // The emptied array is kept for the next frame; the destructor frees it.
    m_LastFrameMessages->Resize(0);
    return OX_OK;
}

OXMessage* OXBeObject::GetLastFrameMessage(int index) const
{
    if (!m_LastFrameMessages || index < 0 || index >= m_LastFrameMessages->Size())
        return nullptr;
    return (*m_LastFrameMessages)[index];
}

void OXBeObject::SetAsWaitingForMessages(int waiting)
{
    // A counter, not a switch: two calls with a nonzero value need two calls with 0 to undo them.
    // Surplus calls with 0 stop at zero.
    if (waiting)
        ++m_WaitingForMessages;
    else if (m_WaitingForMessages > 0)
        --m_WaitingForMessages;
}

// ---------------------------------------------------------------------------
// Object operations

int OXBeObject::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // Only a question about behaviors can give 1; any other class id gives 0 without a look at the
    // attributes or groups.
    return classId == OXCID_BEHAVIOR && m_ScriptArray && object && m_ScriptArray->IsHere(object) ? 1 : 0;
}

int OXBeObject::GetMemoryOccupation()
{
    int size = OXSceneObject::GetMemoryOccupation();
    // Adds just the part this class puts on top of its base, whose own size the base call has
    // already counted.
    size += static_cast<int>(sizeof(OXBeObject) - sizeof(OXSceneObject));
    // The mask's size is in bits, so 64 bits count as 8 bytes. The arrays below count by capacity,
    // since reserved slots take memory too.
    size += (m_GroupMask.Size() / 32) * 4;
    size += m_Attributes.Size() * static_cast<int>(sizeof(XNodeHashTableNode<OXAttributeVal, int>));
    size += m_Attributes.GetBucketCount() * static_cast<int>(sizeof(void*));
    if (m_ScriptArray)
        size += m_ScriptArray->Capacity() * static_cast<int>(sizeof(OXObject*));
    if (m_LastFrameMessages)
        size += m_LastFrameMessages->Capacity() * static_cast<int>(sizeof(OXMessage*));
    return size;
}

void OXBeObject::AddToScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    // The object enters the scene before its scripts, and RemoveFromScene goes the other way
    // round. Without dependencies the scripts are left out.
    OXSceneObject::AddToScene(scene, dependencies);
    if (!dependencies)
        return;
    for (int index = 0; index < GetScriptCount(); ++index) {
        OXBehavior* behavior = GetScript(index);
        if (behavior && (behavior->GetFlags() & OXBEHAVIOR_SCRIPT))
            scene->AddObject(behavior);
    }
}

void OXBeObject::RemoveFromScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    // Scripts leave while the object itself is still in the scene; the base call takes the object
    // out last.
    if (dependencies) {
        for (int index = 0; index < GetScriptCount(); ++index) {
            OXBehavior* behavior = GetScript(index);
            if (behavior && (behavior->GetFlags() & OXBEHAVIOR_SCRIPT))
                scene->RemoveObject(behavior);
        }
    }
    OXSceneObject::RemoveFromScene(scene, dependencies);
}

void OXBeObject::PreDelete()
{
    OXSceneObject::PreDelete();
    // The manager has to be told while the table still lists the types, so the table is cleared
    // afterwards. The parameter objects are not destroyed here.
    OXAttributeManager* manager = m_Context ? m_Context->GetAttributeManager() : nullptr;
    if (manager)
        for (const OXAttributeVal& attribute : m_Attributes)
            manager->RemoveAttributeFromObject(attribute.AttributeType, this);
    m_Attributes.Clear();
}

void OXBeObject::ApplyPatchForOlderVersion(int, OXFileObject*)
{
    if (!m_ScriptArray)
        return;
    // Packs the array in place: kept never passes index, so no unread slot is overwritten. Script,
    // null, plain behavior, script becomes two scripts. If none remain, the array is freed.
    int kept = 0;
    for (int index = 0; index < m_ScriptArray->Size(); ++index) {
        OXBehavior* behavior = static_cast<OXBehavior*>((*m_ScriptArray)[index]);
        if (behavior && (behavior->GetFlags() & OXBEHAVIOR_SCRIPT))
            (*m_ScriptArray)[kept++] = behavior;
    }
    m_ScriptArray->Resize(kept);
    if (kept == 0) {
        delete m_ScriptArray;
        m_ScriptArray = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Dependencies

OXERROR OXBeObject::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXSceneObject::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    const uint32_t options = context.GetClassDependencies(m_ClassID);
    const bool deleting = context.IsInMode(OX_DEPENDENCIES_DELETE) != 0;
    const bool copying = context.IsInMode(OX_DEPENDENCIES_COPY) != 0;
    // Deleting lists the scripts whatever the options say, so that they go together with their
    // owner.
    if ((options & ScriptsOption) || deleting) {
        for (int index = 0; index < GetScriptCount(); ++index) {
            OXBehavior* behavior = GetScript(index);
            if (!behavior)
                continue;
            // Scripts marked as not copied are passed over only while copying. Copy applies the
            // same flag, so it never stores a script that was left out here.
            if ((options & ScriptsOption) && copying && (behavior->GetFlags() & OXBEHAVIOR_NOTCOPIED))
                continue;
            context.PrepareObject(behavior);
        }
    }
    if ((options & AttributesOption) || deleting) {
        OXAttributeManager* manager = m_Context->GetAttributeManager();
        for (const OXAttributeVal& attribute : m_Attributes) {
            if (manager && (manager->GetAttributeFlags(attribute.AttributeType) & OX_ATTRIBUT_NOTCOPIED))
                continue;
            if (OXParameterOut* parameter = ParameterOf(attribute))
                context.PrepareObject(parameter);
        }
    }
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR OXBeObject::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXSceneObject::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    const uint32_t options = context.GetClassDependencies(m_ClassID);
    // After Copy the array still holds the source's scripts and the table the source's parameter
    // ids. Both are exchanged for their duplicates here, under the same options that Copy used.
    if ((options & ScriptsOption) && m_ScriptArray)
        for (OXObject*& script : *m_ScriptArray)
            script = context.Remap(script);
    if (options & AttributesOption)
        for (OXAttributeVal& attribute : m_Attributes)
            context.RemapID(attribute.Parameter);
    return OX_OK;
}

OXERROR OXBeObject::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = OXSceneObject::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    OXBeObject* source = OXBeObject::Cast(&sourceObject);
    // A source of another class, or the object itself, ends the copy successfully after the base
    // part. Going on with itself would remove the very scripts it is about to read.
    if (!source || source == this)
        return OX_OK;
    const uint32_t options = context.GetClassDependencies(m_ClassID);
    if (options & ScriptsOption) {
        // The present scripts are detached first. If one refuses, the copy stops with the error
        // and does not mix old and new scripts.
        const OXERROR removed = RemoveAllScripts();
        if (removed != OX_OK)
            return removed;
        if (source->m_ScriptArray) {
            m_ScriptArray = new (std::nothrow) XObjectPointerArray();
            if (!m_ScriptArray)
                return OXERR_OUTOFMEMORY;
            for (int index = 0; index < source->GetScriptCount(); ++index) {
                OXBehavior* behavior = source->GetScript(index);
                // Pushed directly and not through AddScript, which would take the script away from
                // its owner. These are still the source's scripts until RemapDependencies replaces
                // them.
                if (behavior && !(behavior->GetFlags() & OXBEHAVIOR_NOTCOPIED))
                    m_ScriptArray->PushBack(behavior);
            }
        }
    }
    if (options & AttributesOption) {
        OXAttributeManager* manager = m_Context->GetAttributeManager();
        for (const OXAttributeVal& attribute : source->m_Attributes)
            if (manager && !(manager->GetAttributeFlags(attribute.AttributeType) & OX_ATTRIBUT_NOTCOPIED))
                SetAttribute(attribute.AttributeType, attribute.Parameter);
    }
    if ((options & GroupsOption) && source->m_GroupMask.BitSetCount() > 0) {
        const XObjectPointerArray groups = m_Context->GetObjectListByType(OXCID_GROUP, 0);
        for (OXObject* object : groups) {
            OXGroup* group = static_cast<OXGroup*>(object);
            // Joining goes through the group, because membership also lives in the group's own
            // object list; copying the mask alone would leave that list without this object.
            if (group && source->IsInGroup(group))
                group->AddObject(this);
        }
    }
    m_Priority = source->m_Priority;
    ResortIfInCurrentScene();
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Saving

void OXBeObject::PreSave(OXFile* file, uint32_t flags)
{
    OXSceneObject::PreSave(file, flags);
    if (!file)
        return;
    // Taken first: saving a script may reach this object again.
    XArray<OXObject*> scripts;
    for (int index = 0; index < GetScriptCount(); ++index)
        scripts.PushBack((*m_ScriptArray)[index]);
    file->SaveObjects(scripts.Begin(), scripts.Size(), SaveAllFlags);
    OXAttributeManager* manager = m_Context ? m_Context->GetAttributeManager() : nullptr;
    // Ids are gathered first as well, so the table is not being walked while SaveObject runs, and
    // each id is looked up only when its turn comes.
    XArray<OX_ID> parameters;
    for (const OXAttributeVal& attribute : m_Attributes)
        if (!manager || !(manager->GetAttributeFlags(attribute.AttributeType) & OX_ATTRIBUT_NOTSAVED))
            parameters.PushBack(attribute.Parameter);
    for (const OX_ID parameter : parameters)
        file->SaveObject(m_Context ? m_Context->GetObjectA(parameter) : nullptr, SaveAllFlags);
}

void OXBeObject::SaveSceneActivity(OXStateChunk* chunk, OXFile* file)
{
    // Activity is written only to a file that holds no scene, and only when the current scene has
    // a record of this object.
    if (!file || file->m_SceneSaved || !m_Context)
        return;
    OXScene* scene = m_Context->GetCurrentScene();
    const OXSceneObjectDesc* desc = scene ? scene->GetSceneObjectDesc(this) : nullptr;
    if (!desc)
        return;
    chunk->WriteIdentifier(SceneActivityIdentifier);
    // The initial value itself is not written, only the fact that there is one: flags 0x09 become
    // 0x89.
    chunk->WriteInt(static_cast<int>(desc->m_Flags | (desc->m_InitialValue ? SceneActivityHasInitialValue : 0)));
}

// Writes parallel sequences of equal length: parameter ids, then parameter states if there is no
// file, then attribute types. LoadAttributes reads them in the same order and matches them by
// position, so both must change together.
void OXBeObject::SaveAttributes(OXStateChunk* chunk, OXFile* file, uint32_t flags)
{
    OXAttributeManager* manager = m_Context ? m_Context->GetAttributeManager() : nullptr;
    XArray<OXAttributeVal> saved;
    for (const OXAttributeVal& attribute : m_Attributes)
        if (!manager || !(manager->GetAttributeFlags(attribute.AttributeType) & OX_ATTRIBUT_NOTSAVED))
            saved.PushBack(attribute);
    if (saved.Size() == 0)
        return;
    chunk->WriteIdentifier(AttributesIdentifier);
    chunk->StartObjectIDSequence(saved.Size());
    for (const OXAttributeVal& attribute : saved)
        chunk->WriteObjectSequence(m_Context ? m_Context->GetObjectA(attribute.Parameter) : nullptr);
    // Without a file the parameters are not saved as objects of their own, so their states travel
    // inside this chunk. An attribute without a parameter still writes its entry, which keeps the
    // positions aligned.
    if (!file) {
        chunk->StartSubChunkSequence(saved.Size());
        for (const OXAttributeVal& attribute : saved) {
            OXParameterOut* parameter = ParameterOf(attribute);
            OXStateChunk* state = parameter ? parameter->Save(nullptr, flags) : nullptr;
            if (state)
                state->CloseChunk();
            chunk->WriteSubChunkSequence(state);
            DeleteOXStateChunk(state);
        }
    }
    // The types go out under the attribute manager's GUID, which the loader checks before it uses
    // the numbers.
    chunk->StartManagerSequence(ATTRIBUTE_MANAGER_GUID, saved.Size());
    for (const OXAttributeVal& attribute : saved)
        chunk->WriteManagerSequence(attribute.AttributeType);
}

OXStateChunk* OXBeObject::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXSceneObject::Save(file, flags);
    // Example: flags 0x00F without a file return the base state alone, while 0x010 goes on to the
    // attributes.
    if (!file && !(flags & StateSaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(OXCID_BEOBJECT, file, base);
    if (!chunk)
        return base;
    // Scripts and priority go to files only; a state kept in memory carries neither. A priority of
    // 0 gets no section.
    if (file) {
        if (m_ScriptArray) {
            chunk->WriteIdentifier(ScriptsIdentifier);
            m_ScriptArray->Save(chunk);
        }
        if (m_Priority != 0) {
            chunk->WriteIdentifier(PriorityIdentifier);
            chunk->WriteInt(PriorityMarker);
            chunk->WriteInt(m_Priority);
        }
    }
    SaveAttributes(chunk, file, flags);
    SaveSceneActivity(chunk, file);
    // Only an object of exactly this class closes its chunk here. For a derived class just the
    // size is brought up to date, so that its own Save can add to the data.
    if (GetClassID() == OXCID_BEOBJECT)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

// ---------------------------------------------------------------------------
// Loading

void OXBeObject::ReportInvalidAttributeData()
{
    if (m_Context)
        m_Context->OutputToConsoleEx("Load:%s :Invalid Attribute Data", m_Name ? m_Name : "");
}

void OXBeObject::LoadScripts(OXStateChunk* chunk, OXFile*)
{
    // Drops the list only; the scripts in it are neither destroyed nor detached.
    delete m_ScriptArray;
    m_ScriptArray = nullptr;
    for (const uint32_t identifier : {OlderScriptsIdentifier, ScriptsIdentifier}) {
        // Data of version 5 or later is read from the current section alone. Older data may have
        // either section, and both load into the same array.
        if (identifier == OlderScriptsIdentifier && chunk->GetDataVersion() >= 5)
            continue;
        if (!chunk->SeekIdentifier(identifier))
            continue;
        if (!m_ScriptArray)
            m_ScriptArray = new (std::nothrow) XObjectPointerArray();
        if (m_ScriptArray)
            m_ScriptArray->Load(m_Context, chunk);
    }
}

void OXBeObject::LoadPriority(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk->SeekIdentifier(PriorityIdentifier))
        return;
    const int value = chunk->ReadInt();
    if (!file)
        return;
    m_WaitingForMessages = 0;
    // Up to version 4 the priority is the fifth value: the one already read and three more come
    // before it.
    if (chunk->GetDataVersion() <= 4) {
        chunk->ReadInt();
        chunk->ReadInt();
        chunk->ReadInt();
        m_Priority = chunk->ReadInt();
    } else if (value & PriorityMarker) {
        m_Priority = chunk->ReadInt();
    } else {
        m_Priority = 0;
    }
}

void OXBeObject::LoadAttributes(OXStateChunk* chunk, OXFile* file)
{
    OXAttributeManager* manager = m_Context->GetAttributeManager();
    // Chunks from before version 6 without a manager list are first converted by the attribute
    // manager. The section is then sought again, so that reading starts at its beginning.
    if (chunk->GetChunkVersion() < 6 && !chunk->GetManagers() && manager) {
        manager->PatchRemapBeObjectFileChunk(chunk);
        chunk->SeekIdentifier(AttributesIdentifier);
    }
    // A file load replaces the attributes. Without a file the present ones stay, and the saved
    // states are loaded into their parameters below.
    if (file)
        RemoveAllAttributes();

    // Each id, sub-chunk and type takes at least one word: a count beyond
    // what is left cannot be right.
    const int count = chunk->StartReadSequence();
    if (count < 0 || count > RemainingWords(chunk)) {
        ReportInvalidAttributeData();
        return;
    }
    XArray<OX_ID> parameters;
    parameters.Resize(count);
    for (OX_ID& parameter : parameters)
        parameter = chunk->ReadObjectID();
    XArray<OXStateChunk*> states;
    if (!file) {
        const int stateCount = chunk->StartReadSequence();
        // Both counts have to agree, since states are matched with parameters by position. No
        // sub-chunk has been read yet, so returning here leaves nothing to free.
        if (stateCount != count || stateCount > RemainingWords(chunk)) {
            ReportInvalidAttributeData();
            return;
        }
        states.Resize(count);
        for (OXStateChunk*& state : states)
            state = chunk->ReadSubChunk();
    }
    OXGUID guid;
    const int typeCount = chunk->StartManagerReadSequence(&guid);
    // A mismatch is reported but does not return, because the sub-chunks already read still have
    // to be deleted at the end.
    if (guid != ATTRIBUTE_MANAGER_GUID || typeCount != count || !manager) {
        ReportInvalidAttributeData();
    } else {
        for (int index = 0; index < count; ++index) {
            const int attributeType = chunk->ReadManagerIntSequence();
            // An id that finds no object becomes 0, which lets SetAttribute create a parameter if
            // the type has one.
            const OX_ID parameter = m_Context->GetObjectA(parameters[index]) ? parameters[index] : 0;
            // The result is not needed: if the attribute was already there, the state below goes
            // into its present parameter.
            SetAttribute(attributeType, parameter);
            if (file)
                continue;
            OXParameterOut* loaded = GetAttributeParameter(attributeType);
            if (!loaded || !states[index])
                continue;
            loaded->Load(states[index], nullptr);
            // The type registered with the manager wins: if the saved state left the parameter
            // with another one, it is set back.
            const int parameterType = manager->GetAttributeParameterType(attributeType);
            if (parameterType != loaded->GetType())
                loaded->SetType(parameterType);
        }
    }
    for (OXStateChunk* state : states)
        DeleteOXStateChunk(state);
}

void OXBeObject::LoadOlderAttributes(OXStateChunk* chunk, OXFile* file)
{
    OXAttributeManager* manager = m_Context->GetAttributeManager();
    bool withClassIds = true;
    // Looks ahead at the first entry to tell the two layouts apart; an empty list needs no test.
    // The seek below then returns to the start of the section, as these reads have moved past the
    // count.
    if (chunk->ReadInt() > 0) {
        const uint32_t firstClass = static_cast<uint32_t>(chunk->ReadInt());
        const int firstNameSize = chunk->ReadInt();
        // First words 19 and 12 pass as a class id and a name size. Words 12 and 0x7373614D do
        // not, as the second is far above 65, so the entries are read without class ids.
        if (firstClass > OlderLayoutMaxClassId || firstNameSize < 1 || firstNameSize > OlderLayoutMaxNameSize)
            withClassIds = false;
    }
    chunk->SeekIdentifier(OlderAttributesIdentifier);
    if (file)
        RemoveAllAttributes();
    // Every entry starts with at least one word.
    const int count = chunk->ReadInt();
    if (count < 0 || count > RemainingWords(chunk) || !manager) {
        ReportInvalidAttributeData();
        return;
    }
    XString name;
    XString category;
    for (int entry = 0; entry < count; ++entry) {
        const OX_CLASSID classId = withClassIds ? chunk->ReadInt() : OXCID_BEOBJECT;
        if (classId <= 0 || !OXIsChildClassOf(classId, OXCID_OBJECT)) {
            ReportInvalidAttributeData();
            continue;
        }
        if (chunk->ReadString(name) <= 0) {
            ReportInvalidAttributeData();
            continue;
        }
        chunk->ReadString(category);
        const OXGUID parameterType = chunk->ReadGuid();
        // This layout names its attribute types instead of numbering them, so each is registered
        // first, and the number that comes back is used from here on.
        const int attributeType = manager->RegisterNewAttributeType(name.CStr(), parameterType, classId,
                                                                    OX_ATTRIBUT_SYSTEM);
        manager->AddCategory(category.CStr(), 0);
        manager->SetAttributeCategory(attributeType, category.CStr());
        // The 0 makes SetAttribute create a parameter of its own where the type has one; the saved
        // id, read next, may take its place.
        SetAttribute(attributeType, 0);
        const OX_ID readId = chunk->ReadObjectID();
        OXAttributeVal* attribute = m_Attributes.FindPtr(attributeType);
        // The saved parameter is used only if it exists and is not the current one. The one it
        // replaces is destroyed, as nothing in this table would refer to it any more.
        if (attribute && readId != 0 && m_Context->GetObjectA(readId) && readId != attribute->Parameter) {
            if (attribute->Parameter)
                m_Context->DestroyObject(attribute->Parameter, 0, nullptr);
            attribute->Parameter = readId;
        }
        if (file)
            continue;
        // Read even when there is no parameter to load it into, so that the next entry starts at
        // the right place.
        OXStateChunk* state = chunk->ReadSubChunk();
        OXParameterOut* parameter = GetAttributeParameter(attributeType);
        if (parameter && state)
            parameter->Load(state, nullptr);
        DeleteOXStateChunk(state);
    }
}

OXERROR OXBeObject::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    // The base part is loaded even without a context; what follows needs the context and is
    // skipped without one, still with success.
    OXSceneObject::Load(chunk, file);
    if (!m_Context)
        return OX_OK;
    if (file)
        LoadScripts(chunk, file);
    LoadPriority(chunk, file);
    // A successful seek also places the chunk where the loader starts reading. The older section
    // is tried only when the current one is absent.
    if (chunk->SeekIdentifier(AttributesIdentifier))
        LoadAttributes(chunk, file);
    else if (chunk->SeekIdentifier(OlderAttributesIdentifier))
        LoadOlderAttributes(chunk, file);
    if (chunk->SeekIdentifier(SceneActivityIdentifier)) {
        const uint32_t activity = static_cast<uint32_t>(chunk->ReadInt());
        OXObjectManager* objects = static_cast<OXObjectManager*>(m_Context->GetManagerByGuid(OBJECT_MANAGER_GUID));
        // An activity of 0 is ignored. Other values are handed to the object manager together with
        // this object, not applied to a scene here.
        if (activity != 0 && objects)
            objects->AddSingleObjectActivity(this, activity);
    }
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Class functions

OXObject* OXBeObject::CreateInstance(OXContext* context) { return new (std::nothrow) OXBeObject(context); }

const char* OXBeObject::GetClassNameA() { return "Behavioral Object"; }

void OXBeObject::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, BeObjectParameterType);
    // By default a copy takes the scripts along; attributes and group membership have to be asked
    // for through the options.
    OXClassRegisterDefaultDependencies(m_ClassID, ScriptsOption, OX_DEPENDENCIES_COPY);
}

const char* OXBeObject::GetDependencies(int index, int)
{
    // The index is the bit number of the option: 0 stands for ScriptsOption 0x1, 1 for
    // AttributesOption 0x2 and 2 for GroupsOption 0x4. The order must follow those constants.
    switch (index) {
    case 0: return "Scripts";
    case 1: return "Attributes";
    case 2: return "Groups Belonging";
    default: return nullptr;
    }
}

int OXBeObject::GetDependenciesCount(int mode)
{
    // The 3 has to match the names GetDependencies offers. Modes other than copy and save have no
    // options.
    return mode == OX_DEPENDENCIES_COPY || mode == OX_DEPENDENCIES_SAVE ? 3 : 0;
}

OXBeObject* OXBeObject::Cast(OXObject* object)
{
    // Checks the class at run time before the cast, so an object of an unrelated class gives null.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXBeObject*>(object) : nullptr;
}
