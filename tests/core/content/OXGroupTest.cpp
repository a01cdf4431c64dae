/*
 * Checks that a group's member list and the group marks on its members stay in agreement through
 * insertion, moving, removal, loading, copying and destruction. The fixture hands each test an
 * empty group, and tests read the list back as a vector so that order and content are compared in
 * one step. The mark is asked of the member through IsInGroup, because it is a second record that
 * the list alone cannot prove. Other tests cover the common class of the members, groups that
 * contain each other and saving with and without member flags.
 */
#include <gtest/gtest.h>

#include <vector>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "SceneFixture.h"

namespace {

using scenes::SceneTestBase;

class OXGroupTest : public SceneTestBase
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, because MakeGroup goes through its Create.
        SceneTestBase::SetUp();
        group = MakeGroup("Group");
    }

    OXGroup* MakeGroup(const char* name) { return Create<OXGroup>(OXCID_GROUP, name); }
    OXBeObject* MakeObject(const char* name) { return Create<OXBeObject>(OXCID_BEOBJECT, name); }

    // Walks the indices from 0 to the count, so the vector has the group's own order and can be
    // compared with an expected list.
    std::vector<OXBeObject*> Members(OXGroup* of)
    {
        std::vector<OXBeObject*> members;
        for (int index = 0; index < of->GetObjectCount(); ++index)
            members.push_back(of->GetObjectA(index));
        return members;
    }

    OXGroup* group = nullptr;
};

TEST_F(OXGroupTest, AdditionsAreCheckedAndKeepTheMaskInStep)
{
    OXBeObject* a = MakeObject("A");
    OXBeObject* b = MakeObject("B");
    OXBeObject* c = MakeObject("C");
    EXPECT_EQ(group->AddObject(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(group->AddObject(group), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(group->AddObject(a), OX_OK);
    EXPECT_EQ(group->AddObject(a), OXERR_ALREADYPRESENT);
    // With one member the valid positions are 0 and 1, so 2 would leave a gap.
    EXPECT_EQ(group->InsertObjectAt(b, 2), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(group->InsertObjectAt(b, -1), OXERR_INVALIDPARAMETER);
    // The position is checked before the membership.
    EXPECT_EQ(group->InsertObjectAt(a, 5), OXERR_INVALIDPARAMETER);
    // A position equal to the member count appends: b lands behind a.
    EXPECT_EQ(group->InsertObjectAt(b, 1), OX_OK);
    EXPECT_EQ(group->AddObjectFront(c), OX_OK);
    EXPECT_EQ(Members(group), (std::vector<OXBeObject*>{ c, a, b }));
    for (OXBeObject* member : { a, b, c })
        EXPECT_EQ(member->IsInGroup(group), 1);

    // c is already first and b already last, so both moves leave the order alone.
    group->MoveObjectUp(c);
    group->MoveObjectDown(b);
    EXPECT_EQ(Members(group), (std::vector<OXBeObject*>{ c, a, b }));
    // From c, a, b, moving b up gives c, b, a; moving c down then gives b, c, a.
    group->MoveObjectUp(b);
    group->MoveObjectDown(c);
    EXPECT_EQ(Members(group), (std::vector<OXBeObject*>{ b, c, a }));

    // With three members, index 3 is one past the end and yields null instead of an object.
    EXPECT_EQ(group->RemoveObject(3), nullptr);
    EXPECT_EQ(group->RemoveObject(1), c);
    EXPECT_EQ(c->IsInGroup(group), 0);
    // c has already left the group, so this removal must change nothing; removing a then leaves b
    // for Clear to unmark.
    group->RemoveObject(c);
    group->RemoveObject(a);
    EXPECT_EQ(a->IsInGroup(group), 0);
    group->Clear();
    EXPECT_EQ(group->GetObjectCount(), 0);
    EXPECT_EQ(b->IsInGroup(group), 0);
    EXPECT_EQ(group->GetObjectA(0), nullptr);
}

TEST_F(OXGroupTest, CommonClassFollowsTheMembers)
{
    // An empty group reports the general class OXCID_BEOBJECT.
    EXPECT_EQ(group->GetCommonClassID(), OXCID_BEOBJECT);
    OXGroup* inner = MakeGroup("Inner");
    OXGroup* other = MakeGroup("Other");
    group->AddObject(inner);
    group->AddObject(other);
    EXPECT_EQ(group->GetCommonClassID(), OXCID_GROUP);
    OXScene* scene = Create<OXScene>(OXCID_SCENE, "Scene");
    group->AddObject(scene);
    // The expected class comes from the class registry, so the test does not depend on which
    // ancestor the two classes share.
    EXPECT_EQ(group->GetCommonClassID(), OXGetCommonParent(OXCID_GROUP, OXCID_SCENE));
    // Moving members keeps the cached answer; deleting one recomputes it.
    group->MoveObjectUp(scene);
    context->DestroyObject(scene);
    EXPECT_EQ(group->GetObjectCount(), 2);
    EXPECT_EQ(group->GetCommonClassID(), OXCID_GROUP);
}

TEST_F(OXGroupTest, MembersAreSavedOnlyWithMemberFlags)
{
    OXBeObject* a = MakeObject("A");
    OXGroup* inner = MakeGroup("Inner");
    group->AddObject(a);
    group->AddObject(inner);

    // With flags 0 the chunk carries no members.
    OXStateChunk* withoutMembers = group->Save(nullptr, 0);
    OXGroup* empty = MakeGroup("Empty");
    // The group starts with one member, so a count of 0 after loading shows that Load replaces the
    // old list even when the chunk brings no members.
    empty->AddObject(MakeObject("Dropped"));
    EXPECT_EQ(empty->Load(withoutMembers, nullptr), OX_OK);
    EXPECT_EQ(empty->GetObjectCount(), 0);
    DeleteOXStateChunk(withoutMembers);

    OXStateChunk* withMembers = group->Save(nullptr, 0xFFFFFFFF);
    OXGroup* copy = MakeGroup("Copy");
    EXPECT_EQ(copy->Load(withMembers, nullptr), OX_OK);
    DeleteOXStateChunk(withMembers);
    // No file is passed to Load, so the stored references resolve to the live objects in the
    // context, and the same pointers come back.
    EXPECT_EQ(Members(copy), (std::vector<OXBeObject*>{ a, inner }));
    EXPECT_EQ(a->IsInGroup(copy), 1);
    EXPECT_EQ(inner->IsInGroup(copy), 1);
    EXPECT_EQ(copy->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(OXGroupTest, LoadedReferencesToOtherClassesAreDropped)
{
    OXBeObject* member = MakeObject("Member");
    // Created through the context directly, because this class is not an OXBeObject and must not
    // be treated as one.
    OXObject* plain = context->CreateObject(OXCID_SCENEOBJECT, "Plain");
    ASSERT_NE(plain, nullptr);
    OXStateChunk* chunk = CreateOXStateChunk(OXCID_GROUP);
    chunk->StartWrite();
    // The member list is written by hand as Load reads it: this identifier, then the object array.
    // That allows an entry that does not belong in a group.
    chunk->WriteIdentifier(0xFFFFF);
    XObjectPointerArray stored;
    stored.PushBack(plain);
    stored.PushBack(member);
    stored.Save(chunk);
    chunk->CloseChunk();
    EXPECT_EQ(group->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    // The unsuitable entry comes first in the array, so this also shows that dropping it does not
    // stop the entries behind it from loading.
    EXPECT_EQ(Members(group), (std::vector<OXBeObject*>{ member }));
    EXPECT_EQ(member->IsInGroup(group), 1);
}

TEST_F(OXGroupTest, GroupsContainingEachOtherDoNotRecurseForever)
{
    OXGroup* other = MakeGroup("Other");
    OXBeObject* member = MakeObject("Member");
    // The cycle is group to other and back to group. The member hangs on other alone, so a call on
    // group reaches it only by passing through other.
    ASSERT_EQ(group->AddObject(other), OX_OK);
    ASSERT_EQ(other->AddObject(group), OX_OK);
    ASSERT_EQ(other->AddObject(member), OX_OK);

    group->Show(OX_HIDE);
    EXPECT_EQ(group->IsVisible(), 0);
    EXPECT_EQ(other->IsVisible(), 0);
    EXPECT_EQ(member->IsVisible(), 0);

    OXScene* scene = Create<OXScene>(OXCID_SCENE, "Scene");
    // Joining and leaving the scene both travel through the cycle, and both must end after
    // reaching the member.
    group->AddToScene(scene, 1);
    EXPECT_EQ(member->IsInScene(scene), 1);
    EXPECT_EQ(other->IsInScene(scene), 1);
    group->RemoveFromScene(scene, 1);
    EXPECT_EQ(member->IsInScene(scene), 0);
    EXPECT_EQ(group->IsInScene(scene), 0);
}

TEST_F(OXGroupTest, DeletingAGroupUnmarksButKeepsItsMembers)
{
    OXBeObject* member = MakeObject("Member");
    OXLevel* level = Create<OXLevel>(OXCID_LEVEL, "Level");
    group->AddObject(member);
    group->AddObject(level);
    // The IDs are taken before the destruction, because a pointer to a destroyed object cannot be
    // used to ask whether it still exists.
    const OX_ID memberId = member->GetID();
    const OX_ID levelId = level->GetID();
    OXDependencies withMembers;
    withMembers.SetFlags(OX_DEPENDENCIES_PERCLASS);
    // This size makes OXCID_GROUP the last valid index. The words are cleared first so that the
    // group's word is the only one set.
    withMembers.Resize(OXCID_GROUP + 1);
    for (uint32_t& word : withMembers)
        word = 0;
    withMembers[OXCID_GROUP] = 1;
    context->DestroyObject(group, 0, &withMembers);
    // The members went with it, except the level.
    EXPECT_EQ(context->GetObjectA(memberId), nullptr);
    ASSERT_NE(context->GetObjectA(levelId), nullptr);

    OXGroup* plain = MakeGroup("Plain");
    OXBeObject* kept = MakeObject("Kept");
    plain->AddObject(kept);
    // Without dependencies the member survives, and its mask must hold no bit of the destroyed
    // group.
    context->DestroyObject(plain);
    EXPECT_EQ(kept->GetGroupMask().BitSetCount(), 0);
}

TEST_F(OXGroupTest, ACopyListsTheSameMembersAndMarksThem)
{
    OXBeObject* member = MakeObject("Member");
    group->AddObject(member);
    auto* copy = static_cast<OXGroup*>(context->CopyObject(group));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, group);
    EXPECT_EQ(Members(copy), (std::vector<OXBeObject*>{ member }));
    EXPECT_EQ(member->IsInGroup(copy), 1);
    EXPECT_EQ(member->IsInGroup(group), 1);
    // The two groups need different indices, since the member carries a separate mark for each of
    // them.
    EXPECT_NE(copy->GetGroupIndex(), group->GetGroupIndex());
}

} // namespace
