/*
 * Reads physical memory and mapped address space from /proc and answers a constant version.
 * GetMemoryStatus goes through ReadKibibytes twice, for /proc/meminfo and for the process's own
 * status file, and fills the caller's struct only after both reads succeed. No state is kept, so
 * each call reads the files afresh.
 */
#include "OxSystemInfo.h"

#include <cstdio>
#include <cstring>

namespace OxPlatform {

namespace {

// The user half of a 48-bit address space: 128 TiB.
constexpr uint64_t UserAddressSpaceBytes = uint64_t(1) << 47;
constexpr int VersionPlatformId = 2;
constexpr int VersionMajor = 6;
constexpr int VersionMinor = 1;

// The kibibyte figures of "Name: value kB" lines of a /proc file.
bool ReadKibibytes(const char* path, const char* const* names, uint64_t* values, int count)
{
    // The "e" closes the descriptor on exec, so a program started meanwhile does not inherit it.
    std::FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    int found = 0;
    char line[256];
    while (found < count && std::fgets(line, sizeof line, file)) {
        for (int index = 0; index < count; ++index) {
            const size_t length = std::strlen(names[index]);
            unsigned long long value = 0;
            // The colon right after the name keeps a longer name with the same start from
            // matching. "MemTotal:   16 kB" stores 16 * 1024 = 16384.
            if (std::strncmp(line, names[index], length) == 0 && line[length] == ':' &&
                std::sscanf(line + length + 1, "%llu", &value) == 1) {
                values[index] = value * 1024u;
                ++found;
            }
        }
    }
    std::fclose(file);
    // False when the file ends before enough names matched; some values may already be written
    // then.
    return found == count;
}

} // namespace

bool GetMemoryStatus(MemoryStatus* status)
{
    if (!status)
        return false;
    const char* const physicalNames[] = { "MemTotal", "MemAvailable" };
    uint64_t physical[2] = {};
    if (!ReadKibibytes("/proc/meminfo", physicalNames, physical, 2) || physical[0] == 0)
        return false;
    const char* const processNames[] = { "VmSize" };
    uint64_t mapped = 0;
    if (!ReadKibibytes("/proc/self/status", processNames, &mapped, 1))
        return false;
    MemoryStatus result;
    result.totalPhysicalBytes = physical[0];
    // Capping at the total keeps the unsigned subtraction for the load from wrapping.
    result.availablePhysicalBytes = physical[1] < physical[0] ? physical[1] : physical[0];
    // Rounds down: 16 GiB in total with 4 GiB available gives 75.
    result.load = static_cast<uint32_t>((result.totalPhysicalBytes - result.availablePhysicalBytes) * 100u /
                                        result.totalPhysicalBytes);
    result.totalAddressSpaceBytes = UserAddressSpaceBytes;
    result.availableAddressSpaceBytes = mapped < UserAddressSpaceBytes ? UserAddressSpaceBytes - mapped : 0;
    *status = result;
    return true;
}

SystemVersion GetSystemVersion()
{
    SystemVersion version;
    version.platformId = VersionPlatformId;
    version.majorVersion = VersionMajor;
    version.minorVersion = VersionMinor;
    return version;
}

} // namespace OxPlatform
