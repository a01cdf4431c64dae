#pragma once
// What the library's prototypes share: the behaviour flags an authoring host
// reads, the pins of the loops and the common pin sets. Prototypes are made
// with MakeBlockPrototype (BlockAccess.h).
#include <cstdint>

#include "BlockAccess.h"
#include "OXBehaviorPrototype.h"

// Behaviour flags an authoring host reads; the run time tests only the
// targetable bit.
constexpr uint32_t LogicsVariableInputs = 0x80;
constexpr uint32_t LogicsVariableOutputs = 0x100;
constexpr uint32_t LogicsVariableInputParameters = 0x200;
constexpr uint32_t LogicsVariableOutputParameters = 0x400;
constexpr uint32_t LogicsSendsMessages = 0x10000;
constexpr uint32_t LogicsReceivesMessages = 0x20000;
constexpr uint32_t LogicsTargetable = 0x40000;
constexpr uint32_t LogicsCreatesInputs = 0x1000000;
constexpr uint32_t LogicsCreatesOutputs = 0x2000000;
constexpr uint32_t LogicsCreatesInputParameters = 0x4000000;
constexpr uint32_t LogicsCreatesOutputParameters = 0x8000000;
constexpr uint32_t LogicsCreatesLocals = 0x40000000;

// The pins of the blocks that loop: "In" starts, "Loop In" steps, "Out"
// ends and "Loop Out" asks for one more step; most other blocks have "In"
// and "Out" at the same places.
constexpr int InPin = 0;
constexpr int LoopInPin = 1;
constexpr int OutPin = 0;
constexpr int LoopOutPin = 1;

// "In", "Loop In", "Out" and "Loop Out", the pins of a block that loops.
void DeclareLoopPins(OXBehaviorPrototype& prototype);

// "In" and the one or two outputs named, the pins of most blocks.
void DeclareInAndOutputs(OXBehaviorPrototype& prototype, const char* first, const char* second = nullptr);
