// Inverse kinematics held against forward kinematics computed here in glm
// from the body parts' local matrices: random chains of 2 to 8 body parts
// reach targets within their reach, inside their joints' limits, and pull
// targets beyond it in along the line from the start.
#include "ROXRenderManagerFixture.h"

#include "NuMatrix.h"
#include "ROXBodyPart.h"
#include "ROXKinematicChain.h"

#include <glm/glm.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float Reached = 0.05f;
constexpr float AngleTolerance = 1e-3f;
// Targets come from joint angles up to this part of their limits (or of a
// radian): the solver follows the Jacobian from the start pose, so it finds
// poses within its reach of it, not every pose of the workspace.
constexpr double Fraction = 0.3;

// The rotation of Euler angles (x, y, z) as the joints read them, rows as
// in the scene's matrices.
glm::dmat3 JointRotation(const glm::dvec3& angles)
{
    const double cx = std::cos(angles.x), sx = std::sin(angles.x);
    const double cy = std::cos(angles.y), sy = std::sin(angles.y);
    const double cz = std::cos(angles.z), sz = std::sin(angles.z);
    // glm is column-major: m[row] below is the scene's row.
    glm::dmat3 rows;
    rows[0] = glm::dvec3(cy * cz, cy * sz, -sy);
    rows[1] = glm::dvec3(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy);
    rows[2] = glm::dvec3(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy);
    return rows;
}

struct Frame {
    glm::dmat3 Rows;
    glm::dvec3 Position;
};

// The point at a body part's origin after its local frames from the root
// down: row-vector points, each local applied before its parent's.
glm::dvec3 ForwardKinematics(const std::vector<Frame>& locals)
{
    Frame world{glm::dmat3(1.0), glm::dvec3(0.0)};
    for (const Frame& local : locals) {
        Frame next;
        for (int i = 0; i < 3; ++i)
            next.Rows[i] = local.Rows[i].x * world.Rows[0] + local.Rows[i].y * world.Rows[1] + local.Rows[i].z * world.Rows[2];
        next.Position = local.Position.x * world.Rows[0] + local.Position.y * world.Rows[1] +
                        local.Position.z * world.Rows[2] + world.Position;
        world = next;
    }
    return world.Position;
}

Frame FrameOf(const NuMatrix& m)
{
    Frame frame;
    for (int i = 0; i < 3; ++i)
        frame.Rows[i] = glm::dvec3(m.GetRow(i).x, m.GetRow(i).y, m.GetRow(i).z);
    frame.Position = glm::dvec3(m.GetRow(3).x, m.GetRow(3).y, m.GetRow(3).z);
    return frame;
}

glm::dvec3 ToGlm(const NuVector& v) { return glm::dvec3(v.x, v.y, v.z); }

} // namespace

class ROXKinematicChainReferenceTest : public ROXRenderManagerFixture
{
protected:
    struct Chain {
        ROXKinematicChain* Solver = nullptr;
        std::vector<ROXBodyPart*> Bodies;
        std::vector<OXJointDesc> Joints;
        std::vector<glm::dvec3> Offsets;
    };

    // A chain of bodies along random directions, each joint with random
    // active axes (at least one) and, when limited, random limits around 0.
    Chain MakeChain(std::mt19937& random, int count, bool limited, bool locked = false)
    {
        Chain chain;
        chain.Solver = dynamic_cast<ROXKinematicChain*>(m_Context->CreateObject(ROXKinematicChain::m_ClassID));
        std::uniform_real_distribution<double> length(0.6, 1.2), lower(-1.2, -0.4), upper(0.4, 1.2);
        std::normal_distribution<double> gauss;
        std::uniform_int_distribution<int> axes(1, 7);
        for (int i = 0; i < count; ++i) {
            auto* body = dynamic_cast<ROXBodyPart*>(m_Context->CreateObject(ROXBodyPart::m_ClassID, "bone"));
            OXJointDesc joint;
            joint.Flags = locked ? 0 : (limited ? static_cast<uint32_t>(axes(random)) : 0x7u);
            for (int axis = 0; limited && axis < 3; ++axis) {
                if (!(joint.Flags & (1u << axis)))
                    continue;
                joint.Flags |= 0x10u << axis;
                joint.MinAngles[axis] = static_cast<float>(lower(random));
                joint.MaxAngles[axis] = static_cast<float>(upper(random));
            }
            body->SetRotationJoint(&joint);
            glm::dvec3 offset(0.0);
            if (!chain.Bodies.empty()) {
                chain.Bodies.back()->AddChild(body, 0);
                offset = glm::normalize(glm::dvec3(gauss(random), gauss(random), gauss(random))) * length(random);
            }
            NuMatrix local;
            local.SetPosition(NuVector(float(offset.x), float(offset.y), float(offset.z)));
            body->SetLocalMatrix(local);
            chain.Bodies.push_back(body);
            chain.Joints.push_back(joint);
            chain.Offsets.push_back(offset);
        }
        chain.Solver->SetStartEffector(chain.Bodies.front());
        chain.Solver->SetEndEffector(chain.Bodies.back());
        return chain;
    }

    // The end effector where angles within the joints would put it.
    static glm::dvec3 ReachablePoint(std::mt19937& random, const Chain& chain)
    {
        std::vector<Frame> locals;
        for (size_t i = 0; i < chain.Bodies.size(); ++i) {
            glm::dvec3 angles(0.0);
            const OXJointDesc& joint = chain.Joints[i];
            for (int axis = 0; i + 1 < chain.Bodies.size() && axis < 3; ++axis) {
                if (!(joint.Flags & (1u << axis)))
                    continue;
                const bool limited = joint.Flags & (0x10u << axis);
                const double low = limited ? Fraction * joint.MinAngles[axis] : -Fraction;
                const double high = limited ? Fraction * joint.MaxAngles[axis] : Fraction;
                angles[axis] = std::uniform_real_distribution<double>(low, high)(random);
            }
            locals.push_back({JointRotation(angles), chain.Offsets[i]});
        }
        return ForwardKinematics(locals);
    }

    static glm::dvec3 EndOf(const Chain& chain)
    {
        std::vector<Frame> locals;
        for (ROXBodyPart* body : chain.Bodies)
            locals.push_back(FrameOf(body->GetLocalMatrix()));
        return ForwardKinematics(locals);
    }

    static double ChainLength(const Chain& chain)
    {
        double length = 0.0;
        for (size_t i = 1; i < chain.Offsets.size(); ++i)
            length += glm::length(chain.Offsets[i]);
        return length;
    }

    static void ExpectWithinLimits(const Chain& chain)
    {
        for (size_t i = 0; i + 1 < chain.Bodies.size(); ++i) {
            const NuVector angles = ROXJointEulerAngles(chain.Bodies[i]->GetLocalMatrix());
            const OXJointDesc& joint = chain.Joints[i];
            for (int axis = 0; axis < 3; ++axis) {
                if (!(joint.Flags & (1u << axis)) || !(joint.Flags & (0x10u << axis)))
                    continue;
                EXPECT_GE(angles[axis], joint.MinAngles[axis] - AngleTolerance) << "body " << i << " axis " << axis;
                EXPECT_LE(angles[axis], joint.MaxAngles[axis] + AngleTolerance) << "body " << i << " axis " << axis;
            }
        }
    }
};

TEST_F(ROXKinematicChainReferenceTest, ReachableTargetsAreReachedInsideTheLimits)
{
    // Free joints reach every target. Limited ones never leave their limits
    // and never end farther than they started; the first passes' large gain
    // can pin a joint at a limit, so a few targets stay out of reach.
    std::mt19937 random(1984);
    for (bool limited : {false, true}) {
        int cases = 0;
        int reached = 0;
        for (int count = 2; count <= 8; ++count) {
            for (int round = 0; round < 6; ++round) {
                SCOPED_TRACE((limited ? "limited, " : "free, ") + std::to_string(count) + " bodies, round " +
                             std::to_string(round));
                Chain chain = MakeChain(random, count, limited);
                const glm::dvec3 target = ReachablePoint(random, chain);
                const double before = glm::length(EndOf(chain) - target);
                const NuVector wanted(float(target.x), float(target.y), float(target.z));
                ASSERT_EQ(chain.Solver->SetEffectorWorldPosition(&wanted), OX_OK);
                const glm::dvec3 end = EndOf(chain);
                EXPECT_LE(glm::length(end - ToGlm(chain.Bodies.back()->GetWorldMatrix().GetPosition())), 1e-4)
                    << "the scene's world matrices follow the locals";
                const double after = glm::length(end - target);
                EXPECT_LE(after, before + 1e-5);
                ++cases;
                reached += after <= Reached ? 1 : 0;
                if (!limited) {
                    EXPECT_LE(after, Reached);
                } else {
                    ExpectWithinLimits(chain);
                }
            }
        }
        EXPECT_GE(reached, limited ? cases * 9 / 10 : cases) << (limited ? "limited" : "free");
    }
}

TEST_F(ROXKinematicChainReferenceTest, TargetsBeyondTheReachArePulledInAlongTheLine)
{
    std::mt19937 random(77);
    std::normal_distribution<double> gauss;
    for (int count = 2; count <= 8; ++count) {
        SCOPED_TRACE(std::to_string(count) + " bodies");
        Chain chain = MakeChain(random, count, false);
        const double length = ChainLength(chain);
        const glm::dvec3 direction = glm::normalize(glm::dvec3(gauss(random), gauss(random), gauss(random)));
        const glm::dvec3 far = direction * (3.0 * length);
        const NuVector wanted(float(far.x), float(far.y), float(far.z));
        const glm::dvec3 before = EndOf(chain);
        ASSERT_EQ(chain.Solver->SetEffectorWorldPosition(&wanted), OX_OK);
        const glm::dvec3 end = EndOf(chain);
        const glm::dvec3 pulled = direction * length;
        // Closer to the pulled-in point than it started, never beyond the
        // chain's length, and on the line towards the target.
        EXPECT_LT(glm::length(end - pulled), glm::length(before - pulled));
        EXPECT_LE(glm::length(end), length + 1e-4);
        EXPECT_LE(glm::length(end - glm::dot(end, direction) * direction), 0.1 * length);
        if (count == 2) {
            EXPECT_LE(glm::length(end - pulled), Reached);
        }
    }
}

TEST_F(ROXKinematicChainReferenceTest, ChainsWithoutAFreeAxisDoNotMove)
{
    std::mt19937 random(5);
    for (int count = 2; count <= 8; ++count) {
        Chain chain = MakeChain(random, count, false, true);
        const glm::dvec3 before = EndOf(chain);
        const NuVector wanted(0.5f, 0.5f, 0.5f);
        EXPECT_EQ(chain.Solver->SetEffectorWorldPosition(&wanted), OXERR_INVALIDOPERATION) << count;
        EXPECT_LE(glm::length(EndOf(chain) - before), 1e-6) << count;
    }
}
