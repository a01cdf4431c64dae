// Images inside state chunks: raw bitmaps split into byte planes (colour
// planes JPEG-coded when possible), files encoded by a bitmap reader, and
// tagged platform bitmaps.
#include "OXStateChunk.h"

#include <bit>
#include <cctype>
#include <cstring>
#include <memory>

#include "NuBitmap.h"
#include "NuBlitEngine.h"
#include "NuImageDescEx.h"
#include "NuMemory.h"
#include "OXBitmapHelpers.h"
#include "OXBitmapReader.h"
#include "OXFileExtension.h"
#include "OXGlobals.h"
#include "OXJpegCodec.h"
#include "OXPluginManager.h"
#include "OXUtilities.h"

namespace {

// Stores pictures as records in the chunk's dword stream and rebuilds pixels from them, in three
// kinds: separate planes, files encoded by a plugin reader with alpha kept apart if need be, and
// encoded files behind a five-byte tag. When encoding fails, the writers put zeros for the absent
// parts, and the readers step past parts they cannot use, so that the shared cursor stays in step
// with the records. ReadImageBytes is the common way to a sized block and returns a pointer into
// the chunk, not a copy. Pictures decoded by a plugin reader go back to it before it is released.
constexpr int JpegQuality = 85;
constexpr int PlaneCodingRaw = 0;
constexpr int PlaneCodingJpeg = 1;
constexpr int ReaderRecordNone = 0;
constexpr int ReaderRecordImage = 1;
// The encoded file has lost the alpha, so it follows as a count and then either one value or a
// whole plane.
constexpr int ReaderRecordImageAndAlpha = 2;
constexpr int TagSize = 5;
// Images whose 32-bit form would not fit a block of the engine's int sizes.
constexpr int64_t MaximumPixels = 0x7FFFFFFF / 4;

// Ties Block to the core's allocator. Only memory that mydeletearray can free may be put into a
// Block, and whoever takes a block out with release() has to free it the same way.
struct BlockDeleter
{
    void operator()(uint8_t* block) const { mydeletearray(block); }
};
using Block = std::unique_ptr<uint8_t[], BlockDeleter>;

Block NewBlock(int64_t size)
{
    return Block(static_cast<uint8_t*>(mynewarray(static_cast<size_t>(size))));
}

// Blocks fill whole dwords, so 5 bytes take 2. The sum is widened because adding 3 to a count near
// the int limit would overflow.
int WordsForBytes(int byteCount)
{
    return static_cast<int>((static_cast<int64_t>(byteCount) + 3) / 4);
}

// Pixel count of a size that the engine can hold, else 0.
int64_t UsablePixelCount(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Formed in 64 bits, since 65536 by 65536 would not fit an int. At most 536870911 pixels pass,
    // so four bytes for each still fit an int.
    const int64_t pixels = static_cast<int64_t>(width) * height;
    return pixels <= MaximumPixels ? pixels : 0;
}

// A channel mask seen as its lowest bit and its run of set bits, turning a
// field into an 8-bit value.
struct ChannelMask
{
    uint32_t Mask = 0;
    int LowestBit = 0;
    int BitCount = 0;

    explicit ChannelMask(uint32_t mask) : Mask(mask)
    {
        if (!mask)
            return;
        // Mask 0xF800 gives LowestBit 11 and BitCount 5. A zero mask has to return earlier: its
        // lowest bit would come out as 32, and shifting a 32-bit value that far is undefined.
        LowestBit = std::countr_zero(mask);
        BitCount = std::countr_one(mask >> LowestBit);
    }

    uint8_t Value(uint32_t pixel) const
    {
        if (!Mask)
            return 0;
        const uint32_t field = (pixel & Mask) >> LowestBit;
        // Wider fields keep their top eight bits.
        if (BitCount > 8)
            return static_cast<uint8_t>(field >> (BitCount - 8));
        // With mask 0xF800 a full field of 31 becomes 31 << 3 = 248, the low bits staying 0. On
        // the wider path above, a ten-bit field of 1023 becomes 1023 >> 2 = 255.
        return static_cast<uint8_t>(field << (8 - BitCount));
    }
};

// Puts the first byte lowest, whatever the alignment of the pixel or the byte order of the
// machine. The bytes 0x1F and 0xF8 give 0xF81F, the form to which the channel masks apply.
uint32_t PixelWord(const uint8_t* pixel, int bytes)
{
    uint32_t word = 0;
    for (int index = 0; index < bytes && index < 4; ++index)
        word |= static_cast<uint32_t>(pixel[index]) << (8 * index);
    return word;
}

const uint8_t* RowOf(const NuImageDescEx& desc, int y)
{
    return desc.Image + static_cast<int64_t>(y) * desc.BytesPerLine;
}

struct RawPlanes
{
    Block Blue;
    Block Green;
    Block Red;
    Block Alpha;
};

// Source rows from the bottom row up, pixels left to right.
void FillPlanes(const NuImageDescEx& desc, RawPlanes& planes)
{
    const int bits = desc.BitsPerPixel;
    const int stride = bits / 8;
    const ChannelMask red(desc.RedMask), green(desc.GreenMask), blue(desc.BlueMask), alpha(desc.AlphaMask);
    // Runs on across rows without padding, so a plane is exactly Width * Height bytes and its
    // first byte comes from the bottom row.
    int64_t index = 0;
    for (int y = desc.Height - 1; y >= 0; --y) {
        const uint8_t* pixel = RowOf(desc, y);
        for (int x = 0; x < desc.Width; ++x, ++index, pixel += stride) {
            // From 24 bits up the channels are taken as whole bytes in the order blue, green, red,
            // without the colour masks. At 32 bits the fourth byte is the alpha, and AlphaMask
            // only decides whether the caller made an alpha plane at all.
            if (bits >= 24) {
                planes.Blue[index] = pixel[0];
                planes.Green[index] = pixel[1];
                planes.Red[index] = pixel[2];
                if (planes.Alpha)
                    planes.Alpha[index] = bits == 32 ? pixel[3] : alpha.Value(PixelWord(pixel, stride));
                continue;
            }
            const uint32_t word = PixelWord(pixel, stride);
            planes.Blue[index] = blue.Value(word);
            planes.Green[index] = green.Value(word);
            planes.Red[index] = red.Value(word);
            if (planes.Alpha)
                planes.Alpha[index] = alpha.Value(word);
        }
    }
}

struct JpegPlanes
{
    Block Blocks[3];
    int Sizes[3] = {0, 0, 0};
};

// It is all three planes or none: a single coding word covers them, so one failure makes
// WriteRawBitmap store all three raw. Blocks encoded before the failure are freed along with
// encoded.
bool EncodeColourPlanes(const RawPlanes& planes, int width, int height, JpegPlanes& encoded)
{
    const uint8_t* sources[3] = {planes.Blue.get(), planes.Green.get(), planes.Red.get()};
    for (int plane = 0; plane < 3; ++plane) {
        encoded.Blocks[plane].reset(EncodePlaneJpeg(sources[plane], width, height, JpegQuality, encoded.Sizes[plane]));
        if (!encoded.Blocks[plane])
            return false;
    }
    return true;
}

// Alpha of every pixel through the source's mask, rows from the top.
uint8_t AlphaAt(const NuImageDescEx& desc, const ChannelMask& alpha, int x, int y)
{
    const int stride = desc.BitsPerPixel / 8;
    return alpha.Value(PixelWord(RowOf(desc, y) + static_cast<int64_t>(x) * stride, stride));
}

// Counts the distinct alpha values and sets firstValue to that of the first pixel, which lets
// WriteReaderBitmap reduce a uniform alpha to one number. If there are no pixels, firstValue is
// left as it was.
int CountAlphaValues(const NuImageDescEx& desc, uint8_t& firstValue)
{
    const ChannelMask alpha(desc.AlphaMask);
    bool seen[256] = {};
    int count = 0;
    for (int y = 0; y < desc.Height; ++y)
        for (int x = 0; x < desc.Width; ++x) {
            const uint8_t value = AlphaAt(desc, alpha, x, y);
            if (!seen[value]) {
                seen[value] = true;
                if (count++ == 0)
                    firstValue = value;
            }
        }
    return count;
}

// Builds the plane from the top row down, the reverse of FillPlanes. The block is empty when
// memory runs out, so the caller has to test it.
Block AlphaPlaneOf(const NuImageDescEx& desc)
{
    Block plane = NewBlock(static_cast<int64_t>(desc.Width) * desc.Height);
    if (!plane)
        return plane;
    const ChannelMask alpha(desc.AlphaMask);
    int64_t index = 0;
    for (int y = 0; y < desc.Height; ++y)
        for (int x = 0; x < desc.Width; ++x)
            plane[index++] = AlphaAt(desc, alpha, x, y);
    return plane;
}

// The extension of a five-byte tag; "tga" and no offset for an untagged block.
const char* ExtensionOfTag(const uint8_t* bytes, int& offset)
{
    static const struct
    {
        const char* Tag;
        const char* Extension;
    } tags[] = {{"OXTGA", "tga"}, {"OXJPG", "jpg"}, {"OXDIB", "bmp"}, {"OXBMP", "bmp"},
                {"OXTIF", "tif"}, {"OXGIF", "gif"}, {"OXPCX", "pcx"}};
    for (const auto& tag : tags) {
        bool same = true;
        // Case is ignored in the stored bytes. Up to five of them are read without a length check,
        // so the caller must make sure that they exist.
        for (int index = 0; index < TagSize && same; ++index)
            same = std::toupper(bytes[index]) == tag.Tag[index];
        if (same) {
            offset = TagSize;
            return tag.Extension;
        }
    }
    offset = 0;
    return "tga";
}

} // namespace

// The result points into the chunk's own data and lasts no longer than that data. Null with a
// count of 0 means an empty block or no words left; null with -1 means that the stated size
// overran the data, and the cursor then stands at the end.
const uint8_t* OXStateChunk::ReadImageBytes(int* byteCount)
{
    *byteCount = 0;
    if (ReadBeyondEnd()) {
        ReportReadError();
        return nullptr;
    }
    const int size = m_Data[m_Cursor->Position++];
    if (size <= 0)
        return nullptr;
    if (!HasWords(WordsForBytes(size))) {
        ReportReadError();
        m_Cursor->Position = DataWords();
        *byteCount = -1;
        return nullptr;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m_Data + m_Cursor->Position);
    m_Cursor->Position += WordsForBytes(size);
    *byteCount = size;
    return bytes;
}

// ---------------------------------------------------------------------------
// Raw bitmaps

void OXStateChunk::WriteRawBitmap(const NuImageDescEx& desc)
{
    if (!m_Cursor)
        return;
    const int64_t pixels = UsablePixelCount(desc.Width, desc.Height);
    // A lone 0 stands for no picture. ReadRawBitmap takes it as the bit depth and stops there, so
    // nothing else may be written for this record.
    if (!desc.Image || pixels == 0 || desc.BitsPerPixel <= 0) {
        WriteInt(0);
        return;
    }
    WriteInt(desc.BitsPerPixel);
    WriteInt(desc.Width);
    WriteInt(desc.Height);
    WriteDword(desc.AlphaMask);
    WriteDword(desc.RedMask);
    WriteDword(desc.GreenMask);
    WriteDword(desc.BlueMask);

    RawPlanes planes;
    planes.Blue = NewBlock(pixels);
    planes.Green = NewBlock(pixels);
    planes.Red = NewBlock(pixels);
    if (desc.AlphaMask)
        planes.Alpha = NewBlock(pixels);
    // The seven header words are already out, so the record is completed with a coding and four
    // empty blocks. ReadRawBitmap then walks over all of it and returns null.
    if (!planes.Blue || !planes.Green || !planes.Red || (desc.AlphaMask && !planes.Alpha)) {
        WriteInt(PlaneCodingRaw);
        for (int plane = 0; plane < 4; ++plane)
            WriteInt(0);
        return;
    }
    FillPlanes(desc, planes);

    const int planeSize = static_cast<int>(pixels);
    JpegPlanes encoded;
    if (EncodeColourPlanes(planes, desc.Width, desc.Height, encoded)) {
        WriteInt(PlaneCodingJpeg);
        for (int plane = 0; plane < 3; ++plane)
            WriteBuffer(encoded.Sizes[plane], encoded.Blocks[plane].get());
    } else {
        WriteInt(PlaneCodingRaw);
        WriteBuffer(planeSize, planes.Blue.get());
        WriteBuffer(planeSize, planes.Green.get());
        WriteBuffer(planeSize, planes.Red.get());
    }
    // The alpha plane is stored raw under either coding. A size of 0 stands for no alpha, and the
    // image is then read back as opaque.
    if (planes.Alpha)
        WriteBuffer(planeSize, planes.Alpha.get());
    else
        WriteInt(0);
}

// Returns a new 32-bit image that the caller has to free; desc.Image is the same pointer. On
// failure desc is left untouched.
uint8_t* OXStateChunk::ReadRawBitmap(NuImageDescEx& desc)
{
    if (!m_Cursor)
        return nullptr;
    if (ReadBeyondEnd()) {
        ReportReadError();
        return nullptr;
    }
    const int bitsPerPixel = ReadInt();
    if (bitsPerPixel == 0)
        return nullptr;
    const int width = ReadInt();
    const int height = ReadInt();
    Skip(4); // the source's masks: the planes already hold 8-bit channels
    const int coding = ReadInt();

    // The planes are read (or skipped) whatever the size says, so that the
    // records after a damaged one stay reachable.
    const uint8_t* colourPlanes[3] = {nullptr, nullptr, nullptr};
    int colourSizes[3] = {0, 0, 0};
    for (int plane = 0; plane < 3; ++plane)
        colourPlanes[plane] = ReadImageBytes(&colourSizes[plane]);
    int alphaSize = 0;
    const uint8_t* alphaPlane = ReadImageBytes(&alphaSize);

    const int64_t pixels = UsablePixelCount(width, height);
    // Only the low four bits of the coding choose the form. The test comes after the planes have
    // been passed, so a refused record still leaves the cursor behind it.
    if (pixels == 0 || ((coding & 0xF) != PlaneCodingRaw && (coding & 0xF) != PlaneCodingJpeg))
        return nullptr;

    Block decoded[3];
    if ((coding & 0xF) == PlaneCodingJpeg) {
        for (int plane = 0; plane < 3; ++plane) {
            // Raw planes are used in place inside the chunk, while decoded ones live in this local
            // array until the method ends. Redirecting the pointers lets one loop below serve
            // both.
            decoded[plane].reset(DecodePlaneJpeg(colourPlanes[plane], colourSizes[plane], width, height));
            if (!decoded[plane])
                return nullptr;
            colourPlanes[plane] = decoded[plane].get();
            colourSizes[plane] = static_cast<int>(pixels);
        }
    }
    // A missing or short colour plane refuses the whole image, whereas a short alpha plane only
    // costs the alpha.
    for (int plane = 0; plane < 3; ++plane)
        if (!colourPlanes[plane] || colourSizes[plane] < pixels)
            return nullptr;
    // An alpha plane shorter than the image would be read beyond its end.
    if (alphaSize < pixels)
        alphaPlane = nullptr;

    uint8_t* argb = static_cast<uint8_t*>(mynewarray(static_cast<size_t>(pixels) * 4));
    if (!argb)
        return nullptr;
    // Interleaves the planes as blue, green, red, alpha, so pixel 2 fills bytes 8 to 11. The rows
    // keep the order they have in the planes.
    for (int64_t index = 0; index < pixels; ++index) {
        argb[4 * index + 0] = colourPlanes[0][index];
        argb[4 * index + 1] = colourPlanes[1][index];
        argb[4 * index + 2] = colourPlanes[2][index];
        argb[4 * index + 3] = alphaPlane ? alphaPlane[index] : 0xFF;
    }
    desc = NuArgb32ImageDesc(width, height);
    desc.Image = argb;
    return argb;
}

// ---------------------------------------------------------------------------
// Reader-encoded bitmaps

void OXStateChunk::WriteReaderBitmap(const NuImageDescEx& desc, OXBitmapReader* reader,
                                     OXBitmapProperties* properties)
{
    if (!m_Cursor)
        return;
    const int64_t pixels = UsablePixelCount(desc.Width, desc.Height);
    if (!desc.Image || !reader || !properties || pixels == 0) {
        WriteInt(ReaderRecordNone);
        return;
    }
    const int keepsAlpha = reader->KeepsAlpha(properties);

    // The reader is handed 32-bit pixels. Another depth is first blitted into a temporary image; a
    // 32-bit source is passed as it is, without a copy.
    NuImageDescEx view = desc;
    Block converted;
    if (desc.BitsPerPixel != 32) {
        converted = NewBlock(pixels * 4);
        if (!converted) {
            WriteInt(ReaderRecordNone);
            return;
        }
        view = NuArgb32ImageDesc(desc.Width, desc.Height);
        view.Image = converted.get();
        NuDoBlit(desc, view);
    }
    properties->m_Format = view;
    properties->m_Data = view.Image;
    void* encoded = nullptr;
    const int encodedSize = reader->SaveMemory(&encoded, properties);
    // The record outlives the image it was pointed at for the call.
    properties->m_Data = nullptr;
    properties->m_Format.Image = nullptr;
    converted.reset();

    if (encoded && encodedSize > 0) {
        // The alpha is stored apart only when the source has an alpha mask and the reader does not
        // keep alpha for these properties.
        const int kind = keepsAlpha || !desc.AlphaMask ? ReaderRecordImage : ReaderRecordImageAndAlpha;
        WriteInt(kind);
        char extension[4] = {properties->m_Ext[0], properties->m_Ext[1], properties->m_Ext[2], 0};
        WriteBufferNoSize(4, extension);
        WriteGuid(properties->m_ReaderGuid);
        WriteBuffer(encodedSize, encoded);
        if (kind == ReaderRecordImageAndAlpha) {
            uint8_t onlyValue = 0;
            // An alpha of 255 throughout costs just the two words 1 and 255. Otherwise the count
            // is followed by a sized plane, or by 0 when memory runs out, which is read back as no
            // alpha. The values come from desc and not from view, so the source's own mask
            // applies.
            const int count = CountAlphaValues(desc, onlyValue);
            WriteInt(count);
            if (count == 1) {
                WriteInt(onlyValue);
            } else {
                const Block alpha = AlphaPlaneOf(desc);
                if (alpha)
                    WriteBuffer(static_cast<int>(pixels), alpha.get());
                else
                    WriteInt(0);
            }
        }
    } else {
        WriteInt(ReaderRecordNone);
    }
    // The encoded block came from the reader and goes back to it, even when its size made it
    // unusable.
    if (encoded)
        reader->FreeMemory(encoded);
}

int OXStateChunk::ReadReaderBitmap(const NuImageDescEx& desc)
{
    // Wraps a target that already exists: the callback hands over its description, and one without
    // an image is refused before anything is blitted.
    return ReadReaderBitmap(desc.Width, desc.Height, [&desc](NuImageDescEx& target) {
        target = desc;
        return desc.Image != nullptr;
    });
}

// Decodes into a target that provide supplies on demand. It is called at most once, and only after
// the picture has decoded to the given size, so no target is prepared for a record that fails. The
// result is 1 once the picture has been blitted, even if no alpha was applied.
int OXStateChunk::ReadReaderBitmap(int width, int height, const std::function<bool(NuImageDescEx& target)>& provide)
{
    if (!m_Cursor || ReadBeyondEnd()) {
        ReportReadError();
        return 0;
    }
    const int kind = ReadInt();
    if (kind != ReaderRecordImage && kind != ReaderRecordImageAndAlpha)
        return 0;
    char extension[4] = {0, 0, 0, 0};
    ReadAndFillBuffer_LEndian(4, extension);
    extension[3] = 0;
    // The GUID is read only while its two dwords are there, so a cut-off record does not read past
    // the end.
    const OXGUID guid = HasWords(2) ? ReadGuid() : OXGUID();

    // Without a reader (or a target) the record is still read past, so that
    // the records after it stay reachable.
    OXPluginManager* plugins = OXGetPluginManager();
    OXBitmapReader* reader =
        plugins ? plugins->GetBitmapReader(OXFileExtension(extension), guid.IsValid() ? &guid : nullptr) : nullptr;
    int encodedSize = 0;
    const uint8_t* encoded = ReadImageBytes(&encodedSize);
    // The block overran the data and the cursor is already at the end, so no alpha part can
    // follow. The reader still has to be released.
    if (encodedSize < 0) {
        if (reader)
            reader->Release();
        return 0;
    }

    NuImageDescEx desc;
    bool applied = false;
    if (reader && encoded) {
        OXBitmapProperties* decoded = nullptr;
        const int result = reader->ReadMemory(const_cast<uint8_t*>(encoded), encodedSize, &decoded);
        if (result == 0 && decoded) {
            // A picture of another size would be stretched over the target.
            if (decoded->m_Data && decoded->m_Format.Width == width && decoded->m_Format.Height == height &&
                provide(desc)) {
                NuImageDescEx source = decoded->m_Format;
                source.Image = static_cast<uint8_t*>(decoded->m_Data);
                NuDoBlit(source, desc);
                applied = true;
            }
            OXGiveBackReaderPicture(reader, decoded);
        }
    }

    // This part is read even if nothing was applied, so that the cursor ends behind the record. A
    // plane is used only if its size is exactly the pixel count of the target, such as 12000 bytes
    // for 120 by 100.
    if (kind == ReaderRecordImageAndAlpha) {
        const int valueCount = ReadInt();
        if (valueCount == 1) {
            const int value = ReadInt();
            if (applied)
                NuDoAlphaBlit(desc, static_cast<uint8_t>(value));
        } else {
            int alphaSize = 0;
            const uint8_t* alpha = ReadImageBytes(&alphaSize);
            if (applied && alpha && alphaSize == static_cast<int64_t>(desc.Width) * desc.Height)
                NuDoAlphaBlit(desc, alpha);
        }
    }
    if (reader)
        reader->Release();
    return applied ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Tagged platform bitmaps

void OXStateChunk::WriteBitmap(void* bitmap, const char* extension)
{
    if (!m_Cursor)
        return;
    // Both ".tga" and "tga" are accepted.
    if (extension && extension[0] == '.')
        ++extension;
    OXFileExtension wanted(extension);
    OXPluginManager* plugins = OXGetPluginManager();
    OXBitmapReader* reader = plugins ? plugins->GetBitmapReader(wanted) : nullptr;
    if (!reader && plugins) {
        // The wanted extension changes along with the reader because the tag is made from it.
        // Otherwise the tag would name a format that the bytes are not in.
        wanted = OXFileExtension("bmp");
        reader = plugins->GetBitmapReader(wanted);
    }
    if (!reader) {
        // Two zeros make a complete empty record: the leading size and an empty block.
        WriteInt(0);
        WriteInt(0);
        return;
    }

    int encodedSize = 0;
    void* encoded = nullptr;
    if (bitmap) {
        NuImageDescEx desc;
        if (uint8_t* pixels = NuConvertBitmap(bitmap, desc)) {
            OXBitmapProperties properties;
            properties.m_Format = desc;
            properties.m_Data = pixels;
            encodedSize = reader->SaveMemory(&encoded, &properties);
            mydelete(pixels);
        }
    }

    Block record;
    if (encoded && encodedSize > 0 && encodedSize <= 0x7FFFFFFF - TagSize)
        record = NewBlock(static_cast<int64_t>(encodedSize) + TagSize);
    if (record) {
        // The tag is "OX" and up to three letters in upper case, so "bmp" gives OXBMP. Clearing it
        // first leaves 0 where a shorter extension has no letter.
        std::memset(record.get(), 0, TagSize);
        record[0] = 'O';
        record[1] = 'X';
        for (int index = 0; index < 3 && wanted.m_Data[index]; ++index)
            record[2 + index] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(wanted.m_Data[index])));
        std::memcpy(record.get() + TagSize, encoded, static_cast<size_t>(encodedSize));
        // The size goes out twice. For 100 encoded bytes the first word is 105, which the readers
        // skip, and then comes the block with its own size of 105, which ReadImageBytes steps over
        // as 27 dwords.
        WriteInt(encodedSize + TagSize);
        WriteBuffer(encodedSize + TagSize, record.get());
    } else {
        WriteInt(0);
        WriteInt(0);
    }
    if (encoded)
        reader->FreeMemory(encoded);
    reader->Release();
}

namespace {

// Decodes a tagged record's bytes with the reader of its tag; on success the
// reader stays open with *decoded holding the picture.
OXBitmapReader* DecodeTaggedBitmap(const uint8_t* bytes, int size, OXBitmapProperties** decoded)
{
    *decoded = nullptr;
    // ExtensionOfTag may compare five bytes, so anything shorter is refused first.
    if (!bytes || size <= TagSize - 1)
        return nullptr;
    int offset = 0;
    const char* extension = ExtensionOfTag(bytes, offset);
    OXPluginManager* plugins = OXGetPluginManager();
    OXBitmapReader* reader = plugins ? plugins->GetBitmapReader(OXFileExtension(extension)) : nullptr;
    if (!reader)
        return nullptr;
    const int result = reader->ReadMemory(const_cast<uint8_t*>(bytes) + offset, size - offset, decoded);
    if (result != 0 || !*decoded || !(*decoded)->m_Data) {
        OXGiveBackReaderPicture(reader, *decoded);
        *decoded = nullptr;
        reader->Release();
        return nullptr;
    }
    // The picture still belongs to the reader. The caller has to give it back and then release the
    // reader, in that order.
    return reader;
}

} // namespace

void* OXStateChunk::ReadBitmap()
{
    if (!m_Cursor || ReadBeyondEnd())
        return nullptr;
    ReadInt();
    int size = 0;
    const uint8_t* bytes = ReadImageBytes(&size);
    OXBitmapProperties* decoded = nullptr;
    OXBitmapReader* reader = DecodeTaggedBitmap(bytes, size, &decoded);
    if (!reader)
        return nullptr;
    NuImageDescEx image = decoded->m_Format;
    image.Image = static_cast<uint8_t*>(decoded->m_Data);
    // The bitmap has to be made before the picture is given back, because image still points at
    // the reader's pixels.
    void* bitmap = NuCreateBitmap(image);
    OXGiveBackReaderPicture(reader, decoded);
    reader->Release();
    return bitmap;
}

uint8_t* OXStateChunk::ReadBitmap2(NuImageDescEx& desc)
{
    if (!m_Cursor || ReadBeyondEnd())
        return nullptr;
    ReadInt();
    int size = 0;
    const uint8_t* bytes = ReadImageBytes(&size);
    OXBitmapProperties* decoded = nullptr;
    OXBitmapReader* reader = DecodeTaggedBitmap(bytes, size, &decoded);
    if (!reader)
        return nullptr;

    // The caller frees what it gets with the core's allocator, so the
    // reader's blocks are copied and given back to the reader.
    const NuImageDescEx& format = decoded->m_Format;
    // Rows are copied with their padding, so the size comes from BytesPerLine. The product is kept
    // in 64 bits until it has been tested against the int limit.
    const int64_t pixelBytes = static_cast<int64_t>(format.BytesPerLine) * format.Height;
    const int64_t paletteBytes = format.Palette && format.PaletteEntries > 0 && format.BytesPerPaletteEntry > 0
                                     ? static_cast<int64_t>(format.PaletteEntries) * format.BytesPerPaletteEntry
                                     : 0;
    Block pixels;
    Block palette;
    if (format.BytesPerLine > 0 && format.Height > 0 && format.Width > 0 && pixelBytes <= 0x7FFFFFFF)
        pixels = NewBlock(pixelBytes);
    if (pixels && paletteBytes > 0)
        palette = NewBlock(paletteBytes);
    uint8_t* result = nullptr;
    // A palette that could not be copied fails the whole read, since palette indices mean nothing
    // without their colours.
    if (pixels && (paletteBytes == 0 || palette)) {
        std::memcpy(pixels.get(), decoded->m_Data, static_cast<size_t>(pixelBytes));
        if (palette)
            std::memcpy(palette.get(), format.Palette, static_cast<size_t>(paletteBytes));
        // This also copies the reader's pointers, so Palette and Image must both be replaced
        // before the reader takes its blocks back. On success the caller owns the pixels and, if
        // there is one, the palette as a second block.
        desc = format;
        desc.Palette = palette.release();
        if (!desc.Palette) {
            desc.PaletteEntries = 0;
            desc.BytesPerPaletteEntry = 0;
        }
        desc.Image = pixels.get();
        result = pixels.release();
    }
    OXGiveBackReaderPicture(reader, decoded);
    reader->Release();
    return result;
}
