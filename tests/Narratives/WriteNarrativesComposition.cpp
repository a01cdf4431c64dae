// Writes the composition in which the player shows the narrative and sound
// blocks at work, with the files it uses beside it: "Props.olo", an object
// file whose root is "Crate"; "picture.tga"; "tone.wav". Test blocks write
// what the scripts reach to the console, which the player logs:
// - "Object Load" brings "Props.olo" in, and "Unload" takes it out again
//   ten frames later, gone by the next frame;
// - "Set IC" stores "Mover" at x = 1, "Nudge" moves it to 6, "Restore IC"
//   puts it back;
// - "Call Script" runs a script whose block stays active for three
//   executions to its end within the frame;
// - "Texture Load" on its worker loads "picture.tga" into the texture
//   "Canvas", reported when the worker is done;
// - "Fade In" raises the master gain while "Wave Player" plays "tone.wav"
//   with a fade-in of its own, until "End Playing".
//   WriteNarrativesComposition FOLDER RENDER_ENGINES NARRATIVES SOUNDS TEST_BLOCKS LOADER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NarrativesTestBlocks.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "GraphBuilder.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXScene.h"
#include "OXTexture.h"
#include "OXTimeManager.h"
#include "OXWaveSound.h"

namespace {

namespace fs = std::filesystem;

constexpr OXGUID ObjectLoadGuid(0x7BD977D7, 0x26396C0C);
constexpr OXGUID SetICGuid(0x72671A24, 0x161A2347);
constexpr OXGUID RestoreICGuid(0x766E4E44, 0x4FAC6D52);
constexpr OXGUID CallScriptGuid(0x1A7D5B17, 0x70630FED);
constexpr OXGUID TextureLoadGuid(0x00E85AB1, 0x312A731C);
constexpr OXGUID WavePlayerGuid(0x5BDE0E45, 0x2E2107D5);
constexpr OXGUID FadeInGuid(0x742215EA, 0x08A06C46);

// A script of the authoring library's, with the shorthands the composition
// uses.
class Script : public compose::GraphBuilder
{
public:
    using compose::GraphBuilder::GraphBuilder;
    using compose::GraphBuilder::Text;

    OXBehavior* Get() const { return Graph(); }
    bool Made() const { return IsComplete(); }

    OXBehavior* Started(OXGUID guid)
    {
        OXBehavior* block = Block(guid);
        Start(block);
        return block;
    }
    void After(OXBehavior* from, int output, OXBehavior* to, int input = 0, int16_t delay = 0)
    {
        Link(from, output, to, input, delay);
    }
    void Text(OXBehavior* block, int input, const std::string& text) { Text(block, input, text.c_str()); }
    // A probe writing the text, and what it finds of the object an output
    // holds, when it is reached.
    OXBehavior* Probe(const char* text, OXBehavior* from, int output, OXObject* object = nullptr)
    {
        OXBehavior* probe = Block(ProbeGuid);
        Text(probe, 0, text);
        if (object)
            Object(probe, 1, object);
        if (from)
            After(from, output, probe);
        return probe;
    }
};

void WriteTga(const fs::path& path)
{
    // 16 x 8, 24 bits, bottom-up; every pixel 0x336699.
    std::vector<uint8_t> bytes(18 + 16 * 8 * 3);
    bytes[2] = 2;
    bytes[12] = 16;
    bytes[14] = 8;
    bytes[16] = 24;
    for (int pixel = 0; pixel < 16 * 8; ++pixel) {
        bytes[18 + 3 * pixel] = 0x99;
        bytes[19 + 3 * pixel] = 0x66;
        bytes[20 + 3 * pixel] = 0x33;
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void Put(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int byte = 0; byte < size; ++byte)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * byte)));
}

// A quarter of a second of a 440 Hz tone, 16-bit mono at 22050 Hz.
void WriteWav(const fs::path& path)
{
    constexpr int Rate = 22050;
    constexpr int Samples = Rate / 4;
    std::vector<uint8_t> bytes = { 'R', 'I', 'F', 'F' };
    Put(bytes, 36 + Samples * 2, 4);
    for (char c : std::string("WAVEfmt "))
        bytes.push_back(static_cast<uint8_t>(c));
    Put(bytes, 16, 4);
    Put(bytes, 1, 2);
    Put(bytes, 1, 2);
    Put(bytes, Rate, 4);
    Put(bytes, Rate * 2, 4);
    Put(bytes, 2, 2);
    Put(bytes, 16, 2);
    for (char c : std::string("data"))
        bytes.push_back(static_cast<uint8_t>(c));
    Put(bytes, Samples * 2, 4);
    for (int sample = 0; sample < Samples; ++sample)
        Put(bytes, static_cast<uint32_t>(static_cast<int16_t>(8000.0 * std::sin(6.2831853 * 440.0 * sample / Rate))),
            2);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

OX3dEntity* Entity(OXContext* context, const char* name, const NuVector& position = NuVector())
{
    OX3dEntity* entity = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, name));
    entity->SetPosition(&position);
    return entity;
}

bool SaveProps(OXContext* context, const fs::path& path)
{
    OXObjectArray saved;
    OX3dEntity* crate = Entity(context, "Crate");
    saved.InsertRear(crate);
    const bool written = context->Save(path.string().c_str(), &saved, 0xFFFFFFFF) == OX_OK;
    context->DestroyObject(crate);
    return written;
}

int WriteComposition(OXContext* context, const fs::path& folder)
{
    WriteTga(folder / "picture.tga");
    WriteWav(folder / "tone.wav");
    if (!SaveProps(context, folder / "Props.olo"))
        return 1;
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Narratives Level"));
    std::vector<OXObject*> saved = { level };
    std::vector<Script*> scripts;
    auto join = [&](OXBeObject* object) {
        level->AddObject(object);
        saved.push_back(object);
    };

    // Loads and, ten frames on, unloads the object file.
    OX3dEntity* loaderHost = Entity(context, "Loader Host");
    Script loading(context, loaderHost, "Loading");
    OXBehavior* load = loading.Started(ObjectLoadGuid);
    loading.Text(load, 0, (folder / "Props.olo").string());
    loading.Text(load, 1, "Crate");
    loading.Value(load, 2, static_cast<int>(OXCID_3DENTITY));
    OXBehavior* loaded = loading.Probe("loaded", load, 0);
    loaded->GetInputParameter(1)->SetDirectSource(load->GetOutputParameter(1));
    loading.Link(loaded->GetOutput(0), load->GetInput(1), 10);
    OXBehavior* unloaded = loading.Probe("unloaded", load, 1);
    // Objects are destroyed after the frame's behaviours: gone the frame after.
    OXBehavior* gone = loading.Probe("gone", nullptr, 0);
    loading.After(unloaded, 0, gone, 0, 1);
    gone->GetInputParameter(1)->SetDirectSource(load->GetOutputParameter(1));
    loading.Probe("load failed", load, 2);
    join(loaderHost);

    // Stored, moved and restored.
    OX3dEntity* mover = Entity(context, "Mover", NuVector(1, 0, 0));
    Script moving(context, mover, "Moving");
    OXBehavior* store = moving.Started(SetICGuid);
    OXBehavior* nudge = moving.Block(NudgeGuid);
    moving.Value(nudge, 0, NuVector(5, 0, 0));
    moving.After(store, 0, nudge);
    OXBehavior* moved = moving.Probe("moved", nudge, 0, mover);
    OXBehavior* restore = moving.Block(RestoreICGuid);
    moving.After(moved, 0, restore);
    moving.Probe("restored", restore, 0, mover);
    join(mover);

    // A script outside the scene, run to its end inside "Call Script".
    OX3dEntity* callee = Entity(context, "Callee");
    Script called(context, callee, "Called");
    OXBehavior* countdown = called.Started(CountdownGuid);
    called.Value(countdown, 0, 3);
    called.Probe("callee finished", countdown, 0);
    saved.push_back(callee);
    OX3dEntity* caller = Entity(context, "Caller");
    Script calling(context, caller, "Calling");
    OXBehavior* call = calling.Started(CallScriptGuid);
    calling.Value(call, 0, 1);
    calling.Object(call, 1, called.Get());
    calling.Value(call, 2, 1);
    calling.Probe("called", call, 0);
    join(caller);

    // A picture loaded on the block's worker.
    auto* canvas = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Canvas"));
    Script painting(context, canvas, "Painting");
    OXBehavior* paint = painting.Started(TextureLoadGuid);
    painting.Text(paint, 0, (folder / "picture.tga").string());
    const int thread = 1;
    paint->SetLocalParameterValue(2, &thread, static_cast<int>(sizeof(thread)));
    paint->CallCallbackFunction(OXCB_SETTINGSEDITED);
    OXBehavior* started = painting.Probe("texture started", nullptr, 0);
    painting.Link(painting.Get()->GetInput(0), started->GetInput(0));
    painting.Probe("texture loaded", paint, 0, canvas);
    painting.Probe("texture failed", paint, 1);
    join(canvas);

    // The tone played to its end under the master gain's fade.
    OXWaveSound* tone = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, "Tone"));
    tone->SetSoundFileName((folder / "tone.wav").string().c_str());
    Script playing(context, tone, "Playing");
    OXBehavior* player = playing.Started(WavePlayerGuid);
    playing.Value(player, 0, 100.0f);
    playing.Probe("sound started", player, 0);
    playing.Probe("sound ended", player, 1);
    OXBehavior* fade = playing.Started(FadeInGuid);
    playing.Value(fade, 0, 200);
    playing.Probe("faded in", fade, 0);
    join(tone);

    for (const Script* script : { &loading, &moving, &called, &calling, &painting, &playing })
        if (!script->Made())
            return 1;
    // Frames of 10 ms, whatever the rasterizer: the tone plays in real time.
    OXTimeManager* time = context->GetTimeManager();
    time->ChangeLimitOptions(OX_FRAMERATE_LIMITED, OX_BEHRATE_LINKED);
    time->SetFrameRateLimit(100.0f);
    OXObjectArray list;
    for (OXObject* object : saved)
        list.InsertRear(object);
    const fs::path composition = folder / "Narratives.olc";
    const OXERROR written = context->Save(composition.string().c_str(), &list, 0xFFFFFFFF);
    std::printf("saved %d objects to %s: %d\n", list.GetCount(), composition.string().c_str(), written);
    return written == OX_OK ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 7) {
        std::fprintf(stderr, "usage: %s FOLDER RENDER_ENGINES NARRATIVES SOUNDS TEST_BLOCKS LOADER\n", arguments[0]);
        return 2;
    }
    if (OXStartUp() != OX_OK)
        return 1;
    OXPluginManager* plugins = OXGetPluginManager();
    bool loaded = plugins->ParsePlugins(arguments[2]) >= 1;
    for (int library = 3; loaded && library < 7; ++library)
        loaded = plugins->RegisterPlugin(arguments[library]) == OX_OK;
    int result = 1;
    OXContext* context = nullptr;
    if (loaded && OXCreateContext(&context, nullptr, 0, 0) == OX_OK) {
        fs::create_directories(arguments[1]);
        result = WriteComposition(context, fs::absolute(arguments[1]));
        OXCloseContext(context);
    }
    OXShutdown();
    return result;
}
