/*
 * Lets a set number of objects wait for each other by polling. Arrivals are recorded until the
 * waiter count is reached; from then on each recorded object is let through, and once the number
 * of passes equals the count both lists are cleared for the next cycle. Save and Load carry the
 * count and both lists, so a meeting can go on from the middle of a cycle.
 */
#include "OXSynchroObject.h"

#include "OXBeObject.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXStateChunk.h"

namespace {
constexpr uint32_t RendezVousIdentifier = 16;
}

OX_CLASSID OXSynchroObject::m_ClassID = 20;

OXSynchroObject::OXSynchroObject(OXContext* context, const char* name) : OXObject(context, name) {}

OXSynchroObject::~OXSynchroObject() { Reset(); }

OX_CLASSID OXSynchroObject::GetClassID() { return m_ClassID; }

OXBeObject* OXSynchroObject::GetRendezVousArrivedObject(int index)
{
    if (index < 0 || index >= m_Arrived.GetCount())
        return nullptr;
    // A loaded list may name an object of any class.
    return OXBeObject::Cast(OXGetObject(m_Context, m_Arrived.Seek(index)));
}

// With a count of 2, A's first call records it and returns 0. B's call brings the arrivals to 2
// and returns 1 at once. A's next call finds the meeting complete and itself on the list, returns
// 1, and as the second pass clears both lists.
int OXSynchroObject::CanIPassRendezVous(OXBeObject* object)
{
    if (!object)
        return 0;
    // A count lowered below the arrivals completes the meeting: more have
    // arrived than it waits for.
    if (m_Arrived.GetCount() < m_WaiterCount) {
        // An object that polls again while waiting must not count as a second arrival.
        if (m_Arrived.PtrFind(object))
            return 0;
        m_Arrived.InsertRear(object);
        if (m_Arrived.GetCount() < m_WaiterCount)
            return 0;
    } else if (!m_Arrived.PtrFind(object)) {
        // A latecomer to a complete meeting is not recorded. It has to keep asking until the lists
        // are cleared, and then joins the next cycle.
        return 0;
    }
    // A repeated call by an object that has already passed returns 1 again but adds no second
    // pass.
    m_Passed.AddIfNotHere(object);
    if (m_Passed.GetCount() == m_WaiterCount)
        Reset();
    return 1;
}

void OXSynchroObject::CheckPostDeletion()
{
    m_Arrived.Check(m_Context);
    m_Passed.Check(m_Context);
}

int OXSynchroObject::GetMemoryOccupation()
{
    return OXObject::GetMemoryOccupation() + 24 * m_Passed.GetCount() + 24 * m_Arrived.GetCount() + 72;
}

int OXSynchroObject::IsObjectUsed(OXObject* object, OX_CLASSID)
{
    if (!OXIsChildClassOf(object, OXCID_BEOBJECT))
        return 0;
    return m_Arrived.PtrFind(object) || m_Passed.PtrFind(object) ? 1 : 0;
}

OXStateChunk* OXSynchroObject::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    chunk->WriteIdentifier(RendezVousIdentifier);
    chunk->WriteDword(static_cast<uint32_t>(m_WaiterCount));
    // Load reads the count, the arrivals and the passes by position, so this order is part of the
    // saved format.
    chunk->WriteObjectArray(&m_Arrived, m_Context);
    chunk->WriteObjectArray(&m_Passed, m_Context);
    chunk->CloseChunk();
    return chunk;
}

OXERROR OXSynchroObject::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXObject::Load(chunk, file);
    if (chunk->SeekIdentifier(RendezVousIdentifier)) {
        m_WaiterCount = static_cast<int>(chunk->ReadDword());
        chunk->ReadObjectArray(&m_Arrived);
        m_Arrived.Check(m_Context);
        chunk->ReadObjectArray(&m_Passed);
        m_Passed.Check(m_Context);
    }
    return OX_OK;
}

OXObject* OXSynchroObject::CreateInstance(OXContext* context) { return new OXSynchroObject(context); }

const char* OXSynchroObject::GetClassNameA() { return "Synchronization Object"; }

void OXSynchroObject::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_REUSE);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x2314A763, 0xC2F49238));
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BEOBJECT);
}

// The class adds no dependency options of its own.
const char* OXSynchroObject::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXSynchroObject::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXSynchroObject* OXSynchroObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXSynchroObject*>(object) : nullptr;
}
