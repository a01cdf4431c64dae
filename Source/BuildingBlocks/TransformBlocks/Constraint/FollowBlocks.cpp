/*
 * Two blocks that make one entity follow another a part of the way per call: one keeps it at a set
 * distance from a point, the other blends its position, rotation and scale towards those of a
 * model. Each block function hands RunOnTarget a lambda that reads the inputs by index and moves
 * the target at once. The factories at the end declare the inputs in the order those indices
 * expect. With the time-based setting on, the share covered depends on the frame's duration.
 */
#include "FollowBlocks.h"

#include <cmath>

#include "NuQuaternion.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

constexpr int TimeBasedSetting = 0;
// Nearer than this the entity is taken to be this far along the world's Z.
constexpr float NearestDistance = 0.001f;
// A time-based attenuation is given per 10 ms.
constexpr float AttenuationPerMillisecond = 0.1f;
// A time-based speed is a fraction per 1/0.07 ms.
constexpr float SpeedPerMillisecond = 0.07f;
// Below 1 - this the rotations are mixed linearly.
constexpr float LinearMixThreshold = 0.01f;

// Pulls or pushes the entity along the line to the target point so that
// it covers 1/(attenuation + 1) of the gap to the distance. Blocks saved
// before "Position" existed start with "Referential".
int KeepAtConstantDistance(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::PinsFirst, [](BlockAccess& block, OX3dEntity& target) {
        // With "Position" in front, the referential is input 1, the distance 2, the attenuation 3
        // and the hierarchy 4; in the older layout each is one lower.
        const int first = block.InputType(0) == OXTYPE_VECTOR ? 1 : 0;
        const NuVector point = first ? block.Input(0, NuVector()) : NuVector();
        OX3dEntity* referential = block.EntityInput(first);
        const float distance = block.Input(first + 1, 1.0f);
        float attenuation = block.Input(first + 2, 0.0f);
        const int keepChildren = KeepChildren(block, first + 3);

        NuVector goal = point;
        if (referential && point == NuVector())
            referential->GetPosition(&goal, nullptr);
        else if (referential)
            referential->Transform(&goal, &point, nullptr);
        NuVector position;
        target.GetPosition(&position, nullptr);
        NuVector offset = goal - position;
        float length = offset.Magnitude();
        // The move below divides by the length, so a target on the goal gets a tiny offset along
        // Z. With distance 5 and no attenuation it is then pushed 4.999 along -Z.
        if (length < NearestDistance) {
            offset = NuVector(0.0f, 0.0f, NearestDistance);
            length = NearestDistance;
        }
        // A negative attenuation would overshoot the gap, and at -1 the divisor would be zero.
        if (attenuation < 0.0f)
            attenuation = 0.0f;
        // A frame without duration has no time to scale by.
        if (block.Local(TimeBasedSetting, 0) && block.DeltaTime() > 0.0f)
            attenuation /= block.DeltaTime() * AttenuationPerMillisecond;
        // At length 10, distance 4 and attenuation 1 the divisor is 20 and the factor 0.3, so the
        // entity moves 3 of the 6 units. Nearer than the distance, the factor is negative and
        // pushes it away.
        const float divisor = (attenuation + 1.0f) * length;
        const NuVector move = divisor != 0.0f ? offset * ((length - distance) / divisor) : offset;
        target.Translate(&move, nullptr, keepChildren);
    });
}

// The values are the positions of the inputs declared in CreateMimicPrototype, so both must change
// together.
enum MimicInput {
    ObjectInput = 0,
    CopyPositionInput = 1,
    PositionSpeedInput = 2,
    CopyOrientationInput = 3,
    OrientationSpeedInput = 4,
    CopyScaleInput = 5,
    ScaleSpeedInput = 6,
    MimicHierarchyInput = 7,
};

// The fraction of the way one call covers.
float MimicSpeed(BlockAccess& block, int input)
{
    float speed = block.Input(input, 0.0f);
    if (block.Local(TimeBasedSetting, 0)) {
        // With speed 0.5 and a 10 ms frame the fraction is 0.35. The cap keeps a long frame from
        // carrying the entity past the model.
        speed *= block.DeltaTime() * SpeedPerMillisecond;
        if (speed > 1.0f)
            speed = 1.0f;
    }
    return speed;
}

// The spherical blend of two rotations the short way, left unnormalised.
NuQuaternion Slerp(const NuQuaternion& from, const NuQuaternion& to, float t)
{
    float cosine = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    float sign = 1.0f;
    // A quaternion and its negative are the same rotation. Flipping a negative cosine picks the
    // nearer of the two and keeps the angle within 90 degrees.
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    float fromWeight = 1.0f - t;
    float toWeight = t;
    // Close to a cosine of 1 the sine nears zero and the division would lose precision, so the
    // weights 1 - t and t stay. At 60 degrees and t 0.5 both become 0.5 / 0.866 = 0.577.
    if (1.0f - cosine >= LinearMixThreshold) {
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        fromWeight = std::sin((1.0f - t) * angle) / sine;
        toWeight = std::sin(t * angle) / sine;
    }
    toWeight *= sign;
    return NuQuaternion(fromWeight * from.x + toWeight * to.x, fromWeight * from.y + toWeight * to.y,
                        fromWeight * from.z + toWeight * to.z, fromWeight * from.w + toWeight * to.w);
}

int Mimic(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::PinsFirst, [](BlockAccess& block, OX3dEntity& target) {
        OX3dEntity* model = block.EntityInput(ObjectInput);
        if (!model)
            return;
        const int keepChildren = KeepChildren(block, MimicHierarchyInput);
        if (block.Input(CopyPositionInput, 1)) {
            const float t = MimicSpeed(block, PositionSpeedInput);
            NuVector from;
            NuVector to;
            target.GetPosition(&from, nullptr);
            model->GetPosition(&to, nullptr);
            const NuVector position = from + (to - from) * t;
            target.SetPosition(&position, nullptr, keepChildren);
        }
        if (block.Input(CopyOrientationInput, 1)) {
            const float t = MimicSpeed(block, OrientationSpeedInput);
            NuVector scale;
            // The scale is read before the rotation is set and written back after it, so that
            // turning the target leaves its size as it was.
            target.GetScale(&scale, 1);
            NuQuaternion from;
            NuQuaternion to;
            target.GetQuaternion(&from, nullptr);
            model->GetQuaternion(&to, nullptr);
            const NuQuaternion rotation = Slerp(from, to, t);
            target.SetQuaternion(&rotation, nullptr, keepChildren, 0);
            target.SetScale(&scale, 0, 1);
        }
        // The scale is blended last: the orientation step writes the old scale back and would undo
        // a blend made before it.
        if (block.Input(CopyScaleInput, 1)) {
            const float t = MimicSpeed(block, ScaleSpeedInput);
            NuVector from;
            NuVector to;
            target.GetScale(&from, 1);
            model->GetScale(&to, 1);
            const NuVector scale = from + (to - from) * t;
            target.SetScale(&scale, keepChildren, 1);
        }
    });
}

} // namespace

OXERROR CreateKeepAtConstantDistancePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Keep At Constant Distance", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // This has to stay first: its type in slot 0 is how KeepAtConstantDistance recognises the
        // current layout.
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Distance", OXTYPE_FLOAT);
        prototype.DeclareInParameter("Attenuation", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Time Based", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, KeepAtConstantDistance);
    });
}

OXERROR CreateMimicPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Mimic", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Object", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Copy Position", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Position Speed", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareInParameter("Copy Orientation", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Orientation Speed", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareInParameter("Copy Scale", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Scale Speed", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Time Based", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, Mimic);
    });
}
