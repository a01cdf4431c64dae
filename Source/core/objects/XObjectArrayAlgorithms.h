#pragma once
// What the id arrays (XObjectArray, XSObjectArray) and the pointer arrays
// (XObjectPointerArray, XSObjectPointerArray) share, whatever their storage.
#include "OXContext.h"
#include "OXDefines.h"
#include "OXDependenciesContext.h"
#include "OXObject.h"
#include "OXStateChunk.h"

namespace XObjectArrayAlgorithms {

template <class IdArray>
int AddIdIfNotHere(IdArray& ids, OX_ID id)
{
    if (ids.IsHere(id))
        return 0;
    ids.PushBack(id);
    return 1;
}

template <class IdArray>
OXObject* ObjectAt(const IdArray& ids, OXContext* context, int index)
{
    if (!context || index < 0 || index >= ids.Size())
        return nullptr;
    return context->GetObjectA(ids[index]);
}

// Keeps, in order, the entries the predicate accepts; 1 when any was dropped.
template <class Array, class Keep>
int KeepOnly(Array& entries, Keep keep)
{
    int kept = 0;
    for (int index = 0; index < entries.Size(); ++index)
        if (keep(entries[index]))
            entries[kept++] = entries[index];
    if (kept == entries.Size())
        return 0;
    entries.Resize(kept);
    return 1;
}

template <class IdArray>
int CheckIds(IdArray& ids, OXContext* context)
{
    if (!context)
        return 0;
    return KeepOnly(ids, [context](OX_ID id) { return context->GetObjectA(id) != nullptr; });
}

template <class PointerArray>
int CheckPointers(PointerArray& objects)
{
    return KeepOnly(objects, [](OXObject* object) { return object && !object->IsToBeDeleted(); });
}

// Without a context the ids go out as they are; with one, as object references.
template <class IdArray>
void SaveIds(const IdArray& ids, OXStateChunk* chunk, OXContext* context)
{
    if (chunk)
        chunk->WriteObjectSequence(ids.Begin(), ids.Size(), context);
}

template <class PointerArray>
void SavePointers(const PointerArray& objects, OXStateChunk* chunk)
{
    if (chunk)
        chunk->WriteObjectSequence(objects.Begin(), objects.Size());
}

template <class IdArray>
void PrepareIds(const IdArray& ids, OXDependenciesContext& context)
{
    OXContext* owner = context.GetContext();
    if (!owner)
        return;
    for (int index = 0; index < ids.Size(); ++index)
        if (OXObject* object = owner->GetObjectA(ids[index]))
            context.PrepareObject(object);
}

template <class PointerArray>
void PreparePointers(const PointerArray& objects, OXDependenciesContext& context)
{
    for (int index = 0; index < objects.Size(); ++index)
        if (OXObject* object = objects[index])
            context.PrepareObject(object);
}

template <class IdArray>
void RemapIds(IdArray& ids, OXDependenciesContext& context)
{
    for (OX_ID& id : ids)
        context.RemapID(id);
}

template <class PointerArray>
void RemapPointers(PointerArray& objects, OXDependenciesContext& context)
{
    for (OXObject*& object : objects)
        if (object)
            object = context.Remap(object);
}

// Opens the id sequence the compact arrays load. Chunks older than version 4
// wrote a four-dword header and the count as plain ints before the ids.
// Returns the count, or 0 when there is nothing to read or the count asks
// for more entries than dwords remain.
inline int StartCompactSequence(OXStateChunk* chunk, bool& legacy)
{
    constexpr int16_t firstVersionWithIdSequences = 4;
    constexpr int legacySequenceHeader = 4;
    int count = chunk->StartReadSequence();
    if (count == 0)
        return 0;
    legacy = chunk->GetChunkVersion() < firstVersionWithIdSequences;
    if (legacy) {
        chunk->Skip(legacySequenceHeader);
        count = chunk->ReadInt();
    }
    const int remaining = chunk->GetDataSize() / 4 - chunk->GetCurrentPos();
    return count > 0 && count <= remaining ? count : 0;
}

} // namespace XObjectArrayAlgorithms
