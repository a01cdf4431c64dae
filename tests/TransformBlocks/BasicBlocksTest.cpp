// The basic transformation blocks run one by one through the block harness:
// missing targets, referentials and "Hierarchy", the orbit of "Rotate
// Around", scales of entities and 3D sprites, orientations and matrices.
#include <cmath>
#include <limits>

#include "Nu2DVector.h"
#include "NuQuaternion.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "OXSprite3D.h"
#include "TransformBlocksFixture.h"

namespace {

using namespace transformtest;

// Puts single transformation blocks on the fixture's owner, or on a target handed to them, and
// compares the entity's position, axes, scale or parent afterwards with known values. A test makes
// a block from its GUID, feeds inputs by index, calls Run and reads the state back from the
// entity. FeedDefaults goes before Feed, so that the values under test replace the defaults. The
// table-driven tests share one owner between their cases, so a case that builds on the owner's
// state sets that state again first.
class BasicBlocksTest : public TransformBlocksTest
{
protected:
    NuVector Position(OX3dEntity* entity)
    {
        NuVector position;
        entity->GetPosition(&position);
        return position;
    }

    // A frame turned and moved away from the world's.
    OX3dEntity* Referential()
    {
        OX3dEntity* referential = Entity("Referential", NuVector(10, 0, 5));
        const NuVector axis(0, 1, 0);
        // The quarter turn about Y carries Z to (1, 0, 0) and X to (0, 0, -1). A frame that was
        // moved but not turned would not show whether a block turns its vectors too.
        referential->Rotate(&axis, Degrees(90.0f), nullptr, 0);
        return referential;
    }
};

TEST_F(BasicBlocksTest, MissingTargetsEndWithTargetErrorAfterOrBeforeThePins)
{
    const struct
    {
        const char* Name;
        OXGUID Guid;
        // True for blocks that switch their pins before they look at the target: a failed run then
        // leaves the input off and the output on. With false the block returns first, the input
        // still on and the output off.
        bool PinsFirst;
    } blocks[] = {
        { "Add Child", AddChildGuid, false },        { "Scale", ScaleGuid, false },
        { "Get Euler Orientation", GetEulerOrientationGuid, false },
        { "Rotate", RotateGuid, false },             { "Rotate Around", RotateAroundGuid, false },
        { "Set Scale", SetScaleGuid, false },        { "Set Euler Orientation", SetEulerOrientationGuid, false },
        { "Set Local Matrix", SetLocalMatrixGuid, false },
        { "Set Orientation", SetOrientationGuid, false },
        { "Set Parent", SetParentGuid, false },      { "Set Position", SetPositionGuid, true },
        { "Set Quaternion Orientation", SetQuaternionOrientationGuid, true },
        { "Set World Matrix", SetWorldMatrixGuid, true },
        { "Translate", TranslateGuid, false },
    };
    OXBeObject* plain = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "not an entity"));
    for (const auto& entry : blocks) {
        SCOPED_TRACE(entry.Name);
        OXBehavior* block = Block(entry.Guid);
        ASSERT_EQ(block->UseTarget(1), OX_OK);
        // The null case has to come first: a source, once set, stays on the target parameter, so
        // after the plain object there would be no run without a target.
        for (OXObject* target : { static_cast<OXObject*>(nullptr), static_cast<OXObject*>(plain) }) {
            OXParameterIn* parameter = block->GetTargetParameter();
            ASSERT_NE(parameter, nullptr);
            if (target) {
                OXParameterLocal* source = context->CreateOXParameterLocal("target", OXTYPE_BEOBJECT);
                const OX_ID id = target->GetID();
                source->SetValue(&id, 4);
                parameter->SetDirectSource(source);
            }
            const blockharness::BlockRun run = Run(block);
            EXPECT_EQ(run.Result, OXBR_TARGETERROR);
            EXPECT_EQ(run.InActive, !entry.PinsFirst);
            EXPECT_EQ(run.OutActive, entry.PinsFirst);
        }
        // With the owner as target the block runs and switches its pins.
        ASSERT_EQ(block->UseTarget(0), OX_OK);
        FeedDefaults(block);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_FALSE(run.InActive);
        EXPECT_TRUE(run.OutActive);
    }
}

TEST_F(BasicBlocksTest, PositionsGoThroughTheReferentialAndHierarchyChoosesWhetherChildrenFollow)
{
    OX3dEntity* referential = Referential();
    OX3dEntity* child = Entity("Child", NuVector(0, 1, 0));
    owner->AddChild(child, 1);
    const NuVector wanted(1, 2, 3);
    NuVector expected;
    // Here (1, 2, 3) turns into (3, 2, -1), and with the referential's place (10, 0, 5) added the
    // owner is expected at (13, 2, 4).
    referential->Transform(&expected, &wanted, nullptr);
    const struct
    {
        int Hierarchy;
        // With Hierarchy 0 the child keeps its world place (0, 1, 0); with 1 it keeps its offset
        // from the owner and ends at (13, 3, 4).
        NuVector ChildAfter;
    } cases[] = { { 0, NuVector(0, 1, 0) }, { 1, expected + NuVector(0, 1, 0) } };
    for (const auto& hierarchy : cases) {
        SCOPED_TRACE(hierarchy.Hierarchy);
        const NuVector origin;
        // The owner goes back before the child, because moving the owner can carry the child along
        // and undo a place given to it earlier.
        owner->SetPosition(&origin, nullptr, 0);
        const NuVector childStart(0, 1, 0);
        child->SetPosition(&childStart, nullptr, 0);
        OXBehavior* block = Block(SetPositionGuid);
        Feed(block, 0, wanted);
        FeedObject(block, 1, referential);
        Feed(block, 2, hierarchy.Hierarchy);
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        ExpectNear(Position(owner), expected);
        ExpectNear(Position(child), hierarchy.ChildAfter);
    }
    // "Translate" moves along the referential's axes.
    OXBehavior* translate = Block(TranslateGuid);
    Feed(translate, 0, NuVector(1, 0, 0));
    FeedObject(translate, 1, referential);
    Run(translate);
    ExpectNear(Position(owner), expected + NuVector(0, 0, -1));
}

TEST_F(BasicBlocksTest, RotateAroundOrbitsTheReferentialsOrigin)
{
    // A quarter turn about Y takes (1, 0, 0) to (0, 0, -1). About the centre (10, 0, 5) the start
    // (12, 0, 5) is an offset of (2, 0, 0); it becomes (0, 0, -2), which gives (10, 0, 3).
    const struct
    {
        const char* Case;
        bool WithReferential;
        // With 1 the entity travels the orbit still facing along Z; with 0 it turns by the same
        // angle, so its Z axis ends at (1, 0, 0).
        int KeepOrientation;
        NuVector Start;
        NuVector End;
        NuVector Direction;
    } cases[] = {
        { "world origin, orientation kept", false, 1, NuVector(1, 0, 0), NuVector(0, 0, -1), NuVector(0, 0, 1) },
        { "world origin, turned too", false, 0, NuVector(1, 0, 0), NuVector(0, 0, -1), NuVector(1, 0, 0) },
        { "about a referential", true, 1, NuVector(12, 0, 5), NuVector(10, 0, 3), NuVector(0, 0, 1) },
    };
    for (const auto& orbit : cases) {
        SCOPED_TRACE(orbit.Case);
        const NuVector z(0, 0, 1);
        const NuVector y(0, 1, 0);
        owner->SetOrientation(&z, &y, nullptr, nullptr, 0);
        owner->SetPosition(&orbit.Start);
        OXBehavior* block = Block(RotateAroundGuid);
        Feed(block, 0, NuVector(0, 1, 0));
        Feed(block, 1, Degrees(90.0f));
        FeedObject(block, 2, orbit.WithReferential ? Entity("Centre", NuVector(10, 0, 5)) : nullptr);
        Feed(block, 3, orbit.KeepOrientation);
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        ExpectNear(Position(owner), orbit.End);
        NuVector direction;
        owner->GetOrientation(&direction, nullptr);
        ExpectNear(direction, orbit.Direction);
    }
}

TEST_F(BasicBlocksTest, RotateTurnsAboutTheEntitysOwnPosition)
{
    // Away from the origin on purpose: a turn about the world's origin would carry the entity to
    // (0, 0, -3).
    const NuVector start(3, 0, 0);
    owner->SetPosition(&start);
    OXBehavior* block = Block(RotateGuid);
    FeedDefaults(block);
    // The angle alone is fed and the axis stays at its default. The expected direction is Z after
    // a quarter turn about Y, so another default axis would fail here.
    Feed(block, 1, Degrees(90.0f));
    Run(block);
    ExpectNear(Position(owner), NuVector(3, 0, 0));
    NuVector direction;
    owner->GetOrientation(&direction, nullptr);
    ExpectNear(direction, NuVector(1, 0, 0));
}

TEST_F(BasicBlocksTest, ScalesSetTheSizeOf3DSpritesAndTheAxesOfOtherEntities)
{
    OX3dEntity* spriteEntity = Entity("Sprite", NuVector(), OXCID_SPRITE3D);
    OXSprite3D* sprite = OXSprite3D::Cast(spriteEntity);
    ASSERT_NE(sprite, nullptr);
    const struct
    {
        OXGUID Block;
        NuVector Vector;
        // With 0 the vector multiplies what is there: the sprite's 2 by 4 becomes 1 by 2, the
        // owner's (2, 1, 0.5) becomes (1, 0.5, 0.5). With 1 it replaces it. The row of "Set Scale"
        // does not use this value.
        int Absolute;
        Nu2DVector Size;
        NuVector Scale;
    } cases[] = {
        { ScaleGuid, NuVector(0.5f, 0.5f, 1), 0, Nu2DVector(1, 2), NuVector(1, 0.5f, 0.5f) },
        { ScaleGuid, NuVector(0.5f, 0.5f, 1), 1, Nu2DVector(0.5f, 0.5f), NuVector(0.5f, 0.5f, 1) },
        { SetScaleGuid, NuVector(3, 4, 5), 0, Nu2DVector(3, 4), NuVector(3, 4, 5) },
    };
    for (const auto& scale : cases) {
        // Size and scale are set again for each case, since a relative scale would otherwise
        // multiply the result of the case before.
        sprite->SetSize(Nu2DVector(2, 4));
        const NuVector start(2, 1, 0.5f);
        owner->SetScale(&start, 0, 1);
        for (OX3dEntity* target : { spriteEntity, owner }) {
            OXBehavior* block = Block(scale.Block);
            FeedDefaults(block);
            ASSERT_EQ(block->UseTarget(1), OX_OK);
            OXParameterLocal* source = context->CreateOXParameterLocal("target", OXTYPE_3DENTITY);
            const OX_ID id = target->GetID();
            source->SetValue(&id, 4);
            block->GetTargetParameter()->SetDirectSource(source);
            Feed(block, 0, scale.Vector);
            if (scale.Block == ScaleGuid)
                Feed(block, 2, scale.Absolute);
            EXPECT_EQ(Run(block).Result, OXBR_OK);
        }
        Nu2DVector size;
        sprite->GetSize(&size);
        EXPECT_FLOAT_EQ(size.x, scale.Size.x);
        EXPECT_FLOAT_EQ(size.y, scale.Size.y);
        NuVector axes;
        owner->GetScale(&axes, 1);
        ExpectNear(axes, scale.Scale);
    }
}

TEST_F(BasicBlocksTest, SetOrientationNormalisesAndCarriesTheLocalPair)
{
    const struct
    {
        const char* Case;
        NuVector Dir;
        // Up need not be at right angles to Dir: in the first row (0, 5, 1) loses its part along Z
        // and is brought to length 1, leaving (0, 1, 0).
        NuVector Up;
        NuVector LocalDir;
        NuVector LocalUp;
        // The entity's Z axis after the run. In the last row its X lies along (0, 0, 1) and its Y
        // along (0, 1, 0), so Z is X cross Y, (-1, 0, 0).
        NuVector Direction;
        NuVector UpAxis;
    } cases[] = {
        { "unnormalised", NuVector(0, 0, 2), NuVector(0, 5, 1), NuVector(0, 0, 1), NuVector(0, 1, 0), NuVector(0, 0, 1),
          NuVector(0, 1, 0) },
        { "turned", NuVector(1, 0, 0), NuVector(0, 1, 0), NuVector(0, 0, 1), NuVector(0, 1, 0), NuVector(1, 0, 0),
          NuVector(0, 1, 0) },
        // The entity's own X axis is made to point along Dir.
        { "local pair", NuVector(0, 0, 1), NuVector(0, 1, 0), NuVector(1, 0, 0), NuVector(0, 1, 0), NuVector(-1, 0, 0),
          NuVector(0, 1, 0) },
    };
    for (const auto& orientation : cases) {
        SCOPED_TRACE(orientation.Case);
        OXBehavior* block = Block(SetOrientationGuid);
        FeedDefaults(block);
        Feed(block, 0, orientation.Dir);
        Feed(block, 1, orientation.Up);
        Feed(block, 4, orientation.LocalDir);
        Feed(block, 5, orientation.LocalUp);
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        NuVector direction;
        NuVector up;
        owner->GetOrientation(&direction, &up);
        ExpectNear(direction, orientation.Direction);
        ExpectNear(up, orientation.UpAxis);
    }
}

TEST_F(BasicBlocksTest, SetOrientationLeavesTheOrientationForADegeneratePair)
{
    // The start faces along X so that a block which fell back to the usual Z direction would
    // change the matrix and be noticed.
    const NuVector direction(1, 0, 0);
    const NuVector up(0, 1, 0);
    owner->SetOrientation(&direction, &up, nullptr, nullptr, 0);
    const NuMatrix before = owner->GetWorldMatrix();
    const struct
    {
        const char* Case;
        // The one input spoilt in this case; the others keep their defaults. The rows for 1 and 5
        // count on a default Dir and Local Dir along Z, to which (0, 0, 3) and (0, 0, -2) are
        // parallel.
        int Input;
        NuVector Value;
    } cases[] = {
        { "zero Dir", 0, NuVector(0, 0, 0) },
        { "Up along Dir", 1, NuVector(0, 0, 3) },
        { "zero Local Dir", 4, NuVector(0, 0, 0) },
        { "Local Up along Local Dir", 5, NuVector(0, 0, -2) },
    };
    for (const auto& degenerate : cases) {
        SCOPED_TRACE(degenerate.Case);
        OXBehavior* block = Block(SetOrientationGuid);
        FeedDefaults(block);
        Feed(block, degenerate.Input, degenerate.Value);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_FALSE(run.InActive);
        EXPECT_TRUE(run.OutActive);
        ExpectNear(owner->GetWorldMatrix(), before, 0.0f);
    }
}

TEST_F(BasicBlocksTest, QuaternionOrientationKeepsTheScale)
{
    const NuVector scale(2, 2, 2);
    owner->SetScale(&scale, 0, 1);
    const NuQuaternion turn = NuQuaternion::FromRotation(NuVector(0, 1, 0), Degrees(90.0f));
    OXBehavior* block = Block(SetQuaternionOrientationGuid);
    FeedDefaults(block);
    Feed(block, 0, turn);
    Run(block);
    NuMatrix rotation;
    QuaternionToMatrix(turn, rotation);
    for (int row = 0; row < 3; ++row)
        ExpectNear(owner->GetWorldMatrix().GetRow(row), rotation.GetRow(row) * 2.0f);
    // Without a value the rotation is none.
    OXBehavior* unfed = Block(SetQuaternionOrientationGuid);
    // Not even the defaults are fed. The run before left the entity turned, so a direction of (0,
    // 0, 1) shows that the block wrote an unturned orientation and did not just keep the old one.
    Run(unfed);
    NuVector direction;
    owner->GetOrientation(&direction, nullptr);
    ExpectNear(direction, NuVector(0, 0, 1));
    NuVector kept;
    owner->GetScale(&kept, 1);
    ExpectNear(kept, scale);
}

TEST_F(BasicBlocksTest, MatricesAndParentsAreSetAsGiven)
{
    OX3dEntity* parent = Entity("Parent", NuVector(5, 0, 0));
    OX3dEntity* child = Entity("Child", NuVector(1, 1, 1));
    NuMatrix matrix;
    // The same matrix serves both blocks: as a local matrix under the parent at (5, 0, 0) it puts
    // the owner at (6, 2, 3), as a world matrix at (1, 2, 3).
    matrix.SetPosition(NuVector(1, 2, 3));
    parent->AddChild(owner, 1);

    OXBehavior* local = Block(SetLocalMatrixGuid);
    FeedDefaults(local);
    Feed(local, 0, matrix);
    Run(local);
    ExpectNear(Position(owner), NuVector(6, 2, 3));
    OXBehavior* world = Block(SetWorldMatrixGuid);
    FeedDefaults(world);
    Feed(world, 0, matrix);
    Run(world);
    ExpectNear(Position(owner), NuVector(1, 2, 3));

    // No parent detaches the entity where it stands.
    OXBehavior* detach = Block(SetParentGuid);
    Run(detach);
    EXPECT_EQ(owner->GetParent(), nullptr);
    ExpectNear(Position(owner), NuVector(1, 2, 3));
    OXBehavior* attach = Block(SetParentGuid);
    FeedObject(attach, 0, parent);
    Run(attach);
    EXPECT_EQ(owner->GetParent(), parent);

    OXBehavior* adopt = Block(AddChildGuid);
    FeedObject(adopt, 0, child);
    Run(adopt);
    EXPECT_EQ(child->GetParent(), owner);
    // The child keeps its place in the world; if (1, 1, 1) were read as a place relative to its
    // new parent, it would have moved.
    ExpectNear(Position(child), NuVector(1, 1, 1));
    // No child changes nothing.
    OXBehavior* none = Block(AddChildGuid);
    EXPECT_EQ(Run(none).Result, OXBR_OK);
    EXPECT_EQ(owner->GetChildrenCount(), 1);
}

} // namespace
