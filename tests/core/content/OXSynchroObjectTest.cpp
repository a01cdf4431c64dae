/*
 * Checks three small synchronization classes through a live context: a lock with one owner, an
 * on/off state, and a meeting point that lets objects pass once enough of them have arrived. Each
 * test creates its objects with the fixture, drives one of them through a sequence of calls and
 * checks every answer, because an answer depends on the calls made before it. Saving is tested by
 * loading the chunk into a second object in the same context, so saved references can find the
 * objects they named. Other tests destroy a referenced object, or write a chunk by hand, to check
 * what the lists then report.
 */
#include "ObjectModelFixture.h"

#include <vector>

#include "OXBeObject.h"
#include "OXCriticalSectionObject.h"
#include "OXStateChunk.h"
#include "OXStateObject.h"
#include "OXSynchroObject.h"

using namespace objectmodel;

namespace {

class SynchroObjectTest : public ObjectModelTest
{
protected:
    // Saves the object into memory and loads the chunk into a fresh one of the same class.
    template <class T>
    T* RoundTrip(T& source)
    {
        // The caller of Save gets a chunk that it must delete, which is done here once the load
        // has finished. The checks are EXPECT because the ASSERT macros of gtest only work in
        // functions that return void.
        OXStateChunk* chunk = source.Save(nullptr, 0);
        EXPECT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->GetChunkClassID(), T::m_ClassID);
        T* loaded = Make<T>("loaded");
        EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        return loaded;
    }
};

TEST_F(SynchroObjectTest, CriticalSectionIsHeldByOneObjectAtATime)
{
    auto* section = Make<OXCriticalSectionObject>("section");
    auto* first = Make<OXBeObject>("A");
    auto* second = Make<OXBeObject>("B");

    // A null object can neither take nor release the section. These two calls leave it free, which
    // is why the first object can enter next.
    EXPECT_EQ(section->EnterCriticalSection(nullptr), 0);
    EXPECT_EQ(section->LeaveCriticalSection(nullptr), 0);
    EXPECT_EQ(section->EnterCriticalSection(first), 1);
    EXPECT_EQ(section->EnterCriticalSection(first), 0); // the owner too
    EXPECT_EQ(section->EnterCriticalSection(second), 0);
    EXPECT_EQ(section->LeaveCriticalSection(second), 0);
    // The section counts as a user of its owner only. B was refused, so it left no reference
    // behind.
    EXPECT_EQ(section->IsObjectUsed(first, OXCID_BEOBJECT), 1);
    EXPECT_EQ(section->IsObjectUsed(second, OXCID_BEOBJECT), 0);
    EXPECT_EQ(section->LeaveCriticalSection(first), 1);
    EXPECT_EQ(section->IsObjectUsed(first, OXCID_BEOBJECT), 0);
    EXPECT_EQ(section->EnterCriticalSection(second), 1);
    // B still holds the section here. Reset drops the owner without a matching leave, and so A can
    // enter.
    section->Reset();
    EXPECT_EQ(section->EnterCriticalSection(first), 1);
}

TEST_F(SynchroObjectTest, CriticalSectionIsFreedWhenItsOwnerIsDestroyed)
{
    auto* section = Make<OXCriticalSectionObject>("section");
    auto* owner = Make<OXBeObject>("A");
    auto* other = Make<OXBeObject>("B");
    ASSERT_EQ(section->EnterCriticalSection(owner), 1);
    // The owner never leaves. If the section kept the reference to it, B would be locked out for
    // good.
    ASSERT_EQ(context->DestroyObject(owner), OX_OK);
    EXPECT_EQ(section->EnterCriticalSection(other), 1);
}

TEST_F(SynchroObjectTest, CriticalSectionOwnerSurvivesSaveAndLoad)
{
    auto* section = Make<OXCriticalSectionObject>("section");
    auto* owner = Make<OXBeObject>("A");
    auto* other = Make<OXBeObject>("B");
    ASSERT_EQ(section->EnterCriticalSection(owner), 1);
    OXCriticalSectionObject* loaded = RoundTrip(*section);
    // Both answers are needed: refusing B shows that the loaded section is held, and the
    // successful leave shows that A is the one holding it.
    EXPECT_EQ(loaded->EnterCriticalSection(other), 0);
    EXPECT_EQ(loaded->LeaveCriticalSection(owner), 1);
}

TEST_F(SynchroObjectTest, StateIsEnteredAndLeftAndSurvivesSaveAndLoad)
{
    auto* state = Make<OXStateObject>("state");
    EXPECT_EQ(state->IsStateActive(), 0);
    state->EnterState();
    EXPECT_EQ(state->IsStateActive(), 1);
    EXPECT_EQ(RoundTrip(*state)->IsStateActive(), 1);
    state->LeaveState();
    EXPECT_EQ(state->IsStateActive(), 0);
    // The inactive value is saved as well, so a load that simply switched the state on would fail
    // here.
    EXPECT_EQ(RoundTrip(*state)->IsStateActive(), 0);
    state->EnterState();
    state->Reset();
    EXPECT_EQ(state->IsStateActive(), 0);
}

TEST_F(SynchroObjectTest, LoadRefusesANullChunkAndKeepsFieldsWithoutTheirSection)
{
    auto* state = Make<OXStateObject>("state");
    auto* rendezVous = Make<OXSynchroObject>("rendez-vous");
    auto* section = Make<OXCriticalSectionObject>("section");
    EXPECT_EQ(state->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(rendezVous->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(section->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);

    state->EnterState();
    rendezVous->SetRendezVousNumberOfWaiters(3);
    // The qualified call skips the override of the state class, so the chunk holds only what the
    // base class writes. The same chunk can therefore stand for an object with missing data in
    // both loads below.
    OXStateChunk* bare = static_cast<OXObject*>(state)->OXObject::Save(nullptr, 0);
    bare->CloseChunk();
    EXPECT_EQ(state->Load(bare, nullptr), OX_OK);
    EXPECT_EQ(rendezVous->Load(bare, nullptr), OX_OK);
    // Both values were set before the load and differ from those of a fresh object, so a load that
    // reset missing fields would show.
    EXPECT_EQ(state->IsStateActive(), 1);
    EXPECT_EQ(rendezVous->GetRendezVousNumberOfWaiters(), 3);
    DeleteOXStateChunk(bare);
}

// Each row: who calls, and the answer.
struct RendezVousCall
{
    int caller; // index into the objects A, B, C
    int expected;
    // Arrivals on record once the call has returned; it drops to 0 when the call ends the cycle.
    int arrivedAfter;
};

TEST_F(SynchroObjectTest, RendezVousForTwoLetsBothPassThenStartsANewCycle)
{
    auto* rendezVous = Make<OXSynchroObject>("rendez-vous");
    OXBeObject* objects[] = {Make<OXBeObject>("A"), Make<OXBeObject>("B"), Make<OXBeObject>("C")};
    rendezVous->SetRendezVousNumberOfWaiters(2);
    // Null is refused even with a waiter count set, and it must not be recorded, or the first row
    // would find two arrivals.
    EXPECT_EQ(rendezVous->CanIPassRendezVous(nullptr), 0);

    const RendezVousCall calls[] = {
        {0, 0, 1}, // A waits
        {0, 0, 1}, // A waits again, not recorded twice
        {1, 1, 2}, // B completes the cycle and passes
        {2, 0, 2}, // C is not part of this cycle and is not recorded
        {1, 1, 2}, // B passes again while the cycle lasts
        {0, 1, 0}, // A passes: both passed, the lists are emptied
        {0, 0, 1}, // a new cycle with A arrived
    };
    int row = 0;
    for (const RendezVousCall& call : calls) {
        EXPECT_EQ(rendezVous->CanIPassRendezVous(objects[call.caller]), call.expected) << "call " << row;
        EXPECT_EQ(rendezVous->GetRendezVousNumberOfArrivedObjects(), call.arrivedAfter) << "call " << row;
        ++row;
    }
    // Only A has arrived in the new cycle, so index 0 is A. An index past the end or below zero
    // gives null.
    EXPECT_EQ(rendezVous->GetRendezVousArrivedObject(0), objects[0]);
    EXPECT_EQ(rendezVous->GetRendezVousArrivedObject(1), nullptr);
    EXPECT_EQ(rendezVous->GetRendezVousArrivedObject(-1), nullptr);
}

TEST_F(SynchroObjectTest, RendezVousWaiterCountRulesTheNextCall)
{
    auto* rendezVous = Make<OXSynchroObject>("rendez-vous");
    auto* first = Make<OXBeObject>("A");
    auto* second = Make<OXBeObject>("B");

    // Nobody passes a rendez-vous for nobody.
    EXPECT_EQ(rendezVous->CanIPassRendezVous(first), 0);
    EXPECT_EQ(rendezVous->GetRendezVousNumberOfArrivedObjects(), 0);

    rendezVous->SetRendezVousNumberOfWaiters(1);
    // With one waiter a single call is a whole cycle: A arrives, passes and empties the lists. Had
    // A stayed recorded, B would be refused as a latecomer.
    EXPECT_EQ(rendezVous->CanIPassRendezVous(first), 1);
    EXPECT_EQ(rendezVous->CanIPassRendezVous(second), 1);

    rendezVous->SetRendezVousNumberOfWaiters(3);
    EXPECT_EQ(rendezVous->CanIPassRendezVous(first), 0);
    EXPECT_EQ(rendezVous->CanIPassRendezVous(second), 0);
    // Lowered during the cycle: the two arrived now make it complete.
    rendezVous->SetRendezVousNumberOfWaiters(2);
    EXPECT_EQ(rendezVous->GetRendezVousNumberOfArrivedObjects(), 2);
    // Changing the count lets nobody through by itself; the next call compares it with the
    // arrivals. B passes as one of two, and A stays in use because it has arrived but not yet
    // passed.
    EXPECT_EQ(rendezVous->CanIPassRendezVous(second), 1);
    EXPECT_EQ(rendezVous->IsObjectUsed(first, OXCID_BEOBJECT), 1);
    // The cycle is half done, with B passed and A not, so it has to be cleared before the next
    // case.
    rendezVous->Reset();
    // Lowered below the arrivals: those arrived pass until the count has passed.
    auto* third = Make<OXBeObject>("C");
    rendezVous->SetRendezVousNumberOfWaiters(4);
    for (OXBeObject* object : {first, second, third})
        EXPECT_EQ(rendezVous->CanIPassRendezVous(object), 0);
    rendezVous->SetRendezVousNumberOfWaiters(2);
    // Three have arrived for a count of 2. C passes first and the arrivals stay at 3; A is the
    // second to pass, which meets the count and empties the lists although B never passed.
    EXPECT_EQ(rendezVous->CanIPassRendezVous(third), 1);
    EXPECT_EQ(rendezVous->GetRendezVousNumberOfArrivedObjects(), 3);
    EXPECT_EQ(rendezVous->CanIPassRendezVous(first), 1);
    EXPECT_EQ(rendezVous->GetRendezVousNumberOfArrivedObjects(), 0);
    // A count below 1 lets nobody in, and records nobody.
    rendezVous->SetRendezVousNumberOfWaiters(-3);
    EXPECT_EQ(rendezVous->CanIPassRendezVous(first), 0);
    EXPECT_EQ(rendezVous->GetRendezVousNumberOfArrivedObjects(), 0);
    rendezVous->Reset();
    EXPECT_EQ(rendezVous->GetRendezVousNumberOfArrivedObjects(), 0);
    EXPECT_EQ(rendezVous->IsObjectUsed(first, OXCID_BEOBJECT), 0);
}

TEST_F(SynchroObjectTest, RendezVousDropsDestroyedObjects)
{
    auto* rendezVous = Make<OXSynchroObject>("rendez-vous");
    auto* first = Make<OXBeObject>("A");
    auto* second = Make<OXBeObject>("B");
    rendezVous->SetRendezVousNumberOfWaiters(3);
    rendezVous->CanIPassRendezVous(first);
    rendezVous->CanIPassRendezVous(second);
    ASSERT_EQ(context->DestroyObject(first), OX_OK);
    // B was at index 1 and moves to 0, so the list closes the gap instead of keeping an empty
    // slot.
    EXPECT_EQ(rendezVous->GetRendezVousNumberOfArrivedObjects(), 1);
    EXPECT_EQ(rendezVous->GetRendezVousArrivedObject(0), second);
}

TEST_F(SynchroObjectTest, RendezVousKeepsArrivedAndPassedObjectsThroughSaveAndLoad)
{
    auto* rendezVous = Make<OXSynchroObject>("rendez-vous");
    auto* first = Make<OXBeObject>("A");
    auto* second = Make<OXBeObject>("B");
    auto* gone = Make<OXBeObject>("C");
    rendezVous->SetRendezVousNumberOfWaiters(3);
    rendezVous->CanIPassRendezVous(first);
    rendezVous->CanIPassRendezVous(second);
    rendezVous->CanIPassRendezVous(gone); // completes the cycle and passes
    // The state to be saved is now: A, B and C arrived, C and A passed, and one more pass would
    // end the cycle.
    ASSERT_EQ(rendezVous->CanIPassRendezVous(first), 1);

    OXStateChunk* chunk = rendezVous->Save(nullptr, 0);
    ASSERT_NE(chunk, nullptr);
    // An object destroyed between saving and loading loads as nothing.
    const OX_ID goneId = gone->GetID();
    ASSERT_EQ(context->DestroyObject(gone), OX_OK);
    // Makes sure the saved ID no longer leads to an object; otherwise the load below would not be
    // tested against a missing one.
    ASSERT_EQ(context->GetObjectA(goneId), nullptr);
    auto* loaded = Make<OXSynchroObject>("loaded");
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);

    EXPECT_EQ(loaded->GetRendezVousNumberOfWaiters(), 3);
    EXPECT_EQ(loaded->GetRendezVousNumberOfArrivedObjects(), 2);
    EXPECT_EQ(loaded->GetRendezVousArrivedObject(0), first);
    EXPECT_EQ(loaded->GetRendezVousArrivedObject(1), second);
    EXPECT_EQ(loaded->IsObjectUsed(first, OXCID_BEOBJECT), 1); // passed and arrived
    // Two arrived for three expected: B arrived before, so it waits again.
    EXPECT_EQ(loaded->CanIPassRendezVous(second), 0);
}

TEST_F(SynchroObjectTest, RendezVousLoadedWithAnObjectOfAnotherClassDoesNotHandItOut)
{
    auto* state = Make<OXStateObject>("state");
    OXObjectArray arrived;
    arrived.InsertRear(state->GetID());
    // Written by hand because an object of this class would not list a state object by itself. The
    // section holds a number, the list of arrivals and a second list, in that order, and the
    // second one is left null.
    OXStateChunk chunk(OXCID_SYNCHRO);
    chunk.StartWrite();
    chunk.WriteIdentifier(16);
    chunk.WriteDword(2);
    chunk.WriteObjectArray(&arrived);
    chunk.WriteObjectArray(nullptr);
    chunk.CloseChunk();

    auto* loaded = Make<OXSynchroObject>("loaded");
    ASSERT_EQ(loaded->Load(&chunk, nullptr), OX_OK);
    EXPECT_EQ(loaded->GetRendezVousNumberOfArrivedObjects(), 1);
    // The ID is still counted as one arrival, but the object it leads to is not of the class this
    // method returns, so the caller gets null instead of a wrongly typed pointer.
    EXPECT_EQ(loaded->GetRendezVousArrivedObject(0), nullptr);
    EXPECT_EQ(loaded->IsObjectUsed(state, OXCID_STATEOBJECT), 0);
}

TEST_F(SynchroObjectTest, MemoryOccupationCountsTheListedObjects)
{
    auto* rendezVous = Make<OXSynchroObject>("rendez-vous");
    auto* state = Make<OXStateObject>("state");
    const int empty = rendezVous->GetMemoryOccupation();
    EXPECT_EQ(state->GetMemoryOccupation(), state->OXObject::GetMemoryOccupation() + 8);
    EXPECT_EQ(empty, rendezVous->OXObject::GetMemoryOccupation() + 72);
    rendezVous->SetRendezVousNumberOfWaiters(2);
    rendezVous->CanIPassRendezVous(Make<OXBeObject>("A"));
    rendezVous->CanIPassRendezVous(Make<OXBeObject>("B"));
    // A and B are both listed as arrived, and B, who completed the cycle, is also listed as
    // passed. That makes three entries of 24 bytes, 72 more than when empty.
    EXPECT_EQ(rendezVous->GetMemoryOccupation(), empty + 2 * 24 + 24);
}

} // namespace
