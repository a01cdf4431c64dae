/*
 * These blocks change, walk or query the membership of a group, which comes either from an input
 * parameter or from the behaviour's target. The run functions fetch the group first or move the
 * pins first, and that order decides whether "Out" fires when the group is missing. Membership
 * itself lives in the group objects; only the iterator carries something from one step to the
 * next, its position, in an output or a local parameter. "Group Operator" also has an edit
 * callback that keeps its inputs in operator and set pairs, the layout its run function reads. The
 * prototype functions at the end declare parameters in the order in which the run functions index
 * them.
 */
#include "GroupBlocks.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "BlockAccess.h"
#include "LogicsPrototype.h"
#include "LogicsTypes.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXParameterIn.h"
#include "OXScene.h"

namespace {

// The engine core's enumeration "Union=1,Intersection=2,Subtraction=3".
constexpr OXGUID SetsOperatorType(0x02011B99, 0x1EFB0B91);
// The operator is read from its parameter as a plain integer, so these numbers must stay equal to
// those of the registered enumeration.
enum SetsOperator { Union = 1, Intersection = 2, Subtraction = 3 };

// The result is null when the input gives no group, so callers that use the group directly test it
// first.
OXGroup* GroupOfInput(BlockAccess& block, int input)
{
    return OXGroup::Cast(block.Behavior().GetInputParameterObject(input));
}

// Used by the blocks that change their own target as a group, where GroupOfInput serves those that
// name the group in a parameter.
OXGroup* TargetGroup(BlockAccess& block) { return OXGroup::Cast(block.Behavior().GetTarget()); }

// ---------------------------------------------------------------------------
// Adding and removing one object. The obsolete forms take the object from
// a parameter and leave "In" active on a missing group; the others move
// their target.

int RunAddObjectToGroup(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* object = OXBeObject::Cast(block.Behavior().GetInputParameterObject(1));
    OXGroup* group = GroupOfInput(block, 0);
    // The return comes before the pins are touched: without a group "In" stays active and "Out"
    // does not fire.
    if (!group)
        return BlockAccess::ParameterError;
    group->AddObject(object);
    block.Consume(InPin);
    block.Fire(OutPin);
    return BlockAccess::Done;
}

// As in RunAddObjectToGroup, a missing group returns before the pins are touched, so "In" stays
// active here too. RunRemoveFromGroup differs in this.
int RunAddToGroup(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = block.Behavior().GetTarget();
    OXGroup* group = GroupOfInput(block, 0);
    if (!group)
        return BlockAccess::ParameterError;
    // The group refuses a missing target, itself and a member already there.
    group->AddObject(target);
    block.Consume(InPin);
    block.Fire(OutPin);
    return BlockAccess::Done;
}

// The pins move before the group is looked up, so "Out" fires and "In" is consumed even when the
// function then returns a parameter error.
int RunRemoveFromGroup(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    block.Fire(OutPin);
    OXBeObject* target = block.Behavior().GetTarget();
    OXGroup* group = GroupOfInput(block, 0);
    if (!group)
        return BlockAccess::ParameterError;
    if (target)
        group->RemoveObject(target);
    return BlockAccess::Done;
}

// Only a missing group holds the block back. A missing object removes nothing but still lets "Out"
// fire.
int RunRemoveObjectFromGroup(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* object = OXBeObject::Cast(block.Behavior().GetInputParameterObject(1));
    OXGroup* group = GroupOfInput(block, 0);
    if (!group)
        return BlockAccess::ParameterError;
    if (object)
        group->RemoveObject(object);
    block.Consume(InPin);
    block.Fire(OutPin);
    return BlockAccess::Done;
}

// "In", "Out" and "Group": the current forms move their target, the
// obsolete ones the object named after the group.
OXERROR CreateMembershipPrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function,
                                  bool obsolete)
{
    // The lambda captures the arguments by reference, so it has to run before this function
    // returns and must not be stored.
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Group", OXTYPE_GROUP);
        // The flag must agree with the function passed in: the obsolete functions read the object
        // from input 1, declared only here, while the others read the behaviour's target and so
        // need the targetable flag.
        if (obsolete) {
            prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
            prototype.SetFlags(PrototypeObsolete);
        } else {
            prototype.SetBehaviorFlags(LogicsTargetable);
        }
        prototype.SetFunction(function);
    });
}

// ---------------------------------------------------------------------------
// Fill Group By Class

// Classes of ids above this one are never examined with derived classes.
constexpr OX_CLASSID HighestFilledClass = 55;

// Adds the objects listed under exactly this class id; the caller handles derived classes by
// calling once per class.
void AddObjectsOfClass(OXContext& context, OX_CLASSID classId, OXGroup& group, OXScene* onlyIn, bool sceneOnly)
{
    const int count = context.GetObjectsCountByClassID(classId);
    const OX_ID* ids = context.GetObjectsListByClassID(classId);
    for (int index = 0; ids && index < count; ++index) {
        OXObject* object = context.GetObjectA(ids[index]);
        // An id may no longer resolve to an object, and private objects are kept out of the group.
        if (!object || object->IsPrivate())
            continue;
        // With the restriction on and no current scene, nothing is added at all.
        if (sceneOnly && (!onlyIn || !onlyIn->IsObjectHere(object)))
            continue;
        group.AddObject(OXBeObject::Cast(object));
    }
}

// The group is not cleared first: matching objects join the members already there. A fresh
// selection needs "Group Clear" before this block.
int RunFillGroupByClass(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    block.Fire(OutPin);
    OXGroup* group = TargetGroup(block);
    if (!group)
        return BlockAccess::ParameterError;
    const OX_CLASSID wanted = block.Input<OX_CLASSID>(0, 0);
    const bool derived = block.Input<int>(1, 0) != 0;
    const bool sceneOnly = block.Input<int>(2, 1) != 0;
    // Without derived classes the class and the one after it are examined:
    // a class whose first derived class has the next id (a wave sound
    // after the sound) has its objects taken too.
    const int64_t first = derived ? 0 : wanted;
    // For a wanted id of 10 without derived classes, ids 10 and 11 are examined, and 11 counts
    // only if it is a child class of 10. With derived classes, the ids from 0 to 55 go through the
    // same test. The 64-bit sum keeps the "+ 1" from overflowing at the largest id.
    const int64_t last = derived ? HighestFilledClass : int64_t{ wanted } + 1;
    for (int64_t classId = first; classId <= last && classId <= INT32_MAX; ++classId)
        if (OXIsChildClassOf(static_cast<OX_CLASSID>(classId), wanted))
            AddObjectsOfClass(*context.Context, static_cast<OX_CLASSID>(classId), *group, context.CurrentScene,
                              sceneOnly);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Get Nearest In Group

enum NearestInputs { NearestGroup = 0, NearestPosition = 1, NearestReferential = 2 };
enum NearestOutputs { NearestObject = 0, NearestDistance = 1 };

// A linear scan over the group's 3D entities, in group order. Members of other kinds are passed
// over.
int RunGetNearestInGroup(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    block.Fire(OutPin);
    OXGroup* group = GroupOfInput(block, NearestGroup);
    if (!group)
        return BlockAccess::ParameterError;
    NuVector position = block.Input(NearestPosition, NuVector());
    OX3dEntity* referential = OX3dEntity::Cast(block.Behavior().GetInputParameterObject(NearestReferential));
    // The position is given in the referential's own frame and is converted in place, so that it
    // can be compared with the entities' world positions. Without a referential it is taken as a
    // world position already.
    if (referential)
        referential->Transform(&position, &position);
    block.SetOutputObject(NearestObject, nullptr);
    // Distances are compared squared, which saves a square root per member: an offset of (3, 4, 0)
    // counts as 25, and only the final result becomes 5.
    float best = FLT_MAX;
    OX3dEntity* nearest = nullptr;
    for (int index = 0; index < group->GetObjectCount(); ++index) {
        OXBeObject* member = group->GetObjectA(index);
        OX3dEntity* entity = OX3dEntity::Cast(member);
        // The referential may itself be in the group. With the default position 0,0,0 it would win
        // at distance 0, so it is left out.
        if (!entity || entity == referential)
            continue;
        NuVector at;
        entity->GetPosition(&at);
        // Strictly nearer: of two members at one distance the first stays.
        const float distance = (at - position).SquareMagnitude();
        if (distance < best) {
            best = distance;
            nearest = entity;
        }
    }
    // When no member qualifies, the object is null and the distance is the square root of FLT_MAX,
    // about 1.8e19. Test the object rather than the distance to detect this.
    block.SetOutputObject(NearestObject, nearest);
    block.StoreOutput(NearestDistance, std::sqrt(best));
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Group Clear

int RunGroupClear(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // "Out" fires even if the target turns out not to be a group and an error is returned.
    block.Consume(InPin);
    block.Fire(OutPin);
    OXGroup* group = TargetGroup(block);
    if (!group)
        return BlockAccess::ParameterError;
    group->Clear();
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Group Iterator: the position is kept in "Index"; the member count is read
// at every step, so members added during the loop are reached.

enum IteratorOutputs { IteratorElement = 0, IteratorIndex = 1 };

// Gives one member per call: "In" starts at the first, "Loop In" moves to the next, and "Out"
// fires once the position passes the end. For two members, "In" gives position 0, the first "Loop
// In" gives 1, and the second reaches 2 and ends the loop.
int RunGroupIterator(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXGroup* group = GroupOfInput(block, 0);
    // "Out" fires here as it does at the end of a loop, so a graph waiting for it goes on. The
    // input pins are not consumed on this path.
    if (!group) {
        block.Fire(OutPin);
        return BlockAccess::ParameterError;
    }
    // A behaviour without "Index" keeps the position in a local of its own
    // when it has one, and starts from 0 at every step otherwise.
    const bool withoutIndex = block.Behavior().GetOutputParameter(IteratorIndex) == nullptr;
    // What is stored is the position of the member given last, not of the next one; the increment
    // happens on "Loop In".
    int position = withoutIndex ? block.Local<int>(0, 0) : block.Output<int>(IteratorIndex, 0);
    // "In" takes precedence: when it is taken the loop restarts, and "Loop In" is not consumed in
    // that call.
    if (block.Take(InPin)) {
        position = 0;
    } else {
        block.Consume(LoopInPin);
        // The unsigned sum makes the step past the largest integer wrap to a negative position
        // instead of being undefined. The range check below then ends the loop.
        position = static_cast<int>(static_cast<uint32_t>(position) + 1u);
    }
    // Nothing is stored at the end, so "Element" and "Index" still describe the last member given.
    // An empty group arrives here on "In" and fires "Out" at once.
    if (position < 0 || position >= group->GetObjectCount()) {
        block.Fire(OutPin);
        return BlockAccess::Done;
    }
    block.SetOutputObject(IteratorElement, group->GetObjectA(position));
    if (withoutIndex)
        block.StoreLocal(0, position);
    else
        block.StoreOutput(IteratorIndex, position);
    block.Fire(LoopOutPin);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Group Operator: pairs of an operator and a set (a group or an attribute)
// applied in order to the target group.

// Members leave in place: the walk does not skip the one moving into the
// freed place.
template <class Leaves>
void RemoveMembers(OXGroup& group, Leaves&& leaves)
{
    // The index advances only when a member stays. If B leaves A, B, C, then C moves to position 1
    // and is tested there on the next pass. Each pass either shortens the group or advances, so
    // the loop ends. Empty entries are left alone.
    for (int index = 0; index < group.GetObjectCount();) {
        OXBeObject* member = group.GetObjectA(index);
        if (member && leaves(*member))
            group.RemoveObject(index);
        else
            ++index;
    }
}

// Changes the target in place and leaves the other group as it is, unless both are the same group.
void ApplyGroup(OXGroup& target, int operation, OXGroup* other)
{
    switch (operation) {
    case Union:
        // The count is read at each pass, yet a union of a group with itself still ends, because
        // the group refuses members it already has. A missing group adds nothing.
        for (int index = 0; other && index < other->GetObjectCount(); ++index)
            target.AddObject(other->GetObjectA(index));
        break;
    case Intersection:
        RemoveMembers(target, [other](OXBeObject& member) { return !member.IsInGroup(other); });
        break;
    case Subtraction:
        RemoveMembers(target, [other](OXBeObject& member) { return member.IsInGroup(other) != 0; });
        break;
    // A value outside the three operators, such as the 0 used as fallback by RunGroupOperator,
    // leaves the target unchanged.
    default:
        break;
    }
}

// Same operators as ApplyGroup, with the set being the objects that carry the attribute. Only the
// union needs the manager's list; the other two ask each member of the target directly.
void ApplyAttribute(OXGroup& target, int operation, int attribute, OXAttributeManager& attributes)
{
    switch (operation) {
    case Union: {
        // A copy: adding to a group changes no attribute list, but the list
        // belongs to the manager.
        const XObjectPointerArray carriers = attributes.GetAttributeListPtr(attribute);
        // The list holds plain objects while a group takes behavioural ones, hence the cast.
        for (OXObject* carrier : carriers)
            target.AddObject(OXBeObject::Cast(carrier));
        break;
    }
    case Intersection:
        RemoveMembers(target, [attribute](OXBeObject& member) { return !member.HasAttribute(attribute); });
        break;
    case Subtraction:
        RemoveMembers(target, [attribute](OXBeObject& member) { return member.HasAttribute(attribute) != 0; });
        break;
    default:
        break;
    }
}

// The target's present members are the starting set, and each pair works on the result of the one
// before, so the order matters. From A and B, a union with C followed by a subtraction of A leaves
// B and C; subtracting first would matter if the added set contained A.
int RunGroupOperator(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    block.Fire(OutPin);
    OXGroup* target = TargetGroup(block);
    if (!target)
        return BlockAccess::ParameterError;
    OXBehavior& behavior = block.Behavior();
    // Pair n uses inputs 2n and 2n + 1. With five inputs the last pair has an operator at 4 and no
    // set at 5, and the check below skips it.
    for (int pair = 0; 2 * pair < behavior.GetInputParameterCount(); ++pair) {
        const int operation = block.Input<int>(2 * pair, 0);
        OXParameterIn* set = behavior.GetInputParameter(2 * pair + 1);
        if (!set)
            continue;
        // The set's type tells how to read it: a group as an object, an attribute as an integer. A
        // set of another type is ignored.
        if (set->GetGUID() == OXTYPE_GROUP)
            ApplyGroup(*target, operation, GroupOfInput(block, 2 * pair + 1));
        else if (set->GetGUID() == OXTYPE_ATTRIBUTE && context.AttributeManager)
            ApplyAttribute(*target, operation, block.Input<int>(2 * pair + 1, -1), *context.AttributeManager);
    }
    return BlockAccess::Done;
}

// Even inputs hold operators, odd ones a group or an attribute.
int GroupOperatorCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    // Only types are corrected here; no input is added or removed.
    for (int index = 0; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* parameter = behavior.GetInputParameter(index);
        if (!parameter)
            continue;
        const OXGUID type = parameter->GetGUID();
        // Both set types are accepted so that an edit does not undo a choice already made. A float
        // at input 3, for example, becomes an attribute, because RunGroupOperator would ignore it
        // otherwise.
        if (index % 2 == 1 && type != OXTYPE_GROUP && type != OXTYPE_ATTRIBUTE)
            parameter->SetGUID(OXTYPE_ATTRIBUTE, 0);
        else if (index % 2 == 0 && type != SetsOperatorType)
            parameter->SetGUID(SetsOperatorType, 0);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Is In Group

int RunIsInGroup(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* object = OXBeObject::Cast(block.Behavior().GetInputParameterObject(0));
    block.Consume(InPin);
    OXGroup* group = GroupOfInput(block, 1);
    // Output 0 is "True" and output 1 "False". A missing object counts as not being in the group,
    // and the block reports no parameter error.
    block.Fire(object && object->IsInGroup(group) ? 0 : 1);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateAddObjectToGroupPrototype(OXBehaviorPrototype** result)
{
    return CreateMembershipPrototype(result, "Add Object To Group", RunAddObjectToGroup, true);
}

OXERROR CreateAddToGroupPrototype(OXBehaviorPrototype** result)
{
    return CreateMembershipPrototype(result, "Add To Group", RunAddToGroup, false);
}

OXERROR CreateFillGroupByClassPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Fill Group By Class", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        // The order of these declarations sets the indices 0, 1 and 2 that RunFillGroupByClass
        // reads.
        prototype.DeclareInParameter("Class", OXTYPE_CLASSID, "Behavioral Object");
        prototype.DeclareInParameter("Derived Classes", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Only In Current Scene", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunFillGroupByClass);
    });
}

OXERROR CreateGroupOperatorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Group Operator", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        // The first pair follows the layout enforced by GroupOperatorCallback: the operator at an
        // even index, the set at an odd one.
        prototype.DeclareInParameter("Operator", SetsOperatorType, "Union");
        prototype.DeclareInParameter("Set", OXTYPE_ATTRIBUTE);
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters | LogicsTargetable | LogicsVariableInputParameters);
        prototype.SetFunction(RunGroupOperator);
        prototype.SetBehaviorCallbackFct(GroupOperatorCallback);
    });
}

OXERROR CreateGroupClearPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Group Clear", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunGroupClear);
    });
}

OXERROR CreateGetNearestInGroupPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Nearest In Group", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        // Inputs and outputs must keep the order of NearestInputs and NearestOutputs, which serve
        // as their indices.
        prototype.DeclareInParameter("Group", OXTYPE_GROUP);
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Referential", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareOutParameter("Nearest Object", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareOutParameter("Distance", OXTYPE_FLOAT, "0");
        prototype.SetFunction(RunGetNearestInGroup);
    });
}

OXERROR CreateGroupIteratorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Group Iterator", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Group", OXTYPE_GROUP);
        prototype.DeclareOutParameter("Element", OXTYPE_BEOBJECT);
        // Besides being a result, this output is the loop's memory: writing to it from elsewhere
        // changes which member the next "Loop In" gives.
        prototype.DeclareOutParameter("Index", OXTYPE_INT, "0");
        prototype.SetFunction(RunGroupIterator);
    });
}

OXERROR CreateIsInGroupPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Is In Group", [](OXBehaviorPrototype& prototype) {
        // The order of the names matters, since RunIsInGroup fires these outputs by number.
        DeclareInAndOutputs(prototype, "True", "False");
        prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareInParameter("Group", OXTYPE_GROUP);
        prototype.SetFunction(RunIsInGroup);
    });
}

OXERROR CreateRemoveFromGroupPrototype(OXBehaviorPrototype** result)
{
    return CreateMembershipPrototype(result, "Remove From Group", RunRemoveFromGroup, false);
}

OXERROR CreateRemoveObjectFromGroupPrototype(OXBehaviorPrototype** result)
{
    return CreateMembershipPrototype(result, "Remove Object From Group", RunRemoveObjectFromGroup, true);
}
