#pragma once
// Collision surfaces: convex ledges (the convex hull of a point list, or one
// flat triangle) collected by a builder and compiled into one surface that
// any number of bodies share. A surface keeps the volume, centroid and
// inertia of its solid ledges for the bodies' mass properties, and makes its
// collision shapes on first use.
#include <array>
#include <memory>
#include <vector>

#include "OxConvexHull.h"
#include "OxMassProperties.h"

namespace OxPlatform {

struct SurfaceShapes;

// What a body's collision shape is made of, in the order the layer chooses
// it: a ball; one ledge (a convex hull or a triangle); several ledges in one
// compound; the triangles of a fixed surface made of triangles only.
enum class PhysicsShapeKind { Ball, ConvexHull, Triangle, Compound, TriangleMesh };

class PhysicsSurface
{
public:
    // Collision shapes keep this far apart from others (metres).
    static constexpr double Margin = 0.004;

    struct Ledge
    {
        // The hull's vertices, or the triangle's three corners.
        std::vector<PhysicsVector> Points;
        // A solid hull's faces, counter-clockwise seen from outside; none
        // for a flat ledge.
        std::vector<std::array<int, 3>> Faces;
        bool IsTriangle = false;
    };

    ~PhysicsSurface();
    PhysicsSurface(const PhysicsSurface&) = delete;
    PhysicsSurface& operator=(const PhysicsSurface&) = delete;

    const std::vector<Ledge>& GetLedges() const { return m_Ledges; }
    bool HasOnlyTriangles() const;
    // The solid ledges' volume integrals (volume 0 when every ledge is flat).
    const MassProperties& GetMassProperties() const { return m_Mass; }
    const PhysicsVector& GetBoundsMinimum() const { return m_Minimum; }
    const PhysicsVector& GetBoundsMaximum() const { return m_Maximum; }

    PhysicsShapeKind GetShapeKind(bool fixed) const;
    // The layer's own shapes, made on first use; the centred ones (null when
    // the mass has no frame) on their own first use.
    SurfaceShapes& Shapes() const;
    SurfaceShapes& CentredShapes() const;

private:
    friend class PhysicsSurfaceBuilder;
    PhysicsSurface() = default;

    std::vector<Ledge> m_Ledges;
    MassProperties m_Mass;
    PhysicsVector m_Minimum;
    PhysicsVector m_Maximum;
    mutable std::unique_ptr<SurfaceShapes> m_Shapes;
};

class PhysicsSurfaceBuilder
{
public:
    // Beyond this a coordinate is no position in a world (and the collision
    // arithmetic would overflow): the ledge is refused.
    static constexpr double LargestCoordinate = 1.0e12;

    // Fewer than three points, points on one line or one spot, or a point
    // that is not finite make no ledge; three points make a flat triangle;
    // more their convex hull. True when a ledge was added.
    bool AddConvexLedge(const PhysicsVector* points, int count);
    bool AddTriangleLedge(const PhysicsVector& a, const PhysicsVector& b, const PhysicsVector& c);
    int GetLedgeCount() const { return static_cast<int>(m_Ledges.size()); }

    // One surface of every ledge added, or null without ledges; the builder
    // is empty afterwards.
    std::shared_ptr<PhysicsSurface> Compile();

private:
    std::vector<PhysicsSurface::Ledge> m_Ledges;
    std::vector<ConvexHull> m_Solids;
};

} // namespace OxPlatform
