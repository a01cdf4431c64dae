// "PhysicsBuoyancy": its operation waits for the target's body, makes it a
// phantom with one liquid surface per target (a second run replaces both),
// takes the plane through its three points in their order and the unit
// current between the other two, and its surfaces go at a clear and at the
// end; a crate floats in the pool it makes.
#include <string>

#include "OxPhysicsWorld.h"
#include "PhysicsCallbackQueue.h"
#include "PhysicsFixture.h"

namespace {

using namespace physicstest;

enum Inputs { FirstSurface = 0, SecondSurface, ThirdSurface, CurrentStart, CurrentEnd, Strength, Density };

class BuoyancyTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        SettleStep(20.0f);
        manager->CreateWorld();
        // The pool: a fixed 10 × 4 × 10 m box whose top lies at y = 0.
        pool = Object("Pool", Box(NuVector(5, 2, 5)), NuVector(0, -2, 0));
        markers = { Entity("P1", NuVector(0, 0, 0)), Entity("P2", NuVector(0, 0, 1)), Entity("P3", NuVector(1, 0, 0)),
                    Entity("C0", NuVector(0, 0, 0)), Entity("C1", NuVector(3, 0, 0)) };
    }

    void PhysicalizePool()
    {
        PhysicalizeArguments arguments = Arguments(pool, "pool", { pool->GetCurrentMesh() });
        arguments.Fixed = true;
        ASSERT_EQ(manager->Physicalize(arguments), 0);
    }

    OXBehavior* Buoyancy()
    {
        OXBehavior* block = Block(PhysicsBuoyancyGuid);
        FeedDefaults(block);
        Aim(block, pool);
        for (int index = FirstSurface; index <= CurrentEnd; ++index)
            FeedObject(block, index, markers[static_cast<size_t>(index)]);
        return block;
    }

    OX3dEntity* pool = nullptr;
    std::vector<OX3dEntity*> markers;
};

TEST_F(BuoyancyTest, TheOperationWaitsForTheBodyAndMakesItAPhantom)
{
    OXBehavior* block = Buoyancy();
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(console, std::vector<std::string>{ "You must Physicalize Pool ..." });
    EXPECT_TRUE(manager->GetQueue()->IsPending());
    PhysicalizePool();
    Frame();
    EXPECT_FALSE(manager->GetQueue()->IsPending());
    ASSERT_TRUE(BodyOf(pool)->IsPhantom());
    EXPECT_EQ(BodyOf(pool)->GetPhantom()->GetBuoyancyCount(), 1);
    EXPECT_EQ(manager->GetLiquidSurfaceCount(), 1);

    // Again on the same target: a new phantom, and its surface in place of the first.
    Run(block);
    EXPECT_EQ(manager->GetWorld()->GetPhantomCount(), 1);
    EXPECT_EQ(BodyOf(pool)->GetPhantom()->GetBuoyancyCount(), 1);
    EXPECT_EQ(manager->GetLiquidSurfaceCount(), 1);

    // A missing marker ends the operation without effect.
    OXBehavior* incomplete = Buoyancy();
    FeedObject(incomplete, CurrentEnd, nullptr);
    Run(incomplete);
    EXPECT_FALSE(manager->GetQueue()->IsPending());
    EXPECT_EQ(manager->GetLiquidSurfaceCount(), 1);

    // Surfaces outlive a reset of the world, not a clear or the end.
    manager->ResetPhysics();
    EXPECT_EQ(manager->GetLiquidSurfaceCount(), 1);
    manager->PostClearAll();
    EXPECT_EQ(manager->GetLiquidSurfaceCount(), 0);
    manager->CreateWorld();
    PhysicalizePool();
    Run(block);
    EXPECT_EQ(manager->GetLiquidSurfaceCount(), 1);
    manager->OnOXEnd();
    EXPECT_EQ(manager->GetLiquidSurfaceCount(), 0);
}

TEST_F(BuoyancyTest, ACrateFloatsAndTheCurrentCarriesItAlongItsUnitVector)
{
    PhysicalizePool();
    const struct
    {
        const char* Name;
        NuVector CurrentEnd;
        float Strength;
        double Drift;
    } cases[] = {
        { "still water", NuVector(0, 0, 0), 1.0f, 0.0 },
        // The strength is not applied: the current runs at a metre a second.
        { "a current", NuVector(3, 0, 0), 5.0f, 1.0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        markers[CurrentEnd]->SetPosition(&test.CurrentEnd);
        OXBehavior* block = Buoyancy();
        Feed(block, Strength, test.Strength);
        Run(block);
        OX3dEntity* crate = Object("Crate", Box(NuVector(0.25f, 0.25f, 0.25f)), NuVector(-3, 0.3f, 0));
        PhysicalizeArguments arguments = Arguments(crate, "crate", { crate->GetCurrentMesh() });
        arguments.Mass = 500.0f * 0.125f;
        ASSERT_EQ(manager->Physicalize(arguments), 0);
        for (int frame = 0; frame < 300; ++frame)
            Frame();
        const OxPlatform::PhysicsBody* body = BodyOf(crate);
        // About half of its half a metre under water.
        const double draft = 0.5 * 500.0 / 998.0;
        EXPECT_NEAR(0.25 - body->GetWorldFrame().Position.y, draft, 0.05 * draft);
        EXPECT_NEAR(body->GetLinearVelocity().x, test.Drift, 0.1);
        manager->GetWorld()->DeleteBody(BodyOf(crate));
    }
}

TEST_F(BuoyancyTest, ThePlaneFollowsTheOrderOfItsPoints)
{
    PhysicalizePool();
    // Clockwise seen from above: the liquid lies above the plane.
    std::swap(markers[SecondSurface], markers[ThirdSurface]);
    Run(Buoyancy());
    OX3dEntity* crate = Object("Crate", Box(NuVector(0.25f, 0.25f, 0.25f)), NuVector(0, -0.5f, 0));
    PhysicalizeArguments arguments = Arguments(crate, "crate", { crate->GetCurrentMesh() });
    arguments.Mass = 500.0f * 0.125f;
    ASSERT_EQ(manager->Physicalize(arguments), 0);
    for (int frame = 0; frame < 50; ++frame)
        Frame();
    // Under the surface nothing lifts it: it sinks through the pool.
    EXPECT_LT(BodyOf(crate)->GetWorldFrame().Position.y, -3.0);
}

} // namespace
