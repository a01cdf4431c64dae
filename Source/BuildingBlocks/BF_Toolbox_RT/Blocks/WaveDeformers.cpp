// "BF PMS_Meshdeform": an ocean of sine waves whose amplitudes follow the
// Pierson-Moskowitz spectrum, turned by the wind; "BF_RippleWave": a damped
// height field on a square grid in which drops make rings. Both write the
// heights only and put the saved positions back on Detach and Reset.
#include <algorithm>
#include <cmath>
#include <string>

#include "BlockAccess.h"
#include "DeformerRecords.h"
#include "MeshVertices.h"
#include "MeshWaveBlocks.h"
#include "NuMatrix.h"
#include "NuRandom.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXParameterIn.h"

namespace {

using toolbox::DeformerState;
using toolbox::OceanWave;
using toolbox::RippleCell;
using toolbox::Strided;

constexpr float TwoPi = 6.2831855f;
constexpr float Gravity = 9.81f;

// Both ends of the range can be reached: a NuRand of NU_RAND_MAX gives exactly 1, which is why
// DropInto has to cap its cell index.
float Draw() { return static_cast<float>(NuRand()) / static_cast<float>(NU_RAND_MAX); }

// Callers can't tell a missing target from a target without a current mesh: both give a null
// pointer, which the run functions answer with ParameterError and RestoreSaved skips.
OXMesh* TargetMesh(const BlockAccess& block)
{
    OX3dEntity* target = block.Target();
    return target ? target->GetCurrentMesh() : nullptr;
}

// --- "BF PMS_Meshdeform"

enum OceanInputs { WindInput = 0, AmplitudeInput, WaveScaleInput, TimeScaleInput, FirstWaveInput };
// The values are positions in the order in which CreatePMSMeshdeformPrototype declares its locals,
// the setting following the five plain ones, so both lists must change together.
enum OceanLocals { OceanSavedLocal = 0, TimeLocal, WaveXLocal, WaveYLocal, WindMatrixLocal, WaveCountSetting };
enum OceanPins { InInput = 0, OffInput = 1, OutOutput = 0, ExitOffOutput = 1 };
constexpr int PinsPerOceanWave = 3;

// The setting is capped by the complete pin triples present: with 10 inputs, (10 - 4) / 3 gives 2,
// so a setting of 5 still builds 2 waves. The inner max keeps the upper bound from falling below
// the lower one, which std::clamp requires.
int OceanWaveCount(const BlockAccess& block)
{
    const int triples = (block.Behavior().GetInputParameterCount() - FirstWaveInput) / PinsPerOceanWave;
    return std::clamp(block.Local(WaveCountSetting, 1), 0, std::max(triples, 0));
}

// The spectrum's amplitude for the wave number, scaled so that its peak is
// the maximum amplitude; no wave for a wave number of 0.
float SpectrumAmplitude(float waveNumber, float frequency, float maximum)
{
    // A frequency of 0 would make the power below infinite and the quotient 0 / 0, a NaN that
    // would spread into every height.
    if (waveNumber == 0.0f || frequency == 0.0f)
        return 0.0f;
    const float amplitude = std::exp(-std::pow(3.9216f * frequency, -4.0f)) * 0.7698888f /
                            (std::pow(frequency, 5.0f) * std::pow(TwoPi, 4.0f));
    // This multiplies by maximum / 0.16, a factor of 3.75 for a maximum of 0.6. A maximum of 0
    // makes the divisor infinite, and the amplitude becomes 0.
    return amplitude / (0.16f / maximum);
}

// The waves of the pins, drawn from the generator seeded with 10.
void BuildOceanWaves(const BlockAccess& block, DeformerState& state)
{
    const float maximum = block.Input(AmplitudeInput, 0.6f);
    const int count = OceanWaveCount(block);
    state.YWaves.assign(static_cast<size_t>(count), OceanWave());
    state.XWaves.assign(static_cast<size_t>(count), OceanWave());
    // The fixed seed makes equal pins give equal waves on every build. Each wave takes three
    // draws, for the Y amplitude, the Y phase and the X phase; another order or an extra draw
    // would change the look of existing scenes.
    NuSrand(10);
    for (int wave = 0; wave < count; ++wave) {
        // Wave 0 reads pins 4 to 6, wave 1 pins 7 to 9.
        const int first = FirstWaveInput + PinsPerOceanWave * wave;
        OceanWave& y = state.YWaves[static_cast<size_t>(wave)];
        y.WaveLength = block.Input(first, 24.0f);
        y.WaveNumber = y.WaveLength != 0.0f ? TwoPi / y.WaveLength : 0.0f;
        // Deep-water waves have the angular frequency sqrt(g * k), and 0.1591549 is 1 / (2 pi). A
        // wavelength of 24 gives a wave number of about 0.262 and a frequency of about 0.255. The
        // absolute value keeps a negative wavelength out of the root.
        y.Frequency = std::sqrt(std::fabs(y.WaveNumber) * Gravity) * 0.15915490f;
        y.Amplitude = SpectrumAmplitude(y.WaveNumber, y.Frequency, maximum) * (2.0f * Draw() - 1.0f);
        y.StartPhase = TwoPi * Draw();
        y.PhaseSpeed = y.WaveNumber != 0.0f ? 5.0f * std::sqrt(Gravity / std::fabs(y.WaveNumber)) : 0.0f;
        // An X wave gets no phase speed: its pattern moves only because the Y waves shift the
        // coordinate at which it is sampled.
        OceanWave& x = state.XWaves[static_cast<size_t>(wave)];
        x.WaveLength = block.Input(first + 1, 10.0f);
        x.WaveNumber = x.WaveLength != 0.0f ? TwoPi / x.WaveLength : 0.0f;
        x.Amplitude = block.Input(first + 2, 0.5f);
        x.StartPhase = TwoPi * Draw();
    }
}

// A turn about the vertical axis for row vectors, with the angle in radians: a quarter turn takes
// the point (1, 0, 0) to (0, 0, -1). Only four elements are written, the identity supplying the
// rest.
NuMatrix WindMatrix(float angle)
{
    NuMatrix matrix;
    matrix.SetIdentity();
    if (std::fabs(angle) < 1.1920929e-7f)
        return matrix;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    matrix.Data[0][0] = c;
    matrix.Data[0][2] = -s;
    matrix.Data[2][0] = s;
    matrix.Data[2][2] = c;
    return matrix;
}

int RunPMSMeshdeform(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXMesh* mesh = TargetMesh(block);
    if (!mesh)
        return BlockAccess::ParameterError;
    const float wind = block.Input(WindInput, 0.0f);
    // The factor stretches the waves on the mesh: at a WaveScale of 1, a Y wavelength of 24 spans
    // 24 / 0.2 = 120 units.
    const float scale = block.Input(WaveScaleInput, 1.0f) * 0.2f;
    const float timeScale = block.Input(TimeScaleInput, 0.0f);
    // Off is looked at before In and ends the run before a height is written. The mesh keeps its
    // last shape until Detach or Reset puts the saved positions back.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    toolbox::DeformerStates* states = toolbox::DeformerStatesOf(block.Context(), true);
    DeformerState* state = states ? states->Find(block.Behavior()) : nullptr;
    const bool started = block.Take(InInput);
    if (started)
        block.Fire(OutOutput);
    // The waves depend on the pins alone, so a block loaded running builds
    // them again.
    if (started || !state) {
        if (!states)
            return BlockAccess::Done;
        state = &states->Store(block.Behavior());
        BuildOceanWaves(block, *state);
        // The matrix is kept from the start, so a wind pin changed while the block runs takes
        // effect at the next In only. The wave pins behave alike, whereas both scales are read on
        // every run.
        block.SetLocal(WindMatrixLocal, WindMatrix(wind));
    }
    // Time is summed up step by step, so a new TimeScale changes the speed without a jump in
    // phase. In does not set it back.
    const float time = block.Local(TimeLocal, 0.0f) + timeScale * block.DeltaTime() * 0.0001f;
    block.SetLocal(TimeLocal, time);
    // The phase is the same for all vertices, so it is worked out once per frame, before the
    // vertex loop.
    for (OceanWave& wave : state->YWaves)
        wave.Phase = wave.StartPhase - time * wave.PhaseSpeed;
    const NuMatrix turn = block.Local(WindMatrixLocal, WindMatrix(wind));
    const Strided<NuVector> positions = toolbox::PositionsOf(*mesh);
    // Only vertices with a saved position are moved, so that each of them can be restored; with
    // nothing saved, none moves.
    const int count =
        std::min(positions.Count, static_cast<int>(toolbox::SavedPositions(block.Behavior(), OceanSavedLocal).size()));
    for (int vertex = 0; vertex < count; ++vertex) {
        // Only x and z are read and only y is written, so each frame's height is independent of
        // the last one and no error builds up.
        NuVector& position = positions[vertex];
        const float x = position.x * turn.Data[0][0] + position.z * turn.Data[2][0];
        const float z = position.x * turn.Data[0][2] + position.z * turn.Data[2][2];
        // The Y waves do not lift the vertex. They bend the coordinate u along the turned x axis,
        // and the X waves then take their height from it.
        float u = x * scale;
        for (const OceanWave& wave : state->YWaves)
            u += wave.Amplitude * std::sin(z * scale * wave.WaveNumber - wave.Phase);
        float height = 0.0f;
        // Each wave is joined by one of half its wave number at 0.8 of its strength, so an
        // amplitude of 0.5 stays within 0.9 either way.
        for (const OceanWave& wave : state->XWaves)
            height += wave.Amplitude * (std::sin(u * wave.WaveNumber - wave.StartPhase) +
                                        0.8f * std::sin(0.5f * u * wave.WaveNumber - wave.StartPhase));
        position.y = height;
    }
    mesh->PositionsChanged();
    return BlockAccess::ActivateNextFrame;
}

// The wave triples follow the setting: the last ones go, missing ones come.
void MatchOceanWavePins(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    int wanted = block.Local(WaveCountSetting, 1);
    // The corrected value is written back, so the stored setting agrees with the pins that are
    // left.
    if (wanted < 1) {
        wanted = 1;
        block.SetLocal(WaveCountSetting, wanted);
    }
    int triples = (behavior.GetInputParameterCount() - FirstWaveInput) / PinsPerOceanWave;
    // Pins go from the end, so the indices of the remaining waves stay valid: from three waves to
    // one, inputs 12 down to 7 are destroyed.
    for (; triples > wanted; --triples)
        for (int pin = 0; pin < PinsPerOceanWave; ++pin)
            block.DestroyInputParameter(behavior.GetInputParameterCount() - 1);
    for (int wave = std::max(triples, 0) + 1; wave <= wanted; ++wave) {
        const std::string number = std::to_string(wave);
        // BuildOceanWaves reads each triple by position, so the three pins must be created in this
        // order.
        behavior.CreateInputParameter((number + ".Wavelength in Y").c_str(), OXTYPE_FLOAT);
        behavior.CreateInputParameter((number + ".Wavelength in X").c_str(), OXTYPE_FLOAT);
        behavior.CreateInputParameter((number + ".Amplitude in X").c_str(), OXTYPE_FLOAT);
    }
}

// Shared by both blocks, with the local saying which buffer to use. The mesh is told of a change
// only if at least one position was put back.
void RestoreSaved(BlockAccess& block, int local)
{
    if (OXMesh* mesh = TargetMesh(block))
        if (toolbox::RestorePositions(block.Behavior(), local, *mesh) > 0)
            mesh->PositionsChanged();
}

int PMSMeshdeformCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case OXCB_DETACH:
    case OXCB_RESET:
        RestoreSaved(block, OceanSavedLocal);
        break;
    // The positions have to be saved before the first run writes heights, since the run moves only
    // as many vertices as this buffer holds.
    case OXCB_ATTACH:
    case OXCB_LOAD:
    case OXCB_EDITED:
        if (OXMesh* mesh = TargetMesh(block))
            toolbox::SavePositions(block.Behavior(), OceanSavedLocal, *mesh);
        break;
    case OXCB_SETTINGSEDITED:
        MatchOceanWavePins(block);
        break;
    default:
        break;
    }
    return 0;
}

// --- "BF_RippleWave"

enum RippleInputs { DropStrengthInput = 0, ViscosityInput, SpeedInput };
enum RippleLocals { StateLocal = 0, RippleSavedLocal };
enum RipplePins { RippleIn = 0, DropInput = 1, RippleOff = 2, ExitInOutput = 0, RippleExitOff = 1 };

// Pushes a 3 by 3 patch downwards for a positive strength. The weights 0.25, 4 * 0.125 and 4 *
// 0.0625 add up to 1, so the whole patch receives exactly the strength. The side must be at least
// 3, or the neighbours fall outside the grid.
void DropInto(std::vector<RippleCell>& cells, int side, float strength)
{
    // For a side of 10, a share of 0.5 gives cell 5, and a share of 1 would give 9 but is capped
    // at 8. Cells 1 to 8 have all their neighbours on the grid.
    const auto cell = [side](float share) {
        return std::min(1 + static_cast<int>(static_cast<float>(side - 2) * share), side - 2);
    };
    const int column = cell(Draw());
    const int row = cell(Draw());
    const int at = row * side + column;
    cells[static_cast<size_t>(at)].Velocity -= strength * 0.25f;
    for (int offset : { -1, 1, -side, side })
        cells[static_cast<size_t>(at + offset)].Velocity -= strength * 0.125f;
    for (int offset : { -side - 1, -side + 1, side - 1, side + 1 })
        cells[static_cast<size_t>(at + offset)].Velocity -= strength * 0.0625f;
}

// Must match the loop bounds in StepRipples: two lines at the low edges and one at the high edges
// are border, leaving 2 to 8 for a side of 10.
bool Border(int row, int column, int side) { return column <= 1 || column >= side - 1 || row <= 1 || row >= side - 1; }

// Changes velocities only and leaves adding them to the heights to the caller. All cells thus see
// their neighbours as they were at the start of the step, whatever the loop order. The border is
// reset first because the inner cells next to it read its heights.
void StepRipples(std::vector<RippleCell>& cells, int side, float viscosity, float speed)
{
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
            if (Border(row, column, side))
                cells[static_cast<size_t>(row * side + column)] = RippleCell();
    const auto height = [&](int index) { return cells[static_cast<size_t>(index)].Height; };
    for (int row = 2; row < side - 1; ++row) {
        for (int column = 2; column < side - 1; ++column) {
            const int at = row * side + column;
            const float diagonal =
                height(at - side - 1) + height(at - side + 1) + height(at + side - 1) + height(at + side + 1);
            const float sides = height(at - 1) + height(at + 1) + height(at - side) + height(at + side);
            // The weights add up to 0.996, so this is nearly the mean height of the eight
            // neighbours. At a speed of 0.25, a lone cell of height 1 at rest gets a velocity of
            // -0.25, and the cell beside it 0.0415.
            const float pull = 0.083f * diagonal + 0.166f * sides;
            RippleCell& cell = cells[static_cast<size_t>(at)];
            cell.Velocity = viscosity * cell.Velocity + speed * (pull - cell.Height);
        }
    }
}

int RunRippleWave(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXMesh* mesh = TargetMesh(block);
    if (!mesh)
        return BlockAccess::ParameterError;
    const int count = std::max(mesh->GetVertexCount(), 0);
    const int side = static_cast<int>(std::sqrt(static_cast<double>(count)));
    // The root is cut to a whole number, so only perfect squares pass: 100 gives 10 * 10, while 99
    // gives 9 * 9 = 81 and is refused.
    if (side * side != count) {
        block.Context()->OutputToConsoleExBeep("Mesh hat keine quadratische Topologie!");
        return BlockAccess::ParameterError;
    }
    const float strength = block.Input(DropStrengthInput, 0.0f);
    const float viscosity = block.Input(ViscosityInput, 0.0f);
    const float speed = block.Input(SpeedInput, 0.0f);
    if (block.Take(RippleOff)) {
        block.Fire(RippleExitOff);
        return BlockAccess::Done;
    }
    toolbox::DeformerStates* states = toolbox::DeformerStatesOf(block.Context(), true);
    if (block.Take(RippleIn)) {
        block.Fire(ExitInOutput);
        // This buffer supplies x and z on every later frame, so it has to be filled before the
        // mesh is first written below.
        toolbox::SavePositions(block.Behavior(), RippleSavedLocal, *mesh);
        if (states)
            states->Store(block.Behavior()).Cells.assign(static_cast<size_t>(count), RippleCell());
    }
    DeformerState* state = states ? states->Find(block.Behavior()) : nullptr;
    const std::vector<NuVector> saved = toolbox::SavedPositions(block.Behavior(), RippleSavedLocal);
    // A field made for another vertex count belongs to another mesh.
    if (!state || state->Cells.size() != static_cast<size_t>(count) || saved.empty()) {
        block.Consume(DropInput);
        return BlockAccess::Done;
    }
    std::vector<RippleCell>& cells = state->Cells;
    if (block.Take(DropInput)) {
        // Such a grid has no cell with neighbours on all sides, and DropInto would index outside
        // it.
        if (side < 3)
            return BlockAccess::ActivateNextFrame;
        DropInto(cells, side, strength);
    }
    // The drop comes first, so its push is damped and spread from this very frame on.
    StepRipples(cells, side, viscosity, speed);
    const Strided<NuVector> positions = toolbox::PositionsOf(*mesh);
    const int moved = std::min(positions.Count, static_cast<int>(saved.size()));
    for (int index = 0; index < count; ++index) {
        RippleCell& cell = cells[static_cast<size_t>(index)];
        cell.Height += cell.Velocity;
        // The height replaces the saved y instead of being added to it, so still water lies at y =
        // 0.
        if (index < moved)
            positions[index] =
                NuVector(saved[static_cast<size_t>(index)].x, cell.Height, saved[static_cast<size_t>(index)].z);
    }
    mesh->PositionsChanged();
    return BlockAccess::ActivateNextFrame;
}

int RippleWaveCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_DETACH && context.CallbackMessage != OXCB_RESET)
        return 0;
    BlockAccess block(context);
    RestoreSaved(block, RippleSavedLocal);
    // After this, a run finds no field and ends until In makes a new one.
    if (toolbox::DeformerStates* states = toolbox::DeformerStatesOf(block.Context(), false))
        states->Forget(block.Behavior());
    return 0;
}

} // namespace

int DeformerRecordsHeld(OXContext* context)
{
    const toolbox::DeformerStates* states = toolbox::DeformerStatesOf(context, false);
    return states ? states->Count() : 0;
}

OXERROR CreatePMSMeshdeformPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF PMS_Meshdeform", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Winddirection", OXTYPE_ANGLE, "0");
        prototype.DeclareInParameter("Max. Amplitude", OXTYPE_FLOAT, "0.6");
        prototype.DeclareInParameter("WaveScale", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("TimeScale", OXTYPE_FLOAT, "1");
        // One triple is declared to match the setting's default of 1; MatchOceanWavePins adds and
        // removes the others.
        prototype.DeclareInParameter("1.WaveLength in Y", OXTYPE_FLOAT, "24");
        prototype.DeclareInParameter("1.WaveLength in X", OXTYPE_FLOAT, "10");
        prototype.DeclareInParameter("1.Amplitude in X", OXTYPE_FLOAT, "0.5");
        prototype.DeclareLocalParameter("Vertex Array", OXTYPE_BUFFER);
        prototype.DeclareLocalParameter("Time", OXTYPE_FLOAT);
        prototype.DeclareLocalParameter("WaveX", OXTYPE_POINTER);
        prototype.DeclareLocalParameter("WaveY", OXTYPE_POINTER);
        prototype.DeclareLocalParameter("WindMatrix", OXTYPE_MATRIX);
        prototype.DeclareSetting("Wellenanzahl", OXTYPE_INT, "1");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunPMSMeshdeform);
        prototype.SetBehaviorCallbackFct(PMSMeshdeformCallback, AllCallbackMessages);
    });
}

OXERROR CreateRippleWavePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_RippleWave", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Drop");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit In");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("DropStrength", OXTYPE_FLOAT, "1.0f");
        prototype.DeclareInParameter("Viscosity", OXTYPE_FLOAT, "0.98f");
        prototype.DeclareInParameter("Speed", OXTYPE_FLOAT, "0.25f");
        // This local takes index 0, which puts the vertex buffer at RippleSavedLocal.
        prototype.DeclareLocalParameter("", OXTYPE_POINTER);
        prototype.DeclareLocalParameter("Vertex Array", OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunRippleWave);
        prototype.SetBehaviorCallbackFct(RippleWaveCallback, AllCallbackMessages);
    });
}
