/*
 * Keeps the pins and parameters of an edited behaviour at the wanted number and type. The loops
 * ask the behaviour for its current count on each pass and work at the end of the list, so the
 * indices of the remaining items do not move. Each loop that adds or removes gives up at the first
 * refusal, since the count would then stay the same and the loop would not end.
 */
#include "LogicsCallbacks.h"

#include <cstdio>

#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"

IndexedName::IndexedName(const char* format, int index) { std::snprintf(Text, sizeof(Text), format, index); }

void KeepOutputsInStepWithInputs(OXBehavior& behavior, const char* nameFormat)
{
    const int inputs = behavior.GetInputCount();
    // With 4 inputs and 2 outputs, "Out %d" gives "Out 2" and then "Out 3".
    while (behavior.GetOutputCount() < inputs)
        if (behavior.AddOutput(IndexedName(nameFormat, behavior.GetOutputCount()).Text) < 0)
            return;
    while (behavior.GetOutputCount() > inputs)
        if (behavior.DeleteOutput(behavior.GetOutputCount() - 1) != OX_OK)
            return;
}

int OutputsFollowInputsCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == OXCB_EDITED)
        KeepOutputsInStepWithInputs(*context.Behavior, "Out %d");
    return 0;
}

void KeepInputParameterCount(OXBehavior& behavior, int count, const char* nameFormat, int type)
{
    while (behavior.GetInputParameterCount() < count) {
        const IndexedName name(nameFormat, behavior.GetInputParameterCount());
        // An unknown type makes no parameter: stop rather than loop.
        if (!behavior.CreateInputParameter(name.Text, type))
            return;
    }
    // Does nothing after the loop above has added parameters, as the count is then exactly
    // reached.
    DestroyInputParametersFrom(behavior, count);
}

void DestroyInputParametersFrom(OXBehavior& behavior, int first)
{
    OXContext* context = behavior.GetOXContext();
    while (behavior.GetInputParameterCount() > first) {
        OXParameterIn* removed = behavior.RemoveInputParameter(behavior.GetInputParameterCount() - 1);
        if (!removed)
            return;
        // Removal only detaches the parameter and returns it; destroying it is a separate step,
        // skipped without a context.
        if (context)
            context->DestroyObject(removed);
    }
}

void DestroyOutputParametersFrom(OXBehavior& behavior, int first)
{
    OXContext* context = behavior.GetOXContext();
    while (behavior.GetOutputParameterCount() > first) {
        OXParameterOut* removed = behavior.RemoveOutputParameter(behavior.GetOutputParameterCount() - 1);
        if (!removed)
            return;
        if (context)
            context->DestroyObject(removed);
    }
}

void RetypeInputParameters(OXBehavior& behavior, int type)
{
    for (int index = behavior.GetInputParameterCount() - 1; index >= 0; --index) {
        OXParameterIn* parameter = behavior.GetInputParameter(index);
        if (parameter && parameter->GetType() != type)
            parameter->SetType(type);
    }
}
