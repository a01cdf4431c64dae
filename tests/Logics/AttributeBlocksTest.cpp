// The attribute blocks over the attribute manager's types: testing and
// reading, giving with a value, removing, walking the carriers, and the
// callbacks that type the value parameters after the attribute.
#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"

namespace {

using namespace logicstest;

// Checks the attribute blocks against three attribute types: one with an integer value, one with
// no value and one that the test objects' class may not carry. Most tests feed an attribute's
// index, call OXCB_EDITED so that the block's value parameter takes that attribute's type, then
// run the block and look at the objects themselves. The blocks act on the owner unless they take
// an object as their first input; "other" is the second carrier for those.
class AttributeBlocksTest : public LogicsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the context used below is its work.
        LogicsTest::SetUp();
        attributes = context->GetAttributeManager();
        health = attributes->RegisterNewAttributeType("Health", OXTYPE_INT, OXCID_BEOBJECT, 0);
        attributes->SetAttributeDefaultValue(health, "100");
        tag = attributes->RegisterNewAttributeType("Tag", OXGUID(), OXCID_BEOBJECT, 0);
        // Only groups may carry it.
        teamOnly = attributes->RegisterNewAttributeType("Team Only", OXTYPE_FLOAT, OXCID_GROUP, 0);
        other = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Other"));
    }

    // Gives -1 when the object does not carry the attribute, which no test uses as a health value.
    int HealthOf(OXBeObject* object)
    {
        int value = -1;
        if (OXParameterOut* parameter = object->GetAttributeParameter(health))
            parameter->GetValue(&value);
        return value;
    }

    OXAttributeManager* attributes = nullptr;
    // -1 means no attribute, the same index the tests feed to the blocks for that case.
    int health = -1;
    int tag = -1;
    int teamOnly = -1;
    OXBeObject* other = nullptr;
};

TEST_F(AttributeBlocksTest, SetAttributeGivesTheAttributeThenTheValueOfItsSource)
{
    OXBehavior* set = Block(SetAttributeGuid);
    Feed(set, 0, health);
    // The callback names the value input and gives it the attribute's type, so it runs before a
    // value is fed.
    set->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(InputParameterNames(set), (Names{ "Attribute", "Attribute Value" }));
    EXPECT_EQ(set->GetInputParameter(1)->GetGUID(), OXTYPE_INT);

    // No source: the attribute's default value.
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Out" });
    EXPECT_EQ(HealthOf(owner), 100);
    Feed(set, 1, 42);
    Step(set, { "In" });
    EXPECT_EQ(HealthOf(owner), 42);
    // Carried already: only the value changes.
    OXParameterOut* parameter = owner->GetAttributeParameter(health);
    Feed(set, 1, 43);
    Step(set, { "In" });
    // The same parameter as before shows that the attribute was not removed and given again, which
    // would also have ended with 43.
    EXPECT_EQ(owner->GetAttributeParameter(health), parameter);
    EXPECT_EQ(HealthOf(owner), 43);

    // An attribute the owner's class may not carry adds nothing.
    Feed(set, 0, teamOnly);
    // "Out" fires although nothing was given, so a graph cannot tell the refusal from this output.
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Out" });
    EXPECT_FALSE(owner->HasAttribute(teamOnly));

    // Edited follows the attribute: retyped, then disabled without a type.
    set->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(set->GetInputParameter(1)->GetGUID(), OXTYPE_FLOAT);
    EXPECT_STREQ(set->GetInputParameter(1)->GetName(), "Attribute Value");
    Feed(set, 0, -1);
    set->CallCallbackFunction(OXCB_EDITED);
    EXPECT_FALSE(set->IsInputParameterEnabled(1));
    // No callback follows this feed, so the value input is still disabled from the edit before;
    // the attribute is given all the same.
    Feed(set, 0, tag);
    Step(set, { "In" });
    EXPECT_TRUE(owner->HasAttribute(tag));
}

TEST_F(AttributeBlocksTest, HasAttributeFiresByTheTargetAndCopiesTheValue)
{
    OXBehavior* has = Block(HasAttributeGuid);
    Feed(has, 0, health);
    has->CallCallbackFunction(OXCB_EDITED);
    // This block names its output after the attribute, where the obsolete form below uses
    // "Attribute Value".
    EXPECT_STREQ(has->GetOutputParameter(0)->GetName(), "Health");
    EXPECT_TRUE(has->IsOutputParameterEnabled(0));
    EXPECT_EQ(Fired(has, { "In" }), Names{ "False" });
    owner->SetAttribute(health);
    owner->GetAttributeParameter(health)->SetStringValue("7");
    EXPECT_EQ(Fired(has, { "In" }), Names{ "True" });
    EXPECT_EQ(Output<int>(has, 0), 7);

    // An attribute without a type: "True", the output left as it was.
    Feed(has, 0, tag);
    has->CallCallbackFunction(OXCB_EDITED);
    EXPECT_FALSE(has->IsOutputParameterEnabled(0));
    owner->SetAttribute(tag);
    EXPECT_EQ(Fired(has, { "In" }), Names{ "True" });
    // The 7 was copied from "Health" in the earlier run.
    EXPECT_EQ(Output<int>(has, 0), 7);
    Feed(has, 0, -1);
    EXPECT_EQ(Fired(has, { "In" }), Names{ "False" });

    // The obsolete form tests the owner when no object is given.
    OXBehavior* obsolete = Block(HasAttributeObsoleteGuid);
    // Input 0 is the object and input 1 the attribute. The owner still carries "Health", so the
    // empty object input gives "True", while "Other" was never given it.
    Feed(obsolete, 1, health);
    EXPECT_EQ(Fired(obsolete, { "In" }), Names{ "True" });
    Feed(obsolete, 0, other->GetID());
    EXPECT_EQ(Fired(obsolete, { "In" }), Names{ "False" });
    obsolete->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(obsolete->GetOutputParameter(0)->GetGUID(), OXTYPE_INT);
    EXPECT_STREQ(obsolete->GetOutputParameter(0)->GetName(), "Attribute Value");
}

TEST_F(AttributeBlocksTest, RemoveAttributeAndTheObsoleteForms)
{
    owner->SetAttribute(health);
    other->SetAttribute(health);
    OXBehavior* remove = Block(RemoveAttributeGuid);
    Feed(remove, 0, health);
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Out" });
    EXPECT_FALSE(owner->HasAttribute(health));
    // Removing an attribute that is no longer carried fires "Out" just the same.
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Out" });

    OXBehavior* removeObsolete = Block(RemoveAttributeObsoleteGuid);
    Feed(removeObsolete, 0, other->GetID());
    Feed(removeObsolete, 1, health);
    Step(removeObsolete, { "In" });
    EXPECT_FALSE(other->HasAttribute(health));

    // "Set Attribute Obsolete" has no fallback on the owner.
    OXBehavior* setObsolete = Block(SetAttributeObsoleteGuid);
    Feed(setObsolete, 1, health);
    setObsolete->CallCallbackFunction(OXCB_EDITED);
    // Object, attribute and value: the callback has to have run before input 2 can be fed.
    ASSERT_EQ(setObsolete->GetInputParameterCount(), 3);
    Feed(setObsolete, 2, 5);
    EXPECT_EQ(Fired(setObsolete, { "In" }), Names{ "Out" });
    // The owner lost the attribute above, so finding it here would mean the block had fallen back
    // on the owner.
    EXPECT_FALSE(owner->HasAttribute(health));
    Feed(setObsolete, 0, other->GetID());
    Step(setObsolete, { "In" });
    EXPECT_EQ(HealthOf(other), 5);
}

TEST_F(AttributeBlocksTest, TheIteratorWalksTheCarriersTakenAgainAtEveryStep)
{
    OXBehavior* iterator = Block(ObjectsWithAttributeIteratorGuid);
    Feed(iterator, 0, -1);
    // No attribute means no carriers, so the loop ends on its first step.
    EXPECT_EQ(Fired(iterator, { "In" }), Names{ "Out" });

    Feed(iterator, 0, health);
    iterator->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(iterator->GetOutputParameter(1)->GetGUID(), OXTYPE_INT);
    // The carriers are visited in the order they received the attribute: the owner with the
    // default 100, then the other with 9.
    owner->SetAttribute(health);
    other->SetAttribute(health);
    other->GetAttributeParameter(health)->SetStringValue("9");
    EXPECT_EQ(Fired(iterator, { "In" }), Names{ "Loop Out" });
    EXPECT_EQ(Output<OX_ID>(iterator, 0), owner->GetID());
    EXPECT_EQ(Output<int>(iterator, 1), 100);
    EXPECT_EQ(Fired(iterator, { "Loop In" }), Names{ "Loop Out" });
    EXPECT_EQ(Output<OX_ID>(iterator, 0), other->GetID());
    EXPECT_EQ(Output<int>(iterator, 1), 9);
    EXPECT_EQ(Fired(iterator, { "Loop In" }), Names{ "Out" });
    // The local holds the position in the list of carriers. With two of them it stays at 1, the
    // last one visited, when the loop ends.
    EXPECT_EQ(Local<int>(iterator, 0), 1);

    // An object losing the attribute during the loop shifts the others.
    OXBeObject* third = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Third"));
    third->SetAttribute(health);
    Step(iterator, { "In" });
    // The loop stands at position 0 of owner, other, third. Without the owner the list is other,
    // third, so position 1 is now the third object and the other is passed over.
    owner->RemoveAttribute(health);
    Step(iterator, { "Loop In" });
    EXPECT_EQ(Output<OX_ID>(iterator, 0), third->GetID());
    EXPECT_EQ(Fired(iterator, { "Loop In" }), Names{ "Out" });

    Feed(iterator, 0, tag);
    iterator->CallCallbackFunction(OXCB_EDITED);
    EXPECT_FALSE(iterator->IsOutputParameterEnabled(1));
}

} // namespace
