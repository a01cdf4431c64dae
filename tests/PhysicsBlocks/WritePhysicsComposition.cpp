// Writes the composition the player runs to show the physics at work: a
// fixed concave floor, a convex box dropped onto it and a ball on it, each
// physicalized when its script starts; one second later the ball gets one
// "Physics Impulse" along X. Every frame lasts 20 ms, and a probe on the box
// and the ball writes its world position to the console.
//   WritePhysicsComposition OUTPUT RENDER_ENGINES PHYSICS_BLOCKS PROBE LOADER
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "NuVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXTimeManager.h"
#include "PhysicsMeshes.h"
#include "PositionProbeBlocks.h"

namespace {

constexpr OXGUID PhysicalizeGuid(0x7522370E, 0x37EC15EC);
constexpr OXGUID PhysicsImpulseGuid(0x0C7E39BB, 0x16DB20D5);
constexpr float FrameMilliseconds = 20.0f;
// One second of 20 ms frames.
constexpr int16_t ImpulseDelayFrames = 50;

enum PhysicalizeSettings { ConvexCount = 0, BallCount, ConcaveCount };
enum PhysicalizeInputs { Fixed = 0, SurfaceName = 10, FirstShape = 11 };

class ScriptBuilder
{
public:
    // The script is the owner's from the start: the blocks' callbacks act
    // only on blocks that have an owner.
    ScriptBuilder(OXContext* context, OX3dEntity* owner, const char* name) : m_Context(context)
    {
        m_Script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        m_Script->UseGraph();
        m_Script->SetType(1);
        m_Script->CreateInput("Start");
        m_Attached = owner->AddScript(m_Script) == OX_OK;
    }

    bool IsAttached() const { return m_Attached; }

    OXBehavior* Block(OXGUID guid)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!block || block->InitFromGuid(guid) != OX_OK || m_Script->AddSubBehavior(block) != OX_OK)
            return nullptr;
        return block;
    }

    // A local of the script, saved with it, as the input's source.
    template <class T>
    void Value(OXBehavior* block, int input, const T& value)
    {
        OXParameterLocal* source = Source(block, input);
        source->SetValue(&value, static_cast<int>(sizeof(T)));
    }
    void Text(OXBehavior* block, int input, const char* text) { Source(block, input)->SetStringValue(text); }
    void Object(OXBehavior* block, int input, OXObject* object) { Value(block, input, object->GetID()); }

    void Link(OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        m_Script->AddSubBehaviorLink(link);
    }
    void Start(OXBehavior* block) { Link(m_Script->GetInput(0), block->GetInput(0)); }

    // "Physicalize" with its shape counts, started with the script.
    OXBehavior* Physicalize(int convex, int balls, int concave)
    {
        OXBehavior* block = Block(PhysicalizeGuid);
        block->SetLocalParameterValue(ConvexCount, &convex, sizeof(convex));
        block->SetLocalParameterValue(BallCount, &balls, sizeof(balls));
        block->SetLocalParameterValue(ConcaveCount, &concave, sizeof(concave));
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        Start(block);
        return block;
    }

    void Probe() { Start(Block(PositionProbeGuid)); }

private:
    OXParameterLocal* Source(OXBehavior* block, int input)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        if (auto* existing = OXParameterLocal::Cast(parameter->GetDirectSource()))
            return existing;
        OXParameterLocal* source = m_Script->CreateLocalParameter(parameter->GetName(), parameter->GetType());
        OXBehavior::SetInputParameterDefaultValue(parameter, source);
        parameter->SetDirectSource(source);
        return source;
    }

    OXContext* m_Context;
    OXBehavior* m_Script;
    bool m_Attached = false;
};

// 20 m square in cells of 2 m, looking up.
OXMesh* FloorMesh(OXContext* context)
{
    return physicsmeshes::MakeMesh(context, "Floor Mesh", physicsmeshes::GridFloor(2.0f, 10, 10));
}

// A 1 m cube.
OXMesh* BoxMesh(OXContext* context)
{
    std::vector<NuVector> corners;
    for (int corner = 0; corner < 8; ++corner)
        corners.emplace_back(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f);
    return physicsmeshes::MakeMesh(context, "Box Mesh",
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
    OXBehavior* floorBody = floorScript.Physicalize(0, 0, 1);
    floorScript.Value(floorBody, Fixed, 1);
    floorScript.Text(floorBody, SurfaceName, "Floor Surface");
    floorScript.Object(floorBody, FirstShape, floorMesh);

    ScriptBuilder boxScript(context, box, "Box Script");
    OXBehavior* boxBody = boxScript.Physicalize(1, 0, 0);
    boxScript.Text(boxBody, SurfaceName, "Box Surface");
    boxScript.Object(boxBody, FirstShape, boxMesh);
    boxScript.Probe();

    ScriptBuilder ballScript(context, ball, "Ball Script");
    OXBehavior* ballBody = ballScript.Physicalize(0, 1, 0);
    ballScript.Text(ballBody, SurfaceName, "Ball Surface");
    ballScript.Value(ballBody, FirstShape + 1, 0.5f);
    OXBehavior* push = ballScript.Block(PhysicsImpulseGuid);
    ballScript.Value(push, 2, NuVector(1, 0, 0));
    ballScript.Value(push, 4, 5.0f);
    ballScript.Link(ballBody->GetOutput(0), push->GetInput(0), ImpulseDelayFrames);
    ballScript.Probe();

    if (!floorScript.IsAttached() || !boxScript.IsAttached() || !ballScript.IsAttached())
        return 1;
    for (OX3dEntity* entity : { floor, box, ball })
        level->AddObject(entity);

    OXTimeManager* time = context->GetTimeManager();
    time->SetMinimumDeltaTime(FrameMilliseconds);
    time->SetMaximumDeltaTime(FrameMilliseconds);

    OXObjectArray saved;
    for (OXObject* object : std::initializer_list<OXObject*>{ level, floor, box, ball, floorMesh, boxMesh })
        saved.InsertRear(object);
    const OXERROR written = context->Save(path, &saved, 0xFFFFFFFF);
    std::printf("saved %d objects to %s: %d\n", saved.GetCount(), path, written);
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
