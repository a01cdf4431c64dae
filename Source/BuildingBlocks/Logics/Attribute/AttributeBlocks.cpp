#include "AttributeBlocks.h"

#include <cstdint>

#include "LogicsBlock.h"
#include "LogicsDeclaration.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"

namespace {

constexpr int NoAttribute = -1;
constexpr int NoParameterType = -1;
enum TestOutputs { True = 0, False = 1 };

int AttributeOf(LogicsBlock& block, int input) { return block.Input<int>(input, NoAttribute); }

int ParameterTypeOf(const OXBehaviorContext& context, int attribute)
{
    return context.AttributeManager ? context.AttributeManager->GetAttributeParameterType(attribute)
                                    : NoParameterType;
}

// The object's value of the attribute goes to the output, when both exist.
void CopyAttributeValue(OXBehavior& behavior, OXBeObject& object, int attribute, int output)
{
    OXParameterOut* value = object.GetAttributeParameter(attribute);
    OXParameterOut* parameter = behavior.GetOutputParameter(output);
    if (value && parameter && parameter->CopyValue(value, 1) == OX_OK)
        parameter->DataChanged();
}

// "True" with the value, or "False".
void TestAttribute(LogicsBlock& block, OXBeObject* object, int attribute)
{
    if (object && object->HasAttribute(attribute)) {
        block.Fire(True);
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
    behavior.EnableOutputParameter(output, 1);
    if (OXParameterOut* parameter = behavior.GetOutputParameter(output))
        parameter->SetType(type);
}

// ---------------------------------------------------------------------------
// Has Attribute

int RunHasAttribute(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    block.Consume(LogicsBlock::In);
    TestAttribute(block, block.Behavior().GetTarget(), AttributeOf(block, 0));
    return LogicsBlock::Done;
}

// The value output is named after the attribute.
int HasAttributeCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    LogicsBlock block(context);
    OXBehavior& behavior = block.Behavior();
    const int attribute = AttributeOf(block, 0);
    const int type = ParameterTypeOf(context, attribute);
    if (type <= 0) {
        behavior.EnableOutputParameter(0, 0);
        return 0;
    }
    TypeOutputAfterAttribute(behavior, 0, type);
    if (OXParameterOut* parameter = behavior.GetOutputParameter(0))
        parameter->SetName(context.AttributeManager->GetAttributeNameByType(attribute));
    return 0;
}

OXERROR CreateHasAttributePrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Has Attribute", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "True", "False");
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.DeclareOutParameter("Attribute Value", OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsCreatesOutputParameters | LogicsTargetable);
        prototype.SetFunction(RunHasAttribute);
        prototype.SetBehaviorCallbackFct(HasAttributeCallback);
    });
}

// ---------------------------------------------------------------------------
// Has Attribute Obsolete: the object of "Object", or the owner.

OXBeObject* ObjectOrOwner(OXBehavior& behavior)
{
    OXBeObject* object = OXBeObject::Cast(behavior.GetInputParameterObject(0));
    return object ? object : behavior.GetOwner();
}

int RunHasAttributeObsolete(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    block.Consume(LogicsBlock::In);
    TestAttribute(block, ObjectOrOwner(block.Behavior()), AttributeOf(block, 1));
    return LogicsBlock::Done;
}

int HasAttributeObsoleteCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    LogicsBlock block(context);
    TypeOutputAfterAttribute(block.Behavior(), 0, ParameterTypeOf(context, AttributeOf(block, 1)));
    return 0;
}

OXERROR CreateHasAttributeObsoletePrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Has Attribute Obsolete", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "True", "False");
        prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.DeclareOutParameter("Attribute Value", OXTYPE_INT);
        prototype.SetFlags(LogicsPrototypeObsolete);
        prototype.SetBehaviorFlags(LogicsCreatesOutputParameters);
        prototype.SetFunction(RunHasAttributeObsolete);
        prototype.SetBehaviorCallbackFct(HasAttributeObsoleteCallback);
    });
}

// ---------------------------------------------------------------------------
// Objects With Attribute Iterator: the list is taken again at every step,
// so objects gaining or losing the attribute shift the others.

enum IteratorOutputs { IteratorObject = 0, IteratorValue = 1 };

int RunObjectsWithAttributeIterator(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    const int attribute = AttributeOf(block, 0);
    int position = block.Local<int>(0, 0);
    if (block.Take(LogicsBlock::In)) {
        position = 0;
    } else {
        block.Consume(LogicsBlock::LoopIn);
        position = static_cast<int>(static_cast<uint32_t>(position) + 1u);
    }
    if (!context.AttributeManager) {
        block.Fire(LogicsBlock::Out);
        return LogicsBlock::Done;
    }
    const XObjectPointerArray& carriers = context.AttributeManager->GetAttributeListPtr(attribute);
    if (position < 0 || position >= carriers.Size()) {
        block.Fire(LogicsBlock::Out);
        return LogicsBlock::Done;
    }
    OXBeObject* object = OXBeObject::Cast(carriers[position]);
    block.SetOutputObject(IteratorObject, object);
    block.SetLocal(0, position);
    if (object)
        CopyAttributeValue(block.Behavior(), *object, attribute, IteratorValue);
    block.Fire(LogicsBlock::LoopOut);
    return LogicsBlock::Done;
}

int ObjectsWithAttributeIteratorCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    LogicsBlock block(context);
    TypeOutputAfterAttribute(block.Behavior(), IteratorValue, ParameterTypeOf(context, AttributeOf(block, 0)));
    return 0;
}

OXERROR CreateObjectsWithAttributeIteratorPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Objects With Attribute Iterator", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.DeclareOutParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareOutParameter("Attribute Value", OXTYPE_INT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsCreatesOutputParameters);
        prototype.SetFunction(RunObjectsWithAttributeIterator);
        prototype.SetBehaviorCallbackFct(ObjectsWithAttributeIteratorCallback);
    });
}

// ---------------------------------------------------------------------------
// Remove Attribute

int RunRemoveAttribute(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    block.Consume(LogicsBlock::In);
    block.Fire(LogicsBlock::Out);
    if (OXBeObject* target = block.Behavior().GetTarget())
        target->RemoveAttribute(AttributeOf(block, 0));
    return LogicsBlock::Done;
}

int RunRemoveAttributeObsolete(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    block.Consume(LogicsBlock::In);
    block.Fire(LogicsBlock::Out);
    if (OXBeObject* object = ObjectOrOwner(block.Behavior()))
        object->RemoveAttribute(AttributeOf(block, 1));
    return LogicsBlock::Done;
}

OXERROR CreateRemoveAttributePrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Remove Attribute", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunRemoveAttribute);
    });
}

OXERROR CreateRemoveAttributeObsoletePrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Remove Attribute Obsolete", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.SetFlags(LogicsPrototypeObsolete);
        prototype.SetFunction(RunRemoveAttributeObsolete);
    });
}

// ---------------------------------------------------------------------------
// Set Attribute: gives the attribute (with its default value when the
// object has not carried it), then the value's source, when there is one.

void GiveAttribute(OXBehavior& behavior, OXBeObject& object, int attribute, int valueInput)
{
    object.SetAttribute(attribute);
    OXParameterOut* value = object.GetAttributeParameter(attribute);
    OXParameterIn* input = behavior.GetInputParameter(valueInput);
    if (!value || !input)
        return;
    if (OXParameter* source = input->ResolveSource())
        value->CopyValue(source, 1);
}

int RunSetAttribute(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    block.Consume(LogicsBlock::In);
    block.Fire(LogicsBlock::Out);
    if (OXBeObject* target = block.Behavior().GetTarget())
        GiveAttribute(block.Behavior(), *target, AttributeOf(block, 0), 1);
    return LogicsBlock::Done;
}

// No fallback on the owner.
int RunSetAttributeObsolete(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    block.Consume(LogicsBlock::In);
    block.Fire(LogicsBlock::Out);
    if (OXBeObject* object = OXBeObject::Cast(block.Behavior().GetInputParameterObject(0)))
        GiveAttribute(block.Behavior(), *object, AttributeOf(block, 1), 2);
    return LogicsBlock::Done;
}

// "Attribute Value" follows the attribute's parameter type, made when missing.
void TypeValueAfterAttribute(const OXBehaviorContext& context, int attributeInput)
{
    LogicsBlock block(context);
    OXBehavior& behavior = block.Behavior();
    const int valueInput = attributeInput + 1;
    const int type = ParameterTypeOf(context, AttributeOf(block, attributeInput));
    if (type == NoParameterType) {
        behavior.EnableInputParameter(valueInput, 0);
        return;
    }
    behavior.EnableInputParameter(valueInput, 1);
    if (OXParameterIn* value = behavior.GetInputParameter(valueInput)) {
        if (value->GetType() != type)
            value->SetType(type, 0);
    } else if (behavior.GetInputParameterCount() == valueInput) {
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

OXERROR CreateSetAttributePrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Set Attribute", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters | LogicsTargetable);
        prototype.SetFunction(RunSetAttribute);
        prototype.SetBehaviorCallbackFct(SetAttributeCallback);
    });
}

OXERROR CreateSetAttributeObsoletePrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Set Attribute Obsolete", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareInParameter("Attribute", OXTYPE_ATTRIBUTE);
        prototype.SetFlags(LogicsPrototypeObsolete);
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters);
        prototype.SetFunction(RunSetAttributeObsolete);
        prototype.SetBehaviorCallbackFct(SetAttributeObsoleteCallback);
    });
}

} // namespace

OXObjectDeclaration* DeclareHasAttribute()
{
    return DeclareLogicsBlock({ .Name = "Has Attribute",
                                .Description = "Tells whether the target carries an attribute, with its value.",
                                .Category = LogicsAttributeCategory,
                                .Guid = OXGUID(0x25B54079, 0x6FF90545),
                                .CreatePrototype = CreateHasAttributePrototype });
}

OXObjectDeclaration* DeclareObjectsWithAttributeIterator()
{
    return DeclareLogicsBlock({ .Name = "Objects With Attribute Iterator",
                                .Description = "Loops over the objects carrying an attribute.",
                                .Category = LogicsAttributeCategory,
                                .Guid = OXGUID(0x6BC1494C, 0x0C816AD3),
                                .CreatePrototype = CreateObjectsWithAttributeIteratorPrototype });
}

OXObjectDeclaration* DeclareRemoveAttribute()
{
    return DeclareLogicsBlock({ .Name = "Remove Attribute",
                                .Description = "Takes an attribute away from the target.",
                                .Category = LogicsAttributeCategory,
                                .Guid = OXGUID(0x6B6340C4, 0x61E94A41),
                                .CreatePrototype = CreateRemoveAttributePrototype });
}

OXObjectDeclaration* DeclareSetAttribute()
{
    return DeclareLogicsBlock({ .Name = "Set Attribute",
                                .Description = "Gives the target an attribute and its value.",
                                .Category = LogicsAttributeCategory,
                                .Guid = OXGUID(0x373040F2, 0x05E01B34),
                                .CreatePrototype = CreateSetAttributePrototype });
}

OXObjectDeclaration* DeclareHasAttributeObsolete()
{
    return DeclareLogicsBlock({ .Name = "Has Attribute Obsolete",
                                .Description = "Tells whether an object carries an attribute, with its value.",
                                .Category = LogicsAttributeCategory,
                                .Guid = OXGUID(0x321E41C4, 0x006E41D5),
                                .CreatePrototype = CreateHasAttributeObsoletePrototype });
}

OXObjectDeclaration* DeclareRemoveAttributeObsolete()
{
    return DeclareLogicsBlock({ .Name = "Remove Attribute Obsolete",
                                .Description = "Takes an attribute away from an object.",
                                .Category = LogicsAttributeCategory,
                                .Guid = OXGUID(0x321D56C4, 0x006D56D5),
                                .CreatePrototype = CreateRemoveAttributeObsoletePrototype });
}

OXObjectDeclaration* DeclareSetAttributeObsolete()
{
    return DeclareLogicsBlock({ .Name = "Set Attribute Obsolete",
                                .Description = "Gives an object an attribute and its value.",
                                .Category = LogicsAttributeCategory,
                                .Guid = OXGUID(0x321F32C4, 0x006F32D5),
                                .CreatePrototype = CreateSetAttributeObsoletePrototype });
}
