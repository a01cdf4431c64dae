/*
 * Exercises the transform, hierarchy and flag behaviour of scene entities inside a render manager
 * supplied by the fixture. The early tests build small hierarchies, do one operation and compare
 * matrices, parents or flags with values worked out by hand. The last three are randomised: they
 * apply the same steps to two alike hierarchies by two different routes and demand bit-identical
 * results. Frame behaviour is driven by calling the manager's pre-process and post-process
 * directly, so the order of those calls around a move is part of what is tested.
 */
#include "ROXRenderManagerFixture.h"

#include "NuQuaternion.h"
#include "ROX3dEntity.h"
#include "ROX3dObject.h"
#include "ROXCamera.h"
#include "ROXPlace.h"
#include "ROXSceneGraph.h"
#include "XObjectPointerArray.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Absolute tolerance, suited to values around one. Checks on scales near 1e-6 use their own
// tighter bound, because this one would also accept zero there.
constexpr float Tolerance = 1e-5f;
constexpr float HalfPi = 1.5707963f;

// Checks each component on its own without stopping the test. A failure is reported at the lines
// in this helper, so the label in what is the way to tell which call it came from.
void ExpectNear(const NuVector& actual, const NuVector& expected, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, Tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, Tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, Tolerance) << what;
}

// Reads the translation out of the world matrix and not through the entity's GetPosition, so
// movement checks don't depend on that getter.
NuVector Position(ROX3dEntity* entity) { return entity->GetWorldMatrix().GetPosition(); }

class ROX3dEntityTest : public ROXRenderManagerFixture
{
protected:
    // Creates through the context by class ID, then checks that the object really has the
    // requested C++ type. The expectation is not fatal, since a function that returns a value
    // can't use ASSERT; on failure the caller receives null and would dereference it.
    template <class Entity = ROX3dEntity>
    Entity* New(const char* name = "Entity")
    {
        auto* entity = dynamic_cast<Entity*>(m_Context->CreateObject(Entity::m_ClassID, name));
        EXPECT_NE(entity, nullptr);
        return entity;
    }

    // The new entity has no parent, so the coordinates serve as both its world and its local
    // position until it is linked.
    ROX3dEntity* NewAt(float x, float y, float z)
    {
        ROX3dEntity* entity = New();
        entity->SetPosition(x, y, z);
        return entity;
    }
};

TEST_F(ROX3dEntityTest, NewEntityStartsAtIdentityUnderTheRoot)
{
    ROX3dEntity* entity = New();
    const NuMatrix identity;
    EXPECT_EQ(entity->GetLocalMatrix(), identity);
    EXPECT_EQ(entity->GetWorldMatrix(), identity);
    EXPECT_EQ(entity->GetInverseWorldMatrix(), identity);
    // Reading the inverse just above leaves it cached, so the valid bit is expected along with the
    // initial flags. This check has to stay after that read.
    EXPECT_EQ(entity->GetStateFlags(), 0x4000Bu | OX_3DENTITY_STATE_INVERSEWORLDVALID);
    EXPECT_EQ(entity->GetEntityFlags(), 0u);
    EXPECT_EQ(entity->GetParent(), nullptr);
    // Addresses are compared, not contents: without the keep-last-frame flag the getter answers
    // with the world matrix itself, which therefore shows later moves at once.
    EXPECT_EQ(&entity->GetLastFrameMatrix(), &entity->GetWorldMatrix());
    ASSERT_NE(entity->GetSceneGraphNode(), nullptr);
    // Having no parent entity still means having a place in the scene graph: the node hangs
    // directly under the root.
    EXPECT_EQ(entity->GetSceneGraphNode()->GetParent(), m_Manager->GetSceneGraphRoot());
    EXPECT_EQ(entity->GetClassID(), 33);
}

TEST_F(ROX3dEntityTest, SetParentKeepsTheWorldPositionOrTheLocalOne)
{
    struct Case {
        int keepWorld;
        NuVector world;
        NuVector local;
    };
    // The parent stands at x = 2 and the child at x = 5. Keeping the world position gives a local
    // x of 5 - 2 = 3; keeping the local one leaves 5 and moves the child to 2 + 5 = 7 in the
    // world.
    const Case cases[] = {
        {1, NuVector(5.0f, 0.0f, 0.0f), NuVector(3.0f, 0.0f, 0.0f)},
        {0, NuVector(7.0f, 0.0f, 0.0f), NuVector(5.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        ROX3dEntity* parent = NewAt(2.0f, 0.0f, 0.0f);
        ROX3dEntity* child = NewAt(5.0f, 0.0f, 0.0f);
        ASSERT_EQ(child->SetParent(parent, c.keepWorld), 1);
        ExpectNear(Position(child), c.world, "world");
        ExpectNear(child->GetLocalMatrix().GetPosition(), c.local, "local");
        EXPECT_EQ(parent->GetChildrenCount(), 1);
        EXPECT_EQ(parent->GetChild(0), child);
        EXPECT_EQ(child->GetSceneGraphNode()->GetParent(), parent->GetSceneGraphNode());
        // With a single child, index 1 lies past the end and must give null.
        EXPECT_EQ(parent->GetChild(1), nullptr);
    }
}

TEST_F(ROX3dEntityTest, SetParentRefusesCyclesSelfAndPlacesUnderPlaces)
{
    ROX3dEntity* grandparent = New();
    ROX3dEntity* parent = New();
    ROX3dEntity* child = New();
    ASSERT_EQ(parent->SetParent(grandparent), 1);
    ASSERT_EQ(child->SetParent(parent), 1);
    // The child is two levels below the grandparent, so the refusal has to look at the whole chain
    // of ancestors and not just the direct parent. A refused call returns 0 and must leave the old
    // parent in place.
    EXPECT_EQ(grandparent->SetParent(child), 0);
    EXPECT_EQ(grandparent->GetParent(), nullptr);
    EXPECT_EQ(child->SetParent(child), 0);
    // Naming the current parent again counts as success but must not add a second child entry,
    // which the count below confirms.
    EXPECT_EQ(child->SetParent(parent), 1) << "the current parent again";
    EXPECT_EQ(parent->GetChildrenCount(), 1);

    ROXPlace* outer = New<ROXPlace>("Outer");
    ROXPlace* inner = New<ROXPlace>("Inner");
    // A place is refused directly beneath another place, yet accepted beneath an ordinary object.
    EXPECT_EQ(inner->SetParent(outer), 0);
    ROX3dObject* holder = New<ROX3dObject>("Holder");
    EXPECT_EQ(inner->SetParent(holder), 1);

    // The reference place follows into the whole subtree.
    ASSERT_EQ(grandparent->SetParent(inner), 1);
    EXPECT_EQ(child->GetReferencePlace(), inner);
    ASSERT_EQ(grandparent->SetParent(nullptr), 1);
    EXPECT_EQ(child->GetReferencePlace(), nullptr);
}

TEST_F(ROX3dEntityTest, MovingAParentCarriesOrKeepsItsChildren)
{
    // Each pass builds a new hierarchy, so the second one doesn't start from positions moved by
    // the first.
    for (int keepChildren : {0, 1}) {
        ROX3dEntity* parent = New();
        ROX3dEntity* child = NewAt(1.0f, 0.0f, 0.0f);
        ROX3dEntity* grandchild = NewAt(2.0f, 0.0f, 0.0f);
        ROX3dEntity* independent = NewAt(3.0f, 0.0f, 0.0f);
        child->SetParent(parent);
        grandchild->SetParent(child);
        independent->SetParent(parent);
        // The flag is set after linking, so this entity is a real child of the parent and is left
        // behind only because of the flag.
        independent->ModifyStateFlags(OX_3DENTITY_STATE_INDEPENDENTOFPARENT, 0);

        parent->Translate(0.0f, 10.0f, 0.0f, nullptr, keepChildren);
        // The parent moves up by 10. Carried children end at world y = 10 with local y still 0.
        // Kept children stay at world y = 0, so their local y becomes 0 - 10 = -10. The grandchild
        // follows whatever its own parent does.
        const float moved = keepChildren ? 0.0f : 10.0f;
        ExpectNear(Position(child), NuVector(1.0f, moved, 0.0f), "child");
        ExpectNear(Position(grandchild), NuVector(2.0f, moved, 0.0f), "grandchild");
        ExpectNear(Position(independent), NuVector(3.0f, 0.0f, 0.0f), "independent");
        ExpectNear(child->GetLocalMatrix().GetPosition(), NuVector(1.0f, keepChildren ? -10.0f : 0.0f, 0.0f), "local");
    }
}

TEST_F(ROX3dEntityTest, MovedEntitiesJoinTheMovedListOncePerFrame)
{
    ROX3dEntity* entity = New();
    // Begins a frame before the first move, so both moves below fall into the same one.
    m_Manager->PreProcess();
    entity->SetPosition(1.0f, 0.0f, 0.0f);
    entity->Translate(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(entity->GetStateFlags() & OX_3DENTITY_STATE_MOVED);
    EXPECT_FALSE(entity->GetStateFlags() & OX_3DENTITY_STATE_NEVERMOVED);

    m_Manager->PostProcess();
    // The post-process leaves the mark on an entity that has moved. A further move clears it, and
    // that is what makes the next pre-process keep the moved state instead of dropping it.
    EXPECT_TRUE(entity->GetStateFlags() & OX_3DENTITY_STATE_MOVEDMARK);
    entity->Translate(1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(entity->GetStateFlags() & OX_3DENTITY_STATE_MOVEDMARK);
    m_Manager->PreProcess();
    EXPECT_TRUE(entity->GetStateFlags() & OX_3DENTITY_STATE_MOVED) << "moved again after the post-process";

    // No move happens between these two calls, so the mark survives until the pre-process, which
    // then clears both bits.
    m_Manager->PostProcess();
    m_Manager->PreProcess();
    EXPECT_EQ(entity->GetStateFlags() & (OX_3DENTITY_STATE_MOVED | OX_3DENTITY_STATE_MOVEDMARK), 0u);
    // Once dropped, the next move registers the entity again.
    entity->Translate(1.0f, 0.0f, 0.0f);
    m_Manager->PostProcess();
    EXPECT_TRUE(entity->GetStateFlags() & OX_3DENTITY_STATE_MOVEDMARK);
}

TEST_F(ROX3dEntityTest, LastFrameMatrixFollowsTheEntityFlag)
{
    ROX3dEntity* entity = NewAt(4.0f, 0.0f, 0.0f);
    entity->SetEntityFlags(OX_3DENTITY_KEEPSLASTFRAMEMATRIX);
    // The flag is already set, and a different bit is added with it. This second call must not
    // list the entity again; the single removal below would otherwise leave one entry.
    entity->SetEntityFlags(OX_3DENTITY_KEEPSLASTFRAMEMATRIX | 0x40);
    // The pre-process records the world matrix as that of the last frame. The position x = 4 is
    // captured here, so the move to 9 afterwards doesn't show in it.
    m_Manager->PreProcess();
    entity->SetPosition(9.0f, 0.0f, 0.0f);
    EXPECT_EQ(entity->GetLastFrameMatrix().GetPosition().x, 4.0f);
    m_Manager->RemoveLastFrameEntity(entity);
    // If the entity were still listed, this pre-process would record x = 9. Reading 4 shows that
    // the one removal was enough.
    m_Manager->PreProcess();
    EXPECT_EQ(entity->GetLastFrameMatrix().GetPosition().x, 4.0f) << "listed once, so one removal drops it";

    entity->SetEntityFlags(0);
    EXPECT_EQ(&entity->GetLastFrameMatrix(), &entity->GetWorldMatrix());
}

TEST_F(ROX3dEntityTest, AnEntityFreedOutsideTheContextLeavesNoListEntryBehind)
{
    // Built and deleted directly, so the context's destroy path does not run and the destructor
    // alone must clear up. The steps before the delete give it a last-frame entry, a recorded move
    // and a child that points back to it.
    auto* entity = new ROX3dEntity(m_Context);
    entity->SetEntityFlags(OX_3DENTITY_KEEPSLASTFRAMEMATRIX);
    entity->SetPosition(1.0f, 0.0f, 0.0f);
    ROX3dEntity* child = New();
    child->SetParent(entity);
    delete entity;
    EXPECT_EQ(child->GetParent(), nullptr);
    // There is nothing to compare after these calls. They walk the manager's per-frame lists,
    // where an entry left by the deleted entity would be a dangling pointer.
    m_Manager->PostProcess();
    m_Manager->PreProcess();
}

TEST_F(ROX3dEntityTest, RotationsTurnAboutTheEntitysOwnPosition)
{
    ROX3dEntity* entity = NewAt(1.0f, 2.0f, 3.0f);
    // A quarter turn about Z takes the X axis, row 0, from (1, 0, 0) to (0, 1, 0). The position
    // must not swing round the world origin.
    entity->Rotate(0.0f, 0.0f, 1.0f, HalfPi);
    ExpectNear(entity->GetWorldMatrix().GetRow(0), NuVector(0.0f, 1.0f, 0.0f));
    ExpectNear(Position(entity), NuVector(1.0f, 2.0f, 3.0f));

    // In a referential's space the axis turns with it.
    ROX3dEntity* referential = New();
    referential->Rotate(1.0f, 0.0f, 0.0f, HalfPi);
    ROX3dEntity* other = New();
    const NuVector localY(0.0f, 1.0f, 0.0f);
    // The referential was turned a quarter about X, so its Y axis points along world Z. Turning
    // about that axis sends X to Y; had the axis been taken as world Y, row 0 would end along Z
    // instead.
    other->Rotate(&localY, HalfPi, referential);
    ExpectNear(other->GetWorldMatrix().GetRow(0), NuVector(0.0f, 1.0f, 0.0f), "about the referential's Y, world Z");

    const NuMatrix before = entity->GetWorldMatrix();
    // So small an angle is expected to leave the matrix exactly as it was, which is why the
    // comparison has no tolerance.
    entity->Rotate(0.0f, 0.0f, 1.0f, 1e-8f);
    EXPECT_EQ(entity->GetWorldMatrix(), before);
}

TEST_F(ROX3dEntityTest, LookAtIgnoresDegenerateTargets)
{
    ROX3dEntity* entity = New();
    const NuMatrix before = entity->GetWorldMatrix();
    // A target straight above lies along the up axis, so no right axis can be derived from the
    // two. A target straight ahead is already faced. Both must leave the matrix untouched to the
    // bit.
    const NuVector above(0.0f, 5.0f, 0.0f);
    const NuVector ahead(0.0f, 0.0f, 5.0f);
    for (const NuVector* target : {&above, &ahead}) {
        entity->LookAt(target);
        EXPECT_EQ(entity->GetWorldMatrix(), before);
    }
    const NuVector side(5.0f, 0.0f, 0.0f);
    entity->SetScale(2.0f, 2.0f, 2.0f, 0, 0);
    entity->LookAt(&side);
    NuVector direction, up, right;
    entity->GetOrientation(&direction, &up, &right);
    // Facing +X with up along Y gives right = up x direction = (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    // The axes come back with unit length although the entity is scaled by 2.
    ExpectNear(direction, NuVector(1.0f, 0.0f, 0.0f), "direction");
    ExpectNear(up, NuVector(0.0f, 1.0f, 0.0f), "up");
    ExpectNear(right, NuVector(0.0f, 0.0f, -1.0f), "right");
    NuVector scale;
    entity->GetScale(&scale, 0);
    ExpectNear(scale, NuVector(2.0f, 2.0f, 2.0f), "the scale survives");
}

TEST_F(ROX3dEntityTest, ScalesNeverReachZero)
{
    ROX3dEntity* entity = New();
    entity->SetScale(0.0f, 2.0f, 1.0f, 0, 0);
    // The length of a row is the scale along that axis. The factor 0 is replaced by 0.000001, so
    // the axis keeps a direction and the matrix stays invertible.
    EXPECT_NEAR(entity->GetWorldMatrix().GetRow(0).Magnitude(), 0.000001f, 1e-9f);
    EXPECT_NEAR(entity->GetWorldMatrix().GetRow(1).Magnitude(), 2.0f, Tolerance);
    // The factors multiply the present scale, and a zero is raised to 0.000001 here too. X becomes
    // 0.000001 * 3 and Y becomes 2 * 0.000001.
    entity->AddScale(3.0f, 0.0f, 1.0f);
    NuVector scale;
    entity->GetScale(&scale, 1);
    EXPECT_NEAR(scale.y, 2.0f * 0.000001f, 1e-9f);
    EXPECT_NEAR(scale.x, 3.0f * 0.000001f, 1e-9f);
}

TEST_F(ROX3dEntityTest, QuaternionsRoundTripAndKeepTheScaleWhenAsked)
{
    ROX3dEntity* entity = New();
    entity->SetScale(1.0f, 2.0f, 3.0f);
    const float half = 0.5f * HalfPi;
    // A quaternion holds half the angle, so a quarter turn about Y needs the sine and cosine of 45
    // degrees.
    const NuQuaternion turn(0.0f, std::sin(half), 0.0f, std::cos(half));
    // The last argument asks for the scale to be kept. The later call without it resets each
    // factor to 1.
    entity->SetQuaternion(&turn, nullptr, 0, 1);
    NuVector scale;
    entity->GetScale(&scale, 1);
    ExpectNear(scale, NuVector(1.0f, 2.0f, 3.0f), "kept scale");
    NuQuaternion back;
    entity->GetQuaternion(&back);
    // A quaternion and its negative describe the same rotation, so the components can't be
    // compared one by one. The absolute dot product of two unit quaternions is 1 exactly when they
    // stand for the same turn.
    EXPECT_NEAR(std::fabs(back.x * turn.x + back.y * turn.y + back.z * turn.z + back.w * turn.w), 1.0f, Tolerance);

    entity->SetQuaternion(&turn);
    entity->GetScale(&scale, 1);
    ExpectNear(scale, NuVector(1.0f, 1.0f, 1.0f), "scale dropped");
}

TEST_F(ROX3dEntityTest, ConstructedMatricesCombinePositionScaleAndRotation)
{
    ROX3dEntity* entity = New();
    const NuVector position(1.0f, 2.0f, 3.0f);
    const NuVector scale(2.0f, 3.0f, 4.0f);
    const NuQuaternion identity(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(entity->ConstructWorldMatrix(&position, &scale, &identity), 1);
    ExpectNear(entity->GetWorldMatrix().GetRow(1), NuVector(0.0f, 3.0f, 0.0f));
    ExpectNear(Position(entity), position);

    // A scale along axes turned by 90° about Z swaps the X and Y factors.
    const float half = 0.5f * HalfPi;
    const NuQuaternion axes(0.0f, 0.0f, std::sin(half), std::cos(half));
    EXPECT_EQ(entity->ConstructLocalMatrixEx(&position, &scale, &identity, &axes), 1);
    EXPECT_NEAR(entity->GetLocalMatrix().Data[0][0], 3.0f, Tolerance);
    EXPECT_NEAR(entity->GetLocalMatrix().Data[1][1], 2.0f, Tolerance);
    EXPECT_NEAR(entity->GetLocalMatrix().Data[2][2], 4.0f, Tolerance);
    // Without a parent the two matrices must be identical, so building the local one also has to
    // bring the world one up to date.
    EXPECT_EQ(entity->GetWorldMatrix(), entity->GetLocalMatrix());
}

TEST_F(ROX3dEntityTest, TransformationsBetweenReferentials)
{
    ROX3dEntity* entity = NewAt(1.0f, 0.0f, 0.0f);
    entity->Rotate(0.0f, 0.0f, 1.0f, HalfPi);
    ROX3dEntity* referential = NewAt(0.0f, 0.0f, 5.0f);
    const NuVector point(1.0f, 0.0f, 0.0f);
    NuVector out;
    // The quarter turn takes (1, 0, 0) to (0, 1, 0), and adding the entity's position (1, 0, 0)
    // gives (1, 1, 0). Seen from the referential at z = 5, the same point has z = 0 - 5 = -5.
    entity->Transform(&out, &point);
    ExpectNear(out, NuVector(1.0f, 1.0f, 0.0f), "to world");
    entity->Transform(&out, &point, referential);
    ExpectNear(out, NuVector(1.0f, 1.0f, -5.0f), "to the referential");
    // Source and destination are the same vector, so the input must be read in full before a
    // component is overwritten.
    entity->InverseTransform(&out, &out, referential);
    ExpectNear(out, point, "and back");
    entity->TransformVector(&out, &point);
    ExpectNear(out, NuVector(0.0f, 1.0f, 0.0f), "without translation");

    NuVector many[5] = {NuVector(1.0f, 0.0f, 0.0f), NuVector(), NuVector(), NuVector(), NuVector(0.0f, 1.0f, 0.0f)};
    // The array is transformed onto itself. Its last point (0, 1, 0) turns to (-1, 0, 0) and is
    // shifted by (1, 0, 0) to the origin; the inverse call must bring it back.
    entity->TransformMany(many, many, 5);
    ExpectNear(many[0], NuVector(1.0f, 1.0f, 0.0f), "first");
    ExpectNear(many[4], NuVector(0.0f, 0.0f, 0.0f), "fifth");
    entity->InverseTransformMany(many, many, 5);
    ExpectNear(many[4], NuVector(0.0f, 1.0f, 0.0f), "fifth back");

    NuVector position;
    ROX3dEntity* child = NewAt(1.0f, 1.0f, 0.0f);
    child->SetParent(entity);
    // The child kept its world position (1, 1, 0) when linked. Its offset from the parent is (0,
    // 1, 0), which becomes (1, 0, 0) once the parent's quarter turn is undone.
    child->GetPosition(&position, entity);
    ExpectNear(position, NuVector(1.0f, 0.0f, 0.0f), "relative to the parent");
    child->GetPosition(&position, referential);
    ExpectNear(position, NuVector(1.0f, 1.0f, -5.0f), "relative to another entity");
}

TEST_F(ROX3dEntityTest, PureMovesKeepTheCachedInverseCorrect)
{
    ROX3dEntity* entity = New();
    entity->Rotate(0.0f, 1.0f, 0.0f, 0.7f);
    entity->SetScale(2.0f, 1.0f, 1.0f, 0, 0);
    // Called for its side effect: it caches the inverse of a turned and unevenly scaled matrix, so
    // the move below has a kept inverse to correct.
    entity->GetInverseWorldMatrix();
    entity->SetPosition(3.0f, -2.0f, 8.0f);
    EXPECT_TRUE(entity->GetStateFlags() & OX_3DENTITY_STATE_INVERSEWORLDVALID);
    NuMatrix expected;
    // The reference is a full inversion of the final matrix. The valid bit alone would also pass
    // with a translation row left over from the old position.
    Nu3DInverseMatrix(expected, entity->GetWorldMatrix());
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(entity->GetInverseWorldMatrix().Data[row][column], expected.Data[row][column], Tolerance);
}

TEST_F(ROX3dEntityTest, StateFlagSideEffects)
{
    ROX3dEntity* entity = New();
    // The first argument holds the bits to add and the second the bits to remove. This bit also
    // drives the Z order: 10000 while it is set and back to 0 when it is cleared.
    entity->ModifyStateFlags(OX_3DENTITY_STATE_RENDERFIRST, 0);
    EXPECT_EQ(entity->GetZOrder(), 10000);
    entity->ModifyStateFlags(0, OX_3DENTITY_STATE_RENDERFIRST);
    EXPECT_EQ(entity->GetZOrder(), 0);

    // SetStateFlags replaces the whole set, so the present flags are read and a single bit is
    // masked out. Visibility is mirrored in the object flags and must follow through this setter
    // as well as through ModifyStateFlags.
    entity->SetStateFlags(entity->GetStateFlags() & ~OX_3DENTITY_STATE_VISIBLE);
    EXPECT_FALSE(entity->GetObjectFlags() & OX_OBJECT_VISIBLE);
    entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE | OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN, 0);
    EXPECT_TRUE(entity->GetObjectFlags() & OX_OBJECT_VISIBLE);
    EXPECT_TRUE(entity->GetObjectFlags() & OX_OBJECT_HIERARCHICALHIDE);
    EXPECT_EQ(entity->ModifyStateFlags(0x100, 0x100) & 0x100, 0x100u) << "an added bit wins";

    entity->SetPickable(0);
    entity->SetRenderChannels(0);
    entity->ExcludeFromAnimation(1);
    EXPECT_EQ(entity->IsPickable(), 0);
    EXPECT_EQ(entity->AreRenderChannelsOn(), 0);
    EXPECT_EQ(entity->IsExcludedFromAnimation(), 1);
    // The entity flags started at zero and now hold this bit alone, so switching off picking and
    // render channels must not show up in them.
    EXPECT_EQ(entity->GetEntityFlags(), static_cast<uint32_t>(OX_3DENTITY_EXCLUDEDFROMANIMATION));
}

TEST_F(ROX3dEntityTest, HierarchyWalksAndComparisons)
{
    ROX3dEntity* root = New();
    ROX3dEntity* a = New("a");
    ROX3dEntity* a1 = New("a1");
    ROX3dEntity* a2 = New("a2");
    ROX3dEntity* b = New("b");
    root->AddChild(a);
    root->AddChild(b);
    a->AddChild(a1);
    a->AddChild(a2);
    std::vector<OX3dEntity*> walked;
    // Passing null starts the walk, and passing the last result continues it. The order is depth
    // first, each child before its own children, and the starting entity is not returned. A leaf
    // ends the walk at once.
    for (OX3dEntity* current = root->HierarchyParser(nullptr); current; current = root->HierarchyParser(current))
        walked.push_back(current);
    EXPECT_EQ(walked, (std::vector<OX3dEntity*>{a, a1, a2, b}));
    EXPECT_EQ(a1->HierarchyParser(nullptr), nullptr);

    // Another tree: one leaf child, one child with two leaves, in the
    // opposite order.
    ROX3dEntity* other = New();
    ROX3dEntity* leaf = New();
    ROX3dEntity* branch = New();
    other->AddChild(leaf);
    other->AddChild(branch);
    branch->AddChild(New());
    branch->AddChild(New());
    // Zero ignores the order of siblings and one requires it. Here the branch comes first under
    // root but second under other, so only the loose comparison matches.
    EXPECT_EQ(root->HasSameHierarchy(other, 0), 1);
    EXPECT_EQ(root->HasSameHierarchy(other, 1), 0);
    EXPECT_EQ(root->HasSameHierarchy(nullptr, 0), 0);

    EXPECT_EQ(root->RemoveChild(b), 1);
    EXPECT_EQ(root->RemoveChild(nullptr), 0);
    EXPECT_EQ(root->AddChild(nullptr), 0);
    EXPECT_EQ(b->GetParent(), nullptr);
}

TEST_F(ROX3dEntityTest, AddChildrenKeepsSubHierarchies)
{
    ROX3dEntity* target = New();
    ROX3dEntity* first = New();
    ROX3dEntity* nested = New();
    ROX3dEntity* loose = New();
    nested->SetParent(first);
    XObjectPointerArray objects;
    objects.PushBack(first);
    objects.PushBack(nested);
    objects.PushBack(loose);
    // The nested entity has its parent in the same array, so it stays under that parent. Only the
    // two topmost entries are linked to the target, hence a count of 2 for three objects.
    EXPECT_EQ(target->AddChildren(objects), 1);
    EXPECT_EQ(target->GetChildrenCount(), 2);
    EXPECT_EQ(nested->GetParent(), first);
    EXPECT_EQ(loose->GetParent(), target);
    // None of the listed objects may come out with the temporary mark set, whether it was linked
    // or skipped.
    for (OXObject* object : objects)
        EXPECT_FALSE(object->GetObjectFlags() & OX_OBJECT_TEMPMARK);
}

TEST_F(ROX3dEntityTest, SetReferentialKeepsThePlaceInTheWorld)
{
    ROX3dEntity* referential = NewAt(2.0f, 0.0f, 0.0f);
    referential->Rotate(0.0f, 1.0f, 0.0f, HalfPi);
    ROX3dEntity* entity = NewAt(0.0f, 0.0f, 4.0f);
    // The referential is both moved and turned, so keeping the world position requires a new local
    // matrix; a plain copy of the old one would shift the entity. Passing null detaches it under
    // the same rule.
    entity->SetReferential(referential);
    EXPECT_EQ(entity->GetParent(), referential);
    ExpectNear(Position(entity), NuVector(0.0f, 0.0f, 4.0f));
    entity->SetReferential(nullptr);
    EXPECT_EQ(entity->GetParent(), nullptr);
    ExpectNear(Position(entity), NuVector(0.0f, 0.0f, 4.0f));
}

TEST_F(ROX3dEntityTest, DestroyingAParentLeavesTheChildrenInPlace)
{
    ROX3dEntity* parent = NewAt(1.0f, 0.0f, 0.0f);
    ROX3dEntity* child = NewAt(3.0f, 0.0f, 0.0f);
    ROX3dEntity* grandchild = NewAt(4.0f, 0.0f, 0.0f);
    child->SetParent(parent);
    grandchild->SetParent(child);
    // Carries the child from x = 3 to 4 before the parent goes away. The child must then stay at
    // 4, so its local matrix can no longer be relative to the destroyed parent. The move also
    // records the parent for the frame processing run at the end.
    parent->Translate(1.0f, 0.0f, 0.0f);
    ASSERT_EQ(m_Context->DestroyObject(parent), OX_OK);
    EXPECT_EQ(child->GetParent(), nullptr);
    ExpectNear(Position(child), NuVector(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(child->GetSceneGraphNode()->GetParent(), m_Manager->GetSceneGraphRoot());
    EXPECT_EQ(grandchild->GetParent(), child);
    m_Manager->PostProcess();
    m_Manager->PreProcess();
}


// The target lies on the line of sight but on the wrong side. The cross product of the old and new
// directions is zero, just as for a target straight ahead, so being parallel is not reason enough
// to skip the turn.
TEST_F(ROX3dEntityTest, LookAtTurnsRoundToATargetBehind)
{
    // A camera at (0, 0, 10) looking along +Z, with the origin behind it.
    ROXCamera* camera = New<ROXCamera>("Camera");
    camera->SetPosition(0.0f, 0.0f, 10.0f);
    const NuVector origin(0.0f, 0.0f, 0.0f);
    camera->LookAt(&origin);
    NuVector direction, up, right;
    camera->GetOrientation(&direction, &up, &right);
    ExpectNear(direction, NuVector(0.0f, 0.0f, -1.0f), "direction");
    ExpectNear(up, NuVector(0.0f, 1.0f, 0.0f), "up");
    ExpectNear(right, NuVector(-1.0f, 0.0f, 0.0f), "right");
    ExpectNear(Position(camera), NuVector(0.0f, 0.0f, 10.0f), "position");
    // Facing it now, a second LookAt changes nothing.
    const NuMatrix facing = camera->GetWorldMatrix();
    camera->LookAt(&origin);
    EXPECT_EQ(camera->GetWorldMatrix(), facing);
}

TEST_F(ROX3dEntityTest, QuaternionKeepingTheScaleLeavesKeptChildrenInPlace)
{
    const float half = 0.5f * HalfPi;
    const NuQuaternion turn(0.0f, std::sin(half), 0.0f, std::cos(half));
    for (int keepChildren : {0, 1}) {
        SCOPED_TRACE(keepChildren);
        ROX3dEntity* parent = NewAt(1.0f, 0.0f, 0.0f);
        parent->SetScale(1.0f, 2.0f, 3.0f, 0, 1);
        // Placed away from the parent's turning axis, so a child that is wrongly carried along
        // changes its position as well as its orientation.
        ROX3dEntity* child = NewAt(1.0f, 0.0f, 5.0f);
        child->SetParent(parent, 1);
        const NuMatrix childWorld = child->GetWorldMatrix();
        parent->SetQuaternion(&turn, nullptr, keepChildren, 1);
        NuVector scale;
        parent->GetScale(&scale, 1);
        ExpectNear(scale, NuVector(1.0f, 2.0f, 3.0f), "the parent keeps its scale");
        if (keepChildren) {
            // Compared exactly: with kept children the world matrix must be left alone, not
            // recomputed from parent and local, which could round differently.
            EXPECT_EQ(child->GetWorldMatrix(), childWorld);
        } else {
            NuMatrix expected;
            // The parent's matrix comes first and the child's local one second, so a point passes
            // through the local matrix before the parent's.
            Nu3DMultiplyMatrix(expected, parent->GetWorldMatrix(), child->GetLocalMatrix());
            for (int row = 0; row < 4; ++row)
                ExpectNear(child->GetWorldMatrix().GetRow(row), expected.GetRow(row), "the child follows");
        }
    }
}

// SetPosition against its two steps done apart, kept here as the oracle:
// the world position row written, then the update for a move. Two alike
// hierarchies of entities and cameras (random matrices, some degenerate or
// NaN, parents, entities independent of theirs, user boxes, cached inverses
// or not), moved alike, by world positions or through a referential of
// their own hierarchy, keeping children or not; every matrix, state flag and
// scene node mark must match to the bit.
TEST_F(ROX3dEntityTest, SetPositionMatchesTheWorldRowWrittenThenTheMoveUpdate)
{
    constexpr int Count = 14;
    // The fixed seed repeats the same draws on the same standard library, so the step number
    // printed by a failure can be reached again.
    std::mt19937 random(7311);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    // About one value in 24 is NaN, one is infinite and one is exactly zero. The rest lie between
    // -20 and 20.
    auto value = [&] {
        switch (random() % 24) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return 0.0f;
        default: return uniform(-20.0f, 20.0f);
        }
    };
    // Entities at the same index are twins. Each random choice is drawn once and applied to both;
    // drawing inside the loop over the twins would give them different histories.
    std::vector<ROX3dEntity*> moved, oracle;
    for (int index = 0; index < Count; ++index) {
        const bool camera = random() % 4 == 0;
        moved.push_back(camera ? New<ROXCamera>() : New());
        oracle.push_back(camera ? New<ROXCamera>() : New());
        NuMatrix world;
        // The fourth column keeps what the default matrix holds, so the result still has the form
        // of an affine transform. About a third of the other entries also stay at their defaults.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                world.Data[row][column] = random() % 3 ? value() : world.Data[row][column];
        // A parent is picked among the entities made earlier, so no cycle can arise. Index 0 gets
        // -1, which means no parent, as does about a third of the others.
        const int parent = index > 0 && random() % 3 ? static_cast<int>(random() % index) : -1;
        const int keepWorld = static_cast<int>(random() % 2);
        const uint32_t flags = (random() % 4 == 0 ? OX_3DENTITY_STATE_INDEPENDENTOFPARENT : 0u) |
                               (random() % 4 == 0 ? OX_3DENTITY_STATE_USERBOX | OX_3DENTITY_STATE_HASBOX : 0u);
        for (std::vector<ROX3dEntity*>* twin : { &moved, &oracle }) {
            ROX3dEntity* entity = twin->back();
            entity->SetWorldMatrix(world);
            if (parent >= 0)
                entity->SetParent((*twin)[static_cast<size_t>(parent)], keepWorld);
            entity->ModifyStateFlags(flags, 0);
        }
    }
    // Bytes are compared because a NaN never equals itself, so an ordinary comparison would reject
    // matrices that are alike. The state flags come first: once they agree, testing the valid bit
    // on one twin answers for both.
    auto expectSame = [&](int step) {
        for (size_t index = 0; index < moved.size(); ++index) {
            ROX3dEntity* a = moved[index];
            ROX3dEntity* b = oracle[index];
            ASSERT_EQ(a->GetStateFlags(), b->GetStateFlags()) << "step " << step << " entity " << index;
            ASSERT_EQ(std::memcmp(&a->GetWorldMatrix(), &b->GetWorldMatrix(), sizeof(NuMatrix)), 0)
                << "step " << step << " entity " << index;
            ASSERT_EQ(std::memcmp(&a->GetLocalMatrix(), &b->GetLocalMatrix(), sizeof(NuMatrix)), 0)
                << "step " << step << " entity " << index;
            // A valid inverse is answered as kept, untouched.
            if (a->GetStateFlags() & OX_3DENTITY_STATE_INVERSEWORLDVALID) {
                ASSERT_EQ(std::memcmp(&a->GetInverseWorldMatrix(), &b->GetInverseWorldMatrix(), sizeof(NuMatrix)), 0)
                    << "step " << step << " entity " << index;
            }
            ASSERT_EQ(a->GetSceneGraphNode()->GetFlags(), b->GetSceneGraphNode()->GetFlags())
                << "step " << step << " entity " << index;
        }
    };
    // Checks the starting state under step -1, so a difference made while building the twins isn't
    // blamed on the first move.
    expectSame(-1);
    for (int step = 0; step < 3000; ++step) {
        const auto index = static_cast<size_t>(random() % Count);
        switch (random() % 12) {
        case 0: {
            // Inverses cached, as a reader of them leaves them.
            const auto reader = static_cast<size_t>(random() % Count);
            moved[reader]->GetInverseWorldMatrix();
            oracle[reader]->GetInverseWorldMatrix();
            break;
        }
        case 1:
            m_Manager->PreProcess();
            m_Manager->PostProcess();
            break;
        case 2: {
            // Boxes of a subtree computed and cached, for a move to mark stale.
            const auto reader = static_cast<size_t>(random() % Count);
            const int local = static_cast<int>(random() % 2);
            moved[reader]->GetHierarchicalBox(local);
            oracle[reader]->GetHierarchicalBox(local);
            break;
        }
        default: {
            const NuVector position(value(), value(), value());
            // One move in four goes through a random entity of the hierarchy, which may be the
            // moved one or its descendant, and one in four through its own parent. The remaining
            // half give world positions.
            const unsigned pick = random() % 4;
            const int referential = pick == 0 ? static_cast<int>(random() % Count) : -1;
            const bool parent = pick == 1;
            const int keepChildren = static_cast<int>(random() % 2);
            // Looks the frame up again within the hierarchy passed in, so each twin is moved
            // relative to its own relatives. The answer is null for a world position or when the
            // chosen parent doesn't exist.
            auto referentialOf = [&](std::vector<ROX3dEntity*>& twin) -> OX3dEntity* {
                if (parent)
                    return twin[index]->GetParent();
                return referential >= 0 ? twin[static_cast<size_t>(referential)] : nullptr;
            };
            moved[index]->SetPosition(&position, referentialOf(moved), keepChildren);
            ROX3dEntity* entity = oracle[index];
            NuVector world = position;
            // Without a frame the position is already in world space and is used as drawn.
            if (OX3dEntity* frame = referentialOf(oracle))
                frame->Transform(&world, &position, nullptr);
            // Writes into the entity's own matrix behind its interface, so the local matrix, the
            // kept inverse and the children are out of date until the next call brings them up to
            // date.
            const_cast<NuMatrix&>(entity->GetWorldMatrix()).SetPosition(world);
            entity->UpdateLocalMatrixAfterMove(keepChildren, 1);
            break;
        }
        }
        // The whole hierarchy is compared, not just the moved entity, since a move also reaches
        // its descendants and the marks of scene nodes elsewhere.
        expectSame(step);
        // A failed ASSERT inside the lambda only leaves the lambda. Without this check the loop
        // would go on and report the same difference at each later step.
        if (HasFatalFailure())
            return;
    }
}


// The move update as it was before its usual case (no parent, no kept
// inverse, no box to push, no children) was taken apart: the entity's own
// steps in their former order, reached through a derived class.
struct FormerMoveUpdate : ROX3dEntity
{
    // Expects the new position to be in the world matrix already. The member pointers are named
    // through this derived class because protected members can't be named from outside; their type
    // belongs to the base, so they can be applied to an entity that is not a FormerMoveUpdate. No
    // object of this type is created.
    static void Run(ROX3dEntity& entity, int keepChildren, int invalidateAncestors)
    {
        (entity.*(&FormerMoveUpdate::UpdateMatrices))(1, invalidateAncestors);
        const NuMatrix& world = entity.GetWorldMatrix();
        NuMatrix& local = const_cast<NuMatrix&>(entity.GetLocalMatrix());
        // From world = parent * local it follows that local = inverse of parent * world. Asking
        // for the parent's inverse may also cache it, which shows in the parent's flags and is
        // therefore part of what gets compared.
        if (ROX3dEntity* parent = entity.GetParentEntity())
            Nu3DMultiplyMatrix(local, parent->GetInverseWorldMatrix(), world);
        else
            local = world;
        // A move leaves rotation and scale alone, so the first three rows of the inverse stay
        // right and only its translation is redone. The bit is tested first so that the getter
        // hands back the kept matrix and doesn't compute a new one.
        if (entity.GetStateFlags() & OX_3DENTITY_STATE_INVERSEWORLDVALID) {
            const NuVector p = world.GetPosition();
            NuMatrix& inverse = const_cast<NuMatrix&>(entity.GetInverseWorldMatrix());
            // The translation is the position taken through the inverse's upper rows and negated.
            // With a scale of 2 on X and p.x = 3, the inverse holds 0.5 and the new entry is -(3 *
            // 0.5) = -1.5.
            for (int column = 0; column < 3; ++column)
                inverse.Data[3][column] =
                    -(p.x * inverse.Data[0][column] + p.y * inverse.Data[1][column] + p.z * inverse.Data[2][column]);
        }
        (entity.*(&FormerMoveUpdate::PushSlotBox))();
        (entity.*(&FormerMoveUpdate::PatchChildren))(keepChildren);
    }
};

// Twin hierarchies, one moved through the update and one through its former
// steps: entities with and without parents, children (some independent of
// their parent), user boxes and kept inverses, moved in any order.
TEST_F(ROX3dEntityTest, MoveUpdateMatchesItsFormerSteps)
{
    constexpr int Count = 12;
    std::mt19937 random(4127);
    auto value = [&] { return std::uniform_real_distribution<float>(-10.0f, 10.0f)(random); };
    std::vector<ROX3dEntity*> moved, oracle;
    for (int index = 0; index < Count; ++index) {
        const bool camera = random() % 4 == 0;
        moved.push_back(camera ? New<ROXCamera>() : New());
        oracle.push_back(camera ? New<ROXCamera>() : New());
        NuMatrix world;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                world.Data[row][column] = random() % 2 ? value() : world.Data[row][column];
        const int parent = index > 0 && random() % 3 == 0 ? static_cast<int>(random() % index) : -1;
        const uint32_t flags = (random() % 4 == 0 ? OX_3DENTITY_STATE_INDEPENDENTOFPARENT : 0u) |
                               (random() % 4 == 0 ? OX_3DENTITY_STATE_USERBOX | OX_3DENTITY_STATE_HASBOX : 0u);
        for (std::vector<ROX3dEntity*>* twin : { &moved, &oracle }) {
            ROX3dEntity* entity = twin->back();
            entity->SetWorldMatrix(world);
            if (parent >= 0)
                entity->SetParent((*twin)[static_cast<size_t>(parent)], 1);
            entity->ModifyStateFlags(flags, 0);
        }
    }
    // Counts the moves that qualify for the short route, so the test can prove at the end that
    // both routes were exercised.
    int usual = 0;
    for (int step = 0; step < 4000; ++step) {
        const auto index = static_cast<size_t>(random() % Count);
        // Three cases in eight prepare state and skip the comparison; any difference they cause is
        // seen at the next move, which checks all entities.
        switch (random() % 8) {
        case 0:
            // An inverse cached, as a reader of it leaves it.
            moved[index]->GetInverseWorldMatrix();
            oracle[index]->GetInverseWorldMatrix();
            continue;
        case 1:
            m_Manager->PreProcess();
            m_Manager->PostProcess();
            continue;
        case 2: {
            // A whole matrix written, which drops the kept inverse.
            NuMatrix world;
            world.SetPosition(NuVector(value(), value(), value()));
            world.Data[0][0] = value();
            const int keep = static_cast<int>(random() % 2);
            moved[index]->SetWorldMatrix(world, keep);
            oracle[index]->SetWorldMatrix(world, keep);
            continue;
        }
        default:
            break;
        }
        // Both twins share this one vector. C++ doesn't fix the order in which the three draws are
        // evaluated, so building it separately for each twin could not be relied on to agree.
        const NuVector position(value(), value(), value());
        const int keepChildren = static_cast<int>(random() % 2);
        const int invalidateAncestors = static_cast<int>(random() % 2);
        ROX3dEntity* entity = moved[index];
        // Evaluated before the move, because the route depends on the state the entity has when
        // the update begins.
        usual += !entity->GetParentEntity() && !(entity->GetStateFlags() & OX_3DENTITY_STATE_INVERSEWORLDVALID) &&
                 !(entity->GetStateFlags() & OX_3DENTITY_STATE_USERBOX) && entity->GetChildrenCount() == 0;
        const_cast<NuMatrix&>(entity->GetWorldMatrix()).SetPosition(position);
        entity->UpdateLocalMatrixAfterMove(keepChildren, invalidateAncestors);
        const_cast<NuMatrix&>(oracle[index]->GetWorldMatrix()).SetPosition(position);
        FormerMoveUpdate::Run(*oracle[index], keepChildren, invalidateAncestors);
        for (size_t other = 0; other < moved.size(); ++other) {
            ROX3dEntity* a = moved[other];
            ROX3dEntity* b = oracle[other];
            // The assertions below stand directly in the test body, so the first failure ends the
            // test, and this trace names the step and the entity.
            SCOPED_TRACE(testing::Message() << "step " << step << " entity " << other);
            ASSERT_EQ(a->GetStateFlags(), b->GetStateFlags());
            ASSERT_EQ(std::memcmp(&a->GetWorldMatrix(), &b->GetWorldMatrix(), sizeof(NuMatrix)), 0);
            ASSERT_EQ(std::memcmp(&a->GetLocalMatrix(), &b->GetLocalMatrix(), sizeof(NuMatrix)), 0);
            if (a->GetStateFlags() & OX_3DENTITY_STATE_INVERSEWORLDVALID) {
                ASSERT_EQ(std::memcmp(&a->GetInverseWorldMatrix(), &b->GetInverseWorldMatrix(), sizeof(NuMatrix)), 0);
            }
            ASSERT_EQ(a->GetSceneGraphNode()->GetFlags(), b->GetSceneGraphNode()->GetFlags());
        }
    }
    // Both routes taken many times.
    EXPECT_GT(usual, 50);
    // About five eighths of the 4000 steps are moves, roughly 2500, so staying under 2000 proves
    // that the longer route was taken often as well.
    EXPECT_LT(usual, 2000);
}

// An entity without parent or children leaves its local matrix to be copied
// from the world matrix when read. Twin hierarchies take the same random
// steps; one has its local matrices read after every step (so copied at
// once, as the moves used to), the other only now and then, between moves,
// relinks, scalings and reads that use the local matrix.
TEST_F(ROX3dEntityTest, LocalMatricesReadLateMatchThoseReadAtOnce)
{
    constexpr int Count = 5;
    std::mt19937 random(90217);
    auto value = [&] { return std::uniform_real_distribution<float>(-4.0f, 4.0f)(random); };
    // Factors stay between 0.5 and 2, well away from the zero that scaling would replace by a tiny
    // value.
    auto scale = [&] { return std::uniform_real_distribution<float>(0.5f, 2.0f)(random); };
    std::vector<ROX3dEntity*> eager, late;
    for (int index = 0; index < Count; ++index) {
        eager.push_back(New());
        late.push_back(New());
    }
    auto same = [](const NuMatrix& a, const NuMatrix& b) { return std::memcmp(&a, &b, sizeof(NuMatrix)) == 0; };
    int lateReads = 0;
    for (int step = 0; step < 3000; ++step) {
        const auto index = static_cast<size_t>(random() % Count);
        // Ranges over one more than the number of entities. The extra value, 5, stands for no
        // relative, which makes the relinking actions detach the entity.
        const auto other = static_cast<size_t>(random() % (Count + 1));
        const NuVector v(value(), value(), value());
        const NuVector factors(scale(), scale(), scale());
        const int keep = static_cast<int>(random() % 2);
        const auto action = random() % 13;
        // Filled by actions 8 and 9 alone. After the other actions the comparison is between two
        // untouched vectors.
        NuVector readA, readB;
        for (std::vector<ROX3dEntity*>* twin : { &eager, &late }) {
            ROX3dEntity* entity = (*twin)[index];
            ROX3dEntity* relative = other < Count ? (*twin)[other] : nullptr;
            NuVector& read = twin == &eager ? readA : readB;
            switch (action) {
            case 0:
            case 1:
            case 2:
                entity->SetPosition(&v, nullptr, keep);
                break;
            case 3:
                entity->Translate(&v, nullptr, keep);
                break;
            case 4:
                entity->LookAt(&v, nullptr, keep);
                break;
            case 5:
            case 12:
                // The relative may be the entity itself or one of its descendants. Such a link is
                // refused, and the refusal must come out the same in both hierarchies.
                entity->SetParent(relative, keep);
                break;
            case 6:
                entity->SetScale(&factors, keep, 1);
                break;
            case 7:
                entity->AddScale(&factors, keep, 1);
                break;
            case 8:
                entity->GetScale(&read, 1);
                break;
            case 9:
                // With no parent this asks for the world position. With one, the answer is
                // relative to it, and the two hierarchies must agree to the bit.
                entity->GetPosition(&read, entity->GetParent());
                break;
            case 10: {
                // The quaternion is generally not of unit length, as w is fixed at 1 while the
                // other components reach 4 in size. Both twins receive the same one, so just their
                // agreement matters.
                const NuQuaternion turn(v.x, v.y, v.z, 1.0f);
                entity->SetQuaternion(&turn, nullptr, keep, 1);
                break;
            }
            case 11: {
                NuMatrix local;
                local.SetPosition(v);
                local.Data[1][1] = factors.y;
                entity->SetLocalMatrix(local, keep);
                break;
            }
            }
        }
        // The results are thrown away; the reads matter because they force a pending copy to be
        // made now, before the next step can change the world matrix.
        for (ROX3dEntity* entity : eager)
            entity->GetLocalMatrix();
        // Local matrices of the late hierarchy are checked in about one step in 25, so a pending
        // copy usually has to survive several further actions.
        const bool readLate = random() % 25 == 0;
        lateReads += readLate;
        SCOPED_TRACE(testing::Message() << "step " << step << " action " << action);
        ASSERT_EQ(std::memcmp(&readA, &readB, sizeof(NuVector)), 0);
        for (size_t at = 0; at < Count; ++at) {
            // World matrices can be compared after each step because reading them doesn't ask for
            // the local one. Reading the late local matrices here every time would make the copy
            // at once and leave both hierarchies treated alike.
            ASSERT_TRUE(same(eager[at]->GetWorldMatrix(), late[at]->GetWorldMatrix())) << "world of " << at;
            ASSERT_EQ(eager[at]->GetChildrenCount(), late[at]->GetChildrenCount());
            if (readLate) {
                ASSERT_TRUE(same(eager[at]->GetLocalMatrix(), late[at]->GetLocalMatrix())) << "local of " << at;
            }
        }
    }
    // About 3000 / 25 = 120 late reads are expected. Requiring more than 60 guards against a run
    // that hardly compares any local matrices.
    EXPECT_GT(lateReads, 60);
}

} // namespace
