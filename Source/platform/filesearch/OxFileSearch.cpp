/*
 * A search reads its whole folder up front, filters and sorts the names into a list on the heap,
 * and then hands the entries out one at a time. FileSearchFirst has OpenSearch build that list and
 * returns its address as the handle, FileSearchNext moves a cursor through it, and FileSearchClose
 * frees it. A handle other than -1 must be closed once and not used afterwards. No lock is taken,
 * so two threads must not step the same handle at once.
 */
#include "OxFileSearch.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace OxPlatform {

namespace {

struct FileSearch
{
    std::vector<FileSearchRecord> entries;
    // Index of the entry to hand out next; it equals entries.size() once the search is exhausted.
    size_t next = 0;
};

// Folds only A to Z, whatever the locale. The bytes of a UTF-8 sequence pass through unchanged, so
// accented letters still differ by case.
char AsciiLowered(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (size_t index = 0; index < suffix.size(); ++index) {
        if (AsciiLowered(text[text.size() - suffix.size() + index]) != AsciiLowered(suffix[index]))
            return false;
    }
    return true;
}

// Matches greedily with a single point of return: on a mismatch the latest '*' takes one more
// character of the name and matching resumes behind it. With "a*bc" against "abbc" the star first
// takes nothing, 'c' fails against the second 'b', then the star takes one 'b' and "bc" fits the
// rest.
bool WildcardMatches(std::string_view pattern, std::string_view name)
{
    size_t patternIndex = 0;
    size_t nameIndex = 0;
    size_t starIndex = std::string_view::npos;
    size_t starNameIndex = 0;
    while (nameIndex < name.size()) {
        // Tested before the literal comparison, so that a '*' occurring in a file name cannot use
        // up the wildcard as an ordinary character.
        if (patternIndex < pattern.size() && pattern[patternIndex] == '*') {
            starIndex = patternIndex++;
            starNameIndex = nameIndex;
        } else if (patternIndex < pattern.size()
                   && (pattern[patternIndex] == '?' || AsciiLowered(pattern[patternIndex]) == AsciiLowered(name[nameIndex]))) {
            ++patternIndex;
            ++nameIndex;
        } else if (starIndex != std::string_view::npos) {
            patternIndex = starIndex + 1;
            nameIndex = ++starNameIndex;
        } else {
            return false;
        }
    }
    // The name is used up here, so the rest of the pattern may hold nothing but stars, which also
    // match an empty rest.
    while (patternIndex < pattern.size() && pattern[patternIndex] == '*')
        ++patternIndex;
    return patternIndex == pattern.size();
}

// The suffix is recognised in either case: "plug*.DLL" becomes "plug*.so", while "*.dl?" stays as
// written.
std::string PlatformPattern(std::string_view pattern)
{
    constexpr std::string_view moduleSuffix = ".dll";
    std::string platformPattern(pattern);
    if (EndsWithIgnoringCase(pattern, moduleSuffix)) {
        platformPattern.resize(pattern.size() - moduleSuffix.size());
        platformPattern.append(".so");
    }
    return platformPattern;
}

// The shortcut for "*.*" is needed because WildcardMatches would insist on a dot, and a name such
// as "README" has none.
bool NameMatches(const std::string& pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    return WildcardMatches(pattern, name);
}

enum class EntryKind { File, Folder, Other };

EntryKind KindOf(int folderDescriptor, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return EntryKind::Folder;
    if (entry.d_type == DT_REG)
        return EntryKind::File;
    struct stat status;
    if (entry.d_type == DT_UNKNOWN) {
        // Some file systems leave the type unknown. The link itself is examined here, not its
        // target, or a link to a folder would pass as a real folder.
        if (fstatat(folderDescriptor, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Other;
        if (S_ISDIR(status.st_mode))
            return EntryKind::Folder;
        if (S_ISREG(status.st_mode))
            return EntryKind::File;
        // Only a link goes on to the second call below, which follows it.
        if (!S_ISLNK(status.st_mode))
            return EntryKind::Other;
    } else if (entry.d_type != DT_LNK) {
        return EntryKind::Other;
    }
    // A link counts only when it leads to a regular file.
    if (fstatat(folderDescriptor, entry.d_name, &status, 0) != 0)
        return EntryKind::Other;
    return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Other;
}

// Names that differ only in case fall back to byte order, so the sort result is fixed: "README"
// comes before "Readme" because 'E' is less than 'e'. The loop ends at the terminators, which both
// names reach at the same index if nothing differed before.
bool ComesBefore(const FileSearchRecord& left, const FileSearchRecord& right)
{
    for (size_t index = 0;; ++index) {
        const char leftCharacter = AsciiLowered(left.name[index]);
        const char rightCharacter = AsciiLowered(right.name[index]);
        if (leftCharacter != rightCharacter)
            return static_cast<unsigned char>(leftCharacter) < static_cast<unsigned char>(rightCharacter);
        if (leftCharacter == 0)
            return std::strcmp(left.name, right.name) < 0;
    }
}

// The entry from readdir is valid only until the next call on the folder, hence the copy into a
// record.
void ReadMatchingEntries(DIR* folder, const std::string& pattern, std::vector<FileSearchRecord>* entries)
{
    const int folderDescriptor = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        const size_t nameLength = std::strlen(entry->d_name);
        // A name that does not fit with its terminator is left out, since a shortened one would no
        // longer name the file.
        if (nameLength >= sizeof(FileSearchRecord::name))
            continue;
        if (!NameMatches(pattern, std::string_view(entry->d_name, nameLength)))
            continue;
        const bool isDots = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
        const EntryKind kind = isDots ? EntryKind::Folder : KindOf(folderDescriptor, *entry);
        if (kind == EntryKind::Other)
            continue;
        FileSearchRecord record;
        std::memcpy(record.name, entry->d_name, nameLength + 1);
        record.isFolder = kind == EntryKind::Folder;
        entries->push_back(record);
    }
}

// Reads the whole folder at once, so the order can be sorted and a folder
// changed during the scan does not disturb it.
FileSearch* OpenSearch(const char* searchPattern)
{
    const std::string_view search(searchPattern);
    const size_t separator = search.rfind('/');
    std::string folderPath(1, '.');
    if (separator == 0)
        folderPath.assign(1, '/');
    else if (separator != std::string_view::npos)
        folderPath.assign(search.data(), separator);
    const std::string pattern = PlatformPattern(separator == std::string_view::npos ? search : search.substr(separator + 1));

    DIR* folder = opendir(folderPath.c_str());
    if (!folder)
        return nullptr;
    std::vector<FileSearchRecord> entries;
    // Growing the list can throw, and nothing else owns the open folder, so it is closed here
    // before the exception travels on.
    try {
        ReadMatchingEntries(folder, pattern, &entries);
    } catch (...) {
        closedir(folder);
        throw;
    }
    closedir(folder);
    // An empty list is never returned, which lets FileSearchFirst take the first entry without a
    // check.
    if (entries.empty())
        return nullptr;
    std::sort(entries.begin(), entries.end(), ComesBefore);
    FileSearch* fileSearch = new FileSearch;
    fileSearch->entries = std::move(entries);
    return fileSearch;
}

} // namespace

// The record is written only on success; with -1 it keeps its old content.
intptr_t FileSearchFirst(const char* searchPattern, FileSearchRecord* record)
{
    if (!searchPattern || !record)
        return -1;
    // The engine above never sees an exception: a search without memory fails.
    FileSearch* fileSearch = nullptr;
    try {
        fileSearch = OpenSearch(searchPattern);
    } catch (...) {
        return -1;
    }
    if (!fileSearch)
        return -1;
    *record = fileSearch->entries[fileSearch->next++];
    return reinterpret_cast<intptr_t>(fileSearch);
}

// Any handle other than -1 is taken as the address of an open search. At the end the record stays
// as it was, and further calls keep returning false.
bool FileSearchNext(intptr_t handle, FileSearchRecord* record)
{
    if (handle == -1 || !record)
        return false;
    FileSearch* fileSearch = reinterpret_cast<FileSearch*>(handle);
    if (fileSearch->next >= fileSearch->entries.size())
        return false;
    *record = fileSearch->entries[fileSearch->next++];
    return true;
}

// Accepts -1, so the result of a failed FileSearchFirst may be passed in as well.
void FileSearchClose(intptr_t handle)
{
    if (handle != -1)
        delete reinterpret_cast<FileSearch*>(handle);
}

} // namespace OxPlatform
