// Writes the composition the player runs to show the toolbox's folder and
// engine-sound blocks at work: "BF_ListDir" lists the "*.TXT" files of a
// folder beside the composition into an array, which a probe writes to the
// console; "BF_Timer"'s elapsed milliseconds are the speed of a
// "BF_MotorSound" whose three sine samples (made here by sox) take their
// turns at 0, 1,200 and 2,400, after "BF_LoadMotorSettings" read the bands.
// The frame rate is limited to 50 frames a second, so the clock follows
// real time as the sound does.
//   WriteToolboxSystemComposition OUTPUT RUN_FOLDER RENDER_ENGINES TOOLBOX PROBE LOADER WAVE_READER
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CompositionBuilder.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"
#include "OXTimeManager.h"
#include "OXWaveSound.h"
#include "ToolboxSystemProbeBlocks.h"

namespace {

constexpr OXGUID ListDirGuid(0x496F429E, 0x7D602E9D);
constexpr OXGUID TimerGuid(0x6AC67901, 0x7D2A6059);
constexpr OXGUID MotorSoundGuid(0x1A1A67AA, 0x664108ED);
constexpr OXGUID LoadMotorSettingsGuid(0x0F822838, 0x74116583);
constexpr int SampleFrequencies[] = { 200, 440, 600 };
// Speeds are the timer's milliseconds; band 3 lasts to the end of the run.
constexpr const char* MotorFile = "Volume:0.8\n"
                                  "PitchMax:1.5 PitchMin:1.5 vMax:1200 vMin:0 vFadeIn:0 vFadeOut:1200\n"
                                  "PitchMax:1 PitchMin:1 vMax:2400 vMin:1200 vFadeIn:1200 vFadeOut:2400\n"
                                  "PitchMax:1 PitchMin:1 vMax:1e9 vMin:2400 vFadeIn:2400 vFadeOut:1e9\n";

namespace fs = std::filesystem;

// The folder the run lists, in the letter case data paths do not keep.
bool MakeListedFolder(const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder / "Sub.txt");
    for (const char* name : { "alpha.TXT", "beta.txt", "gamma.dat", "Delta.Txt" })
        std::ofstream(folder / name) << name;
    return fs::exists(folder / "beta.txt");
}

// Without a sound manager here the sound keeps its file's name, which the
// player's manager reads when the composition loads.
OXWaveSound* Sample(compose::CompositionBuilder& composition, const fs::path& folder, int frequency)
{
    const fs::path path = folder / ("sine" + std::to_string(frequency) + ".wav");
    const std::string command = "sox -n -r 44100 -c 1 -b 16 '" + path.string() + "' synth 1 sine " +
                                std::to_string(frequency) + " vol 0.5 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return nullptr;
    OXWaveSound* sound = composition.Make<OXWaveSound>(OXCID_WAVESOUND, path.filename().c_str());
    if (!sound || sound->SetSoundFileName(path.string().c_str()) != OX_OK)
        return nullptr;
    return sound;
}

int WriteComposition(OXContext* context, const char* path, const fs::path& runFolder)
{
    if (!MakeListedFolder(runFolder / "Listed"))
        return 1;
    std::ofstream(runFolder / "Motor.txt") << MotorFile;
    compose::CompositionBuilder composition(context, "Toolbox System Level");

    OXDataArray* listing = composition.Array("Listing", { { "Name", OX_ARRAYTYPE_STRING } });
    compose::GraphBuilder listScript =
        composition.Script(composition.Make<OX3dEntity>(OXCID_3DENTITY, "Lister"), "List Script");
    OXBehavior* list = listScript.Block(ListDirGuid);
    // A Windows-style path in other letter case, as data writes it.
    const std::string pattern = (runFolder / "LISTED").string() + "\\*.TXT";
    listScript.Text(list, 0, pattern.c_str());
    listScript.Object(list, 1, listing);
    listScript.Start(list);
    OXBehavior* probe = listScript.Block(ArrayProbeGuid);
    listScript.Object(probe, 0, listing);
    listScript.Start(probe, 0, 1);

    compose::GraphBuilder soundScript =
        composition.Script(composition.Make<OX3dEntity>(OXCID_3DENTITY, "Engine"), "Engine Script");
    OXBehavior* load = soundScript.Block(LoadMotorSettingsGuid);
    soundScript.Text(load, 0, (runFolder / "Motor.txt").string().c_str());
    soundScript.Start(load);
    OXBehavior* timer = soundScript.Block(TimerGuid);
    OXBehavior* motor = soundScript.Block(MotorSoundGuid);
    for (int index = 0; index < 3; ++index) {
        OXWaveSound* sample = Sample(composition, runFolder, SampleFrequencies[index]);
        if (!sample)
            return 1;
        soundScript.Object(motor, 1 + index, sample);
    }
    soundScript.Value(motor, 4, 1.0f);
    soundScript.Wire(motor, 0, timer, 0);
    soundScript.Link(load, 0, timer, 0);
    soundScript.Link(load, 0, motor, 0);

    OXTimeManager* time = context->GetTimeManager();
    time->ChangeLimitOptions(OX_FRAMERATE_LIMITED, OX_BEHRATE_LINKED);
    time->SetFrameRateLimit(50.0f);
    for (const std::string& fault : listScript.Faults())
        std::fprintf(stderr, "list script: %s\n", fault.c_str());
    for (const std::string& fault : soundScript.Faults())
        std::fprintf(stderr, "sound script: %s\n", fault.c_str());
    if (!listScript.IsComplete() || !soundScript.IsComplete())
        return 1;
    const OXERROR written = composition.Save(path);
    for (const std::string& fault : composition.Faults())
        std::fprintf(stderr, "composition: %s\n", fault.c_str());
    std::printf("saved %s: %d\n", path, written);
    return written == OX_OK && composition.IsComplete() ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 8) {
        std::fprintf(stderr, "usage: %s OUTPUT RUN_FOLDER RENDER_ENGINES TOOLBOX PROBE LOADER WAVE_READER\n",
                     arguments[0]);
        return 2;
    }
    if (OXStartUp() != OX_OK)
        return 1;
    OXPluginManager* plugins = OXGetPluginManager();
    int result = 1;
    bool loaded = plugins->ParsePlugins(arguments[3]) >= 1;
    for (int library = 4; loaded && library < 8; ++library)
        loaded = plugins->RegisterPlugin(arguments[library]) == OX_OK;
    if (loaded) {
        OXContext* context = nullptr;
        if (OXCreateContext(&context, nullptr, 0, 0) == OX_OK) {
            result = WriteComposition(context, arguments[1], arguments[2]);
            OXCloseContext(context);
        }
    }
    OXShutdown();
    return result;
}
