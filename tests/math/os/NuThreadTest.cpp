/*
 * Checks the thread wrapper over its whole life: creation, flags, waiting, exit codes, names,
 * priorities, closing and running again. Where a test needs a thread that is certainly still
 * running, it holds the thread at a Gate and opens the gate when done. Where it needs the thread's
 * own view, the thread fills an Observation, which the test reads after Wait has returned. Gates
 * and observations live on the test's stack, so a test must not end before its threads have
 * finished with them.
 */
#include "NuThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Lets a thread run until the test opens it.
struct Gate
{
    // The test sets this one, while the thread sets the two below. They are atomic because both
    // sides use them at the same time.
    std::atomic<bool> open{ false };
    std::atomic<bool> reached{ false };
    std::atomic<bool> left{ false };
    void Pass()
    {
        reached = true;
        while (!open.load())
            usleep(100);
        // The last access to the gate: once a test has seen this flag, the thread no longer needs
        // the gate to exist.
        left = true;
    }
};

// The pointer carries the number itself and not an address, so nothing has to stay alive for the
// thread.
unsigned ReturnArgument(void* argument) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(argument)); }

unsigned WaitAtGate(void* argument)
{
    static_cast<Gate*>(argument)->Pass();
    return 7;
}

// Plain fields are enough here, since the thread writes them before it ends and the test reads
// them after waiting for that end.
struct Observation
{
    NuThread* self = nullptr;
    int started = 0;
    int created = 0;
    int nice = 0;
};

unsigned Observe(void* argument)
{
    Observation* observation = static_cast<Observation*>(argument);
    observation->self = NuThread::GetCurrentNuThread();
    // A thread that finds no object reports -1, which cannot be mistaken for a flag value of 0 or
    // 1.
    observation->started = observation->self ? observation->self->IsStarted() : -1;
    observation->created = observation->self ? observation->self->IsCreated() : -1;
    errno = 0;
    // On Linux the nice value belongs to the single thread, so the thread asks with its own thread
    // id and not with that of the process.
    observation->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return 0;
}

class CountingThread : public NuThread
{
public:
    unsigned Run() override { return 11; }
};

} // namespace

TEST(NuThread, WaitDeliversExitCodesAndStillRunningCode)
{
    struct Case
    {
        unsigned returned;
        int waitResult;
        unsigned delivered;
    };
    // A thread that returns the still-running code cannot be told from one that has not ended, so
    // Wait reports a failure although the thread is done. The plain number 259 has to give the
    // same outcome as the constant.
    const Case cases[] = {
        { 7, NUTHREAD_EXITED, 7 },
        { 0, NUTHREAD_EXITED, 0 },
        { NUTHREAD_STILLRUNNING, NUTHREAD_WAITFAILED, NUTHREAD_STILLRUNNING },
        { 259, NUTHREAD_WAITFAILED, NUTHREAD_STILLRUNNING },
    };
    for (const Case& c : cases) {
        NuThread thread;
        ASSERT_EQ(thread.CreateThread(ReturnArgument, reinterpret_cast<void*>(uintptr_t{ c.returned })), 1);
        // A value that no case expects, so a code that was never delivered would show.
        unsigned code = 12345;
        EXPECT_EQ(thread.Wait(&code), c.waitResult) << c.returned;
        EXPECT_EQ(code, c.delivered) << c.returned;
        EXPECT_EQ(thread.Wait(), c.waitResult) << "waiting again on an ended thread";
    }
}

TEST(NuThread, WaitTimesOutAndCanWaitAgain)
{
    Gate gate;
    NuThread thread;
    ASSERT_EQ(thread.CreateThread(WaitAtGate, &gate), 1);
    unsigned code = 0;
    EXPECT_EQ(thread.Wait(&code, 10), NUTHREAD_WAITTIMEOUT);
    // A timeout leaves the thread and its handle as they were, so the same wait can be repeated.
    EXPECT_EQ(thread.Wait(&code, 10), NUTHREAD_WAITTIMEOUT);
    // The 1 says that the query worked; that the thread is still running is told by the code
    // alone.
    EXPECT_EQ(thread.GetExitCode(code), 1);
    EXPECT_EQ(code, NUTHREAD_STILLRUNNING);
    EXPECT_EQ(thread.IsCreated(), 1);
    gate.open = true;
    // A limit of 0 waits until the thread ends. The gate was opened just before, so a mere poll
    // could still report a timeout.
    EXPECT_EQ(thread.Wait(&code, 0), NUTHREAD_EXITED);
    EXPECT_EQ(code, 7u);
}

TEST(NuThread, FlagsFollowTheThreadsLife)
{
    Gate gate;
    NuThread thread;
    EXPECT_EQ(thread.IsJoinable(), 1);
    EXPECT_EQ(thread.IsCreated(), 0);
    EXPECT_EQ(thread.GetHandle(), nullptr);
    ASSERT_EQ(thread.CreateThread(WaitAtGate, &gate), 1);
    // CreateThread may return before the new thread has run at all. Only when the gate is reached
    // is the started flag certain to be set.
    while (!gate.reached.load())
        usleep(100);
    EXPECT_EQ(thread.IsCreated(), 1);
    EXPECT_EQ(thread.IsStarted(), 1);
    EXPECT_EQ(thread.IsJoinable(), 1);
    EXPECT_EQ(thread.IsMainThread(), 0);
    gate.open = true;
    EXPECT_EQ(thread.Wait(), NUTHREAD_EXITED);
    EXPECT_EQ(thread.IsCreated(), 0);
    EXPECT_EQ(thread.IsStarted(), 0);
    // Joinable is 1 before the first creation and during the run, and turns 0 once the thread has
    // ended.
    EXPECT_EQ(thread.IsJoinable(), 0);
    EXPECT_NE(thread.GetHandle(), nullptr) << "the handle stays until Close";
    thread.Close();
    EXPECT_EQ(thread.GetHandle(), nullptr);
    EXPECT_EQ(thread.GetID(), 0u);
    // With the handle gone there is nothing to wait for or to ask, so both calls report failure.
    EXPECT_EQ(thread.Wait(), NUTHREAD_WAITFAILED);
    unsigned code = 0;
    EXPECT_EQ(thread.GetExitCode(code), 0);
}

TEST(NuThread, CreatingARunningThreadAgainStartsNothing)
{
    Gate gate;
    NuThread thread;
    ASSERT_EQ(thread.CreateThread(WaitAtGate, &gate), 1);
    void* const handle = thread.GetHandle();
    // The result is 1 although no second thread starts: it says that the object has a running
    // thread, not that a new one was made. The unchanged handle and the exit code 7 instead of 3
    // show which thread it is.
    EXPECT_EQ(thread.CreateThread(ReturnArgument, reinterpret_cast<void*>(uintptr_t{ 3 })), 1);
    EXPECT_EQ(thread.GetHandle(), handle);
    gate.open = true;
    unsigned code = 0;
    EXPECT_EQ(thread.Wait(&code), NUTHREAD_EXITED);
    EXPECT_EQ(code, 7u) << "the running thread kept its own function";
}

TEST(NuThread, NamesDefaultToTheIdAndFreezeWhileCreated)
{
    Gate gate;
    NuThread unnamed;
    ASSERT_EQ(unnamed.CreateThread(WaitAtGate, &gate), 1);
    EXPECT_EQ(std::string(unnamed.GetName().CStr()), "THREAD_" + std::to_string(unnamed.GetID()));
    // Name and priority are fixed as long as the thread exists. Both calls are ignored without a
    // report, as the unchanged values below show.
    unnamed.SetName("Late");
    unnamed.SetPriority(4);
    EXPECT_EQ(std::string(unnamed.GetName().CStr()), "THREAD_" + std::to_string(unnamed.GetID()));
    EXPECT_EQ(unnamed.GetPriority(), 0u);
    gate.open = true;
    // The thread still reads the gate on this stack, so it has to end before the test does.
    unnamed.Wait();

    NuThread named;
    named.SetName("Sound Loader Thread");
    ASSERT_EQ(named.CreateThread(ReturnArgument, nullptr), 1);
    EXPECT_EQ(named.Wait(), NUTHREAD_EXITED);
    EXPECT_STREQ(named.GetName().CStr(), "Sound Loader Thread");
    // A second run keeps the name of the first.
    ASSERT_EQ(named.CreateThread(ReturnArgument, nullptr), 1);
    EXPECT_EQ(named.Wait(), NUTHREAD_EXITED);
    EXPECT_STREQ(named.GetName().CStr(), "Sound Loader Thread");
}

TEST(NuThread, ThreadFindsItsOwnObjectAndTheMainThreadFindsNone)
{
    EXPECT_EQ(NuThread::GetCurrentNuThread(), nullptr);
    Observation observation;
    NuThread thread;
    ASSERT_EQ(thread.CreateThread(Observe, &observation), 1);
    ASSERT_EQ(thread.Wait(), NUTHREAD_EXITED);
    // The pointer has to be that of this very object, so the lookup goes by the running thread.
    EXPECT_EQ(observation.self, &thread);
    EXPECT_EQ(observation.started, 1);
    EXPECT_EQ(observation.created, 1) << "marked created before the function runs";
    EXPECT_NE(NuThread::GetCurrentNuThreadId(), thread.GetID());
}

TEST(NuThread, LowerPriorityIsAppliedAndLevelsAboveSixAreNot)
{
    // getpriority can return -1 as a valid nice value, so an error shows only in errno, which must
    // be cleared first.
    errno = 0;
    const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0);
    struct Case
    {
        unsigned level;
        int niceOffset;
    };
    // A higher nice value means a lower priority: level 2 adds 5 and level 4 adds 10. Level 9 is
    // stored and returned by GetPriority but has no effect on the thread.
    const Case cases[] = { { 0, 0 }, { 2, 5 }, { 4, 10 }, { 9, 0 } };
    for (const Case& c : cases) {
        Observation observation;
        NuThread thread;
        // This must come before CreateThread, since a created thread ignores the change.
        thread.SetPriority(c.level);
        EXPECT_EQ(thread.GetPriority(), c.level);
        ASSERT_EQ(thread.CreateThread(Observe, &observation), 1);
        ASSERT_EQ(thread.Wait(), NUTHREAD_EXITED);
        // Nice values end at 19. With an own value of 12, level 4 would give 22, so 19 is
        // expected.
        EXPECT_EQ(observation.nice, std::min(19, ownNice + c.niceOffset)) << c.level;
    }
}

TEST(NuThread, RaisingPriorityIsAppliedOrQuietlyRefused)
{
    errno = 0;
    const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0);
    // Highest and time-critical need the privilege to raise priorities;
    // without it the thread runs as it would at normal priority.
    struct Case
    {
        unsigned level;
        int niceOffset;
    };
    const Case cases[] = { { 3, -10 }, { 6, -20 } };
    for (const Case& c : cases) {
        Observation observation;
        NuThread thread;
        thread.SetPriority(c.level);
        ASSERT_EQ(thread.CreateThread(Observe, &observation), 1);
        EXPECT_EQ(thread.Wait(), NUTHREAD_EXITED);
        EXPECT_EQ(observation.self, &thread);
        // Nice values end at -20 on this side. From an own value of 5, level 3 gives -5 and level
        // 6 gives -15; from -15 both end at -20.
        const int raised = std::max(-20, ownNice + c.niceOffset);
        EXPECT_TRUE(observation.nice == raised || observation.nice == ownNice) << c.level << ": " << observation.nice;
    }
}

TEST(NuThread, DerivedRunIsTheDefaultFunction)
{
    CountingThread derived;
    // Without a function the thread calls the virtual Run. The override returns 11, and the base
    // class used below returns 53.
    ASSERT_EQ(derived.CreateThread(), 1);
    unsigned code = 0;
    EXPECT_EQ(derived.Wait(&code), NUTHREAD_EXITED);
    EXPECT_EQ(code, 11u);

    NuThread plain;
    ASSERT_EQ(plain.CreateThread(), 1);
    EXPECT_EQ(plain.Wait(&code), NUTHREAD_EXITED);
    EXPECT_EQ(code, 53u);
}

TEST(NuThread, TerminateRefusesAndLeavesTheThreadCreated)
{
    Gate gate;
    NuThread thread;
    ASSERT_EQ(thread.CreateThread(WaitAtGate, &gate), 1);
    unsigned code = 0;
    // The refusal is the expected result: the thread goes on, stays created, and can be waited for
    // normally afterwards.
    EXPECT_EQ(thread.Terminate(&code), 0);
    EXPECT_EQ(thread.Terminate(nullptr), 0);
    EXPECT_EQ(thread.IsCreated(), 1);
    gate.open = true;
    EXPECT_EQ(thread.Wait(), NUTHREAD_EXITED);
}

TEST(NuThread, ObjectMayGoWhileItsThreadRuns)
{
    // Each thread ends after its object was deleted or closed; its end must
    // not write into the object (the sanitizer tree catches a freed one).
    Gate deletedGate;
    NuThread* deleted = new NuThread;
    ASSERT_EQ(deleted->CreateThread(WaitAtGate, &deletedGate), 1);
    // The thread is held at its gate or has yet to reach it, so it certainly outlives the object.
    delete deleted;

    // Each run has its own gate, so that the closed run can end while the new one is still held.
    Gate closedGate;
    Gate reusedGate;
    NuThread reused;
    ASSERT_EQ(reused.CreateThread(WaitAtGate, &closedGate), 1);
    reused.Close();
    EXPECT_EQ(reused.IsCreated(), 0);
    // Close gives up the old run without waiting for it, so the object can take a new thread while
    // the old one still exists.
    ASSERT_EQ(reused.CreateThread(WaitAtGate, &reusedGate), 1);

    deletedGate.open = true;
    closedGate.open = true;
    while (!deletedGate.left.load() || !closedGate.left.load())
        usleep(100);
    // The flag is set before the thread function returns. The extra 5 ms give the wrapper's own
    // work at the end of the thread time to run, which is where a wrong write would happen.
    usleep(5000);
    EXPECT_EQ(reused.IsCreated(), 1) << "the closed run's end leaves the new run alone";
    reusedGate.open = true;
    unsigned code = 0;
    EXPECT_EQ(reused.Wait(&code), NUTHREAD_EXITED);
    EXPECT_EQ(code, 7u);
}

TEST(NuThread, RestartingAnEndedThreadReplacesItsTableEntry)
{
    Observation first;
    Observation second;
    NuThread thread;
    ASSERT_EQ(thread.CreateThread(Observe, &first), 1);
    ASSERT_EQ(thread.Wait(), NUTHREAD_EXITED);
    // Has to be saved now, because the next creation gives the object a new id.
    const uint64_t firstId = thread.GetID();
    // The ended thread is started again without Close in between, and the second run must also
    // find this object as its own.
    ASSERT_EQ(thread.CreateThread(Observe, &second), 1);
    ASSERT_EQ(thread.Wait(), NUTHREAD_EXITED);
    EXPECT_EQ(first.self, &thread);
    EXPECT_EQ(second.self, &thread);
    EXPECT_NE(thread.GetID(), firstId);
}
