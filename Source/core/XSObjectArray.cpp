/*
 * Keeps a list of object ids with the same look-up, cleaning and saving steps as the larger id
 * array, but reads its entries from the chunk one by one. Load handles two layouts, chosen by
 * chunk version, and checks the count before resizing.
 */
#include "XSObjectArray.h"

#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXObject.h"
#include "OXStateChunk.h"

namespace {

// A count read from a chunk may not ask for more entries than dwords remain.
bool CountFits(OXStateChunk* chunk, int count)
{
    // Position and remainder are in dwords: 40 bytes at position 7 leave 3, so a count of 3 fits
    // and 4 does not.
    const int remaining = chunk->GetDataSize() / 4 - chunk->GetCurrentPos();
    return count > 0 && count <= remaining;
}

constexpr int16_t FirstVersionWithIdSequences = 4;
constexpr int LegacySequenceHeader = 4;

} // namespace

int XSObjectArray::AddIfNotHere(OX_ID id)
{
    if (IsHere(id))
        return 0;
    PushBack(id);
    return 1;
}

int XSObjectArray::AddIfNotHere(OXObject* object) { return object ? AddIfNotHere(object->GetID()) : 0; }

int XSObjectArray::RemoveObject(OXObject* object) { return object ? Remove(object->GetID()) : 0; }

int XSObjectArray::FindObject(OXObject* object) const { return IsHere(object ? object->GetID() : 0) ? 1 : 0; }

OXObject* XSObjectArray::GetObjectA(OXContext* context, int index) const
{
    if (!context || index < 0 || index >= Size())
        return nullptr;
    return context->GetObjectA((*this)[index]);
}

int XSObjectArray::Check(OXContext* context)
{
    if (!context)
        return 0;
    // Writing at kept cannot overtake reading at index, so the compaction needs no second array.
    int kept = 0;
    for (int index = 0; index < Size(); ++index)
        if (context->GetObjectA((*this)[index]))
            (*this)[kept++] = (*this)[index];
    if (kept == Size())
        return 0;
    Resize(kept);
    return 1;
}

void XSObjectArray::Save(OXStateChunk* chunk, OXContext* context) const
{
    if (!chunk)
        return;
    chunk->StartObjectIDSequence(Size());
    for (OX_ID id : *this) {
        if (context)
            chunk->WriteObjectSequence(context->GetObjectA(id));
        else
            chunk->WriteObjectIDSequence(id);
    }
}

void XSObjectArray::Load(OXStateChunk* chunk)
{
    if (!chunk)
        return;
    int count = chunk->StartReadSequence();
    // An empty sequence returns here and leaves the present content as it is.
    if (count == 0)
        return;
    const bool legacy = chunk->GetChunkVersion() < FirstVersionWithIdSequences;
    // In chunks below version 4 the count just read is replaced by one stored after the header,
    // and the ids follow as plain integers.
    if (legacy) {
        chunk->Skip(LegacySequenceHeader);
        count = chunk->ReadInt();
    }
    // The test precedes Resize, so a refused count neither allocates nor disturbs the list.
    if (!CountFits(chunk, count))
        return;
    Resize(count);
    for (int index = 0; index < count; ++index)
        (*this)[index] = legacy ? static_cast<OX_ID>(chunk->ReadInt()) : chunk->ReadObjectID();
}

void XSObjectArray::Prepare(OXDependenciesContext& context) const
{
    OXContext* owner = context.GetContext();
    if (!owner)
        return;
    for (int index = 0; index < Size(); ++index)
        if (OXObject* object = owner->GetObjectA((*this)[index]))
            context.PrepareObject(object);
}

void XSObjectArray::Remap(OXDependenciesContext& context)
{
    for (OX_ID& id : *this)
        context.RemapID(id);
}
