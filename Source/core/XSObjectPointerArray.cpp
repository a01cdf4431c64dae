/*
 * Keeps a list of object pointers and reads it from a chunk in either of two layouts. Entries
 * become objects during loading, so Load needs a context as well as a chunk. Check, Prepare and
 * Remap work directly on the pointers.
 */
#include "XSObjectPointerArray.h"

#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXObject.h"
#include "OXStateChunk.h"

namespace {

bool CountFits(OXStateChunk* chunk, int count)
{
    const int remaining = chunk->GetDataSize() / 4 - chunk->GetCurrentPos();
    // A count of zero or less is refused along with one larger than the dwords left.
    return count > 0 && count <= remaining;
}

constexpr int16_t FirstVersionWithIdSequences = 4;
constexpr int LegacySequenceHeader = 4;

} // namespace

int XSObjectPointerArray::Check()
{
    int kept = 0;
    for (int index = 0; index < Size(); ++index) {
        OXObject* object = (*this)[index];
        if (object && !object->IsToBeDeleted())
            (*this)[kept++] = object;
    }
    // Equal numbers mean that no entry was null or marked for deletion, so the list keeps its
    // size.
    if (kept == Size())
        return 0;
    Resize(kept);
    return 1;
}

void XSObjectPointerArray::Save(OXStateChunk* chunk) const
{
    if (!chunk)
        return;
    chunk->StartObjectIDSequence(Size());
    for (OXObject* object : *this)
        chunk->WriteObjectSequence(object);
}

void XSObjectPointerArray::Load(OXContext* context, OXStateChunk* chunk)
{
    if (!context || !chunk)
        return;
    int count = chunk->StartReadSequence();
    if (count == 0)
        return;
    const bool legacy = chunk->GetChunkVersion() < FirstVersionWithIdSequences;
    // Before version 4 the entries are bare ids that the context must look up; from version 4 on
    // the chunk resolves them itself.
    if (legacy) {
        chunk->Skip(LegacySequenceHeader);
        count = chunk->ReadInt();
    }
    if (!CountFits(chunk, count))
        return;
    for (int index = 0; index < count; ++index) {
        OXObject* object =
            legacy ? context->GetObjectA(static_cast<OX_ID>(chunk->ReadInt())) : chunk->ReadObject(context);
        // Entries that resolve to no object are skipped, so fewer than count may be added.
        if (object)
            PushBack(object);
    }
}

void XSObjectPointerArray::Prepare(OXDependenciesContext& context) const
{
    for (int index = 0; index < Size(); ++index)
        if (OXObject* object = (*this)[index])
            context.PrepareObject(object);
}

void XSObjectPointerArray::Remap(OXDependenciesContext& context)
{
    for (OXObject*& object : *this)
        if (object)
            object = context.Remap(object);
}
