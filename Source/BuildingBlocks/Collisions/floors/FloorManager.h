#pragma once
// The floor manager: the attribute "Floor" and its value types, the nearest
// floors above and below a point, and the pushes that keep a body of a
// given radius inside a floor's border. The border edges of each floor are
// kept in a cache in world coordinates.
#include "NuMatrix.h"
#include "OXFloorManager.h"
#include "XArray.h"
#include "XHashFun.h"
#include "XHashTable.h"

class OXMesh;
struct NuBbox;

// A floor entity and the mesh whose border edges it uses.
struct FloorMeshKey
{
    OX3dEntity* Floor = nullptr;
    OXMesh* Mesh = nullptr;

    friend bool operator==(const FloorMeshKey& left, const FloorMeshKey& right)
    {
        return left.Floor == right.Floor && left.Mesh == right.Mesh;
    }
};

template <>
struct XHashFun<FloorMeshKey>
{
    uint32_t operator()(const FloorMeshKey& key) const
    {
        return XHashFun<OX3dEntity*>()(key.Floor) * 31u + XHashFun<OXMesh*>()(key.Mesh);
    }
};

// The border edges of one floor, with the world matrix they were built in.
struct FloorBorder
{
    NuMatrix WorldMatrix;
    XArray<BorderEdge> Edges;
};

class FloorManager : public OXFloorManager
{
public:
    static constexpr float DefaultAngleLimit = 1.3962635f;
    static constexpr float DefaultCacheThreshold = 0.1f;
    static constexpr int DefaultCacheSize = 8;

    explicit FloorManager(OXContext* context);
    ~FloorManager() override;
    FloorManager(const FloorManager&) = delete;
    FloorManager& operator=(const FloorManager&) = delete;

    OXERROR OnOXInit() override;
    OXERROR PreClearAll() override;
    OXERROR PostLoad() override;
    OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count) override;
    uint32_t GetValidFunctionsMask() override;

    int GetNearestFloors(const NuVector* point, NearestFloors* result, OX3dEntity* excluded) override;
    void SetAngleLimit(float angle) override;
    float GetAngleLimit() override { return m_AngleLimit; }
    int AddFloorObjectsByName(OXLevel* level, const char* substring, int geometry, int moving, int floorType,
                              int useHierarchy, int firstContact) override;
    void AddFloorObject(OX3dEntity* entity, int geometry, int moving, int floorType, int useHierarchy,
                        int firstContact) override;
    int RemoveFloorObject(OX3dEntity* entity) override;
    int GetFloorObjectCount() override;
    OX3dEntity* GetFloorObject(int index) override;
    float GetCacheThreshold() override { return m_CacheThreshold; }
    void SetCacheThreshold(float threshold) override { m_CacheThreshold = threshold; }
    int GetCacheSize() override { return m_CacheSize; }
    void SetCacheSize(int size) override { m_CacheSize = size; }
    int GetFloorObjectParameters(OX3dEntity* entity, int* geometry, int* moving, int* floorType, int* useHierarchy,
                                 int* firstContact) override;
    int GetFloorAttribute() override { return m_FloorAttribute; }
    int ConstrainMoveToFloor(const NuVector* from, const NuVector* to, float radius, NuVector* result,
                             int excludedAttribute) override;
    int GetNearestFloor(const NuVector* point, OX3dEntity** floor, int* faceIndex, NuVector* normal, float* distance,
                        OX3dEntity* excluded) override;

    // Behind the interface's last slot: pushes the point away from the
    // border edges of the floor under (or over) it; 1 when it moved.
    virtual int ConstrainToFloor(const NuVector* point, float radius, NuVector* result, int excludedAttribute);

    // The edges of the floor's mesh used by one face only whose face looks
    // up, face by face, in world coordinates.
    void BuildBorderEdges(OX3dEntity* floor, XArray<BorderEdge>& edges);
    // Pushes the point away from each edge it lies within the radius of,
    // unless another floor (not carrying the attribute) goes on past it.
    int PushFromBorderEdges(NuVector& point, float radius, const XArray<BorderEdge>& edges, OX3dEntity* floor,
                            int excludedAttribute);
    // How the faces are searched: through the mesh's face tree (from a few
    // dozen faces on), or by the walk over every face, which finds the same.
    enum class FaceSearch { Tree, Walk };
    // The face of the floor's mesh that the vertical through the point hits
    // within the angle limit: the nearest one, or the first in face order.
    int IntersectFloorFaces(OX3dEntity* floor, const NuVector& point, NuVector& hit, NuVector& normal, int firstContact,
                            int& faceIndex, int startFace = 0, FaceSearch search = FaceSearch::Tree);
    // The border of the floor from the cache, built when missing or made in
    // another world matrix.
    const XArray<BorderEdge>& BorderOf(OX3dEntity* floor);
    int GetBorderCacheSize() const { return m_BorderCache.Size(); }

protected:
    // The nearer crossing of the vertical through the point with the floor
    // mesh's local box.
    int IntersectFloorBox(OX3dEntity* floor, const NuVector& point, NuVector& hit, NuVector& normal);
    void ClearBorderCache();

    float m_AngleLimit = DefaultAngleLimit;
    float m_AngleLimitCosine;
    int m_FloorAttribute = -1;
    float m_CacheThreshold = DefaultCacheThreshold;
    int m_CacheSize = DefaultCacheSize;
    XHashTable<FloorBorder*, FloorMeshKey> m_BorderCache{ 16 };
};
