#pragma once
// The blocks that build a text from values with formats, cut a part out of
// a text, read a text file whole, reverse a text and split one into values.
#include <cstdint>

#include "OXErrors.h"

constexpr uint32_t CreateStringVersion = 0x00020000;

class OXBehaviorPrototype;

OXERROR CreateCreateStringPrototype(OXBehaviorPrototype** result);
OXERROR CreateScanStringPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetSubStringPrototype(OXBehaviorPrototype** result);
OXERROR CreateLoadStringPrototype(OXBehaviorPrototype** result);
OXERROR CreateReverseStringPrototype(OXBehaviorPrototype** result);
