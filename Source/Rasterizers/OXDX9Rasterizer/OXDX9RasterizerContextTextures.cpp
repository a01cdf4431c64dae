// Object creation, and textures: their creation in the format the driver
// offers nearest to the one asked for, uploads with their mip chains
// (through D3DX for compressed formats), cube faces and image files.
#include "OXD3DXFunctions.h"
#include "OXDX9Formats.h"
#include "OXDX9Rasterizer.h"
#include "OXDX9RasterizerContext.h"
#include "OXDX9RasterizerDriver.h"
#include "OXDX9TextureDesc.h"
#include "OXDX9TextureLevels.h"

#include "NuBlitEngine.h"
#include "NuImageKernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// Largest exponent RaiseToPowerOfTwo reaches, so its result stops at 2^15 = 32768.
constexpr int MaximumPowerOfTwoExponent = 15;
constexpr uint32_t FileTextureColor = 0x801;
constexpr uint32_t FileTextureColorAlpha = 0x1801;
constexpr uint32_t FileTextureNotDynamic = 0x200 | OX_TEXTURE_MANAGED;

// Doubles from 1 until the size is covered: 300 gives 512, 256 stays 256, and zero or a negative
// size gives 1. A size above 32768 gives 32768.
UINT RaiseToPowerOfTwo(int size)
{
    UINT power = 1;
    // The 64-bit cast keeps the comparison signed; compared as unsigned, a negative size would
    // look huge and run the loop to its end.
    for (int exponent = 0; exponent < MaximumPowerOfTwoExponent && static_cast<int64_t>(power) < size; ++exponent)
        power <<= 1;
    return power;
}

// The maximum is applied last, so it wins when it is smaller than the minimum. Working in 64 bits
// lets a negative size rise to the minimum instead of wrapping to a large unsigned value.
UINT Clamp(int size, uint32_t minimum, uint32_t maximum)
{
    const int64_t clamped = std::min<int64_t>(std::max<int64_t>(size, minimum), maximum);
    return static_cast<UINT>(std::max<int64_t>(clamped, 0));
}

// Formats whose files load as textures with alpha: A8R8G8B8, A1R5G5B5,
// A4R4G4B4, A8B8G8R8, A16B16G16R16, A8P8, A8L8, A4L4 and DXT2 to DXT5.
bool FileFormatHasAlpha(D3DFORMAT format)
{
    constexpr uint32_t withAlpha[] = {21, 25, 26, 32, 36, 40, 51, 52, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
    return std::find(std::begin(withAlpha), std::end(withAlpha), static_cast<uint32_t>(format)) != std::end(withAlpha);
}

// Bytes of one row of pixels (of 4-pixel blocks when compressed) and the
// number of such rows of a level.
int RowBytes(const NuImageDescEx& format, int width, bool compressed)
{
    // A block holds 16 pixels, so its bytes are BitsPerPixel * 16 / 8, or BitsPerPixel * 2. At 4
    // bits a pixel, a width of 10 gives 3 blocks of 8 bytes, 24 in all.
    return compressed ? (width + 3) / 4 * format.BitsPerPixel * 2 : width * format.BitsPerPixel / 8;
}

int RowCount(int height, bool compressed)
{
    // A partly filled block row still counts: a height of 10 gives 3 rows, a height of 2 gives 1.
    return compressed ? (height + 3) / 4 : height;
}

// Levels 1 up to the last from level 0, box-filtered; a level that fails
// is skipped unless every level must succeed.
int LoadCompressedChain(const OXDX9TextureLevels& levels, uint32_t mipMapCount, bool everyLevel)
{
    IDirect3DSurface9* top = nullptr;
    // Level 0 has been loaded by the time UploadTexture calls this, so a caller that tolerates
    // gaps still gets success here.
    if (FAILED(levels.Surface(0, &top)))
        return everyLevel ? 0 : 1;
    int result = 1;
    for (UINT level = 1; level <= mipMapCount; ++level) {
        IDirect3DSurface9* surface = nullptr;
        HRESULT loaded = levels.Surface(level, &surface);
        if (SUCCEEDED(loaded)) {
            // The source is level 0 on each pass, not the level before, so the loss of repeated
            // compression does not add up and a skipped level does not affect the next one.
            loaded = D3DXFunctions.LoadSurfaceFromSurface(surface, nullptr, nullptr, top, nullptr, nullptr,
                                                          D3DX_FILTER_BOX, 0);
            surface->Release();
        }
        if (FAILED(loaded) && everyLevel) {
            result = 0;
            break;
        }
    }
    top->Release();
    return result;
}

// Lets D3DX convert the image to the level's format and size, so neither has to match beforehand.
// Returns 0 without pixels, without the surface or when D3DX refuses.
int LoadCompressedLevel(const OXDX9TextureLevels& levels, UINT level, const NuImageDescEx& image)
{
    IDirect3DSurface9* surface = nullptr;
    if (!image.Image || FAILED(levels.Surface(level, &surface)))
        return 0;
    // Left, top, right, bottom, with right and bottom exclusive: the whole image.
    const RECT source{0, 0, image.Width, image.Height};
    // The source format is worked out from the image's own description, and D3DX takes the pitch
    // of a compressed source as the bytes of one row of blocks.
    const HRESULT loaded = D3DXFunctions.LoadSurfaceFromMemory(
        surface, nullptr, nullptr, image.Image, PixelFormatToD3DFormat(NuImageDesc2PixelFormat(image)),
        static_cast<UINT>(image.BytesPerLine), nullptr, &source, D3DX_FILTER_LINEAR, 0);
    surface->Release();
    return SUCCEEDED(loaded) ? 1 : 0;
}

// Copies the image into a level whose description was read before.
int WriteLevel(const OXDX9TextureLevels& levels, UINT level, const D3DSURFACE_DESC& desc, const NuImageDescEx& image,
               int32_t* bytesPerLine)
{
    D3DLOCKED_RECT locked{};
    if (FAILED(levels.Lock(level, locked, 0)))
        return 0;
    // Fills in the caller's pitch only while it is still 0; a pitch that FillTextureDesc recorded
    // stays. The pointer may be null, as it is for cube faces and lower mip levels.
    if (bytesPerLine && *bytesPerLine == 0)
        *bytesPerLine = locked.Pitch;
    // The result is kept until after the unlock, so a refused copy does not leave the level
    // locked.
    const int copied = OXDX9RasterizerContext::CopyImageToSurface(desc, locked, image);
    levels.Unlock(level);
    return copied;
}

} // namespace

// Hands the request to the creator for the object type. desc is untyped, so it must really point
// to the descriptor that objectType names; a mismatch is not detected. An unknown type or an index
// out of range gives 0.
int OXDX9RasterizerContext::CreateObject(int index, uint32_t objectType, void* desc)
{
    if (index < 0 || index >= m_VertexBuffers.Size())
        return 0;
    switch (objectType) {
    case OX_RASTERIZER_OBJ_TEXTURE:
        return CreateTextureObject(index, static_cast<const OXTextureDesc*>(desc));
    case OX_RASTERIZER_OBJ_SPRITE:
        return CreateSpriteObject(index, static_cast<const OXTextureDesc*>(desc));
    case OX_RASTERIZER_OBJ_VERTEXBUFFER:
        return CreateVertexBufferObject(index, static_cast<const OXVertexBufferDesc*>(desc));
    case OX_RASTERIZER_OBJ_INDEXBUFFER:
        return CreateIndexBufferObject(index, static_cast<const OXIndexBufferDesc*>(desc));
    case OX_RASTERIZER_OBJ_VERTEXSHADER:
        return CreateVertexShaderObject(index, static_cast<const OXVertexShaderDesc*>(desc));
    case OX_RASTERIZER_OBJ_PIXELSHADER:
        return CreatePixelShaderObject(index, static_cast<const OXPixelShaderDesc*>(desc));
    default:
        return 0;
    }
}

// Gives null for an index out of range, an empty slot or a descriptor without a Direct3D texture,
// so callers need one test only.
OXDX9TextureDesc* OXDX9RasterizerContext::TextureOf(int index) const
{
    if (index < 0 || index >= m_Textures.Size() || !m_Textures[index])
        return nullptr;
    // The downcast relies on the list holding OXDX9TextureDesc objects, which is what
    // CreateTextureObject and LoadTextureFromFile store.
    auto* desc = static_cast<OXDX9TextureDesc*>(m_Textures[index]);
    return desc->Texture ? desc : nullptr;
}

DWORD OXDX9RasterizerContext::StageCountOfDevice() const
{
    return std::min<DWORD>(m_DX9Driver->m_Caps.MaxSimultaneousTextures, StageCount);
}

// Clears the texture of the stages the device and the context both have. With boundOnly, a stage
// that is already empty or cannot be queried is left alone, which saves a SetTexture call.
void OXDX9RasterizerContext::UnbindTextureStages(bool boundOnly)
{
    for (DWORD stage = 0; stage < StageCountOfDevice(); ++stage) {
        if (boundOnly) {
            IDirect3DBaseTexture9* bound = nullptr;
            if (FAILED(m_Device->GetTexture(stage, &bound)) || !bound)
                continue;
            // GetTexture adds a reference; without this release the texture would outlive its
            // descriptor.
            bound->Release();
        }
        m_Device->SetTexture(stage, nullptr);
    }
}

// Reads format, size, pitch and level count back from the texture itself, so the descriptor
// records what the driver made rather than what was asked for. desc.Texture must be set first.
// Gives 0 when level 0 cannot be described.
int OXDX9RasterizerContext::FillTextureDesc(OXDX9TextureDesc& desc, uint32_t flags)
{
    const bool cube = desc.Texture && desc.Texture->GetType() == D3DRTYPE_CUBETEXTURE;
    // A cube is described through its face 0, as its faces share one size and format; -1 selects a
    // plain texture.
    const OXDX9TextureLevels levels(desc.Texture, cube ? 0 : -1);
    D3DSURFACE_DESC top{};
    if (FAILED(levels.Describe(0, top)))
        return 0;
    D3DFormatToTextureDesc(top.Format, desc);
    // Set after the format conversion, which fills in the same descriptor, so that the caller's
    // flags are the ones that remain.
    desc.Flags = flags;
    desc.Format.Width = static_cast<int32_t>(top.Width);
    desc.Format.Height = static_cast<int32_t>(top.Height);
    D3DLOCKED_RECT locked{};
    // This lock only learns the pitch. Direct3D refuses it for default-pool textures that are not
    // dynamic, render targets among them, and the pitch is then computed.
    if (SUCCEEDED(levels.Lock(0, locked, D3DLOCK_READONLY))) {
        desc.Format.BytesPerLine = locked.Pitch;
        levels.Unlock(0);
    } else {
        // Rounds the row up to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and give
        // 12.
        desc.Format.BytesPerLine = (desc.Format.Width * desc.Format.BitsPerPixel / 8 + 3) & ~3;
    }
    // Direct3D counts level 0, the descriptor only the levels below it: a texture with one level
    // gets 0.
    desc.MipMapCount = desc.Texture->GetLevelCount() - 1;
    return 1;
}

// Picks a format, fits the size to the device, creates the texture and stores its descriptor at
// the index. The old object is deleted before the new one is made, so a failure after that point
// returns 0 without bringing it back.
int OXDX9RasterizerContext::CreateTextureObject(int index, const OXTextureDesc* desc)
{
    if (!m_Device || !desc || index < 0 || index >= m_Textures.Size())
        return 0;
    // Everything is read from the descriptor before the one held at the
    // index goes: the caller may hand that one back.
    const uint32_t mipMapCount = desc->MipMapCount == 1 ? 0 : desc->MipMapCount;
    const bool renderTarget = (desc->Flags & OX_TEXTURE_RENDERTARGET) != 0;
    const bool cube = (desc->Flags & OX_TEXTURE_CUBEMAP) != 0;
    const DWORD usage = ((desc->Flags & OX_TEXTURE_DYNAMIC) ? D3DUSAGE_DYNAMIC : 0) |
                        (renderTarget ? D3DUSAGE_RENDERTARGET : 0);
    const D3DFORMAT backBufferFormat = m_PresentParams.BackBufferFormat;
    D3DFORMAT format = m_DX9Driver->FindNearestTextureFormat(desc, backBufferFormat, usage);
    // Without a near format, a render target follows the back buffer, and other textures take 32
    // bits with or without alpha as the flags ask.
    if (format == D3DFMT_UNKNOWN)
        format = renderTarget ? backBufferFormat
                 : (desc->Flags & OX_TEXTURE_ALPHA) ? D3DFMT_A8R8G8B8
                                                    : D3DFMT_X8R8G8B8;
    const D3DCAPS9& caps = m_DX9Driver->m_Caps;
    int width = desc->Format.Width;
    int height = desc->Format.Height;
    // Sizes only grow here: 300 x 200 becomes 512 x 256.
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        width = static_cast<int>(RaiseToPowerOfTwo(width));
        height = static_cast<int>(RaiseToPowerOfTwo(height));
    }
    // Runs after the rounding, so the larger side is already a power of two where that is
    // required: 512 x 256 becomes 512 x 512.
    if ((cube || (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)) && width != height)
        width = height = std::max(width, height);
    const UINT textureWidth = Clamp(width, m_DX9Driver->m_3DCaps.MinTextureWidth, caps.MaxTextureWidth);
    const UINT textureHeight = Clamp(height, m_DX9Driver->m_3DCaps.MinTextureHeight, caps.MaxTextureHeight);
    // Level 0 is added to the count: 0 and 1 both give one level, 4 gives five.
    const UINT levels = mipMapCount + 1; // a count of -1 asks for the whole chain (0 levels)
    uint32_t flags = desc->Flags;
    // Direct3D 9 allows render targets in the default pool only. The managed flag is dropped with
    // it, so the stored flags agree with the pool.
    const D3DPOOL pool = (flags & OX_TEXTURE_MANAGED) && !renderTarget ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    if (renderTarget)
        flags &= ~OX_TEXTURE_MANAGED;

    DeleteObject(index, OX_RASTERIZER_OBJ_TEXTURE);
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    // Remembers the current colour and depth surfaces so they can be set again after creation.
    // Both getters add a reference, which is released once the surface is back.
    if (renderTarget) {
        m_Device->GetRenderTarget(0, &target);
        m_Device->GetDepthStencilSurface(&depth);
    }
    auto* created = new OXDX9TextureDesc;
    HRESULT result;
    if (cube) {
        IDirect3DCubeTexture9* texture = nullptr;
        // Cube faces are square, so one edge length is enough.
        result = m_Device->CreateCubeTexture(textureWidth, levels, usage, format, pool, &texture, nullptr);
        created->Texture = texture;
    } else {
        IDirect3DTexture9* texture = nullptr;
        result = m_Device->CreateTexture(textureWidth, textureHeight, levels, usage, format, pool, &texture, nullptr);
        created->Texture = texture;
    }
    // A texture that exists but cannot be described counts as a failure too. The code goes on
    // rather than returning, because the saved surfaces must still be restored.
    if (FAILED(result) || !created->Texture || !FillTextureDesc(*created, flags)) {
        delete created;
        created = nullptr;
    }
    if (target) {
        m_Device->SetRenderTarget(0, target);
        target->Release();
    }
    if (depth) {
        m_Device->SetDepthStencilSurface(depth);
        depth->Release();
    }
    if (!created)
        return 0;
    m_Textures[index] = created;
    // Empties the stages that hold a texture, so none stays bound from before the change.
    UnbindTextureStages(true);
    // The engine creates its first texture while drawing; the device must
    // not be inside a scene then.
    if ((index == 1 || m_Busy) && m_SceneBegined)
        EndScene();
    return 1;
}

// Copies rows directly when format and size match the level; otherwise the blitter converts and
// resizes. Gives 0 for a level format the engine does not know, for missing pixels, and for a
// compressed level that the image does not match exactly.
int OXDX9RasterizerContext::CopyImageToSurface(const D3DSURFACE_DESC& level, const D3DLOCKED_RECT& locked,
                                               const NuImageDescEx& image)
{
    const NU_PIXELFORMAT format = D3DFormatToPixelFormat(level.Format);
    if (format == UNKNOWN_PF || !image.Image || !locked.pBits)
        return 0;
    const bool compressed = IsDXTFormat(level.Format);
    const int width = static_cast<int>(level.Width);
    const int height = static_cast<int>(level.Height);
    if (NuImageDesc2PixelFormat(image) == format && image.Width == width && image.Height == height) {
        if (image.BytesPerLine <= 0 || locked.Pitch <= 0)
            return 0;
        const int rowBytes = RowBytes(image, width, compressed);
        const int rows = RowCount(height, compressed);
        auto* destination = static_cast<uint8_t*>(locked.pBits);
        // One copy is enough only when neither side pads its rows: 16 x 16 pixels of 32 bits with
        // a pitch of 64 are 1024 bytes.
        if (image.BytesPerLine == locked.Pitch && locked.Pitch == rowBytes) {
            std::memcpy(destination, image.Image, static_cast<size_t>(rows) * static_cast<size_t>(rowBytes));
        } else {
            // The shorter pitch bounds each row, so neither side is overrun: a 40-byte source row
            // goes into a 64-byte row as 40 bytes, and the next one starts at byte 64.
            const size_t copied = static_cast<size_t>(std::min(image.BytesPerLine, locked.Pitch));
            for (int row = 0; row < rows; ++row)
                std::memcpy(destination + static_cast<ptrdiff_t>(row) * locked.Pitch,
                            image.Image + static_cast<ptrdiff_t>(row) * image.BytesPerLine, copied);
        }
        return 1;
    }
    if (compressed)
        return 0;
    // Describes the locked memory as an image with the device's pitch, so the blitter writes
    // straight into the level and steps over row padding.
    NuImageDescEx destination;
    NuPixelFormat2ImageDesc(format, destination);
    destination.Width = width;
    destination.Height = height;
    destination.BytesPerLine = locked.Pitch;
    destination.Image = static_cast<uint8_t*>(locked.pBits);
    NuDoBlit(image, destination);
    return 1;
}

// Common path of LoadTexture, which passes face -1, and LoadCubeMapTexture. A mipLevel of 0 or
// more writes that level alone; a negative one writes level 0 and builds the levels below it, if
// the texture has them.
int OXDX9RasterizerContext::UploadTexture(int index, const NuImageDescEx& image, int face, int mipLevel)
{
    OXDX9TextureDesc* desc = TextureOf(index);
    if (!desc)
        return 0;
    const bool cubeFace = face >= 0;
    // A render target, or a cube map loaded without a face, is left unchanged and reported as
    // success; a face the texture does not have is an error.
    if (desc->Flags & OX_TEXTURE_RENDERTARGET)
        return 1;
    if (!cubeFace && (desc->Flags & OX_TEXTURE_CUBEMAP))
        return 1;
    if (cubeFace && (!(desc->Flags & OX_TEXTURE_CUBEMAP) || face > 5))
        return 0;
    const OXDX9TextureLevels levels(desc->Texture, face);
    const UINT target = static_cast<UINT>(std::max(mipLevel, 0));
    D3DSURFACE_DESC level{};
    if (FAILED(levels.Describe(target, level)))
        return 0;
    const bool chain = mipLevel < 0 && desc->MipMapCount > 0;

    // D3DX converts and compresses here. Without it a compressed level goes on to
    // CopyImageToSurface, which takes only an image of the same format and size.
    if (IsDXTFormat(level.Format) && D3DXFunctions.IsLoaded()) {
        if (!LoadCompressedLevel(levels, target, image))
            return 0;
        // A cube face fails if one of its lower levels fails; a plain texture keeps what could be
        // loaded.
        return chain ? LoadCompressedChain(levels, desc->MipMapCount, cubeFace) : 1;
    }

    int width = static_cast<int>(level.Width);
    int height = static_cast<int>(level.Height);
    NuImageDescEx source = image;
    uint8_t* scratch = nullptr;
    if (chain) {
        OXRasterizer* rasterizer = GetRasterizer();
        scratch = rasterizer ? static_cast<uint8_t*>(rasterizer->GetScratchBuffer(width * height)) : nullptr;
        if (!scratch)
            return 0;
        // The chain is built from 32-bit pixels of the level's size; an
        // image of another depth is converted first, as the mip filter reads
        // four bytes a pixel.
        if (image.Width != width || image.Height != height || image.BitsPerPixel != 32) {
            // The blitter resizes 32-bit pixels only.
            if (image.BitsPerPixel != 32 && (image.Width != width || image.Height != height))
                return 0;
            // Two cases arrive here: a 32-bit image of another size, which is resized, and an
            // image of another depth but the right size, which is converted.
            source = NuArgb32ImageDesc(width, height);
            source.Image = scratch;
            NuDoBlit(image, source);
        }
    }
    if (!WriteLevel(levels, target, level, source, cubeFace ? nullptr : &desc->Format.BytesPerLine))
        return 0;
    if (!chain)
        return 1;
    // chain implies that target is 0, so this starts at level 1. It ends at the texture's last
    // level or once the image is 1 x 1. On the first pass the source may still be the caller's
    // image; after that it is the scratch buffer.
    for (UINT next = target + 1; next <= desc->MipMapCount && (width > 1 || height > 1); ++next) {
        // Each level is made in place from the one before: the kernel writes
        // behind what it reads.
        NuGenerateMipMap(source, scratch);
        // Halves rounding down but never below 1, as Direct3D sizes its levels: 5 x 2 goes to 2 x
        // 1, then 1 x 1. The rows in the scratch buffer are packed, hence the pitch of width * 4.
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        source.Width = width;
        source.Height = height;
        source.BytesPerLine = width * 4;
        source.Image = scratch;
        // A lower level that fails ends the chain, yet the upload still succeeds because level 0
        // is in place.
        if (FAILED(levels.Describe(next, level)) || !WriteLevel(levels, next, level, source, nullptr))
            break;
    }
    return 1;
}

int OXDX9RasterizerContext::LoadTexture(int texture, const NuImageDescEx& surface, int mipLevel)
{
    return UploadTexture(texture, surface, -1, mipLevel);
}

int OXDX9RasterizerContext::LoadCubeMapTexture(int texture, const NuImageDescEx& surface, int face, int mipLevel)
{
    // UploadTexture would take a negative face for a plain texture, so it is refused here.
    if (face < 0)
        return 0;
    return UploadTexture(texture, surface, face, mipLevel);
}

// Lets D3DX read the file and create the texture, with the size taken from the file. The object at
// the index is deleted only after the new texture has been loaded and described, so a missing or
// unreadable file leaves the old one in place.
int OXDX9RasterizerContext::LoadTextureFromFile(int texture, const char* fileName, const OXTextureFileLoadDesc* desc)
{
    if (!m_Device || !fileName || !desc || texture < 0 || texture >= m_Textures.Size() || !D3DXFunctions.IsLoaded())
        return 0;
    const bool dynamic = desc->Dynamic != 0;
    // D3DX reads 0 as a request for the whole chain, so 0 is turned into a single level.
    const UINT levels = desc->MipLevelCount ? desc->MipLevelCount : 1;
    D3DFORMAT format = PixelFormatToD3DFormat(static_cast<NU_PIXELFORMAT>(desc->PixelFormat));
    if (format == D3DFMT_UNKNOWN)
        format = D3DFMT_A8R8G8B8;
    IDirect3DTexture9* loaded = nullptr;
    // Dynamic textures go to the default pool, since Direct3D does not allow them in the managed
    // one. The mip filter is needed only from two levels on.
    if (FAILED(D3DXFunctions.CreateTextureFromFileExA(
            m_Device, fileName, D3DX_DEFAULT, D3DX_DEFAULT, levels, dynamic ? D3DUSAGE_DYNAMIC : 0, format,
            dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
            levels < 2 ? D3DX_FILTER_NONE : D3DX_FILTER_BOX, desc->ColorKey, nullptr, nullptr, &loaded)) ||
        !loaded)
        return 0;
    D3DSURFACE_DESC top{};
    if (FAILED(loaded->GetLevelDesc(0, &top))) {
        loaded->Release();
        return 0;
    }
    DeleteObject(texture, OX_RASTERIZER_OBJ_TEXTURE);
    auto* created = new OXDX9TextureDesc;
    created->Texture = loaded;
    // Alpha is judged by the format D3DX really created, which may differ from the one requested.
    const uint32_t flags = (FileFormatHasAlpha(top.Format) ? FileTextureColorAlpha : FileTextureColor) |
                           (dynamic ? OX_TEXTURE_DYNAMIC : FileTextureNotDynamic);
    if (!FillTextureDesc(*created, flags)) {
        delete created;
        return 0;
    }
    m_Textures[texture] = created;
    return 1;
}
