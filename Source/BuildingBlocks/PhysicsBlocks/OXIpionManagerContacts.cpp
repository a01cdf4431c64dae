// What the collision and contact blocks ask of the manager: the entities'
// detection and contact ids, the entity behind a body, the release of a
// contact state, and the liquid surfaces of the buoyancies.
#include "BlockAccess.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXIpionManager.h"
#include "OXParameterOut.h"
#include "OxPhysicsWorld.h"
#include "PhysicsContactListener.h"
#include "PhysicsContactState.h"
#include "PhysicsContactTracker.h"

namespace {

constexpr int ContactHandleLocal = 1;

// The integer value of the entity's attribute of that type, -1 without one.
int AttributeValue(OX3dEntity* entity, int attribute)
{
    if (!entity || attribute < 0)
        return -1;
    int value = -1;
    ReadParameterValue(entity->GetAttributeParameter(attribute), &value, static_cast<int>(sizeof(value)));
    return value;
}

} // namespace

int OXIpionManager::GetCollDetectionId(OX3dEntity* entity) const
{
    return AttributeValue(entity, m_CollDetectionAttribute);
}

int OXIpionManager::GetContactGroup(OX3dEntity* entity) const
{
    return AttributeValue(entity, m_ContactTracker ? m_ContactTracker->GetContactAttribute() : -1);
}

OX3dEntity* OXIpionManager::EntityOfBody(const OxPlatform::PhysicsBody& body) const
{
    const auto* record = static_cast<const PhysicsBodyRecord*>(body.GetClientPointer());
    // The id guards against an entity that went without telling.
    if (!record || m_Context->GetObjectA(record->EntityId) != record->Entity)
        return nullptr;
    return record->Entity;
}

void OXIpionManager::ReleaseContactState(PhysicsBodyRecord& record)
{
    PhysicsContactState* state = record.ContactState;
    if (!state)
        return;
    record.ContactState = nullptr;
    if (m_ContactTracker)
        m_ContactTracker->RemoveEntriesOf(&record);
    if (state->HasLiveBehavior()) {
        OXBehavior* behavior = state->GetBehavior();
        const PhysicsHandleTable::Handle none = PhysicsHandleTable::NoHandle;
        behavior->SetLocalParameterValue(ContactHandleLocal, &none, static_cast<int>(sizeof(none)));
        for (int group = 0; group < state->GetGroupCount(); ++group) {
            if (!state->Group(group).On)
                continue;
            state->Group(group).On = 0;
            if (PhysicsContactState::OffOutput(group) < behavior->GetOutputCount())
                state->Fire(PhysicsContactState::OffOutput(group));
        }
    }
    if (state->Listener && m_World)
        m_World->DeleteCollisionListener(state->Listener);
    m_Handles.Remove(state->Handle);
    delete state;
}

std::shared_ptr<const OxPlatform::PhysicsLiquidSurface>
OXIpionManager::AddLiquidSurface(OX_ID entity, const OxPlatform::PhysicsLiquidSurface& surface)
{
    auto made = std::make_shared<const OxPlatform::PhysicsLiquidSurface>(surface);
    for (LiquidSurfaceRecord& record : m_LiquidSurfaces)
        if (record.Entity == entity) {
            record.Surface = made;
            return made;
        }
    m_LiquidSurfaces.push_back({ entity, made });
    return made;
}
