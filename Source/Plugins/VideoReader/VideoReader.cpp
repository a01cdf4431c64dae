/*
 * Opens an AVI file and serves its frames as 32-bit pictures. OpenFile clears the old movie, then
 * OpenParsed picks the stream and decoder and decodes frame 0; ReadFrame later goes through
 * StepTo, which calls DecodeOne for each packet needed. All frames share the one buffer m_Frame.
 * For delta decoders m_LastFrame must name the frame that the decoder last stored, so failures set
 * it to -1.
 */
#include "VideoReader.h"

#include <cmath>
#include <cstring>
#include <new>

#include "FrameDecoderChoice.h"
#include "OXPluginInfoRecord.h"
#include "OXPluginManager.h"

namespace {

constexpr OXGUID VideoReaderGuid(0x67541BFE, 0x75E510C0);
constexpr uint32_t VideoType = AviFourCC("vids");
constexpr int MovieNotFromMemory = -7;
// Reads files.
constexpr int VideoReaderFlags = 1;

struct VideoInfo
{
    VideoInfo()
    {
        FillPluginInfo(Info, { VideoReaderGuid, "AVI Movie Reader", "Lumivore", "AVI Reader", OX_PLUGIN_MOVIEREADER,
                               nullptr, nullptr, "Avi" });
    }
    OXPluginInfo Info;
};

} // namespace

OXPluginInfo* VideoReader::Info()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static VideoInfo info;
    return &info.Info;
}

VideoReader::VideoReader()
{
    m_Properties.m_ReaderGuid = VideoReaderGuid;
    // Four bytes include the terminating zero.
    std::memcpy(m_Properties.m_Ext, "avi", 4);
}

VideoReader::~VideoReader() = default;

// The object must come from new, and nothing may touch it after this call.
void VideoReader::Release() { delete this; }

OXPluginInfo* VideoReader::GetInfo() { return Info(); }

int VideoReader::GetReaderFlags() { return VideoReaderFlags; }

int VideoReader::GetFrameCount() { return m_FrameCount; }

// Milliseconds, rounded to nearest: 100 frames at 25 a second give 4000. It is 0 when no movie is
// open.
int VideoReader::GetMovieLength()
{
    if (!m_Video || m_Video->FramesPerSecond <= 0)
        return 0;
    // A rate of one frame in years passes the int's range.
    const double length = std::trunc(m_FrameCount / m_Video->FramesPerSecond * 1000 + 0.5);
    return length >= INT32_MAX ? INT32_MAX : static_cast<int>(length);
}

void VideoReader::ResetReader()
{
    m_Decoder.reset();
    m_File.Close();
    // m_Video points into the stream list of m_File, so it must not outlive the open file.
    m_Video = nullptr;
    m_FrameCount = 0;
    m_Stride = 0;
    m_LastFrame = -1;
    m_Properties.m_Format = NuImageDescEx();
    m_Properties.m_Data = nullptr;
}

// Returns 0 on success, 2 for a missing name, which leaves the current movie open, and 3 for other
// failures, which leave nothing open.
int VideoReader::OpenFile(const char* fileName)
{
    if (!fileName || !fileName[0])
        return 2;
    ResetReader();
    int result = 3;
    try {
        if (m_File.Open(fileName))
            result = OpenParsed();
    } catch (const std::bad_alloc&) {
        result = 3;
    }
    if (result != 0)
        ResetReader();
    return result;
}

int VideoReader::OpenParsed()
{
    // The first video stream is the only one tried; if it is unsuitable the open fails.
    for (const AviStream& stream : m_File.Streams()) {
        if (stream.Type == VideoType) {
            m_Video = &stream;
            break;
        }
    }
    if (!m_Video || m_Video->Width < 1 || m_Video->Width > MaximumSide || m_Video->Height < 1 ||
        m_Video->Height > MaximumSide)
        return 3;
    m_Decoder = CreateFrameDecoder(*m_Video);
    if (!m_Decoder)
        return 3;
    // Frame numbers are ints, so the count must fit one.
    if (m_Video->Frames.empty() || m_Video->Frames.size() > INT32_MAX)
        return 3;
    m_FrameCount = static_cast<int>(m_Video->Frames.size());
    const int64_t frameBytes = 4 * m_Video->Width * m_Video->Height;
    if (frameBytes > MaximumFrameBytes)
        return 3;

    NuImageDescEx& image = m_Properties.m_Format;
    image = NuImageDescEx();
    image.Width = static_cast<int32_t>(m_Video->Width);
    image.Height = static_cast<int32_t>(m_Video->Height);
    image.BitsPerPixel = 32;
    image.BytesPerLine = 4 * image.Width;
    image.RedMask = 0x00FF0000;
    image.GreenMask = 0x0000FF00;
    image.BlueMask = 0x000000FF;
    image.AlphaMask = 0xFF000000;
    m_Stride = image.BytesPerLine;
    m_Frame.assign(static_cast<size_t>(frameBytes), 0);
    m_Decoder->Reset();
    // Decoding the first frame now makes an undecodable movie fail at opening and gives m_Data a
    // real picture.
    if (!StepTo(0))
        return 3;
    m_Properties.m_Data = m_Frame.data();
    return 0;
}

int VideoReader::OpenMemory(void*, int) { return MovieNotFromMemory; }

int VideoReader::OpenAsync(const char*) { return MovieNotFromMemory; }

bool VideoReader::DecodeOne(int frame)
{
    const AviFrameEntry& entry = m_Video->Frames[frame];
    // Subtracting the size from the file size avoids the sum of offset and size, which could
    // overflow.
    if (entry.Size == 0 || entry.Size > MaximumFrameBytes || entry.Offset < 0 ||
        entry.Offset > m_File.FileSize() - entry.Size)
        return false;
    // The packet buffer only grows here, so later frames reuse it.
    if (m_Packet.size() < entry.Size)
        m_Packet.resize(entry.Size);
    if (!m_File.ReadAt(entry.Offset, m_Packet.data(), entry.Size))
        return false;
    return m_Decoder->DecodeFrame(m_Packet.data(), entry.Size, static_cast<int>(m_Video->Width),
                                  static_cast<int>(m_Video->Height), m_Frame.data(), m_Stride);
}

// Delta decoders step from the last frame decoded, or from frame 0 when the
// frame asked for is not after it; key frames are not used for seeking.
bool VideoReader::StepTo(int frame)
{
    if (!m_Decoder->UsesPreviousFrame()) {
        if (!DecodeOne(frame))
            return false;
        m_LastFrame = frame;
        return true;
    }
    if (frame == m_LastFrame)
        return true;
    // With frame 10 decoded, asking for 13 decodes 11, 12 and 13; asking for 4 resets and decodes
    // 0 to 4.
    int next = m_LastFrame + 1;
    if (m_LastFrame < 0 || frame < m_LastFrame) {
        m_Decoder->Reset();
        next = 0;
    }
    for (; next <= frame; ++next) {
        if (!DecodeOne(next)) {
            // Forces the next request to start again from frame 0.
            m_LastFrame = -1;
            return false;
        }
        m_LastFrame = next;
    }
    return true;
}

// Returns 0 with the properties, 1 for a bad argument or no movie, 2 when decoding fails. The
// properties and pixels belong to the reader, and the next decoded frame overwrites them.
int VideoReader::ReadFrame(int frame, OXMovieProperties** properties)
{
    if (!properties || !m_Video || !m_Decoder)
        return 1;
    *properties = nullptr;
    if (frame < 0 || frame >= m_FrameCount)
        return 1;
    bool decoded = false;
    try {
        decoded = StepTo(frame);
    } catch (const std::bad_alloc&) {
        decoded = false;
    }
    if (!decoded) {
        // Also covers an exception thrown midway through StepTo, which skips its own reset of
        // m_LastFrame.
        m_LastFrame = -1;
        return 2;
    }
    m_Properties.m_Data = m_Frame.data();
    *properties = &m_Properties;
    return 0;
}
