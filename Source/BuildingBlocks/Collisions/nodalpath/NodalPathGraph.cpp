/*
 * Keeps a directed graph whose nodes stand for entities and finds cheapest routes through it.
 * Read, or AddNode and AddLink, fill it. FindPath works from cached positions and link lengths, so
 * UpdateDistances must run after nodes or links are added or entities move; Read does this itself.
 * Links name their targets by index in the node list, so dropping a single node goes through
 * RemoveNodeAt, which renumbers them and keeps the link count exact. Activity changes touch the
 * link flags, and Reset derives the current state from the designed one again.
 */
#include "NodalPathGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXStateChunk.h"

namespace {

// The data size is taken in bytes and the position in words: 40 bytes at position 4 leave 10 - 4 =
// 6 words. A position past the end gives 0, not a negative count.
int RemainingWords(const OXStateChunk& chunk) { return std::max(0, chunk.GetDataSize() / 4 - chunk.GetCurrentPos()); }

// A negative or non-finite factor from a file would let the search lower a
// node's cost for ever; such a link weighs as a new link does.
float LoadedCostFactor(float factor)
{
    return std::isfinite(factor) && factor >= 0.0f ? factor : NodalPathLink().CostFactor;
}

} // namespace

OX_ID NodalPathGraph::IdOf(OXObject* object) { return object ? object->GetID() : 0; }

bool NodalPathGraph::EntityExists(OX_ID entity) const
{
    return m_Context && OX3dEntity::Cast(m_Context->GetObjectA(entity)) != nullptr;
}

void NodalPathGraph::Read(OXStateChunk& chunk)
{
    chunk.StartRead();
    if (!chunk.SeekIdentifier(NodalPathChunkIdentifier))
        return;
    const int version = chunk.ReadInt();
    if (version != 1 && version != 2)
        return;
    // The old graph goes only once identifier and version are accepted. From here on a bad node
    // count leaves the graph empty.
    Clear();
    // Counts come from the file: none may claim more words than are left.
    const int nodeWords = version == 2 ? 3 : 2;
    const int nodeCount = chunk.ReadInt();
    // A node takes at least an entity, an occupant (version 2 only) and a link count, so 30 words
    // left admit at most 10 nodes in version 2 and 15 in version 1. This bounds the resize below.
    if (nodeCount <= 0 || nodeCount > RemainingWords(chunk) / nodeWords)
        return;
    m_Nodes.resize(static_cast<size_t>(nodeCount));
    for (NodalPathNode& node : m_Nodes) {
        node.Entity = chunk.ReadObjectID();
        node.Occupant = version == 2 ? chunk.ReadObjectID() : 0;
        const int linkCount = chunk.ReadInt();
        if (linkCount <= 0)
            continue;
        // Each link takes three words: flags, factor and target. A count larger than the rest of
        // the chunk is cut to what can be read.
        const int readable = std::min(linkCount, RemainingWords(chunk) / 3);
        for (int index = 0; index < readable; ++index) {
            NodalPathLink link;
            link.Flags = chunk.ReadInt();
            link.CostFactor = LoadedCostFactor(chunk.ReadFloat());
            link.Target = chunk.ReadInt();
            node.Links.push_back(link);
        }
    }
    // Links to nodes the file does not hold are dropped.
    for (NodalPathNode& node : m_Nodes) {
        std::erase_if(node.Links,
                      [nodeCount](const NodalPathLink& link) { return link.Target < 0 || link.Target >= nodeCount; });
        // Counted after the filter and before the two calls below, because both subtract the links
        // they drop from this total.
        m_LinkCount += static_cast<int>(node.Links.size());
    }
    RemoveSelfLinks();
    UpdateDistances();
}

void NodalPathGraph::Write(OXStateChunk& chunk)
{
    // Done before any link count is written, so that the counts match the links that follow.
    RemoveSelfLinks();
    chunk.StartWrite();
    chunk.WriteIdentifier(NodalPathChunkIdentifier);
    chunk.WriteInt(NodalPathChunkVersion);
    chunk.WriteInt(GetNodeCount());
    for (const NodalPathNode& node : m_Nodes) {
        // A node whose entity is gone is still written, as a null object. Leaving it out would
        // shift the later nodes, and the saved link targets are node indices.
        chunk.WriteObject(m_Context ? m_Context->GetObjectA(node.Entity) : nullptr);
        chunk.WriteObject(m_Context && node.Occupant ? m_Context->GetObjectA(node.Occupant) : nullptr);
        chunk.WriteInt(static_cast<int>(node.Links.size()));
        for (const NodalPathLink& link : node.Links) {
            chunk.WriteInt(link.Flags);
            chunk.WriteFloat(link.CostFactor);
            chunk.WriteInt(link.Target);
        }
    }
    chunk.CloseChunk();
}

void NodalPathGraph::ClearSearch()
{
    for (NodalPathNode& node : m_Nodes)
        node.SearchFlags = 0;
}

// A* over the cached positions, with the straight distance to the goal as estimate. Nonzero
// SearchFlags mean a node was reached in this search, so they must all be zero on entry; both
// exits after the search clear them.
OXBeObject* NodalPathGraph::FindPath(OXObject* start, OXObject* goal, OXGroup* result, int useEnabled,
                                     int avoidOccupied)
{
    const int first = GetNodeIndex(IdOf(start));
    const int last = GetNodeIndex(IdOf(goal));
    if (first < 0 || last < 0)
        return nullptr;
    constexpr int Open = 1;
    constexpr int Expanded = 2;
    const int mask = useEnabled ? NodalLinkEnabled : NodalLinkActive;
    const NuVector goalPosition = m_Nodes[last].Position;
    // Kept in increasing f; a node goes after every node of lower or equal
    // f, so nodes of equal f leave in the order they came.
    std::vector<int> open;
    auto insert = [&](int index) {
        const float f = m_Nodes[index].F;
        // With f values 3, 5, 5 in the list, a new 4 goes before the first 5 and a new 5 after the
        // last.
        auto place = std::find_if(open.begin(), open.end(), [&](int other) { return m_Nodes[other].F > f; });
        open.insert(place, index);
    };
    NodalPathNode& origin = m_Nodes[first];
    origin.G = 0.0f;
    origin.H = Magnitude(origin.Position - goalPosition);
    origin.F = origin.H;
    origin.Parent = -1;
    origin.SearchFlags = Open;
    insert(first);
    bool found = false;
    // With factors of at least 1 no node is expanded twice; smaller ones make
    // the estimate too high and can reopen nodes, but never past this bound.
    const int64_t nodeCount = GetNodeCount();
    // Ten nodes allow 110 expansions. The product is taken in 64 bits so it cannot overflow, and
    // running out counts as finding no path.
    int64_t expansionsLeft = nodeCount * (nodeCount + 1);
    while (!open.empty() && expansionsLeft-- > 0) {
        const int current = open.front();
        open.erase(open.begin());
        m_Nodes[current].SearchFlags &= ~Open;
        // The search ends when the goal leaves the list, not when it is first reached, since a
        // cheaper way to it may turn up while it waits.
        if (current == last) {
            found = true;
            break;
        }
        for (const NodalPathLink& link : m_Nodes[current].Links) {
            if (!(link.Flags & mask))
                continue;
            NodalPathNode& next = m_Nodes[link.Target];
            // An occupied goal is skipped like any other node, so with avoidOccupied it is found
            // only when it is also the start. The start's own occupant does not stop the search
            // from leaving it.
            if (avoidOccupied && next.Occupant)
                continue;
            // A link of length 5 and factor 2 from a node with G 3 gives 2 * 5 + 3 = 13.
            const float cost = link.CostFactor * link.Length + m_Nodes[current].G;
            // Written so that a cost that is not a number never reopens a node.
            if (next.SearchFlags && !(cost < next.G))
                continue;
            next.Parent = current;
            next.G = cost;
            next.H = Magnitude(next.Position - goalPosition);
            next.F = next.G + next.H;
            next.SearchFlags &= ~Expanded;
            // A node whose f dropped moves to its new place; left where it
            // was, it could hold back a cheaper path to the goal.
            if (next.SearchFlags & Open)
                open.erase(std::find(open.begin(), open.end(), link.Target));
            next.SearchFlags |= Open;
            insert(link.Target);
        }
        m_Nodes[current].SearchFlags |= Expanded;
    }
    if (!found) {
        ClearSearch();
        return nullptr;
    }
    OXBeObject* after = nullptr;
    // Walks the parents back from the goal, adding each entity at the front so the group ends in
    // walking order. For a path 0, 3, 5 it adds 5, then 3, and the start goes in front afterwards.
    for (int index = last; index != first; index = m_Nodes[index].Parent) {
        OXBeObject* entity = OXBeObject::Cast(m_Context ? m_Context->GetObjectA(m_Nodes[index].Entity) : nullptr);
        if (m_Nodes[index].Parent == first)
            after = entity;
        if (result && entity)
            result->AddObjectFront(entity);
    }
    if (result) {
        // Read before the start is put in front, while the first object is still the one after it.
        // Entities that no longer exist were not added, so this is the first one still present.
        after = result->GetObjectCount() > 0 ? result->GetObjectA(0) : nullptr;
        if (OXBeObject* origin = OXBeObject::Cast(m_Context ? m_Context->GetObjectA(m_Nodes[first].Entity) : nullptr))
            result->AddObjectFront(origin);
    }
    ClearSearch();
    return after;
}

// Either index may be the -1 of a failed GetNodeIndex, which gives -1 here. Of several links to
// the same target the first is found.
int NodalPathGraph::LinkIndex(int from, int to) const
{
    if (from < 0 || to < 0)
        return -1;
    const std::vector<NodalPathLink>& links = m_Nodes[from].Links;
    for (size_t index = 0; index < links.size(); ++index)
        if (links[index].Target == to)
            return static_cast<int>(index);
    return -1;
}

NodalPathLink* NodalPathGraph::SetLinkActivity(OXObject* from, OXObject* to, int activate, int currentOnly)
{
    const int start = GetNodeIndex(IdOf(from));
    const int link = LinkIndex(start, GetNodeIndex(IdOf(to)));
    if (link < 0)
        return nullptr;
    NodalPathLink& record = m_Nodes[start].Links[link];
    // From flags 3, deactivating with currentOnly leaves 1, which Reset turns back into 3; without
    // it both bits go and Reset leaves the link off.
    const int bits = currentOnly ? NodalLinkActive : NodalLinkActive | NodalLinkEnabled;
    record.Flags = activate ? (record.Flags | bits) : (record.Flags & ~bits);
    // Points into the node's link vector, so it holds only until links or nodes are added or
    // removed.
    return &record;
}

int NodalPathGraph::IsLinkActive(OXObject* from, OXObject* to)
{
    const int start = GetNodeIndex(IdOf(from));
    const int link = LinkIndex(start, GetNodeIndex(IdOf(to)));
    return link < 0 ? 0 : (m_Nodes[start].Links[link].Flags & NodalLinkActive);
}

void NodalPathGraph::SetNodeActivity(OXObject* node, int activate)
{
    const int index = GetNodeIndex(IdOf(node));
    if (index < 0)
        return;
    for (int from = 0; from < GetNodeCount(); ++from)
        for (NodalPathLink& link : m_Nodes[from].Links)
            if (from == index || link.Target == index)
                link.Flags = activate ? (link.Flags | NodalLinkActive) : (link.Flags & ~NodalLinkActive);
}

int NodalPathGraph::GetNodeIndex(OX_ID entity) const
{
    if (entity == 0)
        return -1;
    for (int index = 0; index < GetNodeCount(); ++index)
        if (m_Nodes[index].Entity == entity)
            return index;
    return -1;
}

NodalPathNode* NodalPathGraph::GetNode(int index)
{
    return index >= 0 && index < GetNodeCount() ? &m_Nodes[index] : nullptr;
}

OXObject* NodalPathGraph::GetNodeObject(int index)
{
    NodalPathNode* node = GetNode(index);
    if (!node)
        return nullptr;
    OXObject* object = m_Context ? m_Context->GetObjectA(node->Entity) : nullptr;
    if (!OX3dEntity::Cast(object)) {
        // Removal moves the later nodes down by one, so a caller looping over indices must visit
        // this index again after a null, as DrawNodalPath does.
        RemoveNodeAt(index);
        return nullptr;
    }
    return object;
}

OXObject* NodalPathGraph::GetOccupant(OXObject* node)
{
    const int index = GetNodeIndex(IdOf(node));
    if (index < 0 || !m_Nodes[index].Occupant || !m_Context)
        return nullptr;
    return m_Context->GetObjectA(m_Nodes[index].Occupant);
}

int NodalPathGraph::SetOccupant(OXObject* node, OXObject* occupant)
{
    const int index = GetNodeIndex(IdOf(node));
    if (index < 0)
        return 0;
    const OX_ID id = IdOf(occupant);
    // A null occupant has id 0 and passes this test, so it frees the node whoever holds it.
    // Setting the same occupant again also succeeds.
    if (id && m_Nodes[index].Occupant && m_Nodes[index].Occupant != id)
        return 0;
    m_Nodes[index].Occupant = id;
    return 1;
}

int NodalPathGraph::AddNode(OX_ID entity)
{
    const int existing = GetNodeIndex(entity);
    if (existing >= 0)
        return existing;
    NodalPathNode node;
    node.Entity = entity;
    m_Nodes.push_back(node);
    return GetNodeCount() - 1;
}

void NodalPathGraph::AddLink(int from, int to, float costFactor, int flags)
{
    // FindPath and UpdateDistances index the nodes by Target without a check, so a target out of
    // range must never get in.
    if (from < 0 || to < 0 || from >= GetNodeCount() || to >= GetNodeCount())
        return;
    NodalPathLink link;
    link.Target = to;
    link.CostFactor = costFactor;
    link.Flags = flags;
    // Length is still 0 here, so the link costs nothing to a search until UpdateDistances measures
    // it.
    m_Nodes[from].Links.push_back(link);
    ++m_LinkCount;
}

void NodalPathGraph::RemoveNode(OX_ID entity)
{
    const int removed = GetNodeIndex(entity);
    if (removed >= 0)
        RemoveNodeAt(removed);
}

void NodalPathGraph::RemoveNodeAt(int removed)
{
    // The node's own links leave the count here, before the erase; links from other nodes to it
    // are subtracted in the loop.
    m_LinkCount -= static_cast<int>(m_Nodes[removed].Links.size());
    m_Nodes.erase(m_Nodes.begin() + removed);
    for (NodalPathNode& node : m_Nodes) {
        const size_t before = node.Links.size();
        std::erase_if(node.Links, [removed](const NodalPathLink& link) { return link.Target == removed; });
        m_LinkCount -= static_cast<int>(before - node.Links.size());
        // After node 2 is removed, a link to 3 becomes a link to 2 and a link to 1 stays.
        for (NodalPathLink& link : node.Links)
            if (link.Target > removed)
                --link.Target;
    }
}

// FindPath relies on this. A node being expanded for the first time carries no search flag, so a
// link to itself would make it its own parent, and the walk back from the goal would never get
// past it.
void NodalPathGraph::RemoveSelfLinks()
{
    for (int index = 0; index < GetNodeCount(); ++index) {
        std::vector<NodalPathLink>& links = m_Nodes[index].Links;
        const size_t before = links.size();
        std::erase_if(links, [index](const NodalPathLink& link) { return link.Target == index; });
        m_LinkCount -= static_cast<int>(before - links.size());
    }
}

void NodalPathGraph::UpdateDistances()
{
    // Runs from the end because a removal only moves nodes that were already checked. Without a
    // context no entity exists, so every node goes and the loops below, which use the context, do
    // nothing.
    for (int index = GetNodeCount() - 1; index >= 0; --index)
        if (!EntityExists(m_Nodes[index].Entity))
            RemoveNodeAt(index);
    for (NodalPathNode& node : m_Nodes)
        if (OX3dEntity* entity = OX3dEntity::Cast(m_Context->GetObjectA(node.Entity)))
            entity->GetPosition(&node.Position);
    // A separate pass, since a link may lead to a node later in the list whose position must be
    // fresh first.
    for (NodalPathNode& node : m_Nodes)
        for (NodalPathLink& link : node.Links)
            link.Length = Magnitude(m_Nodes[link.Target].Position - node.Position);
}

void NodalPathGraph::Reset()
{
    for (NodalPathNode& node : m_Nodes) {
        node.Occupant = 0;
        for (NodalPathLink& link : node.Links)
            link.Flags = (link.Flags & ~NodalLinkActive) | ((link.Flags & NodalLinkEnabled) ? NodalLinkActive : 0);
    }
}

void NodalPathGraph::Clear()
{
    m_Nodes.clear();
    m_LinkCount = 0;
}
