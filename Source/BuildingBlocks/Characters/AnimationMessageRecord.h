#pragma once
// The animation record of "Unlimited Controller", the element of its
// "Data" (primary animations) and "Data2" (secondary animations) Buffer
// locals, saved with the behaviour, little-endian. A buffer holds records
// back to back; its count local may say more than it holds.
#include <array>
#include <cstddef>
#include <cstdint>

class OXCharacter;
class OXContext;
class OXMessageManager;
class XObjectArray;

struct AnimationMessageRecord
{
    // Index of the animation in "Anims"; -1 none.
    int32_t AnimationIndex;
    // Primary: the record's position when written (128 for the default
    // "Stand" record), never read. Secondary: the float starting frame.
    uint32_t PositionOrStartFrame;
    // Informational.
    char AnimationName[40];
    // While running: the id of the animation resolved from "Anims". Written
    // as zeros, refreshed whenever a behaviour is read.
    uint32_t ResolvedAnimation;
    uint32_t ResolvedReserved;
    uint16_t Reserved56;
    // Which options come from the behaviour's input parameters.
    uint16_t ParameterSources;
    // Input-parameter indices of the sourced values, by RecordInput; -1 none.
    int8_t Inputs[16];
    char MessageName[64];
    // Valid in the running context only; -1 for an empty name.
    int32_t MessageType;
    float FrameRate;
    // In frames.
    float WarpLength;
    uint16_t Options;
    // Secondary: how many times "loop N times" plays.
    uint16_t LoopCount;
    uint32_t Reserved156;

    float StartFrame() const;
    void SetStartFrame(float frame);
};
static_assert(sizeof(AnimationMessageRecord) == 160, "the saved record is 160 bytes");
static_assert(offsetof(AnimationMessageRecord, ResolvedAnimation) == 48, "the resolved animation is at 48");
static_assert(offsetof(AnimationMessageRecord, ParameterSources) == 58, "the parameter sources are at 58");
static_assert(offsetof(AnimationMessageRecord, Inputs) == 60, "the input indices are at 60");
static_assert(offsetof(AnimationMessageRecord, MessageName) == 76, "the message name is at 76");
static_assert(offsetof(AnimationMessageRecord, MessageType) == 140, "the message type is at 140");
static_assert(offsetof(AnimationMessageRecord, Options) == 152, "the options are at 152");

// The slots of AnimationMessageRecord::Inputs (offsets 60 on): what each
// names in a primary record, and in a secondary one where it differs.
enum RecordInput {
    AnimationSlot = 0,
    TransitionSlot = 1, // secondary: the warp flag
    WarpLengthSlot = 2,
    InterruptibleSlot = 3,
    LinkSlot = 4,
    FrameRateSlot = 5,
    TurningSlot = 6,
    RootOrientationSlot = 7,
    PlayModeSlot = 8,
    HoldSlot = 9,
    StartFrameSlot = 10,
    LoopCountSlot = 11,
};

// Parameter-source bits: each takes one value from the input at its slot.
enum RecordSource : uint16_t {
    AnimationSource = 0x1,
    TransitionSource = 0x2, // secondary: the warp flag
    WarpLengthSource = 0x4,
    InterruptibleSource = 0x8,
    LinkSource = 0x10,
    FrameRateSource = 0x20,
    TurningSource = 0x40,
    RootOrientationSource = 0x80,
    PlayModeSource = 0x100,
    HoldSource = 0x200,
    StartFrameSource = 0x400,
    LoopCountSource = 0x800,
};

// Option bits, primary and secondary.
enum RecordOption : uint16_t {
    LoopOption = 0x1,           // secondary
    InterruptibleOption = 0x2,  // primary
    WarpOption = 0x8,           // both: warp in (secondary: in and out)
    OnceOption = 0x10,          // secondary
    TurningOption = 0x20,       // primary
    RootOrientationOption = 0x40, // primary
    LinkOption = 0x80,          // both: link to the frame rate at FrameRate
    LoopCountOption = 0x200,    // secondary
    HoldOption = 0x400,         // secondary
    WarpVariantMask = 0x1808,   // primary, see TransitionOfOptions
};

// The transition mode ("Animation Transition" value) of a primary record's
// options: "Warp best", "Warp to start", "Warp same pos", else "Break".
uint32_t TransitionOfOptions(uint16_t options);

// Whether the record takes its animation from an input parameter rather
// than from "Anims".
inline bool TakesAnimationFromInput(const AnimationMessageRecord& record)
{
    return (record.ParameterSources & AnimationSource) && record.Inputs[AnimationSlot] >= 0;
}

// The records a freshly attached block gets: walk on "Joy_Up", walk back
// on "Joy_Down", stand otherwise; their message types are registered.
std::array<AnimationMessageRecord, 3> DefaultAnimationRecords(OXMessageManager* messages);

// The records of a buffer with the count that names them: as many as both
// allow, none for a negative count.
struct AnimationRecordList
{
    AnimationMessageRecord* Records = nullptr;
    int Count = 0;

    AnimationMessageRecord* begin() const { return Records; }
    AnimationMessageRecord* end() const { return Records + Count; }
};
AnimationRecordList RecordsIn(void* data, int size, int count);

// The check of the records against "Anims" and the owner, in order: a
// record resolves its animation once; a resolved animation found at
// another place of "Anims" (the collection changed) re-indexes every
// record; an animation of another character, or of none, is reported on
// the console and loses its index.
void ValidateAnimationRecords(OXContext* context, int count, AnimationMessageRecord* records,
                              const XObjectArray* animations, OXCharacter* owner);
