// The 3D hierarchy's update routines over trees of 10,000 entities (depth 8)
// and a chain of 1,000: the root moved with its children following or kept,
// and every leaf placed in turn; counters give the time per entity. The
// floor is a flat glm pass computing world = parent world x local for the
// same tree in order. TransformMany carries a million points beside a glm
// loop and Eigen's matrix product. After the run one line per pair prints
// the time ratio (ours / peer) with the target beside it.
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "NuMatrix.h"
#include "ROX3dEntity.h"

#include <Eigen/Dense>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int TreeSize = 10000;
// The root has depth 0 and an entity at depth 8 takes no children, so the tree has up to nine
// levels of entities, not eight.
constexpr int TreeDepth = 8;
constexpr int ChainLength = 1000;
constexpr int PointCount = 1000000;

// Parents of a random tree, each parent before its children; -1 for the root.
std::vector<int> TreeParents(int size, int depth)
{
    // The fixed seed gives the same tree on every call, so the entity hierarchy and the glm pass
    // work on identical parents although each builds its own list.
    std::mt19937 random(1);
    std::vector<int> parents(size, -1), depths(size, 0), open;
    open.push_back(0);
    for (int index = 1; index < size; ++index) {
        const int parent = open[random() % open.size()];
        parents[index] = parent;
        depths[index] = depths[parent] + 1;
        // Only entities above the depth limit join the candidates: one placed at depth 7 can still
        // be drawn as a parent, one at depth 8 never is. The root is always a candidate, so the
        // modulo never divides by zero.
        if (depths[index] < depth)
            open.push_back(index);
    }
    return parents;
}

std::vector<int> ChainParents(int length)
{
    std::vector<int> parents(length);
    // Index 0 gets -1, which marks the root; every later entity hangs from the one just before it.
    for (int index = 0; index < length; ++index)
        parents[index] = index - 1;
    return parents;
}

class Hierarchy
{
public:
    // Requires each parent to come before its children, because the parent is looked up among the
    // entities already created. The local placement formulas are repeated in GlmPass and must
    // change together with it: entity 12 stands at x 5, z 2 and turns by 0.01.
    explicit Hierarchy(const std::vector<int>& parents) : m_Parents(parents)
    {
        std::vector<bool> hasChild(parents.size(), false);
        for (size_t index = 0; index < parents.size(); ++index) {
            auto* entity = m_Engine.Create<ROX3dEntity>(OXCID_3DENTITY);
            entity->SetPosition(static_cast<float>(index % 7), 0.5f, static_cast<float>(index % 5));
            entity->Rotate(0.0f, 1.0f, 0.0f, 0.01f * static_cast<float>(index % 11));
            if (parents[index] >= 0) {
                entity->SetParent(m_Entities[static_cast<size_t>(parents[index])], 0);
                hasChild[static_cast<size_t>(parents[index])] = true;
            }
            m_Entities.push_back(entity);
        }
        // Leaves are gathered in index order once all links are known. The last entity can have no
        // child, so m_Leaves.back() is that entity; in a chain it is the only leaf, at the far
        // end.
        for (size_t index = 0; index < parents.size(); ++index)
            if (!hasChild[index])
                m_Leaves.push_back(m_Entities[index]);
    }

    // Declared first, so it is destroyed after the lists of plain pointers to the entities it
    // created. This class deletes no entity itself.
    BenchRenderEngine m_Engine;
    std::vector<int> m_Parents;
    std::vector<ROX3dEntity*> m_Entities;
    std::vector<ROX3dEntity*> m_Leaves;
};

void SetPerEntity(benchmark::State& state, size_t entities)
{
    // The library multiplies the value by the iterations, divides by the elapsed seconds and then
    // inverts, which leaves nanoseconds per entity. With 10,000 entities the value is 0.00001; an
    // iteration of 50 microseconds gives a rate of 0.2, shown as 5.
    state.counters["ns_per_entity"] = benchmark::Counter(
        static_cast<double>(entities) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Building the hierarchy stays outside the timed loop. The time is divided by all entities even
// when keepChildren is 1, so the per-entity figures of both modes share one base.
void MoveRoot(benchmark::State& state, const std::vector<int>& parents, int keepChildren)
{
    Hierarchy hierarchy(parents);
    ROX3dEntity* root = hierarchy.m_Entities[0];
    float x = 0.0f;
    for (auto _ : state) {
        // The position changes in every iteration, so no call repeats the one before it.
        x += 0.001f;
        root->SetPosition(x, 0.0f, 0.0f, nullptr, keepChildren);
        // Reads the last entity's world matrix inside the timed loop, so whatever that read costs
        // is part of the measurement.
        benchmark::DoNotOptimize(hierarchy.m_Leaves.back()->GetWorldMatrix().Data[3][0]);
    }
    SetPerEntity(state, parents.size());
}

void BM_TreeRootMovedChildrenFollow(benchmark::State& state) { MoveRoot(state, TreeParents(TreeSize, TreeDepth), 0); }

void BM_TreeRootMovedChildrenKept(benchmark::State& state) { MoveRoot(state, TreeParents(TreeSize, TreeDepth), 1); }

// One child per level makes the move pass through 999 links in a row, where the tree spreads its
// entities over a few levels.
void BM_ChainRootMovedChildrenFollow(benchmark::State& state) { MoveRoot(state, ChainParents(ChainLength), 0); }

void BM_TreeEveryLeafPlaced(benchmark::State& state)
{
    Hierarchy hierarchy(TreeParents(TreeSize, TreeDepth));
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.001f;
        for (ROX3dEntity* leaf : hierarchy.m_Leaves)
            leaf->SetPosition(x, 1.0f, 2.0f);
    }
    // Divided by the leaves rather than the whole tree, since only they are placed.
    SetPerEntity(state, hierarchy.m_Leaves.size());
    state.counters["leaves"] = static_cast<double>(hierarchy.m_Leaves.size());
}

// The floor: every world matrix from its parent's, in one flat pass.
void GlmPass(benchmark::State& state, const std::vector<int>& parents, size_t counted)
{
    std::vector<glm::mat4> locals(parents.size()), worlds(parents.size());
    for (size_t index = 0; index < parents.size(); ++index)
        locals[index] = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(index % 7, 0.5f, index % 5)),
                                    0.01f * static_cast<float>(index % 11), glm::vec3(0.0f, 1.0f, 0.0f));
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.001f;
        // glm indexes by column first, so column 3, row 0 is the x of the root's translation.
        locals[0][3][0] = x;
        // Ascending order is enough because parents come first: each product reads a parent matrix
        // already renewed in this iteration. In another order it could pick up the previous
        // iteration's.
        for (size_t index = 0; index < parents.size(); ++index)
            worlds[index] = parents[index] < 0 ? locals[index] : worlds[static_cast<size_t>(parents[index])] * locals[index];
        benchmark::DoNotOptimize(worlds.back()[3][0]);
    }
    SetPerEntity(state, counted);
}

void BM_GlmTreePass(benchmark::State& state)
{
    const std::vector<int> parents = TreeParents(TreeSize, TreeDepth);
    GlmPass(state, parents, parents.size());
}

void BM_GlmChainPass(benchmark::State& state) { GlmPass(state, ChainParents(ChainLength), ChainLength); }

// A million points, packed as TransformMany takes them.
std::vector<NuVector> Points()
{
    // A fixed seed again, so all three transform benchmarks read the same points.
    std::mt19937 random(2);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<NuVector> points(PointCount);
    for (NuVector& point : points)
        point = NuVector(value(random), value(random), value(random));
    return points;
}

glm::mat4 PointTransform()
{
    // glm multiplies each step on the right, so a point is scaled first, then rotated by 0.7
    // radians, then translated; the origin lands on (1, 2, 3). The result is affine, which lets
    // the Eigen benchmark split it into a 3x3 part and a translation.
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)), 0.7f,
                                  glm::normalize(glm::vec3(1.0f, 2.0f, 3.0f))),
                      glm::vec3(2.0f, 1.0f, 0.5f));
}

void BM_TransformMany(benchmark::State& state)
{
    BenchRenderEngine engine;
    auto* entity = engine.Create<ROX3dEntity>(OXCID_3DENTITY);
    NuMatrix matrix;
    const glm::mat4 transform = PointTransform();
    // glm stores its 16 floats column by column, so the translation column lands in Data[3], the
    // row MoveRoot reads its x from.
    std::memcpy(matrix.Data, &transform[0][0], sizeof matrix.Data);
    entity->SetWorldMatrix(matrix);
    const std::vector<NuVector> points = Points();
    std::vector<NuVector> out(points.size());
    for (auto _ : state) {
        entity->TransformMany(out.data(), points.data(), PointCount, nullptr);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the output as read, so the writes of each iteration cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PointCount);
}

void BM_GlmTransformLoop(benchmark::State& state)
{
    const glm::mat4 transform = PointTransform();
    const std::vector<NuVector> points = Points();
    std::vector<glm::vec3> in(points.size()), out(points.size());
    // Copied to glm's type before timing, so the conversion is not charged to the loop.
    for (size_t index = 0; index < points.size(); ++index)
        in[index] = glm::vec3(points[index].x, points[index].y, points[index].z);
    for (auto _ : state) {
        // The w of 1 lets the translation act; it can be dropped without a division because the
        // transform is affine.
        for (size_t index = 0; index < in.size(); ++index)
            out[index] = glm::vec3(transform * glm::vec4(in[index], 1.0f));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PointCount);
}

void BM_EigenMatrix3XfProduct(benchmark::State& state)
{
    const glm::mat4 transform = PointTransform();
    Eigen::Matrix3f rotation;
    Eigen::Vector3f translation;
    // The indices swap sides: glm takes column then row, Eigen row then column. Copying them
    // unswapped would transpose the rotation.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            rotation(row, column) = transform[column][row];
        translation(row) = transform[3][row];
    }
    const std::vector<NuVector> points = Points();
    // Eigen stores columns contiguously by default, so each point's three floats lie together, as
    // in the other two benchmarks.
    Eigen::Matrix3Xf in(3, PointCount), out(3, PointCount);
    for (int index = 0; index < PointCount; ++index)
        in.col(index) << points[static_cast<size_t>(index)].x, points[static_cast<size_t>(index)].y,
            points[static_cast<size_t>(index)].z;
    for (auto _ : state) {
        // noalias promises that out does not overlap the operands, which holds because in and out
        // are separate matrices. The translation is added to each column of the product.
        out.noalias() = (rotation * in).colwise() + translation;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PointCount);
}

// Both rows of each ratio printed in main use the same unit: microseconds for the hierarchies,
// milliseconds for the points.
BENCHMARK(BM_TreeRootMovedChildrenFollow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeRootMovedChildrenKept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainRootMovedChildrenFollow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeEveryLeafPlaced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlmTreePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlmChainPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformMany)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlmTransformLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenMatrix3XfProduct)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    // Must come before the ratios, which look up the finished rows by name; the strings below have
    // to match the registered function names exactly.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_TreeRootMovedChildrenFollow", "BM_GlmTreePass",
                           "a flat glm pass over the tree (target 4 or less)");
    BenchRatio::PrintRatio("BM_TreeRootMovedChildrenKept", "BM_GlmTreePass",
                           "a flat glm pass over the tree (target 0.1 or less: only the root's children change)");
    BenchRatio::PrintRatio("BM_ChainRootMovedChildrenFollow", "BM_GlmChainPass",
                           "a flat glm pass over the chain (target 4 or less)");
    // Compares placing the leaves alone with a glm pass over the whole tree, so the two sides do
    // not handle the same number of entities.
    BenchRatio::PrintRatio("BM_TreeEveryLeafPlaced", "BM_GlmTreePass",
                           "a flat glm pass over the tree (target 2 or less)");
    BenchRatio::PrintRatio("BM_TransformMany", "BM_GlmTransformLoop", "a glm loop (target 1.5 or less)");
    BenchRatio::PrintRatio("BM_TransformMany", "BM_EigenMatrix3XfProduct",
                           "Eigen's Matrix3Xf product (target 2 or less)");
    benchmark::Shutdown();
    return 0;
}
