// "Physicalize": its prototype, the shape parameters its settings make, the
// shape its target's current mesh gives it on Attach, and both branches of
// its function.
#include <string>

#include "OXBehaviorIO.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "PhysicsFixture.h"

namespace {

using namespace physicstest;
using Names = std::vector<std::string>;

// Indexes of the block's local parameters as SetLocal takes them, so their order has to follow the
// prototype's. The first three hold counts; ShiftMassCenter holds a vector, as in
// ParametersReachTheBody.
enum Settings { ConvexCount = 0, BallCount, ConcaveCount, ShiftMassCenter };

// Each test starts with a world already created. Physicalize prepares a block with given shape
// counts, Run executes its function once, and the tests then look up the body of the fixture's
// owner with BodyOf.
class PhysicalizeTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before the manager is used.
        ASSERT_FALSE(HasFatalFailure());
        manager->CreateWorld();
    }

    // Builds a block whose shape parameters match the counts. They start at index 11: the convex
    // meshes, then a position and a radius for each ball, then the concave meshes. With (0, 2, 0),
    // 11 and 12 are the position and radius of ball 1, and 13 and 14 those of ball 2.
    OXBehavior* Physicalize(int convex, int balls, int concave)
    {
        OXBehavior* block = Block(PhysicalizeGuid);
        SetLocal(block, ConvexCount, convex);
        SetLocal(block, BallCount, balls);
        SetLocal(block, ConcaveCount, concave);
        // The callback makes the shape parameters from the settings, so the settings are written
        // before it and the defaults are fed after it, when those parameters exist.
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        FeedDefaults(block);
        return block;
    }

    // One run with the inputs given active.
    int Run(OXBehavior* block, bool physicalize, bool unphysicalize)
    {
        // Both inputs are written on each run, so nothing left active by an earlier run leaks in.
        // The outputs are cleared so that a test sees only what this run fired.
        block->ActivateInput(0, physicalize ? 1 : 0);
        block->ActivateInput(1, unphysicalize ? 1 : 0);
        block->ActivateOutput(0, 0);
        block->ActivateOutput(1, 0);
        return block->ExecuteFunction();
    }
};

TEST_F(PhysicalizeTest, ThePrototypeDeclaresItsPinsParametersAndSettings)
{
    OXBehavior* block = Block(PhysicalizeGuid);
    // Without the settings callback the block has the prototype's own list: eleven fixed
    // parameters at 0 to 10, then a single "Convex" at 11.
    EXPECT_EQ(InputParameterNames(block),
              (Names{ "Fixed ?", "Friction", "Elasticity", "Mass", "Collision Group", "Start Frozen", "Enable Collision",
                      "Automatic Calculate Mass Center", "Linear Speed Dampening", "Rot Speed Dampening",
                      "Collision Surface", "Convex" }));
    ASSERT_EQ(block->GetLocalParameterCount(), 4);
    for (int setting = 0; setting < 4; ++setting)
        EXPECT_TRUE(block->IsLocalParameterSetting(setting));
    EXPECT_EQ(block->GetInputCount(), 2);
    EXPECT_EQ(block->GetOutputCount(), 2);
    EXPECT_STREQ(block->GetInput(1)->GetName(), "Unphysicalize");
    EXPECT_STREQ(block->GetOutput(1)->GetName(), "Out2");
    // Only these two bits are required here; other flags may be set without failing the test.
    EXPECT_EQ(block->GetFlags() & 0x4040000u, 0x4040000u);
}

TEST_F(PhysicalizeTest, SettingsMakeTheShapeParameters)
{
    // A ball adds two parameters and a mesh one, so { 2, 2, 1 } gives 2 + 2 * 2 + 1 = 7 names.
    // Negative counts act as zero.
    const struct
    {
        int Convex, Balls, Concave;
        Names Shapes;
    } cases[] = {
        { 1, 0, 0, { "convex 1" } },
        { 0, 0, 0, {} },
        { 2, 2, 1,
          { "convex 1", "convex 2", "ball position 1", "ball radius 1", "ball position 2", "ball radius 2",
            "concave 1" } },
        { -1, -3, 1, { "concave 1" } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Shapes.size());
        OXBehavior* block = Physicalize(test.Convex, test.Balls, test.Concave);
        Names names = InputParameterNames(block);
        // Drops the eleven fixed parameters, leaving the names from index 11 on.
        names.erase(names.begin(), names.begin() + 11);
        EXPECT_EQ(names, test.Shapes);
    }
}

TEST_F(PhysicalizeTest, AttachToA3dObjectTakesItsCurrentMesh)
{
    OXMesh* mesh = Box(NuVector(0.5f, 0.5f, 0.5f));
    mesh->SetName("Crate Mesh");
    // Both owners carry the same mesh, so the class alone decides the result: the 3D object's mesh
    // is taken, the plain 3D entity's is not.
    for (OX_CLASSID ownerClass : { OXCID_3DOBJECT, OXCID_3DENTITY }) {
        SCOPED_TRACE(ownerClass);
        OX3dEntity* owner = Entity("Crate", NuVector(), ownerClass);
        owner->SetCurrentMesh(mesh, 1);
        OXBehavior* attached = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Crate Script"));
        attached->UseGraph();
        attached->SetType(1);
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        ASSERT_EQ(block->InitFromGuid(PhysicalizeGuid), OX_OK);
        FeedDefaults(block);
        // The block goes into the script before the script goes onto the owner, which already has
        // its current mesh. AddScript is therefore the step that brings block and mesh together.
        ASSERT_EQ(attached->AddSubBehavior(block), OX_OK);
        ASSERT_EQ(owner->AddScript(attached), OX_OK);
        const bool taken = ownerClass == OXCID_3DOBJECT;
        EXPECT_EQ(block->GetInputParameterObject(11), taken ? mesh : nullptr);
        // The source may hold no data, and a std::string must not be built from a null pointer, so
        // null is read as an empty name.
        const std::string surface = Source(block, 10)->GetReadDataPtr(1)
                                        ? static_cast<const char*>(Source(block, 10)->GetReadDataPtr(1))
                                        : "";
        EXPECT_EQ(surface, taken ? "Crate Mesh" : "");
    }
    // Without a current mesh nothing changes.
    OX3dEntity* bare = Entity("Bare", NuVector(), OXCID_3DOBJECT);
    OXBehavior* attached = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Bare Script"));
    attached->UseGraph();
    OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    block->InitFromGuid(PhysicalizeGuid);
    // A marker text: an attach that wrote a surface name without having a mesh would replace it.
    FeedText(block, 10, "kept");
    attached->AddSubBehavior(block);
    bare->AddScript(attached);
    EXPECT_STREQ(static_cast<const char*>(Source(block, 10)->GetReadDataPtr(1)), "kept");
}

TEST_F(PhysicalizeTest, PhysicalizeOnceUnphysicalizeAndCount)
{
    OXBehavior* block = Physicalize(1, 0, 0);
    EXPECT_EQ(Run(block, true, false), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    // The function switches off the input it has handled.
    EXPECT_FALSE(block->IsInputActive(0));
    OxPlatform::PhysicsBody* body = BodyOf(owner);
    ASSERT_NE(body, nullptr);
    // A second activation makes no second body.
    EXPECT_EQ(Run(block, true, false), OXBR_OK);
    EXPECT_EQ(BodyOf(owner), body);
    EXPECT_EQ(manager->GetWorld()->GetBodyCount(), 1);
    // Both inputs: the physicalize branch alone; "Unphysicalize" waits.
    EXPECT_EQ(Run(block, true, true), OXBR_OK);
    EXPECT_TRUE(block->IsInputActive(1));
    EXPECT_FALSE(block->IsOutputActive(1));
    EXPECT_EQ(Run(block, false, true), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(1));
    EXPECT_FALSE(block->IsInputActive(1));
    EXPECT_EQ(BodyOf(owner), nullptr);
    EXPECT_EQ(manager->GetWorld()->GetBodyCount(), 0);
    // Unphysicalizing an entity without a body still answers "Out2".
    EXPECT_EQ(Run(block, false, true), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(1));
    // Calls are counted, not bodies: three runs took the physicalize branch though only the first
    // made a body, and two took the other, one of them with no body to remove.
    EXPECT_EQ(manager->GetPhysicalizeCalls(), 3);
    EXPECT_EQ(manager->GetUnphysicalizeCalls(), 2);
    EXPECT_EQ(manager->GetMaterialCount(), 1);
}

TEST_F(PhysicalizeTest, TheLastBallRadiusWins)
{
    OXBehavior* block = Physicalize(0, 2, 0);
    // Index 11 is the position of ball 1, 12 its radius and 14 the radius of ball 2.
    Feed(block, 11, NuVector(5, 5, 5));
    Feed(block, 12, 0.5f);
    Feed(block, 14, 2.0f);
    FeedText(block, 10, "balls");
    ASSERT_EQ(Run(block, true, false), OXBR_OK);
    OxPlatform::PhysicsBody* body = BodyOf(owner);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetShapeKind(), OxPlatform::PhysicsShapeKind::Ball);
    // A solid ball's inertia is 0.4 * mass * radius squared. Mass 1 and radius 2 give 1.6; the
    // first radius, 0.5, would give 0.1.
    EXPECT_NEAR(body->GetPrincipalInertia().x, 0.4 * 1.0 * 4.0, 1e-5);
    // Ball positions are not read: the ball is centred on the entity.
    ExpectNear(body->GetWorldFrame().Position, { 0, 0, 0 }, 1e-6);
    EXPECT_TRUE(body->IsCollisionDetectionEnabled());
}

TEST_F(PhysicalizeTest, NoBallAndNoSurfaceNameGiveAUnitBallOutOfCollisions)
{
    OXBehavior* block = Physicalize(0, 0, 0);
    ASSERT_EQ(Run(block, true, false), OXBR_OK);
    OxPlatform::PhysicsBody* body = BodyOf(owner);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetShapeKind(), OxPlatform::PhysicsShapeKind::Ball);
    // With no radius given the ball has radius 1, so the inertia is 0.4 * 1 * 1.
    EXPECT_NEAR(body->GetPrincipalInertia().x, 0.4, 1e-6);
    EXPECT_FALSE(body->IsCollisionDetectionEnabled());
}

TEST_F(PhysicalizeTest, ANamedSurfaceAlreadyCompiledNeedsNoMesh)
{
    OX3dEntity* crate = Object("First Crate", Box(NuVector(0.5f, 0.5f, 0.5f)));
    // Compiles a hull under the name "crate"; 0 means success. The block below has no shape
    // parameter, so only the name can lead it to a hull instead of the unit ball.
    ASSERT_EQ(manager->Physicalize(Arguments(crate, "crate", { crate->GetCurrentMesh() })), 0);
    OXBehavior* block = Physicalize(0, 0, 0);
    FeedText(block, 10, "crate");
    ASSERT_EQ(Run(block, true, false), OXBR_OK);
    OxPlatform::PhysicsBody* body = BodyOf(owner);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetShapeKind(), OxPlatform::PhysicsShapeKind::ConvexHull);
}

TEST_F(PhysicalizeTest, AFailedPhysicalizeFiresOut1AndUnphysicalizesTheNextFrame)
{
    OXBehavior* block = Physicalize(1, 0, 0);
    // Two points span no volume, so no hull can be made from this mesh.
    FeedObject(block, 11, Mesh({ NuVector(0, 0, 0), NuVector(1, 0, 0) }));
    FeedText(block, 10, "broken");
    // Run calls the function directly, so the block is activated by hand for IsActive to show
    // whether it stays active.
    block->Activate(1);
    // -1 keeps the block active.
    EXPECT_EQ(Run(block, true, false), -1);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_TRUE(block->IsActive());
    EXPECT_EQ(BodyOf(owner), nullptr);
    EXPECT_EQ(console, (std::vector<std::string>{ "Error: incorrect mesh for Owner !\n",
                                                  "Error: failed to create physics object for Owner !\n" }));
    EXPECT_EQ(manager->GetUnphysicalizeCalls(), 0);
    // Next frame, with no input active: the unphysicalize branch.
    EXPECT_EQ(Run(block, false, false), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(1));
    EXPECT_FALSE(block->IsActive());
    EXPECT_EQ(manager->GetUnphysicalizeCalls(), 1);
    // Still the two messages of the first frame: the second run printed nothing.
    EXPECT_EQ(console.size(), 2u);
}

TEST_F(PhysicalizeTest, ParametersReachTheBody)
{
    OXBehavior* block = Physicalize(0, 1, 0);
    // Index 0 is "Fixed ?", 3 the mass, 4 the collision group and 12 the radius of the only ball.
    Feed(block, 0, 1);
    Feed(block, 3, 6.0f);
    FeedText(block, 4, "Group");
    Feed(block, 12, 0.25f);
    FeedText(block, 10, "ball");
    ASSERT_EQ(Run(block, true, false), OXBR_OK);
    OxPlatform::PhysicsBody* body = BodyOf(owner);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsFixed());
    EXPECT_EQ(std::string(body->GetCollisionGroup()), "Group");
    EXPECT_TRUE(manager->GetMovingBodies().Size() == 0);

    // An entity that has a body keeps it when physicalized again, so the first body must go before
    // the second block's parameters can show.
    ASSERT_EQ(Run(block, false, true), OXBR_OK);

    // Start frozen, with the mass centre shifted by the setting.
    OXBehavior* other = Physicalize(0, 1, 0);
    FeedText(other, 10, "ball");
    Feed(other, 12, 0.5f);
    Feed(other, 5, 1);
    // Index 7 is the automatic mass centre, turned off so that the centre expected below comes
    // from the setting.
    Feed(other, 7, 0);
    SetLocal(other, ShiftMassCenter, NuVector(0, 1, 0));
    ASSERT_EQ(Run(other, true, false), OXBR_OK);
    body = BodyOf(owner);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->IsFixed());
    // Frozen differs from fixed: the body can move but is not simulated yet, so it is missing from
    // the moving bodies.
    EXPECT_FALSE(body->IsSimulated());
    ExpectNear(body->GetMassCentre(), { 0, 1, 0 }, 1e-6);
    EXPECT_EQ(manager->GetMovingBodies().Size(), 0);
}

} // namespace
