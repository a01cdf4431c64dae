// One frame of the collision manager's broad phase over 1k, 5k and 20k
// obstacle boxes scattered through a volume that grows with their number,
// a tenth of them moving a small coherent step each frame: the moving boxes
// grow to cover where they were and where they are, the endpoint lists are
// sorted again, sixteen box queries run, the pairs are computed and the
// moving boxes are reset. Beside it Bullet's 32-bit axis sweep doing the
// same updates, queries and pair computation on the same boxes. The entity
// moves themselves are outside the timed work. After the run one line per
// size prints the ratio of our frame to Bullet's (above 1, ours is slower)
// with the target beside it.
#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "NuBbox.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXRasterizerDiscovery.h"
#include "ObstacleIndex.h"
#include "ROX3dEntity.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

constexpr int Sizes[] = { 1000, 5000, 20000 };
constexpr int QueriesPerFrame = 16;
// Our pairs come from one sweep of the x list each frame, each overlap met
// there checked on y and z by its endpoints' places; Bullet's from the few
// endpoint swaps of the frame.
constexpr double TargetRatio = 3.0;

btVector3 Bullet(const NuVector& v) { return btVector3(v.x, v.y, v.z); }

class Obstacles
{
public:
    Obstacles(int count, bool withBullet) : m_Count(count)
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "ObstacleIndexBench-empty";
        std::filesystem::create_directories(empty);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXCreateContext(&m_Context, nullptr, 0, 0);
        new ROXRenderManager(m_Context);
        // About the same number of overlaps per box at every size.
        m_Extent = 40.0f * std::cbrt(static_cast<float>(count));
        std::mt19937 random(7u);
        std::uniform_real_distribution<float> place(0.0f, m_Extent);
        std::uniform_real_distribution<float> size(0.25f, 1.0f);
        std::uniform_real_distribution<float> speed(-0.05f, 0.05f);
        for (int index = 0; index < count; ++index) {
            auto* entity = ROX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY));
            const NuVector half(size(random), size(random), size(random));
            const NuBbox box(-half, half);
            entity->SetBoundingBox(&box, 1);
            const NuVector position(place(random), place(random), place(random));
            entity->SetPosition(&position);
            const bool moving = index % 10 == 0;
            m_Entities.push_back(entity);
            if (moving) {
                m_Moving.push_back(entity);
                m_Velocities.push_back(NuVector(speed(random), speed(random), speed(random)));
            }
            m_Index.Add(entity, moving ? 1 : 0);
        }
        if (!withBullet)
            return;
        m_Sweep = std::make_unique<bt32BitAxisSweep3>(btVector3(-10, -10, -10),
                                                      btVector3(m_Extent + 10, m_Extent + 10, m_Extent + 10),
                                                      static_cast<unsigned>(count + 16), nullptr, true);
        for (int index = 0; index < m_Index.GetProxyCount(); ++index) {
            const ObstacleProxy& proxy = *m_Index.GetProxy(index);
            m_Proxies.push_back(m_Sweep->createProxy(Bullet(proxy.Box.Min), Bullet(proxy.Box.Max), 0, proxy.Entity,
                                                     1, -1, nullptr));
            // The sweep's box queries read the box kept by this call only.
            m_Sweep->setAabb(m_Proxies.back(), Bullet(proxy.Box.Min), Bullet(proxy.Box.Max), nullptr);
        }
        for (ROX3dEntity* entity : m_Moving)
            m_PreviousBoxes.push_back(entity->GetBoundingBox(0));
    }

    ~Obstacles()
    {
        // Freed with the sweep: one by one, each proxy would cost a walk of the lists.
        m_Sweep.reset();
        m_Index.Clear();
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // The engine's part of the frame: the moving entities take a step.
    void MoveEntities()
    {
        for (size_t index = 0; index < m_Moving.size(); ++index) {
            NuVector position;
            m_Moving[index]->GetPosition(&position);
            for (int axis = 0; axis < 3; ++axis)
                if (position[axis] + m_Velocities[index][axis] < 0.0f ||
                    position[axis] + m_Velocities[index][axis] > m_Extent)
                    m_Velocities[index][axis] = -m_Velocities[index][axis];
            position = position + m_Velocities[index];
            m_Moving[index]->SetPosition(&position);
            // The world box is brought up to date here, as the render engine's frame would.
            m_Moving[index]->GetBoundingBox(0);
        }
    }

    size_t OurFrame()
    {
        m_Index.GrowMovingBoxes();
        size_t found = 0;
        for (int query = 0; query < QueriesPerFrame; ++query)
            found += static_cast<size_t>(m_Index.QueryBox(QueryBoxOf(query)).Size());
        found += static_cast<size_t>(m_Index.ComputePairs().Size());
        m_Index.ResetMovingBoxes();
        return found;
    }

    size_t BulletFrame()
    {
        // The same boxes: where each moving box was and where it is.
        for (size_t index = 0; index < m_Moving.size(); ++index) {
            const size_t proxy = index * 10;
            const NuBbox box = m_Entities[proxy]->GetBoundingBox(0);
            const NuVector low = Minimize(box.Min, m_PreviousBoxes[index].Min);
            const NuVector high = Maximize(box.Max, m_PreviousBoxes[index].Max);
            m_Sweep->setAabb(m_Proxies[proxy], Bullet(low), Bullet(high), nullptr);
            m_PreviousBoxes[index] = box;
        }
        struct Counter : btBroadphaseAabbCallback
        {
            bool process(const btBroadphaseProxy*) override
            {
                ++Found;
                return true;
            }
            size_t Found = 0;
        } counter;
        for (int query = 0; query < QueriesPerFrame; ++query) {
            const NuBbox box = QueryBoxOf(query);
            m_Sweep->aabbTest(Bullet(box.Min), Bullet(box.Max), counter);
        }
        m_Sweep->calculateOverlappingPairs(nullptr);
        size_t found = counter.Found + static_cast<size_t>(m_Sweep->getOverlappingPairCache()->getNumOverlappingPairs());
        for (size_t index = 0; index < m_Moving.size(); ++index)
            m_Sweep->setAabb(m_Proxies[index * 10], Bullet(m_PreviousBoxes[index].Min),
                             Bullet(m_PreviousBoxes[index].Max), nullptr);
        return found;
    }

private:
    NuBbox QueryBoxOf(int query) const
    {
        NuBbox box = m_Moving[static_cast<size_t>(query * 7) % m_Moving.size()]->GetBoundingBox(0);
        box.Min = box.Min - NuVector(2.0f);
        box.Max = box.Max + NuVector(2.0f);
        return box;
    }

    int m_Count;
    float m_Extent = 0.0f;
    OXContext* m_Context = nullptr;
    std::vector<ROX3dEntity*> m_Entities;
    std::vector<ROX3dEntity*> m_Moving;
    std::vector<NuVector> m_Velocities;
    // Bullet's moving boxes at the end of the last frame.
    std::vector<NuBbox> m_PreviousBoxes;
    ObstacleIndex m_Index;
    std::unique_ptr<bt32BitAxisSweep3> m_Sweep;
    std::vector<btBroadphaseProxy*> m_Proxies;
};

void BM_ObstacleIndexFrame(benchmark::State& state)
{
    Obstacles obstacles(static_cast<int>(state.range(0)), false);
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        obstacles.MoveEntities();
        state.ResumeTiming();
        found = obstacles.OurFrame();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}

void BM_BulletAxisSweepFrame(benchmark::State& state)
{
    Obstacles obstacles(static_cast<int>(state.range(0)), true);
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        obstacles.MoveEntities();
        state.ResumeTiming();
        found = obstacles.BulletFrame();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}

BENCHMARK(BM_ObstacleIndexFrame)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletAxisSweepFrame)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int size : Sizes) {
        const std::string ours = "BM_ObstacleIndexFrame/" + std::to_string(size);
        const std::string peer = "BM_BulletAxisSweepFrame/" + std::to_string(size);
        const auto& times = BenchRatio::Times();
        const auto mine = times.find(ours);
        const auto theirs = times.find(peer);
        if (mine != times.end() && theirs != times.end() && theirs->second > 0)
            std::printf("obstacle index frame, %d boxes: ratio vs Bullet's 32-bit axis sweep: %.3f (target at most %.0f)\n",
                        size, mine->second / theirs->second, TargetRatio);
    }
    benchmark::Shutdown();
    return 0;
}
