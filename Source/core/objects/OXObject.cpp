/*
 * Gives every engine object its base behaviour: registration with the context's object manager,
 * ownership of its name, visibility, and its share of saving, loading, copying and dependency
 * walks. An object takes its id on construction and gives it back on destruction. Name bytes may
 * be shared, on the heap, or copied into or lent by a load's arena; the flags and m_NameInArena
 * together decide who frees them. Save and Load agree on at most one visibility identifier per
 * chunk. In a copy operation PrepareDependencies gathers the object, and Copy then carries over
 * visibility, name and app data.
 */
#include "OXObject.h"

#include <cstring>
#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXObjectArena.h"
#include "OXObjectManager.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"

OX_CLASSID OXObject::m_ClassID = OXCID_OBJECT;

namespace {

// Parameter type that holds a reference to a basic object.
constexpr OXGUID ObjectParameterType(0x30EC20AB, 0x6DF6517D);

// Written by Save and sought by Load; a visible object writes neither identifier.
constexpr uint32_t HiddenIdentifier = 0x4;
constexpr uint32_t HierarchicallyHiddenIdentifier = 0x18;
constexpr int16_t ObjectDataVersion = 10;

// Copy options of the class.
constexpr uint32_t CopyNameOption = 0x1;
// Tested only after CopyNameOption is found set, so 0x2 without 0x1 has no effect.
constexpr uint32_t CopyUniqueNameOption = 0x2;

} // namespace

OXObject::OXObject(OXContext* context, const char* name)
    : m_ObjectFlags(OX_OBJECT_VISIBLE), m_Context(context)
{
    // Most objects are made nameless and named by their creator.
    if (name)
        m_Name = CopyOfName(name, m_NameInArena);
    // Without a context or a manager the id and the serial both stay 0.
    if (m_Context && m_Context->m_ObjectManager) {
        m_ID = m_Context->m_ObjectManager->RegisterObject(this);
        m_CreationSerial = OXObjectManager::NextCreationSerial();
    }
}

// The flags start at 0 here, so unlike an object made with the other constructor this one is not
// visible until Show or Load sets the bit.
OXObject::OXObject() = default;

OXObject::~OXObject()
{
    if (m_Context && m_Context->m_ObjectManager)
        m_Context->m_ObjectManager->UnRegisterObject(m_ID);
    // A shared name belongs to whoever lent it and must outlive this object.
    if (!(m_ObjectFlags & OX_OBJECT_NAMESHARED))
        FreeName();
}

// The allocation operators are defined beside the arena they place in.

char* OXObject::CopyOfName(const char* name, uint8_t& inArena)
{
    char* copy = OXArenaCopyName(name);
    // The arena gives no copy when none is current on this thread, the name is null or there is no
    // room. The mark then stays 0, which makes FreeName return the bytes to the heap.
    inArena = copy ? NameCopied : 0;
    return copy ? copy : OXStrdup(name);
}

// Callers test OX_OBJECT_NAMESHARED first: a shared name also has the mark 0, and would be freed
// here as a heap name.
void OXObject::FreeName()
{
    // A lent name lies in a block its arena frees, and this object holds
    // that arena until it goes.
    if (m_Name && m_NameInArena == NameCopied)
        OXFreeArenaName(m_Name);
    else if (m_Name && !m_NameInArena)
        OXDeletePointer(m_Name);
    m_Name = nullptr;
    m_NameInArena = 0;
}

void OXObject::Show(OX_OBJECT_SHOWOPTION show)
{
    // Clearing both bits first keeps them exclusive: 0x40 shown with OX_HIERARCHICALHIDE becomes
    // 0x200, and OX_HIDE leaves neither.
    m_ObjectFlags &= ~(OX_OBJECT_VISIBLE | OX_OBJECT_HIERARCHICALHIDE);
    if (show == OX_SHOW)
        m_ObjectFlags |= OX_OBJECT_VISIBLE;
    else if (show == OX_HIERARCHICALHIDE)
        m_ObjectFlags |= OX_OBJECT_HIERARCHICALHIDE;
}

int OXObject::IsHiddenByParent() { return 0; }
int OXObject::CanBeHide() { return 0; }
int OXObject::IsVisible() { return (m_ObjectFlags & OX_OBJECT_VISIBLE) ? 1 : 0; }
OX_CLASSID OXObject::GetClassID() { return m_ClassID; }
void OXObject::PreSave(OXFile*, uint32_t) {}

OXStateChunk* OXObject::Save(OXFile* file, uint32_t)
{
    OXStateChunk* chunk = file ? file->NewSaveChunk(OXCID_OBJECT) : CreateOXStateChunk(OXCID_OBJECT, nullptr);
    if (!chunk)
        return nullptr;
    chunk->SetDynamic(IsDynamic());
    chunk->StartWrite();
    chunk->SetDataVersion(ObjectDataVersion);
    chunk->CheckSize(GetMemoryOccupation());
    // The hierarchical bit is tested first because such an object lacks the visible bit too, and
    // would otherwise be saved as plainly hidden.
    if (m_ObjectFlags & OX_OBJECT_HIERARCHICALHIDE)
        chunk->WriteIdentifier(HierarchicallyHiddenIdentifier);
    else if (!(m_ObjectFlags & OX_OBJECT_VISIBLE))
        chunk->WriteIdentifier(HiddenIdentifier);
    return chunk;
}

OXERROR OXObject::Load(OXStateChunk* chunk, OXFile*)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    chunk->StartRead();
    switch (chunk->SeekEitherIdentifier(HiddenIdentifier, HierarchicallyHiddenIdentifier)) {
    case 1:
        ModifyObjectFlags(0, OX_OBJECT_VISIBLE | OX_OBJECT_HIERARCHICALHIDE);
        break;
    case 2:
        ModifyObjectFlags(OX_OBJECT_HIERARCHICALHIDE, OX_OBJECT_VISIBLE);
        break;
    // Neither identifier means visible, so a hidden object that loads such a chunk is shown again.
    default:
        ModifyObjectFlags(OX_OBJECT_VISIBLE, OX_OBJECT_HIERARCHICALHIDE);
        break;
    }
    return OX_OK;
}

void OXObject::PostLoad() {}
void OXObject::PreDelete() {}
void OXObject::CheckPreDeletion() {}
void OXObject::CheckPostDeletion() {}

int OXObject::GetMemoryOccupation()
{
    int size = static_cast<int>(sizeof(OXObject));
    // A shared name is not counted, as this object does not own it; an owned "abc" adds 4 bytes
    // with its terminator.
    if (m_Name && !(m_ObjectFlags & OX_OBJECT_NAMESHARED))
        size += static_cast<int>(std::strlen(m_Name)) + 1;
    return size;
}

int OXObject::IsObjectUsed(OXObject*, OX_CLASSID) { return 0; }
// Both refusals come before AddDependencies, so a refused object leaves no entry in the copy table
// and can still be gathered through another parent.
OXERROR OXObject::PrepareDependencies(OXDependenciesContext& context)
{
    if (context.IsInMode(OX_DEPENDENCIES_SAVE) && IsNotToBeSaved())
        return OXERR_INCOMPATIBLE;
    // A static object is never gathered under a dynamic one.
    if (!context.m_ObjectStack.IsEmpty()) {
        const OXObject* parent = context.m_ObjectStack.Back();
        if (parent && parent->IsDynamic() && !IsDynamic())
            return OXERR_INCOMPATIBLE;
    }
    // An object met again is reported without being pushed a second time, which lets a walk over
    // shared or cyclic references end.
    if (!context.AddDependencies(m_ID))
        return OXERR_ALREADYPRESENT;
    // From here on this object is the parent against which sub-objects are checked, until its
    // entry is popped.
    context.m_ObjectStack.PushBack(this);
    return OX_OK;
}
OXERROR OXObject::RemapDependencies(OXDependenciesContext&) { return OX_OK; }

OXERROR OXObject::Copy(OXObject& source, OXDependenciesContext& context)
{
    if (&source == this)
        return OX_OK;
    const uint32_t shown = OX_OBJECT_VISIBLE | OX_OBJECT_HIERARCHICALHIDE;
    // Only the two visibility bits come from the source: flags 0x140 copied from a source with
    // 0x200 give 0x300. The shared-name bit is left to SetName, which keeps it in step with the
    // pointer.
    m_ObjectFlags = (m_ObjectFlags & ~shown) | (source.m_ObjectFlags & shown);
    CopyName(source, context);
    if (m_Context && m_Context->m_ObjectManager) {
        OXObjectManager* manager = m_Context->m_ObjectManager;
        // Only the pointer is handed on, so both objects then refer to the same data. The source's
        // id is looked up in this object's manager, so both must belong to one context.
        manager->SetObjectAppData(m_ID, manager->GetObjectAppData(source.m_ID));
    }
    return OX_OK;
}

void OXObject::CopyName(OXObject& source, OXDependenciesContext& context)
{
    // The options are those set for the root class, since m_ClassID is static here, while classId
    // below is the object's actual class.
    const uint32_t options = context.GetClassDependencies(m_ClassID);
    const OX_CLASSID classId = GetClassID();
    const XString& suffix = context.GetNameSuffix();
    const bool suffixed = !suffix.IsEmpty() && OXIsChildClassOf(classId, OXCID_BEOBJECT);
    const int sourceShared = (source.m_ObjectFlags & OX_OBJECT_NAMESHARED) ? 1 : 0;
    XString suffixedName(source.m_Name);
    suffixedName << suffix;

    // Without the name option a copy still takes a suffixed name, or the source's name if its own
    // is shared or it is a parameter input or output; otherwise its name is left alone.
    if (!(options & CopyNameOption)) {
        if (suffixed)
            SetName(suffixedName.CStr());
        else if ((m_ObjectFlags & OX_OBJECT_NAMESHARED) || classId == OXCID_PARAMETERIN ||
                 classId == OXCID_PARAMETEROUT)
            SetName(source.m_Name, sourceShared);
        return;
    }
    const OXClassDesc* record = OXGetClassDesc(classId);
    const uint32_t classOptions = record ? record->DefaultOptions : 0;
    if ((options & CopyUniqueNameOption) && !(classOptions & (OX_CLASSOPTION_NOCHECK | OX_CLASSOPTION_REUSE)) &&
        m_Context) {
        XString uniqueName;
        // The search starts from the suffixed name: "Box" with suffix "_1" asks for a free name
        // based on "Box_1".
        m_Context->GetObjectSecureName(uniqueName, suffixedName.CStr(), classId);
        SetName(uniqueName.CStr());
    } else if (suffixed) {
        SetName(suffixedName.CStr());
    } else {
        // A shared source name is shared again by pointer; any other is duplicated.
        SetName(source.m_Name, sourceShared);
    }
}

void OXObject::SetName(const char* name, int shared)
{
    // Compares addresses, not text; passing the object's own pointer changes nothing, not even the
    // shared mark.
    if (name == m_Name)
        return;
    if (m_Context && m_Context->m_ObjectManager)
        m_Context->m_ObjectManager->NoteNameChange(this, name, shared);
    uint8_t newInArena = 0;
    // The new copy is made before the old name is freed, so name may point inside the old one.
    char* newName = shared ? const_cast<char*>(name) : CopyOfName(name, newInArena);
    if (!(m_ObjectFlags & OX_OBJECT_NAMESHARED))
        FreeName();
    m_Name = newName;
    m_NameInArena = newInArena;
    // A null name is never marked shared.
    if (shared && name)
        m_ObjectFlags |= OX_OBJECT_NAMESHARED;
    else
        m_ObjectFlags &= ~OX_OBJECT_NAMESHARED;
}

void OXObject::NameMadeObject(const char* name)
{
    // Only a first, non-null name takes the short way; SetName handles the release of an old one.
    if (m_Name || !name || (m_ObjectFlags & OX_OBJECT_NAMESHARED)) {
        SetName(name);
        return;
    }
    // SetName's steps, less those that change nothing here: no name to
    // compare or free, no shared mark to clear.
    if (m_Context && m_Context->m_ObjectManager)
        m_Context->m_ObjectManager->NoteNameChange(this, name, 0);
    m_Name = CopyOfName(name, m_NameInArena);
}

OXObject* OXObject::GetOXObject(OX_ID id) { return m_Context ? m_Context->GetObjectA(id) : nullptr; }

OXERROR OXObject::OXDestroyObject(OX_ID id, uint32_t options, OXDependencies* dependencies)
{
    return m_Context ? m_Context->DestroyObject(id, options, dependencies) : OXERR_INVALIDPARAMETER;
}

OXERROR OXObject::OXDestroyObject(OXObject* object, uint32_t options, OXDependencies* dependencies)
{
    return m_Context ? m_Context->DestroyObject(object, options, dependencies) : OXERR_INVALIDPARAMETER;
}

OXERROR OXObject::OXDestroyObjects(OX_ID* ids, int count, uint32_t options, OXDependencies* dependencies)
{
    return m_Context ? m_Context->DestroyObjects(ids, count, options, dependencies) : OXERR_INVALIDPARAMETER;
}

void* OXObject::GetAppData()
{
    if (!m_Context || !m_Context->m_ObjectManager)
        return nullptr;
    return m_Context->m_ObjectManager->GetObjectAppData(m_ID);
}

void OXObject::SetAppData(void* data)
{
    if (m_Context && m_Context->m_ObjectManager)
        m_Context->m_ObjectManager->SetObjectAppData(m_ID, data);
}

OXObject* OXObject::CreateInstance(OXContext* context) { return new (std::nothrow) OXObject(context); }

const char* OXObject::GetClassNameA() { return "Basic Object"; }

void OXObject::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, ObjectParameterType);
    // The default 1 equals CopyNameOption alone: copies keep the name without a search for a
    // unique one.
    OXClassRegisterDefaultDependencies(m_ClassID, 1, OX_DEPENDENCIES_COPY);
}

// Index n describes option bit n, matching the copy options above. Index 0 answers in every mode,
// so callers take the bound from GetDependenciesCount.
const char* OXObject::GetDependencies(int index, int mode)
{
    if (index == 0)
        return "Name";
    if (index == 1 && mode == OX_DEPENDENCIES_COPY)
        return "Unique Name";
    return nullptr;
}

int OXObject::GetDependenciesCount(int mode)
{
    if (mode == OX_DEPENDENCIES_COPY)
        return 2;
    if (mode == OX_DEPENDENCIES_SAVE)
        return 1;
    return 0;
}

OXObject* OXObject::Cast(OXObject* object) { return OXIsChildClassOf(object, OXCID_OBJECT) ? object : nullptr; }

OXObject* OXGetObject(OXContext* context, OX_ID id) { return context ? context->GetObjectA(id) : nullptr; }

// Drops the result code, which the member of the same name returns.
void OXDestroyObject(OXObject* object, uint32_t options, OXDependencies* dependencies)
{
    if (object && object->GetOXContext())
        object->GetOXContext()->DestroyObject(object, options, dependencies);
}
