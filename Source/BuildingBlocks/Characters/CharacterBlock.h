#pragma once
// What the character blocks share over BlockAccess: the character a block
// acts on, animation inputs, world positions, the joystick messages they
// read and send, and the message-type tables they keep in Buffer locals.
// Message-type numbers hold only in the running context, so a table is
// made again from its names and never taken from a file.
#include <array>
#include <cstdint>

#include "BlockAccess.h"
#include "NuVector.h"

class OX3dEntity;
class OXAnimation;
class OXCharacter;
class OXMessageManager;

// The callback messages that only a host sends: the core never creates or
// deletes a block through its callback.
constexpr uint32_t BlockCreateMessage = 7;
constexpr uint32_t BlockDeleteMessage = 2;

// Flags of OXCharacter::SetNextActiveAnimation that the controllers use:
// "Warp best" that does not restart the animation already playing, the
// root option passed on to the transition; over five frames.
constexpr uint32_t ControllerTransitionMode = 0xE2;
constexpr float ControllerWarpLength = 5.0f;

OXCharacter* TargetCharacter(const BlockAccess& block);
OXCharacter* OwnerCharacter(const BlockAccess& block);
// The animation of an object input; null for none or another class.
OXAnimation* AnimationInput(const BlockAccess& block, int index);
OXMessageManager* MessageManagerOf(const BlockAccess& block);

// Input "In" and output "Out".
void DeclareInOut(OXBehaviorPrototype& prototype);

NuVector WorldPosition(OX3dEntity& entity);
// The character as the sender and recipient of the message; nothing for a
// negative type.
void SendToCharacter(const BlockAccess& block, OXCharacter& character, int32_t type);

int32_t RegisterMessageType(OXMessageManager& messages, const char* name);
bool HasLocal(const BlockAccess& block, int local);
// The bytes the local holds; 0 without it.
int LocalSize(const BlockAccess& block, int local);

// Registers the names and writes their types, in the names' order, into
// the local; the table holds zeros past the names.
template <size_t Size>
std::array<int32_t, Size> RegisterMessageTable(BlockAccess& block, int local, const char* const* names, size_t count)
{
    std::array<int32_t, Size> table{};
    if (OXMessageManager* messages = MessageManagerOf(block))
        for (size_t index = 0; index < count && index < Size; ++index)
            table[index] = RegisterMessageType(*messages, names[index]);
    block.SetLocal(local, table);
    return table;
}

// The table of the local; made first when the local holds less than a
// whole table (a block no host created). False without the local.
template <size_t Size>
bool ReadMessageTable(BlockAccess& block, int local, const char* const* names, size_t count,
                      std::array<int32_t, Size>& table)
{
    if (!HasLocal(block, local))
        return false;
    if (LocalSize(block, local) < static_cast<int>(sizeof(table))) {
        table = RegisterMessageTable<Size>(block, local, names, count);
        return true;
    }
    block.ReadLocal(local, table.data(), static_cast<int>(sizeof(table)));
    return true;
}

// A table of the full size of zeros, for Delete: the running code reads
// whole tables.
template <size_t Size>
void ClearMessageTable(BlockAccess& block, int local)
{
    block.SetLocal(local, std::array<int32_t, Size>{});
}

