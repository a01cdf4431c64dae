#pragma once
// Writing files without ever leaving a user's file half written: a
// replacement is written beside the file and renamed over it once every
// byte is on disk.
#include <cstddef>
#include <string>

namespace OxPlatform {

// True when the file could be written or created: an existing regular file
// the caller may write, or a missing one in a folder the caller may write.
// Creates nothing.
bool CanWriteFile(const char* path);

// True when a replacement may be renamed over the path: nothing is there
// yet, or a regular file the caller may write, or may make writable as its
// owner. A file the caller can neither write nor change the mode of keeps
// its protection: renaming over it, which only the folder's permissions
// govern, would bypass it.
bool MayReplaceFile(const char* path);

// A new file that replaces the one at its path when committed. Until then
// the previous file is untouched; a writer destroyed uncommitted removes its
// temporary file.
class AtomicFileWriter
{
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Makes the temporary file in the target's folder.
    bool Open(const char* path);
    bool IsOpen() const { return m_Descriptor >= 0; }
    // False when not every byte was written; later writes then fail too.
    bool Write(const void* data, size_t size);
    // Flushes, closes and renames over the target. False, and the target
    // left as it was, when any of it failed or a write had failed.
    bool Commit();
    void Abandon();

private:
    int m_Descriptor = -1;
    bool m_Failed = false;
    std::string m_Path;
    std::string m_TemporaryPath;
};

// Writes a file named leafName inside folder, refusing to follow a symbolic
// link at either; an existing file of the name is replaced. False when the
// file could not be made or not every byte was written.
bool WriteFileInFolder(const char* folder, const char* leafName, const void* data, size_t size);

} // namespace OxPlatform
