#pragma once
// Where a hive lives and how it is read and replaced: the file
// "<config>/Lumivore/CurrentUser.registry", with <config> $XDG_CONFIG_HOME or
// ~/.config. Every access holds flock on a lock file beside it (the hive file
// itself is replaced by rename, so it cannot carry the lock), shared for
// reading and exclusive for a change, and a change is written to a temporary
// file that is synced and then renamed over the hive.
#include "OxRegistryHive.h"

#include <string>

namespace OxPlatform {

class RegistryHiveFile {
public:
    enum class LockMode { Shared, Exclusive };

    RegistryHiveFile(RegistryHiveId hive, LockMode mode);
    ~RegistryHiveFile();
    RegistryHiveFile(const RegistryHiveFile&) = delete;
    RegistryHiveFile& operator=(const RegistryHiveFile&) = delete;

    // Success with an empty hive when the file does not exist yet.
    RegistryStatus Load(RegistryHive& hive);
    // Needs the exclusive lock.
    RegistryStatus Save(const RegistryHive& hive);

    static std::string FolderPath();

private:
    std::string hivePath;
    int lockDescriptor = -1;
    LockMode mode;
    bool usable = false;
};

} // namespace OxPlatform
