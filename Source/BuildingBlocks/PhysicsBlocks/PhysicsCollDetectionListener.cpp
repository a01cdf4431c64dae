/*
 * Turns the world's collision events for one body into the outputs of a block. Each event passes a
 * series of filters: the body, the behaviour, the collision id, the other entity's record, the
 * pin, the waiting time and the speed. Only an event that passes them all writes the outputs,
 * restarts the waiting time and fires the pin.
 */
#include "PhysicsCollDetectionListener.h"

#include <algorithm>

#include "BlockAccess.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXIpionManager.h"
#include "OXParameterLocal.h"
#include "OxPhysicsWorld.h"

namespace {

enum Outputs { EntityOutput = 0, SpeedOutput, NormalOutput, PositionOutput };
enum Locals { UseCollisionIdSetting = 1 };
constexpr int CollisionPin = 0;

NuVector ToEngine(const OxPlatform::PhysicsVector& vector)
{
    return NuVector(static_cast<float>(vector.x), static_cast<float>(vector.y), static_cast<float>(vector.z));
}

} // namespace

PhysicsCollDetectionListener::PhysicsCollDetectionListener(OXIpionManager* manager, OXBehavior* behavior,
                                                           OxPlatform::PhysicsBody* body,
                                                           const PhysicsCollDetectionValues& values)
    : m_Values(values), m_Body(body), m_Manager(manager), m_Behavior(behavior),
      m_BehaviorId(behavior ? behavior->GetID() : 0)
{
}

bool PhysicsCollDetectionListener::HasLiveBehavior() const
{
    OXContext* context = m_Manager ? m_Manager->GetOXContext() : nullptr;
    return m_Behavior && context && context->GetObjectA(m_BehaviorId) == m_Behavior;
}

void PhysicsCollDetectionListener::OnPostCollision(const OxPlatform::PhysicsCollisionEvent& event)
{
    if (!m_Body || (event.First != m_Body && event.Second != m_Body))
        return;
    // The handle is removed first, while this object's fields can still be read. After the world
    // is asked to delete the listener, no member is touched.
    if (!HasLiveBehavior()) {
        m_Manager->Handles().Remove(Handle);
        if (m_Manager->GetWorld())
            m_Manager->GetWorld()->DeleteCollisionListener(this);
        return;
    }
    const bool second = event.Second == m_Body;
    OX3dEntity* entity = m_Manager->EntityOfBody(second ? *event.First : *event.Second);
    const int id = m_Manager->GetCollDetectionId(entity);
    int useId = 0;
    ReadParameterValue(m_Behavior->GetLocalParameter(UseCollisionIdSetting), &useId, static_cast<int>(sizeof(useId)));
    // An entity without the attribute has the id -1, so it passes only if that is the value asked
    // for.
    if (useId && id != m_Values.CollisionId)
        return;
    // This also stops a null entity, for which HasPhysics returns null.
    if (!m_Manager->HasPhysics(entity, 0))
        return;
    // One report a frame.
    if (m_Behavior->IsOutputActive(CollisionPin))
        return;
    const double now = m_Manager->GetWorldTime();
    // With a Sleep of 0.5 and a last report at 10.0, a hit at 10.25 is dropped and one at 10.5
    // goes on. Dropped hits do not restart the wait.
    if (m_Values.Sleep > static_cast<float>(now - m_LastReport))
        return;
    const float speed = static_cast<float>(event.Speed);
    // A speed equal to the minimum is not reported, and the negated test rejects a NaN as well.
    if (!(speed > m_Values.MinimumSpeed))
        return;
    // The speed as a share of the maximum: with a maximum of 10, a speed of 4 gives 0.4 and 25
    // gives 1. A maximum below SmallestSpeed is not divided by and leaves 1.
    float speed01 = 1.0f;
    if (speed < SmallestSpeed)
        speed01 = SmallestSpeed;
    else if (!(m_Values.MaximumSpeed < SmallestSpeed))
        speed01 = std::min(speed / m_Values.MaximumSpeed, 1.0f);
    m_Behavior->SetOutputParameterObject(EntityOutput, entity);
    m_Behavior->SetOutputParameterValue(SpeedOutput, &speed01, static_cast<int>(sizeof(speed01)));
    // Towards this body from the one it hit.
    NuVector normal = ToEngine(event.Normal);
    if (second)
        normal = -normal;
    m_Behavior->SetOutputParameterValue(NormalOutput, &normal, static_cast<int>(sizeof(normal)));
    const NuVector point = ToEngine(event.Point);
    m_Behavior->SetOutputParameterValue(PositionOutput, &point, static_cast<int>(sizeof(point)));
    m_LastReport = now;
    m_Behavior->ActivateOutput(CollisionPin, 1);
}

// Once the body is forgotten, OnPostCollision returns at its first test.
void PhysicsCollDetectionListener::OnObjectDeleted(OxPlatform::PhysicsBody& body)
{
    if (&body == m_Body)
        m_Body = nullptr;
}
