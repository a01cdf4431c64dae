/*
 * Wraps the POSIX calls for paths, folders and volumes, turning their errors into false, Missing
 * or a default. Null and empty paths are refused, except by ListFolder, which reads the working
 * folder for them.
 */
#include "OxFolders.h"

#include <climits>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <dirent.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace OxPlatform {

// Whatever exists and is not a folder counts as File, devices and sockets included. A dangling
// link is Missing here, though PathExists finds it.
PathKind GetPathKind(const char* path)
{
    struct stat status;
    if (!path || !path[0] || stat(path, &status) != 0)
        return PathKind::Missing;
    return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::File;
}

bool PathExists(const char* path)
{
    struct stat status;
    return path && path[0] && lstat(path, &status) == 0;
}

bool ListFolder(const char* path, std::vector<std::string>* names)
{
    DIR* listing = opendir(path && path[0] ? path : ".");
    if (!listing)
        return false;
    // Cleared only once the folder is open, so a failed call leaves the caller's list as it was.
    names->clear();
    while (dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->emplace_back(entry->d_name);
    }
    closedir(listing);
    std::sort(names->begin(), names->end());
    return true;
}

bool MakeDirectory(const char* path)
{
    // Makes the last folder of the path only; its parents must exist. The process's umask narrows
    // the mode.
    return path && path[0] && mkdir(path, 0777) == 0;
}

bool RemoveDirectory(const char* path)
{
    return path && path[0] && rmdir(path) == 0;
}

bool GetCurrentDirectory(std::string* path)
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return false;
    path->assign(buffer);
    return true;
}

bool SetCurrentDirectory(const char* path)
{
    return path && path[0] && chdir(path) == 0;
}

std::string TemporaryFolder()
{
    std::string folder;
    const char* variable = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, since its meaning would change with the working folder.
    if (variable && variable[0] == '/' && GetPathKind(variable) == PathKind::Folder)
        folder = variable;
    else
        folder = "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Multiplies the available blocks by the fragment size, both widened first: 1000 blocks of 4096
// bytes give 4096000.
bool GetAvailableBytes(const char* folder, uint64_t* bytes)
{
    struct statvfs volume;
    if (!folder || !folder[0] || statvfs(folder, &volume) != 0)
        return false;
    *bytes = static_cast<uint64_t>(volume.f_bavail) * static_cast<uint64_t>(volume.f_frsize);
    return true;
}

} // namespace OxPlatform
