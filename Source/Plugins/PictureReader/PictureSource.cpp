/*
 * Gives decoders one way to read from a file or from memory, and allocates their pixel buffers.
 * m_Position is the position that counts for both kinds; a file is moved to it before each read. A
 * file that cannot be opened sets m_Failed, after which reads deliver nothing and moves fail.
 */
#include "PictureSource.h"

#include <cstring>

#include "DecodedPicture.h"

// Null stands for a size of 0, a size above PictureMaximumBytes and a failed allocation alike.
PictureBuffer AllocatePictureBuffer(uint64_t bytes, uint8_t fill)
{
    if (bytes == 0 || bytes > PictureMaximumBytes)
        return nullptr;
    PictureBuffer buffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes))));
    if (buffer)
        std::memset(buffer.get(), fill, static_cast<size_t>(bytes));
    return buffer;
}

PictureSource::PictureSource(const void* bytes, int64_t size)
    : m_Memory(static_cast<const uint8_t*>(bytes)), m_Size(bytes && size > 0 ? size : 0)
{
}

PictureSource::PictureSource(const char* fileName)
{
    m_File = fileName ? std::fopen(fileName, "rb") : nullptr;
    m_Failed = !m_File;
    if (m_File && fseeko(m_File, 0, SEEK_END) == 0) {
        const int64_t size = ftello(m_File);
        m_Size = size > 0 ? size : 0;
    }
    if (m_File)
        fseeko(m_File, 0, SEEK_SET);
}

PictureSource::~PictureSource()
{
    if (m_File)
        std::fclose(m_File);
}

int64_t PictureSource::ReadAvailable(void* out, int64_t count)
{
    if (m_Failed || count <= 0)
        return 0;
    int64_t delivered = 0;
    if (m_File) {
        // Seek, Skip and ReadAt change only m_Position, so the file's own position may be out of
        // date.
        if (fseeko(m_File, m_Position, SEEK_SET) != 0)
            return 0;
        delivered = static_cast<int64_t>(std::fread(out, 1, static_cast<size_t>(count), m_File));
    } else if (m_Position < m_Size) {
        delivered = m_Size - m_Position < count ? m_Size - m_Position : count;
        std::memcpy(out, m_Memory + m_Position, static_cast<size_t>(delivered));
    }
    m_Position += delivered;
    return delivered;
}

bool PictureSource::Read(void* out, int64_t count)
{
    // Asking for more than is left fails before anything is read, so the position stays where it
    // was.
    if (count < 0 || count > Remaining())
        return false;
    return ReadAvailable(out, count) == count;
}

bool PictureSource::Seek(int64_t position)
{
    if (m_Failed || position < 0)
        return false;
    // Positions past the end are accepted; Remaining is then 0, and reading even one byte fails.
    m_Position = position;
    return true;
}

bool PictureSource::Skip(int64_t delta)
{
    if (m_Failed)
        return false;
    const int64_t target = m_Position + delta;
    if (target < 0) {
        if (m_File)
            return false;
        m_Position = 0;
        return true;
    }
    m_Position = target;
    return true;
}

bool PictureSource::ReadAt(int64_t position, void* out, int64_t count)
{
    const int64_t kept = m_Position;
    const bool read = Seek(position) && Read(out, count);
    m_Position = kept;
    return read;
}
