#pragma once
// The collision manager's interface: the obstacles of the running
// composition (3D entities carrying "Fixed Obstacle" or "Moving Obstacle"),
// the exact intersection tests between entities and hierarchies, detection
// of a move against the obstacles with a free placement found again, and
// corridor queries. Only the blocks of this library call it, by
// COLLISION_MANAGER_GUID; the order of its operations is the table's.
#include "OXBaseManager.h"

class OX3dEntity;
class OXLevel;
struct CollisionImpact;
struct NuVector;

// Values of "Geometry Precision"; 0 ("Automatic") lets each obstacle decide.
constexpr int OX_GEOMETRY_AUTOMATIC = 0;
constexpr int OX_GEOMETRY_BOUNDINGBOX = 1;
constexpr int OX_GEOMETRY_FACES = 2;

class OXCollisionManager : public OXBaseManager
{
public:
    using OXBaseManager::OXBaseManager;

    // Obstacles. "global" nonzero lists the obstacles of every scene, 0
    // those of the current one.
    virtual void AddObstacle(OX3dEntity* entity, int moving, int geometryPrecision, int useHierarchy) = 0;
    // The number of named entities of the level whose name holds the substring.
    virtual int AddObstaclesByName(OXLevel* level, const char* substring, int moving, int geometryPrecision,
                                   int useHierarchy) = 0;
    virtual void RemoveObstacle(OX3dEntity* entity) = 0;
    virtual void RemoveAllObstacles(int global) = 0;
    virtual int IsObstacle(OX3dEntity* entity, int moving) = 0;
    virtual int GetFixedObstacleCount(int global) = 0;
    virtual OX3dEntity* GetFixedObstacle(int index, int global) = 0;
    virtual int GetMovingObstacleCount(int global) = 0;
    virtual OX3dEntity* GetMovingObstacle(int index, int global) = 0;
    virtual int GetObstacleCount(int global) = 0;
    // The fixed obstacles first, then the moving ones.
    virtual OX3dEntity* GetObstacle(int index, int global) = 0;

    // 1 when the entity met an obstacle on its way from its placement at the
    // end of the previous frame; the entity ends at its current placement.
    virtual int DetectCollision(OX3dEntity* entity, int geometryPrecision, int replacementPrecision,
                                int detectionPrecision, int impactFlags, CollisionImpact* impact) = 0;
    // 1 when an obstacle stands in the corridor between the two points.
    virtual int ObstacleBetween(const NuVector& from, const NuVector& to, float width, float height) = 0;

    // Exact tests.
    virtual int BoxBoxIntersection(OX3dEntity* a, int hierarchyA, int orientedA, OX3dEntity* b, int hierarchyB,
                                   int orientedB) = 0;
    virtual int BoxFaceIntersection(OX3dEntity* boxEntity, int hierarchy, int oriented, OX3dEntity* faceEntity) = 0;
    virtual int FaceFaceIntersection(OX3dEntity* a, OX3dEntity* b) = 0;
    virtual int IsInCollision(OX3dEntity* a, int precisionA, OX3dEntity* b, int precisionB) = 0;
    // The entity of the hierarchy that is hit, or null.
    virtual OX3dEntity* IsInCollisionWithHierarchy(OX3dEntity* entity, int precision, OX3dEntity* root,
                                                   int rootPrecision) = 0;
    virtual int IsHierarchyInCollisionWithHierarchy(OX3dEntity* a, int precisionA, OX3dEntity* b, int precisionB,
                                                    OX3dEntity** partA, OX3dEntity** partB) = 0;
};
