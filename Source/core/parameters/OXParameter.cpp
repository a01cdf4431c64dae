/*
 * Holds one typed value as raw bytes, with a type description supplying the default size and the
 * callbacks that create, copy, convert, save and delete it. TakeType allots a zeroed buffer and
 * then runs the create callback; DropType runs the delete callback and then frees the buffer, so a
 * change of type passes through both unless the old bytes can stay. m_Buffer points either at
 * storage inside the object or at a heap block, and m_Size has to agree with it. Saving writes the
 * type's GUID, a form word and the value; loading reads them in that order and converts values
 * stored under old GUIDs. Copying takes over the source's owner, which RemapDependencies later
 * redirects along with the object IDs held in the value.
 */
#include "OXParameter.h"

#include <cstring>
#include <new>

#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXMessageManager.h"
#include "OXObjectArena.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "XObjectArray.h"

OX_CLASSID OXParameter::m_ClassID = 46;

std::atomic<uint32_t> OXParameterTopologyGenerationCounter{ 1 };

// fetch_add returns the number before the addition, so UINT32_MAX means the counter has just
// wrapped to 0; the second addition moves it on to 1.
void OXNoteParameterTopologyChange()
{
    // Skips 0, the number no cache is ever current at.
    if (OXParameterTopologyGenerationCounter.fetch_add(1, std::memory_order_relaxed) == UINT32_MAX)
        OXParameterTopologyGenerationCounter.fetch_add(1, std::memory_order_relaxed);
}

namespace {

constexpr uint32_t TypeAndValueIdentifier = 0x40;
// The copy mode in which parameters of object types also gather their object.
constexpr int GatherReferencedMode = 5;

// Value forms after the type GUID; any other first word starts a manager GUID.
constexpr uint32_t FormSaveLoadFunction = 0;
// The bytes follow with their length, except for OXTYPE_PARAMETERTYPE, which stores a GUID after
// this word.
constexpr uint32_t FormBuffer = 1;
constexpr uint32_t FormObject = 2;
// Written for an untyped parameter and for an operation's result; nothing follows it, and loading
// leaves the value as it stands.
constexpr uint32_t FormNoValue = 3;

// Types that earlier versions stored under GUIDs of their own.
constexpr OXGUID OldMessageTypeGuid(0x213661CC, 0x7D1A2D54);
constexpr OXGUID OldAttributeTypeGuid(0x13B97E4C, 0x982E8B4F);
// Only the GUID of this type changed: its value needs no conversion of its own in
// LoadStoredBuffer, unlike the other three.
constexpr OXGUID OldObjectTypeGuid(0x71653557, 0x2D1B2E97);
constexpr OXGUID OldTimeTypeGuid(0x4A4D4867, 0x3C28773F);

// Types of the synchronisation objects (critical section, state,
// rendezvous): a value of one of them saves the object it names.
constexpr OXGUID SynchroObjectTypeGuids[] = {
    OXGUID(0x9438212A, 0xC2F4312C),
    OXGUID(0xABE13353, 0xA2834124),
    OXGUID(0x2314A763, 0xC2F49238),
};

bool IsSynchroObjectType(OXGUID guid)
{
    for (const OXGUID& synchro : SynchroObjectTypeGuids)
        if (guid == synchro)
            return true;
    return false;
}

} // namespace

// A GUID that is not an old one comes back unchanged. LoadTypeAndValue keeps the stored GUID next
// to the translated one, because the layout of the value still depends on the old GUID.
OXGUID OXTranslateOldParameterType(OXGUID guid)
{
    if (guid == OldMessageTypeGuid)
        return OXTYPE_MESSAGE;
    if (guid == OldAttributeTypeGuid)
        return OXTYPE_ATTRIBUTE;
    if (guid == OldObjectTypeGuid)
        return OXTYPE_OBJECT;
    if (guid == OldTimeTypeGuid)
        return OXTYPE_TIME;
    return guid;
}

OXParameter::OXParameter(OXContext* context, const char* name, int type) : OXObject(context, name)
{
    // Without a manager the parameter stays untyped and has no buffer; a null description has the
    // same effect through TakeType.
    if (OXParameterManager* manager = ParameterManager())
        TakeType(manager->GetParameterTypeDescription(type));
    // An access by the type's create callback saw this class, not the final one.
    m_AccessKind = AccessKind::Unknown;
    // Retag follows each change of the buffer, its size or the access kind in this code; a new
    // place that changes one of them needs the call too.
    Retag();
}

OXParameter::~OXParameter()
{
    // A parameter that others read as their source makes cached source lookups out of date when it
    // goes, so the generation number moves on.
    if (m_HeldAsSource)
        OXNoteParameterTopologyChange();
    DropType();
    ReleaseBuffer();
}

OX_CLASSID OXParameter::GetClassID() { return m_ClassID; }

OXParameterManager* OXParameter::ParameterManager() const
{
    return m_Context ? m_Context->GetParameterManager() : nullptr;
}

int OXParameter::GetType() const { return m_TypeDescription ? m_TypeDescription->TypeIndex : -1; }

OXGUID OXParameter::GetGUID() const { return m_TypeDescription ? m_TypeDescription->TypeGuid : OXGUID(); }

OX_CLASSID OXParameter::GetParameterClassID() const
{
    return m_TypeDescription ? m_TypeDescription->ObjectClassId : 0;
}

// Comparing with m_InlineValue is what tells the two kinds of storage apart: the inline array is
// part of the object and must not reach delete[]. Afterwards the pointer is null and the size 0,
// so a second call does nothing harmful. This frees the bytes alone; whatever they refer to is the
// delete callback's business.
void OXParameter::ReleaseBuffer()
{
    if (m_Buffer != m_InlineValue)
        delete[] static_cast<uint8_t*>(m_Buffer);
    m_Buffer = nullptr;
    m_Size = 0;
    Retag();
}

// Changing the size discards the old value: going from 4 to 8 bytes gives eight zeros, not the old
// four bytes followed by zeros. Asking for the current size keeps the contents. A size of zero or
// less leaves no buffer and still counts as success; when allocation fails the parameter is left
// empty, with size 0.
bool OXParameter::ResizeBuffer(int size)
{
    if (size == m_Size && (m_Buffer || size == 0))
        return true;
    ReleaseBuffer();
    if (size <= 0)
        return true;
    if (size <= InlineValueSize && !ValuesInOwnBlocks) {
        std::memset(m_InlineValue, 0, sizeof(m_InlineValue));
        m_Buffer = m_InlineValue;
    } else {
        // The trailing parentheses zero the block, which matches the memset of the inline case.
        m_Buffer = new (std::nothrow) uint8_t[size]();
        if (!m_Buffer)
            return false;
    }
    // Set after the allocation has succeeded, so m_Size does not describe a block that was not
    // obtained.
    m_Size = size;
    Retag();
    return true;
}

// The caller must already have dropped the previous type, since the buffer is released here
// without running a delete callback. A null description makes the parameter untyped and leaves the
// buffer alone.
void OXParameter::TakeType(OXParameterTypeDesc* description)
{
    m_TypeDescription = description;
    if (!description)
        return;
    ReleaseBuffer();
    ResizeBuffer(description->DefaultSize);
    // Runs last, so that the callback finds the new description in place and a zeroed buffer of
    // the default size to fill.
    if (description->CreateFunction)
        description->CreateFunction(this);
}

// The delete callback comes before ReleaseBuffer because it may need the value's bytes to find
// what it has to free. It is skipped for a type that is no longer registered. The description
// itself stays set, so the caller has to replace or clear it before another DropType, or the
// callback would run twice.
void OXParameter::DropType()
{
    if (m_TypeDescription && m_TypeDescription->Registered && m_TypeDescription->DeleteFunction)
        m_TypeDescription->DeleteFunction(this);
    ReleaseBuffer();
}

void OXParameter::SetType(int type)
{
    OXParameterManager* manager = ParameterManager();
    // An unknown type index and the current type are both ignored, so setting the same type again
    // does not reset the value.
    if (!manager || !manager->IsValidType(type) || type == GetType())
        return;
    OXParameterTypeDesc* description = manager->GetParameterTypeDescription(type);
    if (m_TypeDescription) {
        OXParameterTypeDesc* old = m_TypeDescription;
        const bool related = manager->IsTypeCompatible(old->TypeIndex, type) != 0;
        const bool classFits = old->ObjectClassId == 0 || OXIsChildClassOf(old->ObjectClassId, description->ObjectClassId);
        // The value survives a type change only when there is no callback to run on either side,
        // the types are compatible, and an object the value names would still fit the new type's
        // class. Then the description alone is swapped and the bytes keep their size; otherwise
        // the value starts afresh from the new type's default.
        if (!description->CreateFunction && !old->DeleteFunction && related && classFits) {
            m_TypeDescription = description;
            return;
        }
    }
    DropType();
    TakeType(description);
}

void OXParameter::SetGUID(OXGUID guid)
{
    if (OXParameterManager* manager = ParameterManager())
        SetType(manager->ParameterGuidToType(guid));
}

// Brings an operation's result up to date. Nothing happens if the parameter is being deleted, has
// no owner, or belongs to something other than an operation.
void OXParameter::RunOwningOperationOfResult()
{
    if (IsToBeDeleted() || !m_Owner)
        return;
    // The owner of an operation's result is that operation; any other owner
    // goes through the class table.
    OXParameterOperation* operation = m_Owner->GetClassID() == OXCID_PARAMETEROPERATION
                                          ? static_cast<OXParameterOperation*>(m_Owner)
                                          : OXParameterOperation::Cast(m_Owner);
    if (operation)
        operation->DoOperation();
}

// No size is passed in, so the caller's buffer must have room for m_Size bytes. The second
// argument is ignored here.
OXERROR OXParameter::GetValue(void* buffer, int)
{
    if (!buffer)
        return OXERR_INVALIDPARAMETER;
    const void* data = ValueData();
    if (!data || m_Size <= 0)
        return OXERR_NODATA;
    MoveValue(buffer, data, m_Size);
    return OX_OK;
}

// A positive size different from the current one resizes the value first. A size of 0 or less
// means the current size, so the caller must then supply m_Size bytes. When the size changes, the
// data must not lie in this parameter's own buffer, because ResizeBuffer gives up the old contents
// before the write.
OXERROR OXParameter::SetValue(const void* buffer, int size)
{
    if (size > 0 && size != m_Size && !ResizeBuffer(size))
        return OXERR_OUTOFMEMORY;
    return OverwriteValue(buffer, m_Size);
}

OXERROR OXParameter::CopyValue(OXParameter* source, int update)
{
    if (!source)
        return OXERR_INVALIDPARAMETER;
    OXParameterManager* manager = ParameterManager();
    if (!manager || !manager->IsTypeCompatible(GetType(), source->GetType()))
        return OXERR_INVALIDPARAMETERTYPE;
    // The source's operation has to run before the copy, or the copy would take over the previous
    // result.
    if (update)
        source->RunOwningOperation();
    // Two untyped parameters pass the test but have no copy to run.
    if (!m_TypeDescription || !m_TypeDescription->CopyFunction)
        return OXERR_INVALIDPARAMETERTYPE;
    // The callback is the destination type's, even when the source has a different, compatible
    // type.
    m_TypeDescription->CopyFunction(this, source);
    return OX_OK;
}

void* OXParameter::GetReadDataPtr(int) { return ValueData(); }

// GetClassID is virtual, so the answer holds only once construction is complete; that is why the
// constructor resets the kind to Unknown. Class IDs are compared exactly, which sends a class
// derived from one of these three to Virtual and so to its own overrides.
OXParameter::AccessKind OXParameter::LearnAccessKind()
{
    // Only these classes' reads and writes are known; any other class keeps its own.
    const OX_CLASSID classId = GetClassID();
    if (classId == m_ClassID)
        m_AccessKind = AccessKind::Plain;
    else if (classId == OXParameterLocal::m_ClassID)
        m_AccessKind = AccessKind::Local;
    else if (classId == OXParameterOut::m_ClassID)
        m_AccessKind = AccessKind::Output;
    else
        m_AccessKind = AccessKind::Virtual;
    Retag();
    return m_AccessKind;
}

// The first read settles the kind. For a known class ReadDataPtr is started again with that kind;
// the learning step does not repeat, because LearnAccessKind does not leave the kind Unknown.
// Classes of kind Virtual go through their own GetReadDataPtr.
void* OXParameter::ReadDataPtrOfOtherKind(int update)
{
    if (m_AccessKind == AccessKind::Unknown && LearnAccessKind() != AccessKind::Virtual)
        return ReadDataPtr(update);
    return GetReadDataPtr(update);
}

void* OXParameter::GetWriteDataPtr() { return m_Buffer; }

// The last argument of the callback is the direction: 1 parses text into the value, 0 writes the
// value out as text. The result is either an error code from here or whatever the callback
// returns.
int OXParameter::SetStringValue(const char* text)
{
    if (!m_TypeDescription || !m_TypeDescription->Registered || !m_TypeDescription->StringFunction)
        return OXERR_INVALIDOPERATION;
    if (!text)
        return m_TypeDescription->StringFunction(this, nullptr, 1);
    // The callback may write into its text.
    const size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy)
        return OXERR_OUTOFMEMORY;
    std::memcpy(copy, text, length + 1);
    const int result = m_TypeDescription->StringFunction(this, copy, 1);
    delete[] copy;
    return result;
}

// Without a usable string callback the text is empty and the result 0. The buffer's length is not
// passed on, so the buffer must be large enough for what the type's callback writes.
int OXParameter::GetStringValue(char* buffer, int)
{
    if (m_TypeDescription && m_TypeDescription->Registered && m_TypeDescription->StringFunction)
        return m_TypeDescription->StringFunction(this, buffer, 0);
    if (buffer)
        buffer[0] = '\0';
    return 0;
}

void OXParameter::SetOwner(OXObject* owner) { m_Owner = owner; }

OXObject* OXParameter::GetValueObject(int update) { return ValueObjectAt(ReadDataPtr(update)); }

// The first four bytes of the value are taken as an object ID; a smaller value yields null. They
// are copied out with memcpy because the data is raw bytes with no OX_ID object behind them.
OXObject* OXParameter::ValueObjectAt(const void* data) const
{
    if (!data || m_Size < 4 || !m_Context)
        return nullptr;
    OX_ID id = 0;
    std::memcpy(&id, data, sizeof(id));
    return m_Context->GetObjectA(id);
}

int OXParameter::IsCompatibleWith(OXParameter* parameter)
{
    OXParameterManager* manager = ParameterManager();
    if (!parameter || !manager)
        return 0;
    return manager->IsTypeCompatible(GetType(), parameter->GetType());
}

// The stored flag means disabled, so enabling removes it. ModifyObjectFlags takes the bits to add
// first and the bits to remove second.
void OXParameter::Enable(int enable)
{
    if (enable)
        ModifyObjectFlags(0, OX_PARAMETER_DISABLED);
    else
        ModifyObjectFlags(OX_PARAMETER_DISABLED, 0);
}

void OXParameter::CheckPostDeletion()
{
    if (m_TypeDescription && m_TypeDescription->CheckFunction)
        m_TypeDescription->CheckFunction(this);
}

int OXParameter::GetMemoryOccupation() { return OXObject::GetMemoryOccupation() + m_Size + 32; }

OXERROR OXParameter::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR result = OXObject::Copy(source, context);
    OXParameter* parameter = Cast(&source);
    // Copying onto itself stops here, since dropping and retaking the type below would destroy the
    // value being copied.
    if (!parameter || parameter == this)
        return result;
    // The source's flags replace this one's: sharing goes with the source it names.
    ModifyObjectFlags(0, OX_PARAMETER_COPIEDFLAGS);
    ModifyObjectFlags(parameter->m_ObjectFlags & OX_PARAMETER_COPIEDFLAGS, 0);
    // This is still the source's owner; RemapDependencies exchanges it if the owner was copied
    // too.
    m_Owner = parameter->m_Owner;
    if (parameter->m_TypeDescription != m_TypeDescription) {
        DropType();
        TakeType(parameter->m_TypeDescription);
    }
    // The type's callback decides how deep the copy goes. The raw copy below duplicates the bytes
    // alone, so a pointer among them would be shared.
    if (m_TypeDescription && m_TypeDescription->CopyFunction)
        m_TypeDescription->CopyFunction(this, parameter);
    else
        SetValue(parameter->m_Buffer, parameter->m_Size);
    return result;
}

OXERROR OXParameter::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR result = OXObject::PrepareDependencies(context);
    if (result != OX_OK)
        return result;
    if (context.IsInMode(OX_DEPENDENCIES_DELETE)) {
        // Run now, while what the value refers to still exists; the
        // destructor then has no type left to run it again.
        if (m_TypeDescription && m_TypeDescription->Registered && m_TypeDescription->DeleteFunction) {
            m_TypeDescription->DeleteFunction(this);
            // From here on the parameter counts as untyped: GetType gives -1 and DropType has only
            // the buffer left to release.
            m_TypeDescription = nullptr;
        }
    } else if (context.IsInMode(GatherReferencedMode)) {
        if (GetParameterClassID() > 0) {
            if (OXObject* object = GetValueObject(0))
                context.PrepareObject(object);
        } else if (XObjectArray* collection = HeldCollection()) {
            collection->Prepare(context);
        }
    }
    return context.FinishPrepareDependencies(this, GetClassID());
}

// Works on this parameter's own buffer, not on a value read from elsewhere. An ID is copied out,
// exchanged through the context and written back; a collection is remapped in place through the
// pointer the buffer holds.
OXERROR OXParameter::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR result = OXObject::RemapDependencies(context);
    if (m_Owner)
        m_Owner = context.Remap(m_Owner);
    if (GetParameterClassID() > 0 && m_Buffer && m_Size >= 4) {
        OX_ID id = 0;
        std::memcpy(&id, m_Buffer, sizeof(id));
        context.RemapID(id);
        std::memcpy(m_Buffer, &id, sizeof(id));
    }
    if (XObjectArray* collection = HeldCollection())
        collection->Remap(context);
    return result;
}

// The buffer of a collection holds a pointer to the array, not its elements, so the value must be
// at least as large as a pointer. Other types give null, which lets callers use the result as
// their type test.
XObjectArray* OXParameter::HeldCollection() const
{
    if (GetGUID() != OXTYPE_COLLECTION || !m_Buffer || m_Size < static_cast<int>(sizeof(XObjectArray*)))
        return nullptr;
    XObjectArray* collection = nullptr;
    std::memcpy(&collection, m_Buffer, sizeof(collection));
    return collection;
}

// ---------------------------------------------------------------------------
// Saving and loading

OXObject* OXReadChunkObject(OXStateChunk* chunk, OXContext* context)
{
    return chunk ? chunk->ReadObject(context) : nullptr;
}

OXStateChunk* OXParameter::StartSaveChunk(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(GetClassID(), file, base);
    // If no derived chunk is started, the base class's chunk is used and the data is appended to
    // it.
    return chunk ? chunk : base;
}

// Closes the chunk only when the object's real class is the one that was just saved. For a derived
// class the size is updated instead, because that class still has its own data to write and closes
// the chunk itself.
void OXParameter::FinishSaveChunk(OXStateChunk* chunk, OX_CLASSID classId)
{
    if (GetClassID() == classId)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
}

void OXParameter::PreSave(OXFile* file, uint32_t flags)
{
    OXObject::PreSave(file, flags);
    if (file && m_TypeDescription && IsSynchroObjectType(m_TypeDescription->TypeGuid))
        file->SaveObject(GetValueObject(0), flags);
}

OXStateChunk* OXParameter::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* chunk = StartSaveChunk(file, flags);
    if (!chunk)
        return nullptr;
    SaveTypeAndValue(chunk);
    FinishSaveChunk(chunk, m_ClassID);
    return chunk;
}

// The order of the tests decides the form: manager, save callback, object class, raw bytes. A type
// with both a manager GUID and a save callback is therefore stored through the manager. A
// parameter saved as a reference stores its GUID and nothing more.
void OXParameter::SaveTypeAndValue(OXStateChunk* chunk)
{
    chunk->WriteIdentifier(TypeAndValueIdentifier);
    chunk->WriteGuid(GetGUID());
    if (m_ObjectFlags & OX_OBJECT_SAVEDASREFERENCE)
        return;
    const OXParameterTypeDesc* type = m_TypeDescription;
    if (!type || (m_ObjectFlags & OX_PARAMETER_OPERATIONRESULT)) {
        chunk->WriteDword(FormNoValue);
        return;
    }
    // Stays 0 when the value has fewer than four bytes.
    int firstWord = 0;
    if (m_Buffer && m_Size >= 4)
        std::memcpy(&firstWord, m_Buffer, sizeof(firstWord));
    if (type->ManagerGuid.IsValid()) {
        // No form word is written here: the manager GUID stands in its place. On loading, its
        // first word is read as the form, its second word is skipped and the integer follows.
        chunk->WriteManagerInt(type->ManagerGuid, firstWord);
    } else if (type->SaveLoadFunction) {
        chunk->WriteDword(FormSaveLoadFunction);
        OXStateChunk* valueChunk = nullptr;
        type->SaveLoadFunction(this, &valueChunk, 0);
        chunk->WriteSubChunk(valueChunk);
        // The callback hands over the chunk it made, and it is deleted here once its contents are
        // written.
        DeleteOXStateChunk(valueChunk);
    } else if (type->ObjectClassId > 0) {
        chunk->WriteDword(FormObject);
        chunk->WriteObject(m_Size >= 4 && m_Context ? m_Context->GetObjectA(static_cast<OX_ID>(firstWord)) : nullptr);
    } else {
        chunk->WriteDword(FormBuffer);
        if (type->TypeGuid == OXTYPE_PARAMETERTYPE) {
            // A type index is a number within the manager, so the type's GUID is stored instead
            // and turned back into an index on loading.
            OXParameterManager* manager = ParameterManager();
            const int index = m_Size >= 4 ? firstWord : -1;
            chunk->WriteGuid(manager ? manager->ParameterTypeToGuid(index) : OXGUID());
        } else {
            chunk->WriteBuffer(m_Size, m_Buffer);
        }
    }
}

OXERROR OXParameter::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXObject::Load(chunk, file);
    // Comes after the base class's load, so that these flags are gone even if that load set them.
    ModifyObjectFlags(0, OX_PARAMETER_LOADCLEAREDFLAGS);
    return LoadTypeAndValue(chunk);
}

OXERROR OXParameter::LoadTypeAndValue(OXStateChunk* chunk)
{
    // A chunk without this section is not an error; type and value stay as they are.
    if (!chunk->SeekIdentifier(TypeAndValueIdentifier))
        return OX_OK;
    const OXGUID storedGuid = chunk->ReadGuid();
    const OXGUID guid = OXTranslateOldParameterType(storedGuid);
    OXParameterManager* manager = ParameterManager();
    OXParameterTypeDesc* description = manager ? manager->GetParameterTypeDescription(guid) : nullptr;
    // If the type is the same and the buffer still has its default size, both are kept and the
    // create callback is not run again. A missing description fails the test before DefaultSize is
    // read, and the parameter ends up untyped and empty.
    if (!(m_TypeDescription && m_TypeDescription == description && m_Size == description->DefaultSize)) {
        DropType();
        m_TypeDescription = nullptr;
        TakeType(description);
    }
    const uint32_t form = chunk->ReadDword();
    if (!m_TypeDescription) {
        if (m_Context)
            m_Context->OutputToConsoleExBeep("%s : Unknown Parameter Type (DLL declaring this parameter may be missing)",
                                             m_Name ? m_Name : "");
        return OXERR_INVALIDPARAMETERTYPE;
    }
    if (form == FormNoValue)
        return OX_OK;
    if (form == FormSaveLoadFunction && m_TypeDescription->SaveLoadFunction) {
        OXStateChunk* valueChunk = chunk->ReadSubChunk();
        if (valueChunk) {
            m_TypeDescription->SaveLoadFunction(this, &valueChunk, 1);
            DeleteOXStateChunk(valueChunk);
        }
        return OX_OK;
    }
    if (form == FormObject) {
        const OX_ID id = chunk->ReadObjectID();
        SetValue(&id, sizeof(id));
        return OX_OK;
    }
    if (form == FormBuffer) {
        if (m_TypeDescription->TypeGuid == OXTYPE_PARAMETERTYPE) {
            // The manager cannot be null here: without one there is no description, and the
            // function has already returned.
            const int index = manager->ParameterGuidToType(chunk->ReadGuid());
            SetValue(&index, sizeof(index));
        } else {
            LoadStoredBuffer(chunk, storedGuid);
        }
        return OX_OK;
    }
    // A manager value: the form word was the manager GUID's first word.
    // A value of form 0 without a save callback is read the same way.
    chunk->ReadDword();
    const int value = chunk->ReadInt();
    SetValue(&value, sizeof(value));
    return OX_OK;
}

// Branches on the GUID as stored, before translation, since that tells how the bytes were written.
// The bytes stay the chunk's property and are copied, not kept.
void OXParameter::LoadStoredBuffer(OXStateChunk* chunk, OXGUID storedGuid)
{
    const void* stored = nullptr;
    const int storedSize = chunk->ReadBufferInPlace(&stored);
    const auto* bytes = static_cast<const uint8_t*>(stored);
    if (storedGuid == OldAttributeTypeGuid) {
        OXAttributeManager* attributes = m_Context ? m_Context->GetAttributeManager() : nullptr;
        if (attributes && bytes && storedSize > 0) {
            // The stored name need not end in a zero, so it is copied with its length to obtain a
            // terminated string.
            XString name(reinterpret_cast<const char*>(bytes), storedSize);
            const int attributeType = attributes->GetAttributeTypeByName(name.CStr());
            SetValue(&attributeType, sizeof(attributeType));
        }
    } else if (storedGuid == OldTimeTypeGuid) {
        // A time shorter than four bytes becomes 0; of a longer one the first four bytes count.
        int firstWord = 0;
        if (bytes && storedSize >= 4)
            std::memcpy(&firstWord, bytes, sizeof(firstWord));
        SetValue(&firstWord, sizeof(firstWord));
    } else if (storedGuid == OldMessageTypeGuid) {
        // Earlier files stored the type's name; the file's own numbering is
        // not known, so the name is numbered in this context.
        if (OXMessageManager* messages = m_Context ? m_Context->GetMessageManager() : nullptr) {
            const char* text = reinterpret_cast<const char*>(bytes);
            const XString name(text ? text : "", text && storedSize > 0 ? storedSize : 0);
            const int messageType = messages->AddMessageType(name.CStr());
            SetValue(&messageType, sizeof(messageType));
        }
    } else if (bytes && storedSize > 0) {
        const OXParameterTypeDesc* type = m_TypeDescription;
        const bool fixedSize = type->DefaultSize > 0 && !(type->TypeFlags & OX_PTYPE_VARIABLESIZE);
        if (fixedSize) {
            // The type's own size wins over the stored one: its callbacks
            // read DefaultSize bytes whatever the file held.
            // ResizeBuffer keeps a block of that size as it is: asked only
            // when it would change it.
            if (m_Size != type->DefaultSize || !m_Buffer)
                ResizeBuffer(type->DefaultSize);
            // With a default size of 12, a stored value of 8 bytes fills bytes 0 to 7 and leaves 8
            // to 11 zero, while one of 16 bytes loses its last four.
            const int copied = storedSize < m_Size ? storedSize : m_Size;
            // A value stored whole replaces every byte; a shorter one is
            // followed by zeros.
            if (copied > 0 && copied == m_Size) {
                MoveValue(m_Buffer, bytes, copied);
            } else {
                std::memset(m_Buffer, 0, static_cast<size_t>(m_Size));
                std::memcpy(m_Buffer, bytes, static_cast<size_t>(copied));
            }
        } else if (type->TypeGuid == OXTYPE_STRING && bytes[storedSize - 1] != '\0') {
            // Five stored bytes without a final zero get a six-byte buffer, so that code reading
            // the value as a C string finds its end.
            if (ResizeBuffer(storedSize + 1)) {
                std::memcpy(m_Buffer, bytes, static_cast<size_t>(storedSize));
                // Written explicitly because ResizeBuffer keeps the old contents, and does not
                // zero them, when the size is already right.
                static_cast<uint8_t*>(m_Buffer)[storedSize] = '\0';
            }
        } else {
            // For values of variable size the buffer takes the stored length.
            SetValue(bytes, storedSize);
        }
    }
}

// ---------------------------------------------------------------------------
// Class registration

void* OXParameter::operator new(size_t size) { return OXAllocateObjectOnLine(size, ReadLineStart, true); }

// Passes false where the ordinary form passes true, in keeping with a form of new that reports
// failure by returning null.
void* OXParameter::operator new(size_t size, const std::nothrow_t&) noexcept
{
    return OXAllocateObjectOnLine(size, ReadLineStart, false);
}

void OXParameter::operator delete(void* object) noexcept { OXFreeObject(object); }

// The language calls this form when a constructor throws during a nothrow new; an ordinary delete
// uses the one above.
void OXParameter::operator delete(void* object, const std::nothrow_t&) noexcept { OXFreeObject(object); }

OXObject* OXParameter::CreateInstance(OXContext* context) { return new OXParameter(context); }

const char* OXParameter::GetClassNameA() { return "Parameter"; }

void OXParameter::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_OBJECT);
}

// The class adds no dependency options of its own.
const char* OXParameter::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXParameter::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

// The class test has to come first, because static_cast checks nothing at run time. Objects of
// derived classes pass; others give null.
OXParameter* OXParameter::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXParameter*>(object) : nullptr;
}
