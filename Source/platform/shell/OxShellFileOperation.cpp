/*
 * Deletes a path from the inside out: DeleteTree removes a file or link directly, and for a folder
 * has EmptyFolder clear it before the folder itself goes. EmptyFolder works relative to open
 * folder descriptors and calls itself for sub-folders.
 */
#include "OxShellFileOperation.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OxPlatform {

namespace {

// Empties the folder open as 'folder' (which the call closes).
bool EmptyFolder(int folder)
{
    DIR* listing = fdopendir(folder);
    if (!listing) {
        // closedir closes the descriptor only once fdopendir has taken it over, so here it is
        // closed by hand.
        close(folder);
        return false;
    }
    bool complete = true;
    while (dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status;
        if (fstatat(dirfd(listing), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // A failure is noted and the loop goes on, so as much as possible is removed before
            // false is returned.
            complete = false;
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            const int child = openat(dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !EmptyFolder(child)) {
                complete = false;
                continue;
            }
            if (unlinkat(dirfd(listing), name, AT_REMOVEDIR) != 0)
                complete = false;
        } else if (unlinkat(dirfd(listing), name, 0) != 0) {
            complete = false;
        }
    }
    closedir(listing);
    return complete;
}

} // namespace

bool DeleteTree(const char* path)
{
    if (!path || !path[0])
        return false;
    struct stat status;
    if (lstat(path, &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
        return unlink(path) == 0;
    // O_NOFOLLOW makes the open fail if a link took the folder's place after lstat.
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    if (!EmptyFolder(folder))
        return false;
    return rmdir(path) == 0;
}

} // namespace OxPlatform
