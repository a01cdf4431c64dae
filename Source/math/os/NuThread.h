#pragma once
// One OS thread running a plain function with one argument, or the
// overridable Run. Every object with a thread is listed in a process-wide
// table, so a running thread can find its own object.
#include <atomic>
#include <cstdint>

#include "XString.h"

namespace OxPlatform {
struct ThreadRecord;
}

using NuThreadFunction = unsigned (*)(void* argument);

enum NuThreadFlag : uint32_t {
    NUTHREAD_MAINTHREAD = 0x1,
    NUTHREAD_CREATED = 0x2,
    NUTHREAD_STARTED = 0x4,
    NUTHREAD_JOINABLE = 0x8,
};

enum NuThreadResult : int {
    NUTHREAD_WAITTIMEOUT = 9, // Wait: the time-out passed first
    NUTHREAD_NOOBJECT = 50,   // exit code of a thread started without its object
    NUTHREAD_WAITFAILED = 51, // Wait failed, or the thread is still running
    NUTHREAD_NOEXITCODE = 52, // Wait: the exit code cannot be read
    NUTHREAD_EXITED = 53,     // Wait: ended, exit code delivered; Run's own result
};

// The exit code that stands for a thread still running.
constexpr unsigned NUTHREAD_STILLRUNNING = 1000000;

// Priority levels 0 to 6: normal, above normal, below normal, highest,
// lowest, idle, time-critical. Above 6 the level is stored, never applied.
class NuThread
{
public:
    NuThread();
    // Takes the object out of the thread table. A thread still running
    // goes on without it (its bookkeeping no longer reaches the object); a
    // derived class whose Run uses the object waits for it first.
    virtual ~NuThread();
    NuThread(const NuThread&) = delete;
    NuThread& operator=(const NuThread&) = delete;

    // The thread's exit code; this class's own Run returns 53.
    virtual unsigned Run();

    // A null function runs Run. 1 when started or already created, 0 when
    // the system refuses a thread.
    int CreateThread(NuThreadFunction function = nullptr, void* argument = nullptr);

    // Both are ignored while the thread is created.
    void SetName(const char* name);
    const XString& GetName() const { return m_Name; }
    void SetPriority(unsigned level);
    unsigned GetPriority() const { return m_Priority; }

    int IsCreated() const { return HasFlag(NUTHREAD_CREATED); }
    int IsStarted() const { return HasFlag(NUTHREAD_STARTED); }
    int IsJoinable() const { return HasFlag(NUTHREAD_JOINABLE); }
    int IsMainThread() const { return HasFlag(NUTHREAD_MAINTHREAD); }

    void* GetHandle() const { return m_Handle; }
    uint64_t GetID() const { return m_Id; }

    // A thread still running reads NUTHREAD_STILLRUNNING; 0 without a thread.
    int GetExitCode(unsigned& exitCode);
    // Zero milliseconds waits without limit; after a time-out it may be
    // called again. Neither closes the handle nor clears the flags.
    int Wait(unsigned* exitCode = nullptr, unsigned milliseconds = 0);
    // A thread cannot be ended safely from outside on this system: 0.
    int Terminate(unsigned* exitCode);
    // Detaches the object from its thread, which keeps running; the name stays.
    void Close();

    static NuThread* GetCurrentNuThread();
    static uint64_t GetCurrentNuThreadId();

private:
    static unsigned ThreadProcedure(OxPlatform::ThreadRecord* record);
    int HasFlag(uint32_t flag) const { return (m_Flags.load(std::memory_order_acquire) & flag) ? 1 : 0; }
    void ForgetHandle();

    XString m_Name;
    OxPlatform::ThreadRecord* m_Handle = nullptr;
    uint64_t m_Id = 0;
    std::atomic<uint32_t> m_Flags{ NUTHREAD_JOINABLE };
    unsigned m_Priority = 0;
    NuThreadFunction m_Function = nullptr;
    void* m_Argument = nullptr;
};
