#pragma once
// The blocks that test two objects against each other and branch on the
// answer: spheres, boxes, box against faces, faces, a camera's frustum and
// the vertical order of two world boxes.
#include "OXBehaviorPrototype.h"

OXERROR CreateSphereSphereIntersectionPrototype(OXBehaviorPrototype** result);
OXERROR CreateBoxBoxIntersectionPrototype(OXBehaviorPrototype** result);
OXERROR CreateBoxFaceIntersectionPrototype(OXBehaviorPrototype** result);
OXERROR CreateFaceFaceIntersectionPrototype(OXBehaviorPrototype** result);
OXERROR CreateFrustumObjectIntersectionPrototype(OXBehaviorPrototype** result);
OXERROR CreateTestBoundingBoxYOverlappingPrototype(OXBehaviorPrototype** result);
