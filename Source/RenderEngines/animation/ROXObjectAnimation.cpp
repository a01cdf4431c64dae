/*
 * Holds the keyframes of one 3D entity and plays them back: a frame is evaluated into position,
 * rotation, scale, scale axis and morph values, which are then written to the entity's local
 * matrix and its mesh. The keys live in a reference-counted block that several animations can
 * share, with one of them recorded as its owner. A merged animation asks two source animations
 * instead and blends their answers by a factor. SetFrame leads to SetStep, which poses the entity
 * first and then morphs its mesh. Saving writes either the keys or a reference to the owner, and
 * loading also reads three older layouts.
 */
#include "ROXObjectAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "OXAnimController.h"
#include "OXBodyPart.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXKeyedAnimation.h"
#include "OXMemoryPool.h"
#include "OXMesh.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "ROX3dEntity.h"
#include "ROXKeyController.h"
#include "ROXKeyedAnimation.h"
#include "ROXSceneGraph.h"
#include "XObjectPointerArray.h"

namespace {

// Load looks for the reference section before the keys section, and for the older keys section
// after both. Save writes one of the first two, so a saved chunk holds either a link to the owner
// or the keys themselves.
constexpr uint32_t ReferenceIdentifier = 0x2000000;
constexpr uint32_t KeysIdentifier = 0x4000000;
constexpr uint32_t OlderKeysIdentifier = 0x1000;
constexpr uint32_t OlderNormalsIdentifier = 0x1000000;
constexpr uint32_t OldestNormalsIdentifier = 0x800000;
// Sections of the oldest layout.
constexpr uint32_t OldestMorphIdentifier = 0x200000;
constexpr uint32_t OldestPositionIdentifier = 0x4000;
constexpr uint32_t OldestRotationIdentifier = 0x8000;
constexpr uint32_t OldestScaleIdentifier = 0x20000;
constexpr uint32_t OldestFlagsIdentifier = 0x40000;
constexpr uint32_t OldestEntityIdentifier = 0x80000;
constexpr uint32_t OldestLengthIdentifier = 0x2000;
constexpr uint32_t OldestMergeIdentifier = 0x100000;
constexpr uint32_t OldestCenterIdentifier = 0x1000;
// Save flags that ask for the keys without a file.
constexpr uint32_t KeySaveFlags = 0x07FFFFFF;
// A mesh morph is written into the mesh's vertices straight away.
constexpr int PackedNormalBytes = 4;
// Compared with squared lengths, so a matrix row shorter than about 0.000345 counts as zero and is
// not normalised.
constexpr float SquaredLengthEpsilon = 1.1920929e-7f;

// The order in which WriteControllers writes the channels. LoadKeys goes by the type word in front
// of the keys, so it does not depend on this order.
constexpr uint32_t ChannelOrderOfSave[] = { OX_CHANNEL_POSITION, OX_CHANNEL_ROTATION, OX_CHANNEL_SCALE,
                                            OX_CHANNEL_SCALEAXIS, OX_CHANNEL_MORPH };

// Another implementation of OXObjectAnimation gives null here, and callers then treat it as having
// no key data they can reach.
ROXObjectAnimation* Implementation(OXObjectAnimation* animation)
{
    return animation ? dynamic_cast<ROXObjectAnimation*>(animation) : nullptr;
}

OXObject* AsObject(OX3dEntity* entity) { return entity; }

// Bytes a chunk still holds after its cursor.
int RemainingBytes(OXStateChunk* chunk)
{
    // The data size is in bytes but the cursor counts words: with 40 bytes of data and the cursor
    // at 7, 12 bytes remain.
    const int remaining = chunk->GetDataSize() - 4 * chunk->GetCurrentPos();
    return remaining > 0 ? remaining : 0;
}

// The next byteSize bytes of a chunk, or an empty buffer (cursor at the end)
// when the chunk holds fewer.
std::vector<uint8_t> ReadBytes(OXStateChunk* chunk, int byteSize)
{
    std::vector<uint8_t> bytes;
    if (byteSize <= 0)
        return bytes;
    // Tested before the resize, so a wrong size in the data cannot cause a huge allocation.
    if (byteSize > RemainingBytes(chunk)) {
        chunk->ReadAndFillBuffer_LEndian(byteSize, nullptr);
        return bytes;
    }
    bytes.resize(static_cast<size_t>(byteSize));
    // A short read gives an empty buffer rather than a partly filled one, so callers need only
    // test for empty.
    if (chunk->ReadAndFillBuffer_LEndian(byteSize, bytes.data()) != byteSize)
        bytes.clear();
    return bytes;
}

// A stated byte size rounded up to whole words, in 64 bits: a size too large
// to round stays larger than any chunk, so reading it skips to the end.
int WordRounded(int byteSize)
{
    // For example 13 becomes 16 and 16 stays 16. The largest int rounds to 2147483648, which no
    // longer fits and is cut back to INT32_MAX.
    const int64_t rounded = (static_cast<int64_t>(byteSize) + 3) & ~int64_t{ 3 };
    return rounded > INT32_MAX ? INT32_MAX : static_cast<int>(rounded);
}

// A record of saved keys: the key count followed by count records.
std::vector<uint8_t> ReadKeyRecords(OXStateChunk* chunk, int count, int recordSize)
{
    // Dividing the remaining bytes avoids multiplying an unchecked count, which could overflow.
    // Once this test has passed, count * recordSize is no larger than what the chunk still holds.
    if (count <= 0 || count > RemainingBytes(chunk) / recordSize)
        return {};
    std::vector<uint8_t> bytes = ReadBytes(chunk, count * recordSize);
    if (bytes.empty())
        return {};
    // The caller has already read the count from the chunk, but ReadKeys takes it in front of the
    // records, so it is put back. Three records of 20 bytes give a buffer of 64 bytes.
    const int32_t storedCount = count;
    bytes.insert(bytes.begin(), reinterpret_cast<const uint8_t*>(&storedCount),
                 reinterpret_cast<const uint8_t*>(&storedCount) + sizeof storedCount);
    return bytes;
}

// Scales the three rotation rows by their own factors and puts the position in the fourth row.
// This is the layout DecomposeMatrix takes apart.
NuMatrix PoseMatrix(const NuVector& position, const NuQuaternion& rotation, const NuVector& scale)
{
    NuMatrix rotationMatrix;
    QuaternionToMatrix(rotation, rotationMatrix);
    NuMatrix result;
    const float scales[3] = { scale.x, scale.y, scale.z };
    for (int row = 0; row < 3; ++row)
        result.SetRow(row, rotationMatrix.GetRow(row) * scales[row], 0.0f);
    result.SetRow(3, position, 1.0f);
    return result;
}

// Rotation, scale and position of a local matrix; a mirrored matrix keeps a
// negative third scale.
void DecomposeMatrix(const NuMatrix& m, NuQuaternion& rotation, NuVector& scale, NuVector& position)
{
    NuVector x = m.GetRow(0);
    NuVector y = m.GetRow(1);
    // A row of almost no length is left as it is, since dividing by its length would give huge or
    // infinite values.
    if (x.SquareMagnitude() > SquaredLengthEpsilon)
        x *= 1.0f / x.Magnitude();
    if (y.SquareMagnitude() > SquaredLengthEpsilon)
        y *= 1.0f / y.Magnitude();
    // The third axis is computed from the other two and not read from the matrix, so the rotation
    // itself is not mirrored. With rows (2,0,0), (0,3,0), (0,0,-4) it is (0,0,1), and its dot
    // product with the third row gives the scale (2,3,-4).
    const NuVector z = NuVector::Cross(x, y);
    QuaternionFromMatrix(rotation, NuMatrix(x, y, z, NuVector()), 1);
    scale = NuVector(x.Dot(m.GetRow(0)), y.Dot(m.GetRow(1)), z.Dot(m.GetRow(2)));
    position = m.GetRow(3);
}

// Guards the walks through merged animations, which loaded data could make
// circular.
class MergeWalk
{
public:
    // The old flag is read into m_Entered before the body sets it. A second walk that starts on
    // the same animation while the first still runs therefore finds itself not entered, and its
    // caller must give up.
    explicit MergeWalk(bool& busy) : m_Busy(busy), m_Entered(!busy) { m_Busy = true; }
    ~MergeWalk()
    {
        // The flag is cleared by the walk that set it. If a refused inner walk cleared it, the
        // outer walk would lose its guard while still running.
        if (m_Entered)
            m_Busy = false;
    }
    // A copy would clear the flag when destroyed, while the first guard was still in use.
    MergeWalk(const MergeWalk&) = delete;
    MergeWalk& operator=(const MergeWalk&) = delete;
    bool Entered() const { return m_Entered; }

private:
    // Refers to the animation's own flag, so the animation must outlive the guard.
    bool& m_Busy;
    bool m_Entered;
};

} // namespace

// Key data.

ROXAnimationKeyData::~ROXAnimationKeyData() { DestroyControllers(); }

// The global function is named with :: because this member hides it. The controller starts with
// the block's current length.
OXAnimController* ROXAnimationKeyData::CreateAnimController(uint32_t type) const
{
    return ::CreateAnimController(type, Length);
}

// Returns the address of the pointer, so that callers can replace the controller as well as read
// it. Morph gives null because its field has a different pointer type, and callers handle that
// channel before coming here.
OXAnimController** ROXAnimationKeyData::Slot(uint32_t channel)
{
    switch (channel) {
    case OX_CHANNEL_POSITION:
        return &PositionController;
    case OX_CHANNEL_SCALE:
        return &ScaleController;
    case OX_CHANNEL_ROTATION:
        return &RotationController;
    case OX_CHANNEL_SCALEAXIS:
        return &ScaleAxisController;
    default:
        return nullptr;
    }
}

void ROXAnimationKeyData::DestroyControllers()
{
    delete PositionController;
    delete ScaleController;
    delete RotationController;
    delete ScaleAxisController;
    delete MorphController;
    // The block can stay in use after this call, as in EmptyKeyData and ClearAll, so the pointers
    // must not keep pointing at deleted controllers.
    PositionController = nullptr;
    ScaleController = nullptr;
    RotationController = nullptr;
    ScaleAxisController = nullptr;
    MorphController = nullptr;
}

// Creation and destruction.

ROXObjectAnimation::ROXObjectAnimation(OXContext* context, const char* name)
    : OXObjectAnimation(context, name), m_KeyData(new ROXAnimationKeyData(this))
{}

ROXObjectAnimation::~ROXObjectAnimation()
{
    // The app data may still point at the loaded offset, so it is cleared while the offset exists
    // and before the members are destroyed.
    ReleaseCenterOffsetData();
    ReleaseKeyData();
}

// Drops this animation's hold on the key block and leaves m_KeyData null, so a caller that lives
// on must set a new block at once, as ShareDataFrom does. If the owner leaves while others still
// use the block, ownership passes to one of them. With A as owner and B and C sharing, releasing A
// lowers the count from 3 to 2 and makes the first of B and C in the context's list the owner.
void ROXObjectAnimation::ReleaseKeyData()
{
    ROXAnimationKeyData* data = m_KeyData;
    m_KeyData = nullptr;
    if (!data)
        return;
    if (--data->ReferenceCount <= 0) {
        delete data;
        return;
    }
    // A sharer that leaves does not change who owns the block.
    if (data->DataOwner != static_cast<OXObjectAnimation*>(this))
        return;
    // Cleared before the search, so if no heir turns up the block does not point at an animation
    // that has let go of it.
    data->DataOwner = nullptr;
    OXContext* context = GetOXContext();
    if (!context)
        return;
    const OXObject* self = this;
    const XObjectPointerArray& animations = context->GetObjectListByType(m_ClassID, 1);
    for (int i = 0; i < animations.Size(); ++i) {
        OXObject* object = animations[i];
        // An animation that is itself about to go would be a poor heir, since ownership would have
        // to move again.
        if (object == self || object->IsToBeDeleted())
            continue;
        ROXObjectAnimation* other = Cast(object);
        if (other && other->m_KeyData == data) {
            data->DataOwner = other;
            return;
        }
    }
}

// Leaves this animation as owner of a block with no controllers and zero length, ready for
// loading. An owner empties its block in place, so the animations that share it see the keys
// disappear and later see the newly loaded ones.
void ROXObjectAnimation::EmptyKeyData()
{
    // Keys shared from another owner are left to their users.
    if (m_KeyData->DataOwner != static_cast<OXObjectAnimation*>(this) && m_KeyData->ReferenceCount > 1)
        ShareDataFrom(nullptr);
    m_KeyData->DestroyControllers();
    m_KeyData->Length = 0.0f;
    // The block may have had no owner, or another one while this animation was its last user, so
    // ownership is claimed here.
    m_KeyData->DataOwner = this;
}

// Controllers and keys.

OXAnimController* ROXObjectAnimation::CreateController(uint32_t type)
{
    // The type code also tells the channel, and a channel holds one controller. Creating one
    // therefore discards the old controller with its keys, and pointers obtained earlier from the
    // getters become invalid. Animations sharing the block see the change too.
    const uint32_t channel = OXControllerChannel(type);
    if (channel == OX_CHANNEL_MORPH) {
        delete m_KeyData->MorphController;
        m_KeyData->MorphController = nullptr;
        // Another type code within the morph channel creates nothing, and the channel is left
        // empty. The cast below relies on this check.
        OXAnimController* created = type == OX_MORPH_CONTROLLER ? m_KeyData->CreateAnimController(type) : nullptr;
        m_KeyData->MorphController = static_cast<ROXMorphController*>(created);
        return created;
    }
    OXAnimController** slot = m_KeyData->Slot(channel);
    if (!slot)
        return nullptr;
    delete *slot;
    *slot = m_KeyData->CreateAnimController(type);
    return *slot;
}

// Returns 1 for a known channel even if it held no controller, and 0 for an unknown one.
int ROXObjectAnimation::DeleteController(uint32_t type)
{
    const uint32_t channel = OXControllerChannel(type);
    if (channel == OX_CHANNEL_MORPH) {
        delete m_KeyData->MorphController;
        m_KeyData->MorphController = nullptr;
        return 1;
    }
    OXAnimController** slot = m_KeyData->Slot(channel);
    if (!slot)
        return 0;
    delete *slot;
    *slot = nullptr;
    return 1;
}

OXAnimController* ROXObjectAnimation::GetPositionController() { return m_KeyData->PositionController; }
OXAnimController* ROXObjectAnimation::GetScaleController() { return m_KeyData->ScaleController; }
OXAnimController* ROXObjectAnimation::GetRotationController() { return m_KeyData->RotationController; }
OXAnimController* ROXObjectAnimation::GetScaleAxisController() { return m_KeyData->ScaleAxisController; }
OXMorphController* ROXObjectAnimation::GetMorphController() { return m_KeyData->MorphController; }

void ROXObjectAnimation::AddPositionKey(float frame, NuVector* position)
{
    if (!position)
        return;
    // The first key decides the type: with no controller present, a linear one is created. An
    // existing controller is kept and receives the key.
    if (!m_KeyData->PositionController)
        CreateController(OX_LINEARPOSITION_CONTROLLER);
    OXPositionKey key;
    key.Time = frame;
    key.Value = *position;
    // Tested again because CreateController can return null.
    if (m_KeyData->PositionController)
        m_KeyData->PositionController->AddKey(&key);
}

void ROXObjectAnimation::AddRotationKey(float frame, NuQuaternion* rotation)
{
    if (!rotation)
        return;
    if (!m_KeyData->RotationController)
        CreateController(OX_LINEARROTATION_CONTROLLER);
    OXRotationKey key;
    key.Time = frame;
    key.Rotation = *rotation;
    if (m_KeyData->RotationController)
        m_KeyData->RotationController->AddKey(&key);
}

void ROXObjectAnimation::AddScaleKey(float frame, NuVector* scale)
{
    if (!scale)
        return;
    if (!m_KeyData->ScaleController)
        CreateController(OX_LINEARSCALE_CONTROLLER);
    // A scale key has the same shape as a position key, a time and a vector, so the same struct is
    // used.
    OXPositionKey key;
    key.Time = frame;
    key.Value = *scale;
    if (m_KeyData->ScaleController)
        m_KeyData->ScaleController->AddKey(&key);
}

void ROXObjectAnimation::AddScaleAxisKey(float frame, NuQuaternion* scaleAxis)
{
    if (!scaleAxis)
        return;
    if (!m_KeyData->ScaleAxisController)
        CreateController(OX_LINEARSCALEAXIS_CONTROLLER);
    OXRotationKey key;
    key.Time = frame;
    key.Rotation = *scaleAxis;
    if (m_KeyData->ScaleAxisController)
        m_KeyData->ScaleAxisController->AddKey(&key);
}

// Gives a rotating animation a scale channel, and fills an empty scale controller with one key. A
// controller that already has keys is left alone, so calling this again adds nothing.
void ROXObjectAnimation::EnsureScaleController(const NuVector& scale)
{
    if (m_KeyData->RotationController && !m_KeyData->ScaleController)
        CreateController(OX_LINEARSCALE_CONTROLLER);
    OXAnimController* controller = m_KeyData->ScaleController;
    if (controller && controller->GetKeyCount() == 0) {
        OXPositionKey key;
        key.Value = scale;
        controller->AddKey(&key);
    }
}

// Channel queries.

int ROXObjectAnimation::HasChannel(uint32_t channel)
{
    // A merged animation is judged by its sources, not by its own controllers.
    if (!IsMerged()) {
        if (channel == OX_CHANNEL_MORPH)
            return m_KeyData->MorphController ? 1 : 0;
        OXAnimController** slot = m_KeyData->Slot(channel);
        return slot && *slot ? 1 : 0;
    }
    // If merged animations lead back to this one, the second visit answers 0 and the recursion
    // ends.
    MergeWalk walk(m_InMergeWalk);
    if (!walk.Entered())
        return 0;
    // One source with the channel is enough, because evaluation can use a lone source unblended.
    // Sources of another implementation are skipped.
    for (ROXObjectAnimation* source : { Implementation(m_FirstMerged), Implementation(m_SecondMerged) })
        if (source && source->HasChannel(channel))
            return 1;
    return 0;
}

int ROXObjectAnimation::HasPosition() { return HasChannel(OX_CHANNEL_POSITION); }
int ROXObjectAnimation::HasRotation() { return HasChannel(OX_CHANNEL_ROTATION); }
int ROXObjectAnimation::HasScale() { return HasChannel(OX_CHANNEL_SCALE); }
int ROXObjectAnimation::HasScaleAxis() { return HasChannel(OX_CHANNEL_SCALEAXIS); }
int ROXObjectAnimation::HasMorph() { return HasChannel(OX_CHANNEL_MORPH); }

int ROXObjectAnimation::HasMorphNormals()
{
    if (!IsMerged()) {
        OXMorphController* morph = m_KeyData->MorphController;
        if (!morph || morph->GetKeyCount() <= 0)
            return 0;
        // The first key stands for the whole morph; later keys are not looked at.
        return static_cast<OXMorphKey*>(morph->GetKey(0))->Normals ? 1 : 0;
    }
    MergeWalk walk(m_InMergeWalk);
    if (!walk.Entered())
        return 0;
    for (OXObjectAnimation* source : { m_FirstMerged, m_SecondMerged })
        if (source && source->HasMorphNormals())
            return 1;
    return 0;
}

int ROXObjectAnimation::GetMorphVertexCount()
{
    if (!IsMerged())
        return m_KeyData->MorphController ? m_KeyData->MorphController->GetMorphVertexCount() : 0;
    MergeWalk walk(m_InMergeWalk);
    if (!walk.Entered())
        return 0;
    // A missing source counts as 0 vertices. With sources of 100 and 80 the answer is 100, so a
    // buffer of this size is large enough for either.
    const int first = m_FirstMerged ? m_FirstMerged->GetMorphVertexCount() : 0;
    const int second = m_SecondMerged ? m_SecondMerged->GetMorphVertexCount() : 0;
    return std::max(first, second);
}

// Evaluation.

float ROXObjectAnimation::MergedFrame(OXObjectAnimation* source, float frame)
{
    // Stretches the time of the source so that it starts and ends together with the merged
    // animation. With a merged length of 100 and a source length of 40, frame 50 becomes frame 20.
    // A zero length gives frame 0 and avoids the division.
    const float length = GetLength();
    return length != 0.0f ? frame / length * source->GetLength() : 0.0f;
}

// Blends position or scale from the two sources and returns 1 if a source supplied a value. When
// none did, the value is set to the neutral one: zero for position, one for scale.
int ROXObjectAnimation::EvaluateMergedVector(uint32_t channel, float frame, NuVector* value)
{
    const NuVector neutral = channel == OX_CHANNEL_SCALE ? NuVector(1.0f, 1.0f, 1.0f) : NuVector();
    MergeWalk walk(m_InMergeWalk);
    if (!walk.Entered()) {
        *value = neutral;
        return 0;
    }
    auto evaluate = [channel, this, frame](OXObjectAnimation* source, NuVector* out) {
        if (!source)
            return 0;
        const float sourceFrame = MergedFrame(source, frame);
        return channel == OX_CHANNEL_SCALE ? source->EvaluateScale(sourceFrame, out)
                                           : source->EvaluatePosition(sourceFrame, out);
    };
    const float factor = m_MergeFactor;
    // At either end of the factor, position comes from one source alone and the other is not
    // asked. If that source has no position the result is 0, even when the other has one. Scale
    // has no such shortcut and can still fall back to the other source.
    if (channel == OX_CHANNEL_POSITION && (factor == 0.0f || factor == 1.0f)) {
        OXObjectAnimation* source = factor == 0.0f ? m_FirstMerged : m_SecondMerged;
        *value = neutral;
        return evaluate(source, value);
    }
    NuVector first = neutral;
    NuVector second = neutral;
    const int hasFirst = evaluate(m_FirstMerged, &first);
    const int hasSecond = evaluate(m_SecondMerged, &second);
    if (!hasFirst && !hasSecond) {
        *value = neutral;
        return 0;
    }
    // A lone source is used in full, whatever the factor. With both present the mix is linear: at
    // factor 0.25, values 0 and 8 give 2.
    if (!hasFirst)
        *value = second;
    else if (!hasSecond)
        *value = first;
    else
        *value = (1.0f - factor) * first + factor * second;
    return 1;
}

// The counterpart of EvaluateMergedVector for rotation and scale axis. On failure a rotation is
// set to the default quaternion, while a scale axis is left as the caller had it, which matches
// EvaluateScaleAxis.
int ROXObjectAnimation::EvaluateMergedQuaternion(uint32_t channel, float frame, NuQuaternion* value)
{
    const bool scaleAxis = channel == OX_CHANNEL_SCALEAXIS;
    MergeWalk walk(m_InMergeWalk);
    if (!walk.Entered()) {
        if (!scaleAxis)
            *value = NuQuaternion();
        return 0;
    }
    auto evaluate = [scaleAxis, this, frame](OXObjectAnimation* source, NuQuaternion* out) {
        if (!source)
            return 0;
        const float sourceFrame = MergedFrame(source, frame);
        return scaleAxis ? source->EvaluateScaleAxis(sourceFrame, out) : source->EvaluateRotation(sourceFrame, out);
    };
    const float factor = m_MergeFactor;
    // As with position, a rotation at either end of the factor comes from one source without
    // falling back to the other.
    if (!scaleAxis && (factor == 0.0f || factor == 1.0f)) {
        *value = NuQuaternion();
        return evaluate(factor == 0.0f ? m_FirstMerged : m_SecondMerged, value);
    }
    NuQuaternion first;
    NuQuaternion second;
    const int hasFirst = evaluate(m_FirstMerged, &first);
    const int hasSecond = evaluate(m_SecondMerged, &second);
    if (!hasFirst && !hasSecond) {
        if (!scaleAxis)
            *value = NuQuaternion();
        return 0;
    }
    // Two quaternions are joined by spherical interpolation, where vectors are mixed linearly.
    if (!hasFirst)
        *value = second;
    else if (!hasSecond)
        *value = first;
    else
        QuaternionSlerp(value, factor, &first, &second);
    return 1;
}

// The output is written whenever the pointer is not null; the return value tells whether it came
// from a key. PoseEntity depends on that difference to keep the entity's current position when
// there is none to apply.
int ROXObjectAnimation::EvaluatePosition(float frame, NuVector* position)
{
    if (!position)
        return 0;
    // Tested before the merge, so the flag on a merged animation silences both of its sources for
    // this channel.
    if (m_Flags & OX_OBJECTANIMATION_IGNOREPOSITION) {
        *position = NuVector();
        return 0;
    }
    if (IsMerged())
        return EvaluateMergedVector(OX_CHANNEL_POSITION, frame, position);
    if (OXAnimController* controller = m_KeyData->PositionController)
        if (controller->Evaluate(frame, position))
            return 1;
    *position = NuVector();
    return 0;
}

int ROXObjectAnimation::EvaluateScale(float frame, NuVector* scale)
{
    if (!scale)
        return 0;
    // The neutral scale is one; a zero vector here would collapse a pose built from it.
    if (m_Flags & OX_OBJECTANIMATION_IGNORESCALE) {
        *scale = NuVector(1.0f, 1.0f, 1.0f);
        return 0;
    }
    if (IsMerged())
        return EvaluateMergedVector(OX_CHANNEL_SCALE, frame, scale);
    if (OXAnimController* controller = m_KeyData->ScaleController)
        if (controller->Evaluate(frame, scale))
            return 1;
    *scale = NuVector(1.0f, 1.0f, 1.0f);
    return 0;
}

int ROXObjectAnimation::EvaluateRotation(float frame, NuQuaternion* rotation)
{
    if (!rotation)
        return 0;
    if (m_Flags & OX_OBJECTANIMATION_IGNOREROTATION) {
        *rotation = NuQuaternion();
        return 0;
    }
    if (IsMerged())
        return EvaluateMergedQuaternion(OX_CHANNEL_ROTATION, frame, rotation);
    if (OXAnimController* controller = m_KeyData->RotationController)
        if (controller->Evaluate(frame, rotation))
            return 1;
    *rotation = NuQuaternion();
    return 0;
}

int ROXObjectAnimation::EvaluateScaleAxis(float frame, NuQuaternion* scaleAxis)
{
    // Unlike the other channels, a failure here writes nothing, so the caller must set a starting
    // value.
    if (!scaleAxis || (m_Flags & OX_OBJECTANIMATION_IGNORESCALEAXIS))
        return 0;
    if (IsMerged())
        return EvaluateMergedQuaternion(OX_CHANNEL_SCALEAXIS, frame, scaleAxis);
    OXAnimController* controller = m_KeyData->ScaleAxisController;
    return controller ? controller->Evaluate(frame, scaleAxis) : 0;
}

// Writes vertices straight into the caller's buffer, stepping by stride. With the morph ignored or
// no controller present it returns 0 and leaves the buffers alone.
int ROXObjectAnimation::EvaluateMorphTarget(float frame, int count, void* positions, uint32_t stride,
                                            NuCompressedVector* normals)
{
    if (m_Flags & OX_OBJECTANIMATION_IGNOREMORPH)
        return 0;
    if (IsMerged())
        return EvaluateMergedMorph(frame, count, positions, stride, normals);
    OXMorphController* morph = m_KeyData->MorphController;
    return morph ? morph->EvaluateVertices(frame, count, positions, stride, normals) : 0;
}

int ROXObjectAnimation::EvaluateMergedMorph(float frame, int count, void* positions, uint32_t stride,
                                            NuCompressedVector* normals)
{
    MergeWalk walk(m_InMergeWalk);
    if (!walk.Entered())
        return 0;
    OXObjectAnimation* first = m_FirstMerged;
    OXObjectAnimation* second = m_SecondMerged;
    const int firstCount = first ? first->GetMorphVertexCount() : 0;
    const int secondCount = second ? second->GetMorphVertexCount() : 0;
    if (firstCount == 0)
        return secondCount == 0 ? 0 : second->EvaluateMorphTarget(frame, count, positions, stride, normals);
    // Vertices are blended in pairs, which needs equal counts. With unequal counts the first
    // source is used alone.
    if (firstCount != secondCount)
        return first->EvaluateMorphTarget(frame, count, positions, stride, normals);

    // Both hold the same vertices: blend them through scratch memory.
    const int vertices = firstCount;
    count = std::min(count, vertices);
    if (count < 1)
        return 0;
    const int normalWords = normals ? 2 * vertices : 0;
    // The size is in 4-byte words. Two arrays of positions take 6 words per vertex and two arrays
    // of packed normals take 2 more, so 100 vertices with normals need 800 words.
    OXMemoryPool scratch(GetOXContext(), 6 * vertices + normalWords);
    auto* memory = static_cast<uint8_t*>(scratch.Mem());
    if (!memory)
        return 0;
    auto* a = reinterpret_cast<NuVector*>(memory);
    // The block is laid out as positions of the first source, positions of the second, then the
    // two sets of normals.
    auto* b = a + vertices;
    auto* normalsA = normals ? reinterpret_cast<NuCompressedVector*>(b + vertices) : nullptr;
    auto* normalsB = normals ? normalsA + vertices : nullptr;
    const int firstNormals = normals && first->HasMorphNormals();
    const int secondNormals = normals && second->HasMorphNormals();
    const bool bothNormals = firstNormals && secondNormals;
    // Both sources are evaluated for their full vertex count, which is what the scratch arrays are
    // sized for, even if the caller wants fewer vertices.
    first->EvaluateMorphTarget(MergedFrame(first, frame), vertices, a, sizeof(NuVector),
                               firstNormals ? normalsA : nullptr);
    NuCompressedVector* secondTarget = nullptr;
    if (secondNormals)
        secondTarget = bothNormals ? normalsB : normals;
    second->EvaluateMorphTarget(MergedFrame(second, frame), vertices, b, sizeof(NuVector), secondTarget);

    const float factor = m_MergeFactor;
    if (positions) {
        auto* out = static_cast<uint8_t*>(positions);
        // The output may be interleaved with other vertex data, so the write position moves by
        // stride while the scratch arrays are indexed normally.
        for (int i = 0; i < count; ++i, out += stride) {
            const NuVector blended = (1.0f - factor) * a[i] + factor * b[i];
            std::memcpy(out, &blended, sizeof blended);
        }
    }
    if (bothNormals) {
        for (int i = 0; i < count; ++i) {
            normals[i].Elevation =
                static_cast<int16_t>((1.0f - factor) * normalsA[i].Elevation + factor * normalsB[i].Elevation);
            normals[i].Heading =
                static_cast<int16_t>((1.0f - factor) * normalsA[i].Heading + factor * normalsB[i].Heading);
        }
    }
    return 1;
}

// Takes a step from 0 to 1 instead of a frame and fills the outputs that are not null. For a
// length of 50, step 0.5 is frame 25, and step 1.2 is cut back to frame 50. The result is 1
// whether or not the channels exist.
int ROXObjectAnimation::EvaluateKeys(float step, NuQuaternion* rotation, NuVector* position, NuVector* scale,
                                     NuQuaternion* scaleAxis)
{
    step = std::clamp(step, 0.0f, 1.0f);
    const float frame = step * GetLength();
    if (rotation)
        EvaluateRotation(frame, rotation);
    if (position)
        EvaluatePosition(frame, position);
    if (scale)
        EvaluateScale(frame, scale);
    if (scaleAxis)
        EvaluateScaleAxis(frame, scaleAxis);
    return 1;
}

// Estimates the movement per frame as the difference between two positions one frame apart.
void ROXObjectAnimation::GetVelocity(float step, NuVector* velocity)
{
    if (!velocity)
        return;
    const float length = GetLength();
    // Without frames there is no motion, and no later frame to divide by.
    if (!m_Entity || length == 0.0f) {
        *velocity = NuVector();
        return;
    }
    const float frame = step * length;
    NuVector first;
    NuVector second;
    EvaluateKeys(step, nullptr, &first, nullptr);
    // Looks one frame ahead while there is room and one frame back near the end. With length 100,
    // frame 50 is compared with 51, but frame 99 is compared with 98 because the test is strict.
    // The subtraction below is turned round to match, so the velocity still points forward in
    // time.
    const bool secondIsLater = length > frame + 1.0f;
    const float secondStep = secondIsLater ? (frame + 1.0f) / length : (frame - 1.0f) / length;
    EvaluateKeys(secondStep, nullptr, &second, nullptr);
    *velocity = secondIsLater ? second - first : first - second;
}

int ROXObjectAnimation::Compare(OXObjectAnimation* other, float threshold)
{
    if (!other)
        return 0;
    if (other == static_cast<OXObjectAnimation*>(this))
        return 1;
    ROXObjectAnimation* otherImplementation = Implementation(other);
    if (!otherImplementation || !otherImplementation->m_KeyData)
        return 0;
    const ROXAnimationKeyData& mine = *m_KeyData;
    const ROXAnimationKeyData& theirs = *otherImplementation->m_KeyData;
    // The lengths must be exactly equal; the threshold is used just for the comparison of the
    // controllers.
    if (mine.Length != theirs.Length)
        return 0;
    const std::pair<OXAnimController*, OXAnimController*> channels[] = {
        { mine.PositionController, theirs.PositionController },
        { mine.ScaleController, theirs.ScaleController },
        { mine.RotationController, theirs.RotationController },
        { mine.ScaleAxisController, theirs.ScaleAxisController },
        { mine.MorphController, theirs.MorphController },
    };
    for (const auto& [here, there] : channels)
        if (here && (!there || !here->Compare(there, threshold)))
            return 0;
    return 1;
}

// Sharing, merging, copies.

int ROXObjectAnimation::ShareDataFrom(OXObjectAnimation* source)
{
    if (source == static_cast<OXObjectAnimation*>(this))
        return 0;
    ROXObjectAnimation* sourceImplementation = Implementation(source);
    ROXAnimationKeyData* shared = sourceImplementation ? sourceImplementation->m_KeyData : nullptr;
    // Counted before the old block is released. If both animations already use the same block,
    // releasing first could bring the count to zero and delete the block that is about to be
    // shared.
    if (shared)
        ++shared->ReferenceCount;
    ReleaseKeyData();
    m_KeyData = shared ? shared : new ROXAnimationKeyData(this);
    return 1;
}

// Can be null when the owner left and no other animation was found to take over.
OXObjectAnimation* ROXObjectAnimation::GetDataOwner() { return m_KeyData->DataOwner; }

// Puts the animation's own fields back to their starting values. The keys are in the shared block
// and stay as they are.
void ROXObjectAnimation::Reset()
{
    m_Flags = 0;
    m_Entity = nullptr;
    m_FirstMerged = nullptr;
    m_SecondMerged = nullptr;
    m_MergeFactor = 0.5f;
    m_CurrentStep = 0.0f;
}

void ROXObjectAnimation::ClearAll()
{
    Reset();
    // Keys that belong to another animation are left in place, since clearing them would empty
    // that animation as well.
    if (m_KeyData->DataOwner == static_cast<OXObjectAnimation*>(this)) {
        m_KeyData->DestroyControllers();
        m_KeyData->Length = 0.0f;
    }
}

void ROXObjectAnimation::Clone(OXObjectAnimation* source)
{
    ClearAll();
    ROXObjectAnimation* sourceImplementation = Implementation(source);
    if (!sourceImplementation || sourceImplementation == this)
        return;
    // The keys are shared, not copied, so a later change to them shows in both animations. The
    // flags stay at 0 from ClearAll, and Copy sets them afterwards.
    ShareDataFrom(source);
    m_Entity = sourceImplementation->m_Entity;
    m_FirstMerged = sourceImplementation->m_FirstMerged;
    m_SecondMerged = sourceImplementation->m_SecondMerged;
    m_MergeFactor = sourceImplementation->m_MergeFactor;
    m_CurrentStep = sourceImplementation->m_CurrentStep;
}

OXObjectAnimation* ROXObjectAnimation::CreateMergedAnimation(OXObjectAnimation* other)
{
    OXContext* context = GetOXContext();
    if (!other || !context)
        return nullptr;
    const OX_OBJECTCREATION_OPTIONS options =
        (m_Flags & OX_OBJECTANIMATION_DYNAMICMERGE) ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
    ROXObjectAnimation* merged = Cast(context->CreateObject(m_ClassID, GetName(), options));
    if (!merged)
        return nullptr;
    // The longer of the two lengths is used, and MergedFrame stretches the shorter source over it.
    // Sources of 40 and 60 frames give a merged length of 60.
    merged->SetLength(std::max(GetLength(), other->GetLength()));
    merged->m_Flags |= OX_OBJECTANIMATION_MERGED;
    // The sources are referred to, not owned. CheckPreDeletion drops these pointers when a source
    // is about to be deleted.
    merged->m_FirstMerged = this;
    merged->m_SecondMerged = other;
    // Goes through SetEntity, and not a plain assignment, so that the entity also learns of the
    // new animation.
    merged->SetEntity(m_Entity);
    return merged;
}

// The length is part of the shared block, so this changes it for the animations sharing these keys
// too.
void ROXObjectAnimation::SetLength(float frames) { m_KeyData->Length = frames; }

// The block is null for a moment while ReleaseKeyData runs, hence the test.
float ROXObjectAnimation::GetLength() { return m_KeyData ? m_KeyData->Length : 0.0f; }

// Playback.

OXERROR ROXObjectAnimation::SetFrame(float frame, OXAnimation* animation, int unused)
{
    // A zero length cannot be divided by. With length 50, frame 25 is passed on as step 0.5.
    if (!m_KeyData || m_KeyData->Length == 0.0f)
        return OXERR_INVALIDOPERATION;
    return SetStep(frame / m_KeyData->Length, animation, unused);
}

OXERROR ROXObjectAnimation::SetStep(float step, OXAnimation* animation, int)
{
    // Stored before the tests below, so the current step moves on even when the entity is missing
    // or may not be posed.
    m_CurrentStep = step;
    const float frame = step * GetLength();
    if (!m_Entity)
        return OXERR_NODATA;
    // An excluded or locked entity is left as it is, and this counts as success. Passing
    // OX_NO_ANIMATION goes past this test, though not past the body part test that follows.
    if (animation != OX_NO_ANIMATION &&
        (m_Entity->IsExcludedFromAnimation() || (m_Entity->GetStateFlags() & OX_3DENTITY_STATE_ANIMATIONLOCKED)))
        return OX_OK;
    if (auto* bodyPart = dynamic_cast<OXBodyPart*>(m_Entity)) {
        OXAnimation* exclusive = bodyPart->GetExclusiveAnimation();
        // While a body part has an exclusive animation, calls made for a different one leave it
        // alone.
        if (exclusive && exclusive != animation)
            return OX_OK;
    }
    PoseEntity(frame);
    MorphEntityMesh(frame);
    return OX_OK;
}

// Collects the channels that have a value and changes the local matrix once. The bits of mask are
// 1 for scale, 2 for scale axis, 4 for position and 8 for rotation.
void ROXObjectAnimation::PoseEntity(float frame)
{
    NuVector position;
    NuQuaternion rotation;
    NuVector scale(1.0f, 1.0f, 1.0f);
    NuQuaternion scaleAxis;
    uint32_t mask = 0;
    if (EvaluatePosition(frame, &position))
        mask |= 4;
    if (EvaluateRotation(frame, &rotation))
        mask |= 8;
    if (EvaluateScale(frame, &scale))
        mask |= 1;
    if (EvaluateScaleAxis(frame, &scaleAxis))
        mask |= 2;
    // With nothing to apply, the matrix is left untouched and the entity keeps its current pose.
    if (mask == 0)
        return;
    NuMatrix local = m_Entity->GetLocalMatrix();
    // With position alone the other rows stay exactly as they are. Taking the matrix apart and
    // rebuilding it would add rounding and lose a skew.
    if (mask == 4) {
        local.SetPosition(position);
    } else {
        if (mask != 15) {
            NuQuaternion currentRotation;
            NuVector currentScale;
            NuVector currentPosition;
            // Channels without a value are filled in from the current pose. With position and
            // rotation present, mask is 12 and the scale is taken from the current matrix.
            DecomposeMatrix(local, currentRotation, currentScale, currentPosition);
            if (!(mask & 4))
                position = currentPosition;
            if (!(mask & 8))
                rotation = currentRotation;
            if (!(mask & 1))
                scale = currentScale;
        }
        local = PoseMatrix(position, rotation, scale);
    }
    m_Entity->SetLocalMatrix(local, 0);
}

void ROXObjectAnimation::MorphEntityMesh(float frame)
{
    // An entity with a skin is not morphed here.
    if (!HasMorph() || m_Entity->GetSkin())
        return;
    OXMesh* mesh = m_Entity->GetCurrentMesh();
    if (!mesh)
        return;
    mesh->SetFlags(mesh->GetFlags() | OX_MESH_DEFORMED);
    // Moved vertices can leave the old bounding box, so the scene graph node is told that its box
    // no longer holds.
    if (auto* entity = dynamic_cast<ROX3dEntity*>(m_Entity))
        if (OXSceneCullNode* node = entity->GetSceneGraphNode())
            node->InvalidateBox(1);
    const int morphVertices = GetMorphVertexCount();
    const int meshVertices = mesh->GetEditableVertexCount();
    // The morph must cover the whole mesh, or part of it would stay behind. A morph with more
    // vertices than the mesh is accepted, and the surplus is not used.
    if (meshVertices <= 0 || morphVertices < meshVertices)
        return;
    const int withNormals = HasMorphNormals();
    // Sized by the morph and not the mesh, because EvaluateMergedMorph can write a normal for each
    // morph vertex into this buffer. A packed normal takes one word.
    OXMemoryPool scratch(GetOXContext(), withNormals ? morphVertices * PackedNormalBytes / 4 : 0);
    auto* normals = withNormals ? static_cast<NuCompressedVector*>(scratch.Mem()) : nullptr;
    uint32_t stride = 0;
    void* vertices = mesh->GetEditableVertices(&stride);
    if (!vertices)
        return;
    EvaluateMorphTarget(frame, meshVertices, vertices, stride, normals);
    if (!normals) {
        // The first argument is 1 here, where the morph brings no normals, and 0 at the end, where
        // it has supplied them.
        mesh->EditableVerticesMoved(1, 1);
        return;
    }
    uint32_t normalStride = 0;
    auto* meshNormals = static_cast<uint8_t*>(mesh->GetNormalsPtr(&normalStride));
    if (meshNormals) {
        // Normals are evaluated in packed form and unpacked one at a time into the mesh's own
        // layout.
        for (int i = 0; i < meshVertices; ++i, meshNormals += normalStride) {
            NuVector normal;
            normal = normals[i];
            std::memcpy(meshNormals, &normal, sizeof normal);
        }
    }
    mesh->EditableVerticesMoved(0, 1);
}

void ROXObjectAnimation::SetEntity(OX3dEntity* entity)
{
    // Stopping here for the same entity avoids a needless removal and a second registration.
    if (entity == m_Entity)
        return;
    // The old entity is told first, while m_Entity still points at it.
    if (m_Entity)
        m_Entity->RemoveObjectAnimation(this);
    m_Entity = entity;
    if (m_Entity)
        m_Entity->AddObjectAnimation(this);
}

// Transitions.

void ROXObjectAnimation::BuildTransition(float length, OXObjectAnimation* from, float fromStep, OXObjectAnimation* to,
                                         float toStep)
{
    if (!from || !to)
        return;
    // The steps are fractions of each source's own length: step 0.5 of a 40-frame animation is
    // frame 20.
    const float fromFrame = fromStep * from->GetLength();
    const float toFrame = toStep * to->GetLength();

    // One channel of the bridge. Vector channels use the two vectors, rotation channels the two
    // quaternions, and the controller code serves both to delete the old controller and to create
    // the new one.
    struct Channel
    {
        uint32_t Code;
        int Both;
        NuVector FromVector, ToVector;
        NuQuaternion FromRotation, ToRotation;
    };
    Channel position{ OX_LINEARPOSITION_CONTROLLER, from->HasPosition() && to->HasPosition(), {}, {}, {}, {} };
    Channel rotation{ OX_LINEARROTATION_CONTROLLER, from->HasRotation() && to->HasRotation(), {}, {}, {}, {} };
    const NuVector unit(1.0f, 1.0f, 1.0f);
    // Both ends of the scale begin at one, the neutral value, and not at zero like the position.
    Channel scale{ OX_LINEARSCALE_CONTROLLER, from->HasScale() && to->HasScale(), unit, unit, {}, {} };
    Channel scaleAxis{ OX_LINEARSCALEAXIS_CONTROLLER, from->HasScaleAxis() && to->HasScaleAxis(), {}, {}, {}, {} };
    // Every pose is taken before anything changes: from may be this animation.
    if (position.Both) {
        from->EvaluatePosition(fromFrame, &position.FromVector);
        to->EvaluatePosition(toFrame, &position.ToVector);
    }
    if (rotation.Both) {
        from->EvaluateRotation(fromFrame, &rotation.FromRotation);
        to->EvaluateRotation(toFrame, &rotation.ToRotation);
    }
    if (scale.Both) {
        from->EvaluateScale(fromFrame, &scale.FromVector);
        to->EvaluateScale(toFrame, &scale.ToVector);
    }
    if (scaleAxis.Both) {
        from->EvaluateScaleAxis(fromFrame, &scaleAxis.FromRotation);
        to->EvaluateScaleAxis(toFrame, &scaleAxis.ToRotation);
    }

    // A transition holds keys of its own, so it no longer blends sources.
    m_FirstMerged = nullptr;
    m_SecondMerged = nullptr;
    // Without this the queries and evaluations would go on asking the sources, which have just
    // been dropped, and would not see the new keys.
    m_Flags &= ~OX_OBJECTANIMATION_MERGED;
    m_MergeFactor = 0.5f;
    m_CurrentStep = 0.0f;
    // Set before the morph is built, since FillKeyFromMesh takes the starting shape from this
    // entity's mesh.
    m_Entity = to->GetEntity();

    for (Channel* channel : { &position, &scale, &rotation, &scaleAxis }) {
        // Deleted even if the channel is not rebuilt, so no old keys remain beside the bridge.
        // When from is this animation its keys end here, which is why the poses were taken above.
        DeleteController(channel->Code);
        if (!channel->Both)
            continue;
        OXAnimController* controller = CreateController(channel->Code);
        if (!controller)
            continue;
        if (channel == &position || channel == &scale) {
            OXPositionKey key;
            key.Value = channel->FromVector;
            controller->AddKey(&key);
            // The same key object is used again for the end of the bridge; AddKey has already been
            // given the first one.
            key.Time = length;
            key.Value = channel->ToVector;
            controller->AddKey(&key);
        } else {
            OXRotationKey key;
            key.Rotation = channel->FromRotation;
            controller->AddKey(&key);
            key.Time = length;
            key.Rotation = channel->ToRotation;
            controller->AddKey(&key);
        }
    }
    BuildMorphTransition(length, from, fromFrame, to, toFrame);
}

void ROXObjectAnimation::BuildMorphTransition(float length, OXObjectAnimation* from, float fromFrame,
                                              OXObjectAnimation* to, float toFrame)
{
    // With no shape to arrive at, the bridge has no morph, even if from has one.
    if (!to->HasMorph()) {
        DeleteController(OX_MORPH_CONTROLLER);
        return;
    }
    const int normalsBoth = from->HasMorphNormals() && to->HasMorphNormals();
    const int vertices = to->GetMorphVertexCount();
    const int fromHasMorph = from->HasMorph();
    const int fromVertices = from->GetMorphVertexCount();
    // Three words per vertex hold the position and a fourth holds the packed normal, so 10
    // vertices need 30 words, or 40 with normals.
    OXMemoryPool scratch(GetOXContext(), vertices * (normalsBoth ? 4 : 3));
    auto* scratchPositions = static_cast<NuVector*>(scratch.Mem());
    auto* scratchNormals =
        normalsBoth && scratchPositions ? reinterpret_cast<NuCompressedVector*>(scratchPositions + vertices) : nullptr;
    bool scratchUsed = false;
    // When this animation is also the starting one, its keys are about to be replaced or
    // overwritten. Its shape is therefore evaluated into scratch memory first.
    if (from == static_cast<OXObjectAnimation*>(this) && fromHasMorph && fromVertices == vertices && scratchPositions &&
        vertices > 0) {
        EvaluateMorphTarget(fromFrame, vertices, scratchPositions, sizeof(NuVector), scratchNormals);
        scratchUsed = true;
    }

    OXMorphController* morph = m_KeyData->MorphController;
    if (!morph || morph->GetKeyCount() != 2 || morph->GetMorphVertexCount() != vertices) {
        morph = static_cast<OXMorphController*>(CreateController(OX_MORPH_CONTROLLER));
        if (!morph)
            return;
        // Set before the keys are added: the code below writes this many positions into them
        // without allocating the arrays itself.
        morph->SetMorphVertexCount(vertices);
        morph->AddKey(0.0f, normalsBoth);
        morph->AddKey(length, normalsBoth);
    }
    auto* first = static_cast<OXMorphKey*>(morph->GetKey(0));
    auto* last = static_cast<OXMorphKey*>(morph->GetKey(morph->GetKeyCount() - 1));
    if (!first || vertices <= 0)
        return;
    // A controller that is kept may have been made with or without normals. Both keys are brought
    // in line with normalsBoth, since a null Normals is how a key says that it has none.
    for (OXMorphKey* key : { first, last }) {
        if (normalsBoth && !key->Normals)
            key->Normals = new NuCompressedVector[vertices];
        if (!normalsBoth) {
            delete[] key->Normals;
            key->Normals = nullptr;
        }
    }

    if (scratchUsed) {
        // The shape saved in scratch memory is used because the keys it came from may be gone by
        // now.
        std::copy(scratchPositions, scratchPositions + vertices, first->Positions);
        if (first->Normals && scratchNormals)
            std::copy(scratchNormals, scratchNormals + vertices, first->Normals);
    } else if (!fromHasMorph) {
        // If from has no morph, the bridge starts from the mesh as it currently looks.
        FillKeyFromMesh(*first, vertices, to->HasMorphNormals());
    } else if (fromVertices == vertices) {
        from->EvaluateMorphTarget(fromFrame, vertices, first->Positions, sizeof(NuVector), first->Normals);
    }
    if (last != first)
        to->EvaluateMorphTarget(toFrame, vertices, last->Positions, sizeof(NuVector), last->Normals);
}

void ROXObjectAnimation::FillKeyFromMesh(OXMorphKey& key, int vertices, int packNormals)
{
    OXMesh* mesh = m_Entity ? m_Entity->GetCurrentMesh() : nullptr;
    if (!mesh || !key.Positions)
        return;
    const int meshVertices = mesh->GetEditableVertexCount();
    // A mesh with more vertices than the key would run past the end of its arrays. With fewer, the
    // first meshVertices entries are filled.
    if (meshVertices <= 0 || vertices < meshVertices)
        return;
    uint32_t stride = 0;
    const auto* positions = static_cast<const uint8_t*>(mesh->GetEditableVertices(&stride));
    if (positions)
        for (int i = 0; i < meshVertices; ++i)
            std::memcpy(&key.Positions[i], positions + i * stride, sizeof(NuVector));
    if (!key.Normals || !packNormals)
        return;
    uint32_t normalStride = 0;
    const auto* normals = static_cast<const uint8_t*>(mesh->GetNormalsPtr(&normalStride));
    if (!normals)
        return;
    for (int i = 0; i < meshVertices; ++i) {
        NuVector normal;
        std::memcpy(&normal, normals + i * normalStride, sizeof normal);
        // Stores the normal in the packed two-angle form that morph keys use.
        key.Normals[i].Set(normal);
    }
}

// Parent keyed animation and the loaded center offset.

OXKeyedAnimation* ROXObjectAnimation::GetParentAnimation()
{
    // The parent is kept as an id and looked up on each call, so this object holds no pointer that
    // could outlive it. An id of 0 means no parent.
    OXContext* context = GetOXContext();
    if (!m_ParentAnimation || !context)
        return nullptr;
    return OXKeyedAnimation::Cast(context->GetObjectA(m_ParentAnimation));
}

void ROXObjectAnimation::SetParentAnimation(OXKeyedAnimation* animation)
{
    m_ParentAnimation = animation ? static_cast<OXObject*>(animation)->GetID() : 0;
}

// Hands over the center offset that Load found, once: after success the stored copy is gone and a
// second call returns 0. It also returns 0, with offset unchanged, if the app data has since been
// set to something else.
int ROXObjectAnimation::TakeLoadedCenterOffset(NuVector& offset)
{
    if (!m_LoadedCenterOffset || GetAppData() != m_LoadedCenterOffset.get())
        return 0;
    // Copied before the release below frees it.
    offset = *m_LoadedCenterOffset;
    ReleaseCenterOffsetData();
    return 1;
}

void ROXObjectAnimation::ReleaseCenterOffsetData()
{
    if (!m_LoadedCenterOffset)
        return;
    // App data set by someone else is left alone. Where it still points at the offset it is
    // cleared first, so that it does not point at freed memory.
    if (GetAppData() == m_LoadedCenterOffset.get())
        SetAppData(nullptr);
    m_LoadedCenterOffset.reset();
}

// Object operations.

void ROXObjectAnimation::CheckPreDeletion()
{
    // Drops pointers to objects that are about to be deleted. A merged animation may be left with
    // one source or none, and the merged evaluations accept a null source.
    OXSceneObject::CheckPreDeletion();
    if (m_Entity && AsObject(m_Entity)->IsToBeDeleted())
        m_Entity = nullptr;
    if (m_FirstMerged && m_FirstMerged->IsToBeDeleted())
        m_FirstMerged = nullptr;
    if (m_SecondMerged && m_SecondMerged->IsToBeDeleted())
        m_SecondMerged = nullptr;
}

int ROXObjectAnimation::GetMemoryOccupation()
{
    // The size of the base part is taken off because the base class call has already counted it.
    int size =
        OXSceneObject::GetMemoryOccupation() + static_cast<int>(sizeof(ROXObjectAnimation) - sizeof(OXSceneObject));
    // Keys are counted for their owner alone, so a block shared by three animations is not added
    // up three times.
    if (m_KeyData->DataOwner != static_cast<OXObjectAnimation*>(this))
        return size;
    for (uint32_t channel : ChannelOrderOfSave)
        if (OXAnimController* controller = ChannelController(channel))
            size += controller->WriteKeys(nullptr);
    return size;
}

int ROXObjectAnimation::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // The entity and both merged sources count as used; other objects are left to the base class.
    if (object && ((m_Entity && object == AsObject(m_Entity)) || object == m_FirstMerged || object == m_SecondMerged))
        return 1;
    return OXSceneObject::IsObjectUsed(object, classId);
}

OXERROR ROXObjectAnimation::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXSceneObject::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // The pointer changes only when the remapped object is of the right kind; otherwise the old
    // one stays.
    if (m_Entity)
        if (OX3dEntity* entity = OX3dEntity::Cast(context.Remap(AsObject(m_Entity))))
            m_Entity = entity;
    if (m_FirstMerged)
        if (OXObjectAnimation* first = OXObjectAnimation::Cast(context.Remap(m_FirstMerged)))
            m_FirstMerged = first;
    if (m_SecondMerged)
        if (OXObjectAnimation* second = OXObjectAnimation::Cast(context.Remap(m_SecondMerged)))
            m_SecondMerged = second;
    return OX_OK;
}

OXERROR ROXObjectAnimation::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = OXSceneObject::Copy(source, context);
    if (error != OX_OK)
        return error;
    auto* sourceAnimation = Cast(&source);
    if (!sourceAnimation)
        return OX_OK;
    // The source's loaded center offset stays its own.
    if (sourceAnimation->m_LoadedCenterOffset && GetAppData() == sourceAnimation->m_LoadedCenterOffset.get())
        SetAppData(nullptr);
    // Both paths share the source's keys. Clone also takes over the entity and the merged sources,
    // which ShareDataFrom does not touch.
    if (context.GetClassDependencies(m_ClassID) & 1)
        Clone(sourceAnimation);
    else
        ShareDataFrom(sourceAnimation);
    // Must come after Clone, which sets the flags to 0.
    m_Flags = sourceAnimation->m_Flags;
    m_MergeFactor = sourceAnimation->m_MergeFactor;
    m_CurrentStep = sourceAnimation->m_CurrentStep;
    m_ParentAnimation = sourceAnimation->m_ParentAnimation;
    return OX_OK;
}

// Finds the controller of a channel, morph included, which Slot does not cover. It returns the
// pointer itself, so it is for reading and not for replacing.
OXAnimController* ROXObjectAnimation::ChannelController(uint32_t channel)
{
    if (channel == OX_CHANNEL_MORPH)
        return m_KeyData->MorphController;
    OXAnimController** slot = m_KeyData->Slot(channel);
    return slot ? *slot : nullptr;
}

// Saving.

NuVector ROXObjectAnimation::GetSavedCenterOffset()
{
    // The offset belongs to the parent keyed animation but is saved with that parent's root
    // animation. Other animations save a zero offset, which Load takes to mean none.
    if (auto* parent = dynamic_cast<ROXKeyedAnimation*>(GetParentAnimation()))
        if (parent->GetRootAnimation() == static_cast<OXObjectAnimation*>(this))
            return parent->GetCenterOffset();
    return NuVector();
}

void ROXObjectAnimation::WriteMergeValues(OXStateChunk* chunk)
{
    // These values are present just when the merged flag is set. The flag is in the header, so the
    // header has to be written and read first.
    if (!(m_Flags & OX_OBJECTANIMATION_MERGED))
        return;
    chunk->WriteFloat(m_MergeFactor);
    chunk->WriteObject(m_FirstMerged);
    chunk->WriteObject(m_SecondMerged);
}

void ROXObjectAnimation::WriteHeader(OXStateChunk* chunk, const NuVector& center)
{
    chunk->WriteFloat(center.x);
    chunk->WriteFloat(center.y);
    chunk->WriteFloat(center.z);
    // Four floats that hold nothing but keep their place in the layout; ReadHeader reads past
    // them.
    for (int i = 0; i < 4; ++i)
        chunk->WriteFloat(0.0f);
    chunk->WriteDword(m_Flags);
    chunk->WriteObject(m_Entity ? AsObject(m_Entity) : nullptr);
}

OXStateChunk* ROXObjectAnimation::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXSceneObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    // If no chunk can be made for this class, the base class chunk is still returned.
    if (!chunk)
        return base;
    // A save without a file writes this part just when the flags ask for it.
    if (file || (flags & KeySaveFlags)) {
        const NuVector center = GetSavedCenterOffset();
        OXObjectAnimation* owner = m_KeyData->DataOwner;
        // A reference is of use only if the owner can be found at load time, so when saving to a
        // file the owner must be going into that file as well.
        const bool shared = owner && owner != static_cast<OXObjectAnimation*>(this) &&
                            (!file || file->IsObjectToBeSaved(static_cast<OXObject*>(owner)->GetID()));
        if (shared) {
            // There is no length in this form, because it belongs to the shared block and is saved
            // with the owner.
            chunk->WriteIdentifier(ReferenceIdentifier);
            chunk->WriteObject(owner);
            WriteHeader(chunk, center);
            WriteMergeValues(chunk);
        } else {
            // The animation that writes the keys becomes their owner. If A owns the block but is
            // not saved, and B and C share it, B writes the keys and C, saved after it, can refer
            // to B instead of writing them again.
            m_KeyData->DataOwner = this;
            chunk->WriteIdentifier(KeysIdentifier);
            WriteHeader(chunk, center);
            chunk->WriteFloat(m_KeyData->Length);
            WriteMergeValues(chunk);
            WriteControllers(chunk);
        }
    }
    // An object of a derived class still has its own data to add, so the chunk is left open and
    // just its size is updated.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

void ROXObjectAnimation::WriteControllers(OXStateChunk* chunk)
{
    for (uint32_t channel : ChannelOrderOfSave) {
        OXAnimController* controller = ChannelController(channel);
        // The first call to WriteKeys measures and the second one, below, writes. A channel with
        // less than one word of keys is left out.
        const int size = controller ? controller->WriteKeys(nullptr) : 0;
        if (size < 4)
            continue;
        // Rounded up to whole words, so 26 bytes take 7 words.
        const int words = (size + 3) / 4;
        chunk->WriteDword(controller->GetType());
        chunk->WriteDword(static_cast<uint32_t>(words));
        void* buffer = chunk->LockWriteBuffer(words);
        if (!buffer)
            return;
        // The keys may end within the last word, and clearing the buffer gives the bytes after
        // them a fixed value.
        std::memset(buffer, 0, static_cast<size_t>(words) * 4);
        controller->WriteKeys(buffer);
        chunk->Skip(words);
    }
    // A type of 0 ends the list; LoadKeys stops there.
    chunk->WriteDword(0);
}

// Loading.

OXERROR ROXObjectAnimation::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = OXSceneObject::Load(chunk, file);
    if (error != OX_OK)
        return error;
    // What the animation held before is dropped first, since the older layouts may not set each
    // field.
    Reset();
    ReleaseCenterOffsetData();
    NuVector center;
    // The version decides first, then the first section found is read and the others are not
    // tried.
    if (chunk->GetDataVersion() < 1)
        LoadOldestLayout(chunk, center);
    else if (chunk->SeekIdentifier(ReferenceIdentifier))
        LoadReference(chunk, center);
    else if (chunk->SeekIdentifier(KeysIdentifier))
        LoadKeys(chunk, center);
    else if (chunk->SeekIdentifier(OlderKeysIdentifier))
        LoadOlderKeys(chunk, center);
    if (center.x != 0.0f || center.y != 0.0f || center.z != 0.0f) {
        // The offset waits in the app data until TakeLoadedCenterOffset collects it. The
        // unique_ptr owns it and the app data just points to it.
        m_LoadedCenterOffset = std::make_unique<NuVector>(center);
        SetAppData(m_LoadedCenterOffset.get());
    }
    return OX_OK;
}

void ROXObjectAnimation::ReadHeader(OXStateChunk* chunk, NuVector& center)
{
    center.x = chunk->ReadFloat();
    center.y = chunk->ReadFloat();
    center.z = chunk->ReadFloat();
    // Reads past the four unused floats, so that the flags are read from the right place.
    for (int i = 0; i < 4; ++i)
        chunk->ReadFloat();
    m_Flags = chunk->ReadDword();
    m_Entity = OX3dEntity::Cast(chunk->ReadObject(GetOXContext()));
}

void ROXObjectAnimation::ReadMergeValues(OXStateChunk* chunk)
{
    // Relies on m_Flags having been read already. Without the merged flag nothing was written
    // here, and reading would take words from what follows.
    if (!(m_Flags & OX_OBJECTANIMATION_MERGED))
        return;
    m_MergeFactor = chunk->ReadFloat();
    m_FirstMerged = OXObjectAnimation::Cast(chunk->ReadObject(GetOXContext()));
    m_SecondMerged = OXObjectAnimation::Cast(chunk->ReadObject(GetOXContext()));
}

// Reads in the order Save writes a reference: owner, header, merge values.
void ROXObjectAnimation::LoadReference(OXStateChunk* chunk, NuVector& center)
{
    OXObjectAnimation* owner = OXObjectAnimation::Cast(chunk->ReadObject(GetOXContext()));
    ReadHeader(chunk, center);
    ReadMergeValues(chunk);
    // The owner need not have its keys yet. When it loads later, LoadKeys fills its block in
    // place, and the keys appear here as well. A null owner leaves this animation with an empty
    // block.
    ShareDataFrom(owner);
}

void ROXObjectAnimation::LoadKeys(OXStateChunk* chunk, NuVector& center)
{
    EmptyKeyData();
    ReadHeader(chunk, center);
    // Read before the controllers are created, because each one is given this length from the
    // start.
    m_KeyData->Length = chunk->ReadFloat();
    ReadMergeValues(chunk);
    while (RemainingBytes(chunk) >= 4) {
        const uint32_t type = chunk->ReadDword();
        if (type == 0)
            break;
        const int words = chunk->ReadInt();
        // A word count that is negative or larger than the rest of the chunk ends the loading of
        // keys; the channels read so far are kept.
        if (words < 0 || words > RemainingBytes(chunk) / 4)
            break;
        // Read before the type is checked, so a record of an unknown type is stepped over and the
        // next one starts in the right place.
        const std::vector<uint8_t> bytes = ReadBytes(chunk, words * 4);
        OXAnimController* controller = CreateController(type);
        if (controller && !bytes.empty())
            controller->ReadKeys(bytes.data(), static_cast<int>(bytes.size()));
    }
    for (uint32_t channel : ChannelOrderOfSave)
        if (OXAnimController* controller = ChannelController(channel))
            controller->SetLength(m_KeyData->Length);
}

// Reads one channel of an older layout: a word that is not used, a key count, then fixed-size
// records. An empty channel removes the controller when deleteWhenEmpty is set. If the count does
// not fit the chunk, no controller is created.
void ROXObjectAnimation::ReadOldKeys(OXStateChunk* chunk, uint32_t type, int recordSize, int deleteWhenEmpty)
{
    chunk->ReadDword();
    const int count = chunk->ReadInt();
    if (count <= 0) {
        if (deleteWhenEmpty)
            DeleteController(type);
        return;
    }
    const std::vector<uint8_t> keys = ReadKeyRecords(chunk, count, recordSize);
    if (keys.empty())
        return;
    if (OXAnimController* controller = CreateController(type))
        controller->ReadKeys(keys.data(), static_cast<int>(keys.size()));
}

void ROXObjectAnimation::ReadOldScaleAxisKeys(OXStateChunk* chunk)
{
    // Records of {time, reserved, quaternion}.
    constexpr int RecordWords = 6;
    chunk->ReadDword();
    const int count = chunk->ReadInt();
    // A record is 24 bytes, so with 100 bytes left a count of 4 is accepted and 5 is refused.
    if (count <= 0 || count > RemainingBytes(chunk) / (RecordWords * 4))
        return;
    OXAnimController* controller = CreateController(OX_LINEARSCALEAXIS_CONTROLLER);
    for (int i = 0; i < count; ++i) {
        OXRotationKey key;
        key.Time = chunk->ReadFloat();
        // This word has no place in OXRotationKey, so the records are read value by value and not
        // handed to ReadKeys as a block.
        chunk->ReadFloat();
        key.Rotation.x = chunk->ReadFloat();
        key.Rotation.y = chunk->ReadFloat();
        key.Rotation.z = chunk->ReadFloat();
        key.Rotation.w = chunk->ReadFloat();
        // Without a controller the values are still read, which keeps the cursor right for the
        // data that follows.
        if (controller)
            controller->AddKey(&key);
    }
}

// Reads the keys of an older morph, stored as {time, byte size, positions}. The vertex count comes
// from outside and applies to all keys. The size test is done in 64 bits: 1000 vertices and 10
// keys must have at least 120000 bytes left.
void ROXObjectAnimation::ReadOldMorphKeys(OXStateChunk* chunk, int keyCount, int vertexCount)
{
    if (keyCount <= 0)
        return;
    auto* morph = static_cast<OXMorphController*>(CreateController(OX_MORPH_CONTROLLER));
    if (!morph)
        return;
    // Every key takes at least two words.
    if (vertexCount < 0 || keyCount > RemainingBytes(chunk) / 8 ||
        static_cast<int64_t>(vertexCount) * 12 * keyCount > RemainingBytes(chunk))
        return;
    morph->SetMorphVertexCount(vertexCount);
    for (int i = 0; i < keyCount && RemainingBytes(chunk) >= 8; ++i) {
        const float time = chunk->ReadFloat();
        const int byteSize = chunk->ReadInt();
        std::vector<uint8_t> positions;
        if (byteSize / 12 != 0)
            positions = ReadBytes(chunk, WordRounded(byteSize));
        // The key is added even when its positions could not be read, so the times stay complete.
        const int index = morph->AddKey(time, 0);
        auto* key = static_cast<OXMorphKey*>(morph->GetKey(index));
        if (!key || !key->Positions || positions.empty())
            continue;
        // Limited by what is stored and by what the key can hold. With 120 bytes stored and 8
        // vertices, 8 of the 10 positions are copied.
        const int copied = std::min(byteSize / 12, vertexCount);
        std::memcpy(static_cast<void*>(key->Positions), positions.data(), static_cast<size_t>(copied) * 12);
    }
}

// Adds normals to morph keys that have already been read, matching them by index, so it must run
// after ReadOldMorphKeys. wordsPerNormal is 1 for packed angles and 2 where an angle has a word of
// its own.
void ROXObjectAnimation::ReadOldMorphNormals(OXStateChunk* chunk, int wordsPerNormal)
{
    OXMorphController* morph = m_KeyData->MorphController;
    if (!morph)
        return;
    const int vertices = morph->GetMorphVertexCount();
    for (int i = 0; i < morph->GetKeyCount() && RemainingBytes(chunk) >= 4; ++i) {
        const int byteSize = chunk->ReadInt();
        if (byteSize <= 3)
            continue;
        // Read before the key is checked, so that skipping a key still moves on to the next entry.
        const std::vector<uint8_t> bytes = ReadBytes(chunk, WordRounded(byteSize));
        auto* key = static_cast<OXMorphKey*>(morph->GetKey(i));
        if (bytes.empty() || !key || vertices <= 0)
            continue;
        // With 2 words per normal, 80 bytes hold 10 normals.
        const int stored = byteSize / (4 * wordsPerNormal);
        const int count = std::min(stored, vertices);
        if (!key->Normals)
            key->Normals = new NuCompressedVector[vertices];
        for (int n = 0; n < count; ++n) {
            int16_t angles[2];
            if (wordsPerNormal == 1) {
                std::memcpy(angles, bytes.data() + 4 * n, 4);
            } else {
                // The two angles sit in the low halves of two words.
                std::memcpy(&angles[0], bytes.data() + 8 * n, 2);
                std::memcpy(&angles[1], bytes.data() + 8 * n + 4, 2);
            }
            key->Normals[n] = NuCompressedVector(angles[0], angles[1]);
        }
    }
}

void ROXObjectAnimation::LoadOlderKeys(OXStateChunk* chunk, NuVector& center)
{
    EmptyKeyData();
    center.x = chunk->ReadFloat();
    center.y = chunk->ReadFloat();
    center.z = chunk->ReadFloat();
    for (int i = 0; i < 4; ++i)
        chunk->ReadFloat();
    // The vertex and key counts stand between the unused floats and the flags, which is why
    // ReadHeader cannot be used for this layout.
    const int vertexCount = chunk->ReadInt();
    const int morphKeys = chunk->ReadInt();
    m_Flags = chunk->ReadDword();
    m_Entity = OX3dEntity::Cast(chunk->ReadObject(GetOXContext()));
    m_KeyData->Length = chunk->ReadFloat();
    ReadMergeValues(chunk);
    // The channels follow one another without identifiers, so they must be read in this order; a
    // reader starts where the one before it stopped.
    ReadOldMorphKeys(chunk, morphKeys, vertexCount);
    ReadOldKeys(chunk, OX_LINEARPOSITION_CONTROLLER, sizeof(OXPositionKey), 1);
    ReadOldKeys(chunk, OX_LINEARSCALE_CONTROLLER, sizeof(OXPositionKey), 1);
    ReadOldKeys(chunk, OX_LINEARROTATION_CONTROLLER, sizeof(OXRotationKey), 1);
    ReadOldScaleAxisKeys(chunk);
    // The normals are in a section of their own and need the morph keys read above. The packed
    // form is preferred, and the two-word form is used when it is absent.
    if (chunk->SeekIdentifier(OlderNormalsIdentifier))
        ReadOldMorphNormals(chunk, 1);
    else if (chunk->SeekIdentifier(OldestNormalsIdentifier))
        ReadOldMorphNormals(chunk, 2);
}

// Reads a layout in which each group of values has its own section. A missing section leaves the
// value set by Reset or EmptyKeyData.
void ROXObjectAnimation::LoadOldestLayout(OXStateChunk* chunk, NuVector& center)
{
    EmptyKeyData();
    if (chunk->SeekIdentifier(OldestMorphIdentifier)) {
        const int keyCount = chunk->ReadInt();
        // The vertex count is read just when there are keys.
        if (keyCount > 0)
            ReadOldMorphKeys(chunk, keyCount, chunk->ReadInt());
    }
    if (chunk->SeekIdentifier(OldestPositionIdentifier))
        ReadOldKeys(chunk, OX_LINEARPOSITION_CONTROLLER, sizeof(OXPositionKey), 1);
    if (chunk->SeekIdentifier(OldestRotationIdentifier)) {
        ReadOldKeys(chunk, OX_LINEARROTATION_CONTROLLER, sizeof(OXRotationKey), 1);
        // The scale axis keys come directly after the rotation keys in the same section, so this
        // must follow the call above.
        ReadOldScaleAxisKeys(chunk);
    }
    if (chunk->SeekIdentifier(OldestScaleIdentifier))
        ReadOldKeys(chunk, OX_LINEARSCALE_CONTROLLER, sizeof(OXPositionKey), 1);
    if (chunk->SeekIdentifier(OldestFlagsIdentifier))
        m_Flags = chunk->ReadDword();
    if (chunk->SeekIdentifier(OldestEntityIdentifier))
        m_Entity = OX3dEntity::Cast(chunk->ReadObject(GetOXContext()));
    if (chunk->SeekIdentifier(OldestLengthIdentifier))
        m_KeyData->Length = chunk->ReadFloat();
    if (chunk->SeekIdentifier(OldestMergeIdentifier)) {
        m_MergeFactor = chunk->ReadFloat();
        // The merge section has its own word for the merged state, which overrides the bit in the
        // flags. The flags section must therefore be read before this one.
        if (chunk->ReadInt())
            m_Flags |= OX_OBJECTANIMATION_MERGED;
        else
            m_Flags &= ~OX_OBJECTANIMATION_MERGED;
        // Both sources are read whatever the merged state is, unlike in ReadMergeValues.
        m_FirstMerged = OXObjectAnimation::Cast(chunk->ReadObject(GetOXContext()));
        m_SecondMerged = OXObjectAnimation::Cast(chunk->ReadObject(GetOXContext()));
    }
    if (chunk->SeekIdentifier(OldestCenterIdentifier)) {
        center.x = chunk->ReadFloat();
        center.y = chunk->ReadFloat();
        center.z = chunk->ReadFloat();
    }
}

// Class registration.

OXObject* ROXObjectAnimation::CreateInstance(OXContext* context)
{
    // Gives null instead of throwing when there is no memory for the object.
    return new (std::nothrow) ROXObjectAnimation(context);
}

void ROXObjectAnimation::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassNeedNotificationFrom(m_ClassID, 15);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x43476550, 0x11E52C0E));
    OXClassRegisterDefaultOptions(m_ClassID, 1);
}

const char* ROXObjectAnimation::GetDependencies(int, int) { return nullptr; }

int ROXObjectAnimation::GetDependenciesCount(int) { return 0; }

ROXObjectAnimation* ROXObjectAnimation::Cast(OXObject* object)
{
    // The class id is checked before the cast, so an object of an unrelated class gives null.
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXObjectAnimation>(object) : nullptr;
}
