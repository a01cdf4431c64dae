#include "OXBehaviorIO.h"

#include "OXBehavior.h"
#include "OXBehaviorLink.h"
#include "OXBehaviorGraphPlan.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXStateChunk.h"

OX_CLASSID OXBehaviorIO::m_ClassID = 9;

namespace {

constexpr uint32_t PinStateIdentifier = 0x8;

// The saved state word: bit 0 input, bit 1 output, bit 8 active.
constexpr uint32_t SavedInput = 0x1;
constexpr uint32_t SavedOutput = 0x2;
constexpr uint32_t SavedActive = 0x100;

// Save options that ask for the class's own section without a file.
constexpr uint32_t StateSaveOptions = 0xF0;

} // namespace

OXBehaviorIO::OXBehaviorIO(OXContext* context, const char* name) : OXObject(context, name) {}

// A whole set of objects may go without PreDelete, in any order.
OXBehaviorIO::~OXBehaviorIO()
{
    OXNoteGraphEdit();
    ForgetNamingLinks();
    // The owner's slot goes back to reading the pin, which its lists drop
    // next; a destroyed owner gave the activity back before.
    if (m_Activity) {
        m_Activity->Bound &= ~m_ActivityBit;
        m_Activity->Active &= ~m_ActivityBit;
        m_Activity = nullptr;
    }
}

void OXBehaviorIO::KeepActivityIn(OXPinActivity* word, uint32_t bit)
{
    OXNoteGraphEdit();
    const uint32_t active = IsActive();
    KeepActivityInFlags();
    m_Activity = word;
    m_ActivityBit = bit;
    word->Bound |= bit;
    Activate(active ? 1 : 0);
    m_ObjectFlags &= ~OX_BEHAVIORIO_ACTIVE;
}

void OXBehaviorIO::KeepActivityInFlags()
{
    if (!m_Activity)
        return;
    OXNoteGraphEdit();
    const uint32_t active = IsActive();
    m_Activity->Bound &= ~m_ActivityBit;
    m_Activity->Active &= ~m_ActivityBit;
    m_Activity = nullptr;
    m_ActivityBit = 0;
    Activate(active ? 1 : 0);
}

OX_CLASSID OXBehaviorIO::GetClassID() { return m_ClassID; }

OXBehavior* OXBehaviorIO::GetOwner() const { return OXBehavior::Cast(OXGetObject(m_Context, m_OwnerID)); }

void OXBehaviorIO::SetOwner(OXBehavior* owner)
{
    OXNoteGraphEdit();
    m_OwnerID = owner ? owner->GetID() : 0;
}

void OXBehaviorIO::SetType(uint32_t kind)
{
    OXNoteGraphEdit();
    ReplaceStateBits(OX_BEHAVIORIO_KINDMASK, kind);
}

OXBehaviorLink* OXBehaviorIO::GetLink(int index) const
{
    return index >= 0 && index < m_Links.Size() ? m_Links[index] : nullptr;
}

int OXBehaviorIO::AddLink(OXBehaviorLink* link)
{
    OXNoteGraphEdit();
    if (!link)
        return -1;
    m_Links.AddIfNotHere(link);
    return 0;
}

int OXBehaviorIO::RemoveLink(OXBehaviorLink* link)
{
    OXNoteGraphEdit();
    return link && m_Links.Remove(link) ? 0 : -1;
}

OXStateChunk* OXBehaviorIO::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXObject::Save(file, flags);
    if (!file && !(flags & StateSaveOptions))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    uint32_t state = 0;
    if (m_ObjectFlags & OX_BEHAVIORIO_IN)
        state |= SavedInput;
    if (m_ObjectFlags & OX_BEHAVIORIO_OUT)
        state |= SavedOutput;
    if (IsActive())
        state |= SavedActive;
    chunk->WriteIdentifier(PinStateIdentifier);
    chunk->WriteDword(state);
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR OXBehaviorIO::Load(OXStateChunk* chunk, OXFile* file)
{
    OXNoteGraphEdit();
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXObject::Load(chunk, file);
    if (chunk->SeekIdentifier(PinStateIdentifier)) {
        const uint32_t state = chunk->ReadDword();
        uint32_t bits = 0;
        if (state & SavedInput)
            bits |= OX_BEHAVIORIO_IN;
        if (state & SavedOutput)
            bits |= OX_BEHAVIORIO_OUT;
        if (state & SavedActive)
            bits |= OX_BEHAVIORIO_ACTIVE;
        ReplaceStateBits(OX_BEHAVIORIO_STATEMASK, bits);
    }
    return OX_OK;
}

void OXBehaviorIO::ForgetNamingLinks()
{
    OXNoteGraphEdit();
    for (OXBehaviorLink* link : m_NamingLinks) {
        if (link->m_InIO == this)
            link->m_InIO = nullptr;
        if (link->m_OutIO == this)
            link->m_OutIO = nullptr;
    }
    m_NamingLinks.Clear();
}

// Loaded kind bits need not match the list the pin sits in, so both lists
// are searched rather than the one its kind names.
void OXBehaviorIO::LeaveOwnerLists(OXBehavior* owner)
{
    const int input = owner->GetInputPosition(this);
    if (input >= 0)
        owner->RemoveInput(input);
    const int output = owner->GetOutputPosition(this);
    if (output >= 0)
        owner->RemoveOutput(output);
}

void OXBehaviorIO::PreDelete()
{
    OXNoteGraphEdit();
    OXObject::PreDelete();
    if (OXBehavior* owner = GetOwner())
        if (!owner->IsToBeDeleted())
            LeaveOwnerLists(owner);
    // A link keeps none of its ends once that pin goes, whether it sits in
    // the owner's graph, in another graph or in none.
    ForgetNamingLinks();
}

int OXBehaviorIO::GetMemoryOccupation() { return OXObject::GetMemoryOccupation() + 24; }

OXERROR OXBehaviorIO::RemapDependencies(OXDependenciesContext& context)
{
    OXNoteGraphEdit();
    const OXERROR result = OXObject::RemapDependencies(context);
    context.RemapID(m_OwnerID);
    return result;
}

OXERROR OXBehaviorIO::Copy(OXObject& source, OXDependenciesContext& context)
{
    OXNoteGraphEdit();
    const OXERROR result = OXObject::Copy(source, context);
    OXBehaviorIO* pin = Cast(&source);
    if (!pin || pin == this)
        return result;
    ReplaceStateBits(OX_BEHAVIORIO_STATEMASK, pin->GetStateBits());
    m_OwnerID = pin->m_OwnerID;
    return result;
}

OXObject* OXBehaviorIO::CreateInstance(OXContext* context) { return new OXBehaviorIO(context); }

const char* OXBehaviorIO::GetClassNameA() { return "Behavior IO"; }

void OXBehaviorIO::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXBehaviorIO::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXBehaviorIO::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXBehaviorIO* OXBehaviorIO::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXBehaviorIO*>(object) : nullptr;
}
