// The synchronisation blocks over the engine's critical-section and
// rendez-vous objects, with the blocks of several objects run frame by
// frame in the order a behaviour manager would run them.
#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCriticalSectionObject.h"
#include "OXSynchroObject.h"
#include "RaisedError.h"

namespace {

using namespace logicstest;

class SynchroBlocksTest : public LogicsTest
{
protected:
    // A block whose target parameter names the object, as a script of a
    // manager object drives several others.
    OXBehavior* BlockFor(OXGUID guid, OXBeObject* target, OXObject* synchro)
    {
        OXBehavior* block = Block(guid);
        EXPECT_EQ(block->UseTarget(1), OX_OK);
        OXParameterLocal* source = context->CreateOXParameterLocal("target", OXTYPE_BEOBJECT, 0);
        const OX_ID id = target->GetID();
        source->SetValue(&id, sizeof(id));
        block->GetTargetParameter()->SetDirectSource(source);
        Feed(block, 0, synchro ? synchro->GetID() : OX_ID(0));
        return block;
    }

    OXBeObject* Object(const char* name) { return OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, name)); }
};

TEST_F(SynchroBlocksTest, OneObjectAtATimeHoldsTheSection)
{
    auto* section = OXCriticalSectionObject::Cast(context->CreateObject(OXCID_CRITICALSECTION, "Door"));
    OXBeObject* first = Object("First");
    OXBeObject* second = Object("Second");
    OXBehavior* enterFirst = BlockFor(EnterCriticalSectionGuid, first, section);
    OXBehavior* enterSecond = BlockFor(EnterCriticalSectionGuid, second, section);
    OXBehavior* leaveFirst = BlockFor(LeaveCriticalSectionGuid, first, section);
    OXBehavior* leaveSecond = BlockFor(LeaveCriticalSectionGuid, second, section);

    // Both in one frame: the first run takes it, the second waits.
    EXPECT_EQ(Fired(enterFirst, { "In" }), Names{ "Out" });
    const BlockRun waiting = Step(enterSecond, { "In" });
    EXPECT_TRUE(waiting.Fired.empty());
    EXPECT_EQ(waiting.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Step(enterSecond).Result, OXBR_ACTIVATENEXTFRAME);
    // The owner entering again waits as well.
    EXPECT_EQ(Step(enterFirst, { "In" }).Result, OXBR_ACTIVATENEXTFRAME);
    // Leaving for an object that does not hold it changes nothing.
    EXPECT_EQ(Fired(leaveSecond, { "In" }), Names{ "Out" });
    EXPECT_EQ(Step(enterSecond).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Fired(leaveFirst, { "In" }), Names{ "Out" });
    EXPECT_EQ(Fired(enterSecond), Names{ "Out" });
    EXPECT_EQ(Step(enterFirst).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Fired(leaveSecond, { "In" }), Names{ "Out" });
    EXPECT_EQ(Fired(enterFirst), Names{ "Out" });
}

TEST_F(SynchroBlocksTest, MissingObjectsStopTheBlocksAsTheirTextsSay)
{
    OXBeObject* first = Object("First");
    OXBehavior* enter = BlockFor(EnterCriticalSectionGuid, first, nullptr);
    const BlockRun silent = Step(enter, { "In" });
    EXPECT_TRUE(silent.Fired.empty());
    EXPECT_EQ(silent.Result, OXBR_OK);
    EXPECT_FALSE(enter->IsInputActive(0));

    OXBehavior* leave = BlockFor(LeaveCriticalSectionGuid, first, nullptr);
    EXPECT_EQ(Fired(leave, { "In" }), Names{ "Out" });
    EXPECT_EQ(RaisedError(context, leave), "You didn(t provide a Critical Section...");
    OXBehavior* meet = BlockFor(RendezvousGuid, first, nullptr);
    EXPECT_TRUE(Fired(meet, { "In" }).empty());
    EXPECT_EQ(RaisedError(context, meet), "You didn't provide a valid Rendez Vous");

    // A target that is gone: nothing is consumed.
    context->DestroyObject(first);
    const BlockRun targetless = Step(enter, { "In" });
    EXPECT_EQ(targetless.Result, OXBR_OK);
    EXPECT_TRUE(enter->IsInputActive(0));
}

TEST_F(SynchroBlocksTest, ARendezvousLetsItsNumberPassAndTheNextWaitsForAnotherMeeting)
{
    auto* meeting = OXSynchroObject::Cast(context->CreateObject(OXCID_SYNCHRO, "Meeting"));
    meeting->SetRendezVousNumberOfWaiters(2);
    OXBeObject* first = Object("First");
    OXBeObject* second = Object("Second");
    OXBeObject* third = Object("Third");
    OXBehavior* a = BlockFor(RendezvousGuid, first, meeting);
    OXBehavior* b = BlockFor(RendezvousGuid, second, meeting);
    OXBehavior* c = BlockFor(RendezvousGuid, third, meeting);

    EXPECT_EQ(Step(a, { "In" }).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Output<int>(a, 0), 0);
    EXPECT_EQ(Step(a).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Output<int>(a, 0), 1);
    // The second completes the meeting and passes at once; the third,
    // reaching it full, waits; the first passes on its next try.
    EXPECT_EQ(Fired(b, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(b, 0), 1);
    EXPECT_EQ(Step(c, { "In" }).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Fired(a), Names{ "Out" });
    EXPECT_EQ(meeting->GetRendezVousNumberOfArrivedObjects(), 0);
    // The next meeting: the third is the first to arrive.
    EXPECT_EQ(Step(c).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Output<int>(c, 0), 0);
    EXPECT_EQ(Fired(a, { "In" }), Names{ "Out" });
    EXPECT_EQ(Fired(c), Names{ "Out" });
}

TEST_F(SynchroBlocksTest, WaitForAllFiresOnTheFrameOfTheLastInput)
{
    OXBehavior* join = Block(WaitForAllGuid);
    ExpectFrames(join, {
                           { { "In 0" }, {} },
                           { {}, {} },
                           { { "In 1" }, { "Out" } },
                           { {}, {} },
                       });
    EXPECT_FALSE(join->IsInputActive(0));
    join->AddInput("In 2");
    EXPECT_EQ(Step(join, { "In 0", "In 1" }).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Fired(join, { "In 2" }), Names{ "Out" });
}

} // namespace
