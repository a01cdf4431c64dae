// Images read from a chunk made of hostile bytes. Input: one byte choosing
// the reads (two bits per read: raw bitmap, reader-encoded bitmap into a
// 4 x 4 image, tagged bitmap, tagged bitmap as pixels), then the chunk's
// dwords.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "NuBitmap.h"
#include "NuImageDescEx.h"
#include "OXBitmapReader.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"

namespace {

// A reader of a trivial format ("TBM0", width, height, 32-bit pixels) under
// the extensions the records name, so decoded pictures reach the blits.
class FuzzBitmapReader : public OXBitmapReader
{
public:
    // Pairs with the new in MakeFuzzReader. The pixels and properties handed out by ReadMemory go
    // with the reader.
    void Release() override { delete this; }
    OXPluginInfo* GetInfo() override { return nullptr; }
    // On success the caller gets a pointer to the reader's own m_Decoded, which holds only until
    // the next ReadMemory or Release. On failure -1 is returned and *properties is left as it was.
    int ReadMemory(void* memory, int size, OXBitmapProperties** properties) override
    {
        const auto* bytes = static_cast<const uint8_t*>(memory);
        int width = 0;
        int height = 0;
        if (!bytes || size < 12 || std::memcmp(bytes, "TBM0", 4) != 0)
            return -1;
        std::memcpy(&width, bytes + 4, 4);
        std::memcpy(&height, bytes + 8, 4);
        // Both sides are limited to 64 before they are multiplied, so the product is at most 16384
        // and cannot overflow. A 2 x 2 picture needs 16 pixel bytes, hence a size of at least 28.
        if (width <= 0 || height <= 0 || width > 64 || height > 64 || size - 12 < width * height * 4)
            return -1;
        // The pixels are copied so that they outlast the caller's memory, and the properties are
        // reset so that nothing from an earlier picture remains.
        m_Pixels.assign(bytes + 12, bytes + 12 + width * height * 4);
        m_Decoded = OXBitmapProperties();
        NuImageDescEx& image = m_Decoded.m_Format;
        image.Width = width;
        image.Height = height;
        image.BitsPerPixel = 32;
        image.BytesPerLine = 4 * width;
        image.RedMask = 0x00FF0000;
        image.GreenMask = 0x0000FF00;
        image.BlueMask = 0x000000FF;
        m_Decoded.m_Data = m_Pixels.data();
        *properties = &m_Decoded;
        return 0;
    }

private:
    std::vector<uint8_t> m_Pixels;
    OXBitmapProperties m_Decoded;
};

// The entries are static, so the returned pointers stay valid after the call. Each call fills its
// entry again with the same values, and an index outside 0 to 2 gives null.
OXPluginInfo* FuzzReaderInfo(int index)
{
    static OXPluginInfo infos[3];
    static const char* const extensions[3] = {"tst", "bmp", "tga"};
    if (index < 0 || index >= 3)
        return nullptr;
    infos[index].Guid = OXGUID(0x7E570001 + index, 0);
    infos[index].Extension = OXFileExtension(extensions[index]);
    infos[index].Type = OX_PLUGIN_BITMAPREADER;
    return &infos[index];
}

int FuzzReaderCount() { return 3; }

OXDataReader* MakeFuzzReader(int) { return new FuzzBitmapReader; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    // A static initializer runs once per process, so the readers are registered by the first input
    // that passes the size check and serve all later ones.
    static const bool registered = OXGetPluginManager()->RegisterStaticPlugin(
                                       "Fuzz Bitmap Readers", FuzzReaderCount, FuzzReaderInfo, MakeFuzzReader, nullptr) == OX_OK;
    (void)registered;
    const uint8_t reads = data[0];
    OXStateChunk chunk;
    // The chunk is written and closed before StartRead, so the reads below begin at the input's
    // first byte.
    chunk.StartWrite();
    chunk.WriteBufferNoSize(static_cast<int>(size - 1), data + 1);
    chunk.CloseChunk();
    chunk.StartRead();

    // Sixteen dwords are exactly 4 rows of 16 bytes. targetDesc only borrows this memory, and each
    // reader-encoded read draws into the same image.
    std::vector<uint32_t> target(16, 0);
    NuImageDescEx targetDesc;
    targetDesc.Width = 4;
    targetDesc.Height = 4;
    targetDesc.BitsPerPixel = 32;
    targetDesc.BytesPerLine = 16;
    targetDesc.AlphaMask = 0xFF000000;
    targetDesc.RedMask = 0x00FF0000;
    targetDesc.GreenMask = 0x0000FF00;
    targetDesc.BlueMask = 0x000000FF;
    targetDesc.Image = reinterpret_cast<uint8_t*>(target.data());

    for (int step = 0; step < 8; ++step) {
        NuImageDescEx desc;
        // Four two-bit choices are used twice over, the second round continuing on the same chunk.
        // With reads = 0xE4 the cases run 0, 1, 2, 3 and then 0, 1, 2, 3 again.
        switch ((reads >> (2 * (step % 4))) & 3) {
        case 0: OXDeletePointer(chunk.ReadRawBitmap(desc)); break;
        case 1: chunk.ReadReaderBitmap(targetDesc); break;
        case 2: NuDeleteBitmap(chunk.ReadBitmap()); break;
        default:
            // Both the pixels and the palette in desc are the caller's to free. desc is new in
            // each step, so no palette pointer from an earlier step can be freed twice.
            if (uint8_t* pixels = chunk.ReadBitmap2(desc)) {
                OXDeletePointer(pixels);
                OXDeletePointer(desc.Palette);
            }
            break;
        }
    }
    return 0;
}
