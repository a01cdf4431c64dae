/*
 * Gathers what one Direct3D 9 adapter can do and turns it into the framework's lists, capability
 * fields and description text. InitializeCaps drives the work: it queries the adapter first, then
 * fills display modes, texture formats, capabilities and the description, in that order. The order
 * matters, as texture formats are tested against the display formats found before, and the
 * description step adds a flag to capabilities set just ahead of it. The results stay in the
 * driver's members, where its contexts read them, for example to choose texture formats and limit
 * sizes.
 */
#include "OXDX9RasterizerDriver.h"

#include "OXD3DXFunctions.h"
#include "OXDX9Formats.h"
#include "OXDX9Rasterizer.h"
#include "OXDX9RasterizerContext.h"

#include <cstring>
#include <string>

namespace {

// Smallest enumerated mode that is listed; the desktop mode is added without this test.
constexpr int MinimumModeWidth = 640;
constexpr int MinimumModeHeight = 400;
constexpr uint32_t BaseRasterizerCaps = 0x1088D;

// Full-screen display formats, in the order they are looked for.
constexpr D3DFORMAT DisplayFormatCandidates[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                                 D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_A2R10G10B10};

// Texture formats a driver lists; those without an engine pixel format
// (A8, L8, A8L8, Q8W8V8U8) never reach the list.
constexpr D3DFORMAT TextureFormatCandidates[] = {
    D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
    D3DFMT_R8G8B8,   D3DFMT_A4R4G4B4, D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5,
    D3DFMT_A8,       D3DFMT_L8,       D3DFMT_A8L8,     D3DFMT_V8U8,     D3DFMT_V16U16,
    D3DFMT_Q8W8V8U8, D3DFMT_X8L8V8U8, D3DFMT_L6V5U5,   D3DFMT_R3G3B2};

int FormatBits(D3DFORMAT format)
{
    return NuGetPixelFormatInfo(D3DFormatToPixelFormat(format)).BitsPerPixel;
}

// Folds the separate minify and magnify bits into one flag per filter: support in either direction
// is enough for point and linear, while anisotropic looks at minification only.
uint32_t FilterCapabilities(DWORD textureFilterCaps)
{
    uint32_t filters = 0;
    if (textureFilterCaps & (D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT))
        filters |= OX_FILTER_POINT;
    if (textureFilterCaps & (D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR))
        filters |= OX_FILTER_LINEAR;
    if (textureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT)
        filters |= OX_FILTER_MIPPOINT;
    if (textureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR)
        filters |= OX_FILTER_MIPLINEAR;
    if (textureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC)
        filters |= OX_FILTER_ANISOTROPIC;
    return filters;
}

} // namespace

OXDX9RasterizerDriver::OXDX9RasterizerDriver(OXDX9Rasterizer* rasterizer) : m_Rasterizer(rasterizer)
{
    // The base class keeps its own pointer to the rasterizer; m_Rasterizer holds the same object
    // under its Direct3D 9 type, which Direct3D() needs.
    m_Owner = rasterizer;
}

OXDX9RasterizerDriver::~OXDX9RasterizerDriver() = default;

// The interface is lent without an added reference, so callers must not release it. Null without a
// rasterizer.
IDirect3D9* OXDX9RasterizerDriver::Direct3D() const
{
    return m_Rasterizer ? m_Rasterizer->m_Direct3D : nullptr;
}

// The new context is also entered in m_Contexts, so the driver and the caller share the same
// object.
OXRasterizerContext* OXDX9RasterizerDriver::CreateContext()
{
    OXDX9RasterizerContext* context = new OXDX9RasterizerContext(this);
    m_Contexts.PushBack(context);
    return context;
}

// The queries that can fail come before the lists are touched. The lists are then added to without
// being cleared, so a driver should be initialised once.
int OXDX9RasterizerDriver::InitializeCaps(int adapter, D3DDEVTYPE deviceType)
{
    IDirect3D9* direct3D = Direct3D();
    if (!direct3D || adapter < 0 || static_cast<UINT>(adapter) >= direct3D->GetAdapterCount())
        return 0;
    m_Adapter = static_cast<uint32_t>(adapter);
    m_DeviceType = deviceType;
    D3DDISPLAYMODE desktop{};
    if (FAILED(direct3D->GetAdapterIdentifier(m_Adapter, D3DENUM_WHQL_LEVEL, &m_Identifier)) ||
        FAILED(direct3D->GetAdapterDisplayMode(m_Adapter, &desktop)) ||
        FAILED(direct3D->GetDeviceCaps(m_Adapter, deviceType, &m_Caps)))
        return 0;
    // Must be known before FillDescription, which picks the name suffix and a capability flag by
    // it.
    m_HasTnL = (m_Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? 1 : 0;
    AddDisplayModes(desktop);
    // Keeps at least one display format in the list; with none, AddTextureFormats would have
    // nothing to test against and would list no textures.
    if (m_DisplayFormats.IsEmpty())
        m_DisplayFormats.PushBack(desktop.Format != D3DFMT_UNKNOWN ? desktop.Format : D3DFMT_X8R8G8B8);
    AddTextureFormats();
    FillCapabilities(adapter);
    FillDescription(adapter);
    m_CapsUpToDate = 1;
    m_Initialised = 1;
    return 1;
}

// Puts the desktop mode first when the device can use its format, then adds the modes of the
// candidate formats. FALSE in the device checks asks about full-screen use.
void OXDX9RasterizerDriver::AddDisplayModes(const D3DDISPLAYMODE& desktop)
{
    IDirect3D9* direct3D = Direct3D();
    if (SUCCEEDED(direct3D->CheckDeviceType(m_Adapter, m_DeviceType, desktop.Format, desktop.Format, FALSE))) {
        m_DisplayFormats.PushBack(desktop.Format);
        m_DisplayModes.PushBack(OXDisplayMode{static_cast<int32_t>(desktop.Width), static_cast<int32_t>(desktop.Height),
                                              FormatBits(desktop.Format), static_cast<int32_t>(desktop.RefreshRate)});
    }
    for (D3DFORMAT format : DisplayFormatCandidates) {
        const UINT modeCount = direct3D->GetAdapterModeCount(m_Adapter, format);
        for (UINT index = 0; index < modeCount; ++index) {
            D3DDISPLAYMODE mode{};
            if (FAILED(direct3D->EnumAdapterModes(m_Adapter, format, index, &mode)))
                continue;
            if (mode.Width < MinimumModeWidth || mode.Height < MinimumModeHeight ||
                FAILED(direct3D->CheckDeviceType(m_Adapter, m_DeviceType, mode.Format, mode.Format, FALSE)))
                continue;
            // Done before AddDisplayMode, so a format is recorded even when its mode turns out to
            // be a duplicate.
            m_DisplayFormats.AddIfNotHere(mode.Format);
            AddDisplayMode(mode);
        }
    }
}

// Compares size, bit depth and refresh rate but not the format, so two formats of equal depth
// share one entry. This also keeps the desktop mode from being listed twice.
void OXDX9RasterizerDriver::AddDisplayMode(const D3DDISPLAYMODE& mode)
{
    const OXDisplayMode added{static_cast<int32_t>(mode.Width), static_cast<int32_t>(mode.Height), FormatBits(mode.Format),
                              static_cast<int32_t>(mode.RefreshRate)};
    for (const OXDisplayMode& listed : m_DisplayModes)
        if (listed.Width == added.Width && listed.Height == added.Height && listed.Bpp == added.Bpp &&
            listed.RefreshRate == added.RefreshRate)
            return;
    m_DisplayModes.PushBack(added);
}

void OXDX9RasterizerDriver::AddTextureFormats()
{
    IDirect3D9* direct3D = Direct3D();
    const bool withD3DX = D3DXFunctions.IsLoaded();
    for (D3DFORMAT candidate : TextureFormatCandidates) {
        // Compressed uploads rely on D3DX to convert images, so these formats are offered only
        // when it is loaded.
        if (IsDXTFormat(candidate) && !withD3DX)
            continue;
        bool offered = false;
        for (D3DFORMAT displayFormat : m_DisplayFormats)
            if (SUCCEEDED(direct3D->CheckDeviceFormat(m_Adapter, m_DeviceType, displayFormat, 0, D3DRTYPE_TEXTURE,
                                                      candidate))) {
                // One display format that accepts the candidate is enough; stopping there also
                // lists the candidate once.
                offered = true;
                break;
            }
        if (!offered)
            continue;
        OXTextureDesc desc;
        D3DFormatToTextureDesc(candidate, desc);
        if (desc.Flags & OX_TEXTURE_VALID)
            m_TextureFormats.PushBack(desc);
    }
}

// Copies the device capabilities into the framework's structures, which are reset first so that
// fields not set here keep their defaults.
void OXDX9RasterizerDriver::FillCapabilities(int adapter)
{
    m_Hardware = m_DeviceType == D3DDEVTYPE_HAL ? 1 : 0;
    OX3DCapabilities& caps = m_3DCaps;
    caps = OX3DCapabilities{};
    caps.DevCaps = m_Caps.DevCaps;
    caps.StencilCaps = m_Caps.StencilCaps;
    // D3DCAPS9 reports no minimum size, so 1 is used; CreateTextureObject raises smaller sizes to
    // it.
    caps.MinTextureWidth = 1;
    caps.MinTextureHeight = 1;
    caps.MaxTextureWidth = m_Caps.MaxTextureWidth;
    caps.MaxTextureHeight = m_Caps.MaxTextureHeight;
    caps.MaxClipPlanes = m_Caps.MaxUserClipPlanes;
    caps.VertexProcessCaps = m_Caps.VertexProcessingCaps;
    caps.MaxActiveLights = m_Caps.MaxActiveLights;
    caps.MaxNumberTextureStage = m_Caps.MaxTextureBlendStages;
    caps.MaxNumberBlendStage = m_Caps.MaxSimultaneousTextures;
    // A reported ratio of 0 is replaced by the maximum width, the ratio of a full-width texture
    // one texel high.
    caps.MaxTextureRatio = m_Caps.MaxTextureAspectRatio ? m_Caps.MaxTextureAspectRatio : m_Caps.MaxTextureWidth;
    caps.TextureFilterCaps = FilterCapabilities(m_Caps.TextureFilterCaps);
    caps.TextureAddressCaps = m_Caps.TextureAddressCaps;
    caps.TextureCaps = m_Caps.TextureCaps;
    caps.MiscCaps = m_Caps.PrimitiveMiscCaps;
    caps.AlphaCmpCaps = m_Caps.AlphaCmpCaps;
    caps.ZCmpCaps = m_Caps.ZCmpCaps;
    caps.RasterCaps = m_Caps.RasterCaps;
    caps.SrcBlendCaps = m_Caps.SrcBlendCaps;
    caps.DestBlendCaps = m_Caps.DestBlendCaps;
    // Assigned, not combined, so it must run before FillDescription adds its flag.
    m_RasterizerCaps = BaseRasterizerCaps;
    m_2DCaps = OX2DCapabilities{};
    // Only adapter 0 gets the lowest bit: 7 against 6.
    m_2DCaps.Caps = adapter == 0 ? 7 : 6;
}

// Builds a text such as "DISPLAY1 (1920x1080) @ adapter name (T&L DX9)". Without monitor
// information it starts at the adapter name.
void OXDX9RasterizerDriver::FillDescription(int adapter)
{
    IDirect3D9* direct3D = Direct3D();
    std::string description = m_Identifier.Description;
    MONITORINFOEXA monitor{};
    // GetMonitorInfoA tells the extended structure, with its device name, from the plain one by
    // this size, so it must be set before the call.
    monitor.cbSize = sizeof(monitor);
    HMONITOR handle = direct3D->GetAdapterMonitor(static_cast<UINT>(adapter));
    if (handle && GetMonitorInfoA(handle, &monitor)) {
        std::string device(monitor.szDevice, strnlen(monitor.szDevice, sizeof(monitor.szDevice)));
        if (device.rfind("\\\\.\\", 0) == 0)
            device.erase(0, 4);
        // The rectangle is in virtual screen coordinates, so the size is a difference: a second
        // monitor from 1920 to 3840 is 1920 wide.
        description = device + " (" + std::to_string(monitor.rcMonitor.right - monitor.rcMonitor.left) + "x" +
                      std::to_string(monitor.rcMonitor.bottom - monitor.rcMonitor.top) + ") @ " + description;
    }
    const size_t backslash = description.find('\\');
    if (backslash != std::string::npos)
        description.erase(backslash);
    // The suffix is added after the cut at the backslash, so it is always kept.
    if (m_HasTnL) {
        description += " (T&L DX9)";
        m_RasterizerCaps |= OX_RASTERIZER_HARDWARETL;
    } else {
        description += " (Hardware DX9)";
        m_RasterizerCaps |= OX_RASTERIZER_HARDWARE;
    }
    m_Desc = description.c_str();
}
