// A hierarchy posed by the object animations of a keyed animation loaded
// from its chunk, held frame by frame against a glm evaluation of the same
// keys: every controller family, partial channels on sheared and mirrored
// matrices, a merged and a transition animation, and a mesh morph.
#include "ROXRenderManagerFixture.h"

#include "KeyControllerReference.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXAnimController.h"
#include "OXMesh.h"
#include "OXStateChunk.h"
#include "ROXChunkRoundTrip.h"
#include "ROXKeyedAnimation.h"
#include "ROXObjectAnimation.h"

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace KeyReference;

// Steps are sample / 99, so both ends, 0 and 1, are sampled.
constexpr int SampleCount = 100;
// Absolute, per matrix element or vertex coordinate. The reference works in double while the
// scene's vectors are built from floats, and a world matrix multiplies up to four locals.
constexpr double Tolerance = 2e-4;

// An affine matrix of the scene's convention: rows 0 to 2 the axes, row 3
// the position, points as row vectors.
struct Rows {
    // The default is the identity, which the morph test uses as its entity's local matrix.
    dvec3 Row[4] = {dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 1), dvec3(0, 0, 0)};
};

// The fourth column is 0 for the axes and 1 for the position, which makes the matrix affine for
// row-vector points.
NuMatrix MatrixOf(const Rows& rows)
{
    NuMatrix m;
    for (int i = 0; i < 4; ++i)
        m.SetRow(i, NuVector(float(rows.Row[i].x), float(rows.Row[i].y), float(rows.Row[i].z)), i == 3 ? 1.0f : 0.0f);
    return m;
}

// first, then second.
Rows Then(const Rows& first, const Rows& second)
{
    Rows result;
    for (int i = 0; i < 4; ++i) {
        const dvec3& r = first.Row[i];
        // Rows 0 to 2 are directions and take no translation; row 3 is a point and does. With a
        // first position of (1, 0, 0) and a second of identity axes at (0, 0, 4), the result is at
        // (1, 0, 4).
        result.Row[i] = r.x * second.Row[0] + r.y * second.Row[1] + r.z * second.Row[2] + (i == 3 ? second.Row[3] : dvec3(0.0));
    }
    return result;
}

// The rotation of a quaternion of any length as rows.
Rows RotationRows(const dquat& q)
{
    // glm indexes m[column][row], so the loop below reads glm's rows. Used with row vectors, they
    // turn a point the opposite way to glm's q * v: a quarter turn about Z gives a row 0 of (0,
    // -1, 0), where glm turns X to +Y. Taking the columns instead would invert every rotation in
    // the reference.
    const glm::dmat3 m = glm::mat3_cast(glm::normalize(q));
    Rows rows;
    for (int i = 0; i < 3; ++i)
        rows.Row[i] = dvec3(m[0][i], m[1][i], m[2][i]);
    return rows;
}

// The pose an object animation gives a local matrix from the channels it
// evaluated; missing ones come from the matrix (axes normalised, the third
// their cross product, the scale along them, so a mirror keeps a negative
// third scale). A position alone replaces only the translation.
Rows Pose(const Rows& local, std::optional<dvec3> position, std::optional<dquat> rotation, std::optional<dvec3> scale,
          bool scaleAxis)
{
    if (!position && !rotation && !scale && !scaleAxis)
        return local;
    // Returning here keeps the axes exactly as they are, shear included. The path below rebuilds
    // them from unit axes and factors and would not preserve a shear.
    if (position && !rotation && !scale && !scaleAxis) {
        Rows moved = local;
        moved.Row[3] = *position;
        return moved;
    }
    // A scale axis by itself also gets here. Its value does not enter the result; its presence
    // just forces the matrix to be taken apart and rebuilt.
    Rows own;
    own.Row[0] = glm::normalize(local.Row[0]);
    own.Row[1] = glm::normalize(local.Row[1]);
    own.Row[2] = glm::cross(own.Row[0], own.Row[1]);
    const Rows axes = rotation ? RotationRows(*rotation) : own;
    // Each factor is the length of a local row along its own axis. For a rotation scaled by (2, 3,
    // -0.5), the cross product gives back the unmirrored third axis, so its dot product with the
    // local row is -0.5 and the mirror is kept even when the rotation is replaced.
    const dvec3 factors = scale ? *scale
                                : dvec3(glm::dot(own.Row[0], local.Row[0]), glm::dot(own.Row[1], local.Row[1]),
                                        glm::dot(own.Row[2], local.Row[2]));
    Rows posed;
    for (int i = 0; i < 3; ++i)
        posed.Row[i] = factors[i] * axes.Row[i];
    posed.Row[3] = position ? *position : local.Row[3];
    return posed;
}

// Compares the three spatial columns; the fourth is not looked at.
void ExpectRows(const NuMatrix& actual, const Rows& expected, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual.GetRow(i)[c], expected.Row[i][c], Tolerance) << what << " row " << i << " column " << c;
}

// C++ leaves the order of the three draws open, so a seed alone does not fix which draw lands in
// which component. The tests compare against the keys they stored, not against fixed numbers.
NuVector RandomVector(std::mt19937& random, float extent)
{
    std::uniform_real_distribution<float> value(-extent, extent);
    return NuVector(value(random), value(random), value(random));
}

// Four normal draws scaled to unit length give rotations spread evenly over all orientations,
// which drawing each component from a fixed range would not.
NuQuaternion RandomRotation(std::mt19937& random)
{
    std::normal_distribution<float> value;
    const NuQuaternion q(value(random), value(random), value(random), value(random));
    const float length = std::sqrt(q.Dot(q));
    return NuQuaternion(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Evenly spaced from 0 to length inclusive: 5 keys over 10 frames fall at 0, 2.5, 5, 7.5 and 10.
// The count must be at least 2, as count - 1 is the divisor.
std::vector<float> KeyTimes(float length, int count)
{
    std::vector<float> times;
    for (int i = 0; i < count; ++i)
        times.push_back(length * static_cast<float>(i) / static_cast<float>(count - 1));
    return times;
}

// The keys of one animation, kept for the reference.
struct Channels {
    // The number of frames that steps 0 to 1 are spread over. The keys are made with the same
    // length, so the last one falls on step 1.
    float Length = 10.0f;
    // Fill one family per channel. The evaluators below return the first family that has keys,
    // whereas AddChannels makes a controller for each filled vector, so with two families the
    // reference would ignore the second.
    std::vector<OXPositionKey> LinearPosition, LinearScale;
    std::vector<OXRotationKey> LinearRotation, LinearScaleAxis;
    std::vector<OXTCBPositionKey> TCBPosition;
    std::vector<OXTCBRotationKey> TCBRotation;
    std::vector<OXBezierKey> BezierPosition, BezierScale;

    // An empty result means the animation has no such channel, and Pose then takes that part from
    // the entity's own matrix.
    std::optional<dvec3> Position(float frame) const
    {
        if (!LinearPosition.empty())
            return Evaluate(LinearPosition, frame);
        if (!TCBPosition.empty())
            return Evaluate(TCBPosition, frame);
        if (!BezierPosition.empty())
            return Evaluate(BezierPosition, frame, false);
        return std::nullopt;
    }
    std::optional<dquat> Rotation(float frame) const
    {
        if (!LinearRotation.empty())
            return Evaluate(LinearRotation, frame);
        if (!TCBRotation.empty())
            return Evaluate(TCBRotation, frame);
        return std::nullopt;
    }
    std::optional<dvec3> Scale(float frame) const
    {
        if (!LinearScale.empty())
            return Evaluate(LinearScale, frame);
        if (!BezierScale.empty())
            return Evaluate(BezierScale, frame, true);
        return std::nullopt;
    }
    // The keys themselves are not evaluated for the reference, because Pose needs to know just
    // whether there are any.
    bool HasScaleAxis() const { return !LinearScaleAxis.empty(); }
};

template <class Key>
void AddKeys(OXObjectAnimation* animation, uint32_t type, std::vector<Key>& keys)
{
    // No controller is made for an empty channel, so the animation lacks it just as the reference
    // does.
    if (keys.empty())
        return;
    OXAnimController* controller = animation->CreateController(type);
    // ASSERT returns from this helper alone; the calling test goes on with the failure recorded.
    ASSERT_NE(controller, nullptr);
    for (Key& key : keys)
        controller->AddKey(&key);
}

void AddChannels(OXObjectAnimation* animation, Channels& channels)
{
    animation->SetLength(channels.Length);
    AddKeys(animation, OX_LINEARPOSITION_CONTROLLER, channels.LinearPosition);
    AddKeys(animation, OX_LINEARSCALE_CONTROLLER, channels.LinearScale);
    AddKeys(animation, OX_LINEARROTATION_CONTROLLER, channels.LinearRotation);
    AddKeys(animation, OX_LINEARSCALEAXIS_CONTROLLER, channels.LinearScaleAxis);
    AddKeys(animation, OX_TCBPOSITION_CONTROLLER, channels.TCBPosition);
    AddKeys(animation, OX_TCBROTATION_CONTROLLER, channels.TCBRotation);
    AddKeys(animation, OX_BEZIERPOSITION_CONTROLLER, channels.BezierPosition);
    AddKeys(animation, OX_BEZIERSCALE_CONTROLLER, channels.BezierScale);
}

// Random keys of the families asked for, at the animation's key times.
class KeyMaker
{
public:
    // One generator feeds all the key functions, so adding or reordering calls changes the keys
    // made after that point.
    explicit KeyMaker(unsigned seed) : m_Random(seed) {}

    // Values lie within extent of offset on each axis. The finger's scale uses 0.4 around 1, so
    // its key factors run from 0.6 to 1.4 and none can reach zero.
    std::vector<OXPositionKey> Linear(float length, float extent, dvec3 offset = dvec3(0.0))
    {
        std::vector<OXPositionKey> keys;
        for (float time : KeyTimes(length, 5)) {
            OXPositionKey key;
            key.Time = time;
            key.Value = RandomVector(m_Random, extent) + NuVector(float(offset.x), float(offset.y), float(offset.z));
            keys.push_back(key);
        }
        return keys;
    }
    // Each key is drawn independently, so neighbouring quaternions can have a negative dot product
    // and the interpolation has to cope with that.
    std::vector<OXRotationKey> Rotations(float length)
    {
        std::vector<OXRotationKey> keys;
        for (float time : KeyTimes(length, 5)) {
            OXRotationKey key;
            key.Time = time;
            key.Rotation = RandomRotation(m_Random);
            keys.push_back(key);
        }
        return keys;
    }
    std::vector<OXTCBPositionKey> TCB(float length, float extent)
    {
        // Easing out of one key and into the next can add up to 1.2, more than the whole segment,
        // so the keys can cover that case as well.
        std::uniform_real_distribution<float> parameter(-0.5f, 0.5f), ease(0.0f, 0.6f);
        std::vector<OXTCBPositionKey> keys;
        for (float time : KeyTimes(length, 6)) {
            OXTCBPositionKey key;
            key.Time = time;
            key.Value = RandomVector(m_Random, extent);
            key.Tension = parameter(m_Random);
            key.Continuity = parameter(m_Random);
            key.Bias = parameter(m_Random);
            key.EaseTo = ease(m_Random);
            key.EaseFrom = ease(m_Random);
            keys.push_back(key);
        }
        return keys;
    }
    // Tension, continuity and bias are left as the key's constructor sets them; just the easing
    // varies.
    std::vector<OXTCBRotationKey> TCBRotations(float length)
    {
        std::uniform_real_distribution<float> ease(0.0f, 0.6f);
        std::vector<OXTCBRotationKey> keys;
        for (float time : KeyTimes(length, 6)) {
            OXTCBRotationKey key;
            key.Time = time;
            key.Rotation = RandomRotation(m_Random);
            key.EaseTo = ease(m_Random);
            key.EaseFrom = ease(m_Random);
            keys.push_back(key);
        }
        return keys;
    }
    std::vector<OXBezierKey> Bezier(float length, float extent, float offset = 0.0f)
    {
        const uint32_t modes[] = {1, 2, 4, 8, 0x10, 0x20};
        // The bounds are indices into modes, so they have to change along with the array.
        std::uniform_int_distribution<int> pick(0, 5);
        std::vector<OXBezierKey> keys;
        for (float time : KeyTimes(length, 5)) {
            OXBezierKey key;
            key.Time = time;
            key.Value = RandomVector(m_Random, extent) + NuVector(offset, offset, offset);
            // The low and high 16 bits each hold one mode, picked separately: 4 and 0x10 give
            // 0x00100004. Both tangents are filled in whatever the modes are.
            key.TangentModes = modes[pick(m_Random)] | (modes[pick(m_Random)] << 16);
            key.InTangent = RandomVector(m_Random, 0.5f);
            key.OutTangent = RandomVector(m_Random, 0.5f);
            keys.push_back(key);
        }
        return keys;
    }

private:
    std::mt19937 m_Random;
};

} // namespace

class ROXObjectAnimationReferenceTest : public ROXRenderManagerFixture
{
protected:
    // The parent has to exist already, so a hierarchy is created from the root down. The local
    // matrix is set after the link and is thus relative to that parent.
    OX3dEntity* NewEntity(OX3dEntity* parent, const Rows& local)
    {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY));
        if (parent)
            entity->SetParent(parent, 0);
        entity->SetLocalMatrix(MatrixOf(local));
        return entity;
    }

    // Both pointers may be null. Without channels the animation starts empty, to be filled by a
    // transition, a morph or a load; without an entity it can serve as a source for another
    // animation.
    OXObjectAnimation* NewAnimation(OX3dEntity* entity, Channels* channels)
    {
        auto* animation = OXObjectAnimation::Cast(m_Context->CreateObject(OXCID_OBJECTANIMATION));
        if (channels)
            AddChannels(animation, *channels);
        if (entity)
            animation->SetEntity(entity);
        return animation;
    }
};

TEST_F(ROXObjectAnimationReferenceTest, LoadedKeyedAnimationPosesTheHierarchyAsGlmDoes)
{
    KeyMaker make(2024);
    // A rotated, scaled, sheared and mirrored set of initial local matrices.
    Rows sheared;
    // Rows 0 and 1 are not perpendicular: their dot product is 1.0 * 0.3 + 0.4 * 1.2 = 0.78.
    sheared.Row[0] = dvec3(1.0, 0.4, 0.0);
    sheared.Row[1] = dvec3(0.3, 1.2, 0.1);
    sheared.Row[2] = dvec3(0.0, -0.2, 0.9);
    sheared.Row[3] = dvec3(1.0, 2.0, 3.0);
    Rows mirrored = RotationRows(glm::angleAxis(0.7, glm::normalize(dvec3(1, 2, 3))));
    // The single negative factor makes the determinant 2 * 3 * -0.5 = -3, which no rotation with
    // positive scales can produce.
    const dvec3 mirrorScale(2.0, 3.0, -0.5);
    for (int i = 0; i < 3; ++i)
        mirrored.Row[i] *= mirrorScale[i];
    mirrored.Row[3] = dvec3(-1.0, 0.5, 2.0);
    Rows turned = RotationRows(glm::angleAxis(-1.1, glm::normalize(dvec3(0, 1, 1))));
    for (int i = 0; i < 3; ++i)
        turned.Row[i] *= 1.5;
    turned.Row[3] = dvec3(0.0, 0.0, 4.0);

    // root: TCB position, TCB rotation, Bezier scale and a scale axis.
    Channels root;
    // The lengths differ between the animations, so one step lands on different frames: step 0.5
    // is frame 15 here, 6 for the limb, 10 for the hand and 12.5 for the finger.
    root.Length = 30.0f;
    root.TCBPosition = make.TCB(root.Length, 5.0f);
    root.TCBRotation = make.TCBRotations(root.Length);
    root.BezierScale = make.Bezier(root.Length, 0.3f, 1.0f);
    root.LinearScaleAxis = make.Rotations(root.Length);
    // limb: a position alone on a sheared matrix.
    Channels limb;
    limb.Length = 12.0f;
    limb.LinearPosition = make.Linear(limb.Length, 3.0f);
    // hand: a rotation and a scale axis on a mirrored matrix.
    Channels hand;
    hand.Length = 20.0f;
    // With no scale channel, the factors must come from the mirrored matrix, and the negative
    // third one has to outlast the new rotation.
    hand.LinearRotation = make.Rotations(hand.Length);
    hand.LinearScaleAxis = make.Rotations(hand.Length);
    // finger: a Bezier position and a scale on a turned matrix.
    Channels finger;
    finger.Length = 25.0f;
    finger.BezierPosition = make.Bezier(finger.Length, 2.0f);
    finger.LinearScale = make.Linear(finger.Length, 0.4f, dvec3(1.0));
    // A merged animation of two sources of other lengths, and a transition.
    Channels first, second, from, to;
    // The sources differ in length and in controller family, so a merge that sampled both at the
    // same frame would miss the reference.
    first.Length = 10.0f;
    first.LinearPosition = make.Linear(first.Length, 4.0f);
    first.LinearRotation = make.Rotations(first.Length);
    second.Length = 40.0f;
    second.TCBPosition = make.TCB(second.Length, 4.0f);
    second.TCBRotation = make.TCBRotations(second.Length);
    from.Length = 16.0f;
    from.LinearPosition = make.Linear(from.Length, 4.0f);
    from.TCBRotation = make.TCBRotations(from.Length);
    to.Length = 8.0f;
    to.BezierPosition = make.Bezier(to.Length, 4.0f);
    to.LinearRotation = make.Rotations(to.Length);

    // Root, limb, hand and finger form a line; the merged entity hangs below the root and the
    // transition entity below the limb. The world products further down spell out this same tree.
    OX3dEntity* rootEntity = NewEntity(nullptr, turned);
    OX3dEntity* limbEntity = NewEntity(rootEntity, sheared);
    OX3dEntity* handEntity = NewEntity(limbEntity, mirrored);
    OX3dEntity* fingerEntity = NewEntity(handEntity, turned);
    OX3dEntity* mergedEntity = NewEntity(rootEntity, mirrored);
    OX3dEntity* transitionEntity = NewEntity(limbEntity, turned);
    // Same order as entities, local and world below; the first four also match channels. An entity
    // added to one must be added to the others at the same index.
    const Rows initial[] = {turned, sheared, mirrored, turned, mirrored, turned};

    auto* keyed = ROXKeyedAnimation::Cast(m_Context->CreateObject(OXCID_KEYEDANIMATION, "walk"));
    std::vector<OXObjectAnimation*> animations = {
        NewAnimation(rootEntity, &root),
        NewAnimation(limbEntity, &limb),
        NewAnimation(handEntity, &hand),
        NewAnimation(fingerEntity, &finger),
    };
    OXObjectAnimation* firstSource = NewAnimation(nullptr, &first);
    OXObjectAnimation* merged = firstSource->CreateMergedAnimation(NewAnimation(nullptr, &second));
    // The factor is the weight of the second source, so the reference blends 0.7 of the first with
    // 0.3 of the second.
    merged->SetMergeFactor(0.3f);
    merged->SetEntity(mergedEntity);
    animations.push_back(merged);
    OXObjectAnimation* transition = NewAnimation(nullptr, nullptr);
    transition->SetLength(20.0f);
    OXObjectAnimation* fromAnimation = NewAnimation(nullptr, &from);
    OXObjectAnimation* toAnimation = NewAnimation(nullptr, &to);
    // The transition is not given an entity directly. It gets its target from toAnimation while
    // being built, so the entity is set before BuildTransition and taken off again afterwards.
    toAnimation->SetEntity(transitionEntity);
    // The two fractions are positions within the sources: 0.25 of 16 frames and 0.5 of 8 frames,
    // which is frame 4 in both.
    transition->BuildTransition(20.0f, fromAnimation, 0.25f, toAnimation, 0.5f);
    toAnimation->SetEntity(nullptr);
    animations.push_back(transition);
    for (OXObjectAnimation* animation : animations)
        keyed->AddObjectAnimation(animation);

    // Through the keyed animation's chunk: the object animations' keys are
    // emptied and come back from their sub-chunks.
    OXStateChunk* chunk = RereadChunk(keyed->Save(nullptr, 0x07FFFFFF));
    // The merged animation is skipped. Its two sources are not in this list either, so their keys
    // stay as they were made.
    for (OXObjectAnimation* animation : animations)
        if (!animation->IsMerged())
            animation->ClearAll();
    auto* loaded = ROXKeyedAnimation::Cast(m_Context->CreateObject(OXCID_KEYEDANIMATION, "loaded"));
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    // Fatal, because the loops below compare six entities and rely on an animation behind each.
    ASSERT_EQ(loaded->GetObjectAnimationCount(), static_cast<int>(animations.size()));

    // The transition's two poses, taken from its sources.
    const float fromFrame = 0.25f * from.Length, toFrame = 0.5f * to.Length;
    // The optionals can be dereferenced without a check because both sources were given position
    // and rotation keys.
    const dvec3 transitionStart = *from.Position(fromFrame), transitionEnd = *to.Position(toFrame);
    const dquat rotationStart = *from.Rotation(fromFrame), rotationEnd = *to.Rotation(toFrame);
    const Channels* channels[] = {&root, &limb, &hand, &finger};
    OX3dEntity* entities[] = {rootEntity, limbEntity, handEntity, fingerEntity, mergedEntity, transitionEntity};

    for (int sample = 0; sample < SampleCount; ++sample) {
        const float step = static_cast<float>(sample) / (SampleCount - 1);
        // All animations are stepped before any matrix is read, since a world matrix also depends
        // on the parents' poses.
        for (int i = 0; i < loaded->GetObjectAnimationCount(); ++i)
            ASSERT_EQ(loaded->GetObjectAnimation(i)->SetStep(step), OX_OK);

        Rows local[6];
        for (int i = 0; i < 4; ++i) {
            const float frame = step * channels[i]->Length;
            local[i] = Pose(initial[i], channels[i]->Position(frame), channels[i]->Rotation(frame),
                            channels[i]->Scale(frame), channels[i]->HasScaleAxis());
        }
        // The merged animation evaluates each source at its own frame.
        const float mergedFrame = step * merged->GetLength();
        // The merged length cancels out, so each source is sampled at the same step of its own
        // length: step 0.5 is frame 5 of the first and frame 20 of the second.
        const float firstFrame = mergedFrame / merged->GetLength() * first.Length;
        const float secondFrame = mergedFrame / merged->GetLength() * second.Length;
        const dvec3 blended = 0.7 * *first.Position(firstFrame) + 0.3 * *second.Position(secondFrame);
        const dquat turnedBlend = Slerp(0.3, *first.Rotation(firstFrame), *second.Rotation(secondFrame));
        // The sources have no scale channel, so the mirrored matrix supplies it, negative third
        // factor included.
        local[4] = Pose(initial[4], blended, turnedBlend, std::nullopt, false);
        const float transitionFrame = step * 20.0f;
        // The two end poses are fixed, so the transition runs straight between them: at step 0.5,
        // frame 10 of 20, it is halfway. The scale stays that of the turned matrix, 1.5 on each
        // axis.
        local[5] = Pose(initial[5], glm::mix(transitionStart, transitionEnd, transitionFrame / 20.0),
                        Slerp(transitionFrame / 20.0, rotationStart, rotationEnd), std::nullopt, false);

        // Points are row vectors, so the child's local comes first and the parent's world second.
        // The products use the reference locals, not the scene's, so an error in a parent shows up
        // in its children too.
        const Rows world[6] = {
            local[0],
            Then(local[1], local[0]),
            Then(local[2], Then(local[1], local[0])),
            Then(local[3], Then(local[2], Then(local[1], local[0]))),
            Then(local[4], local[0]),
            Then(local[5], Then(local[1], local[0])),
        };
        for (int i = 0; i < 6; ++i) {
            const std::string what = "entity " + std::to_string(i) + " at step " + std::to_string(step);
            ExpectRows(entities[i]->GetLocalMatrix(), local[i], "local of " + what);
            ExpectRows(entities[i]->GetWorldMatrix(), world[i], "world of " + what);
        }
        // The limb's shear survives untouched.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(limbEntity->GetLocalMatrix().GetRow(row), MatrixOf(sheared).GetRow(row));
        // Stops at the first bad step; otherwise one mistake could repeat its messages for the
        // remaining samples.
        ASSERT_FALSE(HasFailure()) << "step " << step;
    }
}

TEST_F(ROXObjectAnimationReferenceTest, LoadedMorphTargetsMoveTheMeshAsTheReferenceBlends)
{
    std::mt19937 random(77);
    OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH));
    constexpr int Vertices = 5;
    mesh->SetVertexCount(Vertices);
    OX3dEntity* entity = NewEntity(nullptr, Rows());
    entity->SetCurrentMesh(mesh);

    OXObjectAnimation* source = NewAnimation(nullptr, nullptr);
    source->SetLength(12.0f);
    auto* morph = static_cast<OXMorphController*>(source->CreateController(OX_MORPH_CONTROLLER));
    // Set before the keys are added, because each key's Positions is then written for this many
    // vertices.
    morph->SetMorphVertexCount(Vertices);
    // Unevenly spaced, with gaps of 3, 4.5 and 4.5 frames, so a blend by key index instead of by
    // time would not match.
    const float times[] = {0.0f, 3.0f, 7.5f, 12.0f};
    std::vector<std::vector<NuVector>> keys;
    for (float time : times) {
        // AddKey returns the index that GetKey takes. The positions are written through the key's
        // pointer and copied into keys for the reference.
        auto* key = static_cast<OXMorphKey*>(morph->GetKey(morph->AddKey(time, 0)));
        keys.emplace_back();
        for (int v = 0; v < Vertices; ++v) {
            key->Positions[v] = RandomVector(random, 5.0f);
            keys.back().push_back(key->Positions[v]);
        }
    }
    // The entity is attached before saving so that the chunk carries it, and detached afterwards.
    // The loaded animation starts with no entity, so the one checked below can come just from the
    // chunk.
    source->SetEntity(entity);
    OXStateChunk* chunk = RereadChunk(source->Save(nullptr, 0x07FFFFFF));
    source->SetEntity(nullptr);
    OXObjectAnimation* loaded = NewAnimation(nullptr, nullptr);
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    ASSERT_EQ(loaded->GetEntity(), entity);
    ASSERT_EQ(loaded->GetMorphVertexCount(), Vertices);

    for (int sample = 0; sample < SampleCount; ++sample) {
        const float step = static_cast<float>(sample) / (SampleCount - 1);
        const float frame = step * 12.0f;
        ASSERT_EQ(loaded->SetStep(step), OX_OK);
        // Finds the first key at or after the frame. Frame 6 gives index 2, a blend of the keys at
        // 3 and 7.5 with weight (6 - 3) / 4.5 = 0.667. Frame 0 gives index 0 and takes the first
        // key as it is; frame 12 gives index 3 with weight 1. The branch for a frame past the last
        // key keeps the index in range.
        size_t after = 0;
        while (after < std::size(times) && times[after] < frame)
            ++after;
        for (int v = 0; v < Vertices; ++v) {
            dvec3 expected;
            if (after == 0)
                expected = ToGlm(keys.front()[v]);
            else if (after == std::size(times))
                expected = ToGlm(keys.back()[v]);
            else
                expected = glm::mix(ToGlm(keys[after - 1][v]), ToGlm(keys[after][v]),
                                    (double(frame) - times[after - 1]) / (double(times[after]) - times[after - 1]));
            // The blended positions are expected in the mesh itself, as absolute values and not as
            // offsets from its earlier vertices.
            NuVector position;
            mesh->GetVertexPosition(v, &position);
            EXPECT_NEAR(position.x, expected.x, Tolerance) << step;
            EXPECT_NEAR(position.y, expected.y, Tolerance) << step;
            EXPECT_NEAR(position.z, expected.z, Tolerance) << step;
        }
    }
}
