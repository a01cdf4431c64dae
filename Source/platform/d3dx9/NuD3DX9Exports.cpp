// The seven exports of the module "d3dx9_43".
#include "NuD3D9Formats.h"
#include "NuD3DX9.h"
#include "NuD3DXImage.h"
#include "NuD3DXImageFile.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Doubles from 1 until value is reached: 300 gives 512, 256 stays 256 and 0 gives 1. The cap at 1
// << 30 ends the loop for huge values, where doubling on would overflow to 0 and never stop.
UINT NextPowerOfTwo(UINT value)
{
    UINT power = 1;
    while (power < value && power < (1u << 30))
        power <<= 1;
    return power;
}

// The last step of every loading export: resizes the image to the target rectangle and encodes it
// in the surface's own format.
HRESULT LoadImageIntoSurface(IDirect3DSurface9* destination, const RECT* destinationRect, const NuD3DXImage& image,
                             DWORD filter)
{
    D3DSURFACE_DESC desc{};
    if (!destination || FAILED(destination->GetDesc(&desc)))
        return D3DERR_INVALIDCALL;
    const RECT area = destinationRect ? *destinationRect
                                      : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    // Empty and reversed rectangles are refused before the subtractions below, which would
    // otherwise wrap to huge unsigned sizes. The sign tests come first, so the casts to UINT keep
    // their values.
    if (area.left < 0 || area.top < 0 || area.right <= area.left || area.bottom <= area.top ||
        static_cast<UINT>(area.right) > desc.Width || static_cast<UINT>(area.bottom) > desc.Height)
        return D3DERR_INVALIDCALL;
    const NuD3DXImage sized = NuD3DXResample(image, static_cast<UINT>(area.right - area.left),
                                             static_cast<UINT>(area.bottom - area.top), filter);
    D3DLOCKED_RECT locked{};
    // Locking just the area makes pBits point at its top-left pixel, so the encoder needs no
    // offset of its own.
    if (FAILED(destination->LockRect(&locked, &area, 0)))
        return D3DERR_INVALIDCALL;
    const bool written = NuD3DXEncode(desc.Format, sized, locked.pBits, static_cast<UINT>(locked.Pitch));
    // Unlocked before the result is looked at, so a failed encode does not leave the surface
    // locked.
    destination->UnlockRect();
    return written ? D3D_OK : D3DERR_INVALIDCALL;
}

bool ReadFile(const char* name, std::vector<uint8_t>& bytes)
{
    std::ifstream stream(name, std::ios::binary);
    if (!stream)
        return false;
    // Replaces whatever the vector held. An empty file gives an empty vector, which the image
    // decoder then refuses.
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return !stream.bad();
}

// The format a file's texture gets when none is asked for, or when the
// device cannot make the one asked for.
D3DFORMAT TextureFormat(IDirect3DDevice9* device, D3DFORMAT wanted, bool alpha)
{
    if (wanted == D3DFMT_UNKNOWN || wanted == static_cast<D3DFORMAT>(D3DX_DEFAULT))
        wanted = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    IDirect3D9* direct3D = nullptr;
    D3DDISPLAYMODE mode{};
    // Stays true when the device or its display mode cannot be asked; the wanted format is then
    // tried as it is and CreateTexture decides.
    bool offered = true;
    if (SUCCEEDED(device->GetDirect3D(&direct3D))) {
        if (SUCCEEDED(device->GetDisplayMode(0, &mode)))
            offered = SUCCEEDED(
                direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, wanted));
        // GetDirect3D hands out a reference, which must be given back even when the display mode
        // could not be read.
        direct3D->Release();
    }
    return offered ? wanted : D3DFMT_A8R8G8B8;
}

} // namespace

// C linkage keeps the name unmangled and default visibility keeps it exported; the lookup by name
// needs both.
extern "C" [[gnu::visibility("default")]] HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9* declaration)
{
    if (!declaration)
        return D3DERR_INVALIDCALL;
    // Expanded into a local array first, so the caller's array stays untouched when the FVF is
    // refused.
    D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
    if (!NuD3D9DeclarationFromFVF(fvf, elements))
        return D3DERR_INVALIDCALL;
    // Copies up to and including the end marker, whose Stream is 0xFF. The caller needs room for
    // the elements in use plus that marker.
    for (int index = 0;; ++index) {
        declaration[index] = elements[index];
        if (elements[index].Stream == 0xFF)
            break;
    }
    return D3D_OK;
}

extern "C" [[gnu::visibility("default")]] HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf)
{
    if (!declaration || !fvf)
        return D3DERR_INVALIDCALL;
    return NuD3D9FVFFromDeclaration(declaration, *fvf) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Shaders are not assembled or executed by this layer.
extern "C" [[gnu::visibility("default")]] HRESULT D3DXAssembleShader(const char* source, UINT length,
                                                                     const D3DXMACRO* defines, ID3DXInclude* include,
                                                                     DWORD flags, ID3DXBuffer** shader,
                                                                     ID3DXBuffer** errors)
{
    (void)source;
    (void)length;
    (void)defines;
    (void)include;
    (void)flags;
    // The outputs are cleared although the call fails, so a caller that tests or releases them
    // does not meet a stale pointer.
    if (shader)
        *shader = nullptr;
    if (errors)
        *errors = nullptr;
    return D3DERR_NOTAVAILABLE;
}

extern "C" [[gnu::visibility("default")]] HRESULT D3DXDisassembleShader(const DWORD* shader, BOOL colorCode,
                                                                        const char* comments,
                                                                        ID3DXBuffer** disassembly)
{
    (void)shader;
    (void)colorCode;
    (void)comments;
    if (disassembly)
        *disassembly = nullptr;
    return D3DERR_NOTAVAILABLE;
}

extern "C" [[gnu::visibility("default")]] HRESULT
D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destination, const PALETTEENTRY* destinationPalette,
                          const RECT* destinationRect, const void* sourceMemory, D3DFORMAT sourceFormat,
                          UINT sourcePitch, const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                          D3DCOLOR colorKey)
{
    (void)destinationPalette;
    (void)sourcePalette;
    // The source rectangle is required, since raw memory has no size to fall back on.
    if (!destination || !sourceMemory || !sourceRect)
        return D3DERR_INVALIDCALL;
    NuD3DXImage image;
    if (!NuD3DXDecode(sourceFormat, sourceMemory, sourcePitch, *sourceRect, image))
        return D3DXERR_INVALIDDATA;
    // Keyed before any resizing: filtering blends neighbouring pixels, after which few would still
    // equal the key exactly.
    NuD3DXApplyColorKey(image, colorKey);
    return LoadImageIntoSurface(destination, destinationRect, image, filter);
}

extern "C" [[gnu::visibility("default")]] HRESULT
D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destination, const PALETTEENTRY* destinationPalette,
                           const RECT* destinationRect, IDirect3DSurface9* source, const PALETTEENTRY* sourcePalette,
                           const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey)
{
    (void)destinationPalette;
    (void)sourcePalette;
    D3DSURFACE_DESC desc{};
    if (!destination || !source || FAILED(source->GetDesc(&desc)))
        return D3DERR_INVALIDCALL;
    const RECT area = sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    D3DLOCKED_RECT locked{};
    // The whole surface is locked because NuD3DXDecode adds the rectangle's offset itself; locking
    // just the area would apply that offset twice.
    if (FAILED(source->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    NuD3DXImage image;
    // The decoder refuses negative and empty rectangles but does not know the surface's size, so
    // the right and bottom limits are tested here, before it reads.
    const bool decoded = area.right <= static_cast<LONG>(desc.Width) && area.bottom <= static_cast<LONG>(desc.Height) &&
                         NuD3DXDecode(desc.Format, locked.pBits, static_cast<UINT>(locked.Pitch), area, image);
    // The pixels are now copied into image, so the source is released before the destination is
    // locked, and also when decoding failed.
    source->UnlockRect();
    if (!decoded)
        return D3DXERR_INVALIDDATA;
    NuD3DXApplyColorKey(image, colorKey);
    return LoadImageIntoSurface(destination, destinationRect, image, filter);
}

// Reads and decodes the file, applies the key, settles size and format, creates the texture and
// then fills its levels from the largest down. The caller receives the texture only when all of
// that succeeded.
extern "C" [[gnu::visibility("default")]] HRESULT
D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* file, UINT width, UINT height, UINT mipLevels,
                             DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                             D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY* palette,
                             IDirect3DTexture9** texture)
{
    (void)palette;
    if (!device || !file || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::vector<uint8_t> bytes;
    NuD3DXImageFile decoded;
    if (!ReadFile(file, bytes) || !NuD3DXDecodeImageFile(bytes.data(), bytes.size(), decoded))
        return D3DXERR_INVALIDDATA;
    if (sourceInfo)
        *sourceInfo = decoded.Info;
    NuD3DXImage& image = decoded.Image;
    NuD3DXApplyColorKey(image, colorKey);
    // D3DX_DEFAULT (or 0) rounds the file's size up to powers of two.
    if (width == 0 || width == D3DX_DEFAULT)
        width = NextPowerOfTwo(image.Width);
    else if (width == D3DX_DEFAULT_NONPOW2)
        width = image.Width;
    // Each side is settled on its own, so a 300x200 file with both sides left to default becomes
    // 512x256.
    if (height == 0 || height == D3DX_DEFAULT)
        height = NextPowerOfTwo(image.Height);
    else if (height == D3DX_DEFAULT_NONPOW2)
        height = image.Height;
    // A count of 0 makes CreateTexture build the full chain down to 1x1.
    if (mipLevels == D3DX_DEFAULT)
        mipLevels = 0;
    // A colour key calls for alpha even if the file has none, because keyed pixels turn
    // transparent.
    const D3DFORMAT chosen = TextureFormat(device, format, decoded.HasAlpha || colorKey != 0);
    IDirect3DTexture9* created = nullptr;
    HRESULT result = device->CreateTexture(width, height, mipLevels, usage, chosen, pool, &created, nullptr);
    if (FAILED(result))
        return result;
    NuD3DXImage level = NuD3DXResample(image, width, height, filter);
    for (DWORD index = 0; index < created->GetLevelCount(); ++index) {
        if (index > 0) {
            // Without a mip filter only the first level is written. Other kinds, including the
            // 0xFF left of D3DX_DEFAULT, are all treated as a box filter.
            if ((mipFilter & 0xFF) == D3DX_FILTER_NONE)
                break;
            // Made from the level before it, not from the file's picture, so each step averages at
            // most a few pixels and the sizes follow the texture's own chain.
            level = NuD3DXHalve(level);
        }
        IDirect3DSurface9* surface = nullptr;
        if (FAILED(created->GetSurfaceLevel(index, &surface))) {
            result = D3DERR_INVALIDCALL;
            break;
        }
        // The level already has the surface's size, so the resample inside returns it unchanged
        // and the filter kind has no effect.
        result = LoadImageIntoSurface(surface, nullptr, level, D3DX_FILTER_NONE);
        surface->Release();
        if (FAILED(result))
            break;
    }
    // Covers a failure at any level; *texture is still null from the start of the call.
    if (FAILED(result)) {
        created->Release();
        return result;
    }
    *texture = created;
    return D3D_OK;
}
