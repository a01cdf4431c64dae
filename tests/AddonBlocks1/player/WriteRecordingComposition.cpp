// Writes the composition the player runs to show the recording, playback,
// configuration and look-at blocks at work, frames of 20 ms:
// - a walker steps along a path while "Animation Recorder" records it; the
//   recorded animation then poses the walker again frame by frame;
// - keys pressed through the input layer are recorded by "Synchro
//   Recorder" until Escape, the array is written out, and "Synchro Player"
//   replays it as impulses on the play time until "End";
// - "Time Settings" paces the run at 50 frames a second of wall clock, so
//   that recorded key times span frames as the play time does;
// - "Write Config" stores a score and "Read Config" reads it back;
// - a turret turns to a point above it with "BF LookAt", only about its
//   vertical axis, a share of the way each frame.
// Probes write what happens to the console, which the player logs.
//   WriteRecordingComposition OUTPUT RENDER_ENGINES ADDON TOOLBOX PROBE INPUT LOADER
#include <cstdio>
#include <string>
#include <vector>

#include "CompositionBuilder.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXTimeManager.h"
#include "RecordingProbeBlocks.h"

namespace {

constexpr OXGUID AnimationRecorderGuid(0x00532D07, 0x1DB631CC);
constexpr OXGUID SynchroRecorderGuid(0x62EA3812, 0x1ED661A6);
constexpr OXGUID SynchroPlayerGuid(0x62DA29D8, 0x1BBC6234);
constexpr OXGUID TimeSettingsGuid(0x060A0F8C, 0x09203B5F);
constexpr OXGUID OutputToConsoleGuid(0x18655B3F, 0x68291DC3);
constexpr OXGUID ReadConfigGuid(0x4A888D94, 0x21CCCCFA);
constexpr OXGUID WriteConfigGuid(0x4A797D94, 0x21AB5CFA);
constexpr OXGUID AxisLookAtGuid(0x3D4861F8, 0x2861703D);
constexpr float FrameMilliseconds = 20.0f;
constexpr int KeyA = 0x1E;
constexpr int KeyB = 0x30;
constexpr int EditedMessage = 12;
constexpr const char* ConfigSection = "Tiltway\\Tests";
constexpr const char* ConfigEntry = "Score";
constexpr int StoredScore = 4242;

// The composition's objects and the faults of every script built for it.
class Composition
{
public:
    explicit Composition(OXContext* context) : m_Builder(context, "Recording Level") {}

    OX3dEntity* Entity(const char* name, const NuVector& position)
    {
        OX3dEntity* entity = m_Builder.Make<OX3dEntity>(OXCID_3DENTITY, name);
        if (entity)
            entity->SetPosition(&position);
        return entity;
    }
    OXDataArray* Array(const char* name) { return m_Builder.Array(name, {}); }
    compose::GraphBuilder Script(OXBeObject* owner, const char* name) { return m_Builder.Script(owner, name); }
    void Check(const compose::GraphBuilder& script)
    {
        for (const std::string& fault : script.Faults())
            m_Faults.push_back(fault);
    }

    bool Save(const char* path)
    {
        const OXERROR written = m_Builder.Save(path);
        std::printf("saved to %s: %d\n", path, written);
        for (const std::string& fault : m_Builder.Faults())
            m_Faults.push_back(fault);
        for (const std::string& fault : m_Faults)
            std::printf("fault: %s\n", fault.c_str());
        return written == OX_OK && m_Faults.empty();
    }

private:
    compose::CompositionBuilder m_Builder;
    std::vector<std::string> m_Faults;
};

OXBehavior* Mark(compose::GraphBuilder& script, const char* text)
{
    OXBehavior* mark = script.Block(TimeMarkGuid);
    if (mark) {
        script.Text(mark, 0, text);
        script.Defaults(mark);
    }
    return mark;
}

void RecordThePath(Composition& scene)
{
    OX3dEntity* walker = scene.Entity("Walker", NuVector(0, 0, 0));
    compose::GraphBuilder script = scene.Script(walker, "Walker Script");
    script.Start(script.Block(WalkerGuid));
    OXBehavior* recorder = script.Block(AnimationRecorderGuid);
    if (recorder) {
        script.Object(recorder, 0, walker);
        script.Text(recorder, 1, "Walker Path");
        script.Value(recorder, 2, 1);
        script.Start(recorder, 0);
        script.Start(recorder, 1, WalkerSteps + 2);
    }
    OXBehavior* pose = script.Block(PoseProbeGuid);
    if (recorder && pose) {
        script.Wire(pose, 0, recorder, 0);
        script.Link(recorder->GetOutput(1), pose->GetInput(0));
    }
    scene.Check(script);
}

void RecordTheKeys(Composition& scene)
{
    OX3dEntity* keyboard = scene.Entity("Keyboard", NuVector(0, 0, 0));
    OXDataArray* array = scene.Array("Synchro Array");
    compose::GraphBuilder script = scene.Script(keyboard, "Keyboard Script");
    script.Start(script.Block(KeyPresserGuid));
    OXBehavior* recorder = script.Block(SynchroRecorderGuid);
    if (recorder) {
        recorder->CreateInputParameter("Second Key", OXTYPE_INT);
        recorder->CallCallbackFunction(EditedMessage);
        script.Defaults(recorder);
        script.Value(recorder, 3, KeyA);
        script.Value(recorder, 4, KeyB);
        script.Start(recorder);
    }
    OXBehavior* rows = script.Block(ArrayProbeGuid);
    if (rows) {
        script.Object(rows, 0, array);
        script.Start(rows, 0, 34);
    }
    OXBehavior* player = script.Block(SynchroPlayerGuid);
    OXBehavior* start = Mark(script, "Playback start");
    OXBehavior* impulse = Mark(script, "Impulse");
    OXBehavior* end = Mark(script, "Playback end");
    OXBehavior* ended = script.Block(OutputToConsoleGuid);
    if (player && start && impulse && end && ended) {
        script.Object(player, 0, array);
        script.Start(player, 0, 36);
        script.Start(start, 0, 36);
        script.Wire(impulse, 1, player, 0);
        script.Link(player->GetOutput(1), impulse->GetInput(0));
        script.Link(player->GetOutput(0), end->GetInput(0));
        script.Defaults(ended);
        script.Text(ended, 0, "Synchro playback ended");
        script.Link(player->GetOutput(0), ended->GetInput(0));
    }
    scene.Check(script);
}

void StoreAndReadTheScore(Composition& scene)
{
    OX3dEntity* settings = scene.Entity("Settings", NuVector(0, 0, 0));
    compose::GraphBuilder script = scene.Script(settings, "Settings Script");
    OXBehavior* pace = script.Block(TimeSettingsGuid);
    if (pace) {
        script.Defaults(pace);
        script.Value(pace, 0, 3);
        script.Value(pace, 1, 50);
        script.Value(pace, 5, FrameMilliseconds);
        script.Value(pace, 6, FrameMilliseconds);
        script.Start(pace);
    }
    OXBehavior* write = script.Block(WriteConfigGuid);
    OXBehavior* read = script.Block(ReadConfigGuid);
    OXBehavior* value = script.Block(ValueProbeGuid);
    OXBehavior* missing = script.Block(OutputToConsoleGuid);
    if (write && read && value && missing) {
        script.Text(write, 0, ConfigSection);
        script.Text(write, 1, ConfigEntry);
        script.Value(write, 2, StoredScore);
        script.Text(read, 0, ConfigSection);
        script.Text(read, 1, ConfigEntry);
        script.Wire(value, 0, read, 0);
        script.Defaults(missing);
        script.Text(missing, 0, "Config entry missing");
        script.Start(write);
        script.Link(write->GetOutput(0), read->GetInput(0));
        script.Link(read->GetOutput(0), value->GetInput(0));
        script.Link(read->GetOutput(1), missing->GetInput(0));
    }
    scene.Check(script);
}

void TurnTheTurret(Composition& scene)
{
    OX3dEntity* turret = scene.Entity("Turret", NuVector(0, 0, 0));
    compose::GraphBuilder script = scene.Script(turret, "Turret Script");
    OXBehavior* look = script.Block(AxisLookAtGuid);
    if (look) {
        script.Defaults(look);
        script.Value(look, 0, NuVector(6, 4, -6));
        script.Value(look, 2, 0.1f);
        script.Value(look, 5, 1);
        script.Start(look);
        script.Link(look->GetOutput(0), look->GetInput(0), 1);
    }
    script.Start(script.Block(OrientationProbeGuid));
    scene.Check(script);
}

int WriteComposition(OXContext* context, const char* path)
{
    Composition scene(context);
    RecordThePath(scene);
    RecordTheKeys(scene);
    StoreAndReadTheScore(scene);
    TurnTheTurret(scene);
    OXTimeManager* time = context->GetTimeManager();
    time->SetMinimumDeltaTime(FrameMilliseconds);
    time->SetMaximumDeltaTime(FrameMilliseconds);
    return scene.Save(path) ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 8) {
        std::fprintf(stderr, "usage: %s OUTPUT RENDER_ENGINES ADDON TOOLBOX PROBE INPUT LOADER\n", arguments[0]);
        return 2;
    }
    if (OXStartUp() != OX_OK)
        return 1;
    OXPluginManager* plugins = OXGetPluginManager();
    int result = 1;
    bool loaded = plugins->ParsePlugins(arguments[2]) >= 1;
    for (int library = 3; loaded && library < 8; ++library)
        loaded = plugins->RegisterPlugin(arguments[library]) == OX_OK;
    if (loaded) {
        OXContext* context = nullptr;
        if (OXCreateContext(&context, nullptr, 0, 0) == OX_OK) {
            result = WriteComposition(context, arguments[1]);
            OXCloseContext(context);
        }
    }
    OXShutdown();
    return result;
}
