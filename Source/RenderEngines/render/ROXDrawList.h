#pragma once
// The draw list's ordering rules for the transparent pass. The draw pass
// itself is OXSceneRenderList::Draw (ROXRenderContext.h); these comparisons
// decide which of two transparent entities goes out first.
#include "NuBbox.h"
#include "NuVector.h"

class ROX3dEntity;

// -1, 0 or +1: +1 when a is to be drawn before b seen from the eye, judged
// from the boxes alone; 0 when the boxes do not tell.
int CompareBoxOrder(const NuBbox& a, const NuBbox& b, const NuVector& eye);

// -1, 0 or +1: +1 when a is to be drawn before b. A flat entity (a box thinner
// than 2^-23 along a local axis) splits space by its plane; otherwise, or when
// the plane does not tell, the world boxes decide.
int CompareTransparentOrder(ROX3dEntity* a, ROX3dEntity* b, const NuVector& eye);
