#pragma once
// The collision library loaded as the engine loads it, with floors made of
// flat quads, boxes and characters standing on them, for the floor,
// keep-on-floor, slider, steering and nodal-path blocks.
#include <initializer_list>
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "TestMeshes.h"
#include "CollisionsPlugin.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXFloorManager.h"
#include "OXLevel.h"
#include "OXMesh.h"

namespace collisionstest {

class FloorBlocksTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { COLLISIONS_PLUGIN_PATH }; }

    void SetUp() override
    {
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
        ASSERT_NE(floors, nullptr);
        // No current level: a current scene would list only its own floors.
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        SetFrameTime(20.0f);
    }

    void SetFrameTime(float milliseconds) { context->GetBehaviorContext().DeltaTime = milliseconds; }

    OXMesh* Quad(float x0, float z0, float x1, float z1, float y = 0.0f)
    {
        return testmeshes::Quad(context, x0, z0, x1, z1, y, y);
    }

    // A declared floor of faces, its entity at the origin.
    OX3dEntity* FloorQuad(const char* name, float x0, float z0, float x1, float z1, float y = 0.0f, int type = 0)
    {
        OX3dEntity* floor = Entity(name);
        floor->SetCurrentMesh(Quad(x0, z0, x1, z1, y), 1);
        floors->AddFloorObject(floor, OX_FLOOR_FACES, 0, type, 0, 0);
        return floor;
    }

    OX3dEntity* BoxEntity(const char* name, const NuVector& position, const NuVector& half)
    {
        OX3dEntity* entity = Entity(name, position);
        entity->SetCurrentMesh(testmeshes::Box(context, half), 1);
        return entity;
    }

    // A character whose root body part is a box centred at the height
    // given above its feet, optionally with a floor reference at its feet.
    OXCharacter* Walker(const char* name, const NuVector& feet, bool withReference, float half = 0.25f)
    {
        OXCharacter* character = OXCharacter::Cast(Entity(name, feet, OXCID_CHARACTER));
        OXBodyPart* root = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, "root"));
        root->SetCurrentMesh(testmeshes::Box(context, NuVector(half, half, half)), 1);
        const NuVector centre = feet + NuVector(0.0f, half, 0.0f);
        root->SetPosition(&centre);
        character->AddBodyPart(root);
        character->SetRootBodyPart(root);
        if (withReference) {
            OX3dEntity* reference = Entity("feet", feet);
            reference->SetParent(character);
            character->SetFloorReference(reference);
        }
        return character;
    }

    // A block in a script of another owner, for blocks of a narrower class.
    OXBehavior* BlockOn(OX3dEntity* other, OXGUID guid)
    {
        OXBehavior* otherScript = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Other Script"));
        otherScript->UseGraph();
        otherScript->SetType(1);
        EXPECT_EQ(other->AddScript(otherScript), OX_OK);
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        EXPECT_EQ(otherScript->AddSubBehavior(block), OX_OK);
        return block;
    }

    // Runs the block's function once with the given inputs active and
    // every output cleared first.
    int Call(OXBehavior* block, std::initializer_list<int> inputs)
    {
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
        for (int input : inputs)
            block->ActivateInput(input, 1);
        return block->ExecuteFunction();
    }

    bool Fired(OXBehavior* block, int output) { return block->IsOutputActive(output) != 0; }

    NuVector Position(OX3dEntity* entity)
    {
        NuVector position;
        entity->GetPosition(&position);
        return position;
    }

    OXFloorManager* floors = nullptr;
    OXLevel* level = nullptr;
};

} // namespace collisionstest
