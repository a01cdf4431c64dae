#pragma once
// The point of a triangle nearest to the centre of a ball in front of it,
// when the ball reaches it: the contact that "Object Slider" pushes from.
#include "NuVector.h"

// The centre must lie in front of the face (along its unit normal) and
// nearer than the radius; a centre behind the face never touches it. The
// face is wound counter-clockwise about the normal. The point is the
// nearest of the face to the centre.
bool BallFaceContact(const NuVector& centre, float radius, const NuVector& normal, const NuVector& v0,
                     const NuVector& v1, const NuVector& v2, NuVector& closest);
