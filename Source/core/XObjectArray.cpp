/*
 * Keeps a list of object ids and turns them into objects through a context only when needed. An id
 * may therefore outlive its object, and Check removes such entries. Save and Load move the list
 * through a state chunk, while Prepare and Remap serve dependency processing.
 */
#include "XObjectArray.h"

#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXObject.h"
#include "OXStateChunk.h"
#include "XObjectPointerArray.h"

int XObjectArray::AddIfNotHere(OX_ID id)
{
    if (IsHere(id))
        return 0;
    PushBack(id);
    return 1;
}

int XObjectArray::AddIfNotHere(OXObject* object) { return object ? AddIfNotHere(object->GetID()) : 0; }

int XObjectArray::RemoveObject(OXObject* object) { return object ? Remove(object->GetID()) : 0; }

// A null object is searched as id 0.
int XObjectArray::FindObject(OXObject* object) const { return IsHere(object ? object->GetID() : 0) ? 1 : 0; }

OXObject* XObjectArray::GetObjectA(OXContext* context, int index) const
{
    if (!context || index < 0 || index >= Size())
        return nullptr;
    return context->GetObjectA((*this)[index]);
}

void XObjectArray::ConvertFromObjects(const XObjectPointerArray& objects)
{
    Resize(0);
    Reserve(objects.Size());
    for (OXObject* object : objects)
        if (object)
            PushBack(object->GetID());
}

int XObjectArray::Check(OXContext* context)
{
    if (!context)
        return 0;
    // Survivors slide down in order: ids 5, 7, 9 with 7 gone become 5, 9 and kept ends at 2.
    int kept = 0;
    for (int index = 0; index < Size(); ++index)
        if (context->GetObjectA((*this)[index]))
            (*this)[kept++] = (*this)[index];
    // This must be read before Resize, which makes both numbers equal.
    const bool removed = kept != Size();
    Resize(kept);
    return removed ? 1 : 0;
}

void XObjectArray::Save(OXStateChunk* chunk, OXContext* context) const
{
    if (!chunk)
        return;
    chunk->StartObjectIDSequence(Size());
    for (OX_ID id : *this) {
        // An id without an object is written as a null object, so the number of entries still
        // matches the announced size.
        if (context)
            chunk->WriteObjectSequence(context->GetObjectA(id));
        else
            chunk->WriteObjectIDSequence(id);
    }
}

void XObjectArray::Load(OXStateChunk* chunk)
{
    if (!chunk)
        return;
    const XObjectArray* loaded = chunk->ReadXObjectArray();
    if (loaded)
        XArray<OX_ID>::operator=(*loaded);
    else
        Resize(0);
}

void XObjectArray::Prepare(OXDependenciesContext& context) const
{
    OXContext* owner = context.GetContext();
    if (!owner)
        return;
    for (int index = 0; index < Size(); ++index)
        if (OXObject* object = owner->GetObjectA((*this)[index]))
            context.PrepareObject(object);
}

void XObjectArray::Remap(OXDependenciesContext& context)
{
    for (OX_ID& id : *this)
        context.RemapID(id);
}
