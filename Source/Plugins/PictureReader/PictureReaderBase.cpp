/*
 * Turns decoded pictures into the properties record a reader hands out, and callers' records into
 * encoded bytes. ReadFile and ReadMemory wrap their input in a PictureSource and share Read, which
 * calls the format's Decode and moves the pixels into m_Properties. That one record serves
 * successive reads, so a later successful read frees the pixels of the one before. SaveFile and
 * SaveMemory share EncodeFrom, where an empty vector means failure; they return the byte count, or
 * 0 when nothing was saved.
 */
#include "PictureReaderBase.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "OXPluginManager.h"
#include "PictureReaderInfos.h"
#include "PictureResult.h"
#include "PictureSource.h"

namespace {

// Reads files, saves files, reads memory, saves memory.
constexpr int PictureReaderFlags = 15;

// The masks fit a little-endian 32-bit word whose bytes lie blue, green, red, alpha. Rows have no
// padding: a width of 3 gives 12 bytes per line. The image only borrows the pixels.
void DescribeArgb32(NuImageDescEx& image, const DecodedPicture& picture, uint8_t* pixels)
{
    image = NuImageDescEx();
    image.Width = picture.Width;
    image.Height = picture.Height;
    image.BytesPerLine = 4 * picture.Width;
    image.BitsPerPixel = 32;
    image.RedMask = 0x00FF0000;
    image.GreenMask = 0x0000FF00;
    image.BlueMask = 0x000000FF;
    image.AlphaMask = 0xFF000000;
    image.Image = pixels;
}

} // namespace

PictureReaderBase::PictureReaderBase(int infoIndex, const char* extension, bool writes)
    : m_InfoIndex(infoIndex), m_Writes(writes)
{
    if (const OXPluginInfo* info = PictureReaderInfo(infoIndex))
        m_Properties.m_ReaderGuid = info->Guid;
    std::snprintf(m_Properties.m_Ext, sizeof(m_Properties.m_Ext), "%s", extension);
}

PictureReaderBase::~PictureReaderBase() { ForgetPixels(); }

void PictureReaderBase::Release() { delete this; }

OXPluginInfo* PictureReaderBase::GetInfo() { return PictureReaderInfo(m_InfoIndex); }

int PictureReaderBase::GetReaderFlags() { return PictureReaderFlags; }

// A reader without a writer hands out null here, which tells the caller that there are no save
// defaults.
void PictureReaderBase::GetDefaultSaveProperties(OXBitmapProperties** properties)
{
    if (!properties)
        return;
    // Whatever the last caller left in the record, it holds the defaults again.
    m_SaveDefaults = PictureProperties();
    m_SaveDefaults.m_ReaderGuid = m_Properties.m_ReaderGuid;
    std::memcpy(m_SaveDefaults.m_Ext, m_Properties.m_Ext, sizeof(m_SaveDefaults.m_Ext));
    *properties = m_Writes ? &m_SaveDefaults : nullptr;
}

// m_Data and the format's Image point to the same block after a read, so it is freed once and both
// are cleared.
void PictureReaderBase::ForgetPixels()
{
    std::free(m_Properties.m_Data);
    m_Properties.m_Data = nullptr;
    m_Properties.m_Format.Image = nullptr;
}

// The caller gets the record even when decoding fails; it then still describes the last successful
// read, because nothing in it changes before Decode has succeeded.
int PictureReaderBase::Read(PictureSource& source, OXBitmapProperties** properties)
{
    *properties = &m_Properties;
    DecodedPicture picture;
    int result = PictureCorrupt;
    try {
        result = Decode(source, picture);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a result code, so this exception does not reach the
        // caller.
        result = PictureCorrupt;
    }
    if (result != PictureOk)
        return result;
    // The pixels of an earlier read go when a new picture replaces them.
    ForgetPixels();
    // Ownership leaves the PictureBuffer here. ForgetPixels later uses std::free, so the block
    // must come from malloc, as in AllocatePictureBuffer.
    uint8_t* pixels = picture.Pixels.release();
    DescribeArgb32(m_Properties.m_Format, picture, pixels);
    m_Properties.m_Data = pixels;
    OnRead(picture);
    return PictureOk;
}

int PictureReaderBase::ReadFile(const char* fileName, OXBitmapProperties** properties)
{
    if (!fileName || !properties)
        return PictureNullArgument;
    PictureSource source(fileName);
    return Read(source, properties);
}

int PictureReaderBase::ReadMemory(void* memory, int size, OXBitmapProperties** properties)
{
    if (!properties)
        return PictureNullArgument;
    // The size is tested before the pointer: a null block of size 0 gives PictureCorrupt and still
    // hands out the record, a null block of size 10 gives PictureNullArgument.
    if (size < 1) {
        *properties = &m_Properties;
        return PictureCorrupt;
    }
    if (!memory)
        return PictureNullArgument;
    PictureSource source(memory, size);
    return Read(source, properties);
}

int PictureReaderBase::ReadFileAsync(const char*, OXBitmapProperties** properties)
{
    if (properties)
        *properties = nullptr;
    return PictureUnsupportedOperation;
}

std::vector<uint8_t> PictureReaderBase::EncodeFrom(const OXBitmapProperties* properties)
{
    // The caller's record, at most as much of it as ours holds.
    PictureProperties copy;
    // Fields beyond the end of a shorter record must read as 0. A record of size 0 thus leaves
    // Width at 0 and ends at the IsEmpty test.
    std::memset(static_cast<void*>(&copy), 0, sizeof(copy));
    const int32_t callerSize = properties->m_Size;
    const size_t copied = callerSize <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(callerSize), sizeof(copy));
    std::memcpy(static_cast<void*>(&copy), properties, copied);

    SaveSettings settings;
    // Without save options in the record, the settings keep 24 bits and no run-length encoding.
    if (TakesSaveOptions(callerSize)) {
        settings.BitDepth = copy.BitDepth;
        settings.RunLength = copy.RunLength != 0;
    }
    PictureView view;
    view.Width = copy.m_Format.Width;
    view.Height = copy.m_Format.Height;
    view.BytesPerLine = copy.m_Format.BytesPerLine;
    view.Pixels = copy.m_Format.Image ? copy.m_Format.Image : static_cast<const uint8_t*>(copy.m_Data);
    if (view.IsEmpty())
        return {};
    try {
        return Encode(view, settings);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

int PictureReaderBase::SaveFile(const char* fileName, OXBitmapProperties* properties)
{
    if (!fileName || !properties)
        return 0;
    const std::vector<uint8_t> bytes = EncodeFrom(properties);
    if (bytes.empty())
        return 0;
    std::FILE* file = std::fopen(fileName, "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a failed fclose counts as a failed
    // save.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX)) : 0;
}

int PictureReaderBase::SaveMemory(void** memory, OXBitmapProperties* properties)
{
    if (!memory)
        return 0;
    *memory = nullptr;
    if (!properties)
        return 0;
    const std::vector<uint8_t> bytes = EncodeFrom(properties);
    if (bytes.empty() || bytes.size() > INT32_MAX)
        return 0;
    // The block comes from malloc because FreeMemory gives it back with std::free.
    void* block = std::malloc(bytes.size());
    if (!block)
        return 0;
    std::memcpy(block, bytes.data(), bytes.size());
    *memory = block;
    return static_cast<int>(bytes.size());
}

void PictureReaderBase::FreeMemory(void* block)
{
    if (!block)
        return;
    // Pixels of the last read must also leave the record, or the next read or the destructor would
    // free them again.
    if (block == m_Properties.m_Data) {
        ForgetPixels();
        return;
    }
    std::free(block);
}
