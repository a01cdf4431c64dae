// One second of 20 ms physics frames (50 frames from the same start each
// iteration) of 500 balls, each with a collision listener, dropped onto a
// fixed floor of 5,000 triangles, beside a pool whose phantom floats 100
// convex hulls of 16 points. Ours is the rigid-body layer with its
// collision events and lasting contacts and the pool's buoyancy; beside it
// raw Bullet stepping the same bodies without them (its hulls fall onto
// the floor under the pool). After the run one line prints the ratio of our
// frame to Bullet's with the target beside it.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "OxPhysicsWorld.h"

namespace {

using namespace OxPlatform;

constexpr int Balls = 500;
constexpr int Hulls = 100;
constexpr int HullPoints = 16;
// 50 frames of 0.02 s make the one simulated second. Times per iteration must be divided by this
// to get a frame.
constexpr int FramesPerIteration = 50;
constexpr double FrameSeconds = 0.02;
constexpr double BallRadius = 0.3;
constexpr double HullRadius = 0.5;
// Half the water's density: the hulls float half under.
constexpr double HullDensity = 499.0;
// Floor: 50 × 50 cells of 2 m, two triangles each; the balls over its
// −X half, the pool over its +X half.
constexpr int FloorCells = 50;
constexpr double FloorCell = 2.0;
// Wider than a ball's diameter of 0.6 or a hull's of 1.0, so neighbours in a grid start apart.
constexpr double Spacing = 1.5;
// Events and buoyancy ride on Bullet's own step.
constexpr double TargetRatio = 1.5;

struct Placement
{
    double X, Y, Z;
};

// Fills rows of ceil(sqrt(count)) columns, the last row possibly short. 500 balls take 23 columns
// and 22 rows, so from originX = -40 they reach x = -7 and z runs from -15 to 16.5. The 100 hulls
// take 10 by 10, from x = 8 to 21.5, which lies inside the pool.
std::vector<Placement> Grid(int count, double originX, double height)
{
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::vector<Placement> placements;
    for (int index = 0; index < count; ++index)
        placements.push_back({ originX + Spacing * (index % columns), height, -15.0 + Spacing * (index / columns) });
    return placements;
}

// Three normal deviates scaled to a fixed length give directions spread evenly over a sphere of
// HullRadius. The generator is local with a constant seed, so both scenes get the same sixteen
// points.
std::vector<PhysicsVector> HullCorners()
{
    std::mt19937 random(HullPoints);
    std::normal_distribution<double> normal;
    std::vector<PhysicsVector> points;
    for (int index = 0; index < HullPoints; ++index) {
        PhysicsVector point{ normal(random), normal(random), normal(random) };
        const double length = std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z);
        points.push_back({ point.x * HullRadius / length, point.y * HullRadius / length, point.z * HullRadius / length });
    }
    return points;
}

// Turns grid indices into a corner of the floor, centred on the origin: index 0 lies at -50 m and
// index 50 at +50 m. Valid indices run from 0 to FloorCells inclusive, one more than there are
// cells.
PhysicsVector FloorPoint(int i, int j)
{
    const double half = FloorCells * FloorCell / 2;
    return { -half + FloorCell * i, 0.0, -half + FloorCell * j };
}

// Adds collisions and contact starts into one shared counter. Hits must be set before the listener
// can be called, and the counter must outlive the world that owns the listener.
struct CountingListener final : PhysicsCollisionListener
{
    long long* Hits = nullptr;
    void OnPostCollision(const PhysicsCollisionEvent&) override { ++*Hits; }
    void OnContactStarted(PhysicsBody&, PhysicsBody&) override { ++*Hits; }
    void OnObjectDeleted(PhysicsBody&) override {}
};

class OurScene
{
public:
    // The listeners keep the address of hits, so it must outlive the scene. The benchmark function
    // holds it as a local around all its iterations.
    explicit OurScene(long long& hits)
    {
        PhysicsSurfaceBuilder floor;
        for (int i = 0; i < FloorCells; ++i)
            for (int j = 0; j < FloorCells; ++j) {
                // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and wind the
                // same way, with normals towards +Y. BulletScene adds the same triangles in the
                // same order.
                floor.AddTriangleLedge(FloorPoint(i, j), FloorPoint(i, j + 1), FloorPoint(i + 1, j + 1));
                floor.AddTriangleLedge(FloorPoint(i, j), FloorPoint(i + 1, j + 1), FloorPoint(i + 1, j));
            }
        PhysicsTemplate fixed;
        // This template serves the pool's box as well as the floor, so both are immovable.
        fixed.Fixed = true;
        fixed.Material = { 0.7, 0.2 };
        m_World.CreatePolygonBody(floor.Compile(), fixed, {}, {})->EnableCollisionDetection(true);

        PhysicsTemplate ball;
        ball.Material = { 0.7, 0.2 };
        for (const Placement& at : Grid(Balls, -40.0, 1.0)) {
            PhysicsBody* body = m_World.CreateBall(ball, BallRadius, {}, { at.X, at.Y, at.Z });
            body->EnableCollisionDetection(true);
            // An explicit wake, so that the balls take part from the first frame.
            body->Wake();
            auto listener = std::make_unique<CountingListener>();
            // Set before the move, after which the local pointer is empty and the world owns the
            // listener.
            listener->Hits = &hits;
            m_World.AddCollisionListener(std::move(listener), *body);
        }

        // The pool: a box from the floor up to the surface at y = 2.
        std::vector<PhysicsVector> corners;
        // The bits of corner choose the x, y and z side in turn. Corner 5 has bits 0 and 2 set and
        // becomes (40, 0, 20).
        for (int corner = 0; corner < 8; ++corner)
            corners.push_back({ corner & 1 ? 40.0 : 5.0, corner & 2 ? 2.0 : 0.0, corner & 4 ? 20.0 : -20.0 });
        PhysicsSurfaceBuilder pool;
        pool.AddConvexLedge(corners.data(), 8);
        PhysicsBody* water = m_World.CreatePolygonBody(pool.Compile(), fixed, {}, {});
        water->EnableCollisionDetection(true);
        // The three points all lie at y = 2, so the liquid's surface coincides with the top of the
        // box.
        m_World.MakePhantom(*water)->AddBuoyancy(
            {}, std::make_shared<PhysicsLiquidSurface>(
                    PhysicsLiquidSurface::ThroughPoints({ 0, 2, 0 }, { 0, 2, 1 }, { 1, 2, 0 }, {})));

        const std::vector<PhysicsVector> points = HullCorners();
        PhysicsSurfaceBuilder hull;
        hull.AddConvexLedge(points.data(), HullPoints);
        // Compiled once and shared by the 100 hulls. It must come before the mass, which is the
        // density times the volume of the compiled surface.
        std::shared_ptr<PhysicsSurface> surface = hull.Compile();
        PhysicsTemplate floating;
        floating.Material = { 0.7, 0.2 };
        floating.Mass = HullDensity * surface->GetMassProperties().Volume;
        // The centres start at y = 2, level with the water's surface, so the hulls begin about
        // half under.
        for (const Placement& at : Grid(Hulls, 8.0, 2.0)) {
            PhysicsBody* body = m_World.CreatePolygonBody(surface, floating, {}, { at.X, at.Y, at.Z });
            body->EnableCollisionDetection(true);
            body->Wake();
        }
    }

    void Frame() { m_World.Simulate(FrameSeconds); }

private:
    PhysicsWorld m_World;
};

class BulletScene
{
public:
    BulletScene()
    {
        m_Dispatcher = std::make_unique<btCollisionDispatcher>(&m_Configuration);
        m_World = std::make_unique<btDiscreteDynamicsWorld>(m_Dispatcher.get(), &m_Broadphase, &m_Solver,
                                                            &m_Configuration);
        m_World->setGravity(btVector3(0, -9.81f, 0));
        m_Mesh = std::make_unique<btTriangleMesh>();
        // Takes its corners from FloorPoint, as our floor does, so the two floors cannot drift
        // apart when the cell size changes.
        auto corner = [](int i, int j) {
            const PhysicsVector point = FloorPoint(i, j);
            return btVector3(static_cast<btScalar>(point.x), 0, static_cast<btScalar>(point.z));
        };
        for (int i = 0; i < FloorCells; ++i)
            for (int j = 0; j < FloorCells; ++j) {
                m_Mesh->addTriangle(corner(i, j), corner(i, j + 1), corner(i + 1, j + 1));
                m_Mesh->addTriangle(corner(i, j), corner(i + 1, j + 1), corner(i + 1, j));
            }
        m_Shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(m_Mesh.get(), true));
        m_Shapes.back()->setMargin(static_cast<btScalar>(PhysicsSurface::Margin));
        // Bullet treats a mass of zero as a static body, which is what fixes the floor.
        AddBody(m_Shapes.back().get(), 0.0, {}, btVector3(0, 0, 0));
        m_Shapes.push_back(std::make_unique<btSphereShape>(static_cast<btScalar>(BallRadius)));
        btCollisionShape* ball = m_Shapes.back().get();
        // A solid sphere's moment is 2/5 of mass times radius squared; for unit mass and a radius
        // of 0.3 that is 0.036. AddBody multiplies by the mass.
        const btScalar moment = static_cast<btScalar>(0.4 * BallRadius * BallRadius);
        for (const Placement& at : Grid(Balls, -40.0, 1.0))
            AddBody(ball, 1.0, at, btVector3(moment, moment, moment));
        auto hull = std::make_unique<btConvexHullShape>();
        for (const PhysicsVector& point : HullCorners())
            hull->addPoint(btVector3(static_cast<btScalar>(point.x), static_cast<btScalar>(point.y),
                                     static_cast<btScalar>(point.z)),
                           false);
        // The points were added with false, which puts off updating the bounds, so they are
        // computed once here and must be ready before the inertia is asked for.
        hull->recalcLocalAabb();
        hull->setMargin(static_cast<btScalar>(PhysicsSurface::Margin));
        btVector3 inertia;
        hull->calculateLocalInertia(1.0f, inertia);
        // The raw pointer is taken before the move, which leaves hull empty. m_Shapes owns the
        // shape for as long as the bodies use it.
        btCollisionShape* floating = hull.get();
        m_Shapes.push_back(std::move(hull));
        for (const Placement& at : Grid(Hulls, 8.0, 2.0))
            AddBody(floating, 1.0, at, inertia);
    }
    ~BulletScene()
    {
        // The bodies are destroyed before the world, being declared after it, so they must leave
        // the world first or it would keep dangling pointers.
        for (auto& body : m_Bodies)
            m_World->removeRigidBody(body.get());
    }

    void Frame()
    {
        // Bullet drops time beyond the given number of substeps, so the limit must exceed what a
        // frame can need. With a step of 1/60 s a frame holds 1.2 steps, which gives 2 + 1 = 3.
        const int steps = static_cast<int>(std::ceil(FrameSeconds / PhysicsWorld::InternalStep)) + 1;
        m_World->stepSimulation(static_cast<btScalar>(FrameSeconds), steps,
                                static_cast<btScalar>(PhysicsWorld::InternalStep));
    }

private:
    void AddBody(btCollisionShape* shape, double mass, const Placement& at, const btVector3& inertia)
    {
        const btTransform placement(btQuaternion::getIdentity(), btVector3(static_cast<btScalar>(at.X),
                                                                           static_cast<btScalar>(at.Y),
                                                                           static_cast<btScalar>(at.Z)));
        // A Bullet body keeps only a pointer to its motion state, so m_States holds it for the
        // body's lifetime.
        m_States.push_back(std::make_unique<btDefaultMotionState>(placement));
        btRigidBody::btRigidBodyConstructionInfo information(static_cast<btScalar>(mass), m_States.back().get(), shape,
                                                            inertia * static_cast<btScalar>(mass));
        information.m_friction = 0.7f;
        information.m_restitution = 0.2f;
        m_Bodies.push_back(std::make_unique<btRigidBody>(information));
        m_World->addRigidBody(m_Bodies.back().get());
    }

    // Members are destroyed in reverse order: bodies, motion states, shapes and mesh go first,
    // then the world, and last the solver, broadphase, dispatcher and configuration it refers to.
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

template <class Scene, class... Arguments>
void RunFrames(benchmark::State& state, Arguments&... arguments)
{
    // Each iteration starts from a new scene, so settled bodies are never carried over. Building
    // and destroying happen with the clock paused. The arguments are passed on as references,
    // which lets hits add up over the iterations.
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(arguments...);
        state.ResumeTiming();
        for (int frame = 0; frame < FramesPerIteration; ++frame)
            scene->Frame();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

void BM_EventsAndBuoyancyFrames(benchmark::State& state)
{
    long long hits = 0;
    RunFrames<OurScene>(state, hits);
    // The counter holds the sum over the iterations, so 3,000 hits in 3 iterations would show as
    // 1,000 per run.
    state.counters["events_per_run"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_BulletFrames(benchmark::State& state) { RunFrames<BulletScene>(state); }

BENCHMARK(BM_EventsAndBuoyancyFrames)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletFrames)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A fixed iteration count becomes part of the reported name, so this suffix must change
    // together with Iterations(3).
    const char* ours = "BM_EventsAndBuoyancyFrames/iterations:3";
    const char* peer = "BM_BulletFrames/iterations:3";
    double mine = 0.0;
    double theirs = 0.0;
    // The times cover a whole iteration of 50 frames and are divided for this line. The ratio
    // below needs no such step, because both sides run the same number of frames.
    if (BenchRatio::TimesOf(ours, peer, mine, theirs))
        std::printf("ms per physics frame: ours %.3f, raw Bullet %.3f\n", mine / FramesPerIteration,
                    theirs / FramesPerIteration);
    BenchRatio::PrintRatio(ours, peer, "raw Bullet without events and buoyancy", TargetRatio);
    benchmark::Shutdown();
    return 0;
}
