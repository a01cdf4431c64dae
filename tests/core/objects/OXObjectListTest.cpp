/*
 * Checks an ordered list of object ids that carries its own cursor, covering copying, inserting,
 * seeking, removing, swapping and sorting. Steps within a test build on the list and cursor left
 * by the steps before, so their order matters. Lookups and removals answer 0 when there is nothing
 * to give, and position -1 means the cursor is past the end. Most tests use bare numbers as ids;
 * sorting and checking need real objects, which come from the fixture's context.
 */
#include "ObjectModelFixture.h"

#include <cstring>

#include "OXObjectArray.h"

using namespace objectmodel;

namespace {

std::vector<OX_ID> Contents(OXObjectArray& list)
{
    // Walking the list uses the list's own cursor, so its position is saved first and put back
    // afterwards. Without that, the cursor checks that follow a call would see the end of the
    // list.
    std::vector<OX_ID> ids;
    const int position = list.GetCurrentPos();
    for (list.Reset(); !list.EndOfList(); list.Next())
        ids.push_back(list.GetDataId());
    // A position of -1 needs no restoring, because the loop already leaves the cursor past the
    // end.
    if (position >= 0)
        list.PositionSeek(position);
    return ids;
}

void Fill(OXObjectArray& list, std::initializer_list<OX_ID> ids)
{
    for (OX_ID id : ids)
        list.InsertRear(id);
}

TEST(ObjectList, CopyDropsZeroIdsAndSearchesLookPastThem)
{
    OXObjectArray source;
    for (OX_ID id : { 4u, 0u, 7u })
        source.InsertRear(id);
    OXObjectArray copy(&source);
    EXPECT_EQ(Contents(copy), (std::vector<OX_ID>{ 4, 7 }));
    EXPECT_EQ(copy.GetCurrentPos(), 0);
    // Copying walks the source with the source's own cursor and leaves it past the end. Append
    // below still takes every entry from there.
    EXPECT_EQ(source.GetCurrentPos(), -1);

    OXObjectArray appended;
    EXPECT_EQ(appended.Append(&source), 0);
    EXPECT_EQ(appended.Append(nullptr), -1);
    EXPECT_EQ(Contents(appended), (std::vector<OX_ID>{ 4, 0, 7 }));
    // An entry holding 0 does not end the list for a search.
    EXPECT_EQ(appended.IDFind(7), 7u);
    EXPECT_EQ(appended.GetPosition(OX_ID(7)), 2);
    EXPECT_EQ(appended.IDSeek(7), 1);
    EXPECT_EQ(appended.GetCurrentPos(), 2);
    // Finding 0 gives the same answer as finding nothing, so this result cannot tell the two
    // apart.
    EXPECT_EQ(appended.IDFind(0), 0u);
    EXPECT_EQ(appended.IDSeek(9), 0);
    EXPECT_TRUE(appended.EndOfList());
    EXPECT_EQ(appended.GetCurrentPos(), -1);
}

TEST(ObjectList, InsertingKeepsTheCursorOnItsEntry)
{
    OXObjectArray list;
    list.InsertRear(1);
    EXPECT_EQ(list.GetDataId(), 1u);
    list.InsertRear(2);
    list.InsertRear(3);
    ASSERT_EQ(list.PositionSeek(1), 1);
    // The new id goes in before the current entry: with the cursor on 2 at position 1, 9 takes
    // position 1 and 2 moves to position 2 with the cursor.
    list.InsertAt(9);
    EXPECT_EQ(Contents(list), (std::vector<OX_ID>{ 1, 9, 2, 3 }));
    EXPECT_EQ(list.GetDataId(), 2u);
    EXPECT_EQ(list.GetCurrentPos(), 2);
    list.InsertFront(8);
    EXPECT_EQ(list.GetCurrentPos(), 3);
    EXPECT_EQ(list.GetDataId(), 2u);
    EXPECT_EQ(list.AddIfNotHere(OX_ID(9)), 0);
    EXPECT_EQ(list.GetCurrentPos(), 3);
    EXPECT_EQ(list.AddIfNotHere(OX_ID(5)), 1);
    EXPECT_EQ(Contents(list), (std::vector<OX_ID>{ 8, 1, 9, 2, 3, 5 }));
    EXPECT_EQ(list.GetCount(), 6);
}

TEST(ObjectList, SeeksByPositionWithinTheList)
{
    OXObjectArray list;
    Fill(list, { 10, 20, 30, 40, 50 });
    struct Case
    {
        int index;
        OX_ID id; // 0: refused
    };
    // The order makes the seeks go both forward and backward. The two refused indices come last,
    // so the cursor must stay at 2, where the case before them left it.
    const Case cases[] = { { 3, 40 }, { 1, 20 }, { 4, 50 }, { 0, 10 }, { 2, 30 }, { 5, 0 }, { -1, 0 } };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.index);
        const int before = list.GetCurrentPos();
        EXPECT_EQ(list.Seek(testCase.index), testCase.id);
        EXPECT_EQ(list.GetCurrentPos(), testCase.id ? testCase.index : before);
        EXPECT_EQ(list.PositionFind(testCase.index), testCase.id);
    }
    list.Next();
    list.Next();
    list.Next();
    EXPECT_TRUE(list.EndOfList());
    EXPECT_EQ(list.GetCurrentPos(), -1);
    // Stepping back from past the end does not return to the last entry; only a seek or reset
    // brings the cursor back.
    list.Previous();
    EXPECT_TRUE(list.EndOfList());
    EXPECT_EQ(list.Seek(3), 40u);
}

TEST(ObjectList, RemovingMovesTheCursorAsTheEntryGoes)
{
    OXObjectArray list;
    Fill(list, { 1, 2, 3, 4 });
    list.PositionSeek(3);
    // Removing the last entry moves the cursor back to 3, while removing from the middle, as
    // below, moves it on to the following entry.
    EXPECT_EQ(list.RemoveAt(), 4u);
    EXPECT_EQ(list.GetDataId(), 3u);
    EXPECT_EQ(list.GetCurrentPos(), 2);

    list.PositionSeek(1);
    EXPECT_EQ(list.RemoveAt(), 2u);
    EXPECT_EQ(list.GetDataId(), 3u);
    EXPECT_EQ(list.GetCurrentPos(), 1);

    EXPECT_EQ(list.RemoveFront(), 1u);
    EXPECT_EQ(list.GetDataId(), 3u);
    EXPECT_EQ(list.GetCurrentPos(), 0);

    list.InsertRear(5);
    list.InsertRear(6);
    list.PositionSeek(1);
    // Removing an entry ahead of the cursor keeps the cursor on 5, whose position drops from 1 to
    // 0.
    EXPECT_EQ(list.Remove(OX_ID(3)), 1);
    EXPECT_EQ(list.GetDataId(), 5u);
    EXPECT_EQ(list.GetCurrentPos(), 0);
    EXPECT_EQ(list.Remove(OX_ID(42)), 0);
    EXPECT_EQ(list.GetDataId(), 5u);
    EXPECT_EQ(list.Remove(OX_ID(5)), 1);
    EXPECT_EQ(list.GetDataId(), 6u);

    EXPECT_EQ(list.RemoveRear(), 6u);
    EXPECT_TRUE(list.ListEmpty());
    EXPECT_TRUE(list.EndOfList());
    EXPECT_EQ(list.GetCurrentPos(), -1);
    EXPECT_EQ(list.RemoveFront(), 0u);
    EXPECT_EQ(list.RemoveAt(), 0u);
    EXPECT_EQ(list.SetDataId(3), 0u);
}

TEST(ObjectList, SwapsExchangeIdsNotNodes)
{
    OXObjectArray list;
    Fill(list, { 1, 2, 3 });
    list.PositionSeek(1);
    // The cursor stays at position 1 while the ids trade places, so it now reads 3 instead of 2.
    list.SwapCurrentWithNext();
    EXPECT_EQ(Contents(list), (std::vector<OX_ID>{ 1, 3, 2 }));
    EXPECT_EQ(list.GetDataId(), 3u);
    list.SwapCurrentWithPrevious();
    EXPECT_EQ(Contents(list), (std::vector<OX_ID>{ 3, 1, 2 }));
    list.PositionSeek(2);
    // The last entry has no next one, so nothing changes.
    list.SwapCurrentWithNext();
    EXPECT_EQ(Contents(list), (std::vector<OX_ID>{ 3, 1, 2 }));
    EXPECT_EQ(list.SetDataId(7), 2u);
    EXPECT_EQ(list.PositionFind(2), 7u);
}

int CompareNames(OXObject* first, OXObject* second)
{
    return std::strcmp(first ? first->GetName() : "", second ? second->GetName() : "");
}

using ObjectListTest = ObjectModelTest;

TEST_F(ObjectListTest, SortOrdersByTheComparisonAndKeepsEqualEntriesInOrder)
{
    OXObject* pear = Make<OXObject>("pear");
    OXObject* apple = Make<OXObject>("apple");
    OXObject* firstFig = Make<OXObject>("fig");
    OXObject* secondFig = Make<OXObject>("fig");
    OXObject* banana = Make<OXObject>("banana");
    OXObjectArray list;
    // The two figs compare equal, so only their order of insertion decides which comes first after
    // sorting.
    for (OXObject* object : { pear, firstFig, apple, secondFig, banana })
        list.InsertRear(object);
    list.Sort(CompareNames, context);
    EXPECT_EQ(Contents(list), (std::vector<OX_ID>{ apple->GetID(), banana->GetID(), firstFig->GetID(),
                                                   secondFig->GetID(), pear->GetID() }));
    OXObject* cherry = Make<OXObject>("cherry");
    EXPECT_EQ(list.AddIfNotHereSorted(cherry, CompareNames, context), 1);
    EXPECT_EQ(list.GetPosition(cherry), 2);
    EXPECT_EQ(list.AddIfNotHereSorted(cherry, CompareNames, context), 0);
    list.Sort(nullptr, context);
    EXPECT_EQ(list.GetCount(), 6);

    list.Reset();
    EXPECT_EQ(list.GetData(context), apple);
    context->DestroyObject(apple);
    list.InsertRear(OX_ID(0));
    // Two of the seven entries go, the destroyed apple's id and the 0, yet the result is 1: it
    // says that something was removed, not how much.
    EXPECT_EQ(list.Check(context), 1);
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_TRUE(list.EndOfList());
    EXPECT_EQ(list.Check(context), 0);
}

} // namespace
