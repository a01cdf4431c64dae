// Deferred operations: tried when handed over, retried at each step from
// the most recently queued, dropped unrun when their behaviour has gone or
// their world, and the object listener's list of moving bodies.
#include <string>

#include "PhysicsCallback.h"
#include "PhysicsCallbackQueue.h"
#include "PhysicsFixture.h"

namespace {

using namespace physicstest;

// Notes each attempt in a shared journal and when it is deleted; finishes
// at the attempt it is told.
struct JournalOperation final : PhysicsCallback
{
    JournalOperation(OXIpionManager* manager, OXBehavior* behavior, std::vector<std::string>& journal,
                     const char* name, int finishAt, int priority = BlockPriority)
        : PhysicsCallback(manager, behavior, priority), Journal(journal), Name(name), FinishAt(finishAt)
    {
    }
    ~JournalOperation() override { Journal.push_back(Name + " deleted"); }
    int Execute() override
    {
        Journal.push_back(Name);
        return ++Attempts >= FinishAt ? 1 : 0;
    }
    std::vector<std::string>& Journal;
    std::string Name;
    int FinishAt;
    int Attempts = 0;
};

using Journal = std::vector<std::string>;

TEST_F(PhysicsTest, AnOperationThatFinishesAtOnceIsNotQueued)
{
    manager->CreateWorld();
    Journal journal;
    manager->AddOperation(manager->GetQueue(), new JournalOperation(manager, script, journal, "at once", 1));
    EXPECT_EQ(journal, (Journal{ "at once", "at once deleted" }));
    EXPECT_FALSE(manager->GetQueue()->IsPending());
    manager->AddOperation(manager->GetQueue(), nullptr);
}

TEST_F(PhysicsTest, QueuedOperationsAreRetriedMostRecentFirstUntilTheyFinish)
{
    manager->CreateWorld();
    Journal journal;
    manager->AddOperation(manager->GetQueue(), new JournalOperation(manager, script, journal, "first", 3));
    manager->AddOperation(manager->GetQueue(), new JournalOperation(manager, script, journal, "second", 2));
    EXPECT_TRUE(manager->GetQueue()->IsPending());
    EXPECT_EQ(manager->GetQueue()->GetCount(PhysicsCallback::BlockPriority), 2);
    journal.clear();
    Frame();
    EXPECT_EQ(journal, (Journal{ "second", "second deleted", "first" }));
    journal.clear();
    Frame();
    EXPECT_EQ(journal, (Journal{ "first", "first deleted" }));
    EXPECT_FALSE(manager->GetQueue()->IsPending());
    journal.clear();
    Frame();
    EXPECT_TRUE(journal.empty());
}

TEST_F(PhysicsTest, OperationsAreDroppedWithoutTheirBehaviourOrTheirWorld)
{
    Journal journal;
    // No world: tried once, then dropped.
    manager->AddOperation(manager->GetQueue(), new JournalOperation(manager, script, journal, "no world", 5));
    EXPECT_EQ(journal, (Journal{ "no world", "no world deleted" }));

    manager->CreateWorld();
    journal.clear();
    // No behaviour, or a priority out of range: never queued.
    manager->AddOperation(manager->GetQueue(), new JournalOperation(manager, nullptr, journal, "orphan", 5));
    manager->AddOperation(manager->GetQueue(), new JournalOperation(manager, script, journal, "odd priority", 5, 3));
    EXPECT_EQ(journal, (Journal{ "orphan deleted", "odd priority", "odd priority deleted" }));

    // A behaviour destroyed while its operation waits: the operation goes unrun.
    OXBehavior* block = Block(SetPhysicsForceGuid);
    manager->AddOperation(manager->GetQueue(), new JournalOperation(manager, block, journal, "orphaned", 5));
    context->DestroyObject(block);
    journal.clear();
    Frame();
    EXPECT_EQ(journal, (Journal{ "orphaned deleted" }));

    // The world's destruction discards what waits; the next world has none of it.
    manager->AddOperation(manager->GetQueue(), new JournalOperation(manager, script, journal, "waiting", 5));
    journal.clear();
    manager->ResetPhysics();
    EXPECT_EQ(journal, (Journal{ "waiting deleted" }));
    Frame();
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(PhysicsTest, TheListenerKeepsTheMovingBodiesAndForgetsDeletedOnes)
{
    manager->CreateWorld();
    OX3dEntity* first = Entity("First", NuVector(0, 5, 0));
    OX3dEntity* second = Entity("Second", NuVector(3, 5, 0));
    PhysicalizeArguments frozen = Arguments(second, "");
    frozen.StartFrozen = true;
    ASSERT_EQ(manager->Physicalize(Arguments(first, "")), 0);
    ASSERT_EQ(manager->Physicalize(frozen), 0);
    const XArray<OxPlatform::PhysicsBody*>& moving = manager->GetMovingBodies();
    ASSERT_EQ(moving.Size(), 1);
    OxPlatform::PhysicsBody* secondBody = BodyOf(second);
    secondBody->Wake();
    ASSERT_EQ(moving.Size(), 2);
    EXPECT_EQ(moving[1], secondBody);
    manager->GetWorld()->DeleteBody(BodyOf(first));
    EXPECT_EQ(moving.Size(), 1);
    EXPECT_EQ(moving[0], secondBody);
    EXPECT_EQ(manager->HasPhysics(first, 0), nullptr);
    EXPECT_NE(manager->HasPhysics(second, 0), nullptr);
}

} // namespace
