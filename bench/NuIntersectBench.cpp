// Per-call box overlap and ray-box tests beside the header-only box helpers
// of the Bullet physics library, on the same data in the same run; each
// test's ratio (ours / Bullet's) is printed when the program ends.
#include "NuBbox.h"
#include "NuIntersect.h"
#include "NuRay.h"

#include <bullet/LinearMath/btAabbUtil2.h>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"

namespace {

// Times four kinds of box test, each on boxes and segments generated once and stored in both
// libraries' forms. A benchmark hands two callables to Compare, which passes one of them to Calls
// to be run over all kCount indices in every iteration. The captured bool chooses the side, and
// the capture's label completes the name by which main finds the pair. Both callables return 0 or
// 1, so the loops around them do the same work.
constexpr int kCount = 4096;

// Entry i of each vector describes the same box or segment, except that raySigns holds three
// entries per segment, starting at 3 * i.
struct Data
{
    std::vector<NuBbox> boxes;
    std::vector<NuRay> segments;
    std::vector<btVector3> bulletMin, bulletMax, rayFrom, rayTo, inverseDirection;
    std::vector<unsigned> raySigns;

    Data()
    {
        // The fixed seed gives repeated runs of one build the same data.
        std::mt19937 generator(5u);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f), size(0.2f, 4.0f);
        for (int index = 0; index < kCount; ++index) {
            // C++ leaves the evaluation order of these arguments open, so compilers may assign the
            // numbers to axes differently. The two libraries still agree, because both forms are
            // made from the same finished values.
            const NuVector center(coordinate(generator), coordinate(generator), coordinate(generator));
            const NuVector half(size(generator), size(generator), size(generator));
            boxes.emplace_back(center - half, center + half);
            const NuVector start(coordinate(generator), coordinate(generator), coordinate(generator));
            const NuVector end(coordinate(generator), coordinate(generator), coordinate(generator));
            segments.push_back(NuRay::FromPoints(start, end));
            // Bullet's bounds are copied from the finished box instead of being computed again, so
            // rounding cannot make the two differ.
            const NuBbox& box = boxes.back();
            bulletMin.emplace_back(box.Min.x, box.Min.y, box.Min.z);
            bulletMax.emplace_back(box.Max.x, box.Max.y, box.Max.z);
            rayFrom.emplace_back(start.x, start.y, start.z);
            rayTo.emplace_back(end.x, end.y, end.z);
            const NuVector d = end - start;
            // The direction is not normalised, so parameter 0 is the start of the segment and 1
            // its end. From x = 2 to x = -2, d.x is -4, the inverse is -0.25 and the sign entry is
            // 1.
            inverseDirection.emplace_back(1.0f / d.x, 1.0f / d.y, 1.0f / d.z);
            raySigns.push_back(d.x < 0.0f);
            raySigns.push_back(d.y < 0.0f);
            raySigns.push_back(d.z < 0.0f);
        }
    }
};

// The benchmarks call this before their timed loops, so generating the data is not measured.
const Data& TheData()
{
    static const Data data;
    return data;
}

// One side of a test over the data in every iteration: ours, or Bullet's
// when asked. Both sides make kCount calls per iteration.
template <typename Test>
void Calls(benchmark::State& state, Test test)
{
    // Passing the sum to DoNotOptimize keeps the compiler from dropping tests whose results are
    // otherwise unused.
    int hits = 0;
    for (auto _ : state) {
        for (int index = 0; index < kCount; ++index)
            hits += test(index);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <typename Ours, typename Peer>
void Compare(benchmark::State& state, bool bullet, Ours ours, Peer peer)
{
    // The choice is made once, outside the loop. Each callable has its own type, so the compiler
    // can inline it into its own copy of Calls.
    if (bullet)
        Calls(state, peer);
    else
        Calls(state, ours);
}

// Box i is tested against box i + 1, and the remainder pairs the last box, 4095, with box 0.
void AABBOverlap(benchmark::State& state, bool bullet)
{
    const Data& data = TheData();
    Compare(
        state, bullet,
        [&](int index) { return NuIntersect::AABBAABB(data.boxes[index], data.boxes[(index + 1) % kCount]); },
        [&](int index) {
            const int other = (index + 1) % kCount;
            return TestAabbAgainstAabb2(data.bulletMin[index], data.bulletMax[index], data.bulletMin[other],
                                        data.bulletMax[other])
                       ? 1
                       : 0;
        });
}

// Hit-only ray test (no divisions) beside Bullet's slab test with the
// inverse direction and signs precomputed, over the whole forward ray.
void RayBoxHit(benchmark::State& state, bool bullet)
{
    const Data& data = TheData();
    Compare(
        state, bullet, [&](int index) { return NuIntersect::RayBox(data.segments[index], data.boxes[index]); },
        [&](int index) {
            // btRayAabb2 uses the signs as indices into this array to find the near and far plane
            // on each axis, so the minimum has to come first.
            const btVector3 bounds[2] = { data.bulletMin[index], data.bulletMax[index] };
            btScalar tmin = 0;
            // BT_LARGE_FLOAT as the upper limit leaves the ray without a practical end, while 0
            // cuts off what lies behind the start.
            return btRayAabb2(data.rayFrom[index], data.inverseDirection[index], &data.raySigns[3 * index], bounds,
                              tmin, 0.0f, BT_LARGE_FLOAT)
                       ? 1
                       : 0;
        });
}

// Hit-only segment test beside Bullet's slab test with precomputed inverse
// direction and signs, limited to the segment's parameter range.
void SegmentBoxHit(benchmark::State& state, bool bullet)
{
    const Data& data = TheData();
    Compare(
        state, bullet, [&](int index) { return NuIntersect::SegmentBox(data.segments[index], data.boxes[index]); },
        [&](int index) {
            const btVector3 bounds[2] = { data.bulletMin[index], data.bulletMax[index] };
            btScalar tmin = 0;
            // The limits 0 and 1 are the two end points, because the inverse direction comes from
            // the full difference end - start.
            return btRayAabb2(data.rayFrom[index], data.inverseDirection[index], &data.raySigns[3 * index], bounds,
                              tmin, 0.0f, 1.0f)
                       ? 1
                       : 0;
        });
}

// The entry point and normal of a segment beside Bullet's btRayAabb, which
// computes the same.
void SegmentBoxWithPoints(benchmark::State& state, bool bullet)
{
    const Data& data = TheData();
    Compare(
        state, bullet,
        [&](int index) {
            NuVector in, normal;
            const int result = NuIntersect::SegmentBox(data.segments[index], data.boxes[index], in, nullptr, &normal);
            // Only the hit flag is returned, so the computed point has to be kept alive
            // explicitly.
            benchmark::DoNotOptimize(in);
            return result != 0 ? 1 : 0;
        },
        [&](int index) {
            // Bullet reads this as the farthest parameter allowed and overwrites it on a hit, so
            // every call needs a fresh 1.0 to cover the whole segment.
            btScalar parameter = 1.0f;
            btVector3 normal;
            const bool hit = btRayAabb(data.rayFrom[index], data.rayTo[index], data.bulletMin[index],
                                       data.bulletMax[index], parameter, normal);
            benchmark::DoNotOptimize(parameter);
            return hit ? 1 : 0;
        });
}

} // namespace

// The label is appended after a slash, as in "AABBOverlap/NuIntersect", and main builds the same
// string to look up the result.
BENCHMARK_CAPTURE(AABBOverlap, NuIntersect, false);
BENCHMARK_CAPTURE(AABBOverlap, Bullet, true);
BENCHMARK_CAPTURE(RayBoxHit, NuIntersect, false);
BENCHMARK_CAPTURE(RayBoxHit, Bullet, true);
BENCHMARK_CAPTURE(SegmentBoxHit, NuIntersect, false);
BENCHMARK_CAPTURE(SegmentBoxHit, Bullet, true);
BENCHMARK_CAPTURE(SegmentBoxWithPoints, NuIntersect, false);
BENCHMARK_CAPTURE(SegmentBoxWithPoints, Bullet, true);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A new test needs an entry here as well as its two registrations, or its ratio is not
    // printed.
    for (const char* test : { "AABBOverlap", "RayBoxHit", "SegmentBoxHit", "SegmentBoxWithPoints" }) {
        const std::string ours = std::string(test) + "/NuIntersect";
        const std::string peer = std::string(test) + "/Bullet";
        BenchRatio::PrintRatio(ours.c_str(), peer.c_str(), "Bullet's box helpers", 1.0);
    }
    benchmark::Shutdown();
    return 0;
}
