#pragma once
// The RIFF structure of an AVI file: its headers, streams and indexes, read
// with a stack of open lists whose ends no read passes, and the frame tables
// built from the OpenDML indexes or the legacy "idx1".
#include <cstdint>
#include <cstdio>
#include <vector>

#include "AviStream.h"

class AviFile
{
public:
    static constexpr int MaximumStreams = 64;

    AviFile() = default;
    ~AviFile();
    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;

    // Opens and parses the file and builds the frame tables; false (and the
    // file closed) when it is not an AVI this reader can use.
    bool Open(const char* fileName);
    void Close();
    bool IsOpen() const { return m_Opened; }

    const std::vector<AviStream>& Streams() const { return m_Streams; }
    int64_t FileSize() const { return m_FileSize; }
    // Reads size bytes at an absolute position; false unless all are there.
    bool ReadAt(int64_t position, void* out, int64_t size);

private:
    struct Chunk
    {
        uint32_t Id = 0;
        uint32_t Size = 0;
        uint32_t Form = 0; // lists only
        int64_t Start = 0; // of the header
        int64_t Data = 0;  // after the form type for lists
        bool IsList = false;
    };

    int64_t Limit() const;
    bool ReadChunk(Chunk& chunk);
    void EnterList(const Chunk& chunk);
    void LeaveList();
    bool SkipChunk(const Chunk& chunk);
    bool ReadData(const Chunk& chunk, void* out, int64_t size);

    bool ParseFile();
    bool ParseHeaderList();
    bool ParseStreamList();
    bool ReadStreamHeader(const Chunk& chunk, AviStream& stream);
    bool ReadStreamFormat(const Chunk& chunk, AviStream& stream);
    bool ReadStreamIndex(const Chunk& chunk, AviStream& stream);

    bool BuildFrameTables();
    bool BuildOpenDmlTables();
    int ReadStandardIndex(int64_t position, int64_t size, AviStream& stream, std::vector<AviFrameEntry>& table);
    bool BuildLegacyTables();

    std::FILE* m_File = nullptr;
    int64_t m_FileSize = 0;
    int64_t m_Position = 0;
    std::vector<int64_t> m_ListEnds;
    uint8_t m_MainHeader[56] = {};
    bool m_HasMainHeader = false;
    int64_t m_MoviData = 0;
    int64_t m_MoviEnd = 0;
    bool m_HasMovi = false;
    int64_t m_LegacyIndexData = 0;
    int64_t m_LegacyIndexSize = 0;
    std::vector<AviStream> m_Streams;
    bool m_Opened = false;
};
