/*
 * Turns message names into the numbers of the running context and keeps those numbers in a block's
 * local parameters. The joystick table is built from a fixed list of names, on request or when a
 * read finds the local too small. A mapper's entries carry their own names, and on load the
 * callback gets a writable view of them and renews each number in place. Both ways depend on a
 * message manager; without one the stored numbers stay as they are.
 */
#include "MessageTables.h"

#include <algorithm>
#include <cstring>

#include "InputBlocks.h"
#include "OXContext.h"
#include "OXMessageManager.h"
#include "OXParameterLocal.h"

namespace {

// The order must follow the index constants of JoystickMessageTable: "Joy_Up" stands at Up = 2 and
// "Joy_Button1" at Button1 = 4.
constexpr const char* JoystickMessageNames[JoystickMessageTable::Count] = {
    "Joy_Left",    "Joy_Right",   "Joy_Up",      "Joy_Down",    "Joy_Button1",
    "Joy_Button2", "Joy_Button3", "Joy_Button4", "Joy_Button5", "Joy_Button6",
};

constexpr int MapTable = 0;
constexpr int MapCount = 1;

} // namespace

OXMessageManager* MessageManagerOf(const OXBehaviorContext& context)
{
    // The manager given with the call comes first, then the one of the context; the result is null
    // when there is neither, which callers have to check.
    if (context.MessageManager)
        return context.MessageManager;
    return context.Context ? context.Context->GetMessageManager() : nullptr;
}

void FillJoystickMessageTable(OXBehavior& behavior, OXMessageManager* messages, int local)
{
    if (!messages)
        return;
    JoystickMessageTable table;
    for (int index = 0; index < JoystickMessageTable::Count; ++index)
        table.Messages[index] = messages->AddMessageType(JoystickMessageNames[index]);
    behavior.SetLocalParameterValue(local, &table, static_cast<int>(sizeof(table)));
}

JoystickMessageTable ReadJoystickMessageTable(OXBehavior& behavior, OXMessageManager* messages, int local)
{
    OXParameterLocal* parameter = behavior.GetLocalParameter(local);
    // A local of fewer than 40 bytes cannot hold ten numbers, so it is filled before it is read.
    if (parameter && parameter->GetDataSize() < static_cast<int>(sizeof(JoystickMessageTable)))
        FillJoystickMessageTable(behavior, messages, local);
    JoystickMessageTable table;
    ReadParameterValue(parameter, &table, static_cast<int>(sizeof(table)));
    return table;
}

MessageMap ReadMessageMap(OXBehavior& behavior, int tableLocal, int countLocal, bool forWriting)
{
    MessageMap map;
    OXParameterLocal* table = behavior.GetLocalParameter(tableLocal);
    if (!table)
        return map;
    // Dividing by the entry size drops an incomplete entry at the end, and the clamp below keeps
    // the count within what remains.
    const int held = table->GetDataSize() / static_cast<int>(sizeof(MessageMapEntry));
    int count = 0;
    ReadParameterValue(behavior.GetLocalParameter(countLocal), &count, static_cast<int>(sizeof(count)));
    map.Count = std::clamp(count, 0, held);
    map.Entries = map.Count
                      ? static_cast<MessageMapEntry*>(forWriting ? table->GetWriteDataPtr() : table->GetReadDataPtr(0))
                      : nullptr;
    if (!map.Entries)
        map.Count = 0;
    return map;
}

int MapperCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_LOAD)
        return 0;
    OXMessageManager* messages = MessageManagerOf(context);
    // Asks for the writable pointer because the loop stores new numbers straight into the local's
    // buffer.
    const MessageMap map = ReadMessageMap(*context.Behavior, MapTable, MapCount, true);
    if (!messages || !map.Count)
        return 0;
    // The name is read within its 32 bytes, terminated or not.
    for (int index = 0; index < map.Count; ++index) {
        MessageMapEntry& entry = map.Entries[index];
        // The extra zero byte ends a name that fills all 32 bytes.
        char name[sizeof(entry.Name) + 1] = {};
        std::memcpy(name, entry.Name, sizeof(entry.Name));
        entry.Message = messages->AddMessageType(name);
    }
    return 0;
}
