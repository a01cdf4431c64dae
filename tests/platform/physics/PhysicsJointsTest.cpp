// Constraints and springs against analytic results and against ODE on the
// same scenes: a bar on a hinge limited to ±45°, a box on a limited slider,
// a slider without an axis, a ball joint, and a ball hanging on a spring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OdeReference.h"
#include "PhysicsScenes.h"

namespace {

using namespace physicsscenes;

constexpr double QuarterPi = M_PI / 4;
// How far the solver lets a body press past a limit it rests against.
constexpr double LimitTolerance = 0.02;
// A limit acts once crossed: a body swinging into it passes it by up to
// two internal steps of its motion before it is pushed back.
constexpr double ImpactSteps = 2.0 * PhysicsWorld::InternalStep;

struct Joined
{
    PhysicsWorld World;
    PhysicsBody* Anchor = nullptr;
    PhysicsBody* Body = nullptr;

    // A fixed anchor body at the origin and a movable body.
    Joined(std::shared_ptr<PhysicsSurface> surface, const PhysicsVector& position,
           const PhysicsQuaternion& anchorTurn = {})
    {
        Anchor = World.CreateBall(Fixed(), 0.1, anchorTurn, {});
        Body = surface ? World.CreatePolygonBody(std::move(surface), Movable(), {}, position)
                       : World.CreateBall(Movable(), 0.1, {}, position);
        Body->Wake();
    }

    PhysicsConstraintTemplate Joint(int translations, int rotations, const PhysicsVector& axis = {})
    {
        PhysicsConstraintTemplate joint;
        joint.Reference = Anchor;
        joint.Attached = Body;
        joint.Axis = axis;
        joint.FixedTranslations = translations;
        joint.FixedRotations = rotations;
        return joint;
    }
};

double Dot(const PhysicsVector& a, const PhysicsVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(PhysicsJointsTest, AHingeLimitedToFortyFiveDegreesStaysWithinItsLimitsAsInOde)
{
    Joined scene(BoxSurface({ 0.5, 0.05, 0.05 }), { 0.5, 0, 0 });
    PhysicsConstraintTemplate hinge = scene.Joint(3, 2, { 0, 0, 1 });
    hinge.Limited = true;
    hinge.LowerLimit = -QuarterPi;
    hinge.UpperLimit = QuarterPi;
    PhysicsConstraint* made = scene.World.CreateConstraint(hinge);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), PhysicsConstraintKind::Hinge);
    // Swung up onto its upper limit first (1.5 units would just reach it
    // against gravity), then let fall onto its lower limit.
    scene.Body->PushAtWorldPoint({ 1, 0, 0 }, { 0, 2, 0 });
    double lowest = 0.0;
    double highest = 0.0;
    double angle = 0.0;
    double fastest = 0.0;
    for (int frame = 0; frame < 150; ++frame) {
        fastest = std::max(fastest, std::fabs(scene.Body->GetAngularVelocity().z));
        scene.World.Simulate(Frame);
        const PhysicsFrame bar = scene.Body->GetWorldFrame();
        angle = std::atan2(bar.Position.y, bar.Position.x);
        lowest = std::min(lowest, angle);
        highest = std::max(highest, angle);
        // The bar's own X axis keeps pointing away from the hinge.
        EXPECT_NEAR(std::hypot(bar.Position.x, bar.Position.y), 0.5, 0.02) << frame;
    }
    EXPECT_GT(highest, QuarterPi - LimitTolerance);
    EXPECT_LT(highest, QuarterPi + LimitTolerance + fastest * ImpactSteps);
    EXPECT_LT(highest, QuarterPi + 0.15);
    EXPECT_GT(lowest, -QuarterPi - LimitTolerance - fastest * ImpactSteps);
    EXPECT_NEAR(angle, -QuarterPi, LimitTolerance);
    EXPECT_NEAR(odereference::HingedBarAngle(0.5, 1.0, -QuarterPi, QuarterPi, 3.0), angle, LimitTolerance);
}

TEST(PhysicsJointsTest, ASliderStopsAtItsLimitAsInOde)
{
    const double root = std::sqrt(0.5);
    const PhysicsVector axis{ root, -root, 0 };
    Joined scene(BoxSurface({ 0.5, 0.5, 0.5 }), {});
    PhysicsConstraintTemplate slider = scene.Joint(2, 3, { 2 * axis.x, 2 * axis.y, 0 });
    slider.Limited = true;
    slider.LowerLimit = -1.0;
    slider.UpperLimit = 1.0;
    ASSERT_NE(scene.World.CreateConstraint(slider), nullptr);
    // A push across the axis and a spin change nothing but the travel.
    scene.Body->PushAtWorldPoint({ 0.5, 0.5, 0 }, { 0, 0, 3 });
    Advance(scene.World, 3.0);
    const PhysicsFrame box = scene.Body->GetWorldFrame();
    const double along = Dot(box.Position, axis);
    EXPECT_NEAR(along, 1.0, LimitTolerance);
    EXPECT_NEAR(box.Position.z, 0.0, 0.01);
    EXPECT_NEAR(box.Rotation[0][0], 1.0, 1e-3);
    EXPECT_NEAR(box.Rotation[1][1], 1.0, 1e-3);
    EXPECT_NEAR(odereference::SliderPosition(axis, -1.0, 1.0, 3.0), along, LimitTolerance);
}

TEST(PhysicsJointsTest, ASliderWithoutAxisMovesAlongTheReferenceBodysAxisTwo)
{
    // The anchor's Z axis turned onto world −Y: the box falls freely along it.
    const PhysicsQuaternion turn{ std::sin(QuarterPi), 0, 0, std::cos(QuarterPi) };
    Joined scene(BoxSurface({ 0.5, 0.5, 0.5 }), {}, turn);
    ASSERT_NE(scene.World.CreateConstraint(scene.Joint(2, 3)), nullptr);
    Advance(scene.World, 1.0, 1.0 / 60.0);
    const PhysicsFrame box = scene.Body->GetWorldFrame();
    EXPECT_NEAR(box.Position.y, -0.5 * Gravity, 0.1);
    EXPECT_NEAR(box.Position.x, 0.0, 1e-3);
    EXPECT_NEAR(box.Position.z, 0.0, 1e-3);
}

TEST(PhysicsJointsTest, ABallJointKeepsTheAnchorAndLetsTheBodyTurn)
{
    Joined scene(BoxSurface({ 0.5, 0.05, 0.05 }), { 0.5, 0, 0 });
    PhysicsConstraintTemplate ball = scene.Joint(3, 0);
    ASSERT_NE(scene.World.CreateConstraint(ball), nullptr);
    scene.Body->PushAtWorldPoint({ 1, 0, 0 }, { 0, 0, 1 });
    double lowest = 0.0;
    double farthest = 0.0;
    double across = 0.0;
    for (int frame = 0; frame < 100; ++frame) {
        scene.World.Simulate(Frame);
        const PhysicsFrame bar = scene.Body->GetWorldFrame();
        // The bar's end half its length back along its X axis stays on the anchor.
        const PhysicsVector end{ bar.Position.x - 0.5 * bar.Rotation[0][0], bar.Position.y - 0.5 * bar.Rotation[1][0],
                                 bar.Position.z - 0.5 * bar.Rotation[2][0] };
        farthest = std::max(farthest, std::sqrt(Dot(end, end)));
        lowest = std::min(lowest, bar.Position.y);
        across = std::max(across, std::fabs(bar.Position.z));
    }
    EXPECT_LT(farthest, 0.03);
    // It swings down, and out of the plane it started in.
    EXPECT_LT(lowest, -0.4);
    EXPECT_GT(across, 0.05);
}

TEST(PhysicsJointsTest, OnlyTheThreeJointsOfOneWorldAreMade)
{
    Joined scene(nullptr, { 1, 0, 0 });
    PhysicsWorld other;
    PhysicsBody* stranger = other.CreateBall(Movable(), 0.1, {}, {});
    const struct
    {
        int Translations, Rotations;
        PhysicsBody* Attached;
        bool Made;
    } cases[] = {
        { 3, 0, scene.Body, true },  { 3, 2, scene.Body, true },   { 2, 3, scene.Body, true },
        { 3, 3, scene.Body, false }, { 0, 0, scene.Body, false },  { 3, 0, scene.Anchor, false },
        { 3, 0, stranger, false },   { 1, 1, scene.Body, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.Translations << "/" << test.Rotations);
        PhysicsConstraintTemplate joint = scene.Joint(test.Translations, test.Rotations);
        joint.Attached = test.Attached;
        EXPECT_EQ(scene.World.CreateConstraint(joint) != nullptr, test.Made);
    }
    PhysicsConstraintTemplate notFinite = scene.Joint(3, 0);
    notFinite.Anchor.x = std::nan("");
    EXPECT_EQ(scene.World.CreateConstraint(notFinite), nullptr);
}

TEST(PhysicsJointsTest, AConstraintOfADeletedBodyStopsActingAndStays)
{
    Joined scene(nullptr, { 1, 0, 0 });
    PhysicsConstraint* joint = scene.World.CreateConstraint(scene.Joint(3, 0));
    PhysicsSpringTemplate description;
    description.First = scene.Anchor;
    description.Second = scene.Body;
    description.SecondAnchor = { 1, 0, 0 };
    PhysicsSpring* spring = scene.World.CreateSpring(description);
    ASSERT_TRUE(joint && spring);
    scene.World.DeleteBody(scene.Body);
    EXPECT_FALSE(joint->IsActing());
    EXPECT_FALSE(spring->IsActing());
    EXPECT_EQ(joint->GetReference(), nullptr);
    EXPECT_EQ(scene.World.GetConstraintCount(), 1);
    EXPECT_EQ(scene.World.GetSpringCount(), 1);
    Advance(scene.World, 0.1);
    scene.World.DeleteConstraint(joint);
    scene.World.DeleteSpring(spring);
    EXPECT_EQ(scene.World.GetConstraintCount(), 0);
    EXPECT_EQ(scene.World.GetSpringCount(), 0);
}

// Lengths of a spring each internal step: the mean over the last half and
// the period from its crossings of the rest length.
odereference::SpringMotion Measure(PhysicsWorld& world, PhysicsSpring& spring, double rest, double seconds)
{
    double sum = 0.0;
    int samples = 0;
    double previous = 0.0;
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    const double step = PhysicsWorld::InternalStep;
    for (double time = step; time <= seconds + 1e-9; time += step) {
        world.Simulate(step);
        const double length = spring.GetCurrentLength();
        if (time >= seconds / 2) {
            sum += length;
            ++samples;
        }
        if (previous > rest && length <= rest) {
            if (first < 0)
                first = time;
            last = time;
            ++crossings;
        }
        previous = length;
    }
    odereference::SpringMotion motion;
    motion.MeanLength = sum / samples;
    motion.Period = crossings > 1 ? (last - first) / (crossings - 1) : 0.0;
    return motion;
}

TEST(PhysicsJointsTest, ASpringOscillatesWithTwoPiRootMOverKAndRestsAtLPlusMgOverKAsInOde)
{
    const double mass = 1.0;
    const double constant = 40.0;
    const double length = 1.0;
    const double rest = length + mass * Gravity / constant;
    const double period = 2 * M_PI * std::sqrt(mass / constant);
    for (double damping : { 0.0, 4.0 }) {
        SCOPED_TRACE(damping);
        Joined scene(nullptr, { 0, -length, 0 });
        PhysicsSpringTemplate description;
        description.First = scene.Anchor;
        description.Second = scene.Body;
        description.SecondAnchor = { 0, -length, 0 };
        description.Length = length;
        description.Constant = constant;
        description.Damping = damping;
        PhysicsSpring* spring = scene.World.CreateSpring(description);
        ASSERT_NE(spring, nullptr);
        EXPECT_NEAR(spring->GetCurrentLength(), length, 1e-6);
        const odereference::SpringMotion ours = Measure(scene.World, *spring, rest, 8.0);
        const odereference::SpringMotion ode = odereference::HangingSpring(mass, constant, length, damping, 8.0);
        EXPECT_NEAR(ours.MeanLength, rest, 0.005 * rest);
        EXPECT_NEAR(ode.MeanLength, ours.MeanLength, 0.005 * rest);
        if (damping == 0.0) {
            EXPECT_NEAR(ours.Period, period, 0.02 * period);
            EXPECT_NEAR(ode.Period, ours.Period, 0.02 * period);
        }
    }
}

TEST(PhysicsJointsTest, ARelativeDampingSlowsTheSpringsMotionAcrossItsAxis)
{
    Joined scene(nullptr, { 0, -1, 0 });
    PhysicsSpringTemplate description;
    description.First = scene.Anchor;
    description.Second = scene.Body;
    description.SecondAnchor = { 0, -1, 0 };
    description.Constant = 0.0;
    description.RelativeDamping = 2.0;
    scene.World.SetGravity({});
    ASSERT_NE(scene.World.CreateSpring(description), nullptr);
    scene.Body->PushAtWorldPoint({ 0, -1, 0 }, { 1, 0, 0 });
    Advance(scene.World, 1.0, 1.0 / 60.0);
    // dv/dt = −c₂ v / m: e^(−2) of the speed after a second.
    EXPECT_NEAR(scene.Body->GetLinearVelocity().x, std::exp(-2.0), 0.02);
}

} // namespace
