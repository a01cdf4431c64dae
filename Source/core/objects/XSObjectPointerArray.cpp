/*
 * Implements the compact pointer list on the shared pointer templates; Load resolves the stored
 * entries to objects one at a time.
 */
#include "XSObjectPointerArray.h"

#include "XObjectArrayAlgorithms.h"

using namespace XObjectArrayAlgorithms;

int XSObjectPointerArray::Check() { return CheckPointers(*this); }

void XSObjectPointerArray::Save(OXStateChunk* chunk) const { SavePointers(*this, chunk); }

void XSObjectPointerArray::Load(OXContext* context, OXStateChunk* chunk)
{
    if (!context || !chunk)
        return;
    bool legacy = false;
    const int count = StartCompactSequence(chunk, legacy);
    if (count == 0)
        return;
    for (int index = 0; index < count; ++index) {
        OXObject* object =
            legacy ? context->GetObjectA(static_cast<OX_ID>(chunk->ReadInt())) : chunk->ReadObject(context);
        // The entry has been read before this test, so a missing object does not shift the reading
        // of later ones. Three entries with one missing append two.
        if (object)
            PushBack(object);
    }
}

void XSObjectPointerArray::Prepare(OXDependenciesContext& context) const { PreparePointers(*this, context); }

void XSObjectPointerArray::Remap(OXDependenciesContext& context) { RemapPointers(*this, context); }
