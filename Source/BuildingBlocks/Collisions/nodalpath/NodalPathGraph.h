#pragma once
// The graph of a nodal path: nodes that are 3D entities (frames of the
// level), directed links between them with a cost factor and two activity
// bits, shortest paths by A*, node occupation by walking characters and
// the saved form kept in a state chunk.
#include <cstdint>
#include <vector>

#include "NuVector.h"
#include "OXDefines.h"

class OXBeObject;
class OXContext;
class OXGroup;
class OXObject;
class OXRenderContext;
class OXStateChunk;

constexpr uint32_t NodalPathChunkIdentifier = 2000666;
constexpr int NodalPathChunkVersion = 2;

// The link's designed state, saved with it.
constexpr int NodalLinkEnabled = 1;
// Whether it may be walked now.
constexpr int NodalLinkActive = 2;

struct NodalPathLink
{
    int Target = 0;
    int Flags = NodalLinkEnabled | NodalLinkActive;
    // Distance between the cached positions of the two nodes.
    float Length = 0.0f;
    float CostFactor = 1.0f;
};

struct NodalPathNode
{
    // Outgoing links, in insertion order.
    std::vector<NodalPathLink> Links;
    OX_ID Entity = 0;
    OX_ID Occupant = 0;
    // Search state, meaningful only inside FindPath.
    float G = 0.0f;
    float H = 0.0f;
    float F = 0.0f;
    int Parent = -1;
    int SearchFlags = 0;
    // The entity's world position at the last distance update.
    NuVector Position;
};

class NodalPathGraph
{
public:
    explicit NodalPathGraph(OXContext* context) : m_Context(context) {}

    // Replaces the graph by the one saved in the chunk; a chunk without the
    // graph or of an unknown version leaves it as it is.
    void Read(OXStateChunk& chunk);
    void Write(OXStateChunk& chunk);

    // The node after the start on a cheapest path, or null. A group given
    // receives the path from the start to the goal. useEnabled walks the
    // enabled links, else the links active now.
    OXBeObject* FindPath(OXObject* start, OXObject* goal, OXGroup* result, int useEnabled, int avoidOccupied);

    // The link from one node to the other, or null; currentOnly changes the
    // activity alone, else the designed state too.
    NodalPathLink* SetLinkActivity(OXObject* from, OXObject* to, int activate, int currentOnly);
    // 2 when the link is active now, 0 otherwise or without such a link.
    int IsLinkActive(OXObject* from, OXObject* to);
    // Every link leaving or reaching the node.
    void SetNodeActivity(OXObject* node, int activate);

    int GetNodeIndex(OX_ID entity) const;
    NodalPathNode* GetNode(int index);
    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    int GetLinkCount() const { return m_LinkCount; }
    // The node's entity; a node whose entity is gone is removed.
    OXObject* GetNodeObject(int index);
    OXObject* GetOccupant(OXObject* node);
    // 0 when the entity is not a node or is held by another occupant.
    int SetOccupant(OXObject* node, OXObject* occupant);

    // Adds a node for the entity, or answers the one it has.
    int AddNode(OX_ID entity);
    void AddLink(int from, int to, float costFactor, int flags);
    void RemoveNode(OX_ID entity);
    void RemoveSelfLinks();
    // Drops nodes whose entity is gone, then caches positions and lengths.
    void UpdateDistances();
    // Frees every node and restores every link to its designed state.
    void Reset();
    void Clear();

    OXContext* GetContext() const { return m_Context; }

private:
    static OX_ID IdOf(OXObject* object);
    bool EntityExists(OX_ID entity) const;
    void ClearSearch();
    // Also for a node whose entity id is 0, which no id lookup finds.
    void RemoveNodeAt(int index);
    int LinkIndex(int from, int to) const;

    std::vector<NodalPathNode> m_Nodes;
    int m_LinkCount = 0;
    OXContext* m_Context = nullptr;
};

// The debug display of a graph over a rendered scene: a triangle per node,
// red when occupied, and lines coloured by the links' activity. A
// post-render callback whose argument is the graph.
void DrawNodalPath(OXRenderContext* renderContext, void* graph);
