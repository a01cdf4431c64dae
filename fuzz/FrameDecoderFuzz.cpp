// Each frame decoder over any bytes: the first byte chooses the decoder,
// the next two the frame's size in 4-pixel steps, the rest is the frame,
// decoded twice so that delta decoders draw over their previous frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "AviStream.h"
#include "FrameDecoderChoice.h"

namespace {

std::unique_ptr<IFrameDecoder> Decoder(uint8_t choice)
{
    AviStream stream;
    stream.TopDown = (choice & 0x80) != 0;
    stream.Palette.assign(choice & 0x40 ? 16 : 0, 0xFF112233);
    static const struct
    {
        const char* Code;
        uint32_t Bits;
    } kinds[] = {
        { "\0\0\0\0", 8 }, { "\0\0\0\0", 16 }, { "\3\0\0\0", 16 }, { "\0\0\0\0", 24 }, { "\0\0\0\0", 32 },
        { "\3\0\0\0", 32 }, { "\1\0\0\0", 8 }, { "CRAM", 16 }, { "MJPG", 24 }, { "YUY2", 16 }, { "UYVY", 16 },
    };
    const auto& kind = kinds[(choice & 0x3F) % (sizeof(kinds) / sizeof(kinds[0]))];
    stream.Compression = static_cast<uint8_t>(kind.Code[0]) | static_cast<uint8_t>(kind.Code[1]) << 8 |
                         static_cast<uint8_t>(kind.Code[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(kind.Code[3])) << 24;
    stream.BitCount = kind.Bits;
    if (choice & 0x20) {
        stream.RedMask = 0xF800;
        stream.GreenMask = 0x07E0;
        stream.BlueMask = 0x001F;
        stream.AlphaMask = 0x80000000u;
    }
    return CreateFrameDecoder(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    std::unique_ptr<IFrameDecoder> decoder = Decoder(data[0]);
    if (!decoder)
        return 0;
    const int width = 4 * (1 + data[1] % 32);
    const int height = 4 * (1 + data[2] % 32);
    std::vector<uint8_t> output(static_cast<size_t>(width) * height * 4);
    for (int pass = 0; pass < 2; ++pass)
        decoder->DecodeFrame(data + 3, static_cast<int64_t>(size - 3), width, height, output.data(), 4 * width);
    return 0;
}
