#pragma once
// Folders, the working folder, the temporary folder and free space.
#include <cstdint>
#include <string>
#include <vector>

namespace OxPlatform {

enum class PathKind { Missing, File, Folder };

// Follows symbolic links, as attribute queries do.
PathKind GetPathKind(const char* path);
// True for anything, a dangling link included.
bool PathExists(const char* path);
// The names in a folder, without "." and "..", in byte order.
bool ListFolder(const char* path, std::vector<std::string>* names);
bool MakeDirectory(const char* path);
bool RemoveDirectory(const char* path);
bool GetCurrentDirectory(std::string* path);
bool SetCurrentDirectory(const char* path);
// $TMPDIR when it names a folder, else /tmp; always with a trailing '/'.
std::string TemporaryFolder();
// Bytes free to an unprivileged caller on the folder's volume.
bool GetAvailableBytes(const char* folder, uint64_t* bytes);

} // namespace OxPlatform
