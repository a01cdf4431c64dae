// Copy, create, delete, check and save callbacks of the built-in types whose
// values are plain bytes, object ids, or pointers to objects they own.
#include <cstring>
#include <new>

#include "OX2dCurve.h"
#include "OXBuiltinParameterCallbacks.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXParameter.h"
#include "OXParameterManager.h"
#include "OXStateChunk.h"
#include "XObjectArray.h"

namespace {

// The identifier alone carries the mode: for none and all nothing follows it, and just the
// per-class one is followed by data, as pairs of class id and options word.
constexpr uint32_t DependenciesNoneIdentifier = 0x12248766;
constexpr uint32_t DependenciesAllIdentifier = 0x12248767;
constexpr uint32_t DependenciesPerClassIdentifier = 0x12248768;
constexpr uint32_t CollectionIdentifier = 80;
constexpr OX_CLASSID CollectionChunkClass = 80;
constexpr uint32_t CurveIdentifier = 14;
constexpr OX_CLASSID CurveChunkClass = 14;
// "Collection" is created with this index in a fresh registry.
constexpr int RegisteredParameterDefault = 23;

// Writes straight into the value, no push to destinations: at most the
// value's size is written.
void WriteValueBytes(OXParameter* parameter, const void* bytes, int count)
{
    void* data = parameter->GetWriteDataPtr();
    const int size = parameter->GetDataSize();
    // The smaller of the two sizes wins: 64 bytes offered to a 16-byte value write 16, and 4 bytes
    // offered to it leave the last 12 as they were.
    if (data && size > 0)
        std::memcpy(data, bytes, static_cast<size_t>(size < count ? size : count));
}

// The pointer a pointer-family value holds, null when it holds none.
template <class Owned> Owned* HeldPointer(OXParameter* parameter, int update)
{
    const void* data = parameter ? parameter->GetReadDataPtr(update) : nullptr;
    // A value smaller than a pointer counts as holding none, so the copy below can't read past its
    // end.
    if (!data || parameter->GetDataSize() < static_cast<int>(sizeof(Owned*)))
        return nullptr;
    Owned* held = nullptr;
    std::memcpy(&held, data, sizeof(held));
    return held;
}

// Stores the address in place when the value has room for a pointer, and otherwise lets SetValue
// take it with the pointer's size. The object held before is not freed here, so a caller that
// replaces one has to keep its own pointer to it.
template <class Owned> void HoldPointer(OXParameter* parameter, Owned* held)
{
    if (parameter->GetDataSize() >= static_cast<int>(sizeof(held)) && parameter->GetWriteDataPtr())
        WriteValueBytes(parameter, &held, static_cast<int>(sizeof(held)));
    else
        parameter->SetValue(&held, static_cast<int>(sizeof(held)));
}

OXParameterTypeDesc* DescriptionOf(OXParameter* parameter)
{
    return parameter ? parameter->GetTypeDescription() : nullptr;
}

// Picks the table of default options by the parameter's type; a type that is none of the three
// tested falls to copy. Creating and saving must agree on this mode, because saving leaves out the
// words that equal the defaults which creating filled in.
int DependenciesMode(OXParameter* parameter)
{
    const OXGUID guid = parameter->GetGUID();
    if (guid == OXTYPE_DELETEDEPENDENCIES)
        return OX_DEPENDENCIES_DELETE;
    if (guid == OXTYPE_REPLACEDEPENDENCIES)
        return OX_DEPENDENCIES_REPLACE;
    if (guid == OXTYPE_SAVEDEPENDENCIES)
        return OX_DEPENDENCIES_SAVE;
    return OX_DEPENDENCIES_COPY;
}

// The chunk comes back already open for writing, so the caller has to close it before handing it
// on. Null when memory runs out.
OXStateChunk* NewWriteChunk(OX_CLASSID classId = 0)
{
    auto* chunk = new (std::nothrow) OXStateChunk(classId);
    if (chunk)
        chunk->StartWrite();
    return chunk;
}

} // namespace

// Copies by saving the source and loading the result into the destination, so the two need not
// store their values alike. Nothing happens when either type has no save callback or when the
// source produces no chunk, as with OXPointerSaveLoadFunction. The chunk in between is owned and
// freed here.
void OXCopyParameterThroughChunk(OXParameter* destination, OXParameter* source)
{
    OXParameterTypeDesc* sourceType = DescriptionOf(source);
    OXParameterTypeDesc* destinationType = DescriptionOf(destination);
    if (!sourceType || !destinationType || !sourceType->SaveLoadFunction || !destinationType->SaveLoadFunction)
        return;
    OXStateChunk* chunk = nullptr;
    sourceType->SaveLoadFunction(source, &chunk, 0);
    if (!chunk)
        return;
    destinationType->SaveLoadFunction(destination, &chunk, 1);
    delete chunk;
}

// Goes through SetValue with the source's size, unlike the byte copies below, which write into the
// destination's existing buffer.
void OXCopyParameterBySetValue(OXParameter* destination, OXParameter* source)
{
    if (destination && source)
        destination->SetValue(source->GetReadDataPtr(0), source->GetDataSize());
}

// Copies four bytes whatever the source's size. A source with fewer leaves the destination
// untouched, and a smaller destination takes just what fits.
void OXCopyFirstWord(OXParameter* destination, OXParameter* source)
{
    if (!destination || !source || source->GetDataSize() < 4)
        return;
    if (const void* data = source->GetReadDataPtr(0))
        WriteValueBytes(destination, data, 4);
}

// The destination keeps its own size: a 12-byte source changes the first 12 bytes of a 16-byte
// destination and leaves the last four, while an 8-byte destination takes the first eight.
void OXCopyBySize(OXParameter* destination, OXParameter* source)
{
    if (!destination || !source)
        return;
    // Never more than the source holds.
    if (const void* data = source->GetReadDataPtr(0))
        WriteValueBytes(destination, data, source->GetDataSize());
}

void OXCopyNothing(OXParameter*, OXParameter*) {}

// Replaces the zeroed buffer a new value starts with by an identity matrix, since a matrix of
// zeros would collapse whatever it transforms.
OXERROR OXMatrixCreateFunction(OXParameter* parameter)
{
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    WriteValueBytes(parameter, identity, static_cast<int>(sizeof(identity)));
    return OX_OK;
}

// An address means nothing once it is read back, so saving reports no chunk and loading leaves the
// value alone. A copy through a chunk therefore does nothing for a type that uses this.
void OXPointerSaveLoadFunction(OXParameter*, OXStateChunk** chunk, int load)
{
    if (!load && chunk)
        *chunk = nullptr;
}

OXERROR OXRegisteredParameterCreateFunction(OXParameter* parameter)
{
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    OXContext* context = parameter->GetOXContext();
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    // The enum is brought up to date before the default is written. Without a context or manager
    // this step is skipped and the value is still set.
    if (manager && !manager->IsRegisteredEnumValid())
        manager->UpdateRegisteredParameterEnum();
    const int value = RegisteredParameterDefault;
    WriteValueBytes(parameter, &value, 4);
    return OX_OK;
}

void OXObjectCheckFunction(OXParameter* parameter)
{
    if (!parameter || parameter->GetDataSize() < 4)
        return;
    void* data = parameter->GetWriteDataPtr();
    OXContext* context = parameter->GetOXContext();
    if (!data || !context)
        return;
    OX_ID id = 0;
    std::memcpy(&id, data, 4);
    // An id whose object is gone becomes 0, the id for no object, so later lookups don't chase a
    // deleted object. An id of 0 needs no lookup.
    if (id && !context->GetObjectA(id)) {
        id = 0;
        std::memcpy(data, &id, 4);
    }
}

// Gives the parameter its own object, with the mode set to none and the default words of its type
// filled in. Loading relies on those words, because a saved per-class chunk lists just the
// differences from them. OXDependenciesDeleteFunction frees the object.
OXERROR OXDependenciesCreateFunction(OXParameter* parameter)
{
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    auto* dependencies = new (std::nothrow) OXDependencies;
    if (!dependencies)
        return OXERR_OUTOFMEMORY;
    dependencies->SetFlags(OX_DEPENDENCIES_NONE);
    OXCopyDefaultClassDependencies(*dependencies, DependenciesMode(parameter));
    HoldPointer(parameter, dependencies);
    return OX_OK;
}

void OXDependenciesDeleteFunction(OXParameter* parameter)
{
    OXDependencies* dependencies = HeldPointer<OXDependencies>(parameter, 0);
    if (!dependencies)
        return;
    // The value lets go of the pointer before the object is freed, so it does not name a dead
    // object at any moment.
    HoldPointer<OXDependencies>(parameter, nullptr);
    delete dependencies;
}

// Copies the contents into the destination's own object. Copying the pointer would leave two
// parameters owning one object, and both would delete it.
void OXDependenciesCopyFunction(OXParameter* destination, OXParameter* source)
{
    OXDependencies* target = HeldPointer<OXDependencies>(destination, 1);
    OXDependencies* origin = HeldPointer<OXDependencies>(source, 1);
    if (!target || !origin || target == origin)
        return;
    // The casts assign just the array of class words; the mode is carried over by the SetFlags
    // call after it.
    static_cast<XSArray<uint32_t>&>(*target) = static_cast<const XSArray<uint32_t>&>(*origin);
    target->SetFlags(origin->GetFlags());
}

// Loading fills the object the parameter already holds and does nothing without one. Saving sets
// *chunk to null first, so the caller sees null on each path that fails.
void OXDependenciesSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load)
{
    if (!parameter || !chunk)
        return;
    OXDependencies* dependencies = HeldPointer<OXDependencies>(parameter, 0);
    if (load) {
        OXStateChunk* source = *chunk;
        if (!source || !dependencies)
            return;
        if (source->SeekIdentifier(DependenciesNoneIdentifier)) {
            dependencies->SetFlags(OX_DEPENDENCIES_NONE);
        } else if (source->SeekIdentifier(DependenciesAllIdentifier)) {
            dependencies->SetFlags(OX_DEPENDENCIES_ALL);
        } else {
            // A negative size means the chunk has none of the three identifiers, and the value
            // then stays as it was.
            const int size = source->SeekIdentifierAndReturnSize(DependenciesPerClassIdentifier);
            if (size < 0)
                return;
            dependencies->SetFlags(OX_DEPENDENCIES_PERCLASS);
            // Each pair takes two dwords, so 24 bytes give three pairs and a remainder under eight
            // bytes is ignored.
            for (int pair = 0; pair < size / 8; ++pair) {
                const OX_CLASSID classId = static_cast<OX_CLASSID>(source->ReadDword());
                const uint32_t options = source->ReadDword();
                // Both dwords are read before the test, so a class id outside the table is skipped
                // without shifting the pairs after it.
                if (classId >= 0 && classId < dependencies->Size())
                    (*dependencies)[classId] = options;
            }
        }
        return;
    }
    *chunk = nullptr;
    if (!dependencies)
        return;
    OXStateChunk* saved = NewWriteChunk();
    if (!saved)
        return;
    switch (dependencies->GetFlags()) {
    case OX_DEPENDENCIES_NONE:
        saved->WriteIdentifier(DependenciesNoneIdentifier);
        break;
    case OX_DEPENDENCIES_ALL:
        saved->WriteIdentifier(DependenciesAllIdentifier);
        break;
    case OX_DEPENDENCIES_PERCLASS: {
        saved->WriteIdentifier(DependenciesPerClassIdentifier);
        const OXDependencies* defaults = OXGetDefaultClassDependencies(DependenciesMode(parameter));
        // Class 0 is not saved. A word equal to its default is left out: with a default of 1 for
        // class 5, a held 1 writes nothing and a held 3 writes the pair 5, 3. Without a default
        // table each word is written.
        for (OX_CLASSID classId = 1; classId < dependencies->Size(); ++classId) {
            const uint32_t options = (*dependencies)[classId];
            if (defaults && options == defaults->GetClassWord(classId))
                continue;
            saved->WriteDword(static_cast<uint32_t>(classId));
            saved->WriteDword(options);
        }
        break;
    }
    default:
        break;
    }
    saved->CloseChunk();
    *chunk = saved;
}

// The value starts with an empty chunk of its own, so copying and loading have a target to clone
// into.
OXERROR OXStateChunkCreateFunction(OXParameter* parameter)
{
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    auto* chunk = new (std::nothrow) OXStateChunk;
    if (!chunk)
        return OXERR_OUTOFMEMORY;
    HoldPointer(parameter, chunk);
    return OX_OK;
}

void OXStateChunkDeleteFunction(OXParameter* parameter)
{
    OXStateChunk* chunk = HeldPointer<OXStateChunk>(parameter, 0);
    if (!chunk)
        return;
    HoldPointer<OXStateChunk>(parameter, nullptr);
    delete chunk;
}

// Clones the contents and leaves each parameter with its own chunk; the last test keeps a chunk
// from being cloned onto itself.
void OXStateChunkCopyFunction(OXParameter* destination, OXParameter* source)
{
    OXStateChunk* target = HeldPointer<OXStateChunk>(destination, 1);
    OXStateChunk* origin = HeldPointer<OXStateChunk>(source, 1);
    if (target && origin && target != origin)
        target->Clone(origin);
}

// The held chunk is itself the saved form, with no identifier around it. Both directions copy: the
// caller may delete the chunk it gets or gave, as OXCopyParameterThroughChunk does, without
// touching the value.
void OXStateChunkSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load)
{
    if (!parameter || !chunk)
        return;
    OXStateChunk* held = HeldPointer<OXStateChunk>(parameter, 0);
    if (load) {
        if (held && *chunk)
            held->Clone(*chunk);
        return;
    }
    *chunk = held ? new (std::nothrow) OXStateChunk(*held) : nullptr;
}

OXERROR OXCollectionCreateFunction(OXParameter* parameter)
{
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    auto* list = new (std::nothrow) XObjectArray;
    if (!list)
        return OXERR_OUTOFMEMORY;
    HoldPointer(parameter, list);
    return OX_OK;
}

void OXCollectionDeleteFunction(OXParameter* parameter)
{
    XObjectArray* list = HeldPointer<XObjectArray>(parameter, 0);
    if (!list)
        return;
    delete list;
    HoldPointer<XObjectArray>(parameter, nullptr);
}

// Dead ids are set to 0 in place and not removed, so the list keeps its length and the other
// elements keep their positions.
void OXCollectionCheckFunction(OXParameter* parameter)
{
    XObjectArray* list = HeldPointer<XObjectArray>(parameter, 0);
    OXContext* context = parameter ? parameter->GetOXContext() : nullptr;
    if (!list || !context)
        return;
    for (OX_ID& id : *list)
        if (id && !context->GetObjectA(id))
            id = 0;
}

void OXCollectionCopyFunction(OXParameter* destination, OXParameter* source)
{
    XObjectArray* target = HeldPointer<XObjectArray>(destination, 0);
    XObjectArray* origin = HeldPointer<XObjectArray>(source, 0);
    if (!target || !origin || target == origin)
        return;
    // Sizing the target first makes each index of the loop valid and drops surplus elements of a
    // longer target.
    target->Resize(origin->Size());
    for (int index = 0; index < origin->Size(); ++index)
        (*target)[index] = (*origin)[index];
}

void OXCollectionSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load)
{
    if (!parameter || !chunk)
        return;
    XObjectArray* list = HeldPointer<XObjectArray>(parameter, 0);
    if (load) {
        OXStateChunk* source = *chunk;
        // A chunk without the identifier leaves the list as it was, while one whose array can't be
        // read empties it below.
        if (!list || !source || !source->SeekIdentifier(CollectionIdentifier))
            return;
        const XObjectArray* read = source->ReadXObjectArray();
        list->Resize(read ? read->Size() : 0);
        for (int index = 0; read && index < read->Size(); ++index)
            (*list)[index] = (*read)[index];
        return;
    }
    *chunk = nullptr;
    if (!list)
        return;
    OXStateChunk* saved = NewWriteChunk(CollectionChunkClass);
    if (!saved)
        return;
    saved->WriteIdentifier(CollectionIdentifier);
    list->Save(saved, parameter->GetOXContext());
    saved->CloseChunk();
    *chunk = saved;
}

OXERROR OXCurveCreateFunction(OXParameter* parameter)
{
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    auto* curve = new (std::nothrow) OX2dCurve;
    if (!curve)
        return OXERR_OUTOFMEMORY;
    HoldPointer(parameter, curve);
    return OX_OK;
}

void OXCurveDeleteFunction(OXParameter* parameter)
{
    OX2dCurve* curve = HeldPointer<OX2dCurve>(parameter, 0);
    if (!curve)
        return;
    delete curve;
    HoldPointer<OX2dCurve>(parameter, nullptr);
}

void OXCurveCopyFunction(OXParameter* destination, OXParameter* source)
{
    OX2dCurve* target = HeldPointer<OX2dCurve>(destination, 0);
    OX2dCurve* origin = HeldPointer<OX2dCurve>(source, 0);
    if (target && origin && target != origin)
        *target = *origin;
}

// The curve travels as a chunk within the chunk, written by Dump and read by Read. Loading works
// on the curve the parameter already holds.
void OXCurveSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load)
{
    if (!parameter || !chunk)
        return;
    OX2dCurve* curve = HeldPointer<OX2dCurve>(parameter, 0);
    if (load) {
        OXStateChunk* source = *chunk;
        if (!source || !source->SeekIdentifier(CurveIdentifier))
            return;
        OXStateChunk* dump = source->ReadSubChunk();
        if (dump && curve)
            curve->Read(dump);
        // The sub-chunk belongs to this function and is freed even when there is no curve to read
        // it into.
        delete dump;
        return;
    }
    *chunk = nullptr;
    OXStateChunk* saved = NewWriteChunk(CurveChunkClass);
    if (!saved)
        return;
    saved->WriteIdentifier(CurveIdentifier);
    // Without a curve the saved chunk still has its identifier, with no sub-chunk after it.
    if (curve) {
        OXStateChunk* dump = curve->Dump();
        saved->WriteSubChunk(dump);
        delete dump;
    }
    saved->CloseChunk();
    *chunk = saved;
}
