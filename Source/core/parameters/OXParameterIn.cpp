/*
 * Gives an input its value source: m_Source names either a parameter directly or another input
 * whose source is shared, and OX_PARAMETER_SHARED tells which. Shared links are followed to the
 * final parameter, and the input and two slot caches keep that result with the topology generation
 * it was found at. Code that changes the source therefore sets pointer and flag to match, then
 * notes a topology change, or kept results would stay in use. Setting a source checks its type, a
 * type change can be carried up through parent graphs, and Load also reads the layouts of older
 * data versions.
 */
#include "OXParameterIn.h"

#include <new>

#include "OXBehavior.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterTypeDesc.h"
#include "OXStateChunk.h"

OX_CLASSID OXParameterIn::m_ClassID = 2;

namespace {

// The identifier itself records the kind of source, so Load knows from it which class to expect
// and whether to set the shared flag.
constexpr uint32_t SharedSourceIdentifier = 0x800;
constexpr uint32_t DirectSourceIdentifier = 0x1000;
constexpr uint32_t DisabledIdentifier = 0x2000;
// Layouts of earlier data versions.
constexpr uint32_t OldSourcesIdentifier = 0x400;
constexpr uint32_t OldOwnerIdentifier = 0x80;
constexpr uint32_t OldSharedIdentifier = 0x100;
constexpr uint32_t OldDirectIdentifier = 0x200;
// Links followed by ShareSourceWith before it gives up.
constexpr int MaximumShareLinks = 1024;

// Notes the change from its destructor, so every return after its declaration is covered and the
// generation moves on after the last write to the source.
struct TopologyChangeAtExit
{
    TopologyChangeAtExit() = default;
    TopologyChangeAtExit(const TopologyChangeAtExit&) = delete;
    TopologyChangeAtExit& operator=(const TopologyChangeAtExit&) = delete;
    ~TopologyChangeAtExit() { OXNoteParameterTopologyChange(); }
};

OXParameterIn* NextShared(OXParameterIn* input)
{
    return input ? input->GetSharedSource() : nullptr;
}

} // namespace

// An input starts with the type of index 0; without a context or manager it has no description,
// and GetType then gives -1.
OXParameterIn::OXParameterIn(OXContext* context, const char* name) : OXObject(context, name)
{
    if (OXParameterManager* manager = context ? context->GetParameterManager() : nullptr)
        m_TypeDescription = manager->GetParameterTypeDescription(0);
}

// A resolution may have passed through this input.
OXParameterIn::~OXParameterIn() { OXNoteParameterTopologyChange(); }

OX_CLASSID OXParameterIn::GetClassID() { return m_ClassID; }

int OXParameterIn::GetType() const { return m_TypeDescription ? m_TypeDescription->TypeIndex : -1; }

OXGUID OXParameterIn::GetGUID() const { return m_TypeDescription ? m_TypeDescription->TypeGuid : OXGUID(); }

// ModifyObjectFlags takes the flags to set first and those to clear second; the flag stands for
// disabled, so enabling clears it.
void OXParameterIn::Enable(int enable)
{
    if (enable)
        ModifyObjectFlags(0, OX_PARAMETER_DISABLED);
    else
        ModifyObjectFlags(OX_PARAMETER_DISABLED, 0);
}

// The flag of each input is tested before its m_Source is cast, since the same pointer is an
// OXParameter in a direct input and an OXParameterIn in a shared one. A shared input without a
// source ends the walk with null.
OXParameter* OXParameterIn::ResolveSharedSource() const
{
    // Walks the links once; a pointer kept at the position of the last
    // power-of-two step is met again only on a loop, which then gives no
    // source whatever its length.
    const OXParameterIn* current = this;
    const OXParameterIn* kept = this;
    int stepsSinceKept = 0;
    int nextKeep = 1;
    for (;;) {
        if (!(current->m_ObjectFlags & OX_PARAMETER_SHARED))
            return static_cast<OXParameter*>(current->m_Source);
        current = static_cast<const OXParameterIn*>(current->m_Source);
        if (!current || current == kept)
            return nullptr;
        // The distance between kept positions doubles, so it outgrows a loop of any length. With A
        // sharing B, B sharing C and C sharing B: the first step keeps B and sets nextKeep to 2,
        // the second reaches C, the third meets B again and gives null.
        if (++stepsSinceKept == nextKeep) {
            kept = current;
            stepsSinceKept = 0;
            nextKeep *= 2;
        }
    }
}

// A null result is kept too, under the current generation. A source found is marked, so that its
// destruction moves the generation on and the kept pointer is not taken for current afterwards.
OXParameter* OXParameterIn::ResolveAndKeepSharedSource()
{
    m_ResolvedSource = ResolveSharedSource();
    m_ResolvedGeneration = OXParameterTopologyGeneration();
    if (m_ResolvedSource)
        m_ResolvedSource->NoteHeldAsSource();
    return m_ResolvedSource;
}

namespace {

// The slots of first to first + slots - 1 whose entry has no input, as bits
// from first's.
uint32_t EmptySlots(OXObject* const* entries, int count, int first, int slots)
{
    uint32_t empty = 0;
    for (int slot = first; slot < count && slot < first + slots; ++slot)
        if (!entries[slot])
            empty |= 1u << (slot - first);
    return empty;
}

} // namespace

// Resolves one slot and keeps the answer, null included. slot must lie from 0 to Slots - 1,
// because only count is tested here before m_Sources is indexed.
OXParameter* OXInputSourceCache::Keep(OXObject* const* entries, int count, int slot)
{
    if (slot >= count)
        return nullptr;
    const uint32_t generation = OXParameterTopologyGeneration();
    if (m_Generation != generation) {
        // Slots without an input answer null until the list changes.
        m_Generation = generation;
        // This drops every kept bit of the older generation at once and marks the empty slots as
        // answered; their answer is the null the loop below stores, so bits and sources have to be
        // reset together.
        m_Kept = EmptySlots(entries, count, 0, Slots);
        for (OXParameter*& source : m_Sources)
            source = nullptr;
    }
    auto* input = static_cast<OXParameterIn*>(entries[slot]);
    OXParameter* source = input ? input->ResolveSource() : nullptr;
    // Its destruction then moves the generation on, whichever input named it.
    if (source)
        source->NoteHeldAsSource();
    m_Sources[slot] = source;
    m_Kept |= 1u << slot;
    return source;
}

// Does the same for the slots from First on, in a block allocated when first needed. The source is
// resolved before anything else, so a slot outside the block or a failed allocation still gets its
// answer, just not a kept one.
OXParameter* OXMoreInputSources::Keep(OXObject* const* entries, int count, int slot)
{
    auto* input = slot < count ? static_cast<OXParameterIn*>(entries[slot]) : nullptr;
    OXParameter* source = input ? input->ResolveSource() : nullptr;
    // The unsigned difference lets one compare reject both sides: a slot of First - 1 gives -1,
    // which becomes 4294967295 and is not below Slots.
    const auto index = static_cast<unsigned>(slot - First);
    if (slot >= count || index >= static_cast<unsigned>(Slots))
        return source;
    if (!m_Block) {
        m_Block.reset(new (std::nothrow) Block());
        if (!m_Block)
            return source;
    }
    const uint32_t generation = OXParameterTopologyGeneration();
    if (m_Block->Generation != generation) {
        m_Block->Generation = generation;
        m_Block->Kept = EmptySlots(entries, count, First, Slots);
        for (OXParameter*& kept : m_Block->Sources)
            kept = nullptr;
    }
    if (source)
        source->NoteHeldAsSource();
    m_Block->Sources[index] = source;
    m_Block->Kept |= 1u << index;
    return source;
}

// The two types fit when either derives from the other, so a source may be more general or more
// special than the input. A missing manager or description on either side counts as incompatible.
OXERROR OXParameterIn::CheckSourceType(OXParameterTypeDesc* sourceType)
{
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    if (!manager || !m_TypeDescription || !sourceType)
        return OXERR_INCOMPATIBLE;
    const int own = m_TypeDescription->TypeIndex;
    const int other = sourceType->TypeIndex;
    if (!manager->IsDerivedFrom(own, other) && !manager->IsDerivedFrom(other, own))
        return OXERR_INCOMPATIBLE;
    const OX_CLASSID ownClass = m_TypeDescription->ObjectClassId;
    const OX_CLASSID otherClass = sourceType->ObjectClassId;
    // The object classes are compared, again in either direction, when the input's type names one;
    // an input type with class 0 skips this test.
    if (ownClass && !OXIsChildClassOf(ownClass, otherClass) && !OXIsChildClassOf(otherClass, ownClass))
        return OXERR_INCOMPATIBLE;
    return OX_OK;
}

// Null clears the source without a type check. A refused source leaves the input as it was, since
// nothing is changed before the check has passed.
OXERROR OXParameterIn::SetDirectSource(OXParameter* source)
{
    if (source) {
        const OXERROR result = CheckSourceType(source->GetTypeDescription());
        if (result != OX_OK)
            return result;
    }
    ModifyObjectFlags(0, OX_PARAMETER_SHARED);
    m_Source = source;
    OXNoteParameterTopologyChange();
    return OX_OK;
}

// Null is accepted and leaves the input shared with nothing, which resolves to no source. As in
// SetDirectSource, a refusal changes nothing.
OXERROR OXParameterIn::ShareSourceWith(OXParameterIn* input)
{
    if (input) {
        OXParameterIn* link = input;
        for (int count = 0; link; ++count) {
            // Meeting this input on the chain means the new link would close a loop; sharing with
            // itself is caught at the first pass. The count also ends a walk around a loop this
            // input is not part of, which a load could bring in, as Load does not check for loops.
            if (link == this || count > MaximumShareLinks)
                return OXERR_INVALIDPARAMETER;
            if (!(link->m_ObjectFlags & OX_PARAMETER_SHARED))
                break;
            link = NextShared(link);
        }
        const OXERROR result = CheckSourceType(input->m_TypeDescription);
        if (result != OX_OK)
            return result;
    }
    ModifyObjectFlags(OX_PARAMETER_SHARED, 0);
    m_Source = input;
    OXNoteParameterTopologyChange();
    return OX_OK;
}

// Only the description changes: the present source stays and is not checked against the new type,
// so no topology change is noted. With carry set, the inputs or local this one is fed from in the
// graphs above take the type as well.
void OXParameterIn::SetType(int type, int carry, const char* name)
{
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    m_TypeDescription = manager ? manager->GetParameterTypeDescription(type) : nullptr;
    if (name)
        SetName(name);
    if (carry)
        CarryTypeToParentGraph(type, name);
}

// Follows the source upwards for as long as it belongs to the direct parent of the owning
// behavior. Say B lies in G and G in H: B's input shares G's input, which takes the type, then G's
// input reads a local of H, which takes it too and ends the climb.
void OXParameterIn::CarryTypeToParentGraph(int type, const char* name)
{
    // Each step climbs one graph; the bound only guards a corrupt parent chain.
    OXParameterIn* input = this;
    for (int step = 0; step < MaximumShareLinks; ++step) {
        OXBehavior* behavior = OXBehavior::Cast(input->LiveOwner());
        OXBehavior* parent = behavior ? behavior->GetParent() : nullptr;
        if (!parent)
            return;
        if (input->m_ObjectFlags & OX_PARAMETER_SHARED) {
            OXParameterIn* shared = input->GetSharedSource();
            // An input shared with one owned elsewhere than by the parent, such as a neighbour in
            // the same graph, is left alone.
            if (!shared || shared->m_Owner != parent)
                return;
            // The description is set directly rather than through SetType, because this loop does
            // the further climbing itself.
            shared->m_TypeDescription = m_TypeDescription;
            if (name)
                shared->SetName(name);
            input = shared;
            continue;
        }
        OXParameterLocal* local = OXParameterLocal::Cast(input->m_Source);
        if (local && local->GetOwner() == parent) {
            local->SetType(type);
            if (name)
                local->SetName(name);
        }
        return;
    }
}

void OXParameterIn::SetGUID(OXGUID guid, int carry, const char* name)
{
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    SetType(manager ? manager->ParameterGuidToType(guid) : -1, carry, name);
}

// The owner may have been destroyed while m_Owner still holds its address. The pointer is
// therefore compared with what the context finds under the stored id, without being dereferenced;
// on a mismatch there is no owner. Without a context the pointer is returned unchecked.
OXObject* OXParameterIn::LiveOwner() const
{
    if (!m_Owner || !m_Context)
        return m_Owner;
    return m_Context->GetObjectA(m_OwnerId) == m_Owner ? m_Owner : nullptr;
}

// An operation that stays has to drop this input; one that is itself to be deleted is not told.
void OXParameterIn::PreDelete()
{
    OXObject* owner = LiveOwner();
    if (!owner || owner->IsToBeDeleted())
        return;
    if (OXParameterOperation* operation = OXParameterOperation::Cast(owner))
        operation->ForgetInput(this);
}

// Has to run while the source can still be read, as its deletion mark is asked for. The shared
// flag may stay set: a shared input with null resolves to no source.
void OXParameterIn::CheckPreDeletion()
{
    if (m_Source && m_Source->IsToBeDeleted()) {
        m_Source = nullptr;
        OXNoteParameterTopologyChange();
    }
}

int OXParameterIn::GetMemoryOccupation() { return OXObject::GetMemoryOccupation() + 24; }

// Looks at the immediate link alone; a parameter reached through a shared input is not reported as
// used by this one.
int OXParameterIn::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    if (object && object == m_Source)
        return 1;
    return OXObject::IsObjectUsed(object, classId);
}

// After a copy, owner and source still name the original's objects; here both are exchanged for
// their counterparts in the context. The shared flag needs no change, as the kind of source stays
// the same.
OXERROR OXParameterIn::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR result = OXObject::RemapDependencies(context);
    if (m_Owner)
        TakeOwner(context.Remap(m_Owner));
    if (m_Source)
        m_Source = context.Remap(m_Source);
    OXNoteParameterTopologyChange();
    return result;
}

OXERROR OXParameterIn::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR result = OXObject::Copy(source, context);
    OXParameterIn* input = Cast(&source);
    if (!input || input == this)
        return result;
    m_TypeDescription = input->m_TypeDescription;
    TakeOwner(input->m_Owner);
    m_Source = input->m_Source;
    // The source's flags replace this one's: sharing goes with the source it names.
    ModifyObjectFlags(0, OX_PARAMETER_COPIEDFLAGS);
    // The old flags are cleared first so that none survive: a shared input copied from a direct
    // one would otherwise keep OX_PARAMETER_SHARED and have its parameter cast to an input.
    ModifyObjectFlags(input->m_ObjectFlags & OX_PARAMETER_COPIEDFLAGS, 0);
    OXNoteParameterTopologyChange();
    return result;
}

// The file is given the final parameter at the end of the links, whereas Save writes the immediate
// link in m_Source.
void OXParameterIn::PreSave(OXFile* file, uint32_t flags)
{
    OXObject::PreSave(file, flags);
    if (file)
        file->SaveObjectAsReference(ResolveSource());
}

OXStateChunk* OXParameterIn::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    // Load reads identifier, type GUID and source in this order, so a change here needs a matching
    // one there. The disabled identifier carries no data; finding it is the whole message.
    chunk->WriteIdentifier((m_ObjectFlags & OX_PARAMETER_SHARED) ? SharedSourceIdentifier : DirectSourceIdentifier);
    chunk->WriteGuid(GetGUID());
    chunk->WriteObject(m_Source);
    if (!IsEnabled())
        chunk->WriteIdentifier(DisabledIdentifier);
    // Just an object of exactly this class closes the chunk; for a derived class GetClassID
    // differs and the size alone is brought up to date.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR OXParameterIn::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    // Whichever way the load ends, the source it read is a change.
    const TopologyChangeAtExit change;
    OXObject::Load(chunk, file);
    // The chunk can set the shared and disabled flags but has nothing that clears them, so flags
    // and source are reset first; a chunk without a source section then leaves the input with no
    // source.
    ModifyObjectFlags(0, OX_PARAMETER_COPIEDFLAGS);
    m_Source = nullptr;
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    auto takeType = [&](OXGUID stored) {
        m_TypeDescription = manager ? manager->GetParameterTypeDescription(OXTranslateOldParameterType(stored)) : nullptr;
    };
    if (chunk->GetDataVersion() >= 1) {
        // A shared source, or else a direct one, in one walk of the chain.
        const int source = chunk->SeekEitherIdentifier(SharedSourceIdentifier, DirectSourceIdentifier);
        const bool shared = source == 1;
        if (source != 0) {
            takeType(chunk->ReadGuid());
            // Before data version 5 a shared section holds one more object id between GUID and
            // source. It is read and dropped, or the source would be read from the wrong place.
            if (shared && chunk->GetDataVersion() < 5)
                chunk->ReadObjectID();
            if (shared) {
                m_Source = OXReadObjectAs<OXParameterIn>(chunk, m_Context);
                // The flag follows the identifier even if the reference came back null; the input
                // is then shared with nothing and resolves to no source.
                ModifyObjectFlags(OX_PARAMETER_SHARED, 0);
            } else {
                m_Source = OXReadObjectAs<OXParameter>(chunk, m_Context);
            }
        } else if (chunk->SeekIdentifier(OldSourcesIdentifier)) {
            takeType(chunk->ReadGuid());
            TakeOwner(OXReadChunkObject(chunk, m_Context));
            OXParameter* direct = OXReadObjectAs<OXParameter>(chunk, m_Context);
            // Both references are read before one is chosen, in the order they are stored, because
            // each read moves the chunk on.
            OXParameterIn* sharedInput = OXReadObjectAs<OXParameterIn>(chunk, m_Context);
            // A stored direct source wins; only without one is the input shared.
            if (direct) {
                m_Source = direct;
            } else if (sharedInput) {
                m_Source = sharedInput;
                ModifyObjectFlags(OX_PARAMETER_SHARED, 0);
            }
        }
        if (chunk->SeekIdentifier(DisabledIdentifier))
            ModifyObjectFlags(OX_PARAMETER_DISABLED, 0);
        return OX_OK;
    }
    // Data version 0 keeps type, owner and each kind of source under separate identifiers, any of
    // which may be absent. Here a shared input wins, the reverse of the combined section above:
    // the direct source is looked for when no shared one was taken.
    if (chunk->SeekIdentifier(OldSourcesIdentifier))
        takeType(chunk->ReadGuid());
    if (chunk->SeekIdentifier(OldOwnerIdentifier))
        TakeOwner(OXReadChunkObject(chunk, m_Context));
    if (chunk->SeekIdentifier(OldSharedIdentifier))
        if (OXParameterIn* sharedInput = OXReadObjectAs<OXParameterIn>(chunk, m_Context)) {
            m_Source = sharedInput;
            ModifyObjectFlags(OX_PARAMETER_SHARED, 0);
        }
    if (!(m_ObjectFlags & OX_PARAMETER_SHARED) && chunk->SeekIdentifier(OldDirectIdentifier))
        m_Source = OXReadObjectAs<OXParameter>(chunk, m_Context);
    return OX_OK;
}

OXObject* OXParameterIn::CreateInstance(OXContext* context) { return new OXParameterIn(context); }

const char* OXParameterIn::GetClassNameA() { return "Parameter In"; }

void OXParameterIn::Register()
{
    // A source can be a parameter or another input, so notifications are asked for from both
    // classes; CheckPreDeletion has to learn of the going of either.
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_PARAMETERIN);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_PARAMETER);
}

// The class adds no dependency options of its own.
const char* OXParameterIn::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXParameterIn::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXParameterIn* OXParameterIn::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXParameterIn*>(object) : nullptr;
}
