/*
 * Copies gain, pitch and pan of the targeted wave sound to the output parameters and passes the
 * activation on in the same call; when the target is no wave sound it returns a parameter error
 * and leaves outputs and pins untouched.
 */
#include "GetSoundProperties.h"

#include "BlockAccess.h"
#include "OXBuiltinParameterTypes.h"
#include "OXWaveSound.h"

namespace {

// These are positions in the order the prototype declares its output parameters, so both must
// change together.
enum OutputParameters { GainOutput = 0, PitchOutput, PanOutput };

int RunGetSoundProperties(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXWaveSound* sound = OXWaveSound::Cast(context.Behavior->GetTarget());
    if (!sound)
        return BlockAccess::ParameterError;
    block.SetOutput(GainOutput, sound->GetGain());
    block.SetOutput(PitchOutput, sound->GetPitch());
    block.SetOutput(PanOutput, sound->GetPan());
    block.Switch(0, 0);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateGetSoundPropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_GetSoundProperties", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("Gain", OXTYPE_FLOAT, "0.0f");
        prototype.DeclareOutParameter("Pitch", OXTYPE_FLOAT, "0.0f");
        prototype.DeclareOutParameter("Pan", OXTYPE_FLOAT, "0.0f");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunGetSoundProperties);
    });
}
