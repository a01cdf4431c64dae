#pragma once
// A whole file mapped read-only.
#include <cstdint>

namespace OxPlatform {

constexpr int InvalidFile = -1;

// Regular files only; InvalidFile when it cannot be opened.
int OpenFileForReading(const char* path);
bool GetFileSize(int file, uint64_t* size);
// Null when the view cannot be made; an empty file has none.
const void* MapWholeFile(int file, uint64_t size);
void UnmapFile(const void* base, uint64_t size);
void CloseFile(int file);

} // namespace OxPlatform
