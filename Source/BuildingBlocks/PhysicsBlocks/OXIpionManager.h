#pragma once
// The physics manager: one rigid-body world per context, the table that
// ties 3D entities to their bodies with the compiled collision surfaces
// they share, the physics blocks' deferred operations, and the physics step
// after each frame's behaviours, which writes every moving body back into
// its entity.
#include <cstdint>
#include <memory>
#include <vector>

#include "NuVector.h"
#include "OXBaseManager.h"
#include "PhysicsBodyTable.h"
#include "PhysicsHandleTable.h"
#include "XArray.h"

class OX3dEntity;
class OXMesh;
class OXTimeManager;
class PhysicsCallback;
class PhysicsCallbackQueue;
class PhysicsContactState;
class PhysicsContactTracker;
class PhysicsObjectListener;
class PhysicsSurfaceCache;

namespace OxPlatform {
class PhysicsBody;
class PhysicsWorld;
struct PhysicsLiquidSurface;
struct PhysicsMaterial;
} // namespace OxPlatform

constexpr OXGUID BF_PHYSICS_MANAGER_GUID(0x6BED328B, 0x141F5148);

// What a body is made of, in the order "Physicalize" hands it over.
struct PhysicalizeArguments
{
    OX3dEntity* Entity = nullptr;
    int ConvexCount = 0;
    OXMesh* const* ConvexMeshes = nullptr;
    int BallCount = 0;
    int ConcaveCount = 0;
    OXMesh* const* ConcaveMeshes = nullptr;
    float BallRadius = 1.0f;
    const char* SurfaceName = nullptr;
    // Null while the mass centre is computed from the shape.
    const NuVector* MassCentreShift = nullptr;
    bool Fixed = false;
    const OxPlatform::PhysicsMaterial* Material = nullptr;
    float Mass = 1.0f;
    const char* CollisionGroup = nullptr;
    bool StartFrozen = false;
    bool EnableCollision = true;
    bool AutomaticMassCentre = true;
    float LinearDamping = 0.0f;
    float RotationalDamping = 0.0f;
};

class OXIpionManager : public OXBaseManager
{
public:
    static constexpr uint32_t EventMask = 0x241E9;
    // Milliseconds of frame time to seconds of world time at factor 1.
    static constexpr float DefaultTimeFactor = 0.001f;
    // Performance-counter ticks per second: the monotonic clock's nanoseconds.
    static constexpr int64_t CounterFrequency = 1000000000;

    explicit OXIpionManager(OXContext* context);
    ~OXIpionManager() override;
    OXIpionManager(const OXIpionManager&) = delete;
    OXIpionManager& operator=(const OXIpionManager&) = delete;

    OXERROR PostClearAll() override;
    OXERROR PostProcess() override;
    OXERROR OnOXInit() override;
    OXERROR OnOXEnd() override;
    OXERROR OnOXPlay() override;
    OXERROR OnOXPostReset() override;
    OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count) override;
    uint32_t GetValidFunctionsMask() override { return EventMask; }

    // Destroys the world, restores the default time factor and makes a new
    // world; the compiled surfaces stay.
    virtual void ResetPhysics();

    // The world and everything that lives with it.
    void CreateWorld();
    void DestroyWorld();
    OxPlatform::PhysicsWorld* GetWorld() const { return m_World; }
    void SetGravity(const NuVector& gravity);
    void SetTimeFactor(float factor) { m_TimeFactor = factor * DefaultTimeFactor; }
    float GetTimeFactor() const { return m_TimeFactor; }
    double GetWorldTime() const;
    // The last step handed to the world, in seconds at the default factor.
    float GetStep() const { return m_Step; }
    float GetSmoothedDelta() const { return m_SmoothedDelta; }
    int GetCollDetectionAttribute() const { return m_CollDetectionAttribute; }
    const XArray<OxPlatform::PhysicsBody*>& GetMovingBodies() const { return m_MovingBodies; }
    XArray<OxPlatform::PhysicsBody*>& MovingBodies() { return m_MovingBodies; }
    PhysicsContactTracker* GetContactTracker() const { return m_ContactTracker; }

    // Bodies.
    // Every lookup is counted and timed; without a record and with the report
    // flag the console asks for the entity to be physicalized.
    PhysicsBodyRecord* HasPhysics(OX3dEntity* entity, int report);
    PhysicsBodyRecord* FindRecord(OX_ID entity);
    // 0 when the body was created, -1 when not.
    int Physicalize(const PhysicalizeArguments& arguments);
    // Forgets the entity's record; the body itself is not touched.
    void RemoveBody(OX_ID entity);
    void RemoveBody(OX3dEntity* entity);
    int GetBodyCount() const { return m_Bodies.Size(); }
    void ResetSurfaceCache();
    PhysicsSurfaceCache* GetSurfaceCache() const { return m_SurfaceCache; }
    // Owned by the manager until the world goes.
    OxPlatform::PhysicsMaterial* AddMaterial(float friction, float elasticity);
    int GetMaterialCount() const { return m_Materials.Size(); }

    // Collisions and lasting contacts.
    // The entity's "Coll Detection ID", -1 without one (or without a world
    // that found the attribute).
    int GetCollDetectionId(OX3dEntity* entity) const;
    // The entity's "Continuous Contact ID" by the tracker's attribute type, -1
    // without one.
    int GetContactGroup(OX3dEntity* entity) const;
    // The entity a body stands for; null once the entity went.
    OX3dEntity* EntityOfBody(const OxPlatform::PhysicsBody& body) const;
    // The off outputs of the groups that are on fire, the tracker forgets the
    // record, the block forgets the state, and the state goes with its
    // listener.
    void ReleaseContactState(PhysicsBodyRecord& record);

    // Buoyancy: one liquid surface per entity made a phantom, replaced when
    // the entity is made one again; they go at a clear, a reset and the end.
    std::shared_ptr<const OxPlatform::PhysicsLiquidSurface>
    AddLiquidSurface(OX_ID entity, const OxPlatform::PhysicsLiquidSurface& surface);
    int GetLiquidSurfaceCount() const { return static_cast<int>(m_LiquidSurfaces.size()); }

    // Profiler.
    void ResetProfiler();
    void CountPhysicalizeCall() { ++m_PhysicalizeCalls; }
    void CountUnphysicalizeCall() { ++m_UnphysicalizeCalls; }
    int GetLookupCount() const { return m_LookupCount; }
    int GetPhysicalizeCalls() const { return m_PhysicalizeCalls; }
    int GetUnphysicalizeCalls() const { return m_UnphysicalizeCalls; }
    int64_t GetLongestLookup() const { return m_LongestLookup; }
    int64_t GetLastLookup() const { return m_LastLookup; }
    int64_t GetCounterFrequency() const { return m_CounterFrequency; }
    // Reads the counter frequency when it is not known yet.
    void ReadCounterFrequency() { m_CounterFrequency = CounterFrequency; }

    // Deferred operations. The operation is tried at once and queued when it
    // does not finish; without a queue (no world) it is dropped.
    PhysicsCallbackQueue* GetQueue() const { return m_Queue; }
    void AddOperation(PhysicsCallbackQueue* queue, PhysicsCallback* operation);

    // The kit objects blocks make, reached through their handles.
    PhysicsHandleTable& Handles() { return m_Handles; }

    // The last part of the physics step: each moving body's frame into its entity.
    void WriteBackMovingBodies();

private:
    OxPlatform::PhysicsBody* CreatePolygonBody(const PhysicalizeArguments& arguments, const NuVector& scale);
    OxPlatform::PhysicsBody* CreateBallBody(const PhysicalizeArguments& arguments);
    void FindCollDetectionAttribute();
    void ClearEverything();
    void ClearBodyTable();

    struct LiquidSurfaceRecord
    {
        OX_ID Entity = 0;
        std::shared_ptr<const OxPlatform::PhysicsLiquidSurface> Surface;
    };

    XArray<OxPlatform::PhysicsBody*> m_MovingBodies;
    XArray<OxPlatform::PhysicsMaterial*> m_Materials;
    std::vector<LiquidSurfaceRecord> m_LiquidSurfaces;
    PhysicsCallbackQueue* m_Queue = nullptr;
    PhysicsContactTracker* m_ContactTracker = nullptr;
    PhysicsObjectListener* m_ObjectListener = nullptr;
    int32_t m_CollDetectionAttribute = -1;
    PhysicsSurfaceCache* m_SurfaceCache = nullptr;
    OxPlatform::PhysicsWorld* m_World = nullptr;
    OXTimeManager* m_TimeManager = nullptr;
    float m_SmoothedDelta = 0.0f;
    float m_Step = 0.0f;
    float m_TimeFactor = DefaultTimeFactor;
    int32_t m_LookupCount = 0;
    int32_t m_PhysicalizeCalls = 0;
    int32_t m_UnphysicalizeCalls = 0;
    int64_t m_LongestLookup = 0;
    int64_t m_LastLookup = 0;
    int64_t m_CounterFrequency = 0;
    PhysicsBodyTable m_Bodies;
    PhysicsHandleTable m_Handles;
};
