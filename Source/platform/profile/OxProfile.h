#pragma once
// Reading and writing single values of a profile (ini) file as the Win32
// private-profile functions do. Paths are native; a missing or unreadable
// file reads as empty.
#include <cstddef>

namespace OxPlatform {

// The value of the key, one pair of enclosing quotes ('"' or '\'') removed,
// cut to capacity - 1 bytes and terminated; the default (null: empty) when
// the file, the section or the key is missing. Returns the number of bytes
// copied, without the terminator.
size_t ReadProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                         size_t capacity, const char* path);

// The value read as a number: blanks skipped, a sign, then digits in base
// 10 or after "0x" in 16, "0o" in 8 and "0b" in 2, up to the first
// character that is no digit, with 32-bit wrap-around (so "12ab" is 12 and
// "abc" is 0). The default when the key is missing or its value empty.
int ReadProfileInt(const char* section, const char* key, int defaultValue, const char* path);

// Sets the key to the value, creating the file, the section or the key as
// needed and keeping every other line; the file is replaced atomically.
// False when an existing file cannot be read or the new one not written.
bool WriteProfileString(const char* section, const char* key, const char* value, const char* path);

struct ProfileValue {
    const char* section;
    const char* key;
    const char* value;
};

// Sets every key in turn as WriteProfileString does, with one replacement
// of the file for all of them.
bool WriteProfileStrings(const ProfileValue* values, size_t count, const char* path);

} // namespace OxPlatform
