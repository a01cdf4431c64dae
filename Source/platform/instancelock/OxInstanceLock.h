#pragma once
// A lock that one process at a time holds under a name, in place of a named
// mutex: an exclusive advisory lock on the file of that name in
// $XDG_RUNTIME_DIR (the temporary folder when it is not set). The holder
// removes the file when it releases the lock; the system frees the lock
// when the holder ends however it ends, and only then may the file stay.
#include <string>

namespace OxPlatform {

enum class InstanceLockResult {
    Acquired,
    HeldElsewhere, // another process holds it
    Failed,        // the file cannot be made or locked
};

class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // A name that is empty or holds '/' fails; errorCode gets errno then.
    InstanceLockResult Acquire(const char* name, int* errorCode = nullptr);
    void Release();
    bool IsHeld() const { return m_Descriptor >= 0; }

private:
    int m_Descriptor = -1;
    std::string m_Path;
};

// The folder the lock files live in, with its trailing '/'.
std::string InstanceLockFolder();

} // namespace OxPlatform
