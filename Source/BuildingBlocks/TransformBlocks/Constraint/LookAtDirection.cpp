/*
 * Turns an entity so that one chosen axis moves a fraction of the way towards a direction. The
 * current axis is read and blended with the wanted one, and two cross products with the reference
 * vector give the other two axes of the frame. The roll is applied after the frame is set, and the
 * scale is put back last.
 */
#include "LookAtDirection.h"

#include "OX3dEntity.h"

namespace {

NuVector Unit(NuVector vector)
{
    vector.Normalize();
    return vector;
}

bool IsValidCode(int code) { return code >= LookAtX && code <= LookAtMinusZ; }

// The axis the code points, whatever its sign.
NuVector UnsignedAxis(int code)
{
    switch (code) {
    case LookAtX:
    case LookAtMinusX:
        return NuVector(1.0f, 0.0f, 0.0f);
    case LookAtY:
    case LookAtMinusY:
        return NuVector(0.0f, 1.0f, 0.0f);
    default:
        return NuVector(0.0f, 0.0f, 1.0f);
    }
}

} // namespace

NuVector LookAtSignedAxis(int code)
{
    if (!IsValidCode(code))
        return NuVector(0.0f, 0.0f, 1.0f);
    const NuVector axis = UnsignedAxis(code);
    return code % 2 == 0 ? -axis : axis;
}

NuVector LookAtDirection(OX3dEntity& entity, NuVector& direction, int code, float roll, NuVector reference,
                         float speed, int keepChildren, int keepScale)
{
    NuVector scale;
    if (!keepScale)
        entity.GetScale(&scale, 1);
    // The codes with a minus are even. Turning the direction round lets the rest of the routine
    // work with the positive axis: pointing -Z at (0, 0, 1) means pointing Z at (0, 0, -1).
    if (code % 2 == 0)
        direction = -direction;
    reference.x *= 0.5f;
    reference.z *= 0.5f;
    if (!IsValidCode(code)) {
        if (!keepScale)
            entity.SetScale(&scale, 0, 1);
        return reference;
    }

    NuVector forward;
    NuVector up;
    NuVector right;
    entity.GetOrientation(&forward, &up, &right, nullptr);
    // A unit reference has an x of at most 0.5 after the halving and cannot pass the threshold by
    // chance, while 99 becomes 49.5 and does.
    const bool ownAxis = reference.x > LookAtOwnAxisThreshold;
    NuVector current;
    // The codes run in pairs per axis, so one comparison covers both signs once codes outside 1 to
    // 6 are out.
    if (code <= LookAtMinusX) {
        current = right;
        if (ownAxis)
            reference = up;
    } else if (code <= LookAtMinusY) {
        current = up;
        if (ownAxis)
            reference = forward;
    } else {
        current = forward;
        if (ownAxis)
            reference = up;
    }

    const NuVector axis = current + (direction - current) * speed;
    direction = axis;
    NuVector other;
    NuVector newReference;
    if (code <= LookAtMinusX) {
        other = NuVector::Cross(axis, reference);
        newReference = NuVector::Cross(other, axis);
        const NuVector x = Unit(axis), y = Unit(newReference), z = Unit(other);
        entity.SetOrientation(&z, &y, &x, nullptr, keepChildren);
    } else if (code <= LookAtMinusY) {
        other = NuVector::Cross(axis, reference);
        newReference = NuVector::Cross(axis, other);
        const NuVector x = Unit(newReference), y = Unit(axis), z = Unit(other);
        entity.SetOrientation(&z, &y, &x, nullptr, keepChildren);
    } else {
        other = NuVector::Cross(reference, axis);
        newReference = NuVector::Cross(axis, other);
        const NuVector x = Unit(other), y = Unit(newReference), z = Unit(axis);
        entity.SetOrientation(&z, &y, &x, nullptr, keepChildren);
    }
    if (roll != 0.0f) {
        const NuVector rollAxis = UnsignedAxis(code);
        entity.Rotate(&rollAxis, roll, &entity, keepChildren);
    }
    if (!keepScale)
        entity.SetScale(&scale, 0, 1);
    return Unit(newReference);
}
