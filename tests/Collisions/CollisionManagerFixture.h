#pragma once
// The collisions context with its collision manager, and entities shown by
// box meshes: twelve triangles around a box centred on the entity.
#include "TestMeshes.h"
#include "CollisionManager.h"
#include "CollisionsFixture.h"

namespace collisionstest {

class CollisionManagerTest : public CollisionsTest
{
protected:
    void SetUp() override
    {
        CollisionsTest::SetUp();
        collisions = static_cast<CollisionManager*>(context->GetManagerByGuid(COLLISION_MANAGER_GUID));
        ASSERT_NE(collisions, nullptr);
    }

    OXMesh* BoxMesh(const NuVector& half) { return testmeshes::Box(context, half); }

    // An entity shown by a box of the half sizes, centred on the position.
    OX3dEntity* Box(const char* name, const NuVector& position, const NuVector& half)
    {
        OX3dEntity* entity = Entity(name, position);
        if (entity)
            entity->SetCurrentMesh(BoxMesh(half), 1);
        return entity;
    }

    CollisionManager* collisions = nullptr;
};

} // namespace collisionstest
