/*
 * Checks object animations from keys to results: posing an entity, deforming its mesh, blending
 * merged sources, sharing keys, building transitions, and saving to and loading from state chunks.
 * Most tests create an animation with a length, add keys along a straight line so that expected
 * values can be worked out by hand, bind an entity, then step or evaluate. Binding must come
 * before a step that is meant to move something, since the pose lands in the entity's local matrix
 * or current mesh. The loading tests write chunks word by word, so the order of their writes is
 * itself the layout under test.
 */
#include "ROXRenderManagerFixture.h"

#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXAnimController.h"
#include "OXFile.h"
#include "OXMesh.h"
#include "OXStateChunk.h"
#include "ROXObjectAnimation.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Rows 0 to 2 carry the rotated and scaled axes and row 3 the translation, which is why the tests
// read a position with GetRow(3).
NuMatrix MatrixOfRows(NuVector row0, NuVector row1, NuVector row2, NuVector row3) { return {row0, row1, row2, row3}; }

// Takes the rows to compare as a list so that a test can check the axes apart from the
// translation. All four columns count, within the few units of rounding that EXPECT_FLOAT_EQ
// allows.
void ExpectRowsEqual(const NuMatrix& actual, const NuMatrix& expected, std::initializer_list<int> rows)
{
    for (int row : rows)
        for (int column = 0; column < 4; ++column)
            EXPECT_FLOAT_EQ(actual.Data[row][column], expected.Data[row][column]) << row << "," << column;
}

// A chunk of the object animation's class opened at one section; the full
// layouts begin it with the center offset and four reserved floats.
OXStateChunk* SectionChunk(int16_t version, uint32_t identifier, bool offsetAndReserved)
{
    // The caller owns the chunk and must release it with DeleteOXStateChunk after loading.
    OXStateChunk* chunk = CreateOXStateChunk(OXCID_OBJECTANIMATION);
    chunk->SetDataVersion(version);
    chunk->StartWrite();
    chunk->WriteIdentifier(identifier);
    // Seven floats are the three of the offset plus the four reserved ones; with the flag false
    // the loop ends before its first pass.
    for (int i = 0; offsetAndReserved && i < 7; ++i)
        chunk->WriteFloat(0.0f);
    // Still open for writing: the caller appends the section's body and calls CloseChunk before
    // any Load.
    return chunk;
}

} // namespace

class ROXObjectAnimationTest : public ROXRenderManagerFixture
{
protected:
    // Sets the length before any key is added, because AddLine places its last key at GetLength().
    // Uses EXPECT since the ASSERT macros cannot be used in a function that returns a value.
    ROXObjectAnimation* NewAnimation(float length = 10.0f)
    {
        auto* animation = ROXObjectAnimation::Cast(m_Context->CreateObject(OXCID_OBJECTANIMATION));
        EXPECT_NE(animation, nullptr);
        animation->SetLength(length);
        return animation;
    }

    OX3dEntity* NewEntity(const NuMatrix& local = NuMatrix())
    {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY));
        EXPECT_NE(entity, nullptr);
        entity->SetLocalMatrix(local);
        return entity;
    }

    // Position from (0,0,0) at frame 0 to (end) at the animation's length.
    static void AddLine(OXObjectAnimation* animation, NuVector end)
    {
        NuVector start;
        animation->AddPositionKey(0.0f, &start);
        // The key stays at the length of this moment, so a later SetLength does not move it. With
        // length 10 and end (10,0,0), frame 5 gives (5,0,0).
        animation->AddPositionKey(animation->GetLength(), &end);
    }

    static NuVector PositionAt(OXObjectAnimation* animation, float frame)
    {
        // The result of the evaluation is dropped, so the odd starting value makes a call that
        // writes nothing show up as a mismatch.
        NuVector position(-9, -9, -9);
        animation->EvaluatePosition(frame, &position);
        return position;
    }
};

TEST_F(ROXObjectAnimationTest, PositionKeysMoveOnlyTheTranslation)
{
    // Rotation, scale and shear that a decomposition could not rebuild.
    const NuMatrix local = MatrixOfRows({0.8f, 0.6f, 0.1f}, {-1.2f, 1.6f, 0.0f}, {0.3f, 0.0f, 2.5f}, {7, 8, 9});
    OX3dEntity* entity = NewEntity(local);
    ROXObjectAnimation* animation = NewAnimation();
    AddLine(animation, {10, 20, 30});
    animation->SetEntity(entity);
    ASSERT_EQ(entity->GetObjectAnimationCount(), 1);

    // A step is a fraction of the length: 0.5 of 10 frames is frame 5, halfway to (10,20,30),
    // hence (5,10,15) below. The three axis rows must come through unchanged, which a split into
    // rotation and scale followed by a rebuild would not give.
    EXPECT_EQ(animation->SetStep(0.5f), OX_OK);
    EXPECT_EQ(animation->GetCurrentStep(), 0.5f);
    ExpectRowsEqual(entity->GetLocalMatrix(), local, {0, 1, 2});
    EXPECT_EQ(entity->GetLocalMatrix().GetRow(3), NuVector(5, 10, 15));
}

// Covers a pose with position and rotation keys but no scale, then one with all channels. In the
// first, the scale 2, 3, -4 has to be recovered from the matrix; taking plain row lengths would
// turn -4 into 4 and lose the mirroring.
TEST_F(ROXObjectAnimationTest, MissingChannelsComeFromTheCurrentMatrix)
{
    // Mirrored: the third scale stays negative.
    OX3dEntity* entity = NewEntity(MatrixOfRows({2, 0, 0}, {0, 3, 0}, {0, 0, -4}, {1, 1, 1}));
    ROXObjectAnimation* animation = NewAnimation();
    AddLine(animation, {10, 0, 0});
    NuQuaternion identity;
    animation->AddRotationKey(0.0f, &identity);
    animation->SetEntity(entity);
    animation->SetFrame(10.0f);
    ExpectRowsEqual(entity->GetLocalMatrix(), MatrixOfRows({2, 0, 0}, {0, 3, 0}, {0, 0, -4}, {10, 0, 0}),
                    {0, 1, 2, 3});

    // Rotating keys without scale get the entity's scale as their scale channel.
    animation->EnsureScaleController(NuVector(2, 3, -4));
    NuVector loadedScale;
    EXPECT_EQ(animation->EvaluateScale(3.0f, &loadedScale), 1);
    EXPECT_EQ(loadedScale, NuVector(2, 3, -4));
    // Drops the channel just filled, so that the scale key added below is the sole source of
    // scale.
    animation->DeleteController(OX_LINEARSCALE_CONTROLLER);

    // With every channel the matrix is built from the keys alone.
    NuVector scale(1, 2, 1);
    animation->AddScaleKey(0.0f, &scale);
    NuQuaternion scaleAxis;
    animation->AddScaleAxisKey(0.0f, &scaleAxis);
    // The quaternion (0, 0, sin 45°, cos 45°) is a quarter turn about z.
    const float half = std::sqrt(0.5f);
    NuQuaternion quarter(0, 0, half, half);
    // This is a second rotation key at frame 0; the pose checked below follows it and not the
    // identity added earlier.
    animation->AddRotationKey(0.0f, &quarter);
    animation->SetStep(0.0f);
    NuMatrix rotation;
    QuaternionToMatrix(quarter, rotation);
    const NuMatrix& posed = entity->GetLocalMatrix();
    // Scale applies per row: y scale 2 doubles row 1 while row 0 keeps unit length. Nothing of the
    // entity's former 2, 3, -4 may remain.
    for (int column = 0; column < 3; ++column) {
        EXPECT_NEAR(posed.Data[0][column], rotation.Data[0][column], 1e-6f);
        EXPECT_NEAR(posed.Data[1][column], 2.0f * rotation.Data[1][column], 1e-6f);
    }
    EXPECT_EQ(posed.GetRow(3), NuVector());
}

// Separates keeping the step from applying it: a step may be stored, and even reported as OX_OK,
// while the entity's matrix stays as it was.
TEST_F(ROXObjectAnimationTest, StepsThatDoNotPoseTheEntity)
{
    ROXObjectAnimation* animation = NewAnimation();
    AddLine(animation, {10, 0, 0});
    // Without an entity the call reports missing data, yet the step is still recorded, as the next
    // check shows.
    EXPECT_EQ(animation->SetStep(0.5f), OXERR_NODATA) << "no entity";
    EXPECT_EQ(animation->GetCurrentStep(), 0.5f);

    OX3dEntity* entity = NewEntity();
    animation->SetEntity(entity);
    entity->ExcludeFromAnimation(1);
    EXPECT_NE(entity->GetEntityFlags() & 0x400u, 0u);
    EXPECT_EQ(animation->SetStep(0.5f), OX_OK);
    EXPECT_EQ(entity->GetLocalMatrix().GetRow(3), NuVector()) << "excluded";
    // The entity is still excluded here; passing OX_NO_ANIMATION as the second argument is what
    // lets the pose through.
    EXPECT_EQ(animation->SetStep(0.5f, OX_NO_ANIMATION), OX_OK);
    EXPECT_EQ(entity->GetLocalMatrix().GetRow(3), NuVector(5, 0, 0)) << "no animation named: no exclusion test";

    entity->ExcludeFromAnimation(0);
    // With no frames, a frame number cannot be turned into a fraction, so SetFrame fails and
    // leaves the previous pose in place.
    animation->SetLength(0.0f);
    EXPECT_EQ(animation->SetFrame(3.0f), OXERR_INVALIDOPERATION);
    EXPECT_EQ(entity->GetLocalMatrix().GetRow(3), NuVector(5, 0, 0));
}

// A merged animation maps its frame to a fraction of its own length and applies that fraction to
// each source's length, so sources of 10 and 20 frames stay in step.
TEST_F(ROXObjectAnimationTest, MergedAnimationBlendsItsSourcesOnItsOwnTimeline)
{
    ROXObjectAnimation* first = NewAnimation(10.0f);
    AddLine(first, {10, 0, 0});
    ROXObjectAnimation* second = NewAnimation(20.0f);
    OX3dEntity* entity = NewEntity();
    first->SetEntity(entity);
    OXObjectAnimation* merged = first->CreateMergedAnimation(second);
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(merged->IsMerged());
    // The merged timeline takes the longer of the two lengths, 10 and 20.
    EXPECT_EQ(merged->GetLength(), 20.0f);
    EXPECT_EQ(merged->GetEntity(), entity);
    EXPECT_TRUE(merged->HasPosition());
    EXPECT_FALSE(merged->HasRotation());

    // Frame 10 of 20 is frame 5 of the first, which the second cannot outvote at factor 0.
    merged->SetMergeFactor(0.0f);
    EXPECT_EQ(PositionAt(merged, 10.0f), NuVector(5, 0, 0));
    // Only the first has a position: it is taken whatever the factor.
    merged->SetMergeFactor(0.25f);
    EXPECT_EQ(PositionAt(merged, 10.0f), NuVector(5, 0, 0));
    // Keys added to a source after the merge count at once, as the sources are read at evaluation.
    // At frame 10 the second gives (0,10,0), and factor 0.25 yields 0.75 * (5,0,0) + 0.25 *
    // (0,10,0) = (3.75,2.5,0).
    AddLine(second, {0, 20, 0});
    EXPECT_EQ(PositionAt(merged, 10.0f), NuVector(3.75f, 2.5f, 0));
    merged->SetMergeFactor(1.0f);
    EXPECT_EQ(PositionAt(merged, 10.0f), NuVector(0, 10, 0));

    // Merge sources that lead back to the animation itself end the walk.
    auto* circular = ROXObjectAnimation::Cast(static_cast<OXObject*>(merged->CreateMergedAnimation(merged)));
    ASSERT_NE(circular, nullptr);
    // The circular animation has merged as both of its sources; copying it into merged makes
    // merged a source of itself. Evaluation must then report 0 instead of recursing without end.
    merged->Clone(circular);
    merged->SetFlags(OX_OBJECTANIMATION_MERGED);
    NuVector position;
    EXPECT_EQ(circular->EvaluatePosition(1.0f, &position), 0);
    EXPECT_EQ(circular->GetMorphVertexCount(), 0);
}

// Follows one set of keys through sharing, copying and the death of its owner. One animation is
// the data owner at a time, and the others point at the same controllers.
TEST_F(ROXObjectAnimationTest, SharedKeysOutliveTheirOwner)
{
    ROXObjectAnimation* owner = NewAnimation();
    AddLine(owner, {10, 0, 0});
    ROXObjectAnimation* user = NewAnimation();
    // Sharing from itself is refused with 0, since an animation cannot be a borrower of its own
    // keys.
    EXPECT_EQ(user->ShareDataFrom(user), 0);
    EXPECT_EQ(user->ShareDataFrom(owner), 1);
    EXPECT_EQ(user->GetDataOwner(), static_cast<OXObjectAnimation*>(owner));
    EXPECT_EQ(user->GetPositionController(), owner->GetPositionController());

    // Clearing a user leaves the keys; only the owner may empty them.
    user->ClearAll();
    EXPECT_TRUE(user->HasPosition());
    // A copy shares the keys rather than duplicating them.
    OXObjectAnimation* copy = OXObjectAnimation::Cast(m_Context->CopyObject(owner));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPositionController(), owner->GetPositionController());

    // Destroying the owner must hand the keys on, not free them: the user becomes its own data
    // owner and still evaluates them.
    ASSERT_EQ(m_Context->DestroyObject(owner), OX_OK);
    EXPECT_EQ(user->GetDataOwner(), static_cast<OXObjectAnimation*>(user));
    EXPECT_EQ(PositionAt(user, 5.0f), NuVector(5, 0, 0));
    // The same call that left the keys alone above now empties them and resets the length, because
    // the user has become the owner.
    user->ClearAll();
    EXPECT_FALSE(user->HasPosition());
    EXPECT_EQ(user->GetLength(), 0.0f);
}

// Covers three ways of saving: keys on request without a file, keys forced by a file, and a
// reference to the owner.
TEST_F(ROXObjectAnimationTest, SavedAnimationLoadsBackItsKeys)
{
    OX3dEntity* entity = NewEntity();
    ROXObjectAnimation* owner = NewAnimation(12.0f);
    AddLine(owner, {10, 0, 0});
    NuQuaternion turn(0, 1, 0, 0);
    owner->AddRotationKey(6.0f, &turn);
    owner->SetEntity(entity);
    owner->SetFlags(OX_OBJECTANIMATION_IGNORESCALE);

    // Without a file, the save flags ask for the keys.
    OXStateChunk* chunk = owner->Save(nullptr, 0x4000000);
    ASSERT_NE(chunk, nullptr);
    ROXObjectAnimation* copy = NewAnimation();
    ASSERT_EQ(copy->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    // A threshold of 0 asks for exact equality, so the keys must survive the round trip without
    // loss.
    EXPECT_EQ(copy->Compare(owner, 0.0f), 1);
    EXPECT_EQ(copy->GetEntity(), entity);
    EXPECT_EQ(copy->GetFlags(), static_cast<uint32_t>(OX_OBJECTANIMATION_IGNORESCALE));
    // Keys read from a chunk belong to the animation that loaded them, not to the one that saved
    // them.
    EXPECT_EQ(copy->GetDataOwner(), static_cast<OXObjectAnimation*>(copy));

    // An animation sharing keys with an owner outside the file saves the
    // keys themselves and becomes their owner.
    ROXObjectAnimation* user = NewAnimation();
    user->ShareDataFrom(owner);
    OXFile file(m_Context);
    // Saving to a file changes the saved animation too: the owner is not part of the file, so the
    // user stops sharing before its keys are written.
    chunk = user->Save(&file, 0);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(user->GetDataOwner(), static_cast<OXObjectAnimation*>(user));
    ROXObjectAnimation* loaded = NewAnimation();
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->Compare(owner, 0.0f), 1);

    // Without a file, a sharing animation saves a reference to its owner.
    ROXObjectAnimation* referencing = NewAnimation();
    referencing->ShareDataFrom(loaded);
    chunk = referencing->Save(nullptr, 0x2000000);
    ROXObjectAnimation* reference = NewAnimation();
    ASSERT_EQ(reference->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    // Equal controller pointers prove that the keys are shared with the loaded animation; equal
    // key values alone would also fit a copy.
    EXPECT_EQ(reference->GetPositionController(), loaded->GetPositionController());
}

TEST_F(ROXObjectAnimationTest, HostileChunksLoadWithoutHarm)
{
    // The sizes are far too large, negative, larger than the chunk, and exact: the count and the
    // float below make 2 words, so in the last case just the key count is wrong.
    const int sizeWords[] = {0x7FFFFFFF, -5, 1000, 2};
    for (int words : sizeWords) {
        SCOPED_TRACE(words);
        OXStateChunk* chunk = SectionChunk(10, 0x4000000, true);
        chunk->WriteDword(0);
        chunk->WriteObject(nullptr);
        chunk->WriteFloat(10.0f);
        chunk->WriteDword(OX_LINEARPOSITION_CONTROLLER);
        chunk->WriteInt(words);
        // A key count far beyond the data that follows.
        chunk->WriteInt(0x10000000);
        chunk->WriteFloat(1.0f);
        chunk->CloseChunk();
        ROXObjectAnimation* animation = NewAnimation();
        EXPECT_EQ(animation->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        // A bad controller block must not discard what was read before it: the length comes from
        // the float written after the null object.
        EXPECT_EQ(animation->GetLength(), 10.0f);
        OXAnimController* controller = animation->GetPositionController();
        // Either outcome is accepted, no controller or one without keys, as long as no key is made
        // from data that is not there.
        EXPECT_TRUE(!controller || controller->GetKeyCount() == 0);
    }

    // The older layouts with counts that the data does not hold.
    for (int16_t version : {0, 10}) {
        SCOPED_TRACE(version);
        // Versions below 1 open with 0x200000 and have no leading floats; version 10 opens with
        // 0x1000 after them.
        OXStateChunk* chunk = SectionChunk(version, version < 1 ? 0x200000 : 0x1000, version >= 1);
        // Counts this large overflow 32 bits once multiplied by the 12 bytes of a position, so a
        // bound computed from the wrapped product would not hold.
        chunk->WriteInt(0x20000000);
        chunk->WriteInt(0x20000000);
        chunk->WriteDword(0);
        chunk->WriteInt(0x7FFFFFF0);
        chunk->CloseChunk();
        ROXObjectAnimation* animation = NewAnimation();
        EXPECT_EQ(animation->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        EXPECT_LE(animation->GetMorphVertexCount(), 0);
    }
}

TEST_F(ROXObjectAnimationTest, MorphKeyOfTheLargestStatedSizeLoadsWithoutItsPositions)
{
    // Oldest layout: one morph key of one vertex whose position block states
    // 0x7FFFFFFF bytes, then a normals block stating as much.
    OXStateChunk* chunk = CreateOXStateChunk(OXCID_OBJECTANIMATION);
    chunk->SetDataVersion(0);
    chunk->StartWrite();
    chunk->WriteIdentifier(0x200000);
    chunk->WriteInt(1);
    chunk->WriteInt(1);
    chunk->WriteFloat(0.0f);
    // This is the largest int: rounding it up to whole words by adding 3 would already overflow.
    chunk->WriteInt(0x7FFFFFFF);
    // Eight zero words give the reader something to go on with, though far less than the stated
    // size.
    for (int word = 0; word < 8; ++word)
        chunk->WriteDword(0);
    chunk->CloseChunk();
    ROXObjectAnimation* animation = NewAnimation();
    EXPECT_EQ(animation->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_LE(animation->GetMorphVertexCount(), 1);
}

TEST_F(ROXObjectAnimationTest, VelocityIsLaterMinusEarlier)
{
    ROXObjectAnimation* animation = NewAnimation();
    AddLine(animation, {10, 0, 0});
    // The nonzero start shows that the call writes a zero vector when there is no entity, rather
    // than leaving the argument alone.
    NuVector velocity(7, 7, 7);
    animation->GetVelocity(1.0f, &velocity);
    EXPECT_EQ(velocity, NuVector()) << "no entity";
    animation->SetEntity(NewEntity());
    // The line covers 10 units in 10 frames, so the velocity is 1 per frame throughout. The first
    // and last steps matter most, as a sample on one side would fall outside the animation there.
    for (float step : {0.0f, 0.5f, 1.0f}) {
        animation->GetVelocity(step, &velocity);
        EXPECT_NEAR(velocity.x, 1.0f, 1e-5f) << step;
    }
}

TEST_F(ROXObjectAnimationTest, TransitionHoldsTwoPosesTakenBeforeItChanges)
{
    OX3dEntity* entity = NewEntity();
    ROXObjectAnimation* from = NewAnimation();
    AddLine(from, {10, 0, 0});
    ROXObjectAnimation* to = NewAnimation(20.0f);
    AddLine(to, {0, 20, 0});
    NuQuaternion turn(0, 1, 0, 0);
    to->AddRotationKey(0.0f, &turn);
    to->SetEntity(entity);

    ROXObjectAnimation* transition = NewAnimation();
    // Poses are given as steps: from at 1.0 is (10,0,0), and to at 0.25 is frame 5 of 20, hence
    // (0,5,0). They become keys at frames 0 and 4. The rotation is left out because from has none.
    transition->BuildTransition(4.0f, from, 1.0f, to, 0.25f);
    EXPECT_EQ(transition->GetEntity(), entity);
    EXPECT_FALSE(transition->HasRotation()) << "only channels that both have";
    ASSERT_EQ(transition->GetPositionController()->GetKeyCount(), 2);
    EXPECT_EQ(transition->GetPositionController()->GetType(), static_cast<uint32_t>(OX_LINEARPOSITION_CONTROLLER));
    EXPECT_EQ(PositionAt(transition, 0.0f), NuVector(10, 0, 0));
    EXPECT_EQ(PositionAt(transition, 4.0f), NuVector(0, 5, 0));
    EXPECT_EQ(transition->GetLength(), 10.0f) << "the length of the keys stays";

    // Rebuilt from itself: its own pose is read before its keys are replaced.
    transition->BuildTransition(2.0f, transition, 0.2f, from, 0.0f);
    const NuVector start = PositionAt(transition, 0.0f);
    EXPECT_NEAR(start.x, 5.0f, 1e-5f);
    EXPECT_NEAR(start.y, 2.5f, 1e-5f);
    EXPECT_EQ(PositionAt(transition, 2.0f), NuVector());
}

TEST_F(ROXObjectAnimationTest, MorphKeysMoveTheVerticesOfTheCurrentMesh)
{
    OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH));
    ASSERT_NE(mesh, nullptr);
    mesh->SetVertexCount(2);
    OX3dEntity* entity = NewEntity();
    entity->SetCurrentMesh(mesh);

    // Builds a morph of two vertices with keys at frames 0 and 10. The first key is left as
    // created; the last moves vertex 0 to (10,0,0) and vertex 1 to the given point.
    auto morphOf = [this](NuVector second, int16_t heading) {
        ROXObjectAnimation* animation = NewAnimation();
        auto* morph = static_cast<OXMorphController*>(animation->CreateController(OX_MORPH_CONTROLLER));
        // The vertex count comes before the keys, whose position and normal arrays are indexed by
        // vertex right after they are added.
        morph->SetMorphVertexCount(2);
        morph->AddKey(0.0f, 1);
        morph->AddKey(10.0f, 1);
        auto* last = static_cast<OXMorphKey*>(morph->GetKey(1));
        last->Positions[0] = NuVector(10, 0, 0);
        last->Positions[1] = second;
        last->Normals[1] = NuCompressedVector(0, heading);
        return animation;
    };
    ROXObjectAnimation* animation = morphOf({0, 10, 0}, 0);
    EXPECT_TRUE(animation->HasMorphNormals());
    animation->SetEntity(entity);
    ASSERT_EQ(animation->SetStep(0.5f), OX_OK);
    NuVector position;
    mesh->GetVertexPosition(1, &position);
    EXPECT_EQ(position, NuVector(0, 5, 0));
    NuVector normal;
    mesh->GetVertexNormal(1, &normal);
    // Elevation and heading of zero decode to a normal along z.
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    EXPECT_NE(mesh->GetFlags() & OX_MESH_DEFORMED, 0u);
    EXPECT_EQ(entity->GetLocalMatrix().GetRow(3), NuVector()) << "no transform channel";

    // Two morphs of as many vertices blend through the merge factor.
    OXObjectAnimation* merged = animation->CreateMergedAnimation(morphOf({0, 0, 20}, 0));
    EXPECT_EQ(merged->GetMorphVertexCount(), 2);
    NuVector blended[2];
    // No merge factor has been set, and the result is an even blend: vertex 1 is halfway between
    // (0,10,0) and (0,0,20). The null last argument asks for no normals.
    ASSERT_EQ(merged->EvaluateMorphTarget(10.0f, 2, blended, sizeof(NuVector), nullptr), 1);
    EXPECT_EQ(blended[0], NuVector(10, 0, 0));
    EXPECT_EQ(blended[1], NuVector(0, 5, 10));

    // A morph with fewer vertices than the mesh leaves the mesh as it is.
    mesh->SetVertexCount(3);
    // Written again after the resize, so that the check does not depend on what resizing does to
    // positions. Had the morph been applied at step 1, vertex 1 would be at (0,10,0).
    mesh->SetVertexPosition(1, &position);
    animation->SetStep(1.0f);
    mesh->GetVertexPosition(1, &position);
    EXPECT_EQ(position, NuVector(0, 5, 0));
}

namespace {

// Counts of the older full layout, each of which a damaged chunk may state
// far beyond the data that follows.
struct OlderLayoutCounts {
    // The defaults describe a consistent chunk of one key per channel: 12 bytes are one position
    // of three floats, 4 bytes one normal of two 16-bit halves.
    int VertexCount = 1;
    int MorphKeys = 1;
    int MorphBytes = 12;
    int PositionKeys = 1;
    int ScaleKeys = 1;
    int RotationKeys = 1;
    int ScaleAxisKeys = 1;
    int NormalBytes = 4;
    uint32_t NormalsIdentifier = 0x1000000;
};

// Writes the stated counts but always the data of one key per channel, so changing one count
// leaves the rest of the chunk well formed.
OXStateChunk* OlderLayoutChunk(const OlderLayoutCounts& counts)
{
    OXStateChunk* chunk = SectionChunk(10, 0x1000, true);
    chunk->WriteInt(counts.VertexCount);
    chunk->WriteInt(counts.MorphKeys);
    chunk->WriteDword(0);
    chunk->WriteObject(nullptr);
    chunk->WriteFloat(10.0f);
    // One morph key of one vertex, then one key of each channel.
    chunk->WriteFloat(0.0f);
    chunk->WriteInt(counts.MorphBytes);
    for (float value : {1.0f, 2.0f, 3.0f})
        chunk->WriteFloat(value);
    // Writes the byte size of one key, the key count, then a single key: time 0, zeros, and a
    // final 1. For rotation, 5 words make the time and the quaternion (0,0,0,1).
    auto keys = [chunk](int count, int words) {
        chunk->WriteDword(4 * words);
        chunk->WriteInt(count);
        chunk->WriteFloat(0.0f);
        for (int word = 1; word < words; ++word)
            chunk->WriteFloat(word == words - 1 ? 1.0f : 0.0f);
    };
    keys(counts.PositionKeys, 4);
    keys(counts.ScaleKeys, 4);
    keys(counts.RotationKeys, 5);
    keys(counts.ScaleAxisKeys, 6);
    chunk->WriteIdentifier(counts.NormalsIdentifier);
    chunk->WriteInt(counts.NormalBytes);
    // The low half is the elevation and the high half the heading, so this word reads back as 1
    // and 2. The second word serves the 0x800000 block, which spends two words on a normal.
    chunk->WriteDword(0x00020001);
    chunk->WriteDword(0x00040003);
    chunk->CloseChunk();
    return chunk;
}

} // namespace

TEST_F(ROXObjectAnimationTest, OlderLayoutsBoundEveryCountByTheBytesLeft)
{
    // 2^28 keys of 16 bytes make 2^32, which wraps to 0 in 32 bits and would slip past a bound
    // computed in that width.
    constexpr int Huge = 0x10000000;
    struct Case {
        const char* Name;
        OlderLayoutCounts Counts;
    };
    std::vector<Case> cases = {{"sound", {}}};
    // Takes a pointer to member so that each case alters exactly one count and a failure names the
    // field that caused it.
    auto damaged = [&cases](const char* name, int OlderLayoutCounts::*count, int value) {
        Case damagedCase{name, {}};
        damagedCase.Counts.*count = value;
        cases.push_back(damagedCase);
    };
    damaged("vertices", &OlderLayoutCounts::VertexCount, Huge);
    damaged("negative vertices", &OlderLayoutCounts::VertexCount, -Huge);
    damaged("morph keys", &OlderLayoutCounts::MorphKeys, Huge);
    damaged("morph bytes", &OlderLayoutCounts::MorphBytes, Huge);
    damaged("position keys", &OlderLayoutCounts::PositionKeys, Huge);
    damaged("scale keys", &OlderLayoutCounts::ScaleKeys, Huge);
    damaged("rotation keys", &OlderLayoutCounts::RotationKeys, Huge);
    damaged("scale-axis keys", &OlderLayoutCounts::ScaleAxisKeys, Huge);
    damaged("normal bytes", &OlderLayoutCounts::NormalBytes, Huge);
    cases.push_back({"oldest normal bytes", {}});
    cases.back().Counts.NormalBytes = Huge;
    cases.back().Counts.NormalsIdentifier = 0x800000;

    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OXStateChunk* chunk = OlderLayoutChunk(test.Counts);
        ROXObjectAnimation* animation = NewAnimation();
        EXPECT_EQ(animation->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        // Whatever a count states, nothing holds more than the chunk did.
        EXPECT_LE(animation->GetMorphVertexCount(), 1);
        for (OXAnimController* controller : {animation->GetPositionController(), animation->GetScaleController(),
                                             animation->GetRotationController(), animation->GetScaleAxisController(),
                                             static_cast<OXAnimController*>(animation->GetMorphController())})
            EXPECT_TRUE(!controller || controller->GetKeyCount() <= 1);
        // The undamaged chunk has to load in full; otherwise a loader that rejected everything
        // would pass the other cases.
        if (std::string(test.Name) == "sound") {
            EXPECT_EQ(animation->GetPositionController()->GetKeyCount(), 1);
            EXPECT_EQ(animation->GetScaleAxisController()->GetKeyCount(), 1);
            ASSERT_EQ(animation->GetMorphVertexCount(), 1);
            auto* key = static_cast<OXMorphKey*>(animation->GetMorphController()->GetKey(0));
            EXPECT_EQ(key->Positions[0], NuVector(1, 2, 3));
            ASSERT_NE(key->Normals, nullptr);
            EXPECT_EQ(key->Normals[0].Elevation, 1);
            EXPECT_EQ(key->Normals[0].Heading, 2);
        }
    }

    // The oldest layout, one section at a time.
    for (uint32_t identifier : {0x200000u, 0x4000u, 0x8000u, 0x20000u}) {
        SCOPED_TRACE(identifier);
        OXStateChunk* chunk = SectionChunk(0, identifier, false);
        // The morph section opens with two counts, the channel sections with a byte size and a key
        // count. The single float after either is too little for a key.
        if (identifier == 0x200000) {
            chunk->WriteInt(Huge);
            chunk->WriteInt(Huge);
        } else {
            chunk->WriteDword(Huge);
            chunk->WriteInt(Huge);
        }
        chunk->WriteFloat(1.0f);
        chunk->CloseChunk();
        ROXObjectAnimation* animation = NewAnimation();
        EXPECT_EQ(animation->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        EXPECT_LE(animation->GetMorphVertexCount(), 0);
        for (OXAnimController* controller : {animation->GetPositionController(), animation->GetScaleController(),
                                             animation->GetRotationController(), animation->GetScaleAxisController()})
            EXPECT_TRUE(!controller || controller->GetKeyCount() == 0);
    }
}

TEST_F(ROXObjectAnimationTest, OldestNormalBlockYieldsOneNormalPerPairOfWordsUpToTheVertices)
{
    // B bytes of the 0x800000 block hold B/8 normals, each from the low
    // halves of two words; a key keeps no more normals than its vertices.
    struct Case {
        int Vertices;
        int Bytes;
        // Worked through: 16 bytes hold 2 normals for 4 vertices, the same 2 are cut to 1 for a
        // single vertex, 8 bytes hold 1, and 7 bytes hold none.
        int Expected;
    } const cases[] = {{4, 16, 2}, {1, 16, 1}, {3, 8, 1}, {2, 7, 0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Bytes);
        OXStateChunk* chunk = SectionChunk(10, 0x1000, true);
        chunk->WriteInt(test.Vertices);
        chunk->WriteInt(1);
        chunk->WriteDword(0);
        chunk->WriteObject(nullptr);
        chunk->WriteFloat(10.0f);
        chunk->WriteFloat(0.0f);
        chunk->WriteInt(12 * test.Vertices);
        for (int value = 0; value < 3 * test.Vertices; ++value)
            chunk->WriteFloat(static_cast<float>(value));
        // Four empty channels, each a zero size and a zero count, must still be written, because
        // the normals block follows them.
        for (int channel = 0; channel < 4; ++channel) {
            chunk->WriteDword(0);
            chunk->WriteInt(0);
        }
        chunk->WriteIdentifier(0x800000);
        chunk->WriteInt(test.Bytes);
        // The data is padded to whole words: 7 bytes still take 2.
        const int words = (test.Bytes + 3) / 4;
        // The high half 0xABCD must be ignored when reading; the low halves count up from 10, so
        // each value tells which word it came from.
        for (int word = 0; word < words; ++word)
            chunk->WriteDword(0xABCD0000u | static_cast<uint32_t>(10 + word));
        chunk->CloseChunk();
        ROXObjectAnimation* animation = NewAnimation();
        ASSERT_EQ(animation->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        ASSERT_EQ(animation->GetMorphVertexCount(), test.Vertices);
        auto* key = static_cast<OXMorphKey*>(animation->GetMorphController()->GetKey(0));
        ASSERT_NE(key, nullptr);
        for (int n = 0; n < test.Vertices; ++n) {
            // A key without a normals array counts as all zeros, which allows either result when
            // the block holds no complete normal.
            const int16_t elevation = key->Normals ? key->Normals[n].Elevation : 0;
            const int16_t heading = key->Normals ? key->Normals[n].Heading : 0;
            // Normal n uses words 2n and 2n + 1, so normal 1 has elevation 12 and heading 13;
            // vertices beyond the stored normals stay at zero.
            EXPECT_EQ(elevation, n < test.Expected ? 10 + 2 * n : 0) << n;
            EXPECT_EQ(heading, n < test.Expected ? 11 + 2 * n : 0) << n;
        }
    }
}

TEST_F(ROXObjectAnimationTest, AnimationWithoutFramesHasNoVelocityAndKeepsItsStep)
{
    ROXObjectAnimation* animation = NewAnimation(0.0f);
    NuVector end(10, 0, 0);
    animation->AddPositionKey(0.0f, &end);
    OX3dEntity* entity = NewEntity();
    animation->SetEntity(entity);
    for (float step : {0.0f, 0.5f, 1.0f}) {
        NuVector velocity(7, 7, 7);
        animation->GetVelocity(step, &velocity);
        EXPECT_EQ(velocity, NuVector()) << step;
    }
    animation->SetStep(0.25f);
    // Undoes the pose left by SetStep, so that a SetFrame which fails but still moves the entity
    // would be noticed.
    entity->SetLocalMatrix(NuMatrix());
    EXPECT_EQ(animation->SetFrame(3.0f), OXERR_INVALIDOPERATION);
    EXPECT_EQ(animation->GetCurrentStep(), 0.25f);
    EXPECT_EQ(entity->GetLocalMatrix().GetRow(3), NuVector());

    // A merged animation of no frames evaluates its sources at their start.
    ROXObjectAnimation* other = NewAnimation(10.0f);
    AddLine(other, {0, 10, 0});
    OXObjectAnimation* merged = other->CreateMergedAnimation(animation);
    // Dividing frame 5 by this length would give infinity, and interpolation could then spread
    // infinities or NaN into the position; the check below rules out both.
    merged->SetLength(0.0f);
    merged->SetMergeFactor(0.5f);
    NuVector position;
    ASSERT_EQ(merged->EvaluatePosition(5.0f, &position), 1);
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
}
