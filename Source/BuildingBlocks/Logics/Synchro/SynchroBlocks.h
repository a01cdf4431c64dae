#pragma once
// The blocks with which graphs of several objects wait for each other in
// the engine's one thread: a critical section one object holds at a time, a
// rendez-vous a set number of objects pass together, and a join of inputs.
// A waiting block stays active and tries again on the next frame.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateEnterCriticalSectionPrototype(OXBehaviorPrototype** result);
OXERROR CreateLeaveCriticalSectionPrototype(OXBehaviorPrototype** result);
OXERROR CreateRendezvousPrototype(OXBehaviorPrototype** result);
OXERROR CreateWaitForAllPrototype(OXBehaviorPrototype** result);
