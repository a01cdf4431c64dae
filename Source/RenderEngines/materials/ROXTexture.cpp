/*
 * Keeps a bitmap held in system memory and its copy on the graphics device in step. SetAsCurrent
 * is the usual way in: it creates the device texture when there is none or it no longer fits,
 * uploads the pixels when they changed, and binds it to a stage. The device copy is known by
 * m_RstTextureIndex within m_RasterizerContext, the context last used, and most uploads rely on
 * both. Changes of size or desired format just delete the device copy, which the next SetAsCurrent
 * rebuilds. Save and Load move the images and settings through identified chunk sections, with a
 * separate path for older data versions.
 */
#include "ROXTexture.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "NuBlitEngine.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXPathManager.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "OXRasterizerEnums.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"
#include "ROXVideoFormat.h"

namespace {

// Decides whether Save writes texture data when there is no file. It covers bits 12 to 19 and bit
// 21, so flags holding only 0x100000 or 0x400000 do not count.
constexpr uint32_t TextureSaveFlags = 0x2FF000;
constexpr uint32_t MovieIdentifier = 0x1000;
constexpr uint32_t OlderCurrentSlotIdentifier = 0x2000;
constexpr uint32_t OlderBitmapIdentifier = 0x4000;
constexpr uint32_t OlderTransparencyIdentifier = 0x8000;
constexpr uint32_t FileNamesIdentifier = 0x10000;
constexpr uint32_t RawImagesIdentifier = 0x20000;
constexpr uint32_t SaveFormatIdentifier = 0x80000;
constexpr uint32_t EncodedImagesIdentifier = 0x100000;
constexpr uint32_t PickThresholdIdentifier = 0x200000;
// Shares its value with TextureSaveFlags but serves as the tag of one chunk section. Changing a
// tag makes the sections already saved under it unfindable.
constexpr uint32_t SettingsIdentifier = 0x2FF000;
constexpr uint32_t UserMipMapIdentifier = 0x400000;
constexpr uint32_t OlderSaveOptionsIdentifier = 0x800000;

// These bits share one dword with the mip-map level count in bits 0 to 7 and the save options from
// bit 16 up, so they must stay within bits 8 to 15.
constexpr uint32_t SettingsTransparent = 0x100;
constexpr uint32_t SettingsHasVideoFormat = 0x200;
constexpr uint32_t SettingsCubeMap = 0x400;

// The order matches the first four entries of ReadIdentifiers, so what is written in one position
// is looked for in the same one. Reading adds the older bitmap section, which is never written.
constexpr uint32_t DumpIdentifiers[4] = {MovieIdentifier, EncodedImagesIdentifier, RawImagesIdentifier,
                                         FileNamesIdentifier};
constexpr uint32_t ReadIdentifiers[5] = {MovieIdentifier, EncodedImagesIdentifier, RawImagesIdentifier,
                                         FileNamesIdentifier, OlderBitmapIdentifier};

// Formats numbered from here up are accepted as they are, without an alpha mask. This and the bump
// range below depend on the order of the enum.
constexpr int FirstCompressedFormat = _DXT1;
constexpr int BitmapPathCategory = 0;
constexpr uint32_t AlphaGreater = 5;
// Older files hold a description written with 32-bit pointers; the format
// is told by the fields before them.
constexpr int ImageDescFormatBytes = static_cast<int>(offsetof(NuImageDescEx, BytesPerPaletteEntry));

bool IsBumpFormat(int format) { return format >= _16_V8U8 && format <= _32_X8L8V8U8; }

// A power of two has a single bit set, so 64 & 63 is 0, while 96 & 95 is 64 and fails. Zero would
// pass the bit test, hence the first condition; 1 counts as a power of two.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Answers null when the render context is not a ROXRenderContext. The methods ending in On that
// receive it return 0 in that case.
OXRasterizerContext* RasterizerContextOf(OXRenderContext* renderContext)
{
    ROXRenderContext* context = ROXRenderContext::Cast(renderContext);
    return context ? context->GetRasterizerContext() : nullptr;
}

// A missing context or driver reads as no capability at all, so callers can test a bit without
// checking for null.
uint32_t RasterizerCaps(const OXRasterizerContext* context)
{
    return context && context->m_Driver ? context->m_Driver->m_RasterizerCaps : 0;
}

} // namespace

// Reserves only an index; the device texture itself is made on first use. Without a render manager
// both members keep their declared defaults.
ROXTexture::ROXTexture(OXContext* context, const char* name) : OXTexture(context, name)
{
    if (ROXRenderManager* renderManager = RenderManager()) {
        m_DesiredVideoFormat =
            static_cast<NU_PIXELFORMAT>(renderManager->GetRenderOption(ROX_OPTION_TEXTUREVIDEOFORMAT));
        m_RstTextureIndex = renderManager->CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE);
    }
}

ROXTexture::~ROXTexture()
{
    FreeUserMipMapLevels();
    // Zero means no index was reserved, so there is nothing to give back.
    if (m_RstTextureIndex != 0)
        if (ROXRenderManager* renderManager = RenderManager())
            renderManager->ReleaseObjectIndex(m_RstTextureIndex, OX_RASTERIZER_OBJ_TEXTURE);
}

OXObject* ROXTexture::CreateInstance(OXContext* context) { return new (std::nothrow) ROXTexture(context); }

void ROXTexture::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x155B2870, 0x183679F8));
    OXClassRegisterDefaultOptions(m_ClassID, 2);
}

const char* ROXTexture::GetDependencies(int, int) { return nullptr; }

int ROXTexture::GetDependenciesCount(int) { return 0; }

ROXTexture* ROXTexture::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<ROXTexture*>(object) : nullptr;
}

ROXRenderManager* ROXTexture::RenderManager() const
{
    return m_Context ? static_cast<ROXRenderManager*>(m_Context->GetRenderManager()) : nullptr;
}

OXRasterizerDriver* ROXTexture::Driver() const
{
    return m_RasterizerContext ? m_RasterizerContext->m_Driver : nullptr;
}

// The cube flag alone is not enough: a 256 by 128 bitmap with six slots is still handled as a flat
// texture, because cube faces must be square.
bool ROXTexture::IsSquareCubeMap() const
{
    return IsCubeMap() && GetSlotCount() == 6 && m_Width == m_Height;
}

// ---------------------------------------------------------------------------
// Images

int ROXTexture::Create(int width, int height, int bitsPerPixel, int slot)
{
    // The size is remembered so that only a real change drops the device texture. Recreating an
    // image at the same size keeps it, and the test looks at the fields, not at the result of the
    // call.
    const int oldWidth = m_Width;
    const int oldHeight = m_Height;
    const int result = CreateImage(width, height, bitsPerPixel, slot);
    if (oldWidth != m_Width || oldHeight != m_Height)
        FreeVideoMemory();
    return result;
}

int ROXTexture::LoadImage(const char* fileName, int slot)
{
    if (!fileName)
        return 0;
    // Levels supplied by the user belong to the old picture and its size, so they go before the
    // new one is loaded.
    SetUserMipMapMode(0);
    const int oldWidth = m_Width;
    const int oldHeight = m_Height;
    XString resolved(fileName);
    if (OXPathManager* paths = m_Context ? m_Context->GetPathManager() : nullptr)
        paths->ResolveFileName(resolved, BitmapPathCategory);
    const int loaded = LoadSlotImage(resolved.CStr(), slot);
    // A failed load still records the name as it was given, not the resolved path, so the slot
    // keeps its reference to the file.
    if (!loaded)
        SetSlotFileName(slot, fileName);
    if (oldWidth != m_Width || oldHeight != m_Height)
        FreeVideoMemory();
    return loaded ? 1 : 0;
}

int ROXTexture::LoadMovie(const char* fileName)
{
    SetUserMipMapMode(0);
    if (!fileName)
        return 0;
    // Dropped whatever the new size is, and before the load is tried. After a failure the next
    // SetAsCurrent builds the device texture again from whatever bitmap is left.
    FreeVideoMemory();
    XString resolved(fileName);
    if (OXPathManager* paths = m_Context ? m_Context->GetPathManager() : nullptr)
        paths->ResolveFileName(resolved, BitmapPathCategory);
    if (LoadMovieFile(resolved.CStr()))
        return 1;
    if (m_Context)
        m_Context->OutputToConsole("Movie can not be loaded...", 1);
    return 0;
}

// ---------------------------------------------------------------------------
// Device texture

int ROXTexture::SetAsCurrent(OXRenderContext* renderContext, int clamp, int textureStage)
{
    return SetAsCurrentOn(RasterizerContextOf(renderContext), clamp, textureStage);
}

// Answers 0 when nothing can be bound, 2 when alpha testing was switched on for this texture, and
// 1 otherwise.
int ROXTexture::SetAsCurrentOn(OXRasterizerContext* rasterizerContext, int clamp, int textureStage)
{
    if (!rasterizerContext)
        return 0;
    // Binding index 0 keeps the stage from going on with the texture of an earlier draw.
    if (m_BitmapFlags & OX_BITMAPDATA_INVALID) {
        rasterizerContext->SetTexture(0, textureStage);
        return 0;
    }
    // Clamping matters for alpha only on devices that report this capability; elsewhere an opaque
    // clamped texture needs no alpha test.
    const bool clampCounts = clamp && (RasterizerCaps(rasterizerContext) & OX_RASTERIZER_CLAMPNEEDSALPHATEST);
    const bool alphaNeeded = IsTransparent() || clampCounts;

    OXTextureDesc* device = rasterizerContext->GetTextureData(m_RstTextureIndex);
    // The pixels of a render target are produced on the device, so an upload from system memory
    // would overwrite them. It is bound as it stands, and the alpha test states are left as they
    // were.
    if (device && (device->Flags & OX_TEXTURE_RENDERTARGET)) {
        m_RasterizerContext = rasterizerContext;
        rasterizerContext->SetTexture(m_RstTextureIndex, textureStage);
        return 1;
    }
    if (device) {
        const bool lacksAlpha =
            !device->Format.AlphaMask && NuImageDesc2PixelFormat(device->Format) < FirstCompressedFormat;
        // Alpha and level count are fixed when a device texture is created, so a mismatch means
        // making a new one. The old one goes first because both use the same index. The cast lets
        // a count of 0xFFFFFFFF compare equal to -1.
        if ((lacksAlpha && alphaNeeded) || static_cast<int>(device->MipMapCount) != m_MipMapLevels) {
            rasterizerContext->DeleteObject(m_RstTextureIndex, OX_RASTERIZER_OBJ_TEXTURE);
            SystemToVideoMemoryOn(rasterizerContext, clamp);
        } else {
            m_RasterizerContext = rasterizerContext;
            // A device texture that still fits is filled again only when the bitmap asks for it,
            // or when clamping needs a border that the flag does not report as present.
            if (ToRestore() || (clampCounts && !(m_BitmapFlags & OX_BITMAPDATA_CLAMPBORDER)))
                Restore(clamp);
        }
    } else {
        SystemToVideoMemoryOn(rasterizerContext, clamp);
    }

    int result = 1;
    if (alphaNeeded) {
        // With a reference of 0 and a greater-than test, texels whose alpha is exactly 0 are
        // dropped and all others are drawn.
        rasterizerContext->SetRenderState(NU_RS_ALPHAREF, 0);
        rasterizerContext->SetRenderState(NU_RS_ALPHAFUNC, AlphaGreater);
        rasterizerContext->SetRenderState(NU_RS_ALPHATESTENABLE, 1);
        result = 2;
    } else {
        // Switched off explicitly, since render state persists and an earlier texture may have
        // left the test on.
        rasterizerContext->SetRenderState(NU_RS_ALPHATESTENABLE, 0);
    }
    rasterizerContext->SetTexture(m_RstTextureIndex, textureStage);
    return result;
}

int ROXTexture::SystemToVideoMemory(OXRenderContext* renderContext, int clamp)
{
    return SystemToVideoMemoryOn(RasterizerContextOf(renderContext), clamp);
}

int ROXTexture::SystemToVideoMemoryOn(OXRasterizerContext* rasterizerContext, int clamp)
{
    if ((m_BitmapFlags & OX_BITMAPDATA_INVALID) || !rasterizerContext || !rasterizerContext->m_Driver)
        return 0;
    // Must be set before ChooseDeviceFormat and Restore, which take the capabilities, the driver
    // and the upload target from this member and not from the argument.
    m_RasterizerContext = rasterizerContext;

    OXTextureDesc desc;
    // A count of -1 becomes 0xFFFFFFFF here and turns back into -1 if the creation leaves it
    // unchanged.
    desc.MipMapCount = static_cast<uint32_t>(m_MipMapLevels);
    desc.Flags = OX_TEXTURE_VALID | OX_TEXTURE_ENGINE;
    ROXRenderManager* renderManager = RenderManager();
    if (renderManager && renderManager->GetRenderOption(ROX_OPTION_TEXTURECACHEMANAGEMENT))
        desc.Flags |= OX_TEXTURE_MANAGED;
    // Uses the same test as Restore, so only a texture created as a cube map gets six faces
    // uploaded.
    if (IsSquareCubeMap())
        desc.Flags |= OX_TEXTURE_CUBEMAP;
    if (IsBumpFormat(m_DesiredVideoFormat))
        desc.Flags |= OX_TEXTURE_BUMPMAP;
    ChooseDeviceFormat(desc, clamp);

    if (!rasterizerContext->CreateObject(m_RstTextureIndex, OX_RASTERIZER_OBJ_TEXTURE, &desc))
        return 0;
    // Takes over the count that creation left in the description. SetAsCurrentOn compares this
    // member with the device's count, and a difference would make it rebuild the texture.
    m_MipMapLevels = static_cast<int>(desc.MipMapCount);
    return Restore(clamp);
}

// Fills in format, size and the alpha flag of the description. An opaque desired format is
// exchanged for one with alpha when transparency or clamping needs it.
void ROXTexture::ChooseDeviceFormat(OXTextureDesc& desc, int clamp) const
{
    NuImageDescEx& format = desc.Format;
    if (m_DesiredVideoFormat == UNKNOWN_PF) {
        // With no desired format the texture gets 16 bits: one for alpha (0x8000) and five each
        // for red, green and blue. Alpha is therefore present whether or not it is needed.
        format.BitsPerPixel = 16;
        format.AlphaMask = 0x8000;
        format.RedMask = 0x7C00;
        format.GreenMask = 0x03E0;
        format.BlueMask = 0x001F;
        desc.Flags |= OX_TEXTURE_ALPHA;
    } else {
        NuPixelFormat2ImageDesc(m_DesiredVideoFormat, format);
        if (format.AlphaMask || m_DesiredVideoFormat >= FirstCompressedFormat) {
            desc.Flags |= OX_TEXTURE_ALPHA;
        } else if (IsTransparent() || (clamp && (RasterizerCaps(m_RasterizerContext) &
                                                 OX_RASTERIZER_CLAMPNEEDSALPHATEST))) {
            // Driver() cannot be null here, because SystemToVideoMemoryOn has checked the driver
            // and stored the context. If no format with alpha is found, the opaque one stays and
            // the alpha flag is not set.
            const OXTextureDesc* nearest = ROXNearestAlphaFormat(Driver()->m_TextureFormats, format.BitsPerPixel);
            if (nearest) {
                format.BitsPerPixel = nearest->Format.BitsPerPixel;
                format.RedMask = nearest->Format.RedMask;
                format.GreenMask = nearest->Format.GreenMask;
                format.BlueMask = nearest->Format.BlueMask;
                format.AlphaMask = nearest->Format.AlphaMask;
                desc.Flags |= OX_TEXTURE_ALPHA;
            }
        }
    }
    // Set after the branches, so the dimensions come from the bitmap whichever way the format was
    // chosen.
    format.Size = sizeof(NuImageDescEx);
    format.Width = m_Width;
    format.Height = m_Height;
}

int ROXTexture::Restore(int clamp)
{
    if (!m_RasterizerContext || (m_BitmapFlags & OX_BITMAPDATA_INVALID))
        return 0;
    // Cleared before the upload because UploadCurrentSlot may set the clamp border flag again;
    // clearing afterwards would lose it.
    m_BitmapFlags &= ~(OX_BITMAPDATA_CHANGED | OX_BITMAPDATA_CLAMPBORDER);
    const OXTextureDesc* device = m_RasterizerContext->GetTextureData(m_RstTextureIndex);
    // The device texture is asked as well as the bitmap: one created flat before the bitmap became
    // a cube map has no faces to load.
    if (IsSquareCubeMap() && device && (device->Flags & OX_TEXTURE_CUBEMAP))
        return RestoreCubeMap();
    return UploadCurrentSlot(clamp);
}

// Slot numbers serve as face numbers. Slots without pixels are skipped, and the result is nonzero
// as soon as one face loads.
int ROXTexture::RestoreCubeMap()
{
    int result = 0;
    for (int face = 0; face < 6; ++face) {
        const OXBitmapSlot* slot = m_Slots[face];
        if (slot && slot->m_DataBuffer)
            result |= m_RasterizerContext->LoadCubeMapTexture(m_RstTextureIndex, SlotDesc(slot), face, -1);
    }
    return result;
}

int ROXTexture::UploadCurrentSlot(int clamp)
{
    const OXBitmapSlot* slot = ResolveSlot(-1);
    if (!slot || !slot->m_DataBuffer)
        return 0;
    const NuImageDescEx image = SlotDesc(slot);
    // Has to come before the load, so that the uploaded pixels carry the alpha that the test in
    // SetAsCurrentOn relies on.
    if (IsTransparent())
        SetAlphaForTransparentColor(image);
    if (RasterizerCaps(m_RasterizerContext) & OX_RASTERIZER_CLAMPNEEDSALPHATEST) {
        if (clamp)
            SetBorderColorForClamp(image);
    } else {
        // Without the capability clamping needs no work on the pixels, so the border counts as
        // present.
        m_BitmapFlags |= OX_BITMAPDATA_CLAMPBORDER;
    }

    // User levels are uploaded only while mip mapping is on. Without them a single load with level
    // -1 is enough.
    if (!m_UserMipMapLevels || m_MipMapLevels == 0)
        return m_RasterizerContext->LoadTexture(m_RstTextureIndex, image, -1);
    // The bitmap is level 0 and the list starts at level 1, hence level + 1 below. A 64 by 64
    // texture has six entries, loaded as levels 1 to 6; the result is that of the last load.
    int result = m_RasterizerContext->LoadTexture(m_RstTextureIndex, image, 0);
    for (int level = 0; level < m_UserMipMapLevels->Size(); ++level)
        result = m_RasterizerContext->LoadTexture(m_RstTextureIndex, (*m_UserMipMapLevels)[level], level + 1);
    return result;
}

// Deletes only the device copy. The index, the remembered context and the bitmap stay, so the
// texture can be rebuilt under the same index.
int ROXTexture::FreeVideoMemory()
{
    if (!m_RasterizerContext)
        return 0;
    return m_RasterizerContext->DeleteObject(m_RstTextureIndex, OX_RASTERIZER_OBJ_TEXTURE);
}

int ROXTexture::IsInVideoMemory()
{
    return m_RasterizerContext && m_RasterizerContext->GetTextureData(m_RstTextureIndex) ? 1 : 0;
}

int ROXTexture::CopyContext(OXRenderContext* renderContext, NuRect* source, NuRect* destination, int cubeFace)
{
    return CopyContextOn(RasterizerContextOf(renderContext), source, destination, cubeFace);
}

// Copies into the device texture only; the bitmap in system memory is not updated, and the context
// is not remembered in m_RasterizerContext.
int ROXTexture::CopyContextOn(OXRasterizerContext* rasterizerContext, NuRect* source, NuRect* destination,
                              int cubeFace)
{
    if (!rasterizerContext)
        return 0;
    return rasterizerContext->CopyToTexture(m_RstTextureIndex, source, destination, cubeFace);
}

// When there is no device texture it answers 0 and leaves desc untouched.
int ROXTexture::GetVideoTextureDesc(NuImageDescEx& desc)
{
    const OXTextureDesc* device =
        m_RasterizerContext ? m_RasterizerContext->GetTextureData(m_RstTextureIndex) : nullptr;
    if (!device)
        return 0;
    desc = device->Format;
    return 1;
}

NU_PIXELFORMAT ROXTexture::GetVideoPixelFormat()
{
    const OXTextureDesc* device =
        m_RasterizerContext ? m_RasterizerContext->GetTextureData(m_RstTextureIndex) : nullptr;
    return device ? NuImageDesc2PixelFormat(device->Format) : UNKNOWN_PF;
}

// ---------------------------------------------------------------------------
// Mip-map levels and formats

int ROXTexture::UseMipmap(int on)
{
    if (on != m_MipMapLevels)
        FreeVideoMemory();
    // The -1 stands until the device texture is created and SystemToVideoMemoryOn stores the count
    // that came back.
    m_MipMapLevels = on ? -1 : 0;
    return 1;
}

// The format of a device texture is fixed at creation, so a new choice drops it. The early return
// spares a rebuild when nothing changes.
void ROXTexture::SetDesiredVideoFormat(NU_PIXELFORMAT format)
{
    if (format == m_DesiredVideoFormat)
        return;
    m_DesiredVideoFormat = format;
    FreeVideoMemory();
}

// The list owns the pixel arrays allocated in SetUserMipMapMode, so they are deleted before it.
// Setting the pointer to null makes a second call harmless and tells other methods that there are
// no user levels.
void ROXTexture::FreeUserMipMapLevels()
{
    if (!m_UserMipMapLevels)
        return;
    for (int level = 0; level < m_UserMipMapLevels->Size(); ++level)
        delete[] (*m_UserMipMapLevels)[level].Image;
    delete m_UserMipMapLevels;
    m_UserMipMapLevels = nullptr;
}

// Switching off frees the levels but leaves mip mapping itself as it is. Switching on answers 1
// only when a complete list exists, and levels already there keep their pixels.
int ROXTexture::SetUserMipMapMode(int on)
{
    if (!on) {
        FreeUserMipMapLevels();
        return 1;
    }
    UseMipmap(1);
    if (m_UserMipMapLevels)
        return 1;
    // Only a single image with power-of-two sides halves evenly down to one texel. Mip mapping has
    // been turned on by then, even when this answers 0.
    if (GetSlotCount() != 1 || !IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        return 0;
    int levelCount = 0;
    // Counts the halvings of the longer side. For 64 by 16 that gives six levels: 32x8, 16x4, 8x2,
    // 4x1, 2x1 and 1x1. A 1 by 1 texture gets an empty list.
    for (int side = m_Width > m_Height ? m_Width : m_Height; side > 1; side >>= 1)
        ++levelCount;

    m_UserMipMapLevels = new (std::nothrow) XArray<NuImageDescEx>();
    if (!m_UserMipMapLevels)
        return 0;
    for (int level = 0; level < levelCount; ++level) {
        // The shorter side of a non-square texture stays at 1 texel.
        const int width = m_Width >> (level + 1) ? m_Width >> (level + 1) : 1;
        const int height = m_Height >> (level + 1) ? m_Height >> (level + 1) : 1;
        NuImageDescEx desc = NuArgb32ImageDesc(width, height);
        // The pixels are not initialised, so whoever turns the mode on has to fill each level.
        desc.Image = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 4];
        // A partial list is never kept: the levels made so far are freed, and the pointer is null
        // again.
        if (!desc.Image) {
            FreeUserMipMapLevels();
            return 0;
        }
        m_UserMipMapLevels->PushBack(desc);
    }
    return 1;
}

// Index 0 is the first reduced level, not the full image. The description handed out points at the
// texture's own pixels, so writing through it changes the level; the caller must not delete them
// or use them after the levels are freed.
int ROXTexture::GetUserMipMapLevel(int level, NuImageDescEx& desc)
{
    if (!m_UserMipMapLevels || level < 0 || level >= m_UserMipMapLevels->Size())
        return 0;
    desc = (*m_UserMipMapLevels)[level];
    return 1;
}

// ---------------------------------------------------------------------------
// Object

int ROXTexture::GetMemoryOccupation()
{
    // Counts four bytes a pixel for each slot, loaded or not: 256 by 256 with one slot gives
    // 262144. The product is formed in 64 bits so that it does not overflow on the way; user
    // levels are not counted.
    const int64_t pixels =
        m_Width > 0 && m_Height > 0 ? static_cast<int64_t>(m_Width) * m_Height * 4 * GetSlotCount() : 0;
    return OXBeObject::GetMemoryOccupation() + 104 + static_cast<int>(pixels);
}

OXERROR ROXTexture::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    // A source of another class, or the texture itself, ends here with only the base part copied.
    ROXTexture* source = Cast(&sourceObject);
    if (!source || source == this)
        return OX_OK;
    if (source->GetMovieFileName() && source->GetMovieFileName()[0])
        LoadMovie(source->GetMovieFileName());
    else {
        // Pixels of the old size must not outlive the new one.
        ReleaseMovie();
        SetSlotCount(0);
    }
    SetSaveFormat(source->GetSaveFormat());
    m_Width = source->m_Width;
    m_Height = source->m_Height;
    m_CurrentSlot = source->m_CurrentSlot;
    m_BitmapFlags = source->m_BitmapFlags;
    m_TransColor = source->m_TransColor;
    m_SaveOptions = source->m_SaveOptions;
    m_PickThreshold = source->m_PickThreshold;
    m_DesiredVideoFormat = source->m_DesiredVideoFormat;
    m_MipMapLevels = source->m_MipMapLevels;
    // Makes room for the source's slots before the loop below addresses them by number.
    SetSlotCount(source->GetSlotCount());
    const size_t byteCount = m_Width > 0 && m_Height > 0 ? static_cast<size_t>(m_Width) * m_Height * 4 : 0;
    for (int slot = 0; slot < source->GetSlotCount(); ++slot) {
        // Set before the pixel check, so that a slot without pixels still gets its name.
        SetSlotFileName(slot, source->GetSlotFileName(slot));
        const OXBitmapSlot* from = source->m_Slots[slot];
        if (!from || !from->m_DataBuffer || !byteCount || !CreateImage(m_Width, m_Height, 32, slot))
            continue;
        // Both buffers hold width * height * 4 bytes: the size was taken over above and
        // CreateImage has just made a 32-bit image of it.
        std::memcpy(m_Slots[slot]->m_DataBuffer, from->m_DataBuffer, byteCount);
        SetSlotFileName(slot, source->GetSlotFileName(slot));
        // Marks the bitmap as changed, so that a device texture already present is filled again.
        m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
    }
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Persistence

OXStateChunk* ROXTexture::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXBeObject::Save(file, flags);
    // Without a file, and with no texture flag given, the caller gets the base object's chunk
    // only.
    if (!file && !(flags & TextureSaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    DumpToChunk(chunk, m_Context, file, DumpIdentifiers);
    // Zero is not written. Load then finds no section and leaves the member at its current value.
    if (m_PickThreshold != 0) {
        chunk->WriteIdentifier(PickThresholdIdentifier);
        chunk->WriteInt(m_PickThreshold);
    }
    SaveSettings(chunk);
    if (m_SaveProperties) {
        chunk->WriteIdentifier(SaveFormatIdentifier);
        chunk->WriteBuffer(m_SaveProperties->m_Size, m_SaveProperties);
    }
    if (m_UserMipMapLevels) {
        chunk->WriteIdentifier(UserMipMapIdentifier);
        // The count comes first because LoadUserMipMapLevels compares it with its own list before
        // reading any bitmap.
        chunk->WriteInt(m_UserMipMapLevels->Size());
        for (int level = 0; level < m_UserMipMapLevels->Size(); ++level)
            chunk->WriteRawBitmap((*m_UserMipMapLevels)[level]);
    }
    // Only an object of exactly this class closes the chunk; a derived class still has its own
    // data to add.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

void ROXTexture::SaveSettings(OXStateChunk* chunk) const
{
    // The low byte keeps -1 as 0xFF. A transparent texture with such a chain, a desired format and
    // save option 2 gives 0x203FF.
    uint32_t settings = static_cast<uint32_t>(m_MipMapLevels) & 0xFF;
    if (IsTransparent())
        settings |= SettingsTransparent;
    if (m_DesiredVideoFormat != UNKNOWN_PF)
        settings |= SettingsHasVideoFormat;
    if (IsCubeMap())
        settings |= SettingsCubeMap;
    settings |= static_cast<uint32_t>(m_SaveOptions) << 16;
    chunk->WriteIdentifier(SettingsIdentifier);
    chunk->WriteDword(settings);
    chunk->WriteDword(m_TransColor);
    // The slot and the format are optional, so the section takes 8, 12 or 16 bytes. LoadSettings
    // tells the layouts apart by that size.
    if (GetSlotCount() >= 2)
        chunk->WriteInt(m_CurrentSlot);
    if (m_DesiredVideoFormat != UNKNOWN_PF)
        chunk->WriteDword(static_cast<uint32_t>(m_DesiredVideoFormat));
}

OXERROR ROXTexture::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXBeObject::Load(chunk, file);
    // Has to come before the settings and levels are read, since those depend on the slot count
    // and the bitmap's size.
    ReadFromChunk(chunk, m_Context, file, ReadIdentifiers);
    // Older versions use the mip-map identifier for a switch and a description instead of a list
    // of bitmaps, so the two layouts must not be mixed.
    if (chunk->GetDataVersion() <= 4) {
        LoadOlderLayout(chunk);
        return OX_OK;
    }
    LoadSettings(chunk);
    if (chunk->SeekIdentifier(UserMipMapIdentifier))
        LoadUserMipMapLevels(chunk);
    if (chunk->SeekIdentifier(PickThresholdIdentifier))
        m_PickThreshold = chunk->ReadInt();
    if (chunk->SeekIdentifier(SaveFormatIdentifier))
        LoadSaveFormat(chunk, chunk->GetDataVersion() > 6);
    // The unsigned comparison catches negative values along with those past the last format. It
    // also covers the case where no settings section was found and LoadSettings returned early.
    if (static_cast<uint32_t>(m_DesiredVideoFormat) > static_cast<uint32_t>(_32_X8L8V8U8))
        SetDesiredVideoFormat(_16_ARGB1555);
    return OX_OK;
}

void ROXTexture::LoadOlderLayout(OXStateChunk* chunk)
{
    if (chunk->SeekIdentifier(OlderTransparencyIdentifier)) {
        // The order of the two reads matters: the colour is stored first and the on/off value
        // after it.
        SetTransparentColor(chunk->ReadDword());
        SetTransparent(chunk->ReadDword() ? 1 : 0);
    }
    if (chunk->SeekIdentifier(OlderCurrentSlotIdentifier))
        SetCurrentSlot(chunk->ReadInt());
    const int mipMapSize = chunk->SeekIdentifierAndReturnSize(UserMipMapIdentifier);
    if (mipMapSize > 0) {
        UseMipmap(chunk->ReadInt());
        // Four bytes hold just the switch; a longer section goes on with a description of the
        // desired format.
        if (mipMapSize > 4) {
            void* buffer = nullptr;
            const int byteCount = chunk->ReadBuffer(&buffer);
            // A buffer too short to hold the leading fields is ignored, but still freed below.
            if (buffer && byteCount >= ImageDescFormatBytes) {
                NuImageDescEx format;
                std::memcpy(static_cast<void*>(&format), buffer, static_cast<size_t>(ImageDescFormatBytes));
                SetDesiredVideoFormat(NuImageDesc2PixelFormat(format));
            }
            OXDeletePointer(buffer);
        }
    }
    if (!chunk->SeekIdentifier(OlderSaveOptionsIdentifier))
        return;
    SetSaveOptions(static_cast<OX_TEXTURE_SAVEOPTIONS>(chunk->ReadDword()));
    // The record is read and dropped, because it is not applied for these versions.
    LoadSaveFormat(chunk, false);
}

void ROXTexture::LoadSettings(OXStateChunk* chunk)
{
    const int size = chunk->SeekIdentifierAndReturnSize(SettingsIdentifier);
    if (size <= 0)
        return;
    const uint32_t settings = chunk->ReadDword();
    // The byte holds -1 for a chain the rasterizer builds.
    m_MipMapLevels = static_cast<int8_t>(settings & 0xFF);
    SetSaveOptions(static_cast<OX_TEXTURE_SAVEOPTIONS>((settings >> 16) & 0xFF));
    SetCubeMap((settings & SettingsCubeMap) ? 1 : 0);
    SetTransparent((settings & SettingsTransparent) ? 1 : 0);

    const bool hasFormat = (settings & SettingsHasVideoFormat) != 0;
    // Relies on the images having been read already: the slot count decides which fields the
    // shorter layouts contain.
    const bool severalSlots = GetSlotCount() >= 2;
    int currentSlot = 0;
    NU_PIXELFORMAT format = m_DesiredVideoFormat;
    if (size == 16) {
        SetTransparentColor(chunk->ReadDword());
        currentSlot = chunk->ReadInt();
        format = static_cast<NU_PIXELFORMAT>(chunk->ReadDword());
    } else if (size == 12) {
        // Twelve bytes leave room for two values after the settings. If both a slot and a format
        // are due, they fill it and no colour was stored; otherwise the colour comes first.
        if (!severalSlots || !hasFormat)
            SetTransparentColor(chunk->ReadDword());
        if (severalSlots)
            currentSlot = chunk->ReadInt();
        if (hasFormat)
            format = static_cast<NU_PIXELFORMAT>(chunk->ReadDword());
    } else if (size == 8) {
        // Only one value follows the settings here: the format if flagged, else the slot if there
        // are several, else the colour, which is the case SaveSettings writes.
        if (hasFormat)
            format = static_cast<NU_PIXELFORMAT>(chunk->ReadDword());
        else if (severalSlots)
            currentSlot = chunk->ReadInt();
        else
            SetTransparentColor(chunk->ReadDword());
    }
    SetCurrentSlot(currentSlot);
    if (static_cast<uint32_t>(format) > static_cast<uint32_t>(_32_X8L8V8U8))
        format = _16_ARGB1555;
    SetDesiredVideoFormat(format);
}

void ROXTexture::LoadUserMipMapLevels(OXStateChunk* chunk)
{
    // Builds the list from the bitmap's current size. It stays null if that size or the slot count
    // does not allow user levels.
    SetUserMipMapMode(1);
    const int storedCount = chunk->ReadInt();
    // A 64 by 64 bitmap expects six stored levels; with any other count nothing is copied.
    if (!m_UserMipMapLevels || storedCount != m_UserMipMapLevels->Size())
        return;
    for (int level = 0; level < storedCount; ++level) {
        NuImageDescEx stored;
        uint8_t* pixels = chunk->ReadRawBitmap(stored);
        NuImageDescEx& target = (*m_UserMipMapLevels)[level];
        // A stored level of another size would be copied beyond the level's pixels.
        if (pixels && stored.Width == target.Width && stored.Height == target.Height &&
            stored.BitsPerPixel == 32 && stored.BytesPerLine == target.BytesPerLine) {
            stored.Image = pixels;
            NuDoBlitUpsideDown(stored, target);
        }
        // ReadRawBitmap hands over a new buffer each time, so it is freed on every turn, whether
        // or not the level matched.
        OXDeletePointer(pixels);
    }
}

void ROXTexture::LoadSaveFormat(OXStateChunk* chunk, bool apply)
{
    void* buffer = nullptr;
    const int byteCount = chunk->ReadBuffer(&buffer);
    // The cast reads nothing yet. The size field is looked at only after byteCount has shown that
    // the whole fixed part is there, and with apply off the record is just freed.
    auto* format = static_cast<OXBitmapProperties*>(buffer);
    // The record states its own size; it must lie inside what was stored.
    if (apply && format && byteCount >= static_cast<int>(sizeof(OXBitmapProperties)) && format->m_Size <= byteCount)
        SetSaveFormat(format);
    OXDeletePointer(buffer);
}
