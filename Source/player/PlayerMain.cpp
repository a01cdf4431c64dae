// Until the player exists this host runs the engine's main road as far as it
// is built: what NuMath found, engine start-up with the four plug-in folders
// beside the program, a context with its managers, objects created, found
// and destroyed, a level playing a demo script for a few frames, and
// shut-down, with the engine's console.
#include "NuEnvironment.h"
#include "NuProcessor.h"
#include "NuSIMDBackend.h"
#include "OXContext.h"
#include "OXDefines.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObject.h"
#include "OXPluginManager.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "PlayerDemoScript.h"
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

// A level holding one object whose script the engine plays; the console
// lines each frame writes follow its "frame" line.
int RunFrames(OXContext* context)
{
    OXLevel* level = static_cast<OXLevel*>(context->CreateObject(OXCID_LEVEL, "Host Level"));
    OXBeObject* object = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Demo Object"));
    if (!level || !object || !BuildPlayerDemoScript(context, object)) {
        std::printf("demo script creation failed\n");
        return 1;
    }
    context->SetCurrentLevel(level);
    level->AddObject(object);
    context->Reset();
    const OXERROR played = context->Play();
    std::printf("play: %d\n", played);
    for (int frame = 1; frame <= kDemoFrames; ++frame) {
        std::printf("frame %d\n", frame);
        context->Process();
    }
    std::printf("processed %d frames, playing: %d\n", kDemoFrames, context->IsPlaying());
    return played == OX_OK ? 0 : 1;
}

} // namespace

int main()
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

    int result = RunObjects(context);
    if (RunFrames(context) != 0)
        result = 1;

    OXCloseContext(context);
    OXShutdown();
    std::printf("engine shut down\n");
    return result;
}
