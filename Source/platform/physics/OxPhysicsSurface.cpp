#include "OxPhysicsSurface.h"

#include <algorithm>
#include <cmath>

#include "OxPhysicsInternals.h"

namespace OxPlatform {

namespace {

bool IsUsable(const PhysicsVector& point)
{
    auto usable = [](double value) {
        return std::isfinite(value) && std::fabs(value) <= PhysicsSurfaceBuilder::LargestCoordinate;
    };
    return usable(point.x) && usable(point.y) && usable(point.z);
}

bool AllFinite(const MassProperties& mass)
{
    bool finite = std::isfinite(mass.Volume) && std::isfinite(mass.Centroid.x) && std::isfinite(mass.Centroid.y) &&
                  std::isfinite(mass.Centroid.z);
    for (const auto& row : mass.Inertia)
        for (double element : row)
            finite = finite && std::isfinite(element);
    return finite;
}

std::unique_ptr<btCollisionShape> LedgeShape(const PhysicsSurface::Ledge& ledge)
{
    std::unique_ptr<btCollisionShape> shape;
    if (ledge.IsTriangle) {
        shape = std::make_unique<btTriangleShape>(ToBullet(ledge.Points[0]), ToBullet(ledge.Points[1]),
                                                  ToBullet(ledge.Points[2]));
    } else {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const PhysicsVector& point : ledge.Points)
            hull->addPoint(ToBullet(point), false);
        hull->recalcLocalAabb();
        shape = std::move(hull);
    }
    shape->setMargin(static_cast<btScalar>(PhysicsSurface::Margin));
    return shape;
}

} // namespace

PhysicsSurface::~PhysicsSurface() = default;

bool PhysicsSurface::HasOnlyTriangles() const
{
    return std::all_of(m_Ledges.begin(), m_Ledges.end(), [](const Ledge& ledge) { return ledge.IsTriangle; });
}

PhysicsShapeKind PhysicsSurface::GetShapeKind(bool fixed) const
{
    if (fixed && HasOnlyTriangles())
        return PhysicsShapeKind::TriangleMesh;
    if (m_Ledges.size() > 1)
        return PhysicsShapeKind::Compound;
    return m_Ledges.front().IsTriangle ? PhysicsShapeKind::Triangle : PhysicsShapeKind::ConvexHull;
}

SurfaceShapes& PhysicsSurface::Shapes() const
{
    if (m_Shapes)
        return *m_Shapes;
    m_Shapes = std::make_unique<SurfaceShapes>();
    SurfaceShapes& shapes = *m_Shapes;
    for (const Ledge& ledge : m_Ledges)
        shapes.Ledges.push_back(LedgeShape(ledge));
    if (m_Ledges.size() > 1) {
        shapes.Compound = std::make_unique<btCompoundShape>(true, static_cast<int>(m_Ledges.size()));
        for (const std::unique_ptr<btCollisionShape>& ledge : shapes.Ledges)
            shapes.Compound->addChildShape(btTransform::getIdentity(), ledge.get());
    }
    if (HasOnlyTriangles()) {
        shapes.Mesh = std::make_unique<btTriangleMesh>(true, false);
        for (const Ledge& ledge : m_Ledges)
            shapes.Mesh->addTriangle(ToBullet(ledge.Points[0]), ToBullet(ledge.Points[1]), ToBullet(ledge.Points[2]),
                                     false);
        shapes.MeshShape = std::make_unique<btBvhTriangleMeshShape>(shapes.Mesh.get(), true, true);
        shapes.MeshShape->setMargin(static_cast<btScalar>(Margin));
    }
    return shapes;
}

bool PhysicsSurfaceBuilder::AddConvexLedge(const PhysicsVector* points, int count)
{
    if (!points || count < 3)
        return false;
    for (int index = 0; index < count; ++index)
        if (!IsUsable(points[index]))
            return false;
    if (count == 3)
        return AddTriangleLedge(points[0], points[1], points[2]);
    ConvexHull hull = ComputeConvexHull(points, count);
    if (hull.Shape == ConvexHull::Kind::None)
        return false;
    PhysicsSurface::Ledge ledge;
    ledge.Points = hull.Vertices;
    m_Ledges.push_back(std::move(ledge));
    if (hull.Shape == ConvexHull::Kind::Solid)
        m_Solids.push_back(std::move(hull));
    return true;
}

bool PhysicsSurfaceBuilder::AddTriangleLedge(const PhysicsVector& a, const PhysicsVector& b, const PhysicsVector& c)
{
    if (!IsUsable(a) || !IsUsable(b) || !IsUsable(c))
        return false;
    const PhysicsVector corners[3] = { a, b, c };
    // Three points on one line or one spot bound no triangle.
    if (ComputeConvexHull(corners, 3).Shape == ConvexHull::Kind::None)
        return false;
    PhysicsSurface::Ledge ledge;
    ledge.Points.assign(corners, corners + 3);
    ledge.IsTriangle = true;
    m_Ledges.push_back(std::move(ledge));
    return true;
}

std::shared_ptr<PhysicsSurface> PhysicsSurfaceBuilder::Compile()
{
    std::vector<PhysicsSurface::Ledge> ledges;
    std::vector<ConvexHull> solids;
    ledges.swap(m_Ledges);
    solids.swap(m_Solids);
    if (ledges.empty())
        return nullptr;
    std::shared_ptr<PhysicsSurface> surface(new PhysicsSurface());
    const PhysicsVector& first = ledges.front().Points.front();
    surface->m_Minimum = first;
    surface->m_Maximum = first;
    for (const PhysicsSurface::Ledge& ledge : ledges)
        for (const PhysicsVector& point : ledge.Points) {
            surface->m_Minimum = { std::min(surface->m_Minimum.x, point.x), std::min(surface->m_Minimum.y, point.y),
                                   std::min(surface->m_Minimum.z, point.z) };
            surface->m_Maximum = { std::max(surface->m_Maximum.x, point.x), std::max(surface->m_Maximum.y, point.y),
                                   std::max(surface->m_Maximum.z, point.z) };
        }
    VolumeIntegrator integrator(first);
    for (const ConvexHull& solid : solids)
        integrator.AddSolid(solid);
    surface->m_Mass = integrator.Result();
    if (!AllFinite(surface->m_Mass))
        return nullptr;
    surface->m_Ledges = std::move(ledges);
    return surface;
}

} // namespace OxPlatform
