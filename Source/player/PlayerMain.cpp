// Until the player exists this host runs the engine's main road as far as it
// is built: what NuMath found, engine start-up with the four plug-in folders
// beside the program, a context with its managers, objects created, found
// and destroyed, a composition written and loaded back, its level playing a
// demo script for a few frames, and shut-down, with the engine's console.
#include "NuEnvironment.h"
#include "NuProcessor.h"
#include "NuSIMDBackend.h"
#include "OXBeObject.h"
#include "OXContext.h"
#include "OXDefines.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObject.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "OXSoundManager.h"
#include "PlayerDemoScript.h"
#include "PlayerLogicsScript.h"
#include "XString.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kPluginFolders[] = { "RenderEngines", "Managers", "BuildingBlocks", "Plugins" };

int PrintConsole(OXUICallbackStruct& parameters, void*)
{
    if (parameters.Reason == OXUIM_OUTTOCONSOLE || parameters.Reason == OXUIM_OUTTOINFOBAR)
        std::printf("console: %s\n", reinterpret_cast<const char*>(parameters.Param2));
    return 0;
}

XString ProgramFolder()
{
    char path[4096] = {};
    NuGetModuleFileName(nullptr, path, sizeof(path));
    if (char* lastSeparator = std::strrchr(path, '/'))
        *lastSeparator = '\0';
    return XString(path);
}

void ReportNuMath()
{
    char library[4096] = {};
    NuGetModuleFileName(NuGetModuleHandleFromAddress(reinterpret_cast<const void*>(&GetProcessorDescription)),
                        library, sizeof(library));
    std::printf("processor: %s\n", GetProcessorDescription());
    std::printf("instruction-set extensions: 0x%08x\n", GetInstructionSetExtensions());
    std::printf("SIMD back end: %s\n", NuGetSIMDBackendName(NuGetSIMDEffectiveBackend()));
    std::printf("NuMath: %s\n", library);
}

void ParsePluginFolders(const XString& programFolder)
{
    OXPluginManager* plugins = OXGetPluginManager();
    for (const char* folder : kPluginFolders) {
        XString path(programFolder);
        path << "/" << folder;
        const int found = plugins->ParsePlugins(path.CStr());
        std::printf("plug-in folder %s: %d libraries\n", folder, found < 0 ? 0 : found);
    }
    for (int category = 0; category < plugins->GetCategoryCount(); ++category)
        std::printf("  category \"%s\": %d entries\n", plugins->GetCategoryName(category),
                    plugins->GetPluginCount(category));
}

int RunObjects(OXContext* context)
{
    OXObject* group = context->CreateObject(OXCID_GROUP, "Host Group");
    OXObject* array = context->CreateObject(OXCID_DATAARRAY, "Host Array");
    if (!group || !array) {
        std::printf("object creation failed\n");
        return 1;
    }
    std::printf("created \"%s\" as id %u and \"%s\" as id %u\n", group->GetName(), group->GetID(),
                array->GetName(), array->GetID());
    OXObject* found = context->GetObjectByName("Host Group");
    std::printf("found by name: id %u\n", found ? found->GetID() : 0);
    const OX_ID arrayId = array->GetID();
    context->DestroyObject(group);
    context->DestroyObject(arrayId);
    std::printf("destroyed both; id %u now %s\n", arrayId, context->GetObjectA(arrayId) ? "live" : "free");
    return 0;
}

constexpr int kDemoFrames = 5;
constexpr const char* kDemoComposition = "Demo.olc";

// Writes the demo composition: a level holding one object with the demo
// script. The context is left empty, as a player starts before its load.
int WriteDemoComposition(OXContext* context, const char* path)
{
    OXLevel* level = static_cast<OXLevel*>(context->CreateObject(OXCID_LEVEL, "Host Level"));
    OXBeObject* object = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Demo Object"));
    if (!level || !object || !BuildPlayerDemoScript(context, object)) {
        std::printf("demo script creation failed\n");
        return 1;
    }
    // Present when the logic library was found among the building blocks.
    BuildLogicsScript(context, object);
    level->AddObject(object);
    OXObjectArray saved;
    saved.InsertRear(level);
    saved.InsertRear(object);
    const OXERROR written = context->Save(path, &saved, 0xFFFFFFFF);
    std::printf("saved %d objects to %s: %d\n", saved.GetCount(), path, written);
    context->ClearAll();
    return written == OX_OK ? 0 : 1;
}

// Loads a composition and plays its level; the console lines each frame
// writes follow its "frame" line.
int PlayComposition(OXContext* context, const char* path)
{
    OXObjectArray loaded;
    const OXERROR read = context->Load(path, &loaded);
    std::printf("loaded %d objects from %s: %d\n", loaded.GetCount(), path, read);
    if (read != OX_OK)
        return 1;
    context->Reset();
    const OXERROR played = context->Play();
    std::printf("play: %d\n", played);
    for (int frame = 1; frame <= kDemoFrames; ++frame) {
        std::printf("frame %d\n", frame);
        context->Process();
        const OXStats& stats = context->GetCurrentFrameStats();
        std::printf("frame %d statistics: %d behaviours, %d building blocks executed\n", frame,
                    stats.BehaviorsExecuted, stats.BuildingBlockExecuted);
    }
    std::printf("processed %d frames, playing: %d\n", kDemoFrames, context->IsPlaying());
    return played == OX_OK ? 0 : 1;
}

} // namespace

// Without an argument the host writes its demo composition beside itself and
// plays that; with one it plays the composition named.
int main(int argumentCount, char** arguments)
{
    ReportNuMath();
    OXStartUp();
    std::printf("engine started, version 0x%08x\n", OXGetVersion());
    RegisterPlayerDemoBlocks();
    ParsePluginFolders(ProgramFolder());

    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context) {
        std::printf("context creation failed\n");
        OXShutdown();
        return 1;
    }
    context->SetInterfaceMode(1, PrintConsole, nullptr);
    context->OutputToConsole("host context created", 0);
    std::printf("context managers: %d\n", context->GetManagerCount());
    OXRenderManager* renderManager = context->GetRenderManager();
    OXRenderDriverDesc* driver = renderManager ? renderManager->GetRenderDriverDescription(0) : nullptr;
    std::printf("render manager: %s, driver 0: %s\n", renderManager ? renderManager->GetName() : "none",
                driver ? driver->DriverName : "none");
    auto* soundManager = static_cast<OXSoundManager*>(context->GetManagerByGuid(SOUND_MANAGER_GUID));
    std::printf("sound manager: %s, device ready: %d\n", soundManager ? soundManager->GetName() : "none",
                soundManager ? soundManager->IsInitialized() : 0);

    int result = RunObjects(context);
    XString composition;
    if (argumentCount > 1) {
        composition = arguments[1];
    } else {
        composition = ProgramFolder();
        composition << "/" << kDemoComposition;
        if (WriteDemoComposition(context, composition.CStr()) != 0)
            result = 1;
    }
    if (result == 0 && PlayComposition(context, composition.CStr()) != 0)
        result = 1;

    OXCloseContext(context);
    OXShutdown();
    std::printf("engine shut down\n");
    return result;
}
