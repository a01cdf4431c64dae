/*
 * Moves pictures between files and platform bitmaps through a bitmap reader chosen by file
 * extension. Loading and saving each take a reader, use it for one file and release it before
 * returning. The properties record stays the reader's, so the pixels in it are given back or
 * detached while the reader still lives. Saving a platform bitmap first converts it to an image
 * and then takes the same path as saving an image.
 */
#include "OXBitmapHelpers.h"

#include "NuBitmap.h"
#include "NuMemory.h"
#include "OXBitmapReader.h"
#include "OXFileExtension.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"

namespace {

// The "bmp" reader serves an unknown extension as well as a missing one. The caller must call
// Release on the result, which is null without a plug-in manager.
OXBitmapReader* ReaderForFile(const char* fileName)
{
    OXPluginManager* plugins = OXGetPluginManager();
    if (!plugins)
        return nullptr;
    if (OXBitmapReader* reader = plugins->GetBitmapReader(OXFileExtension::FromFileName(fileName)))
        return reader;
    return plugins->GetBitmapReader(OXFileExtension("bmp"));
}

} // namespace

void* OXLoadBitmap(const char* fileName)
{
    if (!fileName || !fileName[0])
        return nullptr;
    OXBitmapReader* reader = ReaderForFile(fileName);
    if (!reader)
        return nullptr;
    void* bitmap = nullptr;
    OXBitmapProperties* picture = nullptr;
    if (reader->ReadFile(fileName, &picture) == 0 && picture) {
        // A copy of the description, so that pointing Image at the pixels leaves the reader's
        // record as it was.
        NuImageDescEx image = picture->m_Format;
        image.Image = static_cast<uint8_t*>(picture->m_Data);
        if (image.Image)
            bitmap = NuCreateBitmap(image);
        // Only after NuCreateBitmap has read the pixels, and before Release, since the blocks go
        // back through this reader.
        OXGiveBackReaderPicture(reader, picture);
    }
    reader->Release();
    return bitmap;
}

int OXSaveBitmap(const char* fileName, const NuImageDescEx& image)
{
    if (!fileName || !fileName[0] || !image.Image)
        return 0;
    OXBitmapReader* reader = ReaderForFile(fileName);
    if (!reader)
        return 0;
    OXBitmapProperties* properties = nullptr;
    reader->GetDefaultSaveProperties(&properties);
    int saved = 0;
    if (properties) {
        properties->m_Format = image;
        properties->m_Data = image.Image;
        saved = reader->SaveFile(fileName, properties) > 0 ? 1 : 0;
        // The record is the reader's and outlives the caller's pixels.
        properties->m_Data = nullptr;
        properties->m_Format.Image = nullptr;
    }
    reader->Release();
    return saved;
}

int OXSaveBitmap(const char* fileName, void* bitmap)
{
    if (!bitmap)
        return 0;
    NuImageDescEx image;
    uint8_t* pixels = NuConvertBitmap(bitmap, image);
    if (!pixels)
        return 0;
    image.Size = sizeof(NuImageDescEx);
    image.Image = pixels;
    const int saved = OXSaveBitmap(fileName, image);
    // The converted pixels belong to this function and must last until the save has read them.
    mydelete(pixels);
    return saved;
}

// With both pointers cleared, a second call on the same record frees nothing.
void OXGiveBackReaderPicture(OXBitmapReader* reader, OXBitmapProperties* picture)
{
    if (!reader || !picture)
        return;
    if (picture->m_Data)
        reader->FreeMemory(picture->m_Data);
    picture->m_Data = nullptr;
    if (picture->m_Format.Palette)
        reader->FreeMemory(picture->m_Format.Palette);
    picture->m_Format.Palette = nullptr;
}
