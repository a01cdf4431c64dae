#pragma once
// One hive in memory and its text form. The text holds one "key" line per
// key, each followed by its "value" lines:
//   key Software\Lumivore\UserConfig
//   value "Name" string "text\0"
//   value "Count" integer 42
//   value "" binary 00ff
// Quoted texts escape backslash, quote and control bytes (\\ \" \0 \t \n \r \xHH).
#include "OxRegistryKey.h"

#include <string>
#include <string_view>
#include <vector>

namespace OxPlatform {

struct RegistryValueRecord {
    std::string name;
    RegistryValueType type = RegistryValueType::None;
    std::vector<uint8_t> data;
};

struct RegistryKeyRecord {
    std::vector<std::string> components; // empty for the hive's root
    std::vector<RegistryValueRecord> values;
};

class RegistryHive {
public:
    RegistryHive();

    // False for a text the store did not write (the hive is then left empty).
    bool Parse(std::string_view text);
    std::string Format() const;

    RegistryKeyRecord* Find(const std::vector<std::string>& components);
    // Finds or creates the key and every key above it; created is set when
    // anything was added.
    RegistryKeyRecord& Create(const std::vector<std::string>& components, bool& created);
    // Removes the key and everything below it; false when absent or the root.
    bool Remove(const std::vector<std::string>& components);
    // Names of the direct sub-keys, in key order.
    std::vector<std::string> SubKeyNames(const std::vector<std::string>& components) const;

    static RegistryValueRecord* FindValue(RegistryKeyRecord& key, std::string_view name);
    static void SetValue(RegistryKeyRecord& key, std::string_view name, RegistryValueType type,
                         const uint8_t* data, size_t size);
    static bool RemoveValue(RegistryKeyRecord& key, std::string_view name);

    static bool NamesEqual(std::string_view left, std::string_view right);
    // Splits a key path into checked components (rules in RegistryKey.h).
    static bool SplitPath(const char* path, std::vector<std::string>& components);

private:
    size_t LowerBound(const std::vector<std::string>& components) const;

    std::vector<RegistryKeyRecord> keys; // sorted, keys[0] is the root
};

} // namespace OxPlatform
