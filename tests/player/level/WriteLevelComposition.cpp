// Writes a composition of the game's state and level alone, the level
// being played from the first frame: the state says Phase 2 (and the demo
// when asked), "Level" starts active, and every frame lasts 1/30 s, so that
// a run plays the same at any speed of the machine.
//   WriteLevelComposition OUTPUT PLAYER_FOLDER [demo]
#include "CompositionBuilder.h"
#include "GameParts.h"
#include "GamePlayer.h"
#include "NuVector.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXPluginManager.h"
#include "OXScene.h"
#include "OXTimeManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Write(OXContext* context, const char* path, bool demo)
{
    compose::CompositionBuilder composition(context, "Level Test");
    composition.Lamp("Test Light", NuVector(0.0f, 12.0f, 30.0f));
    std::vector<std::string> faults;
    game::Parts parts;
    if (!game::BuildState(composition, parts, faults) || !game::BuildLevel(composition, parts, faults)) {
        for (const std::string& fault : faults)
            std::fprintf(stderr, "WriteLevelComposition: %s\n", fault.c_str());
        return 1;
    }
    parts.state->SetElementStringValue(0, game::PhaseColumn, "2");
    parts.state->SetElementStringValue(0, game::DemoColumn, demo ? "1" : "0");
    composition.Level()->GetLevelScene()->SetObjectFlags(parts.level, OX_SCENEOBJECT_START_ACTIVATE |
                                                                          OX_SCENEOBJECT_START_RESET);
    OXTimeManager* time = context->GetTimeManager();
    time->SetMinimumDeltaTime(1000.0f / 30.0f);
    time->SetMaximumDeltaTime(1000.0f / 30.0f);
    const OXERROR written = composition.Save(path);
    if (written != OX_OK) {
        std::fprintf(stderr, "WriteLevelComposition: %s not written\n", path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 3 || argumentCount > 4) {
        std::fprintf(stderr, "usage: WriteLevelComposition OUTPUT PLAYER_FOLDER [demo]\n");
        return 2;
    }
    const bool demo = argumentCount == 4 && std::strcmp(arguments[3], "demo") == 0;
    if (OXStartUp() != OX_OK)
        return 1;
    const std::string folder = arguments[2];
    OXPluginManager* plugins = OXGetPluginManager();
    for (const char* leaf : {"RenderEngines", "Managers", "BuildingBlocks", "Plugins"})
        plugins->ParsePlugins((folder + "/" + leaf).c_str());
    const int renderEngine = GamePlayer::FindRenderEngine(plugins);
    OXContext* context = nullptr;
    int result = 1;
    if (renderEngine >= 0 && OXCreateContext(&context, nullptr, renderEngine, 0) == OX_OK && context) {
        result = Write(context, arguments[1], demo);
        OXCloseContext(context);
    }
    OXShutdown();
    return result;
}
