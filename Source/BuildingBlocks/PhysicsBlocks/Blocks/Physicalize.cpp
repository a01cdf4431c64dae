/*
 * Gives the target a physics body built from the block's inputs, or deletes that body through the
 * physics world. RunPhysicalize picks the branch, and PhysicalizeTarget gathers the inputs into
 * one argument structure for the manager, within the same call. The number of shape inputs varies
 * with the settings: RebuildPhysicalizeShapes creates them and PhysicalizeTarget reads them back
 * by index, and both take the counts from ShapeCounts, so order and arithmetic must agree. When
 * the block is attached, the owner's current mesh fills in the first shape and the surface name.
 */
#include "Physicalize.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXIpionManager.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXSceneParameterTypes.h"
#include "OxPhysicsWorld.h"
#include "PhysicsBlockSupport.h"

namespace {

enum Pins { PhysicalizeInput = 0, UnphysicalizeInput = 1, PhysicalizedOutput = 0, UnphysicalizedOutput = 1 };

// Numbers the inputs in the order the prototype declares them. The fixed ones take 0 to 10, so
// FirstShapeParameter is 11 and a new fixed input must go before it.
enum Parameters {
    FixedParameter = 0,
    FrictionParameter,
    ElasticityParameter,
    MassParameter,
    CollisionGroupParameter,
    StartFrozenParameter,
    EnableCollisionParameter,
    AutomaticMassCentreParameter,
    LinearDampingParameter,
    RotationalDampingParameter,
    CollisionSurfaceParameter,
    FirstShapeParameter,
};

// Settings are read as local parameters, numbered in the order of their declaration.
enum Settings { ConvexCountSetting = 0, BallCountSetting, ConcaveCountSetting, ShiftMassCentreSetting };

// The shape counts the settings ask for; negative ones ask for nothing.
struct ShapeCounts
{
    int Convex = 1;
    int Balls = 0;
    int Concave = 0;

    // A count of -2 becomes 0. The clamp matters beyond the loops: MeshInputs casts the count to
    // size_t, where a negative number would turn into a huge size.
    explicit ShapeCounts(const BlockAccess& block)
        : Convex(std::max(block.Local<int>(ConvexCountSetting, 1), 0)),
          Balls(std::max(block.Local<int>(BallCountSetting, 0), 0)),
          Concave(std::max(block.Local<int>(ConcaveCountSetting, 0), 0))
    {
    }

    // The layout is convex meshes, then position and radius pairs, then concave meshes. With 2
    // convex, 1 ball and 1 concave, the convex meshes are at 11 and 12, the ball's position at 13,
    // its radius at 14 and the concave mesh at 15.
    int ConvexIndex(int convex) const { return FirstShapeParameter + convex; }
    // The final 1 steps over the ball's position, which comes first in its pair.
    int BallRadiusIndex(int ball) const { return FirstShapeParameter + Convex + 2 * ball + 1; }
    int ConcaveIndex(int concave) const { return FirstShapeParameter + Convex + 2 * Balls + concave; }
};

std::vector<OXMesh*> MeshInputs(const BlockAccess& block, int first, int count)
{
    // One slot per parameter, so the vector's size equals the count that is passed along with its
    // data pointer.
    std::vector<OXMesh*> meshes(static_cast<size_t>(count), nullptr);
    for (int index = 0; index < count; ++index)
        meshes[static_cast<size_t>(index)] = OXMesh::Cast(block.Behavior().GetInputParameterObject(first + index));
    return meshes;
}

int Unphysicalize(BlockAccess& block, OX3dEntity& target, OXIpionManager* manager)
{
    // Counts the call, whether or not there is a body to delete.
    if (manager)
        manager->CountUnphysicalizeCall();
    block.Consume(UnphysicalizeInput);
    // The world's deletion reaches the object listener, which drops the record.
    if (PhysicsBodyRecord* record = manager ? manager->HasPhysics(&target, 0) : nullptr)
        if (record->Body && manager->GetWorld())
            manager->GetWorld()->DeleteBody(record->Body);
    // "Out2" fires even when the target had no body, so the graph goes on either way.
    block.Fire(UnphysicalizedOutput);
    return BlockAccess::Done;
}

// 0 when the body was made, -1 when not.
int PhysicalizeTarget(BlockAccess& block, OX3dEntity& target, OXIpionManager& manager)
{
    const ShapeCounts counts(block);
    const std::vector<OXMesh*> convex = MeshInputs(block, counts.ConvexIndex(0), counts.Convex);
    // One radius for every ball: the last one's. Ball positions are not read.
    float radius = 1.0f;
    // Each read falls back on the radius so far: a ball whose radius cannot be read leaves the
    // previous value standing, and without balls it stays 1.
    for (int ball = 0; ball < counts.Balls; ++ball)
        radius = block.Input<float>(counts.BallRadiusIndex(ball), radius);
    const std::vector<OXMesh*> concave = MeshInputs(block, counts.ConcaveIndex(0), counts.Concave);
    const std::string collisionGroup = block.TextInput(CollisionGroupParameter);
    const std::string surfaceName = block.TextInput(CollisionSurfaceParameter);
    const NuVector shift = block.Local<NuVector>(ShiftMassCentreSetting, NuVector());

    // The structure holds plain pointers into the vectors, strings and shift above. Those locals
    // must live until Physicalize returns, so none of them may become a temporary.
    PhysicalizeArguments arguments;
    arguments.Entity = &target;
    arguments.ConvexCount = counts.Convex;
    arguments.ConvexMeshes = convex.data();
    arguments.BallCount = counts.Balls;
    arguments.ConcaveCount = counts.Concave;
    arguments.ConcaveMeshes = concave.data();
    arguments.BallRadius = radius;
    arguments.SurfaceName = surfaceName.c_str();
    arguments.AutomaticMassCentre = block.BoolInput(AutomaticMassCentreParameter, true);
    // The shift counts only when the automatic mass centre is switched off; otherwise null is
    // passed, whatever the setting says.
    arguments.MassCentreShift = arguments.AutomaticMassCentre ? nullptr : &shift;
    arguments.Fixed = block.BoolInput(FixedParameter, false);
    // One material per activation, kept by the manager whatever happens next.
    arguments.Material = manager.AddMaterial(block.Input<float>(FrictionParameter, 0.7f),
                                             block.Input<float>(ElasticityParameter, 0.4f));
    arguments.Mass = block.Input<float>(MassParameter, 1.0f);
    arguments.CollisionGroup = collisionGroup.c_str();
    arguments.StartFrozen = block.BoolInput(StartFrozenParameter, false);
    arguments.EnableCollision = block.BoolInput(EnableCollisionParameter, true);
    arguments.LinearDamping = block.Input<float>(LinearDampingParameter, 0.1f);
    arguments.RotationalDamping = block.Input<float>(RotationalDampingParameter, 0.1f);
    return manager.Physicalize(arguments);
}

int RunPhysicalize(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OXIpionManager* manager = PhysicsManager(block);
    // "Physicalize" wins when both inputs are active, and this run then leaves the other input
    // unconsumed.
    if (!block.IsActive(PhysicalizeInput))
        return Unphysicalize(block, *target, manager);
    block.Consume(PhysicalizeInput);
    int result = BlockAccess::Done;
    if (manager) {
        manager->CountPhysicalizeCall();
        // A target that already has a body keeps it, and changed parameters are not applied; it
        // has to be unphysicalized first. "Out1" fires all the same.
        if (!manager->HasPhysics(target, 0))
            result = PhysicalizeTarget(block, *target, *manager);
    }
    // A failed creation answers -1, which keeps the block active: next
    // frame it takes its unphysicalize branch and fires "Out2".
    block.Fire(PhysicalizedOutput);
    return result;
}

// A 3D object's current mesh becomes the first shape and the surface name,
// so entities showing the same mesh share one compiled surface.
void TakeCurrentMesh(OXBehavior& behavior)
{
    OXBeObject* owner = behavior.GetOwner();
    // Compares the exact class, so owners of other classes, derived ones included, keep their
    // parameters.
    if (!owner || owner->GetClassID() != OXCID_3DOBJECT)
        return;
    OXMesh* mesh = OX3dEntity::Cast(owner)->GetCurrentMesh();
    if (!mesh)
        return;
    OXParameterIn* shape = behavior.GetInputParameter(FirstShapeParameter);
    if (OXParameter* source = shape ? shape->ResolveSource() : nullptr) {
        // An object parameter stores the object's ID, not a pointer to it.
        const OX_ID id = mesh->GetID();
        source->SetValue(&id, static_cast<int>(sizeof(id)));
    }
    OXParameterIn* surface = behavior.GetInputParameter(CollisionSurfaceParameter);
    if (OXParameter* source = surface ? surface->ResolveSource() : nullptr) {
        const char* name = mesh->GetName() ? mesh->GetName() : "";
        // The size includes the terminating zero: "Box" is written as 4 bytes, an empty name as 1.
        source->SetValue(name, static_cast<int>(std::strlen(name) + 1));
    }
}

int PhysicalizeCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    if (!behavior || !behavior->GetOwner())
        return BlockAccess::TargetError;
    // Attaching creates no inputs, since the prototype already declares the one shape that the
    // default counts ask for.
    if (context.CallbackMessage == OXCB_ATTACH)
        TakeCurrentMesh(*behavior);
    else if (context.CallbackMessage == OXCB_SETTINGSEDITED)
        RebuildPhysicalizeShapes(*behavior);
    return 0;
}

} // namespace

void RebuildPhysicalizeShapes(OXBehavior& behavior)
{
    OXContext* context = behavior.GetOXContext();
    // Goes backwards so that a removal does not shift the indexes still to come. Removing only
    // detaches the parameter, so it is destroyed separately. Shape inputs that would stay are
    // replaced too, and lose their values and links.
    for (int index = behavior.GetInputParameterCount() - 1; index >= FirstShapeParameter; --index)
        if (OXParameterIn* removed = behavior.RemoveInputParameter(index))
            context->DestroyObject(removed);
    const OXBehaviorContext blockContext = BlockContextOf(behavior);
    // The braces are needed: with parentheses this line would declare a function. The temporary
    // may end here because ShapeCounts copies the numbers.
    const ShapeCounts counts{ BlockAccess(blockContext) };
    auto add = [&behavior](const char* format, int number, OXGUID type) {
        // The longest name, "ball position " with a ten-digit number, takes 25 bytes with its
        // terminating zero.
        char name[32];
        std::snprintf(name, sizeof(name), format, number);
        behavior.CreateInputParameter(name, type);
    };
    // Names count from 1, while the index methods of ShapeCounts count from 0.
    for (int convex = 1; convex <= counts.Convex; ++convex)
        add("convex %d", convex, OXTYPE_MESH);
    // Position before radius, as BallRadiusIndex expects.
    for (int ball = 1; ball <= counts.Balls; ++ball) {
        add("ball position %d", ball, OXTYPE_VECTOR);
        add("ball radius %d", ball, OXTYPE_FLOAT);
    }
    for (int concave = 1; concave <= counts.Concave; ++concave)
        add("concave %d", concave, OXTYPE_MESH);
}

OXERROR CreatePhysicalizePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Physicalize", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Physicalize");
        prototype.DeclareInput("Unphysicalize");
        prototype.DeclareOutput("Out1");
        prototype.DeclareOutput("Out2");
        prototype.DeclareInParameter("Fixed ?", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Friction", OXTYPE_FLOAT, "0.7");
        prototype.DeclareInParameter("Elasticity", OXTYPE_FLOAT, "0.4");
        prototype.DeclareInParameter("Mass", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Collision Group", OXTYPE_STRING);
        prototype.DeclareInParameter("Start Frozen", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Enable Collision", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Automatic Calculate Mass Center", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Linear Speed Dampening", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Rot Speed Dampening", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Collision Surface", OXTYPE_STRING);
        // This is the input at FirstShapeParameter. After the first edit of the settings it is
        // replaced by "convex 1".
        prototype.DeclareInParameter("Convex", OXTYPE_MESH);
        prototype.DeclareSetting("Convex Count", OXTYPE_INT, "1");
        prototype.DeclareSetting("Ball Count", OXTYPE_INT, "0");
        prototype.DeclareSetting("Concave Count", OXTYPE_INT, "0");
        prototype.DeclareSetting("Shift Mass Center", OXTYPE_VECTOR, "0,0,0");
        prototype.SetBehaviorFlags(PhysicsTargetableShaping);
        prototype.SetFunction(RunPhysicalize);
        prototype.SetBehaviorCallbackFct(PhysicalizeCallback);
    });
}
