#pragma once
// The small scenes the rigid-body layer's tests build: movable and fixed
// templates, box surfaces, a square floor of triangles (tilted or not) and
// frames of steps.
#include <cmath>
#include <memory>
#include <vector>

#include "OxPhysicsWorld.h"

namespace physicsscenes {

using namespace OxPlatform;

constexpr double Gravity = 9.81;
constexpr double Frame = 0.02;

inline PhysicsTemplate Movable(double mass = 1.0)
{
    PhysicsTemplate bodyTemplate;
    bodyTemplate.Mass = mass;
    bodyTemplate.Material = { 0.7, 0.0 };
    return bodyTemplate;
}

inline PhysicsTemplate Fixed()
{
    PhysicsTemplate bodyTemplate;
    bodyTemplate.Fixed = true;
    bodyTemplate.Material = { 1.0, 0.0 };
    return bodyTemplate;
}

inline std::shared_ptr<PhysicsSurface> BoxSurface(PhysicsVector half)
{
    std::vector<PhysicsVector> corners;
    for (int corner = 0; corner < 8; ++corner)
        corners.push_back({ corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z });
    PhysicsSurfaceBuilder builder;
    builder.AddConvexLedge(corners.data(), static_cast<int>(corners.size()));
    return builder.Compile();
}

// A square of cells × cells quads of two triangles each, centred on the
// origin in the plane y = 0, tilted about Z so that it goes down along +X.
inline std::shared_ptr<PhysicsSurface> Floor(double size, int cells, double tilt = 0.0)
{
    PhysicsSurfaceBuilder builder;
    const double c = std::cos(tilt), s = std::sin(tilt);
    auto point = [&](int i, int j) {
        const double x = -size / 2 + size * i / cells;
        const double z = -size / 2 + size * j / cells;
        return PhysicsVector{ x * c, -x * s, z };
    };
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            builder.AddTriangleLedge(point(i, j), point(i, j + 1), point(i + 1, j + 1));
            builder.AddTriangleLedge(point(i, j), point(i + 1, j + 1), point(i + 1, j));
        }
    return builder.Compile();
}

inline PhysicsBody* Ground(PhysicsWorld& world)
{
    PhysicsBody* ground = world.CreatePolygonBody(Floor(20.0, 10), Fixed(), {}, {});
    ground->EnableCollisionDetection(true);
    return ground;
}

inline void Advance(PhysicsWorld& world, double seconds, double step = Frame)
{
    for (double time = 0.0; time < seconds - 1e-9; time += step)
        world.Simulate(step);
}

} // namespace physicsscenes
