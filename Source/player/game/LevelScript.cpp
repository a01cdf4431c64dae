// "Level", the ball's script. Once activated it puts the ball at the start
// and gives it its body, then runs a frame loop while "Game State" says the
// game is being played: the time, the camera, the steering (the arrow keys,
// or in the demo the script itself), the fall below the track, the
// checkpoints and the goal. The extras run on their own and score when the
// ball reaches them.
#include "BlockGuids.h"
#include "CompositionBuilder.h"
#include "ConsoleLine.h"
#include "GameParts.h"
#include "GraphBuilder.h"
#include "LevelTrack.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXDataArray.h"
#include "OXLevel.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOperation.h"
#include "OXParameterOperationGuids.h"
#include "OXParameterOut.h"
#include "OXInputManager.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"

#include <string>

namespace game {

namespace {

using compose::GraphBuilder;
// Key codes of the input layer.
constexpr int UpKey = 0xC8;
constexpr int DownKey = 0xD0;
constexpr int LeftKey = 0xCB;
constexpr int RightKey = 0xCD;

// Comparisons and operations as the blocks number them.
enum Comparison { Equal = 1, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
enum Operation { Add = 1, Subtract };

enum PhysicalizeSettings { ConvexCountSetting = 0, BallCountSetting, ConcaveCountSetting };
enum PhysicalizeInputs { FrictionInput = 1, ElasticityInput, MassInput, LinearDampingInput = 8, SurfaceInput = 10 };
enum PhysicalizePins { PhysicalizePin = 0, UnphysicalizePin };
enum PhysicalizeOutputs { PhysicalizedOutput = 0, UnphysicalizedOutput };
enum ImpulseInputs { ImpulsePosition = 0, ImpulseReferential, ImpulseDirection, ImpulseDirectionReferential, ImpulseValue };
enum ProximityInputs { ProximityDistance = 0, ProximityA, ProximityB };
enum ProximityOutputs { InRange = 0, OutRange, EnterRange, ExitRange };
enum TestOutputs { True = 0, False };
enum ExtraInputs { ExtraOn = 0, ExtraOff, ExtraInitialize };
enum ExtraOutputs { ExtraActivated = 0 };
enum ExtraParameters { ExtraBall = 0, ExtraSmallBalls, ExtraActivationDistance, ExtraCollectDistance };

// Push of the steering each frame, and the speed the demo keeps to.
constexpr float SteeringImpulse = 0.22f;
constexpr float BoostImpulse = 2.0f;
constexpr float DemoSpeed = 3.2f;
// How far off the track's middle the demo lets the ball go.
constexpr float DemoLane = 0.15f;
constexpr float CheckpointRange = 3.3f;
constexpr float GoalRange = 2.6f;

class LevelScript
{
public:
    LevelScript(compose::CompositionBuilder& composition, const LevelTrack& track)
        : m_Track(track), m_Script(composition.Context(), track.ball, LevelScriptName)
    {
        m_Script.Ordered(1000);
    }

    OXBehavior* Build()
    {
        OXBehavior* loop = FrameLoop();
        Begin(loop);
        Extras();
        return m_Script.IsComplete() ? m_Script.Graph() : nullptr;
    }

    const std::vector<std::string>& Faults() const { return m_Script.Faults(); }

private:
    // -----------------------------------------------------------------
    // Small builders over the state's one row.

    OXBehavior* TestCell(const char* name, int column, Comparison comparison, int value)
    {
        OXBehavior* test = m_Script.Block(TestCellGuid, name);
        m_Script.Target(test, m_Track.state);
        m_Script.Value(test, 0, 0);
        m_Script.Value(test, 1, column);
        m_Script.Value(test, 2, static_cast<int>(comparison));
        if (test && test->GetInputParameterCount() < 4)
            test->CreateInputParameter("Reference Value", OXTYPE_INT);
        m_Script.Value(test, 3, value);
        return test;
    }

    OXBehavior* SetCell(const char* name, int column, int value)
    {
        OXBehavior* set = m_Script.Block(SetCellGuid, name);
        m_Script.Target(set, m_Track.state);
        m_Script.Value(set, 0, 0);
        m_Script.Value(set, 1, column);
        m_Script.Value(set, 2, value);
        return set;
    }

    OXBehavior* GetCell(const char* name, int column)
    {
        OXBehavior* get = m_Script.Block(GetCellGuid, name);
        m_Script.Target(get, m_Track.state);
        m_Script.Value(get, 0, 0);
        m_Script.Value(get, 1, column);
        return get;
    }

    // Adds to (or takes from) the cell; the operand's source is left to the
    // caller when no value is given.
    OXBehavior* Change(const char* name, int column, Operation operation, const int* value)
    {
        OXBehavior* change = m_Script.Block(ColumnTransformGuid, name);
        m_Script.Target(change, m_Track.state);
        m_Script.Value(change, 0, column);
        m_Script.Value(change, 1, static_cast<int>(operation));
        if (change && change->GetInputParameterCount() < 3)
            change->CreateInputParameter("Operand", OXTYPE_INT);
        if (value)
            m_Script.Value(change, 2, *value);
        return change;
    }

    // "label N", N the cell read; the line said once the cell is read.
    // Returns the reading block; the saying block ends the chain.
    std::pair<OXBehavior*, OXBehavior*> SayCell(const char* name, const char* label, int column)
    {
        OXBehavior* get = GetCell(name, column);
        OXBehavior* line = m_Script.Block(CreateStringGuid, name);
        m_Script.Text(line, 0, " ");
        if (line) {
            line->CreateInputParameter("Label", OXTYPE_STRING);
            line->CreateInputParameter("Value", OXTYPE_INT);
        }
        m_Script.Text(line, 1, label);
        m_Script.Wire(line, 2, get, 0);
        OXBehavior* say = m_Script.Block(OutputToConsoleGuid, name);
        m_Script.Wire(say, 0, line, 0);
        m_Script.Link(get, 0, line, 0);
        m_Script.Link(line, 0, say, 0);
        return {get, say};
    }

    OXBehavior* Impulse(const char* name, const NuVector& direction, float value)
    {
        OXBehavior* push = m_Script.Block(PhysicsImpulseGuid, name);
        m_Script.Object(push, ImpulseReferential, m_Track.ball);
        m_Script.Value(push, ImpulseDirection, direction);
        m_Script.Value(push, ImpulseValue, value);
        return push;
    }

    OXBehavior* Place(const char* name, OX3dEntity* what, OX3dEntity* where, const NuVector& offset = NuVector())
    {
        OXBehavior* place = m_Script.Block(SetPositionGuid, name);
        m_Script.Target(place, what);
        m_Script.Value(place, 0, offset);
        m_Script.Object(place, 1, where);
        return place;
    }

    OXBehavior* Near(const char* name, OX3dEntity* marker, float range)
    {
        OXBehavior* near = m_Script.Block(ProximityGuid, name);
        m_Script.Value(near, ProximityDistance, range);
        m_Script.Object(near, ProximityA, m_Track.ball);
        m_Script.Object(near, ProximityB, marker);
        return near;
    }

    // A test of the ball's coordinate (GET_X, GET_Y...) against a value.
    OXBehavior* BallCoordinate(const char* name, OXGUID coordinate, Comparison comparison, float value)
    {
        if (!m_BallPosition) {
            OXParameterLocal* ball = m_Script.Local("Ball", OXTYPE_3DENTITY);
            if (ball) {
                const OX_ID id = m_Track.ball->GetID();
                ball->SetValue(&id, static_cast<int>(sizeof(id)));
            }
            m_BallPosition = m_Script.Operation(OXOP_GET_POSITION, OXTYPE_VECTOR, ball);
        }
        OXBehavior* test = m_Script.Block(TestGuid, name);
        m_Script.Value(test, 0, static_cast<int>(comparison));
        OXParameterOperation* part =
            m_BallPosition ? m_Script.Operation(coordinate, OXTYPE_FLOAT, m_BallPosition->GetResult()) : nullptr;
        if (part)
            m_Script.Read(test, 1, part->GetResult());
        m_Script.Value(test, 2, value);
        return test;
    }

    // -----------------------------------------------------------------

    // The ball's body: one ball of its radius.
    OXBehavior* Body(const char* name)
    {
        OXBehavior* body = m_Script.Block(PhysicalizeGuid, name);
        if (!body)
            return nullptr;
        const int none = 0;
        const int one = 1;
        body->SetLocalParameterValue(ConvexCountSetting, &none, sizeof(int));
        body->SetLocalParameterValue(BallCountSetting, &one, sizeof(int));
        body->SetLocalParameterValue(ConcaveCountSetting, &none, sizeof(int));
        body->CallCallbackFunction(OXCB_SETTINGSEDITED);
        m_Script.Value(body, FrictionInput, 0.8f);
        m_Script.Value(body, ElasticityInput, 0.2f);
        m_Script.Value(body, MassInput, 1.0f);
        m_Script.Value(body, LinearDampingInput, 0.3f);
        m_Script.Text(body, SurfaceInput, "Ball Surface");
        // "ball position 1", then "ball radius 1".
        m_Script.Value(body, SurfaceInput + 2, BallRadius);
        return body;
    }

    // The level's start, once per activation: the line that says which
    // game it is, the camera, the ball back at the start without its old
    // body, the respawn point at the start, the extras made ready, then the
    // steering and the frame loop.
    void Begin(OXBehavior* loop)
    {
        OXBehavior* demo = TestCell("Demo?", DemoColumn, Equal, 1);
        OXBehavior* sayDemo = Say(m_Script, "Say Demo", "Tiltway: demo start");
        OXBehavior* sayLevel = Say(m_Script, "Say Level", "Tiltway: level start");
        OXBehavior* camera = m_Script.Block(SetActiveCameraGuid, "Game Camera");
        m_Script.Target(camera, m_Track.camera);
        OXBehavior* release = m_Body;
        OXBehavior* placeBall = Place("Ball To Start", m_Track.ball, m_Track.start);
        OXBehavior* placeRespawn = Place("Respawn At Start", m_Track.respawn, m_Track.start);
        OXBehavior* placeAnchor = Place("Anchor To Start", m_Track.anchor, m_Track.start);

        m_Script.Start(demo);
        m_Script.Link(demo, True, sayDemo, 0);
        m_Script.Link(demo, False, sayLevel, 0);
        m_Script.Link(sayDemo, 0, camera, 0);
        m_Script.Link(sayLevel, 0, camera, 0);
        m_Script.Link(camera, 0, release, UnphysicalizePin);
        m_Script.Link(release, UnphysicalizedOutput, placeBall, 0);
        m_Script.Link(placeBall, 0, placeRespawn, 0);
        m_Script.Link(placeRespawn, 0, placeAnchor, 0);
        for (OXBehavior* extra : m_Extras) {
            m_Script.Link(placeAnchor, 0, extra, ExtraInitialize);
            m_Script.Link(placeAnchor, 0, extra, ExtraOn, 1);
        }
        m_Script.Link(placeAnchor, 0, release, PhysicalizePin, 1);
        m_Script.Link(release, PhysicalizedOutput, loop, 0);
        // Only the first time the body is made does the game start
        // steering; after a fall the loop goes on by itself.
        m_Script.Link(placeAnchor, 0, m_Steering, 0, 2);
    }

    // -----------------------------------------------------------------

    OXBehavior* FrameLoop()
    {
        // One body block for the start, one for the returns after a fall:
        // each block's outputs lead on to its own steps.
        m_Body = Body("Ball Body");
        m_ReturnBody = Body("Ball Body After Fall");
        for (const OX3dEntity* extra : m_Track.extras) {
            OXBehavior* block = m_Script.Block(ExtraGuid, extra->GetName());
            m_Extras.push_back(block);
        }
        OXBehavior* playing = TestCell("Playing?", PhaseColumn, Equal, static_cast<int>(PlayingPhase));
        m_Script.Link(playing, True, playing, 0, 1);

        Clock(playing);
        Camera(playing);
        Steering(playing);
        Fall(playing);
        for (size_t index = 0; index < m_Track.checkpoints.size(); ++index)
            Checkpoint(playing, static_cast<int>(index) + 1, m_Track.checkpoints[index]);
        Goal(playing);
        return playing;
    }

    void Clock(OXBehavior* playing)
    {
        OXBehavior* delta = m_Script.Block(GetDeltaTimeGuid, "Frame Time");
        OXBehavior* add = Change("Add Time", TimeColumn, Add, nullptr);
        if (delta && add) {
            OXParameterOperation* milliseconds =
                m_Script.Operation(OXOP_CONVERT, OXTYPE_INT, delta->GetOutputParameter(0));
            if (milliseconds)
                m_Script.Read(add, 2, milliseconds->GetResult());
        }
        m_Script.Link(playing, True, delta, 0);
        m_Script.Link(delta, 0, add, 0);
    }

    // The anchor goes where the ball is without turning; the camera, its
    // child, keeps behind and above and looks at the ball.
    void Camera(OXBehavior* playing)
    {
        OXBehavior* follow = Place("Follow Ball", m_Track.anchor, m_Track.ball);
        OXBehavior* look = m_Script.Block(LookAtGuid, "Look At Ball");
        m_Script.Target(look, m_Track.camera);
        m_Script.Value(look, 0, NuVector());
        m_Script.Object(look, 1, m_Track.ball);
        m_Script.Value(look, 2, 0.35f);
        if (look) {
            const int timeBased = 0;
            look->SetLocalParameterValue(0, &timeBased, sizeof(timeBased));
        }
        m_Script.Link(playing, True, follow, 0);
        m_Script.Link(follow, 0, look, 0);
    }

    // The arrow keys push the ball while it is played; in the demo the
    // script pushes it along the track's middle at a steady speed, and any
    // key ends the demo.
    void Steering(OXBehavior* playing)
    {
        OXBehavior* demo = TestCell("Demo Steers?", DemoColumn, Equal, 1);
        m_Steering = demo;
        OXBehavior* keys = m_Script.Block(SwitchOnKeyGuid, "Arrow Keys");
        if (keys) {
            keys->CreateOutput("Out 2");
            keys->CreateOutput("Out 3");
            keys->CreateInputParameter("Key 2", OXTYPE_KEYBOARDKEY);
            keys->CreateInputParameter("Key 3", OXTYPE_KEYBOARDKEY);
        }
        const struct {
            int Key;
            const char* Name;
            NuVector Direction;
        } arrows[] = {
            {UpKey, "Push Forward", NuVector(0, 0, 1)},
            {DownKey, "Push Back", NuVector(0, 0, -1)},
            {LeftKey, "Push Left", NuVector(-1, 0, 0)},
            {RightKey, "Push Right", NuVector(1, 0, 0)},
        };
        int index = 0;
        for (const auto& arrow : arrows) {
            m_Script.Value(keys, index, arrow.Key);
            m_Script.Link(keys, index, Impulse(arrow.Name, arrow.Direction, SteeringImpulse), 0);
            ++index;
        }
        m_Script.Link(demo, False, keys, 0);

        // The demo: a key ends it while it is played.
        OXBehavior* anyKey = m_Script.Block(KeyWaiterGuid, "Any Key");
        if (anyKey) {
            const int any = 1;
            anyKey->SetLocalParameterValue(0, &any, sizeof(any));
            anyKey->CallCallbackFunction(OXCB_SETTINGSEDITED);
        }
        OXBehavior* stillPlaying = TestCell("Demo Playing?", PhaseColumn, Equal, static_cast<int>(PlayingPhase));
        OXBehavior* toMenu = SetCell("Demo Ends", PhaseColumn, static_cast<int>(MenuPhase));
        m_Script.Link(demo, True, anyKey, 0);
        m_Script.Link(anyKey, 0, stillPlaying, 0);
        m_Script.Link(stillPlaying, True, toMenu, 0);

        // Each frame of the demo: forward while slower than its speed, and
        // back towards the middle when off it.
        OXBehavior* demoFrame = TestCell("Demo Frame?", DemoColumn, Equal, 1);
        OXBehavior* speed = m_Script.Block(SpeedOMeterGuid, "Ball Speed");
        OXBehavior* slow = m_Script.Block(TestGuid, "Slow?");
        m_Script.Value(slow, 0, static_cast<int>(Less));
        m_Script.Wire(slow, 1, speed, 0);
        m_Script.Value(slow, 2, DemoSpeed);
        OXBehavior* forward = Impulse("Demo Forward", NuVector(0, 0, 1), SteeringImpulse);
        OXBehavior* right = BallCoordinate("Right Of Middle?", OXOP_GET_X, Greater, TrackCentreX + DemoLane);
        OXBehavior* left = BallCoordinate("Left Of Middle?", OXOP_GET_X, Less, TrackCentreX - DemoLane);
        OXBehavior* toLeft = Impulse("Demo Left", NuVector(-1, 0, 0), SteeringImpulse * 0.6f);
        OXBehavior* toRight = Impulse("Demo Right", NuVector(1, 0, 0), SteeringImpulse * 0.6f);
        m_Script.Link(playing, True, demoFrame, 0);
        m_Script.Link(demoFrame, True, speed, 0);
        m_Script.Link(speed, 0, slow, 0);
        m_Script.Link(slow, True, forward, 0);
        m_Script.Link(demoFrame, True, right, 0);
        m_Script.Link(right, True, toLeft, 0);
        m_Script.Link(right, False, left, 0);
        m_Script.Link(left, True, toRight, 0);

        // Once no longer played, the keys no longer steer.
        m_Script.Link(playing, False, keys, 1);
    }

    // Below the track: a life less, and the ball back at the respawn point
    // with a new body; none left, the game is lost.
    void Fall(OXBehavior* playing)
    {
        OXBehavior* fallen = BallCoordinate("Fallen?", OXOP_GET_Y, Less, FallHeight);
        const int one = 1;
        OXBehavior* lifeLost = Change("Life Lost", LivesColumn, Subtract, &one);
        const auto [readLives, sayLives] = SayCell("Say Lives", "Tiltway: fell, lives", LivesColumn);
        OXBehavior* none = TestCell("No Lives?", LivesColumn, LessOrEqual, 0);
        OXBehavior* lost = SetCell("Lost", PhaseColumn, static_cast<int>(LostPhase));
        OXBehavior* sayLost = Say(m_Script, "Say Lost", "Tiltway: lost");
        OXBehavior* place = Place("Ball To Respawn", m_Track.ball, m_Track.respawn);
        OXBehavior* placeAnchor = Place("Anchor To Respawn", m_Track.anchor, m_Track.respawn);

        m_Script.Link(playing, True, fallen, 0);
        m_Script.Link(fallen, True, lifeLost, 0);
        m_Script.Link(lifeLost, 0, readLives, 0);
        m_Script.Link(sayLives, 0, none, 0);
        m_Script.Link(none, True, lost, 0);
        m_Script.Link(lost, 0, sayLost, 0);
        // The body goes, the ball moves, the body comes back the next frame.
        m_Script.Link(none, False, m_ReturnBody, UnphysicalizePin);
        m_Script.Link(m_ReturnBody, UnphysicalizedOutput, place, 0);
        m_Script.Link(place, 0, placeAnchor, 0);
        m_Script.Link(placeAnchor, 0, m_ReturnBody, PhysicalizePin, 1);
    }

    // Passed once: the checkpoint is the game's, and where a fall returns.
    void Checkpoint(OXBehavior* playing, int number, OX3dEntity* marker)
    {
        const std::string name = "Checkpoint " + std::to_string(number);
        OXBehavior* near = Near(name.c_str(), marker, CheckpointRange);
        OXBehavior* newer = TestCell((name + " New?").c_str(), CheckpointColumn, Less, number);
        OXBehavior* keep = SetCell((name + " Passed").c_str(), CheckpointColumn, number);
        OXBehavior* respawn = Place((name + " Respawn").c_str(), m_Track.respawn, marker);
        const std::string line = "Tiltway: checkpoint " + std::to_string(number);
        OXBehavior* say = Say(m_Script, (name + " Said").c_str(), line.c_str());
        m_Script.Link(playing, True, near, 0);
        m_Script.Link(near, EnterRange, newer, 0);
        m_Script.Link(newer, True, keep, 0);
        m_Script.Link(keep, 0, respawn, 0);
        m_Script.Link(respawn, 0, say, 0);
    }

    void Goal(OXBehavior* playing)
    {
        OXBehavior* near = Near("Goal", m_Track.goal, GoalRange);
        OXBehavior* reached = SetCell("Goal Reached", PhaseColumn, static_cast<int>(GoalPhase));
        const int points = GoalPoints;
        OXBehavior* score = Change("Goal Points", ScoreColumn, Add, &points);
        OXBehavior* readScore = SayCell("Say Goal", "Tiltway: goal, score", ScoreColumn).first;
        m_Script.Link(playing, True, near, 0);
        m_Script.Link(near, InRange, reached, 0);
        m_Script.Link(near, EnterRange, reached, 0);
        m_Script.Link(reached, 0, score, 0);
        m_Script.Link(score, 0, readScore, 0);
    }

    // An extra reached: one more taken, its points, and a push on.
    void Extras()
    {
        for (size_t index = 0; index < m_Extras.size(); ++index) {
            OXBehavior* extra = m_Extras[index];
            m_Script.Target(extra, m_Track.extras[index]);
            m_Script.Object(extra, ExtraBall, m_Track.ball);
            m_Script.Value(extra, ExtraSmallBalls, 4);
            m_Script.Value(extra, ExtraActivationDistance, 1.6f);
            m_Script.Value(extra, ExtraCollectDistance, 2.0f);
            m_Script.Defaults(extra);
            const int one = 1;
            const int points = ExtraPoints;
            OXBehavior* taken = Change("Extra Taken", ExtrasColumn, Add, &one);
            OXBehavior* score = Change("Extra Points", ScoreColumn, Add, &points);
            const auto [readExtras, sayExtra] = SayCell("Say Extra", "Tiltway: extra", ExtrasColumn);
            OXBehavior* boost = Impulse("Extra Boost", NuVector(0, 0, 1), BoostImpulse);
            // Counted only while the game is played.
            OXBehavior* playing = TestCell("Extra While Playing?", PhaseColumn, Equal, static_cast<int>(PlayingPhase));
            m_Script.Link(extra, ExtraActivated, playing, 0);
            m_Script.Link(playing, True, taken, 0);
            m_Script.Link(taken, 0, score, 0);
            m_Script.Link(score, 0, readExtras, 0);
            m_Script.Link(sayExtra, 0, boost, 0);
        }
    }

    const LevelTrack& m_Track;
    GraphBuilder m_Script;
    OXBehavior* m_Body = nullptr;
    OXBehavior* m_ReturnBody = nullptr;
    OXBehavior* m_Steering = nullptr;
    std::vector<OXBehavior*> m_Extras;
    OXParameterOperation* m_BallPosition = nullptr;
};

} // namespace

OXBehavior* BuildLevelScript(compose::CompositionBuilder& composition, const LevelTrack& track,
                             std::vector<std::string>& faults)
{
    if (!track.state || !track.ball || !track.camera || !track.anchor || !track.start || !track.respawn ||
        !track.goal) {
        faults.push_back("the level's scene is not complete");
        return nullptr;
    }
    LevelScript level(composition, track);
    OXBehavior* script = level.Build();
    faults.insert(faults.end(), level.Faults().begin(), level.Faults().end());
    if (script && composition.Level())
        if (OXScene* scene = composition.Level()->GetLevelScene())
            scene->SetObjectFlags(script, OX_SCENEOBJECT_START_DEACTIVATE);
    return script;
}

} // namespace game
