#pragma once
// Small per-user text settings below "Software\Lumivore\UserConfig" in the
// registry of the current user, grouped in sub-keys called sections.
#include <cstdint>

namespace OxPlatform {
class RegistryKey;
}

class NuConfig
{
public:
    // Passed to the registry unchanged as the requested access rights.
    enum Mode {
        READ = 1,
        WRITE = 2,
    };

    static constexpr uint32_t ReadBufferSize = 256;
    static constexpr uint32_t ReadFailed = 0xFFFFFFFF;

    NuConfig();
    ~NuConfig();
    NuConfig(const NuConfig&) = delete;
    NuConfig& operator=(const NuConfig&) = delete;

    // Section names come from scripts: a name with an empty, "." or ".."
    // component is refused and leaves no section open.
    void OpenSection(const char* name, Mode mode);
    void CloseSection(const char* name);
    // `buffer` holds ReadBufferSize bytes; on success it holds a terminated
    // string and the count of bytes stored (terminator included) is returned.
    uint32_t ReadStringEntry(const char* name, char* buffer);
    void WriteStringEntry(const char* name, const char* text);

private:
    OxPlatform::RegistryKey* rootKey = nullptr;
    OxPlatform::RegistryKey* sectionKey = nullptr;
};
