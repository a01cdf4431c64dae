/*
 * Collects convex ledges, compiles them into one shared surface and derives what bodies need from
 * it. The builder checks points, keeps a ledge for each accepted list and a second copy of each
 * solid hull for the mass; Compile joins them with their bounds and volume integrals. A compiled
 * surface makes its Bullet shapes when first asked and keeps them: Shapes in the surface's own
 * frame, CentredShapes about the mass centre. The second builds on the first, because its compound
 * refers to the same ledge shapes.
 */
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

// The ledge's shape, its points taken into a frame.
std::unique_ptr<btCollisionShape> LedgeShape(const PhysicsSurface::Ledge& ledge,
                                             const btTransform& into = btTransform::getIdentity())
{
    std::unique_ptr<btCollisionShape> shape;
    if (ledge.IsTriangle) {
        shape = std::make_unique<btTriangleShape>(into(ToBullet(ledge.Points[0])), into(ToBullet(ledge.Points[1])),
                                                  into(ToBullet(ledge.Points[2])));
    } else {
        auto hull = std::make_unique<TightHullShape>();
        for (const PhysicsVector& point : ledge.Points)
            hull->addPoint(into(ToBullet(point)), false);
        // The points were added without updating the bounds each time, so the bounds must be
        // computed once here, after the last point.
        hull->recalcLocalAabb();
        shape = std::move(hull);
    }
    shape->setMargin(static_cast<btScalar>(PhysicsSurface::Margin));
    return shape;
}

// A box around points that enclose no volume, as thick as the margin at least.
MassProperties BoxAround(const PhysicsSurface& surface)
{
    const PhysicsVector& low = surface.GetBoundsMinimum();
    const PhysicsVector& high = surface.GetBoundsMaximum();
    // A flat 2 by 2 square gets half sizes 1, 1 and 0.004, hence a volume of 0.032 instead of 0,
    // and the division by volume in ComputeMassFrame stays possible.
    const double half[3] = { std::max((high.x - low.x) * 0.5, PhysicsSurface::Margin),
                             std::max((high.y - low.y) * 0.5, PhysicsSurface::Margin),
                             std::max((high.z - low.z) * 0.5, PhysicsSurface::Margin) };
    MassProperties box;
    box.Volume = 8.0 * half[0] * half[1] * half[2];
    box.Centroid = { (low.x + high.x) * 0.5, (low.y + high.y) * 0.5, (low.z + high.z) * 0.5 };
    for (int axis = 0; axis < 3; ++axis) {
        const double other1 = half[(axis + 1) % 3];
        const double other2 = half[(axis + 2) % 3];
        box.Inertia[axis][axis] = box.Volume / 3.0 * (other1 * other1 + other2 * other2);
    }
    return box;
}

} // namespace

PhysicsSurface::~PhysicsSurface() = default;

bool PhysicsSurface::HasOnlyTriangles() const
{
    return std::all_of(m_Ledges.begin(), m_Ledges.end(), [](const Ledge& ledge) { return ledge.IsTriangle; });
}

// The order of the tests matters: a fixed surface of triangles is a mesh even with a single ledge,
// while the same two triangles on a movable body form a compound. At least one ledge is required,
// which Compile ensures.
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
        // The compound and the mesh shape below refer to their parts without owning them;
        // SurfaceShapes holds both sides, so they live equally long.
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

SurfaceShapes& PhysicsSurface::CentredShapes() const
{
    SurfaceShapes& shapes = Shapes();
    if (shapes.HasCentred)
        return shapes;
    // Set before the attempt, so a failure is remembered too: later calls return at once with a
    // null CentredShape, and CreatePolygonBody then refuses the body.
    shapes.HasCentred = true;
    if (!ComputeMassFrame(*this, nullptr, shapes.Centred))
        return shapes;
    const btTransform into = shapes.Centred.Frame.inverse();
    // A single ledge has its points moved into the mass frame, which saves the compound; several
    // ledges share their existing shapes, each placed by the same transform.
    if (m_Ledges.size() == 1) {
        shapes.CentredShape = LedgeShape(m_Ledges.front(), into);
        return shapes;
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(m_Ledges.size()));
    for (const std::unique_ptr<btCollisionShape>& ledge : shapes.Ledges)
        compound->addChildShape(into, ledge.get());
    shapes.CentredShape = std::move(compound);
    return shapes;
}

// Gives the mass frame and the moments for one kilogram; callers multiply the moments by the
// body's mass. Without a centre the centroid is used. On failure the frame is left untouched.
bool ComputeMassFrame(const PhysicsSurface& surface, const PhysicsVector* centre, MassFrame& frame)
{
    const MassProperties& solid = surface.GetMassProperties();
    const PhysicsVector& low = surface.GetBoundsMinimum();
    const PhysicsVector& high = surface.GetBoundsMaximum();
    // The threshold grows with the cube of the longest side: a surface 2 m long needs more than
    // 8e-9 cubic metres to count as solid.
    const double extent = std::max({ high.x - low.x, high.y - low.y, high.z - low.z });
    // Hulls thinner than this are flat for the mass: their volume is noise.
    const bool hasVolume = solid.Volume > 1e-9 * extent * extent * extent;
    const MassProperties distribution = hasVolume ? solid : BoxAround(surface);
    const PhysicsVector point = centre ? *centre : distribution.Centroid;
    double tensor[3][3];
    distribution.InertiaAbout(point, tensor);
    // Dividing by the volume turns the integrals, taken at density one, into values per unit of
    // mass.
    for (auto& row : tensor)
        for (double& element : row)
            element /= distribution.Volume;
    double axes[3][3];
    double moments[3];
    PrincipalAxes(tensor, axes, moments);
    btMatrix3x3 basis;
    for (int row = 0; row < 3; ++row) {
        if (!std::isfinite(moments[row]))
            return false;
        for (int column = 0; column < 3; ++column)
            basis[row][column] = static_cast<btScalar>(axes[row][column]);
    }
    frame.Frame = btTransform(basis, ToBullet(point));
    // Rounding can push a vanishing moment slightly below zero, and a negative inertia would turn
    // the body against the torque.
    frame.UnitMoments = { std::max(moments[0], 0.0), std::max(moments[1], 0.0), std::max(moments[2], 0.0) };
    return true;
}

// Three points go the triangle way, so they are kept as given corners; more points are replaced by
// the vertices of their hull. A flat hull gets no faces and adds nothing to the mass.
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
    if (hull.Shape == ConvexHull::Kind::Solid)
        ledge.Faces = hull.Triangles;
    m_Ledges.push_back(std::move(ledge));
    // The hull is moved away last, after its vertices and faces have been copied into the ledge.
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
    // Swapping first empties the builder on every way out, the null results included.
    std::vector<PhysicsSurface::Ledge> ledges;
    std::vector<ConvexHull> solids;
    ledges.swap(m_Ledges);
    solids.swap(m_Solids);
    if (ledges.empty())
        return nullptr;
    std::shared_ptr<PhysicsSurface> surface(new PhysicsSurface());
    const PhysicsVector& first = ledges.front().Points.front();
    // Starting from a real point keeps the origin out of the bounds: points with x from 5 to 7
    // give 5 to 7, not 0 to 7.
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
