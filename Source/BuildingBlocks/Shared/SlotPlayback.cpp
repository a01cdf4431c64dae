#include "SlotPlayback.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "BlockAccess.h"
#include "OXBuiltinParameterTypes.h"

namespace BuildingBlocksShared {

namespace {

enum SlotParameters { DurationParameter = 0, LoopParameter, StartingSlotParameter, EndingSlotParameter };
constexpr int CurrentSlotOutput = 0;
constexpr int ElapsedLocal = 0;
constexpr float DefaultDuration = 5000.0f;

struct SlotPass
{
    int Start = 0;
    int End = 0;
    // The number of slots in the pass, and slots per millisecond.
    int Range = 0;
    float Rate = 0.0f;
};

// Each end below 0 becomes 0, each past the last slot one past it.
int ClampedEnd(int slot, int slotCount)
{
    if (slot < 0)
        return 0;
    return slot > slotCount - 1 ? slotCount : slot;
}

SlotPass PassOf(const BlockAccess& block, int slotCount, float duration)
{
    SlotPass pass;
    pass.Start = ClampedEnd(block.Input(StartingSlotParameter, 0), slotCount);
    pass.End = ClampedEnd(block.Input(EndingSlotParameter, 0), slotCount);
    pass.Range = pass.Start == 0 && pass.End == 0 ? slotCount : std::abs(pass.End - pass.Start);
    pass.Rate = static_cast<float>(pass.Range) / duration;
    return pass;
}

// The duration in milliseconds: a "Duration" input of behaviours saved when
// it was an integer is read as one (5000 without a source).
float SlotDuration(const BlockAccess& block)
{
    if (block.InputType(DurationParameter) == OXTYPE_INT)
        return static_cast<float>(block.Input(DurationParameter, static_cast<int>(DefaultDuration)));
    return block.Input(DurationParameter, DefaultDuration);
}

// trunc(elapsed x rate) of an elapsed time and a rate not below 0, held in
// the range of an index.
int SlotIndex(float elapsed, float rate)
{
    const double index = std::trunc(elapsed * rate);
    if (!(index > 0.0))
        return 0;
    return index < static_cast<double>(INT_MAX) ? static_cast<int>(index) : INT_MAX;
}

// A saved time that no pass can have reached (negative, infinite, not a
// number) starts the pass again.
float SavedElapsed(const BlockAccess& block)
{
    const float elapsed = block.Local(ElapsedLocal, 0.0f);
    return std::isfinite(elapsed) && elapsed >= 0.0f ? elapsed : 0.0f;
}

// A time a rounding away from the end of the pass stays on its last slot.
int PassIndex(const SlotPass& pass, float elapsed)
{
    const int index = SlotIndex(elapsed, pass.Rate);
    return pass.Range > 0 && index >= pass.Range ? pass.Range - 1 : index;
}

int SlotOf(const SlotPass& pass, int index)
{
    return pass.Start <= pass.End ? pass.Start + index : pass.Start - index - 1;
}

} // namespace

int PlaySlots(BlockAccess& block, int slotCount, const std::function<void(int slot)>& showSlot)
{
    const float duration = SlotDuration(block);
    if (!(duration > 0.0f) || slotCount <= 0)
        return BlockAccess::Done;
    const SlotPass pass = PassOf(block, slotCount, duration);

    int previous = -1;
    float elapsed = 0.0f;
    if (!block.Take(SlotPlayerOn)) {
        elapsed = SavedElapsed(block);
        previous = PassIndex(pass, elapsed);
        elapsed += block.DeltaTime();
    }
    if (elapsed >= duration) {
        block.Fire(PassPlayed);
        if (!block.BoolInput(LoopParameter, true))
            return BlockAccess::Done;
        // The remainder of as many passes as the frame covered, exactly.
        elapsed = std::fmod(elapsed, duration);
    }
    block.SetLocal(ElapsedLocal, elapsed);

    const int index = PassIndex(pass, elapsed);
    if (index == previous)
        return BlockAccess::ActivateNextFrame;
    const int slot = SlotOf(pass, index);
    showSlot(slot);
    block.SetOutput(CurrentSlotOutput, slot);
    block.Fire(SlotChanged);
    return BlockAccess::ActivateNextFrame;
}

} // namespace BuildingBlocksShared
