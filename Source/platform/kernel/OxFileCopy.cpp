/*
 * Copies a file by way of a temporary one in the destination's folder. The content, the permission
 * bits and the flush to disk all come before the name is moved into place, so other readers of the
 * destination do not see a half-written file. A failure once the temporary file exists unlinks it
 * again.
 */
#include "OxFileCopy.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OxPlatform {

namespace {

// Owns one descriptor and closes it at the end of the scope. Close reports the result, which a
// destructor cannot, and clears the member first so that the destructor does not close the same
// number again.
class Descriptor
{
public:
    explicit Descriptor(int descriptor) : m_Descriptor(descriptor) {}
    ~Descriptor()
    {
        if (m_Descriptor >= 0)
            ::close(m_Descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_Descriptor; }
    bool Close()
    {
        const int descriptor = m_Descriptor;
        m_Descriptor = -1;
        return ::close(descriptor) == 0;
    }

private:
    int m_Descriptor;
};

// A write may take fewer bytes than asked, so the loop moves on by what was taken: after 40000 of
// 65536 bytes, 25536 remain. A result of zero counts as failure, which keeps the loop from
// spinning.
bool WriteAll(int descriptor, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool CopyContent(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t read = ::read(from, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        if (!WriteAll(to, buffer, read))
            return false;
    }
}

// The same folder is used because a rename or hard link cannot cross file systems. "saves/a.dat"
// gives "saves/.copy-XXXXXX", and a bare "a.dat" gives a name in the working folder.
std::string TemporaryBeside(const char* destination)
{
    std::string path(destination);
    const size_t separator = path.rfind('/');
    path.resize(separator == std::string::npos ? 0 : separator + 1);
    return path + ".copy-XXXXXX";
}

// Moves the finished temporary file onto the destination. Without overwrite
// a hard link claims the name only when it is free; file systems without
// links fall back to a check before the rename.
bool MoveIntoPlace(const std::string& temporary, const char* destination, bool overwrite)
{
    if (overwrite)
        return ::rename(temporary.c_str(), destination) == 0;
    if (::link(temporary.c_str(), destination) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    // A taken name is final; other link errors go on to the check and the rename.
    if (errno == EEXIST)
        return false;
    struct stat status;
    if (::lstat(destination, &status) == 0)
        return false;
    return ::rename(temporary.c_str(), destination) == 0;
}

} // namespace

bool CopyFile(const char* source, const char* destination, bool overwrite)
{
    if (!source || !source[0] || !destination || !destination[0])
        return false;
    Descriptor from(::open(source, O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (from.Get() < 0 || ::fstat(from.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    struct stat existing;
    if (::stat(destination, &existing) == 0) {
        if (!overwrite || !S_ISREG(existing.st_mode))
            return false;
        // A file onto itself would be truncated by the rename's source.
        if (existing.st_dev == status.st_dev && existing.st_ino == status.st_ino)
            return false;
    }
    std::string temporary = TemporaryBeside(destination);
    Descriptor to(::mkostemp(temporary.data(), O_CLOEXEC));
    if (to.Get() < 0)
        return false;
    // mkostemp makes the file with mode 0600, so the source's bits are put on it here.
    const bool written =
        CopyContent(from.Get(), to.Get()) && ::fchmod(to.Get(), status.st_mode & 07777) == 0 && ::fsync(to.Get()) == 0;
    // Close stands first so that it runs even after a failed write, and the move is tried only
    // when both went well.
    if (!to.Close() || !written || !MoveIntoPlace(temporary, destination, overwrite)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool DeleteFile(const char* path)
{
    // lstat looks at a link itself, so a link to a folder passes and is removed while its target
    // stays.
    struct stat status;
    if (!path || !path[0] || ::lstat(path, &status) != 0 || S_ISDIR(status.st_mode))
        return false;
    return ::unlink(path) == 0;
}

} // namespace OxPlatform
