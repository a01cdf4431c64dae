/*
 * Builds small rigid-body scenes in ODE and returns plain numbers that tests can compare with
 * another engine. Each public function starts the library, does its work and closes it again, so
 * no state passes from one call to the next. Scenes with contacts go through Simulate, which reads
 * the result once at the end through a closure the scene returns. Scenes with joints or a spring
 * go through SimulateJoints, which calls a sampler around each step. Mesh masses need no stepping.
 */
#include "OdeReference.h"

#include <cmath>

#include <ode/ode.h>

namespace odereference {

namespace {

// Signed, since it is passed as the Y component; a formula that needs the magnitude must negate
// it, as HangingSpring does.
constexpr double Gravity = -9.81;
constexpr double Step = 1.0 / 240.0;

// Ties ODE's start and shutdown to a scope. It has to be the first local of a function, so that it
// is destroyed last, after the worlds and meshes are gone.
struct OdeLibrary
{
    OdeLibrary() { dInitODE2(0); }
    ~OdeLibrary() { dCloseODE(); }
};

// What Collide needs besides the two geoms; Simulate passes its address through dSpaceCollide as
// the untyped data pointer.
struct Contacts
{
    dWorldID World;
    dJointGroupID Group;
    double Friction;
};

// Called by dSpaceCollide for each pair of geoms that may touch; turns up to 8 contact points into
// contact joints that act in the next dWorldStep.
void Collide(void* data, dGeomID first, dGeomID second)
{
    auto* contacts = static_cast<Contacts*>(data);
    dContact contact[8];
    // The stride of sizeof(dContact) makes dCollide write each point into the geom member of
    // successive array elements, leaving the surface fields for the loop to fill.
    const int count = dCollide(first, second, 8, &contact[0].geom, sizeof(dContact));
    for (int index = 0; index < count; ++index) {
        // With this mode mu is a true friction coefficient, scaled by the normal force; without it
        // ODE takes mu as a fixed limit on the friction force.
        contact[index].surface.mode = dContactApprox1;
        contact[index].surface.mu = contacts->Friction;
        dJointID joint = dJointCreateContact(contacts->World, contacts->Group, &contact[index]);
        // A plane has no body, so its side is null and the joint holds the other body against the
        // static world.
        dJointAttach(joint, dGeomGetBody(first), dGeomGetBody(second));
    }
}

// A world with gravity along -Y, a space and a contact group; the body
// given to run is stepped for the seconds.
template <class Scene>
void Simulate(double friction, double seconds, Scene&& scene)
{
    OdeLibrary library;
    dWorldID world = dWorldCreate();
    dWorldSetGravity(world, 0, Gravity, 0);
    dWorldSetERP(world, 0.8);
    dWorldSetCFM(world, 1e-7);
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    Contacts contacts{ world, dJointGroupCreate(0), friction };
    // The scene's locals are gone once it returns, so the closure it hands back must hold its body
    // by value.
    auto finish = scene(world, space);
    for (double time = 0.0; time < seconds; time += Step) {
        dSpaceCollide(space, &contacts, &Collide);
        dWorldStep(world, Step);
        // Contact joints are valid for one step only; left in the group, they would pile up and
        // keep acting at old positions.
        dJointGroupEmpty(contacts.Group);
    }
    // Reads the result while the bodies still exist, hence before anything is destroyed.
    finish();
    dJointGroupDestroy(contacts.Group);
    dSpaceDestroy(space);
    dWorldDestroy(world);
}

} // namespace

namespace {

// Mass properties of the mesh with offset subtracted from each vertex, so the centre of mass
// returned is relative to offset.
dMass TrimeshMass(const std::vector<OxPlatform::PhysicsVector>& vertices,
                  const std::vector<std::array<int, 3>>& triangles, double density, const double offset[3])
{
    std::vector<double> coordinates;
    for (const OxPlatform::PhysicsVector& vertex : vertices)
        coordinates.insert(coordinates.end(), { vertex.x - offset[0], vertex.y - offset[1], vertex.z - offset[2] });
    // ODE keeps pointers to both arrays instead of copying them, so they must outlive the mesh and
    // its data.
    std::vector<dTriIndex> indices;
    for (const std::array<int, 3>& triangle : triangles)
        for (int corner : triangle)
            indices.push_back(static_cast<dTriIndex>(corner));
    dTriMeshDataID data = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildDouble(data, coordinates.data(), 3 * sizeof(double), static_cast<int>(vertices.size()),
                                indices.data(), static_cast<int>(indices.size()), 3 * sizeof(dTriIndex));
    dGeomID mesh = dCreateTriMesh(nullptr, data, nullptr, nullptr, nullptr);
    dMass mass;
    dMassSetTrimesh(&mass, density, mesh);
    // The mesh refers to the data, so it goes first.
    dGeomDestroy(mesh);
    dGeomTriMeshDataDestroy(data);
    return mass;
}

} // namespace

OdeMass MassOfMesh(const std::vector<OxPlatform::PhysicsVector>& vertices,
                   const std::vector<std::array<int, 3>>& triangles, double density)
{
    OdeLibrary library;
    const double none[3] = { 0.0, 0.0, 0.0 };
    const dMass first = TrimeshMass(vertices, triangles, density, none);
    // ODE's tensor is taken about whatever point the mesh gives it; about a
    // mesh centred on its centroid it is the tensor about the centroid.
    const double centroid[3] = { first.c[0], first.c[1], first.c[2] };
    const dMass centred = TrimeshMass(vertices, triangles, density, centroid);
    OdeMass result;
    result.Mass = first.mass;
    // The second pass's centre is only the rounding left over from the first; adding it back
    // refines the centroid.
    result.Centroid = { centroid[0] + centred.c[0], centroid[1] + centred.c[1], centroid[2] + centred.c[2] };
    // ODE stores a 3x3 matrix in rows of four with one padding element, so row 1, column 2 is
    // I[6].
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.Inertia[row][column] = centred.I[row * 4 + column];
    return result;
}

double BoxRestHeight(const OxPlatform::PhysicsVector& halfExtents, double mass, double gap, double seconds)
{
    double height = 0.0;
    Simulate(0.7, seconds, [&](dWorldID world, dSpaceID space) {
        dCreatePlane(space, 0, 1, 0, 0);
        dBodyID body = dBodyCreate(world);
        dMass boxMass;
        // ODE takes full side lengths, here and in dCreateBox, so the half extents are doubled.
        dMassSetBoxTotal(&boxMass, mass, 2 * halfExtents.x, 2 * halfExtents.y, 2 * halfExtents.z);
        dBodySetMass(body, &boxMass);
        dBodySetPosition(body, 0, halfExtents.y + gap, 0);
        dGeomID box = dCreateBox(space, 2 * halfExtents.x, 2 * halfExtents.y, 2 * halfExtents.z);
        dGeomSetBody(box, body);
        return [&height, body] { height = dBodyGetPosition(body)[1]; };
    });
    return height;
}

double BallSlopeDistance(double radius, double mass, double angle, double seconds)
{
    double distance = 0.0;
    Simulate(1.0, seconds, [&](dWorldID world, dSpaceID space) {
        // The slope's plane goes down along +X: normal (sin a, cos a, 0).
        const double normal[3] = { std::sin(angle), std::cos(angle), 0.0 };
        dCreatePlane(space, normal[0], normal[1], normal[2], 0);
        dBodyID body = dBodyCreate(world);
        dMass ballMass;
        dMassSetSphereTotal(&ballMass, mass, radius);
        dBodySetMass(body, &ballMass);
        // One radius along the normal from the origin, so the ball starts just touching the slope:
        // radius 0.5 at 30 degrees gives (0.25, 0.433, 0).
        dBodySetPosition(body, normal[0] * radius, normal[1] * radius, 0);
        dGeomID ball = dCreateSphere(space, radius);
        dGeomSetBody(ball, body);
        return [&distance, body, normal, radius] {
            const dReal* position = dBodyGetPosition(body);
            const double start[3] = { normal[0] * radius, normal[1] * radius, 0.0 };
            distance = std::sqrt((position[0] - start[0]) * (position[0] - start[0]) +
                                 (position[1] - start[1]) * (position[1] - start[1]));
        };
    });
    return distance;
}

namespace {

// A world with gravity along −Y and no contacts; the scene makes its bodies
// and joints, the sampler is called after each step with the time.
template <class Scene, class Sampler>
void SimulateJoints(double seconds, Scene&& scene, Sampler&& sample)
{
    OdeLibrary library;
    dWorldID world = dWorldCreate();
    dWorldSetGravity(world, 0, Gravity, 0);
    dWorldSetERP(world, 0.8);
    dWorldSetCFM(world, 1e-9);
    // No contact group is needed here: the joints belong to the world, and dWorldDestroy frees
    // them along with the bodies.
    scene(world);
    // The slack of 1e-9 keeps the last step when the summed time lands a rounding error above
    // seconds.
    for (double time = Step; time <= seconds + 1e-9; time += Step) {
        // ODE clears the accumulated forces after each step, so a sampler must add its force again
        // before every one.
        sample.Before();
        dWorldStep(world, Step);
        sample(time);
    }
    dWorldDestroy(world);
}

// Base for samplers that only observe; it supplies the empty Before that SimulateJoints calls.
struct NoForces
{
    void Before() {}
};

} // namespace

double HingedBarAngle(double halfLength, double mass, double lower, double upper, double seconds)
{
    dBodyID bar = nullptr;
    double angle = 0.0;
    struct Sampler : NoForces
    {
        // A reference, because the body is created only later, when SimulateJoints runs the scene.
        dBodyID& Bar;
        double& Angle;
        void operator()(double)
        {
            const dReal* position = dBodyGetPosition(Bar);
            // Direction of the bar's centre seen from the hinge at the origin: a centre at (0.354,
            // -0.354) gives -pi/4. Each step overwrites it, so the last one remains.
            Angle = std::atan2(position[1], position[0]);
        }
    } sampler{ {}, bar, angle };
    SimulateJoints(
        seconds,
        [&](dWorldID world) {
            bar = dBodyCreate(world);
            dMass barMass;
            dMassSetBoxTotal(&barMass, mass, 2 * halfLength, 0.1, 0.1);
            dBodySetMass(bar, &barMass);
            dBodySetPosition(bar, halfLength, 0, 0);
            dJointID hinge = dJointCreateHinge(world, nullptr);
            dJointAttach(hinge, bar, nullptr);
            // ODE converts anchor and axis using the body's current pose and takes that pose as
            // angle zero. The bar must therefore be placed and attached first, or the limits would
            // not count from horizontal.
            dJointSetHingeAnchor(hinge, 0, 0, 0);
            dJointSetHingeAxis(hinge, 0, 0, 1);
            dJointSetHingeParam(hinge, dParamLoStop, lower);
            dJointSetHingeParam(hinge, dParamHiStop, upper);
        },
        sampler);
    return angle;
}

double SliderPosition(const OxPlatform::PhysicsVector& axis, double lower, double upper, double seconds)
{
    dBodyID box = nullptr;
    double along = 0.0;
    struct Sampler : NoForces
    {
        dBodyID& Box;
        double& Along;
        OxPlatform::PhysicsVector Axis;
        void operator()(double)
        {
            const dReal* position = dBodyGetPosition(Box);
            // Projection onto the axis, a distance only if the axis has unit length.
            Along = position[0] * Axis.x + position[1] * Axis.y + position[2] * Axis.z;
        }
    } sampler{ {}, box, along, axis };
    SimulateJoints(
        seconds,
        [&](dWorldID world) {
            box = dBodyCreate(world);
            dMass boxMass;
            dMassSetBoxTotal(&boxMass, 1.0, 1, 1, 1);
            dBodySetMass(box, &boxMass);
            dBodySetPosition(box, 0, 0, 0);
            dJointID slider = dJointCreateSlider(world, nullptr);
            dJointAttach(slider, box, nullptr);
            dJointSetSliderAxis(slider, axis.x, axis.y, axis.z);
            // ODE measures a body attached to the world from where it was.
            dJointSetSliderParam(slider, dParamLoStop, lower);
            dJointSetSliderParam(slider, dParamHiStop, upper);
        },
        sampler);
    return along;
}

SpringMotion HangingSpring(double mass, double constant, double length, double damping, double seconds)
{
    dBodyID ball = nullptr;
    struct Sampler
    {
        dBodyID& Ball;
        double Constant, Length, Damping, Seconds;
        double Sum = 0.0;
        int Samples = 0;
        double Previous = 0.0;
        double FirstCrossing = -1.0, LastCrossing = -1.0;
        int Crossings = 0;
        double Mean = 0.0;
        // The spring pulls the ball up towards the anchor at the origin.
        void Before()
        {
            const dReal* position = dBodyGetPosition(Ball);
            const dReal* velocity = dBodyGetLinearVel(Ball);
            // Positive when stretched: at y = -1.2 with rest length 1 it is 0.2, and a constant of
            // 40 pulls up with 8. When shorter than the rest length, the spring pushes down.
            const double extension = -position[1] - Length;
            dBodyAddForce(Ball, 0, Constant * extension + Damping * -velocity[1], 0);
        }
        void operator()(double time)
        {
            const double stretched = -dBodyGetPosition(Ball)[1];
            // Averages only the second half, when a damped motion has had time to settle.
            if (time >= Seconds / 2) {
                Sum += stretched;
                ++Samples;
            }
            // Upward crossings of the rest length under the weight.
            if (Previous > Mean && stretched <= Mean && Mean > 0.0) {
                // Times start at Step, so -1 can safely mark that no crossing has been seen yet.
                if (FirstCrossing < 0)
                    FirstCrossing = time;
                LastCrossing = time;
                ++Crossings;
            }
            Previous = stretched;
        }
    } sampler{ ball, constant, length, damping, seconds };
    // Length at which the spring carries the weight: 1 + 1 * 9.81 / 40 = 1.24525. Crossings are
    // counted against it, so it must be set before the run, and constant must not be zero.
    sampler.Mean = length + mass * -Gravity / constant;
    SimulateJoints(
        seconds,
        [&](dWorldID world) {
            ball = dBodyCreate(world);
            dMass ballMass;
            dMassSetSphereTotal(&ballMass, mass, 0.1);
            dBodySetMass(ball, &ballMass);
            dBodySetPosition(ball, 0, -length, 0);
        },
        sampler);
    SpringMotion motion;
    motion.MeanLength = sampler.Samples ? sampler.Sum / sampler.Samples : 0.0;
    // N crossings span N - 1 periods: crossings at 0.5, 1.5 and 2.5 give (2.5 - 0.5) / 2 = 1. With
    // fewer than two, the period stays 0.
    if (sampler.Crossings > 1)
        motion.Period = (sampler.LastCrossing - sampler.FirstCrossing) / (sampler.Crossings - 1);
    return motion;
}

} // namespace odereference
