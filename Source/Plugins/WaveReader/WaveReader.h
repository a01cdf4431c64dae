#pragma once
// The WAV sound reader, over libsndfile. Plain PCM of 8, 16, 24 or 32 bits
// passes through byte for byte (8-bit stays unsigned, 24-bit stays packed);
// MS ADPCM, IEEE float of 32 and 64 bits, A-law, mu-law and IMA ADPCM are
// converted to 16-bit PCM; any other encoding yields no frames, even where
// libsndfile could decode it. Sound is handed out block by block, an eighth
// of a second at a time.
#include <cstdint>
#include <vector>

#include "OXSoundReader.h"
#include "OXWaveFormat.h"
#include "WaveByteSource.h"
#include "WaveFileHeader.h"

struct OXPluginInfo;
struct sf_private_tag;

class WaveReader : public OXSoundReader
{
public:
    WaveReader() = default;
    ~WaveReader() override;
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;

    static OXPluginInfo* PluginInfo();

    void Release() override;
    OXPluginInfo* GetInfo() override;
    int GetOptionCount() override { return 0; }
    const char* GetOptionText(int) override { return nullptr; }
    int GetReaderFlags() override;

    OXERROR OpenFile(const char* fileName) override;
    OXERROR Decode() override;
    OXERROR GetDataBuffer(uint8_t** buffer, int* size) override;
    OXERROR GetWaveFormat(OXWaveFormat* format) override;
    int GetDataSize() override;
    int GetDuration() override;
    OXERROR Play() override { return OX_OK; }
    OXERROR Stop() override { return OX_OK; }
    OXERROR Pause() override { return OX_OK; }
    OXERROR Resume() override { return OX_OK; }
    // A byte position of the decoded data.
    OXERROR Seek(int position) override;
    OXERROR OpenMemory(void* data, int size) override;

    int IsPassThrough() const { return m_PassThrough; }
    uint16_t GetSourceFormatTag() const { return m_SourceFormatTag; }
    uint16_t GetSourceBitsPerSample() const { return m_SourceBitsPerSample; }
    // Known for PCM and float sources only; 0 for the others.
    uint32_t GetSourceBytesPerFrame() const { return m_SourceBytesPerFrame; }
    uint32_t GetFrameCount() const { return m_TotalFrames; }
    uint32_t GetBlockFrames() const { return m_BlockFrames; }
    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }

private:
    void Close();
    OXERROR OpenDecoder();
    OXERROR SetUp();
    int IsConverted() const;
    uint64_t CountFramesByDecoding();
    void PadCutAdpcmBlock();
    uint64_t PaddingFrames(uint64_t frames) const;
    // Reads frames into the decode buffer; the number read.
    uint32_t ReadFrames(uint32_t frames);

    WaveByteSource m_Bytes;
    sf_private_tag* m_Decoder = nullptr;
    WaveFileHeader m_Header;
    OXWaveFormat m_OutputFormat;
    int m_PassThrough = 0;
    uint16_t m_SourceFormatTag = 0;
    uint16_t m_SourceBitsPerSample = 0;
    uint32_t m_SourceBytesPerFrame = 0;
    uint32_t m_TotalFrames = 0;
    uint64_t m_TotalBytes = 0;
    uint32_t m_CurrentFrame = 0;
    uint32_t m_BlockFrames = 0;
    // An MS ADPCM block cut off at the end of the data is padded to a whole
    // block for the decoder: the blocks then, and the whole frames the cut
    // block's own bytes hold.
    uint32_t m_PaddedBlocks = 0;
    uint32_t m_CutBlockFrames = 0;
    std::vector<uint8_t> m_DecodeBuffer;
    std::vector<float> m_FloatBuffer;
    int m_BlockBytes = 0;
};
