#pragma once
// Where a picture decoder reads from: a file (stdio, "rb") or a block of
// memory. Reads succeed only when every asked byte was delivered; sizes and
// positions are 64-bit throughout.
#include <cstdint>
#include <cstdio>

class PictureSource
{
public:
    // A memory source over size bytes (a negative size counts as 0).
    PictureSource(const void* bytes, int64_t size);
    // A file source; IsOpen tells whether the file could be opened.
    explicit PictureSource(const char* fileName);
    ~PictureSource();
    PictureSource(const PictureSource&) = delete;
    PictureSource& operator=(const PictureSource&) = delete;

    bool IsOpen() const { return !m_Failed; }
    bool Read(void* out, int64_t count);
    // Delivers what is there of count bytes and returns how many came.
    int64_t ReadAvailable(void* out, int64_t count);
    bool Seek(int64_t position);
    // A memory skip before the start goes to position 0.
    bool Skip(int64_t delta);
    int64_t Tell() const { return m_Position; }
    int64_t Size() const { return m_Size; }
    int64_t Remaining() const { return m_Position < m_Size ? m_Size - m_Position : 0; }
    // Reads at an absolute position without moving.
    bool ReadAt(int64_t position, void* out, int64_t count);

private:
    std::FILE* m_File = nullptr;
    const uint8_t* m_Memory = nullptr;
    int64_t m_Size = 0;
    int64_t m_Position = 0;
    bool m_Failed = false;
};
