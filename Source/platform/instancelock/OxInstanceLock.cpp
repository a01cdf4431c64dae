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
    // Never through a link: in a shared temporary folder a planted link
    // would have us create files elsewhere.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        if (errorCode)
            *errorCode = errno;
        return InstanceLockResult::Failed;
    }
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(descriptor);
        if (errorCode)
            *errorCode = error;
        return error == EWOULDBLOCK ? InstanceLockResult::HeldElsewhere : InstanceLockResult::Failed;
    }
    m_Descriptor = descriptor;
    return InstanceLockResult::Acquired;
}

void InstanceLock::Release()
{
    if (m_Descriptor < 0)
        return;
    ::close(m_Descriptor);
    m_Descriptor = -1;
}

} // namespace OxPlatform
