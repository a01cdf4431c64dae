#pragma once
// The collision manager's broad phase: a sweep-and-prune index of the world
// boxes of all obstacles. Three endpoint lists, one per axis, refer to the
// proxies' box coordinates and are kept sorted by them; queries walk them
// with per-axis marks on the proxies, so no query allocates once its result
// list has grown. Results come in the order the obstacles were added.
//
// An obstacle's current box is its world hierarchical box when its entity
// carries flag 0x800 ("Use Hierarchy?"), else its world bounding box.
#include <cstdint>

#include "NuBbox.h"
#include "OXDefines.h"
#include "ObstacleProxyPool.h"
#include "XArray.h"
#include "XHashTable.h"

class OX3dEntity;

struct ObstacleEndpoint
{
    ObstacleProxy* Proxy;
    // The proxy's Min or Max coordinate on the list's axis.
    const float* Value;
    uint32_t IsMax;
};

// Two obstacles whose boxes may touch, by object id.
struct ObstaclePair
{
    OX_ID First;
    OX_ID Second;
};

class ObstacleIndex
{
public:
    ObstacleIndex() = default;
    ObstacleIndex(const ObstacleIndex&) = delete;
    ObstacleIndex& operator=(const ObstacleIndex&) = delete;

    // Indexes the entity with its current box; nothing when it is indexed.
    void Add(OX3dEntity* entity, int moving);
    // Nothing for an entity that is not indexed.
    void Remove(OX3dEntity* entity);
    // Releases every proxy.
    void Clear();
    // Forgets every proxy without releasing them.
    void EmptyLists();

    // Every box becomes its entity's current box.
    void Refresh();
    // Moving boxes grow to contain their entity's current box. Every
    // collision query runs this first.
    void GrowMovingBoxes();
    // Moving boxes become their entity's current box; no sort.
    void ResetMovingBoxes();

    // The obstacles whose box has Min at most the box's Max and Max above
    // the box's Min on every axis.
    const XArray<OX3dEntity*>& QueryBox(const NuBbox& box);
    // A superset of the obstacles overlapping an indexed entity's box: on
    // each axis those whose interval is open at the entity's Min endpoint or
    // starts after it. Empty for an entity that is not indexed.
    const XArray<OX3dEntity*>& QueryEntity(OX3dEntity* entity);
    // The pairs of obstacles whose boxes overlap on all three axes, in no
    // set order: one sweep of the x list, each pair met there checked by
    // its places in the y and z lists.
    const XArray<ObstaclePair>& ComputePairs();
    // The same pairs from a sweep of each list and a count of the axes on
    // which each pair meets (kept to check the other against).
    const XArray<ObstaclePair>& ComputePairsByCounting();

    int GetProxyCount() const { return m_Proxies.Size(); }
    const ObstacleProxy* GetProxy(int index) const { return m_Proxies[index]; }
    int GetMovingCount() const { return m_Moving.Size(); }
    const XArray<ObstacleEndpoint>& GetEndpoints(int axis) const { return m_Endpoints[axis]; }
    int GetPoolBlockCount() const { return m_Pool.GetBlockCount(); }

private:
    static NuBbox CurrentBox(OX3dEntity& entity);
    ObstacleProxy* ProxyOf(OX3dEntity* entity) const;
    void InsertEndpoint(int axis, ObstacleProxy* proxy, int isMax);
    void RemoveEndpoints(ObstacleProxy* proxy);
    void SortEndpoints();
    // The entities of the proxies marked on the three axes, then every mark cleared.
    void CollectMarked();
    void ClearMarks();
    void CountPartner(ObstacleProxy* first, ObstacleProxy* second);
    void Deactivate(ObstacleProxy* proxy);
    void AddPair(ObstacleProxy* first, ObstacleProxy* second);

    ObstacleProxyPool m_Pool;
    XArray<ObstacleProxy*> m_Proxies;
    XArray<ObstacleProxy*> m_Moving;
    XArray<ObstacleEndpoint> m_Endpoints[3];
    XHashTable<ObstacleProxy*, OX3dEntity*> m_ProxyOfEntity;
    XArray<OX3dEntity*> m_Results;
    XArray<ObstaclePair> m_Pairs;
    // By the first proxy of a pair: its partners in ascending order, one
    // occurrence per axis on which the two overlap.
    XHashTable<XArray<ObstacleProxy*>, ObstacleProxy*> m_PairCounter{ 16 };
    XArray<ObstacleProxy*> m_Active;
    XArray<ObstacleProxy*> m_Odd;
};
