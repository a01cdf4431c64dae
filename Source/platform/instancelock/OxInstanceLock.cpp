#include "OxInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace OxPlatform {

namespace {

bool IsFolder(const char* path)
{
    struct stat status;
    return path && path[0] && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

std::string WithSeparator(const char* folder)
{
    std::string result(folder);
    if (result.back() != '/')
        result += '/';
    return result;
}

// The locked file is still the one its name names: a holder that released
// the lock meanwhile has removed it, and whoever locks a file no longer
// named holds nothing another process can see.
bool StillNamed(int descriptor, const std::string& path)
{
    struct stat opened;
    struct stat named;
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

std::string InstanceLockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsFolder(runtime))
        return WithSeparator(runtime);
    const char* temporary = std::getenv("TMPDIR");
    if (IsFolder(temporary))
        return WithSeparator(temporary);
    return "/tmp/";
}

InstanceLock::~InstanceLock()
{
    Release();
}

InstanceLockResult InstanceLock::Acquire(const char* name, int* errorCode)
{
    Release();
    if (errorCode)
        *errorCode = 0;
    if (!name || !name[0] || std::strchr(name, '/')) {
        if (errorCode)
            *errorCode = EINVAL;
        return InstanceLockResult::Failed;
    }
    const std::string path = InstanceLockFolder() + name;
    // A few rounds at most: each is lost only to a holder that released the
    // lock between our open and our lock.
    constexpr int Attempts = 8;
    int error = 0;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // Never through a link: in a shared temporary folder a planted link
        // would have us create files elsewhere.
        const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0) {
            error = errno;
            break;
        }
        int locked = 0;
        while ((locked = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            error = errno;
            ::close(descriptor);
            if (errorCode)
                *errorCode = error;
            return error == EWOULDBLOCK ? InstanceLockResult::HeldElsewhere : InstanceLockResult::Failed;
        }
        if (StillNamed(descriptor, path)) {
            m_Descriptor = descriptor;
            m_Path = path;
            return InstanceLockResult::Acquired;
        }
        ::close(descriptor);
        error = EAGAIN;
    }
    if (errorCode)
        *errorCode = error;
    return InstanceLockResult::Failed;
}

void InstanceLock::Release()
{
    if (m_Descriptor < 0)
        return;
    // Removed while still locked, and only when the name is still ours.
    if (StillNamed(m_Descriptor, m_Path))
        ::unlink(m_Path.c_str());
    ::close(m_Descriptor);
    m_Descriptor = -1;
    m_Path.clear();
}

} // namespace OxPlatform
