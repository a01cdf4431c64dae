// The setters of one property of a wave sound, playing or not: each hands
// its parameters to one method of the sound. Pitch, panning and volume also
// run in their older form, whose first input is the sound.
#include <initializer_list>

#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "OXWaveSound.h"
#include "SoundsBlocks.h"
#include "SoundsDeclarations.h"

namespace {

// Mask registered together with OlderFormCallback. The callback still compares the message with
// OXCB_LOAD itself and answers 0 to other messages.
constexpr uint32_t LoadMessageBit = 0x200;

// Reads the parameters from the first given on and calls the sound.
using Apply = void (*)(const BlockAccess& block, OXWaveSound& sound, int first);

// As with the other Apply functions, the index is relative: the frequency is input 0 in the
// current form and input 1 in the older one, where the sound comes first.
void ApplyPitch(const BlockAccess& block, OXWaveSound& sound, int first)
{
    sound.SetPitch(block.Input<float>(first, 0.0f));
}

void ApplyPan(const BlockAccess& block, OXWaveSound& sound, int first)
{
    sound.SetPan(block.Input<float>(first, 0.0f));
}

void ApplyVolume(const BlockAccess& block, OXWaveSound& sound, int first)
{
    sound.SetGain(block.Input<float>(first, 1.0f));
}

void ApplyPriority(const BlockAccess& block, OXWaveSound& sound, int first)
{
    sound.SetPriority(block.Input<float>(first, 0.0f));
}

void ApplyRange(const BlockAccess& block, OXWaveSound& sound, int first)
{
    // The minimum is read at the first offset and the maximum right after it, so the declaration
    // order in CreateSetSoundRangePrototype has to stay as it is.
    sound.SetMinMaxDistance(block.Input<float>(first, 1.0f), block.Input<float>(first + 1, 100.0f), 1);
}

// The parameters are angles in radians; the sound takes degrees.
float Degrees(float radians) { return radians * 180.0f / 3.1415927f; }

void ApplyCone(const BlockAccess& block, OXWaveSound& sound, int first)
{
    float inside = 0.0f;
    float outside = 0.0f;
    float outsideGain = 0.0f;
    sound.GetCone(&inside, &outside, &outsideGain);
    inside = block.Input<float>(first, inside);
    outside = block.Input<float>(first + 1, outside);
    outsideGain = block.Input<float>(first + 2, outsideGain);
    // Only the two angles are converted: an input of 1.5707964 radians reaches the sound as 90
    // degrees. The outside gain is not an angle and goes through unchanged.
    sound.SetCone(Degrees(inside), Degrees(outside), outsideGain);
}

void ApplyType(const BlockAccess& block, OXWaveSound& sound, int first)
{
    // The integer is cast without a mapping, so the numbers of the registered enumeration have to
    // match OX_WAVESOUND_TYPE: choosing "Point" arrives here as 2.
    sound.SetType(static_cast<OX_WAVESOUND_TYPE>(block.Input<int>(first, 0)));
}

// Three inputs in a row are used: the object, then the position, then the direction. Position and
// direction are local copies, and the sound gets pointers to them that are valid only until this
// function returns.
void ApplyPosition(const BlockAccess& block, OXWaveSound& sound, int first)
{
    NuVector position = block.Input<NuVector>(first + 1, NuVector(0.0f, 0.0f, 0.0f));
    NuVector direction = block.Input<NuVector>(first + 2, NuVector(0.0f, 0.0f, 1.0f));
    sound.PositionSound(block.ObjectInput(first), &position, &direction, 0);
}

// The Apply function is a template argument because SetFunction takes a plain function and has no
// place for extra data; each setter thus gets its own instance. The sound is the block's target,
// so parameters start at 0. Switch comes before the lookup, so it runs without a sound too, and
// the result is Done either way.
template <Apply apply>
int RunSetter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    if (OXWaveSound* sound = TargetSound(block))
        apply(block, *sound, 0);
    return BlockAccess::Done;
}

// Same steps as RunSetter, but the sound comes from input 0 and the parameters start at 1. Passing
// 0 here would make the Apply function read the sound input as its value.
template <Apply apply>
int RunOlderSetter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    if (OXWaveSound* sound = SoundInput(block, 0))
        apply(block, *sound, 1);
    return BlockAccess::Done;
}

// Swaps the run function of this one behaviour when it is loaded with a sound as its first input.
// The prototype keeps RunSetter, so behaviours in the current form are unaffected.
template <Apply apply>
int OlderFormCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (context.CallbackMessage == OXCB_LOAD && IsOlderForm(block))
        block.Behavior().SetFunction(RunOlderSetter<apply>);
    return 0;
}

// One input parameter to declare. Default is the text form of the starting value, or null where
// there is none, as for the object of "Position Sound".
struct SetterParameter
{
    const char* Name;
    OXGUID Type;
    const char* Default;
};

// Builds a prototype with one "In", one "Out" and the listed parameters, run by RunSetter for the
// given Apply function. The lambda captures by reference, so it and the parameter list are usable
// only until this function returns.
template <Apply apply>
OXERROR MakeSetterPrototype(OXBehaviorPrototype** result, const char* name,
                            std::initializer_list<SetterParameter> parameters, bool olderForm = false,
                            OX_BEHAVIORPROTOTYPE_FLAGS flags = PrototypeNormal)
{
    return MakeBlockPrototype(
        result, name,
        [&](OXBehaviorPrototype& prototype) {
            prototype.DeclareInput("In");
            prototype.DeclareOutput("Out");
            // A parameter's place in the list becomes the index its Apply function reads, so
            // reordering a list means changing the offsets there as well.
            for (const SetterParameter& parameter : parameters)
                prototype.DeclareInParameter(parameter.Name, parameter.Type, parameter.Default);
            prototype.SetBehaviorFlags(TargetableBlock);
            prototype.SetFunction(RunSetter<apply>);
            if (olderForm)
                prototype.SetBehaviorCallbackFct(OlderFormCallback<apply>, LoadMessageBit);
        },
        flags);
}

} // namespace

OXERROR CreatePitchControlPrototype(OXBehaviorPrototype** result)
{
    // The final true adds the load callback, so behaviours whose first input is the sound keep
    // working.
    return MakeSetterPrototype<ApplyPitch>(result, "Pitch Control", { { "Frequency", OXTYPE_FLOAT, "1" } }, true);
}

OXERROR CreatePanningControlPrototype(OXBehaviorPrototype** result)
{
    return MakeSetterPrototype<ApplyPan>(result, "Panning Control", { { "Position", OXTYPE_PERCENTAGE, "0" } },
                                         true);
}

OXERROR CreateVolumeControlPrototype(OXBehaviorPrototype** result)
{
    return MakeSetterPrototype<ApplyVolume>(result, "Volume Control", { { "Volume", OXTYPE_FLOAT, "1" } }, true);
}

OXERROR CreateSetPriorityPrototype(OXBehaviorPrototype** result)
{
    // The older-form argument is spelled out as false only because the flags come after it.
    return MakeSetterPrototype<ApplyPriority>(result, "Set Priority", { { "Priority", OXTYPE_FLOAT, "0.5" } },
                                              false, PrototypeObsolete);
}

OXERROR CreateSetSoundRangePrototype(OXBehaviorPrototype** result)
{
    return MakeSetterPrototype<ApplyRange>(
        result, "Set Sound Range",
        { { "Min distance", OXTYPE_FLOAT, "1.0" }, { "Max distance", OXTYPE_FLOAT, "100.0" } });
}

OXERROR CreateSetSoundConeValuesPrototype(OXBehaviorPrototype** result)
{
    // The order is the one ApplyCone reads: inside angle at 0, outside angle at 1, outside volume
    // at 2.
    return MakeSetterPrototype<ApplyCone>(result, "Set Sound Cone Values",
                                          { { "Inside Angle", OXTYPE_ANGLE, "15.0" },
                                            { "Outside Angle", OXTYPE_ANGLE, "30.0" },
                                            { "Outside Cone Volume", OXTYPE_FLOAT, "0.0" } });
}

OXERROR CreateSetSoundTypePrototype(OXBehaviorPrototype** result)
{
    // "Point" is a label of the enumeration that SoundsInit registers under SOUND_TYPE_GUID;
    // renaming it there means renaming it here.
    return MakeSetterPrototype<ApplyType>(result, "Set Sound Type", { { "Sound Type", SOUND_TYPE_GUID, "Point" } });
}

OXERROR CreatePositionSoundPrototype(OXBehaviorPrototype** result)
{
    return MakeSetterPrototype<ApplyPosition>(result, "Position Sound",
                                              { { "Object", OXTYPE_3DENTITY, nullptr },
                                                { "Position", OXTYPE_VECTOR, "0,0,0" },
                                                { "Direction", OXTYPE_VECTOR, "0,0,1" } });
}
