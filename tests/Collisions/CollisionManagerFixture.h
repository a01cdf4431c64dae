#pragma once
// The collisions context with its collision manager, and entities shown by
// box meshes: twelve triangles around a box centred on the entity.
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

    OXMesh* BoxMesh(const NuVector& half)
    {
        std::vector<NuVector> corners;
        for (int corner = 0; corner < 8; ++corner)
            corners.emplace_back((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                                 (corner & 4) ? half.z : -half.z);
        return Mesh(corners, { Triangle{ 0, 2, 1 }, Triangle{ 1, 2, 3 }, Triangle{ 4, 5, 6 }, Triangle{ 5, 7, 6 },
                               Triangle{ 0, 1, 4 }, Triangle{ 1, 5, 4 }, Triangle{ 2, 6, 3 }, Triangle{ 3, 6, 7 },
                               Triangle{ 0, 4, 2 }, Triangle{ 2, 4, 6 }, Triangle{ 1, 3, 5 }, Triangle{ 3, 7, 5 } });
    }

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
