// Writes the composition that the player plays to show collisions at work
// (see CollisionsComposition.h).
#include <cstdio>

#include "CollisionsComposition.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"

// Starts the engine, parses the plugins of three folders, has the composition written from a fresh
// context and turns the outcome into an exit code: 2 for missing arguments, 1 for a failed context
// or write, 0 once saved.
int main(int argumentCount, char** arguments)
{
    if (argumentCount < 5) {
        std::printf("usage: WriteCollisionsComposition <composition> <render engines> <building blocks> "
                    "<folder of the value writer library>\n");
        return 2;
    }
    OXStartUp();
    // Arguments 2 to 4 are the plugin folders, parsed before the context is created.
    for (int folder = 2; folder < 5; ++folder)
        OXGetPluginManager()->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    const OXERROR written = collisionscomposition::WriteComposition(context, arguments[1]);
    std::printf("saved %s: %d\n", arguments[1], written);
    OXCloseContext(context);
    OXShutdown();
    return written == OX_OK ? 0 : 1;
}
