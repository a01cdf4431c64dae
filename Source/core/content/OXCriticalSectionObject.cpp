/*
 * Records which object holds the section as an object id, with 0 for free. Entering succeeds only
 * from the free state and leaving only for the holder, so a change of owner passes through 0. The
 * same id is saved with the object, reported as a use of the holder, and cleared once the holder
 * no longer exists.
 */
#include "OXCriticalSectionObject.h"

#include "OXBeObject.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXStateChunk.h"

namespace {
constexpr uint32_t OwnerIdentifier = 16;
}

OX_CLASSID OXCriticalSectionObject::m_ClassID = 49;

OXCriticalSectionObject::OXCriticalSectionObject(OXContext* context, const char* name) : OXObject(context, name) {}

OXCriticalSectionObject::~OXCriticalSectionObject() = default;

OX_CLASSID OXCriticalSectionObject::GetClassID() { return m_ClassID; }

int OXCriticalSectionObject::EnterCriticalSection(OXBeObject* object)
{
    if (!object || m_Owner != 0)
        return 0;
    // Keeping the id rather than a pointer lets CheckPostDeletion look the holder up after objects
    // have been deleted.
    m_Owner = object->GetID();
    return 1;
}

int OXCriticalSectionObject::LeaveCriticalSection(OXBeObject* object)
{
    if (!object || object->GetID() != m_Owner)
        return 0;
    m_Owner = 0;
    return 1;
}

void OXCriticalSectionObject::CheckPostDeletion()
{
    // A deleted holder can no longer leave, so without this the section would stay taken until
    // Reset.
    if (m_Owner != 0 && !OXGetObject(m_Context, m_Owner))
        m_Owner = 0;
}

int OXCriticalSectionObject::GetMemoryOccupation() { return OXObject::GetMemoryOccupation() + 8; }

int OXCriticalSectionObject::IsObjectUsed(OXObject* object, OX_CLASSID)
{
    return object && m_Owner != 0 && object->GetID() == m_Owner ? 1 : 0;
}

OXStateChunk* OXCriticalSectionObject::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    // When no derived chunk can be made, the base chunk is returned and the owner is not stored.
    if (!chunk)
        return base;
    chunk->WriteIdentifier(OwnerIdentifier);
    chunk->WriteObject(m_Owner != 0 ? OXGetObject(m_Context, m_Owner) : nullptr);
    chunk->CloseChunk();
    return chunk;
}

OXERROR OXCriticalSectionObject::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXObject::Load(chunk, file);
    // A chunk without this section leaves the current owner unchanged.
    if (chunk->SeekIdentifier(OwnerIdentifier))
        m_Owner = chunk->ReadObjectID();
    return OX_OK;
}

OXObject* OXCriticalSectionObject::CreateInstance(OXContext* context) { return new OXCriticalSectionObject(context); }

const char* OXCriticalSectionObject::GetClassNameA() { return "Critical Section"; }

void OXCriticalSectionObject::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_REUSE);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x9438212A, 0xC2F4312C));
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BEOBJECT);
}

// The class adds no dependency options of its own.
const char* OXCriticalSectionObject::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXCriticalSectionObject::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXCriticalSectionObject* OXCriticalSectionObject::Cast(OXObject* object)
{
    // The class check must come first, since static_cast itself verifies nothing; objects of other
    // classes give null.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXCriticalSectionObject*>(object) : nullptr;
}
