/*
 * Opens a regular file, tells its size and maps it read-only. The caller carries the size from
 * GetFileSize to MapWholeFile and again to UnmapFile, since unmapping needs the length. A mapping
 * does not depend on its descriptor, so the file may be closed while the view is in use.
 */
#include "OxFileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OxPlatform {

int OpenFileForReading(const char* path)
{
    if (!path || !path[0])
        return InvalidFile;
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return InvalidFile;
    struct stat status;
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        return InvalidFile;
    }
    return file;
}

bool GetFileSize(int file, uint64_t* size)
{
    struct stat status;
    if (file < 0 || fstat(file, &status) != 0 || status.st_size < 0)
        return false;
    *size = static_cast<uint64_t>(status.st_size);
    return true;
}

const void* MapWholeFile(int file, uint64_t size)
{
    // mmap refuses a length of zero, and the upper bound matters where size_t is narrower than 64
    // bits.
    if (file < 0 || size == 0 || size > static_cast<uint64_t>(SIZE_MAX))
        return nullptr;
    void* base = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file, 0);
    return base == MAP_FAILED ? nullptr : base;
}

void UnmapFile(const void* base, uint64_t size)
{
    if (base && size)
        munmap(const_cast<void*>(base), static_cast<size_t>(size));
}

void CloseFile(int file)
{
    if (file >= 0)
        close(file);
}

} // namespace OxPlatform
