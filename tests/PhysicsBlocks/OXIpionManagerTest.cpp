// The physics manager: the smoothed step, the world's life cycle through
// the context's play cycle, physicalization (shape choice, surfaces shared
// by name and scale, placement, template), the write-back of moving bodies,
// the destruction of physicalized entities and the lookup counters.
#include <cmath>
#include <string>

#include "NuDebugOutput.h"
#include "NuMatrix.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXLevel.h"
#include "PhysicsCallback.h"
#include "PhysicsCallbackQueue.h"
#include "PhysicsFixture.h"
#include "PhysicsSurfaceCache.h"

namespace {

using namespace physicstest;
using OxPlatform::PhysicsShapeKind;

// In these matrices a row is one of the entity's axes in the world, so its length is the scale
// along that axis.
float RowLength(const NuMatrix& matrix, int row) { return matrix.GetRow(row).Magnitude(); }

// Counts its attempts; never finishes.
struct CountingOperation final : PhysicsCallback
{
    // Only a reference to the counter is kept, so the test's variable must live as long as the
    // queue may run the operation.
    CountingOperation(OXIpionManager* manager, OXBehavior* behavior, int& attempts)
        : PhysicsCallback(manager, behavior), Attempts(attempts)
    {
    }
    // Returning 0 means "not done": the operation stays queued and is tried again in the next
    // frame.
    int Execute() override
    {
        ++Attempts;
        return 0;
    }
    int& Attempts;
};

TEST_F(PhysicsTest, TheStepFollowsTheSmoothedFrameDelta)
{
    manager->CreateWorld();
    // A factor of zero makes every step zero while the frame delta is still smoothed, so the two
    // can be checked apart.
    manager->SetTimeFactor(0.0f);
    OX3dEntity* ball = Entity("Ball", NuVector(0, 5, 0));
    ASSERT_EQ(manager->Physicalize(Arguments(ball, "")), 0);
    int attempts = 0;
    manager->AddOperation(manager->GetQueue(), new CountingOperation(manager, script, attempts));
    // Each value is (3 × previous + 20) / 4, starting from zero: 20 / 4 = 5, then (15 + 20) / 4 =
    // 8.75, then (26.25 + 20) / 4 = 11.5625.
    const float expected[] = { 5.0f, 8.75f, 11.5625f };
    for (float smoothed : expected) {
        Frame(20.0f);
        // Exact comparison works because these values are sums of powers of two and have no
        // rounding error in a float.
        EXPECT_EQ(manager->GetSmoothedDelta(), smoothed);
        EXPECT_EQ(manager->GetStep(), 0.0f);
    }
    // The world stands still while queued operations still run each frame.
    EXPECT_EQ(attempts, 4);
    EXPECT_EQ(manager->GetWorldTime(), 0.0);
    // The ball would fall under gravity if any time passed, so an unchanged height shows that the
    // world stood still.
    NuVector position;
    ball->GetPosition(&position);
    EXPECT_EQ(position.y, 5.0f);
    manager->SetTimeFactor(1.0f);
    Frame(20.0f);
    // The smoothing went on during the standstill, so the step comes from (34.6875 + 20) / 4 =
    // 13.671875 ms. A factor of 1 turns that into 0.013671875 s.
    EXPECT_FLOAT_EQ(manager->GetStep(), (3.0f * 11.5625f + 20.0f) * 0.25f * 0.001f);
}

TEST_F(PhysicsTest, TheWorldFollowsThePlayCycle)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
    context->SetCurrentLevel(level);
    OX3dEntity* box = Object("Box", Box(NuVector(0.5f, 0.5f, 0.5f)));
    // No world exists before the first Play; the manager alone does not make one.
    ASSERT_EQ(manager->GetWorld(), nullptr);

    // Reset, then Play: a world of default gravity and time factor.
    context->Reset();
    ASSERT_EQ(context->Play(), OX_OK);
    OxPlatform::PhysicsWorld* first = manager->GetWorld();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(first->GetGravity().y), -9.81f);
    // The getter gives seconds of step per millisecond of frame, hence 0.001 for the factor that
    // SetTimeFactor takes as 1.
    EXPECT_EQ(manager->GetTimeFactor(), 0.001f);
    // Leaves one body and one cached surface behind, which the stages below need in order to show
    // what each kind of restart keeps and what it drops.
    ASSERT_EQ(manager->Physicalize(Arguments(box, "box surface", { box->GetCurrentMesh() })), 0);
    EXPECT_EQ(manager->GetSurfaceCache()->Size(), 1);

    // Pause, then Play: the same world and its bodies.
    context->Pause();
    context->Play();
    // The pointer is compared, so a world that was rebuilt with the same contents would not pass
    // for the old one.
    EXPECT_EQ(manager->GetWorld(), first);
    EXPECT_NE(BodyOf(box), nullptr);

    // ResetPhysics: a new world without bodies, the surfaces kept.
    manager->SetTimeFactor(2.0f);
    // The factor was moved to 2 just before, so that finding 0.001 afterwards proves that the
    // reset restored it.
    manager->ResetPhysics();
    EXPECT_NE(manager->GetWorld(), nullptr);
    EXPECT_EQ(manager->GetBodyCount(), 0);
    EXPECT_EQ(manager->GetTimeFactor(), 0.001f);
    EXPECT_EQ(manager->GetSurfaceCache()->Size(), 1);
    // The bodies that moved went with their world: none is written back.
    EXPECT_EQ(manager->GetMovingBodies().Size(), 0);
    // Runs the write-back once after the old bodies are gone. A pointer left over from them would
    // be used here.
    Frame();
    // No mesh is passed this time. It succeeds because the surface compiled earlier is still
    // cached under the same name and scale. It also gives the next Reset a body to remove.
    ASSERT_EQ(manager->Physicalize(Arguments(box, "box surface")), 0);

    // Reset and Play: a fresh world, no entity physicalized, no surface kept.
    context->Reset();
    context->Play();
    EXPECT_NE(manager->GetWorld(), nullptr);
    // The zero asks for a lookup without a console message.
    EXPECT_EQ(manager->HasPhysics(box, 0), nullptr);
    EXPECT_EQ(manager->GetSurfaceCache()->Size(), 0);

    // A clear leaves no world until the next Play after a reset.
    context->ClearAll();
    EXPECT_EQ(manager->GetWorld(), nullptr);
    EXPECT_EQ(manager->GetBodyCount(), 0);
}

TEST_F(PhysicsTest, ShapeAndCollisionFollowBallsSurfaceNameAndFixedFlag)
{
    manager->CreateWorld();
    OXMesh* box = Box(NuVector(0.5f, 0.5f, 0.5f));
    OXMesh* floor = Floor(4.0f, 2);
    // Each case changes what the shape depends on. A ball count wins over meshes, an empty surface
    // name gives a ball without collision, and the Fixed flag decides between a triangle mesh and
    // a compound for concave meshes.
    const struct
    {
        const char* Name;
        int Balls;
        const char* Surface;
        bool Fixed;
        bool EnableCollision;
        bool UseConcave;
        PhysicsShapeKind Kind;
        bool Collides;
    } cases[] = {
        { "ball despite meshes", 1, "named", false, true, false, PhysicsShapeKind::Ball, true },
        { "ball told not to collide", 1, "named", false, false, false, PhysicsShapeKind::Ball, false },
        { "ball without surface name", 0, "", false, true, false, PhysicsShapeKind::Ball, false },
        { "convex mesh", 0, "box", false, true, false, PhysicsShapeKind::ConvexHull, true },
        { "fixed concave mesh", 0, "floor", true, true, true, PhysicsShapeKind::TriangleMesh, true },
        { "movable concave mesh", 0, "floor", false, true, true, PhysicsShapeKind::Compound, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // Removes the body of the previous case but keeps its surface. The two floor cases share
        // name and scale, so the second finds the first one's surface, and the different kinds
        // have to come from the Fixed flag of the body.
        manager->ResetPhysics();
        OX3dEntity* entity = Entity(test.Name);
        // The box goes into the convex list or the floor into the concave one, so that each case
        // fills exactly one of them.
        PhysicalizeArguments arguments = Arguments(entity, test.Surface, test.UseConcave ? std::vector<OXMesh*>{}
                                                                                          : std::vector<OXMesh*>{ box },
                                                   test.UseConcave ? std::vector<OXMesh*>{ floor }
                                                                   : std::vector<OXMesh*>{});
        arguments.BallCount = test.Balls;
        arguments.Fixed = test.Fixed;
        arguments.EnableCollision = test.EnableCollision;
        ASSERT_EQ(manager->Physicalize(arguments), 0);
        OxPlatform::PhysicsBody* body = BodyOf(entity);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetShapeKind(), test.Kind);
        EXPECT_EQ(body->IsCollisionDetectionEnabled(), test.Collides);
        EXPECT_EQ(body->IsFixed(), test.Fixed);
    }
}

TEST_F(PhysicsTest, ConvexMeshesKeepTheirDistinctVerticesOnly)
{
    manager->CreateWorld();
    // What counts is the number of distinct corners: three still make a triangle, two or one make
    // no surface. Minus zero equals zero as a number although its bits differ, so the last case
    // has to shrink to one point.
    const struct
    {
        const char* Name;
        // An empty list stands for the box with each corner repeated, which is built in the loop.
        std::vector<NuVector> Vertices;
        bool Created;
        // Read only when Created is true; for the failing cases the value is a filler.
        PhysicsShapeKind Kind;
    } cases[] = {
        { "box corners three times over", {}, true, PhysicsShapeKind::ConvexHull },
        { "three distinct of six", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 1, 0, 0 }, { 0, 0, 0 }, { 0, 0, 1 } }, true,
          PhysicsShapeKind::Triangle },
        { "two distinct", { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 0 } }, false, PhysicsShapeKind::Ball },
        { "one spot, zero and minus zero", { { 0, 0, 0 }, { -0.0f, 0, 0 }, { 0, -0.0f, 0 }, { 0, 0, -0.0f } }, false,
          PhysicsShapeKind::Ball },
    };
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        console.clear();
        OXMesh* mesh = test.Vertices.empty() ? Box(NuVector(0.5f, 0.5f, 0.5f), 3) : Mesh(test.Vertices);
        OX3dEntity* entity = Entity(test.Name);
        // Each case needs a name of its own. With a shared one, the second case would get the
        // first one's cached surface and its own vertices would never be looked at.
        const std::string surface = "surface " + std::to_string(index++);
        EXPECT_EQ(manager->Physicalize(Arguments(entity, surface.c_str(), { mesh })), test.Created ? 0 : -1);
        OxPlatform::PhysicsBody* body = BodyOf(entity);
        EXPECT_EQ(body != nullptr, test.Created);
        if (body) {
            EXPECT_EQ(body->GetShapeKind(), test.Kind);
        } else {
            const std::string name = test.Name;
            // A failure is reported twice, first for the mesh and then for the object, and the
            // order is part of the check.
            EXPECT_EQ(console, (std::vector<std::string>{ "Error: incorrect mesh for " + name + " !\n",
                                                          "Error: failed to create physics object for " + name +
                                                              " !\n" }));
            // A failed compilation must leave no entry in the cache, or the next entity using this
            // name would be given a surface that was never built.
            EXPECT_EQ(manager->GetSurfaceCache()->Find(surface.c_str(), NuVector(1.0f)), nullptr);
        }
    }
}

TEST_F(PhysicsTest, SurfacesAreSharedByNameAndScale)
{
    manager->CreateWorld();
    OXMesh* unit = Box(NuVector(0.5f, 0.5f, 0.5f));
    OXMesh* large = Box(NuVector(3.0f, 3.0f, 3.0f));
    // The order of the cases matters, since each one relies on the surfaces cached by those before
    // it. Top tells which mesh a surface was built from: the unit box gives 0.5 at scale 1 and 0.5
    // × 2 = 1 at scale 2, while the large one would give 3 and 6.
    const struct
    {
        const char* Name;
        NuVector Scale;
        OXMesh* Mesh;
        int CacheSize;
        double Top;
    } cases[] = {
        { "first", NuVector(1.0f), unit, 1, 0.5 },
        // Same name and scale: the cached surface, whatever meshes come.
        { "same scale", NuVector(1.0f), large, 1, 0.5 },
        { "no mesh at all", NuVector(1.0f), nullptr, 1, 0.5 },
        // Another scale compiles its own, from its own meshes.
        { "scale two", NuVector(2.0f), unit, 2, 1.0 },
        { "scale two again", NuVector(2.0f), large, 2, 1.0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        OX3dEntity* entity = Entity(test.Name);
        // The scale is part of the cache key, so it has to be set before the entity is
        // physicalized.
        entity->SetScale(&test.Scale);
        // A null mesh becomes an empty list. That case can succeed only through the cache.
        PhysicalizeArguments arguments = Arguments(entity, "crate", test.Mesh ? std::vector<OXMesh*>{ test.Mesh }
                                                                              : std::vector<OXMesh*>{});
        ASSERT_EQ(manager->Physicalize(arguments), 0);
        EXPECT_EQ(manager->GetSurfaceCache()->Size(), test.CacheSize);
        const auto surface = manager->GetSurfaceCache()->Find("crate", test.Scale);
        ASSERT_NE(surface, nullptr);
        EXPECT_DOUBLE_EQ(surface->GetBoundsMaximum().y, test.Top);
    }
}

TEST_F(PhysicsTest, TheTemplateCarriesMassDampingMaterialAndACutGroup)
{
    manager->CreateWorld();
    OX3dEntity* ball = Entity("Ball");
    PhysicalizeArguments arguments = Arguments(ball, "ball");
    arguments.BallCount = 1;
    arguments.BallRadius = 0.5f;
    arguments.Mass = 4.0f;
    // Longer than the body can store: of the 13 characters the first seven are kept, followed by a
    // terminating zero.
    arguments.CollisionGroup = "PlayerObjects";
    ASSERT_EQ(manager->Physicalize(arguments), 0);
    OxPlatform::PhysicsBody* body = BodyOf(ball);
    EXPECT_DOUBLE_EQ(body->GetMass(), 4.0);
    // A solid ball has an inertia of 2/5 × m × r², here 0.4 × 4 × 0.25 = 0.4.
    EXPECT_NEAR(body->GetPrincipalInertia().x, 0.4 * 4.0 * 0.25, 1e-6);
    // All eight bytes are compared, the terminating zero included. The explicit length is needed
    // because a string built from the pointer alone would stop before the zero.
    EXPECT_EQ(std::string(body->GetCollisionGroup(), 8), std::string("PlayerO\0", 8));
    EXPECT_EQ(body->GetName(), "Ball");
}

TEST_F(PhysicsTest, AScaledEntityIsPlacedWithAUnitQuaternionAndKeepsItsScale)
{
    manager->CreateWorld();
    OX3dEntity* box = Object("Box", Box(NuVector(0.5f, 0.5f, 0.5f)), NuVector(0, 10, 0));
    // A slanted axis together with three different scales makes every matrix entry depend on both,
    // so scale left in the body's rotation would show up.
    const NuVector axis = Normalize(NuVector(1, 2, 3));
    box->Rotate(&axis, 0.7f, nullptr, 0);
    const NuVector scale(2.0f, 3.0f, 0.5f);
    box->SetScale(&scale);
    const NuMatrix before = box->GetWorldMatrix();
    PhysicalizeArguments arguments = Arguments(box, "scaled box", { box->GetCurrentMesh() });
    arguments.EnableCollision = false;
    ASSERT_EQ(manager->Physicalize(arguments), 0);
    const OxPlatform::PhysicsFrame frame = BodyOf(box)->GetWorldFrame();
    // The body keeps its axes in columns and the entity matrix keeps them in rows, hence the
    // swapped indices. Dividing row 0 by its scale of 2, for example, leaves a unit axis, which is
    // what a rotation without scale must hold.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(frame.Rotation[column][row], before.Data[row][column] / scale[row], 1e-5) << row << column;
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    const NuMatrix after = box->GetWorldMatrix();
    for (int row = 0; row < 3; ++row) {
        // The body knows nothing of the scale, so writing its frame back has to put the scale in
        // again. Otherwise the rows would come out with length 1.
        EXPECT_NEAR(RowLength(after, row), scale[row], 1e-4) << row;
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(after.Data[row][column], before.Data[row][column], 1e-4);
    }
    // Proves that the body fell and was written back. Without this check the comparisons above
    // would also hold for an entity that nobody touched.
    EXPECT_LT(after.GetPosition().y, 10.0f);
}

TEST_F(PhysicsTest, OnlyMovingBodiesAreWrittenBack)
{
    manager->CreateWorld();
    OX3dEntity* falling = Entity("Falling", NuVector(0, 10, 0));
    OX3dEntity* frozen = Entity("Frozen", NuVector(5, 10, 0));
    OX3dEntity* ground = Object("Ground", Floor(10.0f, 2));
    ASSERT_EQ(manager->Physicalize(Arguments(falling, "")), 0);
    PhysicalizeArguments frozenArguments = Arguments(frozen, "");
    // A body that starts frozen is movable but at rest, so it is not in the list of moving bodies.
    frozenArguments.StartFrozen = true;
    ASSERT_EQ(manager->Physicalize(frozenArguments), 0);
    PhysicalizeArguments groundArguments = Arguments(ground, "ground", {}, { ground->GetCurrentMesh() });
    groundArguments.Fixed = true;
    ASSERT_EQ(manager->Physicalize(groundArguments), 0);
    EXPECT_EQ(manager->GetMovingBodies().Size(), 1);
    EXPECT_EQ(manager->GetMovingBodies()[0], BodyOf(falling));

    // A fixed entity moved by hand stays where the script put it.
    const NuVector moved(1, 2, 3);
    // The fixed body stays at the origin. If it were written back, the entity would jump from y =
    // 2 to 0.
    ground->SetPosition(&moved);
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    NuVector position;
    falling->GetPosition(&position);
    EXPECT_LT(position.y, 9.9f);
    frozen->GetPosition(&position);
    // Compared exactly: the frozen entity's position was never written, so not even a rounding
    // error may appear.
    EXPECT_EQ(position.y, 10.0f);
    ground->GetPosition(&position);
    EXPECT_EQ(position.y, 2.0f);
}

TEST_F(PhysicsTest, AMassCentreShiftMovesTheCoreAlongTheEntitysOwnYAxis)
{
    manager->CreateWorld();
    OX3dEntity* box = Object("Box", Box(NuVector(0.5f, 0.5f, 0.5f)), NuVector(3, 4, 5));
    const NuVector axis(0, 0, 1);
    box->Rotate(&axis, static_cast<float>(M_PI / 2), nullptr, 0);
    const NuVector shift(0, 1, 0);
    PhysicalizeArguments arguments = Arguments(box, "box", { box->GetCurrentMesh() });
    // The shift is given with the automatic mass centre switched off, so the two do not compete.
    // It is passed as a pointer, so the vector must live through the Physicalize call.
    arguments.AutomaticMassCentre = false;
    arguments.MassCentreShift = &shift;
    ASSERT_EQ(manager->Physicalize(arguments), 0);
    OxPlatform::PhysicsBody* body = BodyOf(box);
    // The mass centre is given in the entity's own frame and stays (0, 1, 0) despite the turn.
    // Only the core frame moves in the world, from (3, 4, 5) by (-1, 0, 0), while the body's world
    // frame stays on the entity.
    ExpectNear(body->GetMassCentre(), { 0, 1, 0 }, 1e-6);
    // The entity's Y axis points along world -X after the quarter turn.
    ExpectNear(body->GetCoreFrame().Position, { 2, 4, 5 }, 1e-5);
    ExpectNear(body->GetWorldFrame().Position, { 3, 4, 5 }, 1e-5);
}

TEST_F(PhysicsTest, DestroyingAPhysicalizedEntityDeletesItsBody)
{
    manager->CreateWorld();
    OX3dEntity* ball = Entity("Ball", NuVector(0, 5, 0));
    ASSERT_EQ(manager->Physicalize(Arguments(ball, "")), 0);
    Frame();
    // Remembered so that the check below can show that destroying the entity looks up its body.
    const int lookups = manager->GetLookupCount();
    context->DestroyObject(ball);
    EXPECT_EQ(manager->GetBodyCount(), 0);
    // The manager's table and the world keep separate counts. A body removed from only one of them
    // would be left behind in the other.
    EXPECT_EQ(manager->GetWorld()->GetBodyCount(), 0);
    EXPECT_EQ(manager->GetMovingBodies().Size(), 0);
    EXPECT_GT(manager->GetLookupCount(), lookups);
    // One more frame after the deletion: a body pointer still listed as moving would be followed
    // here.
    Frame();
}

TEST_F(PhysicsTest, LookupsAreCountedAndTimed)
{
    manager->CreateWorld();
    OX3dEntity* entity = Entity("Plain");
    // A null entity is turned away before the counting starts, so the lookup count stays 0 even
    // though a message was asked for.
    EXPECT_EQ(manager->HasPhysics(nullptr, 1), nullptr);
    EXPECT_EQ(manager->GetLookupCount(), 0);
    // The second argument only decides about the console message. Silent and reporting lookups
    // both count, which makes two.
    EXPECT_EQ(manager->HasPhysics(entity, 0), nullptr);
    EXPECT_TRUE(console.empty());
    EXPECT_EQ(manager->HasPhysics(entity, 1), nullptr);
    EXPECT_EQ(console, std::vector<std::string>{ "You must Physicalize Plain ..." });
    EXPECT_EQ(manager->GetLookupCount(), 2);
    EXPECT_GE(manager->GetLongestLookup(), manager->GetLastLookup());
    // A frequency of 1000000000 ticks per second means that the lookup times are in nanoseconds.
    EXPECT_EQ(manager->GetCounterFrequency(), 1000000000);
    manager->ResetProfiler();
    EXPECT_EQ(manager->GetLookupCount(), 0);
    EXPECT_EQ(manager->GetLongestLookup(), 0);
}

TEST_F(PhysicsTest, EachWorldLooksForTheCollDetectionAttributeOnce)
{
    OXAttributeManager* attributes = context->GetAttributeManager();
    // Registered first so that the attribute being looked for is not simply the first new type. A
    // world that took any attribute it met would be caught by the first check.
    const int unrelated = attributes->RegisterNewAttributeType("Something Else", OXTYPE_INT, OXCID_3DOBJECT, 0);
    const int detection = attributes->RegisterNewAttributeType("Coll Detection ID", OXTYPE_INT, OXCID_3DOBJECT, 0);
    OX3dEntity* object = Object("Tagged");
    object->SetAttribute(unrelated);
    manager->CreateWorld();
    // The type is registered already, but no object carries it when the world is made, so the
    // result is -1 and not the type's index.
    EXPECT_EQ(manager->GetCollDetectionAttribute(), -1);
    // Carried later: the world keeps what it found; the next one finds it.
    object->SetAttribute(detection);
    Frame();
    EXPECT_EQ(manager->GetCollDetectionAttribute(), -1);
    manager->ResetPhysics();
    EXPECT_EQ(manager->GetCollDetectionAttribute(), detection);
    // Only on a 3D object of exactly that class.
    object->RemoveAttribute(detection);
    // The attribute moves from the 3D object to a plain entity, so the next world finds no carrier
    // that counts.
    Entity("Plain")->SetAttribute(detection);
    manager->ResetPhysics();
    EXPECT_EQ(manager->GetCollDetectionAttribute(), -1);
}

TEST_F(PhysicsTest, ASecondManagerIsReportedAndTheFirstStays)
{
    std::vector<std::string> debugLines;
    // The handler is a plain function pointer, so the lambda captures nothing and gets the vector
    // through the user pointer.
    NuSetDebugOutputHandler([](const char* text, void* lines) { static_cast<std::vector<std::string>*>(lines)->push_back(text); },
                            &debugLines);
    auto* second = new OXIpionManager(context);
    // Taken out before the checks, because the handler holds a pointer to a local vector that is
    // gone when the test ends.
    NuSetDebugOutputHandler(nullptr, nullptr);
    EXPECT_EQ(debugLines, std::vector<std::string>{ "Manager already exists" });
    // Asking the context by GUID must still lead to the first manager, so the second one has not
    // replaced it.
    EXPECT_EQ(context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID), manager);
    EXPECT_NE(second, manager);
    EXPECT_EQ(manager->GetValidFunctionsMask(), 0x241E9u);
}

} // namespace
