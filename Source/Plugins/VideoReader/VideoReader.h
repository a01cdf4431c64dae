#pragma once
// The AVI movie reader: opens a file, builds the first video stream's frame
// table and decodes frames by index into one 32-bit frame buffer, bottom row
// first.
#include <memory>
#include <vector>

#include "AviFile.h"
#include "IFrameDecoder.h"
#include "OXMovieReader.h"

class VideoReader : public OXMovieReader
{
public:
    static constexpr int MaximumSide = 16384;
    static constexpr int64_t MaximumFrameBytes = 0x10000000;

    VideoReader();
    ~VideoReader() override;

    void Release() override;
    OXPluginInfo* GetInfo() override;
    int GetOptionCount() override { return 0; }
    const char* GetOptionText(int) override { return nullptr; }
    int GetReaderFlags() override;

    int GetFrameCount() override;
    int GetMovieLength() override;
    // 0 opened, 2 for a null or empty name, 3 for anything else.
    int OpenFile(const char* fileName) override;
    int OpenMemory(void* memory, int size) override;
    int OpenAsync(const char* fileName) override;
    // 0 with the frame, 1 for bad arguments, 2 when it cannot be decoded.
    int ReadFrame(int frame, OXMovieProperties** properties) override;

    // The plug-in's one info.
    static OXPluginInfo* Info();

private:
    void ResetReader();
    int OpenParsed();
    bool DecodeOne(int frame);
    bool StepTo(int frame);

    OXMovieProperties m_Properties;
    AviFile m_File;
    std::unique_ptr<IFrameDecoder> m_Decoder;
    const AviStream* m_Video = nullptr;
    int m_FrameCount = 0;
    int64_t m_Stride = 0;
    std::vector<uint8_t> m_Frame;
    std::vector<uint8_t> m_Packet;
    int m_LastFrame = -1;
};
