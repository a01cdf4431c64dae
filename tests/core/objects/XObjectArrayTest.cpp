/*
 * Tests four growable arrays, two holding object ids and two holding object pointers, through
 * editing, dropping of dead entries and saving to state chunks. Templates run the same
 * expectations on both variants of a kind, and separate tests cover where they differ on loading.
 * The fixture supplies the context and makes the objects. Chunk tests write sequences one after
 * another and rewind before reading, so reads must follow the order of the writes.
 */
#include "ObjectModelFixture.h"

#include "OXStateChunk.h"
#include "XObjectArray.h"
#include "XObjectPointerArray.h"
#include "XSObjectArray.h"
#include "XSObjectPointerArray.h"

using namespace objectmodel;

namespace {

using ObjectArrayTest = ObjectModelTest;

// Copying the range into a vector lets one comparison check length, order and values together.
template <class Array>
std::vector<OX_ID> IdsOf(const Array& array)
{
    return std::vector<OX_ID>(array.Begin(), array.End());
}

template <class Array>
void ExpectIdArrayEditing()
{
    Array array;
    // Adding 5, 7 and 5 again leaves 5, 7: a duplicate or a null object returns 0 and changes
    // nothing. PushBack makes no such check, so the list becomes 5, 7, 5, and removing 5 leaves 7,
    // 5.
    EXPECT_EQ(array.AddIfNotHere(OX_ID(5)), 1);
    EXPECT_EQ(array.AddIfNotHere(OX_ID(7)), 1);
    EXPECT_EQ(array.AddIfNotHere(OX_ID(5)), 0);
    EXPECT_EQ(array.AddIfNotHere(static_cast<OXObject*>(nullptr)), 0);
    EXPECT_EQ(IdsOf(array), (std::vector<OX_ID>{ 5, 7 }));
    array.PushBack(5);
    EXPECT_EQ(array.RemoveObject(nullptr), 0);
    EXPECT_EQ(array.Remove(OX_ID(5)), 1); // the first occurrence only
    EXPECT_EQ(IdsOf(array), (std::vector<OX_ID>{ 7, 5 }));
}

TEST(ObjectIdArrays, AddIfNotHereAppendsOnceAndRemoveTakesTheFirstOccurrence)
{
    ExpectIdArrayEditing<XObjectArray>();
    ExpectIdArrayEditing<XSObjectArray>();
}

// The list mixes two living ids with 0, the id of a destroyed object and an id that names nothing.
// Three entries are dropped, yet Check returns 1: the result says whether something changed, not
// how much.
template <class Array>
void ExpectCheckDropsDeadIds(OXContext* context, OX_ID first, OX_ID gone, OX_ID last)
{
    Array array;
    for (OX_ID id : { first, OX_ID(0), gone, last, OX_ID(0xFFFFFFF0u) })
        array.PushBack(id);
    // Without a context no id can be looked up, so the array is left alone and the next call still
    // finds entries to drop.
    EXPECT_EQ(array.Check(nullptr), 0);
    EXPECT_EQ(array.Check(context), 1);
    EXPECT_EQ(IdsOf(array), (std::vector<OX_ID>{ first, last }));
    EXPECT_EQ(array.Check(context), 0);
    EXPECT_EQ(array.GetObjectA(context, 1), context->GetObjectA(last));
    // Two ids are left, so index 2 is just past the end; it and a negative index give null.
    EXPECT_EQ(array.GetObjectA(context, 2), nullptr);
    EXPECT_EQ(array.GetObjectA(context, -1), nullptr);
}

TEST_F(ObjectArrayTest, CheckDropsIdsOfObjectsThatAreGoneKeepingOrder)
{
    OXObject* first = Make<OXObject>();
    OXObject* gone = Make<OXObject>();
    OXObject* last = Make<OXObject>();
    // The id is taken before the object is destroyed, since the pointer may not be followed
    // afterwards.
    const OX_ID goneId = gone->GetID();
    context->DestroyObject(gone);
    ExpectCheckDropsDeadIds<XObjectArray>(context, first->GetID(), goneId, last->GetID());
    ExpectCheckDropsDeadIds<XSObjectArray>(context, first->GetID(), goneId, last->GetID());
}

template <class Array>
void ExpectPointerCheck(OXObject* kept, OXObject* doomed)
{
    Array array;
    array.PushBack(doomed);
    array.PushBack(kept);
    // The flag alone makes the array drop the object, which still exists. It is cleared at the end
    // so that the next array type starts from the same state.
    doomed->ModifyObjectFlags(OX_OBJECT_TOBEDELETED, 0);
    EXPECT_EQ(array.Check(), 1);
    ASSERT_EQ(array.Size(), 1);
    EXPECT_EQ(array[0], kept);
    EXPECT_EQ(array.Check(), 0);
    doomed->ModifyObjectFlags(0, OX_OBJECT_TOBEDELETED);
}

TEST_F(ObjectArrayTest, PointerCheckDropsObjectsMarkedToBeDeleted)
{
    OXObject* kept = Make<OXObject>();
    OXObject* doomed = Make<OXObject>();
    ExpectPointerCheck<XObjectPointerArray>(kept, doomed);
    ExpectPointerCheck<XSObjectPointerArray>(kept, doomed);

    XObjectPointerArray pointers;
    pointers.PushBack(doomed);
    pointers.PushBack(nullptr);
    pointers.PushBack(kept);
    XObjectArray ids;
    ids.PushBack(99);
    // Conversion replaces the 99 already there and skips the null entry, so three pointers become
    // two ids.
    ids.ConvertFromObjects(pointers);
    EXPECT_EQ(IdsOf(ids), (std::vector<OX_ID>{ doomed->GetID(), kept->GetID() }));
    EXPECT_EQ(pointers.GetObjectID(2), kept->GetID());
    // An index past the end yields id 0 rather than reading outside the array.
    EXPECT_EQ(pointers.GetObjectID(3), 0u);
}

TEST_F(ObjectArrayTest, SaveAndLoadRoundTripThroughAChunk)
{
    OXObject* first = Make<OXObject>();
    OXObject* second = Make<OXObject>();
    OXObject* gone = Make<OXObject>();
    const OX_ID goneId = gone->GetID();
    context->DestroyObject(gone);

    XObjectArray source;
    for (OX_ID id : { first->GetID(), goneId, second->GetID() })
        source.PushBack(id);
    OXStateChunk* chunk = CreateOXStateChunk(OXCID_OBJECT);
    chunk->StartWrite();
    source.Save(chunk, context); // a dead id is written as 0
    source.Save(chunk);          // raw ids
    XObjectPointerArray pointers;
    pointers.PushBack(second);
    pointers.Save(chunk);
    // Four sequences now follow each other: ids with the dead one zeroed, raw ids, one pointer and
    // an empty sequence.
    chunk->StartObjectIDSequence(0);
    chunk->CloseChunk();

    chunk->StartRead();
    XObjectArray resolved;
    resolved.Load(chunk);
    EXPECT_EQ(IdsOf(resolved), (std::vector<OX_ID>{ first->GetID(), 0, second->GetID() }));
    XSObjectArray raw;
    // Loading does not check ids, so the dead one comes back exactly as it was written.
    raw.Load(chunk);
    EXPECT_EQ(IdsOf(raw), (std::vector<OX_ID>{ first->GetID(), goneId, second->GetID() }));
    XObjectPointerArray loadedPointers;
    loadedPointers.Load(context, chunk);
    ASSERT_EQ(loadedPointers.Size(), 1);
    EXPECT_EQ(loadedPointers[0], second);
    // An XObjectArray loading an empty sequence is emptied.
    resolved.Load(chunk);
    EXPECT_TRUE(resolved.IsEmpty());

    // XSObjectPointerArray appends: loading twice holds every object twice.
    chunk->StartRead();
    // The first sequence holds an id, a 0 and another id. The 0 gives no pointer, so each load
    // adds two objects, and two loads give first, second, first, second.
    XSObjectPointerArray appended;
    appended.Load(context, chunk);
    chunk->StartRead();
    appended.Load(context, chunk);
    ASSERT_EQ(appended.Size(), 4);
    EXPECT_EQ(appended[0], first);
    EXPECT_EQ(appended[3], second);

    // An empty sequence keeps an XSObjectArray as it was.
    chunk->StartRead();
    // Skipping as many words as each sequence counts leads past the first three to the empty
    // fourth.
    for (int sequence = 0; sequence < 3; ++sequence)
        chunk->Skip(chunk->StartReadSequence());
    raw.Load(chunk);
    EXPECT_EQ(raw.Size(), 3);
    DeleteOXStateChunk(chunk);
}

TEST_F(ObjectArrayTest, CompactArraysReadTheLegacySequenceLayout)
{
    // The buffer below names objects by the literal ids 1 and 3, so these three must be the first
    // ones made in the context.
    OXObject* first = Make<OXObject>();
    Make<OXObject>();
    OXObject* third = Make<OXObject>();
    // Chunk version 3: versions, class id, data size, one ignored dword, the
    // id and sub-chunk counts, then the data: a sequence marker count, four
    // skipped dwords, the real count and raw ids.
    const int32_t buffer[] = { 3 << 16, 1, 9, 0, 0, 0, 1, 0, 0, 0, 0, 3, 1, 77, 3 };
    OXStateChunk chunk;
    // Nine words follow the six header words, matching the stated data size: a marker, four
    // skipped words, the count 3 and three ids.
    ASSERT_EQ(chunk.ConvertFromBuffer(buffer, sizeof(buffer)), 1);
    ASSERT_EQ(chunk.GetChunkVersion(), 3);
    chunk.StartRead();
    XSObjectArray ids;
    ids.Load(&chunk);
    EXPECT_EQ(IdsOf(ids), (std::vector<OX_ID>{ 1, 77, 3 }));
    chunk.StartRead();
    XSObjectPointerArray objects;
    objects.Load(context, &chunk);
    // Id 77 names no object. The id array keeps it, while the pointer array drops it and ends up
    // with two entries.
    ASSERT_EQ(objects.Size(), 2);
    EXPECT_EQ(objects[0], first);
    EXPECT_EQ(objects[1], third);
}

TEST_F(ObjectArrayTest, CountsBeyondTheChunkAreRefused)
{
    OXStateChunk* chunk = CreateOXStateChunk(OXCID_OBJECT);
    chunk->StartWrite();
    // The sequence claims 0x7FFFFFFF entries with a single word behind it. The count has to be
    // checked against the chunk before it is used for sizing; the id array then keeps its 3 and
    // the pointer array stays empty.
    chunk->WriteInt(0x7FFFFFFF);
    chunk->WriteInt(1);
    chunk->CloseChunk();

    chunk->StartRead();
    XSObjectArray ids;
    ids.PushBack(3);
    ids.Load(chunk);
    EXPECT_EQ(IdsOf(ids), (std::vector<OX_ID>{ 3 }));
    chunk->StartRead();
    XSObjectPointerArray pointers;
    pointers.Load(context, chunk);
    EXPECT_EQ(pointers.Size(), 0);
    DeleteOXStateChunk(chunk);
}

} // namespace
