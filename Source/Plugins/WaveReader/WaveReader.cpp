#include "WaveReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include <emmintrin.h>
#include <sndfile.h>

#include "OXPluginInfoRecord.h"
#include "OXPluginManager.h"

namespace {

constexpr uint64_t MaximumFrames = 0xFFFFFFFFu;
// An MS ADPCM block starts with a header of 7 bytes per channel that holds
// its first two frames; every byte after it holds two samples.
constexpr uint32_t AdpcmHeaderBytesPerChannel = 7;
constexpr uint32_t AdpcmHeaderFrames = 2;
constexpr uint32_t MinimumBlockFrames = 1024;
constexpr size_t MinimumDecodeBufferBytes = 4096;
constexpr sf_count_t CountingStepFrames = 4096;
// Reads files and memory.
constexpr int ReaderFlags = 5;

sf_count_t SourceLength(void* source) { return static_cast<WaveByteSource*>(source)->Length(); }

sf_count_t SourceSeek(sf_count_t offset, int whence, void* source)
{
    return static_cast<WaveByteSource*>(source)->Seek(offset, whence);
}

sf_count_t SourceRead(void* out, sf_count_t size, void* source)
{
    return static_cast<WaveByteSource*>(source)->Read(out, size);
}

sf_count_t SourceTell(void* source) { return static_cast<WaveByteSource*>(source)->Tell(); }

SF_VIRTUAL_IO& SourceInput()
{
    static SF_VIRTUAL_IO input = { SourceLength, SourceSeek, SourceRead, nullptr, SourceTell };
    return input;
}

int IsConvertedTag(uint16_t tag)
{
    return tag == WaveFormatPcm || tag == WaveFormatMsAdpcm || tag == WaveFormatIeeeFloat || tag == WaveFormatALaw ||
           tag == WaveFormatMuLaw || tag == WaveFormatImaAdpcm;
}

int IsPassThroughBits(uint16_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// libsndfile reads plain PCM of these widths as the bytes of the file.
int DecoderKeepsBytes(int format, uint16_t bits)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
        return bits == 8;
    case SF_FORMAT_PCM_16:
        return bits == 16;
    case SF_FORMAT_PCM_24:
        return bits == 24;
    case SF_FORMAT_PCM_32:
        return bits == 32;
    default:
        return 0;
    }
}

// Floats of -1..1 to 16-bit samples, rounded to nearest and saturated; a
// value that is not a number is silence. Four floats at a time with SSE2.
void FloatsToSamples(const float* floats, size_t count, int16_t* samples)
{
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    auto scaled = [&](__m128 values) {
        values = _mm_and_ps(values, _mm_cmpord_ps(values, values));
        return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(values, scale), lowest), highest));
    };
    size_t index = 0;
    for (; index + 8 <= count; index += 8) {
        const __m128i first = scaled(_mm_loadu_ps(floats + index));
        const __m128i second = scaled(_mm_loadu_ps(floats + index + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + index), _mm_packs_epi32(first, second));
    }
    for (; index < count; ++index) {
        const float value = floats[index] == floats[index] ? floats[index] * 32768.0f : 0.0f;
        samples[index] = static_cast<int16_t>(std::lrint(std::fmin(std::fmax(value, -32768.0f), 32767.0f)));
    }
}

OXPluginInfo MakePluginInfo()
{
    OXPluginInfo info;
    FillPluginInfo(info, { OXGUID(0x61ABC44F, 0xE1233343), "Wav Sound Files", "Lumivore", "Wav reader",
                           OX_PLUGIN_SOUNDREADER, nullptr, nullptr, "Wav" });
    return info;
}

} // namespace

OXPluginInfo* WaveReader::PluginInfo()
{
    static OXPluginInfo info = MakePluginInfo();
    return &info;
}

WaveReader::~WaveReader() { Close(); }

void WaveReader::Release() { delete this; }

OXPluginInfo* WaveReader::GetInfo() { return PluginInfo(); }

int WaveReader::GetReaderFlags() { return ReaderFlags; }

void WaveReader::Close()
{
    if (m_Decoder)
        sf_close(m_Decoder);
    m_Decoder = nullptr;
    m_Bytes.Close();
    m_Header = WaveFileHeader();
    m_OutputFormat = OXWaveFormat();
    m_PassThrough = 0;
    m_SourceFormatTag = 0;
    m_SourceBitsPerSample = 0;
    m_SourceBytesPerFrame = 0;
    m_TotalFrames = 0;
    m_TotalBytes = 0;
    m_CurrentFrame = 0;
    m_BlockFrames = 0;
    m_PaddedBlocks = 0;
    m_CutBlockFrames = 0;
    m_DecodeBuffer = std::vector<uint8_t>();
    m_FloatBuffer = std::vector<float>();
    m_BlockBytes = 0;
}

OXERROR WaveReader::OpenFile(const char* fileName)
{
    if (!fileName || !fileName[0])
        return OXERR_INVALIDPARAMETER;
    Close();
    if (!m_Bytes.OpenFile(fileName))
        return OXERR_INVALIDPARAMETER;
    return OpenDecoder();
}

OXERROR WaveReader::OpenMemory(void* data, int size)
{
    if (!data || size <= 0)
        return OXERR_INVALIDPARAMETER;
    Close();
    if (!m_Bytes.OpenMemory(data, static_cast<size_t>(size)))
        return OXERR_INVALIDPARAMETER;
    return OpenDecoder();
}

OXERROR WaveReader::OpenDecoder()
{
    if (!ReadWaveFileHeader(m_Bytes, m_Header)) {
        Close();
        return OXERR_INVALIDPARAMETER;
    }
    // A data chunk without a length holds the rest of the file.
    if (m_Header.DeclaredDataSize == 0 && m_Header.DataOffset < m_Bytes.Length())
        m_Bytes.ReplaceWord(m_Header.DataOffset - 4,
                            static_cast<uint32_t>(std::min<int64_t>(m_Bytes.Length() - m_Header.DataOffset,
                                                                    static_cast<int64_t>(MaximumFrames))));
    PadCutAdpcmBlock();
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    m_Decoder = sf_open_virtual(&SourceInput(), SFM_READ, &info, &m_Bytes);
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (!m_Decoder || (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || info.channels <= 0 ||
        info.samplerate <= 0) {
        Close();
        return OXERR_INVALIDPARAMETER;
    }
    const OXERROR result = SetUp();
    if (result != OX_OK)
        Close();
    return result;
}

// libsndfile decodes MS ADPCM in whole blocks and drops a block cut off at
// the end of the data (a file cut short, or a short last block). That block
// is padded with zeros to a whole one, and only the frames its own bytes
// hold are counted.
void WaveReader::PadCutAdpcmBlock()
{
    const uint32_t channels = m_Header.Channels;
    const uint32_t blockBytes = m_Header.BlockAlign;
    if (m_Header.FormatTag != WaveFormatMsAdpcm || channels == 0 ||
        blockBytes <= AdpcmHeaderBytesPerChannel * channels || m_Header.DataOffset < 4)
        return;
    const int64_t rest = m_Bytes.Length() - m_Header.DataOffset;
    if (rest <= 0)
        return;
    // A data chunk without a length holds the rest of the file.
    const int64_t held = m_Header.DeclaredDataSize ? std::min<int64_t>(rest, m_Header.DeclaredDataSize) : rest;
    const uint32_t cut = static_cast<uint32_t>(held % blockBytes);
    const uint64_t padded = static_cast<uint64_t>(held - cut) + blockBytes;
    if (cut < AdpcmHeaderBytesPerChannel * channels || padded > MaximumFrames)
        return;
    m_CutBlockFrames = AdpcmHeaderFrames + (cut - AdpcmHeaderBytesPerChannel * channels) * 2 / channels;
    m_PaddedBlocks = static_cast<uint32_t>(padded / blockBytes);
    m_Bytes.ReplaceWord(m_Header.DataOffset - 4, static_cast<uint32_t>(padded));
    m_Bytes.PadTo(m_Header.DataOffset + static_cast<int64_t>(padded));
}

int WaveReader::IsConverted() const { return !m_PassThrough && IsConvertedTag(m_SourceFormatTag); }

OXERROR WaveReader::SetUp()
{
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    sf_command(m_Decoder, SFC_GET_CURRENT_SF_INFO, &info, sizeof(info));
    const uint16_t channels = static_cast<uint16_t>(info.channels);
    m_SourceFormatTag = m_Header.FormatTag;
    m_SourceBitsPerSample = m_Header.BitsPerSample;
    m_PassThrough = m_SourceFormatTag == WaveFormatPcm && IsPassThroughBits(m_SourceBitsPerSample) &&
                    m_Header.Channels == channels && m_Header.BlockAlign == channels * (m_SourceBitsPerSample / 8) &&
                    DecoderKeepsBytes(info.format, m_SourceBitsPerSample);
    const int bytesPerFrameKnown =
        (m_SourceFormatTag == WaveFormatPcm || m_SourceFormatTag == WaveFormatIeeeFloat) && m_SourceBitsPerSample >= 8;
    m_SourceBytesPerFrame = bytesPerFrameKnown ? m_SourceBitsPerSample / 8u * channels : 0;

    const uint16_t bits = m_PassThrough ? m_SourceBitsPerSample : 16;
    m_OutputFormat = OXWaveFormat();
    m_OutputFormat.FormatTag = WaveFormatPcm;
    m_OutputFormat.Channels = channels;
    m_OutputFormat.SamplesPerSecond = static_cast<uint32_t>(info.samplerate);
    m_OutputFormat.BitsPerSample = bits;
    m_OutputFormat.BlockAlign = static_cast<uint16_t>(channels * bits / 8);
    m_OutputFormat.AverageBytesPerSecond = m_OutputFormat.SamplesPerSecond * m_OutputFormat.BlockAlign;

    // An encoding outside the list yields no frames.
    uint64_t frames = 0;
    if (m_PassThrough || IsConverted()) {
        frames = info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0;
        if (frames == 0)
            frames = CountFramesByDecoding();
        frames -= PaddingFrames(frames);
    }
    m_TotalFrames = static_cast<uint32_t>(std::min(frames, MaximumFrames));
    m_CurrentFrame = 0;
    m_TotalBytes = static_cast<uint64_t>(m_TotalFrames) * m_OutputFormat.BlockAlign;

    const uint64_t eighth = static_cast<uint64_t>(m_OutputFormat.SamplesPerSecond) * 125 / 1000;
    m_BlockFrames =
        static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(eighth, MinimumBlockFrames), m_TotalFrames));
    try {
        const size_t bufferBytes =
            std::max(static_cast<size_t>(m_BlockFrames) * m_OutputFormat.BlockAlign, MinimumDecodeBufferBytes);
        m_DecodeBuffer.assign(bufferBytes, 0);
        if (!m_PassThrough && m_SourceFormatTag == WaveFormatIeeeFloat)
            m_FloatBuffer.assign(static_cast<size_t>(m_BlockFrames) * channels, 0.0f);
    } catch (const std::bad_alloc&) {
        return OXERR_INVALIDPARAMETER;
    }
    return OX_OK;
}

// The frames the decoder makes of a padded block beyond those its own bytes
// hold: the padded block makes as many as every other block.
uint64_t WaveReader::PaddingFrames(uint64_t frames) const
{
    if (m_PaddedBlocks == 0)
        return 0;
    const uint64_t perBlock = frames / m_PaddedBlocks;
    return perBlock > m_CutBlockFrames ? perBlock - m_CutBlockFrames : 0;
}

// For a header that gives no frame count.
uint64_t WaveReader::CountFramesByDecoding()
{
    if (sf_seek(m_Decoder, 0, SEEK_SET) < 0)
        return 0;
    std::vector<float> step;
    try {
        step.resize(static_cast<size_t>(CountingStepFrames) * m_OutputFormat.Channels);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    uint64_t frames = 0;
    for (;;) {
        const sf_count_t read = sf_readf_float(m_Decoder, step.data(), CountingStepFrames);
        if (read <= 0)
            break;
        frames += static_cast<uint64_t>(read);
    }
    sf_seek(m_Decoder, 0, SEEK_SET);
    return frames;
}

uint32_t WaveReader::ReadFrames(uint32_t frames)
{
    if (m_PassThrough) {
        const sf_count_t bytes =
            sf_read_raw(m_Decoder, m_DecodeBuffer.data(), static_cast<sf_count_t>(frames) * m_OutputFormat.BlockAlign);
        return bytes > 0 ? static_cast<uint32_t>(bytes / m_OutputFormat.BlockAlign) : 0;
    }
    if (!IsConverted())
        return 0;
    int16_t* samples = reinterpret_cast<int16_t*>(m_DecodeBuffer.data());
    if (m_SourceFormatTag != WaveFormatIeeeFloat) {
        const sf_count_t read = sf_readf_short(m_Decoder, samples, frames);
        return read > 0 ? static_cast<uint32_t>(read) : 0;
    }
    // libsndfile would scale floats to 16 bits by 1 unless told; ours are -1..1.
    const sf_count_t read = sf_readf_float(m_Decoder, m_FloatBuffer.data(), frames);
    if (read <= 0)
        return 0;
    FloatsToSamples(m_FloatBuffer.data(), static_cast<size_t>(read) * m_OutputFormat.Channels, samples);
    return static_cast<uint32_t>(read);
}

OXERROR WaveReader::Decode()
{
    if (!m_Decoder || m_DecodeBuffer.empty())
        return OXERR_INVALIDPARAMETER;
    uint32_t read = 0;
    if (m_CurrentFrame < m_TotalFrames)
        read = ReadFrames(std::min(m_TotalFrames - m_CurrentFrame, m_BlockFrames));
    if (read == 0) {
        m_BlockBytes = 0;
        return OX_SOUNDREADER_ENDOFDATA;
    }
    m_CurrentFrame += read;
    m_BlockBytes = static_cast<int>(read * m_OutputFormat.BlockAlign);
    return OX_OK;
}

OXERROR WaveReader::GetDataBuffer(uint8_t** buffer, int* size)
{
    if (!buffer || !size)
        return OXERR_INVALIDPARAMETER;
    *buffer = m_DecodeBuffer.empty() ? nullptr : m_DecodeBuffer.data();
    *size = m_BlockBytes;
    return OX_OK;
}

OXERROR WaveReader::GetWaveFormat(OXWaveFormat* format)
{
    if (!format)
        return OXERR_INVALIDPARAMETER;
    *format = m_OutputFormat;
    return OX_OK;
}

// An int: a sound of more than 2 GB decoded is counted as that much.
int WaveReader::GetDataSize() { return static_cast<int>(std::min<uint64_t>(m_TotalBytes, INT_MAX)); }

// In 64-bit integers: single precision is tens of milliseconds off after an
// hour of sound.
int WaveReader::GetDuration()
{
    if (m_OutputFormat.AverageBytesPerSecond == 0)
        return 0;
    return static_cast<int>(std::min<uint64_t>(m_TotalBytes * 1000 / m_OutputFormat.AverageBytesPerSecond, INT_MAX));
}

// Positions are bytes of the decoded data, so they count in output frames.
OXERROR WaveReader::Seek(int position)
{
    if (!m_Decoder)
        return OXERR_INVALIDPARAMETER;
    const uint32_t bytes = static_cast<uint32_t>(std::max(position, 0));
    const uint32_t blockAlign = m_OutputFormat.BlockAlign;
    const uint32_t frame = std::min(blockAlign ? bytes / blockAlign : 0u, m_TotalFrames);
    // At the end there is nothing left to decode, wherever libsndfile stands.
    if (frame < m_TotalFrames && sf_seek(m_Decoder, frame, SEEK_SET) < 0)
        return OXERR_INVALIDPARAMETER;
    m_CurrentFrame = frame;
    m_BlockBytes = 0;
    return OX_OK;
}
