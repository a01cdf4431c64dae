/*
 * Maps counter-issued tokens to graph pointers and their owning groups; erasing an entry leaves
 * the graph itself undeleted.
 */
#include "NodalPathTable.h"

#include <unordered_map>

namespace NodalPathTable {

namespace {

struct Entry
{
    NodalPathGraph* Graph;
    OX_ID Group;
};

// Every block runs on the engine's one thread.
std::unordered_map<Token, Entry>& Entries()
{
    static std::unordered_map<Token, Entry> entries;
    return entries;
}

// Unregister never rewinds this, so a stale token cannot match a later graph.
Token NextToken = 1;

} // namespace

Token Register(NodalPathGraph* graph, OX_ID group)
{
    const Token token = NextToken++;
    Entries()[token] = Entry{ graph, group };
    return token;
}

void Unregister(Token token) { Entries().erase(token); }

NodalPathGraph* Resolve(Token token, OX_ID group)
{
    const auto found = Entries().find(token);
    // A copied group brings the original's token under its own id, so the group comparison rejects
    // it.
    if (found == Entries().end() || found->second.Group != group)
        return nullptr;
    return found->second.Graph;
}

} // namespace NodalPathTable
