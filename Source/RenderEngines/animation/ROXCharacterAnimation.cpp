// The character's animation machinery: switching the active animation,
// the per-frame driver and the secondary animations.
#include "ROXCharacter.h"

#include <cmath>

#include "NuMatrix.h"
#include "NuTimeProfiler.h"
#include "OXAnimation.h"
#include "OXBodyPart.h"
#include "OXContext.h"
#include "OXKeyedAnimation.h"
#include "OXObjectAnimation.h"
#include "ROXKeyedAnimation.h"

namespace {

constexpr OX_PROFILE_CATEGORY AnimationProfileCategory = 6;
// ScheduleNext blends when a mode has one of these bits and no OX_TRANSITION_ATEND; otherwise the
// animation waits for the active one to end.
constexpr uint32_t BlendModes = OX_TRANSITION_BLEND | OX_TRANSITION_BLENDSTART | OX_TRANSITION_BLENDBEST |
                                OX_TRANSITION_BLENDSAMEPOS;
// Compared with GetStep: a no-restart request for the animation already active is ignored up to
// step 0.3 and queues a replay beyond it.
constexpr float NoRestartStep = 0.3f;
// In frames. When an animation is linked to the frame rate its frame may not land exactly on the
// length, so with length 30 HandOverAtEnd accepts 29.7 and later as the end.
constexpr float LinkedEndTolerance = 0.3f;

OXKeyedAnimation* AsKeyed(OXAnimation* animation)
{
    return animation ? OXKeyedAnimation::Cast(animation) : nullptr;
}

// Null answers false, so callers use this as a null test and a type test in one.
bool IsKeyed(OXAnimation* animation) { return AsKeyed(animation) != nullptr; }

// Repeated subtraction of the length while the frame reaches it; lengths
// that are not positive (or values that are not finite) leave the frame
// alone, where the subtraction would never end.
float WrapBelow(float frame, float length)
{
    // Written as a negated comparison so that a NaN length is caught together with zero and
    // negative ones.
    if (!(length > 0.0f) || !std::isfinite(frame) || frame < length)
        return frame;
    // A frame equal to the length becomes 0. With length 30, frame 65 becomes 5.
    return std::fmod(frame, length);
}

// Repeated addition of the length until the frame is not negative.
float WrapAboveZero(float frame, float length)
{
    if (!(length > 0.0f) || !std::isfinite(frame) || frame >= 0.0f)
        return frame;
    // fmod keeps the sign of the frame, so one addition at most is left to do: with length 30,
    // frame -65 becomes -5 and then 25, while -60 needs no addition.
    frame = std::fmod(frame, length);
    return frame < 0.0f ? frame + length : frame;
}

// Null and animations that are not keyed are skipped, so callers can pass whatever they looked up.
void Recenter(OXAnimation* animation, float frame)
{
    if (IsKeyed(animation))
        animation->CenterAnimation(frame);
}

// Times a path of the animation code into the animation profiling category.
class AnimationProfile
{
public:
    // No destructor reports the time. A return path that should be counted has to call Add itself,
    // as the paths in SetNextActiveAnimation do after the profile is built.
    explicit AnimationProfile(OXContext* context) : m_Context(context) {}
    AnimationProfile(const AnimationProfile&) = delete;
    AnimationProfile& operator=(const AnimationProfile&) = delete;
    void Add()
    {
        if (m_Context)
            m_Context->AddProfileTime(AnimationProfileCategory, m_Profiler.Current());
    }

private:
    OXContext* m_Context;
    NuTimeProfiler m_Profiler;
};

} // namespace

void ROXCharacter::MoveToRoot()
{
    OXBodyPart* root = GetRootBodyPart();
    if (!root)
        return;
    NuVector position;
    root->GetPosition(&position, nullptr);
    // The final 1 keeps the children where they are. Body parts parented to the character would
    // otherwise be shifted again by a distance the root has already covered.
    SetPosition(&position, nullptr, 1);
}

// Works on the animation that is active at the time of the call, so code that switches animations
// calls it before overwriting m_ActiveAnimation. AdvanceActive's first promotion calls it
// afterwards, to align with the new one.
void ROXCharacter::AlignWithRootPosition()
{
    OXAnimation* active = GetActiveAnimation();
    if (!active) {
        MoveToRoot();
        return;
    }
    if (!IsKeyed(active))
        return;
    MoveToRoot();
    // The root's motion up to this frame now belongs to the character, so the center moves to the
    // same frame. Without this the next pose would apply that motion a second time.
    active->CenterAnimation(active->GetFrame());
}

// Gives the root's displacement over the coming step, in the animation's own coordinates and not
// divided by deltaTime: a root keyed at 2.0 now and 2.5 at the next frame yields 0.5. The result
// stays zero without a keyed active animation that animates the root. Nothing is moved or
// advanced.
void ROXCharacter::GetEstimatedVelocity(float deltaTime, NuVector* velocity)
{
    if (!velocity)
        return;
    *velocity = NuVector();
    OXAnimation* active = GetActiveAnimation();
    OXKeyedAnimation* keyed = AsKeyed(active);
    OXBodyPart* root = GetRootBodyPart();
    OXObjectAnimation* rootAnimation = keyed && root ? keyed->FindObjectAnimation(root) : nullptr;
    if (!rootAnimation)
        return;
    NuVector next;
    NuVector current;
    rootAnimation->EvaluatePosition(active->GetNextFrame(deltaTime), &next);
    rootAnimation->EvaluatePosition(active->GetFrame(), &current);
    *velocity = next - current;
}

// ---------------------------------------------------------------------------
// Switching the active animation

OXERROR ROXCharacter::SetNextActiveAnimation(OXAnimation* animation, uint32_t mode, float blendLength)
{
    OXAnimation* active = GetActiveAnimation();
    // Null empties the queue and also drops the active animation if it can be interrupted. The
    // return code is the invalid-parameter one even though the state has changed.
    if (!animation) {
        m_NextAnimation = 0;
        if (active && active->CanBeInterrupted())
            m_ActiveAnimation = 0;
        return OXERR_INVALIDPARAMETER;
    }
    // The animation's own mode replaces the caller's whole mode, not just some bits, and a stored
    // mode of 0 leaves the caller's in force. This has to precede the tests below, which read the
    // resulting flags.
    if ((mode & OX_TRANSITION_ANIMATIONMODE) && animation->GetTransitionMode() != 0)
        mode = animation->GetTransitionMode();
    if (!IsOwn(animation))
        return OXERR_INVALIDPARAMETER;
    OXObject* object = animation;
    const OX_ID id = object->GetID();

    // With nothing playing the animation is only queued and rewound; the next AdvanceActive makes
    // it active.
    if (!active) {
        m_NextAnimation = id;
        animation->SetStep(0.0f);
        if (IsKeyed(animation)) {
            animation->CenterAnimation(0.0f);
            animation->SetStep(0.0f);
        }
        m_NextStartFrame = 0.0f;
        return OX_OK;
    }
    if ((mode & OX_TRANSITION_NORESTART) && animation == active) {
        if (active->GetStep() > NoRestartStep) {
            m_NextAnimation = id;
            m_NextStartFrame = 0.0f;
        }
        return OX_OK;
    }

    AnimationProfile profile(m_Context);
    // An active animation still at step 0 has shown no motion to blend from, so it is replaced
    // directly even if it cannot be interrupted.
    if (((mode & OX_TRANSITION_IMMEDIATE) && active->CanBeInterrupted()) || active->GetStep() == 0.0f) {
        if (animation != active) {
            // Must run while the old animation is still active, because it moves the character to
            // the root and recenters through GetActiveAnimation.
            AlignWithRootPosition();
            m_ActiveAnimation = id;
            Recenter(animation, 0.0f);
            animation->SetStep(0.0f);
            m_NextAnimation = 0;
        } else {
            // A request for the animation already playing does not cut it short; it is queued to
            // play again when the current pass ends.
            m_NextAnimation = id;
        }
        m_NextStartFrame = 0.0f;
        profile.Add();
        return OX_OK;
    }
    const OXERROR result = ScheduleNext(animation, mode, blendLength);
    profile.Add();
    return result;
}

OXERROR ROXCharacter::ScheduleNext(OXAnimation* animation, uint32_t mode, float blendLength)
{
    OXAnimation* active = GetActiveAnimation();
    OXObject* object = animation;
    const OX_ID id = object->GetID();
    // The at-end flag wins over blend bits given with it. AdvanceActive does the switch later,
    // starting the animation from frame 0.
    if ((mode & OX_TRANSITION_ATEND) || !(mode & BlendModes)) {
        m_NextAnimation = id;
        m_NextStartFrame = 0.0f;
        return OX_OK;
    }
    // Callers may repeat a request every frame. While the target is already queued, also during a
    // blend towards it, the blend is not rebuilt and so can finish.
    if (id == m_NextAnimation)
        return OX_OK;
    // Only keyed animations can be blended, so another kind takes over at once, without a
    // transition.
    if (!IsKeyed(animation)) {
        m_ActiveAnimation = id;
        m_NextAnimation = 0;
        m_NextStartFrame = 0.0f;
        return OX_OK;
    }
    OXAnimation* next = GetNextActiveAnimation();
    OXKeyedAnimation* transition = GetTransition();
    // A blend already leading to an animation that cannot be interrupted is left to finish, and
    // the new request is dropped.
    if (transition && active == static_cast<OXAnimation*>(transition) && next && !next->CanBeInterrupted())
        return OX_OK;
    // Blending needs a keyed source and the character's transition object. Without either the
    // queue stays as it was and the answer is still OX_OK.
    if (!IsKeyed(active) || !transition)
        return OX_OK;
    if (active->CanBeInterrupted())
        StartBlend(active, animation, mode, blendLength);
    else
        HandOverAtEnd(active, animation, mode, blendLength);
    return OX_OK;
}

// Makes the transition the active animation and queues the target behind it. AdvanceActive then
// plays the transition like any other animation, and when it runs out the ordinary hand-over
// starts the target at m_NextStartFrame.
void ROXCharacter::StartBlend(OXAnimation* active, OXAnimation* animation, uint32_t mode, float blendLength)
{
    OXKeyedAnimation* transition = GetTransition();
    AlignWithRootPosition();
    // The returned frame is where the target resumes after the blend. If it is 3, the transition
    // is 5 frames long and its next frame would be 5.4, HandOverPastEnd starts the target at 0.4 +
    // 3 = 3.4.
    const float resume = transition->BuildTransition(active, animation, mode, blendLength, 0.0f);
    m_TransitionPreviousFrame = active->GetFrame();
    transition->CenterAnimation(0.0f);
    transition->SetStep(0.0f);
    OXObject* previous = active;
    m_TransitionPreviousAnimation = previous->GetID();
    OXObject* transitionObject = transition;
    m_ActiveAnimation = transitionObject->GetID();
    m_NextStartFrame = resume;
    OXObject* target = animation;
    m_NextAnimation = target->GetID();
    m_TransitionMode = mode;
}

// Serves an active animation that cannot be interrupted: the blend starts only if this call comes
// while it stands at its end. Earlier calls change nothing and queue nothing, so the request has
// to be repeated.
void ROXCharacter::HandOverAtEnd(OXAnimation* active, OXAnimation* animation, uint32_t mode, float blendLength)
{
    const float length = active->GetLength();
    const float frame = active->GetFrame();
    const bool atEnd = frame == length || (active->IsLinkedToFrameRate() && frame >= length - LinkedEndTolerance);
    if (!atEnd)
        return;
    OXKeyedAnimation* transition = GetTransition();
    AlignWithRootPosition();
    const float resume =
        IsKeyed(active) ? transition->BuildTransition(active, animation, mode, blendLength, 0.0f) : 0.0f;
    transition->CenterAnimation(0.0f);
    transition->SetStep(0.0f);
    OXObject* transitionObject = transition;
    m_ActiveAnimation = transitionObject->GetID();
    m_NextStartFrame = resume;
    OXObject* target = animation;
    m_NextAnimation = target->GetID();
}

// ---------------------------------------------------------------------------
// The per-frame driver

void ROXCharacter::ProcessAnimation(float deltaTime)
{
    AnimationProfile profile(m_Context);
    // The order matters. The active animation moves the character first, then the secondary
    // records advance and may change which animation holds a body part, and only then are the held
    // parts posed from the updated frames.
    AdvanceActive(deltaTime);
    ProcessSecondaryRecords(deltaTime);
    PoseSecondaryParts();
    m_StateFlags &= ~static_cast<uint32_t>(OX_3DENTITY_STATE_DRAWN);
    profile.Add();
}

void ROXCharacter::AdvanceActive(float deltaTime)
{
    OXAnimation* active = GetActiveAnimation();
    if (!active) {
        // Promotes the queued animation, if there is one, without advancing it; its first step is
        // taken on the next call. Aligning after the assignment centers the promoted animation at
        // its current frame.
        m_ActiveAnimation = m_NextAnimation;
        AlignWithRootPosition();
        m_NextAnimation = 0;
        return;
    }
    const float length = active->GetLength();
    // Reached on the call after an uninterruptible animation was clamped to its last frame below.
    // The queued animation takes over now; with an empty queue the character is left without an
    // active one.
    if (active->GetFrame() == length && !active->CanBeInterrupted()) {
        OXAnimation* next = GetNextActiveAnimation();
        m_ActiveAnimation = m_NextAnimation;
        m_NextAnimation = 0;
        if (next) {
            Recenter(next, m_NextStartFrame);
            const float frame = WrapBelow(active->GetFrame(), next->GetLength());
            next->SetFrame(frame + m_NextStartFrame);
            PoseOwnParts(next);
        }
        return;
    }
    const float nextFrame = active->GetNextFrame(deltaTime);
    if (nextFrame >= 0.0f && nextFrame < length) {
        if (IsKeyed(active)) {
            // The sequence is fixed: posing moves the root, MoveToRoot brings the character to it,
            // and centering on the same frame makes the next pose relative to here. Centering
            // before the move would lose this step's root motion.
            active->SetFrame(nextFrame);
            PoseOwnParts(active);
            MoveToRoot();
            active->CenterAnimation(nextFrame);
        }
        return;
    }
    // Playing backwards past the start enters the next animation from its end: with next frame -2,
    // a following length of 40 and start frame 0, it begins at 38.
    if (nextFrame < 0.0f) {
        AlignWithRootPosition();
        OXAnimation* next = GetNextActiveAnimation();
        m_ActiveAnimation = m_NextAnimation;
        m_NextAnimation = 0;
        if (next) {
            const float frame = WrapAboveZero(nextFrame, next->GetLength()) + m_NextStartFrame;
            Recenter(next, frame);
            next->SetFrame(frame);
            PoseOwnParts(next);
        }
        return;
    }
    // An uninterruptible animation with nothing queued is held on its last frame for this call. An
    // interruptible one goes on to HandOverPastEnd, which leaves no active animation if the queue
    // is empty, so a loop needs the animation queued again.
    if (!active->CanBeInterrupted() && !GetNextActiveAnimation()) {
        active->SetFrame(length);
        PoseOwnParts(active);
        MoveToRoot();
        Recenter(active, length);
        return;
    }
    HandOverPastEnd(active, nextFrame);
}

// A keyed animation only records its step: the character poses its own
// body parts from the animation it plays. The root is posed relative to
// the animation's center offset, so that following the root (MoveToRoot)
// takes the root motion since the last CenterAnimation; the character's
// transition, whose root keys run from one animation's end to the other's
// start, turns the parts but carries the character nowhere. Body parts an
// animation of another character animates, or that another animation
// holds, are left alone.
void ROXCharacter::PoseOwnParts(OXAnimation* animation)
{
    auto* keyed = animation ? ROXKeyedAnimation::Cast(animation) : nullptr;
    if (!keyed)
        return;
    OXBodyPart* root = GetRootBodyPart();
    OXObjectAnimation* rootAnimation = root ? keyed->FindObjectAnimation(root) : nullptr;
    // At the keyed animation's frame, as CenterAnimation evaluates the root:
    // a transition's object animations are keyed in its frames.
    const float frame = keyed->GetFrame();
    for (int i = 0; i < keyed->GetObjectAnimationCount(); ++i) {
        OXObjectAnimation* part = keyed->GetObjectAnimation(i);
        OX3dEntity* entity = part ? part->GetEntity() : nullptr;
        OXBodyPart* bodyPart = entity ? OXBodyPart::Cast(entity) : nullptr;
        // An animation may also drive entities that are no body parts or belong to another
        // character; those are skipped here.
        if (!bodyPart || bodyPart->GetCharacter() != static_cast<OXCharacter*>(this))
            continue;
        // Decides whether the root gets its center correction below. If the root was not posed
        // afresh, its position still contains the earlier offset, and adding it again would make
        // the root drift with each call.
        const bool posed = !entity->IsExcludedFromAnimation() &&
                           !(entity->GetStateFlags() & OX_3DENTITY_STATE_ANIMATIONLOCKED) &&
                           (!bodyPart->GetExclusiveAnimation() || bodyPart->GetExclusiveAnimation() == animation);
        part->SetFrame(frame, animation);
        if (part != rootAnimation || !posed || !part->HasPosition())
            continue;
        NuMatrix local = entity->GetLocalMatrix();
        const bool blending = keyed == GetTransition();
        // The keyed position plus the center offset gives the root's place relative to the
        // character: a key at 5.0 with an offset of -4.8 puts it at 0.2. During the character's
        // transition the position is zeroed, so MoveToRoot finds no motion to follow.
        local.SetPosition(blending ? NuVector() : local.GetPosition() + keyed->GetCenterOffset());
        entity->SetLocalMatrix(local, 0);
    }
}

// Each secondary record poses the parts it holds: from its animation while
// it plays, from its private transition while it blends.
void ROXCharacter::PoseSecondaryParts()
{
    for (int i = 0; i < m_SecondaryCount; ++i) {
        const OXSecondaryAnimRecord& record = m_SecondaryRecords[static_cast<size_t>(i)];
        const OX_ID posing = record.State == Playing ? record.AnimationID : record.PrivateTransitionID;
        PoseOwnParts(Lookup<OXAnimation>(posing));
    }
}

void ROXCharacter::HandOverPastEnd(OXAnimation* active, float nextFrame)
{
    const float length = active->GetLength();
    AlignWithRootPosition();
    OXKeyedAnimation* keyed = AsKeyed(active);
    OXBodyPart* root = GetRootBodyPart();
    // The transition carries the character nowhere (PoseOwnParts).
    const bool carries = keyed && root && keyed != GetTransition();
    // The switch skips the frames between the current one and the end, so their root motion is
    // added by hand. Going from frame 29 to 31.5 with length 30, the motion from 29 to 30 is
    // applied here and the remaining 1.5 frames go to the next animation.
    if (OXObjectAnimation* rootAnimation = carries ? keyed->FindObjectAnimation(root) : nullptr) {
        NuVector end;
        NuVector current;
        rootAnimation->EvaluatePosition(length, &end);
        rootAnimation->EvaluatePosition(active->GetFrame(), &current);
        const NuVector motion = end - current;
        root->Translate(&motion, this, 0);
        MoveToRoot();
    }
    OXAnimation* next = GetNextActiveAnimation();
    m_ActiveAnimation = m_NextAnimation;
    m_NextAnimation = 0;
    if (!next)
        return;
    // Centered at its start frame first, so that posing it at the later frame and moving to the
    // root carries the character over the frames in between. The second centering, after the move,
    // marks that motion as used.
    Recenter(next, m_NextStartFrame);
    const float frame = WrapBelow(nextFrame, length) + m_NextStartFrame;
    next->SetFrame(frame);
    PoseOwnParts(next);
    MoveToRoot();
    Recenter(next, frame);
}

// ---------------------------------------------------------------------------
// Secondary animations

int ROXCharacter::FindSecondaryRecord(OX_ID animation) const
{
    for (int i = 0; i < m_SecondaryCount; ++i)
        if (m_SecondaryRecords[static_cast<size_t>(i)].AnimationID == animation)
            return i;
    return -1;
}

OXAnimation* ROXCharacter::GetSecondaryAnimation(int index)
{
    if (index < 0 || index >= m_SecondaryCount)
        return nullptr;
    return Lookup<OXAnimation>(m_SecondaryRecords[static_cast<size_t>(index)].AnimationID);
}

// The transition belongs to the slot rather than to one animation: a removed record leaves its id
// behind and the next animation using the slot finds it here. Null is possible when there is no
// context or the creation fails, so callers check.
OXKeyedAnimation* ROXCharacter::GetOrCreatePrivateTransition(OXSecondaryAnimRecord& record)
{
    if (OXKeyedAnimation* existing = Lookup<OXKeyedAnimation>(record.PrivateTransitionID))
        return existing;
    if (!m_Context)
        return nullptr;
    const OX_OBJECTCREATION_OPTIONS options =
        m_Context->IsInDynamicCreationMode() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
    OXObject* object = m_Context->CreateObject(OXCID_KEYEDANIMATION, nullptr, options);
    OXKeyedAnimation* transition = OXKeyedAnimation::Cast(object);
    if (!transition)
        return nullptr;
    transition->SetFlags(transition->GetFlags() | OX_ANIMATION_SECONDARYTRANSITION);
    record.PrivateTransitionID = object->GetID();
    return transition;
}

float ROXCharacter::WrapToActiveLength(float frame)
{
    OXAnimation* active = GetActiveAnimation();
    return active ? WrapBelow(frame, active->GetLength()) : frame;
}

void ROXCharacter::DriveBodyParts(OXAnimation* animation)
{
    OXKeyedAnimation* keyed = AsKeyed(animation);
    if (!keyed)
        return;
    for (int i = 0; i < keyed->GetObjectAnimationCount(); ++i) {
        OXObjectAnimation* objectAnimation = keyed->GetObjectAnimation(i);
        OXBodyPart* part = objectAnimation ? OXBodyPart::Cast(objectAnimation->GetEntity()) : nullptr;
        // PoseOwnParts lets only the holder place a held part, so the active animation stops
        // affecting these parts until they are released or taken over.
        if (part)
            part->SetExclusiveAnimation(animation);
    }
}

void ROXCharacter::ReleaseBodyParts(OXAnimation* animation, OX_ID privateTransition)
{
    OXKeyedAnimation* keyed = AsKeyed(animation);
    if (!keyed)
        return;
    OXObject* object = animation;
    for (int i = 0; i < keyed->GetObjectAnimationCount(); ++i) {
        OXObjectAnimation* objectAnimation = keyed->GetObjectAnimation(i);
        OXBodyPart* part = objectAnimation ? OXBodyPart::Cast(objectAnimation->GetEntity()) : nullptr;
        if (!part)
            continue;
        OXAnimation* exclusive = part->GetExclusiveAnimation();
        OXObject* exclusiveObject = exclusive;
        const OX_ID exclusiveId = exclusive ? exclusiveObject->GetID() : 0;
        // Parts since taken over by another secondary animation keep their holder. The private
        // transition counts as this record's own, because it is the holder while a blend runs.
        if (exclusiveId && (exclusiveId == object->GetID() || exclusiveId == privateTransition))
            part->SetExclusiveAnimation(nullptr);
    }
}

OXERROR ROXCharacter::PlaySecondaryAnimation(OXAnimation* animation, float startFrame, uint32_t mode,
                                             float blendLength, int loopCount)
{
    if (!IsOwn(animation))
        return OXERR_INVALIDPARAMETER;
    if ((mode & OX_SECONDARY_ANIMATIONMODE) && animation->GetSecondaryMode() != 0)
        mode = animation->GetSecondaryMode();
    OXObject* object = animation;
    const OX_ID id = object->GetID();
    // An animation has at most one record. Playing it again while it is listed changes nothing, so
    // a new start frame, mode or loop count is ignored.
    if (FindSecondaryRecord(id) >= 0)
        return OX_OK;
    if (m_SecondaryCount >= m_SecondaryRecords.size()) {
        // The count is a 16-bit value, so the array may not outgrow it: at 65534 slots two more
        // would make 65536, above 0xFFFF, and the call is refused.
        if (m_SecondaryRecords.size() + 2 > 0xFFFF)
            return OXERR_INVALIDPARAMETER;
        m_SecondaryRecords.resize(m_SecondaryRecords.size() + 2);
    }
    // Taken after the resize, which can move the records and would leave an earlier reference
    // dangling. The slot may already hold a private transition from previous use.
    OXSecondaryAnimRecord& record = m_SecondaryRecords[m_SecondaryCount];
    OXAnimation* active = GetActiveAnimation();
    if (!(mode & OX_SECONDARY_BLEND)) {
        animation->SetFrame(startFrame);
        DriveBodyParts(animation);
        record.State = Playing;
    } else if (IsKeyed(animation) && IsKeyed(active)) {
        OXKeyedAnimation* transition = GetOrCreatePrivateTransition(record);
        if (transition) {
            // A reused transition still has the object animations of its last blend, whose body
            // parts need not be those of this animation.
            transition->ClearObjectAnimations();
            transition->BuildTransition(active, animation, 0, blendLength, startFrame);
            record.BlendLength = blendLength;
            transition->SetFrame(0.0f);
            DriveBodyParts(transition);
            record.State = BlendingIn;
        } else {
            record.State = Inactive;
        }
    } else {
        record.State = Inactive;
    }
    record.StartFrame = startFrame;
    record.AnimationID = id;
    record.Mode = mode;
    record.LoopCount = loopCount;
    // Counted last, once the slot is filled in. A record that could not start its blend is counted
    // too, as inactive, and stays listed until it is stopped or flushed.
    ++m_SecondaryCount;
    return OX_OK;
}

// Whether to blend depends on the mode stored in the animation, not on the mode it was played
// with; StopSecondaryAnimationEx lets the caller choose.
OXERROR ROXCharacter::StopSecondaryAnimation(OXAnimation* animation, float blendLength)
{
    if (!animation)
        return OXERR_INVALIDPARAMETER;
    return StopSecondaryAnimationEx(animation, (animation->GetSecondaryMode() & OX_SECONDARY_BLEND) != 0,
                                    blendLength);
}

OXERROR ROXCharacter::StopSecondaryAnimationEx(OXAnimation* animation, bool blend, float blendLength)
{
    if (!IsOwn(animation))
        return OXERR_INVALIDPARAMETER;
    OXObject* object = animation;
    const int index = FindSecondaryRecord(object->GetID());
    if (index < 0)
        return OX_OK;
    OXSecondaryAnimRecord& record = m_SecondaryRecords[static_cast<size_t>(index)];
    if (blend) {
        if (record.State == BlendingOut)
            return OX_OK;
        OXAnimation* active = GetActiveAnimation();
        if (IsKeyed(active)) {
            // A playing record blends out from its animation, one still blending in from its
            // private transition.
            OXAnimation* source =
                record.State == Playing ? animation : Lookup<OXAnimation>(record.PrivateTransitionID);
            OXKeyedAnimation* transition = GetOrCreatePrivateTransition(record);
            // The active animation keeps running during the blend, so the target is the frame it
            // should reach by the end: frame 28 plus a blend of 5 in a length of 30 gives 33,
            // wrapped to 3.
            const float frame = WrapToActiveLength(active->GetFrame() + blendLength);
            if (transition && source && IsKeyed(source)) {
                transition->BuildTransition(source, active, 0, blendLength, frame);
                record.Mode |= OX_SECONDARY_BLEND;
                record.BlendLength = blendLength;
                transition->SetFrame(0.0f);
                DriveBodyParts(transition);
                record.State = BlendingOut;
                return OX_OK;
            }
        }
    }
    // Reached when no blend was asked for or one of its parts is missing; the animation then stops
    // at once.
    RemoveSecondaryRecord(index);
    return OX_OK;
}

void ROXCharacter::RemoveSecondaryRecord(int index)
{
    if (index < 0 || index >= m_SecondaryCount)
        return;
    // A copy, because the shift below overwrites the slot while its ids are still needed.
    const OXSecondaryAnimRecord removed = m_SecondaryRecords[static_cast<size_t>(index)];
    if (OXAnimation* animation = Lookup<OXAnimation>(removed.AnimationID))
        ReleaseBodyParts(animation, removed.PrivateTransitionID);
    --m_SecondaryCount;
    // Closes the gap and keeps the order of the rest. With three records and index 0, records 1
    // and 2 move to 0 and 1, and slot 2 is reset.
    for (int i = index; i < m_SecondaryCount; ++i)
        m_SecondaryRecords[static_cast<size_t>(i)] = m_SecondaryRecords[static_cast<size_t>(i) + 1];
    OXSecondaryAnimRecord freed;
    // The shift moved the other transitions down with their records, so the freed slot takes the
    // removed one's. No two slots then share a transition, and none is lost for reuse.
    freed.PrivateTransitionID = removed.PrivateTransitionID;
    m_SecondaryRecords[m_SecondaryCount] = freed;
}

void ROXCharacter::FlushSecondaryAnimations()
{
    if (!GetFloorReference())
        FindFloorReference();
    for (int i = 0; i < m_SecondaryCount; ++i) {
        OXKeyedAnimation* keyed = Lookup<OXKeyedAnimation>(m_SecondaryRecords[static_cast<size_t>(i)].AnimationID);
        if (!keyed)
            continue;
        for (int k = 0; k < keyed->GetObjectAnimationCount(); ++k) {
            OXObjectAnimation* objectAnimation = keyed->GetObjectAnimation(k);
            // Releases the part whoever holds it, unlike ReleaseBodyParts: all records go, so the
            // holder need not be compared.
            if (OXBodyPart* part = objectAnimation ? OXBodyPart::Cast(objectAnimation->GetEntity()) : nullptr)
                part->SetExclusiveAnimation(nullptr);
        }
    }
    // The slots themselves stay, with their private transitions ready for the next animation
    // played.
    m_SecondaryCount = 0;
}

void ROXCharacter::ProcessSecondaryRecords(float deltaTime)
{
    int i = 0;
    while (i < m_SecondaryCount) {
        OXSecondaryAnimRecord& record = m_SecondaryRecords[static_cast<size_t>(i)];
        bool removed = false;
        if (record.State == BlendingIn || record.State == BlendingOut) {
            OXKeyedAnimation* transition = Lookup<OXKeyedAnimation>(record.PrivateTransitionID);
            // A transition that no longer exists gives an overshoot of 0 and so counts as
            // finished: a blend in goes on to playing at its start frame, a blend out removes the
            // record.
            const float next = transition ? transition->GetNextFrame(deltaTime) : 0.0f;
            const float overshoot = transition ? next - transition->GetLength() : 0.0f;
            if (transition && overshoot < 0.0f) {
                transition->SetFrame(next);
            } else if (record.State == BlendingOut) {
                // The record reference now names the slot's new content, so it must not be used
                // after this call.
                RemoveSecondaryRecord(i);
                removed = true;
            } else {
                record.State = Playing;
                if (OXAnimation* animation = Lookup<OXAnimation>(record.AnimationID)) {
                    DriveBodyParts(animation);
                    // Time beyond the blend's end is carried over: a transition of length 5
                    // reaching 5.5 with start frame 10 puts the animation at 10.5.
                    animation->SetFrame(overshoot + record.StartFrame);
                }
            }
        } else if (record.State == Playing) {
            removed = ProcessPlayingRecord(i, deltaTime);
        }
        // Removal shifts the following record into this index, so advancing as well would skip it
        // for this call.
        if (!removed)
            ++i;
    }
}

bool ROXCharacter::ProcessPlayingRecord(int index, float deltaTime)
{
    OXSecondaryAnimRecord& record = m_SecondaryRecords[static_cast<size_t>(index)];
    OXAnimation* animation = Lookup<OXAnimation>(record.AnimationID);
    if (!animation)
        return false;
    const float length = animation->GetLength();
    const float next = animation->GetNextFrame(deltaTime);
    const float overshoot = next - length;
    if (overshoot < 0.0f) {
        animation->SetFrame(next);
        return false;
    }
    if (record.Mode & OX_SECONDARY_LOOP) {
        // Looping keeps the surplus so the rhythm holds: with length 30, a next frame of 31
        // continues at 1.
        animation->SetFrame(overshoot);
        return false;
    }
    if (record.Mode & OX_SECONDARY_LOOPCOUNT) {
        // The count is the number of full passes: 3 restarts twice and ends after the third. A
        // count of 0 drops to -1 here and ends after one pass.
        --record.LoopCount;
        if (record.LoopCount > 0) {
            animation->SetFrame(overshoot);
            return false;
        }
        if (record.Mode & OX_SECONDARY_HOLDLAST) {
            animation->SetFrame(length);
            // With the bit cleared, later calls take the plain hold-last branch and stop
            // decrementing the count. The last frame is then held until the record is stopped or
            // flushed.
            record.Mode &= ~static_cast<uint32_t>(OX_SECONDARY_LOOPCOUNT);
            return false;
        }
    } else if (record.Mode & OX_SECONDARY_HOLDLAST) {
        animation->SetFrame(length);
        return false;
    }
    return BlendOutEndedRecord(index);
}

// Returns true if the record was removed at once, and false if it stays to blend back into the
// active animation; ProcessSecondaryRecords removes it when that blend ends.
bool ROXCharacter::BlendOutEndedRecord(int index)
{
    OXSecondaryAnimRecord& record = m_SecondaryRecords[static_cast<size_t>(index)];
    OXAnimation* animation = Lookup<OXAnimation>(record.AnimationID);
    OXAnimation* active = GetActiveAnimation();
    if (!(record.Mode & OX_SECONDARY_BLEND) || !IsKeyed(animation) || !IsKeyed(active)) {
        RemoveSecondaryRecord(index);
        return true;
    }
    OXKeyedAnimation* transition = GetOrCreatePrivateTransition(record);
    if (!transition) {
        RemoveSecondaryRecord(index);
        return true;
    }
    const float frame = WrapToActiveLength(active->GetFrame() + record.BlendLength);
    transition->BuildTransition(animation, active, 0, record.BlendLength, frame);
    record.Mode |= OX_SECONDARY_BLEND;
    transition->SetFrame(0.0f);
    DriveBodyParts(transition);
    record.State = BlendingOut;
    return false;
}
