// "BF SinusMeshdeform": heights from circular sine waves that travel over
// time, each wave with four pins of its own; "BF_SetMapping": a channel's
// coordinates projected from above, turned about their range's centre,
// tiled and offset.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "BlockAccess.h"
#include "DeformerRecords.h"
#include "MeshVertices.h"
#include "MeshWaveBlocks.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMesh.h"

namespace {

using toolbox::SineWave;
using toolbox::Strided;
using toolbox::UV;

// One entry per whole degree from 0 to 360, both ends included.
constexpr int TableEntries = 361;
// Timefactor, height, wavelength and position; the pin arithmetic and the pin creation both depend
// on this number.
constexpr int PinsPerSineWave = 4;
// Message 2 puts the positions back as Reset does.
constexpr uint32_t RestoreMessage = 2;

// Filled on the first call and shared by all blocks afterwards. The index is in degrees and is
// turned into radians for the sine, so entry 90 holds 1 and entry 270 holds -1.
const std::array<float, TableEntries>& SineTable()
{
    static const std::array<float, TableEntries> table = [] {
        std::array<float, TableEntries> entries{};
        for (int index = 0; index < TableEntries; ++index)
            entries[static_cast<size_t>(index)] = std::sin(static_cast<float>(index) / 360.0f * 6.2831855f);
        return entries;
    }();
    return table;
}

// The setting comes first and the two locals after it, as the prototype declares them.
enum SineLocals { CountSetting = 0, SineSavedLocal, WaveParamsLocal };
enum SinePins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// Offsets within one wave's group. What they feed is set in BuildSineWaves: the first gives the
// amplitude, the second the multiplier applied to distance and phase.
enum WavePin { TimefactorPin = 0, HeightPin, WavelengthPin, PositionPin };

// Null when the block has no target or the target has no mesh, so callers test a single result.
OXMesh* TargetMesh(const BlockAccess& block)
{
    OX3dEntity* target = block.Target();
    return target ? target->GetCurrentMesh() : nullptr;
}

// The waves of the last 4 n pins, as many whole groups as the block has.
std::vector<SineWave> BuildSineWaves(const BlockAccess& block, OX3dEntity& target)
{
    const int pins = block.Behavior().GetInputParameterCount();
    // The setting can ask for more waves than there are pins: with 10 pins and a count of 3, two
    // whole groups are used.
    const int count = std::clamp(block.Local(CountSetting, 1), 0, pins / PinsPerSineWave);
    const NuBbox& box = target.GetBoundingBox(1);
    const float diagonal = (box.Max - box.Min).Magnitude();
    std::vector<SineWave> waves(static_cast<size_t>(count));
    for (int wave = 0; wave < count; ++wave) {
        // Counted from the end, so extra leading pins are skipped: 10 pins and 2 waves start at
        // pins 2 and 6.
        const int first = pins - PinsPerSineWave * count + PinsPerSineWave * wave;
        SineWave& made = waves[static_cast<size_t>(wave)];
        // A Timefactor of 1 gives a height of at most 0.01 either way.
        made.Amplitude = block.Input(first + TimefactorPin, 0.0f) * 0.01f;
        made.Multiplier = block.Input(first + HeightPin, 0.0f);
        const float wavelength = block.Input(first + WavelengthPin, 1.0f);
        // Sets how fast the wave travels, scaled by the size of the target's box: a diagonal of
        // 100 and a wavelength of 20 give 31.4 per unit of elapsed time. A wavelength of 0 would
        // divide by zero, so that wave stands still instead.
        made.WaveNumber = wavelength != 0.0f ? 6.28f * diagonal / wavelength : 0.0f;
        made.Centre = block.Input(first + PositionPin, NuVector(0, 0, 0));
    }
    return waves;
}

// Advances the waves and rewrites the mesh's heights on each run until "Off". "Off" leaves the
// mesh as last deformed; putting the positions back is the callback's work.
int RunSinusMeshdeform(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::ParameterError;
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    toolbox::DeformerStates* states = toolbox::DeformerStatesOf(block.Context(), true);
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        // The pins are read here and nowhere else, so a changed value takes effect at the next
        // "On", which replaces the whole list.
        if (states)
            states->Store(block.Behavior()).SineWaves = BuildSineWaves(block, *target);
    }
    toolbox::DeformerState* state = states ? states->Find(block.Behavior()) : nullptr;
    // Without an earlier "On" there are no waves, and the block stops rather than waiting.
    if (!state)
        return BlockAccess::Done;
    const float elapsed = block.DeltaTime();
    for (SineWave& wave : state->SineWaves) {
        // The lookup below amounts to the multiplier times (distance - accumulator), so a growing
        // accumulator carries the pattern outward from the centre.
        wave.Accumulator += wave.WaveNumber * elapsed;
        wave.Phase = wave.Accumulator * wave.Multiplier;
    }
    OXMesh* mesh = target->GetCurrentMesh();
    if (!mesh)
        return BlockAccess::ActivateNextFrame;
    uint32_t stride = 0;
    auto* vertices = static_cast<unsigned char*>(mesh->GetEditableVertices(&stride));
    const int saved = static_cast<int>(toolbox::SavedPositions(block.Behavior(), SineSavedLocal).size());
    // Vertices beyond the saved positions are left alone, since they could not be restored; with
    // nothing saved, none move.
    const int count = vertices ? std::min(mesh->GetEditableVertexCount(), saved) : 0;
    for (int vertex = 0; vertex < count; ++vertex) {
        NuVector& position = *reinterpret_cast<NuVector*>(vertices + static_cast<size_t>(vertex) * stride);
        float height = 0.0f;
        for (const SineWave& wave : state->SineWaves) {
            const float dx = position.x - wave.Centre.x;
            // The vertex counts as lying at height 0. Its real y holds the previous frame's
            // result, and using that would feed the wave back into itself.
            const float dy = -wave.Centre.y;
            const float dz = position.z - wave.Centre.z;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            height += wave.Amplitude * SineTableEntry(distance * wave.Multiplier - wave.Phase);
        }
        // Replaces the height instead of adding to it, so the shape the mesh had in y is gone
        // until the positions are restored. With several waves the heights simply add up.
        position.y = height;
    }
    mesh->EditableVerticesMoved(1, 1);
    return BlockAccess::ActivateNextFrame;
}

// Brings the pins in line with the count setting, which is raised to at least 1 and written back.
// Shrinking removes the last groups and growing appends new ones, so the remaining groups keep
// their pins and values.
void MatchSineWavePins(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    int wanted = block.Local(CountSetting, 1);
    if (wanted <= 0) {
        wanted = 1;
        block.SetLocal(CountSetting, wanted);
    }
    int groups = behavior.GetInputParameterCount() / PinsPerSineWave;
    // The count is read anew for each pin because it drops with every removal: from 12 pins to 1
    // wave, pins 11 down to 4 go.
    for (; groups > wanted; --groups)
        for (int pin = 0; pin < PinsPerSineWave; ++pin)
            block.DestroyInputParameter(behavior.GetInputParameterCount() - 1);
    for (int wave = groups + 1; wave <= wanted; ++wave) {
        const std::string number = std::to_string(wave);
        behavior.CreateInputParameter((number + ". Timefactor").c_str(), OXTYPE_FLOAT);
        behavior.CreateInputParameter((number + ". Heigth").c_str(), OXTYPE_FLOAT);
        behavior.CreateInputParameter((number + ". Wavelength").c_str(), OXTYPE_FLOAT);
        behavior.CreateInputParameter((number + ". SinPos").c_str(), OXTYPE_VECTOR);
    }
}

// Saves the positions when the block is attached, loaded or edited and puts them back on detach,
// reset or the restore message. The mesh is told of a change only if something was restored.
int SinusMeshdeformCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const uint32_t message = context.CallbackMessage;
    if (message == OXCB_ATTACH || message == OXCB_LOAD || message == OXCB_EDITED) {
        if (OXMesh* mesh = TargetMesh(block))
            toolbox::SavePositions(block.Behavior(), SineSavedLocal, *mesh);
    } else if (message == OXCB_DETACH || message == OXCB_RESET || message == RestoreMessage) {
        if (OXMesh* mesh = TargetMesh(block))
            if (toolbox::RestorePositions(block.Behavior(), SineSavedLocal, *mesh) > 0)
                mesh->EditableVerticesMoved(1, 1);
    } else if (message == OXCB_SETTINGSEDITED) {
        MatchSineWavePins(block);
    }
    return 0;
}

// --- "BF_SetMapping"

enum MappingInputs { ChannelInput = 0, PlanarInput, RotateInput, OffsetInput, TileInput };

// Two plain floats, the form in which the offset and tile inputs are read.
struct Vector2
{
    float x;
    float y;
};

// Rewrites one channel's coordinates in a single run. The output fires before the work and
// regardless of whether it succeeds. Without planar mapping the run starts from the coordinates
// already in the mesh, so repeated runs build on each other; with it, they start afresh from the
// positions.
int RunSetMapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(0))
        block.Fire(0);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    const int channel = block.Input(ChannelInput, -1);
    const bool planar = block.BoolInput(PlanarInput, false);
    const float angle = block.Input(RotateInput, 0.0f);
    const Vector2 offset = block.Input(OffsetInput, Vector2{ 0, 0 });
    const Vector2 tile = block.Input(TileInput, Vector2{ 1, 1 });
    OXMesh* mesh = target->GetCurrentMesh();
    if (!mesh)
        return BlockAccess::Done;
    // Only the upper end is checked; a negative channel, such as the default -1, goes on to
    // CoordinatesOf.
    if (channel >= mesh->GetChannelCount())
        return BlockAccess::ParameterError;
    const Strided<UV> uvs = toolbox::CoordinatesOf(*mesh, channel);
    if (!uvs.Data)
        return BlockAccess::ParameterError;
    // These bounds hold for the planar case, where a box maps to 0 to 1, and for a channel without
    // coordinates.
    float minU = 0.0f, maxU = 1.0f, minV = 0.0f, maxV = 1.0f;
    if (planar) {
        const NuBbox& box = target->GetBoundingBox(1);
        const Strided<NuVector> positions = toolbox::PositionsOf(*mesh);
        // Deliberately negative for a box with extent: u is 0 at Max.x and grows towards Min.x.
        // With x from -2 to 2, a vertex at x = 1 gets (1 - 2) / -4 = 0.25. A flat box gives 0
        // instead of a division by zero.
        const float width = box.Min.x - box.Max.x;
        const float depth = box.Max.z - box.Min.z;
        const int count = std::min(uvs.Count, positions.Count);
        for (int vertex = 0; vertex < count; ++vertex) {
            const NuVector& position = positions[vertex];
            uvs[vertex].U = width != 0.0f ? (position.x - box.Max.x) / width : 0.0f;
            uvs[vertex].V = depth != 0.0f ? (position.z - box.Min.z) / depth : 0.0f;
        }
    } else if (uvs.Count > 0) {
        // The bounds start inverted, so the first vertex replaces them all.
        minU = minV = std::numeric_limits<float>::max();
        maxU = maxV = std::numeric_limits<float>::lowest();
        for (int vertex = 0; vertex < uvs.Count; ++vertex) {
            minU = std::min(minU, uvs[vertex].U);
            maxU = std::max(maxU, uvs[vertex].U);
            minV = std::min(minV, uvs[vertex].V);
            maxV = std::max(maxV, uvs[vertex].V);
        }
    }
    const float half = (maxU - minU) / 2.0f;
    const float sine = std::sin(angle);
    const float cosine = std::cos(angle);
    for (int vertex = 0; vertex < uvs.Count; ++vertex) {
        // Both values are taken before U and V are overwritten, since each result needs both. y is
        // turned upside down here and turned back when V is written.
        const float x = uvs[vertex].U - half - minU;
        const float y = maxV - uvs[vertex].V - half - minV;
        // Turn, then tile, then offset, so the offset is neither rotated nor scaled. In the range
        // 0 to 1, (0.25, 0.25) gives x = -0.25 and y = 0.25: no turn returns the same point, a
        // quarter turn gives (0.75, 0.25), and a tile of 2 without a turn gives (0, 0).
        uvs[vertex].U = (sine * y + cosine * x) * tile.x + half + minU + offset.x;
        uvs[vertex].V = half - (cosine * y - sine * x) * tile.y + minV + offset.y;
    }
    mesh->UVsChanged();
    return BlockAccess::Done;
}

} // namespace

// Takes degrees, drops the sign, wraps into 0 to 360 and cuts to the whole degree: 450.7 reads
// entry 90, and so does -90.
float SineTableEntry(float value)
{
    const float wrapped = std::fmod(std::fabs(value), 360.0f);
    // An infinite or undefined value comes out of the wrap as not a number and fails both
    // comparisons; casting it to an index would be undefined, so it reads entry 0.
    if (!(wrapped >= 0.0f && wrapped < 360.0f))
        return SineTable()[0];
    return SineTable()[static_cast<size_t>(wrapped)];
}

// Declares the first wave's four pins with defaults; further groups come from MatchSineWavePins.
// The order must match WavePin, SinePins and SineLocals, since everything is read by index.
OXERROR CreateSinusMeshdeformPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF SinusMeshdeform", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("1. Timefactor", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("1. Heigth", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("1. Wavelength", OXTYPE_FLOAT, "20");
        prototype.DeclareInParameter("1. Sinpos", OXTYPE_VECTOR, "0.0,0.0,0.0");
        prototype.DeclareSetting("SinusCount", OXTYPE_INT, "1");
        prototype.DeclareLocalParameter("Vertex Array", OXTYPE_BUFFER);
        prototype.DeclareLocalParameter("Wave Params", OXTYPE_POINTER);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSinusMeshdeform);
        prototype.SetBehaviorCallbackFct(SinusMeshdeformCallback, AllCallbackMessages);
    });
}

// The parameter order must match MappingInputs. The defaults, no turn, no offset and a tile of 1,
// leave coordinates that span 0 to 1 as they are.
OXERROR CreateSetMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_SetMapping", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("MatChannel", OXTYPE_INT, "-1");
        prototype.DeclareInParameter("New planar Mapping", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Rotate", OXTYPE_ANGLE, "0.0");
        prototype.DeclareInParameter("Offset UV", OXTYPE_2DVECTOR, "0,0");
        prototype.DeclareInParameter("Tile U", OXTYPE_2DVECTOR, "1,1");
        prototype.SetBehaviorFlags(0x4040000);
        prototype.SetFunction(RunSetMapping);
    });
}
