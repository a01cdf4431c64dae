#pragma once
// A 2D entity that shows images of its own (slots of 32-bit ARGB pixels or
// a movie's frames) with colour-key transparency, copied on demand into a
// sprite object of the rasterizer. The render engine implements it.
#include "NuImageDescEx.h"
#include "OX2dEntity.h"
#include "OXDefines.h"

#include <cstdint>

class OXMovieReader;
class OXTextureDesc;
struct OXBitmapProperties;

class OXSprite : public virtual OX2dEntity
{
public:
    static constexpr OX_CLASSID ClassID = 28;

    virtual int CreateImage(int width, int height, int bitsPerPixel = 32, int slot = 0) = 0;
    virtual int LoadImage(const char* fileName, int slot = 0) = 0;
    virtual int SaveImage(const char* fileName, int slot = 0, int useFormat = 0) = 0;
    virtual int LoadMovie(const char* fileName) = 0;
    virtual const char* GetMovieFileName() = 0;
    virtual OXMovieReader* GetMovieReader() = 0;
    virtual uint8_t* LockSurfacePtr(int slot = -1) = 0;
    // Marks the image changed, so that it is uploaded again before the next draw.
    virtual int ReleaseSurfacePtr(int slot = -1) = 0;
    virtual const char* GetSlotFileName(int slot) = 0;
    virtual int SetSlotFileName(int slot, const char* fileName) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetBitsPerPixel() = 0;
    virtual int GetBytesPerLine() = 0;
    virtual uint32_t GetRedMask() = 0;
    virtual uint32_t GetGreenMask() = 0;
    virtual uint32_t GetBlueMask() = 0;
    virtual uint32_t GetAlphaMask() = 0;
    virtual int GetSlotCount() = 0;
    virtual int SetSlotCount(int count) = 0;
    virtual int SetCurrentSlot(int slot) = 0;
    virtual int GetCurrentSlot() = 0;
    virtual int ReleaseSlot(int slot) = 0;
    virtual int ReleaseAllSlots() = 0;
    virtual int SetPixel(int x, int y, uint32_t color, int slot = -1) = 0;
    virtual uint32_t GetPixel(int x, int y, int slot = -1) = 0;
    virtual uint32_t GetTransparentColor() = 0;
    virtual void SetTransparentColor(uint32_t color) = 0;
    virtual void SetTransparent(int transparent) = 0;
    // 2 for a transparent sprite, else 0.
    virtual int IsTransparent() = 0;
    virtual int Restore(int unused = 0) = 0;
    virtual int SystemToVideoMemory(OXRenderContext* renderContext, int restoreArgument = 0) = 0;
    virtual int FreeVideoMemory() = 0;
    virtual int IsInVideoMemory() = 0;
    virtual int CopyContext(OXRenderContext* renderContext, NuRect* source, NuRect* destination) = 0;
    virtual int GetVideoTextureDesc(OXTextureDesc& desc) = 0;
    virtual NU_PIXELFORMAT GetVideoPixelFormat() = 0;
    virtual int GetSystemTextureDesc(NuImageDescEx& desc) = 0;
    virtual void SetDesiredVideoFormat(NU_PIXELFORMAT format) = 0;
    virtual NU_PIXELFORMAT GetDesiredVideoFormat() = 0;
    virtual OX_TEXTURE_SAVEOPTIONS GetSaveOptions() = 0;
    virtual void SetSaveOptions(OX_TEXTURE_SAVEOPTIONS options) = 0;
    virtual OXBitmapProperties* GetSaveFormat() = 0;
    virtual void SetSaveFormat(OXBitmapProperties* format) = 0;
    virtual void SetPickThreshold(int threshold) = 0;
    virtual int GetPickThreshold() = 0;
    // 4 while the image changed since its last upload, else 0.
    virtual int ToRestore() = 0;

    static OXSprite* Cast(OXObject* object);
};
