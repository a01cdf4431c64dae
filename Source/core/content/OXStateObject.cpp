/*
 * Implements an engine object that remembers whether a state has been entered, and carries that
 * flag through saved state. Save puts the flag in a chunk derived from the one the base class
 * wrote, and Load finds it again by the same identifier, so the two have to change together. The
 * static functions serve class registration, creation and checked casting.
 */
#include "OXStateObject.h"

#include "OXClassRegistry.h"
#include "OXStateChunk.h"

namespace {
constexpr uint32_t EnteredIdentifier = 16;
}

OX_CLASSID OXStateObject::m_ClassID = 5;

OXStateObject::OXStateObject(OXContext* context, const char* name) : OXObject(context, name) {}

OXStateObject::~OXStateObject() = default;

OX_CLASSID OXStateObject::GetClassID() { return m_ClassID; }

int OXStateObject::GetMemoryOccupation() { return OXObject::GetMemoryOccupation() + 8; }

OXStateChunk* OXStateObject::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    // If no derived chunk can be started, the caller still gets the base chunk, which then lacks
    // the entered flag.
    if (!chunk)
        return base;
    chunk->WriteIdentifier(EnteredIdentifier);
    chunk->WriteDword(static_cast<uint32_t>(m_Entered));
    chunk->CloseChunk();
    return chunk;
}

OXERROR OXStateObject::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXObject::Load(chunk, file);
    // A chunk without this section leaves m_Entered as it was, so such a load does not clear a
    // state that is already active.
    if (chunk->SeekIdentifier(EnteredIdentifier))
        m_Entered = static_cast<int>(chunk->ReadDword());
    return OX_OK;
}

OXObject* OXStateObject::CreateInstance(OXContext* context) { return new OXStateObject(context); }

const char* OXStateObject::GetClassNameA() { return "State"; }

void OXStateObject::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_REUSE);
    OXClassRegisterAssociatedParameter(m_ClassID, OXTYPE_STATE);
}

// The class adds no dependency options of its own.
const char* OXStateObject::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXStateObject::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXStateObject* OXStateObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXStateObject*>(object) : nullptr;
}
