// The curve collision's segment-box test against an exact kernel's
// intersection of a segment and an axis-aligned box, on random cases.
#include <gtest/gtest.h>

#include <random>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>

#include "Blocks/ToolboxCurveBlocks.h"

namespace toolboxtest {
namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;

TEST(SegmentBoxOracle, AgreesWithExactIntersection)
{
    // A fixed seed makes a failing case number come up again on the next run.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto coordinate = [&](float range) { return (unit(random) * 2.0f - 1.0f) * range; };
    int hits = 0;
    constexpr int Cases = 20000;
    for (int index = 0; index < Cases; ++index) {
        NuVector corner(coordinate(2.0f), coordinate(2.0f), coordinate(2.0f));
        // The size is at least 0.01 on each axis, so Max lies above Min and no box is flat.
        NuVector size(unit(random) * 3.0f + 0.01f, unit(random) * 3.0f + 0.01f, unit(random) * 3.0f + 0.01f);
        const NuBbox box(corner, corner + size);
        const NuVector a(coordinate(4.0f), coordinate(4.0f), coordinate(4.0f));
        const NuVector b(coordinate(4.0f), coordinate(4.0f), coordinate(4.0f));
        // Built from the box's rounded floats, not from corner and size, and the kernel converts
        // floats exactly. Both tests therefore judge the very same numbers.
        const Kernel::Iso_cuboid_3 cuboid(Kernel::Point_3(box.Min.x, box.Min.y, box.Min.z),
                                          Kernel::Point_3(box.Max.x, box.Max.y, box.Max.z));
        const Kernel::Segment_3 segment(Kernel::Point_3(a.x, a.y, a.z), Kernel::Point_3(b.x, b.y, b.z));
        // The cuboid is solid here: a segment wholly inside it, or one that only touches a face,
        // counts as a hit.
        const bool expected = CGAL::do_intersect(segment, cuboid);
        hits += expected ? 1 : 0;
        EXPECT_EQ(SegmentCrossesBox(a, b, box), expected) << "case " << index;
    }
    // Both answers are well represented.
    EXPECT_GT(hits, Cases / 20);
    EXPECT_LT(hits, Cases * 19 / 20);
}

} // namespace
} // namespace toolboxtest
