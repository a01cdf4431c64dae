#include "NuConfig.h"

#include "OxRegistryKey.h"

#include <cstring>
#include <string_view>

using namespace OxPlatform;

namespace {

constexpr const char* rootKeyPath = "Software\\Lumivore\\UserConfig";

// The registry would accept "a\..\b" or a trailing backslash as a key name;
// a script's section stays one plain sub-key path below the root key.
bool IsSafeSectionName(const char* name)
{
    if (!name)
        return false;
    std::string_view rest(name);
    while (true) {
        const size_t separator = rest.find('\\');
        const std::string_view component = rest.substr(0, separator);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (separator == std::string_view::npos)
            return true;
        rest.remove_prefix(separator + 1);
    }
}

} // namespace

NuConfig::NuConfig()
{
    RegistryKey key;
    if (RegistryKey::Create(RegistryHiveId::CurrentUser, rootKeyPath, RegistryAccess::Write, key) ==
        RegistryStatus::Success)
        rootKey = new RegistryKey(key);
}

NuConfig::~NuConfig()
{
    delete sectionKey;
    delete rootKey;
}

void NuConfig::OpenSection(const char* name, Mode mode)
{
    delete sectionKey;
    sectionKey = nullptr;
    if (!rootKey || !IsSafeSectionName(name))
        return;
    RegistryKey key;
    if (rootKey->CreateSubKey(name, static_cast<uint32_t>(mode), key) == RegistryStatus::Success)
        sectionKey = new RegistryKey(key);
}

void NuConfig::CloseSection(const char*)
{
    delete sectionKey;
    sectionKey = nullptr;
}

uint32_t NuConfig::ReadStringEntry(const char* name, char* buffer)
{
    if (!sectionKey || !name || !buffer)
        return ReadFailed;
    // Read into a scratch buffer so that a failed or unterminated value
    // leaves the caller's buffer as it was.
    char value[ReadBufferSize];
    uint32_t size = sizeof value;
    RegistryValueType type = RegistryValueType::None;
    if (sectionKey->QueryValue(name, &type, value, &size) != RegistryStatus::Success ||
        type != RegistryValueType::String)
        return ReadFailed;
    // A value stored without its terminator gets one, when it still fits.
    if (size == 0 || value[size - 1] != '\0') {
        if (size >= ReadBufferSize)
            return ReadFailed;
        value[size++] = '\0';
    }
    std::memcpy(buffer, value, size);
    return size;
}

void NuConfig::WriteStringEntry(const char* name, const char* text)
{
    if (!sectionKey || !name || !text)
        return;
    const size_t size = std::strlen(text) + 1;
    if (size > RegistryLimits::ValueDataSize)
        return;
    sectionKey->SetValue(name, RegistryValueType::String, text, static_cast<uint32_t>(size));
}
