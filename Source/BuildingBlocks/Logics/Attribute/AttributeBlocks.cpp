/*
 * Runs the blocks that test, read, give, remove and iterate attributes, and builds their
 * prototypes. A run function consumes an input, fires an output and works on the object; where the
 * block has a value parameter, an edit callback retypes it after the chosen attribute. The current
 * forms act on the behavior's target with the attribute in input 0, while the obsolete ones take
 * an object from input 0 and the attribute from input 1, so shared helpers receive indices as
 * arguments. The iterator keeps its position in a local parameter between runs. Indices follow the
 * declaration order in the Create functions, so both must change together.
 */
#include "AttributeBlocks.h"

#include <cstdint>

#include "BlockAccess.h"
#include "LogicsPrototype.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"

namespace {

constexpr int NoAttribute = -1;
// Also the answer when the context has no attribute manager, so the callbacks treat that case like
// an attribute without a parameter.
constexpr int NoParameterType = -1;
// The values follow the order in which "True" and "False" are passed to DeclareInAndOutputs.
enum TestOutputs { True = 0, False = 1 };

// The fallback is -1 and not 0, so that an input yielding no value is not taken for attribute 0.
int AttributeOf(BlockAccess& block, int input) { return block.Input<int>(input, NoAttribute); }

int ParameterTypeOf(const OXBehaviorContext& context, int attribute)
{
    return context.AttributeManager ? context.AttributeManager->GetAttributeParameterType(attribute) : NoParameterType;
}

// The object's value of the attribute goes to the output, when both exist.
void CopyAttributeValue(OXBehavior& behavior, OXBeObject& object, int attribute, int output)
{
    // Null when the object holds no value for the attribute; the output then keeps what it had.
    OXParameterOut* value = object.GetAttributeParameter(attribute);
    OXParameterOut* parameter = behavior.GetOutputParameter(output);
    // The change is announced only after a copy that succeeded, so a refused copy does not signal
    // a new value.
    if (value && parameter && parameter->CopyValue(value, 1) == OX_OK)
        parameter->DataChanged();
}

// "True" with the value, or "False".
void TestAttribute(BlockAccess& block, OXBeObject* object, int attribute)
{
    if (object && object->HasAttribute(attribute)) {
        block.Fire(True);
        // Reached for a carrier only: on "False" the value output is not touched and still shows
        // the value of an earlier success.
        CopyAttributeValue(block.Behavior(), *object, attribute, 0);
    } else {
        block.Fire(False);
    }
}

// The output takes the attribute's parameter type, or is disabled when the
// attribute has none.
void TypeOutputAfterAttribute(OXBehavior& behavior, int output, int type)
{
    if (type == NoParameterType) {
        behavior.EnableOutputParameter(output, 0);
        return;
    }
    // Enabled again explicitly, because an earlier edit may have chosen an attribute without a
    // parameter and disabled the output.
    behavior.EnableOutputParameter(output, 1);
    if (OXParameterOut* parameter = behavior.GetOutputParameter(output))
        parameter->SetType(type);
}

// ---------------------------------------------------------------------------
// Has Attribute

int RunHasAttribute(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    // A missing target is not an error: TestAttribute answers "False" for a null object.
    TestAttribute(block, block.Behavior().GetTarget(), AttributeOf(block, 0));
    return BlockAccess::Done;
}

// The value output is named after the attribute.
int HasAttributeCallback(const OXBehaviorContext& context)
{
    // The type can change only with an edit, so other messages leave the output alone.
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const int attribute = AttributeOf(block, 0);
    const int type = ParameterTypeOf(context, attribute);
    // Wider than the test in TypeOutputAfterAttribute: a type of 0 disables the output here too,
    // not just -1.
    if (type <= 0) {
        behavior.EnableOutputParameter(0, 0);
        return 0;
    }
    // A type above 0 also proves that the attribute manager exists, since ParameterTypeOf gives -1
    // without one. The naming below relies on this when it uses the manager untested.
    TypeOutputAfterAttribute(behavior, 0, type);
    if (OXParameterOut* parameter = behavior.GetOutputParameter(0))
        parameter->SetName(context.AttributeManager->GetAttributeNameByType(attribute));
    return 0;
}

// ---------------------------------------------------------------------------
// Has Attribute Obsolete: the object of "Object", or the owner.

OXBeObject* ObjectOrOwner(OXBehavior& behavior)
{
    // An empty parameter, or an object the cast refuses, gives null and so selects the owner.
    OXBeObject* object = OXBeObject::Cast(behavior.GetInputParameterObject(0));
    return object ? object : behavior.GetOwner();
}

int RunHasAttributeObsolete(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    // The object occupies input 0 here, which moves the attribute to input 1; the callback below
    // reads it from the same place.
    TestAttribute(block, ObjectOrOwner(block.Behavior()), AttributeOf(block, 1));
    return BlockAccess::Done;
}

int HasAttributeObsoleteCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    BlockAccess block(context);
    TypeOutputAfterAttribute(block.Behavior(), 0, ParameterTypeOf(context, AttributeOf(block, 1)));
    return 0;
}

// ---------------------------------------------------------------------------
// Objects With Attribute Iterator: the list is taken again at every step,
// so objects gaining or losing the attribute shift the others.

enum IteratorOutputs { IteratorObject = 0, IteratorValue = 1 };

// Hands out one object per run. With two carriers, "In" gives position 0, the first loop input
// gives 1, and the next computes 2, which is past the end and fires "Out".
int RunObjectsWithAttributeIterator(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int attribute = AttributeOf(block, 0);
    // The position of the object handed out last, as the previous run stored it.
    int position = block.Local<int>(0, 0);
    // "In" is looked at first and restarts the walk; the loop input is consumed only when "In" was
    // not taken.
    if (block.Take(InPin)) {
        position = 0;
    } else {
        block.Consume(LoopInPin);
        // Added as unsigned because signed overflow is undefined. Past the largest int the result
        // turns negative, which the range test below treats as the end.
        position = static_cast<int>(static_cast<uint32_t>(position) + 1u);
    }
    if (!context.AttributeManager) {
        block.Fire(OutPin);
        return BlockAccess::Done;
    }
    // A reference to the manager's list, not a copy, so it is used within this run and only the
    // position is kept for the next one.
    const XObjectPointerArray& carriers = context.AttributeManager->GetAttributeListPtr(attribute);
    // The position is not stored on this path. A further loop input after the end computes the
    // same position again and fires "Out" again, unless the list has grown meanwhile.
    if (position < 0 || position >= carriers.Size()) {
        block.Fire(OutPin);
        return BlockAccess::Done;
    }
    OXBeObject* object = OXBeObject::Cast(carriers[position]);
    // Written even when the cast gave null, so the output does not keep the object of the previous
    // step.
    block.SetOutputObject(IteratorObject, object);
    // Stored before the loop output fires, so that the next loop input continues from this object.
    block.StoreLocal(0, position);
    // A null entry still counts as a step: the loop output fires, but the value output keeps its
    // previous content.
    if (object)
        CopyAttributeValue(block.Behavior(), *object, attribute, IteratorValue);
    block.Fire(LoopOutPin);
    return BlockAccess::Done;
}

int ObjectsWithAttributeIteratorCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    BlockAccess block(context);
    TypeOutputAfterAttribute(block.Behavior(), IteratorValue, ParameterTypeOf(context, AttributeOf(block, 0)));
    return 0;
}

// ---------------------------------------------------------------------------
// Remove Attribute

int RunRemoveAttribute(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    // Fired before the target is looked up, so the flow goes on even when there is no target to
    // change.
    block.Fire(OutPin);
    if (OXBeObject* target = block.Behavior().GetTarget())
        target->RemoveAttribute(AttributeOf(block, 0));
    return BlockAccess::Done;
}

int RunRemoveAttributeObsolete(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    block.Fire(OutPin);
    // Unlike the obsolete "Set Attribute", this one falls back on the owner, so an unset object
    // parameter removes the attribute from the behavior's own object.
    if (OXBeObject* object = ObjectOrOwner(block.Behavior()))
        object->RemoveAttribute(AttributeOf(block, 1));
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Set Attribute: gives the attribute (with its default value when the
// object has not carried it), then the value's source, when there is one.

void GiveAttribute(OXBehavior& behavior, OXBeObject& object, int attribute, int valueInput)
{
    // Comes first: the value parameter fetched next belongs to the attribute on this object and is
    // looked up once the attribute has been given.
    object.SetAttribute(attribute);
    OXParameterOut* value = object.GetAttributeParameter(attribute);
    OXParameterIn* input = behavior.GetInputParameter(valueInput);
    // An attribute without a value, or a block whose value input was not created yet, is complete
    // at this point.
    if (!value || !input)
        return;
    // Without a source the value stays as SetAttribute left it. The copy counts on the edit
    // callback having given the input the attribute's type.
    if (OXParameter* source = input->ResolveSource())
        value->CopyValue(source, 1);
}

int RunSetAttribute(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    block.Fire(OutPin);
    // Value input 1 is the one TypeValueAfterAttribute maintains, always the input right after the
    // attribute.
    if (OXBeObject* target = block.Behavior().GetTarget())
        GiveAttribute(block.Behavior(), *target, AttributeOf(block, 0), 1);
    return BlockAccess::Done;
}

// No fallback on the owner.
int RunSetAttributeObsolete(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    block.Fire(OutPin);
    if (OXBeObject* object = OXBeObject::Cast(block.Behavior().GetInputParameterObject(0)))
        GiveAttribute(block.Behavior(), *object, AttributeOf(block, 1), 2);
    return BlockAccess::Done;
}

// "Attribute Value" follows the attribute's parameter type, made when missing.
void TypeValueAfterAttribute(const OXBehaviorContext& context, int attributeInput)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    // Gives 1 for the current block and 2 for the obsolete one, the same indices the run functions
    // pass to GiveAttribute.
    const int valueInput = attributeInput + 1;
    const int type = ParameterTypeOf(context, AttributeOf(block, attributeInput));
    if (type == NoParameterType) {
        behavior.EnableInputParameter(valueInput, 0);
        return;
    }
    behavior.EnableInputParameter(valueInput, 1);
    if (OXParameterIn* value = behavior.GetInputParameter(valueInput)) {
        // An input that already has the right type is left alone, so an edit that does not change
        // the type does not set it again.
        if (value->GetType() != type)
            value->SetType(type, 0);
    } else if (behavior.GetInputParameterCount() == valueInput) {
        // Created only when the inputs end just before valueInput, so that the new one lands on
        // exactly that index.
        behavior.CreateInputParameter("Attribute Value", type);
    }
}

int SetAttributeCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == OXCB_EDITED)
        TypeValueAfterAttribute(context, 0);
    return 0;
}

int SetAttributeObsoleteCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == OXCB_EDITED)
        TypeValueAfterAttribute(context, 1);
    return 0;
}

} // namespace

OXERROR CreateHasAttributePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Has Attribute", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "True", "False");
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        // Int is just the starting type; the callback replaces it with the type of the chosen
        // attribute.
        prototype.DeclareOutParameter("Attribute Value", OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsCreatesOutputParameters | LogicsTargetable);
        prototype.SetFunction(RunHasAttribute);
        prototype.SetBehaviorCallbackFct(HasAttributeCallback);
    });
}

OXERROR CreateObjectsWithAttributeIteratorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Objects With Attribute Iterator", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.DeclareOutParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareOutParameter("Attribute Value", OXTYPE_INT);
        // Local 0, the iterator's position, which the run function reads and stores by this index.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsCreatesOutputParameters);
        prototype.SetFunction(RunObjectsWithAttributeIterator);
        prototype.SetBehaviorCallbackFct(ObjectsWithAttributeIteratorCallback);
    });
}

OXERROR CreateRemoveAttributePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Remove Attribute", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunRemoveAttribute);
    });
}

OXERROR CreateSetAttributePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Attribute", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        // No value input is declared: the callback creates it at index 1 on the first edit that
        // finds an attribute with a parameter type.
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters | LogicsTargetable);
        prototype.SetFunction(RunSetAttribute);
        prototype.SetBehaviorCallbackFct(SetAttributeCallback);
    });
}

OXERROR CreateHasAttributeObsoletePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Has Attribute Obsolete", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "True", "False");
        prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.DeclareOutParameter("Attribute Value", OXTYPE_INT);
        // The flag marks the prototype as obsolete, yet the block keeps its own run function and
        // callback and so still works where it is used.
        prototype.SetFlags(PrototypeObsolete);
        prototype.SetBehaviorFlags(LogicsCreatesOutputParameters);
        prototype.SetFunction(RunHasAttributeObsolete);
        prototype.SetBehaviorCallbackFct(HasAttributeObsoleteCallback);
    });
}

OXERROR CreateRemoveAttributeObsoletePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Remove Attribute Obsolete", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.SetFlags(PrototypeObsolete);
        prototype.SetFunction(RunRemoveAttributeObsolete);
    });
}

OXERROR CreateSetAttributeObsoletePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Attribute Obsolete", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        // The object must stay the first input: the run function casts input 0 and the callback is
        // told that the attribute is input 1.
        prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.SetFlags(PrototypeObsolete);
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters);
        prototype.SetFunction(RunSetAttributeObsolete);
        prototype.SetBehaviorCallbackFct(SetAttributeObsoleteCallback);
    });
}
