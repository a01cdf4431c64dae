// One linearised step of inverse kinematics for 6 to 48 degrees of freedom
// (chains of 3 to 17 body parts): the decomposition and minimum-norm solve
// SolveIKStep makes of the chain's 3 x m Jacobian, beside Eigen's JacobiSVD
// solve of the same system; and whole solves of a reachable target, for
// scale. After the run one line per size prints the time ratio (ours / peer).
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "OXContext.h"
#include "ROXBodyPart.h"
#include "ROXKinematicChain.h"
#include "ROXSingularValueDecomposition.h"

#include <eigen3/Eigen/Dense>

#include <random>
#include <string>
#include <vector>

namespace {

// A chain of unit bones bent at random, with every axis free.
class ChainScene
{
    // First, so that it outlives every object made in its context.
    BenchRenderEngine m_Engine;
    OXContext* m_Context = m_Engine.Context();

public:
    explicit ChainScene(int bodies)
    {
        m_Chain = ROXKinematicChain::Cast(m_Context->CreateObject(ROXKinematicChain::m_ClassID));
        std::mt19937 random(static_cast<unsigned>(bodies));
        std::uniform_real_distribution<float> angle(-0.4f, 0.4f);
        for (int i = 0; i < bodies; ++i) {
            auto* body = ROXBodyPart::Cast(m_Context->CreateObject(OXCID_BODYPART));
            if (!m_Bodies.empty())
                m_Bodies.back()->AddChild(body, 0);
            NuMatrix local = ROXJointRotationMatrix(NuVector(angle(random), angle(random), angle(random)));
            local.SetPosition(NuVector(m_Bodies.empty() ? 0.0f : 1.0f, 0.0f, 0.0f));
            body->SetLocalMatrix(local);
            m_Bodies.push_back(body);
            m_Pose.push_back(local);
        }
        m_Chain->SetStartEffector(m_Bodies.front());
        m_Chain->SetEndEffector(m_Bodies.back());
    }

    // The Jacobian a step builds: for every joint and axis, the axis (the
    // world matrix's row) crossed with the lever to the end effector.
    std::vector<float> Jacobian() const
    {
        std::vector<float> jacobian;
        const NuVector end = m_Bodies.back()->GetWorldMatrix().GetPosition();
        for (size_t i = 0; i + 1 < m_Bodies.size(); ++i) {
            const NuMatrix& world = m_Bodies[i]->GetWorldMatrix();
            for (int axis = 0; axis < 3; ++axis) {
                const NuVector column = NuVector::Cross(world.GetRow(axis), end - world.GetPosition());
                jacobian.insert(jacobian.end(), {column.x, column.y, column.z});
            }
        }
        return jacobian;
    }

    void Reset()
    {
        for (size_t i = 0; i < m_Bodies.size(); ++i)
            m_Bodies[i]->SetLocalMatrix(m_Pose[i], 0);
    }

    ROXKinematicChain* m_Chain = nullptr;
    std::vector<ROXBodyPart*> m_Bodies;

private:
    std::vector<NuMatrix> m_Pose;
};

const NuVector kError(0.3f, -0.2f, 0.5f);

void BM_StepSolve(benchmark::State& state)
{
    ChainScene scene(static_cast<int>(state.range(0)) / 3 + 1);
    const std::vector<float> jacobian = scene.Jacobian();
    for (auto _ : state) {
        const ROXSingularValueDecomposition svd(jacobian);
        benchmark::DoNotOptimize(svd.BackSubstitute(kError));
    }
}

void BM_EigenJacobiSVDSolve(benchmark::State& state)
{
    ChainScene scene(static_cast<int>(state.range(0)) / 3 + 1);
    const std::vector<float> flat = scene.Jacobian();
    const int columns = static_cast<int>(flat.size() / 3);
    Eigen::MatrixXf jacobian(3, columns);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < 3; ++r)
            jacobian(r, c) = flat[static_cast<size_t>(3 * c + r)];
    const Eigen::Vector3f b(kError.x, kError.y, kError.z);
    for (auto _ : state) {
        Eigen::JacobiSVD<Eigen::MatrixXf> svd(jacobian, Eigen::ComputeThinU | Eigen::ComputeThinV);
        Eigen::VectorXf step = svd.solve(b);
        benchmark::DoNotOptimize(step.data());
    }
}

// A whole solve towards a target the chain reaches, from the same pose.
void BM_SolveTarget(benchmark::State& state)
{
    ChainScene scene(static_cast<int>(state.range(0)) / 3 + 1);
    const NuVector start = scene.m_Bodies.back()->GetWorldMatrix().GetPosition();
    const NuVector target = start + NuVector(-0.3f, 0.4f, 0.2f);
    for (auto _ : state) {
        scene.Reset();
        benchmark::DoNotOptimize(scene.m_Chain->SetEffectorWorldPosition(&target));
    }
}

BENCHMARK(BM_StepSolve)->DenseRange(6, 48, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EigenJacobiSVDSolve)->DenseRange(6, 48, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolveTarget)->DenseRange(6, 48, 6)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int freedoms = 6; freedoms <= 48; freedoms += 6) {
        const std::string size = "/" + std::to_string(freedoms);
        BenchRatio::PrintRatio(("BM_StepSolve" + size).c_str(), ("BM_EigenJacobiSVDSolve" + size).c_str(),
                               "Eigen's JacobiSVD solve of the same system", 1.0);
    }
    benchmark::Shutdown();
    return 0;
}
