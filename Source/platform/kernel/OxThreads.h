#pragma once
// Threads and critical sections over pthreads. A thread is reached through
// a reference-counted record: the thread itself holds one reference until it
// ends, its creator holds the other until it releases the handle, so either
// side may go first.
#include <cstdint>

namespace OxPlatform {

struct CriticalSection;

// A re-entrant lock; null when the system refuses one.
CriticalSection* CreateCriticalSection();
void DestroyCriticalSection(CriticalSection* section);
void EnterCriticalSection(CriticalSection* section);
void LeaveCriticalSection(CriticalSection* section);

struct ThreadRecord;

// Runs on the new thread; its result is the thread's exit code.
using ThreadProcedure = unsigned (*)(ThreadRecord* self);

// What the thread is to run, fixed when it is created.
struct ThreadStart {
    unsigned (*function)(void* argument);
    void* argument;
};

// Starts a thread that waits for ResumeThread before it calls the procedure,
// so the creator can finish its bookkeeping first. Returns after the thread
// has reported its id; null when the system refuses a thread.
ThreadRecord* CreateSuspendedThread(ThreadProcedure procedure, void* context, ThreadStart start, uint64_t* threadId);
ThreadStart GetThreadStart(ThreadRecord* record);
void ResumeThread(ThreadRecord* record);

// The context given at creation, with the record's lock held until
// UnlockThreadContext; null once DetachThreadContext ran.
void* LockThreadContext(ThreadRecord* record);
void UnlockThreadContext(ThreadRecord* record);
void DetachThreadContext(ThreadRecord* record);

// Windows-style priority (-15 idle to 15 time-critical) mapped onto the
// thread's nice value relative to the one it started with. Raising it
// without the privilege fails and leaves the thread as it is.
bool SetThreadPriority(ThreadRecord* record, int windowsPriority);

enum class WaitResult { Ended, TimedOut, Failed };

// Zero milliseconds waits without limit. May be called again after a time-out.
WaitResult WaitForThread(ThreadRecord* record, unsigned milliseconds);

// False without a record; *running is true until the procedure returned.
bool GetThreadExitCode(ThreadRecord* record, unsigned* exitCode, bool* running);

// Drops the creator's reference; the thread keeps running if it is.
void ReleaseThread(ThreadRecord* record);

// The kernel id of the calling thread.
uint64_t CurrentThreadId();

} // namespace OxPlatform
