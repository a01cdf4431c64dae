// Writes the composition the player runs to show the physics at work: a
// fixed concave floor, a convex box dropped onto it and a ball on it, each
// physicalized when its script starts; one second later the ball gets one
// "Physics Impulse" along X. Every frame lasts 20 ms, and a probe on the box
// and the ball writes its world position to the console. Beside them: a
// door on a hinge limited to ±45° that an impulse swings at one second; a
// crate floating in a pool; a ball rolling across a floor of contact group 1
// and off its edge, watched by "PhysicsContinuousContact"; the box watched
// by "PhysicsCollDetection"; and a "Physics Reset" near the end, after
// which the hinge is shut down through its stale handle. Probes log the
// door's axis, the crate's position and every event.
//   WritePhysicsComposition OUTPUT RENDER_ENGINES PHYSICS_BLOCKS PROBE LOADER
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "NuVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXAttributeManager.h"
#include "OXBehaviorLink.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXTimeManager.h"
#include "PhysicsMeshes.h"
#include "PositionProbeBlocks.h"
#include "ScriptBuilder.h"

namespace {

constexpr OXGUID PhysicalizeGuid(0x7522370E, 0x37EC15EC);
constexpr OXGUID PhysicsImpulseGuid(0x0C7E39BB, 0x16DB20D5);
constexpr OXGUID SetPhysicsHingeGuid(0x41CD3653, 0x0DE60C1D);
constexpr OXGUID PhysicsBuoyancyGuid(0x2C015F2B, 0x5B147512);
constexpr OXGUID PhysicsCollDetectionGuid(0x7435488D, 0x201D1188);
constexpr OXGUID PhysicsContinuousContactGuid(0x199E4CF1, 0x545A78FE);
constexpr OXGUID PhysicsResetGuid(0x5714345E, 0x792262AE);
// The world is reset at frame 140 of 150.
constexpr int16_t ResetDelayFrames = 140;
constexpr float FrameMilliseconds = 20.0f;
// One second of 20 ms frames.
constexpr int16_t ImpulseDelayFrames = 50;

enum PhysicalizeSettings { ConvexCount = 0, BallCount, ConcaveCount };
enum PhysicalizeInputs { Fixed = 0, Mass = 3, SurfaceName = 10, FirstShape = 11 };
enum ImpulseInputs { ImpulsePosition = 0, ImpulseDirection = 2, ImpulseValue = 4 };

// "Physicalize" with its shape counts, started with the script.
OXBehavior* Physicalize(ScriptBuilder& script, int convex, int balls, int concave)
{
    OXBehavior* block = script.Block(PhysicalizeGuid);
    block->SetLocalParameterValue(ConvexCount, &convex, sizeof(convex));
    block->SetLocalParameterValue(BallCount, &balls, sizeof(balls));
    block->SetLocalParameterValue(ConcaveCount, &concave, sizeof(concave));
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    script.Start(block);
    return block;
}

void Probe(ScriptBuilder& script, OXGUID probe = PositionProbeGuid) { script.Start(script.Block(probe)); }

// An "Event Probe" that logs the text whenever the output fires, with the
// value and the object of the block's output parameters when given.
OXBehavior* Report(ScriptBuilder& script, OXBehaviorIO* output, const char* text, OXParameterOut* value = nullptr,
                   OXParameterOut* object = nullptr)
{
    OXBehavior* probe = script.Block(EventProbeGuid);
    if (!probe)
        return nullptr;
    script.Text(probe, EventProbeText, text);
    if (value)
        probe->GetInputParameter(EventProbeValue)->SetDirectSource(value);
    if (object)
        probe->GetInputParameter(EventProbeObject)->SetDirectSource(object);
    script.Link(output, probe->GetInput(0));
    return probe;
}

// 20 m square in cells of 2 m, looking up.
OXMesh* FloorMesh(OXContext* context)
{
    return physicsmeshes::MakeMesh(context, "Floor Mesh", physicsmeshes::GridFloor(2.0f, 10, 10));
}

// A box of the half extents, a 1 m cube by default.
OXMesh* BoxMesh(OXContext* context, const char* name = "Box Mesh", const NuVector& half = NuVector(0.5f))
{
    std::vector<NuVector> corners;
    for (int corner = 0; corner < 8; ++corner)
        corners.emplace_back(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                             corner & 4 ? half.z : -half.z);
    return physicsmeshes::MakeMesh(context, name,
                                   { corners,
                                     { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 } });
}

OX3dEntity* MakeObject(OXContext* context, const char* name, OXMesh* mesh, const NuVector& position)
{
    OX3dEntity* object = OX3dEntity::Cast(context->CreateObject(OXCID_3DOBJECT, name));
    if (mesh)
        object->SetCurrentMesh(mesh, 1);
    object->SetPosition(&position);
    return object;
}

int WriteComposition(OXContext* context, const char* path)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Physics Level"));
    OXMesh* floorMesh = FloorMesh(context);
    OXMesh* boxMesh = BoxMesh(context);
    OX3dEntity* floor = MakeObject(context, "Floor", floorMesh, NuVector());
    OX3dEntity* box = MakeObject(context, "Box", boxMesh, NuVector(0, 3, 0));
    OX3dEntity* ball = MakeObject(context, "Ball", nullptr, NuVector(0, 0.5f, 4));

    ScriptBuilder floorScript(context, floor, "Floor Script");
    OXBehavior* floorBody = Physicalize(floorScript, 0, 0, 1);
    floorScript.Value(floorBody, Fixed, 1);
    floorScript.Text(floorBody, SurfaceName, "Floor Surface");
    floorScript.Object(floorBody, FirstShape, floorMesh);

    ScriptBuilder boxScript(context, box, "Box Script");
    OXBehavior* boxBody = Physicalize(boxScript, 1, 0, 0);
    boxScript.Text(boxBody, SurfaceName, "Box Surface");
    boxScript.Object(boxBody, FirstShape, boxMesh);
    Probe(boxScript);

    ScriptBuilder ballScript(context, ball, "Ball Script");
    OXBehavior* ballBody = Physicalize(ballScript, 0, 1, 0);
    ballScript.Text(ballBody, SurfaceName, "Ball Surface");
    ballScript.Value(ballBody, FirstShape + 1, 0.5f);
    OXBehavior* push = ballScript.Block(PhysicsImpulseGuid);
    ballScript.Value(push, 2, NuVector(1, 0, 0));
    ballScript.Value(push, 4, 5.0f);
    ballScript.Link(ballBody->GetOutput(0), push->GetInput(0), ImpulseDelayFrames);
    Probe(ballScript);

    // The box's hits.
    OXBehavior* detector = boxScript.Block(PhysicsCollDetectionGuid);
    boxScript.Value(detector, 0, 0.3f);
    boxScript.Value(detector, 1, 10.0f);
    boxScript.Value(detector, 2, 0.5f);
    boxScript.Value(detector, 3, 1);
    boxScript.Link(boxBody->GetOutput(0), detector->GetInput(0));
    Report(boxScript, detector->GetOutput(0), "Collision", detector->GetOutputParameter(1),
           detector->GetOutputParameter(0));

    // A door of 1 × 2 × 0.1 m hinged up its left edge to a fixed post.
    OXMesh* doorMesh = BoxMesh(context, "Door Mesh", NuVector(0.5f, 1.0f, 0.05f));
    OX3dEntity* post = MakeObject(context, "Post", nullptr, NuVector(-10, 1.5f, 10));
    OX3dEntity* door = MakeObject(context, "Door", doorMesh, NuVector(-9.5f, 1.5f, 10));
    OX3dEntity* hingeLine = MakeObject(context, "Hinge Line", nullptr, NuVector(-10, 1.5f, 10));
    const NuVector right(1, 0, 0);
    hingeLine->Rotate(&right, -1.5707963f, nullptr, 0);
    ScriptBuilder postScript(context, post, "Post Script");
    OXBehavior* postBody = Physicalize(postScript, 0, 0, 0);
    postScript.Value(postBody, Fixed, 1);
    OXBehavior* hinge = postScript.Block(SetPhysicsHingeGuid);
    postScript.Object(hinge, 0, door);
    postScript.Object(hinge, 1, hingeLine);
    postScript.Value(hinge, 2, 1);
    postScript.Link(postBody->GetOutput(0), hinge->GetInput(0));
    // Near the end the world goes; the hinge's handle then names nothing.
    OXBehavior* reset = postScript.Block(PhysicsResetGuid);
    postScript.Link(postBody->GetOutput(0), reset->GetInput(0), ResetDelayFrames);
    postScript.Link(reset->GetOutput(0), hinge->GetInput(1), 1);
    Report(postScript, reset->GetOutput(0), "Reset");
    Report(postScript, hinge->GetOutput(1), "Shutdown");
    ScriptBuilder doorScript(context, door, "Door Script");
    OXBehavior* doorBody = Physicalize(doorScript, 1, 0, 0);
    doorScript.Text(doorBody, SurfaceName, "Door Surface");
    doorScript.Object(doorBody, FirstShape, doorMesh);
    OXBehavior* swing = doorScript.Block(PhysicsImpulseGuid);
    doorScript.Value(swing, ImpulsePosition, NuVector(-9, 1.5f, 10));
    doorScript.Value(swing, ImpulseDirection, NuVector(0, 0, -1));
    doorScript.Value(swing, ImpulseValue, 1.5f);
    doorScript.Link(doorBody->GetOutput(0), swing->GetInput(0), ImpulseDelayFrames);
    Probe(doorScript, AxisProbeGuid);

    // A pool of 10 × 4 × 10 m whose top is the water's surface at y = 0,
    // and a 0.5 m crate of half the water's density.
    OXMesh* poolMesh = BoxMesh(context, "Pool Mesh", NuVector(5, 2, 5));
    OXMesh* crateMesh = BoxMesh(context, "Crate Mesh", NuVector(0.25f));
    OX3dEntity* pool = MakeObject(context, "Pool", poolMesh, NuVector(20, -2, 0));
    OX3dEntity* crate = MakeObject(context, "Crate", crateMesh, NuVector(20, 0.3f, 0));
    OX3dEntity* markers[] = { MakeObject(context, "P1", nullptr, NuVector(20, 0, 0)),
                              MakeObject(context, "P2", nullptr, NuVector(20, 0, 1)),
                              MakeObject(context, "P3", nullptr, NuVector(21, 0, 0)),
                              MakeObject(context, "Current", nullptr, NuVector(20, 0, 0)) };
    ScriptBuilder poolScript(context, pool, "Pool Script");
    OXBehavior* poolBody = Physicalize(poolScript, 1, 0, 0);
    poolScript.Value(poolBody, Fixed, 1);
    poolScript.Text(poolBody, SurfaceName, "Pool Surface");
    poolScript.Object(poolBody, FirstShape, poolMesh);
    OXBehavior* water = poolScript.Block(PhysicsBuoyancyGuid);
    for (int marker = 0; marker < 5; ++marker)
        poolScript.Object(water, marker, markers[marker < 3 ? marker : 3]);
    poolScript.Start(water);
    ScriptBuilder crateScript(context, crate, "Crate Script");
    OXBehavior* crateBody = Physicalize(crateScript, 1, 0, 0);
    crateScript.Text(crateBody, SurfaceName, "Crate Surface");
    crateScript.Object(crateBody, FirstShape, crateMesh);
    crateScript.Value(crateBody, Mass, 62.5f);
    Probe(crateScript);

    // A 4 m track of contact group 1 and a ball rolling across it and off its edge.
    OXMesh* trackMesh = physicsmeshes::MakeMesh(context, "Track Mesh", physicsmeshes::GridFloor(1.0f, 4, 4));
    OX3dEntity* track = MakeObject(context, "Track", trackMesh, NuVector(0, 0, 30));
    const int group = context->GetAttributeManager()->RegisterNewAttributeType("Continuous Contact ID", OXTYPE_INT,
                                                                               OXCID_3DENTITY, 0);
    track->SetAttribute(group);
    const int one = 1;
    track->GetAttributeParameter(group)->SetValue(&one, static_cast<int>(sizeof(one)));
    OX3dEntity* roller = MakeObject(context, "Roller", nullptr, NuVector(-1.5f, 0.51f, 30));
    ScriptBuilder trackScript(context, track, "Track Script");
    OXBehavior* trackBody = Physicalize(trackScript, 0, 0, 1);
    trackScript.Value(trackBody, Fixed, 1);
    trackScript.Text(trackBody, SurfaceName, "Track Surface");
    trackScript.Object(trackBody, FirstShape, trackMesh);
    ScriptBuilder rollerScript(context, roller, "Roller Script");
    OXBehavior* rollerBody = Physicalize(rollerScript, 0, 1, 0);
    rollerScript.Text(rollerBody, SurfaceName, "Roller Surface");
    rollerScript.Value(rollerBody, FirstShape + 1, 0.5f);
    OXBehavior* roll = rollerScript.Block(PhysicsImpulseGuid);
    // At the ball's own centre.
    rollerScript.Object(roll, 1, roller);
    rollerScript.Value(roll, ImpulseDirection, NuVector(1, 0, 0));
    rollerScript.Value(roll, ImpulseValue, 4.0f);
    rollerScript.Link(rollerBody->GetOutput(0), roll->GetInput(0), 1);
    OXBehavior* contact = rollerScript.Block(PhysicsContinuousContactGuid);
    rollerScript.Link(rollerBody->GetOutput(0), contact->GetInput(0));
    Report(rollerScript, contact->GetOutput(0), "contact on 1");
    Report(rollerScript, contact->GetOutput(1), "contact off 1");
    Probe(rollerScript);

    for (ScriptBuilder* script : { &floorScript, &boxScript, &ballScript, &postScript, &doorScript, &poolScript,
                                   &crateScript, &trackScript, &rollerScript })
        if (!script->IsAttached())
            return 1;
    std::vector<OXObject*> saved = { level, floor, box, ball, post, door, hingeLine, pool, crate, track, roller };
    saved.insert(saved.end(), std::begin(markers), std::end(markers));
    for (OXObject* object : saved)
        if (object != level)
            level->AddObject(object);

    OXTimeManager* time = context->GetTimeManager();
    time->SetMinimumDeltaTime(FrameMilliseconds);
    time->SetMaximumDeltaTime(FrameMilliseconds);

    saved.insert(saved.end(), { floorMesh, boxMesh, doorMesh, poolMesh, crateMesh, trackMesh });
    OXObjectArray objects;
    for (OXObject* object : saved)
        objects.InsertRear(object);
    const OXERROR written = context->Save(path, &objects, 0xFFFFFFFF);
    std::printf("saved %d objects to %s: %d\n", objects.GetCount(), path, written);
    return written == OX_OK ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 6) {
        std::fprintf(stderr, "usage: %s OUTPUT RENDER_ENGINES PHYSICS_BLOCKS PROBE LOADER\n", arguments[0]);
        return 2;
    }
    if (OXStartUp() != OX_OK)
        return 1;
    OXPluginManager* plugins = OXGetPluginManager();
    int result = 1;
    if (plugins->ParsePlugins(arguments[2]) >= 1 && plugins->RegisterPlugin(arguments[3]) == OX_OK &&
        plugins->RegisterPlugin(arguments[4]) == OX_OK && plugins->RegisterPlugin(arguments[5]) == OX_OK) {
        OXContext* context = nullptr;
        if (OXCreateContext(&context, nullptr, 0, 0) == OX_OK) {
            result = WriteComposition(context, arguments[1]);
            OXCloseContext(context);
        }
    }
    OXShutdown();
    return result;
}
