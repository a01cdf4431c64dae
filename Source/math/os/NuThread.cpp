#include "NuThread.h"

#include "NuMutex.h"
#include "OxThreads.h"
#include "XHashTable.h"

namespace {

// Values the engine's original platform defines for thread priorities.
constexpr int WindowsPriorities[] = { 0, 1, -1, 2, -2, -15, 15 };
constexpr unsigned HighestAppliedLevel = 6;
// The original platform's exit code for a thread still active.
constexpr unsigned StillActive = 259;

struct ThreadTable
{
    NuMutex Lock;
    XHashTable<NuThread*, void*> Threads{ 16 };
};

ThreadTable& Table()
{
    static ThreadTable table;
    return table;
}

} // namespace

NuThread::NuThread() = default;

NuThread::~NuThread() { ForgetHandle(); }

unsigned NuThread::Run() { return NUTHREAD_EXITED; }

void NuThread::ForgetHandle()
{
    if (!m_Handle)
        return;
    ThreadTable& table = Table();
    table.Lock.EnterMutex();
    table.Threads.Remove(m_Handle);
    table.Lock.LeaveMutex();
    OxPlatform::DetachThreadContext(m_Handle);
    OxPlatform::ReleaseThread(m_Handle);
    m_Handle = nullptr;
}

int NuThread::CreateThread(NuThreadFunction function, void* argument)
{
    if (IsCreated())
        return 1;
    // A run that ended leaves its handle and table entry; they go now, so
    // no entry outlives the object.
    ForgetHandle();
    m_Function = function;
    m_Argument = argument;

    uint64_t id = 0;
    OxPlatform::ThreadRecord* record =
        OxPlatform::CreateSuspendedThread(ThreadProcedure, this, OxPlatform::ThreadStart{ function, argument }, &id);
    if (!record)
        return 0;
    // The thread waits until it is resumed, so the created flag is set
    // before it can start or end, and its table entry is there when it runs.
    m_Handle = record;
    m_Id = id;
    m_Flags.fetch_or(NUTHREAD_CREATED, std::memory_order_acq_rel);
    if (m_Name.IsEmpty()) {
        XString name("THREAD_");
        name << static_cast<unsigned long long>(id);
        m_Name = name;
    }
    ThreadTable& table = Table();
    table.Lock.EnterMutex();
    table.Threads.Insert(m_Handle, this);
    table.Lock.LeaveMutex();
    if (m_Priority <= HighestAppliedLevel)
        OxPlatform::SetThreadPriority(record, WindowsPriorities[m_Priority]);
    OxPlatform::ResumeThread(record);
    return 1;
}

unsigned NuThread::ThreadProcedure(OxPlatform::ThreadRecord* record)
{
    // The function and argument travel with the thread, so a thread whose
    // object was closed or deleted before it ran still runs them.
    const OxPlatform::ThreadStart start = OxPlatform::GetThreadStart(record);
    NuThread* owner = static_cast<NuThread*>(OxPlatform::LockThreadContext(record));
    if (owner)
        owner->m_Flags.fetch_or(NUTHREAD_STARTED, std::memory_order_acq_rel);
    OxPlatform::UnlockThreadContext(record);
    if (!start.function && !owner)
        return NUTHREAD_NOOBJECT;

    const unsigned exitCode = start.function ? start.function(start.argument) : owner->Run();

    // The object may have been closed or destroyed meanwhile; then the
    // record no longer leads to it.
    owner = static_cast<NuThread*>(OxPlatform::LockThreadContext(record));
    if (owner)
        owner->m_Flags.store(0, std::memory_order_release);
    OxPlatform::UnlockThreadContext(record);
    return exitCode;
}

void NuThread::SetName(const char* name)
{
    if (!IsCreated())
        m_Name = name ? name : "";
}

void NuThread::SetPriority(unsigned level)
{
    if (!IsCreated())
        m_Priority = level;
}

int NuThread::GetExitCode(unsigned& exitCode)
{
    unsigned code = 0;
    bool running = false;
    if (!OxPlatform::GetThreadExitCode(m_Handle, &code, &running))
        return 0;
    exitCode = (running || code == StillActive) ? NUTHREAD_STILLRUNNING : code;
    return 1;
}

int NuThread::Wait(unsigned* exitCode, unsigned milliseconds)
{
    switch (OxPlatform::WaitForThread(m_Handle, milliseconds)) {
    case OxPlatform::WaitResult::Failed:
        return NUTHREAD_WAITFAILED;
    case OxPlatform::WaitResult::TimedOut:
        return NUTHREAD_WAITTIMEOUT;
    case OxPlatform::WaitResult::Ended:
        break;
    }
    unsigned local = 0;
    unsigned& code = exitCode ? *exitCode : local;
    if (!GetExitCode(code))
        return NUTHREAD_NOEXITCODE;
    return code == NUTHREAD_STILLRUNNING ? NUTHREAD_WAITFAILED : NUTHREAD_EXITED;
}

int NuThread::Terminate(unsigned* exitCode)
{
    // Killing a thread from outside would leave the locks and memory it
    // holds in an unknown state; POSIX offers no safe form.
    (void)exitCode;
    return 0;
}

void NuThread::Close()
{
    ForgetHandle();
    m_Id = 0;
    m_Flags.store(0, std::memory_order_release);
    m_Priority = 0;
    m_Function = nullptr;
    m_Argument = nullptr;
}

NuThread* NuThread::GetCurrentNuThread()
{
    const uint64_t id = GetCurrentNuThreadId();
    ThreadTable& table = Table();
    NuThread* found = nullptr;
    table.Lock.EnterMutex();
    for (auto entry = table.Threads.Begin(); entry != table.Threads.End(); ++entry) {
        if ((*entry)->m_Id == id) {
            found = *entry;
            break;
        }
    }
    table.Lock.LeaveMutex();
    return found;
}

uint64_t NuThread::GetCurrentNuThreadId() { return OxPlatform::CurrentThreadId(); }
