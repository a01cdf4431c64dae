/*
 * Keeps a value and pushes it to a list of destinations after each successful write. SetValue and
 * CopyValue end in DataChanged, which calls CopyValue on the destinations, so a change runs on
 * through chains of outputs. Reads with update set first run the operation that owns the output.
 * Because a push follows the links without a stop, AddDestination and Copy refuse links that lead
 * back to this output. The inline writes in the header test m_HasDestinations instead of the list,
 * so a change of the list in a living object must be followed by NoteDestinations.
 */
#include "OXParameterOut.h"

#include "OXClassRegistry.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXParameterOperation.h"
#include "OXStateChunk.h"

OX_CLASSID OXParameterOut::m_ClassID = 3;

namespace {

// Marks the optional list of destinations in a saved chunk. Save and Load must use the same value.
constexpr uint32_t DestinationsIdentifier = 0x20;

} // namespace

OXParameterOut::OXParameterOut(OXContext* context, const char* name, int type) : OXParameter(context, name, type) {}

OXParameterOut::~OXParameterOut() { m_Destinations.Clear(); }

OX_CLASSID OXParameterOut::GetClassID() { return m_ClassID; }

OXERROR OXParameterOut::GetValue(void* buffer, int update)
{
    if (update)
        RunOwningOperation();
    return OXParameter::GetValue(buffer, update);
}

OXERROR OXParameterOut::SetValue(const void* buffer, int size)
{
    // A failed write returns its error without a push, so destinations keep their old value.
    const OXERROR result = OXParameter::SetValue(buffer, size);
    if (result == OX_OK)
        DataChanged();
    return result;
}

OXERROR OXParameterOut::CopyValue(OXParameter* source, int update)
{
    const OXERROR result = OXParameter::CopyValue(source, update);
    if (result == OX_OK)
        DataChanged();
    return result;
}

// ReadDataPtr reads an output the same way without calling this.
void* OXParameterOut::GetReadDataPtr(int update)
{
    if (update)
        RunOwningOperation();
    return ValueData();
}

int OXParameterOut::GetStringValue(char* buffer, int update)
{
    if (update)
        RunOwningOperation();
    return OXParameter::GetStringValue(buffer, update);
}

void OXParameterOut::DataChanged()
{
    // A destination that is an output pushes on within its own CopyValue.
    for (int index = 0; index < m_Destinations.Size(); ++index)
        m_Destinations[index]->CopyValue(this, 0);
}

int OXParameterOut::LeadsBackHere(OXParameterOut* start)
{
    // Breadth-first walk in which the queue is also the record of outputs seen; since each is
    // queued once, the walk ends even among links that already form a circle. If A pushes to B,
    // then B.AddDestination(A) starts at A, reaches B and returns 1. A start equal to this output
    // returns 1 at once.
    XArray<OXParameterOut*> queue;
    queue.PushBack(start);
    for (int next = 0; next < queue.Size(); ++next) {
        OXParameterOut* output = queue[next];
        if (output == this)
            return 1;
        for (int index = 0; index < output->m_Destinations.Size(); ++index)
            if (OXParameterOut* further = Cast(output->m_Destinations[index]))
                if (!queue.IsHere(further))
                    queue.PushBack(further);
    }
    return 0;
}

OXERROR OXParameterOut::AddDestination(OXParameter* destination, int checkTypes)
{
    if (!destination)
        return OXERR_INVALIDPARAMETER;
    // A parameter marked OX_PARAMETER_MYSELF is refused even when checkTypes is 0.
    if ((destination->GetObjectFlags() & OX_PARAMETER_MYSELF) || (checkTypes && !IsCompatibleWith(destination)))
        return OXERR_INCOMPATIBLE;
    if (OXParameterOut* output = Cast(destination))
        if (LeadsBackHere(output))
            return OXERR_INVALIDPARAMETER;
    if (m_Destinations.IsHere(destination))
        return OXERR_ALREADYPRESENT;
    m_Destinations.PushBack(destination);
    NoteDestinations();
    return OX_OK;
}

void OXParameterOut::RemoveDestination(OXParameter* destination)
{
    m_Destinations.Remove(destination);
    NoteDestinations();
}

OXParameter* OXParameterOut::GetDestination(int index)
{
    return index >= 0 && index < m_Destinations.Size() ? m_Destinations[index] : nullptr;
}

void OXParameterOut::PreDelete()
{
    // An operation that outlives its result is told to forget it; one that is being deleted as
    // well is left alone.
    if (OXParameterOperation* operation = OXParameterOperation::Cast(m_Owner))
        if (!operation->IsToBeDeleted())
            operation->ForgetResult(this);
}

void OXParameterOut::CheckPreDeletion()
{
    // Runs backwards because RemoveAt moves later entries down, and a forward loop would skip the
    // one after each removal. The destinations must still exist here, as their flag is read.
    for (int index = m_Destinations.Size() - 1; index >= 0; --index)
        if (m_Destinations[index]->IsToBeDeleted())
            m_Destinations.RemoveAt(index);
    NoteDestinations();
}

int OXParameterOut::GetMemoryOccupation()
{
    // Eight bytes for each destination and 16 for the array: three destinations add 40.
    return OXParameter::GetMemoryOccupation() + 8 * m_Destinations.Size() + 16;
}

int OXParameterOut::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    if (OXIsChildClassOf(classId, OXCID_PARAMETER))
        for (int index = 0; index < m_Destinations.Size(); ++index)
            if (m_Destinations[index] == object)
                return 1;
    return OXParameter::IsObjectUsed(object, classId);
}

OXERROR OXParameterOut::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR result = OXParameter::RemapDependencies(context);
    for (int index = m_Destinations.Size() - 1; index >= 0; --index) {
        // A destination that does not remap to a parameter is dropped, again from the end so that
        // the remaining indices stay right.
        OXParameter* remapped = OXParameter::Cast(context.Remap(m_Destinations[index]));
        if (remapped)
            m_Destinations[index] = remapped;
        else
            m_Destinations.RemoveAt(index);
    }
    NoteDestinations();
    return result;
}

OXERROR OXParameterOut::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR result = OXParameter::Copy(source, context);
    // Copying from itself must be left out, since clearing the list would empty the source too.
    if (OXParameterOut* output = Cast(&source); output && output != this) {
        // The source's list, less what AddDestination refuses: an output
        // whose destinations lead back here would make every write go round
        // for ever.
        m_Destinations.Clear();
        for (OXParameter* destination : output->m_Destinations) {
            OXParameterOut* further = Cast(destination);
            if (!further || !LeadsBackHere(further))
                m_Destinations.PushBack(destination);
        }
    }
    NoteDestinations();
    return result;
}

void OXParameterOut::PreSave(OXFile* file, uint32_t flags)
{
    OXParameter::PreSave(file, flags);
    if (!file)
        return;
    for (OXParameter* destination : m_Destinations)
        file->SaveObjectAsReference(destination);
}

OXStateChunk* OXParameterOut::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* chunk = StartSaveChunk(file, flags);
    if (!chunk)
        return nullptr;
    SaveTypeAndValue(chunk);
    // An empty list writes no section. Otherwise the count comes first and then the references, in
    // the order in which Load reads them.
    if (m_Destinations.Size() > 0) {
        chunk->WriteIdentifier(DestinationsIdentifier);
        chunk->WriteInt(m_Destinations.Size());
        for (int index = 0; index < m_Destinations.Size(); ++index)
            chunk->WriteObject(m_Destinations[index]);
    }
    FinishSaveChunk(chunk, m_ClassID);
    return chunk;
}

OXERROR OXParameterOut::Load(OXStateChunk* chunk, OXFile* file)
{
    const OXERROR result = OXParameter::Load(chunk, file);
    if (!chunk)
        return result;
    // The old list goes even when the chunk has no such section; a null chunk has returned before
    // this and leaves it alone.
    RemoveAllDestinations();
    if (chunk->SeekIdentifier(DestinationsIdentifier)) {
        // With a count of 5 and 12 bytes of data, the loop stops after indices 0, 1 and 2.
        // AddDestination skips the type test here but still refuses circles and duplicates.
        const int count = chunk->ReadInt();
        // Each reference takes a word: a larger count cannot come from the chunk.
        for (int index = 0; index < count && index * 4 < chunk->GetDataSize(); ++index)
            if (OXParameter* destination = OXParameter::Cast(chunk->ReadObject(m_Context)))
                AddDestination(destination, 0);
    }
    return result;
}

OXObject* OXParameterOut::CreateInstance(OXContext* context) { return new OXParameterOut(context); }

const char* OXParameterOut::GetClassNameA() { return "Parameter Out"; }

void OXParameterOut::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXParameterOut::GetDependencies(int index, int mode) { return OXParameter::GetDependencies(index, mode); }

int OXParameterOut::GetDependenciesCount(int mode) { return OXParameter::GetDependenciesCount(mode); }

OXParameterOut* OXParameterOut::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXParameterOut*>(object) : nullptr;
}
