// "Planar Mapping" and "Spherical Mapping" of a mesh of 100,000 vertices,
// each run as the engine runs the block (inputs read, the projection matrix
// built, the coordinates written into the mesh and the mesh told), beside
// the same formulas as one batched Eigen expression over a 3 x n position
// matrix into preallocated coordinates: nanoseconds per vertex and the
// ratio against Eigen.
#include <benchmark/benchmark.h>

#include <eigen3/Eigen/Dense>

#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchRatio.h"
#include "BenchRenderEngine.h"
#include "MaterialsPlugin.h"
#include "NuVector.h"
#include "OX3dObject.h"
#include "OXBehavior.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"

namespace {

constexpr int VertexCount = 100000;
constexpr double TargetRatio = 3.0;
constexpr OXGUID PlanarMappingGuid(0x2A6A3FA3, 0x3280407D);
constexpr OXGUID SphericalMappingGuid(0x5E40778E, 0x44F36CF3);
constexpr float HalfPi = 1.5707964f;
constexpr float InverseTwoPi = 0.15915494f;
constexpr float InversePi = 0.31830987f;

// Lays the vertices in rows of 316, 0.01 apart, with z cycling through seven depths: index 1000
// gives (-0.98, -1.47, 0.3). The mesh and Eigen's matrix are both filled from here, so both sides
// map the same points.
NuVector PositionOf(int index)
{
    return NuVector(static_cast<float>(index % 316) * 0.01f - 1.5f, static_cast<float>(index / 316) * 0.01f - 1.5f,
                    static_cast<float>(index % 7) * 0.1f - 0.3f);
}

class MappingEnvironment : public BenchRenderEngine
{
public:
    // The base class is built first and takes the registration as a callback; the context is then
    // there for the objects created in the body.
    MappingEnvironment()
        : BenchRenderEngine([] {
              OXGetPluginManager()->RegisterStaticPlugin("Materials", GetMaterialsInfoCount, GetMaterialsInfo, nullptr,
                                                         RegisterMaterialsDeclarations);
          })
    {
        OXLevel* level = Create<OXLevel>(OXCID_LEVEL, "Level");
        m_Context->SetCurrentLevel(level);
        m_Mesh = Create<OXMesh>(OXCID_MESH, "Sheet");
        m_Mesh->SetVertexCount(VertexCount);
        for (int index = 0; index < VertexCount; ++index) {
            const NuVector position = PositionOf(index);
            m_Mesh->SetVertexPosition(index, &position);
        }
        m_Owner = Create<OX3dEntity>(OXCID_3DOBJECT, "Owner");
        m_Owner->SetCurrentMesh(m_Mesh, 1);
        // The owner is turned and stands apart from the referential, so the mapping between their
        // frames is not the identity.
        m_Owner->SetPosition(0.25f, -0.5f, 2.0f);
        m_Owner->Rotate(0.0f, 1.0f, 0.0f, 0.3f);
        m_Referential = Create<OX3dEntity>(OXCID_3DENTITY, "Referential");
        m_Referential->SetPosition(0.5f, 0.0f, 1.0f);
        m_Script = Create<OXBehavior>(OXCID_BEHAVIOR, "Script");
        m_Script->UseGraph();
        m_Script->SetType(1);
        m_Owner->AddScript(m_Script);
    }

    // The block with its inputs fed their defaults and the referential.
    OXBehavior* Block(OXGUID guid)
    {
        OXBehavior* block = Create<OXBehavior>(OXCID_BEHAVIOR);
        block->InitFromGuid(guid);
        m_Script->AddSubBehavior(block);
        for (int input = 0; input < block->GetInputParameterCount(); ++input) {
            OXParameterIn* parameter = block->GetInputParameter(input);
            OXParameterLocal* source = m_Context->CreateOXParameterLocal("source", parameter->GetType(), 0);
            OXBehavior::SetInputParameterDefaultValue(parameter, source);
            parameter->SetDirectSource(source);
        }
        // Has to follow the loop, which creates the source overwritten here. Input 1 takes the
        // referential's id, not a pointer to it.
        const OX_ID referential = m_Referential->GetID();
        OXParameterLocal::Cast(block->GetInputParameter(1)->GetDirectSource())->SetValue(&referential,
                                                                                         sizeof(referential));
        return block;
    }

    // The matrix from the mesh's frame into the referential's, as Eigen's.
    Eigen::Matrix4f Mapping()
    {
        NuMatrix matrix;
        // The owner's world matrix applies first, then the referential's inverse.
        Nu3DMultiplyMatrix(matrix, m_Referential->GetInverseWorldMatrix(), m_Owner->GetWorldMatrix());
        Eigen::Matrix4f mapping;
        // The indices are swapped because the engine's matrix holds its translation in the last
        // row, while the Eigen code multiplies column vectors and reads it from the last column:
        // Data[3][0] goes to mapping(0, 3).
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                mapping(column, row) = matrix.Data[row][column];
        return mapping;
    }

    OXMesh* m_Mesh = nullptr;
    OX3dEntity* m_Owner = nullptr;
    OX3dEntity* m_Referential = nullptr;
    OXBehavior* m_Script = nullptr;
};

// Built on the first call and kept, so the block benchmarks and Input share one mesh and one pair
// of placements.
MappingEnvironment& Environment()
{
    static MappingEnvironment environment;
    return environment;
}

void BM_Block(benchmark::State& state, OXGUID guid)
{
    MappingEnvironment& environment = Environment();
    // Made before timing starts. Each call of BM_Block adds a further block to the shared script,
    // but only this one is run.
    OXBehavior* block = environment.Block(guid);
    for (auto _ : state) {
        // The block is executed directly and not through a frame of the behaviour manager, which
        // keeps scheduling out of the time.
        block->ActivateInput(0, 1);
        benchmark::DoNotOptimize(block->ExecuteFunction());
    }
    // The rate flag gives vertices per second and the inversion seconds per vertex: a pass of 1 ms
    // comes to 0.001 / 100,000 = 1e-8, that is 10 ns.
    state.counters["ns/vertex"] = benchmark::Counter(static_cast<double>(VertexCount),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

struct EigenInput
{
    Eigen::Matrix3Xf Positions;
    Eigen::Matrix4f Mapping;
    Eigen::Matrix2Xf Coordinates;
};

// Filled once and shared by both Eigen benchmarks. It asks Environment for the matrix, so the
// engine starts here if no block benchmark has run before.
EigenInput& Input()
{
    static EigenInput input = [] {
        EigenInput made;
        made.Positions.resize(3, VertexCount);
        for (int index = 0; index < VertexCount; ++index) {
            const NuVector position = PositionOf(index);
            made.Positions.col(index) << position.x, position.y, position.z;
        }
        made.Mapping = Environment().Mapping();
        // Sized in advance, so the timed assignments have no need to resize it.
        made.Coordinates.resize(2, VertexCount);
        return made;
    }();
    return input;
}

// u = 0.5 + X / 2 and v = 0.5 - Y / 2 in the referential's frame.
void BM_PlanarEigen(benchmark::State& state)
{
    EigenInput& input = Input();
    Eigen::Matrix<float, 2, 3> scale;
    // The two rows pick X and Y and drop Z. Folding them into the mapping before the loop leaves
    // one 2 x 3 product and one offset per vertex. A point at X = 1, Y = -0.5 in the referential's
    // frame gets u = 1 and v = 0.75.
    scale << 0.5f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f;
    const Eigen::Matrix<float, 2, 3> linear = scale * input.Mapping.topLeftCorner<3, 3>();
    const Eigen::Vector2f offset = scale * input.Mapping.topRightCorner<3, 1>() + Eigen::Vector2f(0.5f, 0.5f);
    for (auto _ : state) {
        input.Coordinates.noalias() = (linear * input.Positions).colwise() + offset;
        benchmark::ClobberMemory();
    }
}

// Normalised directions, u from atan2 about Y with its fraction, v from asin.
void BM_SphericalEigen(benchmark::State& state)
{
    EigenInput& input = Input();
    const Eigen::Matrix3f linear = input.Mapping.topLeftCorner<3, 3>();
    const Eigen::Vector3f offset = input.Mapping.topRightCorner<3, 1>();
    // Scratch space for the transformed positions, allocated once outside the timed loop.
    Eigen::Matrix3Xf directions(3, VertexCount);
    for (auto _ : state) {
        directions.noalias() = (linear * input.Positions).colwise() + offset;
        directions.colwise().normalize();
        // Stored because the next statement uses it twice; atan2 then runs once per vertex.
        // Direction (1, 0, 0) gives an angle of pi / 2 and u = 0, (0, 0, 1) gives 0.25 and (0, 0,
        // -1) gives -0.25.
        const Eigen::ArrayXf u = (HalfPi - directions.row(0).array().binaryExpr(directions.row(2).array(),
                                                                                [](float x, float z) {
                                                                                    return std::atan2(x, z);
                                                                                })) *
                                 InverseTwoPi;
        // trunc rounds towards zero, so a negative u keeps its sign: -0.25 stays -0.25 and does
        // not become 0.75. The transpose turns the column u into a row.
        input.Coordinates.row(0) = (u - u.unaryExpr([](float value) { return std::trunc(value); })).matrix().transpose();
        // Rounding in the normalisation can leave Y slightly beyond 1, where asin would give NaN,
        // hence the limits. Y = 1 gives v = 0, Y = 0 gives 0.5 and Y = -1 gives 1.
        input.Coordinates.row(1) =
            ((HalfPi - directions.row(1).array().max(-1.0f).min(1.0f).asin()) * InversePi).matrix();
        benchmark::ClobberMemory();
    }
}

// The second argument becomes part of the name, "BM_Block/Planar", which main rebuilds to find the
// time. The unit matters too, as main converts from milliseconds.
BENCHMARK_CAPTURE(BM_Block, Planar, PlanarMappingGuid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanarEigen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Block, Spherical, SphericalMappingGuid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphericalEigen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : { "Planar", "Spherical" }) {
        const std::string block = std::string("BM_Block/") + name;
        const std::string peer = std::string("BM_") + name + "Eigen";
        double mine = 0;
        double theirs = 0;
        // A pair is skipped unless TimesOf succeeds. The times are in milliseconds, hence the
        // factor 1e6: 2 ms over 100,000 vertices prints as 20.00 ns.
        if (BenchRatio::TimesOf(block.c_str(), peer.c_str(), mine, theirs))
            std::printf("%s Mapping: %.2f ns per vertex (Eigen %.2f ns); ratio vs Eigen batched loop: %.3f%s\n", name,
                        mine * 1e6 / VertexCount, theirs * 1e6 / VertexCount, mine / theirs,
                        BenchRatio::TargetText(TargetRatio).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
