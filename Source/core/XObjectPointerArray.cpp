/*
 * Keeps a list of object pointers, in which null entries are allowed. Check drops nulls and
 * objects marked for deletion, and has to run while the listed objects still exist because it
 * reads each one.
 */
#include "XObjectPointerArray.h"

#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXObject.h"
#include "OXStateChunk.h"

OX_ID XObjectPointerArray::GetObjectID(int index) const
{
    if (index < 0 || index >= Size() || !(*this)[index])
        return 0;
    return (*this)[index]->GetID();
}

int XObjectPointerArray::Check()
{
    // Survivors move down in place and keep their order; the result is 1 only when something was
    // dropped.
    int kept = 0;
    for (int index = 0; index < Size(); ++index) {
        OXObject* object = (*this)[index];
        if (object && !object->IsToBeDeleted())
            (*this)[kept++] = object;
    }
    if (kept == Size())
        return 0;
    Resize(kept);
    return 1;
}

void XObjectPointerArray::Save(OXStateChunk* chunk) const
{
    if (!chunk)
        return;
    // Null entries count too, since the loop below writes one item for each slot.
    chunk->StartObjectIDSequence(Size());
    for (OXObject* object : *this)
        chunk->WriteObjectSequence(object);
}

void XObjectPointerArray::Load(OXContext* context, OXStateChunk* chunk)
{
    if (!chunk)
        return;
    const XObjectPointerArray* loaded = chunk->ReadXObjectArray(context);
    if (loaded)
        XArray<OXObject*>::operator=(*loaded);
    else
        Resize(0);
}

void XObjectPointerArray::Prepare(OXDependenciesContext& context) const
{
    for (int index = 0; index < Size(); ++index)
        if (OXObject* object = (*this)[index])
            context.PrepareObject(object);
}

void XObjectPointerArray::Remap(OXDependenciesContext& context)
{
    // The loop variable is a reference to the slot, so the remapped pointer replaces the old one.
    for (OXObject*& object : *this)
        if (object)
            object = context.Remap(object);
}
