/*
 * Connects the obstacle and collision blocks to the collision manager, which takes in obstacles
 * and does the detection. Some functions register obstacles, one tests a single target, and the
 * multi detection functions step through the manager's list of colliding pairs. Detection is
 * steered by a bit mask in local parameter 0, which tells the manager what to fill and this code
 * which outputs to write and enable. The pair functions keep their place in the list in the Index
 * output between calls. The prototypes at the end fix the pin and parameter order on which the
 * functions rely.
 */
#include "ObstacleBlocks.h"

#include <cstring>

#include "CollisionAccess.h"
#include "CollisionManager.h"
#include "CollisionsPlugin.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXSceneParameterTypes.h"
#include "OXStructHelper.h"

namespace {

constexpr int KeySubstringSize = 512;
// Sent by an authoring host only.
constexpr uint32_t CreateMessage = 7;
constexpr uint32_t MultiDetectionVersion1 = 0x00010000;

// "Collision Detection" outputs in order, with the "Impact Data" bit that
// makes the manager fill the field each one shows.
// clang-format off
enum DetectionOutput { ObjectPart, TouchedObstacle, TouchedSubObstacle, TouchedFace, TouchingFace, TouchedVertex,
                       // The order must match the output declarations of the prototype, and
                       // CollisionDetection relies on the three objects coming first and the four
                       // face and vertex indices next.
                       TouchingVertex, ImpactPoint, ImpactNormal, ImpactOrientation, DetectionOutputCount };
// Indexed by DetectionOutput, so both lists must change together. The orientation output is served
// by the world matrix bit.
constexpr uint32_t DetectionBits[DetectionOutputCount] = {
    IMPACT_OBJECTPART, IMPACT_TOUCHEDOBSTACLE, IMPACT_TOUCHEDSUBOBSTACLE, IMPACT_TOUCHEDFACE, IMPACT_TOUCHINGFACE,
    IMPACT_TOUCHEDVERTEX, IMPACT_TOUCHINGVERTEX, IMPACT_POINT, IMPACT_NORMAL, IMPACT_WORLDMATRIX,
};

// "Multi Collision Detection" outputs; those from Object1Part on are gated.
enum PairOutput { PairIndex, Object1, Object2, Object1Part, Object2Part, Object1Face, Object2Face, Object1Vertex,
                  Object2Vertex, PairImpactPoint, PairImpactNormal, PairOutputCount };
// Object 1 is the touching side and Object 2 the touched side, which decides the bit of each part,
// face and vertex. The first three entries are 0 because those outputs are written without asking
// the mask.
constexpr uint32_t PairBits[PairOutputCount] = {
    0, 0, 0, IMPACT_OBJECTPART, IMPACT_TOUCHEDSUBOBSTACLE, IMPACT_TOUCHINGFACE, IMPACT_TOUCHEDFACE,
    IMPACT_TOUCHINGVERTEX, IMPACT_TOUCHEDVERTEX, IMPACT_POINT, IMPACT_NORMAL,
    // clang-format on
};

enum MultiInput { OnInput, OffInput, LoopIn };
enum MultiOutput { ExitOn, ExitOff, AllParsed, LoopOut };

// Local 0 is the "Impact Data" setting, the first local that both detection prototypes declare. A
// failed read counts as no data wanted.
uint32_t ImpactData(OXBehavior& behavior)
{
    uint32_t flags = 0;
    if (behavior.GetLocalParameterValue(0, &flags) != OX_OK)
        flags = 0;
    return flags;
}

// Passes sizeof(T) bytes as they are, so T must have the layout of the type the output was
// declared with.
template <class T>
void Write(OXBehavior& behavior, int output, const T& value)
{
    behavior.SetOutputParameterValue(output, &value, static_cast<int>(sizeof(T)));
}

int AddObstacle(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The output fires before the checks, so the graph goes on even when the target or the manager
    // is missing; only the return value tells of it.
    block.Consume(0);
    block.Fire(0);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    CollisionManager* manager = FindCollisionManager(context);
    if (!manager)
        return BlockAccess::ContextError;
    manager->AddObstacle(target, 0, OX_GEOMETRY_BOUNDINGBOX, 0);
    return BlockAccess::Done;
}

int DeclareObstacles(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    char substring[KeySubstringSize] = {};
    // The buffer starts zeroed and the copy stops one byte short of its end, so a longer text is
    // cut to 511 characters and still terminated. With no text it stays empty.
    if (const auto* text = static_cast<const char*>(behavior.GetInputParameterReadDataPtr(0)))
        std::strncpy(substring, text, KeySubstringSize - 1);
    const int moving = block.Input(1, 0);
    int precision = OX_GEOMETRY_BOUNDINGBOX;
    int useHierarchy = 0;
    OXParameterIn* geometry = behavior.GetInputParameter(2);
    OXParameter* source = geometry ? geometry->ResolveSource() : nullptr;
    // Only a source of the obstacle type is taken apart: member 0 is the precision, member 1 the
    // hierarchy flag. Otherwise the bounding box without hierarchy set above stays.
    if (source && source->GetGUID() == OXTYPE_OBSTACLE) {
        const OXStructHelper members(source);
        if (OXParameter* member = members.GetMember(0))
            member->GetValue(&precision, 1);
        if (OXParameter* member = members.GetMember(1))
            member->GetValue(&useHierarchy, 1);
    }
    block.Consume(0);
    block.Fire(0);
    CollisionManager* manager = FindCollisionManager(context);
    if (!manager)
        return BlockAccess::ContextError;
    manager->AddObstaclesByName(context.Context->GetCurrentLevel(), substring, moving, precision, useHierarchy);
    return BlockAccess::Done;
}

int CollisionDetection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    block.Consume(0);
    OX3dEntity* target = block.Target();
    CollisionManager* manager = FindCollisionManager(context);
    // A missing target or manager fires False as well as returning an error, so the graph still
    // gets an answer.
    if (!target || !manager) {
        block.Fire(1);
        return target ? OXBR_CONTEXTERROR : OXBR_TARGETERROR;
    }
    const int precision = block.Input(0, 0);
    const int detection = block.Input(1, 0);
    const int replacement = block.Input(2, 0);
    const uint32_t flags = ImpactData(behavior);
    CollisionImpact impact = ZeroImpact();
    // The argument order differs from the parameter order: "Safe Position Tests", parameter 2,
    // goes before "Detection Tests", parameter 1. Without a hit the output parameters keep their
    // earlier values.
    if (!manager->DetectCollision(target, precision, replacement, detection, static_cast<int>(flags), &impact)) {
        block.Fire(1);
        return BlockAccess::Done;
    }
    const OX_ID ids[3] = { impact.ObjectPart, impact.TouchedObstacle, impact.TouchedSubObstacle };
    const int32_t indices[4] = { impact.TouchedFace, impact.TouchingFace, impact.TouchedVertex, impact.TouchingVertex };
    for (int output = 0; output < DetectionOutputCount; ++output) {
        if (!(flags & DetectionBits[output]))
            continue;
        // The output number picks both the type and the slot: 0 to 2 read ids, 3 to 6 read indices
        // after subtracting TouchedFace. Output 4 thus reads indices[1], the touching face.
        if (output <= TouchedSubObstacle)
            Write(behavior, output, ids[output]);
        else if (output <= TouchingVertex)
            Write(behavior, output, indices[output - TouchedFace]);
        else if (output == ImpactPoint)
            Write(behavior, output, impact.ImpactPoint);
        else if (output == ImpactNormal)
            Write(behavior, output, impact.ImpactNormal);
        else
            Write(behavior, output, impact.ImpactWorldMatrix);
    }
    block.Fire(0);
    return BlockAccess::Done;
}

int CollisionDetectionCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_LOAD && context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const uint32_t flags = ImpactData(behavior);
    for (int output = 0; output < DetectionOutputCount; ++output)
        behavior.EnableOutputParameter(output, (flags & DetectionBits[output]) ? 1 : 0);
    return 0;
}

// Writes pair record i to the outputs; nothing when the list has none.
bool PublishPair(OXBehavior& behavior, const XArray<CollisionImpact>& pairs, int index, uint32_t flags)
{
    // A refused index leaves all outputs untouched, Index included. At the end of the list Index
    // therefore still names the last pair shown.
    if (index < 0 || index >= pairs.Size())
        return false;
    const CollisionImpact& impact = pairs[index];
    Write(behavior, Object1, OX_ID(impact.OwnerEntity));
    Write(behavior, Object2, OX_ID(impact.TouchedObstacle));
    const OX_ID ids[2] = { impact.ObjectPart, impact.TouchedSubObstacle };
    // Touching comes before touched here, the reverse of CollisionDetection, because the outputs
    // alternate between Object 1 and Object 2. Output 6, the face of Object 2, reads indices[1],
    // the touched face.
    const int32_t indices[4] = { impact.TouchingFace, impact.TouchedFace, impact.TouchingVertex, impact.TouchedVertex };
    for (int output = Object1Part; output < PairOutputCount; ++output) {
        if (!(flags & PairBits[output]))
            continue;
        if (output <= Object2Part)
            Write(behavior, output, ids[output - Object1Part]);
        else if (output <= Object2Vertex)
            Write(behavior, output, indices[output - Object1Face]);
        else
            Write(behavior, output, output == PairImpactPoint ? impact.ImpactPoint : impact.ImpactNormal);
    }
    // Kept for the next call, which reads it back through ReadIndex and adds one to reach the
    // following pair.
    Write(behavior, PairIndex, index);
    return true;
}

int ReadIndex(OXBehavior& behavior)
{
    int index = 0;
    if (behavior.GetOutputParameterValue(PairIndex, &index) != OX_OK)
        index = 0;
    return index;
}

int MultiCollisionDetection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    int index = ReadIndex(behavior);
    const uint32_t flags = ImpactData(behavior);
    // There is no return here: unless Off or Loop In is active too, the same call goes on to
    // detect and may publish the first pair.
    if (block.IsActive(OnInput)) {
        block.Consume(OnInput);
        block.Fire(ExitOn);
    }
    // Handled before the manager is looked up, so the loop can be stopped without one.
    if (block.IsActive(OffInput)) {
        block.Consume(OffInput);
        block.Fire(ExitOff);
        return BlockAccess::Done;
    }
    CollisionManager* manager = FindCollisionManager(context);
    if (!manager) {
        block.Consume(LoopIn);
        return BlockAccess::ContextError;
    }
    // With three pairs, detection publishes 0 and two Loop In calls publish 1 and 2. The next call
    // makes index 3, which PublishPair refuses, so "All Collisions parsed" fires and the following
    // frame, coming without an input, detects afresh.
    if (block.IsActive(LoopIn)) {
        block.Consume(LoopIn);
        ++index;
        if (!PublishPair(behavior, manager->GetImpactList(), index, flags)) {
            block.Fire(AllParsed);
            return BlockAccess::ActivateNextFrame;
        }
        // Only an index that started at -1 comes here with 0: the pairs are
        // detected again.
        if (index != 0) {
            block.Fire(LoopOut);
            return BlockAccess::Done;
        }
    }
    const XArray<CollisionImpact>& pairs = manager->DetectObstaclePairs(block.Input(0, 0), static_cast<int>(flags));
    // With no pair no loop output fires, and detection is tried again on the next frame.
    if (pairs.Size() == 0)
        return BlockAccess::ActivateNextFrame;
    PublishPair(behavior, pairs, 0, flags);
    block.Fire(LoopOut);
    // Does not ask for the next frame: the block now waits for Loop In before it shows the
    // following pair.
    return BlockAccess::Done;
}

// Behaviours stored by the first version start on input 0, step on input 1,
// end on output 0 and publish on output 1.
int MultiCollisionDetectionVersion1(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    int index = ReadIndex(behavior);
    const uint32_t flags = ImpactData(behavior);
    CollisionManager* manager = FindCollisionManager(context);
    if (!manager) {
        block.Consume(0);
        block.Consume(1);
        block.Fire(0);
        return BlockAccess::ContextError;
    }
    // Pairs are detected only on input 0; a step reads on in the list the manager holds. No branch
    // of this function asks for another frame.
    if (block.IsActive(0)) {
        block.Consume(0);
        index = 0;
        manager->DetectObstaclePairs(block.Input(0, 0), static_cast<int>(flags));
    } else {
        block.Consume(1);
        ++index;
    }
    // The result picks the output number: 1 while there is a pair, 0 once the index has passed the
    // end or when nothing collided.
    behavior.ActivateOutput(PublishPair(behavior, manager->GetImpactList(), index, flags) ? 1 : 0);
    return BlockAccess::Done;
}

int MultiCollisionDetectionCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const uint32_t message = context.CallbackMessage;
    // The function is swapped at load because the pins changed meaning: the current one would take
    // the old step input 1 for Off and end the loop.
    if (message == OXCB_LOAD && behavior.GetVersion() == MultiDetectionVersion1)
        behavior.SetFunction(MultiCollisionDetectionVersion1);
    if (message != OXCB_LOAD && message != CreateMessage && message != OXCB_SETTINGSEDITED)
        return 0;
    const uint32_t flags = ImpactData(behavior);
    for (int output = Object1Part; output < PairOutputCount; ++output)
        behavior.EnableOutputParameter(output, (flags & PairBits[output]) ? 1 : 0);
    return 0;
}

} // namespace

OXERROR CreateAddObstaclePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Add Obstacle", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.SetFlags(PrototypeObsolete);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(AddObstacle);
    });
}

OXERROR CreateDeclareObstaclesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Declare Obstacles", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        // The output carries the input's name.
        prototype.DeclareOutput("In");
        // DeclareObstacles reads these by position, so their order is fixed. The "Geometry"
        // default agrees with the values it falls back on.
        prototype.DeclareInParameter("Key Substring", OXTYPE_STRING, "Obstacle");
        prototype.DeclareInParameter("Moving", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Geometry", OXTYPE_OBSTACLE, "BoundingBox;FALSE");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(DeclareObstacles);
    });
}

OXERROR CreateCollisionDetectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Collision Detection", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("True");
        prototype.DeclareOutput("False");
        prototype.DeclareInParameter("Geometry Precision", OXTYPE_GEOMETRYPRECISIONBEHAVIORAL, "Automatic");
        prototype.DeclareInParameter("Detection Tests", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Safe Position Tests", OXTYPE_INT, "0");
        for (const char* name : { "Object Part", "Touched Obstacle", "Touched Sub Obstacle" })
            prototype.DeclareOutParameter(name, OXTYPE_3DENTITY);
        for (const char* name : { "Touched Face", "Touching Face", "Touched Vertex", "Touching Vertex" })
            prototype.DeclareOutParameter(name, OXTYPE_INT);
        prototype.DeclareOutParameter("Impact Point", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Impact Normal", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Impact Orientation", OXTYPE_MATRIX);
        // The default names all ten kinds of data, one for each output; "Impact World Matrix" is
        // the one shown as "Impact Orientation".
        prototype.DeclareSetting("Impact Data", OXTYPE_IMPACTDATA,
                                 "Object Part,Touched Obstacle,Touched Sub Obstacle,Touched Face,Touching Face,"
                                 "Touched Vertex,Touching Vertex,Impact World Matrix,Impact Point,Impact Normal");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(CollisionDetection);
        prototype.SetBehaviorCallbackFct(CollisionDetectionCallback);
    });
}

OXERROR CreateMultiCollisionDetectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Multi Collision Detection", [](OXBehaviorPrototype& prototype) {
        for (const char* name : { "On", "Off", "Loop In" })
            prototype.DeclareInput(name);
        for (const char* name : { "Exit On", "Exit Off", "All Collisions parsed", "Loop Out" })
            prototype.DeclareOutput(name);
        prototype.DeclareInParameter("Geometry Precision", OXTYPE_GEOMETRYPRECISIONBEHAVIORAL, "Automatic");
        // Must stay the first output, since PairIndex is 0 and the loop keeps its position here.
        prototype.DeclareOutParameter("Index", OXTYPE_INT, "0");
        for (const char* name : { "Object 1", "Object 2", "Object 1 Part", "Object 2 Part" })
            prototype.DeclareOutParameter(name, OXTYPE_3DENTITY);
        for (const char* name : { "Object 1 Face", "Object 2 Face", "Object 1 Vertex", "Object 2 Vertex" })
            prototype.DeclareOutParameter(name, OXTYPE_INT);
        prototype.DeclareOutParameter("Impact Point", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Impact Normal", OXTYPE_VECTOR);
        // Unlike the setting of "Collision Detection" this one has no default text; the callback
        // enables outputs from the value it finds at creation, load or edit.
        prototype.DeclareSetting("Impact Data", OXTYPE_IMPACTDATA);
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(MultiCollisionDetection);
        prototype.SetBehaviorCallbackFct(MultiCollisionDetectionCallback);
    });
}
