/*
 * Serves byte reads at any offset from an open descriptor or a private memory copy. ReadAt, the
 * path that Read also takes, gets its bytes through ReadRaw, which joins stored bytes from
 * ReadStored with padding zeros, and then lays the replaced word over the result. Both opening
 * methods call Close first, so PadTo and ReplaceWord have to come after opening.
 */
#include "WaveByteSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "NuDataPath.h"

WaveByteSource::~WaveByteSource() { Close(); }

bool WaveByteSource::OpenFile(const char* path)
{
    Close();
    const std::string resolved = NuDataPath::Resolve(path);
    std::error_code error;
    // open() with O_RDONLY can succeed on a folder, so folders are turned away here; the
    // error_code overload keeps a missing path from throwing.
    if (resolved.empty() || std::filesystem::is_directory(resolved, error))
        return false;
    m_File = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_File < 0)
        return false;
    m_Length = ::lseek(m_File, 0, SEEK_END);
    if (m_Length < 0) {
        Close();
        return false;
    }
    m_StoredLength = m_Length;
    return true;
}

bool WaveByteSource::OpenMemory(const void* data, size_t size)
{
    Close();
    try {
        m_Memory.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_InMemory = 1;
    m_Length = static_cast<int64_t>(size);
    m_StoredLength = m_Length;
    return true;
}

void WaveByteSource::Close()
{
    if (m_File >= 0)
        ::close(m_File);
    m_File = -1;
    m_Memory = std::vector<uint8_t>();
    m_InMemory = 0;
    m_Length = 0;
    m_StoredLength = 0;
    m_Position = 0;
    // The offset alone switches the replacement off, so its four bytes can stay as they are.
    m_ReplacedOffset = -1;
}

// With 100 stored bytes padded to 112, a read of 20 at offset 90 takes 10 stored bytes and adds 10
// zeros.
size_t WaveByteSource::ReadRaw(int64_t offset, void* out, size_t size)
{
    if (offset < 0 || offset >= m_Length || size == 0)
        return 0;
    size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), m_Length - offset));
    const size_t stored = offset < m_StoredLength
                              ? static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), m_StoredLength - offset))
                              : 0;
    const size_t read = ReadStored(offset, out, stored);
    // A short stored read ends here, so zeros never stand in for bytes that failed to arrive.
    if (read < stored)
        return read;
    std::memset(static_cast<uint8_t*>(out) + stored, 0, size - stored);
    return size;
}

// Does no range check of its own: ReadRaw has already cut the range to the stored length.
size_t WaveByteSource::ReadStored(int64_t offset, void* out, size_t size)
{
    if (size == 0)
        return 0;
    if (m_InMemory) {
        std::memcpy(out, m_Memory.data() + offset, size);
        return size;
    }
    size_t read = 0;
    while (m_File >= 0 && read < size) {
        const ssize_t got = ::pread(m_File, static_cast<uint8_t*>(out) + read, size - read,
                                    static_cast<off_t>(offset + static_cast<int64_t>(read)));
        // An interrupted pread is retried; end of file or another error ends the loop with a short
        // count.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        read += static_cast<size_t>(got);
    }
    return read;
}

size_t WaveByteSource::ReadAt(int64_t offset, void* out, size_t size)
{
    const size_t read = ReadRaw(offset, out, size);
    if (m_ReplacedOffset < 0)
        return read;
    // The replaced word shows through wherever the read covers it.
    uint8_t* bytes = static_cast<uint8_t*>(out);
    for (int index = 0; index < 4; ++index) {
        const int64_t position = m_ReplacedOffset + index;
        // Tested byte by byte because a read may cover only part of the word: with the word at 40,
        // a read from 42 changes just its first two bytes.
        if (position >= offset && position < offset + static_cast<int64_t>(read))
            bytes[position - offset] = m_Replacement[index];
    }
    return read;
}

void WaveByteSource::PadTo(int64_t length)
{
    // Only m_Length grows; m_StoredLength still marks where the real bytes end.
    if (length > m_Length)
        m_Length = length;
}

// Holds one word at a time, so a second call supersedes the first.
void WaveByteSource::ReplaceWord(int64_t offset, uint32_t value)
{
    m_ReplacedOffset = offset;
    for (int index = 0; index < 4; ++index)
        m_Replacement[index] = static_cast<uint8_t>(value >> (8 * index));
}

int64_t WaveByteSource::Seek(int64_t offset, int whence)
{
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = m_Position;
    else if (whence == SEEK_END)
        base = m_Length;
    else if (whence != SEEK_SET)
        return -1;
    // Checked before adding, since signed overflow is undefined. A target past the end is
    // accepted, and Read there returns 0.
    if (offset > 0 && base > INT64_MAX - offset)
        return -1;
    const int64_t target = base + offset;
    if (target < 0)
        return -1;
    m_Position = target;
    return m_Position;
}

int64_t WaveByteSource::Read(void* out, int64_t size)
{
    if (size <= 0)
        return 0;
    const size_t read = ReadAt(m_Position, out, static_cast<size_t>(size));
    m_Position += static_cast<int64_t>(read);
    return static_cast<int64_t>(read);
}
