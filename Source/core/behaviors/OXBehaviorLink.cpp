#include "OXBehaviorLink.h"

#include "OXBehavior.h"
#include "OXBehaviorGraphPlan.h"
#include "OXBehaviorIO.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXStateChunk.h"

OX_CLASSID OXBehaviorLink::m_ClassID = 6;

namespace {

constexpr uint32_t LinkIdentifier = 0x20;
// Older chunks keep each part under its own identifier.
constexpr uint32_t OldDelayIdentifier = 0x4;
constexpr uint32_t OldPinsIdentifier = 0x8;
constexpr uint32_t OldInitialDelayIdentifier = 0x10;

// Save options that ask for the class's own section without a file.
constexpr uint32_t StateSaveOptions = 0xF0;

uint32_t PackDelays(int16_t current, int16_t initial)
{
    return static_cast<uint32_t>(static_cast<uint16_t>(current)) |
           (static_cast<uint32_t>(static_cast<uint16_t>(initial)) << 16);
}

int16_t LowDelay(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
int16_t HighDelay(uint32_t word) { return static_cast<int16_t>(word >> 16); }

bool IsLiveObject(const OXObject* object) { return object && !object->IsToBeDeleted(); }

// A saved reference may name an object of any class.
OXBehaviorIO* ReadPin(OXStateChunk& chunk, OXContext* context)
{
    return static_cast<OXBehaviorIO*>(chunk.ReadObjectOfClass(context, OXBehaviorIO::m_ClassID));
}

} // namespace

OXBehaviorLink::OXBehaviorLink(OXContext* context, const char* name) : OXObject(context, name) {}

// A pin clears the links that name it when it goes, so both ends here are
// live pins even when a whole set of objects goes without PreDelete.
OXBehaviorLink::~OXBehaviorLink()
{
    OXNoteGraphEdit();
    // The record that keeps the run state lives on in its form, unheld.
    if (!KeepsOwnRunState())
        m_State->Link = nullptr;
    m_State = &m_OwnState;
    LeaveSourcePin();
    SetEnd(m_InIO, nullptr);
    SetEnd(m_OutIO, nullptr);
}

void OXBehaviorLink::SetEnd(OXBehaviorIO*& end, OXBehaviorIO* pin)
{
    OXBehaviorIO* previous = end;
    if (previous == pin)
        return;
    end = pin;
    if (previous && previous != m_InIO && previous != m_OutIO)
        previous->m_NamingLinks.Remove(this);
    if (pin)
        pin->m_NamingLinks.AddIfNotHere(this);
}

void OXBehaviorLink::MoveRunState(OXLinkRunState* to)
{
    OXLinkRunState* from = m_State;
    if (to == from)
        return;
    *to = *from;
    // The mark goes with the state as a flag; a form that takes the state
    // numbers its runs itself.
    to->Flags = from->Read();
    to->Runs = nullptr;
    to->Crossed = nullptr;
    to->Link = to == &m_OwnState ? nullptr : this;
    if (from != &m_OwnState)
        from->Link = nullptr;
    m_State = to;
}

void OXBehaviorLink::SetInitialActivationDelay(int16_t delay)
{
    OXNoteGraphEdit();
    m_State->InitialActivationDelay = delay;
}

OX_CLASSID OXBehaviorLink::GetClassID() { return m_ClassID; }

OXERROR OXBehaviorLink::SetInBehaviorIO(OXBehaviorIO* pin)
{
    OXNoteGraphEdit();
    if (!pin)
        return OXERR_INVALIDPARAMETER;
    if (pin != m_InIO)
        LeaveSourcePin();
    SetEnd(m_InIO, pin);
    pin->AddLink(this);
    return OX_OK;
}

OXERROR OXBehaviorLink::SetOutBehaviorIO(OXBehaviorIO* pin)
{
    OXNoteGraphEdit();
    if (!pin)
        return OXERR_INVALIDPARAMETER;
    SetEnd(m_OutIO, pin);
    return OX_OK;
}

void OXBehaviorLink::LeaveSourcePin()
{
    OXNoteGraphEdit();
    if (m_InIO)
        m_InIO->RemoveLink(this);
}

void OXBehaviorLink::RemoveFromGraphs()
{
    OXNoteGraphEdit();
    for (OXBehaviorIO* pin : {m_InIO, m_OutIO}) {
        OXBehavior* owner = pin ? pin->GetOwner() : nullptr;
        if (!owner)
            continue;
        // A link to or from a graph's own pin lives in that graph; one
        // between two sub-behaviours lives in their parent.
        for (OXBehavior* graph : {owner, owner->GetParent()})
            if (IsLiveObject(graph))
                graph->RemoveSubBehaviorLink(this);
    }
    for (OX_ID id : m_HoldingGraphs) {
        OXBehavior* graph = OXBehavior::Cast(OXGetObject(m_Context, id));
        if (IsLiveObject(graph))
            graph->RemoveSubBehaviorLink(this);
    }
}

OXStateChunk* OXBehaviorLink::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXObject::Save(file, flags);
    if (!file && !(flags & StateSaveOptions))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    chunk->WriteIdentifier(LinkIdentifier);
    chunk->WriteDword(PackDelays(m_State->ActivationDelay, m_State->InitialActivationDelay));
    chunk->WriteObject(m_InIO);
    chunk->WriteObject(m_OutIO);
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR OXBehaviorLink::Load(OXStateChunk* chunk, OXFile* file)
{
    OXNoteGraphEdit();
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXObject::Load(chunk, file);
    // PostLoad joins the source read here, once every object of the load exists.
    LeaveSourcePin();
    if (chunk->SeekIdentifier(LinkIdentifier)) {
        const uint32_t delays = chunk->ReadDword();
        m_State->ActivationDelay = LowDelay(delays);
        m_State->InitialActivationDelay = HighDelay(delays);
        SetEnd(m_InIO, ReadPin(*chunk, m_Context));
        SetEnd(m_OutIO, ReadPin(*chunk, m_Context));
        return OX_OK;
    }
    if (chunk->SeekIdentifier(OldDelayIdentifier))
        m_State->ActivationDelay = LowDelay(chunk->ReadDword());
    if (chunk->SeekIdentifier(OldPinsIdentifier)) {
        SetEnd(m_InIO, ReadPin(*chunk, m_Context));
        SetEnd(m_OutIO, ReadPin(*chunk, m_Context));
    }
    if (chunk->SeekIdentifier(OldInitialDelayIdentifier))
        m_State->InitialActivationDelay = LowDelay(chunk->ReadDword());
    return OX_OK;
}

void OXBehaviorLink::PostLoad()
{
    OXNoteGraphEdit();
    OXObject::PostLoad();
    if (m_InIO)
        m_InIO->AddLink(this);
}

void OXBehaviorLink::PreDelete()
{
    OXNoteGraphEdit();
    OXObject::PreDelete();
    RemoveFromGraphs();
    if (IsLiveObject(m_InIO))
        m_InIO->RemoveLink(this);
}

int OXBehaviorLink::GetMemoryOccupation() { return OXObject::GetMemoryOccupation() + 24; }

int OXBehaviorLink::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    if (object && (object == m_InIO || object == m_OutIO))
        return 1;
    return OXObject::IsObjectUsed(object, classId);
}

OXERROR OXBehaviorLink::RemapDependencies(OXDependenciesContext& context)
{
    OXNoteGraphEdit();
    const OXERROR result = OXObject::RemapDependencies(context);
    OXBehaviorIO* source = OXBehaviorIO::Cast(context.Remap(m_InIO));
    if (source != m_InIO)
        LeaveSourcePin();
    SetEnd(m_InIO, source);
    if (m_InIO)
        m_InIO->AddLink(this);
    SetEnd(m_OutIO, OXBehaviorIO::Cast(context.Remap(m_OutIO)));
    return result;
}

OXERROR OXBehaviorLink::Copy(OXObject& source, OXDependenciesContext& context)
{
    OXNoteGraphEdit();
    const OXERROR result = OXObject::Copy(source, context);
    OXBehaviorLink* link = Cast(&source);
    if (!link || link == this)
        return result;
    NoteCrossedMark(link->m_State->Read());
    m_State->Write(link->m_State->Read() & ~OX_BEHAVIORLINK_COUNTING);
    m_State->ActivationDelay = link->m_State->ActivationDelay;
    m_State->InitialActivationDelay = link->m_State->InitialActivationDelay;
    // The source lists every link that names it, so that its deletion can
    // reach them, even between the copy and the remapping.
    if (link->m_InIO != m_InIO)
        LeaveSourcePin();
    SetEnd(m_InIO, link->m_InIO);
    if (m_InIO)
        m_InIO->AddLink(this);
    SetEnd(m_OutIO, link->m_OutIO);
    return result;
}

OXObject* OXBehaviorLink::CreateInstance(OXContext* context) { return new OXBehaviorLink(context); }

const char* OXBehaviorLink::GetClassNameA() { return "Behavior Link"; }

void OXBehaviorLink::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXBehaviorLink::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXBehaviorLink::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXBehaviorLink* OXBehaviorLink::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXBehaviorLink*>(object) : nullptr;
}
