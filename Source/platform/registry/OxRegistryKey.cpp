/*
 * Carries out key operations as complete passes over the stored hive: check the handle, take the
 * lock, load the whole file, act on a record, and save after a change. A RegistryKey holds a path
 * and rights rather than a pointer into the hive, so it sees other processes' changes at its next
 * call and gets NotFound once its key is gone. UseRecord runs this sequence for the value,
 * enumeration and CreateSubKey calls, OpenPath serves opening and creating, and DeleteSubKey does
 * its own.
 */
#include "OxRegistryKey.h"

#include "OxRegistryHiveFile.h"

#include <cstring>

namespace OxPlatform {

namespace {

// Splits path and appends it to base. The depth limit applies to the sum: a base of 510 components
// and a path of 3 give 513, above 512, and the join is refused although each part alone would
// pass.
bool JoinPath(const std::vector<std::string>& base, const char* path, std::vector<std::string>& joined)
{
    std::vector<std::string> relative;
    if (!RegistryHive::SplitPath(path, relative))
        return false;
    joined = base;
    joined.insert(joined.end(), relative.begin(), relative.end());
    return joined.size() <= RegistryLimits::KeyDepth;
}

bool ValidValueName(const char* name)
{
    return !name || std::strlen(name) <= RegistryLimits::ValueNameLength;
}

// Maps null to the empty name under which the default value is kept. The view borrows the caller's
// characters and must not outlive them.
std::string_view ValueName(const char* name)
{
    return name ? std::string_view(name) : std::string_view();
}

// InvalidArgument for a closed key, AccessDenied for one opened without `needed`.
RegistryStatus CheckUse(bool open, uint32_t access, uint32_t needed)
{
    if (!open)
        return RegistryStatus::InvalidArgument;
    // One shared bit is enough to pass, so needed has to name a single right: with Read (0x9), a
    // handle holding only QueryValue (0x1) would get through.
    if (!(access & needed))
        return RegistryStatus::AccessDenied;
    return RegistryStatus::Success;
}

// Loads the hive and finds the key in it: NotFound when the key was deleted
// meanwhile.
RegistryStatus LoadKey(RegistryHiveFile& file, RegistryHive& contents, const std::vector<std::string>& components,
                       RegistryKeyRecord*& record)
{
    const RegistryStatus loaded = file.Load(contents);
    if (loaded != RegistryStatus::Success)
        return loaded;
    record = contents.Find(components);
    return record ? RegistryStatus::Success : RegistryStatus::NotFound;
}

// Finds the key (creating it when asked) and gives back its path in the
// case it is stored with.
RegistryStatus OpenPath(RegistryHiveId hive, const std::vector<std::string>& components, bool create,
                        std::vector<std::string>& storedComponents)
{
    RegistryHive contents;
    // Creating takes the exclusive lock before the lookup, so two processes that create the same
    // key cannot both find it missing and overwrite each other's file.
    RegistryHiveFile file(hive, create ? RegistryHiveFile::LockMode::Exclusive : RegistryHiveFile::LockMode::Shared);
    const RegistryStatus loaded = file.Load(contents);
    if (loaded != RegistryStatus::Success)
        return loaded;
    // An existing key is returned without a save. Asking for software\lumivore when
    // Software\Lumivore is stored gives back the stored spelling.
    if (const RegistryKeyRecord* record = contents.Find(components)) {
        storedComponents = record->components;
        return RegistryStatus::Success;
    }
    if (!create)
        return RegistryStatus::NotFound;
    bool created = false;
    storedComponents = contents.Create(components, created).components;
    return file.Save(contents);
}

} // namespace

// The handle is checked before the names, so a closed key gives InvalidArgument even with a bad
// name, and both are settled before the file is locked. The file object lives until use returns,
// which keeps the lock held over a Save made inside use. With exclusive set, opening a second
// RegistryHiveFile there would wait forever on the first one's lock.
template <class Use>
RegistryStatus RegistryKey::UseRecord(uint32_t needed, bool exclusive, bool namesValid, Use use) const
{
    if (const RegistryStatus usable = CheckUse(open, access, needed); usable != RegistryStatus::Success)
        return usable;
    if (!namesValid)
        return RegistryStatus::InvalidName;
    RegistryHive contents;
    RegistryHiveFile file(hive, exclusive ? RegistryHiveFile::LockMode::Exclusive : RegistryHiveFile::LockMode::Shared);
    RegistryKeyRecord* record = nullptr;
    if (const RegistryStatus found = LoadKey(file, contents, components, record); found != RegistryStatus::Success)
        return found;
    return use(contents, file, *record);
}

RegistryStatus RegistryKey::Open(RegistryHiveId hive, const char* path, uint32_t access, RegistryKey& key)
{
    std::vector<std::string> components;
    if (!RegistryHive::SplitPath(path, components))
        return RegistryStatus::InvalidName;
    return key.Attach(hive, components, access, false);
}

RegistryStatus RegistryKey::Create(RegistryHiveId hive, const char* path, uint32_t access, RegistryKey& key)
{
    std::vector<std::string> components;
    if (!RegistryHive::SplitPath(path, components))
        return RegistryStatus::InvalidName;
    return key.Attach(hive, components, access, true);
}

RegistryStatus RegistryKey::Attach(RegistryHiveId keyHive, const std::vector<std::string>& path, uint32_t keyAccess,
                                   bool create)
{
    std::vector<std::string> stored;
    const RegistryStatus status = OpenPath(keyHive, path, create, stored);
    if (status != RegistryStatus::Success)
        return status;
    // The members change only after success, so a failed open leaves the key as it was, still open
    // if it was before.
    hive = keyHive;
    components = std::move(stored);
    access = keyAccess;
    open = true;
    return RegistryStatus::Success;
}

void RegistryKey::Close()
{
    components.clear();
    access = 0;
    open = false;
}

RegistryStatus RegistryKey::OpenSubKey(const char* path, uint32_t subKeyAccess, RegistryKey& key) const
{
    if (!open)
        return RegistryStatus::InvalidArgument;
    std::vector<std::string> joined;
    if (!JoinPath(components, path, joined))
        return RegistryStatus::InvalidName;
    return key.Attach(hive, joined, subKeyAccess, false);
}

RegistryStatus RegistryKey::CreateSubKey(const char* path, uint32_t subKeyAccess, RegistryKey& key) const
{
    std::vector<std::string> joined;
    // The result is passed on rather than returned at once, so UseRecord can report a closed key
    // or a missing right first.
    const bool valid = JoinPath(components, path, joined);
    // A key deleted meanwhile is not brought back by creating below it: the
    // record of this key must still be there.
    return UseRecord(RegistryAccess::CreateSubKey, true, valid,
                     [&](RegistryHive& contents, RegistryHiveFile& file, RegistryKeyRecord&) {
                         bool created = false;
                         // Adding a key can move the records in the hive's vector, so a reference
                         // to this key's own record would not survive the call.
                         const RegistryKeyRecord& record = contents.Create(joined, created);
                         // A separate object is filled and moved into key last, so a failed save
                         // leaves key untouched.
                         RegistryKey opened;
                         opened.components = record.components;
                         if (created) {
                             const RegistryStatus saved = file.Save(contents);
                             if (saved != RegistryStatus::Success)
                                 return saved;
                         }
                         opened.hive = hive;
                         opened.access = subKeyAccess;
                         opened.open = true;
                         key = std::move(opened);
                         return RegistryStatus::Success;
                     });
}

RegistryStatus RegistryKey::QueryValue(const char* name, RegistryValueType* type, void* data, uint32_t* size) const
{
    if (data && !size)
        return RegistryStatus::InvalidArgument;
    return UseRecord(RegistryAccess::QueryValue, false, ValidValueName(name),
                     [&](RegistryHive&, RegistryHiveFile&, RegistryKeyRecord& record) {
                         const RegistryValueRecord* value = RegistryHive::FindValue(record, ValueName(name));
                         if (!value)
                             return RegistryStatus::NotFound;
                         if (type)
                             *type = value->type;
                         const uint32_t stored = static_cast<uint32_t>(value->data.size());
                         // A stored value of 4 bytes and a *size of 2 set *size to 4 and return
                         // MoreData with data untouched, though type is already filled in. With
                         // data null the size is reported and the call succeeds.
                         if (data && *size < stored) {
                             *size = stored;
                             return RegistryStatus::MoreData;
                         }
                         if (data && stored > 0)
                             std::memcpy(data, value->data.data(), stored);
                         if (size)
                             *size = stored;
                         return RegistryStatus::Success;
                     });
}

RegistryStatus RegistryKey::SetValue(const char* name, RegistryValueType type, const void* data, uint32_t size) const
{
    if ((!data && size > 0) || size > RegistryLimits::ValueDataSize)
        return RegistryStatus::InvalidArgument;
    // None is refused, and an Integer must have 4 bytes. String data is taken as it comes, without
    // a check for a terminator.
    if (type != RegistryValueType::String && type != RegistryValueType::Binary
        && !(type == RegistryValueType::Integer && size == 4))
        return RegistryStatus::InvalidArgument;
    return UseRecord(RegistryAccess::SetValue, true, ValidValueName(name),
                     [&](RegistryHive& contents, RegistryHiveFile& file, RegistryKeyRecord& record) {
                         RegistryHive::SetValue(record, ValueName(name), type, static_cast<const uint8_t*>(data), size);
                         return file.Save(contents);
                     });
}

RegistryStatus RegistryKey::DeleteValue(const char* name) const
{
    return UseRecord(RegistryAccess::SetValue, true, ValidValueName(name),
                     [&](RegistryHive& contents, RegistryHiveFile& file, RegistryKeyRecord& record) {
                         if (!RegistryHive::RemoveValue(record, ValueName(name)))
                             return RegistryStatus::NotFound;
                         return file.Save(contents);
                     });
}

RegistryStatus RegistryKey::EnumerateSubKey(uint32_t index, std::string& name) const
{
    return UseRecord(RegistryAccess::EnumerateSubKeys, false, true,
                     [&](RegistryHive& contents, RegistryHiveFile&, RegistryKeyRecord&) {
                         // The names are taken anew from the file on each call, so an index refers
                         // to the present state: when the sub-key at 0 is deleted, the one at 1
                         // becomes 0.
                         const std::vector<std::string> names = contents.SubKeyNames(components);
                         if (index >= names.size())
                             return RegistryStatus::NoMoreItems;
                         name = names[index];
                         return RegistryStatus::Success;
                     });
}

RegistryStatus RegistryKey::EnumerateValue(uint32_t index, std::string& name, RegistryValueType* type) const
{
    return UseRecord(RegistryAccess::QueryValue, false, true,
                     [&](RegistryHive&, RegistryHiveFile&, RegistryKeyRecord& record) {
                         if (index >= record.values.size())
                             return RegistryStatus::NoMoreItems;
                         name = record.values[index].name;
                         if (type)
                             *type = record.values[index].type;
                         return RegistryStatus::Success;
                     });
}

RegistryStatus RegistryKey::DeleteSubKey(const char* path) const
{
    if (const RegistryStatus usable = CheckUse(open, access, RegistryAccess::CreateSubKey);
        usable != RegistryStatus::Success)
        return usable;
    std::vector<std::string> joined;
    // An empty path would name this key itself, so it is refused here rather than passed to
    // JoinPath, which accepts it.
    if (!path || !*path || !JoinPath(components, path, joined))
        return RegistryStatus::InvalidName;
    RegistryHive contents;
    RegistryHiveFile file(hive, RegistryHiveFile::LockMode::Exclusive);
    const RegistryStatus loaded = file.Load(contents);
    if (loaded != RegistryStatus::Success)
        return loaded;
    // No record of this key is looked up first: if it is gone, so is everything below it, and
    // Remove finds nothing.
    if (!contents.Remove(joined))
        return RegistryStatus::NotFound;
    return file.Save(contents);
}

} // namespace OxPlatform
