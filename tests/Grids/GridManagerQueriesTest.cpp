// Which grids the manager lists, and which grid holds, prefers or is
// nearest to a position.
#include "GridsFixture.h"
#include "XObjectPointerArray.h"

namespace {

using gridstest::GridsTest;

class GridManagerQueriesTest : public GridsTest
{
protected:
    int In(OXGrid* grid, NuVector position, OX3dEntity* reference = nullptr)
    {
        return grids->IsInGrid(grid, &position, reference);
    }
    OXGrid* Preferred(NuVector position) { return grids->GetPreferredGrid(&position, nullptr); }
    OXGrid* Nearest(NuVector position) { return grids->GetNearestGrid(&position, nullptr); }
};

TEST_F(GridManagerQueriesTest, APositionIsInAGridFromItsBaseCornerToBeforeItsFarEdges)
{
    // 4 x 3 squares of 2 x 2 world units, 5 units high, from (10, 0, 20).
    OXGrid* grid = MakeGrid("grid", 4, 3, NuVector(10.0f, 0.0f, 20.0f), NuVector(2.0f, 5.0f, 2.0f));
    struct Case
    {
        NuVector Position;
        int Expected;
    };
    const Case cases[] = {
        { { 10.0f, 0.0f, 20.0f }, 1 },     // the base corner
        { { 17.99f, 4.99f, 25.99f }, 1 },  // just before the far corner
        { { 18.0f, 1.0f, 21.0f }, 0 },     // local x = width
        { { 11.0f, 1.0f, 26.0f }, 0 },     // local z = length
        { { 11.0f, 5.0f, 21.0f }, 0 },     // local y = 1
        { { 11.0f, -0.01f, 21.0f }, 0 },   // below the base
        { { 9.99f, 1.0f, 21.0f }, 0 },     // before the base corner
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(In(grid, testCase.Position), testCase.Expected)
            << testCase.Position.x << ", " << testCase.Position.y << ", " << testCase.Position.z;
    EXPECT_EQ(In(nullptr, NuVector(11.0f, 1.0f, 21.0f)), 0);
    EXPECT_EQ(grids->IsInGrid(grid, nullptr, nullptr), 0);

    // A position given in another entity's frame.
    OX3dEntity* frame = MakeEntity("frame", NuVector(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(In(grid, NuVector(7.0f, 4.0f, 5.0f), frame), 1);
    EXPECT_EQ(In(grid, NuVector(8.0f, 4.0f, 5.0f), frame), 0);

    // A grid not active in the current scene holds nothing.
    Scene()->DeActivate(grid);
    EXPECT_EQ(In(grid, NuVector(11.0f, 1.0f, 21.0f)), 0);
}

TEST_F(GridManagerQueriesTest, ThePreferredGridHasTheHighestPriorityThenComesFirst)
{
    OXGrid* first = MakeGrid("first", 4, 4);
    OXGrid* second = MakeGrid("second", 4, 4, NuVector(2.0f, 0.0f, 0.0f));
    const NuVector shared(3.0f, 0.5f, 1.0f);
    const NuVector firstOnly(1.0f, 0.5f, 1.0f);
    first->SetGridPriority(3);
    second->SetGridPriority(5);
    EXPECT_EQ(Preferred(shared), second);
    EXPECT_EQ(Preferred(firstOnly), first);
    second->SetGridPriority(3);
    EXPECT_EQ(Preferred(shared), first);
    // Priorities this low are never preferred.
    first->SetGridPriority(-100000000);
    second->SetGridPriority(-100000001);
    EXPECT_EQ(Preferred(shared), nullptr);
    second->SetGridPriority(-99999999);
    EXPECT_EQ(Preferred(shared), second);
    Scene()->DeActivate(second);
    EXPECT_EQ(Preferred(shared), nullptr);
    EXPECT_EQ(Preferred(NuVector(50.0f, 0.5f, 1.0f)), nullptr);
}

TEST_F(GridManagerQueriesTest, TheNearestGridIsMeasuredInEachGridsOwnFrame)
{
    OXGrid* small = MakeGrid("small", 2, 2);
    // Squares of 10 units: the same world distance is a tenth in its frame.
    OXGrid* large = MakeGrid("large", 2, 2, NuVector(30.0f, 0.0f, 0.0f), NuVector(10.0f, 1.0f, 10.0f));
    EXPECT_EQ(Nearest(NuVector(1.0f, 0.5f, 1.0f)), small);
    EXPECT_EQ(Nearest(NuVector(20.0f, 0.5f, 10.0f)), large);
    // At equal distances the first listed wins.
    OXGrid* twin = MakeGrid("twin", 2, 2);
    EXPECT_EQ(Nearest(NuVector(1.0f, 0.5f, 1.0f)), small);
    Scene()->DeActivate(small);
    EXPECT_EQ(Nearest(NuVector(1.0f, 0.5f, 1.0f)), twin);
    // Grids 1e8 away in their frames are never the nearest.
    Scene()->DeActivate(twin);
    EXPECT_EQ(Nearest(NuVector(2e9f, 0.5f, 1.0f)), nullptr);
}

TEST_F(GridManagerQueriesTest, TheListsAreTheCurrentScenesGridsOrAllOfThem)
{
    OXGrid* shown = MakeGrid("shown", 2, 2);
    OXGrid* elsewhere = OXGrid::Cast(context->CreateObject(OXCID_GRID, "elsewhere"));
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(grids->GetGridObjectCount(0), 1);
    EXPECT_EQ(grids->GetGridObjectCount(1), 2);
    EXPECT_EQ(grids->GetGridObject(0, 0), shown);
    EXPECT_EQ(grids->GetGridArray(1).Size(), 2);
    struct Beyond
    {
        int Index;
        int Flag;
    };
    for (const Beyond beyond : { Beyond{ 1, 0 }, Beyond{ -1, 0 }, Beyond{ 2, 1 }, Beyond{ 0, 2 }, Beyond{ 0, -1 } })
        EXPECT_EQ(grids->GetGridObject(beyond.Index, beyond.Flag), nullptr) << beyond.Index << ", " << beyond.Flag;
    EXPECT_EQ(grids->GetGridObjectCount(2), 0);
    EXPECT_EQ(grids->GetGridArray(2).Size(), 0);
}

} // namespace
