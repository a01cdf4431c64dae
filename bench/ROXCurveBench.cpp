// A million positions along a curve of 64 control points, by the curve's
// length parameter, beside a glm Hermite loop that finds its segment by a
// binary search over the same lengths. After the run one line prints the
// time ratio (ours / peer) with the target beside it.
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "ROXCurve.h"
#include "ROXCurvePoint.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtx/spline.hpp>

#include <algorithm>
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

void BM_CurveGetPos(benchmark::State& state)
{
    Path path;
    for (auto _ : state) {
        NuVector position, tangent;
        for (int query = 0; query < Queries; ++query)
            path.m_Curve->GetPos(static_cast<float>(query) / Queries, &position, &tangent);
        benchmark::DoNotOptimize(position);
    }
    state.SetItemsProcessed(state.iterations() * Queries);
}

// The same segments, lengths and tangents, evaluated with glm::hermite.
void BM_GlmHermiteLoop(benchmark::State& state)
{
    Path path;
    std::vector<glm::vec3> points, in, out;
    std::vector<float> lengths;
    for (int index = 0; index < PointCount; ++index) {
        auto* point = dynamic_cast<ROXCurvePoint*>(path.m_Curve->GetControlPoint(index));
        NuVector position, tangentIn, tangentOut;
        point->GetCurveLocalPosition(&position);
        point->GetTangents(&tangentIn, &tangentOut);
        points.emplace_back(position.x, position.y, position.z);
        in.emplace_back(tangentIn.x, tangentIn.y, tangentIn.z);
        out.emplace_back(tangentOut.x, tangentOut.y, tangentOut.z);
        lengths.push_back(point->GetLength());
    }
    const float total = path.m_Curve->GetLength();
    for (auto _ : state) {
        glm::vec3 position, tangent;
        for (int query = 0; query < Queries; ++query) {
            const float s = total * static_cast<float>(query) / Queries;
            const int end = std::max(1, static_cast<int>(std::lower_bound(lengths.begin(), lengths.end(), s) -
                                                         lengths.begin()));
            const int start = end - 1;
            const float span = lengths[end] - lengths[start];
            const float t = span != 0.0f ? (s - lengths[start]) / span : 0.0f;
            position = glm::hermite(points[start], out[start], points[end], in[end], t);
            tangent = glm::normalize(glm::hermite(points[start], out[start], points[end], in[end], t + 0.01f) -
                                     position);
        }
        benchmark::DoNotOptimize(position);
        benchmark::DoNotOptimize(tangent);
    }
    state.SetItemsProcessed(state.iterations() * Queries);
}

BENCHMARK(BM_CurveGetPos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlmHermiteLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_CurveGetPos", "BM_GlmHermiteLoop",
                           "a glm Hermite loop with a binary search (target 3 or less)");
    benchmark::Shutdown();
    return 0;
}
