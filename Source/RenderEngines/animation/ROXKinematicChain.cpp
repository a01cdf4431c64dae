// Inverse kinematics over a chain of body parts.
#include "ROXKinematicChain.h"

#include <array>
#include <cmath>
#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXStateChunk.h"
#include "ROXBodyPart.h"
#include "ROXSingularValueDecomposition.h"

namespace {

constexpr float Pi = 3.14159265358979f;
// In radians, about 2.9 degrees: a joint this near to a limit already counts as standing at it.
constexpr float LimitMargin = 0.05f;
constexpr float ConvergedDistance = 0.05f;
constexpr float InitialGain = 10.0f;
constexpr int MaximumPasses = 30;
constexpr uint32_t ActiveAxes = OX_JOINT_ACTIVE_X | OX_JOINT_ACTIVE_Y | OX_JOINT_ACTIVE_Z;
// Any of the low eight flag bits asks for the effectors when there is no file.
constexpr uint32_t EffectorsSaveFlags = 0xFF;

// The shift relies on the X, Y and Z flags being neighbouring bits in that order, with axis from 0
// to 2.
uint32_t ActiveBit(int axis) { return OX_JOINT_ACTIVE_X << axis; }
uint32_t LimitedBit(int axis) { return OX_JOINT_LIMITED_X << axis; }

// Brings an angle into -Pi to Pi by whole turns, both ends included: 4.0 becomes 4.0 - 6.2832 =
// -2.2832. Joint limits are compared with the wrapped value.
float WrapAngle(float angle)
{
    // An infinite angle stays infinite after each subtraction, so the loop below would never end.
    if (!std::isfinite(angle))
        return angle;
    while (angle > Pi)
        angle -= 2.0f * Pi;
    while (angle < -Pi)
        angle += 2.0f * Pi;
    return angle;
}

NuVector WorldPosition(OX3dEntity* entity) { return entity->GetWorldMatrix().GetPosition(); }

OX3dEntity* ParentOf(OX3dEntity* entity) { return entity ? entity->GetParent() : nullptr; }

// Gives null for an entity that is not a body part; BuildElements then treats that link as rigid.
OXBodyPart* AsBodyPart(OX3dEntity* entity)
{
    OXObject* object = entity;
    return entity ? OXBodyPart::Cast(object) : nullptr;
}

// The rotation of small increments; tiny ones skip the trigonometry.
NuMatrix IncrementRotation(const NuVector& increments)
{
    float cosines[3];
    float sines[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float angle = increments[axis];
        // Near zero the sine equals the angle and the cosine is 1 to within float precision.
        if (std::fabs(angle) <= NuEpsilon) {
            cosines[axis] = 1.0f;
            sines[axis] = angle;
        } else {
            cosines[axis] = std::cos(angle);
            sines[axis] = std::sin(angle);
        }
    }
    // The rows give a turn about X, then Y, then Z for row vectors. A lone Z increment of Pi/2
    // makes row 0 (0, 1, 0) and row 1 (-1, 0, 0), so the X axis turns onto Y.
    const float cx = cosines[0], sx = sines[0], cy = cosines[1], sy = sines[1], cz = cosines[2], sz = sines[2];
    NuMatrix m;
    m.SetRow(0, NuVector(cy * cz, cy * sz, -sy), 0.0f);
    m.SetRow(1, NuVector(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy), 0.0f);
    m.SetRow(2, NuVector(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy), 0.0f);
    return m;
}

} // namespace

// The effectors are held as ids and resolved anew on each call, so no pointer to a body part is
// kept between calls. A zero id or a missing context gives null.
OXBodyPart* ROXKinematicChain::Lookup(OX_ID id) const
{
    return id && m_Context ? OXBodyPart::Cast(m_Context->GetObjectA(id)) : nullptr;
}

OXBodyPart* ROXKinematicChain::GetStartEffector() { return Lookup(m_StartEffector); }

OXBodyPart* ROXKinematicChain::GetEndEffector() { return Lookup(m_EndEffector); }

// Null clears the effector by storing id 0, which Lookup treats as none. Nothing here checks that
// the two effectors share a hierarchy.
OXERROR ROXKinematicChain::SetStartEffector(OXBodyPart* start)
{
    OXObject* object = start;
    m_StartEffector = start ? object->GetID() : 0;
    return OX_OK;
}

OXERROR ROXKinematicChain::SetEndEffector(OXBodyPart* end)
{
    OXObject* object = end;
    m_EndEffector = end ? object->GetID() : 0;
    return OX_OK;
}

// The walks go up from the end; a start that is not an ancestor counts up to,
// not including, the topmost parentless entity.
int ROXKinematicChain::GetChainBodyCount(OXBodyPart* end)
{
    OX3dEntity* start = GetStartEffector();
    // A null argument falls back to the stored end effector.
    OX3dEntity* entity = end ? end : GetEndEffector();
    int count = 0;
    // Both ends are counted. With A the start, B its child and C the end, C and B each add one,
    // and reaching A returns 2 + 1 = 3. Without a start or an end the result is 0.
    while (true) {
        if (entity && entity == start)
            return count + 1;
        if (!start || !entity || !entity->GetParent())
            return count;
        ++count;
        entity = entity->GetParent();
    }
}

// Adds the straight world distances between neighbouring bodies, so the result is the length of
// the fully stretched chain. If no start is set, the walk goes on to the topmost entity instead of
// giving 0.
float ROXKinematicChain::GetChainLength(OXBodyPart* end)
{
    OX3dEntity* start = GetStartEffector();
    OX3dEntity* entity = end ? end : GetEndEffector();
    float length = 0.0f;
    while (entity && entity != start && entity->GetParent()) {
        OX3dEntity* parent = entity->GetParent();
        length += (WorldPosition(entity) - WorldPosition(parent)).Magnitude();
        entity = parent;
    }
    return length;
}

// Position 0 is the start effector and count - 1 the end, the same order as m_Elements.
OXBodyPart* ROXKinematicChain::GetElement(int position)
{
    OXBodyPart* end = GetEndEffector();
    if (!GetStartEffector() || !end)
        return nullptr;
    const int count = GetChainBodyCount(end);
    if (position < 0 || position >= count)
        return nullptr;
    OX3dEntity* entity = end;
    // Only parent links are followed, so the position is turned into steps up from the end: in a
    // chain of 4, position 1 takes 4 - 1 - 1 = 2 steps.
    for (int step = 0; step < count - 1 - position && entity; ++step)
        entity = entity->GetParent();
    return AsBodyPart(entity);
}

// ---------------------------------------------------------------------------
// Solving

void ROXKinematicChain::BuildElements(OXBodyPart* end, int count)
{
    // Assigning fresh elements drops the flags of an earlier solve, which would otherwise mark
    // joints as blocked from an old pose.
    m_Elements.assign(static_cast<size_t>(count), OXChainElement());
    m_ElementCount = count;
    OX3dEntity* entity = end;
    // Filled from the end upward, so that index 0 is the start and index count - 1 the end.
    for (int i = count - 1; i >= 0 && entity; --i, entity = ParentOf(entity)) {
        OXChainElement& element = m_Elements[static_cast<size_t>(i)];
        element.BodyPart = AsBodyPart(entity);
        if (element.BodyPart)
            element.BodyPart->GetRotationJoint(&element.Joint);
        else
            element.Joint.Flags = 0;
        element.SavedLocalMatrix = entity->GetLocalMatrix();
        // A joint with no active axis is blocked without being at a limit, so even the second pass
        // of FindFreeJoints cannot choose it.
        if (!(element.Joint.Flags & ActiveAxes)) {
            element.Blocked = 1;
            continue;
        }
        const NuVector angles = ROXJointEulerAngles(entity->GetLocalMatrix());
        for (int axis = 0; axis < 3; ++axis) {
            if (!(element.Joint.Flags & ActiveBit(axis)) || !(element.Joint.Flags & LimitedBit(axis)))
                continue;
            const float angle = WrapAngle(angles[axis]);
            // One axis near either limit blocks the whole joint. With a maximum of 1.0, an angle
            // of 0.96 gives 1.01 and blocks it. The mark serves the choice of free joints and the
            // reach; SolveIKStep does not test it, so such a joint may still turn.
            if (angle - LimitMargin <= element.Joint.MinAngles[axis] ||
                angle + LimitMargin >= element.Joint.MaxAngles[axis]) {
                element.Blocked = 1;
                element.AtLimit = 1;
            }
        }
    }
}

namespace {

// t pulled onto the sphere of the reach about the centre; false for a zero
// distance.
bool PullToReach(NuVector& target, const NuVector& centre, float reach)
{
    // Works in both directions: with the centre at the origin and a reach of 4, targets (10, 0, 0)
    // and (1, 0, 0) both become (4, 0, 0).
    const NuVector offset = target - centre;
    const float distance = offset.Magnitude();
    // A target on the centre has no direction to follow, and the division below would be by zero.
    if (distance == 0.0f)
        return false;
    target = centre + offset * (reach / distance);
    return true;
}

} // namespace

// Moves a target beyond the stretched chain back to the nearest point at full length. Needs a
// start effector, which SetEffectorWorldPosition has checked.
bool ROXKinematicChain::ClampToChainReach(NuVector& target, OXBodyPart* end, int count)
{
    const NuVector start = WorldPosition(GetStartEffector());
    const float length = GetChainLength(end);
    const float distance = (target - start).Magnitude();
    // Two bodies form one rigid link, so the end can only lie on the sphere and a nearer target is
    // pushed out. Longer chains can fold, so their near targets stay.
    if (distance > length || (count == 2 && distance < length))
        return PullToReach(target, start, length);
    return true;
}

// Finds the free joints nearest the start and nearest the end. Both searches cover the same joints
// and so succeed in the same pass, which keeps first <= last. It reads the marks set by
// BuildElements, which must run before it.
bool ROXKinematicChain::FindFreeJoints(int& first, int& last) const
{
    // The end effector is left out: turning it about its own origin does not move its position.
    const int joints = m_ElementCount - 1;
    auto find = [&](int from, int to, int direction, int& found) {
        for (int pass = 0; pass < 2; ++pass)
            for (int i = from; i != to; i += direction) {
                const OXChainElement& element = m_Elements[static_cast<size_t>(i)];
                // The first pass wants an unblocked joint. If there is none, the second accepts
                // one standing at a limit, since it can still turn back into its range.
                if (pass == 0 ? element.Blocked == 0 : element.AtLimit == 1) {
                    found = i;
                    return true;
                }
            }
        return false;
    };
    return find(0, joints, 1, first) && find(joints - 1, -1, -1, last);
}

bool ROXKinematicChain::ClampToFreeReach(NuVector& target, OXBodyPart* end, int first, int last)
{
    OX3dEntity* firstEntity = end;
    // Climbs to the body at index first, only to make sure that the hierarchy reaches that far.
    for (int i = m_ElementCount - 1; i > first && firstEntity; --i)
        firstEntity = firstEntity->GetParent();
    if (!firstEntity)
        return false;
    // Successive positions: the first free joint, every later unblocked
    // joint, the end effector.
    std::vector<NuVector> positions(static_cast<size_t>(m_ElementCount));
    OX3dEntity* entity = end;
    for (int i = m_ElementCount - 1; i >= 0 && entity; --i, entity = ParentOf(entity))
        positions[static_cast<size_t>(i)] = WorldPosition(entity);
    float reach = 0.0f;
    NuVector previous = positions[static_cast<size_t>(first)];
    // A blocked joint is passed over, so the bodies around it count as one rigid piece. With a
    // free joint at (0, 0), a blocked one at (1, 0) and the end at (1, 1), the reach is 1.414 and
    // not 2. The loop stops before the end effector, whose distance is added afterwards.
    for (int i = first + 1; i <= m_ElementCount - 2; ++i)
        if (m_Elements[static_cast<size_t>(i)].Blocked == 0) {
            reach += (positions[static_cast<size_t>(i)] - previous).Magnitude();
            previous = positions[static_cast<size_t>(i)];
        }
    reach += (positions[static_cast<size_t>(m_ElementCount - 1)] - previous).Magnitude();

    const NuVector origin = positions[static_cast<size_t>(first)];
    const float distance = (target - origin).Magnitude();
    // With a single free joint the end moves on a sphere about it, so a target that is too near is
    // pushed out as well.
    if (distance > reach || (first == last && distance < reach))
        return PullToReach(target, origin, reach);
    return true;
}

// Prepares the chain in a fixed order: count, build the elements, clamp to the full length, find
// the free joints, clamp to their reach, then solve. An unreachable target is replaced by one in
// reach, so OX_OK does not mean that the effector arrived at the requested point.
OXERROR ROXKinematicChain::SetEffectorWorldPosition(const NuVector* position, OX3dEntity* referential,
                                                    OXBodyPart* end)
{
    OXBodyPart* effector = end ? end : GetEndEffector();
    if (!position)
        return OXERR_INVALIDPARAMETER;
    if (!GetStartEffector() || !effector)
        return OXERR_INVALIDOPERATION;
    const int count = GetChainBodyCount(effector);
    m_ElementCount = count;
    m_Elements.clear();
    // One body alone has no joint above the end that could move it, and a count of 0 means that
    // the walk found no chain.
    if (count < 2)
        return OXERR_INVALIDOPERATION;
    BuildElements(effector, count);

    NuVector target = *position;
    // The given position is passed through the referential first, because everything below
    // compares the target with world positions.
    if (referential)
        referential->Transform(&target, position, nullptr);
    if (!ClampToChainReach(target, effector, count))
        return OXERR_INVALIDOPERATION;
    int first = 0;
    int last = 0;
    if (!FindFreeJoints(first, last))
        return OXERR_INVALIDOPERATION;
    if (!ClampToFreeReach(target, effector, first, last))
        return OXERR_INVALIDOPERATION;
    return Solve(target, effector);
}

void ROXKinematicChain::RestoreWorldMatrices(const std::vector<NuMatrix>& saved)
{
    // Parents first, so that each body lands where it was saved.
    OX3dEntity* entity = m_Elements.back().BodyPart;
    std::vector<OX3dEntity*> bodies(static_cast<size_t>(m_ElementCount), nullptr);
    // Parent links lead only upward, so the bodies are collected from the end first and then
    // written in the opposite order.
    for (int i = m_ElementCount - 1; i >= 0 && entity; --i, entity = ParentOf(entity))
        bodies[static_cast<size_t>(i)] = entity;
    for (int i = 0; i < m_ElementCount; ++i)
        if (bodies[static_cast<size_t>(i)])
            bodies[static_cast<size_t>(i)]->SetWorldMatrix(saved[static_cast<size_t>(i)], 0);
}

// Repeats linear steps until the end is within ConvergedDistance or the passes run out, changing
// the gain after each pass. It returns OX_OK without convergence too, leaving the closest pose
// found.
OXERROR ROXKinematicChain::Solve(const NuVector& target, OXBodyPart* end)
{
    // Stores world matrices by chain index, the layout that RestoreWorldMatrices expects.
    auto save = [this, end](std::vector<NuMatrix>& matrices) {
        OX3dEntity* entity = end;
        for (int i = m_ElementCount - 1; i >= 0 && entity; --i, entity = ParentOf(entity))
            matrices[static_cast<size_t>(i)] = entity->GetWorldMatrix();
    };
    std::vector<NuMatrix> saved(static_cast<size_t>(m_ElementCount));
    save(saved);
    // The closest pose the passes reached: a pass that goes too far returns
    // to the start, and one that does so last would throw every pass away.
    std::vector<NuMatrix> closest = saved;

    float gain = InitialGain;
    const float initialDistance = (target - WorldPosition(end)).Magnitude();
    float closestDistance = initialDistance;
    float distance = initialDistance;
    bool converged = false;
    for (int pass = 0; pass < MaximumPasses && !converged; ++pass) {
        const NuVector error = target - WorldPosition(end);
        const NuVector b = error * gain;
        const OXERROR result = SolveIKStep(b, end);
        // SolveIKStep fails only when no joint has an active axis, and does so before turning
        // anything, so there is no pose to put back.
        if (result != OX_OK)
            return result;
        distance = (target - WorldPosition(end)).Magnitude();
        converged = distance <= ConvergedDistance;
        if (converged)
            break;
        // Only a real improvement replaces the stored pose, so closest and closestDistance always
        // describe the same pose.
        if (distance < closestDistance) {
            closestDistance = distance;
            save(closest);
        }
        // b already contains the gain, so the threshold grows with its square: an error of 1 at
        // gain 10 gives b a length of 10 and a threshold of 100. Ending at a distance of 0.5 then
        // satisfies 100 > 1, and the gain falls to 7.5.
        const float threshold = b.Magnitude() * gain;
        if (distance >= threshold) {
            gain *= 2.0f;
            RestoreWorldMatrices(saved);
            // The bodies are back in their first pose, so the distance must match it; the
            // comparison after the loop depends on this.
            distance = initialDistance;
        } else if (threshold > 2.0f * distance) {
            gain *= 0.75f;
        }
    }
    // A later pass may have ended farther away than an earlier one. If none improved on the start,
    // closest still equals the starting pose.
    if (!converged && distance > closestDistance)
        RestoreWorldMatrices(closest);
    return OX_OK;
}

// Makes one linear step: builds the Jacobian, solves it for b and turns the joints. When a limit
// breaks, it undoes the turn, locks one axis and tries again. The caller sees only the final
// result in the bodies.
OXERROR ROXKinematicChain::SolveIKStep(const NuVector& b, OXBodyPart* end)
{
    const int joints = m_ElementCount - 1;
    const int freedoms = 3 * joints;
    std::vector<OX3dEntity*> bodies(static_cast<size_t>(m_ElementCount), nullptr);
    OX3dEntity* walker = end;
    for (int i = m_ElementCount - 1; i >= 0 && walker; --i, walker = ParentOf(walker))
        bodies[static_cast<size_t>(i)] = walker;

    // Lives across the retries, unlike active, so each retry works with one axis fewer.
    std::vector<char> locked(static_cast<size_t>(freedoms), 0);
    for (int retry = 0;; ++retry) {
        // The Jacobian, one column per degree of freedom.
        std::vector<char> active(static_cast<size_t>(freedoms), 0);
        // Columns of inactive or locked axes stay zero rather than being removed, so an index into
        // the step always means the same joint and axis.
        std::vector<float> jacobian(static_cast<size_t>(3 * freedoms), 0.0f);
        const NuVector effector = WorldPosition(end);
        bool any = false;
        for (int i = 0; i < joints; ++i) {
            OX3dEntity* body = bodies[static_cast<size_t>(i)];
            if (!body)
                continue;
            const NuMatrix& world = body->GetWorldMatrix();
            // Runs from the joint to the effector. The cross product of an axis with it is the
            // effector's velocity per radian: axis (0, 0, 1) and lever (1, 0, 0) give (0, 1, 0).
            const NuVector lever = effector - world.GetPosition();
            for (int axis = 0; axis < 3; ++axis) {
                const int column = 3 * i + axis;
                if (!(m_Elements[static_cast<size_t>(i)].Joint.Flags & ActiveBit(axis)) ||
                    locked[static_cast<size_t>(column)])
                    continue;
                // The joint turns about its own axis, which is the world
                // matrix's row in this convention.
                const NuVector derivative = NuVector::Cross(world.GetRow(axis), lever);
                // Each column takes three neighbouring floats: joint 2, axis 1 is column 7 and
                // fills entries 21 to 23.
                jacobian[static_cast<size_t>(3 * column)] = derivative.x;
                jacobian[static_cast<size_t>(3 * column + 1)] = derivative.y;
                jacobian[static_cast<size_t>(3 * column + 2)] = derivative.z;
                active[static_cast<size_t>(column)] = 1;
                any = true;
            }
        }
        if (!any)
            return OXERR_INVALIDOPERATION;
        const ROXSingularValueDecomposition svd(jacobian);
        const std::vector<float> step = svd.BackSubstitute(b);

        ApplyIncrements(bodies, active, step);
        // The limits hold the angles the step gives: increments about the
        // body's own axes do not add to its Euler angles once it has turned,
        // and a locked angle still moves with the others.
        int farthest = -1;
        // This check comes after the turn, because it reads the angles from the bodies' new local
        // matrices.
        if (!BreaksLimits(bodies, active, farthest))
            return OX_OK;
        // After the retries the last result stays, brought within the limits.
        if (retry >= m_ElementCount || farthest < 0) {
            ClampToLimits(bodies);
            return OX_OK;
        }
        // Must come before the next attempt, which reads the world matrices again and would
        // otherwise start from the rejected pose.
        RestoreLocalMatrices(bodies);
        locked[static_cast<size_t>(farthest)] = 1;
        // With every axis locked the step makes no move instead of failing
        // the whole solve.
        bool free = false;
        for (int column = 0; column < freedoms; ++column)
            free = free || (active[static_cast<size_t>(column)] && !locked[static_cast<size_t>(column)]);
        if (!free)
            return OX_OK;
    }
}

// Turns each joint by its part of the step, leaving the end effector's own matrix alone.
void ROXKinematicChain::ApplyIncrements(const std::vector<OX3dEntity*>& bodies, const std::vector<char>& active,
                                        const std::vector<float>& step)
{
    for (int i = 0; i < m_ElementCount - 1; ++i) {
        OX3dEntity* body = bodies[static_cast<size_t>(i)];
        OXChainElement& element = m_Elements[static_cast<size_t>(i)];
        if (!body)
            continue;
        // Replaces the matrix saved earlier, so RestoreLocalMatrices undoes just the latest
        // attempt and not the whole solve.
        element.SavedLocalMatrix = body->GetLocalMatrix();
        NuVector increments;
        for (int axis = 0; axis < 3; ++axis)
            if (active[static_cast<size_t>(3 * i + axis)])
                increments[axis] = step[static_cast<size_t>(3 * i + axis)];
        NuMatrix turned;
        Nu3DMultiplyMatrix(turned, element.SavedLocalMatrix, IncrementRotation(increments));
        body->SetLocalMatrix(turned, 0);
    }
}

// Whether a limited angle of an active axis left its range; farthest is the
// free degree of freedom whose angle lies farthest from the middle of its range.
bool ROXKinematicChain::BreaksLimits(const std::vector<OX3dEntity*>& bodies, const std::vector<char>& active,
                                     int& farthest) const
{
    bool violation = false;
    // Lies below any possible distance, so the first free limited axis is always taken.
    float farthestDistance = -10000.0f;
    for (int i = 0; i < m_ElementCount - 1; ++i) {
        OX3dEntity* body = bodies[static_cast<size_t>(i)];
        const OXChainElement& element = m_Elements[static_cast<size_t>(i)];
        if (!body)
            continue;
        const NuVector angles = ROXJointEulerAngles(body->GetLocalMatrix());
        for (int axis = 0; axis < 3; ++axis) {
            const int column = 3 * i + axis;
            if (!(element.Joint.Flags & ActiveBit(axis)) || !(element.Joint.Flags & LimitedBit(axis)))
                continue;
            const float angle = WrapAngle(angles[axis]);
            const float minimum = element.Joint.MinAngles[axis];
            const float maximum = element.Joint.MaxAngles[axis];
            // Locked axes are tested as well, since turning the other axes of a joint can change
            // their Euler angles.
            if (angle < minimum || angle > maximum)
                violation = true;
            // Measured in radians, not as a share of the range: for limits -0.5 and 1.5 the middle
            // is 0.5, so an angle of 1.4 is 0.9 away. The axis chosen need not be the one that
            // broke its limit, and on a tie the one nearer the start stays.
            const float offCentre = std::fabs(angle - (minimum + maximum) * 0.5f);
            if (active[static_cast<size_t>(column)] && offCentre > farthestDistance) {
                farthestDistance = offCentre;
                farthest = column;
            }
        }
    }
    return violation;
}

// The last resort of SolveIKStep: forces each limited angle into its range, which may move the
// effector away from where the step put it.
void ROXKinematicChain::ClampToLimits(const std::vector<OX3dEntity*>& bodies)
{
    for (int i = 0; i < m_ElementCount - 1; ++i) {
        OX3dEntity* body = bodies[static_cast<size_t>(i)];
        const OXJointDesc& joint = m_Elements[static_cast<size_t>(i)].Joint;
        if (!body)
            continue;
        const NuMatrix& local = body->GetLocalMatrix();
        NuVector angles = ROXJointEulerAngles(local);
        bool clamped = false;
        for (int axis = 0; axis < 3; ++axis) {
            if (!(joint.Flags & ActiveBit(axis)) || !(joint.Flags & LimitedBit(axis)))
                continue;
            const float angle = WrapAngle(angles[axis]);
            const float within = std::fmin(std::fmax(angle, joint.MinAngles[axis]), joint.MaxAngles[axis]);
            clamped = clamped || within != angle;
            angles[axis] = within;
        }
        // A body already within its limits keeps its exact matrix and is spared the rounding of a
        // rebuild.
        if (!clamped)
            continue;
        // The rotation is rebuilt from the clamped angles, at the body's own
        // scale and offset.
        NuMatrix fitted = ROXJointRotationMatrix(angles);
        // The length of each old row is the scale along that axis, which a matrix built from
        // angles alone does not carry.
        for (int row = 0; row < 3; ++row)
            fitted.SetRow(row, fitted.GetRow(row) * local.GetRow(row).Magnitude(), 0.0f);
        fitted.SetPosition(local.GetPosition());
        body->SetLocalMatrix(fitted, 0);
    }
}

// Goes back to the matrices that ApplyIncrements stored, so it is valid only after that call for
// the same elements.
void ROXKinematicChain::RestoreLocalMatrices(const std::vector<OX3dEntity*>& bodies)
{
    for (int i = 0; i < m_ElementCount - 1; ++i)
        if (OX3dEntity* body = bodies[static_cast<size_t>(i)])
            body->SetLocalMatrix(m_Elements[static_cast<size_t>(i)].SavedLocalMatrix, 0);
}

// ---------------------------------------------------------------------------
// Persistence, dependencies and class

OXStateChunk* ROXKinematicChain::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, OXObject::Save(file, flags));
    if (!chunk)
        return nullptr;
    // Saving to a file always writes the section; without a file the flags decide.
    if (file || (flags & EffectorsSaveFlags)) {
        chunk->WriteIdentifier(EffectorsIdentifier);
        // This id holds no effector, but Load reads one id before the two objects, so both sides
        // must keep it.
        chunk->WriteObjectID(0);
        chunk->WriteObject(GetStartEffector());
        chunk->WriteObject(GetEndEffector());
    }
    // Only an object of exactly this class closes the chunk; for a derived class it stays open so
    // that more data can follow.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXKinematicChain::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = OXObject::Load(chunk, file);
    if (error != OX_OK)
        return error;
    // A chunk without this section leaves both effectors as they were.
    if (chunk->SeekIdentifier(EffectorsIdentifier)) {
        chunk->ReadObjectID();
        // Only body parts can be effectors.
        for (OX_ID* effector : {&m_StartEffector, &m_EndEffector}) {
            OXObject* object = chunk->ReadObjectOfClass(m_Context, OXCID_BODYPART);
            *effector = object ? object->GetID() : 0;
        }
    }
    return OX_OK;
}

// Drops an effector that is about to be deleted or no longer resolves, so its id is not looked up
// afterwards.
void ROXKinematicChain::CheckPreDeletion()
{
    OXObject::CheckPreDeletion();
    for (OX_ID* id : {&m_StartEffector, &m_EndEffector}) {
        OXObject* object = *id && m_Context ? m_Context->GetObjectA(*id) : nullptr;
        if (!object || object->IsToBeDeleted())
            *id = 0;
    }
}

int ROXKinematicChain::GetMemoryOccupation()
{
    return OXObject::GetMemoryOccupation() + m_ElementCount * static_cast<int>(sizeof(OXChainElement)) +
           static_cast<int>(sizeof(m_StartEffector) + sizeof(m_EndEffector) + sizeof(m_ElementCount) +
                            sizeof(m_Elements));
}

int ROXKinematicChain::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // Only a query for body parts is compared with the effectors; other classes go straight to the
    // base.
    if (classId == OXCID_BODYPART && object &&
        (object->GetID() == m_StartEffector || object->GetID() == m_EndEffector))
        return 1;
    return OXObject::IsObjectUsed(object, classId);
}

OXERROR ROXKinematicChain::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXObject::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // The ids are rewritten in place, so effectors copied together with the chain can lead to the
    // new body parts.
    context.RemapID(m_StartEffector);
    context.RemapID(m_EndEffector);
    return OX_OK;
}

OXERROR ROXKinematicChain::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = OXObject::Copy(source, context);
    if (error != OX_OK)
        return error;
    ROXKinematicChain* chain = ROXKinematicChain::Cast(&source);
    if (chain && chain != this) {
        // Only the ids are copied. The elements are working data that SetEffectorWorldPosition
        // rebuilds at each solve.
        m_StartEffector = chain->m_StartEffector;
        m_EndEffector = chain->m_EndEffector;
    }
    return OX_OK;
}

OXObject* ROXKinematicChain::CreateInstance(OXContext* context)
{
    // A failed allocation gives null instead of throwing, so the caller has to check.
    return new (std::nothrow) ROXKinematicChain(context);
}

void ROXKinematicChain::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BODYPART);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_CHARACTER);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x305B4E1C, 0x3DA07AE6));
    OXClassRegisterDefaultOptions(m_ClassID, 1);
}

const char* ROXKinematicChain::GetDependencies(int, int) { return nullptr; }

int ROXKinematicChain::GetDependenciesCount(int) { return 0; }

ROXKinematicChain* ROXKinematicChain::Cast(OXObject* object)
{
    // The class test must come first, because static_cast checks nothing itself; an object of
    // another class gives null.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<ROXKinematicChain*>(object) : nullptr;
}
