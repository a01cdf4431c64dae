#pragma once
// Copying and deleting single files.
namespace OxPlatform {

// Copies a regular file. The copy is written to a temporary file beside the
// destination and then moved onto it, so a failed copy never leaves a
// partial destination. Without overwrite an existing destination fails and
// is left as it was. False on any failure.
bool CopyFile(const char* source, const char* destination, bool overwrite);
// Deletes a file; folders are refused.
bool DeleteFile(const char* path);

} // namespace OxPlatform
