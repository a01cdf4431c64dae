// Decoding ten seconds of each WAV encoding through the reader, beside
// libsndfile reading the same file directly into a block of the same size:
// the ratio is the reader's overhead. The files are made by sox first.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "WaveReader.h"

namespace {

// One row of the comparison. The name serves both as file name and as benchmark suffix, and the
// options go into the sox command. If neither flag is set, libsndfile decodes to 16-bit samples.
// The target is only printed, never compared with the result.
struct Encoding {
    const char* name;
    const char* options;
    bool raw;    // passes through: libsndfile reads the bytes
    bool floats; // libsndfile reads floats, which the reader also makes 16-bit
    const char* target;
};

// The registered benchmarks keep pointers to these rows, so the table has to live until they have
// run.
const Encoding Encodings[] = {
    {"pcm16", "-b 16", true, false, "1.10"},
    {"pcm24", "-b 24", true, false, "1.10"},
    {"float32", "-e floating-point -b 32", false, true, "2.50: a pass to 16 bits that the peer does not make"},
    {"alaw", "-e a-law", false, false, "1.10"},
    {"imaadpcm", "-e ima-adpcm", false, false, "1.10"},
    {"msadpcm", "-e ms-adpcm", false, false, "1.10"},
};

std::filesystem::path Folder()
{
    // The process id keeps simultaneous runs apart, and the static makes the folder once.
    static const std::filesystem::path folder = [] {
        std::filesystem::path made = std::filesystem::temp_directory_path() / ("wavebench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

std::string FileOf(const Encoding& encoding)
{
    const std::string path = (Folder() / (std::string(encoding.name) + ".wav")).string();
    // The first benchmark of a pair makes the file and the second finds it. A sox failure is only
    // printed; the path is returned regardless, and opening it is left to report the trouble.
    if (!std::filesystem::exists(path)) {
        const std::string command = std::string("sox -R -n -r 44100 -c 2 ") + encoding.options + " '" + path +
                                    "' synth 10 sine 440 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "sox failed: %s\n", command.c_str());
    }
    return path;
}

void BM_WaveReader(benchmark::State& state, const Encoding* encoding)
{
    const std::string path = FileOf(*encoding);
    int64_t bytes = 0;
    // A new reader opens the file in each iteration, so opening is timed along with decoding, as
    // it is on the libsndfile side.
    for (auto _ : state) {
        WaveReader reader;
        if (reader.OpenFile(path.c_str()) != 0) {
            state.SkipWithError("the reader refused the file");
            return;
        }
        // Decode returns 0 while it has produced a block, which is then fetched and its size
        // added.
        while (reader.Decode() == 0) {
            uint8_t* block = nullptr;
            int size = 0;
            reader.GetDataBuffer(&block, &size);
            benchmark::DoNotOptimize(block);
            bytes += size;
        }
    }
    state.SetBytesProcessed(bytes);
}

void BM_Sndfile(benchmark::State& state, const Encoding* encoding)
{
    const std::string path = FileOf(*encoding);
    int64_t bytes = 0;
    for (auto _ : state) {
        SF_INFO info = {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError("libsndfile refused the file");
            return;
        }
        // An eighth of a second, but at least 1,024 frames. At 44,100 Hz the integer division
        // gives 5,512.
        const sf_count_t blockFrames = std::max<sf_count_t>(info.samplerate * 125 / 1000, 1024);
        // Raw reads keep the size in the file: 24-bit stereo has 264,600 bytes a second, or 6 a
        // frame. The others count two bytes a channel, the size of 16-bit output.
        const int bytesPerFrame = encoding->raw ? sf_current_byterate(file) / info.samplerate : info.channels * 2;
        std::vector<uint8_t> block(static_cast<size_t>(blockFrames * bytesPerFrame));
        std::vector<float> floats(encoding->floats ? static_cast<size_t>(blockFrames * info.channels) : 0);
        for (;;) {
            // Counted in frames. The raw call returns bytes, hence its division; the other two
            // return frames already.
            sf_count_t read = 0;
            if (encoding->raw)
                read = sf_read_raw(file, block.data(), blockFrames * bytesPerFrame) / bytesPerFrame;
            else if (encoding->floats)
                read = sf_readf_float(file, floats.data(), blockFrames);
            else
                read = sf_readf_short(file, reinterpret_cast<short*>(block.data()), blockFrames);
            if (read <= 0)
                break;
            benchmark::DoNotOptimize(block.data());
            // Floats are also counted at their 16-bit size, to stay comparable with what the
            // reader puts out.
            bytes += read * bytesPerFrame;
        }
        sf_close(file);
    }
    state.SetBytesProcessed(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    for (const Encoding& encoding : Encodings) {
        benchmark::RegisterBenchmark((std::string("BM_WaveReader/") + encoding.name).c_str(), BM_WaveReader,
                                     &encoding)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_Sndfile/") + encoding.name).c_str(), BM_Sndfile, &encoding)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Encoding& encoding : Encodings) {
        // The names have to be put together exactly as at registration for the times to be found.
        const std::string ours = std::string("BM_WaveReader/") + encoding.name;
        const std::string peer = std::string("BM_Sndfile/") + encoding.name;
        const std::string label = std::string("libsndfile read directly (target <= ") + encoding.target + ")";
        BenchRatio::PrintRatio(ours.c_str(), peer.c_str(), label.c_str());
    }
    benchmark::Shutdown();
    std::error_code error;
    // With an error code, a failed removal does not throw.
    std::filesystem::remove_all(Folder(), error);
    return 0;
}
