/*
 * Implements the id list on the shared templates of XObjectArrayAlgorithms; the overloads for
 * objects turn the pointer into its id first. GetObjectA, Check and Prepare resolve ids through a
 * context, so they may meet ids whose object is gone.
 */
#include "XObjectArray.h"

#include "XObjectArrayAlgorithms.h"
#include "XObjectPointerArray.h"

using namespace XObjectArrayAlgorithms;

int XObjectArray::AddIfNotHere(OX_ID id) { return AddIdIfNotHere(*this, id); }

int XObjectArray::AddIfNotHere(OXObject* object) { return object ? AddIfNotHere(object->GetID()) : 0; }

int XObjectArray::RemoveObject(OXObject* object) { return object ? Remove(object->GetID()) : 0; }

// A null object is looked up as id 0, so it counts as found if the list holds a 0.
int XObjectArray::FindObject(OXObject* object) const { return IsHere(object ? object->GetID() : 0) ? 1 : 0; }

OXObject* XObjectArray::GetObjectA(OXContext* context, int index) const { return ObjectAt(*this, context, index); }

void XObjectArray::ConvertFromObjects(const XObjectPointerArray& objects)
{
    Resize(0);
    Reserve(objects.Size());
    // Nulls are skipped, so positions can shift: A, null, B gives two ids.
    for (OXObject* object : objects)
        if (object)
            PushBack(object->GetID());
}

int XObjectArray::Check(OXContext* context) { return CheckIds(*this, context); }

void XObjectArray::Save(OXStateChunk* chunk, OXContext* context) const { SaveIds(*this, chunk, context); }

void XObjectArray::Load(OXStateChunk* chunk)
{
    if (!chunk)
        return;
    const XObjectArray* loaded = chunk->ReadXObjectArray();
    // A chunk that yields no array empties the list, while a null chunk leaves it alone.
    if (loaded)
        XArray<OX_ID>::operator=(*loaded);
    else
        Resize(0);
}

void XObjectArray::Prepare(OXDependenciesContext& context) const { PrepareIds(*this, context); }

void XObjectArray::Remap(OXDependenciesContext& context) { RemapIds(*this, context); }
