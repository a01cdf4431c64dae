// The collision blocks as the engine loads them: obstacle declaration, the
// detection blocks with their outputs gated by "Impact Data", the
// intersection tests, the prevention blocks keeping an entity out of a
// wall, and every block in a context without the collision manager.
#include <algorithm>
#include <cstring>
#include <string>

#include "BlockHarness.h"
#include "TestMeshes.h"
#include "CollisionManager.h"
#include "CollisionsPlugin.h"
#include "NuMatrix.h"
#include "OXAnimation.h"
#include "OXAttributeManager.h"
#include "OXBehaviorIO.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXCharacter.h"
#include "OXKeyedAnimation.h"
#include "OXLevel.h"
#include "OXObjectAnimation.h"
#include "OXSceneParameterTypes.h"

namespace {

// Runs single collision blocks by hand against small box scenes and compares their fired outputs,
// written values and resulting obstacle state with expected ones. The fixture fetches the
// collision manager from the harness's context and gives the shared owner a box mesh; the tests
// then place obstacles, feed a block's parameters, and drive it through Call, which clears the
// outputs before it runs the function. A frame is whatever a test makes of it: blocks that
// continue are called again with no input, and the manager's PostProcess is called explicitly
// between such calls. Characters and cameras get scripts of their own, because their blocks can't
// sit on the harness's owner.
constexpr OXGUID AddObstacleGuid(0x321A42C4, 0x006133D5);
constexpr OXGUID DeclareObstaclesGuid(0x21DC34E8, 0xD512CD89);
constexpr OXGUID CharacterPreventGuid(0x319971F0, 0x7919193F);
constexpr OXGUID CollisionDetectionGuid(0x56204F19, 0x682801E8);
constexpr OXGUID MultiDetectionGuid(0x56204F09, 0x611101E8);
constexpr OXGUID PreventCollisionGuid(0x301971F0, 0x7919343F);
constexpr OXGUID YOverlappingGuid(0x01AD010B, 0x01BD010B);
constexpr OXGUID SphereSphereGuid(0x198531F9, 0x60F66C57);
constexpr OXGUID BoxBoxGuid(0x64154401, 0x76CF37AF);
constexpr OXGUID BoxFaceGuid(0x0F1C5480, 0x04A811CB);
constexpr OXGUID FaceFaceGuid(0x11426A61, 0x1A815584);
constexpr OXGUID FrustumGuid(0x4D6075E1, 0x2DDA272E);

// Ten low bits set, matching the detection block's outputs 0 to 9; with this setting the test
// expects each of them to be written.
constexpr int AllImpactData = 0x3FF;
// Put into the outputs before a run, so that one still holding 77 afterwards counts as not
// written. It works only as long as no block under test produces 77 itself.
constexpr int Sentinel = 77;

class CollisionBlocksTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { COLLISIONS_PLUGIN_PATH }; }

    void SetUp() override
    {
        // The base set-up comes first, since the context and the owner used below belong to the
        // harness.
        BlockHarness::SetUp();
        // Null here means that the library listed in Libraries did not register its manager; the
        // assertion then ends the set-up before anything uses the pointer.
        collisions = static_cast<CollisionManager*>(context->GetManagerByGuid(COLLISION_MANAGER_GUID));
        ASSERT_NE(collisions, nullptr);
        // Half extents of 0.5 make the owner a unit cube, reaching from -0.5 to 0.5 on each axis
        // while it stands at the origin. The distances in the tests below are worked out from
        // that.
        owner->SetCurrentMesh(testmeshes::Box(context, NuVector(0.5f, 0.5f, 0.5f)), 1);
    }

    // The third argument holds half extents: a box at x = 0.8 with a half of 0.5 spans 0.3 to 1.3.
    OX3dEntity* Box(const char* name, const NuVector& position, const NuVector& half)
    {
        OX3dEntity* entity = Entity(name, position);
        entity->SetCurrentMesh(testmeshes::Box(context, half), 1);
        return entity;
    }

    // Runs the block's function once with the given inputs active.
    int Call(OXBehavior* block, std::initializer_list<int> inputs)
    {
        // Outputs left active by an earlier call would otherwise show up in the result of this
        // one. A test that needs an output active beforehand has to bypass this helper.
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
        // An empty list activates nothing, which is how the tests stand in for the following frame
        // of a block that returned OXBR_ACTIVATENEXTFRAME.
        for (int input : inputs)
            block->ActivateInput(input, 1);
        return block->ExecuteFunction();
    }

    // A block in a script of another owner, for blocks of a narrower class.
    OXBehavior* BlockOn(OX3dEntity* other, OXGUID guid)
    {
        // The new script is attached to the other entity before the block goes into it, so the
        // block already has its real owner when it is added.
        OXBehavior* otherScript = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Other Script"));
        otherScript->UseGraph();
        otherScript->SetType(1);
        // EXPECT is used instead of ASSERT because the latter returns without a value, which does
        // not compile in a function that returns a pointer.
        EXPECT_EQ(other->AddScript(otherScript), OX_OK);
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        EXPECT_EQ(otherScript->AddSubBehavior(block), OX_OK);
        return block;
    }

    std::vector<bool> Outputs(OXBehavior* block)
    {
        std::vector<bool> active;
        // The activation flags become plain booleans in output order, so a test can compare the
        // whole set at once and also catch an output that fired in addition to the expected one.
        for (int output = 0; output < block->GetOutputCount(); ++output)
            active.push_back(block->IsOutputActive(output) != 0);
        return active;
    }

    void SetOutputs(OXBehavior* block, int value)
    {
        for (int output = 0; output < block->GetOutputParameterCount(); ++output) {
            // 64 bytes hold sixteen copies of the value, enough for a matrix of sixteen floats.
            // Whatever the type of an output, its first word then equals the value, which is what
            // FirstWord reads back. Outputs are assumed to be no larger than this buffer.
            char bytes[64];
            for (int offset = 0; offset < 64; offset += 4)
                std::memcpy(bytes + offset, &value, 4);
            block->SetOutputParameterValue(output, bytes, 0);
        }
    }

    // The first 32 bits of an output of any type.
    int FirstWord(OXBehavior* block, int output)
    {
        // Zeroed first, so that an output smaller than four bytes still gives a defined word.
        char bytes[64] = {};
        EXPECT_EQ(block->GetOutputParameterValue(output, bytes), OX_OK);
        int first = 0;
        // Copying the bytes avoids reading the buffer through a pointer of another type.
        std::memcpy(&first, bytes, sizeof(first));
        return first;
    }

    // Borrowed from the context and fetched anew for each test. The test of the missing manager
    // deletes it, after which this pointer must not be used.
    CollisionManager* collisions = nullptr;
};

TEST_F(CollisionBlocksTest, DeclarationBlocksMakeObstacles)
{
    OXBehavior* add = Block(AddObstacleGuid);
    // The owner starts as a moving obstacle with other settings, so the checks below prove that
    // the block replaces an existing declaration: fixed instead of moving, and bounding box
    // precision.
    collisions->AddObstacle(owner, 1, 2, 1);
    const blockharness::BlockRun run = Run(add);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_TRUE(collisions->IsObstacle(owner, 0));
    EXPECT_FALSE(collisions->IsObstacle(owner, 1));
    EXPECT_EQ(collisions->SettingsOf(owner).Precision, OX_GEOMETRY_BOUNDINGBOX);

    OXLevel* level = context->GetCurrentLevel();
    // A level is made only when the context has none, because the declaring block searches the
    // current level.
    if (!level) {
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "level"));
        context->SetCurrentLevel(level);
    }
    ASSERT_NE(level, nullptr);
    // Two of the three names contain "Wall", hence the expected count of 2 below; "Floor" shows
    // that other names are passed over.
    for (const char* name : { "Wall 1", "Wall 2", "Floor" })
        level->AddObject(Entity(name));
    OXBehavior* declare = Block(DeclareObstaclesGuid);
    // The first output really is called "In"; the check pins that name.
    EXPECT_STREQ(declare->GetOutput(0)->GetName(), "In");
    FeedDefaults(declare);
    FeedText(declare, 0, "Wall");
    // One asks for moving obstacles, zero for fixed ones.
    Feed(declare, 1, 1);
    EXPECT_EQ(Run(declare).Result, OXBR_OK);
    EXPECT_EQ(collisions->GetMovingObstacleCount(1), 2);
    OX3dEntity* wall = OX3dEntity::Cast(context->GetObjectByName("Wall 1"));
    EXPECT_EQ(collisions->SettingsOf(wall).Precision, OX_GEOMETRY_BOUNDINGBOX);
    // A substring longer than the buffer is cut, not overrun.
    FeedText(declare, 0, std::string(2000, 'x').c_str());
    EXPECT_EQ(Run(declare).Result, OXBR_OK);
    FeedText(declare, 0, "");
    // Now declared as fixed, the two walls change over from the moving obstacles, and together
    // with the floor and the owner they make up the 4 expected below.
    Feed(declare, 1, 0);
    EXPECT_EQ(Run(declare).Result, OXBR_OK);
    EXPECT_EQ(collisions->GetFixedObstacleCount(1), 4) << "every named entity of the level, the owner among them";
}

TEST_F(CollisionBlocksTest, CollisionDetectionWritesTheOutputsItsSettingAsksFor)
{
    // The wall begins at 0.8 - 0.5 = 0.3 while the owner reaches 0.5, so they overlap by 0.2 and
    // each call in the loop below has a collision to report.
    OX3dEntity* wall = Box("wall", NuVector(0.8f, 0, 0), NuVector(0.5f, 2, 2));
    collisions->AddObstacle(wall, 0, OX_GEOMETRY_BOUNDINGBOX, 0);
    OXBehavior* detect = Block(CollisionDetectionGuid);
    FeedDefaults(detect);
    // Pairs a setting with the outputs it should enable. Bits and output positions do not
    // correspond: bit 1 enables output 1, while 4 and 64 together enable outputs 3 and 9. Zero
    // enables none, yet the collision itself is still reported through the first output.
    const struct
    {
        int Flags;
        std::vector<int> Written;
    } cases[] = {
        { 1, { 1 } },
        { AllImpactData, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { 0, {} },
        { 64 | 4, { 3, 9 } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Flags);
        SetLocal(detect, 0, test.Flags);
        // The callback follows the new local value, as it would after an edit, and the enabled
        // outputs checked below must match that value. The sentinels go in after it, so only the
        // call that comes next can replace them.
        detect->CallCallbackFunction(OXCB_SETTINGSEDITED);
        SetOutputs(detect, Sentinel);
        EXPECT_EQ(Call(detect, { 0 }), OXBR_OK);
        EXPECT_EQ(Outputs(detect), (std::vector<bool>{ true, false }));
        for (int output = 0; output < 10; ++output) {
            // Both directions are tested: a listed output must be enabled and changed, an unlisted
            // one must be disabled and still hold the sentinel.
            const bool written = std::find(test.Written.begin(), test.Written.end(), output) != test.Written.end();
            EXPECT_EQ(detect->IsOutputParameterEnabled(output) != 0, written) << output;
            EXPECT_EQ(FirstWord(detect, output) != Sentinel, written) << output;
        }
    }
    // Back to the single bit that enables output 1, which gives the obstacle that was hit.
    SetLocal(detect, 0, 1);
    Call(detect, { 0 });
    EXPECT_EQ(Output<OX_ID>(detect, 1), wall->GetID());
    // The wall now starts at 4.5, four units beyond the owner's side at 0.5, so the second output
    // has to fire instead of the first.
    wall->SetPosition(5, 0, 0);
    collisions->OnOXPlay();
    EXPECT_EQ(Call(detect, { 0 }), OXBR_OK);
    EXPECT_EQ(Outputs(detect), (std::vector<bool>{ false, true }));
}

TEST_F(CollisionBlocksTest, MultiCollisionDetectionWalksThePairsInOneFrame)
{
    OX3dEntity* boxes[4];
    for (int index = 0; index < 4; ++index) {
        // Boxes one unit wide stand 0.9 apart, so neighbours overlap by 0.1 while boxes two places
        // apart leave a gap of 0.8. Four boxes therefore give exactly three pairs, published as 0,
        // 1 and 2.
        boxes[index] = Box("box", NuVector(0.9f * index, 0, 0), NuVector(0.5f, 0.5f, 0.5f));
        collisions->AddObstacle(boxes[index], 0, OX_GEOMETRY_BOUNDINGBOX, 0);
    }
    OXBehavior* multi = Block(MultiDetectionGuid);
    FeedDefaults(multi);
    // No "Impact Data" bit: only the index and the two objects.
    multi->CallCallbackFunction(OXCB_SETTINGSEDITED);
    // The first three outputs stay enabled whatever the setting is; those from position 3 on
    // depend on its bits.
    for (int output = 0; output < multi->GetOutputParameterCount(); ++output)
        EXPECT_EQ(multi->IsOutputParameterEnabled(output) != 0, output < 3) << output;
    // Filled once for the whole walk, so the check after the loop covers each step of it.
    SetOutputs(multi, Sentinel);
    EXPECT_EQ(Call(multi, { 0 }), OXBR_OK);
    std::vector<int> published;
    // "Loop Out" linked back to "Loop In" without delay.
    for (int step = 0; step < 10 && multi->IsOutputActive(3); ++step) {
        published.push_back(Output<int>(multi, 0));
        EXPECT_NE(Output<OX_ID>(multi, 1), 0u);
        EXPECT_NE(Output<OX_ID>(multi, 2), 0u);
        // Input 2 is "Loop In". The step after the last pair leaves "Loop Out" inactive and asks
        // for the next frame, where earlier steps only publish another pair.
        const int result = Call(multi, { 2 });
        if (!multi->IsOutputActive(3)) {
            EXPECT_EQ(result, OXBR_ACTIVATENEXTFRAME);
        }
    }
    EXPECT_EQ(published, (std::vector<int>{ 0, 1, 2 }));
    EXPECT_TRUE(multi->IsOutputActive(2)) << "All Collisions parsed";
    for (int output = 3; output < multi->GetOutputParameterCount(); ++output)
        EXPECT_EQ(FirstWord(multi, output), Sentinel) << output;

    // "Touched Face" alone gives object 2's face, never object 1's.
    SetLocal(multi, 0, 4);
    SetOutputs(multi, Sentinel);
    // Face precision is needed for a touched face to exist; the earlier walk ran on the boxes.
    Feed(multi, 0, OX_GEOMETRY_FACES);
    EXPECT_EQ(Call(multi, { 0 }), OXBR_OK);
    EXPECT_EQ(Output<int>(multi, 5), Sentinel);
    EXPECT_NE(Output<int>(multi, 6), Sentinel);

    // "On" with "Off": both exits, nothing detected.
    collisions->DetectObstaclePairs(0, 0);
    // The size of the list is remembered before the boxes stop being obstacles. A new detection
    // would now find nothing and empty the list, so an unchanged size after "On" with "Off" shows
    // that none took place, and the later call with "On" alone brings it to zero.
    const int pairs = collisions->GetImpactList().Size();
    for (OX3dEntity* box : boxes)
        collisions->RemoveObstacle(box);
    EXPECT_EQ(Call(multi, { 0, 1 }), OXBR_OK);
    EXPECT_EQ(Outputs(multi), (std::vector<bool>{ true, true, false, false }));
    EXPECT_EQ(collisions->GetImpactList().Size(), pairs);
    EXPECT_EQ(Call(multi, { 0 }), OXBR_ACTIVATENEXTFRAME) << "no pair: detection again next frame";
    EXPECT_EQ(collisions->GetImpactList().Size(), 0);
}

TEST_F(CollisionBlocksTest, MultiCollisionDetectionOfTheFirstVersionStartsAndSteps)
{
    // Boxes one unit wide and 0.5 apart overlap, giving a single pair: one index to publish and
    // one step to finish.
    for (int index = 0; index < 2; ++index)
        collisions->AddObstacle(Box("box", NuVector(0.5f * index, 0, 0), NuVector(0.5f, 0.5f, 0.5f)), 0, 1, 0);
    OXBehavior* multi = Block(MultiDetectionGuid);
    FeedDefaults(multi);
    // The version has to be lowered before the load callback runs, as it would be for a block read
    // from an older file. The inputs then mean something else: 1 steps to the next pair, where the
    // current version uses 1 for "Off" and 2 for "Loop In".
    multi->SetVersion(0x00010000);
    multi->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(Call(multi, { 0 }), OXBR_OK);
    EXPECT_EQ(Outputs(multi), (std::vector<bool>{ false, true, false, false }));
    EXPECT_EQ(Output<int>(multi, 0), 0);
    // There is no second pair, so this step leaves through the first output and publishes nothing.
    EXPECT_EQ(Call(multi, { 1 }), OXBR_OK);
    EXPECT_EQ(Outputs(multi), (std::vector<bool>{ true, false, false, false }));
}

TEST_F(CollisionBlocksTest, IntersectionBlocksAnswerTheirQuestion)
{
    // Boxes whose half diagonals are 3: spheres that touch at 6 apart.
    OX3dEntity* a = Box("a", NuVector(0, 0, 0), NuVector(1, 2, 2));
    OX3dEntity* b = Box("b", NuVector(6, 0, 0), NuVector(1, 2, 2));
    OXBehavior* spheres = Block(SphereSphereGuid);
    FeedObject(spheres, 0, a);
    FeedObject(spheres, 1, b);
    Feed(spheres, 2, 1);
    Feed(spheres, 3, 1);
    Call(spheres, { 0 });
    // Spheres that just touch count as intersecting; another 0.01 of distance is enough to part
    // them.
    EXPECT_EQ(Outputs(spheres), (std::vector<bool>{ true, false }));
    b->SetPosition(6.01f, 0, 0);
    Call(spheres, { 0 });
    EXPECT_EQ(Outputs(spheres), (std::vector<bool>{ false, true }));

    OXBehavior* boxes = Block(BoxBoxGuid);
    FeedDefaults(boxes);
    FeedObject(boxes, 0, a);
    FeedObject(boxes, 1, b);
    // The second box is still at 6.01 and starts at 5.01, far from the first one's side at 1.
    // Moved to 1.5 it starts at 0.5, and the two overlap by half a unit.
    Call(boxes, { 0 });
    EXPECT_EQ(Outputs(boxes), (std::vector<bool>{ false, true }));
    b->SetPosition(1.5f, 0, 0);
    Call(boxes, { 0 });
    EXPECT_EQ(Outputs(boxes), (std::vector<bool>{ true, false }));

    OXBehavior* boxFace = Block(BoxFaceGuid);
    FeedDefaults(boxFace);
    FeedObject(boxFace, 0, a);
    FeedObject(boxFace, 1, b);
    // The placement is unchanged: the second box's side at x = 0.5 runs through the inside of the
    // first box, so a face of one meets the volume of the other.
    Call(boxFace, { 0 });
    EXPECT_EQ(Outputs(boxFace), (std::vector<bool>{ true, false }));

    // An earlier "True" of the frame is taken back.
    OXBehavior* faces = Block(FaceFaceGuid);
    FeedObject(faces, 0, a);
    FeedObject(faces, 1, b);
    // The second box now starts at 1.5, leaving a gap of 0.5 to the first.
    b->SetPosition(2.5f, 0, 0);
    // The function is run directly because Call would clear this output beforehand, and the test
    // could not tell whether the block itself takes it back.
    faces->ActivateOutput(0, 1);
    faces->ActivateInput(0, 1);
    faces->ExecuteFunction();
    EXPECT_EQ(Outputs(faces), (std::vector<bool>{ false, true }));
    // A missing entity is answered as no intersection.
    FeedObject(faces, 1, nullptr);
    Call(faces, { 0 });
    EXPECT_EQ(Outputs(faces), (std::vector<bool>{ false, true }));
}

TEST_F(CollisionBlocksTest, VerticalOrderOfTwoBoxesPicksOneOfFiveOutputs)
{
    OX3dEntity* a = Entity("A");
    OX3dEntity* b = Entity("B");
    OXBehavior* order = Block(YOverlappingGuid);
    FeedObject(order, 0, a);
    FeedObject(order, 1, b);
    // Gives an entity a vertical extent without a mesh. With the entity at the origin, the box
    // handed over in local coordinates has the same heights in the world.
    auto span = [](OX3dEntity* entity, float low, float high) {
        const NuBbox box(NuVector(0, low, 0), NuVector(1, high, 1));
        entity->SetPosition(0.0f, 0.0f, 0.0f);
        entity->SetBoundingBox(&box, 1);
    };
    const struct
    {
        // The outputs stand for A above, A below, A overlapping from above, A overlapping from
        // below, and one inside the other. Touching counts as overlapping: 10 to 12 against 0 to
        // 10 gives output 2, not 0. Equal spans count as one inside the other, output 4.
        float ALow, AHigh, BLow, BHigh;
        int Output;
    } cases[] = {
        { 11, 12, 0, 10, 0 }, { 0, 10, 11, 12, 1 }, { 5, 20, 0, 10, 2 }, { 0, 10, 5, 20, 3 },
        { 0, 10, 2, 8, 4 },   { 10, 12, 0, 10, 2 }, { 0, 10, 0, 10, 4 },
    };
    for (const auto& test : cases) {
        span(a, test.ALow, test.AHigh);
        span(b, test.BLow, test.BHigh);
        EXPECT_EQ(Call(order, { 0 }), OXBR_OK);
        // Comparing all five flags also rules out a second output firing together with the right
        // one.
        std::vector<bool> expected(5, false);
        expected[test.Output] = true;
        EXPECT_EQ(Outputs(order), expected) << test.ALow << " " << test.AHigh << " " << test.BLow << " " << test.BHigh;
    }
    // Without the second entity the block reports a target error and fires none of its five
    // outputs, so there is no negative exit to wait for.
    FeedObject(order, 1, nullptr);
    EXPECT_EQ(Call(order, { 0 }), OXBR_TARGETERROR);
    EXPECT_EQ(Outputs(order), std::vector<bool>(5, false));
}

TEST_F(CollisionBlocksTest, FrustumSeesWhatIsAheadAndAcrossTheNearPlane)
{
    OXCamera* camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "camera"));
    ASSERT_NE(camera, nullptr);
    // The block needs a camera as its owner, hence the separate script.
    OXBehavior* frustum = BlockOn(camera, FrustumGuid);
    OX3dEntity* object = Box("object", NuVector(), NuVector(0.2f, 0.2f, 0.2f));
    FeedDefaults(frustum);
    FeedObject(frustum, 0, object);
    NuVector direction;
    NuVector up;
    // The camera has not been moved since it was created, so positions along this direction can be
    // taken from the origin.
    camera->GetOrientation(&direction, &up);
    // At exactly this distance the centre of the object lies on the near plane and its box, 0.2 to
    // each side, reaches across it. It must still count as seen.
    const float nearClip = camera->GetNearClip();
    const struct
    {
        float Distance;
        bool Seen;
    } cases[] = { { 10.0f, true }, { -10.0f, false }, { nearClip, true } };
    // Each distance is tried with both values of the second input, and the answer has to be the
    // same.
    for (int local : { 0, 1 })
        for (const auto& test : cases) {
            const NuVector place = direction * test.Distance;
            object->SetPosition(&place);
            Feed(frustum, 1, local);
            Call(frustum, { 0 });
            EXPECT_EQ(Outputs(frustum), (std::vector<bool>{ test.Seen, !test.Seen }))
                << test.Distance << (local ? " local" : " world");
        }
}

TEST_F(CollisionBlocksTest, PreventCollisionKeepsABoxOutOfAWall)
{
    // The wall is only 0.1 thick, from 4.95 to 5.05, while the box moves 0.37 a frame.
    OX3dEntity* wall = Box("wall", NuVector(5, 0, 0), NuVector(0.05f, 3, 3));
    collisions->AddObstacle(wall, 0, OX_GEOMETRY_FACES, 0);
    collisions->AddObstacle(owner, 0, OX_GEOMETRY_FACES, 0);
    OXBehavior* prevent = Block(PreventCollisionGuid);
    FeedDefaults(prevent);
    Feed(prevent, 1, 4);
    Feed(prevent, 2, 6);
    EXPECT_EQ(Call(prevent, { 0 }), OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(prevent->GetPriority(), -32000);
    // A fixed obstacle turned moving takes the attribute's default value.
    EXPECT_TRUE(collisions->IsObstacle(owner, 1));
    // The owner was declared with faces but without the hierarchy; the latter becoming 1 shows
    // that the settings were replaced and not merely kept.
    EXPECT_EQ(collisions->SettingsOf(owner).Precision, OX_GEOMETRY_FACES);
    EXPECT_EQ(collisions->SettingsOf(owner).UseHierarchy, 1);
    // Closes a frame before the first move, so that the loop begins from the owner's place at the
    // origin.
    collisions->PostProcess();
    int collided = 0;
    for (int frame = 0; frame < 100; ++frame) {
        SCOPED_TRACE(frame);
        owner->Translate(0.37f, 0, 0);
        // No input is active: the block goes on by itself from the earlier "On".
        EXPECT_EQ(Call(prevent, {}), OXBR_ACTIVATENEXTFRAME);
        const bool hit = prevent->IsOutputActive(0) != 0;
        // Exactly one of the two outputs may be active in a frame.
        EXPECT_NE(hit, prevent->IsOutputActive(1) != 0);
        collided += hit ? 1 : 0;
        NuVector position;
        owner->GetPosition(&position);
        // The wall's near side at 4.95 less the owner's half width of 0.5.
        EXPECT_LT(position.x, 4.45f);
        EXPECT_FALSE(collisions->IsInCollision(owner, 1, wall, 1));
        collisions->PostProcess();
    }
    // Twelve steps of 0.37 reach 4.44, just short of 4.45, and the thirteenth would enter the
    // wall. About 88 of the 100 frames can therefore collide, and 80 leaves some margin.
    EXPECT_GT(collided, 80);
    EXPECT_EQ(Call(prevent, { 1 }), OXBR_OK);
}

// A character whose root body part shows a box, with an animation that
// walks the root along x at the given speed (units a frame, ten frames a
// second).
struct Walker
{
    OXCharacter* Character = nullptr;
    OXBodyPart* Root = nullptr;
    OXKeyedAnimation* Walk = nullptr;
};

class CharacterCollisionTest : public CollisionBlocksTest
{
protected:
    Walker MakeWalker(float speed, int linked = 1)
    {
        Walker walker;
        walker.Character = OXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, "walker"));
        walker.Root = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, "root"));
        // The mesh sits on the body part and not on the character, so a collision has to be found
        // through the character's parts.
        walker.Root->SetCurrentMesh(testmeshes::Box(context, NuVector(0.5f, 1, 0.5f)), 1);
        walker.Character->AddBodyPart(walker.Root);
        walker.Walk = OXKeyedAnimation::Cast(context->CreateObject(OXCID_KEYEDANIMATION, "walk"));
        walker.Walk->SetLength(20.0f);
        // At ten frames a second, one animation frame lasts 100 milliseconds.
        walker.Walk->LinkToFrameRate(linked, 10.0f);
        auto* motion = OXObjectAnimation::Cast(context->CreateObject(OXCID_OBJECTANIMATION));
        motion->SetLength(20.0f);
        NuVector start;
        // The path covers 20 frames, so a speed of 0.1 ends at x = 2 and a negative speed leads
        // away from a wall on the positive side.
        NuVector end(20.0f * speed, 0, 0);
        motion->AddPositionKey(0.0f, &start);
        motion->AddPositionKey(20.0f, &end);
        motion->SetEntity(walker.Root);
        walker.Walk->AddObjectAnimation(motion);
        walker.Character->AddAnimation(walker.Walk);
        walker.Character->SetActiveAnimation(walker.Walk);
        // The middle of the animation leaves room to look a frame back as well as ahead without
        // passing either end.
        walker.Walk->SetFrame(10.0f);
        return walker;
    }
};

TEST_F(CharacterCollisionTest, ACharacterIsPutBackUnlessItWalksAwayFromTheWall)
{
    // The near side of the wall is at 1.5. The character's box, 0.5 to each side, reaches 1.7 when
    // it stands at 1.2.
    OX3dEntity* wall = Box("wall", NuVector(2, 0, 0), NuVector(0.5f, 3, 3));
    collisions->AddObstacle(wall, 0, OX_GEOMETRY_BOUNDINGBOX, 0);
    const struct
    {
        const char* Name;
        float Speed;
        bool PutBack;
    } cases[] = { { "walking into the wall", 0.1f, true },
                  { "standing at the wall", 0.0f, true },
                  { "walking away from the wall", -0.1f, false } };
    // One frame of the animation per call.
    context->GetBehaviorContext().DeltaTime = 100.0f;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        Walker walker = MakeWalker(test.Speed);
        // Made on the character's own script, since the block does not fit the harness's plain
        // owner.
        OXBehavior* prevent = BlockOn(walker.Character, CharacterPreventGuid);
        FeedDefaults(prevent);
        EXPECT_EQ(Call(prevent, { 0 }), OXBR_ACTIVATENEXTFRAME);
        EXPECT_EQ(collisions->SettingsOf(walker.Character).UseHierarchy, 1);
        // Tested through its body parts, as from the scene's launch on.
        collisions->PostLaunchScene(nullptr, nullptr);
        collisions->PostProcess();
        // Into the wall's box since the last frame.
        walker.Character->SetPosition(1.2f, 0, 0);
        EXPECT_EQ(Call(prevent, {}), OXBR_ACTIVATENEXTFRAME);
        // The collision is reported in all three cases; only what happens to the position depends
        // on the direction of the walk.
        EXPECT_EQ(Outputs(prevent), (std::vector<bool>{ true, false }));
        EXPECT_EQ(Output<OX_ID>(prevent, 1), wall->GetID());
        NuVector position;
        walker.Character->GetPosition(&position);
        // Zero is where the character stood when the previous frame was closed. Standing still is
        // treated like walking in, so only the walk away keeps 1.2.
        EXPECT_FLOAT_EQ(position.x, test.PutBack ? 0.0f : 1.2f);
        // The next walker is put at the same places, so this one must stop being an obstacle
        // first.
        collisions->RemoveObstacle(walker.Character);
    }
}

// The animation is re-centred one frame back and keeps its step, linked to
// the frame rate or not.
TEST_F(CharacterCollisionTest, DetectionKeepsTheAnimationsStep)
{
    OX3dEntity* wall = Box("wall", NuVector(2, 0, 0), NuVector(0.5f, 3, 3));
    collisions->AddObstacle(wall, 0, OX_GEOMETRY_BOUNDINGBOX, 0);
    for (int linked : { 1, 0 }) {
        SCOPED_TRACE(linked);
        Walker walker = MakeWalker(0.1f, linked);
        walker.Character->SetAutomaticProcess(true);
        collisions->AddObstacle(walker.Character, 1, OX_GEOMETRY_BOUNDINGBOX, 0);
        collisions->PostProcess();
        walker.Character->SetPosition(1.2f, 0, 0);
        // A step of zero is tried too, since the start of an animation must survive as exactly as
        // its middle.
        for (float step : { 0.5f, 0.0f }) {
            walker.Walk->SetStep(step);
            // Asserted, because an unchanged step would prove nothing if no collision had been
            // found.
            ASSERT_EQ(collisions->DetectCollision(walker.Character, 0, 2, 2, 0, nullptr), 1);
            EXPECT_FLOAT_EQ(walker.Walk->GetStep(), step);
        }
        collisions->RemoveObstacle(walker.Character);
    }
}

TEST_F(CollisionBlocksTest, EveryBlockTakesItsNegativePathWithoutTheManager)
{
    OX3dEntity* other = Box("other", NuVector(), NuVector(1, 1, 1));
    // Deleting the manager also takes it out of the context, which the next line confirms before
    // any block runs.
    delete collisions;
    ASSERT_EQ(context->GetManagerByGuid(COLLISION_MANAGER_GUID), nullptr);
    // Lists the input to activate, the result and the complete set of outputs per block. The
    // blocks that need the manager report a context error; the sphere test computes its answer
    // without it and so still succeeds.
    const struct
    {
        const char* Name;
        OXGUID Guid;
        std::initializer_list<int> Inputs;
        int Result;
        std::vector<bool> Outputs;
    } blocks[] = {
        { "Add Obstacle", AddObstacleGuid, { 0 }, OXBR_CONTEXTERROR, { true } },
        { "Declare Obstacles", DeclareObstaclesGuid, { 0 }, OXBR_CONTEXTERROR, { true } },
        { "Character Prevent From Collision", CharacterPreventGuid, { 0 }, OXBR_CONTEXTERROR, { false, true } },
        { "Collision Detection", CollisionDetectionGuid, { 0 }, OXBR_CONTEXTERROR, { false, true } },
        { "Multi Collision Detection", MultiDetectionGuid, { 0 }, OXBR_CONTEXTERROR, { true, false, false, false } },
        { "Prevent Collision", PreventCollisionGuid, { 0 }, OXBR_CONTEXTERROR, { false, true } },
        { "Box Box Intersection", BoxBoxGuid, { 0 }, OXBR_CONTEXTERROR, { false, true } },
        { "Box Face Intersection", BoxFaceGuid, { 0 }, OXBR_CONTEXTERROR, { false, true } },
        { "Face Face Intersection", FaceFaceGuid, { 0 }, OXBR_CONTEXTERROR, { false, true } },
        { "Sphere Sphere Intersection", SphereSphereGuid, { 0 }, OXBR_OK, { true, false } },
    };
    OX3dEntity* character = Entity("character", NuVector(), OXCID_CHARACTER);
    for (const auto& entry : blocks) {
        SCOPED_TRACE(entry.Name);
        // The character block gets the character as its owner, the others use the harness's
        // script.
        OXBehavior* block = entry.Guid == CharacterPreventGuid ? BlockOn(character, entry.Guid) : Block(entry.Guid);
        FeedDefaults(block);
        // Both entity inputs of an intersection block receive the same box. That is why the sphere
        // test answers true, while the blocks that depend on the manager have to answer false even
        // for a box compared with itself.
        for (int input = 0; input < block->GetInputParameterCount(); ++input)
            if (block->GetInputParameter(input)->GetGUID() == OXTYPE_3DENTITY)
                FeedObject(block, input, other);
        EXPECT_EQ(Call(block, entry.Inputs), entry.Result);
        EXPECT_EQ(Outputs(block), entry.Outputs);
    }
}

} // namespace
