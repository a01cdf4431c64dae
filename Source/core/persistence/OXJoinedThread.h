#pragma once
// A thread for one piece of a load or a save that runs beside the rest, and
// is joined however the scope that started it is left.
#include <system_error>
#include <thread>
#include <utility>

class OXJoinedThread
{
public:
    OXJoinedThread() = default;
    ~OXJoinedThread() { Join(); }
    OXJoinedThread(const OXJoinedThread&) = delete;
    OXJoinedThread& operator=(const OXJoinedThread&) = delete;

    // False when no thread could be started: the caller then does the work.
    template <class Work>
    bool Start(Work work)
    {
        try {
            m_Thread = std::thread(std::move(work));
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void Join()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    std::thread m_Thread;
};
