/*
 * Checks the global registry that finds object declarations by GUID and makes their behavior
 * prototypes on first request. Register builds a declaration around CreatePrototype and inserts
 * it, after which the registry owns it and the returned pointer is borrowed. Two file-level
 * counters count and steer the creation calls, so SetUp resets them, and TearDown empties the
 * registry shared by the tests. A declaration whose insertion never happened or was refused stays
 * with the test.
 */
#include <gtest/gtest.h>

#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"

namespace {

int creationCalls = 0;
int failuresLeft = 0;

OXERROR CreatePrototype(OXBehaviorPrototype** prototype)
{
    // Counted before the failure check, so failed attempts count too.
    ++creationCalls;
    // Setting failuresLeft to n makes the next n calls fail, with the output pointer left
    // untouched.
    if (failuresLeft > 0) {
        --failuresLeft;
        return OXERR_INVALIDOPERATION;
    }
    *prototype = CreateOXBehaviorPrototype("Block");
    return OX_OK;
}

class OXDeclarationRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        creationCalls = 0;
        failuresLeft = 0;
    }
    // Tests reuse GUIDs such as (5, 1), and a leftover entry would make the next insertion fail as
    // a duplicate.
    void TearDown() override { OXClearPrototypeDeclarations(); }

    static OXObjectDeclaration* Register(const char* name, OXGUID guid)
    {
        OXObjectDeclaration* declaration = CreateOXObjectDeclaration(name);
        declaration->SetGuid(guid);
        declaration->SetCreationFunction(CreatePrototype);
        declaration->SetCompatibleClassId(19);
        // An ASSERT macro needs a function returning void, so a refused insertion is reported here
        // without ending the test.
        EXPECT_TRUE(OXInsertPrototypeDeclaration(declaration));
        return declaration;
    }
};

} // namespace

TEST_F(OXDeclarationRegistryTest, NewDeclarationHasTheDefaults)
{
    OXObjectDeclaration* declaration = CreateOXObjectDeclaration("Block");
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->GetType(), 4);
    EXPECT_EQ(declaration->GetVersion(), 0xFFFFFFFFu);
    EXPECT_EQ(declaration->GetCompatibleClassId(), 1);
    EXPECT_FALSE(declaration->GetGuid().IsValid());
    EXPECT_EQ(declaration->GetPluginIndex(), -1);
    EXPECT_STREQ(declaration->GetName(), "Block");
    declaration->NeedManager(OXGUID(1, 2));
    declaration->NeedManager(OXGUID(1, 2));
    declaration->NeedManager(OXGUID(1, 3));
    // Three calls name two different managers, and the repeated GUID counts once.
    EXPECT_EQ(declaration->GetManagerNeededCount(), 2);
    delete declaration;
}

TEST_F(OXDeclarationRegistryTest, UnknownGuidGivesNullAndLeavesTheRegistryAlone)
{
    Register("Block", OXGUID(5, 1));
    EXPECT_EQ(OXGetObjectDeclarationFromGuid(OXGUID(6, 1)), nullptr);
    EXPECT_EQ(OXGetPrototypeFromGuid(OXGUID(6, 1)), nullptr);
    EXPECT_EQ(OXGetObjectDeclarationFromGuid(OXGUID()), nullptr);
    EXPECT_EQ(OXGetPrototypeDeclarationCount(), 1);
}

TEST_F(OXDeclarationRegistryTest, PrototypeIsMadeOnceAndShared)
{
    Register("Block", OXGUID(5, 1));
    OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(OXGUID(5, 1));
    ASSERT_NE(prototype, nullptr);
    // CreatePrototype sets neither GUID nor class, so both values, (5, 1) and 19, must have been
    // copied over from the declaration.
    EXPECT_EQ(prototype->GetGuid(), OXGUID(5, 1));
    EXPECT_EQ(prototype->GetApplyToClassID(), 19);
    EXPECT_EQ(OXGetPrototypeFromGuid(OXGUID(5, 1)), prototype);
    EXPECT_EQ(creationCalls, 1);
}

TEST_F(OXDeclarationRegistryTest, FailedCreationIsTriedAgainOnTheNextRequest)
{
    OXObjectDeclaration* declaration = Register("Block", OXGUID(5, 1));
    failuresLeft = 1;
    EXPECT_EQ(OXGetPrototypeFromGuid(OXGUID(5, 1)), nullptr);
    // A failure stores nothing, which is what lets the next request call the function again: one
    // failed and one successful call make 2.
    EXPECT_EQ(declaration->GetProto(), nullptr);
    EXPECT_NE(OXGetPrototypeFromGuid(OXGUID(5, 1)), nullptr);
    EXPECT_EQ(creationCalls, 2);

    OXObjectDeclaration* withoutFunction = Register("Bare", OXGUID(7, 1));
    withoutFunction->SetCreationFunction(nullptr);
    EXPECT_EQ(OXGetPrototypeFromGuid(OXGUID(7, 1)), nullptr);
}

TEST_F(OXDeclarationRegistryTest, IndexedAccessAndIteratorsWalkTheBucketsInOrder)
{
    // With 16 buckets the first word picks the bucket.
    Register("Third", OXGUID(3, 0));
    // Entered as 3, 1, 2, so a walk in insertion order would fail the comparison below.
    Register("First", OXGUID(1, 0));
    Register("Second", OXGUID(2, 0));
    ASSERT_EQ(OXGetPrototypeDeclarationCount(), 3);
    const char* const expected[] = { "First", "Second", "Third" };
    int index = 0;
    for (OXObjectDeclarationTableIt it = OXGetPrototypeDeclarationStartIterator();
         it != OXGetPrototypeDeclarationEndIterator(); ++it, ++index) {
        // Stops before expected is read past its end if the iterator yields too many entries.
        ASSERT_LT(index, 3);
        EXPECT_STREQ((*it)->GetName(), expected[index]);
        EXPECT_EQ(OXGetPrototypeDeclaration(index), *it);
    }
    // Catches a walk that ends early, which the checks inside the loop would miss.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(OXGetPrototypeDeclaration(3), nullptr);
    EXPECT_EQ(OXGetPrototypeDeclaration(-1), nullptr);
}

TEST_F(OXDeclarationRegistryTest, RemovingDeletesTheDeclarationAndKeepsAnotherOfTheSameGuid)
{
    EXPECT_EQ(OXRemovePrototypeDeclaration(nullptr), -1);
    OXObjectDeclaration* registered = Register("Block", OXGUID(5, 1));
    // Making the prototype first means the removal below deals with a declaration that already has
    // one.
    ASSERT_NE(OXGetPrototypeFromGuid(OXGUID(5, 1)), nullptr);

    // A declaration that was never entered under the GUID it carries.
    OXObjectDeclaration* stray = CreateOXObjectDeclaration("Stray");
    stray->SetGuid(OXGUID(5, 1));
    // Removal goes by the object and not just by its GUID, so the registered one survives. The
    // stray is gone after this call, which is why the test does not delete it.
    EXPECT_EQ(OXRemovePrototypeDeclaration(stray), 0);
    EXPECT_EQ(OXGetObjectDeclarationFromGuid(OXGUID(5, 1)), registered);

    EXPECT_EQ(OXRemovePrototypeDeclaration(registered), 0);
    EXPECT_EQ(OXGetObjectDeclarationFromGuid(OXGUID(5, 1)), nullptr);
    EXPECT_EQ(OXGetPrototypeDeclarationCount(), 0);
}

TEST_F(OXDeclarationRegistryTest, InsertionRefusesATakenGuid)
{
    Register("Block", OXGUID(5, 1));
    OXObjectDeclaration* second = CreateOXObjectDeclaration("Block");
    second->SetGuid(OXGUID(5, 1));
    EXPECT_FALSE(OXInsertPrototypeDeclaration(second));
    EXPECT_EQ(OXGetPrototypeDeclarationCount(), 1);
    // A refused insertion leaves ownership with the caller.
    delete second;
}

TEST_F(OXDeclarationRegistryTest, StoreAppendsToTheLibraryList)
{
    XArray<OXObjectDeclaration*> declarations;
    OXObjectDeclaration* declaration = CreateOXObjectDeclaration("Block");
    OXStoreDeclaration(&declarations, declaration);
    // A null list is accepted and changes nothing.
    OXStoreDeclaration(nullptr, declaration);
    ASSERT_EQ(declarations.Size(), 1);
    EXPECT_EQ(declarations[0], declaration);
    // The list merely holds the pointer, so the declaration still has to be deleted.
    delete declaration;
}
