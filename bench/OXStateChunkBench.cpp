// State chunks beside plain std::vector appends of the same dwords, and
// OXPackData/OXUnPackData beside zlib's own compress2/uncompress on the same
// bytes. The ratios are printed when the program ends, e.g. "ratio vs zlib
// compress2: X" (1 means the same speed; above 1, ours is slower), with the
// target beside those that have one.
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"

namespace {

constexpr int ObjectCount = 100000;
// The size of the data before compression, despite the name: 10,485,760 bytes. Both directions
// count their throughput in these bytes.
constexpr int PackedBytes = 10 * 1024 * 1024;

// One object's chunk: three identifier sections, an id, a name and a
// sub-chunk, in the way objects chain their classes' sections.
OXStateChunk* WriteObjectChunk(int index, OXStateChunk& value)
{
    OXStateChunk* chunk = CreateOXStateChunk(19);
    chunk->StartWrite();
    chunk->WriteIdentifier(0x1);
    // Ids start at 1, so object 0 does not write a zero id.
    chunk->WriteObjectID(static_cast<OX_ID>(index + 1));
    chunk->WriteInt(index);
    chunk->WriteIdentifier(0x1000);
    chunk->WriteString("Object name of usual length");
    chunk->WriteFloat(static_cast<float>(index));
    chunk->WriteIdentifier(0x20000);
    // The same value chunk is written into every object and stays the caller's. The chunk returned
    // here is a new one, which the caller must delete.
    chunk->WriteSubChunk(&value);
    chunk->CloseChunk();
    return chunk;
}

void BM_StateChunkWriteAndSeek(benchmark::State& state)
{
    OXStateChunk value(2);
    // Holds three dwords of data, 5, 1 and 2, the same ones the vector benchmark appends last. The
    // 5 is what ReadInt adds to the sum.
    value.StartWrite();
    value.WriteInt(5);
    value.WriteGuid(OXGUID(1, 2));
    value.CloseChunk();
    // The vector benchmark uses the same seed and also draws once per object, so both visit the
    // sections in the same sequence of orders.
    std::mt19937 random(3);
    // The rows are the three rotations of one cycle, so sections are often sought backwards from
    // the last position, not just in the order they were written.
    const uint32_t order[3][3] = {{0x20000, 0x1, 0x1000}, {0x1000, 0x20000, 0x1}, {0x1, 0x1000, 0x20000}};
    for (auto _ : state) {
        int64_t sum = 0;
        for (int index = 0; index < ObjectCount; ++index) {
            OXStateChunk* chunk = WriteObjectChunk(index, value);
            // The range expression is evaluated once, so this draws one random number per object,
            // not one per section.
            for (uint32_t identifier : order[random() % 3]) {
                chunk->SeekIdentifier(identifier);
                if (identifier == 0x1) {
                    sum += chunk->ReadObjectID();
                } else if (identifier == 0x20000) {
                    // The sub-chunk read back is a separate object that has to be deleted here,
                    // once per object. StartRead comes before the first read from it.
                    OXStateChunk* sub = chunk->ReadSubChunk();
                    sub->StartRead();
                    sum += sub->ReadInt();
                    DeleteOXStateChunk(sub);
                } else {
                    sum += chunk->SeekIdentifierAndReturnSize(0x1000);
                }
            }
            // Creating and deleting the chunk are both inside the timed loop, so their allocation
            // cost is part of the result.
            DeleteOXStateChunk(chunk);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

// The same dwords appended to a std::vector and read back at known offsets:
// the floor any chunk writer and reader could reach.
void BM_VectorWriteAndRead(benchmark::State& state)
{
    const char name[] = "Object name of usual length";
    std::mt19937 random(3);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int index = 0; index < ObjectCount; ++index) {
            std::vector<int32_t> words;
            // The vector ends at 28 dwords, so growing past this reservation is normally part of
            // the timed work.
            words.reserve(16);
            words.insert(words.end(), {1, 4, index + 1, index, 0x1000, 14, 28});
            const size_t text = words.size();
            // The text is 27 characters and a terminator, 28 bytes, which fills these seven dwords
            // exactly. A longer name would need more of them, or the copy would run past the end.
            words.resize(text + 7);
            std::memcpy(words.data() + text, name, sizeof name);
            words.insert(words.end(), {0, 0x20000, 0, 11, 2, 0x70000, 3, 0, 0, 0, 0, 5, 1, 2});
            std::vector<int32_t> sub(words.end() - 3, words.end());
            // Places of the id, of a dword in the second section and of one in the third. With
            // first = 1 they are read as 5, 16, 2. Every object reads all three, so the order does
            // not change the sum: object 0 adds 1 + 14 + 0 and then 5 from the sub-vector.
            const int offsets[3] = {2, 5, 16};
            const unsigned first = random() % 3;
            for (unsigned step = 0; step < 3; ++step)
                sum += words[static_cast<size_t>(offsets[(first + step) % 3])];
            sum += sub[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

// Built on the first call and shared by all the packing benchmarks. They fetch it before their
// timed loops, so building it is not measured.
const std::vector<uint8_t>& PackInput()
{
    // Text-like bytes with repeats, as chunk data compresses in files.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> result(PackedBytes);
        std::mt19937 random(11);
        // Each 64-byte block starts with 40 copies of its block number's low byte, then has 24
        // random bytes from 0 to 15. Byte 6400 opens block 100, so 40 bytes of 100 follow; block
        // 256 starts again at 0.
        for (size_t index = 0; index < result.size(); ++index)
            result[index] = static_cast<uint8_t>(index % 64 < 40 ? (index / 64) & 0xFF : random() % 16);
        return result;
    }();
    return bytes;
}

void BM_OXPackData(benchmark::State& state)
{
    const std::vector<uint8_t>& input = PackInput();
    for (auto _ : state) {
        int packedSize = 0;
        void* packed = OXPackData(input.data(), PackedBytes, packedSize, 6);
        benchmark::DoNotOptimize(packed);
        // Each call hands back a buffer that is released here, inside the timed loop, while the
        // zlib benchmark reuses one output vector.
        OXDeletePointer(packed);
    }
    state.SetBytesProcessed(state.iterations() * PackedBytes);
}

void BM_ZlibCompress2(benchmark::State& state)
{
    const std::vector<uint8_t>& input = PackInput();
    std::vector<uint8_t> output(compressBound(PackedBytes));
    for (auto _ : state) {
        // compress2 reads this as the room available and overwrites it with the compressed length.
        // Without the reset, the next pass would be told the buffer is only as large as the last
        // result.
        uLongf size = output.size();
        compress2(output.data(), &size, input.data(), PackedBytes, 6);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * PackedBytes);
}

// Packed by zlib itself, so both unpacking benchmarks read the same stream. The vector is cut to
// the real length because its size is later passed as the input length.
std::vector<uint8_t> PackedInput()
{
    const std::vector<uint8_t>& input = PackInput();
    std::vector<uint8_t> output(compressBound(PackedBytes));
    uLongf size = output.size();
    compress2(output.data(), &size, input.data(), PackedBytes, 6);
    output.resize(size);
    return output;
}

void BM_OXUnPackData(benchmark::State& state)
{
    const std::vector<uint8_t> packed = PackedInput();
    for (auto _ : state) {
        void* unpacked = OXUnPackData(PackedBytes, packed.data(), static_cast<int>(packed.size()));
        benchmark::DoNotOptimize(unpacked);
        OXDeletePointer(unpacked);
    }
    state.SetBytesProcessed(state.iterations() * PackedBytes);
}

void BM_ZlibUncompress(benchmark::State& state)
{
    const std::vector<uint8_t> packed = PackedInput();
    std::vector<uint8_t> output(PackedBytes);
    for (auto _ : state) {
        // Set again on each pass for the same reason as in compression: it is the capacity going
        // in and the unpacked length coming out.
        uLongf size = PackedBytes;
        uncompress(output.data(), &size, packed.data(), packed.size());
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * PackedBytes);
}

BENCHMARK(BM_StateChunkWriteAndSeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorWriteAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OXPackData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OXUnPackData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_StateChunkWriteAndSeek", "BM_VectorWriteAndRead", "std::vector", 3);
    BenchRatio::PrintRatio("BM_OXPackData", "BM_ZlibCompress2", "zlib compress2");
    BenchRatio::PrintRatio("BM_OXUnPackData", "BM_ZlibUncompress", "zlib uncompress");
    benchmark::Shutdown();
    return 0;
}
