// Feeds outside data to the WAV reader: opened from memory, decoded to the
// end with every byte of every block read, then sought by the input's last
// byte and decoded again.
#include <cstddef>
#include <cstdint>

#include "WaveReader.h"

namespace {

// Reads a block whole, so the sanitizers see a block that overstates its size.
unsigned Touch(const uint8_t* block, int size)
{
    unsigned sum = 0;
    for (int index = 0; index < size; ++index)
        sum += block[index];
    return sum;
}

unsigned DecodeBlocks(WaveReader& reader, int most)
{
    unsigned sum = 0;
    for (int blocks = 0; blocks < most && reader.Decode() == 0; ++blocks) {
        uint8_t* block = nullptr;
        int size = 0;
        if (reader.GetDataBuffer(&block, &size) == 0 && block)
            sum += Touch(block, size);
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WaveReader reader;
    if (!data || size == 0 || reader.OpenMemory(const_cast<uint8_t*>(data), static_cast<int>(size)) != 0)
        return 0;
    OXWaveFormat format;
    reader.GetWaveFormat(&format);
    volatile unsigned sink = static_cast<unsigned>(reader.GetDataSize() + reader.GetDuration());
    sink = sink + DecodeBlocks(reader, 1 << 16);
    if (reader.Seek(data[size - 1] * 97) == 0)
        sink = sink + DecodeBlocks(reader, 2);
    (void)sink;
    return 0;
}
