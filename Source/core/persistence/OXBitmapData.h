#pragma once
// The images of a texture or a sprite in system memory: equally sized 32-bit
// ARGB slots (animation frames, cube faces) or a movie decoded frame by
// frame, with a colour key, a changed flag for the render engine and the way
// the images are saved. Textures and sprites take it as a second base.
#include <cstdint>

#include "NuImageDescEx.h"
#include "OXDefines.h"
#include "XArray.h"
#include "XString.h"

class OXContext;
class OXFile;
class OXMovieReader;
class OXStateChunk;
struct OXBitmapProperties;
struct OXMovieProperties;

constexpr OX_TEXTURE_SAVEOPTIONS OX_TEXTURE_SAVE_PIXELS = 0;
constexpr OX_TEXTURE_SAVEOPTIONS OX_TEXTURE_SAVE_FILENAMES = 1;
constexpr OX_TEXTURE_SAVEOPTIONS OX_TEXTURE_SAVE_ENCODED = 2;
constexpr OX_TEXTURE_SAVEOPTIONS OX_TEXTURE_SAVE_GLOBAL = 3;
constexpr OX_TEXTURE_SAVEOPTIONS OX_TEXTURE_SAVE_INCLUDED = 4;

constexpr uint32_t OX_BITMAPDATA_INVALID = 0x01;
constexpr uint32_t OX_BITMAPDATA_TRANSPARENT = 0x02;
constexpr uint32_t OX_BITMAPDATA_CHANGED = 0x04;
constexpr uint32_t OX_BITMAPDATA_CLAMPBORDER = 0x08;
constexpr uint32_t OX_BITMAPDATA_CUBEMAP = 0x10;
constexpr uint32_t OX_BITMAPDATA_DYNAMICHINT = 0x40;

// A movie attached to bitmap data; owns its reader.
struct OXMovieInfo
{
    XString m_MovieFileName;
    OXMovieReader* m_MovieReader = nullptr;
    int m_MovieCurrentSlot = -1; // -1 until a frame is decoded

    OXMovieInfo() = default;
    OXMovieInfo(const OXMovieInfo&) = delete;
    OXMovieInfo& operator=(const OXMovieInfo&) = delete;
    ~OXMovieInfo();
};

struct OXBitmapSlot
{
    uint32_t* m_DataBuffer = nullptr; // 16-byte aligned width x height pixels, or null
    XString m_FileName;
};

class OXBitmapData
{
public:
    OXBitmapData() = default;
    OXBitmapData(const OXBitmapData&) = delete;
    OXBitmapData& operator=(const OXBitmapData&) = delete;
    ~OXBitmapData();

    // Accessors.
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetCurrentSlot() const;
    int GetSlotCount() const;
    const char* GetSlotFileName(int slot) const;
    int SetSlotFileName(int slot, const char* fileName);
    const char* GetMovieFileName() const;
    OXMovieReader* GetMovieReader() const;
    uint32_t GetTransparentColor() const { return m_TransColor; }
    int IsTransparent() const { return (m_BitmapFlags & OX_BITMAPDATA_TRANSPARENT) ? 1 : 0; }
    int IsCubeMap() const { return (m_BitmapFlags & OX_BITMAPDATA_CUBEMAP) ? 1 : 0; }
    int GetDynamicHint() const { return (m_BitmapFlags & OX_BITMAPDATA_DYNAMICHINT) ? 1 : 0; }
    void SetDynamicHint(int on);
    int GetPickThreshold() const { return m_PickThreshold; }
    void SetPickThreshold(int threshold) { m_PickThreshold = threshold; }
    int ToRestore() const { return (m_BitmapFlags & OX_BITMAPDATA_CHANGED) ? 1 : 0; }
    OX_TEXTURE_SAVEOPTIONS GetSaveOptions() const { return m_SaveOptions; }
    void SetSaveOptions(OX_TEXTURE_SAVEOPTIONS options) { m_SaveOptions = options; }
    OXBitmapProperties* GetSaveFormat() const { return m_SaveProperties; }
    void SetSaveFormat(OXBitmapProperties* format);
    void SetMovieInfo(OXMovieInfo* info);
    OXMovieInfo* CreateMovieInfo(const char* fileName, OXMovieProperties** properties);

    // Images.
    int CreateImage(int width, int height, int bitsPerPixel = 32, int slot = 0);
    int SetSlotCount(int count);
    int ReleaseSlot(int slot);
    int ReleaseAllSlots();
    int SetCurrentSlot(int slot);
    uint8_t* LockSurfacePtr(int slot = -1);
    int ReleaseSurfacePtr(int slot = -1);
    // A negative slot means the current one; coordinates outside the image
    // read 0 and write nothing.
    uint32_t GetPixel(int x, int y, int slot = -1);
    int SetPixel(int x, int y, uint32_t color, int slot = -1);
    int GetImageDesc(NuImageDescEx& desc) const;
    // Takes the pixels and the description's palette (core blocks) on success.
    int SetSlotImage(int slot, void* pixels, NuImageDescEx& desc);
    int LoadSlotImage(const char* fileName, int slot = 0);
    int LoadMovieFile(const char* fileName);
    int SaveImage(const char* fileName, int slot = 0, int useSaveFormat = 0);
    int SaveImageAlpha(const char* fileName, int slot = 0);
    int ResizeImages(int width, int height);
    void SetTransparent(int on);
    void SetTransparentColor(uint32_t color);
    void SetCubeMap(int on);
    void SetAlphaForTransparentColor(const NuImageDescEx& desc);
    void SetBorderColorForClamp(const NuImageDescEx& desc);

    // Persistence inside the owner's chunk. identifiers: movie, image
    // format, raw pixels, file names (and, when reading, older tagged bitmaps).
    int DumpToChunk(OXStateChunk* chunk, OXContext* context, OXFile* file, const uint32_t identifiers[4]);
    int ReadFromChunk(OXStateChunk* chunk, OXContext* context, OXFile* file, const uint32_t identifiers[5]);

protected:
    // The slot an index names, or the current one when it names none.
    OXBitmapSlot* ResolveSlot(int slot) const;
    NuImageDescEx SlotDesc(const OXBitmapSlot* slot) const;
    void FreeSlot(OXBitmapSlot* slot);
    uint32_t* NewPixels(int width, int height) const;
    void ReleaseMovie();

    OXMovieInfo* m_MovieInfo = nullptr;
    XArray<OXBitmapSlot*> m_Slots;
    int m_Width = -1;
    int m_Height = -1;
    int m_CurrentSlot = 0;
    int m_PickThreshold = 0;
    uint32_t m_BitmapFlags = OX_BITMAPDATA_INVALID;
    uint32_t m_TransColor = 0;
    OXBitmapProperties* m_SaveProperties = nullptr;
    OX_TEXTURE_SAVEOPTIONS m_SaveOptions = OX_TEXTURE_SAVE_GLOBAL;
};
