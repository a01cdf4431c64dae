// Buoyancy: the part of a hull or a ball below a plane against the exact
// volumes, bodies floating in a phantom pool at the draft their density
// gives, the current carrying them, and what a phantom takes part in.
#include <gtest/gtest.h>

#include <cmath>

#include "OxSubmergedVolume.h"
#include "PhysicsScenes.h"

namespace {

using namespace physicsscenes;

constexpr double Water = 998.0;

double CapVolume(double radius, double height) { return M_PI * height * height * (3 * radius - height) / 3; }

const PhysicsSurface::Ledge& CubeLedge(const std::shared_ptr<PhysicsSurface>& cube)
{
    return cube->GetLedges().front();
}

TEST(PhysicsBuoyancyTest, TheSubmergedPartOfAHullIsItsClippedVolume)
{
    const std::shared_ptr<PhysicsSurface> cube = BoxSurface({ 0.5, 0.5, 0.5 });
    const PhysicsSurface::Ledge& ledge = CubeLedge(cube);
    ASSERT_FALSE(ledge.Faces.empty());
    const double root = std::sqrt(0.5);
    const struct
    {
        const char* Name;
        PhysicsVector Normal;
        double Offset;
        double Volume;
        PhysicsVector Centroid;
    } cases[] = {
        { "all below", { 0, 1, 0 }, 2.0, 1.0, { 0, 0, 0 } },
        { "all above", { 0, 1, 0 }, -0.6, 0.0, { 0, 0, 0 } },
        { "lower quarter", { 0, 1, 0 }, -0.25, 0.25, { 0, -0.375, 0 } },
        { "upper three quarters, upside down", { 0, -1, 0 }, 0.25, 0.75, { 0, 0.125, 0 } },
        // A diagonal plane through the centre halves the cube.
        { "diagonal", { root, root, 0 }, 0.0, 0.5, { -1.0 / 6, -1.0 / 6, 0 } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        const SubmergedPart part = SubmergedHull(ledge.Points, ledge.Faces, test.Normal, test.Offset);
        EXPECT_NEAR(part.Volume, test.Volume, 1e-9);
        if (test.Volume > 0) {
            EXPECT_NEAR(part.Centroid.x, test.Centroid.x, 1e-9);
            EXPECT_NEAR(part.Centroid.y, test.Centroid.y, 1e-9);
            EXPECT_NEAR(part.Centroid.z, test.Centroid.z, 1e-9);
        }
    }
}

TEST(PhysicsBuoyancyTest, TheSubmergedPartOfABallIsASphericalCap)
{
    const double radius = 0.5;
    for (double height : { 0.0, 0.1, 0.5, 0.9, 1.0 }) {
        SCOPED_TRACE(height);
        // The ball's centre at the origin, the surface at the cap's top.
        const SubmergedPart part = SubmergedBall({}, radius, { 0, 1, 0 }, height - radius);
        EXPECT_NEAR(part.Volume, CapVolume(radius, height), 1e-12);
        if (height > 0) {
            // The cap's centroid, from the integral of z over its slices.
            const int slices = 20000;
            double moment = 0.0;
            double volume = 0.0;
            for (int slice = 0; slice < slices; ++slice) {
                const double z = -radius + height * (slice + 0.5) / slices;
                const double area = M_PI * (radius * radius - z * z);
                volume += area * height / slices;
                moment += area * z * height / slices;
            }
            EXPECT_NEAR(part.Centroid.y, moment / volume, 1e-6);
        }
    }
}

// A pool: a fixed 10 m box whose top is the liquid surface y = 0.
struct Pool
{
    PhysicsWorld World;
    PhysicsBody* Water = nullptr;
    PhysicsPhantom* Phantom = nullptr;

    explicit Pool(const PhysicsVector& current = {}, const PhysicsBuoyancyTemplate& values = {},
                  const char* group = "")
    {
        PhysicsTemplate water = Fixed();
        water.SetCollisionGroup(group);
        Water = World.CreatePolygonBody(BoxSurface({ 5, 2, 5 }), water, {}, { 0, -2, 0 });
        Water->EnableCollisionDetection(true);
        Phantom = World.MakePhantom(*Water);
        // Counter-clockwise seen from above: the normal points up.
        Phantom->AddBuoyancy(values, std::make_shared<PhysicsLiquidSurface>(PhysicsLiquidSurface::ThroughPoints(
                                         { 0, 0, 0 }, { 0, 0, 1 }, { 1, 0, 0 }, current)));
    }

    PhysicsBody* Drop(PhysicsBody* body)
    {
        body->EnableCollisionDetection(true);
        body->Wake();
        return body;
    }
};

TEST(PhysicsBuoyancyTest, ACubeOfHalfTheWatersDensityFloatsHalfUnder)
{
    Pool pool;
    PhysicsBody* cube = pool.Drop(pool.World.CreatePolygonBody(BoxSurface({ 0.5, 0.5, 0.5 }), Movable(500.0), {},
                                                               { 0, 0.6, 0 }));
    Advance(pool.World, 12.0);
    const double draft = 0.5 - cube->GetWorldFrame().Position.y;
    EXPECT_NEAR(draft, 500.0 / Water, 0.05 * 500.0 / Water);
    EXPECT_EQ(pool.Phantom->GetIntruders().size(), 1u);
    // It floats upright and still.
    EXPECT_NEAR(cube->GetWorldFrame().Rotation[1][1], 1.0, 0.01);
    EXPECT_NEAR(cube->GetLinearVelocity().y, 0.0, 0.01);
}

TEST(PhysicsBuoyancyTest, ABallFloatsAtTheDraftWhoseCapHoldsItsMass)
{
    const double radius = 0.5;
    const double density = 300.0;
    const double mass = density * 4.0 / 3.0 * M_PI * radius * radius * radius;
    // The cap's height whose volume of water weighs the ball.
    double low = 0.0;
    double high = 2 * radius;
    for (int step = 0; step < 60; ++step) {
        const double middle = (low + high) / 2;
        (CapVolume(radius, middle) * Water < mass ? low : high) = middle;
    }
    Pool pool;
    PhysicsBody* ball = pool.Drop(pool.World.CreateBall(Movable(mass), radius, {}, { 0, 1, 0 }));
    Advance(pool.World, 20.0);
    // A light ball keeps bobbing a little: its mean height over a while.
    double height = 0.0;
    for (int frame = 0; frame < 200; ++frame) {
        pool.World.Simulate(Frame);
        height += ball->GetWorldFrame().Position.y / 200;
    }
    const double draft = radius - height;
    EXPECT_NEAR(draft, low, 0.05 * low);
}

TEST(PhysicsBuoyancyTest, TheCurrentCarriesFloatingBodiesAtAMetreASecond)
{
    Pool pool({ 1, 0, 0 });
    PhysicsBody* cube = pool.Drop(pool.World.CreatePolygonBody(BoxSurface({ 0.25, 0.25, 0.25 }), Movable(0.5 * 0.125 *
                                                                                                           Water),
                                                               {}, { -4, 0, 0 }));
    Advance(pool.World, 6.0);
    EXPECT_NEAR(cube->GetLinearVelocity().x, 1.0, 0.1);
    EXPECT_NEAR(cube->GetLinearVelocity().z, 0.0, 0.01);
}

TEST(PhysicsBuoyancyTest, APhantomLetsBodiesThroughAndKnowsOnlyThoseThatMayCollide)
{
    PhysicsBuoyancyTemplate none;
    none.Density = 0.0;
    none.Damp = none.Friction = none.Viscosity = none.Suction = 0.0;
    Pool pool({}, none, "pool");
    PhysicsBody* falling = pool.Drop(pool.World.CreateBall(Movable(), 0.5, {}, { 0, 1, 0 }));
    // Out of collision detection, and of the pool's collision group.
    PhysicsBody* ghost = pool.World.CreateBall(Movable(), 0.5, {}, { 2, -1, 0 });
    ghost->Wake();
    PhysicsTemplate grouped = Movable();
    grouped.SetCollisionGroup("pool");
    pool.Drop(pool.World.CreateBall(grouped, 0.5, {}, { -2, -1, 0 }));
    Advance(pool.World, 0.5);
    // The ball falls into the pool as through air.
    EXPECT_NEAR(falling->GetWorldFrame().Position.y, 1.0 - 0.5 * Gravity * 0.25, 0.1);
    ASSERT_EQ(pool.Phantom->GetIntruders().size(), 1u);
    EXPECT_EQ(pool.Phantom->GetIntruders().front(), falling);
    // Making it a phantom again replaces the phantom and its buoyancy.
    PhysicsPhantom* again = pool.World.MakePhantom(*pool.Water);
    EXPECT_EQ(pool.World.GetPhantomCount(), 1);
    EXPECT_EQ(again->GetBuoyancyCount(), 0);
    pool.World.DeleteBody(pool.Water);
    EXPECT_EQ(pool.World.GetPhantomCount(), 0);
}

} // namespace
