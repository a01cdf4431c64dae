// A behaviour in the object life cycle: its state chunk, the end of a load,
// the objects saved, copied or deleted with it, and leaving its owner or
// graph when it is destroyed.
#include <cstring>
#include <new>

#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorGraphPlan.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXObjectManager.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXStateChunk.h"
#include "XObjectArrayAlgorithms.h"

namespace {

// Section identifiers.
constexpr uint32_t InterfaceIdentifier = 0x10;
// Both the current and the older packed layout stand under this identifier; Load tells them apart
// by the chunk's data version. A chunk without it holds the separate fields below.
constexpr uint32_t LayoutIdentifier = 0x20;
constexpr uint32_t SceneActivityIdentifier = 0x200000;
// The same value as ContentSubBehaviors, without a clash: this section is written and read only
// for chunks without a file, and the list of that name only for chunks of a file.
// LocalStatesIdentifier shares its value with ContentLocalParameters in the same way.
constexpr uint32_t SubBehaviorStatesIdentifier = 0x100;
constexpr uint32_t LocalStatesIdentifier = 0x20000;
// Fields of the layout without identifier 0x20, each under its own identifier.
constexpr uint32_t OldGuidIdentifier = 0x40000;
constexpr uint32_t OldFlagsIdentifier = 0x40;
constexpr uint32_t OldClassIdentifier = 0x80;
constexpr uint32_t OldTypeIdentifier = 0x8000;
constexpr uint32_t OldOwnerIdentifier = 0x10000;
constexpr uint32_t OldPriorityIdentifier = 0x800000;
constexpr uint32_t OldTargetIdentifier = 0x1000000;

// Header bits of the current layout.
constexpr uint32_t HeaderPriority = 0x4;
// Tells the reader that a class id follows the header, as HeaderPriority does for a priority. Both
// bits describe the chunk rather than the behaviour, so SaveHeader clears them from the flags
// before setting them again.
constexpr uint32_t HeaderClass = 0x10;
// What a loaded header does not keep: activity, pending requests and the
// two optional-field bits.
constexpr uint32_t HeaderClearedOnLoad = OXBEHAVIOR_ACTIVE | HeaderPriority | HeaderClass |
                                         OXBEHAVIOR_EXECUTEDTHISFRAME | OXBEHAVIOR_DEACTIVATENEXTFRAME |
                                         OXBEHAVIOR_RESETNEXTFRAME | OXBEHAVIOR_ACTIVATENEXTFRAME;
// What LoadOlderLayout drops from the flags it read. Unlike HeaderClearedOnLoad it leaves
// OXBEHAVIOR_ACTIVE alone, so the activity stored in that layout survives the load.
constexpr uint32_t PendingRequests = OXBEHAVIOR_ACTIVATENEXTFRAME | OXBEHAVIOR_RESETNEXTFRAME |
                                     OXBEHAVIOR_DEACTIVATENEXTFRAME | OXBEHAVIOR_EXECUTEDTHISFRAME;

// Content bits, which are also the identifiers of the lists in layouts
// older than data version 5.
constexpr uint32_t ContentSubBehaviors = 0x100;
constexpr uint32_t ContentLinks = 0x80000;
constexpr uint32_t ContentOperations = 0x4000;
constexpr uint32_t ContentInputParameters = 0x200;
constexpr uint32_t ContentOutputParameters = 0x400;
constexpr uint32_t ContentLocalParameters = 0x20000;
constexpr uint32_t ContentInputs = 0x800;
constexpr uint32_t ContentOutputs = 0x1000;

// Save options that make a chunk without a file carry more than the base state.
constexpr uint32_t StateSaveOptions = 0x1FFFFF0;
constexpr uint32_t SaveSubBehaviorStates = 0x100;
constexpr uint32_t SaveLocalStates = 0x20000;
constexpr uint32_t CurrentLayoutVersion = 5;
constexpr uint32_t FileWriteModeNoInterface = 0x4;
// The version an old chunk's 0 stands for.
constexpr uint32_t DefaultBlockVersion = 0x10000;
// Nesting of object states a chunk without file may ask for; hostile data
// could otherwise nest deep enough to exhaust the stack.
constexpr int MaxStateDepth = 256;
// Building blocks that keep their own name over their prototype's.
constexpr const char* KeptNames[] = { "Particle Systems", "Eval" };

// A loaded graph with more sub-behaviours than this is sorted by qsort.
constexpr int LongestInsertionSortedGraph = 32;

// Words left to read in the chunk, used to bound counts that come from the data. The size is in
// bytes and the position in words: 40 bytes with the cursor at 4 leave 6. A cursor past the end
// gives 0, not a negative count.
int RemainingWords(const OXStateChunk* chunk)
{
    const int remaining = chunk->GetDataSize() / 4 - chunk->GetCurrentPos();
    return remaining > 0 ? remaining : 0;
}

// A behavior's lists in their stored order.
constexpr uint32_t StoredLists[] = {ContentSubBehaviors,    ContentLinks,           ContentOperations,
                                    ContentInputParameters, ContentOutputParameters, ContentLocalParameters,
                                    ContentInputs,          ContentOutputs};
// The lists kept in m_GraphData, which a building block does not have. LoadLists must still step
// over them when the content announces them.
constexpr uint32_t GraphLists = ContentSubBehaviors | ContentLinks | ContentOperations;
constexpr uint32_t AllLists = GraphLists | ContentInputParameters | ContentOutputParameters | ContentLocalParameters |
                              ContentInputs | ContentOutputs;

// How many of the lists of mask the content announces.
int AnnouncedLists(uint32_t content, uint32_t mask)
{
    int count = 0;
    // Example: content 0x900 announces the sub-behaviours (0x100) and the inputs (0x800), so the
    // result is 2 with AllLists and 1 with GraphLists. Bits that belong to no stored list count
    // for nothing.
    for (const uint32_t list : StoredLists)
        count += (content & mask & list) ? 1 : 0;
    return count;
}

// The objects of a sequence read that are of the class T, into a list.
// The list takes its size once, so that a list longer than what it keeps in
// place finds its block at once instead of growing to it.
template <class T, class Array>
void KeepOfClass(OXObject** objects, int size, Array& into)
{
    // T::Cast with its class test inline.
    int count = 0;
    // Compacts the sequence in place: count never passes index, so no entry is overwritten before
    // it has been tested. The source array is changed by this, but only within the given range.
    for (int index = 0; index < size; ++index)
        if (OXIsChildClassOf(objects[index], T::m_ClassID))
            objects[count++] = static_cast<T*>(objects[index]);
    into.Resize(count);
    for (int index = 0; index < count; ++index)
        into[index] = objects[index];
}

// The same for the next of lists read one after the other into objects,
// list ending at ends[list]; list moves on to the one after.
template <class T, class Array>
void KeepNextList(OXObject** objects, const int* ends, int& list, Array& into)
{
    // With ends {3, 3, 7}, list 0 covers entries 0 to 2, list 1 is empty and list 2 starts at 3
    // with 4 entries. Calls must come in stored order, one for each announced list, or the
    // following lists would take the wrong range.
    const int begin = list > 0 ? ends[list - 1] : 0;
    KeepOfClass<T>(objects + begin, ends[list] - begin, into);
    ++list;
}

// An object sequence of which only objects of the class T are kept.
template <class T, class Array>
void ReadSequenceOf(OXStateChunk* chunk, OXContext* context, Array& into)
{
    // Static so that one array serves call after call. It has to be emptied first because
    // ReadXObjectArray appends, and it must not be in use by an outer call for the same types.
    static XArray<OXObject*> kept;
    kept.Resize(0);
    chunk->ReadXObjectArray(context, kept);
    // The objects are cold reads: all are asked for before the first cast
    // waits on one.
    for (OXObject* object : kept)
        __builtin_prefetch(object);
    KeepOfClass<T>(kept.Begin(), kept.Size(), into);
}

// A sequence read only to keep the cursor on the following list.
void SkipSequence(OXStateChunk* chunk) { chunk->ReadXObjectArray(); }

// Reads one object reference and gives its id, or 0 if the object is not of the class. The
// reference is consumed either way, so the cursor stands on the next field.
OX_ID ReadIdOf(OXStateChunk* chunk, OXContext* context, OX_CLASSID classId)
{
    OXObject* object = chunk->ReadObject(context);
    return OXIsChildClassOf(object, classId) ? object->GetID() : 0;
}

// The older layouts store the reference in the form ReadObjectID reads, so the object is looked up
// in the context afterwards. An id whose object is of another class becomes 0.
OX_ID ReadLegacyIdOf(OXStateChunk* chunk, OXContext* context, OX_CLASSID classId)
{
    OXObject* object = OXGetObject(context, chunk->ReadObjectID());
    return OXIsChildClassOf(object, classId) ? object->GetID() : 0;
}

// Hands a whole list to the file in one call; an empty list is not passed on. The cast only drops
// the const of the array, which SaveObjects does not accept. The overload below does the same for
// the small array type.
void SavePrepared(OXFile* file, const XObjectPointerArray& objects)
{
    if (objects.Size() > 0)
        file->SaveObjects(const_cast<OXObject**>(objects.Begin()), objects.Size(), 0xFFFFFFFF);
}

void SavePrepared(OXFile* file, const XSmallObjectPointerArray& objects)
{
    if (objects.Size() > 0)
        file->SaveObjects(const_cast<OXObject**>(objects.Begin()), objects.Size(), 0xFFFFFFFF);
}

// An entry of a list addressed by index whose object goes is emptied, so the
// entries after it keep their index.
void EmptyDeleted(XSmallObjectPointerArray& objects)
{
    for (OXObject*& object : objects)
        if (object && object->IsToBeDeleted())
            object = nullptr;
}

// Pins leave their lists; empty entries a load left stay where they are.
void DropDeletedPins(XSmallObjectPointerArray& pins)
{
    XObjectArrayAlgorithms::KeepOnly(pins, [](OXObject* pin) { return !pin || !pin->IsToBeDeleted(); });
}

// Removes empty entries along with the objects being deleted and keeps the order of the rest. This
// differs from DropDeletedPins, which leaves empty entries in place.
void DropDeleted(XObjectPointerArray& objects)
{
    int kept = 0;
    for (int index = 0; index < objects.Size(); ++index)
        if (objects[index] && !objects[index]->IsToBeDeleted())
            objects[kept++] = objects[index];
    objects.Resize(kept);
}

// A missing name equals nothing, not even another missing name, so an object without a name is
// given its prototype's.
bool SameName(const char* first, const char* second)
{
    return first && second && std::strcmp(first, second) == 0;
}

// How many LoadObjectStates calls are under way, one inside the other. One counter for all
// behaviours, since the nesting runs from a behaviour to its sub-behaviours through Load.
int StateDepth = 0;

// Counts one level for as long as it lives, so that every return from LoadObjectStates gives the
// level back. It cannot be copied, because a copy would take the level off twice.
class StateDepthScope
{
public:
    StateDepthScope() { ++StateDepth; }
    ~StateDepthScope() { --StateDepth; }
    StateDepthScope(const StateDepthScope&) = delete;
    StateDepthScope& operator=(const StateDepthScope&) = delete;
    // The outermost call already counts as 1, so 256 nested levels are read and the 257th is
    // refused.
    bool TooDeep() const { return StateDepth > MaxStateDepth; }
};

} // namespace

// ---------------------------------------------------------------------------
// Saving

void OXBehavior::PreSave(OXFile* file, uint32_t flags)
{
    OXSceneObject::PreSave(file, flags);
    if (!file)
        return;
    // The lists are written to the chunk as references only; the objects themselves reach the file
    // because they are handed over here. A building block has no graph data and skips the first
    // three lists.
    if (m_GraphData) {
        SavePrepared(file, m_GraphData->SubBehaviors);
        SavePrepared(file, m_GraphData->SubBehaviorLinks);
        SavePrepared(file, m_GraphData->Operations);
    }
    SavePrepared(file, m_InputArray);
    SavePrepared(file, m_OutputArray);
    SavePrepared(file, m_InParameterArray);
    SavePrepared(file, m_OutParameterArray);
    SavePrepared(file, m_LocalParameterArray);
    // The target parameter is held by id outside the lists, so it has to be handed over on its
    // own.
    if (OXParameterIn* target = GetTargetParameter())
        file->SaveObject(target, 0xFFFFFFFF);
}

// Builds the flags as stored, with the two optional-field bits derived from the values themselves.
// A priority of 5 with the class OXCID_BEOBJECT sets 0x4 and leaves 0x10 clear, so a priority
// follows in the chunk and a class id does not.
uint32_t OXBehavior::SaveHeader() const
{
    uint32_t header = GetFlags() & ~(OXBEHAVIOR_RESETED | HeaderPriority | HeaderClass);
    if (!(m_Run->Flags & OXBEHAVIOR_PROTOTYPE))
        header &= ~OXBEHAVIOR_NOTCOPIED;
    if (m_Run->Priority != 0)
        header |= HeaderPriority;
    if (m_CompatibleClassID != OXCID_BEOBJECT)
        header |= HeaderClass;
    return header;
}

// One bit for each list that is not empty; an empty list takes no room in the chunk. A building
// block with two inputs and one output parameter gives 0x800 | 0x400 = 0xC00.
uint32_t OXBehavior::SaveContent() const
{
    uint32_t content = 0;
    if (GetSubBehaviorCount() > 0)
        content |= ContentSubBehaviors;
    if (GetSubBehaviorLinkCount() > 0)
        content |= ContentLinks;
    if (GetParameterOperationCount() > 0)
        content |= ContentOperations;
    if (m_InParameterArray.Size() > 0)
        content |= ContentInputParameters;
    if (m_OutParameterArray.Size() > 0)
        content |= ContentOutputParameters;
    if (m_LocalParameterArray.Size() > 0)
        content |= ContentLocalParameters;
    if (m_InputArray.Size() > 0)
        content |= ContentInputs;
    if (m_OutputArray.Size() > 0)
        content |= ContentOutputs;
    return content;
}

// Everything after the identifier is written without markers, so LoadCurrentLayout must read the
// same fields in the same order and under the same conditions. A change on one side needs the same
// change on the other, and a new data version if old files are still to be read.
void OXBehavior::SaveCurrentLayout(OXStateChunk* chunk)
{
    const uint32_t header = SaveHeader();
    chunk->WriteIdentifier(LayoutIdentifier);
    chunk->WriteDword(header);
    if (header & OXBEHAVIOR_PROTOTYPE) {
        chunk->WriteGuid(GetPrototypeGuid());
        chunk->WriteDword(GetVersion());
    }
    if (header & HeaderPriority)
        chunk->WriteInt(m_Run->Priority);
    if (header & HeaderClass)
        chunk->WriteInt(m_CompatibleClassID);
    // Written whenever the flag is set, whatever GetTargetParameter returns, because the loader
    // decides by the flag alone whether to read a reference here.
    if (header & OXBEHAVIOR_TARGETABLE)
        chunk->WriteObject(GetTargetParameter());
    // The lists follow in the order of StoredLists. LoadLists knows them by their place in that
    // order, not by a marker, so the sequence of the tests below is part of the format.
    const uint32_t content = SaveContent();
    chunk->WriteDword(content);
    if (content & ContentSubBehaviors)
        m_GraphData->SubBehaviors.Save(chunk);
    if (content & ContentLinks)
        m_GraphData->SubBehaviorLinks.Save(chunk);
    if (content & ContentOperations)
        m_GraphData->Operations.Save(chunk);
    if (content & ContentInputParameters)
        m_InParameterArray.Save(chunk);
    if (content & ContentOutputParameters)
        m_OutParameterArray.Save(chunk);
    if (content & ContentLocalParameters)
        m_LocalParameterArray.Save(chunk);
    if (content & ContentInputs)
        m_InputArray.Save(chunk);
    if (content & ContentOutputs)
        m_OutputArray.Save(chunk);
}

// For chunks without a file: writes the states of the sub-behaviours and local parameters
// themselves, not just references to them. Each section is a count followed by pairs of an object
// and its sub-chunk. Since the sub-behaviours are saved with the same flags, a graph carries the
// states of all levels below it.
void OXBehavior::SaveObjectStates(OXStateChunk* chunk, uint32_t flags)
{
    if ((flags & SaveSubBehaviorStates) && GetSubBehaviorCount() > 0) {
        chunk->WriteIdentifier(SubBehaviorStatesIdentifier);
        chunk->WriteInt(GetSubBehaviorCount());
        for (int index = 0; index < GetSubBehaviorCount(); ++index) {
            OXBehavior* behavior = GetSubBehavior(index);
            // An empty entry still writes an object and a sub-chunk, so that the number of pairs
            // matches the count written above. The state returned by Save belongs to this loop,
            // which closes it before writing and deletes it afterwards.
            OXStateChunk* state = behavior ? behavior->Save(nullptr, flags) : nullptr;
            if (state)
                state->CloseChunk();
            chunk->WriteObject(behavior);
            chunk->WriteSubChunk(state);
            DeleteOXStateChunk(state);
        }
    }
    if ((flags & SaveLocalStates) && !(m_Run->Flags & OXBEHAVIOR_PROTOTYPE)) {
        chunk->WriteIdentifier(LocalStatesIdentifier);
        chunk->WriteInt(m_LocalParameterArray.Size());
        // The option 64 applies only when the flags are exactly 0x100 | 0x20000 = 0x20100. Any
        // further bit makes the local parameters save with all options.
        const uint32_t localOptions = flags == (SaveSubBehaviorStates | SaveLocalStates) ? 64 : 0xFFFFFFFF;
        for (int index = 0; index < m_LocalParameterArray.Size(); ++index) {
            OXParameterLocal* parameter = GetLocalParameter(index);
            OXStateChunk* state = parameter ? parameter->Save(nullptr, localOptions) : nullptr;
            if (state)
                state->CloseChunk();
            chunk->WriteObject(parameter);
            chunk->WriteSubChunk(state);
            DeleteOXStateChunk(state);
        }
    }
}

// Adds the behaviour's part to the chunk of the base class. With a file this is the full layout,
// without one only the states of the objects it holds. Without a file and with none of the
// StateSaveOptions set, or if no derived chunk can be started, the base chunk is returned as it
// is.
OXStateChunk* OXBehavior::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXSceneObject::Save(file, flags);
    if (!file && !(flags & StateSaveOptions))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    if (file) {
        if (m_Context && m_Context->IsInInterfaceMode() &&
            !(m_Context->GetFileWriteMode() & FileWriteModeNoInterface) && m_InterfaceChunk) {
            chunk->WriteIdentifier(InterfaceIdentifier);
            chunk->WriteSubChunk(m_InterfaceChunk);
        }
        SaveCurrentLayout(chunk);
    } else {
        SaveObjectStates(chunk, flags);
    }
    // Closed here only if the object is exactly of this class. For a derived class the chunk stays
    // open, with its size brought up to date, so that more can be written to it.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

// ---------------------------------------------------------------------------
// Loading

void OXBehavior::BindAfterLoad(uint32_t blockFlag)
{
    // A behaviour is either a building block with block data or a graph with graph data, and this
    // settles which for the older layouts. It has to happen before LoadSeparateLists, which reads
    // the graph lists only if m_GraphData exists.
    if (blockFlag) {
        UseFunction();
        // A block whose prototype is missing keeps its GUID and version.
        if (m_BlockData && m_BlockData->Guid.IsValid())
            InitFctPtrFromGuid(m_BlockData->Guid);
    } else {
        UseGraph();
    }
}

void OXBehavior::LoadLists(OXStateChunk* chunk, uint32_t content)
{
    // Every list is read, and its objects asked for, before any keeps the
    // objects of its class: the objects are cold, and their class reads
    // then wait once for all the lists of the behavior instead of once for
    // each list. The announced lists are read one after the other into one
    // array, each ending there at its ends entry.
    static XArray<OXObject*> read;
    read.Resize(0);
    // One entry for each list there can be; only as many as the content announces are filled, and
    // only those are read below.
    int ends[sizeof(StoredLists) / sizeof(StoredLists[0])];
    // The lists in their stored order, in one read. A building block has no
    // graph lists; announced ones are read all the same, so that the lists
    // after them are read in place.
    const bool graph = m_GraphData != nullptr;
    // The single read is possible when every announced list is wanted. It is split list by list
    // only for a building block whose content announces graph lists.
    if (graph || !(content & GraphLists)) {
        chunk->ReadXObjectArrays(m_Context, AnnouncedLists(content, AllLists), read, ends);
    } else {
        int list = 0;
        for (const uint32_t stored : StoredLists) {
            if (!(content & stored))
                continue;
            if (stored & GraphLists)
                SkipSequence(chunk);
            else
                chunk->ReadXObjectArray(m_Context, read);
            // A skipped list also gets its entry, with the size unchanged, and so counts as empty.
            // A block with content 0x900 and 4 inputs gets ends {0, 4}.
            ends[list++] = read.Size();
        }
    }
    for (OXObject* object : read)
        __builtin_prefetch(object);
    OXObject** const objects = read.Begin();
    int list = 0;
    if (graph) {
        if (content & ContentSubBehaviors)
            KeepNextList<OXBehavior>(objects, ends, list, m_GraphData->SubBehaviors);
        if (content & ContentLinks)
            KeepNextList<OXBehaviorLink>(objects, ends, list, m_GraphData->SubBehaviorLinks);
        if (content & ContentOperations)
            KeepNextList<OXParameterOperation>(objects, ends, list, m_GraphData->Operations);
    } else {
        // Steps over the entries of the skipped graph lists. In the case of ends {0, 4} list
        // starts at 1, so the inputs take the range from 0 to 4.
        list = AnnouncedLists(content, GraphLists);
    }
    // Changes to the input parameters go through EditedInputParameters, while reads use
    // m_InParameterArray directly. The other lists are filled as they are.
    if (content & ContentInputParameters)
        KeepNextList<OXParameterIn>(objects, ends, list, EditedInputParameters());
    if (content & ContentOutputParameters)
        KeepNextList<OXParameterOut>(objects, ends, list, m_OutParameterArray);
    if (content & ContentLocalParameters)
        KeepNextList<OXParameterLocal>(objects, ends, list, m_LocalParameterArray);
    if (content & ContentInputs)
        KeepNextList<OXBehaviorIO>(objects, ends, list, m_InputArray);
    if (content & ContentOutputs)
        KeepNextList<OXBehaviorIO>(objects, ends, list, m_OutputArray);
}

// Reads what SaveCurrentLayout wrote, in the same order. The local header keeps all its bits,
// since the optional fields are chosen by it; m_Run->Flags gets only those that outlast a load.
void OXBehavior::LoadCurrentLayout(OXStateChunk* chunk)
{
    const uint32_t header = chunk->ReadDword();
    m_Run->Flags = header & ~HeaderClearedOnLoad;
    if (header & OXBEHAVIOR_PROTOTYPE) {
        UseFunction();
        // GUID and version are read before m_BlockData is tested, so the cursor reaches the next
        // field even if there is no block data to hold them. They are stored before the binding,
        // so a block whose prototype cannot be found still has them.
        const OXGUID guid = chunk->ReadGuid();
        const uint32_t version = chunk->ReadDword();
        if (m_BlockData) {
            m_BlockData->Guid = guid;
            m_BlockData->Version = version;
        }
        InitFctPtrFromGuid(guid);
    } else {
        UseGraph();
    }
    // Fields left out of the chunk get the values that made SaveHeader leave them out: priority 0,
    // OXCID_BEOBJECT and no target.
    m_Run->Priority = (header & HeaderPriority) ? chunk->ReadInt() : 0;
    m_CompatibleClassID = (header & HeaderClass) ? chunk->ReadInt() : OXCID_BEOBJECT;
    m_TargetParameterID = (header & OXBEHAVIOR_TARGETABLE) ? ReadIdOf(chunk, m_Context, OXCID_PARAMETERIN) : 0;
    LoadLists(chunk, chunk->ReadDword());
}

// The packed layout before data version 5: every field is present, in a fixed order that differs
// from the current one. It holds neither lists nor a target parameter; the lists come from
// LoadSeparateLists afterwards and the target stays 0 as Load set it.
void OXBehavior::LoadOlderLayout(OXStateChunk* chunk)
{
    const OXGUID guid = chunk->ReadGuid();
    m_Run->Flags = chunk->ReadDword();
    m_CompatibleClassID = chunk->ReadInt();
    SetType(chunk->ReadInt());
    m_Run->Priority = chunk->ReadInt();
    m_OwnerID = ReadLegacyIdOf(chunk, m_Context, OXCID_BEOBJECT);
    const uint32_t version = chunk->ReadDword();
    if (m_Run->Flags & OXBEHAVIOR_USEFUNCTION) {
        UseFunction();
        if (m_BlockData) {
            m_BlockData->Guid = guid;
            m_BlockData->Version = version ? version : DefaultBlockVersion;
        }
    }
    BindAfterLoad(m_Run->Flags & OXBEHAVIOR_USEFUNCTION);
    m_Run->Flags &= ~PendingRequests;
}

// Each field is looked up by its own identifier, so the order in the chunk does not matter. A
// field that is missing keeps the value Load gave it beforehand.
void OXBehavior::LoadSeparateFields(OXStateChunk* chunk)
{
    OXGUID guid;
    if (chunk->SeekIdentifier(OldGuidIdentifier))
        guid = chunk->ReadGuid();
    if (chunk->SeekIdentifier(OldFlagsIdentifier))
        m_Run->Flags |= chunk->ReadDword();
    if (chunk->SeekIdentifier(OldClassIdentifier))
        m_CompatibleClassID = chunk->ReadInt();
    if (chunk->SeekIdentifier(OldTypeIdentifier))
        SetType(chunk->ReadInt());
    if (chunk->SeekIdentifier(OldOwnerIdentifier))
        m_OwnerID = ReadLegacyIdOf(chunk, m_Context, OXCID_BEOBJECT);
    if (chunk->SeekIdentifier(OldPriorityIdentifier))
        m_Run->Priority = chunk->ReadInt();
    if (chunk->SeekIdentifier(OldTargetIdentifier))
        m_TargetParameterID = ReadLegacyIdOf(chunk, m_Context, OXCID_PARAMETERIN);
    // The GUID was read first but can be stored only now: the flags decide whether this is a
    // block, and UseFunction has to run before there is block data to hold it.
    if (m_Run->Flags & OXBEHAVIOR_USEFUNCTION) {
        UseFunction();
        if (m_BlockData)
            m_BlockData->Guid = guid;
    }
    BindAfterLoad(m_Run->Flags & OXBEHAVIOR_USEFUNCTION);
}

// Serves both layouts older than version 5. Each list is found by its identifier, and one that is
// missing leaves the behaviour's list as it was. The graph lists depend on the graph data that
// BindAfterLoad prepared.
void OXBehavior::LoadSeparateLists(OXStateChunk* chunk)
{
    if (m_GraphData) {
        if (chunk->SeekIdentifier(ContentSubBehaviors))
            ReadSequenceOf<OXBehavior>(chunk, m_Context, m_GraphData->SubBehaviors);
        if (chunk->SeekIdentifier(ContentLinks))
            ReadSequenceOf<OXBehaviorLink>(chunk, m_Context, m_GraphData->SubBehaviorLinks);
        if (chunk->SeekIdentifier(ContentOperations))
            ReadSequenceOf<OXParameterOperation>(chunk, m_Context, m_GraphData->Operations);
    }
    if (chunk->SeekIdentifier(ContentInputParameters))
        ReadSequenceOf<OXParameterIn>(chunk, m_Context, EditedInputParameters());
    if (chunk->SeekIdentifier(ContentLocalParameters))
        ReadSequenceOf<OXParameterLocal>(chunk, m_Context, m_LocalParameterArray);
    if (chunk->SeekIdentifier(ContentOutputParameters))
        ReadSequenceOf<OXParameterOut>(chunk, m_Context, m_OutParameterArray);
    if (chunk->SeekIdentifier(ContentInputs))
        ReadSequenceOf<OXBehaviorIO>(chunk, m_Context, m_InputArray);
    if (chunk->SeekIdentifier(ContentOutputs))
        ReadSequenceOf<OXBehaviorIO>(chunk, m_Context, m_OutputArray);
}

// The counterpart of SaveObjectStates. It creates no objects: it finds those the chunk names and
// loads their state into them. A sub-behaviour's Load without a file comes back here, which is the
// nesting the depth guard limits.
void OXBehavior::LoadObjectStates(OXStateChunk* chunk)
{
    StateDepthScope depth;
    if (depth.TooDeep())
        return;
    for (const uint32_t identifier : { SubBehaviorStatesIdentifier, LocalStatesIdentifier }) {
        if (!chunk->SeekIdentifier(identifier))
            continue;
        // Every entry takes at least an id and a sub-chunk size.
        const int count = chunk->ReadInt();
        // With 40 words left, at most 20 entries can be genuine. A larger count, or one that is
        // zero or negative, skips the section instead of running the loop past the data.
        if (count <= 0 || count > RemainingWords(chunk) / 2)
            continue;
        const OX_CLASSID expected = identifier == SubBehaviorStatesIdentifier ? OXCID_BEHAVIOR : OXCID_PARAMETERLOCAL;
        for (int index = 0; index < count; ++index) {
            // Both parts are read before either is tested, so an entry whose object is missing or
            // of the wrong class is passed over and the next one is still read in place. The
            // sub-chunk belongs to this loop and is deleted in every case.
            OXObject* object = chunk->ReadObject(m_Context);
            OXStateChunk* state = chunk->ReadSubChunk();
            if (state && OXIsChildClassOf(object, expected))
                object->Load(state, nullptr);
            DeleteOXStateChunk(state);
        }
    }
}

OXERROR OXBehavior::Load(OXStateChunk* chunk, OXFile* file)
{
    OXNoteGraphEdit();
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXSceneObject::Load(chunk, file);
    // Pin activity is returned before the pin lists may change and kept again once they are
    // complete; CheckPreDeletion and RemapDependencies use the same bracket. The call has to come
    // while the old pins are still listed.
    ReturnPinActivity();
    if (file) {
        // Reset first, because the layouts do not all set every field: LoadSeparateFields adds its
        // flags to what is there, and LoadOlderLayout never touches the target.
        m_Run->Priority = 0;
        m_Run->Flags = 0;
        m_Run->ExecutedMark = 0;
        m_CompatibleClassID = OXCID_BEOBJECT;
        m_TargetParameterID = 0;
        if (chunk->SeekIdentifier(LayoutIdentifier)) {
            if (chunk->GetDataVersion() >= static_cast<int>(CurrentLayoutVersion))
                LoadCurrentLayout(chunk);
            else
                LoadOlderLayout(chunk);
        } else {
            LoadSeparateFields(chunk);
        }
        if (m_Context && m_Context->IsInInterfaceMode() && chunk->SeekIdentifier(InterfaceIdentifier))
            SetInterfaceChunk(chunk->ReadSubChunk());
        // Has to follow the layout, which decides between block and graph. From version 5 on the
        // lists were already read as part of the layout.
        if (chunk->GetDataVersion() < static_cast<int>(CurrentLayoutVersion))
            LoadSeparateLists(chunk);
        m_Run->Flags &= ~OXBEHAVIOR_RESETED;
    } else {
        LoadObjectStates(chunk);
        if (m_BlockData && (m_BlockData->CallbackMask & OXBehaviorCallbackMaskBit(OXCB_READSTATE)))
            CallCallbackFunction(OXCB_READSTATE);
    }
    KeepPinActivity();
    // An executed mark read from the file marks this frame, as the bit did.
    if (m_Run->Flags & OXBEHAVIOR_EXECUTEDTHISFRAME)
        ModifyFlags(OXBEHAVIOR_EXECUTEDTHISFRAME, 0);
    // Called again whenever the links of the graph may have been replaced, as in Copy and
    // RemapDependencies.
    NoteHeldLinks();
    // Looked for with and without a file. If there is no context or no object manager, the
    // activity read is dropped.
    if (chunk->SeekIdentifier(SceneActivityIdentifier)) {
        const uint32_t activity = chunk->ReadDword();
        OXObjectManager* objects =
            m_Context ? static_cast<OXObjectManager*>(m_Context->GetManagerByGuid(OBJECT_MANAGER_GUID)) : nullptr;
        if (objects)
            objects->AddSingleObjectActivity(this, activity);
    }
    return OX_OK;
}

// ---------------------------------------------------------------------------
// End of a load

void OXBehavior::PostLoad()
{
    // Only scripts and topmost behaviours start the work here; FinishLoad then goes down through
    // their graphs. Sub-behaviours are thus finished by the graph that holds them, after their
    // parent is known.
    OXNoteGraphEdit();
    if (m_Run->Flags & (OXBEHAVIOR_TOPMOST | OXBEHAVIOR_SCRIPT))
        FinishLoad();
}

// Pairs objects and prototype names by index. An index for which the prototype gives no name
// leaves the object's name alone, and a name that already matches is not set again.
void OXBehavior::ApplyPrototypeNames(OXBehaviorPrototype* prototype)
{
    auto rename = [](OXObject* object, const char* name) {
        if (object && name && !SameName(object->GetName(), name))
            object->SetName(name, 1);
    };
    for (int index = 0; index < m_InParameterArray.Size(); ++index)
        rename(GetInputParameter(index), prototype->GetInParamName(index));
    for (int index = 0; index < m_OutParameterArray.Size(); ++index)
        rename(GetOutputParameter(index), prototype->GetOutParamName(index));
    for (int index = 0; index < m_LocalParameterArray.Size(); ++index)
        rename(GetLocalParameter(index), prototype->GetLocalParamName(index));
    for (int index = 0; index < m_InputArray.Size(); ++index)
        rename(GetInput(index), prototype->GetInIOName(index));
    for (int index = 0; index < m_OutputArray.Size(); ++index)
        rename(GetOutput(index), prototype->GetOutIOName(index));
}

// Completes what the chunks could only give as references: takes over the prototype's names, sets
// the owner of every parameter and pin, and then claims, finishes and sorts the sub-behaviours. It
// calls itself for each sub-behaviour kept, so one call on a script settles the whole tree.
void OXBehavior::FinishLoad()
{
    OXNoteGraphEdit();
    OXBehaviorPrototype* prototype = (m_Run->Flags & OXBEHAVIOR_PROTOTYPE) ? GetPrototype() : nullptr;
    if (prototype && prototype->GetName()) {
        bool keep = false;
        for (const char* kept : KeptNames)
            keep = keep || std::strcmp(prototype->GetName(), kept) == 0;
        if (!keep)
            SetName(prototype->GetName(), 1);
    }
    // GetTargetParameter, which most blocks do not use.
    if (m_TargetParameterID)
        if (OXParameterIn* target = GetTargetParameter())
            target->SetOwner(this);
    for (int index = 0; index < m_InParameterArray.Size(); ++index)
        if (OXParameterIn* parameter = GetInputParameter(index))
            parameter->SetOwner(this);
    for (int index = 0; index < m_OutParameterArray.Size(); ++index) {
        OXParameterOut* parameter = GetOutputParameter(index);
        // An output parameter marked as the result of an operation keeps the owner it has; being
        // listed here does not make it the behaviour's own.
        if (parameter && !(parameter->GetObjectFlags() & OX_PARAMETER_OPERATIONRESULT))
            parameter->SetOwner(this);
    }
    for (int index = 0; index < m_LocalParameterArray.Size(); ++index)
        if (OXParameterLocal* parameter = GetLocalParameter(index))
            parameter->SetOwner(this);
    // GetInput and GetOutput of an index known to be in range.
    for (int index = 0; index < m_InputArray.Size(); ++index)
        if (OXBehaviorIO* pin = static_cast<OXBehaviorIO*>(m_InputArray[index]))
            pin->SetOwner(this);
    for (int index = 0; index < m_OutputArray.Size(); ++index)
        if (OXBehaviorIO* pin = static_cast<OXBehaviorIO*>(m_OutputArray[index]))
            pin->SetOwner(this);
    if (prototype)
        ApplyPrototypeNames(prototype);
    if (!m_GraphData)
        return;

    // GetParent and IsAncestorOrSelf with their lookups inline.
    auto parentOf = [](const OXBehavior* behavior) -> OXBehavior* {
        OXObject* object = behavior->m_Context ? behavior->m_Context->GetObjectA(behavior->m_ParentID) : nullptr;
        return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXBehavior*>(object) : nullptr;
    };
    // Climbs from this graph through the parent ids. It can rely on them because each graph sets
    // the parent of a sub-behaviour before finishing it.
    auto ancestorOrSelf = [&](const OXBehavior* behavior) {
        for (const OXBehavior* graph = this; graph; graph = parentOf(graph))
            if (graph == behavior)
                return true;
        return false;
    };
    // A file may list a behaviour in two graphs, or an enclosing graph as a
    // sub-behaviour; every walk down the graph would then never end. Each
    // behaviour keeps the first graph that claims it.
    XObjectPointerArray& subs = m_GraphData->SubBehaviors;
    int kept = 0;
    for (int index = 0; index < subs.Size(); ++index) {
        OXBehavior* behavior = static_cast<OXBehavior*>(subs[index]);
        if (!behavior)
            continue;
        OXBehavior* parent = parentOf(behavior);
        // GetPosition gives the first place of the behaviour. In {A, B, A} the third entry is
        // found at 0, which is below 2, so it is left out. Moving kept entries forward does not
        // disturb this, as an entry is moved only after its own test.
        const bool duplicate = subs.GetPosition(behavior) < index;
        if (duplicate || ancestorOrSelf(behavior) || (parent && parent != this)) {
            if (m_Context)
                m_Context->OutputToConsoleExBeep("Load: behavior %s left out of %s, which cannot hold it",
                                                 behavior->GetName() ? behavior->GetName() : "?",
                                                 m_Name ? m_Name : "?");
            continue;
        }
        subs[kept++] = behavior;
        // Set before the recursive call, so that ancestorOrSelf in the lower graph finds this one
        // and refuses it as a sub-behaviour there. It also makes any other graph that lists the
        // behaviour see a parent that is not itself.
        behavior->m_ParentID = m_ID;
        behavior->m_Run->Flags &= ~OXBEHAVIOR_TOPMOST;
        behavior->FinishLoad();
    }
    subs.Resize(kept);
    // Every entry is a behaviour now, so the stable merge sort qsort makes
    // of a short list is what an insertion sort by falling priority gives.
    if (kept > LongestInsertionSortedGraph) {
        SortSubBehaviors();
    } else {
        OXNoteGraphEdit();
        OXObject** entries = subs.Begin();
        for (int index = 1; index < kept; ++index) {
            OXObject* moved = entries[index];
            const int priority = static_cast<OXBehavior*>(moved)->m_Run->Priority;
            int at = index;
            // The strict comparison keeps entries of equal priority in their order. Priorities 0,
            // 5, 5 become 5, 5, 0: the first 5 moves past the 0, the second stops behind the
            // first.
            for (; at > 0 && priority > static_cast<OXBehavior*>(entries[at - 1])->m_Run->Priority; --at)
                entries[at] = entries[at - 1];
            entries[at] = moved;
        }
    }
    for (int index = 0; index < m_GraphData->Operations.Size(); ++index) {
        OXParameterOperation* operation = GetParameterOperation(index);
        if (!operation)
            continue;
        // The owner is set before Update, so the operation is updated as part of this graph.
        operation->SetOwnerBehavior(this);
        operation->Update();
    }
}

// ---------------------------------------------------------------------------
// Deletion

void OXBehavior::PreDelete()
{
    OXNoteGraphEdit();
    // A script is listed by its owning object, any other behaviour by its parent graph, so only
    // one of the two has to let go of it. If the owner or parent is being deleted as well, its
    // list is left untouched.
    if (m_Run->Flags & OXBEHAVIOR_SCRIPT) {
        OXBeObject* owner = GetOwner();
        if (owner && !owner->IsToBeDeleted()) {
            // The owner already heard of the deletion; a block that refuses
            // to be detached must not keep the script in the list.
            SetOwner(nullptr, 0);
            owner->RemoveScript(m_ID);
        }
        return;
    }
    OXBehavior* parent = GetParent();
    if (parent && !parent->IsToBeDeleted())
        parent->RemoveSubBehavior(this);
}

// Takes objects marked for deletion out of everything that points to them. Graph lists, stack and
// pins close the gap; parameters are addressed by index and keep an empty slot instead.
void OXBehavior::CheckPreDeletion()
{
    SettleFoldedStack();
    if (m_GraphData) {
        DropDeleted(m_GraphData->SubBehaviors);
        DropDeleted(m_GraphData->SubBehaviorLinks);
        DropDeleted(m_GraphData->CountingLinks);
        DropDeleted(m_GraphData->Operations);
        // The entries are compacted in place and keep their order, so the remaining behaviours
        // stay on the stack in the same sequence.
        int kept = 0;
        XArray<OXStackEntry>& stack = m_GraphData->Stack;
        for (int index = 0; index < stack.Size(); ++index)
            if (stack[index].Behavior && !stack[index].Behavior->IsToBeDeleted())
                stack[kept++] = stack[index];
        stack.Resize(kept);
    }
    ReturnPinActivity();
    DropDeletedPins(m_InputArray);
    DropDeletedPins(m_OutputArray);
    KeepPinActivity();
    // As EmptyDeleted, each emptied slot alone resolving again.
    for (int index = 0; index < m_InParameterArray.Size(); ++index)
        if (m_InParameterArray[index] && m_InParameterArray[index]->IsToBeDeleted())
            EditedInputParameters(index, index + 1)[index] = nullptr;
    EmptyDeleted(m_OutParameterArray);
    EmptyDeleted(m_LocalParameterArray);
}

int OXBehavior::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    if (!object)
        return 0;
    // The pointer to member names the list to search, so the test for missing graph data stands in
    // one place. A building block answers false for every graph list.
    auto inGraph = [this, object](const XObjectPointerArray OXBehaviorGraphData::*list) {
        return m_GraphData && (m_GraphData->*list).IsHere(object);
    };
    bool used = false;
    switch (classId) {
    case OXCID_PARAMETERIN:
        // The target parameter is in none of the lists and is compared by id. An id of 0 means no
        // target and must not match.
        used = m_InParameterArray.IsHere(object) || (m_TargetParameterID && object->GetID() == m_TargetParameterID);
        break;
    case OXCID_PARAMETEROUT:
        used = m_OutParameterArray.IsHere(object);
        break;
    case OXCID_PARAMETEROPERATION:
        used = inGraph(&OXBehaviorGraphData::Operations);
        break;
    case OXCID_BEHAVIORLINK:
        used = inGraph(&OXBehaviorGraphData::SubBehaviorLinks) || inGraph(&OXBehaviorGraphData::CountingLinks);
        break;
    case OXCID_BEHAVIOR:
        used = inGraph(&OXBehaviorGraphData::SubBehaviors);
        break;
    case OXCID_BEHAVIORIO:
        used = m_InputArray.IsHere(object) || m_OutputArray.IsHere(object);
        break;
    case OXCID_PARAMETERLOCAL:
        used = m_LocalParameterArray.IsHere(object);
        break;
    default:
        break;
    }
    return used ? 1 : OXSceneObject::IsObjectUsed(object, classId);
}

// ---------------------------------------------------------------------------
// Dependencies and copying

OXERROR OXBehavior::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR result = OXSceneObject::PrepareDependencies(context);
    if (result != OX_OK)
        return result;
    // Mode 5 takes the owner along. In delete mode the block gets its detach callback here, while
    // GetOwner still finds the owner.
    if (OXBeObject* owner = GetOwner()) {
        if (context.GetOperationMode() == 5)
            context.PrepareObject(owner);
        else if (context.IsInMode(OX_DEPENDENCIES_DELETE))
            CallCallbackFunction(OXCB_DETACH);
    }
    if (OXParameterIn* target = GetTargetParameter())
        context.PrepareObject(target);
    m_InputArray.Prepare(context);
    m_OutputArray.Prepare(context);
    if (m_GraphData) {
        m_GraphData->SubBehaviorLinks.Prepare(context);
        m_GraphData->SubBehaviors.Prepare(context);
        m_GraphData->Operations.Prepare(context);
    }
    m_InParameterArray.Prepare(context);
    m_OutParameterArray.Prepare(context);
    m_LocalParameterArray.Prepare(context);
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR OXBehavior::RemapDependencies(OXDependenciesContext& context)
{
    OXNoteGraphEdit();
    OXSceneObject::RemapDependencies(context);
    if (m_OwnerID) {
        // Asked with the old id, before RemapID may change it. If owner 12 was gathered and became
        // 40, 40 is stored. If it was gathered but the resulting id names no object, the behaviour
        // loses its owner and leaves all scenes. An owner that was not gathered keeps whatever id
        // RemapID leaves.
        const bool gathered = context.IsGathered(m_OwnerID) != 0;
        OX_ID owner = m_OwnerID;
        context.RemapID(owner);
        if (gathered && !OXGetObject(m_Context, owner)) {
            m_OwnerID = 0;
            RemoveFromAllScenes();
        } else {
            m_OwnerID = owner;
        }
    }
    context.RemapID(m_ParentID);
    context.RemapID(m_TargetParameterID);
    ReturnPinActivity();
    m_InputArray.Remap(context);
    m_OutputArray.Remap(context);
    KeepPinActivity();
    EditedInputParameters().Remap(context);
    m_OutParameterArray.Remap(context);
    m_LocalParameterArray.Remap(context);
    if (m_GraphData) {
        m_GraphData->SubBehaviorLinks.Remap(context);
        m_GraphData->SubBehaviors.Remap(context);
        m_GraphData->Operations.Remap(context);
        m_GraphData->CountingLinks.Remap(context);
        NoteHeldLinks();
    }
    // The lists now name the remapped parameters, so the local ones can be given this behaviour as
    // their owner.
    for (int index = 0; index < m_LocalParameterArray.Size(); ++index)
        if (OXParameterLocal* parameter = GetLocalParameter(index))
            parameter->SetOwner(this);
    if (m_Context && m_Context->IsInInterfaceMode() && m_InterfaceChunk)
        m_InterfaceChunk->RemapObjects(m_Context, &context);
    // Comes last, so that the callback sees ids, lists and owners already remapped. A block
    // without an owner that can be found gets no callback.
    if (m_BlockData && GetOwner())
        CallCallbackFunction(OXCB_ATTACH);
    return OX_OK;
}

// Copies ids and lists as they stand in the source, so until RemapDependencies has run the copy
// still refers to the source's owner, parent, pins and parameters.
OXERROR OXBehavior::Copy(OXObject& source, OXDependenciesContext& context)
{
    OXNoteGraphEdit();
    const OXERROR result = OXSceneObject::Copy(source, context);
    if (result != OX_OK)
        return result;
    OXBehavior* behavior = Cast(&source);
    if (!behavior)
        return OXERR_INVALIDPARAMETER;
    // Copying onto itself has to stop here, since the graph data deleted below would be the very
    // data to copy from.
    if (behavior == this)
        return OX_OK;
    m_TargetParameterID = behavior->m_TargetParameterID;
    m_OwnerID = behavior->m_OwnerID;
    m_ParentID = behavior->m_ParentID;
    m_CompatibleClassID = behavior->m_CompatibleClassID;
    m_Run->Priority = behavior->m_Run->Priority;
    // The running state is not taken over: the copy is on no stack, and the executed mark starts
    // at 0, the value of a behaviour that did not run.
    m_Run->Flags = behavior->m_Run->Flags & ~OXBEHAVIOR_INSTACK;
    m_Run->ExecutedMark = 0;

    if (behavior->m_BlockData)
        UseBlockData(*behavior->m_BlockData);
    else
        DropBlockData();
    delete m_GraphData;
    m_GraphData = nullptr;
    if (behavior->m_GraphData) {
        // The stack is left out and starts empty. If the allocation fails, the copy is left
        // without graph data, which the rest of this file tests for before using it.
        m_GraphData = new (std::nothrow) OXBehaviorGraphData();
        if (m_GraphData) {
            m_GraphData->Operations = behavior->m_GraphData->Operations;
            m_GraphData->SubBehaviors = behavior->m_GraphData->SubBehaviors;
            m_GraphData->SubBehaviorLinks = behavior->m_GraphData->SubBehaviorLinks;
            m_GraphData->CountingLinks = behavior->m_GraphData->CountingLinks;
            NoteHeldLinks();
        }
    }
    // The lists name the source's pins until the copy is remapped: their
    // activity stays where it is.
    ReturnPinActivity();
    m_InputArray = behavior->m_InputArray;
    m_OutputArray = behavior->m_OutputArray;
    EditedInputParameters() = behavior->m_InParameterArray;
    m_OutParameterArray = behavior->m_OutParameterArray;
    m_LocalParameterArray = behavior->m_LocalParameterArray;
    // The copy gets an interface chunk of its own, as RemapDependencies changes the object
    // references in it and must not touch those of the source.
    SetInterfaceChunk(behavior->m_InterfaceChunk ? CreateOXStateChunk(behavior->m_InterfaceChunk) : nullptr);
    return OX_OK;
}
