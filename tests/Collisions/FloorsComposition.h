#pragma once
// The composition in which floors, the slider and a nodal path are played
// frame by frame: a director declares the floors by name; a character
// walks up a stair under "Enhanced Character Keep On Floor"; a box slides
// down a ramp towards its edge under "Object Keep On Floor V2" in box mode
// with boundary keeping; a ball driven 1.3 units a frame at a thin wall of
// a room is held by "Object Slider"; two characters walk one nodal path
// with "Mark Occupation", each turned by "Character Go To Node" and
// stepped by its own script on "Joy_Up".
#include <cstring>
#include <vector>

#include "TestMeshes.h"
#include "CollisionsComposition.h"
#include "NodalPathGraph.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXGroup.h"
#include "OXMessageManager.h"
#include "OXStateChunk.h"
#include "TestCompositionFile.h"

namespace floorscomposition {

constexpr OXGUID DeclareFloorsGuid(0x8E43CD12, 0x98DC215D);
constexpr OXGUID EnhancedGuid(0xDBDE2424, 0x6ADDEF12);
constexpr OXGUID ObjectKeepV2Guid(0x3DE853BD, 0x133D0D2E);
constexpr OXGUID SliderGuid(0x13603DB0, 0x16BC321A);
constexpr OXGUID CreateNodalPathGuid(0x435B3D9C, 0x3A8E41F6);
constexpr OXGUID GoToNodeGuid(0x4C710F65, 0x32ED4EA6);
constexpr OXGUID TranslateGuid(0x000D000D, 0x000D000D);
constexpr OXGUID WaitMessageGuid(0x4587FFEE, 0x4587FFDD);

constexpr float StepRise = 0.2f;
constexpr float StepRun = 1.0f;
constexpr int Steps = 3;
constexpr float WallX = 40.0f;
constexpr float RampEdgeX = 24.0f;
constexpr float RampZ = -30.0f;
// The nodal path's frames, in a line at z = 20.
constexpr int PathFrames = 5;
constexpr float PathZ = 20.0f;
constexpr float PathSpacing = 2.0f;

inline OXMesh* Quad(OXContext* context, float x0, float z0, float x1, float z1, float y0, float y1)
{
    return testmeshes::Quad(context, x0, z0, x1, z1, y0, y1);
}

class Builder : public collisionscomposition::Builder
{
public:
    explicit Builder(OXContext* context) : collisionscomposition::Builder(context), m_Context(context) {}

    OX3dEntity* Floor(const char* name, OXMesh* mesh)
    {
        OX3dEntity* floor = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, name));
        floor->SetCurrentMesh(mesh, 1);
        Keep(floor);
        Keep(mesh);
        return floor;
    }

    // A character whose root body part is a box with its bottom at the feet.
    OXCharacter* Walker(const char* name, const NuVector& feet)
    {
        OXCharacter* character = OXCharacter::Cast(m_Context->CreateObject(OXCID_CHARACTER, name));
        character->SetPosition(&feet);
        OXBodyPart* root = OXBodyPart::Cast(m_Context->CreateObject(OXCID_BODYPART, (std::string(name) + " Root").c_str()));
        OXMesh* mesh = testmeshes::Box(m_Context, NuVector(0.25f, 0.25f, 0.25f));
        root->SetCurrentMesh(mesh, 1);
        const NuVector centre = feet + NuVector(0, 0.25f, 0);
        root->SetPosition(&centre);
        character->AddBodyPart(root);
        Keep(character);
        Keep(root);
        Keep(mesh);
        return character;
    }

    // The target of a targetable block, as a local of the script.
    void Target(OXBehavior* block, OXObject* target)
    {
        compose::GraphBuilder(m_Context, block->GetParent()).Target(block, target);
    }

    void Setting(OXBehavior* block, int local, int value) { block->SetLocalParameterValue(local, &value, sizeof(value)); }

private:
    OXContext* m_Context;
};

// The names the test looks up.
constexpr const char* ClimberName = "Climber";
constexpr const char* SledName = "Sled";
constexpr const char* BallName = "Ball";
constexpr const char* WalkerNames[2] = { "Walker A", "Walker B" };
constexpr const char* GoalName = "Frame 4";

inline OXERROR WriteComposition(OXContext* context, const char* path)
{
    Builder builder(context);
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Floors Level"));
    std::vector<OXBeObject*> members;

    // The stair: the ground, then three steps up along x.
    members.push_back(builder.Floor("Floor Ground", Quad(context, -5, -5, 2, 5, 0, 0)));
    for (int step = 1; step <= Steps; ++step) {
        const float x0 = 2.0f + StepRun * static_cast<float>(step - 1);
        const float x1 = step == Steps ? 30.0f : x0 + StepRun;
        const std::string name = "Floor Step " + std::to_string(step);
        const float y = StepRise * static_cast<float>(step);
        members.push_back(builder.Floor(name.c_str(), Quad(context, x0, -5, x1, 5, y, y)));
    }
    OXCharacter* climber = builder.Walker(ClimberName, NuVector(0, 0, 0));
    members.push_back(climber);
    OXBehavior* climberScript = builder.Script(climber, "Climber Script");
    OXBehavior* walk = builder.Block(climberScript, TranslateGuid, 10);
    OXBehavior* keep = builder.Block(climberScript, EnhancedGuid);
    if (!walk || !keep)
        return OXERR_INVALIDPARAMETER;
    builder.Value(walk, 0, NuVector(0.1f, 0, 0));
    builder.Value(keep, 3, 0.3f);
    builder.Link(climberScript, climberScript->GetInput(0), walk->GetInput(0), 0);
    builder.Link(climberScript, walk->GetOutput(0), walk->GetInput(0), 1);
    builder.Link(climberScript, climberScript->GetInput(0), keep->GetInput(0), 0);

    // The ramp: down along x from 1 to 0 high, its edge at RampEdgeX.
    members.push_back(builder.Floor("Floor Ramp", Quad(context, 14, RampZ - 2, RampEdgeX, RampZ + 2, 1.0f, 0.0f)));
    OX3dEntity* sled = builder.Box(SledName, NuVector(16, 1.5f, RampZ), NuVector(0.5f, 0.25f, 0.5f));
    builder.Keep(sled);
    members.push_back(sled);
    OXBehavior* sledScript = builder.Script(sled, "Sled Script");
    OXBehavior* slide = builder.Block(sledScript, TranslateGuid, 10);
    OXBehavior* onFloor = builder.Block(sledScript, ObjectKeepV2Guid);
    if (!slide || !onFloor)
        return OXERR_INVALIDPARAMETER;
    builder.Value(slide, 0, NuVector(0.4f, 0, 0));
    builder.Value(onFloor, 0, 1);
    builder.Value(onFloor, 3, 1);
    builder.Setting(onFloor, 0, 2);
    builder.Link(sledScript, sledScript->GetInput(0), slide->GetInput(0), 0);
    builder.Link(sledScript, slide->GetOutput(0), slide->GetInput(0), 1);
    builder.Link(sledScript, sledScript->GetInput(0), onFloor->GetInput(0), 0);

    // The room: a thin wall ahead of the ball and one behind it.
    OXGroup* walls = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Room Walls"));
    builder.Keep(walls);
    for (float x : { WallX, 25.0f }) {
        OX3dEntity* wall = builder.Box(x == WallX ? "Wall Ahead" : "Wall Behind", NuVector(x, 0, -10),
                                       NuVector(0.05f, 3, 3));
        builder.Keep(wall);
        walls->AddObject(wall);
        members.push_back(wall);
    }
    OX3dEntity* ball = builder.Box(BallName, NuVector(27, 0, -10), NuVector(0.3f, 0.3f, 0.3f));
    builder.Keep(ball);
    members.push_back(ball);
    OXBehavior* ballScript = builder.Script(ball, "Ball Script");
    OXBehavior* roll = builder.Block(ballScript, TranslateGuid, 10);
    OXBehavior* slider = builder.Block(ballScript, SliderGuid);
    if (!roll || !slider)
        return OXERR_INVALIDPARAMETER;
    builder.Value(roll, 0, NuVector(1.3f, 0, 0));
    builder.Value(slider, 0, 0.5f);
    builder.Value(slider, 1, walls->GetID());
    builder.Setting(slider, 0, 5);
    builder.Link(ballScript, ballScript->GetInput(0), roll->GetInput(0), 0);
    builder.Link(ballScript, roll->GetOutput(0), roll->GetInput(0), 1);
    builder.Link(ballScript, ballScript->GetInput(0), slider->GetInput(0), 0);

    // The nodal path: frames in a line, linked both ways, walked by two.
    OXGroup* network = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Network"));
    builder.Keep(network);
    NodalPathGraph design(context);
    std::vector<OX3dEntity*> frames;
    for (int index = 0; index < PathFrames; ++index) {
        const std::string name = "Frame " + std::to_string(index);
        OX3dEntity* frame = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, name.c_str()));
        const NuVector position(PathSpacing * static_cast<float>(index), 0, PathZ);
        frame->SetPosition(&position);
        builder.Keep(frame);
        members.push_back(frame);
        network->AddObject(frame);
        frames.push_back(frame);
        design.AddNode(frame->GetID());
        if (index > 0) {
            design.AddLink(index - 1, index, 1.0f, NodalLinkEnabled | NodalLinkActive);
            design.AddLink(index, index - 1, 1.0f, NodalLinkEnabled | NodalLinkActive);
        }
    }
    OXBehavior* networkScript = builder.Script(network, "Network Script");
    OXBehavior* creator = builder.Block(networkScript, CreateNodalPathGuid);
    if (!creator)
        return OXERR_INVALIDPARAMETER;
    OXStateChunk* chunk = nullptr;
    std::memcpy(&chunk, creator->GetLocalParameter(2)->GetReadDataPtr(0), sizeof(chunk));
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    design.Write(*chunk);
    // Loaded as a composition would load it; the save writes it back.
    creator->CallCallbackFunction(OXCB_LOAD);

    const int joyUp = context->GetMessageManager()->AddMessageType("Joy_Up");
    const float starts[2] = { 2.0f, -0.5f };
    const float strides[2] = { 0.08f, 0.25f };
    for (int walker = 0; walker < 2; ++walker) {
        OXCharacter* character = builder.Walker(WalkerNames[walker], NuVector(starts[walker], 0, PathZ));
        members.push_back(character);
        OXBehavior* script = builder.Script(character, "Walker Script");
        OXBehavior* go = builder.Block(script, GoToNodeGuid);
        OXBehavior* wait = builder.Block(script, WaitMessageGuid);
        OXBehavior* step = builder.Block(script, TranslateGuid);
        if (!go || !wait || !step)
            return OXERR_INVALIDPARAMETER;
        builder.Value(go, 0, network->GetID());
        builder.Value(go, 1, frames.back()->GetID());
        builder.Value(go, 2, 0.4f);
        builder.Value(go, 5, 1);
        builder.Setting(go, 3, 0);
        builder.Value(wait, 0, joyUp);
        builder.Target(wait, character->GetRootBodyPart());
        builder.Value(step, 0, NuVector(strides[walker], 0, 0));
        builder.Value(step, 1, character->GetID());
        builder.Link(script, script->GetInput(0), go->GetInput(0), 0);
        builder.Link(script, go->GetOutput(2), go->GetInput(1), 1);
        builder.Link(script, script->GetInput(0), wait->GetInput(0), 0);
        builder.Link(script, wait->GetOutput(0), step->GetInput(0), 0);
        builder.Link(script, step->GetOutput(0), wait->GetInput(0), 1);
    }

    OXBeObject* director = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Director"));
    builder.Keep(director);
    members.push_back(director);
    OXBehavior* directorScript = builder.Script(director, "Director Script", 100);
    OXBehavior* declare = builder.Block(directorScript, DeclareFloorsGuid);
    if (!declare)
        return OXERR_INVALIDPARAMETER;
    builder.Link(directorScript, directorScript->GetInput(0), declare->GetInput(0), 0);

    for (OXBeObject* member : members)
        level->AddObject(member);
    builder.Keep(level);
    OXObjectArray saved;
    for (OXObject* object : builder.Objects())
        saved.InsertRear(object);
    return SaveTestComposition(context, path, saved);
}

} // namespace floorscomposition
