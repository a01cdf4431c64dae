/*
 * Builds the prototypes of four controller blocks: two waiters, a key switch and a vector mapper.
 * The waiters take their declarations and behaviour from the shared input-waiter code, with only
 * the differences supplied here. The key switch depends on having as many key parameters as
 * outputs, which is restored on edit and checked on each run. The mapper keeps no state: it reads
 * its vector and four selectors, and MapJoystickVector computes the result.
 */
#include "ControllerBlocks.h"

#include <cstdio>

#include "BlockAccess.h"
#include "InputWaiters.h"
#include "Nu2DVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"

namespace {

constexpr OXGUID FilterType(0x4A5D4963, 0x4D28883F);

// Gives the shared handler the one-argument form that a prototype callback needs, fixing the
// message it is told to work with.
int JoystickWaiterCallback(const OXBehaviorContext& context) { return RunJoystickWaiterCallback(context, OXCB_ATTACH); }

int RunKeySwitch(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Input 1 is "Off"; it is looked at first, so the block can be stopped even while its keys and
    // outputs do not match.
    if (block.Take(1))
        return BlockAccess::Done;
    // Key parameters and outputs pair up by number, so unequal counts end the run with an error.
    if (context.Behavior->GetInputParameterCount() == context.Behavior->GetOutputCount())
        return BlockAccess::ActivateNextFrame;
    if (context.Context)
        context.Context->OutputToConsole("Input parameter / Output mismatch", 1);
    return BlockAccess::ParameterError;
}

int KeySwitchCallback(const OXBehaviorContext& context)
{
    // Only an edit can have changed the outputs by hand, so that is when the key parameters are
    // brought back in line.
    if (context.CallbackMessage != OXCB_EDITED || !context.Behavior)
        return 0;
    BlockAccess block(context);
    KeepOneKeyPerOutput(block);
    return 0;
}

// The magnitude of the selected half-axis when it holds the value.
bool HalfAxis(const NuVector& in, int selector, float& magnitude)
{
    // Selectors run x+, x-, y+, y-, z+, z- from 0 to 5. Selector 3 picks y (3 / 2 = 1) and, being
    // odd, its negative half: a y of -0.4 gives 0.4. On failure the magnitude is left untouched.
    if (selector < 0 || selector > 5)
        return false;
    // Indexing from x relies on x, y and z lying next to each other in NuVector.
    const float value = (&in.x)[selector / 2];
    const bool positive = selector % 2 == 0;
    // Zero belongs to the positive half, so no value is held by both halves of an axis.
    if (positive ? value < 0.0f : value >= 0.0f)
        return false;
    magnitude = positive ? value : -value;
    return true;
}

int RunJoystickVectorMapper(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Parameter 0 is the vector; 1 to 4 are JX+, JX-, JY+ and JY-, the order MapJoystickVector
    // expects.
    const int selectors[4] = { block.Input(1, 0), block.Input(2, 0), block.Input(3, 0), block.Input(4, 0) };
    block.SetOutput(0, MapJoystickVector(block.Input(0, NuVector()), selectors));
    block.Switch(0, 0);
    return BlockAccess::Done;
}

} // namespace

// The selectors are applied in order, so when both selectors of an output axis hold, the minus one
// wins. With selectors 0 and 2 for x, an input of (0.5, 0.3, 0) first sets x to 0.5 and then to
// -0.3.
NuVector MapJoystickVector(const NuVector& in, const int selectors[4])
{
    NuVector out;
    float magnitude = 0.0f;
    if (HalfAxis(in, selectors[0], magnitude))
        out.x = magnitude;
    if (HalfAxis(in, selectors[1], magnitude))
        out.x = -magnitude;
    if (HalfAxis(in, selectors[2], magnitude))
        out.y = magnitude;
    if (HalfAxis(in, selectors[3], magnitude))
        out.y = -magnitude;
    return out;
}

OXERROR CreateJoystickWaiterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Joystick Waiter", [](OXBehaviorPrototype& prototype) {
        DeclareJoystickWaiter(prototype, BF_JOY_AXIS_TYPE_GUID, FilterType, "-1.0,-1.0");
        prototype.DeclareOutParameter("Sliders Diff", OXTYPE_FLOAT, "0.0");
        prototype.SetBehaviorFlags(0x2000000);
        prototype.SetFunction(JoystickWaiterFunction);
        prototype.SetBehaviorCallbackFct(JoystickWaiterCallback, AllCallbackMessages);
    });
}

OXERROR CreateKeyWaiterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_Key Waiter",
                              [](OXBehaviorPrototype& prototype) { DeclareKeyWaiter(prototype, true); });
}

OXERROR CreateKeySwitchPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_KeySwitch", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        // Must stay the second input, since the run function tests it by number.
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Out 0");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareInParameter("Key 0", OXTYPE_KEYBOARDKEY);
        prototype.DeclareInParameter("Key 1", OXTYPE_KEYBOARDKEY);
        prototype.SetBehaviorFlags(0x4000000);
        prototype.SetFunction(RunKeySwitch);
        prototype.SetBehaviorCallbackFct(KeySwitchCallback, AllCallbackMessages);
    });
}

OXERROR CreateJoystickVectorMapperPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_JoystickVectorMapper", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Do");
        prototype.DeclareOutput("Done");
        prototype.DeclareInParameter("InVector", OXTYPE_VECTOR);
        prototype.DeclareInParameter("JX+", OXTYPE_INT);
        prototype.DeclareInParameter("JX-", OXTYPE_INT);
        prototype.DeclareInParameter("JY+", OXTYPE_INT);
        prototype.DeclareInParameter("JY-", OXTYPE_INT);
        prototype.DeclareOutParameter("OutVector", OXTYPE_VECTOR);
        prototype.SetFunction(RunJoystickVectorMapper);
    });
}
