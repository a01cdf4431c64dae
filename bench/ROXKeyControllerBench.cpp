// 10,000 controllers of 50 keys per family, each evaluated at a random time
// per iteration: linear positions beside glm::mix, linear rotations beside
// glm::slerp, TCB positions beside glm::hermite through tangents computed
// once, each peer finding its segment by the same binary search. TCB
// rotations and Bezier positions run beside the nearest of those loops.
// Each benchmark times ours and its peer in the same iterations; after the
// run one line per pair prints the time ratio (ours / peer).
#include "BenchRatio.h"

#include "ROXKeyController.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/spline.hpp>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kControllers = 10000;
constexpr int kKeys = 50;
constexpr float kLength = 100.0f;

std::vector<float> RandomTimes()
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> time(0.0f, kLength);
    std::vector<float> times(kControllers);
    for (float& value : times)
        value = time(random);
    return times;
}

float KeyTime(int key) { return kLength * static_cast<float>(key) / (kKeys - 1); }

NuQuaternion RandomRotation(std::mt19937& random)
{
    std::normal_distribution<float> value;
    const NuQuaternion q(value(random), value(random), value(random), value(random));
    const float length = std::sqrt(q.Dot(q));
    return NuQuaternion(q.x / length, q.y / length, q.z / length, q.w / length);
}

// A key of the controller's family at a time, holding the value it reads.
void AddKey(OXAnimController& controller, uint32_t type, float time, const NuVector& position,
            const NuQuaternion& rotation)
{
    auto add = [&](auto key) {
        key.Time = time;
        controller.AddKey(&key);
    };
    auto withValue = [&](auto key) {
        key.Value = position;
        add(key);
    };
    auto withRotation = [&](auto key) {
        key.Rotation = rotation;
        add(key);
    };
    switch (type) {
    case OX_LINEARPOSITION_CONTROLLER: withValue(OXPositionKey()); break;
    case OX_LINEARROTATION_CONTROLLER: withRotation(OXRotationKey()); break;
    case OX_TCBPOSITION_CONTROLLER: withValue(OXTCBPositionKey()); break;
    case OX_TCBROTATION_CONTROLLER: withRotation(OXTCBRotationKey()); break;
    default: withValue(OXBezierKey()); break;
    }
}

// Controllers of one type with random keys; the same values for the peers.
struct Family {
    std::vector<std::unique_ptr<OXAnimController>> Controllers;
    std::vector<glm::vec3> Values;  // kControllers x kKeys
    std::vector<glm::quat> Rotations;
    std::vector<glm::vec3> Leaving, Arriving;
};

Family MakeFamily(uint32_t type)
{
    Family family;
    std::mt19937 random(type);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (int c = 0; c < kControllers; ++c) {
        family.Controllers.emplace_back(CreateAnimController(type, kLength));
        OXAnimController& controller = *family.Controllers.back();
        for (int k = 0; k < kKeys; ++k) {
            const NuVector position(value(random), value(random), value(random));
            const NuQuaternion rotation = RandomRotation(random);
            family.Values.emplace_back(position.x, position.y, position.z);
            family.Rotations.emplace_back(rotation.w, rotation.x, rotation.y, rotation.z);
            AddKey(controller, type, KeyTime(k), position, rotation);
        }
        // Derived tangents are built once, at the first evaluation.
        NuQuaternion ignored;
        controller.Evaluate(0.5f, &ignored);
    }
    // Catmull-Rom tangents (neutral tension, continuity and bias) for hermite.
    for (int c = 0; c < kControllers; ++c)
        for (int k = 0; k < kKeys; ++k) {
            const glm::vec3* keys = &family.Values[static_cast<size_t>(c) * kKeys];
            const glm::vec3 back = k > 0 ? keys[k] - keys[k - 1] : keys[1] - keys[0];
            const glm::vec3 forward = k < kKeys - 1 ? keys[k + 1] - keys[k] : keys[k] - keys[k - 1];
            family.Leaving.push_back(0.5f * (back + forward));
            family.Arriving.push_back(0.5f * (back + forward));
        }
    return family;
}

// The same search the controllers run over the same times.
inline int FindSegment(float time, float& u)
{
    int lo = 0, hi = kKeys - 1;
    if (time <= KeyTime(0)) {
        u = 0.0f;
        return 0;
    }
    while (lo < hi - 1) {
        const int mid = (lo + hi) >> 1;
        if (time < KeyTime(mid))
            hi = mid;
        else
            lo = mid;
    }
    u = (time - KeyTime(lo)) / (KeyTime(hi) - KeyTime(lo));
    return lo;
}

// The controllers of the family at their times.
template <class Result>
void EvaluateOurs(Family& family, const std::vector<float>& times)
{
    Result result;
    for (int c = 0; c < kControllers; ++c)
        family.Controllers[c]->Evaluate(times[c], &result);
    benchmark::DoNotOptimize(result);
}

// A peer loop: the segment of every controller's time, then `segment`
// (the family, the first key of the segment in it, u) gives the value.
template <class Segment>
void EvaluatePeer(const Family& family, const std::vector<float>& times, Segment segment)
{
    for (int c = 0; c < kControllers; ++c) {
        float u;
        const int lo = FindSegment(times[c], u);
        benchmark::DoNotOptimize(segment(family, static_cast<size_t>(c) * kKeys + lo, u));
    }
}

const auto Mix = [](const Family& family, size_t lo, float u) {
    return glm::mix(family.Values[lo], family.Values[lo + 1], u);
};
const auto Slerp = [](const Family& family, size_t lo, float u) {
    return glm::slerp(family.Rotations[lo], family.Rotations[lo + 1], u);
};
const auto Hermite = [](const Family& family, size_t lo, float u) {
    return glm::hermite(family.Values[lo], family.Leaving[lo], family.Values[lo + 1], family.Arriving[lo + 1], u);
};

// Ours and the peer loop over the same keys and times in every iteration,
// in turns first, so that both see the same load of a shared machine.
template <class Result, class Segment>
void RunPair(benchmark::State& state, uint32_t type, Segment segment)
{
    Family family = MakeFamily(type);
    const std::vector<float> times = RandomTimes();
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, peer{};
    bool oursFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool mine = (turn == 0) == oursFirst;
            const Clock::time_point start = Clock::now();
            if (mine)
                EvaluateOurs<Result>(family, times);
            else
                EvaluatePeer(family, times, segment);
            (mine ? ours : peer) += Clock::now() - start;
        }
        oursFirst = !oursFirst;
    }
    const double iterations = static_cast<double>(state.iterations());
    BenchRatio::KeepPair(state, std::chrono::duration<double>(ours).count() / iterations,
                         std::chrono::duration<double>(peer).count() / iterations);
    state.SetItemsProcessed(state.iterations() * kControllers);
}

void BM_LinearPosition(benchmark::State& state) { RunPair<NuVector>(state, OX_LINEARPOSITION_CONTROLLER, Mix); }
void BM_LinearRotation(benchmark::State& state) { RunPair<NuQuaternion>(state, OX_LINEARROTATION_CONTROLLER, Slerp); }
void BM_TCBPosition(benchmark::State& state) { RunPair<NuVector>(state, OX_TCBPOSITION_CONTROLLER, Hermite); }
void BM_TCBRotation(benchmark::State& state) { RunPair<NuQuaternion>(state, OX_TCBROTATION_CONTROLLER, Slerp); }
void BM_BezierPosition(benchmark::State& state) { RunPair<NuVector>(state, OX_BEZIERPOSITION_CONTROLLER, Hermite); }

BENCHMARK(BM_LinearPosition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearRotation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TCBPosition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TCBRotation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BezierPosition)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintPairRatio("BM_LinearPosition", "a glm::mix loop", 1.5);
    BenchRatio::PrintPairRatio("BM_LinearRotation", "a glm::slerp loop", 1.2);
    BenchRatio::PrintPairRatio("BM_TCBPosition", "a glm::hermite loop", 1.2);
    // Squad is three slerps, two of them along arcs measured once per segment.
    BenchRatio::PrintPairRatio("BM_TCBRotation", "a glm::slerp loop (squad: three slerps)", 2.5);
    BenchRatio::PrintPairRatio("BM_BezierPosition", "a glm::hermite loop (the same cubic)", 1.5);
    benchmark::Shutdown();
    return 0;
}
