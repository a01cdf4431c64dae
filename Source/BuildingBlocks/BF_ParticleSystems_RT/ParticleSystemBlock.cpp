/*
 * Runs a particle block: it declares the prototype, does the per-frame work and answers the
 * engine's messages. Attach and Load have the ParticleManager create an emitter and keep its
 * handle in a local; later calls get the emitter back through EmitterOfBlock and stop when there
 * is none. A frame run reads the inputs and pins, emits, updates, reports one impact and asks for
 * another run while the block is active or particles live. The messages switch the entity between
 * two looks: the emitter's shape mesh for editing, and the post-render callback that draws
 * particles during play. Activity bits and accumulated emission time stay in locals between runs.
 */
#include "ParticleSystemBlock.h"

#include "BlockAccess.h"
#include "EmitterShapes.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXSceneParameterTypes.h"
#include "ParticleManager.h"
#include "ParticleRenderers.h"
#include "ParticleSystemPins.h"
#include "ParticleTypes.h"

namespace {

constexpr OXGUID BlendFactorType(0x089E28D4, 0x2EF031D2);
constexpr uint32_t ParticleBehaviorFlags = 0x0B000000;
constexpr uint32_t FrameEntityFlag = 0x2;
// Drawn in the transparent pass, after what it lies over.
constexpr uint32_t RenderLastState = 0x10000;
// Fallback for the DeltaTime pin; keep it equal to the "20.0" the prototype declares for that pin.
constexpr float DefaultDeltaTime = 20.0f;
constexpr const char* FrameMessage = "You can only attach this particular system to a Frame";

ParticleManager* ManagerOf(OXBehavior& behavior) { return FindParticleManager(behavior.GetOXContext()); }

// May be null, which the callers here test before using the entity.
OX3dEntity* OwnerEntity(OXBehavior& behavior) { return OX3dEntity::Cast(behavior.GetOwner()); }

// The emitter keeps the mesh's id, not a pointer, so the mesh is looked up anew on each call. An
// id of 0 or an emitter without a context gives null.
OXMesh* ShapeMeshOf(const ParticleEmitter& emitter)
{
    return emitter.Context && emitter.ShapeMeshId ? OXMesh::Cast(emitter.Context->GetObjectA(emitter.ShapeMeshId))
                                                  : nullptr;
}

// Takes the mesh off the owner but leaves ShapeMeshId alone, so ShowShapeMesh can find the mesh
// again later.
void RemoveShapeMesh(OXBehavior& behavior, const ParticleEmitter& emitter)
{
    OX3dEntity* owner = OwnerEntity(behavior);
    if (OXMesh* mesh = ShapeMeshOf(emitter); owner && mesh)
        owner->RemoveMesh(mesh);
}

void ShowShapeMesh(OXBehavior& behavior, const ParticleEmitter& emitter)
{
    OX3dEntity* owner = OwnerEntity(behavior);
    if (OXMesh* mesh = ShapeMeshOf(emitter); owner && mesh)
        owner->SetCurrentMesh(mesh, 1);
}

// A handle of 0 means the block has no emitter: EmitterOfBlock then returns null without asking
// the manager.
void StoreHandle(BlockAccess& block, uint32_t handle) { block.SetLocal(EmitterLocal, handle); }

// Every frame: the pins into the fields; the time-dependent system reads
// its delay as a rate, the object system its entity's current mesh.
void ReadFramePins(BlockAccess& block, ParticleEmitter& emitter)
{
    OXBehavior& behavior = block.Behavior();
    // The current rate is passed as the fallback, so reading the pin without a value does not
    // reset it.
    if (auto* timed = dynamic_cast<TimePointEmitter*>(&emitter))
        timed->EmissionRate = block.Input(EmissionDelayPin, timed->EmissionRate);
    emitter.ReadPins(behavior);
    // Fetched again each frame because the entity's current mesh can change between frames; an
    // owner that is no 3D entity leaves it null.
    if (auto* object = dynamic_cast<ObjectEmitter*>(&emitter)) {
        OX3dEntity* entity = OwnerEntity(behavior);
        object->Mesh = entity ? entity->GetCurrentMesh() : nullptr;
    }
}

// Chooses the way to emit by the emitter's dynamic type. Wave and time-dependent emitters return
// early and leave emissionTime as it is; the others hand it to EmitFrame, and
// ParticleSystemFunction stores the result for the next frame.
void Emit(BlockAccess& block, ParticleEmitter& emitter, float& emissionTime)
{
    if (auto* wave = dynamic_cast<WaveEmitter*>(&emitter)) {
        wave->Emit();
        return;
    }
    if (auto* timed = dynamic_cast<TimePointEmitter*>(&emitter)) {
        timed->Emit();
        return;
    }
    // Here the first pin is a delay in time, unlike in ReadFramePins, where the time-dependent
    // emitter takes the same pin as its rate.
    emitter.EmitFrame(emissionTime, block.Input(EmissionDelayPin, 0.0f), block.Input(EmissionDelayVariancePin, 0.0f));
}

// One impact a run; a script loops "Impacts Loop Out" back to "Impacts
// Loop In" to read all impacts of a frame.
void OutputImpact(BlockAccess& block, ParticleEmitter& emitter)
{
    // NextImpact is a cursor into Impacts. With three impacts the frame run reports number 0 and
    // two loop runs report 1 and 2; a further loop run finds 3 >= 3, fires nothing, and so ends
    // the script's loop.
    if (emitter.NextImpact >= emitter.Impacts.Size())
        return;
    // The cursor moves on before the output fires, so the loop run that follows gets the next
    // impact.
    const ParticleImpact& impact = emitter.Impacts[emitter.NextImpact++];
    block.SetOutput(ImpactPosition, impact.Position);
    block.SetOutput(ImpactDirection, impact.Direction);
    block.SetOutputObject(ImpactObject, impact.Object);
    block.SetOutput(ImpactTextureCoordinates, impact.TextureCoordinates);
    block.Fire(ImpactsLoopOut);
}

// Both the frame run and the impact-loop run end here. After "Off" with 40 particles alive,
// activity is 0 but the block keeps asking for the next frame until the count reaches 0; stopping
// earlier would leave those particles hanging unmoved.
int Finish(BlockAccess& block, ParticleEmitter& emitter, int activity)
{
    if (activity != 0 || emitter.ParticleCount > 0)
        return BlockAccess::ActivateNextFrame;
    // Comes before "Exit Off" so that the entity no longer draws this emitter when the script goes
    // on.
    ParticleSystemInstallRenderer(block.Behavior(), 0);
    block.Fire(ExitOff);
    return BlockAccess::Done;
}

// Serves both Attach and Load. The old emitter has to go before its handle is overwritten, as the
// block has no other way to find it. When no emitter can be made the result is still 0, and later
// runs answer ParameterError.
int LoadEmitter(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    ParticleManager* manager = ManagerOf(behavior);
    OXContext* context = behavior.GetOXContext();
    // A handle left by an earlier Load of this block goes with its emitter;
    // one read from a file names nothing.
    if (ParticleEmitter* previous = EmitterOfBlock(behavior); previous && manager)
        manager->DeleteEmitter(previous);
    OXBeObject* owner = behavior.GetOwner();
    ParticleEmitter* emitter =
        manager ? manager->CreateEmitter(behavior.GetPrototypeGuid(), owner ? owner->GetID() : 0) : nullptr;
    // Written even on failure: the 0 then replaces the handle of the emitter just deleted, or a
    // stale one from a file.
    StoreHandle(block, emitter ? emitter->Handle : 0);
    if (!emitter)
        return 0;
    // Ties the emitter to this block. EmitterOfBlock compares this id, so before it is set the
    // block cannot find its own emitter.
    emitter->Behavior = behavior.GetID();
    // The shape mesh is the editing look, so it is not put on while the context plays.
    if (context && !context->IsPlaying())
        ShowShapeMesh(behavior, *emitter);
    emitter->ReadSettings(behavior);
    ReadFramePins(block, *emitter);
    // Starts from zero here; switching the block on replaces this with a full delay.
    block.SetLocal(EmissionTimeLocal, 0.0f);
    return 0;
}

// Checks the owner before anything is created, so a refused attachment leaves no emitter behind.
int Attach(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const OXGUID guid = behavior.GetPrototypeGuid();
    OX3dEntity* owner = OwnerEntity(behavior);
    // Object and curve systems skip the owner check altogether; the other blocks need a 3D entity
    // with the frame flag.
    const bool anyEntity = guid == ObjectParticleSystemGuid || guid == CurveParticleSystemGuid;
    if (!anyEntity && !(owner && (owner->GetEntityFlags() & FrameEntityFlag))) {
        if (OXContext* context = behavior.GetOXContext())
            context->OutputToConsole(FrameMessage, 1);
        return BlockAccess::TargetError;
    }
    // Must precede LoadEmitter, which reads the settings: the new block then starts from the
    // manager's present display state instead of the declared "TRUE".
    if (ParticleManager* manager = ManagerOf(behavior))
        block.SetLocal(DisplaySetting, manager->GetDisplayInteractors());
    return LoadEmitter(block);
}

// Undoes Attach and Load. The order matters: the mesh and the callback are found through the
// emitter's fields, so both come off before it is deleted, and the handle is cleared last.
int Detach(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    ParticleEmitter* emitter = EmitterOfBlock(behavior);
    if (!emitter)
        return 0;
    RemoveShapeMesh(behavior, *emitter);
    // The callback was registered with the emitter as its argument; left on the entity, it would
    // be called with a deleted emitter.
    if (OX3dEntity* owner = OwnerEntity(behavior); owner && emitter->RenderCallback)
        owner->RemovePostRenderCallback(emitter->RenderCallback, emitter);
    if (ParticleManager* manager = ManagerOf(behavior))
        manager->DeleteEmitter(emitter);
    StoreHandle(block, 0);
    return 0;
}

// Playing is not enough to draw: the parent script must also be active in the current scene. A
// missing context counts as inactive.
bool ScriptActiveInScene(OXBehavior& behavior)
{
    OXContext* context = behavior.GetOXContext();
    return context && behavior.IsParentScriptActiveInScene(context->GetCurrentScene());
}

// The messages that need the emitter; ParameterError without one.
int WithEmitter(BlockAccess& block, uint32_t message)
{
    OXBehavior& behavior = block.Behavior();
    ParticleEmitter* emitter = EmitterOfBlock(behavior);
    if (!emitter)
        return BlockAccess::ParameterError;
    ParticleManager* manager = ManagerOf(behavior);
    switch (message) {
    // Takes the helper mesh off and hides the symbols so that they stay out of the file;
    // OXCB_POSTSAVE puts both back.
    case OXCB_PRESAVE:
        RemoveShapeMesh(behavior, *emitter);
        if (manager)
            manager->ShowRepresentations(0);
        break;
    case OXCB_POSTSAVE:
        ShowShapeMesh(behavior, *emitter);
        if (manager)
            manager->ShowRepresentations(1);
        break;
    // Returns to the editing look. Passing 0 to ParticleSystemInstallRenderer leaves the shape
    // mesh on, so it may be shown first.
    case OXCB_PAUSE:
        if (manager)
            manager->ShowRepresentations(1);
        ShowShapeMesh(behavior, *emitter);
        ParticleSystemInstallRenderer(behavior, 0);
        break;
    // The mesh is removed here as well as in ParticleSystemInstallRenderer, because that call is
    // skipped when the script is inactive in the scene.
    case OXCB_RESUME:
        RemoveShapeMesh(behavior, *emitter);
        if (ScriptActiveInScene(behavior))
            ParticleSystemInstallRenderer(behavior, 1);
        break;
    case OXCB_RESET:
        emitter->InitPool();
        ShowShapeMesh(behavior, *emitter);
        break;
    case OXCB_NEWSCENE:
        if (manager)
            manager->ShowRepresentations(1);
        // The particles are drawn from the owner's post-render callback, so the owner's place in
        // the drawing order decides what they can blend over.
        if (OX3dEntity* owner = OwnerEntity(behavior))
            owner->ModifyStateFlags(RenderLastState, 0);
        break;
    default:
        break;
    }
    return 0;
}

// Rereads the settings, then, during play in an active script, installs the renderer again so that
// the entity carries the RenderCallback the emitter has now. While stopped, nothing is installed.
int SettingsEdited(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    ParticleEmitter* emitter = EmitterOfBlock(behavior);
    if (emitter)
        emitter->ReadSettings(behavior);
    OXContext* context = behavior.GetOXContext();
    if (context && context->IsPlaying()) {
        if (!ScriptActiveInScene(behavior))
            return 0;
        ParticleSystemInstallRenderer(behavior, 1);
    }
    return 0;
}

} // namespace

// Turns the stored handle into an emitter and checks that it belongs to this block. For example,
// when behaviour 7 is copied as behaviour 9, both hold the same handle, but the emitter's Behavior
// is 7, so the copy gets null and cannot delete or drive the original's emitter.
ParticleEmitter* EmitterOfBlock(OXBehavior& behavior)
{
    ParticleManager* manager = ManagerOf(behavior);
    // Callers may have just a behaviour at hand, so a context holding nothing else is built to
    // reach the local through BlockAccess.
    const OXBehaviorContext context{ &behavior };
    const uint32_t handle = BlockAccess(context).Local<uint32_t>(EmitterLocal, 0);
    ParticleEmitter* emitter = manager && handle ? manager->EmitterOfHandle(handle) : nullptr;
    // A copied block holds its original's handle and has no emitter of its own.
    return emitter && emitter->Behavior == behavior.GetID() ? emitter : nullptr;
}

OXERROR CreateParticleSystemPrototype(OXBehaviorPrototype** result)
{
    const OXERROR made = MakeBlockPrototype(result, "Particle Systems", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareInput("Freeze");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareOutput("Exit Freeze");

        prototype.DeclareInParameter("Emission Delay", OXTYPE_TIME, "0m 0s 200ms");
        prototype.DeclareInParameter("Emission Delay Variance", OXTYPE_TIME, "0m 0s 0ms");
        prototype.DeclareInParameter("Yaw Variance", OXTYPE_ANGLE, "0:20");
        prototype.DeclareInParameter("Pitch Variance", OXTYPE_ANGLE, "0:20");
        prototype.DeclareInParameter("Speed", OXTYPE_FLOAT, "0.005");
        prototype.DeclareInParameter("Speed Variance", OXTYPE_FLOAT, "0.001");
        prototype.DeclareInParameter("Angular Speed/Spreading", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Angular Speed Variance/Spreading Variation", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Lifespan", OXTYPE_TIME, "0m 1s 0ms");
        prototype.DeclareInParameter("Lifespan Variance", OXTYPE_TIME, "0m 0s 250ms");
        prototype.DeclareInParameter("Maximum Number", OXTYPE_INT, "100");
        prototype.DeclareInParameter("Emission", OXTYPE_INT, "10");
        prototype.DeclareInParameter("Emission Variance", OXTYPE_INT, "5");
        prototype.DeclareInParameter("Initial Size", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Initial Size Variance", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Ending Size", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Ending Size Variance", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Bounce", OXTYPE_FLOAT, "0.8");
        prototype.DeclareInParameter("Bounce Variance", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Weight", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Weight Variance", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Surface", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Surface Variance", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Initial Color and Alpha", OXTYPE_COLOR, "255,255,255,255");
        // Two parameters share the name "Variance", this one at index 24 and the ending colour's
        // at 26, so they can be told apart by index but not by name.
        prototype.DeclareInParameter("Variance", OXTYPE_COLOR, "0,0,0,0");
        prototype.DeclareInParameter("Ending Color and Alpha", OXTYPE_COLOR, "0,0,0,0");
        prototype.DeclareInParameter("Variance", OXTYPE_COLOR, "0,0,0,0");
        prototype.DeclareInParameter("Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Initial Texture Frame", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Initial Texture Frame Variance", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Texture Speed", OXTYPE_INT, "100");
        prototype.DeclareInParameter("Texture Speed Variance", OXTYPE_INT, "20");
        prototype.DeclareInParameter("Texture Frame Count", OXTYPE_INT, "1");
        prototype.DeclareInParameter("Texture Loop", OXTYPE_LOOPMODE, "No Loop");
        // While this is true the frame's own time is used and the DeltaTime pin below has no
        // effect.
        prototype.DeclareInParameter("Real-Time Mode", OXTYPE_BOOL, "true");
        prototype.DeclareInParameter("DeltaTime", OXTYPE_FLOAT, "20.0");

        // Holds the emitter's handle, read and written as a uint32_t, not the emitter itself.
        prototype.DeclareLocalParameter("Emitter", OXTYPE_BUFFER);
        prototype.DeclareLocalParameter("Activity", OXTYPE_INT);
        prototype.DeclareLocalParameter("EmissionTime", OXTYPE_FLOAT, "0");
        // Separate from the pin of the same name: the pin is input parameter 10, this setting is
        // local 3.
        prototype.DeclareSetting("Maximum Number", OXTYPE_INT, "100");
        prototype.DeclareSetting("Particle Rendering", OXTYPE_PARTICLERENDERING, "3");
        prototype.DeclareSetting("Source Blend", BlendFactorType, "Source Alpha");
        prototype.DeclareSetting("Destination Blend", BlendFactorType, "One");
        prototype.DeclareSetting("Objects", OXTYPE_GROUP);
        prototype.DeclareSetting("Evolutions", OXTYPE_EVOLUTIONS, "Color,Size,Texture");
        prototype.DeclareSetting("Variances", OXTYPE_VARIANCES,
                                 "Speed,Angular Speed,Lifespan,Emission,Initial Size,Ending Size,Bounce,Weight,Surface,"
                                 "Initial Color,Ending Color,Initial Texture,Texture Speed");
        prototype.DeclareSetting("Manage Deflectors", OXTYPE_DEFLECTORSMANAGING,
                                 "Plane,Infinite Plane,Cylinder,Sphere,Box,Object");
        prototype.DeclareSetting("Message To Deflectors", OXTYPE_MESSAGE, "NULL");
        prototype.DeclareSetting("Manage Interactors", OXTYPE_INTERACTORSMANAGING,
                                 "Gravity,Global Wind,Local Wind,Magnet,Vortex,Disruption Box,Mutation Box,Atmosphere,"
                                 "Tunnel,Projector");
        prototype.DeclareSetting("Interactors/Deflectors Display", OXTYPE_BOOL, "TRUE");

        prototype.SetBehaviorFlags(ParticleBehaviorFlags);
        prototype.SetFunction(ParticleSystemFunction);
        // Asks for all messages; ParticleSystemCallback answers the ones it has no case for with
        // 0.
        prototype.SetBehaviorCallbackFct(ParticleSystemCallback, AllCallbackMessages, nullptr);
    });
    // The engine's own answer when no prototype can be made.
    return made == OX_OK ? OX_OK : OXERR_OUTOFMEMORY;
}

// One run of the block. Input handling comes first and may change the activity bits; the rest of
// the run follows from those bits, not from the inputs.
int ParticleSystemFunction(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    ParticleEmitter* emitter = EmitterOfBlock(behavior);
    if (!emitter)
        return BlockAccess::ParameterError;
    int activity = block.Local<int>(ActivityLocal, 0);
    // With real-time mode off, the pin gives a fixed step, so the motion per run does not depend
    // on the frame rate.
    float dt = block.Input(DeltaTimePin, DefaultDeltaTime);
    if (block.BoolInput(RealTimeModePin, true))
        dt = block.DeltaTime();

    // A loop run just reports an impact. Going on to the update would move and age the particles
    // again for every impact read in the frame.
    if (block.Take(ImpactsLoopIn)) {
        OutputImpact(block, *emitter);
        return Finish(block, *emitter, activity);
    }

    // Freeze is a toggle. From on (1), it sets Emitting to 0 and activity to 1 ^ 2 = 3; the next
    // one sets Emitting to 1 and activity to 3 ^ 2 = 1. Emitting is taken from the old bit, so it
    // has to be set before the flip.
    if (block.IsActive(FreezeInput)) {
        block.Switch(FreezeInput, ExitFreeze);
        emitter->Emitting = (activity & ActivityFrozen) ? 1 : 0;
        activity ^= ActivityFrozen;
    } else if (block.IsActive(OnInput)) {
        block.Switch(OnInput, ExitOn);
        // Starts with a whole delay already elapsed, 200 with the default pin, so the first
        // emission need not wait for one.
        block.SetLocal(EmissionTimeLocal, block.Input(EmissionDelayPin, 0.0f));
        emitter->Emitting = 1;
        activity |= ActivityOn;
        ParticleSystemInstallRenderer(behavior, 1);
    } else if (block.Take(OffInput)) {
        // Clears the frozen bit too, so the remaining particles move again and die out while no
        // new ones are emitted.
        activity = 0;
        emitter->Emitting = 0;
    }
    // Stored before the frozen exit so the next run sees the new bits. That exit skips Finish, so
    // the renderer stays installed, and Done means the block sleeps until an input wakes it.
    block.SetLocal(ActivityLocal, activity);
    // Frozen: neither emitting nor moving, but still drawn.
    if (activity & ActivityFrozen)
        return BlockAccess::Done;

    ReadFramePins(block, *emitter);
    float emissionTime = block.Local<float>(EmissionTimeLocal, 0.0f) + dt;
    // Set ahead of Emit because the wave and time-dependent versions take no time as an argument.
    emitter->FrameDeltaTime = dt;
    // After "Off" activity is 0: emission is skipped but the update below still runs for the
    // particles left.
    if (activity != 0)
        Emit(block, *emitter, emissionTime);
    if (auto* wave = dynamic_cast<WaveEmitter*>(emitter))
        wave->UpdateWave(dt);
    else
        emitter->Update(dt);
    // Stored after Emit, which receives the value by reference and may have changed it.
    block.SetLocal(EmissionTimeLocal, emissionTime);

    OutputImpact(block, *emitter);
    return Finish(block, *emitter, activity);
}

// Safe to repeat: "On", resume, script activation and a settings edit all call it, and removing
// before adding keeps one renderer of this emitter on the entity.
void ParticleSystemInstallRenderer(OXBehavior& behavior, int install)
{
    ParticleEmitter* emitter = EmitterOfBlock(behavior);
    if (!emitter)
        return;
    if (install)
        RemoveShapeMesh(behavior, *emitter);
    OX3dEntity* entity = emitter->Entity();
    if (!entity)
        return;
    // Goes through the whole range because the emitter knows just its present RenderCallback; one
    // installed under an earlier rendering setting would otherwise stay and draw the particles
    // twice.
    for (int32_t rendering = RenderPoint; rendering <= RenderGroundQuad; ++rendering)
        entity->RemovePostRenderCallback(RendererOf(rendering), emitter);
    if (install && emitter->RenderCallback)
        entity->AddPostRenderCallback(emitter->RenderCallback, emitter, 0);
}

// Sends each message to its handler. Attach, Load and Detach manage the emitter's lifetime; the
// group passed to WithEmitter needs an emitter that already exists.
int ParticleSystemCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
        return Attach(block);
    case OXCB_LOAD:
        return LoadEmitter(block);
    case OXCB_DETACH:
        return Detach(block);
    case OXCB_PRESAVE:
    case OXCB_POSTSAVE:
    case OXCB_PAUSE:
    case OXCB_RESUME:
    case OXCB_RESET:
    case OXCB_NEWSCENE:
        return WithEmitter(block, context.CallbackMessage);
    // Activation installs the renderer after checking the scene, while deactivation below removes
    // it without a check.
    case OXCB_ACTIVATESCRIPT:
        if (ScriptActiveInScene(*context.Behavior))
            ParticleSystemInstallRenderer(*context.Behavior, 1);
        return 0;
    case OXCB_DEACTIVATESCRIPT:
        ParticleSystemInstallRenderer(*context.Behavior, 0);
        return 0;
    case OXCB_SETTINGSEDITED:
        return SettingsEdited(block);
    default:
        return 0;
    }
}
