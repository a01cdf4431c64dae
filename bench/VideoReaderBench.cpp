// Frames per second of the movie reader at 640 x 480, beside FFmpeg's
// libavcodec decoding the same packets of the same files. The delta formats
// (RLE8, MS Video 1) are read at random frames, each side stepping from its
// last frame or from the start as the reader does. Both sides read each
// packet from the file and deliver 32-bit BGRA (libswscale converts
// libavcodec's frames). The ratio is our time over libavcodec's (below 1:
// ours is faster); the target is printed beside it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../tests/VideoReader/AviFixture.h"
#include "AviFile.h"
#include "BenchRatio.h"
#include "VideoReader.h"

namespace {

namespace fs = std::filesystem;

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Frames = 50;
constexpr int ReadsPerIteration = 20;

// The process number in the name keeps two runs at the same time apart. The folder is made on the
// first call, and main removes it at the end.
fs::path Folder()
{
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("VideoReaderBench-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// Has the ffmpeg command-line tool encode 50 frames of its test pattern with the given codec
// options. A failure is only printed here; the path is returned all the same, and Ours skips its
// benchmark if the reader cannot open it.
fs::path FfmpegMovie(const char* name, const char* options)
{
    const fs::path path = Folder() / (std::string(name) + ".avi");
    if (!fs::exists(path)) {
        // The single quotes keep a path with spaces in one piece for the shell.
        const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=640x480:rate=25 -frames:v " +
                                    std::to_string(Frames) + " " + options + " '" + path.string() + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not make %s\n", path.c_str());
    }
    return path;
}

// Bands of 16 pixels whose colours move with the frame, in RLE8 runs.
fs::path Rle8Movie()
{
    const fs::path path = Folder() / "rle8.avi";
    if (fs::exists(path))
        return path;
    AviTest::AviFixture fixture;
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first one.
    fixture.Compression = std::string("\x01\0\0\0", 4);
    fixture.Width = Width;
    fixture.Height = Height;
    // The product can carry past 24 bits, and the mask, applied after the multiplication, cuts
    // that off: colour 2 gives 0x020406, while 255 gives 0x10100FD and is kept as 0x0100FD.
    for (uint32_t colour = 0; colour < 256; ++colour)
        fixture.Palette.push_back(colour * 0x010203u & 0xFFFFFF);
    for (int frame = 0; frame < Frames; ++frame) {
        std::vector<uint8_t> data;
        for (int row = 0; row < Height; ++row) {
            // Each pair is a run length and a palette index; 40 runs of 16 fill the 640 pixels.
            // Band 2 of row 17 in frame 3 gets 6 + 2 + 3 = 11. The highest index is 117 + 59 + 49
            // = 225, so the cast loses nothing.
            for (int band = 0; band < Width / 16; ++band)
                data.insert(data.end(), { 16, static_cast<uint8_t>(band * 3 + row / 8 + frame) });
            // The pair 0, 0 ends a row in RLE8, and the pair 0, 1 after the last row ends the
            // picture.
            data.insert(data.end(), { 0, 0 });
        }
        data.insert(data.end(), { 0, 1 });
        fixture.Frames.push_back(std::move(data));
    }
    const std::vector<uint8_t> bytes = fixture.Build();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

struct Movie
{
    fs::path Path;
    // Set for the formats whose frames may build on earlier ones. It selects the random order in
    // FrameOrder and the stepping in Libavcodec.
    bool Delta = false;
};

// The first call makes all five movies, whichever one is asked for. The order here is what a kind
// means everywhere: it must match the codec list and the tests for 0 and 3 in AvDecoder, and
// Names. The index is not checked, so it has to be 0 to 4.
const Movie& MovieOf(int kind)
{
    static const Movie movies[] = {
        { FfmpegMovie("raw", "-c:v rawvideo -pix_fmt bgr24"), false },
        { FfmpegMovie("msvideo1", "-c:v msvideo1"), true },
        { FfmpegMovie("mjpeg", "-c:v mjpeg -pix_fmt yuvj420p"), false },
        { FfmpegMovie("yuy2", "-c:v rawvideo -pix_fmt yuyv422"), false },
        { Rle8Movie(), true },
    };
    return movies[kind];
}

// The frames each iteration reads: in order for the key-frame formats, at
// random for the delta formats.
std::vector<int> FrameOrder(bool delta)
{
    std::vector<int> order;
    // The fixed seed gives both sides the same order on every run, and so the same frames to
    // decode.
    std::mt19937 random(7);
    for (int read = 0; read < ReadsPerIteration; ++read)
        order.push_back(delta ? static_cast<int>(random() % Frames) : read % Frames);
    return order;
}

void Ours(benchmark::State& state, int kind)
{
    const Movie& movie = MovieOf(kind);
    // One reader serves all iterations, so its position carries over from the last frame of one to
    // the first of the next.
    VideoReader reader;
    if (reader.OpenFile(movie.Path.c_str()) != 0) {
        state.SkipWithError("the reader cannot open the movie");
        return;
    }
    const std::vector<int> order = FrameOrder(movie.Delta);
    for (auto _ : state) {
        for (const int frame : order) {
            OXMovieProperties* decoded = nullptr;
            if (reader.ReadFrame(frame, &decoded) != 0)
                state.SkipWithError("a frame failed");
            benchmark::DoNotOptimize(decoded);
        }
    }
    // A rate counter is divided by the measured time, so 20 reads an iteration come out as frames
    // per second.
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations() * order.size()),
                                                    benchmark::Counter::kIsRate);
}

// libavcodec with the packets our index finds.
class AvDecoder
{
public:
    AvDecoder(const fs::path& path, int kind)
    {
        m_File.Open(path.c_str());
        const AviStream& stream = m_File.Streams().front();
        const AVCodecID ids[] = { AV_CODEC_ID_RAWVIDEO, AV_CODEC_ID_MSVIDEO1, AV_CODEC_ID_MJPEG, AV_CODEC_ID_RAWVIDEO,
                                  AV_CODEC_ID_MSRLE };
        const AVCodec* codec = avcodec_find_decoder(ids[kind]);
        m_Context = avcodec_alloc_context3(codec);
        m_Context->width = Width;
        m_Context->height = Height;
        // There is no demuxer to fill in the context, so the size, bit depth and codec tag are set
        // by hand. They must be in place before avcodec_open2 reads them.
        m_Context->bits_per_coded_sample = static_cast<int>(stream.BitCount);
        m_Context->codec_tag = stream.Compression;
        // Raw video does not tell its pixel layout in its data, so the two raw movies, kinds 0 and
        // 3, have it stated here.
        if (kind == 0)
            m_Context->pix_fmt = AV_PIX_FMT_BGR24;
        if (kind == 3)
            m_Context->pix_fmt = AV_PIX_FMT_YUYV422;
        avcodec_open2(m_Context, codec, nullptr);
        m_Packet = av_packet_alloc();
        m_Frame = av_frame_alloc();
        m_Entries = stream.Frames;
        // One buffer is sized for the largest packet, so Decode need not allocate one. The padding
        // is required by libavcodec, whose bit readers may read past the end of a packet.
        for (const AviFrameEntry& entry : m_Entries)
            if (entry.Size + AV_INPUT_BUFFER_PADDING_SIZE > m_Data.size())
                m_Data.assign(entry.Size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        m_Bgra.resize(static_cast<size_t>(Width) * Height * 4);
    }
    // The packet only points into m_Data and holds no buffer reference, so freeing it leaves the
    // vector's memory alone. The scaler is still null if no frame was decoded, which
    // sws_freeContext accepts.
    ~AvDecoder()
    {
        sws_freeContext(m_Scaler);
        av_frame_free(&m_Frame);
        av_packet_free(&m_Packet);
        avcodec_free_context(&m_Context);
    }

    // Reads one packet, decodes it and converts the picture to BGRA, returning false as soon as a
    // step fails. For a delta format the frames before it must have been decoded already, which is
    // the caller's task.
    bool Decode(int frame)
    {
        const AviFrameEntry& entry = m_Entries[frame];
        if (!m_File.ReadAt(entry.Offset, m_Data.data(), entry.Size))
            return false;
        // Resets the packet's fields to their defaults before the pointer and size are set again;
        // m_Data is not freed by it.
        av_packet_unref(m_Packet);
        m_Packet->data = m_Data.data();
        m_Packet->size = static_cast<int>(entry.Size);
        // Expects a picture straight after each packet. A decoder that held frames back would
        // answer that it needs more input, and that counts as a failure here.
        if (avcodec_send_packet(m_Context, m_Packet) < 0 || avcodec_receive_frame(m_Context, m_Frame) != 0)
            return false;
        // The scaler is made on the first frame and reused while the size and formats stay the
        // same. The source format is taken from the frame because the decoder chooses it.
        m_Scaler = sws_getCachedContext(m_Scaler, Width, Height, static_cast<AVPixelFormat>(m_Frame->format), Width,
                                        Height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        uint8_t* planes[1] = { m_Bgra.data() };
        const int strides[1] = { 4 * Width };
        // sws_scale returns the number of rows it wrote, so anything but 480 is a failure.
        return m_Scaler && sws_scale(m_Scaler, m_Frame->data, m_Frame->linesize, 0, Height, planes, strides) == Height;
    }
    // Drops what the decoder remembers of earlier frames, so that decoding can start again from
    // frame 0.
    void Restart() { avcodec_flush_buffers(m_Context); }
    bool Valid() const { return m_Context && !m_Entries.empty(); }

private:
    AviFile m_File;
    AVCodecContext* m_Context = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    SwsContext* m_Scaler = nullptr;
    std::vector<AviFrameEntry> m_Entries;
    std::vector<uint8_t> m_Data;
    std::vector<uint8_t> m_Bgra;
};

void Libavcodec(benchmark::State& state, int kind)
{
    const Movie& movie = MovieOf(kind);
    AvDecoder decoder(movie.Path, kind);
    if (!decoder.Valid()) {
        state.SkipWithError("libavcodec cannot decode the movie");
        return;
    }
    const std::vector<int> order = FrameOrder(movie.Delta);
    // Declared outside the loop, so an iteration goes on from the frame where the previous one
    // stopped, as the reader on the other side does.
    int last = -1;
    for (auto _ : state) {
        for (const int frame : order) {
            if (!movie.Delta) {
                if (!decoder.Decode(frame))
                    state.SkipWithError("a frame failed");
                continue;
            }
            // The wanted frame is the one decoded last, so there is nothing to do.
            if (frame == last)
                continue;
            // Going forward decodes only the frames in between, going back starts over: from frame
            // 10 to 13 takes 11, 12 and 13, and then to 5 takes a restart and frames 0 to 5.
            int next = last + 1;
            if (last < 0 || frame < last) {
                decoder.Restart();
                next = 0;
            }
            for (; next <= frame; ++next)
                if (!decoder.Decode(next))
                    state.SkipWithError("a frame failed");
            last = frame;
        }
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations() * order.size()),
                                                    benchmark::Counter::kIsRate);
}

const char* const Names[] = { "Raw", "MsVideo1", "Mjpeg", "Yuy2", "Rle8" };

void PrintRatios()
{
    for (const char* name : Names) {
        // These names must be spelled as main registers them, with "Libavcodec" added for the
        // peer.
        const std::string ours = std::string("BM_") + name;
        const std::string peer = ours + "Libavcodec";
        // Motion-JPEG and YUY2, the formats of captured movies, at the peer's speed.
        const bool captured = std::string(name) == "Mjpeg" || std::string(name) == "Yuy2";
        // A target of 1.0 asks for no more than the peer's time; 1.5 allows half as much again.
        BenchRatio::PrintRatio(ours.c_str(), peer.c_str(), "libavcodec and libswscale", captured ? 1.0 : 1.5);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Registered while the program runs, so that the kind can be passed as an argument to the two
    // shared functions. This has to come before the run below, and the 5 must match the length of
    // Names.
    for (int kind = 0; kind < 5; ++kind) {
        benchmark::RegisterBenchmark((std::string("BM_") + Names[kind]).c_str(), Ours, kind)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_") + Names[kind] + "Libavcodec").c_str(), Libavcodec, kind)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios();
    benchmark::Shutdown();
    // The movies are deleted once all benchmarks are done with them; with an error code a failed
    // removal does not throw.
    std::error_code error;
    fs::remove_all(Folder(), error);
    return 0;
}
