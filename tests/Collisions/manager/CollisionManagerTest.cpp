// The collision manager's obstacles: the two attributes and their
// exclusion, the index kept in step with them, the lists, the flags set at
// launch and reset, the moving obstacles recorded every frame and the fix
// of old precision values after loading.
#include "CollisionManagerFixture.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXLevel.h"
#include "OXParameterOut.h"

namespace {

using collisionstest::CollisionManagerTest;

// Each test drives the fixture's manager and reads the outcome back from the attributes, the
// manager's lists and the proxies of its ObstacleIndex, which have to agree. IndexedCount walks
// the proxies and counts those of one entity, so a result of 1 shows that it is present and not
// doubled. Through the optional pointer it hands out the Moving value of the last match, and
// leaves the caller's value as it was when there is none. Scene and frame events are played by
// calling PostLaunchScene, OnOXReset, PostProcess and PostLoad directly, with no loop running.
int IndexedCount(CollisionManager& manager, OX3dEntity* entity, int* moving = nullptr)
{
    int count = 0;
    ObstacleIndex& index = manager.GetIndex();
    for (int proxy = 0; proxy < index.GetProxyCount(); ++proxy)
        if (index.GetProxy(proxy)->Entity == entity) {
            ++count;
            if (moving)
                *moving = index.GetProxy(proxy)->Moving;
        }
    return count;
}

TEST_F(CollisionManagerTest, RegistersTheObstacleAttributes)
{
    EXPECT_STREQ(collisions->GetName(), "Collision Manager");
    // The mask is compared whole, so a single bit gained or lost fails the test.
    EXPECT_EQ(collisions->GetValidFunctionsMask(), 0xE1D8u);
    OXAttributeManager* attributes = context->GetAttributeManager();
    for (const char* name : { "Fixed Obstacle", "Moving Obstacle" }) {
        const int type = attributes->GetAttributeTypeByName(name);
        // The queries below take this type, so a name that is not registered has to end the test
        // here.
        ASSERT_GE(type, 0) << name;
        EXPECT_EQ(attributes->GetAttributeParameterGUID(type), OXTYPE_OBSTACLE);
        EXPECT_EQ(attributes->GetAttributeCompatibleClassId(type), OXCID_3DENTITY);
        // Other flags may be set as well; just this bit is required.
        EXPECT_EQ(attributes->GetAttributeFlags(type) & 0x20u, 0x20u);
        EXPECT_STREQ(attributes->GetAttributeCategory(type), "Collision Manager");
        EXPECT_STREQ(attributes->GetAttributeDefaultValue(type), "2;TRUE");
    }
    // Room for eight records exists before there is any obstacle; the frame test further down
    // outgrows it with nine.
    EXPECT_EQ(collisions->GetSnapshotCapacity(), 8);
}

TEST_F(CollisionManagerTest, AnEntityIsOneKindOfObstacleIndexedOnce)
{
    OX3dEntity* entity = Box("box", NuVector(), NuVector(1, 1, 1));
    // The second argument picks the kind, 0 for fixed and 1 for moving; the precision and the use
    // of the hierarchy follow.
    collisions->AddObstacle(entity, 0, OX_GEOMETRY_FACES, 1);
    EXPECT_TRUE(collisions->IsObstacle(entity, 0));
    EXPECT_EQ(IndexedCount(*collisions, entity), 1);

    // The attribute set by hand replaces the other one.
    entity->SetAttribute(collisions->GetMovingAttribute());
    // Starts as neither 0 nor 1, so a value that was never filled in cannot pass for either kind.
    int moving = -1;
    EXPECT_FALSE(collisions->IsObstacle(entity, 0));
    EXPECT_TRUE(collisions->IsObstacle(entity, 1));
    EXPECT_EQ(IndexedCount(*collisions, entity, &moving), 1);
    EXPECT_EQ(moving, 1);
    // No settings came with the attribute, so the registered default "2;TRUE" applies.
    const ObstacleSettings defaults = collisions->SettingsOf(entity);
    EXPECT_EQ(defaults.Precision, OX_GEOMETRY_FACES);
    EXPECT_EQ(defaults.UseHierarchy, 1);

    // Adding an entity that is already an obstacle of the other kind switches it: Moving goes from
    // 1 back to 0 and the new precision takes the place of the default.
    collisions->AddObstacle(entity, 0, OX_GEOMETRY_BOUNDINGBOX, 0);
    EXPECT_EQ(IndexedCount(*collisions, entity, &moving), 1);
    EXPECT_EQ(moving, 0);
    EXPECT_EQ(collisions->SettingsOf(entity).Precision, OX_GEOMETRY_BOUNDINGBOX);

    collisions->RemoveObstacle(entity);
    EXPECT_EQ(IndexedCount(*collisions, entity), 0);
    EXPECT_EQ(collisions->GetObstacleCount(1), 0);

    // A destroyed obstacle leaves the index.
    collisions->AddObstacle(entity, 1, OX_GEOMETRY_FACES, 1);
    // Makes the drop to 0 below mean something: there was a proxy to lose.
    ASSERT_EQ(collisions->GetIndex().GetProxyCount(), 1);
    context->DestroyObject(entity);
    EXPECT_EQ(collisions->GetIndex().GetProxyCount(), 0);
    EXPECT_EQ(collisions->DetectObstaclePairs(0, 0x3FF).Size(), 0);
}

TEST_F(CollisionManagerTest, ListsFixedObstaclesFirstThenMovingOnes)
{
    OX3dEntity* fixed[2] = { Box("f0", NuVector(), NuVector(1, 1, 1)),
                             Box("f1", NuVector(5, 0, 0), NuVector(1, 1, 1)) };
    OX3dEntity* moving = Box("m0", NuVector(10, 0, 0), NuVector(1, 1, 1));
    for (OX3dEntity* entity : fixed)
        collisions->AddObstacle(entity, 0, 1, 0);
    collisions->AddObstacle(moving, 1, 1, 0);
    for (int global : { 0, 1 }) {
        EXPECT_EQ(collisions->GetObstacleCount(global), 3);
        // The order over both kinds is f0 at 0, f1 at 1 and m0 at 2, so index 3 and index -1 are
        // out of range and give null.
        EXPECT_EQ(collisions->GetObstacle(0, global), fixed[0]);
        EXPECT_EQ(collisions->GetObstacle(2, global), moving);
        EXPECT_EQ(collisions->GetObstacle(3, global), nullptr);
        EXPECT_EQ(collisions->GetObstacle(-1, global), nullptr);
        // Moving obstacles are numbered from 0 on their own, so with one of them index 1 is
        // already past the end.
        EXPECT_EQ(collisions->GetMovingObstacle(1, global), nullptr);
    }
    collisions->RemoveAllObstacles(1);
    EXPECT_EQ(collisions->GetObstacleCount(1), 0);
    EXPECT_EQ(collisions->GetIndex().GetProxyCount(), 0);
}

TEST_F(CollisionManagerTest, DeclaresTheNamedEntitiesOfALevel)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "level"));
    ASSERT_NE(level, nullptr);
    for (const char* name : { "Wall A", "Wall B", "crate" })
        level->AddObject(Entity(name));
    // An entity without a name is never matched, not even by the empty substring below, which
    // finds 3 and not 4.
    level->AddObject(Entity(nullptr));
    Entity("Wall outside");
    // "Wall outside" has the substring but was not added to the level, hence 2.
    EXPECT_EQ(collisions->AddObstaclesByName(level, "Wall", 0, 1, 0), 2);
    // An empty substring takes every named entity.
    EXPECT_EQ(collisions->AddObstaclesByName(level, "", 1, 2, 1), 3);
    EXPECT_EQ(collisions->AddObstaclesByName(nullptr, "", 1, 2, 1), 0);
    // The two walls were fixed after the first call; the second turned them into moving ones, so
    // all three count here.
    EXPECT_EQ(collisions->GetMovingObstacleCount(1), 3);
}

TEST_F(CollisionManagerTest, ClearAllLeavesTheIndexAlone)
{
    OX3dEntity* entity = Box("box", NuVector(), NuVector(1, 1, 1));
    collisions->AddObstacle(entity, 1, 1, 0);
    ASSERT_EQ(collisions->GetIndex().GetProxyCount(), 1);
    // The obstacle goes and the manager stays usable: its snapshot room is still 8 and a new
    // obstacle is indexed as before.
    context->ClearAll();
    EXPECT_EQ(collisions->GetIndex().GetProxyCount(), 0);
    EXPECT_EQ(collisions->GetSnapshotCapacity(), 8);
    OX3dEntity* again = Box("again", NuVector(), NuVector(1, 1, 1));
    collisions->AddObstacle(again, 0, 1, 0);
    EXPECT_EQ(IndexedCount(*collisions, again), 1);
}

TEST_F(CollisionManagerTest, LaunchSetsTheHierarchyFlagsAndResetTheLastFrameFlag)
{
    OX3dEntity* flat = Box("flat", NuVector(), NuVector(1, 1, 1));
    OX3dEntity* deep = Box("deep", NuVector(5, 0, 0), NuVector(1, 1, 1));
    collisions->AddObstacle(flat, 0, 1, 0);
    collisions->AddObstacle(deep, 1, 2, 1);
    // Set by hand on the obstacle that does not use its hierarchy, to show that the launch also
    // clears the flag and does not merely set it.
    flat->SetEntityFlags(flat->GetEntityFlags() | OX_3DENTITY_HIERARCHICALOBSTACLE);
    collisions->PostLaunchScene(nullptr, nullptr);
    EXPECT_EQ(flat->GetEntityFlags() & OX_3DENTITY_HIERARCHICALOBSTACLE, 0u);
    EXPECT_NE(deep->GetEntityFlags() & OX_3DENTITY_HIERARCHICALOBSTACLE, 0u);
    // Still one proxy for each of the two obstacles: the launch must not index them a second time.
    EXPECT_EQ(collisions->GetIndex().GetProxyCount(), 2);
    EXPECT_EQ(collisions->GetIndex().GetMovingCount(), 1);
    collisions->OnOXReset();
    EXPECT_NE(deep->GetEntityFlags() & OX_3DENTITY_KEEPSLASTFRAMEMATRIX, 0u);
    EXPECT_EQ(flat->GetEntityFlags() & OX_3DENTITY_KEEPSLASTFRAMEMATRIX, 0u);
}

TEST_F(CollisionManagerTest, RecordsEveryMovingObstacleAtTheEndOfTheFrame)
{
    std::vector<OX3dEntity*> moving;
    // Nine is one more than the initial room of 8, so recording has to grow it to 16.
    for (int index = 0; index < 9; ++index) {
        moving.push_back(Box("moving", NuVector(3.0f * index, 0, 0), NuVector(1, 1, 1)));
        collisions->AddObstacle(moving.back(), 1, 1, 0);
    }
    ASSERT_EQ(collisions->GetMovingObstacleCount(0), 9);
    collisions->PostProcess();
    EXPECT_EQ(collisions->GetSnapshotCapacity(), 16);
    EXPECT_EQ(collisions->GetSnapshotCount(), 9);
    // Records are looked up by the entity's ID, not by position in the list.
    const MovingObstacleRecord* last = collisions->GetSnapshot(moving.back()->GetID());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->WorldMatrix, moving.back()->GetWorldMatrix());
    // The last box stands at x = 3 * 8 = 24 and reaches 1 further, to 25.
    EXPECT_FLOAT_EQ(last->Box.Max.x, 25.0f);
}

TEST_F(CollisionManagerTest, LoadingTurnsTheOldFacesValueIntoTheNewOne)
{
    OXParameterOut* precision = OXParameterOut::Cast(context->CreateObject(OXCID_PARAMETEROUT, "precision"));
    // Holds the same number under another type, to show that the conversion goes by the
    // parameter's GUID and leaves a plain integer 4 alone.
    OXParameterOut* other = OXParameterOut::Cast(context->CreateObject(OXCID_PARAMETEROUT, "integer"));
    ASSERT_NE(precision, nullptr);
    precision->SetGUID(OXTYPE_GEOMETRYPRECISION);
    other->SetGUID(OXTYPE_INT);
    const int old = 4;
    precision->SetValue(&old, sizeof(old));
    other->SetValue(&old, sizeof(old));
    collisions->PostLoad();
    int value = 0;
    precision->GetValue(&value);
    EXPECT_EQ(value, OX_GEOMETRY_FACES);
    other->GetValue(&value);
    EXPECT_EQ(value, 4);
}

} // namespace
