// 100 and 500 characters, each driven by an "Unlimited Controller" of 20
// records holding it on a terrain of about 50,000 triangles: the time of a
// whole frame of the controllers, and the same frame split into its floor
// probes (the floor manager's nearest floors under each character), its
// record selection (the frame with the floor step off) and its received-
// message sets. Beside the probes, the same vertical probes up and down
// made with Bullet's btCollisionWorld::rayTest over a
// btBvhTriangleMeshShape of the same triangles. After the run one line per
// count prints the probes' time ratio (ours / Bullet) with its target.
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AnimationMessageRecord.h"
#include "BenchRatio.h"
#include "BenchRenderEngine.h"
#include "CharacterFloorProbe.h"
#include "CharactersDeclarations.h"
#include "CharactersPlugin.h"
#include "CollisionDeclarations.h"
#include "CollisionsPlugin.h"
#include "MessageTypeSet.h"
#include "OXBehavior.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXFloorManager.h"
#include "OXKeyedAnimation.h"
#include "OXMesh.h"
#include "OXMessageManager.h"
#include "OXObjectAnimation.h"
#include "OXPluginManager.h"
#include "TestMeshes.h"
#include "XObjectArray.h"

namespace {

// 158 × 158 quads: 49,928 triangles over 200 × 200 units.
constexpr int Side = 158;
constexpr float Extent = 200.0f;
constexpr int Records = 20;
// One record fewer than the total: the constructor of Crowd builds 19 records that each answer to
// a message type, then a twentieth without one.
constexpr int MessageKinds = Records - 1;
// Lift added to each character's probe point. Probe and ProbePoints both add it, so our floor
// query and Bullet's rays start from the same heights.
constexpr float DetectionOffset = 0.05f;
constexpr float FrameTime = 1000.0f / 60.0f;
constexpr OXGUID UnlimitedGuid(0x59537E89, 0x79D02F25);
// The floor manager tests the faces of a floor whose box the probe's
// vertical line meets, where Bullet descends its tree.
constexpr double TargetRatio = 100.0;

// Surface height in the range -2 to 2. It shapes the terrain's vertices and also places the
// characters. Between vertices the mesh is flat while this curve is not, so a character stands
// very slightly above or below the actual triangle.
float Height(float x, float z) { return 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f); }

// Passed by Crowd to its BenchRenderEngine. The floor manager and the controller's prototype are
// looked up by GUID afterwards, so a library left out here would show up as a failed lookup in
// Crowd.
void RegisterLibraries()
{
    OXPluginManager* plugins = OXGetPluginManager();
    plugins->RegisterStaticPlugin("Collisions", GetCollisionsInfoCount, GetCollisionsInfo, nullptr,
                                  RegisterCollisionDeclarations);
    plugins->RegisterStaticPlugin("Characters", GetCharactersInfoCount, GetCharactersInfo, nullptr,
                                  RegisterCharactersDeclarations);
}

// Indexed triangle grid with vertices stored row by row, 159 in a row and 25,281 in all.
// Neighbouring quads share their vertices, and three consecutive entries of Faces make one
// triangle.
struct Terrain
{
    Terrain()
    {
        const float step = Extent / static_cast<float>(Side);
        for (int z = 0; z <= Side; ++z)
            for (int x = 0; x <= Side; ++x) {
                const float px = static_cast<float>(x) * step;
                const float pz = static_cast<float>(z) * step;
                Vertices.emplace_back(px, Height(px, pz), pz);
            }
        for (int z = 0; z < Side; ++z)
            for (int x = 0; x < Side; ++x) {
                // A row holds Side + 1 vertices, so adding 159 moves one row along z. For x = 2, z
                // = 1 this gives a = 161 and b = 320, hence triangles 161, 320, 321 and 161, 321,
                // 162. Both wind so that their right-hand normal points up; swapping two indices
                // would turn a face over.
                const int a = z * (Side + 1) + x;
                const int b = a + Side + 1;
                Faces.insert(Faces.end(), { a, b, b + 1, a, b + 1, a + 1 });
            }
    }

    std::vector<NuVector> Vertices;
    std::vector<int> Faces;
};

// Built at the first call and kept until the program ends. The floor mesh in Crowd and the Bullet
// mesh are both filled from this one object, which is what makes the two timings cover identical
// triangles.
const Terrain& TheTerrain()
{
    static const Terrain terrain;
    return terrain;
}

// Fills one controller record. The animation argument is a position in the controller's animation
// array, so it has to agree with the order in which AddCharacter pushes the animations.
AnimationMessageRecord MakeRecord(int animation, const std::string& message)
{
    // Zeroes the whole record first. The copy of the name below stops one byte short of the array,
    // so the last byte stays zero and even an overlong name ends properly.
    AnimationMessageRecord record{};
    record.AnimationIndex = animation;
    // Sets all bits of the inputs, in place of the zeros left by the initialisation above.
    std::memset(record.Inputs, 0xFF, sizeof(record.Inputs));
    std::strncpy(record.MessageName, message.c_str(), sizeof(record.MessageName) - 1);
    record.FrameRate = 30.0f;
    record.WarpLength = 5.0f;
    record.Options = 0xAB;
    return record;
}

// The characters on the terrain, each with its controller, and the
// message each receives every frame.
class Crowd
{
public:
    // Setup runs in a fixed order: engine and libraries, terrain mesh, floor registration, message
    // types with their records, then the characters, which need the finished record list.
    explicit Crowd(int count) : m_Engine(RegisterLibraries)
    {
        OXContext* context = m_Engine.Context();
        m_Floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
        const Terrain& terrain = TheTerrain();
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "terrain"));
        mesh->SetVertexCount(static_cast<int>(terrain.Vertices.size()));
        for (size_t vertex = 0; vertex < terrain.Vertices.size(); ++vertex)
            mesh->SetVertexPosition(static_cast<int>(vertex), &terrain.Vertices[vertex]);
        mesh->SetFaceCount(static_cast<int>(terrain.Faces.size() / 3));
        // Face f takes entries 3f to 3f + 2 of the index list: face 2 reads entries 6, 7 and 8.
        for (size_t face = 0; face * 3 < terrain.Faces.size(); ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), terrain.Faces[face * 3], terrain.Faces[face * 3 + 1],
                                     terrain.Faces[face * 3 + 2]);
        // Needs the positions and the face indices in place, so it follows both loops.
        mesh->BuildFaceNormals();
        OX3dEntity* ground = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "terrain"));
        ground->SetCurrentMesh(mesh, 1);
        m_Floors->AddFloorObject(ground, OX_FLOOR_FACES, 0, 0, 0, 0);

        OXMessageManager* messages = context->GetMessageManager();
        std::vector<AnimationMessageRecord> records;
        // The same name goes to the message manager and into the record, which is what ties a
        // message type to its record. Animations cycle through 0, 1 and 2, so kind 4 uses
        // animation 1, "back". Animation 3, "stand", is left to the record added after the loop.
        for (int kind = 0; kind < MessageKinds; ++kind) {
            const std::string name = "Message " + std::to_string(kind);
            m_Messages.push_back(messages->AddMessageType(name.c_str()));
            records.push_back(MakeRecord(kind % 3, name));
        }
        records.push_back(MakeRecord(3, ""));
        // The fixed seed gives every Crowd of the same count the same places, so the floor probes
        // and the Bullet rays, which build separate crowds, work on equal points. The 10-unit
        // margin keeps characters away from the terrain's edge.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(10.0f, Extent - 10.0f);
        for (int index = 0; index < count; ++index)
            AddCharacter(NuVector(place(random), 0.0f, place(random)), records, index);
    }

    // Sends each character one message, with itself as sender, and moves on to the next frame. The
    // kind is (index * 7 + frame) modulo 19: character 3 gets kind 2 on frame 0 and kind 3 on
    // frame 1. As 7 and 19 have no common factor, 19 characters in a row get 19 different kinds.
    void PostMessages()
    {
        OXMessageManager* messages = m_Engine.Context()->GetMessageManager();
        for (size_t index = 0; index < m_Characters.size(); ++index)
            messages->SendMessageSingle(m_Messages[(index * 7 + m_Frame) % m_Messages.size()], m_Characters[index],
                                        m_Characters[index]);
        // Called by hand after the sends, since the benchmark drives the managers and controllers
        // directly and does not run a whole engine frame.
        messages->PostProcess();
        ++m_Frame;
    }

    // Executes each controller directly, one per character, without going through the scripts that
    // hold them.
    void RunControllers()
    {
        for (OXBehavior* controller : m_Controllers)
            controller->ExecuteFunction();
    }

    // Writes 1 or 0 to local parameter 3 of every controller. It holds for all later
    // RunControllers calls, so benchmarks set it once before their timed loop.
    void SetFloorStep(bool on)
    {
        const int floor = on ? 1 : 0;
        for (OXBehavior* controller : m_Controllers)
            controller->SetLocalParameterValue(3, &floor, static_cast<int>(sizeof(floor)));
    }

    // The probes the floor step makes, one per character.
    int Probe()
    {
        int found = 0;
        for (OXCharacter* character : m_Characters) {
            NuVector probe = BuildingBlocksShared::CharacterProbePoint(*character);
            probe.y += DetectionOffset;
            NearestFloors record{};
            // Presets both sides to "no floor": no object, index -1 and a distance far larger than
            // the 200-unit terrain, positive for above and negative for below. A floor that is
            // really there is nearer than either.
            record.Above = { 0, -1, {}, 1e8f };
            record.Below = { 0, -1, {}, -1e8f };
            found += m_Floors->GetNearestFloors(&probe, &record, nullptr) ? 1 : 0;
        }
        return found;
    }

    // Builds a new set for each character, which is the cost being measured, and asks it for a
    // single kind so that the set is used. After one PostMessages, kind 0 has gone to the
    // characters whose index is a multiple of 19, which is 6 of 100 or 27 of 500.
    int MessageSets()
    {
        int hits = 0;
        for (OXCharacter* character : m_Characters) {
            const MessageTypeSet received(*character);
            hits += received.Has(m_Messages[0]) ? 1 : 0;
        }
        return hits;
    }

    // Repeats the point calculation of Probe but returns the points by value, so they stay usable
    // after the Crowd and its engine are gone.
    std::vector<NuVector> ProbePoints()
    {
        std::vector<NuVector> points;
        for (OXCharacter* character : m_Characters) {
            NuVector probe = BuildingBlocksShared::CharacterProbePoint(*character);
            probe.y += DetectionOffset;
            points.push_back(probe);
        }
        return points;
    }

private:
    // Builds a character with a one-box body, a script, a controller inside the script and four
    // animations. The y of the given place is ignored; the height comes from the terrain function.
    void AddCharacter(const NuVector& at, const std::vector<AnimationMessageRecord>& records, int index)
    {
        OXContext* context = m_Engine.Context();
        const std::string name = "Walker " + std::to_string(index);
        OXCharacter* character = OXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, name.c_str()));
        OXBodyPart* root = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, "Root"));
        root->SetCurrentMesh(testmeshes::Box(context, NuVector(0.3f, 0.9f, 0.3f)), 1);
        character->AddBodyPart(root);
        // The box mesh is given by half sizes, so 0.9 is half its height and its base rests on the
        // surface: at a surface height of 1.2 the centre sits at 2.1.
        const NuVector standing(at.x, Height(at.x, at.z) + 0.9f, at.z);
        character->SetPosition(&standing);
        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
        // The script has to be a graph before the controller can be added to it as a sub-behavior
        // further down.
        script->UseGraph();
        script->SetType(1);
        character->AddScript(script);
        OXBehavior* controller = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        // Gives the controller its prototype, and with it the local parameters 0 to 3 that the
        // code below and SetFloorStep address by number.
        controller->InitFromGuid(UnlimitedGuid);
        script->AddSubBehavior(controller);
        XObjectArray* anims = nullptr;
        // Fetches a pointer to the controller's own array, so the PushBack calls below change it
        // in place and no write back is needed.
        controller->GetLocalParameterValue(0, &anims);
        // The order matters: the records name animations by position, 0 for "walk" up to 3 for
        // "stand". Each animation holds a single position key for the root body part, which keeps
        // its evaluation cheap.
        for (const char* animationName : { "walk", "back", "run", "stand" }) {
            OXKeyedAnimation* animation = OXKeyedAnimation::Cast(context->CreateObject(OXCID_KEYEDANIMATION, animationName));
            animation->SetLength(20.0f);
            OXObjectAnimation* motion = OXObjectAnimation::Cast(context->CreateObject(OXCID_OBJECTANIMATION, "Root"));
            motion->SetLength(20.0f);
            NuVector start;
            motion->AddPositionKey(0.0f, &start);
            motion->SetEntity(root);
            animation->AddObjectAnimation(motion);
            character->AddAnimation(animation);
            if (anims)
                anims->PushBack(static_cast<OXObject*>(animation)->GetID());
        }
        // The records are handed over as raw bytes, so the record type has to stay plain data
        // without pointers to owned memory. Local parameter 2 carries the number of records and
        // must match this block, here 20.
        controller->SetLocalParameterValue(1, records.data(), static_cast<int>(records.size() * sizeof(records[0])));
        const int count = static_cast<int>(records.size());
        controller->SetLocalParameterValue(2, &count, static_cast<int>(sizeof(count)));
        // Comes last so that the load callback finds the animations, the records and their count
        // already filled in.
        controller->CallCallbackFunction(OXCB_LOAD);
        m_Characters.push_back(character);
        m_Controllers.push_back(controller);
    }

    // Declared first, so it is constructed before the other members and destroyed after them. The
    // raw pointers below refer to objects created in its context, and Crowd does not delete them
    // itself.
    BenchRenderEngine m_Engine;
    OXFloorManager* m_Floors = nullptr;
    std::vector<OXCharacter*> m_Characters;
    std::vector<OXBehavior*> m_Controllers;
    // Message type numbers in the order of the first 19 records; entry k belongs to record k.
    std::vector<int> m_Messages;
    size_t m_Frame = 0;
};

// Posting the messages is inside the timed loop, so the figure covers message delivery as well as
// the controllers with their floor step on.
void BM_ControllerFrame(benchmark::State& state)
{
    Crowd crowd(static_cast<int>(state.range(0)));
    crowd.SetFloorStep(true);
    for (auto _ : state) {
        crowd.PostMessages();
        crowd.RunControllers();
    }
}

// Runs neither messages nor controllers. The counter holds the number of characters with a floor
// in the last pass, which shows that the probes really met the terrain.
void BM_FloorProbing(benchmark::State& state)
{
    Crowd crowd(static_cast<int>(state.range(0)));
    int found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = crowd.Probe());
    state.counters["found"] = found;
}

void BM_RecordSelection(benchmark::State& state)
{
    Crowd crowd(static_cast<int>(state.range(0)));
    crowd.SetFloorStep(false);
    for (auto _ : state) {
        // The controllers need new messages every frame, but sending them is not part of record
        // selection, so the clock stops meanwhile. Pausing has a small cost of its own in each
        // iteration.
        state.PauseTiming();
        crowd.PostMessages();
        state.ResumeTiming();
        crowd.RunControllers();
    }
}

void BM_MessageSet(benchmark::State& state)
{
    Crowd crowd(static_cast<int>(state.range(0)));
    // One post before the loop is enough, because the timed part just reads what the characters
    // have received.
    crowd.PostMessages();
    int hits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = crowd.MessageSets());
}

void BM_BulletVerticalRays(benchmark::State& state)
{
    // The inner scope destroys the crowd and its engine before Bullet's world is built; just the
    // copied points remain.
    std::vector<NuVector> probes;
    {
        Crowd crowd(static_cast<int>(state.range(0)));
        probes = crowd.ProbePoints();
    }
    const Terrain& terrain = TheTerrain();
    btTriangleMesh triangles;
    auto point = [](const NuVector& v) { return btVector3(v.x, v.y, v.z); };
    for (size_t face = 0; face * 3 < terrain.Faces.size(); ++face)
        triangles.addTriangle(point(terrain.Vertices[static_cast<size_t>(terrain.Faces[face * 3])]),
                              point(terrain.Vertices[static_cast<size_t>(terrain.Faces[face * 3 + 1])]),
                              point(terrain.Vertices[static_cast<size_t>(terrain.Faces[face * 3 + 2])]));
    // The shape keeps a pointer to the triangle mesh, so the mesh is declared first and outlives
    // it. The tree is built here, outside the timing, and the flag asks for quantized box
    // compression.
    btBvhTriangleMeshShape shape(&triangles, true);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btCollisionObject ground;
    ground.setCollisionShape(&shape);
    world.addCollisionObject(&ground);
    world.updateAabbs();
    int found = 0;
    for (auto _ : state) {
        found = 0;
        // Two rays per point, one down and one up, each long enough to cross the terrain's whole
        // height range. The counter adds hits per ray, while BM_FloorProbing counts at most one
        // per character, so the two "found" values are not on the same scale.
        for (const NuVector& probe : probes)
            for (float reach : { -1000.0f, 1000.0f }) {
                const btVector3 from = point(probe);
                const btVector3 to = point(NuVector(probe.x, probe.y + reach, probe.z));
                btCollisionWorld::ClosestRayResultCallback hit(from, to);
                world.rayTest(from, to, hit);
                found += hit.hasHit() ? 1 : 0;
            }
        benchmark::DoNotOptimize(found);
    }
    // The ground object is declared after the world and so is destroyed before it. Taking it out
    // here keeps the world's destructor from reaching an object that no longer exists.
    world.removeCollisionObject(&ground);
    state.counters["found"] = found;
}

// The argument is the number of characters, and it also ends the benchmark's name, as in
// "BM_FloorProbing/100". The loop in main looks results up by these names.
BENCHMARK(BM_ControllerFrame)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorProbing)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSelection)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageSet)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletVerticalRays)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These counts must match the arguments registered above, since the names are put together
    // from them. The ratios are printed after the run because the reporter collects the times
    // while the benchmarks execute.
    for (const char* count : { "100", "500" }) {
        const std::string ours = std::string("BM_FloorProbing/") + count;
        const std::string peer = std::string("BM_BulletVerticalRays/") + count;
        BenchRatio::PrintRatio(ours.c_str(), peer.c_str(), "Bullet rayTest", TargetRatio);
    }
    benchmark::Shutdown();
    return 0;
}
