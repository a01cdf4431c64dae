// Two image descriptions of any depth, masks and palette, each consistent
// with the buffer behind it, through every blitter operation: none may read
// or write outside the pixels and palettes described.
#include "NuBlitEngine.h"
#include "NuImageKernels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Turns the input bytes into two image descriptions and passes them through the blitter, the mip
// map generator and the two map converters. ByteReader hands out the bytes in order, and both
// FuzzImage constructors draw from the same reader: the source comes first, then the destination,
// one value byte, and later a word where an operation needs one. Changing the order of the reads
// changes what an existing input means. Each Desc points into the vectors of its own FuzzImage, so
// the images must stay alive, and those vectors unresized, while the operations run.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    // Past the end the bytes read as 0, so an input of any length still gives two complete images.
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }

    uint32_t Word()
    {
        // The first byte is the lowest: 01 02 00 00 gives 0x0201, or 513.
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

struct FuzzImage {
    std::vector<uint8_t> Pixels;
    std::vector<uint8_t> Palette;
    NuImageDescEx Desc;

    explicit FuzzImage(ByteReader& reader)
    {
        const uint8_t shape = reader.Byte();
        const int depths[] = {8, 16, 24, 32};
        // The top bit takes a known pixel format; without it the four masks are free. Bit 0x40
        // then allows depths from 0 to 40, so 0x42 reads the depth from the next byte, while 0x02
        // picks 24 from the table.
        if (shape & 0x80) {
            NuPixelFormat2ImageDesc(static_cast<NU_PIXELFORMAT>(reader.Byte() % MAX_PIXEL_FORMATS), Desc);
        } else {
            Desc.BitsPerPixel = (shape & 0x40) ? reader.Byte() % 41 : depths[shape & 3];
            Desc.RedMask = reader.Word();
            Desc.GreenMask = reader.Word();
            Desc.BlueMask = reader.Word();
            Desc.AlphaMask = reader.Word();
        }
        Desc.Width = reader.Byte() % 40;
        Desc.Height = reader.Byte() % 12;
        // Rounds down, so a depth below 8 gives rows of padding alone. With width 10, depth 24 and
        // padding 3, a line takes 33 bytes.
        const int bytesPerPixel = Desc.BitsPerPixel / 8;
        Desc.BytesPerLine = Desc.Width * bytesPerPixel + reader.Byte() % 8;
        Pixels.resize(static_cast<size_t>(Desc.BytesPerLine) * static_cast<size_t>(Desc.Height));
        for (uint8_t& byte : Pixels)
            byte = reader.Byte();
        Desc.Image = Pixels.empty() ? nullptr : Pixels.data();

        const uint8_t palette = reader.Byte();
        if (palette & 1) {
            const int entries = (palette & 2) ? 300 : reader.Byte() + 1;
            const int entrySize = reader.Byte() % 6;
            // The extra byte keeps the vector from being empty when the entry size is 0.
            Palette.resize(static_cast<size_t>(entries) * static_cast<size_t>(entrySize) + 1);
            for (uint8_t& byte : Palette)
                byte = reader.Byte();
            Desc.Palette = Palette.data();
            Desc.PaletteEntries = static_cast<int16_t>(entries);
            Desc.BytesPerPaletteEntry = static_cast<int16_t>(entrySize);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader reader(data, size);
    FuzzImage source(reader);
    FuzzImage destination(reader);
    const uint8_t value = reader.Byte();

    TheBlitter.DoBlit(source.Desc, destination.Desc);
    TheBlitter.DoBlitUpsideDown(source.Desc, destination.Desc);
    TheBlitter.ResizeImage(source.Desc, destination.Desc);
    TheBlitter.DoAlphaBlit(destination.Desc, value);
    if (destination.Desc.Width > 0 && destination.Desc.Height > 0) {
        const std::vector<uint8_t> alpha(static_cast<size_t>(destination.Desc.Width) * destination.Desc.Height, value);
        TheBlitter.DoAlphaBlit(destination.Desc, alpha.data());
    }
    TheBlitter.FillImage(destination.Desc, reader.Word());
    TheBlitter.PremultiplyAlpha(source.Desc);
    TheBlitter.UnpremultiplyAlpha(source.Desc);
    TheBlitter.ConvertToGrayscale(source.Desc);
    TheBlitter.SwapRedBlue(source.Desc);
    TheBlitter.InvertColors(source.Desc);
    TheBlitter.MultiplyBlend(source.Desc, destination.Desc);

    if (source.Desc.BitsPerPixel == 32 && source.Desc.Width > 0 && source.Desc.Height > 0) {
        // Half of each side plus one leaves room for odd sizes: 5 by 3 gives 3 * 2 * 4 = 24 bytes.
        std::vector<uint8_t> level(static_cast<size_t>(source.Desc.Width / 2 + 1) * (source.Desc.Height / 2 + 1) * 4);
        NuGenerateMipMap(source.Desc, level.data());
    }
    NuConvertToNormalMap(source.Desc, reader.Word());
    NuConvertToBumpMap(source.Desc);
    return 0;
}
