/*
 * Computes the volume and centroid of the part of a convex hull or a ball that lies below a plane.
 * The hull path turns corners into signed heights above the plane, clips each triangle against it
 * and feeds the pieces to a running sum of signed tetrahedra, which is divided out once at the
 * end. The ball path uses closed formulas. Both return a default part, with zero volume, when
 * nothing lies below or the input is unusable.
 */
#include "OxSubmergedVolume.h"

#include <algorithm>
#include <cmath>

namespace OxPlatform {

namespace {

constexpr double Pi = 3.14159265358979323846;

PhysicsVector Add(const PhysicsVector& a, const PhysicsVector& b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
PhysicsVector Subtract(const PhysicsVector& a, const PhysicsVector& b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
PhysicsVector Scaled(const PhysicsVector& a, double factor) { return { a.x * factor, a.y * factor, a.z * factor }; }
double Dot(const PhysicsVector& a, const PhysicsVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

PhysicsVector Cross(const PhysicsVector& a, const PhysicsVector& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

// Accumulates the tetrahedra from the apex to triangles.
struct TetrahedronSums
{
    PhysicsVector Apex;
    double Volume = 0.0;
    PhysicsVector Moment;

    void Add(const PhysicsVector& a, const PhysicsVector& b, const PhysicsVector& c)
    {
        const PhysicsVector u = Subtract(a, Apex);
        const PhysicsVector v = Subtract(b, Apex);
        const PhysicsVector w = Subtract(c, Apex);
        // The sign follows the winding seen from Apex, so faces seen from outside subtract what
        // others count too much. Corners (1,0,0), (0,1,0), (0,0,1) with the apex at the origin
        // give 1/6.
        const double volume = Dot(u, Cross(v, w)) / 6.0;
        Volume += volume;
        // The tetrahedron's centroid is the mean of its corners.
        Moment = OxPlatform::Add(Moment, Scaled(OxPlatform::Add(OxPlatform::Add(a, b), OxPlatform::Add(c, Apex)),
                                                volume * 0.25));
    }

    SubmergedPart Result() const
    {
        SubmergedPart part;
        // The negated test also catches NaN, so the division below has a positive divisor.
        if (!(Volume > 0.0))
            return part;
        part.Volume = Volume;
        part.Centroid = Scaled(Moment, 1.0 / Volume);
        return part;
    }
};

} // namespace

SubmergedPart SubmergedHull(const std::vector<PhysicsVector>& points, const std::vector<std::array<int, 3>>& triangles,
                            const PhysicsVector& normal, double offset)
{
    if (points.empty() || triangles.empty())
        return {};
    std::vector<double> heights(points.size());
    bool below = false;
    bool above = false;
    PhysicsVector mean;
    for (size_t index = 0; index < points.size(); ++index) {
        heights[index] = Dot(normal, points[index]) - offset;
        below = below || heights[index] < 0.0;
        above = above || heights[index] > 0.0;
        mean = Add(mean, points[index]);
    }
    if (!below)
        return {};
    mean = Scaled(mean, 1.0 / static_cast<double>(points.size()));
    TetrahedronSums sums;
    // A point of the plane near the hull keeps the sums well conditioned.
    sums.Apex = above ? Subtract(mean, Scaled(normal, Dot(normal, mean) - offset)) : mean;
    for (const std::array<int, 3>& triangle : triangles) {
        // The triangle's part below the plane, at most four corners.
        PhysicsVector clipped[4];
        int count = 0;
        for (int corner = 0; corner < 3; ++corner) {
            const int from = triangle[static_cast<size_t>(corner)];
            const int to = triangle[static_cast<size_t>((corner + 1) % 3)];
            // One bad index drops the whole result, including triangles already summed.
            if (from < 0 || to < 0 || static_cast<size_t>(from) >= points.size() ||
                static_cast<size_t>(to) >= points.size())
                return {};
            const double start = heights[static_cast<size_t>(from)];
            const double end = heights[static_cast<size_t>(to)];
            // A corner on the plane is kept here, and the strict signs below add no crossing for
            // it, so it enters once.
            if (start <= 0.0)
                clipped[count++] = points[static_cast<size_t>(from)];
            if ((start < 0.0 && end > 0.0) || (start > 0.0 && end < 0.0)) {
                // Fraction of the edge up to the plane: heights -1 and 3 give -1 / (-1 - 3) =
                // 0.25.
                const double along = start / (start - end);
                const PhysicsVector& a = points[static_cast<size_t>(from)];
                clipped[count++] = Add(a, Scaled(Subtract(points[static_cast<size_t>(to)], a), along));
            }
        }
        // Splits the piece into a fan from its first corner: four corners give (0,1,2) and
        // (0,2,3), fewer than three give nothing.
        for (int corner = 1; corner + 1 < count; ++corner)
            sums.Add(clipped[0], clipped[corner], clipped[corner + 1]);
    }
    return sums.Result();
}

SubmergedPart SubmergedBall(const PhysicsVector& centre, double radius, const PhysicsVector& normal, double offset)
{
    SubmergedPart part;
    if (!(radius > 0.0))
        return part;
    // Depth of the cap, from 0 for a dry ball to 2r for one fully under. Radius 2 with the centre
    // 0.5 above the plane gives 1.5.
    const double height = std::clamp(radius - (Dot(normal, centre) - offset), 0.0, 2.0 * radius);
    if (height <= 0.0)
        return part;
    // With r = 1 and height 1 this is 2π/3, half the ball, and the centroid lies 3/8 from the
    // centre.
    part.Volume = Pi * height * height * (3.0 * radius - height) / 3.0;
    // A cap of height h has its centroid 3 (2r − h)² / (4 (3r − h)) from
    // the ball's centre, towards the cap.
    const double fromCentre = 3.0 * (2.0 * radius - height) * (2.0 * radius - height) / (4.0 * (3.0 * radius - height));
    part.Centroid = Subtract(centre, Scaled(normal, fromCentre));
    return part;
}

} // namespace OxPlatform
