/*
 * Wraps pthread mutexes as re-entrant locks and runs detached pthreads whose state lives in a
 * shared ThreadRecord. CreateSuspendedThread starts ThreadEntry and waits for born; ThreadEntry
 * waits for resumed, runs the procedure and then publishes the exit code with finished. One mutex
 * and one condition variable per record serve these three steps, so each waiter checks its own
 * flag in a loop. Whoever drops the last reference deletes the record.
 */
#include "OxThreads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace OxPlatform {

struct CriticalSection {
    pthread_mutex_t mutex;
};

CriticalSection* CreateCriticalSection()
{
    CriticalSection* section = new (std::nothrow) CriticalSection;
    if (!section)
        return nullptr;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // A thread that already owns the lock may enter again; it must leave as often as it entered
    // before another thread gets in.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int failed = pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (failed) {
        delete section;
        return nullptr;
    }
    return section;
}

// No thread may hold the section or wait for it here, since destroying a locked mutex is
// undefined.
void DestroyCriticalSection(CriticalSection* section)
{
    if (!section)
        return;
    pthread_mutex_destroy(&section->mutex);
    delete section;
}

void EnterCriticalSection(CriticalSection* section)
{
    if (section)
        pthread_mutex_lock(&section->mutex);
}

void LeaveCriticalSection(CriticalSection* section)
{
    if (section)
        pthread_mutex_unlock(&section->mutex);
}

struct ThreadRecord {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    // Has no initializer because it needs the monotonic clock, which CreateSuspendedThread sets
    // through an attribute.
    pthread_cond_t changed;
    std::atomic<int> references{2};
    ThreadProcedure procedure = nullptr;
    void* context = nullptr;
    ThreadStart start{nullptr, nullptr};
    pid_t threadId = 0;
    int baseNice = 0;
    bool born = false;
    bool resumed = false;
    bool finished = false;
    unsigned exitCode = 0;
};

namespace {

// fetch_sub returns the count before the subtraction, so 1 marks the last owner. The
// acquire-release order makes the other owner's writes visible before the record is destroyed.
void DropReference(ThreadRecord* record)
{
    if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        pthread_cond_destroy(&record->changed);
        pthread_mutex_destroy(&record->mutex);
        delete record;
    }
}

void* ThreadEntry(void* parameter)
{
    ThreadRecord* record = static_cast<ThreadRecord*>(parameter);
    pthread_mutex_lock(&record->mutex);
    record->threadId = gettid();
    // -1 is a valid nice value as well as the error result, so only errno, cleared beforehand,
    // tells a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(record->threadId));
    record->baseNice = errno ? 0 : nice;
    record->born = true;
    pthread_cond_broadcast(&record->changed);
    // The wait may wake without a cause or for another flag's broadcast, so only the flag lets the
    // thread go on.
    while (!record->resumed)
        pthread_cond_wait(&record->changed, &record->mutex);
    pthread_mutex_unlock(&record->mutex);

    // Called without the lock, so the procedure can use LockThreadContext and other threads can
    // query the record while it runs.
    const unsigned exitCode = record->procedure(record);

    pthread_mutex_lock(&record->mutex);
    record->exitCode = exitCode;
    record->finished = true;
    pthread_cond_broadcast(&record->changed);
    pthread_mutex_unlock(&record->mutex);
    // The record may be gone after this call, so it must stay the last use of it.
    DropReference(record);
    return nullptr;
}

// Turns a duration into the absolute time pthread_cond_timedwait expects, on the same clock as the
// condition variable. The nanoseconds must stay below one second: 1500 ms after 10.7 s gives 11 s
// and 1200000000 ns, carried to 12 s and 200000000 ns.
timespec DeadlineAfter(unsigned milliseconds)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

} // namespace

ThreadRecord* CreateSuspendedThread(ThreadProcedure procedure, void* context, ThreadStart start, uint64_t* threadId)
{
    if (!procedure)
        return nullptr;
    ThreadRecord* record = new (std::nothrow) ThreadRecord;
    if (!record)
        return nullptr;
    pthread_condattr_t conditionAttributes;
    pthread_condattr_init(&conditionAttributes);
    pthread_condattr_setclock(&conditionAttributes, CLOCK_MONOTONIC);
    pthread_cond_init(&record->changed, &conditionAttributes);
    pthread_condattr_destroy(&conditionAttributes);
    record->procedure = procedure;
    record->context = context;
    record->start = start;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // No one joins the thread; its end is learned from finished, and the system reclaims its stack
    // by itself.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, ThreadEntry, record);
    pthread_attr_destroy(&attributes);
    // ThreadEntry never ran, so the thread's reference has no owner and the record is deleted
    // directly instead of through DropReference.
    if (failed) {
        pthread_cond_destroy(&record->changed);
        pthread_mutex_destroy(&record->mutex);
        delete record;
        return nullptr;
    }
    pthread_mutex_lock(&record->mutex);
    // Only the new thread can find out its kernel id, so the creator waits until it is stored.
    while (!record->born)
        pthread_cond_wait(&record->changed, &record->mutex);
    if (threadId)
        *threadId = static_cast<uint64_t>(record->threadId);
    pthread_mutex_unlock(&record->mutex);
    return record;
}

void ResumeThread(ThreadRecord* record)
{
    if (!record)
        return;
    pthread_mutex_lock(&record->mutex);
    record->resumed = true;
    pthread_cond_broadcast(&record->changed);
    pthread_mutex_unlock(&record->mutex);
}

// Needs no lock: start is written before the thread exists and not changed afterwards.
ThreadStart GetThreadStart(ThreadRecord* record)
{
    return record->start;
}

// The lock is held on return even when the context is null, so every call needs its
// UnlockThreadContext.
void* LockThreadContext(ThreadRecord* record)
{
    pthread_mutex_lock(&record->mutex);
    return record->context;
}

void UnlockThreadContext(ThreadRecord* record)
{
    pthread_mutex_unlock(&record->mutex);
}

// Waits for a thread that is between LockThreadContext and UnlockThreadContext, so once this
// returns the old context is no longer in use under the lock.
void DetachThreadContext(ThreadRecord* record)
{
    if (!record)
        return;
    pthread_mutex_lock(&record->mutex);
    record->context = nullptr;
    pthread_mutex_unlock(&record->mutex);
}

bool SetThreadPriority(ThreadRecord* record, int windowsPriority)
{
    if (!record)
        return false;
    int niceOffset = 0;
    switch (windowsPriority) {
    case -15: niceOffset = 19; break;
    case -2: niceOffset = 10; break;
    case -1: niceOffset = 5; break;
    case 0: niceOffset = 0; break;
    case 1: niceOffset = -5; break;
    case 2: niceOffset = -10; break;
    case 15: niceOffset = -20; break;
    default: return false;
    }
    pthread_mutex_lock(&record->mutex);
    const bool ended = record->finished;
    const pid_t threadId = record->threadId;
    // Offsets count from the nice value at birth, so repeated calls do not add up. A base of 5
    // with priority 15 gives -15; a base of 15 with priority -15 gives 34, cut to 19.
    const int nice = std::clamp(record->baseNice + niceOffset, -20, 19);
    pthread_mutex_unlock(&record->mutex);
    if (ended)
        return false;
    // On Linux PRIO_PROCESS with a thread id changes that one thread, not the whole process.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

WaitResult WaitForThread(ThreadRecord* record, unsigned milliseconds)
{
    if (!record)
        return WaitResult::Failed;
    // Fixed once before the loop, so wake-ups without a result do not lengthen the wait.
    const timespec deadline = DeadlineAfter(milliseconds);
    WaitResult result = WaitResult::Ended;
    pthread_mutex_lock(&record->mutex);
    while (!record->finished) {
        if (milliseconds == 0) {
            pthread_cond_wait(&record->changed, &record->mutex);
        } else if (pthread_cond_timedwait(&record->changed, &record->mutex, &deadline) == ETIMEDOUT) {
            // The thread may finish just as the time runs out; the flag, read under the lock, then
            // decides for Ended.
            if (!record->finished)
                result = WaitResult::TimedOut;
            break;
        }
    }
    pthread_mutex_unlock(&record->mutex);
    return result;
}

// Both values are read under one lock, so they belong together; the code stays 0 while the thread
// runs.
bool GetThreadExitCode(ThreadRecord* record, unsigned* exitCode, bool* running)
{
    if (!record)
        return false;
    pthread_mutex_lock(&record->mutex);
    *running = !record->finished;
    *exitCode = record->exitCode;
    pthread_mutex_unlock(&record->mutex);
    return true;
}

void ReleaseThread(ThreadRecord* record)
{
    if (record)
        DropReference(record);
}

uint64_t CurrentThreadId()
{
    return static_cast<uint64_t>(gettid());
}

} // namespace OxPlatform
