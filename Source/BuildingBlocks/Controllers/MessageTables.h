#pragma once
// The message records the controllers keep in their Buffer locals: the
// standard joystick messages of the two controllers and the entries of the
// two mappers. Message-type numbers hold only in the running context, so
// they are made again from the names and never taken from a file.
#include <cstdint>

#include "OXBehavior.h"
#include "OXBehaviorContext.h"

class OXMessageManager;

// "Joy_Left", "Joy_Right", "Joy_Up", "Joy_Down", "Joy_Button1" to "Joy_Button6".
struct JoystickMessageTable
{
    static constexpr int Left = 0;
    static constexpr int Right = 1;
    static constexpr int Up = 2;
    static constexpr int Down = 3;
    static constexpr int Button1 = 4;
    static constexpr int Count = 10;

    int32_t Messages[Count] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
};
static_assert(sizeof(JoystickMessageTable) == 40, "the saved table holds ten message numbers");

// One entry of a mapper's table: a scan code or a joystick command code,
// the message number, and the message's name.
struct MessageMapEntry
{
    int32_t Key;
    int32_t Message;
    char Name[32];
};
static_assert(sizeof(MessageMapEntry) == 40, "the saved entry is 40 bytes");

// The message manager the block posts through.
OXMessageManager* MessageManagerOf(const OXBehaviorContext& context);

// Registers the ten names and writes their numbers into the local.
void FillJoystickMessageTable(OXBehavior& behavior, OXMessageManager* messages, int local);
// The table of the local, made first when the local holds less than a table.
JoystickMessageTable ReadJoystickMessageTable(OXBehavior& behavior, OXMessageManager* messages, int local);

// The entries of the table local: as many as the count local says, within
// what the buffer holds (none for a negative count).
struct MessageMap
{
    MessageMapEntry* Entries = nullptr;
    int Count = 0;
};
MessageMap ReadMessageMap(OXBehavior& behavior, int tableLocal, int countLocal, bool forWriting = false);

// Load makes every entry's message number again from its name. Edited would
// hand the block to the authoring host's editor, which a player has not.
int MapperCallback(const OXBehaviorContext& context);
