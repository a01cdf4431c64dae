/*
 * Keeps an ordered list of objects and a matching mark on the members, set by AddToGroup and
 * cleared by RemoveFromGroup. Adding and removing change both sides and drop the cached common
 * class, which GetCommonClassID works out again on demand. Showing and scene changes spread to the
 * members, sharing one list of visited groups per outer call so that groups containing each other
 * do not recurse forever. Save writes the member list and Load replaces it; the marks follow at
 * once, or in PostLoad when a file is being read.
 */
#include "OXGroup.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXObjectManager.h"
#include "OXStateChunk.h"

OX_CLASSID OXGroup::m_ClassID = OXCID_GROUP;

namespace {

constexpr OXGUID GroupParameterType(0x5C0F151B, 0x6F0547FD);

// Chunk identifier of the member list, and the save flags that write it.
constexpr uint32_t MembersIdentifier = 0xFFFFF;
constexpr uint32_t MembersSaveFlags = 0xFFFFF;

// Dependency option "Objects".
constexpr uint32_t ObjectsOption = 0x1;
constexpr int GroupOwnSize = 40;

OXObjectManager* ObjectManagerOf(OXContext* context)
{
    return context ? static_cast<OXObjectManager*>(context->GetManagerByGuid(OBJECT_MANAGER_GUID)) : nullptr;
}

// Levels and scenes are never taken along with a group.
bool IsLevelOrScene(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_LEVEL) || OXIsChildClassOf(object, OXCID_SCENE);
}

} // namespace

OXGroup::OXGroup(OXContext* context, const char* name) : OXBeObject(context, name)
{
    // The cast to int turns an index of 0xFFFFFFFF into -1, which the destructor takes as no
    // index. Without a manager the field keeps its default of -1.
    if (OXObjectManager* objects = ObjectManagerOf(context))
        GroupIndex = static_cast<int>(objects->GetGroupGlobalIndex());
}

OXGroup::~OXGroup()
{
    // Members should have lost their marks by now, which PreDelete sees to: a mark left behind
    // could count for a later group given the same index.
    if (OXObjectManager* objects = ObjectManagerOf(m_Context); objects && GroupIndex >= 0)
        objects->ReleaseGroupGlobalIndex(static_cast<uint32_t>(GroupIndex));
    Members.Resize(0);
}

OX_CLASSID OXGroup::GetClassID() { return m_ClassID; }

// ---------------------------------------------------------------------------
// Members

void OXGroup::Mark(OXObject* member)
{
    // The list stores plain OXObject pointers, but the mark belongs to OXBeObject, so entries that
    // fail the cast are passed over.
    if (OXBeObject* object = OXBeObject::Cast(member))
        object->AddToGroup(this);
}

void OXGroup::Unmark(OXObject* member)
{
    if (OXBeObject* object = OXBeObject::Cast(member))
        object->RemoveFromGroup(this);
}

OXERROR OXGroup::CheckNewMember(OXBeObject* object) const
{
    // Only direct membership in itself is refused. Another group is a valid member, so two groups
    // can hold each other, and walks over members must allow for that.
    if (!object || object == this || !OXIsChildClassOf(object, OXCID_BEOBJECT))
        return OXERR_INVALIDPARAMETER;
    return OX_OK;
}

OXERROR OXGroup::AddObject(OXBeObject* object) { return InsertObjectAt(object, Members.Size()); }

OXERROR OXGroup::AddObjectFront(OXBeObject* object) { return InsertObjectAt(object, 0); }

OXERROR OXGroup::InsertObjectAt(OXBeObject* object, int position)
{
    if (const OXERROR error = CheckNewMember(object); error != OX_OK)
        return error;
    // The position just past the end is valid and appends: with 3 members, 3 is accepted and 4
    // refused.
    if (position < 0 || position > Members.Size())
        return OXERR_INVALIDPARAMETER;
    // Duplicates are recognised by the object's own mark, not by searching the list, so a mark out
    // of step with Members would refuse a valid object or let one in twice.
    if (object->IsInGroup(this))
        return OXERR_ALREADYPRESENT;
    object->AddToGroup(this);
    Members.Insert(position, object);
    // The new member may not fit the cached class, so the next GetCommonClassID must look again.
    CommonClassValid = 0;
    return OX_OK;
}

OXBeObject* OXGroup::RemoveObject(int index)
{
    OXBeObject* object = GetObjectA(index);
    // GetObjectA gives null both for a bad index and for an empty slot. Testing the index itself
    // lets an empty slot still be removed.
    if (index < 0 || index >= Members.Size())
        return nullptr;
    Unmark(object);
    Members.RemoveAt(index);
    CommonClassValid = 0;
    return object;
}

void OXGroup::RemoveObject(OXBeObject* object)
{
    // The result of Remove tells whether the object was listed; if not, its mark and the cached
    // class are left alone.
    if (!object || !Members.Remove(object))
        return;
    object->RemoveFromGroup(this);
    CommonClassValid = 0;
}

void OXGroup::Clear()
{
    // The marks go first, because the list is the record of which objects carry them.
    for (int index = Members.Size() - 1; index >= 0; --index)
        Unmark(Members[index]);
    Members.Resize(0);
    CommonClassValid = 0;
}

void OXGroup::MoveObjectUp(OXBeObject* object)
{
    for (int index = 0; object && index < Members.Size(); ++index) {
        if (Members[index] != object)
            continue;
        // Swaps with the member before it, so moving B up in A, B, C gives B, A, C; the first
        // member stays put. The set of members is the same, so marks and cached class remain
        // valid.
        if (index >= 1) {
            Members[index] = Members[index - 1];
            Members[index - 1] = object;
        }
        return;
    }
}

void OXGroup::MoveObjectDown(OXBeObject* object)
{
    for (int index = 0; object && index < Members.Size(); ++index) {
        if (Members[index] != object)
            continue;
        // The last member stays put; moving B down in A, B, C gives A, C, B.
        if (index < Members.Size() - 1) {
            Members[index] = Members[index + 1];
            Members[index + 1] = object;
        }
        return;
    }
}

OXBeObject* OXGroup::GetObjectA(int index) const
{
    if (index < 0 || index >= Members.Size())
        return nullptr;
    // The downcast relies on the list holding only OXBeObject entries, which CheckNewMember and
    // MarkLoadedMembers enforce.
    return static_cast<OXBeObject*>(Members[index]);
}

// Starts from the first member's class and widens it to a common parent whenever a later member
// does not derive from it. An empty group, or one whose first slot is null, gives OXCID_BEOBJECT.
// The answer is cached, so code that changes the members must reset CommonClassValid.
OX_CLASSID OXGroup::GetCommonClassID()
{
    if (CommonClassValid)
        return CommonClassId;
    CommonClassValid = 1;
    OXObject* first = Members.Size() > 0 ? Members[0] : nullptr;
    CommonClassId = first ? first->GetClassID() : OXCID_BEOBJECT;
    for (int index = 1; first && index < Members.Size(); ++index) {
        OXObject* member = Members[index];
        if (member && !OXIsChildClassOf(member, CommonClassId))
            CommonClassId = OXGetCommonParent(CommonClassId, member->GetClassID());
    }
    return CommonClassId;
}

// ---------------------------------------------------------------------------
// Object operations

void OXGroup::ShowVisiting(OX_OBJECT_SHOWOPTION show, XArray<OXGroup*>& visited)
{
    // Entered before the members are walked: if A holds B and B holds A, the walk of B finds A
    // already listed and stops. A group reachable by two paths is also handled just once.
    visited.PushBack(this);
    // The qualified call changes this group alone; the virtual Show would begin a new walk with an
    // empty visited list.
    OXObject::Show(show);
    for (int index = 0; index < Members.Size(); ++index) {
        OXObject* member = Members[index];
        if (OXGroup* group = OXGroup::Cast(member)) {
            // Nested groups go through ShowVisiting rather than Show, so that they share the
            // caller's visited list.
            if (!visited.IsHere(group))
                group->ShowVisiting(show, visited);
        } else if (member) {
            member->Show(show);
        }
    }
}

void OXGroup::Show(OX_OBJECT_SHOWOPTION show)
{
    XArray<OXGroup*> visited;
    ShowVisiting(show, visited);
}

int OXGroup::CanBeHide() { return 1; }

void OXGroup::AddToSceneVisiting(OXScene* scene, int dependencies, XArray<OXGroup*>& visited)
{
    visited.PushBack(this);
    OXBeObject::AddToScene(scene, dependencies);
    // Without dependencies only the group itself joins the scene, not its members.
    if (!dependencies)
        return;
    for (int index = 0; index < Members.Size(); ++index) {
        OXObject* member = Members[index];
        if (OXGroup* group = OXGroup::Cast(member)) {
            if (!visited.IsHere(group))
                group->AddToSceneVisiting(scene, dependencies, visited);
        } else if (OXBeObject* object = OXBeObject::Cast(member)) {
            object->AddToScene(scene, dependencies);
        }
    }
}

void OXGroup::AddToScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    XArray<OXGroup*> visited;
    AddToSceneVisiting(scene, dependencies, visited);
}

void OXGroup::RemoveFromSceneVisiting(OXScene* scene, int dependencies, XArray<OXGroup*>& visited)
{
    visited.PushBack(this);
    // Members leave before the group does, the reverse of the order in AddToSceneVisiting.
    if (dependencies) {
        for (int index = 0; index < Members.Size(); ++index) {
            OXObject* member = Members[index];
            if (OXGroup* group = OXGroup::Cast(member)) {
                if (!visited.IsHere(group))
                    group->RemoveFromSceneVisiting(scene, dependencies, visited);
            } else if (OXBeObject* object = OXBeObject::Cast(member)) {
                object->RemoveFromScene(scene, dependencies);
            }
        }
    }
    OXBeObject::RemoveFromScene(scene, dependencies);
}

void OXGroup::RemoveFromScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    XArray<OXGroup*> visited;
    RemoveFromSceneVisiting(scene, dependencies, visited);
}

void OXGroup::PreDelete()
{
    OXBeObject::PreDelete();
    // Members that outlive the group must not keep its mark; those being deleted as well are left
    // alone.
    for (OXObject* member : Members)
        if (member && !member->IsToBeDeleted())
            Unmark(member);
}

void OXGroup::CheckPreDeletion()
{
    OXBeObject::CheckPreDeletion();
    // A nonzero result is taken as a change to the list, so the cached class is dropped.
    if (Members.Check())
        CommonClassValid = 0;
}

int OXGroup::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    if (OXIsChildClassOf(object, OXCID_BEOBJECT) && Members.IsHere(object))
        return 1;
    return OXBeObject::IsObjectUsed(object, classId);
}

int OXGroup::GetMemoryOccupation()
{
    // Counts capacity, not size, since reserved slots take memory too: 8 slots of 8 bytes add 64,
    // plus the fixed 40.
    return OXBeObject::GetMemoryOccupation() + Members.Capacity() * static_cast<int>(sizeof(OXObject*)) +
           GroupOwnSize;
}

// ---------------------------------------------------------------------------
// Dependencies

OXERROR OXGroup::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    if (context.GetClassDependencies(m_ClassID) & ObjectsOption) {
        if (context.IsInMode(OX_DEPENDENCIES_DELETE)) {
            // Walks a copy of the list, so a change to Members while an object is being prepared
            // cannot upset the loop.
            const XObjectPointerArray members = Members;
            for (OXObject* member : members)
                if (member && !IsLevelOrScene(member))
                    context.PrepareObject(member);
        } else {
            Members.Prepare(context);
        }
    }
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR OXGroup::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // After remapping, the list may name different objects, which do not yet carry this group's
    // mark; hence the marking afterwards.
    Members.Remap(context);
    for (OXObject* member : Members)
        Mark(member);
    return OX_OK;
}

OXERROR OXGroup::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    OXGroup* source = OXGroup::Cast(&sourceObject);
    // Copying a group onto itself stops here, leaving its list and marks as they are.
    if (!source || source == this)
        return OX_OK;
    // Old members are unmarked before the new ones are marked. In the other order, an object in
    // both lists would end up listed but without its mark.
    for (OXObject* member : Members)
        Unmark(member);
    Members = source->Members;
    for (OXObject* member : Members)
        Mark(member);
    CommonClassValid = 0;
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Persistence

void OXGroup::PreSave(OXFile* file, uint32_t flags)
{
    OXBeObject::PreSave(file, flags);
    if (!file)
        return;
    // Hands the members to the file with the same flags, so that they are saved along with the
    // group.
    for (OXObject* member : Members)
        if (member && !IsLevelOrScene(member))
            file->SaveObject(member, flags);
}

OXStateChunk* OXGroup::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, OXBeObject::Save(file, flags));
    if (!chunk)
        return nullptr;
    // An empty group writes no member list; Load then finds no identifier and leaves the list
    // empty.
    if ((flags & MembersSaveFlags) && Members.Size() > 0) {
        chunk->WriteIdentifier(MembersIdentifier);
        Members.Save(chunk);
    }
    // Only a plain group closes the chunk here. A derived class may still have data of its own to
    // add, so for it just the size is brought up to date.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR OXGroup::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXBeObject::Load(chunk, file);
    // Takes the marks off the previous members before the list is read, so loading replaces the
    // membership instead of adding to it.
    Clear();
    if (chunk->SeekIdentifier(MembersIdentifier))
        Members.Load(m_Context, chunk);
    // From a file the members may not be loaded yet: PostLoad marks them.
    if (!file)
        MarkLoadedMembers();
    CommonClassValid = 0;
    return OX_OK;
}

void OXGroup::PostLoad()
{
    OXBeObject::PostLoad();
    MarkLoadedMembers();
}

// Only behavioural objects can carry a group's bit; anything else a chunk
// names is dropped.
void OXGroup::MarkLoadedMembers()
{
    // Packs the list in place and keeps its order. The write position does not overtake the read
    // position: of 5 entries with the second and fourth dropped, the others move to 0, 1 and 2,
    // and the list shrinks to 3.
    int kept = 0;
    for (int index = 0; index < Members.Size(); ++index) {
        OXBeObject* member = OXBeObject::Cast(Members[index]);
        if (!member)
            continue;
        member->AddToGroup(this);
        Members[kept++] = member;
    }
    if (kept != Members.Size()) {
        Members.Resize(kept);
        CommonClassValid = 0;
    }
}

// ---------------------------------------------------------------------------
// Class functions

OXObject* OXGroup::CreateInstance(OXContext* context) { return new (std::nothrow) OXGroup(context); }

const char* OXGroup::GetClassNameA() { return "Group"; }

void OXGroup::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, GroupParameterType);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BEOBJECT);
}

const char* OXGroup::GetDependencies(int index, int mode)
{
    // There is one option, at index 0, and only in the modes GetDependenciesCount counts;
    // otherwise the name is null.
    return index == 0 && GetDependenciesCount(mode) > 0 ? "Objects" : nullptr;
}

int OXGroup::GetDependenciesCount(int mode)
{
    return mode == OX_DEPENDENCIES_COPY || mode == OX_DEPENDENCIES_DELETE || mode == OX_DEPENDENCIES_SAVE ? 1 : 0;
}

OXGroup* OXGroup::Cast(OXObject* object)
{
    // The class check must come before the static_cast, which tests nothing itself; classes
    // derived from the group pass too.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXGroup*>(object) : nullptr;
}
