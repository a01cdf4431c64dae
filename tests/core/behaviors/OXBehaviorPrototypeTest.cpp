/*
 * Checks the descriptions from which blocks are built: what a new prototype contains, how
 * declarations are appended, found and copied, and what happens when a registered declaration is
 * removed. Most tests use a prototype alone, without a context, and read the result through its
 * counts and description lists. Texts and default values must be copies, so several tests change
 * the source afterwards or compare pointers. The last test needs a context, because there the
 * declaration is registered, a behaviour is bound to it through its GUID, and its removal must
 * reach that behaviour.
 */
#include "ObjectModelFixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"

namespace {

// Used as plain GUIDs here. The tests without a context have no type registry, so a prototype has
// to store them without looking them up.
constexpr OXGUID IntType(0x5A5716FD, 0x44E276D7);
constexpr OXGUID FloatType(0x47884C3F, 0x432C2C20);

// The two functions do the same and are told apart by address, which is what the getters are
// compared with.
int BlockFunction(const OXBehaviorContext&) { return 0; }
int BlockCallback(const OXBehaviorContext&) { return 0; }

// Creation function of the declaration registered in the last test; it builds the prototype when a
// behaviour is initialised from the GUID.
OXERROR CreateCountingBlock(OXBehaviorPrototype** prototype)
{
    *prototype = CreateOXBehaviorPrototype("Counter");
    (*prototype)->DeclareInput("In");
    (*prototype)->SetFunction(BlockFunction);
    (*prototype)->SetBehaviorCallbackFct(BlockCallback);
    return OX_OK;
}

// The caller owns a newly created prototype, so it is wrapped at once and freed even when an
// assertion ends the test early.
std::unique_ptr<OXBehaviorPrototype> MakePrototype(const char* name = "Block")
{
    return std::unique_ptr<OXBehaviorPrototype>(CreateOXBehaviorPrototype(name));
}

} // namespace

TEST(OXBehaviorPrototypeTest, NewPrototypeHasNothingDeclared)
{
    // A null name is accepted and becomes an empty one, so GetName can be used as a string without
    // a check.
    auto prototype = MakePrototype(nullptr);
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->GetName(), "");
    EXPECT_EQ(prototype->GetFlags(), 1u);
    EXPECT_EQ(prototype->GetBehaviorFlags(), 0u);
    EXPECT_EQ(prototype->GetApplyToClassID(), 0);
    // A new prototype starts with all the mask bits set, so a callback is not filtered unless a
    // mask is given.
    EXPECT_EQ(prototype->GetBehaviorCallbackMask(), 0xFFFFFFFFu);
    EXPECT_EQ(prototype->GetFunction(), nullptr);
    EXPECT_EQ(prototype->GetBehaviorCallbackFct(), nullptr);
    EXPECT_EQ(prototype->GetSoureObjectDeclaration(), nullptr);
    EXPECT_FALSE(prototype->GetGuid().IsValid());
    EXPECT_EQ(prototype->GetInputCount() + prototype->GetOutputCount() + prototype->GetInParameterCount() +
                  prototype->GetOutParameterCount() + prototype->GetLocalParameterCount(),
              0);
    // Lists without entries are null pointers and not empty arrays, so code that walks them has to
    // go by the count.
    EXPECT_EQ(prototype->GetInIOList(), nullptr);
    EXPECT_EQ(prototype->GetLocalParameterList(), nullptr);
}

TEST(OXBehaviorPrototypeTest, DeclarationsAppendInOrderAndReturnTheirIndex)
{
    auto prototype = MakePrototype();
    EXPECT_EQ(prototype->DeclareInput("In"), 0);
    // Neither a repeated name nor a missing one is refused; each declaration gets the next index.
    EXPECT_EQ(prototype->DeclareInput("In"), 1);
    EXPECT_EQ(prototype->DeclareInput(nullptr), 2);
    EXPECT_EQ(prototype->DeclareOutput("Out"), 0);
    EXPECT_EQ(prototype->DeclareInParameter("Count", IntType, "3"), 0);
    EXPECT_EQ(prototype->DeclareOutParameter("Result", FloatType), 0);
    EXPECT_EQ(prototype->DeclareLocalParameter("First", IntType), 0);
    EXPECT_EQ(prototype->DeclareLocalParameter("Second", IntType), 1);
    // Settings share the list of the local parameters. After two locals the first setting
    // therefore gets index 2, not 0.
    EXPECT_EQ(prototype->DeclareSetting("Mode", IntType, "1"), 2);

    ASSERT_EQ(prototype->GetInputCount(), 3);
    EXPECT_EQ(prototype->GetInIOList()[0]->Flags, OX_BEHAVIORIO_IN);
    // The missing name is stored as null, unlike the prototype's own name, which becomes empty.
    EXPECT_EQ(prototype->GetInIOList()[2]->Name, nullptr);
    ASSERT_EQ(prototype->GetOutputCount(), 1);
    EXPECT_EQ(prototype->GetOutIOList()[0]->Flags, OX_BEHAVIORIO_OUT);
    EXPECT_EQ(prototype->GetInParameterList()[0]->Type, OX_PARAMETERTYPE_INPUT);
    EXPECT_EQ(prototype->GetInParameterList()[0]->Guid, IntType);
    EXPECT_EQ(prototype->GetOutParameterList()[0]->Type, OX_PARAMETERTYPE_OUTPUT);
    ASSERT_EQ(prototype->GetLocalParameterCount(), 3);
    EXPECT_EQ(prototype->GetLocalParameterList()[1]->Type, OX_PARAMETERTYPE_LOCAL);
    EXPECT_EQ(prototype->GetLocalParameterList()[2]->Type, OX_PARAMETERTYPE_SETTING);
    // Parameters declared on a prototype have no owner index, which is marked by -1.
    EXPECT_EQ(prototype->GetLocalParameterList()[2]->Owner, -1);
}

TEST(OXBehaviorPrototypeTest, LookupsFindTheFirstMatchAndRefuseBadArguments)
{
    auto prototype = MakePrototype();
    // The nameless input takes index 0, so the two inputs called In sit at 1 and 2 and the search
    // returns 1.
    prototype->DeclareInput(nullptr);
    prototype->DeclareInput("In");
    prototype->DeclareInput("In");
    prototype->DeclareOutput("Out");
    prototype->DeclareInParameter("Count", IntType);
    prototype->DeclareOutParameter("Result", IntType);
    prototype->DeclareSetting("Mode", IntType);

    EXPECT_EQ(prototype->GetInIOIndex("In"), 1);
    EXPECT_EQ(prototype->GetInIOIndex("in"), -1); // case matters
    EXPECT_EQ(prototype->GetInIOIndex(""), -1);   // a description without a name never matches
    EXPECT_EQ(prototype->GetOutIOIndex("Out"), 0);
    EXPECT_EQ(prototype->GetInParamIndex("Count"), 0);
    EXPECT_EQ(prototype->GetInParamIndex(nullptr), -1);
    // Each kind of parameter is searched separately: Count exists among the inputs and is not
    // found among the outputs.
    EXPECT_EQ(prototype->GetOutParamIndex("Count"), -1);
    EXPECT_EQ(prototype->GetOutParamIndex("Result"), 0);
    EXPECT_EQ(prototype->GetLocalParamIndex("Mode"), 0);
    EXPECT_EQ(MakePrototype()->GetLocalParamIndex("Mode"), -1);

    EXPECT_STREQ(prototype->GetInIOName(2), "In");
    // With three inputs the last valid index is 2. Indexes on either side of the range give null.
    EXPECT_EQ(prototype->GetInIOName(3), nullptr);
    EXPECT_EQ(prototype->GetInIOName(-1), nullptr);
    EXPECT_STREQ(prototype->GetOutIOName(0), "Out");
    EXPECT_EQ(prototype->GetOutIOName(1), nullptr);
    EXPECT_STREQ(prototype->GetInParamName(0), "Count");
    EXPECT_STREQ(prototype->GetOutParamName(0), "Result");
    EXPECT_STREQ(prototype->GetLocalParamName(0), "Mode");
    EXPECT_EQ(prototype->GetLocalParamName(1), nullptr);
}

TEST(OXBehaviorPrototypeTest, DefaultValuesAreCopiedOnlyWhenThereIsSomethingToCopy)
{
    auto prototype = MakePrototype();
    char text[] = "12";
    const int value = 42;
    prototype->DeclareInParameter("Text", IntType, text);
    prototype->DeclareInParameter("Bytes", IntType, &value, static_cast<int>(sizeof(value)));
    // A size of 0, a null pointer and a negative size are three ways of giving no default. Each
    // must leave the pointer null and the size 0, even where a valid address was passed.
    prototype->DeclareInParameter("Empty", IntType, &value, 0);
    // The cast gives the null pointer the type of the overload that takes bytes and a size, not a
    // text.
    prototype->DeclareOutParameter("Null", IntType, static_cast<const void*>(nullptr), 4);
    prototype->DeclareLocalParameter("Negative", IntType, &value, -4);
    // Changes the caller's buffer after the declaration; a prototype that kept the pointer would
    // now show 92 in place of 12.
    text[0] = '9';

    OXPARAMETER_DESC* const* inputs = prototype->GetInParameterList();
    ASSERT_NE(inputs[0]->DefaultValueString, nullptr);
    EXPECT_STREQ(inputs[0]->DefaultValueString, "12");
    // A default is held either as text or as bytes, depending on the call used, and the other
    // pointer stays null.
    EXPECT_EQ(inputs[0]->DefaultValue, nullptr);
    ASSERT_NE(inputs[1]->DefaultValue, nullptr);
    EXPECT_NE(inputs[1]->DefaultValue, &value);
    EXPECT_EQ(inputs[1]->DefaultValueSize, 4);
    EXPECT_EQ(*static_cast<const int*>(inputs[1]->DefaultValue), 42);
    EXPECT_EQ(inputs[1]->DefaultValueString, nullptr);
    for (OXPARAMETER_DESC* bare :
         {inputs[2], prototype->GetOutParameterList()[0], prototype->GetLocalParameterList()[0]}) {
        EXPECT_EQ(bare->DefaultValue, nullptr);
        EXPECT_EQ(bare->DefaultValueSize, 0);
    }
}

TEST(OXBehaviorPrototypeTest, ParameterDescriptionsCopyIntoIndependentRecords)
{
    OXPARAMETER_DESC source;
    source.SetName("Value");
    source.Guid = FloatType;
    source.Type = OX_PARAMETERTYPE_SETTING;
    source.Owner = 7;
    source.SetDefaultText("1.5");
    const float bytes = 1.5f;
    // Unlike the declare calls above, this record holds a text and bytes together, so that the
    // copy has to duplicate both.
    source.SetDefaultBytes(&bytes, static_cast<int>(sizeof(bytes)));

    OXPARAMETER_DESC copy(source);
    // Equal pointers would mean that both records own the same memory and free it twice.
    EXPECT_NE(copy.Name, source.Name);
    EXPECT_STREQ(copy.Name, "Value");
    EXPECT_NE(copy.DefaultValueString, source.DefaultValueString);
    EXPECT_STREQ(copy.DefaultValueString, "1.5");
    ASSERT_NE(copy.DefaultValue, nullptr);
    EXPECT_NE(copy.DefaultValue, source.DefaultValue);
    EXPECT_EQ(std::memcmp(copy.DefaultValue, &bytes, sizeof(bytes)), 0);
    EXPECT_EQ(copy.Guid, FloatType);
    EXPECT_EQ(copy.Type, OX_PARAMETERTYPE_SETTING);
    EXPECT_EQ(copy.Owner, 7);

    OXPARAMETER_DESC assigned;
    // The target already has a name, so the assignment must replace existing contents and not just
    // fill an empty record.
    assigned.SetName("Old");
    assigned = source;
    EXPECT_STREQ(assigned.Name, "Value");
    EXPECT_EQ(assigned.DefaultValueSize, 4);

    // Goes through a reference to the same record. An assignment that released its old contents
    // before copying would lose the values here.
    OXPARAMETER_DESC& self = assigned;
    assigned = self;
    EXPECT_STREQ(assigned.Name, "Value");
    EXPECT_STREQ(assigned.DefaultValueString, "1.5");

}

TEST(OXBehaviorPrototypeTest, CallbackSetterSetsCallbackMaskAndArgument)
{
    auto prototype = MakePrototype();
    int argument = 0;
    prototype->SetFunction(BlockFunction);
    // The explicit mask replaces the initial one with all bits set, and the argument is kept as
    // the same pointer.
    prototype->SetBehaviorCallbackFct(BlockCallback, 0x18, &argument);
    EXPECT_EQ(prototype->GetFunction(), BlockFunction);
    EXPECT_EQ(prototype->GetBehaviorCallbackFct(), BlockCallback);
    EXPECT_EQ(prototype->GetBehaviorCallbackMask(), 0x18u);
    EXPECT_EQ(prototype->GetBehaviorCallbackArg(), &argument);
}

TEST(OXBehaviorPrototypeTest, DeclarationTextsAreOwnedCopies)
{
    std::unique_ptr<OXObjectDeclaration> declaration(CreateOXObjectDeclaration("Block"));
    char category[] = "Logics/Loops";
    declaration->SetCategory(category);
    declaration->SetDescription("Counts");
    declaration->SetAuthorName("Author");
    // The category was set from this buffer, so the change would show through if the text had not
    // been copied.
    category[0] = 'X';
    EXPECT_STREQ(declaration->GetCategory(), "Logics/Loops");
    declaration->SetDescription("Counts again");
    EXPECT_STREQ(declaration->GetDescription(), "Counts again");
    // Null clears the text that was set before, and the getter then returns null and not an empty
    // string.
    declaration->SetAuthorName(nullptr);
    EXPECT_EQ(declaration->GetAuthorName(), nullptr);
    EXPECT_EQ(declaration->GetProto(), nullptr);
}

namespace {

class OXBehaviorPrototypeContextTest : public objectmodel::ObjectModelTest
{
};

} // namespace

TEST_F(OXBehaviorPrototypeContextTest, RemovedDeclarationDisarmsTheBehavioursOfItsPrototype)
{
    std::vector<std::string> console;
    context->SetInterfaceMode(1, RecordConsoleLine, &console);
    const OXGUID guid(0x0C0D0E01, 0x1);
    OXObjectDeclaration* declaration = CreateOXObjectDeclaration("Counter");
    declaration->SetGuid(guid);
    declaration->SetCreationFunction(CreateCountingBlock);
    ASSERT_TRUE(OXInsertPrototypeDeclaration(declaration));

    OXBehavior* bound = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "bound"));
    OXBehavior* other = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "other"));
    // Finds the declaration by its GUID, has its creation function build the prototype and takes
    // the block function from there.
    ASSERT_EQ(bound->InitFromGuid(guid), OX_OK);
    ASSERT_EQ(bound->GetFunction(), BlockFunction);
    // This behaviour gets the same function without a prototype, so a removal that went by
    // function pointer would wrongly disarm it too.
    other->SetFunction(BlockFunction);

    EXPECT_EQ(OXRemovePrototypeDeclaration(declaration), OX_OK);
    EXPECT_EQ(OXGetObjectDeclarationFromGuid(guid), nullptr);
    // Both function and callback are cleared, so the behaviour cannot call into code whose
    // declaration has gone.
    EXPECT_EQ(bound->GetFunction(), nullptr);
    EXPECT_EQ(bound->GetBlockData()->Callback, nullptr);
    EXPECT_EQ(other->GetFunction(), BlockFunction);
    ASSERT_EQ(console.size(), 1u);
    // The warning uses the name Counter, which the behaviour took from its prototype in place of
    // bound. One line appears, as the other behaviour is not affected.
    EXPECT_EQ(console[0], "Warning : Behavior Counter has no more a valid prototype !");
    EXPECT_EQ(OXRemovePrototypeDeclaration(nullptr), OXERR_INVALIDPARAMETER);
}
