/*
 * Joins placement and drawing from ROX2dEntity, image slots from OXBitmapData and the public
 * interface of OXSprite in one object. Methods that merely touch system memory forward to
 * OXBitmapData inline, while those that affect the sprite's size or its device copy are defined
 * out of line. The device side rests on three private fields: the desired format, the context last
 * used and the object index.
 */
#pragma once
// A 2D entity showing images of its own, kept in system memory as bitmap
// data and copied into a sprite object of the rasterizer context that draws
// it, in the pixel format the render options ask for.
#include "NuImageDescEx.h"
#include "OXBitmapData.h"
#include "OXSprite.h"
#include "ROX2dEntity.h"

class OXRasterizerContext;

// OXSprite is a virtual base, and C++ allows no static_cast from a virtual base down to this
// class; use Cast to get here from an OXObject.
class ROXSprite : public ROX2dEntity, public OXBitmapData, public virtual OXSprite
{
public:
    explicit ROXSprite(OXContext* context, const char* name = nullptr);
    ~ROXSprite() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    int Draw(OXRenderContext* renderContext) override;
    void RestoreInitialSize() override;

    int CreateImage(int width, int height, int bitsPerPixel = 32, int slot = 0) override;
    int LoadImage(const char* fileName, int slot = 0) override;
    int SaveImage(const char* fileName, int slot = 0, int useFormat = 0) override;
    int LoadMovie(const char* fileName) override;
    // The OXBitmapData prefix in this and the forwarding methods below is essential: an
    // unqualified call would find the override itself and recurse without end.
    const char* GetMovieFileName() override { return OXBitmapData::GetMovieFileName(); }
    OXMovieReader* GetMovieReader() override { return OXBitmapData::GetMovieReader(); }
    uint8_t* LockSurfacePtr(int slot = -1) override { return OXBitmapData::LockSurfacePtr(slot); }
    int ReleaseSurfacePtr(int slot = -1) override { return OXBitmapData::ReleaseSurfacePtr(slot); }
    const char* GetSlotFileName(int slot) override { return OXBitmapData::GetSlotFileName(slot); }
    int SetSlotFileName(int slot, const char* fileName) override
    {
        return OXBitmapData::SetSlotFileName(slot, fileName);
    }
    int GetWidth() override { return OXBitmapData::GetWidth(); }
    int GetHeight() override { return OXBitmapData::GetHeight(); }
    // The system images have one fixed layout, whatever format the device copy uses: 32 bits a
    // pixel with alpha in the top byte, then red, green and blue. Rows have no padding, so a width
    // of 100 gives 400 bytes a line. TakeOverImage copies whole slots as width * height * 4 and
    // depends on this.
    int GetBitsPerPixel() override { return 32; }
    int GetBytesPerLine() override { return OXBitmapData::GetWidth() * 4; }
    uint32_t GetRedMask() override { return 0x00FF0000; }
    uint32_t GetGreenMask() override { return 0x0000FF00; }
    uint32_t GetBlueMask() override { return 0x000000FF; }
    uint32_t GetAlphaMask() override { return 0xFF000000; }
    int GetSlotCount() override { return OXBitmapData::GetSlotCount(); }
    int SetSlotCount(int count) override { return OXBitmapData::SetSlotCount(count); }
    int SetCurrentSlot(int slot) override { return OXBitmapData::SetCurrentSlot(slot); }
    int GetCurrentSlot() override { return OXBitmapData::GetCurrentSlot(); }
    int ReleaseSlot(int slot) override { return OXBitmapData::ReleaseSlot(slot); }
    int ReleaseAllSlots() override { return OXBitmapData::ReleaseAllSlots(); }
    int SetPixel(int x, int y, uint32_t color, int slot = -1) override
    {
        return OXBitmapData::SetPixel(x, y, color, slot);
    }
    uint32_t GetPixel(int x, int y, int slot = -1) override { return OXBitmapData::GetPixel(x, y, slot); }
    uint32_t GetTransparentColor() override { return OXBitmapData::GetTransparentColor(); }
    void SetTransparentColor(uint32_t color) override { OXBitmapData::SetTransparentColor(color); }
    void SetTransparent(int transparent) override { OXBitmapData::SetTransparent(transparent); }
    // Returns the flag bit itself, so test it against zero, never against 1. ToRestore works the
    // same way.
    int IsTransparent() override { return static_cast<int>(m_BitmapFlags & OX_BITMAPDATA_TRANSPARENT); }
    // Uploads into a device object that already exists; it does not create one.
    // SystemToVideoMemory does both.
    int Restore(int unused = 0) override;
    int SystemToVideoMemory(OXRenderContext* renderContext, int restoreArgument = 0) override;
    int FreeVideoMemory() override;
    int IsInVideoMemory() override;
    int CopyContext(OXRenderContext* renderContext, NuRect* source, NuRect* destination) override;
    int GetVideoTextureDesc(OXTextureDesc& desc) override;
    NU_PIXELFORMAT GetVideoPixelFormat() override;
    // Describes the image in system memory, whereas GetVideoTextureDesc describes the device copy
    // and fails when there is none.
    int GetSystemTextureDesc(NuImageDescEx& desc) override { return GetImageDesc(desc); }
    void SetDesiredVideoFormat(NU_PIXELFORMAT format) override;
    NU_PIXELFORMAT GetDesiredVideoFormat() override { return m_DesiredVideoFormat; }
    OX_TEXTURE_SAVEOPTIONS GetSaveOptions() override { return OXBitmapData::GetSaveOptions(); }
    void SetSaveOptions(OX_TEXTURE_SAVEOPTIONS options) override { OXBitmapData::SetSaveOptions(options); }
    OXBitmapProperties* GetSaveFormat() override { return OXBitmapData::GetSaveFormat(); }
    void SetSaveFormat(OXBitmapProperties* format) override { OXBitmapData::SetSaveFormat(format); }
    void SetPickThreshold(int threshold) override { OXBitmapData::SetPickThreshold(threshold); }
    int GetPickThreshold() override { return OXBitmapData::GetPickThreshold(); }
    int ToRestore() override { return static_cast<int>(m_BitmapFlags & OX_BITMAPDATA_CHANGED); }

    // The rasterizer context whose device holds the sprite, or null; the
    // render manager clears it when that context is destroyed.
    OXRasterizerContext* GetRasterizerContext() const { return m_RasterizerContext; }
    // A plain assignment: the object held by the previous context is not deleted. Once this is
    // null, FreeVideoMemory and Restore do nothing until a context is given again.
    void SetRasterizerContext(OXRasterizerContext* context) { m_RasterizerContext = context; }
    // Stays the same for the sprite's whole life, whichever context draws it; 0 means that no
    // index was obtained.
    int GetObjectIndex() const { return m_ObjectIndex; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Sprite"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXSprite* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 28;

protected:
    // The area covered by the full image, in pixels from (0, 0).
    NuRect SourceExtent() override;
    // Takes over the images and image settings of another sprite.
    void TakeOverImage(ROXSprite* source);

private:
    // Shared by Draw, which has already found the rasterizer context, and SystemToVideoMemory,
    // which looks it up first.
    int SystemToVideoMemoryOn(OXRasterizerContext* rasterizerContext, int restoreArgument);
    void FreeVideoMemoryIfResized(int oldWidth, int oldHeight);
    void LoadSaveFormat(OXStateChunk* chunk, bool apply);

    // This default lasts only where no render manager is found; otherwise the constructor replaces
    // it with the render option. Change it through SetDesiredVideoFormat, which also drops a copy
    // made in the old format.
    NU_PIXELFORMAT m_DesiredVideoFormat = _16_ARGB1555;
    // Not owned. Draw and SystemToVideoMemoryOn set it before they use the device.
    OXRasterizerContext* m_RasterizerContext = nullptr;
    int m_ObjectIndex = 0;
};
