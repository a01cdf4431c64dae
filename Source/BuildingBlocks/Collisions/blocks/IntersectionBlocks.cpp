#include "IntersectionBlocks.h"

#include <cmath>

#include "CollisionBlock.h"
#include "CollisionManager.h"
#include "NuFrustum.h"
#include "NuIntersect.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXSceneParameterTypes.h"

namespace {

enum TestOutput { TrueOutput, FalseOutput };

OX3dEntity* EntityInput(OXBehavior& behavior, int index)
{
    return OX3dEntity::Cast(behavior.GetInputParameterObject(index));
}

// Reads "In" off and the two entities; false (with "False" activated) when
// one is missing.
bool StartTest(OXBehavior& behavior, int first, int second, OX3dEntity*& a, OX3dEntity*& b)
{
    behavior.ActivateInput(0, 0);
    a = EntityInput(behavior, first);
    b = EntityInput(behavior, second);
    if (a && b)
        return true;
    behavior.ActivateOutput(FalseOutput);
    return false;
}

int Answer(OXBehavior& behavior, int hit)
{
    behavior.ActivateOutput(hit ? TrueOutput : FalseOutput);
    return OXBR_OK;
}

// The blocks that ask the manager answer "False" without one.
template <class Test>
int ManagerTest(const OXBehaviorContext& context, int first, int second, Test&& test)
{
    OXBehavior& behavior = *context.Behavior;
    OX3dEntity* a = nullptr;
    OX3dEntity* b = nullptr;
    if (!StartTest(behavior, first, second, a, b))
        return OXBR_OK;
    CollisionManager* manager = FindCollisionManager(context);
    if (!manager) {
        behavior.ActivateOutput(FalseOutput);
        return OXBR_CONTEXTERROR;
    }
    return test(behavior, *manager, a, b);
}

int SphereSphereIntersection(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    OX3dEntity* entities[2] = {};
    if (!StartTest(behavior, 0, 1, entities[0], entities[1]))
        return OXBR_OK;
    NuVector centers[2];
    float radii[2];
    for (int side = 0; side < 2; ++side) {
        if (ReadInputInt(behavior, 2 + side, 0)) {
            const NuBbox box = entities[side]->GetHierarchicalBox(0);
            centers[side] = (box.Max + box.Min) * 0.5f;
            radii[side] = Magnitude(box.Max - box.Min) * 0.5f;
        } else {
            radii[side] = entities[side]->GetRadius();
            entities[side]->GetBaryCenter(&centers[side]);
        }
    }
    const float reach = radii[0] + radii[1];
    // Touching spheres meet.
    return Answer(behavior, SquareMagnitude(centers[1] - centers[0]) <= reach * reach);
}

int BoxBoxIntersection(const OXBehaviorContext& context)
{
    return ManagerTest(context, 0, 1, [](OXBehavior& behavior, CollisionManager& manager, OX3dEntity* a, OX3dEntity* b) {
        return Answer(behavior, manager.BoxBoxIntersection(a, ReadInputInt(behavior, 2, 0), 1, b,
                                                           ReadInputInt(behavior, 3, 0), 1));
    });
}

int BoxFaceIntersection(const OXBehaviorContext& context)
{
    return ManagerTest(context, 0, 1, [](OXBehavior& behavior, CollisionManager& manager, OX3dEntity* a, OX3dEntity* b) {
        return Answer(behavior, manager.BoxFaceIntersection(a, ReadInputInt(behavior, 2, 0), 1, b));
    });
}

int FaceFaceIntersection(const OXBehaviorContext& context)
{
    return ManagerTest(context, 0, 1, [](OXBehavior& behavior, CollisionManager& manager, OX3dEntity* a, OX3dEntity* b) {
        // Both states are set, so an earlier activation in the frame is undone.
        const int hit = manager.FaceFaceIntersection(a, b) ? 1 : 0;
        behavior.ActivateOutput(TrueOutput, hit);
        behavior.ActivateOutput(FalseOutput, !hit);
        return static_cast<int>(OXBR_OK);
    });
}

int FrustumObjectIntersection(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    behavior.ActivateInput(0, 0);
    OXCamera* camera = OXCamera::Cast(behavior.GetTarget());
    OX3dEntity* object = EntityInput(behavior, 0);
    if (!camera || !object)
        return Answer(behavior, 0);
    const int local = ReadInputInt(behavior, 1, 0);
    const int hierarchy = ReadInputInt(behavior, 2, 0);
    NuVector position;
    NuVector direction;
    NuVector up;
    NuVector right;
    camera->GetPosition(&position);
    camera->GetOrientation(&direction, &up, &right);
    int width = 0;
    int height = 0;
    camera->GetAspectRatio(width, height);
    const float aspect = width ? static_cast<float>(height) / static_cast<float>(width) : 1.0f;
    const float nearClip = camera->GetNearClip();
    const float halfWidth = std::tan(camera->GetFov() * 0.5f) * nearClip;
    NuFrustum frustum(position, right, up, direction, halfWidth, halfWidth * aspect, nearClip, camera->GetFarClip());
    frustum.Update();
    if (local) {
        const NuBbox box = hierarchy ? object->GetHierarchicalBox(1) : object->GetBoundingBox(1);
        return Answer(behavior, NuIntersect::FrustumOBB(frustum, box, object->GetWorldMatrix()));
    }
    const NuBbox box = hierarchy ? object->GetHierarchicalBox(0) : object->GetBoundingBox(0);
    return Answer(behavior, NuIntersect::FrustumAABB(frustum, box));
}

int TestBoundingBoxYOverlapping(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    behavior.ActivateInput(0, 0);
    OX3dEntity* objectA = EntityInput(behavior, 0);
    OX3dEntity* objectB = EntityInput(behavior, 1);
    if (!objectA || !objectB)
        return OXBR_TARGETERROR;
    const NuBbox a = objectA->GetBoundingBox(0);
    const NuBbox b = objectB->GetBoundingBox(0);
    int output = 4;
    if (a.Min.y > b.Max.y)
        output = 0;
    else if (b.Min.y > a.Max.y)
        output = 1;
    else if (a.Min.y > b.Min.y && a.Max.y > b.Max.y)
        output = 2;
    else if (b.Min.y > a.Min.y && b.Max.y > a.Max.y)
        output = 3;
    behavior.ActivateOutput(output);
    return OXBR_OK;
}

void DeclareTest(OXBehaviorPrototype& prototype, OXBehaviorFunction function)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("True");
    prototype.DeclareOutput("False");
    prototype.SetFlags(CollisionPrototypeNormal);
    prototype.SetFunction(function);
}

void DeclarePairWithHierarchies(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInParameter("Entity 0", OXTYPE_3DENTITY);
    prototype.DeclareInParameter("Entity 1", OXTYPE_3DENTITY);
    prototype.DeclareInParameter("Hierarchy 0", OXTYPE_BOOL, "FALSE");
    prototype.DeclareInParameter("Hierarchy 1", OXTYPE_BOOL, "FALSE");
}

} // namespace

OXERROR CreateSphereSphereIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeCollisionPrototype(result, "Sphere Sphere Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareTest(prototype, SphereSphereIntersection);
        DeclarePairWithHierarchies(prototype);
    });
}

OXERROR CreateBoxBoxIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeCollisionPrototype(result, "Box Box Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareTest(prototype, BoxBoxIntersection);
        DeclarePairWithHierarchies(prototype);
    });
}

OXERROR CreateBoxFaceIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeCollisionPrototype(result, "Box Face Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareTest(prototype, BoxFaceIntersection);
        prototype.DeclareInParameter("Entity 1", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Entity 2", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Hierarchy 1", OXTYPE_BOOL, "FALSE");
    });
}

OXERROR CreateFaceFaceIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeCollisionPrototype(result, "Face Face Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareTest(prototype, FaceFaceIntersection);
        prototype.DeclareInParameter("Entity 1", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Entity 2", OXTYPE_3DENTITY);
    });
}

OXERROR CreateFrustumObjectIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeCollisionPrototype(result, "Frustum Object Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareTest(prototype, FrustumObjectIntersection);
        prototype.DeclareInParameter("Object", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Local", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(CollisionTargetable);
    });
}

OXERROR CreateTestBoundingBoxYOverlappingPrototype(OXBehaviorPrototype** result)
{
    return MakeCollisionPrototype(result, "Test Bounding Box Y Overlapping", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        for (const char* name : { "A above B", "B above A", "A above B, overlapped", "B above A, overlapped",
                                  "A and B overlapped" })
            prototype.DeclareOutput(name);
        prototype.DeclareInParameter("ObjectA", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("ObjectB", OXTYPE_3DENTITY);
        prototype.SetFlags(CollisionPrototypeObsolete);
        prototype.SetFunction(TestBoundingBoxYOverlapping);
    });
}
