#pragma once
// The blocks that remember something of the activation stream from one
// activation to the next: the input that came last, a Boolean's changes,
// when a stream starts and stops, which inputs stay alive, and queues.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateBinaryMemoryPrototype(OXBehaviorPrototype** result);
OXERROR CreateBoolEventPrototype(OXBehaviorPrototype** result);
OXERROR CreateSpecificBoolEventPrototype(OXBehaviorPrototype** result);
OXERROR CreateStreamingEventPrototype(OXBehaviorPrototype** result);
OXERROR CreateTriggerEventPrototype(OXBehaviorPrototype** result);
OXERROR CreateStopAndGoPrototype(OXBehaviorPrototype** result);
OXERROR CreateKeepActivePrototype(OXBehaviorPrototype** result);
OXERROR CreateFifoPrototype(OXBehaviorPrototype** result);
OXERROR CreateLifoPrototype(OXBehaviorPrototype** result);
