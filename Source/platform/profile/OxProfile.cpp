/*
 * Loads the whole profile file on each call, lets a ProfileDocument find or change entries in its
 * text, and keeps nothing between calls. Integer reads go through the string read and then parse
 * its result; a single write is a batch of one. A missing file and an unreadable one both read as
 * the default, but only the missing one may be written, so existing content that can't be read is
 * not replaced.
 */
#include "OxProfile.h"

#include "OxFileWrite.h"
#include "OxProfileDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace OxPlatform {

namespace {

enum class FileState { Missing, Read, Unreadable };

FileState ReadWholeFile(const char* path, std::string& text)
{
    struct stat status;
    if (::stat(path, &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    // Directories, pipes and devices are refused before opening, since a pipe could block the
    // read.
    if (!S_ISREG(status.st_mode))
        return FileState::Unreadable;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return FileState::Unreadable;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return file.bad() ? FileState::Unreadable : FileState::Read;
}

bool FindValue(const char* section, const char* key, const char* path, std::string& value)
{
    if (!section || !key || !path)
        return false;
    std::string text;
    if (ReadWholeFile(path, text) != FileState::Read)
        return false;
    return ProfileDocument(text).Find(section, key, value);
}

void RemoveEnclosingQuotes(std::string& value)
{
    // The size test keeps a lone quote from matching itself as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
}

int DigitValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'z')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'Z')
        return character - 'A' + 10;
    return 99;
}

int ParseProfileNumber(const char* text)
{
    // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as blanks.
    while (*text && static_cast<unsigned char>(*text) <= ' ')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    int base = 10;
    // text[1] is read only after a '0', so an empty text is not overrun. The prefix letter must be
    // lower case: "0X10" stops at the X and gives 0.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
        base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
        text += 2;
    }
    uint32_t result = 0;
    for (; *text; ++text) {
        const int digit = DigitValue(*text);
        if (digit >= base)
            break;
        result = result * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    // Negating as unsigned avoids signed overflow: "-5" becomes 4294967291, which converts to -5.
    return static_cast<int>(negative ? 0u - result : result);
}

} // namespace

size_t ReadProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                         size_t capacity, const char* path)
{
    if (!buffer || capacity == 0)
        return 0;
    std::string value;
    if (FindValue(section, key, path, value))
        RemoveEnclosingQuotes(value);
    else
        value = defaultValue ? defaultValue : "";
    // One byte stays free for the terminator: capacity 4 and "hello" copy "hel" and return 3.
    const size_t copied = std::min(value.size(), capacity - 1);
    std::memcpy(buffer, value.data(), copied);
    buffer[copied] = 0;
    return copied;
}

int ReadProfileInt(const char* section, const char* key, int defaultValue, const char* path)
{
    // The Win32 reader parses what fits a buffer of 30 characters.
    char text[30];
    if (ReadProfileString(section, key, "", text, sizeof(text), path) == 0)
        return defaultValue;
    return ParseProfileNumber(text);
}

bool WriteProfileString(const char* section, const char* key, const char* value, const char* path)
{
    const ProfileValue single{section, key, value};
    return WriteProfileStrings(&single, 1, path);
}

bool WriteProfileStrings(const ProfileValue* values, size_t count, const char* path)
{
    if (!values || !path || !path[0])
        return false;
    // All names are checked before the file is touched, so a null one changes nothing.
    for (size_t index = 0; index < count; ++index)
        if (!values[index].section || !values[index].key)
            return false;
    std::string text;
    if (ReadWholeFile(path, text) == FileState::Unreadable)
        return false;
    ProfileDocument document(text);
    // A null value is stored as empty and does not remove the key.
    for (size_t index = 0; index < count; ++index)
        document.Set(values[index].section, values[index].key, values[index].value ? values[index].value : "");
    const std::string written = document.Text();
    AtomicFileWriter writer;
    // Commit is reached only when opening and writing both succeeded.
    return writer.Open(path) && writer.Write(written.data(), written.size()) && writer.Commit();
}

} // namespace OxPlatform
