/*
 * Builds the three default animation records, views a raw buffer as records, and keeps records in
 * step with an array of animations. A record remembers its animation twice, as an index into the
 * array and as an object ID; when the two disagree, the ID decides and the index is searched
 * again. Validation adopts an ID on first sight, repairs indices after the array changes, and
 * drops animations that belong to another character. An index of -1 with an ID of 0 marks a record
 * that has lost its animation.
 */
#include "AnimationMessageRecord.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "OXAnimation.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXMessageManager.h"
#include "XObjectArray.h"

// One 32-bit field holds either an integer position or the bits of a float, and nothing here tells
// which. Reading the wrong one converts nothing: a stored position of 1 would come back as about
// 1.4e-45.
float AnimationMessageRecord::StartFrame() const { return std::bit_cast<float>(PositionOrStartFrame); }

void AnimationMessageRecord::SetStartFrame(float frame) { PositionOrStartFrame = std::bit_cast<uint32_t>(frame); }

// Each special case needs bit 0x8, so options without it give 1 whatever the other variant bits
// are. With it, 0x800 selects 18 and 0x1000 selects 258.
uint32_t TransitionOfOptions(uint16_t options)
{
    switch (options & WarpVariantMask) {
    case 0x8:
        return 34;
    case 0x808:
        return 18;
    case 0x1008:
        return 258;
    default:
        return 1;
    }
}

namespace {

// Linked to the frame rate, turning allowed, "Warp best", interruptible;
// with 0x1, which a primary record never reads.
constexpr uint16_t DefaultOptions = 0xAB;
constexpr uint32_t StandPosition = 128;

AnimationMessageRecord DefaultRecord(const char* animation, const char* message, uint32_t position,
                                     OXMessageManager* messages)
{
    // Zeroing the record first matters for the names: strncpy copies at most one byte less than
    // the array, so a longer name is cut and the last byte stays as terminator.
    AnimationMessageRecord record{};
    record.AnimationIndex = -1;
    record.PositionOrStartFrame = position;
    std::strncpy(record.AnimationName, animation, sizeof(record.AnimationName) - 1);
    std::memset(record.Inputs, 0xFF, sizeof(record.Inputs));
    std::strncpy(record.MessageName, message, sizeof(record.MessageName) - 1);
    // An empty message name is never registered and gets type -1, as with the stand record; so
    // does every record when there is no message manager.
    record.MessageType = messages && message[0] ? messages->AddMessageType(message) : -1;
    record.FrameRate = 30.0f;
    record.WarpLength = 5.0f;
    record.Options = DefaultOptions;
    return record;
}

const char* NameOf(OXObject* object)
{
    const char* name = object ? object->GetName() : nullptr;
    return name ? name : "";
}

OX_ID IdOf(OXObject* object) { return object ? object->GetID() : 0; }

OX_ID AnimationIdAt(OXContext* context, const XObjectArray* animations, int index)
{
    return animations && context ? IdOf(animations->GetObjectA(context, index)) : 0;
}

// Each record that takes its animation from "Anims" finds its resolved
// animation again, or loses it.
void Reindex(OXContext* context, int count, AnimationMessageRecord* records, const XObjectArray* animations)
{
    for (int index = 0; index < count; ++index) {
        AnimationMessageRecord& record = records[index];
        if (TakesAnimationFromInput(record))
            continue;
        // Both fields are cleared before the search, so a record whose ID is no longer in the
        // array ends as -1 and 0. With ID 52 moved from place 0 to place 2, the index becomes 2.
        // If an ID occurs twice, the first place wins.
        record.AnimationIndex = -1;
        const OX_ID resolved = record.ResolvedAnimation;
        record.ResolvedAnimation = 0;
        for (int place = 0; animations && resolved && place < animations->Size(); ++place)
            if (AnimationIdAt(context, animations, place) == resolved) {
                record.AnimationIndex = place;
                record.ResolvedAnimation = resolved;
                break;
            }
    }
}

void ReportForeignAnimation(OXContext* context, OXCharacter* owner, OXObject* object)
{
    if (!context)
        return;
    OXAnimation* animation = OXAnimation::Cast(object);
    OXCharacter* character = animation ? animation->GetCharacter() : nullptr;
    if (character)
        context->OutputToConsoleEx(
            "Character %s : invalid animation in Unlimited Controller (%s belongs to a different character %s)",
            NameOf(owner), NameOf(object), NameOf(character));
    else
        context->OutputToConsoleEx(
            "Character %s : invalid animation in Unlimited Controller (%s does not belong to this character)",
            NameOf(owner), NameOf(object));
}

} // namespace

std::array<AnimationMessageRecord, 3> DefaultAnimationRecords(OXMessageManager* messages)
{
    return { DefaultRecord("Walk Animation", "Joy_Up", 0, messages),
             DefaultRecord("Walkback Animation", "Joy_Down", 1, messages),
             DefaultRecord("Stand Animation", "", StandPosition, messages) };
}

// The list points into the caller's buffer and copies nothing, so the buffer must outlive it. The
// count is cut to the whole records that fit: room for two and a half records with a count of 3
// gives 2.
AnimationRecordList RecordsIn(void* data, int size, int count)
{
    AnimationRecordList list;
    if (!data || size <= 0 || count <= 0 ||
        reinterpret_cast<uintptr_t>(data) % alignof(AnimationMessageRecord) != 0)
        return list;
    list.Records = static_cast<AnimationMessageRecord*>(data);
    list.Count = std::min(count, size / static_cast<int>(sizeof(AnimationMessageRecord)));
    return list;
}

void ValidateAnimationRecords(OXContext* context, int count, AnimationMessageRecord* records,
                              const XObjectArray* animations, OXCharacter* owner)
{
    for (int index = 0; index < count; ++index) {
        AnimationMessageRecord& record = records[index];
        if (TakesAnimationFromInput(record))
            continue;
        OXObject* object = animations && context ? animations->GetObjectA(context, record.AnimationIndex) : nullptr;
        const OX_ID id = IdOf(object);
        // A record without an ID adopts the one found at its index. Otherwise the array no longer
        // matches the stored ID, and Reindex searches for all the records at once, since a shifted
        // array usually affects several.
        if (id != record.ResolvedAnimation) {
            if (!record.ResolvedAnimation)
                record.ResolvedAnimation = id;
            else
                Reindex(context, count, records, animations);
            continue;
        }
        // Nothing was resolved and nothing is found now, so the record is simply unset and not
        // reported.
        if (!id)
            continue;
        OXAnimation* animation = OXAnimation::Cast(object);
        // An object that is not an animation is dropped like one of another character. The report
        // comes before the reset and names both the owner and the object.
        if (!animation || animation->GetCharacter() != owner) {
            ReportForeignAnimation(context, owner, object);
            record.AnimationIndex = -1;
            record.ResolvedAnimation = 0;
        }
    }
}
