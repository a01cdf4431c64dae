#pragma once
// The registry under the current user. Keys are addressed by backslash paths
// and compared without regard to ASCII case (the case a key or value was
// created with is kept); each hive lives in one text file that every change
// rewrites atomically under a file lock, so several processes may share it.
#include <cstdint>
#include <string>
#include <vector>

namespace OxPlatform {

enum class RegistryHiveId : uint32_t {
    CurrentUser = 0,
};

// The numbers of the Win32 value types, so saved data and callers agree.
enum class RegistryValueType : uint32_t {
    None = 0,
    String = 1,  // bytes as stored, the terminator included by convention
    Binary = 3,
    Integer = 4, // 32-bit, little-endian, exactly 4 bytes
};

enum class RegistryStatus : int32_t {
    Success = 0,
    NotFound,        // key or value absent (or the key was deleted meanwhile)
    MoreData,        // the caller's buffer is too small; the size says how large
    NoMoreItems,     // enumeration past the last item
    InvalidName,     // a path or name the store refuses
    InvalidArgument, // null buffer with a size, a type the store does not keep, data too large
    AccessDenied,    // the handle was opened without the right the call needs
    StoreFailure,    // the hive file cannot be read, parsed, locked or written
};

// Access rights, with the bit values of the Win32 key rights.
namespace RegistryAccess {
constexpr uint32_t QueryValue = 0x1;
constexpr uint32_t SetValue = 0x2;
constexpr uint32_t CreateSubKey = 0x4;
constexpr uint32_t EnumerateSubKeys = 0x8;
constexpr uint32_t Read = QueryValue | EnumerateSubKeys;
constexpr uint32_t Write = SetValue | CreateSubKey;
constexpr uint32_t All = Read | Write;
} // namespace RegistryAccess

// Limits of the Win32 registry.
namespace RegistryLimits {
constexpr size_t KeyNameLength = 255;
constexpr size_t KeyDepth = 512;
constexpr size_t ValueNameLength = 16383;
constexpr size_t ValueDataSize = 1024 * 1024;
} // namespace RegistryLimits

// An open key. Paths are relative to the hive or to the key they are opened
// from; components must be non-empty, neither "." nor "..", at most 255
// characters and free of control characters; a path may not start with a
// backslash, and one trailing backslash is ignored. A null or empty path
// names the key itself. A null or empty value name is the key's default value.
class RegistryKey {
public:
    RegistryKey() = default;

    static RegistryStatus Open(RegistryHiveId hive, const char* path, uint32_t access, RegistryKey& key);
    // Opens the key, creating it and every missing key above it.
    static RegistryStatus Create(RegistryHiveId hive, const char* path, uint32_t access, RegistryKey& key);

    bool IsOpen() const { return open; }
    void Close();
    uint32_t GetAccess() const { return access; }

    RegistryStatus OpenSubKey(const char* path, uint32_t subKeyAccess, RegistryKey& key) const;
    // Needs CreateSubKey on this key.
    RegistryStatus CreateSubKey(const char* path, uint32_t subKeyAccess, RegistryKey& key) const;

    // With a null data pointer only the type and size are returned. A size
    // too small gives MoreData, the size needed, and leaves the data as it was.
    RegistryStatus QueryValue(const char* name, RegistryValueType* type, void* data, uint32_t* size) const;
    RegistryStatus SetValue(const char* name, RegistryValueType type, const void* data, uint32_t size) const;
    RegistryStatus DeleteValue(const char* name) const;

    // Direct sub-keys in case-insensitive name order; values in the order they
    // were first set.
    RegistryStatus EnumerateSubKey(uint32_t index, std::string& name) const;
    RegistryStatus EnumerateValue(uint32_t index, std::string& name, RegistryValueType* type) const;

    // Deletes the sub-key with everything below it; needs CreateSubKey here.
    RegistryStatus DeleteSubKey(const char* path) const;

private:
    RegistryStatus Attach(RegistryHiveId keyHive, const std::vector<std::string>& path, uint32_t keyAccess, bool create);
    // Runs `use` on this key's record in the hive, loaded under a shared or an
    // exclusive lock, once the key may be used for `needed` and the caller's
    // check of its names passed.
    template <class Use>
    RegistryStatus UseRecord(uint32_t needed, bool exclusive, bool namesValid, Use use) const;

    RegistryHiveId hive = RegistryHiveId::CurrentUser;
    std::vector<std::string> components;
    uint32_t access = 0;
    bool open = false;
};

} // namespace OxPlatform
