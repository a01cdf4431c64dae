#pragma once
// A line in the console, which the player writes to its log: how the game's
// scripts tell people and tests what happens.
#include "BlockGuids.h"
#include "GraphBuilder.h"

namespace game {

inline OXBehavior* Say(compose::GraphBuilder& graph, const char* name, const char* text)
{
    OXBehavior* say = graph.Block(OutputToConsoleGuid, name);
    graph.Text(say, 0, text);
    return say;
}

} // namespace game
