// Collision events and lasting contacts of one body: a ball dropped on the
// ground is hit once, at the speed it fell with, the normal towards it; its
// lasting contact starts once per pair however many manifolds the pair has,
// and ends when the other body goes; listeners may delete themselves while
// they hear of an event; phantoms make no events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PhysicsScenes.h"

namespace {

using namespace physicsscenes;

struct Recorder final : PhysicsCollisionListener
{
    PhysicsWorld* World = nullptr;
    PhysicsBody* Own = nullptr;
    std::vector<PhysicsCollisionEvent> Hits;
    std::vector<std::string> Contacts;
    bool DeleteOnHit = false;
    int* Deleted = nullptr;

    ~Recorder() override
    {
        if (Deleted)
            ++*Deleted;
    }
    void OnPostCollision(const PhysicsCollisionEvent& event) override
    {
        Hits.push_back(event);
        if (DeleteOnHit)
            World->DeleteCollisionListener(this);
    }
    void OnContactStarted(PhysicsBody& body, PhysicsBody& other) override
    {
        Contacts.push_back("start " + body.GetName() + " " + other.GetName());
    }
    void OnContactEnded(PhysicsBody& body, PhysicsBody& other) override
    {
        Contacts.push_back("end " + body.GetName() + " " + other.GetName());
    }
    void OnObjectDeleted(PhysicsBody& body) override { Contacts.push_back("deleted " + body.GetName()); }
};

Recorder* Listen(PhysicsWorld& world, PhysicsBody& body)
{
    auto recorder = std::make_unique<Recorder>();
    recorder->World = &world;
    recorder->Own = &body;
    return static_cast<Recorder*>(world.AddCollisionListener(std::move(recorder), body));
}

PhysicsTemplate Named(PhysicsTemplate bodyTemplate, const char* name)
{
    bodyTemplate.Name = name;
    return bodyTemplate;
}

PhysicsBody* Dropped(PhysicsWorld&, PhysicsBody* body)
{
    body->EnableCollisionDetection(true);
    body->Wake();
    return body;
}

PhysicsVector TowardsListener(const PhysicsCollisionEvent& event, const PhysicsBody* own)
{
    const double sign = event.First == own ? 1.0 : -1.0;
    return { sign * event.Normal.x, sign * event.Normal.y, sign * event.Normal.z };
}

TEST(PhysicsEventsTest, ABallDroppedOnTheGroundIsHitOnceAtTheSpeedItFellWith)
{
    PhysicsWorld world;
    PhysicsBody* ground = world.CreatePolygonBody(Floor(20.0, 10), Named(Fixed(), "ground"), {}, {});
    ground->EnableCollisionDetection(true);
    const double drop = 2.0;
    PhysicsBody* ball = Dropped(world, world.CreateBall(Named(Movable(), "ball"), 0.5, {}, { 0, 0.5 + drop, 0 }));
    Recorder* heard = Listen(world, *ball);
    Recorder* floorHeard = Listen(world, *ground);
    Advance(world, 1.5);
    ASSERT_EQ(heard->Hits.size(), 1u);
    const PhysicsCollisionEvent& hit = heard->Hits.front();
    EXPECT_TRUE((hit.First == ball && hit.Second == ground) || (hit.First == ground && hit.Second == ball));
    EXPECT_NEAR(hit.Speed, std::sqrt(2 * Gravity * drop), 0.03 * std::sqrt(2 * Gravity * drop));
    const PhysicsVector up = TowardsListener(hit, ball);
    EXPECT_NEAR(up.y, 1.0, 1e-3);
    EXPECT_NEAR(hit.Point.y, 0.0, 0.03);
    // The ground hears the same hit, the normal towards it pointing down.
    ASSERT_EQ(floorHeard->Hits.size(), 1u);
    EXPECT_NEAR(TowardsListener(floorHeard->Hits.front(), ground).y, -1.0, 1e-3);
    EXPECT_EQ(heard->Contacts, (std::vector<std::string>{ "start ball ground" }));
    EXPECT_EQ(floorHeard->Contacts, (std::vector<std::string>{ "start ground ball" }));

    // The ground goes: the contact ends while both are whole, then the ground
    // hears that it goes; the ball's listener stays.
    world.DeleteBody(ground);
    EXPECT_EQ(heard->Contacts, (std::vector<std::string>{ "start ball ground", "end ball ground" }));
    EXPECT_EQ(floorHeard->Contacts,
              (std::vector<std::string>{ "start ground ball", "end ground ball", "deleted ground" }));
    EXPECT_EQ(world.GetListenedBody(floorHeard), nullptr);
    EXPECT_EQ(world.GetListenedBody(heard), ball);
    EXPECT_EQ(world.GetCollisionListenerCount(), 2);
}

TEST(PhysicsEventsTest, APairTouchingThroughSeveralManifoldsStartsAndEndsOnce)
{
    PhysicsWorld world;
    Ground(world);
    // Two hulls side by side in one surface: one manifold each with the ground.
    PhysicsSurfaceBuilder builder;
    for (double x : { -0.6, 0.6 }) {
        std::vector<PhysicsVector> corners;
        for (int corner = 0; corner < 8; ++corner)
            corners.push_back({ x + (corner & 1 ? 0.25 : -0.25), corner & 2 ? 0.25 : -0.25, corner & 4 ? 0.25 : -0.25 });
        builder.AddConvexLedge(corners.data(), 8);
    }
    PhysicsBody* pair = Dropped(world, world.CreatePolygonBody(builder.Compile(), Named(Movable(), "pair"), {},
                                                               { 0, 0.5, 0 }));
    Recorder* heard = Listen(world, *pair);
    Advance(world, 1.0);
    EXPECT_EQ(heard->Contacts, (std::vector<std::string>{ "start pair " }));
    // Out of collision detection: the lasting contact ends.
    pair->EnableCollisionDetection(false);
    EXPECT_EQ(heard->Contacts, (std::vector<std::string>{ "start pair ", "end pair " }));
}

TEST(PhysicsEventsTest, AListenerMayDeleteItselfWhileItHearsOfAHit)
{
    PhysicsWorld world;
    Ground(world);
    PhysicsBody* ball = Dropped(world, world.CreateBall(Movable(), 0.5, {}, { 0, 1.5, 0 }));
    int deleted = 0;
    Recorder* first = Listen(world, *ball);
    first->DeleteOnHit = true;
    first->Deleted = &deleted;
    Recorder* second = Listen(world, *ball);
    Advance(world, 1.0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(world.GetCollisionListenerCount(), 1);
    // The other listener heard the same hit.
    EXPECT_EQ(second->Hits.size(), 1u);
}

TEST(PhysicsEventsTest, PhantomsMakeNoCollisionsAndNoContacts)
{
    PhysicsWorld world;
    PhysicsBody* ground = Ground(world);
    world.MakePhantom(*ground);
    PhysicsBody* ball = Dropped(world, world.CreateBall(Movable(), 0.5, {}, { 0, 1.5, 0 }));
    Recorder* heard = Listen(world, *ball);
    Advance(world, 1.0);
    EXPECT_TRUE(heard->Hits.empty());
    EXPECT_TRUE(heard->Contacts.empty());
    EXPECT_LT(ball->GetWorldFrame().Position.y, 0.0);
}

TEST(PhysicsEventsTest, TheTimeInsideAStepIsThatOfItsInternalStep)
{
    PhysicsWorld world;
    Ground(world);
    PhysicsBody* ball = Dropped(world, world.CreateBall(Movable(), 0.5, {}, { 0, 0.53, 0 }));
    struct Clock final : PhysicsCollisionListener
    {
        PhysicsWorld* World = nullptr;
        std::vector<double> Times;
        void OnPostCollision(const PhysicsCollisionEvent&) override { Times.push_back(World->GetTime()); }
        void OnContactStarted(PhysicsBody&, PhysicsBody&) override { Times.push_back(World->GetTime()); }
        void OnObjectDeleted(PhysicsBody&) override {}
    };
    auto clock = std::make_unique<Clock>();
    clock->World = &world;
    Clock* heard = static_cast<Clock*>(world.AddCollisionListener(std::move(clock), *ball));
    // One call of six internal steps: the hit comes in one of them.
    world.Simulate(0.1);
    ASSERT_FALSE(heard->Times.empty());
    for (double time : heard->Times) {
        EXPECT_GT(time, 0.0);
        EXPECT_LE(time, 0.1);
        const double steps = time / PhysicsWorld::InternalStep;
        EXPECT_NEAR(steps, std::round(steps), 1e-6);
    }
    EXPECT_DOUBLE_EQ(world.GetTime(), 0.1);
}

} // namespace
