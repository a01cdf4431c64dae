#pragma once
// What the system says of its memory and its version.
#include <cstdint>

namespace OxPlatform {

struct MemoryStatus
{
    // Percentage of physical memory in use.
    uint32_t load = 0;
    uint64_t totalPhysicalBytes = 0;
    uint64_t availablePhysicalBytes = 0;
    // The user part of the process's address space, and what the process
    // has not mapped of it.
    uint64_t totalAddressSpaceBytes = 0;
    uint64_t availableAddressSpaceBytes = 0;
};

// False when the system's memory figures cannot be read.
bool GetMemoryStatus(MemoryStatus* status);

struct SystemVersion
{
    int platformId = 0;
    int majorVersion = 0;
    int minorVersion = 0;
};

// Linux has no version in the engine's numbering, so a fixed one is
// answered: platform 2, version 6.1.
SystemVersion GetSystemVersion();

} // namespace OxPlatform
