// The rigid-body world against analytic results (free fall, rest on the
// ground, pushes on a box) and against ODE on the same scenes; its clock,
// its listeners, its collision switch and groups, and its controllers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "OdeReference.h"
#include "OxPhysicsWorld.h"
#include "PhysicsScenes.h"

namespace {

using namespace OxPlatform;
using namespace physicsscenes;

// Plays short scenes in a fresh PhysicsWorld per test or table row and reads back frames,
// velocities, counters or recorded callbacks. A body starts asleep, so the scenes that need motion
// create it, call Wake, switch on collision detection where contact matters, and then step the
// world. The tests hold plain pointers into the world, which stop being usable once the body or
// controller is deleted. EventLog turns listener callbacks into strings so that a whole life cycle
// can be compared as one list, while CountingController records how the world calls and destroys
// its controllers.
struct EventLog final : PhysicsWorldListener
{
    std::vector<std::string> Events;
    void Note(const char* what, PhysicsBody& body) { Events.push_back(std::string(what) + " " + body.GetName()); }
    void OnObjectCreated(PhysicsBody& body) override { Note("created", body); }
    void OnObjectRevived(PhysicsBody& body) override { Note("revived", body); }
    void OnObjectFrozen(PhysicsBody& body) override { Note("frozen", body); }
    void OnObjectDeleted(PhysicsBody& body) override { Note("deleted", body); }
};

TEST(PhysicsWorldTest, FreeFallIsHalfGTSquaredWithinOneSemiImplicitStep)
{
    PhysicsWorld world;
    PhysicsBody* ball = world.CreateBall(Movable(), 0.5, {}, { 0, 100, 0 });
    ASSERT_NE(ball, nullptr);
    ball->Wake();
    for (double seconds : { 0.5, 1.0, 2.0 }) {
        SCOPED_TRACE(seconds);
        // The times are totals from the start and the world keeps running, so only the missing
        // part is stepped: 0.5, 0.5 and then 1.0 seconds.
        Advance(world, seconds - world.GetTime(), 1.0 / 60.0);
        const double fallen = 100.0 - ball->GetWorldFrame().Position.y;
        const double exact = 0.5 * Gravity * seconds * seconds;
        // Semi-implicit Euler falls g·h·t/2 further than the exact curve.
        const double semiImplicit = 0.5 * Gravity * (1.0 / 60.0) * seconds;
        // At 2 s the exact fall is 19.62 and the expected excess 0.1635, with a tolerance near
        // 0.014. The excess is well outside the tolerance, so an integrator that followed the
        // exact curve would fail too.
        EXPECT_NEAR(fallen - exact, semiImplicit, 0.01 + 2e-4 * exact);
    }
    EXPECT_NEAR(world.GetTime(), 2.0, 1e-9);
}

TEST(PhysicsWorldTest, FramesBetweenInternalStepsAreExtrapolated)
{
    PhysicsWorld world;
    PhysicsBody* ball = world.CreateBall(Movable(), 0.5, {}, { 0, 100, 0 });
    ball->Wake();
    double previous = 100.0;
    for (int frame = 0; frame < 50; ++frame) {
        world.Simulate(Frame);
        const double height = ball->GetWorldFrame().Position.y;
        // A frame of 0.02 s does not line up with the internal step of 1/60 s, so the reported
        // height lies between steps. It must never jump back up when the next internal step
        // replaces an extrapolated position.
        EXPECT_LE(height, previous) << frame;
        previous = height;
    }
    const double exact = 100.0 - 0.5 * Gravity;
    EXPECT_NEAR(previous, exact, 0.5 * Gravity / 60.0 + 0.02);
}

TEST(PhysicsWorldTest, TinyStepsLeaveTheWorldAsItIs)
{
    PhysicsWorld world;
    PhysicsBody* ball = world.CreateBall(Movable(), 0.5, {}, { 0, 10, 0 });
    ball->Wake();
    // Zero, negative, very small and NaN steps are dropped whole. The 1e-6 is not saved up for
    // later either, as the clock must still read exactly 0.
    for (double step : { 0.0, -1.0, 1e-6, std::nan("") })
        world.Simulate(step);
    EXPECT_EQ(world.GetTime(), 0.0);
    EXPECT_EQ(world.GetInternalStepCount(), 0);
    world.Simulate(0.06);
    // 0.06 s holds 3.6 internal steps of 1/60 s, so three are run, while GetTime reports the full
    // time asked for.
    EXPECT_EQ(world.GetInternalStepCount(), 3);
    EXPECT_DOUBLE_EQ(world.GetTime(), 0.06);
}

TEST(PhysicsWorldTest, ABoxComesToRestOnAFixedFloorAtItsHalfHeightAsInOde)
{
    const PhysicsVector half{ 0.5, 0.25, 0.4 };
    PhysicsWorld world;
    Ground(world);
    PhysicsBody* box = world.CreatePolygonBody(BoxSurface(half), Movable(2.0), {}, { 0, 1.0, 0 });
    ASSERT_NE(box, nullptr);
    box->Wake();
    box->EnableCollisionDetection(true);
    Advance(world, 3.0);
    const double height = box->GetWorldFrame().Position.y;
    // The box and the floor may each keep a margin around their surface, so the box can rest up to
    // two margins above true contact.
    const double gap = 2 * PhysicsSurface::Margin;
    EXPECT_GE(height, half.y - 1e-3);
    EXPECT_LE(height, half.y + gap + 1e-3);
    // The third argument is the clearance under the box: its centre starts at 1.0 and its half
    // height is 0.25, which leaves a drop of 0.75.
    const double ode = odereference::BoxRestHeight(half, 2.0, 1.0 - half.y, 3.0);
    EXPECT_NEAR(height, ode, gap + 2e-3);
}

TEST(PhysicsWorldTest, ABallRollsDownASlopeAsInOde)
{
    const double angle = 20.0 * M_PI / 180.0;
    const double radius = 0.5;
    PhysicsWorld world;
    PhysicsBody* slope = world.CreatePolygonBody(Floor(40.0, 8, angle), Fixed(), {}, {});
    slope->EnableCollisionDetection(true);
    const PhysicsVector normal{ std::sin(angle), std::cos(angle), 0 };
    // The centre is lifted along the slope's normal, not straight up, so the ball starts in
    // contact and no time is lost falling onto the slope.
    const double lift = radius + PhysicsSurface::Margin;
    const PhysicsVector start{ normal.x * lift, normal.y * lift, 0 };
    PhysicsTemplate ballTemplate = Movable();
    ballTemplate.Material.Friction = 1.0;
    PhysicsBody* ball = world.CreateBall(ballTemplate, radius, {}, start);
    ball->Wake();
    ball->EnableCollisionDetection(true);
    Advance(world, 1.0, 1.0 / 60.0);
    const PhysicsVector end = ball->GetWorldFrame().Position;
    const double distance = std::hypot(end.x - start.x, end.y - start.y);
    // Rolling without sliding: a = 5/7 g sin(angle).
    const double rolling = 0.5 * 5.0 / 7.0 * Gravity * std::sin(angle);
    // ODE is first held to the analytic value of about 1.20, then the world is held to ODE. A ball
    // sliding without friction would cover about 1.68, far outside both tolerances.
    const double ode = odereference::BallSlopeDistance(radius, 1.0, angle, 1.0);
    EXPECT_NEAR(ode, rolling, 0.03 * rolling);
    EXPECT_NEAR(distance, ode, 0.05 * ode);
}

TEST(PhysicsWorldTest, AnImpulseChangesABoxsVelocitiesByJOverMAndInverseInertiaOfRCrossJ)
{
    const PhysicsVector half{ 1.0, 0.5, 0.25 };
    const double mass = 3.0;
    PhysicsWorld world;
    world.SetGravity({ 0, 0, 0 });
    // Turned a quarter about Y, so the core frame is not the world's.
    const PhysicsQuaternion quarter{ 0, std::sin(M_PI / 4), 0, std::cos(M_PI / 4) };
    PhysicsBody* box = world.CreatePolygonBody(BoxSurface(half), Movable(mass), quarter, { 1, 2, 3 });
    box->Wake();
    const PhysicsVector point{ 0.3, 0.2, -0.1 };
    const PhysicsVector impulse{ 0.5, -1.0, 2.0 };
    box->PushAtCorePoint(point, impulse);

    // Three different half extents give three different moments, 0.3125, 1.0625 and 1.25, so a
    // swapped axis cannot go unnoticed.
    const PhysicsVector inertia{ mass / 3 * (half.y * half.y + half.z * half.z),
                                 mass / 3 * (half.x * half.x + half.z * half.z),
                                 mass / 3 * (half.x * half.x + half.y * half.y) };
    const PhysicsVector torque{ point.y * impulse.z - point.z * impulse.y, point.z * impulse.x - point.x * impulse.z,
                                point.x * impulse.y - point.y * impulse.x };
    // Here the torque is (0.3, -0.65, -0.4), which gives a spin of about (0.96, -0.61, -0.32) in
    // core axes. Dividing by component works only because the core axes are the box's principal
    // axes.
    const PhysicsVector spin{ torque.x / inertia.x, torque.y / inertia.y, torque.z / inertia.z };
    // Core axes in the world: x → -z, z → x.
    auto toWorld = [](const PhysicsVector& v) { return PhysicsVector{ v.z, v.y, -v.x }; };
    const PhysicsVector linear = toWorld({ impulse.x / mass, impulse.y / mass, impulse.z / mass });
    const PhysicsVector angular = toWorld(spin);
    // The velocities are read without any Simulate call, so a push has to take effect at once.
    const PhysicsVector gotLinear = box->GetLinearVelocity();
    const PhysicsVector gotAngular = box->GetAngularVelocity();
    EXPECT_NEAR(gotLinear.x, linear.x, 1e-5);
    EXPECT_NEAR(gotLinear.y, linear.y, 1e-5);
    EXPECT_NEAR(gotLinear.z, linear.z, 1e-5);
    EXPECT_NEAR(gotAngular.x, angular.x, 1e-5);
    EXPECT_NEAR(gotAngular.y, angular.y, 1e-5);
    EXPECT_NEAR(gotAngular.z, angular.z, 1e-5);

    // The same push given at the world point.
    PhysicsBody* twin = world.CreatePolygonBody(BoxSurface(half), Movable(mass), quarter, { 1, 2, 3 });
    twin->Wake();
    const PhysicsVector worldPoint = toWorld(point);
    // A world point needs the body's position on top of the rotation: (0.3, 0.2, -0.1) turns into
    // (-0.1, 0.2, -0.3) and ends up at (0.9, 2.2, 2.7). The impulse is a direction and is only
    // rotated.
    twin->PushAtWorldPoint({ worldPoint.x + 1, worldPoint.y + 2, worldPoint.z + 3 }, toWorld(impulse));
    EXPECT_NEAR(twin->GetAngularVelocity().x, angular.x, 1e-5);
    EXPECT_NEAR(twin->GetAngularVelocity().y, angular.y, 1e-5);
    EXPECT_NEAR(twin->GetAngularVelocity().z, angular.z, 1e-5);
}

TEST(PhysicsWorldTest, AMassCentreOverrideMovesTheCoreNotTheBody)
{
    PhysicsWorld world;
    PhysicsTemplate shifted = Movable();
    shifted.OverrideMassCentre = true;
    shifted.MassCentre = { 0, 1, 0 };
    // Both bodies are created before the loop runs and share one place, which does no harm because
    // the world is never stepped.
    for (PhysicsBody* body : { world.CreatePolygonBody(BoxSurface({ 0.5, 0.5, 0.5 }), shifted, {}, { 2, 3, 4 }),
                               world.CreateBall(shifted, 0.5, {}, { 2, 3, 4 }) }) {
        ASSERT_NE(body, nullptr);
        EXPECT_NEAR(body->GetMassCentre().y, 1.0, 1e-6);
        EXPECT_NEAR(body->GetWorldFrame().Position.y, 3.0, 1e-6);
        // The core sits at the body's position plus the override, 3 + 1 = 4, while the world frame
        // keeps the position given at creation.
        EXPECT_NEAR(body->GetCoreFrame().Position.y, 4.0, 1e-6);
    }
}

TEST(PhysicsWorldTest, ListenersHearOfBirthMotionSleepAndDeletion)
{
    PhysicsWorld world;
    EventLog log;
    // The listener is added before the ground is made, so the log opens with the ground's
    // creation. The ground has no name, which leaves "created " with a trailing space.
    world.AddObjectListener(&log);
    Ground(world);
    PhysicsTemplate boxTemplate = Movable();
    boxTemplate.Name = "box";
    PhysicsBody* box = world.CreatePolygonBody(BoxSurface({ 0.5, 0.5, 0.5 }), boxTemplate, {}, { 0, 0.6, 0 });
    box->EnableCollisionDetection(true);
    EXPECT_FALSE(box->IsSimulated());
    box->Wake();
    // Waking a body that is already simulated must not report a second revival; the expected list
    // holds just one.
    box->Wake();
    // The box drops only 0.1 and has 4 s to settle, long enough for the world to put it to sleep
    // by itself.
    Advance(world, 4.0);
    EXPECT_FALSE(box->IsSimulated());
    world.DeleteBody(box);
    EXPECT_EQ(log.Events, (std::vector<std::string>{ "created ", "created box", "revived box", "frozen box",
                                                     "deleted box" }));
    EXPECT_EQ(world.GetBodyCount(), 1);
}

TEST(PhysicsWorldTest, ABodyNotWokenStaysWhereItIs)
{
    PhysicsWorld world;
    PhysicsBody* ball = world.CreateBall(Movable(), 0.5, {}, { 0, 5, 0 });
    Advance(world, 1.0);
    // Exact equality is meant: a sleeping body is not integrated at all, so not even rounding may
    // move it.
    EXPECT_EQ(ball->GetWorldFrame().Position.y, 5.0);
}

TEST(PhysicsWorldTest, GravityReachesSleepingBodies)
{
    PhysicsWorld world;
    PhysicsBody* ball = world.CreateBall(Movable(), 0.5, {}, { 0, 5, 0 });
    world.SetGravity({ 0, 2.0, 0 });
    ball->Wake();
    Advance(world, 1.0);
    // An upward pull of 2.0 lifts the ball by about 1 in a second, to 6.0. With the default
    // gravity it would have fallen, so passing 5.5 proves that the change made during sleep was
    // kept.
    EXPECT_GT(ball->GetWorldFrame().Position.y, 5.5);
}

TEST(PhysicsWorldTest, PairsCollideOnlyWhenBothAreOnAndTheirGroupsDiffer)
{
    // Two empty groups do not count as equal and still collide, whereas equal names switch the
    // pair off. The last row differs only past the seventh character, so both names are cut to the
    // same identifier.
    const struct
    {
        bool BoxOn;
        bool GroundOn;
        const char* BoxGroup;
        const char* GroundGroup;
        bool Collides;
    } cases[] = {
        { true, true, "", "", true },     { false, true, "", "", false },   { true, false, "", "", false },
        { true, true, "A", "A", false },  { true, true, "A", "B", true },   { true, true, "", "A", true },
        { true, true, "Samegroup1", "Samegroup2", false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.BoxGroup) + "/" + test.GroundGroup + (test.BoxOn ? " on" : " off") +
                     (test.GroundOn ? " on" : " off"));
        PhysicsWorld world;
        PhysicsTemplate groundTemplate = Fixed();
        groundTemplate.SetCollisionGroup(test.GroundGroup);
        PhysicsBody* ground = world.CreatePolygonBody(Floor(20.0, 4), groundTemplate, {}, {});
        ground->EnableCollisionDetection(test.GroundOn);
        PhysicsTemplate boxTemplate = Movable();
        boxTemplate.SetCollisionGroup(test.BoxGroup);
        PhysicsBody* box = world.CreatePolygonBody(BoxSurface({ 0.5, 0.5, 0.5 }), boxTemplate, {}, { 0, 1, 0 });
        box->Wake();
        box->EnableCollisionDetection(test.BoxOn);
        Advance(world, 1.0);
        // The box starts at height 1. Without contact it falls about 4.9 in the second and ends
        // far below zero, while on the floor it rests near its half height of 0.5.
        EXPECT_EQ(box->GetWorldFrame().Position.y > 0.0, test.Collides);
    }
}

TEST(PhysicsWorldTest, GroupIdentifiersKeepSevenCharactersAndZeroFill)
{
    PhysicsTemplate bodyTemplate;
    bodyTemplate.SetCollisionGroup("LongGroupName");
    // The length of 8 is given explicitly because the terminating zero is part of the comparison.
    EXPECT_EQ(std::string(bodyTemplate.CollisionGroup, 8), std::string("LongGro\0", 8));
    // The same template is used again, so the shorter name must also clear the characters left by
    // the longer one.
    bodyTemplate.SetCollisionGroup("ab");
    EXPECT_EQ(std::string(bodyTemplate.CollisionGroup, 8), std::string("ab\0\0\0\0\0\0", 8));
}

TEST(PhysicsWorldTest, BadInputMakesNoBody)
{
    PhysicsWorld world;
    PhysicsTemplate massless = Movable(0.0);
    EXPECT_EQ(world.CreateBall(Movable(), 0.0, {}, {}), nullptr);
    EXPECT_EQ(world.CreateBall(Movable(), std::nan(""), {}, {}), nullptr);
    EXPECT_EQ(world.CreateBall(massless, 1.0, {}, {}), nullptr);
    EXPECT_EQ(world.CreateBall(Movable(), 1.0, { 0, 0, 0, 0 }, {}), nullptr);
    EXPECT_EQ(world.CreateBall(Movable(), 1.0, {}, { std::nan(""), 0, 0 }), nullptr);
    EXPECT_EQ(world.CreatePolygonBody(nullptr, Movable(), {}, {}), nullptr);
    // A refused body must leave nothing registered in the world, so the null results alone are not
    // enough.
    EXPECT_EQ(world.GetBodyCount(), 0);
}

// Counts its calls and what it was told.
struct CountingController final : PhysicsController
{
    int Priority = 0;
    std::vector<int>* Order = nullptr;
    int Steps = 0;
    bool CoreGone = false;
    // Points to a flag outside the controller, because the object itself cannot be asked once it
    // is gone.
    bool* Destroyed = nullptr;
    ~CountingController() override
    {
        if (Destroyed)
            *Destroyed = true;
    }
    int GetPriority() const override { return Priority; }
    void DoSimulation(const std::vector<PhysicsBody*>& cores) override
    {
        // Adds the number of bodies passed in, so it equals the number of internal steps only
        // while the controller has a single body.
        Steps += static_cast<int>(cores.size());
        if (Order)
            Order->push_back(Priority);
    }
    void CoreIsGoingToBeDeleted(PhysicsBody&) override { CoreGone = true; }
};

TEST(PhysicsWorldTest, ControllersRunOncePerInternalStepInPriorityOrderWhileTheirBodyIsSimulated)
{
    // Both are declared outside the inner scope because the controllers write through pointers to
    // them, the flag even while the world is being destroyed.
    bool destroyed = false;
    std::vector<int> order;
    {
        PhysicsWorld world;
        PhysicsBody* ball = world.CreateBall(Movable(), 0.5, {}, { 0, 5, 0 });
        auto late = std::make_unique<CountingController>();
        late->Priority = 2000;
        late->Order = &order;
        late->Destroyed = &destroyed;
        auto early = std::make_unique<CountingController>();
        early->Priority = 1500;
        early->Order = &order;
        // The world takes ownership, and the returned pointer is kept only to look at the
        // counters. The later priority is added first, so the order of adding cannot produce the
        // expected result.
        auto* lateController = static_cast<CountingController*>(world.AddController(std::move(late), *ball));
        auto* earlyController = static_cast<CountingController*>(world.AddController(std::move(early), *ball));
        world.Simulate(0.1);
        EXPECT_EQ(lateController->Steps, 0) << "asleep";
        ball->Wake();
        // The world has already been stepped while the ball slept, so only the steps from here on
        // are compared.
        const long long before = world.GetInternalStepCount();
        world.Simulate(0.1);
        EXPECT_EQ(lateController->Steps, world.GetInternalStepCount() - before);
        // The lower number runs first within a step: the list starts with 1500 and ends with 2000.
        EXPECT_EQ(order.front(), 1500);
        EXPECT_EQ(order.back(), 2000);
        world.DeleteBody(ball);
        EXPECT_TRUE(earlyController->CoreGone);
        // Deleting the body notifies its controllers but leaves them in the world, so each has to
        // be deleted separately or goes with the world.
        EXPECT_EQ(world.GetControllerCount(), 2);
        world.DeleteController(earlyController);
        EXPECT_EQ(world.GetControllerCount(), 1);
        // Only the late controller carries the flag, so deleting the early one leaves it false. It
        // turns true when the world goes out of scope and destroys the controller it still owns.
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

} // namespace
