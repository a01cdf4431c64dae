// Writes the composition the player runs to show the toolbox and gravity
// blocks at work: a ball walks along a curve to a power-up extra while a
// chase camera follows it; the extra's six small balls orbit, fly away and
// are collected, and every hit and the end are written by debug blocks to
// the console and to "Debug.log". Frames last 20 ms; probes write the
// ball's, the camera's and a small ball's world positions to the console,
// and a name typed through the input layer arrives in a text input.
//   WriteToolboxComposition OUTPUT RENDER_ENGINES TOOLBOX GRAVITY PROBE LOADER
#include <cstdio>
#include <string>
#include <vector>

#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXTimeManager.h"
#include "ScriptBuilder.h"
#include "ToolboxProbeBlocks.h"

namespace {

constexpr OXGUID FollowCameraGuid(0x595B4723, 0x576C6749);
constexpr OXGUID ExtraGuid(0x36106BD9, 0x51813906);
constexpr OXGUID DebugOnGuid(0x3D00718F, 0x2C8B33A2);
constexpr OXGUID DebugGuid(0x4A446C43, 0x66FA2375);
constexpr OXGUID InputStringGuid(0x52FD6294, 0x612F51A5);
constexpr const char* TypedName = "zentrix";
constexpr float FrameMilliseconds = 20.0f;
constexpr const char* Prefix = "Extra_Zentri__";

void Probe(ScriptBuilder& script) { script.Start(script.Block(ToolboxPositionProbeGuid)); }

// A debug block writing the text to the console and the log when the output fires.
void DebugOn(ScriptBuilder& script, OXBehavior* from, int output, const char* text)
{
    OXBehavior* debug = script.Block(DebugGuid);
    if (!debug || !from)
        return;
    script.Text(debug, 0, text);
    script.Value(debug, 1, 1);
    script.Value(debug, 2, 1);
    script.Value(debug, 3, 1);
    script.Link(from->GetOutput(output), debug->GetInput(0));
}

class Composition
{
public:
    explicit Composition(OXContext* context) : m_Context(context) {}

    OX3dEntity* Entity(const char* name, const NuVector& position, OX_CLASSID classId = OXCID_3DENTITY)
    {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(classId, name));
        entity->SetPosition(&position);
        m_Objects.push_back(entity);
        return entity;
    }

    OXCurve* Track(const NuVector& from, const NuVector& to)
    {
        OXCurve* curve = OXCurve::Cast(m_Context->CreateObject(43, "Track"));
        m_Objects.push_back(curve);
        for (const NuVector& position : { from, to }) {
            OXCurvePoint* point = OXCurvePoint::Cast(Entity("Track Point", position, 36));
            point->SetLinear(1);
            curve->AddControlPoint(point);
        }
        curve->Update();
        return curve;
    }

    // A billboard of the extra with its frame child, whose script the extra switches.
    OX3dEntity* Billboard(OX3dEntity* extra, const std::string& suffix, const NuVector& position)
    {
        OX3dEntity* billboard = Entity((Prefix + suffix).c_str(), position);
        extra->AddChild(billboard);
        OX3dEntity* frame = Entity((suffix + " Frame").c_str(), position);
        billboard->AddChild(frame);
        ScriptBuilder script(m_Context, frame, (suffix + " Frame Script").c_str());
        m_Attached = m_Attached && script.IsAttached();
        return billboard;
    }

    bool Save(const char* path)
    {
        OXLevel* level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Toolbox Level"));
        OXObjectArray saved;
        saved.InsertRear(level);
        for (OXObject* object : m_Objects) {
            level->AddObject(object);
            saved.InsertRear(object);
        }
        const OXERROR written = m_Context->Save(path, &saved, 0xFFFFFFFF);
        std::printf("saved %d objects to %s: %d\n", saved.GetCount(), path, written);
        return written == OX_OK && m_Attached;
    }

    bool m_Attached = true;

private:
    OXContext* m_Context;
    std::vector<OXObject*> m_Objects;
};

int WriteComposition(OXContext* context, const char* path)
{
    Composition scene(context);
    OXCurve* track = scene.Track(NuVector(-10, 0, 0), NuVector(0, 0, 0));
    OX3dEntity* ball = scene.Entity("Ball", NuVector(-10, 0, 0));
    ScriptBuilder ballScript(context, ball, "Ball Script");
    OXBehavior* walker = ballScript.Block(CurveWalkerGuid);
    ballScript.Object(walker, 0, track);
    ballScript.Value(walker, 1, 0.01f);
    ballScript.Start(walker);
    Probe(ballScript);

    OX3dEntity* camera = scene.Entity("Chase Camera", NuVector(-10, 5, -20), 34);
    ScriptBuilder cameraScript(context, camera, "Camera Script");
    OXBehavior* follow = cameraScript.Block(FollowCameraGuid);
    cameraScript.Object(follow, 0, ball);
    cameraScript.Value(follow, 1, NuVector(0, 0, 0));
    cameraScript.Value(follow, 3, NuVector(0, 2, -5));
    const int timeBased = 0;
    follow->SetLocalParameterValue(0, &timeBased, sizeof(timeBased));
    cameraScript.Start(follow);
    Probe(cameraScript);

    OX3dEntity* extra = scene.Entity("Extra", NuVector(0, 0, 0));
    OX3dEntity* glow = scene.Entity((std::string(Prefix) + "Floor").c_str(), NuVector(0, 0, 0));
    extra->AddChild(glow);
    scene.Billboard(extra, "Ball0", NuVector(0, 0, 0));
    OX3dEntity* firstBall = nullptr;
    for (int ball = 1; ball <= 6; ++ball) {
        OX3dEntity* billboard = scene.Billboard(extra, "Ball" + std::to_string(ball), NuVector(2, 0, 0));
        firstBall = firstBall ? firstBall : billboard;
    }
    ScriptBuilder extraScript(context, extra, "Extra Script");
    extraScript.Start(extraScript.Block(DebugOnGuid));
    OXBehavior* power = extraScript.Block(ExtraGuid);
    extraScript.Object(power, 0, ball);
    extraScript.Value(power, 5, 0.5f);
    extraScript.Value(power, 7, 1.0f);
    extraScript.Value(power, 9, 1.0f);
    extraScript.Value(power, 10, 400.0f);
    extraScript.Start(power);
    DebugOn(extraScript, power, 1, "Extra hit");
    DebugOn(extraScript, power, 2, "Extra ready");
    ScriptBuilder probeScript(context, firstBall, "Small Ball Probe");
    Probe(probeScript);

    // A name typed letter by letter into a text input; each change is
    // written by a debug block fed by the text without its caret.
    OX3dEntity* nameEntry = scene.Entity("Name Entry", NuVector(0, 0, 0));
    ScriptBuilder nameScript(context, nameEntry, "Name Script");
    OXBehavior* input = nameScript.Block(InputStringGuid);
    nameScript.Start(input);
    OXBehavior* typist = nameScript.Block(KeyTypistGuid);
    nameScript.Text(typist, 0, TypedName);
    nameScript.Start(typist);
    OXBehavior* echo = nameScript.Block(DebugGuid);
    if (input && echo) {
        echo->GetInputParameter(0)->SetDirectSource(input->GetOutputParameter(1));
        nameScript.Link(input->GetOutput(2), echo->GetInput(0));
    }

    if (!ballScript.IsAttached() || !cameraScript.IsAttached() || !extraScript.IsAttached() ||
        !probeScript.IsAttached() || !nameScript.IsAttached())
        return 1;
    OXTimeManager* time = context->GetTimeManager();
    time->SetMinimumDeltaTime(FrameMilliseconds);
    time->SetMaximumDeltaTime(FrameMilliseconds);
    return scene.Save(path) ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 7) {
        std::fprintf(stderr, "usage: %s OUTPUT RENDER_ENGINES TOOLBOX GRAVITY PROBE LOADER\n", arguments[0]);
        return 2;
    }
    if (OXStartUp() != OX_OK)
        return 1;
    OXPluginManager* plugins = OXGetPluginManager();
    int result = 1;
    bool loaded = plugins->ParsePlugins(arguments[2]) >= 1;
    for (int library = 3; loaded && library < 7; ++library)
        loaded = plugins->RegisterPlugin(arguments[library]) == OX_OK;
    if (loaded) {
        OXContext* context = nullptr;
        if (OXCreateContext(&context, nullptr, 0, 0) == OX_OK) {
            result = WriteComposition(context, arguments[1]);
            OXCloseContext(context);
        }
    }
    OXShutdown();
    return result;
}
