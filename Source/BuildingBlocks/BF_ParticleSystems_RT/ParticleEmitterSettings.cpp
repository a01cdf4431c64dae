// The block's settings and input parameters copied into the emitter: the
// settings when they change, with the pins they switch on and off, the
// input parameters every frame. A pin that its flags leave out is not read
// and the field keeps its last value.
#include <cstdio>

#include "BlockAccess.h"
#include "NuColor.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterLocal.h"
#include "OXSceneParameterTypes.h"
#include "ParticleEmitter.h"
#include "ParticleManager.h"
#include "ParticleSystemPins.h"

namespace {

// Takes the block's name, then its owner's name, in that order.
constexpr const char* VersionMessage = "Wrong Particle System Version. Please Delete and Reattach : %s on object %s";
// Takes the block's name, the owner's name, the number asked for and the number kept; the last two
// have to be passed as int to match %d.
constexpr const char* PoolMessage = "%s on object %s: no memory for %d particles, the system keeps its %d";
// The size counts the terminating zero, so snprintf cuts a line with long names at 255 characters
// instead of running past the buffer.
constexpr int ConsoleLineSize = 256;

// Turns a missing object or a missing name into an empty string, because handing a null pointer to
// %s is undefined.
const char* NameOf(const OXObject* object)
{
    const char* name = object ? object->GetName() : nullptr;
    return name ? name : "";
}

// Starts from the engine's own behaviour context when there is one, otherwise from a default one.
// Behavior is set last because the assignment from the engine replaces the whole structure and
// would wipe it.
OXBehaviorContext ContextFor(OXBehavior& behavior)
{
    OXBehaviorContext context;
    if (OXContext* engine = behavior.GetOXContext())
        context = engine->GetBehaviorContext();
    context.Behavior = &behavior;
    return context;
}

// The bool parameter reduces a masked flag to yes or no: Evolutions & EvolveTexture gives 4, which
// arrives here as true and goes on as 1.
void Enable(OXBehavior& behavior, int input, bool enabled) { behavior.EnableInputParameter(input, enabled ? 1 : 0); }

// The impact pins: "Impacts Loop In", "Impacts Loop Out" and the four
// impact parameters, made once, or taken away.
void ShapeImpactPins(BlockAccess& block, bool impacts)
{
    OXBehavior& behavior = block.Behavior();
    if (!impacts) {
        // A count above the index means the pin exists, so taking the pins away twice does nothing
        // the second time.
        if (behavior.GetInputCount() > ImpactsLoopIn)
            behavior.DeleteInput(ImpactsLoopIn);
        if (behavior.GetOutputCount() > ImpactsLoopOut)
            behavior.DeleteOutput(ImpactsLoopOut);
        // Runs from the highest index down, so that removing one pin cannot shift another that is
        // still to be removed.
        for (int output = ImpactTextureCoordinates; output >= ImpactPosition; --output)
            if (output < behavior.GetOutputParameterCount())
                block.DestroyOutputParameter(output);
        return;
    }
    // The new input lands at index ImpactsLoopIn only when exactly that many inputs exist. Once it
    // has been made the count is higher, and this return leaves the existing pins alone each time
    // the settings are read again.
    if (behavior.GetInputCount() != ImpactsLoopIn)
        return;
    // Clears whatever output parameters are there, so that the four made below start at the first
    // index.
    while (behavior.GetOutputParameterCount() > 0)
        block.DestroyOutputParameter(behavior.GetOutputParameterCount() - 1);
    behavior.CreateInput("Impacts Loop In");
    behavior.CreateOutput("Impacts Loop Out");
    // The order of these four calls fixes their indices, which the removal above addresses as the
    // range from ImpactPosition to ImpactTextureCoordinates; a new one cannot be slipped in
    // between without changing those constants.
    behavior.CreateOutputParameter("Impact Position", OXTYPE_VECTOR);
    behavior.CreateOutputParameter("Impact Direction", OXTYPE_VECTOR);
    behavior.CreateOutputParameter("Impact Object", OXTYPE_3DENTITY);
    behavior.CreateOutputParameter("Impact Texture Coordinates", OXTYPE_2DVECTOR);
}

} // namespace

// Stores the flags first and derives the pins from them. ReadPins tests the same Evolutions,
// Variances, Deflectors and Interactors fields, so it depends on this having run since the
// settings last changed.
void ParticleEmitter::ReadSettings(OXBehavior& behavior)
{
    const OXBehaviorContext context = ContextFor(behavior);
    BlockAccess block(context);
    // An older layout has something else than a message here; its fields
    // stay as they were until the block is attached again.
    OXParameterLocal* message = behavior.GetLocalParameter(DeflectorMessageSetting);
    // Only a parameter of another type ends the read here; a block with no parameter at that index
    // passes the test and goes on.
    if (message && message->GetGUID() != OXTYPE_MESSAGE) {
        if (Context) {
            char line[ConsoleLineSize];
            std::snprintf(line, sizeof line, VersionMessage, NameOf(&behavior), NameOf(behavior.GetOwner()));
            Context->OutputToConsole(line, 1);
        }
        return;
    }

    // The fallback of 0 makes an unreadable setting leave the pool alone. A request for 2000000 is
    // cut to 1048576, and the cut number is the one a failure message reports.
    int poolSize = block.Local<int>(MaximumNumberSetting, 0);
    if (poolSize > LargestPool)
        poolSize = LargestPool;
    // Rebuilding loses every live particle, so an unchanged size is skipped; zero and negative
    // sizes keep the current pool too.
    if (poolSize > 0 && poolSize != PoolSize) {
        const int previous = PoolSize;
        // InitPool takes its size from PoolSize, so the field has to change before the call. On
        // failure the old pool stays and the old number must come back with it: from 100 to a
        // failed 5000, PoolSize returns to 100, the count of records that really exist.
        PoolSize = poolSize;
        if (!InitPool()) {
            PoolSize = previous;
            if (Context) {
                char line[ConsoleLineSize];
                std::snprintf(line, sizeof line, PoolMessage, NameOf(&behavior), NameOf(behavior.GetOwner()), poolSize,
                              previous);
                Context->OutputToConsole(line, 1);
            }
        }
    }

    // The display switch is held by the manager, not by this emitter, so the block that read its
    // settings last decides it.
    if (ParticleManager* manager = FindParticleManager(Context))
        manager->SetDisplayInteractors(block.BoolLocal(DisplaySetting, true) ? 1 : 0);

    Rendering = block.Local<int32_t>(RenderingSetting, Rendering);
    // Follows the line above because it is derived from the new value; it becomes null when that
    // value has no renderer.
    RenderCallback = RendererOf(Rendering);
    SourceBlend = block.Local<int32_t>(SourceBlendSetting, SourceBlend);
    DestinationBlend = block.Local<int32_t>(DestinationBlendSetting, DestinationBlend);

    Interactors = Deflectors = Evolutions = Variances = 0;
    Evolutions = block.Local<int32_t>(EvolutionsSetting, 0);
    // Each evolution flag governs the pins of its end value; without the flag ReadPins does not
    // read the ending size, ending colour or texture speed.
    Enable(behavior, EndingSizePin, Evolutions & EvolveSize);
    Enable(behavior, EndingColorPin, Evolutions & EvolveColor);
    Enable(behavior, TextureSpeedPin, Evolutions & EvolveTexture);
    Enable(behavior, TextureLoopPin, Evolutions & EvolveTexture);

    Variances = block.Local<int32_t>(VariancesSetting, 0);
    Enable(behavior, SpeedVariancePin, Variances & VarySpeed);
    Enable(behavior, AngularSpeedVariancePin, Variances & VaryAngularSpeed);
    Enable(behavior, LifespanVariancePin, Variances & VaryLifespan);
    Enable(behavior, EmissionVariancePin, Variances & VaryEmission);
    Enable(behavior, InitialSizeVariancePin, Variances & VaryInitialSize);
    // The bounce, weight and surface variance pins get only a provisional state here, from
    // Variances alone. The calls after Deflectors and Interactors are read settle them, so those
    // must stay below this block.
    Enable(behavior, BounceVariancePin, Variances & VaryBounce);
    Enable(behavior, WeightVariancePin, Variances & VaryWeight);
    Enable(behavior, SurfaceVariancePin, Variances & VarySurface);
    Enable(behavior, InitialColorVariancePin, Variances & VaryInitialColor);
    Enable(behavior, InitialTextureFrameVariancePin, Variances & VaryInitialTexture);
    // An ending variance needs both its evolution and its variance flag: Variances of 0x400
    // without EvolveColor leaves the pin off.
    Enable(behavior, EndingColorVariancePin, (Evolutions & EvolveColor) && (Variances & VaryEndingColor));
    Enable(behavior, EndingSizeVariancePin, (Evolutions & EvolveSize) && (Variances & VaryEndingSize));
    Enable(behavior, TextureSpeedVariancePin, (Evolutions & EvolveTexture) && (Variances & VaryTextureSpeed));

    Deflectors = block.Local<int32_t>(DeflectorsSetting, 0);
    // The mask drops OutputImpacts and DieOnImpact, which are no kinds of deflector: a setting of
    // 0xC0 gives 0 here and the pin stays off, while 0x48 gives 8 and turns it on.
    Enable(behavior, BouncePin, Deflectors & DeflectAnyKind);
    Enable(behavior, BounceVariancePin, (Deflectors & DeflectAnyKind) && (Variances & VaryBounce));
    ShapeImpactPins(block, Deflectors & OutputImpacts);

    Interactors = block.Local<int32_t>(InteractorsSetting, 0);
    Enable(behavior, WeightPin, Interactors & InteractGravity);
    Enable(behavior, WeightVariancePin, (Interactors & InteractGravity) && (Variances & VaryWeight));
    // One of the three surface interactors is enough, since the mask combines them.
    Enable(behavior, SurfacePin, Interactors & InteractWithSurface);
    Enable(behavior, SurfaceVariancePin, (Interactors & InteractWithSurface) && (Variances & VarySurface));

    ObjectsGroupId = block.Local<OX_ID>(ObjectsSetting, 0);
    // Falls back on the present value, which is -1 until a message has been read.
    DeflectorMessage = block.Local<int32_t>(DeflectorMessageSetting, DeflectorMessage);
}

// Each read passes the field itself as the fallback, so a pin that yields nothing leaves the last
// value in force.
void ParticleEmitter::ReadPins(OXBehavior& behavior)
{
    const OXBehaviorContext context = ContextFor(behavior);
    const BlockAccess block(context);
    YawVariance = block.Input(YawVariancePin, YawVariance);
    PitchVariance = block.Input(PitchVariancePin, PitchVariance);
    Speed = block.Input(SpeedPin, Speed);
    // A cleared flag does not zero the variance. The field may still hold an old number, so
    // whether the variance counts has to be told from the flag and not from the field.
    if (Variances & VarySpeed)
        SpeedVariance = block.Input(SpeedVariancePin, SpeedVariance);
    AngularSpeed = block.Input(AngularSpeedPin, AngularSpeed);
    if (Variances & VaryAngularSpeed)
        AngularSpeedVariance = block.Input(AngularSpeedVariancePin, AngularSpeedVariance);
    InitialSize = block.Input(InitialSizePin, InitialSize);
    if (Variances & VaryInitialSize)
        InitialSizeVariance = block.Input(InitialSizeVariancePin, InitialSizeVariance);
    // The nesting repeats the condition under which ReadSettings enabled the ending variance pin;
    // the two have to change together.
    if (Evolutions & EvolveSize) {
        EndingSize = block.Input(EndingSizePin, EndingSize);
        if (Variances & VaryEndingSize)
            EndingSizeVariance = block.Input(EndingSizeVariancePin, EndingSizeVariance);
    }
    LifeSpan = block.Input(LifespanPin, LifeSpan);
    if (Variances & VaryLifespan)
        LifeSpanVariance = block.Input(LifespanVariancePin, LifeSpanVariance);
    // This is the limit on live particles, separate from PoolSize, which the setting sets. It may
    // change every frame without rebuilding the pool, and it is not held to PoolSize here;
    // NewParticle also stops when the free list is empty.
    MaximumNumber = block.Input(MaximumNumberPin, MaximumNumber);
    Emission = block.Input(EmissionPin, Emission);
    if (Variances & VaryEmission)
        EmissionVariance = block.Input(EmissionVariancePin, EmissionVariance);
    InitialColor = block.Input(InitialColorPin, InitialColor);
    if (Variances & VaryInitialColor)
        InitialColorVariance = block.Input(InitialColorVariancePin, InitialColorVariance);
    if (Evolutions & EvolveColor) {
        EndingColor = block.Input(EndingColorPin, EndingColor);
        if (Variances & VaryEndingColor)
            EndingColorVariance = block.Input(EndingColorVariancePin, EndingColorVariance);
    }
    // Kept as an id and not a pointer, so the texture is to be looked up again when it is used.
    TextureId = block.Input(TexturePin, TextureId);
    InitialTextureFrame = block.Input(InitialTextureFramePin, InitialTextureFrame);
    if (Variances & VaryInitialTexture)
        InitialTextureFrameVariance = block.Input(InitialTextureFrameVariancePin, InitialTextureFrameVariance);
    if (Evolutions & EvolveTexture) {
        TextureSpeed = block.Input(TextureSpeedPin, TextureSpeed);
        if (Variances & VaryTextureSpeed)
            TextureSpeedVariance = block.Input(TextureSpeedVariancePin, TextureSpeedVariance);
    }
    TextureFrameCount = block.Input(TextureFrameCountPin, TextureFrameCount);
    TextureLoop = block.Input(TextureLoopPin, TextureLoop);
    if (Deflectors) {
        Bounce = block.Input(BouncePin, Bounce);
        if (Variances & VaryBounce)
            BounceVariance = block.Input(BounceVariancePin, BounceVariance);
    }
    // Weight is read under the gravity flag because ApplyGravity is what multiplies by it.
    if (Interactors & InteractGravity) {
        Weight = block.Input(WeightPin, Weight);
        if (Variances & VaryWeight)
            WeightVariance = block.Input(WeightVariancePin, WeightVariance);
    }
    if (Interactors & InteractWithSurface) {
        Surface = block.Input(SurfacePin, Surface);
        if (Variances & VarySurface)
            SurfaceVariance = block.Input(SurfaceVariancePin, SurfaceVariance);
    }
}
