#pragma once
// The look-at routine shared by "Look At" and "Position On Curve": one step
// of an entity's chosen axis towards a wanted direction, with a reference
// vector that fixes the turn about that axis.
#include "NuVector.h"

class OX3dEntity;

// The "Direction" enumeration's codes: which axis of the entity points.
enum LookAtAxis : int {
    LookAtX = 1,
    LookAtMinusX = 2,
    LookAtY = 3,
    LookAtMinusY = 4,
    LookAtZ = 5,
    LookAtMinusZ = 6,
};

// A reference vector whose x is above this (after the routine halves it)
// asks for the entity's own axis instead; (99, 0, 0) is the usual request.
constexpr float LookAtOwnAxisThreshold = 1.5f;
inline constexpr NuVector LookAtOwnAxis(99.0f, 0.0f, 0.0f);

// Moves the entity's axis of the code the fraction speed of the way to the
// wanted direction (written back with the axis reached), sets the frame
// from the reference vector, turns it by the roll (radians) about that
// axis and answers the new reference vector. keepScale 0 saves the local
// scale first and sets it again at the end. A code outside 1 to 6 changes
// nothing and answers the halved reference.
NuVector LookAtDirection(OX3dEntity& entity, NuVector& direction, int code, float roll, NuVector reference,
                         float speed, int keepChildren, int keepScale);

// The entity's own axis of a code, signed: (0, 0, -1) for -Z; Z for a code
// outside 1 to 6.
NuVector LookAtSignedAxis(int code);
