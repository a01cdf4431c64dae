#pragma once
// The image slots of a texture or a sprite played at the rate a duration
// sets: the texture's and the sprite's movie players run it. Their layout:
// inputs "On" (a restart) and "Off", output 0 on every change of slot and
// output 1 at the end of every pass, input parameters "Duration", "Loop",
// "Starting Slot" and "Ending Slot", output parameter "Current Slot" and
// the time elapsed in the pass, in milliseconds, in local 0.
//
// A pass is half-open: forwards from the starting slot up to the ending
// slot - 1, backwards from the starting slot - 1 down to the ending slot;
// both 0 play every slot from slot 0.
#include <functional>

class BlockAccess;

namespace BuildingBlocksShared {

// The pins of a slot player.
enum SlotPlayerPins { SlotPlayerOn = 0, SlotPlayerOff = 1, SlotChanged = 0, PassPlayed = 1 };

// The playing after "Off" and the target were dealt with: the slot count of
// the target and how it shows a slot (a slot out of its range is refused
// there). Answers ActivateNextFrame while playing. A duration that is not
// above 0 ends the block at once, as a slot count of 0 does.
int PlaySlots(BlockAccess& block, int slotCount, const std::function<void(int slot)>& showSlot);

} // namespace BuildingBlocksShared
