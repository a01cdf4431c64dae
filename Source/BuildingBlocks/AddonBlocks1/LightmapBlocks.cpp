/*
 * Runs two blocks whose generation inputs go through one routine, RunGeneration, and reach the
 * LightmapGenerator held in a block's first local. The repeating block lets its generator register
 * drawing callbacks on each run, while the one-shot block turns the results into objects and
 * finishes. The callbacks keep the generator's lifetime in step with the behaviour: they create,
 * replace and delete it, and carry results through the state chunk when saving and loading. The
 * run functions accept a null generator.
 */
#include "LightmapBlocks.h"

#include <cmath>
#include <cstring>

#include "BlockAccess.h"
#include "LightmapGenerator.h"
#include "NuColor.h"
#include "NuTimeProfiler.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXParameterLocal.h"
#include "OXStateChunk.h"

namespace {

// The values of these enums are slot numbers and must follow the order of the Declare calls in the
// two prototype functions. OpacityParameter comes last because only the "Lightmap" block declares
// it, after the seven inputs both blocks share.
enum LightmapInputs { OnInput, OffInput, GenerateInput };
enum LightmapOutputs { ExitOn, ExitOff, ExitGenerate };
enum GenerationParameters {
    ReceiversParameter,
    OccludersParameter,
    LightsParameter,
    ResolutionParameter,
    SupersamplingParameter,
    BlurParameter,
    ThresholdParameter,
    OpacityParameter,
};
// Settings are numbered together with the plain locals, so "Save", declared after the pointer and
// the chunk, is local 2. Both lists put the generator at 0, which lets HeldGenerator and
// ReplaceGenerator serve either block.
enum LightmapLocals { GeneratorLocal, ResultsLocal, SaveLocal, ShowPolygonsLocal, LightmapTimeLocal };
enum StaticLightmapLocals { StaticGeneratorLocal, StaticTimeLocal };

constexpr float FallbackResolution = 4.0f;
constexpr float FallbackThreshold = 0.5f;

LightmapGenerator* HeldGenerator(const BlockAccess& block)
{
    return block.Local<LightmapGenerator*>(GeneratorLocal, nullptr);
}

// The block owns the stored pointer, so the old generator is deleted before the new one takes its
// slot. A null argument just deletes, and pointers fetched earlier are dead after this call.
void ReplaceGenerator(BlockAccess& block, LightmapGenerator* generator)
{
    delete HeldGenerator(block);
    block.SetLocal<LightmapGenerator*>(GeneratorLocal, generator);
}

// The local's value is itself a pointer to the chunk, so its bytes are copied out once the size is
// known to suffice. Gives null when the local or its data is absent.
OXStateChunk* ResultsChunk(OXBehavior& behavior)
{
    OXParameterLocal* local = behavior.GetLocalParameter(ResultsLocal);
    const void* data = local ? local->GetReadDataPtr(0) : nullptr;
    OXStateChunk* chunk = nullptr;
    if (data && local->GetDataSize() >= static_cast<int>(sizeof(chunk)))
        std::memcpy(&chunk, data, sizeof(chunk));
    return chunk;
}

OXGroup* GroupInput(const BlockAccess& block, int index) { return OXGroup::Cast(block.ObjectInput(index)); }

// Static results become objects before the time is taken again.
void RunGeneration(BlockAccess& block, LightmapGenerator* generator, int timeLocal, bool buildObjects)
{
    const float resolution = block.Input(ResolutionParameter, FallbackResolution);
    int supersampling = block.Input(SupersamplingParameter, 1);
    if (supersampling <= 0)
        supersampling = 1;
    const int blurPasses = block.Input(BlurParameter, 0);
    const float threshold = block.Input(ThresholdParameter, FallbackThreshold);
    NuTimeProfiler profiler;
    const float before = profiler.Current();
    if (generator) {
        generator->SetReceivers(GroupInput(block, ReceiversParameter), 0, -1);
        generator->SetOccluders(GroupInput(block, OccludersParameter));
        generator->SetLights(GroupInput(block, LightsParameter));
        // The angle input is in radians and goes in as its cosine, so a wider angle gives a
        // smaller number: 0.5 becomes about 0.878.
        generator->Generate(resolution, std::cos(threshold), supersampling, blurPasses);
    }
    if (buildObjects && generator) {
        generator->BuildLightmapObjects(block.Context());
        generator->ClearResults(false);
    }
    const float after = profiler.Current();
    if (block.BoolLocal(timeLocal, true) && block.Context())
        block.Context()->OutputToConsoleEx("Time : %f", static_cast<double>(after - before));
}

// Packs alpha in the top byte, then red, green and blue. Channels are clamped to 0..1 and
// truncated, not rounded: r 1, g 0.5, b 0, a 1 gives 0xFFFF7F00, as 127.5 becomes 127.
uint32_t ColourToArgb(const NuColor& colour)
{
    const auto byte = [](float value) -> uint32_t {
        if (value <= 0.0f)
            return 0;
        if (value >= 1.0f)
            return 255;
        return static_cast<uint32_t>(value * 255.0f);
    };
    return byte(colour.a) << 24 | byte(colour.r) << 16 | byte(colour.g) << 8 | byte(colour.b);
}

void DeclareGenerationInputs(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInParameter("Receiving Objects", OXTYPE_GROUP);
    prototype.DeclareInParameter("Occluder Objects", OXTYPE_GROUP);
    prototype.DeclareInParameter("Lights", OXTYPE_GROUP);
    prototype.DeclareInParameter("LightMap Resolution", OXTYPE_FLOAT, "1");
    prototype.DeclareInParameter("Supersampling", OXTYPE_INT, "1");
    prototype.DeclareInParameter("Blur Pass", OXTYPE_INT, "0");
    prototype.DeclareInParameter("Threshold", OXTYPE_ANGLE, "0:10");
}

} // namespace

int RunLightmap(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    LightmapGenerator* generator = HeldGenerator(block);
    if (generator)
        generator->DestroyVanishedTextures();
    // Generation comes before the Off test, so a run with both inputs active still computes before
    // it stops. Generate alone also leaves the block active and drawing, without On.
    if (block.Take(GenerateInput)) {
        block.Fire(ExitGenerate);
        RunGeneration(block, generator, LightmapTimeLocal, false);
    }
    if (block.Take(OffInput)) {
        block.Fire(ExitOff);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput))
        block.Fire(ExitOn);
    if (generator) {
        generator->SetShowPolygons(block.BoolLocal(ShowPolygonsLocal, false) ? 1 : 0);
        generator->SetOpacity(ColourToArgb(block.Input(OpacityParameter, NuColor(1.0f, 1.0f, 1.0f, 1.0f))));
        // The callbacks are registered as temporary, so they are added again on each run; Off
        // merely has to stop the runs.
        generator->AddRenderCallbacks();
    }
    return BlockAccess::ActivateNextFrame;
}

int LightmapCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    LightmapGenerator* generator = HeldGenerator(block);
    switch (context.CallbackMessage) {
    case OXCB_PRESAVE:
        if (!generator)
            break;
        // With "Save" on, the results go into the chunk before the composition is written.
        // Otherwise the textures are marked as not to be saved, and the mark is taken off again
        // after the save.
        if (block.BoolLocal(SaveLocal, true)) {
            if (OXStateChunk* chunk = ResultsChunk(behavior))
                generator->SaveResults(*chunk);
        } else {
            generator->SetTexturesNotSaved(1);
        }
        break;
    case OXCB_POSTSAVE:
        if (generator)
            generator->SetTexturesNotSaved(0);
        if (OXStateChunk* chunk = ResultsChunk(behavior))
            chunk->Clear();
        break;
    case OXCB_LOAD: {
        // Replacing the generator deletes the one fetched at the top, so this case goes on with
        // the new pointer only. The chunk is emptied once its results are read back.
        auto* loaded = new LightmapGenerator(context.Context);
        ReplaceGenerator(block, loaded);
        if (OXStateChunk* chunk = ResultsChunk(behavior)) {
            loaded->LoadResults(*chunk);
            chunk->Clear();
        }
        break;
    }
    case BehaviorCreatedMessage:
        ReplaceGenerator(block, new LightmapGenerator(context.Context));
        break;
    case BehaviorDeletedMessage:
        ReplaceGenerator(block, nullptr);
        break;
    // Detaching keeps the generator and its results; only the callbacks go, since they carry a
    // pointer to it. Deletion waits for the deleted message.
    case OXCB_DETACH:
        if (generator)
            generator->RemoveRenderCallbacks();
        break;
    default:
        break;
    }
    return 0;
}

int RunStaticLightmap(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch(0, 0);
    RunGeneration(block, HeldGenerator(block), StaticTimeLocal, true);
    return BlockAccess::Done;
}

int StaticLightmapCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    // Unlike "Lightmap", this block gives up its generator on detach, and it has no render
    // callbacks to remove.
    case OXCB_DETACH:
        ReplaceGenerator(block, nullptr);
        break;
    case BehaviorCreatedMessage:
    case OXCB_LOAD:
        ReplaceGenerator(block, new LightmapGenerator(context.Context));
        break;
    default:
        break;
    }
    return 0;
}

OXERROR CreateLightmapPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Lightmap", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareInput("Generate");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareOutput("Exit Generate");
        DeclareGenerationInputs(prototype);
        prototype.DeclareInParameter("Opacity", OXTYPE_COLOR, "255,255,255,255");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_POINTER);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_STATECHUNK);
        prototype.DeclareSetting("Save", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Show Polygons", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Display Computation Time", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(RunLightmap);
        prototype.SetBehaviorCallbackFct(LightmapCallback, AllCallbackMessages);
    });
}

OXERROR CreateStaticLightmapPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Static Lightmap", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        DeclareGenerationInputs(prototype);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_POINTER);
        prototype.DeclareSetting("Display Computation Time", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(RunStaticLightmap);
        prototype.SetBehaviorCallbackFct(StaticLightmapCallback, AllCallbackMessages);
    });
}
