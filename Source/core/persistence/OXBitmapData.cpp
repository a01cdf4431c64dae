/*
 * Keeps a bitmap as a list of slots, each a file name and a block of 32-bit pixels, with one width
 * and height shared by them all. CreateImage sets that size and makes the pixels, and the loaders
 * for pictures, movies and chunks go through it before they blit. With a movie attached, slot
 * numbers mean frames and the shown frame is decoded into slot 0. The flags tell users of the
 * bitmap that pixels changed or that it has no valid image. Saving picks a reader by extension or
 * save format, and DumpToChunk and ReadFromChunk mirror each other.
 */
#include "OXBitmapData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "NuBlitEngine.h"
#include "NuMemory.h"
#include "OXBitmapHelpers.h"
#include "OXBitmapReader.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXFileExtension.h"
#include "OXGlobals.h"
#include "OXMovieReader.h"
#include "OXPathMaker.h"
#include "OXPathManager.h"
#include "OXPathSplitter.h"
#include "OXPluginManager.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"

namespace {

constexpr uint32_t OpaqueBlack = 0xFF000000;
constexpr int PixelAlignment = 16;
constexpr int BitmapPathCategory = 0;
// Keeps the byte size of a picture within a signed 32-bit int: the limit is 536870911 pixels, so
// 32768 by 16384 is refused by one pixel.
constexpr int64_t MaximumPixels = 0x7FFFFFFF / 4;

// The descriptor borrows the pixels; whoever owns the block still has to free it.
NuImageDescEx ArgbDesc(int width, int height, void* pixels)
{
    NuImageDescEx desc = NuArgb32ImageDesc(width, height);
    desc.Image = static_cast<uint8_t*>(pixels);
    return desc;
}

// The caller must Release the reader it gets. Null when there is no plugin manager.
OXBitmapReader* BitmapReaderFor(const OXFileExtension& extension, const OXGUID* guid = nullptr)
{
    OXPluginManager* plugins = OXGetPluginManager();
    return plugins ? plugins->GetBitmapReader(extension, guid) : nullptr;
}

// The reader of a save format, by its (terminated) extension and GUID.
OXBitmapReader* SaveFormatReader(const OXBitmapProperties* format)
{
    if (!format)
        return nullptr;
    const char extension[4] = {format->m_Ext[0], format->m_Ext[1], format->m_Ext[2], 0};
    const OXGUID guid = format->m_ReaderGuid;
    // The GUID narrows the search just when the format has a valid one; otherwise the extension
    // decides alone.
    return BitmapReaderFor(OXFileExtension(extension), guid.IsValid() ? &guid : nullptr);
}

// Works on a copy and ignores whether the search succeeded, so without a context or path manager
// the name comes back as it was.
XString ResolvedBitmapName(OXContext* context, const XString& name)
{
    XString resolved = name;
    if (context)
        if (OXPathManager* paths = context->GetPathManager())
            paths->ResolveFileName(resolved, BitmapPathCategory);
    return resolved;
}

// A count read from a chunk: each of its records takes at least a dword.
bool PlausibleCount(const OXStateChunk* chunk, int count)
{
    // A chunk of 400 bytes can claim 100 records at most. This stops a damaged count from making a
    // huge number of slots before reading fails.
    return count >= 0 && count <= chunk->GetDataSize() / 4;
}

} // namespace

// The info owns its reader, so deleting the info is what closes a movie.
OXMovieInfo::~OXMovieInfo()
{
    if (m_MovieReader)
        m_MovieReader->Release();
}

OXBitmapData::~OXBitmapData()
{
    ReleaseMovie();
    for (OXBitmapSlot* slot : m_Slots)
        FreeSlot(slot);
    m_Slots.Clear();
    OXDeletePointer(m_SaveProperties);
}

// ---------------------------------------------------------------------------
// Accessors

int OXBitmapData::GetCurrentSlot() const
{
    // With a movie this is the frame number; m_CurrentSlot keeps its own value meanwhile.
    return m_MovieInfo ? m_MovieInfo->m_MovieCurrentSlot : m_CurrentSlot;
}

// With a movie this counts frames and can exceed m_Slots.Size(), so code that loops up to it has
// to check an index before using m_Slots.
int OXBitmapData::GetSlotCount() const
{
    if (m_MovieInfo)
        return m_MovieInfo->m_MovieReader ? m_MovieInfo->m_MovieReader->GetFrameCount() : 0;
    return m_Slots.Size();
}

// Null means there is no such slot, and an empty string means the slot has no name.
const char* OXBitmapData::GetSlotFileName(int slot) const
{
    if (slot < 0 || slot >= m_Slots.Size())
        return nullptr;
    return m_Slots[slot] ? m_Slots[slot]->m_FileName.CStr() : "";
}

int OXBitmapData::SetSlotFileName(int slot, const char* fileName)
{
    if (slot < 0 || slot >= m_Slots.Size())
        return 0;
    // Entries can be null, because CreateImage pads the list with them, so the record is made on
    // demand.
    if (!m_Slots[slot])
        m_Slots[slot] = new OXBitmapSlot;
    m_Slots[slot]->m_FileName = fileName ? fileName : "";
    return 1;
}

const char* OXBitmapData::GetMovieFileName() const
{
    return m_MovieInfo ? m_MovieInfo->m_MovieFileName.CStr() : nullptr;
}

OXMovieReader* OXBitmapData::GetMovieReader() const
{
    return m_MovieInfo ? m_MovieInfo->m_MovieReader : nullptr;
}

void OXBitmapData::SetDynamicHint(int on)
{
    if (on)
        m_BitmapFlags |= OX_BITMAPDATA_DYNAMICHINT;
    else
        m_BitmapFlags &= ~OX_BITMAPDATA_DYNAMICHINT;
}

// Keeps a copy of its own, so the caller still owns the format passed in. SaveImage and
// DumpToChunk later find their reader by this copy's extension and GUID.
void OXBitmapData::SetSaveFormat(OXBitmapProperties* format)
{
    OXDeletePointer(m_SaveProperties);
    m_SaveProperties = OXCopyBitmapProperties(format);
    // A format copied from a decoded picture would otherwise point at
    // blocks its reader has already freed.
    if (m_SaveProperties) {
        m_SaveProperties->m_Data = nullptr;
        m_SaveProperties->m_Format.Image = nullptr;
        m_SaveProperties->m_Format.Palette = nullptr;
    }
}

// Just the movie goes; the frame decoded last stays in slot 0 as an ordinary picture.
void OXBitmapData::ReleaseMovie()
{
    delete m_MovieInfo;
    m_MovieInfo = nullptr;
}

// Takes ownership of the info. Passing the one already held has to do nothing, or it would be
// deleted and then kept.
void OXBitmapData::SetMovieInfo(OXMovieInfo* info)
{
    if (info == m_MovieInfo)
        return;
    ReleaseMovie();
    m_MovieInfo = info;
}

// Opens the file and reads frame 0, so an info is returned just for a movie that decodes. On
// failure the result and *properties are both null. The reader's reference passes to the info,
// whose destructor releases it.
OXMovieInfo* OXBitmapData::CreateMovieInfo(const char* fileName, OXMovieProperties** properties)
{
    OXMovieProperties* firstFrame = nullptr;
    // Lets the rest of the function write through properties when the caller doesn't want the
    // frame.
    if (!properties)
        properties = &firstFrame;
    *properties = nullptr;
    if (!fileName)
        return nullptr;
    OXPluginManager* plugins = OXGetPluginManager();
    OXMovieReader* reader = plugins ? plugins->GetMovieReader(OXFileExtension::FromFileName(fileName)) : nullptr;
    if (!reader)
        return nullptr;
    if (reader->OpenFile(fileName) != 0 || reader->ReadFrame(0, properties) != 0) {
        *properties = nullptr;
        // No info owns the reader yet, so it is released by hand here.
        reader->Release();
        return nullptr;
    }
    auto* info = new OXMovieInfo;
    info->m_MovieFileName = fileName;
    info->m_MovieReader = reader;
    return info;
}

// ---------------------------------------------------------------------------
// Slots

OXBitmapSlot* OXBitmapData::ResolveSlot(int slot) const
{
    // An index out of range stands for the current slot: with three slots and slot 1 current, both
    // -1 and 7 give slot 1. The result can still be null for an empty entry.
    if (slot < 0 || slot >= m_Slots.Size())
        slot = m_CurrentSlot;
    if (slot < 0 || slot >= m_Slots.Size())
        return nullptr;
    return m_Slots[slot];
}

// A null slot gives a descriptor with the bitmap's size and a null Image, which SaveThrough takes
// as nothing to save.
NuImageDescEx OXBitmapData::SlotDesc(const OXBitmapSlot* slot) const
{
    return ArgbDesc(m_Width, m_Height, slot ? slot->m_DataBuffer : nullptr);
}

// Frees the pixels and the record but leaves the entry in m_Slots, which the caller must remove or
// clear.
void OXBitmapData::FreeSlot(OXBitmapSlot* slot)
{
    if (!slot)
        return;
    NuDeleteAligned(slot->m_DataBuffer);
    delete slot;
}

// Returns opaque black pixels, or null when memory runs out. The block is aligned, so it has to be
// freed with NuDeleteAligned. The product is taken in size_t, so it can't overflow an int.
uint32_t* OXBitmapData::NewPixels(int width, int height) const
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* block = static_cast<uint32_t*>(NuNewAligned(pixels * 4, PixelAlignment));
    if (!block)
        return nullptr;
    for (size_t index = 0; index < pixels; ++index)
        block[index] = OpaqueBlack;
    return block;
}

// Gives the slot a fresh black picture and grows the list if needed. In a valid bitmap the shared
// size can change just through slot 0 while there are fewer than two slots: a single 64x64 picture
// may become 128x128, but adding a 128x128 slot 1 to it fails. An invalid bitmap accepts a new
// size for whichever slot is asked.
int OXBitmapData::CreateImage(int width, int height, int, int slot)
{
    if (slot < 0)
        return 0;
    // The product is taken in 64 bits, since two large int sizes would overflow before the
    // comparison.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > MaximumPixels) {
        m_BitmapFlags |= OX_BITMAPDATA_INVALID;
        return 0;
    }
    const bool valid = !(m_BitmapFlags & OX_BITMAPDATA_INVALID);
    if (valid && (m_Slots.Size() >= 2 || slot != 0)) {
        if (m_Width <= 0 || m_Height <= 0) {
            m_BitmapFlags |= OX_BITMAPDATA_INVALID;
            return 0;
        }
        // A refused size leaves the bitmap valid and its pictures untouched.
        if (width != m_Width || height != m_Height)
            return 0;
    } else {
        if (width != m_Width || height != m_Height) {
            // Pixels kept from the old size would be read with the new one.
            for (int index = 0; index < m_Slots.Size(); ++index)
                if (index != slot && m_Slots[index]) {
                    NuDeleteAligned(m_Slots[index]->m_DataBuffer);
                    m_Slots[index]->m_DataBuffer = nullptr;
                }
        }
        m_Width = width;
        m_Height = height;
        m_BitmapFlags &= ~OX_BITMAPDATA_INVALID;
        m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
    }

    // Entries between the old end and the slot stay null until something fills them, which is why
    // slots are tested for null throughout.
    while (m_Slots.Size() <= slot)
        m_Slots.PushBack(nullptr);
    if (!m_Slots[slot])
        m_Slots[slot] = new OXBitmapSlot;
    OXBitmapSlot* record = m_Slots[slot];
    // The new pixels no longer come from the file named here; LoadSlotImage sets the name again
    // after its blit.
    record->m_FileName = "";
    NuDeleteAligned(record->m_DataBuffer);
    record->m_DataBuffer = NewPixels(width, height);
    if (!record->m_DataBuffer) {
        m_BitmapFlags |= OX_BITMAPDATA_INVALID;
        return 0;
    }
    // The first picture of an empty bitmap becomes the current one.
    if (m_CurrentSlot < 0 || m_CurrentSlot >= m_Slots.Size())
        m_CurrentSlot = slot;
    return 1;
}

// Slots dropped from the end lose their pixels, and added ones have a record but no pixels. A
// current slot that no longer exists falls back to 0, or to -1 when no slots are left. Refused
// while a movie is attached, because the slot count then follows the frames.
int OXBitmapData::SetSlotCount(int count)
{
    if (m_MovieInfo || count < 0)
        return 0;
    while (m_Slots.Size() > count) {
        FreeSlot(m_Slots.Back());
        m_Slots.RemoveAt(m_Slots.Size() - 1);
    }
    while (m_Slots.Size() < count)
        m_Slots.PushBack(new OXBitmapSlot);
    if (count == 0) {
        m_BitmapFlags |= OX_BITMAPDATA_INVALID;
        m_CurrentSlot = -1;
    } else if (m_CurrentSlot < 0 || m_CurrentSlot >= count) {
        m_CurrentSlot = 0;
    }
    return 1;
}

int OXBitmapData::ReleaseSlot(int slot)
{
    if (m_MovieInfo || slot < 0 || slot >= m_Slots.Size())
        return 0;
    FreeSlot(m_Slots[slot]);
    // The slots after this one move down by one, so indexes kept elsewhere shift too.
    m_Slots.RemoveAt(slot);
    // With three slots and slot 2 current, releasing one makes slot 1 current. Releasing the last
    // slot gives -1.
    if (m_CurrentSlot >= m_Slots.Size()) {
        m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
        m_CurrentSlot = m_Slots.Size() - 1;
    }
    if (m_Slots.IsEmpty())
        m_BitmapFlags |= OX_BITMAPDATA_INVALID;
    return 1;
}

int OXBitmapData::ReleaseAllSlots()
{
    if (m_MovieInfo)
        return 0;
    for (OXBitmapSlot* slot : m_Slots)
        FreeSlot(slot);
    m_Slots.Clear();
    // The width and height stay, but the invalid flag lets the next CreateImage choose a new size.
    m_BitmapFlags |= OX_BITMAPDATA_INVALID;
    m_CurrentSlot = -1;
    return 1;
}

// Without a movie this just selects a slot. With one it decodes the frame of that number into slot
// 0, replacing the frame shown before.
int OXBitmapData::SetCurrentSlot(int slot)
{
    if (slot < 0)
        return 0;
    if (!m_MovieInfo) {
        if (slot >= m_Slots.Size())
            return 0;
        if (slot == m_CurrentSlot)
            return 1;
        m_CurrentSlot = slot;
        // Choosing another slot of a cube map doesn't count as a change, since its six slots
        // belong to one picture set.
        if (!IsCubeMap())
            m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
        return 1;
    }
    if (slot == m_MovieInfo->m_MovieCurrentSlot)
        return 1;
    OXMovieReader* reader = m_MovieInfo->m_MovieReader;
    if (!reader || slot >= reader->GetFrameCount())
        return 0;
    OXMovieProperties* frame = nullptr;
    if (reader->ReadFrame(slot, &frame) != 0 || !frame || !frame->m_Data)
        return 0;
    OXBitmapSlot* target = m_Slots.IsEmpty() ? nullptr : m_Slots[0];
    // Frames have no buffers of their own, so slot 0 must still have the one LoadMovieFile made.
    if (!target || !target->m_DataBuffer)
        return 0;
    NuImageDescEx source = frame->m_Format;
    // The blit target is described with the bitmap's size, so a frame of another size is refused
    // here.
    if (source.Width != m_Width || source.Height != m_Height)
        return 0;
    source.Image = static_cast<uint8_t*>(frame->m_Data);
    // Frames have their rows in the opposite vertical order to the slots.
    NuDoBlitUpsideDown(source, SlotDesc(target));
    // The number moves on just after the blit, so a failed read leaves the old frame current and
    // the same frame can be asked for again.
    m_MovieInfo->m_MovieCurrentSlot = slot;
    m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
    return 1;
}

uint8_t* OXBitmapData::LockSurfacePtr(int slot)
{
    const OXBitmapSlot* record = ResolveSlot(slot);
    return record ? reinterpret_cast<uint8_t*>(record->m_DataBuffer) : nullptr;
}

// Writes through the pointer from LockSurfacePtr go unnoticed until this raises the changed flag.
// The flag covers the whole bitmap, so the slot number isn't needed.
int OXBitmapData::ReleaseSurfacePtr(int)
{
    m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
    return 1;
}

// A negative slot means the current one, but unlike in ResolveSlot an index past the end gives 0.
// Since 0 is also a valid pixel, it can't serve as an error test.
uint32_t OXBitmapData::GetPixel(int x, int y, int slot)
{
    if (slot < 0)
        slot = m_CurrentSlot;
    if (slot < 0 || slot >= m_Slots.Size() || !m_Slots[slot] || !m_Slots[slot]->m_DataBuffer)
        return 0;
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 0;
    // The row offset is computed in 64 bits and counts pixels, as slot rows have no padding.
    return m_Slots[slot]->m_DataBuffer[static_cast<int64_t>(y) * m_Width + x];
}

// Takes slots as GetPixel does. The changed flag isn't raised for each pixel; ReleaseSurfacePtr
// raises it once the writing is done.
int OXBitmapData::SetPixel(int x, int y, uint32_t color, int slot)
{
    if (slot < 0)
        slot = m_CurrentSlot;
    if (slot < 0 || slot >= m_Slots.Size() || !m_Slots[slot] || !m_Slots[slot]->m_DataBuffer)
        return 0;
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 0;
    m_Slots[slot]->m_DataBuffer[static_cast<int64_t>(y) * m_Width + x] = color;
    return 1;
}

// Describes size and pixel format just as they are shared by the slots; Image is null, and pixels
// come from LockSurfacePtr.
int OXBitmapData::GetImageDesc(NuImageDescEx& desc) const
{
    desc = ArgbDesc(m_Width, m_Height, nullptr);
    return 1;
}

// ---------------------------------------------------------------------------
// Pictures and movies

int OXBitmapData::SetSlotImage(int slot, void* pixels, NuImageDescEx& desc)
{
    // Success passes ownership of the pixels and palette to this method, which frees them after
    // the blit. On failure they still belong to the caller, and ReadFromChunk frees them itself
    // then.
    if (!pixels || !CreateImage(desc.Width, desc.Height, 0, slot))
        return 0;
    NuImageDescEx source = desc;
    source.Image = static_cast<uint8_t*>(pixels);
    NuDoBlit(source, SlotDesc(ResolveSlot(slot)));
    m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
    OXDeletePointer(pixels);
    OXDeletePointer(desc.Palette);
    desc.Palette = nullptr;
    desc.Image = nullptr;
    return 1;
}

int OXBitmapData::LoadSlotImage(const char* fileName, int slot)
{
    if (slot < 0 || !fileName)
        return 0;
    OXBitmapReader* reader = BitmapReaderFor(OXFileExtension::FromFileName(fileName));
    if (!reader)
        return 0;
    OXBitmapProperties* picture = nullptr;
    if (reader->ReadFile(fileName, &picture) != 0 || !picture || !picture->m_Data) {
        // A failed read may still have filled in a picture, so it goes back to the reader before
        // the reader is released.
        OXGiveBackReaderPicture(reader, picture);
        reader->Release();
        return 0;
    }
    const int previousCount = m_Slots.Size();
    // The list grows before the picture is made, and the old count is remembered so that a refusal
    // can undo it.
    bool loaded = slot < previousCount || SetSlotCount(slot + 1);
    // Refused when the bitmap is valid and already has a size this picture doesn't match.
    if (loaded && !CreateImage(picture->m_Format.Width, picture->m_Format.Height, 32, slot)) {
        if (m_Slots.Size() != previousCount)
            SetSlotCount(previousCount);
        loaded = false;
    }
    if (loaded) {
        NuImageDescEx source = picture->m_Format;
        source.Image = static_cast<uint8_t*>(picture->m_Data);
        const NuImageDescEx target = SlotDesc(m_Slots[slot]);
        NuDoBlit(source, target);
        // A picture without an alpha channel is made fully opaque.
        if (!source.AlphaMask)
            NuDoAlphaBlit(target, 0xFF);
        m_Slots[slot]->m_FileName = fileName;
        // The format is copied while the picture still exists, because it goes back to its reader
        // below.
        SetSaveFormat(picture);
        m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
    }
    OXGiveBackReaderPicture(reader, picture);
    reader->Release();
    return loaded ? 1 : 0;
}

int OXBitmapData::LoadMovieFile(const char* fileName)
{
    // The old movie goes first, so a failed load leaves the bitmap without one. It also has to be
    // gone before m_MovieInfo is set at the end, or its reader would leak.
    ReleaseMovie();
    OXMovieProperties* frame = nullptr;
    OXMovieInfo* info = CreateMovieInfo(fileName, &frame);
    if (!info)
        return 0;
    bool loaded = frame && CreateImage(frame->m_Format.Width, frame->m_Format.Height, 32, 0);
    if (loaded) {
        // Frame 0 is read again once the slot has its pixels. The size is compared again too, as
        // the blit needs it to equal the bitmap's.
        frame = nullptr;
        loaded = info->m_MovieReader->ReadFrame(0, &frame) == 0 && frame && frame->m_Data &&
                 frame->m_Format.Width == m_Width && frame->m_Format.Height == m_Height;
    }
    if (!loaded) {
        // Deleting the info also releases the reader it took over.
        delete info;
        return 0;
    }
    NuImageDescEx source = frame->m_Format;
    source.Image = static_cast<uint8_t*>(frame->m_Data);
    NuDoBlitUpsideDown(source, SlotDesc(m_Slots[0]));
    info->m_MovieCurrentSlot = 0;
    m_MovieInfo = info;
    m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
    return 1;
}

namespace {

// The reader and properties a picture file is saved with, and the extension
// the file gets.
struct SaveTarget
{
    // SaveThrough releases this reader. The properties are borrowed, either from m_SaveProperties
    // or from the reader's defaults, and are not freed with the target.
    OXBitmapReader* Reader = nullptr;
    OXBitmapProperties* Properties = nullptr;
    // Room for the dot, six letters and the zero; a longer extension is cut.
    char Extension[8] = ".bmp";
};

void UseDefaultsOf(SaveTarget& target, const char* extension)
{
    if (std::snprintf(target.Extension, sizeof(target.Extension), "%s", extension) < 0)
        target.Extension[0] = '\0';
    // The stored text keeps its dot for the file name, while the lookup takes it without: ".png"
    // is looked up as "png".
    target.Reader = BitmapReaderFor(OXFileExtension(target.Extension[0] == '.' ? target.Extension + 1 : target.Extension));
    if (target.Reader)
        target.Reader->GetDefaultSaveProperties(&target.Properties);
}

void UseFileExtension(SaveTarget& target, const char* fileName)
{
    const OXPathSplitter splitter(fileName);
    const char* extension = splitter.GetExtension();
    // A name without an extension is saved as a bitmap file.
    UseDefaultsOf(target, extension && extension[0] ? extension : ".bmp");
}

// Writes the image under fileName's drive, folder and name but with the target's extension, so
// "shot.png" with ".bmp" becomes "shot.bmp". Returns the reader's result, or 0 when the reader,
// properties or pixels are lacking.
int SaveThrough(SaveTarget& target, const char* fileName, const NuImageDescEx& image)
{
    int result = 0;
    if (target.Reader && target.Properties && image.Image) {
        const OXPathSplitter splitter(fileName);
        const OXPathMaker path(splitter.GetDrive(), splitter.GetDir(), splitter.GetName(), target.Extension);
        target.Properties->m_Format = image;
        target.Properties->m_Data = image.Image;
        result = target.Reader->SaveFile(path.GetFileName(), target.Properties);
        // The properties outlive this call and the pixels may not, as with the grey block in
        // SaveImageAlpha, so the borrowed pointers are taken out again.
        target.Properties->m_Data = nullptr;
        target.Properties->m_Format.Image = nullptr;
    }
    // Done on the failing path too, since the reader was obtained before anything was checked.
    if (target.Reader)
        target.Reader->Release();
    return result;
}

} // namespace

int OXBitmapData::SaveImage(const char* fileName, int slot, int useSaveFormat)
{
    if (!fileName)
        return 0;
    SaveTarget target;
    if (useSaveFormat && m_SaveProperties) {
        target.Reader = SaveFormatReader(m_SaveProperties);
        if (target.Reader) {
            // The precision stops after three characters, because the extension field need not end
            // in a zero.
            std::snprintf(target.Extension, sizeof(target.Extension), ".%.3s", m_SaveProperties->m_Ext);
            target.Properties = m_SaveProperties;
        } else {
            // A save format without a reader falls back to a bitmap file and ignores the extension
            // in fileName.
            UseDefaultsOf(target, ".bmp");
        }
    } else {
        UseFileExtension(target, fileName);
    }
    return SaveThrough(target, fileName, SlotDesc(ResolveSlot(slot)));
}

// Saves the alpha channel as an opaque grey picture, in the format given by the file's extension
// and not the save format.
int OXBitmapData::SaveImageAlpha(const char* fileName, int slot)
{
    if (!fileName)
        return 0;
    SaveTarget target;
    UseFileExtension(target, fileName);
    const OXBitmapSlot* record = ResolveSlot(slot);
    // Without pixels this stays null; SaveThrough then saves nothing but still releases the
    // reader.
    uint32_t* grey = record && record->m_DataBuffer ? NewPixels(m_Width, m_Height) : nullptr;
    if (grey) {
        const int64_t pixels = static_cast<int64_t>(m_Width) * m_Height;
        for (int64_t index = 0; index < pixels; ++index) {
            const uint32_t alpha = record->m_DataBuffer[index] >> 24;
            // An alpha of 0x80 becomes 0xFF808080.
            grey[index] = 0xFF000000 | (alpha << 16) | (alpha << 8) | alpha;
        }
    }
    const int result = SaveThrough(target, fileName, ArgbDesc(m_Width, m_Height, grey));
    NuDeleteAligned(grey);
    return result;
}

// Scales each slot to the new size or changes nothing. Refused for a movie, whose frames have to
// match the bitmap's size.
int OXBitmapData::ResizeImages(int width, int height)
{
    if (m_MovieInfo || m_Slots.IsEmpty() || m_Width <= 0 || m_Height <= 0 || width <= 0 || height <= 0 ||
        static_cast<int64_t>(width) * height > MaximumPixels)
        return 0;
    if (width == m_Width && height == m_Height)
        return 1;
    std::vector<uint32_t*> resized(static_cast<size_t>(m_Slots.Size()), nullptr);
    for (int index = 0; index < m_Slots.Size(); ++index) {
        if (!m_Slots[index])
            continue;
        // All new blocks are made before an old one is touched, so running out of memory leaves
        // the bitmap as it was.
        resized[static_cast<size_t>(index)] = NewPixels(width, height);
        if (!resized[static_cast<size_t>(index)]) {
            for (uint32_t* block : resized)
                NuDeleteAligned(block);
            return 0;
        }
    }
    for (int index = 0; index < m_Slots.Size(); ++index) {
        OXBitmapSlot* record = m_Slots[index];
        if (!record)
            continue;
        // A slot without pixels has nothing to scale and takes the new black block as it is.
        if (record->m_DataBuffer) {
            NuResizeImage32(SlotDesc(record), ArgbDesc(width, height, resized[static_cast<size_t>(index)]));
            NuDeleteAligned(record->m_DataBuffer);
        }
        record->m_DataBuffer = resized[static_cast<size_t>(index)];
    }
    // The size changes after the loop, because SlotDesc describes the old pixels with these
    // fields.
    m_Width = width;
    m_Height = height;
    return 1;
}

// ---------------------------------------------------------------------------
// Transparency and cube maps

void OXBitmapData::SetTransparent(int on)
{
    if (on) {
        // Setting it again doesn't raise the changed flag, so users don't reload a picture that is
        // the same.
        if (IsTransparent())
            return;
        m_BitmapFlags |= OX_BITMAPDATA_TRANSPARENT | OX_BITMAPDATA_CHANGED;
    } else {
        m_BitmapFlags &= ~OX_BITMAPDATA_TRANSPARENT;
    }
}

void OXBitmapData::SetTransparentColor(uint32_t color)
{
    // The colour matters just while transparency is on, so a change made while it is off isn't
    // reported.
    if (IsTransparent() && color != m_TransColor)
        m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
    m_TransColor = color;
}

void OXBitmapData::SetCubeMap(int on)
{
    if (on) {
        // A cube map needs one slot for each of its six faces: missing ones are added without
        // pixels and surplus ones are freed. Switching it off keeps the slots.
        SetSlotCount(6);
        m_BitmapFlags |= OX_BITMAPDATA_CUBEMAP;
    } else {
        m_BitmapFlags &= ~OX_BITMAPDATA_CUBEMAP;
    }
}

// Gives pixels of the transparent colour an alpha of 0 and the others 0xFF. The pixels are walked
// as one run, so rows must follow each other without padding.
void OXBitmapData::SetAlphaForTransparentColor(const NuImageDescEx& desc)
{
    if (!desc.Image || desc.Width <= 0 || desc.Height <= 0)
        return;
    // The lowest bit of each channel is dropped so that keys a bit apart
    // (as 16-bit surfaces round them) still match.
    constexpr uint32_t colourBits = 0x00FEFEFE;
    const uint32_t key = m_TransColor & colourBits;
    auto* pixels = reinterpret_cast<uint32_t*>(desc.Image);
    const int64_t count = static_cast<int64_t>(desc.Width) * desc.Height;
    for (int64_t index = 0; index < count; ++index) {
        const uint32_t colour = pixels[index] & colourBits;
        // A key of 0x00FF00FF is masked to 0x00FE00FE, so the pixel 0xFFFE01FE matches and becomes
        // 0x00FE00FE. The dropped low bits stay off in the pixels that don't match too.
        pixels[index] = colour == key ? colour : colour | 0xFF000000;
    }
}

// Clears the alpha of the outermost pixels and keeps their colour, so that clamped sampling past
// the edge repeats transparent pixels. The flag is raised even when there are no pixels to change.
void OXBitmapData::SetBorderColorForClamp(const NuImageDescEx& desc)
{
    m_BitmapFlags |= OX_BITMAPDATA_CLAMPBORDER;
    if (!desc.Image || desc.Width <= 0 || desc.Height <= 0 || desc.BytesPerLine < 4)
        return;
    auto row = [&desc](int y) {
        // Steps by BytesPerLine, so padded rows work here.
        return reinterpret_cast<uint32_t*>(desc.Image + static_cast<int64_t>(y) * desc.BytesPerLine);
    };
    for (int y = 0; y < desc.Height; ++y) {
        row(y)[0] &= 0x00FFFFFF;
        row(y)[desc.Width - 1] &= 0x00FFFFFF;
    }
    for (int x = 0; x < desc.Width; ++x) {
        row(0)[x] &= 0x00FFFFFF;
        row(desc.Height - 1)[x] &= 0x00FFFFFF;
    }
}

// ---------------------------------------------------------------------------
// Persistence

int OXBitmapData::DumpToChunk(OXStateChunk* chunk, OXContext* context, OXFile* file, const uint32_t identifiers[4])
{
    if (!chunk || !identifiers)
        return 0;
    // The global option stands for the context's setting. If that is global too, or there is no
    // context, raw pixels are written below.
    OX_TEXTURE_SAVEOPTIONS options = m_SaveOptions;
    if (options == OX_TEXTURE_SAVE_GLOBAL && context)
        options = context->GetGlobalImagesSaveOptions();
    const int count = GetSlotCount();

    // A named movie is saved by name alone, without its folder or frames; reading finds the file
    // again through the path manager.
    if (m_MovieInfo && !m_MovieInfo->m_MovieFileName.IsEmpty()) {
        chunk->WriteIdentifier(identifiers[0]);
        chunk->WriteString(OXFileNameWithoutFolder(m_MovieInfo->m_MovieFileName.CStr()));
        if (file && options == OX_TEXTURE_SAVE_INCLUDED)
            file->IncludeFile(m_MovieInfo->m_MovieFileName.CStr(), BitmapPathCategory);
        return 1;
    }

    // Without a file, pictures can't be included or referred to, so raw pixels are stored whatever
    // the option.
    OX_TEXTURE_SAVEOPTIONS mode = OX_TEXTURE_SAVE_PIXELS;
    if (file && options != OX_TEXTURE_SAVE_GLOBAL)
        mode = options;
    std::vector<char> notStored(static_cast<size_t>(count > 0 ? count : 0), 0);
    auto slotName = [this](int index) {
        return index < m_Slots.Size() && m_Slots[index] ? m_Slots[index]->m_FileName.CStr() : "";
    };
    if (mode == OX_TEXTURE_SAVE_FILENAMES) {
        // Names alone work just when each slot has one; a single unnamed slot switches all of them
        // to pixels.
        for (int index = 0; index < count && mode == OX_TEXTURE_SAVE_FILENAMES; ++index)
            if (!slotName(index)[0])
                mode = OX_TEXTURE_SAVE_PIXELS;
        if (mode == OX_TEXTURE_SAVE_FILENAMES)
            std::fill(notStored.begin(), notStored.end(), 1);
    } else if (mode == OX_TEXTURE_SAVE_INCLUDED && count > 0) {
        for (int index = 0; index < count; ++index) {
            // The first slot that can't be included ends the loop. If the second of three has no
            // name, slot 0 goes in as a file and slots 1 and 2 are written as pixels.
            if (!slotName(index)[0] || !file->IncludeFile(slotName(index), BitmapPathCategory))
                break;
            notStored[static_cast<size_t>(index)] = 1;
        }
    }

    // The global format goes with the bitmap's own option being global; otherwise its own format
    // is used.
    OXBitmapProperties* format =
        m_SaveOptions == OX_TEXTURE_SAVE_GLOBAL && context ? context->GetGlobalImagesSaveFormat() : m_SaveProperties;
    OXBitmapReader* reader = mode == OX_TEXTURE_SAVE_ENCODED ? SaveFormatReader(format) : nullptr;
    if (reader) {
        chunk->WriteIdentifier(identifiers[1]);
        chunk->WriteInt(count);
        chunk->WriteInt(m_Width);
        chunk->WriteInt(m_Height);
        chunk->WriteInt(32);
        for (int index = 0; index < count; ++index) {
            // A movie without a name can have more frames than slots; the surplus entries repeat
            // the current slot's picture.
            const OXBitmapSlot* record = index < m_Slots.Size() ? m_Slots[index] : ResolveSlot(-1);
            chunk->WriteReaderBitmap(SlotDesc(record), reader, format);
        }
        reader->Release();
    } else {
        chunk->WriteIdentifier(identifiers[2]);
        chunk->WriteInt(count);
        for (int index = 0; index < count; ++index) {
            // A slot left out still writes an entry with a null image, so the reader's index stays
            // in step and it knows to load that slot from its file.
            const OXBitmapSlot* record = index < m_Slots.Size() && !notStored[static_cast<size_t>(index)]
                                             ? m_Slots[index]
                                             : nullptr;
            chunk->WriteRawBitmap(SlotDesc(record));
        }
    }

    // Names follow in each mode, with an empty string for an unnamed slot. Folders are dropped so
    // that the file can be found elsewhere on another machine.
    chunk->WriteIdentifier(identifiers[3]);
    chunk->WriteInt(count);
    for (int index = 0; index < count; ++index)
        chunk->WriteString(slotName(index)[0] ? OXFileNameWithoutFolder(slotName(index)) : "");
    return 1;
}

// Restores what DumpToChunk wrote, plus a further image form under identifiers[4]. Images are read
// before names, because a name leads to loading a file just where no image came. Returns 0 for
// null arguments or counts and sizes that can't be right; a picture that fails by itself doesn't
// stop the rest.
int OXBitmapData::ReadFromChunk(OXStateChunk* chunk, OXContext* context, OXFile*, const uint32_t identifiers[5])
{
    if (!chunk || !identifiers)
        return 0;
    // Slots whose image was not stored and should come from their file.
    std::vector<char> toLoad;
    bool imagesFound = false;

    if (chunk->SeekIdentifier(identifiers[1])) {
        imagesFound = true;
        const int count = chunk->ReadInt();
        const int width = chunk->ReadInt();
        const int height = chunk->ReadInt();
        const int bitsPerPixel = chunk->ReadInt();
        if (!PlausibleCount(chunk, count) || width <= 0 || height <= 0 || !SetSlotCount(count))
            return 0;
        // Each slot starts as wanted from its file and is struck off once its picture has been
        // read.
        toLoad.assign(static_cast<size_t>(count), 1);
        for (int index = 0; index < count; ++index) {
            // The slot's pixels are made once its picture has decoded at the
            // stated size: a stated size alone costs nothing.
            const auto makeSlot = [&](NuImageDescEx& target) {
                if (!CreateImage(width, height, bitsPerPixel, index))
                    return false;
                target = SlotDesc(m_Slots[index]);
                return true;
            };
            if (chunk->ReadReaderBitmap(width, height, makeSlot)) {
                toLoad[static_cast<size_t>(index)] = 0;
                m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
            }
        }
    } else if (chunk->SeekIdentifier(identifiers[2])) {
        imagesFound = true;
        const int count = chunk->ReadInt();
        if (!PlausibleCount(chunk, count) || !SetSlotCount(count))
            return 0;
        toLoad.assign(static_cast<size_t>(count), 1);
        for (int index = 0; index < count; ++index) {
            NuImageDescEx stored;
            uint8_t* pixels = chunk->ReadRawBitmap(stored);
            // No pixels means the writer left this slot out, so it stays marked for its file.
            if (!pixels)
                continue;
            toLoad[static_cast<size_t>(index)] = 0;
            if (CreateImage(stored.Width, stored.Height, 32, index)) {
                // Raw bitmaps have their rows in the opposite vertical order to the slots.
                NuDoBlitUpsideDown(stored, SlotDesc(m_Slots[index]));
                m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
            }
            OXDeletePointer(pixels);
        }
    } else if (chunk->SeekIdentifier(identifiers[4])) {
        imagesFound = true;
        const int count = chunk->ReadInt();
        if (!PlausibleCount(chunk, count) || !SetSlotCount(count))
            return 0;
        toLoad.assign(static_cast<size_t>(count), 1);
        for (int index = 0; index < count; ++index) {
            NuImageDescEx stored;
            uint8_t* pixels = chunk->ReadBitmap2(stored);
            if (!pixels)
                continue;
            toLoad[static_cast<size_t>(index)] = 0;
            // SetSlotImage frees the pixels and palette just when it succeeds, so a refusal leaves
            // them to be freed here.
            if (!SetSlotImage(index, pixels, stored)) {
                OXDeletePointer(pixels);
                OXDeletePointer(stored.Palette);
            }
        }
    }

    if (chunk->SeekIdentifier(identifiers[3])) {
        const int count = chunk->ReadInt();
        if (!PlausibleCount(chunk, count) || !SetSlotCount(count))
            return 0;
        for (int index = 0; index < count; ++index) {
            XString name;
            chunk->ReadString(name);
            // Names under two characters count as no name.
            if (name.Length() < 2)
                continue;
            // Without an image block the list is empty, so the index is tested first.
            const bool marked = index < static_cast<int>(toLoad.size()) && toLoad[static_cast<size_t>(index)];
            // A file is loaded for a slot whose image was left out, or for each named slot when
            // the chunk had no images at all.
            if (marked || !imagesFound) {
                name = ResolvedBitmapName(context, name);
                if (LoadSlotImage(name.CStr(), index))
                    continue;
            }
            // Also restores the names of slots read from the chunk, which CreateImage cleared. A
            // file that failed to load keeps its resolved name.
            SetSlotFileName(index, name.CStr());
        }
    }

    // The movie comes last, since SetSlotCount refuses to work once one is attached.
    if (chunk->SeekIdentifier(identifiers[0])) {
        XString name;
        chunk->ReadString(name);
        if (name.Length() >= 2)
            LoadMovieFile(ResolvedBitmapName(context, name).CStr());
    }

    // Nothing above gave the bitmap a size, so it is marked as having no image, though reading
    // still counts as done.
    if (m_Width <= 0 || m_Height <= 0)
        m_BitmapFlags |= OX_BITMAPDATA_INVALID;
    return 1;
}
