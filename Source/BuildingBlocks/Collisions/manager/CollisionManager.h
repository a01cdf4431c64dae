#pragma once
// The collision manager: the obstacle attributes and their index, the
// moving obstacles' placements recorded at the end of every frame, the
// exact tests (CollisionIntersections.cpp), the detection of a move with
// its free placement (CollisionDetection.cpp) and the obstacle queries
// (CollisionQueries.cpp).
#include <cstdint>

#include "CollisionImpact.h"
#include "FacePairScratch.h"
#include "NuBbox.h"
#include "NuMatrix.h"
#include "OXCollisionManager.h"
#include "ObstacleIndex.h"
#include "XArray.h"

class EntityGeometry;
class NuFaceTree;
class OXBeObject;
class XObjectPointerArray;
class OXMesh;
struct OXRayIntersectionDesc;

// A moving obstacle's world matrix and world hierarchical box at the end of
// the previous frame.
struct MovingObstacleRecord
{
    uint32_t ObjectId = 0;
    NuMatrix WorldMatrix;
    NuBbox Box = NuBbox(NuVector(1000000.0f, 1000000.0f, 1000000.0f), NuVector(-1000000.0f, -1000000.0f, -1000000.0f));
};

// An obstacle's "Obstacle" value; a value of another type counts as the
// bounding box without hierarchy.
struct ObstacleSettings
{
    int Precision = OX_GEOMETRY_BOUNDINGBOX;
    int UseHierarchy = 0;
};

class CollisionManager : public OXCollisionManager
{
public:
    static constexpr int InitialSnapshotCapacity = 8;

    explicit CollisionManager(OXContext* context);
    ~CollisionManager() override;
    CollisionManager(const CollisionManager&) = delete;
    CollisionManager& operator=(const CollisionManager&) = delete;

    OXERROR PostProcess() override;
    OXERROR PreClearAll() override;
    OXERROR OnOXInit() override;
    OXERROR OnOXEnd() override;
    OXERROR OnOXPlay() override;
    OXERROR PostLaunchScene(OXScene* oldScene, OXScene* newScene) override;
    OXERROR OnOXReset() override;
    OXERROR PostLoad() override;
    uint32_t GetValidFunctionsMask() override;

    void AddObstacle(OX3dEntity* entity, int moving, int geometryPrecision, int useHierarchy) override;
    int AddObstaclesByName(OXLevel* level, const char* substring, int moving, int geometryPrecision,
                           int useHierarchy) override;
    void RemoveObstacle(OX3dEntity* entity) override;
    void RemoveAllObstacles(int global) override;
    int IsObstacle(OX3dEntity* entity, int moving) override;
    int GetFixedObstacleCount(int global) override;
    OX3dEntity* GetFixedObstacle(int index, int global) override;
    int GetMovingObstacleCount(int global) override;
    OX3dEntity* GetMovingObstacle(int index, int global) override;
    int GetObstacleCount(int global) override;
    OX3dEntity* GetObstacle(int index, int global) override;
    int DetectCollision(OX3dEntity* entity, int geometryPrecision, int replacementPrecision, int detectionPrecision,
                        int impactFlags, CollisionImpact* impact) override;
    int ObstacleBetween(const NuVector& from, const NuVector& to, float width, float height) override;
    int BoxBoxIntersection(OX3dEntity* a, int hierarchyA, int orientedA, OX3dEntity* b, int hierarchyB,
                           int orientedB) override;
    int BoxFaceIntersection(OX3dEntity* boxEntity, int hierarchy, int oriented, OX3dEntity* faceEntity) override;
    int FaceFaceIntersection(OX3dEntity* a, OX3dEntity* b) override;
    int IsInCollision(OX3dEntity* a, int precisionA, OX3dEntity* b, int precisionB) override;
    OX3dEntity* IsInCollisionWithHierarchy(OX3dEntity* entity, int precision, OX3dEntity* root,
                                           int rootPrecision) override;
    int IsHierarchyInCollisionWithHierarchy(OX3dEntity* a, int precisionA, OX3dEntity* b, int precisionB,
                                            OX3dEntity** partA, OX3dEntity** partB) override;

    // Behind the interface's last slot: the obstacle the segment meets, the
    // first in index order or the nearest; by boxes or by faces (desc is
    // written in the face mode only).
    virtual OX3dEntity* SegmentObstacleIntersection(const NuVector& from, const NuVector& to, int byFaces,
                                                    int firstFound, int extraOption, OXRayIntersectionDesc* desc);

    // One record per colliding pair of obstacles; the list is the manager's
    // and the next call refills it.
    const XArray<CollisionImpact>& DetectObstaclePairs(int geometryPrecision, int impactFlags);
    const XArray<CollisionImpact>& GetImpactList() const { return m_Impacts; }

    int GetFixedAttribute() const { return m_FixedAttribute; }
    int GetMovingAttribute() const { return m_MovingAttribute; }
    ObstacleIndex& GetIndex() { return m_Index; }
    int GetSnapshotCount() const { return m_SnapshotCount; }
    int GetSnapshotCapacity() const { return m_SnapshotCapacity; }
    const MovingObstacleRecord* GetSnapshot(OX_ID id) const;
    // FaceFaceIntersection without the meshes' face trees: the walk over
    // every face (through a grid for large meshes), which finds the same.
    int FaceFaceIntersectionByWalk(OX3dEntity* a, OX3dEntity* b);
    // The faces of the first and second entity of the last face/face hit.
    int GetTouchingFace() const { return m_TouchingFace; }
    int GetTouchedFace() const { return m_TouchedFace; }

    // The obstacle value of the entity: its "Moving Obstacle" parameter
    // when it has one, else its "Fixed Obstacle" parameter.
    ObstacleSettings SettingsOf(OX3dEntity* entity);

private:
    int FacesMeet(OX3dEntity* a, OX3dEntity* b, bool throughTrees);
    // The face/face test of two meshes without lines through their face
    // trees: the pair the double loop finds first, carrying only the
    // vertices of faces whose boxes meet; -1 when b's scale into a's frame
    // (a similarity) is too small for the face boxes' padding.
    int FacesMeetThroughTrees(OX3dEntity& a, const EntityGeometry& first, const NuFaceTree& treeA,
                              const EntityGeometry& second, const NuFaceTree& treeB, const NuMatrix& bIntoA,
                              const NuBbox& boxA, const NuBbox& boxB, float scale);

    static void FixedCallback(int attributeType, int event, OXBeObject* object, void* manager);
    static void MovingCallback(int attributeType, int event, OXBeObject* object, void* manager);
    void AttributeChanged(int attributeType, int event, OXBeObject* object);
    const XObjectPointerArray& ListOf(int attributeType, int global);
    void ResetSnapshot(int capacity);

    // The test of one step of the detection and of the pair detection,
    // chosen by the two hierarchy flags; exchanged reports whether the face
    // indices name the obstacle's face first.
    int TestPair(OX3dEntity* entity, int precision, int entityHierarchy, OX3dEntity* obstacle, int obstaclePrecision,
                 int obstacleHierarchy, OX3dEntity*& part, OX3dEntity*& subObstacle, bool& exchanged);
    // Fills the record as the flags ask; faces exchanged as TestPair said.
    void FillImpact(CollisionImpact* impact, int flags, OX3dEntity* entity, OX3dEntity* part, OX3dEntity* obstacle,
                    OX3dEntity* subObstacle, const NuMatrix& matrix, bool exchanged);

    int m_FixedAttribute = -1;
    int m_MovingAttribute = -1;
    int m_FixedObstaclesChanged = 0;
    ObstacleIndex m_Index;
    MovingObstacleRecord* m_Snapshot = nullptr;
    int m_SnapshotCount = 0;
    int m_SnapshotCapacity = 0;
    int m_TouchingFace = -1;
    int m_TouchedFace = -1;
    FacePairScratch m_FacePairScratch;
    XArray<CollisionImpact> m_Impacts;
};
