/*
 * Implements the pointer list by handing its work to the shared pointer templates; Load replaces
 * the whole content with what the chunk yields, or empties the list when it yields no array.
 */
#include "XObjectPointerArray.h"

#include "XObjectArrayAlgorithms.h"

using namespace XObjectArrayAlgorithms;

OX_ID XObjectPointerArray::GetObjectID(int index) const
{
    if (index < 0 || index >= Size() || !(*this)[index])
        return 0;
    return (*this)[index]->GetID();
}

// Null entries are dropped too, along with the marked objects.
int XObjectPointerArray::Check() { return CheckPointers(*this); }

void XObjectPointerArray::Save(OXStateChunk* chunk) const { SavePointers(*this, chunk); }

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

void XObjectPointerArray::Prepare(OXDependenciesContext& context) const { PreparePointers(*this, context); }

void XObjectPointerArray::Remap(OXDependenciesContext& context) { RemapPointers(*this, context); }
