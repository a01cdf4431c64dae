/*
 * Tests whether paths may be written, and writes files in two ways. AtomicFileWriter gathers the
 * bytes of one or more Write calls in a temporary file beside the target, and Commit flushes it
 * and renames it over the target; a failed write sticks until the next Open. WriteFileInFolder
 * writes straight into the named file instead. Both send their bytes through WriteAll.
 */
#include "OxFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace OxPlatform {

namespace {

// "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/", where cutting at the slash would
// leave an empty path.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// One call to write may take fewer bytes than it was given, so the loop goes on from where the
// last one stopped.
bool WriteAll(int descriptor, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0) {
            // A signal came before any byte was written; the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The mode a newly created file gets from open(0666) under the process umask.
mode_t DefaultFileMode()
{
    // The mask can only be read by setting one, so the second call puts it back. A mask of 022
    // gives the mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool CanWriteFile(const char* path)
{
    if (!path || !path[0])
        return false;
    struct stat status;
    if (::stat(path, &status) == 0)
        return S_ISREG(status.st_mode) && ::access(path, W_OK) == 0;
    if (errno != ENOENT)
        return false;
    // Making a new entry takes both write and search permission on the folder.
    return ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0;
}

bool MayReplaceFile(const char* path)
{
    if (!path || !path[0])
        return false;
    struct stat status;
    if (::stat(path, &status) != 0)
        return errno == ENOENT;
    if (!S_ISREG(status.st_mode))
        return false;
    return ::access(path, W_OK) == 0 || status.st_uid == ::geteuid();
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Open(const char* path)
{
    // Drops the temporary file of an earlier Open, so one writer can be used for several files in
    // turn.
    Abandon();
    if (!path || !path[0])
        return false;
    m_Path = path;
    // The temporary file shares the target's folder because rename cannot cross file systems.
    // mkostemp fills in the X's in place, hence the writable copy of the name.
    std::string pattern = m_Path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // The replacement keeps the permissions of the file it replaces.
    struct stat status;
    // mkostemp makes the file accessible to its owner alone, so a mode is set for a new target
    // too.
    const mode_t mode = ::stat(path, &status) == 0 ? (status.st_mode & 07777) : DefaultFileMode();
    ::fchmod(descriptor, mode);
    m_Descriptor = descriptor;
    m_TemporaryPath = name.data();
    m_Failed = false;
    return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size)
{
    if (m_Descriptor < 0 || m_Failed)
        return false;
    if (size == 0)
        return true;
    if (!data || !WriteAll(m_Descriptor, data, size))
        m_Failed = true;
    return !m_Failed;
}

bool AtomicFileWriter::Commit()
{
    if (m_Descriptor < 0)
        return false;
    // The flush comes before the rename, so the target's name does not move to data that is not
    // yet on disk.
    bool written = !m_Failed && ::fsync(m_Descriptor) == 0;
    // Closed even after a failure, and checked because close can report a write error that arrives
    // late.
    if (::close(m_Descriptor) != 0)
        written = false;
    m_Descriptor = -1;
    if (written && ::rename(m_TemporaryPath.c_str(), m_Path.c_str()) == 0) {
        m_TemporaryPath.clear();
        return true;
    }
    ::unlink(m_TemporaryPath.c_str());
    m_TemporaryPath.clear();
    return false;
}

// Does nothing when no temporary file is pending. Commit resets both members, so the destructor
// removes nothing after it.
void AtomicFileWriter::Abandon()
{
    if (m_Descriptor >= 0) {
        ::close(m_Descriptor);
        m_Descriptor = -1;
    }
    if (!m_TemporaryPath.empty()) {
        ::unlink(m_TemporaryPath.c_str());
        m_TemporaryPath.clear();
    }
}

bool WriteFileInFolder(const char* folder, const char* leafName, const void* data, size_t size)
{
    if (!folder || !folder[0] || !leafName || !leafName[0] || (size > 0 && !data))
        return false;
    // The file is opened relative to this descriptor, so both steps mean the same folder even if
    // its path changes in between.
    const int folderDescriptor = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderDescriptor < 0)
        return false;
    const int descriptor =
        ::openat(folderDescriptor, leafName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(folderDescriptor);
    if (descriptor < 0)
        return false;
    bool written = WriteAll(descriptor, data, size);
    if (::close(descriptor) != 0)
        written = false;
    return written;
}

} // namespace OxPlatform
