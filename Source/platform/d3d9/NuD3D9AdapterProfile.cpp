/*
 * Describes what a display adapter offers in Direct3D 9 terms and answers capability queries from
 * that description. Describe fills a profile from the display's modes and bounds and from the
 * renderer limits passed in; the profile's checks then consult its stored lists and caps.
 * NuD3D9ProfileDirect3D holds the profiles, picks one by adapter number and forwards the query,
 * answering an unknown number with an error, zero or null. Its constructor also copies the monitor
 * records into a process-wide table, so GetMonitorInfoA knows a handle only once an object with
 * that profile has been constructed.
 */
#include "NuD3D9AdapterProfile.h"

#include "NuD3D9Formats.h"
#include "OxDisplay.h"
#include "OxWindow.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// An empty list offers nothing, so a profile that leaves a list unfilled refuses the queries that
// depend on it.
bool Contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Cuts the text to fit and closes it with a zero: a 40-character name in a 32-byte field keeps 31
// characters. The size must be at least 1, since size - 1 would wrap around at 0.
void CopyText(char* destination, size_t size, const std::string& text)
{
    const size_t length = std::min(size - 1, text.size());
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}

// Handles given out by adapters, with the records GetMonitorInfoA answers.
std::mutex monitorsMutex;
// Callers must hold monitorsMutex. The map is built on first use, so it does not depend on the
// order in which static objects of different units are initialised.
std::unordered_map<HMONITOR, MONITORINFOEXA>& KnownMonitors()
{
    static std::unordered_map<HMONITOR, MONITORINFOEXA> monitors;
    return monitors;
}

// Fields not set here stay zero and so read as unsupported. The checks below use the result too:
// CheckBehaviorFlags reads DevCaps, and CompletePresentParameters bounds the back buffer by the
// maximum texture size.
D3DCAPS9 DescribeCaps(UINT display, UINT maxTextureSize, UINT maxAnisotropy)
{
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = display;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    // D3DDEVCAPS_PUREDEVICE is absent, which makes CheckBehaviorFlags refuse pure devices for this
    // profile.
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                             D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_BLENDOP;
    caps.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                      D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY |
                      D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_DEPTHBIAS;
    caps.ZCmpCaps = 0xFF;     // every comparison
    caps.AlphaCmpCaps = 0xFF; // every comparison
    caps.SrcBlendCaps = 0x1FFF;
    caps.DestBlendCaps = 0x1FFF;
    // Leaving out the POW2 and SQUAREONLY flags tells the caller that textures need be neither
    // powers of two nor square.
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                       D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                             D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                             D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    // Copies the value set just above, so it has to stay after it.
    caps.CubeTextureFilterCaps = caps.TextureFilterCaps;
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                              D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
    caps.MaxTextureWidth = maxTextureSize;
    caps.MaxTextureHeight = maxTextureSize;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = maxTextureSize;
    caps.MaxAnisotropy = maxAnisotropy;
    caps.MaxVertexW = 1e10f;
    caps.StencilCaps = 0xFF | D3DSTENCILCAPS_TWOSIDED; // KEEP to DECR, on either face
    caps.FVFCaps = 8;        // texture-coordinate sets
    caps.TextureOpCaps = 0x3FFFFFF;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxPointSize = 1.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    // Agrees with CheckDeviceFormat, which offers index buffers in the 16-bit format only.
    caps.MaxVertexIndex = 0xFFFF;
    caps.MaxStreams = 8;
    caps.MaxStreamStride = 255;
    // Version 0 here and for pixel shaders reports no programmable shaders, which leaves callers
    // the fixed-function pipeline.
    caps.VertexShaderVersion = 0;
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = 0;
    caps.NumSimultaneousRTs = 1;
    return caps;
}

} // namespace

// The steps depend on each other: the device name is written before it is copied into the monitor
// record, and the back-buffer list before it is reused for render targets. A null renderer is
// described as "OpenGL".
NuD3D9AdapterProfile NuD3D9AdapterProfile::Describe(UINT display, const char* renderer, UINT maxTextureSize,
                                                    UINT maxAnisotropy, const std::vector<UINT>& sampleCounts)
{
    NuD3D9AdapterProfile profile;
    profile.Caps = DescribeCaps(display, maxTextureSize, maxAnisotropy);
    CopyText(profile.Identifier.Driver, sizeof(profile.Identifier.Driver), "libNuD3D9.so");
    CopyText(profile.Identifier.Description, sizeof(profile.Identifier.Description), renderer ? renderer : "OpenGL");
    CopyText(profile.Identifier.DeviceName, sizeof(profile.Identifier.DeviceName),
             OxPlatform::DisplayDeviceName(static_cast<int>(display)));
    profile.Identifier.WHQLLevel = 1;

    OxPlatform::DisplayMode desktop;
    OxPlatform::GetDesktopDisplayMode(static_cast<int>(display), desktop);
    // Only a depth of 16 gives R5G6B5; other depths, such as 24 or 32, are reported as X8R8G8B8.
    // Windowed devices are later held to this format.
    const D3DFORMAT desktopFormat = desktop.bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    profile.DesktopMode = D3DDISPLAYMODE{static_cast<UINT>(desktop.width), static_cast<UINT>(desktop.height),
                                         static_cast<UINT>(desktop.refreshRate), desktopFormat};
    // The format stays unknown because the same list serves each display format; EnumMode fills in
    // the one asked for. Ten modes therefore count as ten for X8R8G8B8 and ten for R5G6B5.
    for (const OxPlatform::DisplayMode& mode : OxPlatform::ListDisplayModes(static_cast<int>(display)))
        profile.Modes.push_back(D3DDISPLAYMODE{static_cast<UINT>(mode.width), static_cast<UINT>(mode.height),
                                               static_cast<UINT>(mode.refreshRate), D3DFMT_UNKNOWN});
    // Shorter than the back-buffer list on purpose of the checks: X1R5G5B5, A1R5G5B5 and
    // A2R10G10B10 back buffers pass only in a window, because no display format here matches their
    // layout.
    profile.DisplayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    profile.BackBufferFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                 D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A2R10G10B10};
    profile.TextureFormats = {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
                              D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8B8G8R8, D3DFMT_X8B8G8R8,
                              D3DFMT_DXT1,    D3DFMT_DXT3,     D3DFMT_DXT5,     D3DFMT_V8U8,     D3DFMT_X8L8V8U8};
    profile.RenderTargetFormats = profile.BackBufferFormats;
    profile.DepthFormats = {D3DFMT_D16_LOCKABLE, D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
    profile.SampleCounts = sampleCounts;

    // The handle is the display number plus one, so display 0 gives 1 and not null. The
    // constructor below skips null handles, and GetAdapterMonitor returns null for an unknown
    // adapter.
    profile.Monitor = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(display) + 1);
    MONITORINFOEXA& info = profile.MonitorInfo;
    // The size marks the record as the long form, the one that carries the device name.
    info.cbSize = sizeof(MONITORINFOEXA);
    OxPlatform::WindowRectangle bounds{};
    OxPlatform::GetDisplayBounds(static_cast<int>(display), bounds);
    info.rcMonitor = RECT{bounds.left, bounds.top, bounds.right, bounds.bottom};
    OxPlatform::GetDisplayWorkArea(static_cast<int>(display), bounds);
    info.rcWork = RECT{bounds.left, bounds.top, bounds.right, bounds.bottom};
    info.dwFlags = display == 0 ? MONITORINFOF_PRIMARY : 0;
    CopyText(info.szDevice, sizeof(info.szDevice), profile.Identifier.DeviceName);
    return profile;
}

bool NuD3D9AdapterProfile::OffersTextureFormat(D3DFORMAT format) const
{
    return Contains(TextureFormats, format);
}

bool NuD3D9AdapterProfile::OffersRenderTargetFormat(D3DFORMAT format) const
{
    return Contains(RenderTargetFormats, format);
}

bool NuD3D9AdapterProfile::OffersDepthFormat(D3DFORMAT format) const
{
    return Contains(DepthFormats, format);
}

// A format the display cannot show has no modes, which also makes EnumMode refuse it at index 0.
UINT NuD3D9AdapterProfile::ModeCount(D3DFORMAT format) const
{
    return Contains(DisplayFormats, format) ? static_cast<UINT>(Modes.size()) : 0;
}

HRESULT NuD3D9AdapterProfile::EnumMode(D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) const
{
    // One comparison covers both a format that is not displayable, whose count is 0, and an index
    // past the end. The output is untouched on failure.
    if (!displayMode || mode >= ModeCount(format))
        return D3DERR_INVALIDCALL;
    *displayMode = Modes[mode];
    // Replaces the stored format, which Describe leaves as D3DFMT_UNKNOWN.
    displayMode->Format = format;
    return D3D_OK;
}

// The three refusals share one code: a device type other than HAL, a format missing from the
// lists, or a pair that does not go together.
HRESULT NuD3D9AdapterProfile::CheckDeviceType(D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                              BOOL windowed) const
{
    if (type != D3DDEVTYPE_HAL || !Contains(DisplayFormats, adapterFormat) ||
        !Contains(BackBufferFormats, backBufferFormat))
        return D3DERR_NOTAVAILABLE;
    // A window leaves the display mode alone, so the adapter format must be the desktop's, while
    // the back buffer may have any listed format. On an X8R8G8B8 desktop an R5G6B5 back buffer
    // passes here but fails full screen.
    if (windowed)
        return adapterFormat == DesktopMode.Format ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Full screen the back buffer has the display's layout, alpha aside.
    const bool sameLayout = backBufferFormat == adapterFormat ||
                            (adapterFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8) ||
                            (adapterFormat == D3DFMT_X1R5G5B5 && backBufferFormat == D3DFMT_A1R5G5B5);
    // The 5-5-5 pair counts only for a profile that lists X1R5G5B5 as a display format; with the
    // lists from Describe it is refused earlier.
    return sameLayout ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Separates a malformed question from a negative answer: an adapter format that is not a display
// format is an invalid call, and what follows yields either success or not available.
HRESULT NuD3D9AdapterProfile::CheckDeviceFormat(D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                                D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) const
{
    if (!Contains(DisplayFormats, adapterFormat))
        return D3DERR_INVALIDCALL;
    // Usage bits outside these three are refused here, so the branches below need not consider
    // them.
    if (type != D3DDEVTYPE_HAL || (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC)))
        return D3DERR_NOTAVAILABLE;
    // Volume textures are not among these, so they end in the last branch and are refused.
    const bool textureLike =
        resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_CUBETEXTURE;
    bool offered = false;
    // Depth-stencil usage is tested first, so combining it with render-target usage is refused
    // here instead of passing as a render target. Depth formats are offered for plain surfaces and
    // not for textures.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        offered = !(usage & D3DUSAGE_RENDERTARGET) && resourceType == D3DRTYPE_SURFACE && OffersDepthFormat(checkFormat);
    else if (usage & D3DUSAGE_RENDERTARGET)
        offered = textureLike && !(usage & D3DUSAGE_DYNAMIC) && OffersRenderTargetFormat(checkFormat);
    else if (resourceType == D3DRTYPE_VERTEXBUFFER)
        offered = checkFormat == D3DFMT_VERTEXDATA;
    else if (resourceType == D3DRTYPE_INDEXBUFFER)
        offered = checkFormat == D3DFMT_INDEX16;
    else
        offered = textureLike && OffersTextureFormat(checkFormat);
    return offered ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// The type's numeric value is its sample count: D3DMULTISAMPLE_4_SAMPLES is 4 and passes when
// SampleCounts contains 4. Both render-target and depth formats qualify, since the two surfaces
// are used together.
HRESULT NuD3D9AdapterProfile::CheckDeviceMultiSampleType(D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                                         D3DMULTISAMPLE_TYPE multiSampleType,
                                                         DWORD* qualityLevels) const
{
    (void)windowed;
    // Cleared before the checks, so a caller that reads it after a failure finds no quality
    // levels.
    if (qualityLevels)
        *qualityLevels = 0;
    // Values beyond 16 samples are an invalid call, whereas a valid count the adapter lacks is
    // only not available.
    if (multiSampleType > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || (!OffersRenderTargetFormat(surfaceFormat) && !OffersDepthFormat(surfaceFormat)))
        return D3DERR_NOTAVAILABLE;
    // No multisampling is accepted without being listed in SampleCounts.
    const bool offered = multiSampleType == D3DMULTISAMPLE_NONE ||
                         std::find(SampleCounts.begin(), SampleCounts.end(), static_cast<UINT>(multiSampleType)) !=
                             SampleCounts.end();
    if (!offered)
        return D3DERR_NOTAVAILABLE;
    // One level means that quality 0 is the only valid choice; CompletePresentParameters relies on
    // this count.
    if (qualityLevels)
        *qualityLevels = 1;
    return D3D_OK;
}

// The adapter format is only validated. Pairs are not restricted: each listed render-target format
// goes with each listed depth format, so D3DFMT_R5G6B5 matches D3DFMT_D24S8.
HRESULT NuD3D9AdapterProfile::CheckDepthStencilMatch(D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                     D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) const
{
    if (!Contains(DisplayFormats, adapterFormat))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !OffersRenderTargetFormat(renderTargetFormat) || !OffersDepthFormat(depthStencilFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT NuD3D9AdapterProfile::CheckBehaviorFlags(DWORD behaviorFlags) const
{
    // Exactly one of the three modes must be set. Comparing the masked value with each flag
    // refuses both none and a combination: software 0x20 with hardware 0x40 gives 0x60, which
    // equals no single flag.
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                              D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Mixed processing counts as hardware here, since it needs the hardware path as well.
    const bool hardware = processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (hardware && !(Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    // A pure device needs hardware processing, not mixed, and the matching capability bit.
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) &&
        (processing != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(Caps.DevCaps & D3DDEVCAPS_PUREDEVICE)))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Defaults are written straight into the caller's structure before the checks that use them, and
// they are not undone: after a failure the back-buffer count, size or format may already be filled
// in.
HRESULT NuD3D9AdapterProfile::CompletePresentParameters(HWND focusWindow, D3DPRESENT_PARAMETERS& parameters) const
{
    // The device window wins over the focus window. The choice serves only to find a missing size
    // and is not written back.
    const HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow;
    if (parameters.BackBufferCount == 0)
        parameters.BackBufferCount = 1;
    // The swap effect is a range check, so a zeroed structure is refused until the caller sets
    // one.
    if (parameters.BackBufferCount > 3 || parameters.SwapEffect < D3DSWAPEFFECT_DISCARD ||
        parameters.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    // Holds the display format that the checks below compare with; both branches adjust it where
    // the back buffer's format is not the display's.
    D3DFORMAT adapterFormat = parameters.BackBufferFormat;
    if (parameters.Windowed) {
        // A refresh rate belongs to a display mode, which a windowed device does not set.
        if (parameters.FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        // Each dimension is filled separately: 800 by 0 in a client area of 1024 by 768 becomes
        // 800 by 768. The window is needed only when one is missing.
        if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
            OxPlatform::WindowRectangle client{};
            if (!window || !OxPlatform::GetClientRectangle(window, client))
                return D3DERR_INVALIDCALL;
            // At least 1, so an empty client area still gives a back buffer with a size.
            if (parameters.BackBufferWidth == 0)
                parameters.BackBufferWidth = static_cast<UINT>(std::max(1, client.right));
            if (parameters.BackBufferHeight == 0)
                parameters.BackBufferHeight = static_cast<UINT>(std::max(1, client.bottom));
        }
        // An unknown format means the desktop's, and only in a window; full screen it stays
        // unknown and must pass the format check as it is.
        if (parameters.BackBufferFormat == D3DFMT_UNKNOWN)
            parameters.BackBufferFormat = DesktopMode.Format;
        adapterFormat = DesktopMode.Format;
    } else {
        // Full screen there is no client area to take the size from, so the caller must give both
        // dimensions.
        if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0)
            return D3DERR_INVALIDCALL;
        // Display formats carry no alpha, so the display format is the back buffer's with alpha
        // dropped. CheckDeviceType then accepts A8R8G8B8 over X8R8G8B8 as the same layout.
        if (adapterFormat == D3DFMT_A8R8G8B8)
            adapterFormat = D3DFMT_X8R8G8B8;
        else if (adapterFormat == D3DFMT_A1R5G5B5)
            adapterFormat = D3DFMT_X1R5G5B5;
    }
    // Whatever code the inner check returns, a failure is reported as an invalid call, as in the
    // checks that follow.
    if (parameters.BackBufferWidth > Caps.MaxTextureWidth || parameters.BackBufferHeight > Caps.MaxTextureHeight ||
        FAILED(CheckDeviceType(D3DDEVTYPE_HAL, adapterFormat, parameters.BackBufferFormat, parameters.Windowed)))
        return D3DERR_INVALIDCALL;
    // Multisampling requires the discard swap effect. With one quality level reported, quality 0
    // passes and 1 is refused.
    if (parameters.MultiSampleType != D3DMULTISAMPLE_NONE) {
        DWORD levels = 0;
        if (parameters.SwapEffect != D3DSWAPEFFECT_DISCARD ||
            FAILED(CheckDeviceMultiSampleType(D3DDEVTYPE_HAL, parameters.BackBufferFormat, parameters.Windowed,
                                              parameters.MultiSampleType, &levels)) ||
            parameters.MultiSampleQuality >= levels)
            return D3DERR_INVALIDCALL;
    }
    // The depth format matters only when the device is to create the depth buffer itself;
    // otherwise it is ignored.
    if (parameters.EnableAutoDepthStencil &&
        FAILED(CheckDepthStencilMatch(D3DDEVTYPE_HAL, adapterFormat, parameters.BackBufferFormat,
                                      parameters.AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The loop reads m_Adapters because the parameter has been moved from. A handle that is already
// known gets the newer record, so the latest object decides what GetMonitorInfoA answers.
NuD3D9ProfileDirect3D::NuD3D9ProfileDirect3D(std::vector<NuD3D9AdapterProfile> adapters)
    : m_Adapters(std::move(adapters))
{
    std::lock_guard<std::mutex> lock(monitorsMutex);
    for (const NuD3D9AdapterProfile& adapter : m_Adapters)
        if (adapter.Monitor)
            KnownMonitors()[adapter.Monitor] = adapter.MonitorInfo;
}

// Leaves the monitor table alone, so handles stay known after the object is gone.
NuD3D9ProfileDirect3D::~NuD3D9ProfileDirect3D() = default;

ULONG NuD3D9ProfileDirect3D::AddRef()
{
    return ++m_References;
}

// The count starts at 1 for the creator, so an object that is never AddRef'd dies at its first
// Release.
ULONG NuD3D9ProfileDirect3D::Release()
{
    if (m_References == 0)
        return 0;
    // Kept in a local because the member no longer exists once the object has deleted itself.
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

// The pointer leads into m_Adapters and is valid as long as this object lives; callers must test
// it for null.
const NuD3D9AdapterProfile* NuD3D9ProfileDirect3D::Adapter(UINT adapter) const
{
    return adapter < m_Adapters.size() ? &m_Adapters[adapter] : nullptr;
}

UINT NuD3D9ProfileDirect3D::GetAdapterCount()
{
    return static_cast<UINT>(m_Adapters.size());
}

// Flags other than D3DENUM_WHQL_LEVEL are refused; that one is accepted but does not change the
// answer.
HRESULT NuD3D9ProfileDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    if (!profile || !identifier || (flags & ~D3DENUM_WHQL_LEVEL))
        return D3DERR_INVALIDCALL;
    *identifier = profile->Identifier;
    return D3D_OK;
}

UINT NuD3D9ProfileDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    return profile ? profile->ModeCount(format) : 0;
}

HRESULT NuD3D9ProfileDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    return profile ? profile->EnumMode(format, mode, displayMode) : D3DERR_INVALIDCALL;
}

// Gives the desktop mode recorded in the profile, not a fresh reading of the display.
HRESULT NuD3D9ProfileDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    if (!profile || !displayMode)
        return D3DERR_INVALIDCALL;
    *displayMode = profile->DesktopMode;
    return D3D_OK;
}

HRESULT NuD3D9ProfileDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                               D3DFORMAT backBufferFormat, BOOL windowed)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    return profile ? profile->CheckDeviceType(type, adapterFormat, backBufferFormat, windowed) : D3DERR_INVALIDCALL;
}

HRESULT NuD3D9ProfileDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                                 D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    return profile ? profile->CheckDeviceFormat(type, adapterFormat, usage, resourceType, checkFormat)
                   : D3DERR_INVALIDCALL;
}

// For an unknown adapter the profile is never reached, so qualityLevels keeps its old value
// instead of being cleared.
HRESULT NuD3D9ProfileDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                                          BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType,
                                                          DWORD* qualityLevels)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    return profile ? profile->CheckDeviceMultiSampleType(type, surfaceFormat, windowed, multiSampleType, qualityLevels)
                   : D3DERR_INVALIDCALL;
}

HRESULT NuD3D9ProfileDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                      D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    return profile ? profile->CheckDepthStencilMatch(type, adapterFormat, renderTargetFormat, depthStencilFormat)
                   : D3DERR_INVALIDCALL;
}

// An unknown adapter or null output is an invalid call; a device type other than HAL is only not
// available.
HRESULT NuD3D9ProfileDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    if (!profile || !caps)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    *caps = profile->Caps;
    return D3D_OK;
}

HMONITOR NuD3D9ProfileDirect3D::GetAdapterMonitor(UINT adapter)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    return profile ? profile->Monitor : nullptr;
}

// The caller must set cbSize first, as it tells which form of the structure the pointer leads to.
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFOEXA* info)
{
    if (!info || (info->cbSize != 40 && info->cbSize != sizeof(MONITORINFOEXA)))
        return FALSE;
    // Held until the copy is done, because a constructor on another thread may be inserting into
    // the table or overwriting this record.
    std::lock_guard<std::mutex> lock(monitorsMutex);
    const auto found = KnownMonitors().find(monitor);
    if (found == KnownMonitors().end())
        return FALSE;
    info->rcMonitor = found->second.rcMonitor;
    info->rcWork = found->second.rcWork;
    info->dwFlags = found->second.dwFlags;
    // A caller that passes 40 has the short form, which ends before szDevice; writing the name
    // there would run past its memory.
    if (info->cbSize == sizeof(MONITORINFOEXA))
        std::memcpy(info->szDevice, found->second.szDevice, sizeof(info->szDevice));
    return TRUE;
}
