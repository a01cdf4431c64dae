#pragma once
// Phantoms and buoyancy. A phantom is a body turned into a volume that
// other bodies pass through: it takes part in no collision, and after each
// internal step it knows the movable bodies that take part in collision
// detection and intrude into it (their pair is not excluded by collision
// groups). A buoyancy attached to a phantom acts in every internal step on
// each intruder that the world simulates, by the part of its volume below a
// liquid surface:
//   lift         −ρ V g at the centroid of that part (g the world's gravity);
//   damping      −Damp ρ V u, u the velocity of that centroid relative to
//                the current: the liquid the body displaces holds it back
//                at the rate Damp per second, and its spin decays at the
//                rate Damp ρ V / m (m the body's mass);
//   friction     −Friction ρ A |u| u, A = V^(2/3) standing for the area the
//                liquid wets;
//   viscosity    −Viscosity ρ A u;
//   airplane     Airplane ρ A |u_s|² along the surface normal, u_s the part
//                of u along the surface: fast bodies plane up;
//   suction      −Suction ρ A (u·n)² n while a body partly below the
//                surface rises out of it: the liquid holds on to it.
// The drag never more than stops a body relative to the current within a
// step. Balls and solid hulls have volume; flat ledges have none. A body
// stays awake while it moves in the liquid.
//
// The world owns its phantoms with their buoyancies; a phantom goes with
// its body, and making a body a phantom again replaces its phantom.
#include <memory>
#include <vector>

#include "OxPhysicsTypes.h"

namespace OxPlatform {

class PhysicsBody;
class PhysicsWorld;
struct PhysicsPhantomState;

// The plane n·x = Offset with n a unit vector out of the liquid, and the
// velocity of the liquid's current (metres per second, world).
struct PhysicsLiquidSurface
{
    PhysicsVector Normal;
    double Offset = 0.0;
    PhysicsVector Current;

    // Through the three points, n = (b − a) × (c − a) normalised: the
    // liquid lies below points that go round counter-clockwise seen from
    // above. Points on one line give a surface without a normal, under
    // which nothing floats.
    static PhysicsLiquidSurface ThroughPoints(const PhysicsVector& a, const PhysicsVector& b, const PhysicsVector& c,
                                              const PhysicsVector& current);
    bool HasNormal() const;
};

struct PhysicsBuoyancyTemplate
{
    // Kilograms per cubic metre.
    double Density = 998.0;
    double Damp = 1.0;
    double Friction = 0.05;
    double Viscosity = 0.01;
    double Airplane = 0.0;
    double Suction = 0.1;
};

class PhysicsPhantom
{
public:
    ~PhysicsPhantom();
    PhysicsPhantom(const PhysicsPhantom&) = delete;
    PhysicsPhantom& operator=(const PhysicsPhantom&) = delete;

    PhysicsBody& GetBody() const { return m_Body; }
    // The intruders of the last internal step.
    const std::vector<PhysicsBody*>& GetIntruders() const { return m_Intruders; }
    void AddBuoyancy(const PhysicsBuoyancyTemplate& buoyancy, std::shared_ptr<const PhysicsLiquidSurface> surface);
    int GetBuoyancyCount() const;

private:
    friend class PhysicsWorld;
    friend struct PhysicsPhantomState;
    explicit PhysicsPhantom(PhysicsBody& body);

    PhysicsBody& m_Body;
    std::vector<PhysicsBody*> m_Intruders;
    std::unique_ptr<PhysicsPhantomState> m_State;
};

} // namespace OxPlatform
