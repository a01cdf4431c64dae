/*
 * Binds an operation GUID and up to two typed inputs to a registered function, and runs that
 * function to fill the output parameter. Update does the binding and must run again after the GUID
 * or a parameter type changes, since evaluation uses the stored function pointer and operand
 * order. DoOperation guards against re-entry, then RunFunction checks the sources and CallFunction
 * makes the call. Saving has two layouts, one for files that refers to the parts by id, and one
 * for memory that embeds their state. Copying shares the parts until RemapDependencies replaces
 * them and binds again.
 */
#include "OXParameterOperation.h"

#include <cstring>

#include "NuTimeProfiler.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"
#include "OXStateChunk.h"

OX_CLASSID OXParameterOperation::m_ClassID = 4;

namespace {

constexpr uint32_t FileIdentifier = 0x400;
// This and the next three identifiers do double duty: Save tests them as bits in its flags to
// choose the sections, then writes the same value as the section's mark for Load to seek.
constexpr uint32_t GuidIdentifier = 0x100;
constexpr uint32_t OwnerIdentifier = 0x200;
constexpr uint32_t InputsIdentifier = 0x40;
constexpr uint32_t OutputIdentifier = 0x80;
constexpr uint32_t SubChunkSaveFlags = 0xFFFF;

// A missing input looks up as OXTYPE_NONE, so an operation with one operand can still match a
// registered function.
OXGUID LookupType(OXParameterIn* input)
{
    return input ? input->GetGUID() : OXTYPE_NONE;
}

} // namespace

OXParameterOperation::OXParameterOperation(OXContext* context, const char* name) : OXObject(context, name) {}

OXParameterOperation::~OXParameterOperation() = default;

OX_CLASSID OXParameterOperation::GetClassID() { return m_ClassID; }

// Can be called again on a built operation: existing parts are kept and only given new types, and
// missing ones are created when there is a context. It returns OX_OK even if no function matches
// the types.
OXERROR OXParameterOperation::Reconstruct(const char*, OXGUID operation, OXGUID resultType, OXGUID firstOperandType,
                                          OXGUID secondOperandType)
{
    m_OperationGuid = operation;
    m_Function = nullptr;
    m_Swapped = 0;
    // The parts are created as dynamic objects when the operation itself is dynamic.
    const OX_OBJECTCREATION_OPTIONS options = IsDynamic() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
    OXParameterIn** inputs[2] = { &m_FirstOperand, &m_SecondOperand };
    const OXGUID inputTypes[2] = { firstOperandType, secondOperandType };
    for (int index = 0; index < 2; ++index) {
        if (!*inputs[index] && m_Context)
            *inputs[index] = OXParameterIn::Cast(m_Context->CreateObject(OXCID_PARAMETERIN, nullptr, options));
        if (*inputs[index])
            (*inputs[index])->SetGUID(inputTypes[index], 0, nullptr);
    }
    if (!m_Result && m_Context)
        m_Result = OXParameterOut::Cast(m_Context->CreateObject(OXCID_PARAMETEROUT, nullptr, options));
    if (m_Result)
        m_Result->SetGUID(resultType);
    // Has to come last, because the lookup reads the types just set on the parts.
    Update();
    return OX_OK;
}

// Without a parameter manager this returns early, and the earlier function and operand order stay
// in place.
void OXParameterOperation::Update()
{
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    if (!manager)
        return;
    SetName(manager->OperationGuidToName(m_OperationGuid), 1);
    m_Swapped = 0;
    // Sets a name only when it differs; the null test comes first because strcmp needs two
    // strings.
    auto rename = [](OXObject* object, const char* name) {
        if (!object->GetName() || std::strcmp(object->GetName(), name) != 0)
            object->SetName(name, 1);
    };
    if (m_FirstOperand) {
        m_FirstOperand->SetOwner(this);
        rename(m_FirstOperand, "Pin 0");
    }
    if (m_SecondOperand) {
        m_SecondOperand->SetOwner(this);
        rename(m_SecondOperand, "Pin 1");
    }
    if (m_Result) {
        m_Result->SetOwner(this);
        m_Result->ModifyObjectFlags(OX_PARAMETER_OPERATIONRESULT, 0);
        rename(m_Result, "Pout 0");
    }
    const OXGUID first = LookupType(m_FirstOperand);
    const OXGUID second = LookupType(m_SecondOperand);
    const OXGUID result = m_Result ? m_Result->GetGUID() : OXTYPE_NONE;
    m_Function = manager->GetOperationFunction(m_OperationGuid, result, first, second);
    if (!m_Function) {
        // Second try with the operand types exchanged. If a function is registered for (float,
        // vector) and the inputs are (vector, float), it is found here, and m_Swapped tells
        // CallFunction to hand the operands over in the registered order.
        m_Function = manager->GetOperationFunction(m_OperationGuid, result, second, first);
        if (m_Function)
            m_Swapped = 1;
    }
}

// Reading an input can evaluate another operation whose own input leads back to this output.
// m_Evaluating stops that recursion at the second entry, which leaves the flag set because the
// outer run is still in progress.
OXERROR OXParameterOperation::DoOperation()
{
    if (m_Evaluating) {
        if (m_Context)
            m_Context->OutputToConsoleExBeep("%s : loop of parameter operations, evaluation refused",
                                             m_Name ? m_Name : "Parameter Operation");
        return OXERR_INVALIDOPERATION;
    }
    m_Evaluating = 1;
    const OXERROR result = RunFunction();
    m_Evaluating = 0;
    return result;
}

OXERROR OXParameterOperation::RunFunction()
{
    if (!m_Function) {
        if (!m_FirstOperand)
            return OXERR_NODATA;
        // Without a function the first operand passes through.
        if (m_Result)
            if (OXParameter* source = m_FirstOperand->ResolveSource())
                m_Result->CopyValue(source, 1);
        // Returned even when the first operand's value has just been copied, so this code does not
        // mean that the result is unchanged.
        return OXERR_NODATA;
    }
    // Both inputs are checked before the call, so the function does not run when a typed input has
    // no source.
    if (!HasSourceUnlessNone(m_FirstOperand) || !HasSourceUnlessNone(m_SecondOperand))
        return OXERR_NODATA;
    // The clock is read only while profiling.
    if (!m_Context || !m_Context->IsProfilingEnable()) {
        CallFunction();
        return OX_OK;
    }
    NuTimeProfiler stopwatch;
    CallFunction();
    // Asked again because the function ran in between and may have changed the profiling state.
    if (m_Context->IsProfilingEnable())
        m_Context->GetCurrentFrameStats().ParametricOperations += stopwatch.Current();
    return OX_OK;
}

// An input typed "None" needs no source.
inline bool OXParameterOperation::HasSourceUnlessNone(OXParameterIn* input)
{
    // An absent input counts as satisfied, in line with LookupType, which treats it as "None".
    if (!input)
        return true;
    return input->GetGUID() == OXTYPE_NONE || input->ResolveSource();
}

// Expects m_Function to be set, which RunFunction has checked. The result is told of the change
// only after the function has written it.
inline void OXParameterOperation::CallFunction()
{
    if (m_Swapped)
        m_Function(m_Context, m_Result, m_SecondOperand, m_FirstOperand);
    else
        m_Function(m_Context, m_Result, m_FirstOperand, m_SecondOperand);
    if (m_Result)
        m_Result->DataChanged();
}

// Both slots are tested, as one input may fill both. The function stays bound until the next
// Update.
void OXParameterOperation::ForgetInput(OXParameterIn* input)
{
    if (m_FirstOperand == input)
        m_FirstOperand = nullptr;
    if (m_SecondOperand == input)
        m_SecondOperand = nullptr;
}

void OXParameterOperation::ForgetResult(OXParameterOut* result)
{
    if (m_Result == result)
        m_Result = nullptr;
}

int OXParameterOperation::GetMemoryOccupation() { return OXObject::GetMemoryOccupation() + 56; }

int OXParameterOperation::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // The null test keeps an empty slot from matching a null object. The owner is not counted as a
    // use here.
    if (object && (object == m_FirstOperand || object == m_SecondOperand || object == m_Result))
        return 1;
    return OXObject::IsObjectUsed(object, classId);
}

OXERROR OXParameterOperation::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR result = OXObject::PrepareDependencies(context);
    if (result != OX_OK)
        return result;
    for (OXObject* part : { static_cast<OXObject*>(m_FirstOperand), static_cast<OXObject*>(m_SecondOperand),
                            static_cast<OXObject*>(m_Result) })
        if (part)
            context.PrepareObject(part);
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR OXParameterOperation::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR result = OXObject::RemapDependencies(context);
    // Copy left these pointing at the source's parts. They and the owner must be remapped before
    // Update, which takes ownership of the parts, renames them and looks the function up by their
    // types.
    m_FirstOperand = OXParameterIn::Cast(context.Remap(m_FirstOperand));
    m_SecondOperand = OXParameterIn::Cast(context.Remap(m_SecondOperand));
    m_Result = OXParameterOut::Cast(context.Remap(m_Result));
    m_Owner = OXBehavior::Cast(context.Remap(m_Owner));
    Update();
    return result;
}

OXERROR OXParameterOperation::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR result = OXObject::Copy(source, context);
    OXParameterOperation* operation = Cast(&source);
    // An object of another class, or the operation itself, has nothing further to copy.
    if (!operation || operation == this)
        return result;
    // Only the pointers are copied here, so source and copy share their parts until
    // RemapDependencies runs. m_Evaluating is left out, as it belongs to a run of the source.
    m_FirstOperand = operation->m_FirstOperand;
    m_SecondOperand = operation->m_SecondOperand;
    m_Result = operation->m_Result;
    m_Owner = operation->m_Owner;
    m_OperationGuid = operation->m_OperationGuid;
    m_Function = operation->m_Function;
    m_Swapped = operation->m_Swapped;
    return result;
}

// A file's chunk names the inputs and the output by id only: they are saved
// as objects of their own, so that the operation and every parameter wired
// to its output find them again when the file loads.
void OXParameterOperation::PreSave(OXFile* file, uint32_t flags)
{
    OXObject::PreSave(file, flags);
    if (!file)
        return;
    for (OXObject* part : { static_cast<OXObject*>(m_FirstOperand), static_cast<OXObject*>(m_SecondOperand),
                            static_cast<OXObject*>(m_Result) })
        file->SaveObject(part, flags);
}

OXStateChunk* OXParameterOperation::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    if (file) {
        chunk->WriteIdentifier(FileIdentifier);
        chunk->WriteGuid(m_OperationGuid);
        // The count must equal the number of writes that follow, and Load reads them back in this
        // same order.
        chunk->StartObjectIDSequence(3);
        chunk->WriteObjectSequence(m_FirstOperand);
        chunk->WriteObjectSequence(m_SecondOperand);
        chunk->WriteObjectSequence(m_Result);
    } else {
        // The sub-chunk is written even for an absent part, so that each object reference is
        // followed by one and readPart in Load stays in step.
        auto writePart = [chunk](OXObject* part) {
            chunk->WriteObject(part);
            OXStateChunk* partChunk = part ? part->Save(nullptr, SubChunkSaveFlags) : nullptr;
            if (partChunk)
                partChunk->CloseChunk();
            chunk->WriteSubChunk(partChunk);
            DeleteOXStateChunk(partChunk);
        };
        if (flags & GuidIdentifier) {
            chunk->WriteIdentifier(GuidIdentifier);
            chunk->WriteGuid(m_OperationGuid);
        }
        if (flags & OwnerIdentifier) {
            chunk->WriteIdentifier(OwnerIdentifier);
            chunk->WriteObject(m_Owner);
        }
        if (flags & InputsIdentifier) {
            chunk->WriteIdentifier(InputsIdentifier);
            writePart(m_FirstOperand);
            writePart(m_SecondOperand);
        }
        if (flags & OutputIdentifier) {
            chunk->WriteIdentifier(OutputIdentifier);
            writePart(m_Result);
        }
    }
    // When a derived class is saving, the chunk stays open so that it can add its own data.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

// Tries the file layout first and otherwise reads the separate sections. A section that is not
// found leaves its members as they were.
OXERROR OXParameterOperation::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXObject::Load(chunk, file);
    if (file && chunk->SeekIdentifier(FileIdentifier)) {
        m_OperationGuid = chunk->ReadGuid();
        chunk->StartReadSequence();
        // Data before version 5 holds one more object id ahead of the three parts; it is read and
        // dropped so that the next reads line up.
        if (chunk->GetDataVersion() < 5)
            chunk->ReadObjectID();
        m_FirstOperand = OXReadObjectAs<OXParameterIn>(chunk, m_Context);
        m_SecondOperand = OXReadObjectAs<OXParameterIn>(chunk, m_Context);
        m_Result = OXReadObjectAs<OXParameterOut>(chunk, m_Context);
        return OX_OK;
    }
    if (chunk->SeekIdentifier(GuidIdentifier))
        m_OperationGuid = chunk->ReadGuid();
    if (chunk->SeekIdentifier(OwnerIdentifier))
        m_Owner = OXReadObjectAs<OXBehavior>(chunk, m_Context);
    // Reads and frees the sub-chunk whether or not it is used, because the next part lies behind
    // it. The state is applied only when loading without a file.
    auto readPart = [&](auto* part) {
        OXStateChunk* partChunk = chunk->ReadSubChunk();
        if (part && partChunk && !file)
            part->Load(partChunk, nullptr);
        DeleteOXStateChunk(partChunk);
    };
    // Save writes the inputs first; the order can differ here because each section is found by its
    // identifier.
    if (chunk->SeekIdentifier(OutputIdentifier)) {
        m_Result = OXReadObjectAs<OXParameterOut>(chunk, m_Context);
        readPart(m_Result);
    }
    if (chunk->SeekIdentifier(InputsIdentifier)) {
        m_FirstOperand = OXReadObjectAs<OXParameterIn>(chunk, m_Context);
        readPart(m_FirstOperand);
        m_SecondOperand = OXReadObjectAs<OXParameterIn>(chunk, m_Context);
        readPart(m_SecondOperand);
    }
    // From a file the owning behaviour rebinds its operations after loading.
    if (!file)
        Update();
    return OX_OK;
}

OXObject* OXParameterOperation::CreateInstance(OXContext* context) { return new OXParameterOperation(context); }

const char* OXParameterOperation::GetClassNameA() { return "Parameter Operation"; }

void OXParameterOperation::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXParameterOperation::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXParameterOperation::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

// Gives null for an object whose class is neither this one nor derived from it; Copy relies on
// that to turn away other classes.
OXParameterOperation* OXParameterOperation::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXParameterOperation*>(object) : nullptr;
}
