/*
 * Builds and edits behaviours, which work either as a building block, with a function and callback
 * in m_BlockData, or as a graph, with sub-behaviours, links and operations in m_GraphData. Binding
 * to a prototype fills the block data and creates pins and parameters from its lists. Edits of
 * pins, links and sub-behaviours announce themselves through OXNoteGraphEdit before the lists
 * change. Owner and parent are held as ids and resolved through the context. A change of owner
 * travels down the graph, and a callback may refuse it, in which case the steps already taken are
 * undone.
 */
#include "OXBehavior.h"

#include <cstdlib>
#include <new>

#include "OXBeObject.h"
#include "OXBehaviorGraphPlan.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectArena.h"
#include "OXObjectDeclaration.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXScene.h"
#include "OXStateChunk.h"

OX_CLASSID OXBehavior::m_ClassID = 8;

namespace {

// Version of a block whose declaration is not registered.
constexpr uint32_t DefaultBlockVersion = 0x10000;
// Answer of GetShortestDelay when no path exists, and its ceiling.
constexpr int UnreachableDelay = 1000;
// Answer of a block callback that refuses an owner change because the
// behaviour is locked.
constexpr int LockedAnswer = 6;
// Destruction option that sends no deletion notification.
constexpr uint32_t DestroyQuietly = 2;
// The parameter type of references to behaviours.
constexpr OXGUID BehaviorParameterType(0x286B19DB, 0x21185D4F);

// Null can mean a bad index or an empty slot. The static_cast checks nothing, so T must be the
// class that the list holds.
template <class T>
T* EntryAt(const XSmallObjectPointerArray& array, int index)
{
    if (index < 0 || index >= array.Size())
        return nullptr;
    return static_cast<T*>(array[index]);
}

template <class T>
T* EntryAt(const XObjectPointerArray& array, int index)
{
    if (index < 0 || index >= array.Size())
        return nullptr;
    return static_cast<T*>(array[index]);
}

template <class T>
T* TakeEntry(XSmallObjectPointerArray& array, int index)
{
    T* entry = EntryAt<T>(array, index);
    // The range is tested again because EntryAt also answers null for an empty slot, and such a
    // slot must still be removed.
    if (index >= 0 && index < array.Size())
        array.RemoveAt(index);
    return entry;
}

template <class T>
T* SwapEntry(XSmallObjectPointerArray& array, int index, T* replacement)
{
    if (index < 0 || index >= array.Size())
        return nullptr;
    // The previous entry goes back to the caller and is not destroyed. The replacement is stored
    // as given, so a null one leaves an empty slot.
    T* previous = static_cast<T*>(array[index]);
    array[index] = replacement;
    return previous;
}

// Whether an object the context's look-up found under the id may be kept:
// the table is the one that look-up reads, and names it there.
bool KeepFound(OXContext* context, const OXObjectManager*& objects, OX_ID id, const OXObject* found)
{
    // The manager is stored through the reference, so later calls with the same variable skip the
    // look-up by guid.
    if (!objects && context)
        objects = static_cast<const OXObjectManager*>(context->GetManagerByGuid(OBJECT_MANAGER_GUID));
    // Without a manager, or when its table names another object under the id, the answer is false
    // and the caller must not keep the pointer.
    return objects && objects->GetObjectA(id) == found;
}

int PositionIn(const XSmallObjectPointerArray& array, const OXObject* object)
{
    // Lists may contain null slots, so a search for null could find one of them; it answers -1
    // instead.
    if (!object)
        return -1;
    return array.GetPosition(const_cast<OXObject*>(object));
}

} // namespace

OXBehavior::OXBehavior(OXContext* context, const char* name) : OXSceneObject(context, name)
{
    // A new behaviour starts with default block data because the prototype functions refuse to
    // work without it. UseGraph is what later drops it.
    UseBlockData(OXBehaviorBlockData());
}

OXBehavior::~OXBehavior()
{
    // The shared record of the current step must not go on pointing at a behaviour that is being
    // destroyed.
    if (s_CurrentStep.Behavior == this)
        s_CurrentStep = OXCurrentStep();
    OXNoteGraphEdit();
    // Pins can outlive this object while their activity bits sit in its run record, so the bits go
    // back into the pins before the record is given up.
    ReturnPinActivity();
    // The record that keeps the run state lives on in its form, unheld.
    if (!KeepsOwnRunState())
        m_Run->Behavior = nullptr;
    // From here m_Run points at the record inside this object, so nothing that follows touches the
    // one left in the form.
    m_Run = &m_OwnRun;
    DeleteOXStateChunk(m_InterfaceChunk);
    delete m_GraphData;
}

OX_CLASSID OXBehavior::GetClassID() { return m_ClassID; }

// ---------------------------------------------------------------------------
// Kind and prototype binding

void OXBehavior::UseFunction()
{
    OXNoteGraphEdit();
    // Block data may be missing after UseGraph. It is recreated with default values, so the
    // function and guid have to be set again before the block can do anything useful.
    if (!m_BlockData)
        UseBlockData(OXBehaviorBlockData());
    delete m_GraphData;
    m_GraphData = nullptr;
    m_Run->Flags |= OXBEHAVIOR_PROTOTYPE | OXBEHAVIOR_USEFUNCTION;
}

void OXBehavior::UseGraph()
{
    OXNoteGraphEdit();
    // The allocation does not throw. If it fails, m_GraphData stays null, and the graph functions
    // below then report an error, a null pointer or a count of zero.
    if (!m_GraphData)
        m_GraphData = new (std::nothrow) OXBehaviorGraphData();
    DropBlockData();
    m_Run->Flags &= ~(OXBEHAVIOR_PROTOTYPE | OXBEHAVIOR_USEFUNCTION);
}

void OXBehavior::SetType(int type)
{
    if (type == OX_BEHAVIORTYPE_SCRIPT) {
        // The prototype bit is left as it was. This does not change the answer of GetType, which
        // looks at the script bit first.
        m_Run->Flags |= OXBEHAVIOR_SCRIPT;
    } else if (type == OX_BEHAVIORTYPE_BUILDINGBLOCK) {
        m_Run->Flags &= ~(OXBEHAVIOR_PROTOTYPE | OXBEHAVIOR_SCRIPT);
        m_Run->Flags |= OXBEHAVIOR_PROTOTYPE;
    } else {
        m_Run->Flags &= ~(OXBEHAVIOR_PROTOTYPE | OXBEHAVIOR_SCRIPT);
    }
}

int OXBehavior::GetType() const
{
    // The script bit wins over the prototype bit, so the order of these two tests decides the type
    // when both are set.
    if (m_Run->Flags & OXBEHAVIOR_SCRIPT)
        return OX_BEHAVIORTYPE_SCRIPT;
    return (m_Run->Flags & OXBEHAVIOR_PROTOTYPE) ? OX_BEHAVIORTYPE_BUILDINGBLOCK : OX_BEHAVIORTYPE_GRAPH;
}

OXERROR OXBehavior::InitFctPtrFromPrototype(OXBehaviorPrototype* prototype)
{
    // Only a behaviour with block data can be bound; one turned into a graph by UseGraph has none
    // and gets the error.
    if (!m_BlockData)
        return OXERR_NOPROTOTYPE;
    if (!prototype)
        return OXERR_INVALIDPARAMETER;
    m_BlockData->Callback = prototype->GetBehaviorCallbackFct();
    m_BlockData->CallbackMask = prototype->GetBehaviorCallbackMask();
    m_BlockData->CallbackArg = prototype->GetBehaviorCallbackArg();
    const OX_BEHAVIOR_FLAGS declared = prototype->GetBehaviorFlags();
    // Declared flags are added to the present ones. Binding to a second prototype therefore keeps
    // bits that came from the first, apart from the not-copied bit handled next.
    m_Run->Flags |= declared | OXBEHAVIOR_PROTOTYPE;
    // A block that must not be copied marks all graphs around it as well. The opposite case clears
    // the bit on this behaviour alone, because an enclosing graph may carry it on account of
    // another block.
    if (declared & OXBEHAVIOR_NOTCOPIED) {
        for (OXBehavior* graph = GetParent(); graph; graph = graph->GetParent())
            graph->m_Run->Flags |= OXBEHAVIOR_NOTCOPIED;
    } else {
        m_Run->Flags &= ~OXBEHAVIOR_NOTCOPIED;
    }
    // A prototype without a function leaves the present function in place and does not switch the
    // behaviour to function use.
    if (prototype->GetFunction()) {
        m_BlockData->Function = prototype->GetFunction();
        // SyncFunction must follow a change of the function in the block data, as it also does in
        // SetFunction and ForgetFunctions.
        SyncFunction();
        UseFunction();
    }
    return OX_OK;
}

OXERROR OXBehavior::InitFctPtrFromGuid(OXGUID guid)
{
    OXBehaviorPrototype* prototype = !guid.IsValid() ? nullptr : OXGetPrototypeFromGuid(guid);
    if (!prototype)
        return OXERR_INVALIDGUID;
    // The guid is stored before binding so that GetPrototype can find the prototype again later.
    // Unlike InitFromGuid, this path creates no pins or parameters.
    if (m_BlockData)
        m_BlockData->Guid = guid;
    return InitFctPtrFromPrototype(prototype);
}

OXBehaviorIO* OXBehavior::CreatePin(const char* name, uint32_t kind, XSmallObjectPointerArray& pins)
{
    OXNoteGraphEdit();
    if (!m_Context)
        return nullptr;
    // A pin of a dynamic behaviour is created as dynamic too.
    const OX_OBJECTCREATION_OPTIONS options = IsDynamic() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
    OXBehaviorIO* pin = OXBehaviorIO::Cast(m_Context->CreateObject(OXCID_BEHAVIORIO, name, options));
    if (!pin)
        return nullptr;
    // The pin must be in the list before KeepPinActivity runs, since its place there decides which
    // activity bit it gets.
    pins.PushBack(pin);
    pin->SetType(kind);
    pin->SetOwner(this);
    KeepPinActivity();
    return pin;
}

// Moves activity bits from the two shared words back into the pins' own flags and clears the
// words. Bits are matched to pins by list position, so this has to run before a list is reordered
// or shortened, with KeepPinActivity called afterwards.
void OXBehavior::ReturnPinActivity()
{
    for (auto [word, pins] : { std::pair{ &m_Run->InputActivity, &m_InputArray }, std::pair{ &m_Run->OutputActivity, &m_OutputArray } }) {
        // Each round clears the lowest set bit. A value of binary 1010 visits slot 1, becomes
        // 1000, visits slot 3 and ends at zero.
        for (uint32_t bound = word->Bound; bound != 0; bound &= bound - 1) {
            const int slot = __builtin_ctz(bound);
            OXBehaviorIO* pin = slot < pins->Size() ? static_cast<OXBehaviorIO*>((*pins)[slot]) : nullptr;
            // A pin is touched only if it still keeps its activity in this very word; one bound
            // elsewhere keeps its binding.
            if (pin && pin->KeepsActivityIn(word))
                pin->KeepActivityInFlags();
        }
        *word = OXPinActivity();
    }
}

// Binds pins to bits of the shared activity words by their position in the list. Pins that are
// already bound are skipped, so it can run after each added pin without disturbing the earlier
// ones.
void OXBehavior::KeepPinActivity()
{
    for (auto [word, pins] : { std::pair{ &m_Run->InputActivity, &m_InputArray }, std::pair{ &m_Run->OutputActivity, &m_OutputArray } }) {
        // A word has 32 bits. With 40 pins, slots 0 to 31 are bound and the other 8 go on using
        // their own flags.
        const int count = pins->Size() < 32 ? pins->Size() : 32;
        for (int slot = 0; slot < count; ++slot) {
            OXBehaviorIO* pin = static_cast<OXBehaviorIO*>((*pins)[slot]);
            if (pin && !pin->IsActivityKeptByOwner())
                pin->KeepActivityIn(word, 1u << slot);
        }
    }
}

// Turns this behaviour into an instance of the prototype: name, function, flags, guid and version
// first, then pins and parameters in the order of the prototype's lists. Block data must be
// present, so a graph is refused.
OXERROR OXBehavior::InitFromPrototype(OXBehaviorPrototype* prototype)
{
    if (!prototype)
        return OXERR_INVALIDPARAMETER;
    if (!m_BlockData)
        return OXERR_NOPROTOTYPE;
    // A name set with 1 goes on pointing into the prototype, which is why ForgetFunctions replaces
    // such names with copies.
    SetName(prototype->GetName(), 1);
    // Both errors this call can return were ruled out above, so its result is not tested.
    InitFctPtrFromPrototype(prototype);
    m_BlockData->Guid = prototype->GetGuid();
    m_Run->Flags = (m_Run->Flags & ~OXBEHAVIOR_SCRIPT) | OXBEHAVIOR_PROTOTYPE;
    m_CompatibleClassID = prototype->GetApplyToClassID();
    OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(m_BlockData->Guid);
    // A prototype can be bound without a registered declaration; the default version then stands
    // in for the declared one.
    m_BlockData->Version = declaration ? declaration->GetVersion() : DefaultBlockVersion;

    // The loops only append. Positions agree with the prototype's lists only if this behaviour had
    // no pins or parameters on entry, and later look-ups of defaults and settings rely on that
    // agreement.
    for (int index = 0; index < prototype->GetInputCount(); ++index) {
        const OXBEHAVIORIO_DESC* description = prototype->GetInIOList()[index];
        if (OXBehaviorIO* pin = CreatePin(nullptr, OX_BEHAVIORIO_IN, m_InputArray)) {
            pin->SetName(description->Name, 1);
            pin->SetType(description->Flags);
        }
    }
    for (int index = 0; index < prototype->GetOutputCount(); ++index) {
        const OXBEHAVIORIO_DESC* description = prototype->GetOutIOList()[index];
        if (OXBehaviorIO* pin = CreatePin(nullptr, OX_BEHAVIORIO_OUT, m_OutputArray)) {
            pin->SetName(description->Name, 1);
            pin->SetType(description->Flags);
        }
    }
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    // Without a parameter manager the type is -1, which is handed to the creation functions as it
    // is.
    auto typeOf = [manager](const OXPARAMETER_DESC* description) {
        return manager ? manager->ParameterGuidToType(description->Guid) : -1;
    };
    // A default given as text wins over one given as raw data, and raw data counts only with a
    // size other than zero.
    auto applyDefault = [](OXParameter* parameter, const OXPARAMETER_DESC* description) {
        if (description->DefaultValueString)
            parameter->SetStringValue(description->DefaultValueString);
        else if (description->DefaultValue && description->DefaultValueSize != 0)
            parameter->SetValue(description->DefaultValue, description->DefaultValueSize);
    };
    // Inputs get no default here, unlike outputs and locals. SetInputParameterDefaultValue applies
    // an input's default to a parameter named by the caller.
    for (int index = 0; index < prototype->GetInParameterCount(); ++index) {
        const OXPARAMETER_DESC* description = prototype->GetInParameterList()[index];
        if (OXParameterIn* parameter = CreateInputParameter(nullptr, typeOf(description)))
            parameter->SetName(description->Name, 1);
    }
    for (int index = 0; index < prototype->GetOutParameterCount(); ++index) {
        const OXPARAMETER_DESC* description = prototype->GetOutParameterList()[index];
        if (OXParameterOut* parameter = CreateOutputParameter(nullptr, typeOf(description))) {
            parameter->SetName(description->Name, 1);
            applyDefault(parameter, description);
        }
    }
    for (int index = 0; index < prototype->GetLocalParameterCount(); ++index) {
        const OXPARAMETER_DESC* description = prototype->GetLocalParameterList()[index];
        if (OXParameterLocal* parameter = CreateLocalParameter(nullptr, typeOf(description))) {
            parameter->SetName(description->Name, 1);
            applyDefault(parameter, description);
        }
    }
    return OX_OK;
}

OXERROR OXBehavior::InitFromGuid(OXGUID guid)
{
    OXBehaviorPrototype* prototype = !guid.IsValid() ? nullptr : OXGetPrototypeFromGuid(guid);
    if (!prototype)
        return OXERR_INVALIDGUID;
    const OXERROR result = InitFromPrototype(prototype);
    if (result == OX_OK)
        m_Run->Flags |= OXBEHAVIOR_PROTOTYPE;
    return result;
}

OXBehaviorPrototype* OXBehavior::GetPrototype() const
{
    // The prototype is looked up by guid on each call and not kept as a pointer, so callers must
    // be ready for null, which is also the answer for a graph.
    return m_BlockData ? OXGetPrototypeFromGuid(m_BlockData->Guid) : nullptr;
}

OXGUID OXBehavior::GetPrototypeGuid() const { return m_BlockData ? m_BlockData->Guid : OXGUID(); }

const char* OXBehavior::GetPrototypeName() const
{
    OXBehaviorPrototype* prototype = GetPrototype();
    return prototype ? prototype->GetName() : nullptr;
}

OXBehaviorFunction OXBehavior::GetFunction() const { return m_BlockData ? m_BlockData->Function : nullptr; }

void OXBehavior::SetFunction(OXBehaviorFunction function)
{
    if (m_BlockData)
        m_BlockData->Function = function;
    // The call is made even when there is no block data to store the function in.
    SyncFunction();
}

void OXBehavior::SetCallbackFunction(OXBehaviorCallback callback)
{
    if (m_BlockData)
        m_BlockData->Callback = callback;
}

uint32_t OXBehavior::GetVersion() const { return m_BlockData ? m_BlockData->Version : 0; }

void OXBehavior::SetVersion(uint32_t version)
{
    if (m_BlockData)
        m_BlockData->Version = version;
}

// Cuts the links into the prototype's code: the function, the callback and the shared names. The
// guid stays, so the behaviour can still be bound again through InitFctPtrFromGuid.
void OXBehavior::ForgetFunctions()
{
    if (!m_BlockData)
        return;
    m_BlockData->Function = nullptr;
    SyncFunction();
    m_BlockData->Callback = nullptr;
    // Names taken from the prototype point into it.
    auto ownName = [](OXObject* object) {
        if (!object || !(object->GetObjectFlags() & OX_OBJECT_NAMESHARED))
            return;
        // The copy must be taken before the name is cleared, because GetName is the only way here
        // to the shared text.
        const XString copy = object->GetName();
        object->SetName(nullptr, 0);
        object->SetName(copy.CStr(), 0);
    };
    ownName(this);
    // Pins and parameters were named from the same prototype, so their names need the same
    // treatment as the behaviour's own.
    for (const XSmallObjectPointerArray* list :
         { &m_InputArray, &m_OutputArray, &m_InParameterArray, &m_OutParameterArray, &m_LocalParameterArray })
        for (OXObject* object : *list)
            ownName(object);
}

// ---------------------------------------------------------------------------
// Pins

OXBehaviorIO* OXBehavior::CreateInput(const char* name) { return CreatePin(name, OX_BEHAVIORIO_IN, m_InputArray); }

OXBehaviorIO* OXBehavior::CreateOutput(const char* name)
{
    return CreatePin(name, OX_BEHAVIORIO_OUT, m_OutputArray);
}

// New pins go to the end of the list, so the last position is the new pin's index; a failed
// creation gives -1.
int OXBehavior::AddInput(const char* name) { return CreateInput(name) ? m_InputArray.Size() - 1 : -1; }

int OXBehavior::AddOutput(const char* name) { return CreateOutput(name) ? m_OutputArray.Size() - 1 : -1; }

OXBehaviorIO* OXBehavior::GetInput(int index) const { return EntryAt<OXBehaviorIO>(m_InputArray, index); }

OXBehaviorIO* OXBehavior::GetOutput(int index) const { return EntryAt<OXBehaviorIO>(m_OutputArray, index); }

int OXBehavior::GetInputPosition(OXBehaviorIO* pin) const { return PositionIn(m_InputArray, pin); }

int OXBehavior::GetOutputPosition(OXBehaviorIO* pin) const { return PositionIn(m_OutputArray, pin); }

OXERROR OXBehavior::DeleteInput(int index)
{
    OXNoteGraphEdit();
    OXBehaviorIO* pin = GetInput(index);
    if (!pin)
        return OXERR_INVALIDPARAMETER;
    // Removal shifts the later pins. Without this step, deleting pin 0 would move the old pin 1 to
    // slot 0 while its activity still sat in bit 1.
    ReturnPinActivity();
    m_InputArray.RemoveAt(index);
    KeepPinActivity();
    // The pin is destroyed last, when neither the list nor the activity word refers to it any
    // more.
    if (m_Context)
        m_Context->DestroyObject(pin, 0);
    return OX_OK;
}

OXERROR OXBehavior::DeleteOutput(int index)
{
    OXNoteGraphEdit();
    OXBehaviorIO* pin = GetOutput(index);
    if (!pin)
        return OXERR_INVALIDPARAMETER;
    // Outputs follow the same order as inputs: give the bits back, shorten the list, bind again,
    // then destroy the pin.
    ReturnPinActivity();
    m_OutputArray.RemoveAt(index);
    KeepPinActivity();
    if (m_Context)
        m_Context->DestroyObject(pin, 0);
    return OX_OK;
}

// Takes the pin out of the list and hands it to the caller without destroying it. A bad index
// gives null and leaves the list unchanged, with the activity bits returned and bound again all
// the same.
OXBehaviorIO* OXBehavior::RemoveInput(int index)
{
    OXNoteGraphEdit();
    ReturnPinActivity();
    OXBehaviorIO* pin = TakeEntry<OXBehaviorIO>(m_InputArray, index);
    KeepPinActivity();
    return pin;
}

OXBehaviorIO* OXBehavior::RemoveOutput(int index)
{
    OXNoteGraphEdit();
    ReturnPinActivity();
    OXBehaviorIO* pin = TakeEntry<OXBehaviorIO>(m_OutputArray, index);
    KeepPinActivity();
    return pin;
}

OXBehaviorIO* OXBehavior::ReplaceInput(int index, OXBehaviorIO* pin)
{
    OXNoteGraphEdit();
    // The old pin must have its activity back in its own flags before it leaves; the new one is
    // then bound to the same slot. A bad index gives null, and the new pin is not stored.
    ReturnPinActivity();
    OXBehaviorIO* previous = SwapEntry(m_InputArray, index, pin);
    KeepPinActivity();
    return previous;
}

OXBehaviorIO* OXBehavior::ReplaceOutput(int index, OXBehaviorIO* pin)
{
    OXNoteGraphEdit();
    ReturnPinActivity();
    OXBehaviorIO* previous = SwapEntry(m_OutputArray, index, pin);
    KeepPinActivity();
    return previous;
}

// ---------------------------------------------------------------------------
// Parameters

OXParameterIn* OXBehavior::CreateInputParameter(const char* name, int type)
{
    OXParameterIn* parameter = m_Context ? m_Context->CreateOXParameterIn(name, type, 0) : nullptr;
    if (parameter) {
        // Edits of the input list go through EditedInputParameters with the first position they
        // touch: the size for an append, the position for an insertion.
        EditedInputParameters(m_InParameterArray.Size()).PushBack(parameter);
        parameter->SetOwner(this);
    }
    return parameter;
}

OXParameterIn* OXBehavior::CreateInputParameter(const char* name, OXGUID type)
{
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    // The guid is turned into the manager's type number, so without a manager nothing is created.
    return manager ? CreateInputParameter(name, manager->ParameterGuidToType(type)) : nullptr;
}

OXParameterOut* OXBehavior::CreateOutputParameter(const char* name, int type)
{
    OXParameterOut* parameter = m_Context ? m_Context->CreateOXParameterOut(name, type, 0) : nullptr;
    if (parameter) {
        m_OutParameterArray.PushBack(parameter);
        parameter->SetOwner(this);
    }
    return parameter;
}

OXParameterOut* OXBehavior::CreateOutputParameter(const char* name, OXGUID type)
{
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    return manager ? CreateOutputParameter(name, manager->ParameterGuidToType(type)) : nullptr;
}

OXParameterLocal* OXBehavior::CreateLocalParameter(const char* name, int type)
{
    OXParameterLocal* parameter = m_Context ? m_Context->CreateOXParameterLocal(name, type, 0) : nullptr;
    if (parameter) {
        m_LocalParameterArray.PushBack(parameter);
        parameter->SetOwner(this);
    }
    return parameter;
}

OXParameterLocal* OXBehavior::CreateLocalParameter(const char* name, OXGUID type)
{
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    return manager ? CreateLocalParameter(name, manager->ParameterGuidToType(type)) : nullptr;
}

OXParameterIn* OXBehavior::InsertInputParameter(int position, const char* name, int type)
{
    OXParameterIn* parameter = m_Context ? m_Context->CreateOXParameterIn(name, type, 0) : nullptr;
    if (!parameter)
        return nullptr;
    parameter->SetOwner(this);
    // A position equal to the size appends, so 3 is accepted for a list of three. For a position
    // outside the range the parameter is still returned with its owner set, but it is not listed.
    if (position >= 0 && position <= m_InParameterArray.Size())
        EditedInputParameters(position).Insert(position, parameter);
    return parameter;
}

OXParameterOut* OXBehavior::InsertOutputParameter(int position, const char* name, int type)
{
    OXParameterOut* parameter = m_Context ? m_Context->CreateOXParameterOut(name, type, 0) : nullptr;
    if (!parameter)
        return nullptr;
    parameter->SetOwner(this);
    if (position >= 0 && position <= m_OutParameterArray.Size())
        m_OutParameterArray.Insert(position, parameter);
    return parameter;
}

void OXBehavior::AddInputParameter(OXParameterIn* parameter)
{
    if (!parameter)
        return;
    EditedInputParameters(m_InParameterArray.Size()).PushBack(parameter);
    // Adding makes this behaviour the owner, whereas ExportInputParameter lists a parameter and
    // leaves its owner alone.
    parameter->SetOwner(this);
}

void OXBehavior::AddOutputParameter(OXParameterOut* parameter)
{
    if (!parameter)
        return;
    m_OutParameterArray.PushBack(parameter);
    parameter->SetOwner(this);
}

void OXBehavior::AddLocalParameter(OXParameterLocal* parameter)
{
    if (!parameter)
        return;
    m_LocalParameterArray.PushBack(parameter);
    parameter->SetOwner(this);
}

OXERROR OXBehavior::ExportInputParameter(OXParameterIn* parameter)
{
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    // The owner is deliberately not touched: an exported parameter appears in this list while
    // belonging to another behaviour.
    EditedInputParameters(m_InParameterArray.Size()).PushBack(parameter);
    return OX_OK;
}

OXERROR OXBehavior::ExportOutputParameter(OXParameterOut* parameter)
{
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    m_OutParameterArray.PushBack(parameter);
    return OX_OK;
}

OXParameterIn* OXBehavior::RemoveInputParameter(int index)
{
    // The parameter goes to the caller with its owner unchanged and is not destroyed.
    return TakeEntry<OXParameterIn>(EditedInputParameters(index), index);
}

OXParameterOut* OXBehavior::RemoveOutputParameter(int index)
{
    return TakeEntry<OXParameterOut>(m_OutParameterArray, index);
}

OXParameterLocal* OXBehavior::RemoveLocalParameter(int index)
{
    return TakeEntry<OXParameterLocal>(m_LocalParameterArray, index);
}

OXParameterIn* OXBehavior::ReplaceInputParameter(int index, OXParameterIn* parameter)
{
    // A null replacement or an empty slot is refused before the list is opened for editing.
    if (!parameter || !GetInputParameter(index))
        return nullptr;
    // A swap shifts nothing, so only the range from index to index + 1 is named as edited. The
    // owner of the new parameter is not set here.
    return SwapEntry(EditedInputParameters(index, index + 1), index, parameter);
}

OXParameterOut* OXBehavior::ReplaceOutputParameter(int index, OXParameterOut* parameter)
{
    if (!parameter || !GetOutputParameter(index))
        return nullptr;
    return SwapEntry(m_OutParameterArray, index, parameter);
}

// Finds the source of an input through one of two caches, split by index. Only a negative index is
// refused here; the number of entries is passed along so the cache can judge the upper end.
OXParameter* OXBehavior::KeepInputSource(int index) const
{
    if (index < 0)
        return nullptr;
    OXObject* const* entries = m_InParameterArray.Begin();
    const int count = m_InParameterArray.Size();
    // Indices below Slots use the first cache and the others the second, each receiving the full
    // index and not one counted from Slots.
    if (index < OXInputSourceCache::Slots)
        return m_InputSources.Keep(entries, count, index);
    return m_MoreInputSources.Keep(entries, count, index);
}

int OXBehavior::GetInputParameterPosition(OXParameterIn* parameter) const
{
    return PositionIn(m_InParameterArray, parameter);
}

int OXBehavior::GetOutputParameterPosition(OXParameterOut* parameter) const
{
    return PositionIn(m_OutParameterArray, parameter);
}

int OXBehavior::GetLocalParameterPosition(OXParameterLocal* parameter) const
{
    return PositionIn(m_LocalParameterArray, parameter);
}

OXERROR OXBehavior::GetInputParameterValue(int index, void* buffer)
{
    // The two failures are told apart: no parameter at this index is an invalid parameter, while a
    // parameter that has no source reports missing data.
    if (!GetInputParameter(index))
        return OXERR_INVALIDPARAMETER;
    OXParameter* source = GetInputSource(index);
    return source ? source->GetValue(buffer, 1) : OXERR_NODATA;
}

void* OXBehavior::GetInputParameterReadDataPtr(int index)
{
    OXParameter* source = GetInputSource(index);
    return source ? source->ReadDataPtr(1) : nullptr;
}

OXObject* OXBehavior::GetInputParameterObject(int index)
{
    OXParameter* source = GetInputSource(index);
    return source ? source->GetValueObject(1) : nullptr;
}

OXERROR OXBehavior::GetOutputParameterValue(int index, void* buffer)
{
    OXParameterOut* parameter = GetOutputParameter(index);
    return parameter ? parameter->GetValue(buffer, 1) : OXERR_INVALIDPARAMETER;
}

OXERROR OXBehavior::GetLocalParameterValue(int index, void* buffer)
{
    OXParameterLocal* parameter = GetLocalParameter(index);
    return parameter ? parameter->GetValue(buffer, 1) : OXERR_INVALIDPARAMETER;
}

void* OXBehavior::GetOutputParameterWriteDataPtr(int index)
{
    OXParameterOut* parameter = GetOutputParameter(index);
    return parameter ? parameter->GetWriteDataPtr() : nullptr;
}

void* OXBehavior::GetLocalParameterWriteDataPtr(int index)
{
    OXParameterLocal* parameter = GetLocalParameter(index);
    return parameter ? parameter->GetWriteDataPtr() : nullptr;
}

void* OXBehavior::GetLocalParameterReadDataPtr(int index)
{
    OXParameterLocal* parameter = GetLocalParameter(index);
    return parameter ? parameter->ReadDataPtr(1) : nullptr;
}

OXObject* OXBehavior::GetOutputParameterObject(int index)
{
    OXParameterOut* parameter = GetOutputParameter(index);
    return parameter ? parameter->GetValueObject(1) : nullptr;
}

OXObject* OXBehavior::GetLocalParameterObject(int index)
{
    OXParameterLocal* parameter = GetLocalParameter(index);
    return parameter ? parameter->GetValueObject(1) : nullptr;
}

OXERROR OXBehavior::SetOutputParameterValue(int index, const void* buffer, int size)
{
    OXParameterOut* parameter = GetOutputParameter(index);
    return parameter ? parameter->SetValue(buffer, size) : OXERR_INVALIDPARAMETER;
}

OXERROR OXBehavior::SetLocalParameterValue(int index, const void* buffer, int size)
{
    OXParameterLocal* parameter = GetLocalParameter(index);
    return parameter ? parameter->SetValue(buffer, size) : OXERR_INVALIDPARAMETER;
}

OXERROR OXBehavior::SetOutputParameterObject(int index, OXObject* object)
{
    OXParameterOut* parameter = GetOutputParameter(index);
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    // Object parameters store the id and not the pointer, and a null object is written as id 0.
    const OX_ID id = object ? object->GetID() : 0;
    return parameter->SetValue(&id, 0);
}

OXERROR OXBehavior::SetLocalParameterObject(int index, OXObject* object)
{
    OXParameterLocal* parameter = GetLocalParameter(index);
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    const OX_ID id = object ? object->GetID() : 0;
    return parameter->SetValue(&id, 0);
}

void OXBehavior::EnableInputParameter(int index, int enable)
{
    if (OXParameterIn* parameter = GetInputParameter(index))
        parameter->Enable(enable);
}

int OXBehavior::IsInputParameterEnabled(int index) const
{
    OXParameterIn* parameter = GetInputParameter(index);
    return parameter ? parameter->IsEnabled() : 0;
}

void OXBehavior::EnableOutputParameter(int index, int enable)
{
    if (OXParameterOut* parameter = GetOutputParameter(index))
        parameter->Enable(enable);
}

int OXBehavior::IsOutputParameterEnabled(int index) const
{
    OXParameterOut* parameter = GetOutputParameter(index);
    return parameter ? parameter->IsEnabled() : 0;
}

int OXBehavior::IsLocalParameterSetting(int index) const
{
    OXBehaviorPrototype* prototype = GetPrototype();
    if (!prototype)
        return 0;
    // For positions covered by the prototype its declaration decides; with two declared locals,
    // index 2 and above ask the parameter itself.
    if (index >= 0 && index < prototype->GetLocalParameterCount())
        return prototype->GetLocalParameterList()[index]->Type == OX_PARAMETERTYPE_SETTING ? 1 : 0;
    OXParameterLocal* parameter = GetLocalParameter(index);
    return parameter ? parameter->IsSetting() : 0;
}

void OXBehavior::SetInputParameterDefaultValue(OXParameterIn* input, OXParameter* parameter)
{
    if (!input || !parameter)
        return;
    // The prototype comes from the owner of the input, not from the behaviour this is called on.
    OXBehavior* owner = Cast(input->GetOwner());
    OXBehaviorPrototype* prototype = owner ? owner->GetPrototype() : nullptr;
    if (!prototype)
        return;
    // The input's position selects the declaration, so an input beyond the declared ones, such as
    // one added later, has no default and changes nothing.
    const int index = owner->GetInputParameterPosition(input);
    if (index < 0 || index >= prototype->GetInParameterCount())
        return;
    const OXPARAMETER_DESC* description = prototype->GetInParameterList()[index];
    if (description->DefaultValueString)
        parameter->SetStringValue(description->DefaultValueString);
    else if (description->DefaultValue && description->DefaultValueSize != 0)
        parameter->SetValue(description->DefaultValue, description->DefaultValueSize);
}

// ---------------------------------------------------------------------------
// Target

void OXBehavior::SetAsTargetable(int targetable)
{
    if (targetable) {
        m_Run->Flags |= OXBEHAVIOR_TARGETABLE;
        return;
    }
    // A behaviour that can no longer be targeted must not keep its target parameter, so that is
    // given up along with the flag.
    UseTarget(0);
    m_Run->Flags &= ~OXBEHAVIOR_TARGETABLE;
}

OXParameterIn* OXBehavior::GetTargetParameter() const
{
    // Only the id is held, so a target destroyed elsewhere shows up here as null and not as a
    // stale pointer.
    return OXParameterIn::Cast(OXGetObject(m_Context, m_TargetParameterID));
}

OXERROR OXBehavior::UseTarget(int use)
{
    if (!use) {
        if (OXParameterIn* target = GetTargetParameter()) {
            // The id is cleared before the destruction, so code that runs during it finds no
            // target parameter here.
            m_TargetParameterID = 0;
            m_Context->DestroyObject(target, DestroyQuietly);
        }
        m_TargetParameterID = 0;
        OXBehavior* parent = GetParent();
        // Without a target the owner itself must suit this behaviour, so its class counts for the
        // parent again, but only if it derives from the parent's present class.
        if (parent && OXIsChildClassOf(m_CompatibleClassID, parent->m_CompatibleClassID))
            parent->m_CompatibleClassID = m_CompatibleClassID;
        return OX_OK;
    }
    if (!IsTargetable())
        return OXERR_INVALIDPARAMETER;
    // Asking twice is harmless: the existing target parameter is kept with its source.
    if (GetTargetParameter())
        return OX_OK;
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    if (!manager)
        return OXERR_INVALIDPARAMETER;
    // The parameter takes its type from the compatible class, so the target is declared with the
    // class this behaviour works on.
    OXParameterIn* target =
        m_Context->CreateOXParameterIn("Target", manager->ClassIDToGuid(m_CompatibleClassID), 0);
    if (!target)
        return OXERR_OUTOFMEMORY;
    m_TargetParameterID = target->GetID();
    target->SetOwner(this);
    // A behaviour with a target no longer restricts the parent's owner. Narrowing cannot be taken
    // back step by step, so the parent's class is worked out anew from all its sub-behaviours.
    if (OXBehavior* parent = GetParent())
        parent->m_CompatibleClassID = parent->CompatibleClassOfSubBehaviors();
    return OX_OK;
}

OXBeObject* OXBehavior::TargetOf(OXParameterIn* target) const
{
    if (!target)
        return nullptr;
    OXParameter* source = target->ResolveSource();
    OXObject* object = source ? source->GetValueObject(1) : nullptr;
    if (!object)
        return nullptr;
    OXParameterManager* manager = m_Context->GetParameterManager();
    const OX_CLASSID classId = manager ? manager->TypeToClassID(target->GetType()) : 0;
    const OX_CLASSID objectClass = object->GetClassID();
    // The object must fit the declared type of the target and also be a behavioural object. The
    // second test is what makes the static_cast below valid.
    if (!OXIsObjectClassChildOf(objectClass, classId) || !OXIsObjectClassChildOf(objectClass, OXBeObject::m_ClassID))
        return nullptr;
    return static_cast<OXBeObject*>(object);
}

OXParameterIn* OXBehavior::ReplaceTargetParameter(OXParameterIn* parameter)
{
    OXParameterIn* previous = GetTargetParameter();
    // The class must match exactly, so a class derived from the input parameter is refused. A
    // behaviour without a target parameter has nothing to replace and also gives null.
    if (!previous || !parameter || parameter->GetClassID() != OXCID_PARAMETERIN)
        return nullptr;
    m_TargetParameterID = parameter->GetID();
    parameter->SetOwner(this);
    return previous;
}

OXParameterIn* OXBehavior::RemoveTargetParameter()
{
    OXParameterIn* previous = GetTargetParameter();
    // Only the id is dropped. The parameter survives and goes to the caller, whereas UseTarget(0)
    // destroys it.
    m_TargetParameterID = 0;
    return previous;
}

// ---------------------------------------------------------------------------
// Graph content

void OXBehavior::SortSubBehaviors()
{
    OXNoteGraphEdit();
    if (!m_GraphData || m_GraphData->SubBehaviors.Size() < 2)
        return;
    // The list is sorted in place, highest priority first. qsort promises nothing about the order
    // of entries with equal priority, so no code may count on it.
    std::qsort(m_GraphData->SubBehaviors.Begin(), static_cast<size_t>(m_GraphData->SubBehaviors.Size()),
               sizeof(OXObject*), ComparePriority);
}

// The running class starts at behavioural objects; each sub-behaviour that
// uses no target and whose class derives from it narrows it.
OX_CLASSID OXBehavior::CompatibleClassOfSubBehaviors() const
{
    OX_CLASSID running = OXCID_BEOBJECT;
    if (!m_GraphData)
        return running;
    for (int index = 0; index < m_GraphData->SubBehaviors.Size(); ++index) {
        OXBehavior* behavior = GetSubBehavior(index);
        // Each accepted class becomes the new limit. If the first sub-behaviour narrows the class
        // to X, a second one counts only if its class derives from X.
        if (behavior && !behavior->IsUsingTarget() && OXIsChildClassOf(behavior->m_CompatibleClassID, running))
            running = behavior->m_CompatibleClassID;
    }
    return running;
}

int OXBehavior::IsAncestorOrSelf(const OXBehavior* behavior) const
{
    if (!behavior)
        return 0;
    // The walk starts at this behaviour itself, so adding a graph to itself is caught as well as
    // adding one of its ancestors.
    for (const OXBehavior* graph = this; graph; graph = graph->GetParent())
        if (graph == behavior)
            return 1;
    return 0;
}

// Takes a behaviour into this graph and gives it the graph's owner. Parent and owner are changed
// first and restored if the owner change is refused, so the list and the class of this graph
// change only on success.
OXERROR OXBehavior::AddSubBehavior(OXBehavior* behavior)
{
    OXNoteGraphEdit();
    // An enclosing graph taken in would make every walk down the graph endless.
    if (!m_GraphData || !behavior || IsAncestorOrSelf(behavior))
        return OXERR_INVALIDPARAMETER;
    OXBeObject* owner = GetOwner();
    // The class matters only when there is an owner and the behaviour works on it; one with a
    // target of its own may sit under any owner.
    if (!behavior->IsUsingTarget() && owner && !OXIsChildClassOf(owner, behavior->m_CompatibleClassID))
        return OXERR_INCOMPATIBLECLASSID;

    OXBeObject* previousOwner = behavior->GetOwner();
    const OX_ID previousParent = behavior->m_ParentID;
    // The parent is set before SetOwner, so the attach callbacks already see the behaviour inside
    // its new graph.
    behavior->m_ParentID = m_ID;
    const OXERROR result = behavior->SetOwner(owner, 1);
    if (result != OX_OK) {
        // The old parent is restored only if it still exists; otherwise the behaviour ends up
        // without one.
        behavior->m_ParentID = OXGetObject(m_Context, previousParent) ? previousParent : 0;
        behavior->SetOwner(previousOwner, 1);
        return result;
    }
    behavior->m_Run->Flags &= ~OXBEHAVIOR_TOPMOST;
    // A behaviour that is already listed is not added twice, but the list is still sorted again.
    m_GraphData->SubBehaviors.AddIfNotHere(behavior);
    SortSubBehaviors();
    if (!behavior->IsUsingTarget() && OXIsChildClassOf(behavior->m_CompatibleClassID, m_CompatibleClassID))
        m_CompatibleClassID = behavior->m_CompatibleClassID;
    return OX_OK;
}

OXBehavior* OXBehavior::RemoveSubBehavior(int index)
{
    OXNoteGraphEdit();
    OXBehavior* behavior = GetSubBehavior(index);
    // The index is tested apart from the entry, since an empty slot also yields null and must
    // still be removable.
    if (!m_GraphData || index < 0 || index >= m_GraphData->SubBehaviors.Size())
        return nullptr;
    m_GraphData->SubBehaviors.RemoveAt(index);
    if (behavior) {
        // The behaviour becomes topmost again and loses its parent, but keeps its owner.
        behavior->m_Run->Flags |= OXBEHAVIOR_TOPMOST;
        behavior->m_ParentID = 0;
    }
    // An empty graph accepts any behavioural object again. Otherwise a new computation is needed
    // only if the removed behaviour had the class that now limits the graph.
    if (m_GraphData->SubBehaviors.Size() == 0)
        m_CompatibleClassID = OXCID_BEOBJECT;
    else if (behavior && m_CompatibleClassID == behavior->m_CompatibleClassID)
        m_CompatibleClassID = CompatibleClassOfSubBehaviors();
    return behavior;
}

OXBehavior* OXBehavior::RemoveSubBehavior(OXBehavior* behavior)
{
    if (!m_GraphData || !behavior)
        return nullptr;
    const int index = m_GraphData->SubBehaviors.GetPosition(behavior);
    return index < 0 ? nullptr : RemoveSubBehavior(index);
}

OXBehavior* OXBehavior::GetSubBehavior(int index) const
{
    return m_GraphData ? EntryAt<OXBehavior>(m_GraphData->SubBehaviors, index) : nullptr;
}

int OXBehavior::GetSubBehaviorCount() const { return m_GraphData ? m_GraphData->SubBehaviors.Size() : 0; }

OXERROR OXBehavior::AddSubBehaviorLink(OXBehaviorLink* link)
{
    OXNoteGraphEdit();
    if (!m_GraphData || !link)
        return OXERR_INVALIDPARAMETER;
    link->ModifyFlags(0, OX_BEHAVIORLINK_COUNTING);
    // A link that is already listed stays listed once.
    m_GraphData->SubBehaviorLinks.AddIfNotHere(link);
    link->NoteHoldingGraph(m_ID);
    return OX_OK;
}

OXBehaviorLink* OXBehavior::RemoveSubBehaviorLink(int index)
{
    OXNoteGraphEdit();
    OXBehaviorLink* link = GetSubBehaviorLink(index);
    if (!link)
        return nullptr;
    m_GraphData->SubBehaviorLinks.RemoveAt(index);
    // The link may also be waiting in the counting list, which must not keep a link that has left
    // the graph.
    m_GraphData->CountingLinks.Remove(link);
    return link;
}

OXBehaviorLink* OXBehavior::RemoveSubBehaviorLink(OXBehaviorLink* link)
{
    if (!m_GraphData || !link)
        return nullptr;
    const int index = m_GraphData->SubBehaviorLinks.GetPosition(link);
    if (index < 0) {
        // A link taken out of the list still fires, and may count here.
        OXNoteGraphEdit();
        m_GraphData->CountingLinks.Remove(link);
        return nullptr;
    }
    return RemoveSubBehaviorLink(index);
}

OXBehaviorLink* OXBehavior::GetSubBehaviorLink(int index) const
{
    return m_GraphData ? EntryAt<OXBehaviorLink>(m_GraphData->SubBehaviorLinks, index) : nullptr;
}

void OXBehavior::NoteHeldLinks()
{
    if (!m_GraphData)
        return;
    // Both lists are walked because a link may be counting here without being in the graph's own
    // list.
    for (const XObjectPointerArray* list : {&m_GraphData->SubBehaviorLinks, &m_GraphData->CountingLinks})
        for (OXObject* object : *list)
            if (OXBehaviorLink* link = OXBehaviorLink::Cast(object))
                link->NoteHoldingGraph(m_ID);
}

int OXBehavior::GetSubBehaviorLinkCount() const
{
    return m_GraphData ? m_GraphData->SubBehaviorLinks.Size() : 0;
}

OXERROR OXBehavior::AddParameterOperation(OXParameterOperation* operation)
{
    if (!m_GraphData || !operation)
        return OXERR_INVALIDPARAMETER;
    m_GraphData->Operations.AddIfNotHere(operation);
    // The operation is told its owner only here; this function does not take it out of a graph
    // that held it before.
    operation->SetOwnerBehavior(this);
    return OX_OK;
}

OXParameterOperation* OXBehavior::RemoveParameterOperation(int index)
{
    OXParameterOperation* operation = GetParameterOperation(index);
    if (!operation)
        return nullptr;
    m_GraphData->Operations.RemoveAt(index);
    // The owner is cleared along with the list entry, so the operation does not go on naming a
    // graph that no longer lists it.
    operation->SetOwnerBehavior(nullptr);
    return operation;
}

OXParameterOperation* OXBehavior::RemoveParameterOperation(OXParameterOperation* operation)
{
    if (!m_GraphData || !operation)
        return nullptr;
    const int index = m_GraphData->Operations.GetPosition(operation);
    return index < 0 ? nullptr : RemoveParameterOperation(index);
}

OXParameterOperation* OXBehavior::GetParameterOperation(int index) const
{
    return m_GraphData ? EntryAt<OXParameterOperation>(m_GraphData->Operations, index) : nullptr;
}

int OXBehavior::GetParameterOperationCount() const { return m_GraphData ? m_GraphData->Operations.Size() : 0; }

// Searches depth first along the links that leave the output pins and adds up their initial
// delays. With a delay of 2 from A to B and 3 from B to C, B answers 3 and A answers 5.
int OXBehavior::ShortestDelayFrom(OXBehavior* target, XArray<OXBehavior*>& visited)
{
    if (this == target)
        return 0;
    // The list is shared by the whole search, so a loop of links ends here instead of recursing
    // for ever.
    if (visited.IsHere(this))
        return UnreachableDelay;
    visited.PushBack(this);
    int best = UnreachableDelay;
    for (int pinIndex = 0; pinIndex < m_OutputArray.Size(); ++pinIndex) {
        OXBehaviorIO* pin = GetOutput(pinIndex);
        if (!pin)
            continue;
        for (int linkIndex = 0; linkIndex < pin->GetLinkCount(); ++linkIndex) {
            OXBehaviorLink* link = pin->GetLink(linkIndex);
            OXBehaviorIO* destination = link ? link->GetOutBehaviorIO() : nullptr;
            // Only links that lead into an input pin are followed; one ending at an output pin is
            // left out of the search.
            if (!destination || destination->IsOutput())
                continue;
            OXBehavior* next = destination->GetOwner();
            if (!next)
                continue;
            // A dead end answers 1000, so a link of delay 2 leading there gives 1002, which does
            // not replace the starting value of 1000.
            const int sum = link->GetInitialActivationDelay() + next->ShortestDelayFrom(target, visited);
            if (sum < best)
                best = sum;
        }
    }
    return best < UnreachableDelay ? best : UnreachableDelay;
}

int OXBehavior::GetShortestDelay(OXBehavior* behavior)
{
    XArray<OXBehavior*> visited;
    return ShortestDelayFrom(behavior, visited);
}

void OXBehavior::AdoptOperations()
{
    if (!m_GraphData)
        return;
    for (int index = 0; index < m_GraphData->Operations.Size(); ++index) {
        OXParameterOperation* operation = GetParameterOperation(index);
        // Operations that already name this graph as owner need no work, so a repeated call
        // changes nothing.
        if (!operation || operation->GetOwnerBehavior() == this)
            continue;
        // The operation is removed from the graphs above before it changes owner, so that it is
        // not listed both there and here.
        for (OXBehavior* graph = GetParent(); graph; graph = graph->GetParent())
            if (graph->m_GraphData)
                graph->m_GraphData->Operations.Remove(operation);
        operation->SetOwnerBehavior(this);
    }
}

// ---------------------------------------------------------------------------
// Ownership and order

OXBeObject* OXBehavior::FindOwner() const
{
    // OXBeObject::Cast(OXGetObject(m_Context, m_OwnerID)) without the two calls.
    OXObject* object = m_Context ? m_Context->GetObjectA(m_OwnerID) : nullptr;
    // An id that belongs to an object of another class is treated as no owner.
    OXBeObject* owner = OXIsChildClassOf(object, OXBeObject::m_ClassID) ? static_cast<OXBeObject*>(object) : nullptr;
    // The pointer is kept together with its id and the table's removal count, the values it was
    // valid for. An owner that the table does not confirm is still returned, but not kept.
    if (owner && KeepFound(m_Context, m_KeptObjects, m_OwnerID, owner))
        m_KeptOwner = { owner, m_KeptObjects->TableRemovals(), m_OwnerID };
    return owner;
}

OXBehavior* OXBehavior::GetParent() const { return Cast(OXGetObject(m_Context, m_ParentID)); }

OXBehavior* OXBehavior::GetOwnerScript() const
{
    const OXBehavior* top = this;
    while (OXBehavior* parent = top->GetParent())
        top = parent;
    // The topmost behaviour counts only if it is a script, so a loose graph or block has no owner
    // script.
    return top->GetType() == OX_BEHAVIORTYPE_SCRIPT ? const_cast<OXBehavior*>(top) : nullptr;
}

int OXBehavior::CallOwnerCallback(uint32_t message, int callback)
{
    return callback ? CallCallbackFunction(message) : 0;
}

void OXBehavior::WriteLockedMessage(int result)
{
    // Only the answer that stands for a locked behaviour prints the message; other refusals stay
    // silent.
    if (result == LockedAnswer && m_Context)
        m_Context->OutputToConsoleExBeep("Cannot add or move behavior, because the behavior is locked.");
}

// Moves this behaviour and all below it to another owner. With callbacks on, the block first hears
// of the detachment and then of the attachment, and may refuse either by a non-zero answer, which
// becomes the result. Sub-behaviours follow, and a refusal among them undoes the whole move.
OXERROR OXBehavior::SetOwner(OXBeObject* owner, int callback)
{
    OXBeObject* previous = GetOwner();
    // This behaviour needs no callbacks when its owner stays the same, but its sub-behaviours may
    // still have a different one and are brought into line.
    if (owner == previous)
        return SetSubBehaviorOwner(owner, callback);
    const OX_ID previousId = previous ? previous->GetID() : 0;

    if (callback) {
        if (previous) {
            // The detach call comes while m_OwnerID still names the old owner. A refusal returns
            // with nothing changed.
            const int answer = CallCallbackFunction(OXCB_DETACH);
            if (answer != 0)
                return answer;
        }
        if (owner) {
            // The new id is stored before the attach call so that the callback already sees the
            // new owner.
            m_OwnerID = owner->GetID();
            const int answer = CallCallbackFunction(OXCB_ATTACH);
            if (answer != 0) {
                // The block has already been detached, so after restoring the id it is attached to
                // the old owner again, and that answer is ignored.
                m_OwnerID = previousId;
                if (previous)
                    CallCallbackFunction(OXCB_ATTACH);
                WriteLockedMessage(answer);
                return answer;
            }
        } else {
            m_OwnerID = 0;
        }
    } else {
        m_OwnerID = owner ? owner->GetID() : 0;
    }

    // Locals are given this behaviour as owner once more, although it has not changed, so that
    // those standing for the behavioural object take up the new one.
    for (int index = 0; index < m_LocalParameterArray.Size(); ++index)
        if (OXParameterLocal* parameter = GetLocalParameter(index))
            parameter->SetOwner(this);

    for (int index = 0; index < GetSubBehaviorCount(); ++index) {
        OXBehavior* behavior = GetSubBehavior(index);
        if (!behavior)
            continue;
        const OXERROR result = behavior->SetOwner(owner, callback);
        if (result == OX_OK)
            continue;
        // The detach call must precede the restored id, so the block lets go of the new owner
        // while that is still the current one. The attach call then follows with the old id in
        // place.
        if (callback && owner)
            CallCallbackFunction(OXCB_DETACH);
        m_OwnerID = previousId;
        if (callback && previous)
            CallCallbackFunction(OXCB_ATTACH);
        // Parameters that stand for the owner follow it back.
        for (int local = 0; local < m_LocalParameterArray.Size(); ++local)
            if (OXParameterLocal* parameter = GetLocalParameter(local))
                parameter->SetOwner(this);
        // Sub-behaviours moved before the refusal go back. For those that still have the old owner
        // SetOwner takes its short path and sends them no callback.
        SetSubBehaviorOwner(previous, callback);
        WriteLockedMessage(result);
        return result;
    }
    return OX_OK;
}

OXERROR OXBehavior::SetSubBehaviorOwner(OXBeObject* owner, int callback)
{
    for (int index = 0; index < GetSubBehaviorCount(); ++index) {
        OXBehavior* behavior = GetSubBehavior(index);
        if (!behavior)
            continue;
        const OXERROR result = behavior->SetOwner(owner, callback);
        // The first refusal ends the loop and leaves earlier sub-behaviours with the new owner;
        // this function undoes nothing itself.
        if (result != OX_OK)
            return result;
    }
    return OX_OK;
}

void OXBehavior::SetPriority(int priority)
{
    OXNoteGraphEdit();
    m_Run->Priority = priority;
    // The list that holds this behaviour is sorted by priority and must be sorted again: the
    // parent's list if there is one, otherwise the owner's scripts, and those only for a script.
    if (OXBehavior* parent = GetParent()) {
        parent->SortSubBehaviors();
    } else if (OXBeObject* owner = GetOwner()) {
        if (GetType() == OX_BEHAVIORTYPE_SCRIPT)
            owner->SortScripts();
    }
}

int OXBehavior::IsParentScriptActiveInScene(OXScene* scene)
{
    OXBeObject* owner = GetOwner();
    if (!owner)
        return 0;
    // A level as owner answers 1 without looking at the scene, so even a null scene is accepted in
    // that case.
    if (owner->GetClassID() == OXCID_LEVEL)
        return 1;
    if (!scene || !owner->IsInScene(scene))
        return 0;
    // The scene's active flag is read from the topmost behaviour, so a nested one answers for the
    // script that contains it.
    OXBehavior* top = this;
    while (OXBehavior* parent = top->GetParent())
        top = parent;
    return (scene->GetObjectFlags(top) & OX_SCENEOBJECT_ACTIVE) ? 1 : 0;
}

void OXBehavior::SetInterfaceChunk(OXStateChunk* chunk)
{
    // Setting the same chunk again must return early, or the next step would delete the chunk that
    // is about to be stored.
    if (chunk == m_InterfaceChunk)
        return;
    DeleteOXStateChunk(m_InterfaceChunk);
    // The behaviour now owns the chunk: it is deleted when replaced or when the behaviour is
    // destroyed, so the caller must not delete it.
    m_InterfaceChunk = chunk;
}

void OXBehavior::ResetExecutionState()
{
    m_Run->ExecutedMark = 0;
    m_LastExecutionTime = 0.0f;
    // The recursion ends because AddSubBehavior refuses to take in a graph that encloses this one.
    for (int index = 0; index < GetSubBehaviorCount(); ++index)
        if (OXBehavior* behavior = GetSubBehavior(index))
            behavior->ResetExecutionState();
}

// Orders by falling priority for qsort, which passes pointers to the list slots and not to the
// behaviours. Priorities 10 and 5 give -1, so 10 comes first.
int OXBehavior::ComparePriority(const void* first, const void* second)
{
    const OXBehavior* left = first ? *static_cast<OXBehavior* const*>(first) : nullptr;
    const OXBehavior* right = second ? *static_cast<OXBehavior* const*>(second) : nullptr;
    // An empty slot compares equal to everything, since it has no priority to read.
    if (!left || !right)
        return 0;
    if (right->m_Run->Priority == left->m_Run->Priority)
        return 0;
    // The values are compared and not subtracted, as a difference of two far-apart integers could
    // overflow and turn the order round.
    return right->m_Run->Priority > left->m_Run->Priority ? 1 : -1;
}

int OXBehavior::GetMemoryOccupation()
{
    const int entries = m_InputArray.Size() + m_OutputArray.Size() + m_InParameterArray.Size() +
                        m_OutParameterArray.Size() + m_LocalParameterArray.Size();
    // Each list entry counts as 8 bytes: two pins and four parameters add 48, and the fixed 17
    // makes 65 on top of the base size.
    int size = OXSceneObject::GetMemoryOccupation() + 8 * entries + 17;
    if (m_GraphData) {
        // Graph lists are counted by capacity and not by size, so reserved but unused slots are
        // included.
        const int slots = m_GraphData->Operations.Capacity() + m_GraphData->SubBehaviors.Capacity() +
                          m_GraphData->SubBehaviorLinks.Capacity() + m_GraphData->CountingLinks.Capacity() +
                          m_GraphData->Stack.Capacity();
        size += 112 + 8 * slots;
    }
    if (m_BlockData)
        size += 48;
    return size;
}

// ---------------------------------------------------------------------------
// Class functions

namespace {
// The end is exclusive, hence the minus one: bytes 64 to 128 share a line because 127 / 64 is 1,
// while an end of 129 gives 2 and fails.
constexpr bool OnOneLine(size_t first, size_t end) { return first / 64 == (end - 1) / 64; }
} // namespace

void* OXBehavior::operator new(size_t size)
{
    // The lines the members' order is for, with the behaviour on a line.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(OnOneLine(offsetof(OXBehavior, m_Run), offsetof(OXBehavior, m_GraphData) + sizeof(void*)));
    // These checks are made on offsets, so they hold only for an object that starts on a 64-byte
    // boundary. Moving or enlarging a member can stop the build here.
    static_assert(OnOneLine(offsetof(OXBehavior, m_OutputArray), offsetof(OXBehavior, m_OutParameterArray)));
    static_assert(OnOneLine(offsetof(OXBehavior, m_OutParameterArray),
                            offsetof(OXBehavior, m_InputSources) + sizeof(OXInputSourceCache)));
    static_assert(OnOneLine(offsetof(OXBehavior, m_BlockData),
                            offsetof(OXBehavior, m_MoreInputSources) + sizeof(OXMoreInputSources)));
    static_assert(OnOneLine(offsetof(OXBehavior, m_LocalParameterArray),
                            offsetof(OXBehavior, m_KeptOwner) + sizeof(OXKeptObject<OXBeObject>)));
#pragma GCC diagnostic pop
    // The last argument is true here and false in the nothrow form below; it is the only
    // difference between the two requests.
    return OXAllocateObjectOnLine(size, 0, true);
}

void* OXBehavior::operator new(size_t size, const std::nothrow_t&) noexcept
{
    return OXAllocateObjectOnLine(size, 0, false);
}

void OXBehavior::operator delete(void* object) noexcept { OXFreeObject(object); }

// The language calls this form when a constructor throws inside new (std::nothrow), so the memory
// goes back the same way as in an ordinary delete.
void OXBehavior::operator delete(void* object, const std::nothrow_t&) noexcept { OXFreeObject(object); }

// The nothrow form gives null when memory runs out, so the caller has to test the result.
OXObject* OXBehavior::CreateInstance(OXContext* context) { return new (std::nothrow) OXBehavior(context); }

const char* OXBehavior::GetClassNameA() { return "Behavior"; }

void OXBehavior::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
    OXClassRegisterAssociatedParameter(m_ClassID, BehaviorParameterType);
    // Whatever a behaviour lists may be destroyed on its own; the lists drop
    // it before it goes.
    for (const OX_CLASSID listed : { OXCID_BEHAVIOR, OXCID_BEHAVIORIO, OXCID_BEHAVIORLINK, OXCID_PARAMETERIN,
                                     OXCID_PARAMETER, OXCID_PARAMETEROPERATION })
        OXClassNeedNotificationFrom(m_ClassID, listed);
}

// The class adds no dependency options of its own.
const char* OXBehavior::GetDependencies(int index, int mode) { return OXSceneObject::GetDependencies(index, mode); }

int OXBehavior::GetDependenciesCount(int mode) { return OXSceneObject::GetDependenciesCount(mode); }

OXBehavior* OXBehavior::Cast(OXObject* object)
{
    // A null result covers objects of other classes, and code above such as GetParent relies on it
    // to end its walks.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXBehavior*>(object) : nullptr;
}
