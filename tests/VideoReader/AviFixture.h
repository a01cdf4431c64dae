#pragma once
// A small AVI writer for the files ffmpeg cannot make: RLE8 movies, OpenDML
// indexes of either kind, idx1 offsets from the file's start or from "movi",
// and damaged headers and indexes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FixtureBytes.h"

namespace AviTest {

// RIFF chunks and lists over the tests' byte writer.
class Bytes : public FixtureBytes
{
public:
    // A chunk of the id and these contents, padded to an even size.
    Bytes& Chunk(const char* id, const std::vector<uint8_t>& contents)
    {
        Id(id).U32(static_cast<uint32_t>(contents.size())).Append(contents);
        if (contents.size() % 2)
            U8(0);
        return *this;
    }
    Bytes& List(const char* type, const char* form, const std::vector<uint8_t>& contents)
    {
        Id(type).U32(static_cast<uint32_t>(contents.size() + 4)).Id(form).Append(contents);
        return *this;
    }
};

enum class Index
{
    LegacyFromMovie, // idx1 offsets relative to "movi"
    LegacyFromStart, // idx1 offsets from the file's start
    SuperIndex,      // "indx" of indexes pointing at an "ix00" chunk
    DirectIndex,     // "indx" holding the chunk entries itself
    None,
};

struct AviFixture
{
    std::string Compression = std::string(4, '\0'); // in strf
    std::string Handler = std::string(4, '\0');     // in strh
    int32_t Width = 4;
    int32_t Height = 4;
    uint32_t BitCount = 8;
    uint32_t Rate = 25;
    uint32_t Scale = 1;
    uint32_t StreamCount = 1; // in avih
    std::vector<uint32_t> Palette; // 0x00RRGGBB
    std::vector<std::vector<uint8_t>> Frames;
    Index Kind = Index::LegacyFromMovie;
    bool AlsoLegacy = false; // an idx1 beside the OpenDML index
    // Frames the idx1 lists, when it differs from the movie's (OpenDML tests).
    int LegacyFrames = -1;

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> streamHeader = StreamHeader();
        Bytes format;
        format.U32(40).U32(Width).U32(Height).U16(1).U16(BitCount).Append(Code(Compression)).U32(0).U32(0).U32(0);
        format.U32(static_cast<uint32_t>(Palette.size())).U32(0);
        for (const uint32_t colour : Palette)
            format.U8(colour).U8(colour >> 8).U8(colour >> 16).U8(0);

        // movi first, to know the frames' positions; the header list has a
        // fixed size so they do not move.
        const bool openDml = Kind == Index::SuperIndex || Kind == Index::DirectIndex;
        const size_t indxBytes = openDml ? 8 + 24 + 16 + (Kind == Index::DirectIndex ? 8 * Frames.size() : 0) : 0;
        const size_t hdrlBytes = 12 + (8 + 56) + 12 + (8 + 56) + (8 + format.Size()) + indxBytes;
        const size_t moviStart = 12 + hdrlBytes; // the "LIST" of movi
        const size_t moviData = moviStart + 12;

        Bytes movie;
        std::vector<size_t> frameChunks; // offsets within movie data
        for (const std::vector<uint8_t>& frame : Frames) {
            frameChunks.push_back(movie.Size());
            movie.Chunk("00dc", frame);
        }
        const size_t ixOffset = moviData + movie.Size();
        if (Kind == Index::SuperIndex)
            movie.Append(StandardIndex("ix00", frameChunks, moviData));

        Bytes indx;
        if (Kind == Index::SuperIndex) {
            indx.U16(4).U8(0).U8(0).U32(1).Id("00dc").U32(0).U32(0).U32(0);
            indx.U64(ixOffset).U32(static_cast<uint32_t>(8 + 24 + 8 * Frames.size())).U32(static_cast<uint32_t>(Frames.size()));
        } else if (Kind == Index::DirectIndex) {
            const std::vector<uint8_t> direct = StandardIndex("indx", frameChunks, moviData);
            indx.Append(std::vector<uint8_t>(direct.begin() + 8, direct.end()));
            indx.Append(std::vector<uint8_t>(16, 0)); // room the header list counted
        }

        Bytes strl;
        strl.Chunk("strh", streamHeader).Chunk("strf", format.Data());
        if (openDml)
            strl.Chunk("indx", indx.Data());
        Bytes hdrl;
        hdrl.Chunk("avih", MainHeader()).List("LIST", "strl", strl.Data());

        Bytes body;
        body.List("LIST", "hdrl", hdrl.Data()).List("LIST", "movi", movie.Data());
        if (Kind == Index::LegacyFromMovie || Kind == Index::LegacyFromStart || AlsoLegacy) {
            Bytes legacy;
            const size_t listed = LegacyFrames >= 0 ? static_cast<size_t>(LegacyFrames) : Frames.size();
            for (size_t frame = 0; frame < listed; ++frame) {
                const size_t base = Kind == Index::LegacyFromStart ? moviData : 4;
                legacy.Id("00dc").U32(0x10).U32(static_cast<uint32_t>(base + frameChunks[frame]));
                legacy.U32(static_cast<uint32_t>(Frames[frame].size()));
            }
            body.Chunk("idx1", legacy.Data());
        }
        Bytes file;
        file.List("RIFF", "AVI ", body.Data());
        return file.Data();
    }

private:
    static std::vector<uint8_t> Code(const std::string& fourcc)
    {
        std::vector<uint8_t> code(fourcc.begin(), fourcc.end());
        code.resize(4, 0);
        return code;
    }

    std::vector<uint8_t> MainHeader() const
    {
        Bytes header;
        header.U32(Rate ? 1000000 / Rate : 0).U32(0).U32(0).U32(0x10).U32(static_cast<uint32_t>(Frames.size()));
        header.U32(0).U32(StreamCount).U32(0).U32(Width).U32(Height < 0 ? -Height : Height);
        header.U32(0).U32(0).U32(0).U32(0);
        return header.Data();
    }

    std::vector<uint8_t> StreamHeader() const
    {
        Bytes header;
        header.Id("vids").Append(Code(Handler)).U32(0).U16(0).U16(0).U32(0).U32(Scale).U32(Rate).U32(0);
        header.U32(static_cast<uint32_t>(Frames.size())).U32(0).U32(0xFFFFFFFF).U32(0).U16(0).U16(0).U16(0).U16(0);
        return header.Data();
    }

    // An "ix" chunk (or an "indx" of chunks) of every frame; offsets point
    // at the frame data, from the "movi" data as base.
    std::vector<uint8_t> StandardIndex(const char* id, const std::vector<size_t>& frameChunks, size_t moviData) const
    {
        Bytes entries;
        for (size_t frame = 0; frame < Frames.size(); ++frame)
            entries.U32(static_cast<uint32_t>(frameChunks[frame] + 8)).U32(static_cast<uint32_t>(Frames[frame].size()));
        Bytes index;
        index.U16(2).U8(0).U8(1).U32(static_cast<uint32_t>(Frames.size())).Id("00dc").U64(moviData).U32(0);
        index.Append(entries.Data());
        Bytes chunk;
        chunk.Chunk(id, index.Data());
        return chunk.Data();
    }
};

} // namespace AviTest
