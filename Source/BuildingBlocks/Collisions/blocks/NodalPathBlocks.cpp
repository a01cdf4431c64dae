/*
 * Implements the script blocks for node networks: one makes and owns a NodalPathGraph for a group,
 * and the others change its links and nodes, search it or walk a character along it. "Create Nodal
 * Path" registers the graph in NodalPathTable and writes the token into its own local parameter
 * and into an attribute of the group. The other blocks take that group as input 0 and reach the
 * graph through InputGraph, which throws when there is none. Link activity and node occupants are
 * kept in the graph, so characters walking the same network affect one another.
 */
#include "NodalPathBlocks.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "CharacterSteering.h"
#include "CollisionAccess.h"
#include "CollisionsPlugin.h"
#include "NodalPathGraph.h"
#include "NodalPathTable.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXGroup.h"
#include "OXMessageManager.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXSceneParameterTypes.h"
#include "OXStateChunk.h"

namespace {

constexpr uint32_t LegacyDeleteMessage = 2;
constexpr uint32_t LegacyCreateMessage = 7;
constexpr OX_ATTRIBUT_FLAGS NodalPathFlags = 0x24;

using NodalPathTable::Token;

// The graph's token kept by "Create Nodal Path" and in the attribute.
Token ReadToken(OXParameter* parameter)
{
    Token token = 0;
    // The buffer must be exactly one token long; a missing parameter, no data or another size
    // gives 0. Copying the bytes asks nothing of the buffer's alignment.
    const void* data = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (data && parameter->GetDataSize() == static_cast<int>(sizeof(token)))
        std::memcpy(&token, data, sizeof(token));
    return token;
}

void WriteToken(OXParameter* parameter, Token token)
{
    if (parameter)
        parameter->SetValue(&token, static_cast<int>(sizeof(token)));
}

// The graph of the group given in the first input; stops the call with the
// error's text when there is none.
NodalPathGraph& InputGraph(const OXBehaviorContext& context)
{
    // The object must be a group, carry the attribute and hold a token that resolves. A type below
    // 0 means the attribute name is not registered, so it is tested before HasAttribute uses it.
    // The graph still belongs to "Create Nodal Path"; callers use the reference within their call
    // and do not delete it.
    OXGroup* group = OXGroup::Cast(context.Behavior->GetInputParameterObject(0));
    if (!group)
        throw std::runtime_error("No group given");
    const int type = context.Context->GetAttributeManager()->GetAttributeTypeByName(NodalPathAttributeName);
    if (type < 0 || !group->HasAttribute(type))
        throw std::runtime_error("Given Group isn't a Network");
    NodalPathGraph* graph = NodalPathTable::Resolve(ReadToken(group->GetAttributeParameter(type)), group->GetID());
    if (!graph)
        throw std::runtime_error("There is no Graph attached");
    return *graph;
}

void RequireNode(NodalPathGraph& graph, OXObject* object, const char* error)
{
    // A missing object is looked up as id 0, so it takes the same test as an object outside the
    // network.
    if (graph.GetNodeIndex(object ? object->GetID() : 0) < 0)
        throw std::runtime_error(error);
}

// ---- "Create Nodal Path" ----

enum CreateLocal { TokenLocal, UnusedLocal, ChunkLocal, DebugDisplayLocal };

NodalPathGraph* OwnedGraph(const OXBehaviorContext& context)
{
    OXBeObject* owner = context.Behavior->GetOwner();
    return owner ? NodalPathTable::Resolve(ReadToken(context.Behavior->GetLocalParameter(TokenLocal)), owner->GetID())
                 : nullptr;
}

template <class Each>
void ForEachRenderContext(OXContext& context, Each&& each)
{
    OXRenderManager* renderer = context.GetRenderManager();
    for (int index = 0; renderer && index < renderer->GetRenderContextCount(); ++index)
        if (OXRenderContext* renderContext = renderer->GetRenderContext(index))
            each(*renderContext);
}

// The callback holds the raw graph pointer, so this must run before the graph is deleted;
// otherwise a later frame would draw from freed memory. Function and pointer have to match the
// pair given in AddDisplayWhenAsked.
void RemoveDisplay(OXContext& context, NodalPathGraph* graph)
{
    if (graph)
        ForEachRenderContext(context, [graph](OXRenderContext& renderContext) {
            renderContext.RemovePostRenderCallback(DrawNodalPath, graph);
        });
}

void AddDisplayWhenAsked(const OXBehaviorContext& context, NodalPathGraph* graph)
{
    int display = 0;
    if (context.Behavior->GetLocalParameterValue(DebugDisplayLocal, &display) != OX_OK)
        display = 0;
    if (graph && display)
        ForEachRenderContext(*context.Context, [graph](OXRenderContext& renderContext) {
            renderContext.AddPostRenderCallback(DrawNodalPath, graph);
        });
}

// Takes the graph down in a fixed order: drawing stops, the graph is deleted, then its token
// leaves the table and the local is set to 0. The local has to keep its token until OwnedGraph has
// resolved it. Without a graph the last two steps still run.
void ReleaseGraph(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const Token token = ReadToken(behavior.GetLocalParameter(TokenLocal));
    if (NodalPathGraph* graph = OwnedGraph(context)) {
        RemoveDisplay(*context.Context, graph);
        delete graph;
    }
    NodalPathTable::Unregister(token);
    WriteToken(behavior.GetLocalParameter(TokenLocal), 0);
}

// The parameter's data is a pointer to the chunk, not the chunk itself, so the pointer is copied
// out. Callers fill, read or clear the chunk but do not delete it.
OXStateChunk* SavedChunk(OXBehavior& behavior)
{
    OXParameterLocal* local = behavior.GetLocalParameter(ChunkLocal);
    const void* data = local ? local->GetReadDataPtr(0) : nullptr;
    OXStateChunk* chunk = nullptr;
    if (data && local->GetDataSize() >= static_cast<int>(sizeof(chunk)))
        std::memcpy(&chunk, data, sizeof(chunk));
    return chunk;
}

// A graph for the owner, published in its attribute.
void AttachGraph(const OXBehaviorContext& context, OXBeObject& owner, NodalPathGraph* graph)
{
    const int type = context.Context->GetAttributeManager()->RegisterNewAttributeType(
        NodalPathAttributeName, OXTYPE_BUFFER, OXCID_GROUP, NodalPathFlags);
    if (!owner.HasAttribute(type))
        owner.SetAttribute(type);
    // The same token goes to two places: the local parameter, from which this block finds its
    // graph again, and the attribute, from which InputGraph serves the other blocks. The old local
    // value is overwritten, so an earlier graph must be released before this call.
    const Token token = NodalPathTable::Register(graph, owner.GetID());
    WriteToken(context.Behavior->GetLocalParameter(TokenLocal), token);
    WriteToken(owner.GetAttributeParameter(type), token);
    AddDisplayWhenAsked(context, graph);
}

// The block has no run function; its work is done in these messages. Attach and load make a graph
// and detach releases it. Saving goes through the state chunk, which is filled before the save,
// emptied after it, and read back and emptied on load.
int CreateNodalPathCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXBeObject* owner = behavior.GetOwner();
    OXContext& engine = *context.Context;
    switch (context.CallbackMessage) {
    case OXCB_ATTACH: {
        if (!owner)
            return 0;
        // A group holds one network at a time: when the attribute is already there, no second
        // graph is made and 2 is returned instead of 0.
        const int type = engine.GetAttributeManager()->GetAttributeTypeByName(NodalPathAttributeName);
        if (type >= 0 && owner->HasAttribute(type))
            return 2;
        AttachGraph(context, *owner, new NodalPathGraph(&engine));
        break;
    }
    case OXCB_DETACH:
        // The attribute goes first, so the group no longer counts as a network by the time its
        // graph is deleted.
        if (owner)
            owner->RemoveAttribute(engine.GetAttributeManager()->GetAttributeTypeByName(NodalPathAttributeName));
        ReleaseGraph(context);
        break;
    case OXCB_PRESAVE:
        if (NodalPathGraph* graph = OwnedGraph(context))
            if (OXStateChunk* chunk = SavedChunk(behavior))
                graph->Write(*chunk);
        break;
    case OXCB_POSTSAVE:
        if (OXStateChunk* chunk = SavedChunk(behavior))
            chunk->Clear();
        break;
    case OXCB_LOAD: {
        if (!owner)
            return 0;
        // Whatever graph the local still resolves to is released before AttachGraph writes a new
        // token over it; afterwards this block could no longer find and delete it.
        ReleaseGraph(context);
        auto* graph = new NodalPathGraph(&engine);
        if (OXStateChunk* chunk = SavedChunk(behavior)) {
            graph->Read(*chunk);
            chunk->Clear();
        }
        AttachGraph(context, *owner, graph);
        break;
    }
    case OXCB_RESET:
        if (NodalPathGraph* graph = OwnedGraph(context))
            graph->Reset();
        break;
    case OXCB_EDITED:
    case OXCB_SETTINGSEDITED: {
        // An editing host would also hear of the edit through its
        // interface-mode manager, which no run of this system has.
        NodalPathGraph* graph = OwnedGraph(context);
        // Taken away first and added again when the setting is on, so repeated edits do not pile
        // up callbacks and switching the setting off leaves the graph undrawn.
        RemoveDisplay(engine, graph);
        AddDisplayWhenAsked(context, graph);
        break;
    }
    default:
        break;
    }
    return 0;
}

// ---- Link, node and distance blocks ----

int ActivateLink(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    // Activated before the graph is looked up, so an exception from InputGraph does not skip it.
    block.Fire(0);
    NodalPathGraph& graph = InputGraph(context);
    OXObject* start = block.ObjectInput(1);
    OXObject* end = block.ObjectInput(2);
    const int activate = block.Input(3, 0);
    graph.SetLinkActivity(start, end, activate, 1);
    // Links have a direction: with "Two Way" off, only start to end changes and end to start keeps
    // its state.
    if (block.Input(4, 0))
        graph.SetLinkActivity(end, start, activate, 1);
    return BlockAccess::Done;
}

int ActivateNode(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(0);
    NodalPathGraph& graph = InputGraph(context);
    graph.SetNodeActivity(block.ObjectInput(1), block.Input(2, 0));
    return BlockAccess::Done;
}

int UpdateNodalPath(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(0);
    InputGraph(context).UpdateDistances();
    return BlockAccess::Done;
}

// ---- Path finding ----

enum FindOutput { PathFoundOutput, NoPathFoundOutput };

// Finds the group that receives a path, or makes one and stores it in the slot for the next call.
// "Find Curved Nodal Path" hands out a curve as output 0, so it keeps its group in local parameter
// 0 instead. Callers must be ready for null when no group could be made.
OXGroup* PathGroup(const OXBehaviorContext& context, bool local)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXGroup* group = OXGroup::Cast(local ? behavior.GetLocalParameterObject(0) : behavior.GetOutputParameterObject(0));
    if (group)
        return group;
    group = OXGroup::Cast(CreateBlockObject(context, OXCID_GROUP, "FindPathGroup"));
    if (local)
        behavior.SetLocalParameterObject(0, group);
    else
        behavior.SetOutputParameterObject(0, group);
    return group;
}

OXCurve* PathCurve(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (OXCurve* curve = OXCurve::Cast(behavior.GetOutputParameterObject(0)))
        return curve;
    OXCurve* curve = OXCurve::Cast(CreateBlockObject(context, OXCID_CURVE, "FindCurvedPath"));
    behavior.SetOutputParameterObject(0, curve);
    return curve;
}

void DestroyObjectOf(OXContext& context, OXObject* object)
{
    if (object)
        context.DestroyObject(object);
}

// The group is made on creation or load, and PathGroup makes it again during a search if the slot
// is empty. On deletion the slot is set to null, so it does not keep naming a destroyed object.
int FindPathCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == LegacyCreateMessage || context.CallbackMessage == OXCB_LOAD)
        PathGroup(context, false);
    else if (context.CallbackMessage == LegacyDeleteMessage) {
        DestroyObjectOf(*context.Context, context.Behavior->GetOutputParameterObject(0));
        context.Behavior->SetOutputParameterObject(0, nullptr);
    }
    return 0;
}

int FindCurvedPathCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (context.CallbackMessage == LegacyCreateMessage || context.CallbackMessage == OXCB_LOAD) {
        PathGroup(context, true);
        PathCurve(context);
    } else if (context.CallbackMessage == LegacyDeleteMessage) {
        DestroyObjectOf(*context.Context, behavior.GetLocalParameterObject(0));
        DestroyObjectOf(*context.Context, behavior.GetOutputParameterObject(0));
        behavior.SetLocalParameterObject(0, nullptr);
        behavior.SetOutputParameterObject(0, nullptr);
    }
    return 0;
}

// Clears the group before the search, because the answer is judged by its content: nodes left from
// an earlier path would otherwise count as a path found. A null group answers "No Path Found".
int SearchInto(const OXBehaviorContext& context, NodalPathGraph& graph, OXObject* start, OXObject* goal, OXGroup* group)
{
    if (group) {
        group->Clear();
        graph.FindPath(start, goal, group, 0, 0);
    }
    const bool found = group && group->GetObjectCount() > 0;
    context.Behavior->ActivateOutput(found ? PathFoundOutput : NoPathFoundOutput);
    return OXBR_OK;
}

int FindPath(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    NodalPathGraph& graph = InputGraph(context);
    OXObject* start = block.ObjectInput(1);
    OXObject* goal = block.ObjectInput(2);
    // Unlike the two blocks below, which throw through RequireNode, this one returns
    // ParameterError for an object outside the network and activates neither output.
    if (graph.GetNodeIndex(start ? start->GetID() : 0) < 0 || graph.GetNodeIndex(goal ? goal->GetID() : 0) < 0)
        return BlockAccess::ParameterError;
    return SearchInto(context, graph, start, goal, PathGroup(context, false));
}

int EntityFindNodalPath(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    NodalPathGraph& graph = InputGraph(context);
    OX3dEntity* target = block.Target();
    if (!target) {
        block.Fire(NoPathFoundOutput);
        return BlockAccess::Done;
    }
    NuVector position;
    target->GetPosition(&position);
    OXGroup* network = OXGroup::Cast(block.ObjectInput(0));
    OX3dEntity* start = nullptr;
    float nearest = 3.4028235e38f;
    // Looks through the group's members, not the graph's nodes, so the nearest member may turn out
    // to be no node; RequireNode below then throws. Squared distances give the same order as real
    // ones, and at equal distance the earlier member stays.
    for (int index = 0; network && index < network->GetObjectCount(); ++index) {
        OX3dEntity* member = OX3dEntity::Cast(network->GetObjectA(index));
        if (!member)
            continue;
        NuVector place;
        member->GetPosition(&place);
        const float distance = SquareMagnitude(place - position);
        if (distance < nearest) {
            nearest = distance;
            start = member;
        }
    }
    OXObject* goal = block.ObjectInput(1);
    RequireNode(graph, start, "Start point isn't in the Network");
    RequireNode(graph, goal, "End point isn't in the Network");
    return SearchInto(context, graph, start, goal, PathGroup(context, false));
}

// Searches into a local group, then turns its nodes into control points of the output curve in
// path order. When there is no path, the curve keeps the points it had.
int FindCurvedNodalPath(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    block.Consume(0);
    NodalPathGraph& graph = InputGraph(context);
    OXObject* start = block.ObjectInput(1);
    OXObject* goal = block.ObjectInput(2);
    RequireNode(graph, start, "Start point isn't in the Network");
    RequireNode(graph, goal, "End point isn't in the Network");
    OXGroup* group = PathGroup(context, true);
    if (!group)
        return BlockAccess::ParameterError;
    group->Clear();
    graph.FindPath(start, goal, group, 0, 0);
    if (group->GetObjectCount() == 0) {
        block.Fire(NoPathFoundOutput);
        return BlockAccess::Done;
    }
    PathCurve(context);
    OXCurve* curve = OXCurve::Cast(behavior.GetOutputParameterObject(0));
    if (!curve)
        return BlockAccess::ParameterError;
    // Counting down keeps the remaining indices valid while points are taken out. A point leaves
    // the curve before it is destroyed, so the curve does not refer to a dead object.
    for (int index = curve->GetControlPointCount() - 1; index >= 0; --index) {
        OXCurvePoint* point = curve->GetControlPoint(index);
        curve->RemoveControlPoint(point);
        DestroyObjectOf(*context.Context, point);
    }
    curve->RemoveAllControlPoints();
    for (int index = 0; index < group->GetObjectCount(); ++index) {
        OX3dEntity* node = OX3dEntity::Cast(group->GetObjectA(index));
        const OX_OBJECTCREATION_OPTIONS options = behavior.IsDynamic() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
        OXCurvePoint* point =
            OXCurvePoint::Cast(context.Context->CreateObject(OXCID_CURVEPOINT, "CurvePoint", options));
        if (!node || !point)
            continue;
        NuVector position;
        node->GetPosition(&position);
        point->SetPosition(&position);
        curve->AddControlPoint(point);
    }
    curve->SetFittingCoeff(block.Input(3, 0.0f));
    block.Fire(PathFoundOutput);
    return BlockAccess::Done;
}

// ---- "Character Go To Node" ----

enum GoInput { GoIn, GoLoopIn, GoStop };
enum GoOutput { ArrivedOutput, CantGoOutput, GoLoopOut };
enum GoInParameter { GoNetworkIn, GoGoalIn, GoGuardIn, GoDirectionIn, GoLimitIn, GoMarkIn };
// Settings continue the numbering of the local parameters, so the two made with DeclareSetting are
// read as locals 3 and 4. The prototype has to declare the five in this order.
enum GoLocal { MessagesLocal, WalkedToLocal, LeftLocal, TurnWithMessagesLocal, RotationSpeedLocal };
enum Joy { JoyUp, JoyDown, JoyLeft, JoyRight };

struct JoyMessages
{
    int32_t Types[4];
};

JoyMessages RegisterJoyMessages(const OXBehaviorContext& context)
{
    OXMessageManager* messages = context.Context->GetMessageManager();
    // The order follows enum Joy, since the types are later picked by that index.
    JoyMessages joy{ { messages->AddMessageType("Joy_Up"), messages->AddMessageType("Joy_Down"),
                       messages->AddMessageType("Joy_Left"), messages->AddMessageType("Joy_Right") } };
    context.Behavior->SetLocalParameterValue(MessagesLocal, &joy, static_cast<int>(sizeof(joy)));
    return joy;
}

// The registered message types; registered now when they never were,
// so that no message of type 0 is sent.
JoyMessages Messages(const OXBehaviorContext& context)
{
    OXParameterLocal* local = context.Behavior->GetLocalParameter(MessagesLocal);
    const void* data = local ? local->GetReadDataPtr(0) : nullptr;
    JoyMessages joy{};
    if (data && local->GetDataSize() == static_cast<int>(sizeof(joy)))
        std::memcpy(&joy, data, sizeof(joy));
    // The first type stands for the whole set: GoToNodeCallback zeroes only this one on deletion,
    // and a buffer of the wrong size leaves it 0 as well.
    if (joy.Types[JoyUp] == 0)
        joy = RegisterJoyMessages(context);
    return joy;
}

int GoToNodeCallback(const OXBehaviorContext& context)
{
    const uint32_t message = context.CallbackMessage;
    if (message == LegacyCreateMessage || message == OXCB_LOAD || message == OXCB_READSTATE)
        RegisterJoyMessages(context);
    else if (message == LegacyDeleteMessage) {
        JoyMessages joy = Messages(context);
        joy.Types[JoyUp] = 0;
        context.Behavior->SetLocalParameterValue(MessagesLocal, &joy, static_cast<int>(sizeof(joy)));
    }
    return 0;
}

// Height is ignored, so a node above or below the character can still be reached. From (0, 0, 0)
// to a node at (3, 5, 4) the offset is (3, 0, 4) and the distance 5. The offset handed back points
// to the node and is not normalized.
float HorizontalDistance(const NuVector& a, OX3dEntity& node, NuVector* towards = nullptr)
{
    NuVector position;
    node.GetPosition(&position);
    const NuVector offset(position.x - a.x, 0.0f, position.z - a.z);
    if (towards)
        *towards = offset;
    return Magnitude(offset);
}

void SetLinksBothWays(NodalPathGraph& graph, OXObject* a, OXObject* b, int activate)
{
    graph.SetLinkActivity(a, b, activate, 1);
    graph.SetLinkActivity(b, a, activate, 1);
}

// The facing and side axes of the character by "Character Direction"; a
// value that names no axis faces Z.
void SteeringAxes(OX3dEntity& character, int direction, NuVector& facing, NuVector& side)
{
    BuildingBlocksShared::SteeringAxes axes;
    if (!BuildingBlocksShared::CharacterSteeringAxes(character, direction, axes))
        BuildingBlocksShared::CharacterSteeringAxes(character, 5, axes);
    facing = axes.Walking;
    side = axes.Side;
}

// Works in small steps, with two locals as its memory: the node being walked to and the node last
// reached. "In" picks the first node, "Loop In" does one step of choosing and walking, and "Stop"
// ends the walk. "Loop Out" asks for another call, so a script leads it back to "Loop In". With
// "Mark Occupation" the character holds the node it reached and closes the link it walks on.
int CharacterGoToNode(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXCharacter* character = OXCharacter::Cast(behavior.GetTarget());
    if (!character) {
        block.Fire(CantGoOutput);
        return BlockAccess::TargetError;
    }
    NodalPathGraph& graph = InputGraph(context);
    const int mark = block.Input(GoMarkIn, 0);
    // The position is measured from the floor reference, or from the root body part without one,
    // and the joystick messages are sent with that same object.
    OX3dEntity* reference = character->GetFloorReference();
    if (!reference)
        reference = character->GetRootBodyPart();
    if (!reference)
        return BlockAccess::TargetError;
    NuVector position;
    reference->GetPosition(&position);
    position.y = 0.0f;
    OX3dEntity* walkedTo = OX3dEntity::Cast(behavior.GetLocalParameterObject(WalkedToLocal));
    OX3dEntity* left = OX3dEntity::Cast(behavior.GetLocalParameterObject(LeftLocal));
    OXObject* goal = block.ObjectInput(GoGoalIn);

    // Tested before "In" and "Loop In", so it wins when several are active. A pending "Loop In" is
    // taken off too, or the walk would go on. The link between the last two nodes is opened again,
    // and no output is activated.
    if (block.IsActive(GoStop)) {
        block.Consume(GoLoopIn);
        block.Consume(GoStop);
        if (walkedTo && left)
            SetLinksBothWays(graph, left, walkedTo, 1);
        return BlockAccess::Done;
    }
    if (block.IsActive(GoIn)) {
        if (left && mark)
            graph.SetOccupant(left, nullptr);
        block.Consume(GoIn);
        OXObject* first = nullptr;
        float nearest = 1e17f;
        for (int index = 0; index < graph.GetNodeCount(); ++index) {
            OX3dEntity* node = OX3dEntity::Cast(graph.GetNodeObject(index));
            if (!node) {
                --index;
                continue;
            }
            const float distance = HorizontalDistance(position, *node);
            // The distance test comes first, so a search runs only for nodes nearer than the best
            // so far. A near node from which no path leads to the goal is passed over.
            if (distance < nearest && (node == goal || graph.FindPath(node, goal, nullptr, 1, 0))) {
                nearest = distance;
                first = node;
            }
        }
        if (!first) {
            block.Fire(CantGoOutput);
            return BlockAccess::Done;
        }
        // With no node left behind, the first stretch has no link to open and no occupant to
        // release. Movement begins with the next "Loop In".
        behavior.SetLocalParameterObject(WalkedToLocal, first);
        behavior.SetLocalParameterObject(LeftLocal, nullptr);
        block.Fire(GoLoopOut);
        return BlockAccess::Done;
    }

    block.Consume(GoLoopIn);
    const float guard = block.Input(GoGuardIn, 1.0f);
    // The node behind is released once the character is farther from it than the guard distance,
    // and only while this character is still its holder, so another one's claim stays.
    if (left && mark && HorizontalDistance(position, *left) > guard && graph.GetOccupant(left) == character)
        graph.SetOccupant(left, nullptr);
    if (!walkedTo)
        return BlockAccess::ParameterError;
    // If another character holds the node ahead, the walker turns back to the one it came from.
    // The goal is exempt, so its holder does not keep others away.
    OX3dEntity* heading = walkedTo;
    OXObject* holder = graph.GetOccupant(walkedTo);
    if (left && mark && holder && holder != character && walkedTo != goal)
        heading = left;
    NuVector towards;
    float distance = HorizontalDistance(position, *heading, &towards);
    if (distance < guard) {
        OX3dEntity* arrived = heading;
        if (left && mark)
            SetLinksBothWays(graph, left, arrived, 1);
        // The walk ends here: "Loop Out" stays off, and the goal is not marked as occupied.
        if (arrived == goal) {
            block.Fire(ArrivedOutput);
            return BlockAccess::Done;
        }
        // When the node cannot be claimed, nothing moves and the locals keep their values, so the
        // next "Loop In" tries again.
        if (mark && !graph.SetOccupant(arrived, character)) {
            block.Fire(GoLoopOut);
            return BlockAccess::Done;
        }
        behavior.SetLocalParameterObject(LeftLocal, arrived);
        left = arrived;
        // FindPath's result is used as the next node to walk to. If the first search finds none,
        // the second, with its fourth argument set, can return a step whose link is inactive; the
        // character then waits where it is. Only when both fail is the answer "Can't Go".
        OXObject* next = graph.FindPath(arrived, goal, nullptr, 0, 0);
        if (!next) {
            next = graph.FindPath(arrived, goal, nullptr, 1, 0);
            if (!next) {
                block.Fire(CantGoOutput);
                return BlockAccess::Done;
            }
            if (!graph.IsLinkActive(arrived, next))
                next = arrived;
        }
        // A next node held by someone else leads to one more search, now with the last argument
        // set as well. Its step is taken when the link is active; otherwise the character stays.
        // Staying means that next equals arrived, and then no link is claimed.
        if (mark) {
            OXObject* nextHolder = graph.GetOccupant(next);
            if (nextHolder && nextHolder != character && next != goal) {
                next = graph.FindPath(arrived, goal, nullptr, 1, 1);
                if (!next || !graph.IsLinkActive(arrived, next))
                    next = arrived;
            }
            // Claimed while walking along them.
            if (next != arrived)
                SetLinksBothWays(graph, arrived, next, 0);
        }
        walkedTo = OX3dEntity::Cast(next);
        behavior.SetLocalParameterObject(WalkedToLocal, walkedTo);
        if (!walkedTo)
            return BlockAccess::ParameterError;
        // Steering below must aim at the node just chosen, so distance and offset are measured
        // again.
        heading = walkedTo;
        distance = HorizontalDistance(position, *heading, &towards);
    }

    // Standing exactly on the node gives distance 0, which must not be divided by.
    const NuVector along = distance > 0.0f ? towards / distance : NuVector();
    NuVector facing;
    NuVector side;
    SteeringAxes(*character, block.Input(GoDirectionIn, 1), facing, side);
    // For unit axes, ahead is the cosine of the angle to the node: 1 straight ahead, -1 straight
    // behind. The sign of across tells on which side the node lies.
    const float ahead = DotProduct(facing, along);
    const float across = DotProduct(side, along);
    const JoyMessages joy = Messages(context);
    OXMessageManager* messages = context.Context->GetMessageManager();
    // Walks only when the node lies within the limit angle. The fallback of 1.22 radians is about
    // 70 degrees, with a cosine near 0.34: at 60 degrees ahead is 0.5 and the character walks
    // while it turns, at 80 degrees it is 0.17 and it only turns.
    if (distance > guard && ahead > std::cos(block.Input(GoLimitIn, 1.22f)))
        messages->SendMessageSingle(joy.Types[JoyUp], reference, reference);
    // A cosine of 0.999 is about 2.6 degrees; a smaller error than that is left alone.
    if (ahead < 0.999f) {
        int turnWithMessages = 1;
        if (behavior.GetLocalParameterValue(TurnWithMessagesLocal, &turnWithMessages) != OX_OK)
            turnWithMessages = 1;
        if (turnWithMessages) {
            // A node straight behind has across 0 and so turns the character to the right.
            messages->SendMessageSingle(joy.Types[across < 0.0f ? JoyLeft : JoyRight], reference, reference);
        } else {
            float speed = 1.0f;
            if (behavior.GetLocalParameterValue(RotationSpeedLocal, &speed) != OX_OK)
                speed = 1.0f;
            const NuVector axis = CrossProduct(facing, side);
            // The angle shrinks with across, so the turn slows as the character comes to face the
            // node. With across 0.5 and speed 1 it is -0.5 for this call.
            character->Rotate(&axis, -across * speed);
        }
    }
    block.Fire(GoLoopOut);
    return BlockAccess::Done;
}

// InputGraph reads input 0, so this must come before other input parameters are declared.
void DeclareNetworkInput(OXBehaviorPrototype& prototype) { prototype.DeclareInParameter("Nodal Path", OXTYPE_GROUP); }

} // namespace

OXERROR CreateCreateNodalPathPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Create Nodal Path", [](OXBehaviorPrototype& prototype) {
        // The order is that of CreateLocal. The second slot has no type but holds its place, since
        // the chunk is read as local 2 and the setting as local 3.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_NONE);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_STATECHUNK);
        prototype.DeclareSetting("Debug Display", OXTYPE_BOOL, "FALSE");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetBehaviorFlags(0x80000);
        prototype.SetBehaviorCallbackFct(CreateNodalPathCallback);
    });
}

OXERROR CreateActivateLinkPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Activate Link", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        DeclareNetworkInput(prototype);
        prototype.DeclareInParameter("Start Node", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("End Node", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Activate", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Two Way", OXTYPE_BOOL, "FALSE");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(ActivateLink);
    });
}

OXERROR CreateActivateNodePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Activate Node", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        DeclareNetworkInput(prototype);
        prototype.DeclareInParameter("Node", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Activate", OXTYPE_BOOL, "FALSE");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(ActivateNode);
    });
}

OXERROR CreateFindPathPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Find Path", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Path Found");
        prototype.DeclareOutput("No Path Found");
        DeclareNetworkInput(prototype);
        prototype.DeclareInParameter("Start Object", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Goal Object", OXTYPE_3DENTITY);
        prototype.DeclareOutParameter("Object List", OXTYPE_GROUP);
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(FindPath);
        prototype.SetBehaviorCallbackFct(FindPathCallback);
    });
}

OXERROR CreateEntityFindNodalPathPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Entity Find Nodal Path", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Path Found");
        prototype.DeclareOutput("No Path Found");
        DeclareNetworkInput(prototype);
        // The goal is input 1 here, because the start is worked out from the target and has no
        // input.
        prototype.DeclareInParameter("Goal Object", OXTYPE_3DENTITY);
        prototype.DeclareOutParameter("Object List", OXTYPE_GROUP);
        prototype.SetFlags(PrototypeNormal);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(EntityFindNodalPath);
        prototype.SetBehaviorCallbackFct(FindPathCallback);
    });
}

OXERROR CreateFindCurvedNodalPathPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Find Curved Nodal Path", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Path Found");
        prototype.DeclareOutput("No Path Found");
        DeclareNetworkInput(prototype);
        prototype.DeclareInParameter("Start Node", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Goal Node", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Fitting Coef", OXTYPE_PERCENTAGE);
        // The curve is output 0 and the group below is local 0, the slots that PathCurve and
        // PathGroup use for this block.
        prototype.DeclareOutParameter("Curve", OXTYPE_CURVE);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_GROUP);
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(FindCurvedNodalPath);
        prototype.SetBehaviorCallbackFct(FindCurvedPathCallback);
    });
}

OXERROR CreateUpdateNodalPathPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Update Nodal Path", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        DeclareNetworkInput(prototype);
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(UpdateNodalPath);
    });
}

OXERROR CreateCharacterGoToNodePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Character Go To Node", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareInput("Stop");
        prototype.DeclareOutput("Arrived");
        prototype.DeclareOutput("Can't Go");
        prototype.DeclareOutput("Loop Out");
        DeclareNetworkInput(prototype);
        prototype.DeclareInParameter("Goal Node", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Guard Distance", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Character Direction", OXTYPE_DIRECTION, "X");
        prototype.DeclareInParameter("Limit Angle", OXTYPE_ANGLE, "0:70");
        prototype.DeclareInParameter("Mark Occupation", OXTYPE_BOOL, "FALSE");
        // Room for JoyMessages, then the node walked to and the node left; the two settings after
        // them complete GoLocal.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_3DENTITY);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_3DENTITY);
        prototype.DeclareSetting("Turn With Messages", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Rotation Speed", OXTYPE_PERCENTAGE, "100");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(CharacterGoToNode);
        prototype.SetBehaviorCallbackFct(GoToNodeCallback);
    });
}
