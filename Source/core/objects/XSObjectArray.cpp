/*
 * Implements the compact id list on the shared id templates, except for Load, which reads the
 * sequence itself in either of two chunk layouts.
 */
#include "XSObjectArray.h"

#include "XObjectArrayAlgorithms.h"

using namespace XObjectArrayAlgorithms;

int XSObjectArray::AddIfNotHere(OX_ID id) { return AddIdIfNotHere(*this, id); }

int XSObjectArray::AddIfNotHere(OXObject* object) { return object ? AddIfNotHere(object->GetID()) : 0; }

int XSObjectArray::RemoveObject(OXObject* object) { return object ? Remove(object->GetID()) : 0; }

int XSObjectArray::FindObject(OXObject* object) const { return IsHere(object ? object->GetID() : 0) ? 1 : 0; }

OXObject* XSObjectArray::GetObjectA(OXContext* context, int index) const { return ObjectAt(*this, context, index); }

int XSObjectArray::Check(OXContext* context) { return CheckIds(*this, context); }

void XSObjectArray::Save(OXStateChunk* chunk, OXContext* context) const { SaveIds(*this, chunk, context); }

void XSObjectArray::Load(OXStateChunk* chunk)
{
    if (!chunk)
        return;
    bool legacy = false;
    const int count = StartCompactSequence(chunk, legacy);
    // StartCompactSequence has held the count against the dwords left in the chunk, so Resize gets
    // no number beyond them. A count of 0 leaves the present ids as they are.
    if (count == 0)
        return;
    Resize(count);
    // Chunks before version 4 hold plain ints; later ones are read as object ids.
    for (int index = 0; index < count; ++index)
        (*this)[index] = legacy ? static_cast<OX_ID>(chunk->ReadInt()) : chunk->ReadObjectID();
}

void XSObjectArray::Prepare(OXDependenciesContext& context) const { PrepareIds(*this, context); }

void XSObjectArray::Remap(OXDependenciesContext& context) { RemapIds(*this, context); }
