// A composition of five rooms in a row joined by doorways, with an occluder
// wall in the last room, a cube behind it and one beside; a camera carried
// down the row by "Move To" and aimed by "Look At"; an entity on "Curve
// Follow", one on "Position On Curve" and one under "Play Animation 3D
// Entity"; "Portal Management" switched on. Written here, loaded back into a
// fresh context and played frame by frame, then played by the Player with
// the "Portal Watch" test plug-in, which logs after each drawn frame what
// was drawn. Every frame shows exactly the rooms from the camera's onwards
// (the doorways behind the camera are out of view, those ahead line up) and
// never the cube behind the wall.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestMeshes.h"
#include "CompositionFixture.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXCamera.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXObjectAnimation.h"
#include "OXObjectArray.h"
#include "OXPlace.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXScene.h"
#include "TransformBlocksFixture.h"

namespace {

using namespace transformtest;

// The row runs from x = 0 to 50. The camera travels from 3 to 28, so it starts in room 0, passes
// two doorways and ends in room 2, while the look target sits in the middle of the row's far wall.
constexpr int RoomCount = 5;
constexpr float RoomLength = 10.0f;
constexpr int MoveFrames = 20;
constexpr int FollowSteps = 20;
constexpr float DanceLength = 100.0f;
const NuVector CameraStart(3.0f, 2.0f, 0.5f);
const NuVector CameraEnd(28.0f, 2.0f, -0.5f);
const NuVector LookTarget(50.0f, 2.0f, 0.0f);
// The dance differs between its ends in x only, which lets the test hold z fixed and bound x.
const NuVector DanceStart(20.0f, 0.5f, 3.0f);
const NuVector DanceEnd(30.0f, 0.5f, 3.0f);
// Indices of the blocks' settings among their locals.
constexpr int MoveToTimeBased = 4;
constexpr int CurveFollowTimeBased = 3;
constexpr int LookAtTimeBased = 0;

// The rooms shown from a camera whose near-plane point lies at x: its own
// (two on a wall between rooms) and every one further down the row.
std::string ExpectedRooms(float x)
{
    // A room counts while x has not passed its far wall. For x = 13, room 0 fails (13 > 10) and
    // the result is "Room 1,Room 2,Room 3,Room 4"; for x = 10 exactly, room 0 is still in. The
    // comma without a space must match ShownRooms and the plug-in's log, as the strings are
    // compared whole.
    std::string rooms;
    for (int room = 0; room < RoomCount; ++room)
        if (x <= RoomLength * static_cast<float>(room + 1))
            rooms += std::string(rooms.empty() ? "" : ",") + "Room " + std::to_string(room);
    return rooms;
}

// At x = 0 no far wall has been passed, so every room is named.
std::string AllRooms() { return ExpectedRooms(0.0f); }

class PortalCompositionTest : public CompositionTest
{
protected:
    // Creates an object and records it in the array that Write hands to Save, so objects made for
    // the composition should come through here. A failed cast is reported but does not stop the
    // test.
    template <class Object>
    Object* Make(OX_CLASSID classId, const std::string& name)
    {
        Object* object = Object::Cast(context->CreateObject(classId, name.c_str()));
        EXPECT_NE(object, nullptr) << name;
        saved.InsertRear(object);
        return object;
    }

    // The size written is that of T, so the argument's type has to match the setting's: a plain 0
    // writes an int.
    template <class T>
    void Setting(OXBehavior* block, int local, const T& value)
    {
        EXPECT_EQ(block->SetLocalParameterValue(local, &value, static_cast<int>(sizeof(T))), OX_OK);
    }

    // Gives the owner a behaviour graph with one input, which the callers link to their first
    // block. The script is not put into the saved array itself; after loading, LoadedBlock finds
    // it again through its owner.
    OXBehavior* Script(OXBeObject* owner)
    {
        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        script->CreateInput("Start");
        EXPECT_EQ(owner->AddScript(script), OX_OK);
        return script;
    }

    // The corners go into the mesh and the entity gets no position of its own, so the box stands
    // where its corners say. The mesh is an object apart from the entity and is recorded for
    // saving separately.
    OX3dEntity* Box(const std::string& name, const NuVector& minimum, const NuVector& maximum)
    {
        OXMesh* mesh = testmeshes::BoxBetween(context, (name + " Mesh").c_str(), minimum, maximum);
        saved.InsertRear(mesh);
        OX3dEntity* box = Make<OX3dEntity>(OXCID_3DOBJECT, name);
        box->SetCurrentMesh(mesh, 1);
        level->AddObject(box);
        return box;
    }

    // Adds to the current level pointer, so the level must exist before the first call.
    OX3dEntity* Entity(const std::string& name, const NuVector& position = NuVector())
    {
        OX3dEntity* entity = Make<OX3dEntity>(OXCID_3DENTITY, name);
        entity->SetPosition(&position);
        level->AddObject(entity);
        return entity;
    }

    void Rooms()
    {
        // The places are collected first because each doorway joins two of them, and both must
        // exist by then.
        std::vector<OXPlace*> rooms;
        for (int room = 0; room < RoomCount; ++room) {
            const std::string name = "Room " + std::to_string(room);
            OXPlace* place = Make<OXPlace>(OXCID_PLACE, name);
            level->AddObject(place);
            level->AddPlace(place);
            const float start = RoomLength * static_cast<float>(room);
            // The place has no mesh; its extent comes from the shell parented to it. Room 2, for
            // instance, gets a box from x = 20 to 30, sharing the plane x = 20 with room 1.
            Box(name + " Shell", NuVector(start, 0, -5), NuVector(start + RoomLength, 4, 5))->SetParent(place);
            rooms.push_back(place);
        }
        // Doorways 2 × 2 in the walls: unit cubes of their own frame, thin along x.
        for (int door = 0; door + 1 < RoomCount; ++door) {
            OX3dEntity* doorway = Entity("Door " + std::to_string(door) + "-" + std::to_string(door + 1));
            doorway->SetEntityFlags(doorway->GetEntityFlags() | OX_3DENTITY_PORTAL);
            // Only the x row is scaled, to 0.1, so door 0 is centred on (10, 2, 0) and opens from
            // y = 1 to 3 and z = -1 to 1. The four doorways lie in one line at x = 10, 20, 30 and
            // 40, which is why the camera can see through all those ahead.
            NuMatrix matrix;
            matrix.SetRow(0, NuVector(0.1f, 0, 0), 0.0f);
            matrix.SetPosition(NuVector(RoomLength * static_cast<float>(door + 1), 2, 0));
            doorway->SetWorldMatrix(matrix);
            rooms[static_cast<size_t>(door)]->AddPortal(rooms[static_cast<size_t>(door + 1)], doorway);
        }
    }

    // Builds the camera and a script in which "Move To" advances it one step per frame and "Look
    // At" then turns it from the new position.
    void Camera()
    {
        auto* camera = Make<OXCamera>(OXCID_CAMERA, "Camera");
        camera->SetNearClip(0.1f);
        camera->SetFarClip(1000.0f);
        camera->SetFov(1.2f);
        camera->SetPosition(&CameraStart);
        const NuVector along(1, 0, 0), up(0, 1, 0);
        camera->SetOrientation(&along, &up, nullptr);
        level->AddObject(camera);
        OXBehavior* script = Script(camera);
        OXBehavior* move = Block(script, MoveToGuid);
        // The setting is changed and announced through the callback before any source is made,
        // because the callback changes the input layout: input 2 becomes "Number of Frame".
        // Sources created earlier would belong to the old layout.
        Setting(move, MoveToTimeBased, 0);
        move->CallCallbackFunction(OXCB_SETTINGSEDITED);
        for (int input = 0; input < move->GetInputParameterCount(); ++input)
            Source(move, input);
        Value(move, 0, CameraEnd);
        Value(move, 2, MoveFrames);
        OXBehavior* look = Block(script, LookAtGuid);
        Setting(look, LookAtTimeBased, 0);
        Value(look, 0, LookTarget);
        // ID 0 names no object, and the test expects the target to be taken in world coordinates.
        Value(look, 1, OX_ID(0));
        Value(look, 2, 1.0f);
        Value(look, 3, 1);
        Link(script, script->GetInput(0), move->GetInput(0));
        // The delay of 1 puts each pass of the loop in the frame after the last one. Thus step 1
        // ends with progress 0, step 2 with 1/20 and step 21 with 1.
        Link(script, move->GetOutput(1), move->GetInput(1), 1);
        // Both exits of the move lead to "Look At", so the camera is aimed whichever way the move
        // leaves, the last step included.
        Link(script, move->GetOutput(1), look->GetInput(0));
        Link(script, move->GetOutput(0), look->GetInput(0));
    }

    // Puts three entities in motion or in place by three different blocks. The rider and the
    // sitter share one curve; the dancer has an animation of its own.
    void Riders()
    {
        auto* track = Make<OXCurve>(OXCID_CURVE, "Track");
        for (const NuVector& position : { NuVector(12, 1, -3), NuVector(16, 1, 3), NuVector(24, 1, -2) }) {
            auto* point = Make<OXCurvePoint>(OXCID_CURVEPOINT, "Track Point");
            point->SetPosition(&position);
            // The points are objects in their own right: each is attached to the curve, recorded
            // for saving by Make and added to the level.
            track->AddControlPoint(point);
            level->AddObject(point);
        }
        level->AddObject(track);

        OXBehavior* follow = Script(Entity("Rider"));
        OXBehavior* rider = Block(follow, CurveFollowGuid);
        // Same order as for the camera: setting, callback, then sources, since input 1 is
        // "Velocity" only in the step-based layout.
        Setting(rider, CurveFollowTimeBased, 0);
        rider->CallCallbackFunction(OXCB_SETTINGSEDITED);
        for (int input = 0; input < rider->GetInputParameterCount(); ++input)
            Source(rider, input);
        Value(rider, 0, track->GetID());
        // The step count is passed as a float because the input takes one. Twenty steps cover the
        // curve in 19 intervals, as the first lies at its start.
        Value(rider, 1, static_cast<float>(FollowSteps));
        Link(follow, follow->GetInput(0), rider->GetInput(0));
        Link(follow, rider->GetOutput(1), rider->GetInput(1), 1);

        OXBehavior* sit = Script(Entity("Sitter"));
        OXBehavior* sitter = Block(sit, PositionOnCurveGuid);
        for (int input = 0; input < sitter->GetInputParameterCount(); ++input)
            Source(sitter, input);
        Value(sitter, 0, track->GetID());
        Value(sitter, 1, 0.5f);
        Value(sitter, 2, 1);
        Link(sit, sit->GetInput(0), sitter->GetInput(0));
        // The block's exit feeds its own entrance one frame later, so the sitter is placed again
        // every frame and not just once.
        Link(sit, sitter->GetOutput(0), sitter->GetInput(0), 1);

        OX3dEntity* dancer = Entity("Dancer", DanceStart);
        auto* dance = Make<OXObjectAnimation>(OXCID_OBJECTANIMATION, "Dance");
        NuVector start = DanceStart, end = DanceEnd;
        // Two keys, at 0 and at 100, which is also the length, so the dance spans the whole
        // animation from x = 20 to 30.
        dance->AddPositionKey(0.0f, &start);
        dance->AddPositionKey(DanceLength, &end);
        dance->SetLength(DanceLength);
        // The animation is bound to the entity it poses; the script on that same entity plays it.
        dance->SetEntity(dancer);
        OXBehavior* play = Script(dancer);
        OXBehavior* player = Block(play, PlayAnimation3dEntityGuid);
        for (int input = 0; input < player->GetInputParameterCount(); ++input)
            Source(player, input);
        Value(player, 0, dance->GetID());
        Value(player, 1, 1000.0f);
        Link(play, play->GetInput(0), player->GetInput(0));
    }

    // Builds the whole composition in the fixture's context and saves it, returning the file's
    // path. The level comes first because Box and Entity add to it.
    std::string Write()
    {
        level = Make<OXLevel>(OXCID_LEVEL, "Portal Level");
        context->SetCurrentLevel(level);
        Rooms();
        OX3dEntity* wall = Box("Wall", NuVector(44, 0.5f, -3), NuVector(44.2f, 3.5f, 3));
        // The attribute type is looked up by name and must be registered already; a negative index
        // would mean it is not.
        const int occluder = context->GetAttributeManager()->GetAttributeTypeByName("Occluder");
        EXPECT_GE(occluder, 0);
        wall->SetAttribute(occluder);
        Box("Behind Wall", NuVector(47, 1.5f, -0.5f), NuVector(48, 2.5f, 0.5f));
        // Neither cube has a place as parent. The wall reaches to z = 3, and this cube starts at z
        // = 4: from the camera's end at x = 28, z = -0.5, the line to its near corner at x = 47
        // crosses x = 44 at about z = 3.3, just past the wall's edge. Moving the wall, the cube or
        // the path can break that margin.
        Box("Beside Wall", NuVector(47, 1.5f, 4), NuVector(48, 2.5f, 4.8f));
        Camera();
        Riders();
        OXBehavior* portals = Script(Entity("Portal Driver"));
        OXBehavior* management = Block(portals, PortalManagementGuid);
        for (int input = 0; input < management->GetInputParameterCount(); ++input)
            Source(management, input);
        // One start is enough here, with no link back: once on, the block asks to be run again
        // next frame.
        Link(portals, portals->GetInput(0), management->GetInput(0));
        const std::string path = (folder / "Portals.olc").string();
        EXPECT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
        return path;
    }

    // Looks in the current context, so after a load it finds the loaded objects and not the ones
    // built by Write. A miss is reported and returned as null, so the caller must still check the
    // pointer.
    template <class Object>
    Object* Named(const char* name, OX_CLASSID classId)
    {
        Object* object = Object::Cast(context->GetObjectByNameAndClass(name, classId));
        EXPECT_NE(object, nullptr) << name;
        return object;
    }

    // Walks the rooms in row order and joins the names as ExpectedRooms does, so the two strings
    // can be compared directly.
    std::string ShownRooms()
    {
        std::string rooms;
        for (int room = 0; room < RoomCount; ++room) {
            const std::string name = "Room " + std::to_string(room);
            OXPlace* place = Named<OXPlace>(name.c_str(), OXCID_PLACE);
            if (place && place->IsVisible())
                rooms += std::string(rooms.empty() ? "" : ",") + name;
        }
        return rooms;
    }

    // Loaded blocks take their prototype's name: found by GUID in the owner's script.
    static OXBehavior* LoadedBlock(OXBeObject* owner, OXGUID guid)
    {
        // Only the first script is searched, which suffices because each owner here has one. A
        // null owner, a missing script or an unknown GUID gives null.
        OXBehavior* script = owner ? owner->GetScript(0) : nullptr;
        for (int index = 0; script && index < script->GetSubBehaviorCount(); ++index)
            if (script->GetSubBehavior(index)->GetPrototypeGuid() == guid)
                return script->GetSubBehavior(index);
        return nullptr;
    }

    static float Output(OXBehavior* block, int output)
    {
        // The start value lies outside 0 to 1, so an output that was never written fails the range
        // checks. The output must hold a float.
        float value = -1.0f;
        EXPECT_EQ(block->GetOutputParameterValue(output, &value), OX_OK);
        return value;
    }

    static NuVector Position(OX3dEntity* entity)
    {
        NuVector position;
        entity->GetPosition(&position);
        return position;
    }

    // Points to the level being built during Write and is set again to the loaded one afterwards.
    OXLevel* level = nullptr;
    OXObjectArray saved;
};

// One log line of the plug-in, parsed. Steps counts the behaviour steps done when the frame was
// drawn; of the near point only x is kept, since the rooms follow each other along x.
struct WatchedFrame
{
    int Steps = 0;
    float NearX = 0.0f;
    std::string Places;
    std::string Behind;
    std::string Beside;
};

// The Player's run: the test plug-in comes from a folder of its own, with
// the composition reader beside it.
std::vector<WatchedFrame> PlayerFrames(const std::string& composition, int frames, int& exitCode)
{
    const std::string command = std::string(PLAYER_PATH) + " --olc " + composition + " --plugin-path " +
                                PORTAL_WATCH_DIR + " --frames " + std::to_string(frames) + " --log " + composition +
                                ".log --config " + composition + ".ini 2>&1";
    std::vector<WatchedFrame> watched;
    // If the pipe cannot be opened, the list is empty and exitCode keeps the caller's value, which
    // therefore has to start as a failure.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return watched;
    std::string output;
    char buffer[4096];
    // Reading to the end keeps the Player from blocking on a full pipe while pclose waits for it.
    while (size_t read = std::fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, read);
    exitCode = pclose(pipe);
    // The log is opened only after the process has ended, so it is complete. Without a log the
    // result is simply empty, which the test treats as a failure.
    std::FILE* log = std::fopen((composition + ".log").c_str(), "r");
    std::string logged;
    while (log && std::fgets(buffer, sizeof(buffer), log))
        logged += buffer;
    if (log)
        std::fclose(log);
    // "Portal Watch: steps S, near X Y Z, places A,B, behind W, beside W"
    const std::string marker = "Portal Watch: steps ";
    for (size_t at = logged.find(marker); at != std::string::npos; at = logged.find(marker, at + 1)) {
        // A last line without a newline is taken up to the end of the text, as substr limits the
        // count itself.
        const std::string line = logged.substr(at, logged.find('\n', at) - at);
        // The separators include the leading comma and space, so the commas inside the room list
        // do not end it early.
        const size_t places = line.find(", places "), behind = line.find(", behind "), beside = line.find(", beside ");
        WatchedFrame frame;
        if (places == std::string::npos || behind == std::string::npos || beside == std::string::npos ||
            std::sscanf(line.c_str() + marker.size(), "%d, near %f", &frame.Steps, &frame.NearX) != 2)
            continue;
        // Each separator is 9 characters long. From ", places Room 1,Room 2, behind hidden, beside
        // shown" this cuts "Room 1,Room 2", then "hidden", then "shown".
        frame.Places = line.substr(places + 9, behind - places - 9);
        frame.Behind = line.substr(behind + 9, beside - behind - 9);
        frame.Beside = line.substr(beside + 9);
        watched.push_back(frame);
    }
    return watched;
}

TEST_F(PortalCompositionTest, PlaysHereAndInThePlayerShowingWhatTheTraversalReaches)
{
    const std::string path = Write();
    ASSERT_NO_FATAL_FAILURE(LoadFresh(path));
    // Loading replaces the context, so everything is fetched anew from here on; pointers kept from
    // Write must not be used.
    level = context->GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    OXRECT rect = { 0, 0, 320, 240 };
    OXRenderContext* renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
    ASSERT_NE(renderContext, nullptr);
    level->AddRenderContext(renderContext, 1);
    auto* camera = Named<OXCamera>("Camera", OXCID_CAMERA);
    auto* track = Named<OXCurve>("Track", OXCID_CURVE);
    auto* rider = Named<OX3dEntity>("Rider", OXCID_3DENTITY);
    auto* sitter = Named<OX3dEntity>("Sitter", OXCID_3DENTITY);
    auto* dancer = Named<OX3dEntity>("Dancer", OXCID_3DENTITY);
    auto* behind = Named<OX3dEntity>("Behind Wall", OXCID_3DOBJECT);
    auto* beside = Named<OX3dEntity>("Beside Wall", OXCID_3DOBJECT);
    ASSERT_TRUE(camera && track && rider && sitter && dancer && behind && beside);
    OXBehavior* move = LoadedBlock(camera, MoveToGuid);
    OXBehavior* follow = LoadedBlock(rider, CurveFollowGuid);
    OXBehavior* play = LoadedBlock(dancer, PlayAnimation3dEntityGuid);
    ASSERT_TRUE(move && follow && play);
    // The blocks' callbacks gave the loaded blocks their frame- and step-based layouts.
    EXPECT_STREQ(move->GetInputParameter(2)->GetName(), "Number of Frame");
    EXPECT_STREQ(follow->GetInputParameter(1)->GetName(), "Velocity");
    renderContext->AttachViewpointToCamera(camera);
    level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_RESET);
    context->Reset();
    ASSERT_EQ(context->Play(), OX_OK);

    NuVector halfway;
    // The track does not move, so one reading of its middle serves for every step.
    track->GetPos(0.5f, &halfway);
    // Step 1 prepares, steps 2 to 21 move the camera, and the last two check that it rests at the
    // end.
    for (int step = 1; step <= MoveFrames + 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(context->Process(), OX_OK);
        // Visibility is settled for the frame being drawn, so the room and cube checks have to
        // follow the rendering of this step.
        renderContext->Render();
        // "In" prepares, each "Loop In" covers a twentieth of the progression
        // curve's abscissa; the way covered is its value there.
        const float covered = static_cast<float>(std::min(step - 1, MoveFrames)) / MoveFrames;
        EXPECT_NEAR(Output(move, 0), covered, 1e-5f);
        const NuVector position = Position(camera);
        // The position is checked against the block's own curve output, so the test holds whatever
        // the shape of the progression curve.
        ExpectNear(position, CameraStart + (CameraEnd - CameraStart) * Output(move, 1), 1e-4f);
        NuVector facing = LookTarget - position;
        facing.Normalize();
        // Row 2 of the world matrix is the camera's viewing axis.
        ExpectNear(camera->GetWorldMatrix().GetRow(2), facing, 1e-4f);
        // The distance 0.1 repeats the near clip set in Camera; the two must change together, or
        // the expected rooms would be wrong around a doorway.
        const NuVector nearPoint = position + facing * 0.1f;
        EXPECT_EQ(ShownRooms(), ExpectedRooms(nearPoint.x));
        EXPECT_FALSE(behind->IsVisible());
        EXPECT_TRUE(beside->IsVisible());
        // "In" puts the rider at the start, each "Loop In" a nineteenth further.
        NuVector onTrack;
        if (step == 1) {
            track->GetPos(0.0f, &onTrack);
        } else {
            // Step 2 gives 1/19 and step 20 gives 19/19; from then on the value stays at 1.
            EXPECT_NEAR(Output(follow, 0), std::min(step - 1, FollowSteps - 1) / (FollowSteps - 1.0f), 1e-5f);
            track->GetPos(Output(follow, 1), &onTrack);
        }
        ExpectNear(Position(rider), onTrack, 1e-3f);
        ExpectNear(Position(sitter), halfway, 1e-3f);
        // Posed at the step its progression curve gives for the progression.
        const float progression = Output(play, 0);
        EXPECT_GE(progression, 0.0f);
        EXPECT_LE(progression, 1.0f);
        const NuVector pose = Position(dancer);
        // The pose is bounded and not computed: x must lie between the two keys and z must not
        // change.
        EXPECT_GE(pose.x, DanceStart.x - 1e-3f);
        EXPECT_LE(pose.x, DanceEnd.x + 1e-3f);
        EXPECT_NEAR(pose.z, DanceStart.z, 1e-4f);
    }

    int exitCode = -1;
    // Ten frames more than the move needs leave room for the preparing step and for frames drawn
    // before the scripts run.
    const std::vector<WatchedFrame> frames = PlayerFrames(path, MoveFrames + 10, exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_FALSE(frames.empty());
    // Counts the frames drawn after at least one step, so the run cannot pass on frames that show
    // all rooms alone.
    int culled = 0;
    for (size_t index = 0; index < frames.size(); ++index) {
        const WatchedFrame& frame = frames[index];
        SCOPED_TRACE(index);
        // Before the first behaviour step "Portal Management" has not run.
        EXPECT_EQ(frame.Places, frame.Steps == 0 ? AllRooms() : ExpectedRooms(frame.NearX));
        EXPECT_EQ(frame.Behind, "hidden");
        EXPECT_EQ(frame.Beside, "shown");
        culled += frame.Steps > 0 ? 1 : 0;
    }
    EXPECT_GT(culled, 0);
    // The camera reached the far end of its way in the Player too.
    EXPECT_GT(frames.back().NearX, RoomLength * 2);
}

} // namespace
