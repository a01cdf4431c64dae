// "Animation Synchronizer": messages sent to the character at the frames
// its table flags, for the animations the character is playing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "AnimationSyncTable.h"
#include "CharacterBlock.h"
#include "CharactersPrototypes.h"
#include "OXAnimation.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXMessageManager.h"
#include "OXParameterLocal.h"
#include "XObjectArray.h"

namespace {

enum SynchronizerInputs { OnInput = 0, OffInput = 1 };
enum SynchronizerLocals { AnimationsLocal = 0, TableLocal = 1 };
// The end of an animation counts as past its last frame.
constexpr float EndOfAnimationStep = 0.01f;

AnimationSyncTable TableOf(OXBehavior& behavior)
{
    OXParameterLocal* local = behavior.GetLocalParameter(TableLocal);
    auto* data = static_cast<uint8_t*>(local ? local->GetWriteDataPtr() : nullptr);
    return AnimationSyncTable(data, data ? static_cast<size_t>(std::max(local->GetDataSize(), 0)) : 0);
}

// The animations the character plays, each marked for the table walk.
std::vector<OXAnimation*> MarkPlayingAnimations(OXCharacter& character)
{
    std::vector<OXAnimation*> playing;
    if (OXAnimation* active = character.GetActiveAnimation())
        playing.push_back(active);
    for (int index = 0; index < character.GetSecondaryAnimationCount(); ++index)
        if (OXAnimation* secondary = character.GetSecondaryAnimation(index))
            playing.push_back(secondary);
    for (OXAnimation* animation : playing)
        animation->ModifyObjectFlags(OX_OBJECT_TEMPMARKER, 0);
    return playing;
}

// The frames passed since the previous call, [previous, current]: the
// frame rate's share of the frame time for an animation linked to one,
// else one frame.
struct FrameWindow
{
    float Previous;
    float Current;
};

FrameWindow WindowOf(OXAnimation& animation, float deltaTime)
{
    float current = animation.GetFrame();
    if (current == animation.GetLength())
        current += EndOfAnimationStep;
    const float passed = animation.IsLinkedToFrameRate() ? animation.GetLinkedFrameRate() * deltaTime / 1000.0f : 1.0f;
    return { current - passed, current };
}

// Each flagged frame j of the window, at most once.
void SendDueMessages(const BlockAccess& block, OXCharacter& character, const AnimationSyncRecord& record,
                     const FrameWindow& window)
{
    if (!std::isfinite(window.Previous) || !std::isfinite(window.Current))
        return;
    // The first and last frames looked at, as the truncated window widened
    // by two frames, kept within the record.
    const double first = std::max(std::trunc(static_cast<double>(window.Previous)) - 2.0, 0.0);
    const double last = std::min(static_cast<double>(record.FrameCount), std::trunc(static_cast<double>(window.Current)) + 2.0);
    for (int frame = static_cast<int>(first); frame < static_cast<int>(std::max(last, first)); ++frame) {
        const float at = static_cast<float>(frame);
        if (record.Flags[frame] && window.Previous <= at && at <= window.Current)
            SendToCharacter(block, character, record.MessageType());
    }
}

int RunAnimationSynchronizer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OffInput))
        return BlockAccess::Done;
    block.Consume(OnInput);
    OXCharacter* character = OwnerCharacter(block);
    if (!character)
        return BlockAccess::Done;
    const std::vector<OXAnimation*> playing = MarkPlayingAnimations(*character);
    const XObjectArray* animations = block.Local<XObjectArray*>(AnimationsLocal, nullptr);
    OXAnimation* current = nullptr;
    TableOf(block.Behavior())
        .Walk(
            [&](int index) {
                OXObject* object = animations ? animations->GetObjectA(context.Context, index) : nullptr;
                current = object && (object->GetObjectFlags() & OX_OBJECT_TEMPMARKER) ? OXAnimation::Cast(object)
                                                                                        : nullptr;
                return current != nullptr;
            },
            [&](const AnimationSyncRecord& record) {
                SendDueMessages(block, *character, record, WindowOf(*current, block.DeltaTime()));
            });
    for (OXAnimation* animation : playing)
        animation->ModifyObjectFlags(0, OX_OBJECT_TEMPMARKER);
    return BlockAccess::ActivateNextFrame;
}

void RefreshMessageTypes(BlockAccess& block)
{
    OXMessageManager* messages = MessageManagerOf(block);
    if (!messages)
        return;
    TableOf(block.Behavior()).Walk([](int) { return true; },
                                   [&](const AnimationSyncRecord& record) {
                                       char name[AnimationSyncRecord::NameSize + 1];
                                       record.Name(name);
                                       record.SetMessageType(messages->AddMessageType(name));
                                   });
}

// Edited would hand the block to the authoring host's editor, which a
// player has not.
int AnimationSynchronizerCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case BlockCreateMessage:
        if (block.Local<int32_t>(TableLocal, 0) == 0)
            block.SetLocal(TableLocal, EmptyAnimationSyncTable);
        break;
    case OXCB_LOAD:
    case OXCB_READSTATE:
        if (!OwnerCharacter(block))
            return BlockAccess::TargetError;
        RefreshMessageTypes(block);
        break;
    case OXCB_DETACH:
        return OwnerCharacter(block) ? 0 : BlockAccess::TargetError;
    default:
        break;
    }
    return 0;
}

} // namespace

OXERROR CreateAnimationSynchronizerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Animation Synchronizer", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_COLLECTION);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(0x00090000);
        prototype.SetFunction(RunAnimationSynchronizer);
        prototype.SetBehaviorCallbackFct(AnimationSynchronizerCallback, AllCallbackMessages, nullptr);
    });
}
