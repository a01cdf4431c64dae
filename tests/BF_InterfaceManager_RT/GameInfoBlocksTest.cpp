// The library's frame, the manager's fields, the record's life through the
// blocks, and the game and level information blocks.
#include "InterfaceBlockHarness.h"

#include <cstring>

#include "InterfaceBlockGuids.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXPluginManager.h"

namespace interfacetests {
namespace {

// Runs the information blocks against the manager and its one record, and checks both the blocks'
// outputs and the manager's fields behind them. Values go in through Feed or FeedText, Run
// executes the block, and what one block stores is read back through another or straight from the
// manager. The harness supplies a new manager for a test, so a record has to be created by a block
// or adopted before the setters and getters have something to work on. Where a block is run again,
// the output under test is usually cleared first, so that an activation from an earlier run cannot
// pass for a new one.
class GameInfoBlocksTest : public InterfaceBlockHarness
{
protected:
    // Gives the address in the 64-bit form in which the blocks exchange it, so it can be compared
    // with an output's bytes or fed back as an input.
    uint64_t AddressOf(const CGameInfo* record) { return reinterpret_cast<uintptr_t>(record); }
};

TEST_F(GameInfoBlocksTest, TheLibraryDeclaresItsBlocksInOrderAndStartsAFreshManager)
{
    OXPluginEntry* entry =
        OXGetPluginManager()->FindComponent(OXGUID(0x1B5171D8, 0x41B60E5F), OX_PLUGIN_BUILDINGBLOCKS);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->Info.Author.CStr(), "Brightfold");
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    std::vector<std::string> names;
    // The names are gathered in index order, which turns the fixed positions checked below into a
    // check of the declaration order.
    for (int index = 0; index < entry->DeclarationGuids->Size(); ++index) {
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid((*entry->DeclarationGuids)[index]);
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetAuthorName(), "Brightfold");
        EXPECT_EQ(declaration->GetCompatibleClassId(), OXCID_BEOBJECT);
        EXPECT_EQ(OXGetPrototypeFromGuid((*entry->DeclarationGuids)[index])->GetFlags(), 1u);
        names.push_back(declaration->GetName());
    }
    // The count is asserted before the fixed positions are read, since names[39] would run past
    // the end of a shorter list.
    ASSERT_EQ(names.size(), 51u);
    EXPECT_EQ(names.front(), "BF Restart OLC");
    // The trailing space here and the double space two names further on belong to the declared
    // names and must stay.
    EXPECT_EQ(names[9], "BF Delete GameInfo ");
    EXPECT_EQ(names[22], "BF  Get Game Data");
    EXPECT_EQ(names[39], "BF Set String Value To Registry");
    EXPECT_EQ(names.back(), "BF Is Rookie");

    // These are the values before a block has run; later tests rely on them, for example on there
    // being no record yet.
    EXPECT_EQ(manager->ScreenMode, 0);
    EXPECT_EQ(manager->Driver, 0);
    EXPECT_TRUE(manager->TaskSwitchEnabled);
    EXPECT_FALSE(manager->Rookie);
    EXPECT_EQ(manager->GameInfo, nullptr);
    EXPECT_FALSE(manager->WindowActivated);

    OXBehavior* getter = Block(GetGameDataGuid);
    // The block's own name has one space where the declaration at index 22 has two, so the two
    // names cannot stand in for each other.
    EXPECT_STREQ(getter->GetName(), "BF Get Game Data");
    EXPECT_STREQ(getter->GetOutputParameter(0)->GetName(), "Games Score");
}

TEST_F(GameInfoBlocksTest, ARecordIsDeletedOnlyThroughTheAddressTheManagerHolds)
{
    OXBehavior* exists = Block(ExistsGameInfoGuid);
    OXBehavior* remove = Block(DeleteGameInfoGuid);
    // With no record, the address 0 is the manager's.
    Feed(exists, 0, uint64_t(0));
    // The comparison is with the pointer the manager holds, so null equals 0 and both blocks
    // answer with output 0 although there is nothing to delete.
    Run(exists);
    EXPECT_TRUE(exists->IsOutputActive(0));
    Feed(remove, 0, uint64_t(0));
    Run(remove);
    EXPECT_TRUE(remove->IsOutputActive(0));

    OXBehavior* create = Block(CreateNewGameInfoGuid);
    // 600 characters go in and 511 remain, which shows the path being cut and ended rather than
    // written past its field.
    FeedText(create, 0, std::string(600, 'k').c_str());
    Run(create);
    CGameInfo* record = manager->GameInfo;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::strlen(record->RegistryPath), 511u);
    const OXParameterOut* address = create->GetOutputParameter(0);
    // The size is asserted first because the copy below takes 8 bytes whatever the parameter
    // holds.
    ASSERT_EQ(address->GetDataSize(), 8);
    uint64_t written = 0;
    std::memcpy(&written, const_cast<OXParameterOut*>(address)->GetReadDataPtr(1), 8);
    EXPECT_EQ(written, AddressOf(record));

    // A second creation keeps the record and its path.
    FeedText(create, 0, "other");
    Run(create);
    EXPECT_EQ(manager->GameInfo, record);

    // Only the manager's address deletes, and no script address is followed.
    for (const uint64_t other : {uint64_t(0), AddressOf(record) + 8, uint64_t(0xDEADBEEF)}) {
        // The 0 that was accepted without a record is refused now, because the manager's pointer
        // is no longer null.
        Feed(remove, 0, other);
        remove->ActivateOutput(1, 0);
        Run(remove);
        EXPECT_TRUE(remove->IsOutputActive(1)) << other;
        EXPECT_EQ(manager->GameInfo, record);
    }
    Feed(exists, 0, AddressOf(record));
    // Output 0 is still active from the run without a record, so it is cleared to make this check
    // depend on the new run.
    exists->ActivateOutput(0, 0);
    Run(exists);
    EXPECT_TRUE(exists->IsOutputActive(0));
    Feed(remove, 0, AddressOf(record));
    remove->ActivateOutput(0, 0);
    Run(remove);
    EXPECT_TRUE(remove->IsOutputActive(0));
    // Deleting also resets the manager's pointer, so the old address does not match afterwards.
    EXPECT_EQ(manager->GameInfo, nullptr);
}

TEST_F(GameInfoBlocksTest, PlayerStateBlocksTakeOnlyTheValueOne)
{
    manager->AdoptGameInfo(new CGameInfo);
    OXBehavior* rookie = Block(SetRookieGuid);
    // The order matters: 1 turns the flag on first, so the 2 that follows has to turn it off. A
    // test for nonzero would leave it on and fail here.
    for (const int value : {1, 2, 0}) {
        Feed(rookie, 0, value);
        Run(rookie);
        EXPECT_EQ(manager->Rookie, value == 1) << value;
    }
    OXBehavior* taskSwitch = Block(SetTaskSwitchHandlerGuid);
    // The manager starts with this on, so it is turned off first to make the effect of the run
    // without a source visible.
    manager->TaskSwitchEnabled = false;
    Run(taskSwitch); // no source: on
    EXPECT_TRUE(manager->TaskSwitchEnabled);
    Feed(taskSwitch, 0, 2);
    Run(taskSwitch);
    EXPECT_FALSE(manager->TaskSwitchEnabled);

    OXBehavior* activated = Block(WindowActivateGuid);
    // The flag is set once and the block run twice: the first run reports it on output 0 and uses
    // it up, so the second takes output 1.
    manager->WindowActivated = true;
    Run(activated);
    EXPECT_TRUE(activated->IsOutputActive(0));
    activated->ActivateOutput(0, 0);
    Run(activated);
    EXPECT_FALSE(activated->IsOutputActive(0));
    EXPECT_TRUE(activated->IsOutputActive(1));
}

TEST_F(GameInfoBlocksTest, SettersAndGettersMeetInTheRecord)
{
    manager->AdoptGameInfo(new CGameInfo);
    OXBehavior* setLevel = Block(SetLevelDataGuid);
    Feed(setLevel, 0, 120);
    Feed(setLevel, 1, 7);
    Feed(setLevel, 2, 3);
    EXPECT_TRUE(Run(setLevel).OutActive);
    OXBehavior* getLevel = Block(GetLevelDataGuid);
    EXPECT_TRUE(Run(getLevel).OutActive);
    EXPECT_EQ(Output<int>(getLevel, 0), 120);
    EXPECT_EQ(Output<int>(getLevel, 1), 7);
    EXPECT_EQ(Output<int>(getLevel, 2), 3);
    OXBehavior* getScore = Block(GetLevelScoreGuid);
    Run(getScore);
    // The score block reads the same field that the first input of the level setter filled, hence
    // 120 again.
    EXPECT_EQ(Output<int>(getScore, 0), 120);

    // A fresh record has no name; a name longer than the field is cut to
    // 127 bytes and ended; an input without a source changes nothing.
    OXBehavior* getName = Block(GetGameNameGuid);
    Run(getName);
    EXPECT_STREQ(static_cast<const char*>(getName->GetOutputParameter(0)->GetReadDataPtr(1)), "");
    OXBehavior* setName = Block(SetGameNameGuid);
    Run(setName);
    EXPECT_STREQ(manager->GameInfo->GameName, "");
    // The input is an "Integer"; its source may hold more than 4 bytes.
    const std::string letters(200, 'g');
    // Feed comes first so that the input has a source, which is then refilled with 200 bytes that
    // hold no terminator.
    Feed(setName, 0, 0);
    Source(setName, 0)->SetValue(letters.data(), static_cast<int>(letters.size()));
    Run(setName);
    EXPECT_EQ(std::string(manager->GameInfo->GameName), std::string(127, 'g'));
    // Size 8 is the seven letters and the terminator, which ends the new name inside the 127
    // letters left from before.
    Source(setName, 0)->SetValue("Tiltway", 8);
    Run(setName);
    EXPECT_STREQ(manager->GameInfo->GameName, "Tiltway");
    Run(getName);
    EXPECT_STREQ(static_cast<const char*>(getName->GetOutputParameter(0)->GetReadDataPtr(1)), "Tiltway");

    // Without the manager nothing is posted and no output is active.
    RemoveManager();
    // The earlier run left output 0 active. A missing manager leads to a log line alone, while a
    // manager without a record leads to a posted abort request.
    getScore->ActivateOutput(0, 0);
    Run(getScore);
    EXPECT_FALSE(getScore->IsOutputActive(0));
    EXPECT_TRUE(Logged("GetLevelScore: im == NULL"));
    EXPECT_TRUE(Deliver().empty());
}

} // namespace
} // namespace interfacetests
