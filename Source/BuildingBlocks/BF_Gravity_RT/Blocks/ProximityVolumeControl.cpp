/*
 * Fades a sound with the distance between two entities. Each run first settles from the pins and
 * the stored status whether the block is on, then turns the squared distance into a closeness and
 * the closeness into a gain. While on, it asks to run again next frame; when off, it sets the gain
 * one last time, fires Off and ends. The two curve functions keep no state.
 */
#include "ProximityVolumeControl.h"

#include <cmath>

#include "BlockAccess.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "OXWaveSound.h"

namespace {

enum Pins { OnPin = 0, OffPin };
enum Parameters { FirstObjectParameter = 0, SecondObjectParameter, NearParameter, FarParameter, SoundParameter };
enum Locals { StatusLocal = 0 };

constexpr OXGUID WaveSoundType(0x4BF74E5E, 0x45F409EF);

// Off is tested first, so it wins when both pins are active. With neither active, the status
// stored by an earlier run decides.
bool UpdateStatus(BlockAccess& block)
{
    if (block.Take(OffPin)) {
        block.SetLocal(StatusLocal, 0);
        return false;
    }
    if (block.Take(OnPin)) {
        block.Fire(OnPin);
        block.SetLocal(StatusLocal, 1);
        return true;
    }
    return block.BoolLocal(StatusLocal, false);
}

int RunProximityVolumeControl(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const bool on = UpdateStatus(block);
    OX3dEntity* first = block.EntityInput(FirstObjectParameter);
    OX3dEntity* second = block.EntityInput(SecondObjectParameter);
    if (!first || !second)
        return BlockAccess::ParameterError;
    NuVector relative;
    // The position is taken in the first entity's frame, so the vector runs from the first to the
    // second.
    second->GetPosition(&relative, first);
    const float nearDistance = block.Input(NearParameter, 0.0f);
    const float farDistance = block.Input(FarParameter, 10.0f);
    const float closeness = ProximityCloseness(relative.SquareMagnitude(), nearDistance * nearDistance,
                                               farDistance * farDistance);
    OXWaveSound* sound = OXWaveSound::Cast(context.Behavior->GetInputParameterObject(SoundParameter));
    if (!sound)
        return BlockAccess::ParameterError;
    sound->SetGain(ProximityGain(closeness));
    if (on)
        return BlockAccess::ActivateNextFrame;
    block.Fire(OffPin);
    return BlockAccess::Done;
}

} // namespace

// The fade is linear in the squared distance: with near 0 and far 10, a distance of 5 gives 1 -
// 25/100 = 0.75.
float ProximityCloseness(float squaredDistance, float squaredNear, float squaredFar)
{
    if (squaredFar - squaredNear > 0.0f) {
        if (squaredDistance >= squaredFar)
            return 0.0f;
        if (squaredDistance <= squaredNear)
            return 1.0f;
        return 1.0f - (squaredDistance - squaredNear) / (squaredFar - squaredNear);
    }
    // When far does not exceed near there is no range to divide by, so the fade becomes a step at
    // the near distance.
    return squaredDistance <= squaredNear ? 1.0f : 0.0f;
}

// Closeness 1 gives 50 * 0.02 = 1, 0.5 gives about 0.14 and exactly 0 gives 0.02.
float ProximityGain(float closeness)
{
    if (closeness > 1.0f)
        return 1.0f;
    if (closeness < 0.0f)
        return 0.0f;
    return std::pow(50.0f, closeness) * 0.02f;
}

OXERROR CreateProximityVolumeControlPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF ProximityVolumeControl", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("On");
        prototype.DeclareOutput("Off");
        prototype.DeclareInParameter("Object #1", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Object #2", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Near-Distance", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Far-Distance", OXTYPE_FLOAT, "10");
        prototype.DeclareInParameter("Sound", WaveSoundType);
        prototype.DeclareLocalParameter("Status", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunProximityVolumeControl);
    });
}
