#pragma once
// The bytes a wave reader decodes: an open file or a private copy of a
// memory block, read at any offset, optionally padded with zeros. A data chunk whose header gives no
// length (written through a pipe, or never finished) can be shown with the
// length of what follows it, so the decoder sees a sound it can read.
#include <cstddef>
#include <cstdint>
#include <vector>

class WaveByteSource
{
public:
    WaveByteSource() = default;
    ~WaveByteSource();
    WaveByteSource(const WaveByteSource&) = delete;
    WaveByteSource& operator=(const WaveByteSource&) = delete;

    // A path from data (its separators and letter case are resolved); a
    // folder does not open.
    bool OpenFile(const char* path);
    bool OpenMemory(const void* data, size_t size);
    void Close();

    int64_t Length() const { return m_Length; }
    // Reads up to size bytes at an offset; the count read.
    size_t ReadAt(int64_t offset, void* out, size_t size);
    // The 32-bit little-endian value that the bytes at an offset are read as.
    void ReplaceWord(int64_t offset, uint32_t value);
    // Zero bytes after the end up to the length, so that a block cut off at
    // the end of a file reaches the decoder whole.
    void PadTo(int64_t length);

    // Sequential reading for the decoder, from a position of its own.
    int64_t Seek(int64_t offset, int whence);
    int64_t Read(void* out, int64_t size);
    int64_t Tell() const { return m_Position; }

private:
    size_t ReadRaw(int64_t offset, void* out, size_t size);
    size_t ReadStored(int64_t offset, void* out, size_t size);

    int m_File = -1;
    std::vector<uint8_t> m_Memory;
    int m_InMemory = 0;
    int64_t m_Length = 0;
    int64_t m_StoredLength = 0;
    int64_t m_Position = 0;
    int64_t m_ReplacedOffset = -1;
    uint8_t m_Replacement[4] = {};
};
