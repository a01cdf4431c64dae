// The game's sounds, synthesised here into the player's Sounds folder,
// where the player finds them by their names: a rumble that loops while the ball rolls,
// as loud as the ball is fast; a thud when it stops short (a landing, a
// wall); a chime when an extra is taken; a rising tune at the goal. One
// script watches "Game State" and the ball frame by frame and plays them.
#include "CompositionBuilder.h"
#include "DressingParts.h"
#include "GameParts.h"
#include "GraphBuilder.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOperation.h"
#include "OXParameterOperationGuids.h"
#include "OXParameterOut.h"
#include "OXSceneParameterTypes.h"
#include "OXSound.h"
#include "OXWaveSound.h"
#include "WaveFile.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace game::dressing {
namespace {

constexpr int Rate = 22050;
constexpr double Pi = 3.14159265358979323846;

enum TestInputs { ComparisonInput = 0, AInput, BInput };
enum Comparison { Equal = 1, NotEqual = 2, Greater = 5 };
enum WavePlayerInputs { FadeInInput = 0, FadeOutInput, LoopInput };
enum TestOutputs { TrueOutput = 0, FalseOutput };
enum GetCellPins { FoundOutput = 0, NotFoundOutput };

// Volume per unit the ball moves in a frame, and the drop of that speed
// from one frame to the next that sounds as a knock.
constexpr float RollLoudness = 5.0f;
constexpr float KnockDrop = 0.12f;

std::vector<int16_t> Joined(std::initializer_list<std::vector<int16_t>> parts)
{
    std::vector<int16_t> samples;
    for (const std::vector<int16_t>& part : parts)
        samples.insert(samples.end(), part.begin(), part.end());
    return samples;
}

// One second of a low rumble whose every part repeats a whole number of
// times, so that the loop has no seam.
std::vector<int16_t> Rumble()
{
    std::vector<int16_t> samples(Rate);
    for (int index = 0; index < Rate; ++index) {
        const double t = static_cast<double>(index) / Rate;
        const double wobble = 0.75 + 0.25 * std::sin(2.0 * Pi * 6.0 * t);
        const double wave = std::sin(2.0 * Pi * 55.0 * t) + 0.5 * std::sin(2.0 * Pi * 110.0 * t + 0.7) +
                            0.25 * std::sin(2.0 * Pi * 233.0 * t + 1.3);
        samples[static_cast<size_t>(index)] = static_cast<int16_t>(std::lround(9000.0 * wobble * wave));
    }
    return samples;
}

std::vector<int16_t> Thud()
{
    std::vector<int16_t> low = compose::Tone(70.0f, 0.2f, Rate, 0.7f);
    const std::vector<int16_t> high = compose::Tone(190.0f, 0.2f, Rate, 0.25f);
    for (size_t index = 0; index < low.size(); ++index)
        low[index] = static_cast<int16_t>(low[index] + high[index]);
    return low;
}

struct SoundFile {
    const char* name;
    std::vector<int16_t> (*make)();
};

const SoundFile Sounds[] = {
    {RollSound, Rumble},
    {ImpactSound, Thud},
    {PickUpSound,
     [] { return Joined({compose::Tone(880.0f, 0.08f, Rate), compose::Tone(1320.0f, 0.18f, Rate)}); }},
    {GoalSound,
     [] {
         return Joined({compose::Tone(523.25f, 0.14f, Rate), compose::Tone(659.25f, 0.14f, Rate),
                        compose::Tone(783.99f, 0.14f, Rate), compose::Tone(1046.5f, 0.5f, Rate)});
     }},
};

// The sound of the file written into the folder; the composition keeps its
// name alone, found again in the Sounds folder of the player that plays it.
OXWaveSound* WaveSound(compose::CompositionBuilder& composition, const std::filesystem::path& folder,
                       const SoundFile& file, std::vector<std::string>& faults)
{
    const std::string path = (folder / file.name).string();
    if (!compose::WriteWave(path, file.make(), Rate)) {
        faults.push_back("sound " + path + " not written");
        return nullptr;
    }
    const std::string name = std::filesystem::path(file.name).stem().string();
    auto* sound = composition.Make<OXWaveSound>(OXCID_WAVESOUND, name.c_str());
    if (!sound || sound->SetSoundFileName(path.c_str()) != OX_OK) {
        faults.push_back("no wave sound " + name);
        return nullptr;
    }
    sound->SetSaveOptions(OX_SOUND_EXTERNAL);
    return sound;
}

OXBehavior* Player(compose::GraphBuilder& graph, OXWaveSound* sound, bool loop)
{
    OXBehavior* player = graph.Block(WavePlayerGuid, (std::string(sound->GetName()) + " Player").c_str());
    if (!player)
        return nullptr;
    graph.Target(player, sound);
    graph.Value(player, LoopInput, loop ? 1 : 0);
    return player;
}

// A cell of the state's row 0, read when the block runs.
OXBehavior* Cell(compose::GraphBuilder& graph, OXDataArray* state, int column, const char* name)
{
    OXBehavior* cell = graph.Block(GetCellGuid, name);
    if (!cell)
        return nullptr;
    graph.Target(cell, state);
    graph.Value(cell, 0, 0);
    graph.Value(cell, 1, column);
    return cell;
}

// A comparison of A with B, both of the type given.
OXBehavior* Compare(compose::GraphBuilder& graph, const char* name, int comparison, OXGUID type)
{
    OXBehavior* test = graph.Block(TestGuid, name);
    if (!test)
        return nullptr;
    Retype(test->GetInputParameter(AInput), type);
    Retype(test->GetInputParameter(BInput), type);
    graph.Value(test, ComparisonInput, comparison);
    return test;
}

// What a value was the last time the block ran: its output.
OXBehavior* Remember(compose::GraphBuilder& graph, const char* name, OXGUID type, OXParameter* value)
{
    OXBehavior* memory = graph.Block(IdentityGuid, name);
    if (!memory)
        return nullptr;
    Retype(memory->GetInputParameter(0), type);
    Retype(memory->GetOutputParameter(0), type);
    graph.Read(memory, 0, value);
    return memory;
}

} // namespace

bool DressSounds(compose::CompositionBuilder& composition, Parts& parts, compose::GraphBuilder& events,
                 const Sparks& sparks, std::vector<std::string>& faults)
{
    const std::filesystem::path folder = std::filesystem::path(parts.folder.empty() ? "." : parts.folder) / "Sounds";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    OXWaveSound* made[std::size(Sounds)] = {};
    for (size_t index = 0; index < std::size(Sounds); ++index)
        if (!(made[index] = WaveSound(composition, folder, Sounds[index], faults)))
            return false;
    OXWaveSound* const roll = made[0];
    OXWaveSound* const impact = made[1];
    OXWaveSound* const pickUp = made[2];
    OXWaveSound* const goal = made[3];
    if (!parts.state) {
        faults.push_back("the sounds have no game state to watch");
        return false;
    }

    // The ball's way since the last frame.
    OXParameterOperation* ball = BallByName(events, OXTYPE_3DENTITY);
    OXParameterOperation* position = ball ? events.Operation(OXOP_GET_POSITION, OXTYPE_VECTOR, ball->GetResult())
                                          : nullptr;
    if (!position) {
        faults.push_back("no position of the ball");
        return false;
    }
    OXBehavior* rollPlayer = Player(events, roll, true);
    OXBehavior* extras = Cell(events, parts.state, ExtrasColumn, "Extras");
    OXBehavior* moreExtras = Compare(events, "More Extras?", Greater, OXTYPE_INT);
    OXBehavior* phase = Cell(events, parts.state, PhaseColumn, "Phase");
    OXBehavior* phaseChanged = Compare(events, "Phase Changed?", NotEqual, OXTYPE_INT);
    OXBehavior* atGoal = Compare(events, "At Goal?", Equal, OXTYPE_INT);
    OXBehavior* silence = events.Block(VolumeControlGuid, "Roll Silence");
    OXBehavior* limit = events.Block(ThresholdGuid, "Roll Limit");
    OXBehavior* loudness = events.Block(VolumeControlGuid, "Roll Loudness");
    OXBehavior* knock = Compare(events, "Stopped Short?", Greater, OXTYPE_FLOAT);
    OXBehavior* pickUpPlayer = Player(events, pickUp, false);
    OXBehavior* goalPlayer = Player(events, goal, false);
    OXBehavior* impactPlayer = Player(events, impact, false);
    if (!rollPlayer || !extras || !moreExtras || !phase || !phaseChanged || !atGoal || !silence || !limit || !loudness || !knock ||
        !pickUpPlayer || !goalPlayer || !impactPlayer) {
        faults.insert(faults.end(), events.Faults().begin(), events.Faults().end());
        return false;
    }
    OXBehavior* lastPosition = Remember(events, "Last Position", OXTYPE_VECTOR, position->GetResult());
    OXParameterOperation* step =
        lastPosition ? events.Operation(OXOP_GET_DISTANCE, OXTYPE_FLOAT, position->GetResult(),
                                        lastPosition->GetOutputParameter(0))
                     : nullptr;
    OXBehavior* lastStep = step ? Remember(events, "Last Step", OXTYPE_FLOAT, step->GetResult()) : nullptr;
    OXBehavior* seenExtras = Remember(events, "Seen Extras", OXTYPE_INT, extras->GetOutputParameter(0));
    OXBehavior* seenPhase = Remember(events, "Seen Phase", OXTYPE_INT, phase->GetOutputParameter(0));
    OXParameterLocal* rollLoudness = events.LocalValue("Roll Loudness", OXTYPE_FLOAT, RollLoudness);
    OXParameterLocal* knockDrop = events.LocalValue("Knock Drop", OXTYPE_FLOAT, KnockDrop);
    OXParameterOperation* volume =
        step && rollLoudness ? events.Operation(OXOP_MULTIPLICATION, OXTYPE_FLOAT, step->GetResult(), rollLoudness)
                             : nullptr;
    OXParameterOperation* drop =
        step && lastStep ? events.Operation(OXOP_SUBTRACTION, OXTYPE_FLOAT, lastStep->GetOutputParameter(0),
                                            step->GetResult())
                         : nullptr;
    if (!seenExtras || !seenPhase || !volume || !drop || !knockDrop) {
        faults.insert(faults.end(), events.Faults().begin(), events.Faults().end());
        faults.push_back("the sounds' script is not complete");
        return false;
    }

    // Where the ball stands at the start is no step: the first frame only
    // takes it in, the rumble starting silent.
    events.Target(silence, roll);
    events.Value(silence, 0, 0.0f);
    events.Start(silence);
    events.Link(silence, 0, rollPlayer, 0);
    events.Start(lastPosition);

    // Each value is compared with the last frame's before it is kept: a new
    // game's state starting from nothing again plays nothing, and its first
    // extra plays as the first of the last game did.
    events.Wire(moreExtras, AInput, extras, 0);
    events.Wire(moreExtras, BInput, seenExtras, 0);
    events.Link(extras, FoundOutput, moreExtras, 0);
    events.Link(extras, NotFoundOutput, phase, 0);
    events.Link(moreExtras, TrueOutput, pickUpPlayer, 0);
    if (sparks.pickUp)
        events.Link(moreExtras, TrueOutput, sparks.pickUp, 0);
    events.Link(moreExtras, TrueOutput, seenExtras, 0);
    events.Link(moreExtras, FalseOutput, seenExtras, 0);
    events.Link(seenExtras, 0, phase, 0);

    events.Wire(phaseChanged, AInput, phase, 0);
    events.Wire(phaseChanged, BInput, seenPhase, 0);
    events.Wire(atGoal, AInput, phase, 0);
    events.Value(atGoal, BInput, static_cast<int>(GoalPhase));
    events.Link(phase, FoundOutput, phaseChanged, 0);
    events.Link(phase, NotFoundOutput, limit, 0);
    events.Link(phaseChanged, TrueOutput, atGoal, 0);
    events.Link(phaseChanged, FalseOutput, seenPhase, 0);
    events.Link(atGoal, TrueOutput, goalPlayer, 0);
    if (sparks.goal)
        events.Link(atGoal, TrueOutput, sparks.goal, 0);
    events.Link(atGoal, TrueOutput, seenPhase, 0);
    events.Link(atGoal, FalseOutput, seenPhase, 0);
    events.Link(seenPhase, 0, limit, 0);

    // No louder than the file: a ball set back at a checkpoint moves far in
    // one frame.
    events.Read(limit, 0, volume->GetResult());
    events.Value(limit, 1, 0.0f);
    events.Value(limit, 2, 1.0f);
    for (int side = 0; side < 3; ++side)
        events.Link(limit, side, loudness, 0);
    events.Target(loudness, roll);
    events.Wire(loudness, 0, limit, 0);
    events.Read(knock, AInput, drop->GetResult());
    events.Read(knock, BInput, knockDrop);
    events.Link(loudness, 0, knock, 0);
    events.Link(knock, TrueOutput, impactPlayer, 0);
    events.Link(knock, TrueOutput, lastStep, 0);
    events.Link(knock, FalseOutput, lastStep, 0);
    // The new position is kept last: everything above read the step to it.
    events.Link(lastStep, 0, lastPosition, 0);
    events.Link(lastPosition, 0, extras, 0, 1);
    if (!events.IsComplete()) {
        faults.insert(faults.end(), events.Faults().begin(), events.Faults().end());
        return false;
    }
    return true;
}

} // namespace game::dressing
