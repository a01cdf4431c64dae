// A million positions along a curve of 64 control points, by the curve's
// length parameter, beside a glm Hermite loop that finds its segment by a
// binary search over the same lengths, both timed in the same iterations.
// After the run one line prints the time ratio (ours / peer) with the
// target beside it.
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "ROXCurve.h"
#include "ROXCurvePoint.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtx/spline.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int PointCount = 64;
constexpr int Queries = 1000000;

class Path
{
public:
    Path()
    {
        m_Curve = m_Engine.Create<ROXCurve>(OXCID_CURVE, "Path");
        for (int index = 0; index < PointCount; ++index) {
            auto* point = m_Engine.Create<ROXCurvePoint>(OXCID_CURVEPOINT, "Point");
            const float angle = 0.3f * static_cast<float>(index);
            point->SetPosition(static_cast<float>(index), 3.0f * std::sin(angle), 3.0f * std::cos(angle));
            point->SetTCBMode(1);
            m_Curve->AddControlPoint(point);
        }
        m_Curve->GetLength();
    }

    BenchRenderEngine m_Engine;
    ROXCurve* m_Curve = nullptr;
};

// The same segments, lengths and tangents, evaluated with glm::hermite.
class GlmPath
{
public:
    explicit GlmPath(Path& path)
    {
        for (int index = 0; index < PointCount; ++index) {
            auto* point = dynamic_cast<ROXCurvePoint*>(path.m_Curve->GetControlPoint(index));
            NuVector position, tangentIn, tangentOut;
            point->GetCurveLocalPosition(&position);
            point->GetTangents(&tangentIn, &tangentOut);
            m_Points.emplace_back(position.x, position.y, position.z);
            m_In.emplace_back(tangentIn.x, tangentIn.y, tangentIn.z);
            m_Out.emplace_back(tangentOut.x, tangentOut.y, tangentOut.z);
            m_Lengths.push_back(point->GetLength());
        }
        m_Total = path.m_Curve->GetLength();
    }

    void Run() const
    {
        glm::vec3 position, tangent;
        for (int query = 0; query < Queries; ++query) {
            const float s = m_Total * static_cast<float>(query) / Queries;
            const int end = std::max(1, static_cast<int>(std::lower_bound(m_Lengths.begin(), m_Lengths.end(), s) -
                                                         m_Lengths.begin()));
            const int start = end - 1;
            const float span = m_Lengths[end] - m_Lengths[start];
            const float t = span != 0.0f ? (s - m_Lengths[start]) / span : 0.0f;
            position = glm::hermite(m_Points[start], m_Out[start], m_Points[end], m_In[end], t);
            tangent = glm::normalize(glm::hermite(m_Points[start], m_Out[start], m_Points[end], m_In[end], t + 0.01f) -
                                     position);
        }
        benchmark::DoNotOptimize(position);
        benchmark::DoNotOptimize(tangent);
    }

private:
    std::vector<glm::vec3> m_Points, m_In, m_Out;
    std::vector<float> m_Lengths;
    float m_Total = 0.0f;
};

// Ours and the glm loop in every iteration, in turns first, so that both see
// the same load of a shared machine.
void BM_CurveGetPos(benchmark::State& state)
{
    Path path;
    const GlmPath peer(path);
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    bool oursFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool mine = (turn == 0) == oursFirst;
            const Clock::time_point start = Clock::now();
            if (mine) {
                NuVector position, tangent;
                for (int query = 0; query < Queries; ++query)
                    path.m_Curve->GetPos(static_cast<float>(query) / Queries, &position, &tangent);
                benchmark::DoNotOptimize(position);
                benchmark::DoNotOptimize(tangent);
            } else {
                peer.Run();
            }
            (mine ? ours : theirs) += Clock::now() - start;
        }
        oursFirst = !oursFirst;
    }
    const double iterations = static_cast<double>(state.iterations());
    BenchRatio::KeepPair(state, std::chrono::duration<double>(ours).count() / iterations,
                         std::chrono::duration<double>(theirs).count() / iterations);
    state.SetItemsProcessed(state.iterations() * Queries);
}

BENCHMARK(BM_CurveGetPos)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintPairRatio("BM_CurveGetPos", "a glm Hermite loop with a binary search", 1.5);
    benchmark::Shutdown();
    return 0;
}
