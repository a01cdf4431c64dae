#pragma once
// Characters that walk on the joystick messages of their followers by a
// script of their own ("Joy Walker" of the test library), the path
// manager's solved paths handed to followers, and frames of the engine on
// the driven time line, a fixed number of milliseconds each.
#include <cmath>
#include <string>
#include <vector>

#include "GraphBuilder.h"
#include "GridPathFixture.h"
#include "GridsBlockGuids.h"
#include "JoyWalkerBlocks.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXMessage.h"
#include "OXMessageManager.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXStructHelper.h"
#include "PathFinding/GridPathFollower.h"

namespace gridstest {

class GridPathFollowTest : public GridPathTest
{
protected:
    void RegisterGrids() override
    {
        GridPathTest::RegisterGrids();
        ASSERT_EQ(OXGetPluginManager()->RegisterPlugin(JOY_WALKER_PATH), OX_OK);
    }

    void Play()
    {
        Launch();
        ASSERT_EQ(context->Play(), OX_OK);
    }

    // One frame of the engine after the time line moved on.
    void Frame(double milliseconds = 20.0)
    {
        DrivenNow() += milliseconds;
        ASSERT_EQ(context->Process(), OX_OK);
    }

    struct Walker
    {
        OXCharacter* Character = nullptr;
        OXBehavior* Script = nullptr;
        // A "Character Grid Path Follow" that is not run: the follower
        // fires its outputs.
        OXBehavior* Follow = nullptr;
    };

    // A character with a root body part, heading along the world's z turned
    // by the angle about y, whose script walks it a step a frame on
    // "Joy_Up" and turns it on "Joy_Left" and "Joy_Right".
    Walker MakeWalker(const char* name, const NuVector& position, float heading = 0.0f, float step = 0.2f,
                      float turn = 0.25f)
    {
        Walker walker;
        walker.Character = OXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, name));
        auto* body = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, (std::string(name) + " body").c_str()));
        walker.Character->AddBodyPart(body);
        walker.Character->SetPosition(&position);
        const NuVector vertical(0.0f, 1.0f, 0.0f);
        walker.Character->Rotate(&vertical, heading, nullptr, 0);
        compose::GraphBuilder script(context, walker.Character, "Walk Script");
        walker.Script = script.Graph();
        OXBehavior* walk = script.Block(JoyWalkerGuid);
        script.Value(walk, JoyWalkerStepInput, step);
        script.Value(walk, JoyWalkerTurnInput, turn);
        script.Start(walk);
        walker.Follow = script.Block(CharacterGridPathFollowGuid);
        for (const std::string& fault : script.Faults())
            ADD_FAILURE() << fault;
        level->AddObject(walker.Character);
        level->AddObject(body);
        return walker;
    }

    // The character's "Path Finding Obstacle" with its "Collision" values.
    void MakeObstacle(OXBeObject* object, int mask, float collisionRadius, float avoidRadius)
    {
        const int attribute = Attribute("Path Finding Obstacle");
        object->SetAttribute(attribute);
        OXStructHelper members(object->GetAttributeParameter(attribute));
        members.GetMember(0)->SetValue(&mask, sizeof(mask));
        members.GetMember(1)->SetValue(&collisionRadius, sizeof(collisionRadius));
        members.GetMember(2)->SetValue(&avoidRadius, sizeof(avoidRadius));
    }

    // A path solved for the character from its feet to the goal, stored
    // under the ID returned (-1 when none was found).
    int StorePath(OXBeObject* character, GridProblemSettings settings)
    {
        // The solver takes the start in the character's frame.
        if (OX3dEntity* entity = OX3dEntity::Cast(character)) {
            const NuVector world = settings.Start;
            entity->InverseTransform(&settings.Start, &world, nullptr);
        }
        if (Solve(character, settings) != ProblemFound)
            return -1;
        float length = 0.0f;
        int pathId = -1;
        Paths()->TakePathId(character, &length, &pathId);
        Paths()->ReleaseProblem(character, 1);
        return pathId;
    }

    GridFollowParameters FollowParameters(const Walker& walker, int pathId)
    {
        GridFollowParameters parameters;
        parameters.Character = walker.Character;
        parameters.PathId = pathId;
        parameters.Direction = 5;
        parameters.Block = walker.Follow;
        return parameters;
    }

    // The outputs the follower fired since the last look, cleared.
    std::vector<std::string> Fired(OXBehavior* block)
    {
        std::vector<std::string> fired;
        for (int output = 0; output < block->GetOutputCount(); ++output) {
            if (!block->IsOutputActive(output))
                continue;
            fired.push_back(block->GetOutput(output)->GetName());
            block->ActivateOutput(output, 0);
        }
        return fired;
    }

    // The names of the messages the character received in the last frame.
    std::vector<std::string> Messages(OXBeObject* character)
    {
        std::vector<std::string> names;
        OXMessageManager* messages = context->GetMessageManager();
        for (int index = 0; index < character->GetLastFrameMessageCount(); ++index)
            names.push_back(messages->GetMessageTypeName(character->GetLastFrameMessage(index)->MessageType));
        return names;
    }

    static NuVector Feet(OXCharacter* character)
    {
        NuVector position;
        character->GetRootBodyPart()->GetPosition(&position, nullptr);
        return position;
    }

    static float FlatDistance(const NuVector& a, const NuVector& b)
    {
        return std::hypot(a.x - b.x, a.z - b.z);
    }
};

} // namespace gridstest
