/*
 * Finds the folder for the hive, holds a file lock for the lifetime of a RegistryHiveFile, and
 * reads or replaces the hive's text under it. The constructor settles the path and the lock and
 * records the outcome in usable, which Load and Save check before they touch the file. A change
 * has to run Load, the edit and Save on one exclusive object, since the lock is what keeps another
 * process from writing between the read and the rename.
 */
#include "OxRegistryHiveFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace OxPlatform {

namespace {

constexpr const char* engineFolder = "Lumivore";

std::string ConfigurationHome()
{
    // The XDG rules: a relative $XDG_CONFIG_HOME is ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/')
        return configHome;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config";
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    // The found entry's strings live in buffer, so the folder is copied into the result before
    // buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return std::string(found->pw_dir) + "/.config";
    return std::string();
}

const char* HiveFileName(RegistryHiveId hive)
{
    switch (hive) {
    case RegistryHiveId::CurrentUser:
        return "CurrentUser.registry";
    }
    return "CurrentUser.registry";
}

// Creates each missing folder along path, outermost first: for /home/u/.config the calls are
// /home, /home/u and /home/u/.config. The search starts at index 1 because the leading slash would
// give an empty prefix.
bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so the full path is checked
    // to be a folder.
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool WriteAll(int descriptor, const std::string& text)
{
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from written until the whole text
    // is out.
    while (written < text.size()) {
        const ssize_t result = write(descriptor, text.data() + written, text.size() - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<size_t>(result);
    }
    return true;
}

} // namespace

std::string RegistryHiveFile::FolderPath()
{
    const std::string home = ConfigurationHome();
    if (home.empty())
        return home;
    return home + "/" + engineFolder;
}

RegistryHiveFile::RegistryHiveFile(RegistryHiveId hive, LockMode lockMode)
    : mode(lockMode)
{
    const std::string folder = FolderPath();
    if (folder.empty())
        return;
    hivePath = folder + "/" + HiveFileName(hive);
    struct stat status {};
    if (mode == LockMode::Shared && stat(folder.c_str(), &status) != 0) {
        // Nothing stored yet: reading needs neither the folder nor a lock.
        usable = errno == ENOENT;
        return;
    }
    if (mode == LockMode::Exclusive && !MakeFolders(folder))
        return;
    const std::string lockPath = hivePath + ".lock";
    // Readers create the lock file too. O_CLOEXEC keeps a program started by exec from inheriting
    // the descriptor and with it the lock.
    lockDescriptor = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockDescriptor < 0) {
        // A folder we may not write to can still be read: the hive is only
        // ever replaced whole, by rename, so an unlocked read sees one version.
        usable = mode == LockMode::Shared;
        return;
    }
    int result;
    do
        result = flock(lockDescriptor, mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH);
    while (result != 0 && errno == EINTR);
    usable = result == 0;
}

RegistryHiveFile::~RegistryHiveFile()
{
    if (lockDescriptor >= 0)
        close(lockDescriptor); // releases the lock
}

RegistryStatus RegistryHiveFile::Load(RegistryHive& hive)
{
    // Empties the hive first, so a failed open or a missing file does not leave earlier contents
    // in it.
    hive.Parse(std::string_view());
    if (!usable)
        return RegistryStatus::StoreFailure;
    const int descriptor = open(hivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? RegistryStatus::Success : RegistryStatus::StoreFailure;
    std::string text;
    char buffer[65536];
    bool ok = true;
    while (true) {
        const ssize_t result = read(descriptor, buffer, sizeof buffer);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            ok = false;
        if (result <= 0)
            break;
        text.append(buffer, static_cast<size_t>(result));
    }
    close(descriptor);
    if (!ok || !hive.Parse(text))
        return RegistryStatus::StoreFailure;
    return RegistryStatus::Success;
}

RegistryStatus RegistryHiveFile::Save(const RegistryHive& hive)
{
    if (!usable || mode != LockMode::Exclusive)
        return RegistryStatus::StoreFailure;
    // One fixed name is enough because the exclusive lock admits a single writer at a time.
    const std::string temporaryPath = hivePath + ".tmp";
    const int descriptor = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return RegistryStatus::StoreFailure;
    bool ok = WriteAll(descriptor, hive.Format());
    // The call stands before "&& ok" so that it runs even after a failed write, and close below
    // follows the same order. Syncing before the rename keeps a crash from putting the hive's name
    // on unwritten data.
    ok = fsync(descriptor) == 0 && ok;
    ok = close(descriptor) == 0 && ok;
    if (!ok || rename(temporaryPath.c_str(), hivePath.c_str()) != 0) {
        unlink(temporaryPath.c_str());
        return RegistryStatus::StoreFailure;
    }
    // The rename itself reaches the disk with the folder.
    const std::string folder = hivePath.substr(0, hivePath.rfind('/'));
    const int folderDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        fsync(folderDescriptor);
        close(folderDescriptor);
    }
    return RegistryStatus::Success;
}

} // namespace OxPlatform
