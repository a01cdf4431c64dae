// The physics manager's life cycle, its world and the physics step; the
// body table and physicalization are in OXIpionManagerBodies.cpp.
#include "OXIpionManager.h"

#include <cstring>

#include "NuDebugOutput.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXTimeManager.h"
#include "OxPhysicsWorld.h"
#include "PhysicsCallbackQueue.h"
#include "PhysicsContactTracker.h"
#include "PhysicsObjectListener.h"
#include "PhysicsSurfaceCache.h"
#include "XObjectPointerArray.h"

namespace {

constexpr const char* ManagerName = "BF Physics Manager";
constexpr const char* CollDetectionAttributeName = "Coll Detection ID";
constexpr const char* ContinuousContactAttributeName = "Continuous Contact ID";
const OxPlatform::PhysicsVector DefaultGravity = { 0.0, -9.81, 0.0 };

// Rows 0 to 2 are the columns of the body's rotation, each as long as the
// entity's scale along it; row 3 is the position.
NuMatrix EntityMatrix(const OxPlatform::PhysicsFrame& frame, const NuVector& scale)
{
    NuMatrix matrix;
    // The body's frame has no scale, so it is multiplied in again here; without it write-back
    // would reset scaled entities to unit size. An unrotated body with scale (2,1,1) gives the
    // rows (2,0,0), (0,1,0) and (0,0,1).
    for (int row = 0; row < 3; ++row) {
        const NuVector axis(static_cast<float>(frame.Rotation[0][row]), static_cast<float>(frame.Rotation[1][row]),
                            static_cast<float>(frame.Rotation[2][row]));
        matrix.SetRow(row, axis * scale[row], 0.0f);
    }
    matrix.SetRow(3,
                  NuVector(static_cast<float>(frame.Position.x), static_cast<float>(frame.Position.y),
                           static_cast<float>(frame.Position.z)),
                  1.0f);
    return matrix;
}

} // namespace

OXIpionManager::OXIpionManager(OXContext* context) : OXBaseManager(context, BF_PHYSICS_MANAGER_GUID, ManagerName)
{
    if (context && context->RegisterNewManager(this) == OXERR_ALREADYPRESENT)
        NuOutputDebugString("Manager already exists");
}

OXIpionManager::~OXIpionManager()
{
    // The world goes before the cache that holds the surfaces its bodies share.
    DestroyWorld();
    delete m_SurfaceCache;
}

OXERROR OXIpionManager::OnOXInit()
{
    // A repeated initialisation replaces the cache instead of leaking it. The world is not made
    // here but at Play.
    delete m_SurfaceCache;
    m_SurfaceCache = new PhysicsSurfaceCache();
    m_TimeManager = m_Context->GetTimeManager();
    m_TimeFactor = DefaultTimeFactor;
    ResetProfiler();
    return OX_OK;
}

OXERROR OXIpionManager::OnOXEnd()
{
    DestroyWorld();
    delete m_SurfaceCache;
    m_SurfaceCache = nullptr;
    m_LiquidSurfaces.clear();
    m_TimeManager = nullptr;
    return OX_OK;
}

OXERROR OXIpionManager::OnOXPlay()
{
    // A Play that resumes after a pause keeps the world and its bodies.
    if (m_Context->IsReseted())
        CreateWorld();
    return OX_OK;
}

OXERROR OXIpionManager::PostClearAll()
{
    ClearEverything();
    return OX_OK;
}

OXERROR OXIpionManager::OnOXPostReset()
{
    ClearEverything();
    return OX_OK;
}

// No world until the next Play after a reset, and no entity has a body.
void OXIpionManager::ClearEverything()
{
    DestroyWorld();
    m_TimeFactor = DefaultTimeFactor;
    ClearBodyTable();
    ResetSurfaceCache();
    m_LiquidSurfaces.clear();
}

// The queue is replaced along with the world, so operations still waiting in the old one are not
// run. Materials and handles from before the reset must not be used afterwards.
void OXIpionManager::ResetPhysics()
{
    DestroyWorld();
    m_TimeFactor = DefaultTimeFactor;
    ClearBodyTable();
    CreateWorld();
}

void OXIpionManager::CreateWorld()
{
    // A second call leaves the running world and its bodies as they are; whoever wants a fresh one
    // calls DestroyWorld first.
    if (m_World)
        return;
    m_World = new OxPlatform::PhysicsWorld();
    m_World->SetGravity(DefaultGravity);
    m_Queue = new PhysicsCallbackQueue(this);
    m_ObjectListener = new PhysicsObjectListener(this);
    // The listener joins while the world is still empty, so no body can be created before it
    // listens.
    m_World->AddObjectListener(m_ObjectListener);
    m_ContactTracker =
        new PhysicsContactTracker(m_Context->GetAttributeManager()->GetAttributeTypeByName(ContinuousContactAttributeName));
    FindCollDetectionAttribute();
}

// The first attribute of that name that a 3D object of the composition
// carries now; the world keeps what it found for its whole life.
void OXIpionManager::FindCollDetectionAttribute()
{
    // The type found for an earlier world is dropped first; -1 remains when no object carries the
    // attribute.
    m_CollDetectionAttribute = -1;
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    const XObjectPointerArray& objects = m_Context->GetObjectListByType(OXCID_3DOBJECT, 0);
    for (int index = 0; index < objects.Size(); ++index) {
        OXBeObject* object = OXBeObject::Cast(objects[index]);
        if (!object)
            continue;
        for (int attribute = 0; attribute < object->GetAttributeCount(); ++attribute) {
            const int type = object->GetAttributeType(attribute);
            const char* name = attributes->GetAttributeNameByType(type);
            // An attribute without a parameter is passed over, as it has no value to read an ID
            // from.
            if (name && std::strcmp(name, CollDetectionAttributeName) == 0 && object->GetAttributeParameter(type)) {
                m_CollDetectionAttribute = type;
                return;
            }
        }
    }
}

// The order matters: the queue goes before the world its operations work on, and the listener is
// taken out of the world before it is deleted, so the world cannot call a dead one. Owned pointers
// are nulled after their delete, so a repeated call, as from OnOXEnd and then the destructor,
// deletes nothing twice.
void OXIpionManager::DestroyWorld()
{
    delete m_Queue;
    m_Queue = nullptr;
    if (m_ObjectListener) {
        if (m_World)
            m_World->RemoveObjectListener(m_ObjectListener);
        delete m_ObjectListener;
        m_ObjectListener = nullptr;
    }
    ClearBodyTable();
    delete m_ContactTracker;
    m_ContactTracker = nullptr;
    for (int index = m_Materials.Size() - 1; index >= 0; --index)
        delete m_Materials[index];
    m_Materials.Clear();
    if (m_World) {
        delete m_World;
        m_World = nullptr;
        // The listener left before the world went: nobody else forgets its bodies.
        m_MovingBodies.Clear();
        // Handles that blocks still store become stale here; otherwise they could lead to objects
        // that went with the world.
        m_Handles.NewGeneration();
    }
}

void OXIpionManager::SetGravity(const NuVector& gravity)
{
    if (m_World)
        m_World->SetGravity({ gravity.x, gravity.y, gravity.z });
}

double OXIpionManager::GetWorldTime() const { return m_World ? m_World->GetTime() : 0.0; }

// Each call makes a new material, even for equal values. The pointer is valid until DestroyWorld.
OxPlatform::PhysicsMaterial* OXIpionManager::AddMaterial(float friction, float elasticity)
{
    auto* material = new OxPlatform::PhysicsMaterial{ friction, elasticity };
    m_Materials.PushBack(material);
    return material;
}

// Takes ownership of the operation: it ends up either in the queue or deleted.
void OXIpionManager::AddOperation(PhysicsCallbackQueue* queue, PhysicsCallback* operation)
{
    if (!operation)
        return;
    const int priority = operation->GetPriority();
    // The tests run in this order: an operation whose behaviour is gone is not executed, a
    // finished one is deleted, and an unfinished one is queued if its priority lies from 0 to
    // PriorityCount - 1. Any other priority gets this single try.
    if (operation->HasLiveBehavior() && !operation->Execute() && priority >= 0 &&
        priority < PhysicsCallback::PriorityCount && queue) {
        queue->Append(operation);
        return;
    }
    delete operation;
}

OXERROR OXIpionManager::PostProcess()
{
    const float delta = m_TimeManager ? m_TimeManager->GetFrameDelta() : 0.0f;
    // Three parts old value to one part new soften uneven frames: after a steady 20 ms, one frame
    // of 60 ms gives 30, hence a step of 0.03 at the default factor. This goes on without a world
    // too, so the average is current when one is made.
    m_SmoothedDelta = (3.0f * m_SmoothedDelta + delta) * 0.25f;
    m_Step = m_SmoothedDelta * m_TimeFactor;
    if (!m_World)
        return OX_OK;
    // Waiting operations run before the simulation, so their changes already count in this step.
    if (m_Queue && m_Queue->IsPending())
        m_Queue->Run();
    // Operations have access to the manager and can take the world down, so it is tested again.
    if (!m_World)
        return OX_OK;
    m_World->Simulate(m_Step);
    // Contacts are processed after the simulation, with the world time it has just reached.
    if (m_ContactTracker)
        m_ContactTracker->Process(m_World->GetTime());
    WriteBackMovingBodies();
    return OX_OK;
}

void OXIpionManager::WriteBackMovingBodies()
{
    for (int index = m_MovingBodies.Size() - 1; index >= 0; --index) {
        const OxPlatform::PhysicsBody* body = m_MovingBodies[index];
        // The client pointer leads from a body back to its record, which supplies the entity and
        // its scale.
        const auto* record = static_cast<const PhysicsBodyRecord*>(body->GetClientPointer());
        // The id guards against an entity that went without telling.
        if (!record || m_Context->GetObjectA(record->EntityId) != record->Entity)
            continue;
        record->Entity->SetWorldMatrix(EntityMatrix(body->GetWorldFrame(), record->Scale), 0);
    }
}

// Called with the objects about to be deleted; those that are not 3D entities or have no record
// are skipped, and a null list does nothing.
OXERROR OXIpionManager::SequenceToBeDeleted(OX_ID* objectIds, int count)
{
    for (int index = 0; objectIds && index < count; ++index) {
        const OX_ID id = objectIds[index];
        OXObject* object = m_Context->GetObjectA(id);
        if (!object || !OXIsChildClassOf(object, OXCID_3DENTITY))
            continue;
        PhysicsBodyRecord* record = FindRecord(id);
        if (!record)
            continue;
        // The body pointer is copied because RemoveBody forgets the record it comes from.
        OxPlatform::PhysicsBody* body = record->Body;
        if (body && m_World) {
            m_World->DeleteBody(body);
            RemoveBody(id);
            // A pointer left in this list would make the next WriteBackMovingBodies read a deleted
            // body.
            m_MovingBodies.Remove(body);
        } else {
            // Without a body or a world there is just the record to forget.
            RemoveBody(id);
        }
    }
    return OX_OK;
}
