/*
 * Builds six script blocks that compare two objects and activate an output with the answer. The
 * sphere, box and face tests begin in StartTest, which takes "In" off and fetches the two
 * entities; the frustum and height tests read their own inputs. The box and face tests run inside
 * ManagerTest, because the CollisionManager does their work, while the others do without it. The
 * functions keep no state between calls. They read parameters by index, so the order of the
 * declarations and the indices must change together.
 */
#include "IntersectionBlocks.h"

#include <cmath>

#include "CollisionAccess.h"
#include "CollisionManager.h"
#include "NuFrustum.h"
#include "NuIntersect.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXSceneParameterTypes.h"

namespace {

// The values are output indices, so their order must be the one in which DeclareTest declares
// "True" and "False".
enum TestOutput { TrueOutput, FalseOutput };

// Reads "In" off and the two entities; false (with "False" activated) when
// one is missing.
bool StartTest(BlockAccess& block, int first, int second, OX3dEntity*& a, OX3dEntity*& b)
{
    block.Consume(0);
    a = block.EntityInput(first);
    b = block.EntityInput(second);
    if (a && b)
        return true;
    block.Fire(FalseOutput);
    return false;
}

int Answer(BlockAccess& block, int hit)
{
    block.Fire(hit ? TrueOutput : FalseOutput);
    return BlockAccess::Done;
}

// The blocks that ask the manager answer "False" without one.
template <class Test>
int ManagerTest(const OXBehaviorContext& context, int first, int second, Test&& test)
{
    BlockAccess block(context);
    OX3dEntity* a = nullptr;
    OX3dEntity* b = nullptr;
    if (!StartTest(block, first, second, a, b))
        return BlockAccess::Done;
    // The manager is looked up after the entities, so a missing entity ends as a plain "False"
    // with Done; ContextError comes back only when both entities are there and the manager is not.
    CollisionManager* manager = FindCollisionManager(context);
    if (!manager) {
        block.Fire(FalseOutput);
        return BlockAccess::ContextError;
    }
    return test(block, *manager, a, b);
}

// Gives each object a sphere and compares squared distances, which saves a square root. The flag
// at input 2 + side chooses the sphere for that object alone, so the two sides may differ.
int SphereSphereIntersection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* entities[2] = {};
    if (!StartTest(block, 0, 1, entities[0], entities[1]))
        return BlockAccess::Done;
    NuVector centers[2];
    float radii[2];
    for (int side = 0; side < 2; ++side) {
        if (block.Input(2 + side, 0)) {
            const NuBbox box = entities[side]->GetHierarchicalBox(0);
            centers[side] = (box.Max + box.Min) * 0.5f;
            // Half the diagonal, so the sphere encloses the corners of the box. A box of 2 by 2 by
            // 1 has a diagonal of 3 and gives a radius of 1.5.
            radii[side] = Magnitude(box.Max - box.Min) * 0.5f;
        } else {
            radii[side] = entities[side]->GetRadius();
            entities[side]->GetBaryCenter(&centers[side]);
        }
    }
    // With radii 1 and 2 the reach is 3, so centres 3 apart give 9 <= 9 and the answer is "True".
    const float reach = radii[0] + radii[1];
    // Touching spheres meet.
    return Answer(block, SquareMagnitude(centers[1] - centers[0]) <= reach * reach);
}

int BoxBoxIntersection(const OXBehaviorContext& context)
{
    return ManagerTest(context, 0, 1, [](BlockAccess& block, CollisionManager& manager, OX3dEntity* a, OX3dEntity* b) {
        return Answer(block, manager.BoxBoxIntersection(a, block.Input(2, 0), 1, b, block.Input(3, 0), 1));
    });
}

int BoxFaceIntersection(const OXBehaviorContext& context)
{
    return ManagerTest(context, 0, 1, [](BlockAccess& block, CollisionManager& manager, OX3dEntity* a, OX3dEntity* b) {
        return Answer(block, manager.BoxFaceIntersection(a, block.Input(2, 0), 1, b));
    });
}

int FaceFaceIntersection(const OXBehaviorContext& context)
{
    return ManagerTest(context, 0, 1, [](BlockAccess& block, CollisionManager& manager, OX3dEntity* a, OX3dEntity* b) {
        // Both states are set, so an earlier activation in the frame is undone.
        const int hit = manager.FaceFaceIntersection(a, b) ? 1 : 0;
        block.Behavior().ActivateOutput(TrueOutput, hit);
        block.Behavior().ActivateOutput(FalseOutput, !hit);
        return static_cast<int>(OXBR_OK);
    });
}

int FrustumObjectIntersection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    block.Consume(0);
    // The camera is the block's target, not an input, so the object is input 0. A target that is
    // no camera, or a missing object, answers "False".
    OXCamera* camera = OXCamera::Cast(behavior.GetTarget());
    OX3dEntity* object = block.EntityInput(0);
    if (!camera || !object)
        return Answer(block, 0);
    const int local = block.Input(1, 0);
    const int hierarchy = block.Input(2, 0);
    NuVector position;
    NuVector direction;
    NuVector up;
    NuVector right;
    camera->GetPosition(&position);
    camera->GetOrientation(&direction, &up, &right);
    int width = 0;
    int height = 0;
    camera->GetAspectRatio(width, height);
    // Height over width, because it scales the half width into the half height. A width of 0 falls
    // back to a square view.
    const float aspect = width ? static_cast<float>(height) / static_cast<float>(width) : 1.0f;
    const float nearClip = camera->GetNearClip();
    // The field of view is taken as the horizontal angle. At 90 degrees and a near clip of 1 this
    // is tan(45) * 1 = 1, and a 4:3 camera then has a half height of 0.75.
    const float halfWidth = std::tan(camera->GetFov() * 0.5f) * nearClip;
    NuFrustum frustum(position, right, up, direction, halfWidth, halfWidth * aspect, nearClip, camera->GetFarClip());
    frustum.Update();
    // With "Local" the box keeps the object's own axes and the world matrix places it, so it turns
    // with the object. The world box stays along the world axes and can reach beyond a turned
    // object.
    if (local) {
        const NuBbox box = hierarchy ? object->GetHierarchicalBox(1) : object->GetBoundingBox(1);
        return Answer(block, NuIntersect::FrustumOBB(frustum, box, object->GetWorldMatrix()));
    }
    const NuBbox box = hierarchy ? object->GetHierarchicalBox(0) : object->GetBoundingBox(0);
    return Answer(block, NuIntersect::FrustumAABB(frustum, box));
}

// Compares only the y ranges, so objects far apart in x and z are still ordered. A missing object
// returns TargetError and activates no output.
int TestBoundingBoxYOverlapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    OX3dEntity* objectA = block.EntityInput(0);
    OX3dEntity* objectB = block.EntityInput(1);
    if (!objectA || !objectB)
        return BlockAccess::TargetError;
    const NuBbox a = objectA->GetBoundingBox(0);
    const NuBbox b = objectB->GetBoundingBox(0);
    // Output 4 remains when neither box is higher at both ends. A from 2 to 5 and B from 1 to 3
    // gives output 2; A from 1 to 5 and B from 2 to 3 stays at 4. Boxes that merely touch are not
    // "above", because the first two tests are strict.
    int output = 4;
    if (a.Min.y > b.Max.y)
        output = 0;
    else if (b.Min.y > a.Max.y)
        output = 1;
    else if (a.Min.y > b.Min.y && a.Max.y > b.Max.y)
        output = 2;
    else if (b.Min.y > a.Min.y && b.Max.y > a.Max.y)
        output = 3;
    block.Fire(output);
    return BlockAccess::Done;
}

void DeclareTest(OXBehaviorPrototype& prototype, OXBehaviorFunction function)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("True");
    prototype.DeclareOutput("False");
    prototype.SetFlags(PrototypeNormal);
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
    return MakeBlockPrototype(result, "Sphere Sphere Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareTest(prototype, SphereSphereIntersection);
        DeclarePairWithHierarchies(prototype);
    });
}

OXERROR CreateBoxBoxIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Box Box Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareTest(prototype, BoxBoxIntersection);
        DeclarePairWithHierarchies(prototype);
    });
}

OXERROR CreateBoxFaceIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Box Face Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareTest(prototype, BoxFaceIntersection);
        prototype.DeclareInParameter("Entity 1", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Entity 2", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Hierarchy 1", OXTYPE_BOOL, "FALSE");
    });
}

OXERROR CreateFaceFaceIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Face Face Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareTest(prototype, FaceFaceIntersection);
        prototype.DeclareInParameter("Entity 1", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Entity 2", OXTYPE_3DENTITY);
    });
}

OXERROR CreateFrustumObjectIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Frustum Object Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareTest(prototype, FrustumObjectIntersection);
        prototype.DeclareInParameter("Object", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Local", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}

OXERROR CreateTestBoundingBoxYOverlappingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Test Bounding Box Y Overlapping", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        // The names stand in the order of the indices 0 to 4 that TestBoundingBoxYOverlapping
        // fires.
        for (const char* name :
             { "A above B", "B above A", "A above B, overlapped", "B above A, overlapped", "A and B overlapped" })
            prototype.DeclareOutput(name);
        prototype.DeclareInParameter("ObjectA", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("ObjectB", OXTYPE_3DENTITY);
        prototype.SetFlags(PrototypeObsolete);
        prototype.SetFunction(TestBoundingBoxYOverlapping);
    });
}
