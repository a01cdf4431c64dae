#pragma once
// What the library's callbacks do to keep a behaviour's pins and parameters
// in step when an author edits it. Each callback reads the message number
// from its context record and answers 0 to every message it leaves alone.
#include "OXBehavior.h"
#include "OXBehaviorContext.h"

// Message 7, which only an authoring host sends.
constexpr uint32_t LogicsHostMessage = 7;

// A pin or parameter name made by a format whose one "%d" takes an index.
struct IndexedName
{
    IndexedName(const char* format, int index);
    // Names are short; an index never fills this.
    char Text[64];
};

// Adds outputs named by the format (its one "%d" takes the new output's
// index) until there are as many outputs as inputs, or deletes the last ones.
void KeepOutputsInStepWithInputs(OXBehavior& behavior, const char* nameFormat);

// The whole callback of the blocks whose outputs follow their inputs as "Out %d".
int OutputsFollowInputsCallback(const OXBehaviorContext& context);

// Creates input parameters of the type, named like the outputs above, until
// there are count of them, or removes and destroys the last ones.
void KeepInputParameterCount(OXBehavior& behavior, int count, const char* nameFormat, int type);

// Removes and destroys the input (output) parameters from index first to the end.
void DestroyInputParametersFrom(OXBehavior& behavior, int first);
void DestroyOutputParametersFrom(OXBehavior& behavior, int first);

// Gives every input parameter, from the last to the first, the type when it has another.
void RetypeInputParameters(OXBehavior& behavior, int type);
