// The one place that knows the JPEG library.
#include "OXJpegCodec.h"

#include <cstring>

#include "NuMemory.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace {

constexpr int64_t MaximumBlockSize = 0x7FFFFFFF;
constexpr int64_t MaximumPlanePixels = 0x1FFFFF7FFLL;

// Growable output of the encoder.
struct JpegOutput
{
    uint8_t* Data = nullptr;
    int64_t Size = 0;
    int64_t Capacity = 0;
    bool Failed = false;
};

bool Reserve(JpegOutput& output, int64_t needed)
{
    if (needed <= output.Capacity)
        return true;
    int64_t capacity = output.Capacity > 0 ? output.Capacity : 2;
    while (capacity < needed)
        capacity *= 2;
    if (capacity > MaximumBlockSize)
        capacity = MaximumBlockSize;
    auto* grown = static_cast<uint8_t*>(mynewarray(static_cast<size_t>(capacity)));
    if (!grown)
        return false;
    if (output.Size > 0)
        std::memcpy(grown, output.Data, static_cast<size_t>(output.Size));
    mydeletearray(output.Data);
    output.Data = grown;
    output.Capacity = capacity;
    return true;
}

void AppendPiece(void* context, void* data, int size)
{
    auto& output = *static_cast<JpegOutput*>(context);
    if (size <= 0 || !data)
        return;
    const int64_t needed = output.Size + size;
    // A stream that cannot be held whole is useless; dropping the piece
    // makes the decoder refuse it later.
    if (needed > MaximumBlockSize)
        return;
    if (!Reserve(output, needed)) {
        output.Failed = true;
        return;
    }
    std::memcpy(output.Data + output.Size, data, static_cast<size_t>(size));
    output.Size = needed;
}

bool StartsWithImageMarker(const uint8_t* bytes, int size)
{
    return size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// Whether every scan of the stream names Huffman tables defined before it.
// The decoder reads a table it was never given from memory it did not
// initialise, so such a stream is refused instead of decoded.
bool ScansHaveTheirTables(const uint8_t* bytes, int size)
{
    bool defined[2][4] = {};
    int position = 2;
    while (position + 2 <= size) {
        if (bytes[position] != 0xFF)
            return false;
        const uint8_t marker = bytes[position + 1];
        if (marker == 0xFF) {
            ++position;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (position + 4 > size)
            return false;
        const int length = bytes[position + 2] << 8 | bytes[position + 3];
        if (length < 2 || position + 2 + length > size)
            return false;
        const uint8_t* segment = bytes + position + 4;
        const int segmentSize = length - 2;
        if (marker == 0xC4) {
            // Tables of 1 + 16 counts + their symbols, one after another.
            int offset = 0;
            while (offset + 17 <= segmentSize) {
                const int tableClass = segment[offset] >> 4;
                const int id = segment[offset] & 15;
                if (tableClass > 1 || id > 3)
                    return false;
                int symbols = 0;
                for (int count = 1; count <= 16; ++count)
                    symbols += segment[offset + count];
                defined[tableClass][id] = true;
                offset += 17 + symbols;
            }
        } else if (marker == 0xDA) {
            if (segmentSize < 1 || segmentSize < 1 + 2 * segment[0] + 3)
                return false;
            const int components = segment[0];
            const int spectralStart = segment[1 + 2 * components];
            for (int component = 0; component < components; ++component) {
                const uint8_t tables = segment[2 + 2 * component];
                // A DC scan needs its DC table, any other scan its AC table.
                if (spectralStart == 0 && !defined[0][(tables >> 4) & 3])
                    return false;
                if (spectralStart != 0 && !defined[1][tables & 3])
                    return false;
            }
            // Entropy-coded data runs to the next marker that is not a
            // stuffed zero or a restart.
            position += 2 + length;
            while (position + 1 < size &&
                   !(bytes[position] == 0xFF && bytes[position + 1] != 0 &&
                     (bytes[position + 1] < 0xD0 || bytes[position + 1] > 0xD7)))
                ++position;
            continue;
        }
        position += 2 + length;
    }
    // A stream cut before its end marker: the decoder copes with that.
    return true;
}

} // namespace

uint8_t* EncodePlaneJpeg(const uint8_t* plane, int width, int height, int quality, int& size)
{
    size = 0;
    if (!plane || width <= 0 || height <= 0)
        return nullptr;
    const int64_t pixels = static_cast<int64_t>(width) * height;
    if (pixels > MaximumPlanePixels)
        return nullptr;
    if (quality <= 0)
        quality = 1;
    else if (quality > 100)
        quality = 100;

    JpegOutput output;
    if (!Reserve(output, pixels / 4 + 512))
        return nullptr;
    const int written = stbi_write_jpg_to_func(AppendPiece, &output, width, height, 1, plane, quality);
    uint8_t* block = nullptr;
    if (written && !output.Failed && output.Size > 0) {
        block = static_cast<uint8_t*>(mynewarray(static_cast<size_t>(output.Size)));
        if (block) {
            std::memcpy(block, output.Data, static_cast<size_t>(output.Size));
            size = static_cast<int>(output.Size);
        }
    }
    mydeletearray(output.Data);
    return block;
}

uint8_t* DecodePlaneJpeg(const uint8_t* bytes, int size, int width, int height)
{
    if (!bytes || size <= 0 || width <= 0 || height <= 0 || !StartsWithImageMarker(bytes, size))
        return nullptr;
    // The header is checked first so that a stream claiming another size is
    // never decoded into a block of that size.
    int storedWidth = 0;
    int storedHeight = 0;
    int components = 0;
    if (!stbi_info_from_memory(bytes, size, &storedWidth, &storedHeight, &components) || storedWidth != width ||
        storedHeight != height)
        return nullptr;
    if (!ScansHaveTheirTables(bytes, size))
        return nullptr;
    int decodedWidth = 0;
    int decodedHeight = 0;
    stbi_uc* decoded = stbi_load_from_memory(bytes, size, &decodedWidth, &decodedHeight, &components, 1);
    if (!decoded)
        return nullptr;
    uint8_t* plane = nullptr;
    if (decodedWidth == width && decodedHeight == height) {
        const size_t planeSize = static_cast<size_t>(width) * static_cast<size_t>(height);
        plane = static_cast<uint8_t*>(mynewarray(planeSize));
        if (plane)
            std::memcpy(plane, decoded, planeSize);
    }
    stbi_image_free(decoded);
    return plane;
}
