#pragma once
// The floor manager's interface: which 3D entities are floors (those that
// carry the attribute "Floor"), the nearest floors above and below a point
// on the vertical through it, and keeping a body inside a floor's border.
// The Collisions plug-in implements it; character, gravity, shadow and
// toolbox blocks of other deliverables reach it by its GUID, so the order
// and signatures of its operations are fixed.
#include <cstdint>

#include "OXBaseManager.h"

class OX3dEntity;
class OXLevel;
struct NuVector;

constexpr OXGUID FLOOR_MANAGER_GUID(0x420936F9, 0);

// The value types of the attribute "Floor": the enumeration "Geometry" and
// the structure "Floor" (geometry, moving, floor type, use hierarchy, first
// contact).
constexpr OXGUID OXTYPE_FLOORGEOMETRY(0x7C1930A1, 0x42361A45);
constexpr OXGUID OXTYPE_FLOOR(0x7B447672, 0x5798572A);

// Values of "Floor Geometry".
constexpr int OX_FLOOR_FACES = 0;
constexpr int OX_FLOOR_BOUNDINGBOX = 1;

// One floor found on the vertical through a point. The normal is the hit
// face's normal carried into the world without translation, not normalised.
struct NearestFloor
{
    uint32_t ObjectId;
    int32_t FaceIndex;
    float Normal[3];
    // Height of the hit point minus the height of the point.
    float Distance;
};

// Filled by GetNearestFloors; callers in other deliverables allocate it, so
// its layout is fixed. No floor: object 0, face -1, a zero normal and the
// distances 100000000 above and -100000000 below.
struct NearestFloors
{
    NearestFloor Above;
    NearestFloor Below;
};
static_assert(sizeof(NearestFloor) == 24, "a nearest floor is six 32-bit fields");
static_assert(sizeof(NearestFloors) == 48, "NearestFloors crosses deliverables as the floor above, then below");

constexpr float OX_FLOOR_NODISTANCE = 100000000.0f;

// One edge of a floor's outline seen from above, in world x and z. For a
// point (x, z), NormalX·x + NormalZ·z + Offset is its signed distance from
// the edge's line, positive on the floor's side.
struct BorderEdge
{
    float NormalX;
    float NormalZ;
    float Offset;
    float X0;
    float Z0;
    float X1;
    float Z1;
    float Length;
    float InverseLength;
};
static_assert(sizeof(BorderEdge) == 36, "a border edge is nine floats");

// Results of GetNearestFloors.
constexpr int OX_FLOOR_NONE = 0;
constexpr int OX_FLOOR_BELOW = 1;
constexpr int OX_FLOOR_ABOVE = 2;

class OXFloorManager : public OXBaseManager
{
public:
    OXFloorManager(OXContext* context, OXGUID guid, const char* name) : OXBaseManager(context, guid, name) {}
    ~OXFloorManager() override = default;

    // OX_FLOOR_NONE, OX_FLOOR_BELOW when the floor below is the nearer or
    // the only one, OX_FLOOR_ABOVE when the floor above is as near or
    // nearer. A point with a coordinate that is not a number finds nothing
    // and leaves the record untouched.
    virtual int GetNearestFloors(const NuVector* point, NearestFloors* result, OX3dEntity* excluded) = 0;
    // Radians, clamped to 0 .. pi/2.
    virtual void SetAngleLimit(float angle) = 0;
    virtual float GetAngleLimit() = 0;
    // Declares every 3D entity of the level whose name contains the text
    // (case-sensitive); answers how many.
    virtual int AddFloorObjectsByName(OXLevel* level, const char* substring, int geometry, int moving,
                                      int floorType, int useHierarchy, int firstContact) = 0;
    virtual void AddFloorObject(OX3dEntity* entity, int geometry, int moving, int floorType, int useHierarchy,
                                int firstContact) = 0;
    virtual int RemoveFloorObject(OX3dEntity* entity) = 0;
    virtual int GetFloorObjectCount() = 0;
    virtual OX3dEntity* GetFloorObject(int index) = 0;
    virtual float GetCacheThreshold() = 0;
    virtual void SetCacheThreshold(float threshold) = 0;
    virtual int GetCacheSize() = 0;
    virtual void SetCacheSize(int size) = 0;
    // 0 for an entity without the floor's value; every pointer may be null.
    virtual int GetFloorObjectParameters(OX3dEntity* entity, int* geometry, int* moving, int* floorType,
                                         int* useHierarchy, int* firstContact) = 0;
    virtual int GetFloorAttribute() = 0;
    // Keeps a body of the radius moving from one point to another inside
    // the floors' borders; 1 when the result was written. An attribute of -1
    // stands for none: floors carrying it are looked through.
    virtual int ConstrainMoveToFloor(const NuVector* from, const NuVector* to, float radius, NuVector* result,
                                     int excludedAttribute) = 0;
    // GetNearestFloors reduced to the nearer floor; without one the floor is
    // null, the face -1, the normal zero and the distance 100000000.
    virtual int GetNearestFloor(const NuVector* point, OX3dEntity** floor, int* faceIndex, NuVector* normal,
                                float* distance, OX3dEntity* excluded) = 0;

protected:
    OXFloorManager(const OXFloorManager& other) = default;
    OXFloorManager& operator=(const OXFloorManager& other) = default;
};
