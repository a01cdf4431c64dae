// Writes the composition that the player plays to show floors, the slider
// and a nodal path at work (see FloorsComposition.h).
#include <cstdio>

#include "FloorsComposition.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 4) {
        std::printf("usage: WriteFloorsComposition <composition> <render engines> <building blocks>\n");
        return 2;
    }
    OXStartUp();
    for (int folder = 2; folder < 4; ++folder)
        OXGetPluginManager()->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    const OXERROR written = floorscomposition::WriteComposition(context, arguments[1]);
    std::printf("saved %s: %d\n", arguments[1], written);
    OXCloseContext(context);
    OXShutdown();
    return written == OX_OK ? 0 : 1;
}
