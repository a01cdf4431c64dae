/*
 * Sorts a point list by the dimensions it spans and builds the matching hull. ComputeConvexHull
 * rejects unusable input, SpanOf measures the spread and finds a plane normal, and SolidHull runs
 * qhull on points that fill space. Points in one plane, and those qhull refuses, go to FlatHull,
 * which works in two coordinates within that plane. Vertices are copies of input points, and
 * triangles index into the hull's own vertex list.
 */
#include "OxConvexHull.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

namespace OxPlatform {

namespace {

// Below this fraction of the points' extent a distance counts as none: the
// points then lie on one line, or in one plane.
constexpr double RelativeTolerance = 1e-9;

PhysicsVector Minus(const PhysicsVector& a, const PhysicsVector& b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
double Dot(const PhysicsVector& a, const PhysicsVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
PhysicsVector Cross(const PhysicsVector& a, const PhysicsVector& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
double Length(const PhysicsVector& a) { return std::sqrt(Dot(a, a)); }

bool IsFinite(const PhysicsVector& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// qhull reports its errors on a stream; the layer reports by its result.
FILE* QuietStream()
{
    static FILE* stream = std::fopen("/dev/null", "w");
    return stream;
}

// How many dimensions the points span, with the plane's normal when two.
struct Span
{
    int Dimensions = 0;
    PhysicsVector Normal;
};

// Needs at least one point. One spot and one line both come back as 0 dimensions, since neither
// has a usable plane; the normal is set only for 2 or 3.
Span SpanOf(const PhysicsVector* points, int count)
{
    Span span;
    const PhysicsVector& origin = points[0];
    int farthest = 0;
    double extent = 0.0;
    for (int index = 1; index < count; ++index) {
        const double distance = Length(Minus(points[index], origin));
        if (distance > extent) {
            extent = distance;
            farthest = index;
        }
    }
    // Scales with the input: an extent of 1000 tolerates a distance of 1e-6.
    const double tolerance = extent * RelativeTolerance;
    // Differences of finite points can still overflow to infinity, which would spoil every later
    // comparison.
    if (!(extent > 0.0) || !std::isfinite(extent))
        return span;
    const PhysicsVector axis = Minus(points[farthest], origin);
    PhysicsVector normal;
    double area = 0.0;
    for (int index = 1; index < count; ++index) {
        // The longest product belongs to the point farthest from the axis line, which gives the
        // most dependable normal.
        const PhysicsVector candidate = Cross(axis, Minus(points[index], origin));
        const double length = Length(candidate);
        if (length > area) {
            area = length;
            normal = candidate;
        }
    }
    // The cross product's length is the line's length times the distance.
    if (!(area > tolerance * extent))
        return span;
    normal = { normal.x / area, normal.y / area, normal.z / area };
    span.Dimensions = 2;
    span.Normal = normal;
    for (int index = 1; index < count; ++index)
        if (std::fabs(Dot(Minus(points[index], origin), normal)) > tolerance) {
            span.Dimensions = 3;
            break;
        }
    return span;
}

// The convex polygon of coplanar points (Andrew's monotone chain in the
// plane), its vertices in order around the normal.
ConvexHull FlatHull(const PhysicsVector* points, int count, const PhysicsVector& normal)
{
    const PhysicsVector& origin = points[0];
    // Crosses the normal with an axis it is not nearly parallel to, as the product would otherwise
    // be close to zero. For the normal (0, 0, 1) u is (0, 1, 0) and v is (-1, 0, 0), so u, v and
    // the normal are right-handed.
    PhysicsVector u = std::fabs(normal.x) < 0.9 ? Cross(normal, { 1.0, 0.0, 0.0 }) : Cross(normal, { 0.0, 1.0, 0.0 });
    const double length = Length(u);
    u = { u.x / length, u.y / length, u.z / length };
    const PhysicsVector v = Cross(normal, u);
    struct Planar
    {
        double U, V;
        int Index;
    };
    std::vector<Planar> planar(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index) {
        const PhysicsVector offset = Minus(points[index], origin);
        planar[static_cast<size_t>(index)] = { Dot(offset, u), Dot(offset, v), index };
    }
    std::sort(planar.begin(), planar.end(),
              [](const Planar& a, const Planar& b) { return a.U < b.U || (a.U == b.U && a.V < b.V); });
    // Positive when o, a, b turn counter-clockwise about the normal. Popping at zero as well drops
    // repeated points and points in the middle of an edge.
    auto turn = [](const Planar& o, const Planar& a, const Planar& b) {
        return (a.U - o.U) * (b.V - o.V) - (a.V - o.V) * (b.U - o.U);
    };
    std::vector<Planar> chain(planar.size() * 2);
    size_t size = 0;
    for (const Planar& point : planar) {
        while (size >= 2 && turn(chain[size - 2], chain[size - 1], point) <= 0.0)
            --size;
        chain[size++] = point;
    }
    // Runs back from the last point but one to close the polygon. The lower limit keeps the first
    // chain's end from being popped. A square ends with size 5: its four corners and the first one
    // again.
    for (size_t index = planar.size() - 1, lower = size + 1; index-- > 0;) {
        while (size >= lower && turn(chain[size - 2], chain[size - 1], planar[index]) <= 0.0)
            --size;
        chain[size++] = planar[index];
    }
    ConvexHull hull;
    // The first point stands at both ends of the chain, so fewer than four entries mean fewer than
    // three corners.
    if (size < 4)
        return hull;
    hull.Shape = ConvexHull::Kind::Flat;
    for (size_t index = 0; index + 1 < size; ++index)
        hull.Vertices.push_back(points[chain[index].Index]);
    return hull;
}

// False when qhull finds no solid (input thinner than its precision).
bool SolidHull(const PhysicsVector* points, int count, ConvexHull& hull)
{
    std::vector<coordT> coordinates(static_cast<size_t>(count) * 3);
    for (int index = 0; index < count; ++index) {
        coordinates[static_cast<size_t>(index) * 3] = points[index].x;
        coordinates[static_cast<size_t>(index) * 3 + 1] = points[index].y;
        coordinates[static_cast<size_t>(index) * 3 + 2] = points[index].z;
    }
    // The reentrant qhull keeps all its data in this object, so calls share no hull state; it must
    // be zeroed before its first use.
    qhT state;
    qhT* qh = &state;
    FILE* quiet = QuietStream();
    qh_zero(qh, quiet);
    // Qt splits facets with more than three vertices into triangles, so a cube's side yields two.
    char options[] = "qhull Qt";
    // False tells qhull that it does not own the coordinates; the vector frees them and must
    // outlive the run.
    const int exitCode = qh_new_qhull(qh, 3, count, coordinates.data(), False, options, nullptr, quiet);
    bool solid = exitCode == 0;
    if (solid) {
        // Maps an input index to its place in hull.Vertices, -1 while unused, so corners shared by
        // triangles are stored once and interior points not at all.
        std::vector<int> vertexOf(static_cast<size_t>(count), -1);
        facetT* facet;
        // The vertex order of a facet does not settle its winding. The cross product of two edges
        // is compared with qhull's outward normal, and two corners are swapped when they oppose.
        // Triangles without area are left out.
        FORALLfacets {
            int corners[3];
            int corner = 0;
            vertexT* vertex;
            vertexT** vertexp;
            FOREACHvertex_(facet->vertices) {
                // Counts on past three without storing, so that a facet with more corners is
                // recognised and skipped.
                if (corner < 3)
                    corners[corner] = qh_pointid(qh, vertex->point);
                ++corner;
            }
            if (corner != 3)
                continue;
            const PhysicsVector a = points[corners[0]];
            const PhysicsVector edgeB = Minus(points[corners[1]], a);
            const PhysicsVector edgeC = Minus(points[corners[2]], a);
            const PhysicsVector facing = Cross(edgeB, edgeC);
            if (Dot(facing, facing) == 0.0)
                continue;
            const PhysicsVector outward = { facet->normal[0], facet->normal[1], facet->normal[2] };
            if (Dot(facing, outward) < 0.0)
                std::swap(corners[1], corners[2]);
            std::array<int, 3> triangle{};
            for (int index = 0; index < 3; ++index) {
                int& mapped = vertexOf[static_cast<size_t>(corners[index])];
                if (mapped < 0) {
                    mapped = static_cast<int>(hull.Vertices.size());
                    hull.Vertices.push_back(points[corners[index]]);
                }
                triangle[static_cast<size_t>(index)] = mapped;
            }
            hull.Triangles.push_back(triangle);
        }
        // A tetrahedron, the smallest closed solid, has four triangles.
        solid = hull.Triangles.size() >= 4;
    }
    // Cleanup is needed after a failed run too. This call frees the long blocks, and
    // qh_memfreeshort then frees the short ones.
    qh_freeqhull(qh, !qh_ALL);
    int longMemory = 0;
    int totalMemory = 0;
    qh_memfreeshort(qh, &longMemory, &totalMemory);
    if (!solid) {
        hull.Vertices.clear();
        hull.Triangles.clear();
    } else {
        hull.Shape = ConvexHull::Kind::Solid;
    }
    return solid;
}

} // namespace

ConvexHull ComputeConvexHull(const PhysicsVector* points, int count)
{
    if (!points || count < 3)
        return {};
    // A NaN would make the comparisons in SpanOf and the sort order in FlatHull meaningless.
    for (int index = 0; index < count; ++index)
        if (!IsFinite(points[index]))
            return {};
    const Span span = SpanOf(points, count);
    if (span.Dimensions < 2)
        return {};
    ConvexHull hull;
    // When qhull refuses a very thin solid, the points are treated as flat along the normal SpanOf
    // found.
    if (span.Dimensions == 3 && SolidHull(points, count, hull))
        return hull;
    return FlatHull(points, count, span.Normal);
}

} // namespace OxPlatform
