#pragma once
// The blocks that send messages of a named type with data to an object, a
// group or a class, and those that receive them: counting the owner's
// messages of the last frame, reading their sender and data, switching on
// several types, and waiting through the message manager.
#include <cstdint>

#include "OXErrors.h"

constexpr uint32_t GroupSenderVersion = 0x00020000;

class OXBehaviorPrototype;

OXERROR CreateBroadcastMessagePrototype(OXBehaviorPrototype** result);
OXERROR CreateCheckForMessagePrototype(OXBehaviorPrototype** result);
OXERROR CreateGetMessageDataPrototype(OXBehaviorPrototype** result);
OXERROR CreateSendMessagePrototype(OXBehaviorPrototype** result);
OXERROR CreateSendMessageToGroupPrototype(OXBehaviorPrototype** result);
OXERROR CreateSwitchOnMessagePrototype(OXBehaviorPrototype** result);
OXERROR CreateWaitMessagePrototype(OXBehaviorPrototype** result);
