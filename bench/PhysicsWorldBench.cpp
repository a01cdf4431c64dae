// One second of 20 ms physics frames (50 frames from the same start each
// iteration) with 200, 1,000 and 3,000 balls or convex hulls of 8 to 64
// vertices dropped onto a fixed floor of 10,000 triangles, all awake or 90 %
// asleep. Ours is the physics manager's step over the rigid-body layer,
// split into the queue run, the world's simulation (the listener emulation
// inside it shown apart) and the write-back into the entities; beside it
// raw Bullet stepping the identical scene. After the run one line per scene
// prints the ratio of our frame to Bullet's (our layer's overhead) with the
// target beside it.
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXIpionManager.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXTimeManager.h"
#include "OxMassProperties.h"
#include "OxPhysicsWorld.h"
#include "PhysicsMeshes.h"
#include "PhysicsBlocksPlugin.h"
#include "PhysicsCallbackQueue.h"
#include "PhysicsDeclarations.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

constexpr int Counts[] = { 200, 1000, 3000 };
constexpr int HullSizes[] = { 8, 16, 32, 64 };
constexpr int FramesPerIteration = 50;
constexpr float FrameMilliseconds = 20.0f;
constexpr double FrameSeconds = 0.02;
// Used only to step Bullet here; it has to agree with the step our world takes for the comparison
// to hold.
constexpr double InternalStep = 1.0 / 60.0;
// Floor: 100 × 50 cells of 2 m, two triangles each.
constexpr int FloorCellsX = 100;
constexpr int FloorCellsZ = 50;
constexpr float FloorCell = 2.0f;
constexpr float Spacing = 1.6f;
constexpr float DropHeight = 1.5f;
constexpr float BallRadius = 0.5f;
// The layer's per-step listener emulation, the per-body mass-centre
// compound and the write-back into entities are its overhead over Bullet.
constexpr double TargetRatio = 1.25;

// The values double as benchmark arguments and so appear in the benchmark names, /0/ for balls and
// /1/ for hulls.
enum Kind { Balls = 0, Hulls = 1 };

// HullSize is filled for balls too, where it is ignored.
struct Placement
{
    NuVector Position;
    int HullSize;
    bool Asleep;
};

// Every body's place, the same for ours and Bullet's.
std::vector<Placement> Placements(int count, bool mostlyAsleep)
{
    // Twice the count under the root makes the grid about twice as wide as deep, like the floor.
    // 200 bodies give 20 columns and 10 rows; 3,000 give 78 columns and 39 rows, about 123 m by 61
    // m.
    const int columns = static_cast<int>(std::ceil(std::sqrt(2.0 * count)));
    const float originX = -0.5f * Spacing * static_cast<float>(columns - 1);
    // Adding columns - 1 before the integer division rounds the row count up, so a partly filled
    // last row still counts. For 200 bodies the origin is x = -15.2, z = -7.2, which centres the
    // grid on zero.
    const float originZ = -0.5f * Spacing * static_cast<float>((count + columns - 1) / columns - 1);
    std::vector<Placement> placements;
    for (int index = 0; index < count; ++index) {
        Placement placement;
        placement.Position = NuVector(originX + Spacing * static_cast<float>(index % columns), DropHeight,
                                      originZ + Spacing * static_cast<float>(index / columns));
        placement.HullSize = HullSizes[index % 4];
        // Every tenth body stays awake, 20 of 200. Their indices are multiples of 10, so index % 4
        // is 0 or 2 and the awake hulls have 8 or 32 points, never 16 or 64.
        placement.Asleep = mostlyAsleep && index % 10 != 0;
        placements.push_back(placement);
    }
    return placements;
}

// Points on a sphere of the ball's radius, the same set for every hull of a size.
std::vector<NuVector> HullPoints(int size)
{
    // Seeding with the size makes the set repeatable, so our meshes, Bullet's shapes and FrameOf
    // work on identical points.
    std::mt19937 random(static_cast<unsigned>(size));
    std::normal_distribution<float> normal;
    std::vector<NuVector> points;
    for (int index = 0; index < size; ++index) {
        NuVector point(normal(random), normal(random), normal(random));
        points.push_back(point * (BallRadius / point.Magnitude()));
    }
    return points;
}

// 100 by 50 cells of two triangles give the 10,000 triangles. Both scenes build from this one
// function.
physicsmeshes::Triangles Floor() { return physicsmeshes::GridFloor(FloorCell, FloorCellsX, FloorCellsZ); }

// The engine's side: entities physicalized by the manager over our layer.
class OurScene
{
public:
    // Brings up a whole engine for one scene. The static plugin is registered before the context
    // is created, because the physics manager is then fetched from that context by GUID.
    OurScene(Kind kind, int count, bool mostlyAsleep)
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // Rasterizer discovery is pointed at a scratch directory of its own. Creating it again is
        // harmless, so later scenes reuse it.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "PhysicsWorldBench-empty";
        std::filesystem::create_directories(empty);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("PhysicsBlocks", GetPhysicsBlocksInfoCount, GetPhysicsBlocksInfo,
                                                   nullptr, RegisterPhysicsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        new ROXRenderManager(m_Context);
        m_Manager = static_cast<OXIpionManager*>(m_Context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID));
        // The smoothed delta has settled on the frame's 20 ms.
        for (int frame = 0; frame < 200; ++frame) {
            m_Context->GetTimeManager()->SetLastDeltaTime(FrameMilliseconds);
            m_Manager->PostProcess();
        }
        // The world is created only after the rounds above, so they move no bodies and the first
        // timed frame starts from the initial placement.
        m_Manager->CreateWorld();
        AddFloor();
        for (const Placement& placement : Placements(count, mostlyAsleep))
            AddBody(kind, placement);
    }
    // The entities, meshes and managers are reached through the context, so it is closed before
    // the engine shuts down. The next scene starts the engine again.
    ~OurScene()
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // Runs the three stages of a physics step in their order and takes a time stamp between them.
    // The queue goes first, so that pending work is done before the world moves, and the
    // write-back last, so that the entities get the new positions. The clock reads fall inside the
    // benchmark's own time as well.
    void Frame()
    {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        if (m_Manager->GetQueue()->IsPending())
            m_Manager->GetQueue()->Run();
        const auto queued = Clock::now();
        // The step comes from the manager rather than from FrameSeconds, which is why the smoothed
        // delta had to settle in the constructor.
        m_Manager->GetWorld()->Simulate(m_Manager->GetStep());
        const auto simulated = Clock::now();
        m_Manager->WriteBackMovingBodies();
        const auto written = Clock::now();
        // Sums in seconds over the scene's frames. They are read once, just before the scene is
        // destroyed.
        Queue += std::chrono::duration<double>(queued - start).count();
        Simulate += std::chrono::duration<double>(simulated - queued).count();
        WriteBack += std::chrono::duration<double>(written - simulated).count();
    }

    // This time is spent inside Simulate, so it is a part of that figure and must not be added to
    // it.
    double Listener() const { return m_Manager->GetWorld()->GetListenerTime(); }
    int Moving() const { return m_Manager->GetMovingBodies().Size(); }

    double Queue = 0.0;
    double Simulate = 0.0;
    double WriteBack = 0.0;

private:
    // Fills in what the floor and the bodies have in common. The surface name is stored as a bare
    // pointer, so the caller's string must stay alive until Physicalize returns.
    PhysicalizeArguments Arguments(OX3dEntity* entity, const char* surface)
    {
        PhysicalizeArguments arguments;
        arguments.Entity = entity;
        arguments.SurfaceName = surface;
        // Friction 0.7, restitution 0.2 and the two dampings of 0.1 are repeated in
        // BulletScene::AddBody. Change both together, or the scenes stop matching.
        arguments.Material = m_Manager->AddMaterial(0.7f, 0.2f);
        arguments.LinearDamping = 0.1f;
        arguments.RotationalDamping = 0.1f;
        return arguments;
    }

    void AddFloor()
    {
        const physicsmeshes::Triangles floor = Floor();
        OXMesh* mesh = physicsmeshes::MakeMesh(m_Context, nullptr, floor);
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Floor"));
        PhysicalizeArguments arguments = Arguments(entity, "floor");
        arguments.ConcaveCount = 1;
        // Points at the local variable, so the arguments are valid only within this function.
        arguments.ConcaveMeshes = &mesh;
        arguments.Fixed = true;
        m_Manager->Physicalize(arguments);
    }

    void AddBody(Kind kind, const Placement& placement)
    {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Body"));
        entity->SetPosition(&placement.Position);
        // The name depends on the shape alone, such as "ball" or "hull 16", so bodies of one shape
        // share it. The string is a local because the arguments keep its c_str().
        const std::string surface = kind == Balls ? "ball" : "hull " + std::to_string(placement.HullSize);
        PhysicalizeArguments arguments = Arguments(entity, surface.c_str());
        arguments.StartFrozen = placement.Asleep;
        // Declared outside the branch because ConvexMeshes takes its address, which must still be
        // valid at the Physicalize call below.
        OXMesh* mesh = nullptr;
        if (kind == Balls) {
            arguments.BallCount = 1;
            arguments.BallRadius = BallRadius;
        } else {
            // A reference to the map's slot, which starts as null. The first body of a size builds
            // the mesh and stores it there, and later ones reuse it, so at most four hull meshes
            // are made.
            OXMesh*& hull = m_Hulls[placement.HullSize];
            if (!hull)
                hull = physicsmeshes::MakeMesh(m_Context, nullptr, { HullPoints(placement.HullSize), {} });
            mesh = hull;
            arguments.ConvexCount = 1;
            arguments.ConvexMeshes = &mesh;
        }
        m_Manager->Physicalize(arguments);
    }

    OXContext* m_Context = nullptr;
    OXIpionManager* m_Manager = nullptr;
    std::map<int, OXMesh*> m_Hulls;
};

// A hull's mass frame and unit moments as the layer takes them, so that
// Bullet's bodies lie and turn exactly as ours.
struct HullFrame
{
    btTransform Frame;
    btVector3 UnitMoments;
};

// Compiles the points with our own surface builder and reads the mass properties back, so that the
// Bullet scene uses the layer's centroid and moments and not Bullet's own estimate.
HullFrame FrameOf(const std::vector<NuVector>& points)
{
    std::vector<OxPlatform::PhysicsVector> corners;
    for (const NuVector& point : points)
        corners.push_back({ point.x, point.y, point.z });
    OxPlatform::PhysicsSurfaceBuilder builder;
    builder.AddConvexLedge(corners.data(), static_cast<int>(corners.size()));
    const OxPlatform::MassProperties mass = builder.Compile()->GetMassProperties();
    // Dividing by the volume turns the inertia of the solid into moments for unit mass.
    // BulletScene::AddBody multiplies them by the body's mass.
    double unit[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            unit[row][column] = mass.Inertia[row][column] / mass.Volume;
    double axes[3][3];
    double moments[3];
    // Bullet keeps only the diagonal of a body's inertia, so the tensor is brought to its
    // principal axes. The axes become the frame's rotation and the moments its diagonal.
    OxPlatform::PrincipalAxes(unit, axes, moments);
    btMatrix3x3 basis;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            basis[row][column] = static_cast<btScalar>(axes[row][column]);
    const btVector3 centre(static_cast<btScalar>(mass.Centroid.x), static_cast<btScalar>(mass.Centroid.y),
                           static_cast<btScalar>(mass.Centroid.z));
    return { btTransform(basis, centre), btVector3(static_cast<btScalar>(moments[0]), static_cast<btScalar>(moments[1]),
                                                   static_cast<btScalar>(moments[2])) };
}

// Bullet alone: the same world, shapes, margins, mass frames, bodies and steps.
class BulletScene
{
public:
    // Builds the floor, one ball shape and the four hull shapes whatever the kind, then adds only
    // bodies of the kind asked for. The unused shapes never enter the world.
    BulletScene(Kind kind, int count, bool mostlyAsleep)
    {
        m_Dispatcher = std::make_unique<btCollisionDispatcher>(&m_Configuration);
        m_World = std::make_unique<btDiscreteDynamicsWorld>(m_Dispatcher.get(), &m_Broadphase, &m_Solver,
                                                            &m_Configuration);
        m_World->setGravity(btVector3(0, -9.81f, 0));
        const physicsmeshes::Triangles floor = Floor();
        m_Mesh = std::make_unique<btTriangleMesh>();
        for (size_t face = 0; face < floor.Indices.size() / 3; ++face) {
            // Each face takes three consecutive indices, so face 2 reads entries 6, 7 and 8.
            auto corner = [&](int index) {
                const NuVector& v = floor.Vertices[static_cast<size_t>(floor.Indices[face * 3 + index])];
                return btVector3(v.x, v.y, v.z);
            };
            m_Mesh->addTriangle(corner(0), corner(1), corner(2));
        }
        // The mesh shape refers to the triangles instead of copying them, so m_Mesh must outlive
        // it. The flag asks for a compressed bounding tree.
        m_Shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(m_Mesh.get(), true));
        m_Shapes.back()->setMargin(static_cast<btScalar>(OxPlatform::PhysicsSurface::Margin));
        // With zero mass the body is static, and the scaling in AddBody leaves its inertia zero as
        // well.
        AddBody(m_Shapes.back().get(), 0.0f, btTransform::getIdentity(), btVector3(0, 0, 0), false);
        m_Shapes.push_back(std::make_unique<btSphereShape>(BallRadius));
        btCollisionShape* ball = m_Shapes.back().get();
        std::map<int, btCollisionShape*> hulls;
        std::map<int, HullFrame> frames;
        for (int size : HullSizes) {
            const std::vector<NuVector> points = HullPoints(size);
            const HullFrame frame = FrameOf(points);
            // Bullet places a body's origin at its centre of mass, so the hull's points are moved
            // into the mass frame. The body is later placed at the grid position times that frame,
            // and the two cancel: each corner ends up where our scene has it.
            const btTransform into = frame.Frame.inverse();
            auto hull = std::make_unique<btConvexHullShape>();
            for (const NuVector& point : points)
                hull->addPoint(into(btVector3(point.x, point.y, point.z)), false);
            // The bounds were not updated while the points were added, so one pass here does it
            // for the whole hull.
            hull->recalcLocalAabb();
            hull->setMargin(static_cast<btScalar>(OxPlatform::PhysicsSurface::Margin));
            // The map only looks shapes up by size; m_Shapes owns them.
            hulls[size] = hull.get();
            frames[size] = frame;
            m_Shapes.push_back(std::move(hull));
        }
        for (const Placement& placement : Placements(count, mostlyAsleep)) {
            const btTransform at(btQuaternion::getIdentity(),
                                 btVector3(placement.Position.x, placement.Position.y, placement.Position.z));
            if (kind == Balls) {
                // 2/5 of the radius squared, 0.4 x 0.25 = 0.1 for unit mass. A ball's mass frame
                // is its own centre, so it needs no further transform.
                const btScalar moment = 0.4f * BallRadius * BallRadius;
                AddBody(ball, 1.0f, at, btVector3(moment, moment, moment), placement.Asleep);
            } else {
                const HullFrame& frame = frames[placement.HullSize];
                AddBody(hulls[placement.HullSize], 1.0f, at * frame.Frame, frame.UnitMoments, placement.Asleep);
            }
        }
    }
    ~BulletScene()
    {
        // The bodies are declared after the world and so are destroyed before it. Taking them out
        // first keeps the world from holding pointers to freed bodies.
        for (auto& body : m_Bodies)
            m_World->removeRigidBody(body.get());
    }

    void Frame()
    {
        // A frame spans 0.02 x 60 = 1.2 internal steps, so the limit is 2 + 1 = 3. Bullet carries
        // the remainder into the next frame and discards time only when the limit is reached.
        const int steps = static_cast<int>(std::ceil(FrameSeconds / InternalStep)) + 1;
        m_World->stepSimulation(static_cast<btScalar>(FrameSeconds), steps, static_cast<btScalar>(InternalStep));
    }

private:
    void AddBody(btCollisionShape* shape, float mass, const btTransform& placement, const btVector3& inertia,
                 bool asleep)
    {
        m_States.push_back(std::make_unique<btDefaultMotionState>(placement));
        btRigidBody::btRigidBodyConstructionInfo information(mass, m_States.back().get(), shape);
        information.m_friction = 0.7f;
        information.m_restitution = 0.2f;
        information.m_linearDamping = 0.1f;
        information.m_angularDamping = 0.1f;
        // The caller passes moments for unit mass, so they are scaled here. The construction info
        // and the body point to the motion state and shape, which the scene's vectors keep alive.
        information.m_localInertia = inertia * mass;
        m_Bodies.push_back(std::make_unique<btRigidBody>(information));
        m_World->addRigidBody(m_Bodies.back().get());
        // Set once the body is in the world, to mirror StartFrozen on our side. Bullet leaves a
        // sleeping body out of the solver until something wakes it, for instance contact with an
        // awake neighbour.
        if (asleep)
            m_Bodies.back()->setActivationState(ISLAND_SLEEPING);
    }

    // The world holds pointers to the dispatcher, broadphase, solver and configuration, so they
    // are declared before it and destroyed after it. Shapes, states and bodies follow the world
    // for the same reason in turn.
    btDefaultCollisionConfiguration m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    std::unique_ptr<btTriangleMesh> m_Mesh;
    std::vector<std::unique_ptr<btCollisionShape>> m_Shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> m_States;
    std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
};

// Turns seconds summed over all iterations into milliseconds per frame: 0.3 s over 3 iterations is
// 300 ms over 150 frames, or 2 ms. It is called after the loop, when the iteration count is final.
double PerFrame(double seconds, benchmark::State& state)
{
    return seconds * 1e3 / static_cast<double>(state.iterations() * FramesPerIteration);
}

void BM_PhysicsManagerFrames(benchmark::State& state)
{
    // The three ranges are kind, count and asleep, in the order in which Scenes passes them.
    const Kind kind = static_cast<Kind>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const bool asleep = state.range(2) != 0;
    double queue = 0.0, simulate = 0.0, listener = 0.0, writeBack = 0.0;
    int moving = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<OurScene>(kind, count, asleep);
        state.ResumeTiming();
        for (int frame = 0; frame < FramesPerIteration; ++frame)
            scene->Frame();
        state.PauseTiming();
        // Everything must be read before the reset below. The stage times add up over the
        // iterations, while moving is overwritten and so reports the last scene.
        moving = scene->Moving();
        queue += scene->Queue;
        simulate += scene->Simulate;
        listener += scene->Listener();
        writeBack += scene->WriteBack;
        // Destroyed with the clock paused, and before the next iteration builds a scene that
        // starts the engine anew.
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["queue_ms"] = PerFrame(queue, state);
    state.counters["simulate_ms"] = PerFrame(simulate, state);
    state.counters["listener_ms"] = PerFrame(listener, state);
    state.counters["writeback_ms"] = PerFrame(writeBack, state);
    state.counters["moving"] = moving;
}

// The same loop as for our side, with a new scene per iteration and its building and destruction
// outside the measured time, but without the split into stages.
void BM_BulletFrames(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const bool asleep = state.range(2) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<BulletScene>(kind, count, asleep);
        state.ResumeTiming();
        for (int frame = 0; frame < FramesPerIteration; ++frame)
            scene->Frame();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

// Registers 2 kinds x 3 counts x 2 sleep settings, 12 scenes, for whichever benchmark it is
// applied to. Using it for both gives each of our scenes its Bullet partner.
void Scenes(benchmark::internal::Benchmark* benchmark)
{
    for (int kind : { Balls, Hulls })
        for (int count : Counts)
            for (int asleep : { 0, 1 })
                benchmark->Args({ kind, count, asleep });
    // Three iterations are fixed because one is already a full simulated second. The number also
    // enters the benchmark names that main puts together.
    benchmark->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PhysicsManagerFrames)->Apply(Scenes);
BENCHMARK(BM_BulletFrames)->Apply(Scenes);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Walks the same loops as Scenes, so a kind or count added there through the shared constants
    // is printed here too.
    for (int kind : { Balls, Hulls })
        for (int count : Counts)
            for (int asleep : { 0, 1 }) {
                // Rebuilds the library's name for a scene: 1,000 awake hulls become
                // "BM_PhysicsManagerFrames/1/1000/0/iterations:3". A mismatch in any part makes
                // the lookup below fail and the line is left out.
                const std::string arguments = "/" + std::to_string(kind) + "/" + std::to_string(count) + "/" +
                                              std::to_string(asleep) + "/iterations:3";
                const std::string ours = "BM_PhysicsManagerFrames" + arguments;
                const std::string peer = "BM_BulletFrames" + arguments;
                const auto& times = BenchRatio::Times();
                const auto mine = times.find(ours);
                const auto theirs = times.find(peer);
                // A scene missing from either side, as after a filtered run, is skipped. Both
                // times cover 50 frames, so their quotient is already the ratio per frame.
                if (mine != times.end() && theirs != times.end() && theirs->second > 0)
                    std::printf("physics frames, %d %s%s: ratio vs raw Bullet: %.3f (target at most %.2f)\n", count,
                                kind == Balls ? "balls" : "hulls", asleep ? ", 90 % asleep" : "",
                                mine->second / theirs->second, TargetRatio);
            }
    benchmark::Shutdown();
    return 0;
}
