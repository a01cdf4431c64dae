// The format choices of a driver: back buffer, depth-stencil surface and
// textures, each falling back through fixed candidate lists.
#include "OXD3DXFunctions.h"
#include "OXDX9Formats.h"
#include "OXDX9RasterizerDriver.h"
#include "OXTextureDesc.h"

#include <cstdlib>

namespace {

// Bits is the size FindDisplayFormat compares with the wanted depth, so a 64-bit entry lies 32
// away from a request for 32.
struct DisplayCandidate {
    D3DFORMAT Format;
    int Bits;
};

// The order settles ties, because FindDisplayFormat replaces its choice only for a strictly
// smaller distance. With 32 bits wanted, D3DFMT_A8R8G8B8 ends the search at once if the device
// takes it.
constexpr DisplayCandidate BackBufferCandidates[] = {
    {D3DFMT_A8R8G8B8, 32},     {D3DFMT_X8R8G8B8, 32},    {D3DFMT_R5G6B5, 16},       {D3DFMT_A1R5G5B5, 16},
    {D3DFMT_X1R5G5B5, 16},     {D3DFMT_A4R4G4B4, 16},    {D3DFMT_X4R4G4B4, 16},     {D3DFMT_A2B10G10R10, 32},
    {D3DFMT_A16B16G16R16, 64}, {D3DFMT_A2R10G10B10, 32}, {D3DFMT_A8B8G8R8, 32},     {D3DFMT_X8B8G8R8, 32},
    {D3DFMT_G16R16, 32}};

constexpr D3DFORMAT FallbackDisplayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
constexpr D3DFORMAT DepthCompatibleTargets[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                                D3DFMT_A1R5G5B5};
constexpr D3DFORMAT MatchedTargets[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
constexpr D3DFORMAT MatchedDepths[] = {D3DFMT_D24S8, D3DFMT_D16, D3DFMT_D24X8};
constexpr D3DFORMAT StencilDepths[] = {D3DFMT_D24X4S4, D3DFMT_D15S1};
constexpr D3DFORMAT DeepDepths[] = {D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16, D3DFMT_D16_LOCKABLE};
constexpr D3DFORMAT ShallowDepths[] = {D3DFMT_D16, D3DFMT_D16_LOCKABLE, D3DFMT_D24X8, D3DFMT_D32};
constexpr D3DFORMAT AnyStencilDepths[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1};

// Direct3D's number for this format, spelled out as a constant so that it can stand in the list
// below.
constexpr D3DFORMAT D3DFMT_A4L4 = static_cast<D3DFORMAT>(52);
constexpr D3DFORMAT TextureListCandidates[] = {
    D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
    D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5,     D3DFMT_A8,       D3DFMT_A8L8,     D3DFMT_A4L4,
    D3DFMT_R8G8B8,   D3DFMT_R3G3B2,   D3DFMT_X4R4G4B4, D3DFMT_G16R16,   D3DFMT_A16B16G16R16};
constexpr D3DFORMAT RenderTargetTextureFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5,
                                                    D3DFMT_X1R5G5B5};
constexpr D3DFORMAT CubeTextureFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5,
                                            D3DFMT_R5G6B5,   D3DFMT_DXT1,     D3DFMT_DXT3};
// Float formats that may render into a texture although the adapter
// format does not offer them.
constexpr D3DFORMAT FloatTargetFormats[] = {D3DFMT_A16B16G16R16F, D3DFMT_R32F, D3DFMT_A32B32G32R32F};
constexpr D3DFORMAT FloatTargetAdapterFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};

// Starting bound of the distance searches; a format 100 or more bits away from the request is
// therefore not taken.
constexpr int NoDistance = 100;
// Lies far below what ScoreTextureFormat gives for real bit depths, so the first entry the device
// supports always replaces it.
constexpr int NoScore = -999999;

template <class List>
bool Contains(const List& list, D3DFORMAT format)
{
    for (D3DFORMAT listed : list)
        if (listed == format)
            return true;
    return false;
}

// Everything outside the five listed 16-bit formats counts as 32 bits, including formats that are
// wider. The candidates in BackBufferCandidates carry their own size instead and do not pass
// through here.
int ListedDisplayBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return 16;
    default:
        return 32;
    }
}

// Decides which question IsFormatSupported puts to Direct3D: a depth format has to be tested as a
// depth-stencil surface, not as a texture.
bool IsDepthStencilFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16:
        return true;
    default:
        return false;
    }
}

// A DXT format counts only while D3DX is loaded; without it the request falls through to the
// uncompressed choices.
bool CountsAsWanted(D3DFORMAT format)
{
    return format != D3DFMT_UNKNOWN && (!IsDXTFormat(format) || D3DXFunctions.IsLoaded());
}

// Rates how well a listed format stands in for the wanted one; higher is better. Wanting 32-bit
// ARGB, an identical entry gets 10000 + 5000 + 2000 = 17000. A 16-bit 565 entry gets -1600 for
// size, -8000 for the lost alpha and -240 for 24 differing mask bits, which makes -9840.
int ScoreTextureFormat(const OXTextureDesc& entry, const OXTextureDesc& wanted, D3DFORMAT entryFormat)
{
    const NuImageDescEx& have = entry.Format;
    const NuImageDescEx& want = wanted.Format;
    int score = have.BitsPerPixel == want.BitsPerPixel ? 10000 : -100 * std::abs(have.BitsPerPixel - want.BitsPerPixel);
    const bool entryAlpha = have.AlphaMask != 0;
    const bool wantedAlpha = want.AlphaMask != 0;
    // Missing alpha that was wanted costs 8000, while alpha nobody asked for merely forgoes the
    // 5000.
    if (entryAlpha == wantedAlpha)
        score += 5000;
    else if (wantedAlpha)
        score -= 8000;
    unsigned differingBits = GetBitCount(have.RedMask ^ want.RedMask) + GetBitCount(have.GreenMask ^ want.GreenMask) +
                             GetBitCount(have.BlueMask ^ want.BlueMask);
    // Alpha masks are compared only when both sides have one; a one-sided alpha is already weighed
    // above and would otherwise count twice.
    if (entryAlpha && wantedAlpha)
        differingBits += GetBitCount(have.AlphaMask ^ want.AlphaMask);
    score -= 10 * static_cast<int>(differingBits);
    // For a request flagged as compressed, a DXT entry gains 3000, and 1000 more if it suits the
    // alpha: DXT3 or DXT5 with alpha, DXT1 without.
    if ((wanted.Flags & OXDX9TextureCompressed) && IsDXTFormat(entryFormat)) {
        score += 3000;
        const bool matchesAlpha = wantedAlpha ? (entryFormat == D3DFMT_DXT3 || entryFormat == D3DFMT_DXT5)
                                              : entryFormat == D3DFMT_DXT1;
        if (matchesAlpha)
            score += 1000;
    }
    // Keeps deep requests with deep formats and shallow ones with shallow: 24 bits wanted and 32
    // offered gains 2000, 16 wanted and 16 offered gains 1000, 16 wanted and 32 offered gains
    // nothing.
    if (want.BitsPerPixel >= 24) {
        if (have.BitsPerPixel >= 24)
            score += 2000;
    } else if (have.BitsPerPixel <= 16) {
        score += 1000;
    }
    return score;
}

// The flags stay 0, which does not hinder later matching: TextureDescToD3DFormat goes by the image
// description alone.
OXTextureDesc MaskedTextureDesc(int bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    OXTextureDesc desc;
    desc.Flags = 0;
    desc.Format.BitsPerPixel = bits;
    desc.Format.RedMask = red;
    desc.Format.GreenMask = green;
    desc.Format.BlueMask = blue;
    desc.Format.AlphaMask = alpha;
    return desc;
}

} // namespace

// Asks for this driver's adapter and device type. Without a Direct3D object the answer is 0, so
// callers need no null test of their own.
int OXDX9RasterizerDriver::CheckFormat(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    IDirect3D9* direct3D = Direct3D();
    return direct3D && SUCCEEDED(direct3D->CheckDeviceFormat(m_Adapter, m_DeviceType, adapterFormat, usage, type, format))
               ? 1
               : 0;
}

int OXDX9RasterizerDriver::CheckType(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, int windowed)
{
    IDirect3D9* direct3D = Direct3D();
    return direct3D && SUCCEEDED(direct3D->CheckDeviceType(m_Adapter, m_DeviceType, adapterFormat, backBufferFormat,
                                                           windowed ? TRUE : FALSE))
               ? 1
               : 0;
}

// Picks the back buffer format in four passes, each used only when the one before found nothing:
// the driver's own list, BackBufferCandidates, the desktop format, then a short fixed list. The
// desktop's current format serves as adapter format for full screen too. D3DFMT_UNKNOWN means that
// no pass succeeded or the desktop mode could not be read, and Create then gives up.
D3DFORMAT OXDX9RasterizerDriver::FindDisplayFormat(int wantedBits, int windowed)
{
    IDirect3D9* direct3D = Direct3D();
    D3DDISPLAYMODE desktop{};
    if (!direct3D || FAILED(direct3D->GetAdapterDisplayMode(m_Adapter, &desktop)))
        return D3DFMT_UNKNOWN;
    D3DFORMAT best = D3DFMT_UNKNOWN;
    int bound = NoDistance;
    for (D3DFORMAT format : m_DisplayFormats) {
        if (!CheckType(desktop.Format, format, windowed))
            continue;
        const int distance = std::abs(ListedDisplayBits(format) - wantedBits);
        // Strictly smaller, so the earlier of two equally distant formats stays. With 24 bits
        // wanted, 16-bit and 32-bit formats are both 8 away and the list order decides.
        if (distance < bound) {
            best = format;
            bound = distance;
            if (distance == 0)
                break;
        }
    }
    if (best != D3DFMT_UNKNOWN)
        return best;
    bound = NoDistance;
    for (const DisplayCandidate& candidate : BackBufferCandidates) {
        // These candidates do not come from the driver's list, so they must also prove usable as a
        // render target surface.
        if (!CheckFormat(desktop.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, candidate.Format) ||
            !CheckType(desktop.Format, candidate.Format, windowed))
            continue;
        const int distance = std::abs(candidate.Bits - wantedBits);
        if (distance < bound) {
            best = candidate.Format;
            bound = distance;
            if (distance == 0)
                break;
        }
    }
    if (best != D3DFMT_UNKNOWN)
        return best;
    // From here on the wanted depth no longer matters; any format that gives a working device will
    // do.
    if (CheckFormat(desktop.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, desktop.Format) &&
        CheckType(desktop.Format, desktop.Format, windowed))
        return desktop.Format;
    for (D3DFORMAT format : FallbackDisplayFormats)
        if (CheckType(desktop.Format, format, windowed))
            return format;
    return D3DFMT_UNKNOWN;
}

// Colour formats are tested as plain textures with usage 0, so a 1 says nothing about rendering
// into them.
int OXDX9RasterizerDriver::IsFormatSupported(D3DFORMAT adapterFormat, D3DFORMAT format)
{
    if (IsDepthStencilFormat(format))
        return CheckFormat(adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format);
    return CheckFormat(adapterFormat, 0, D3DRTYPE_TEXTURE, format);
}

// Tries the adapter format itself as the render target first, then the common targets the device
// can render to. One matching target is enough for a 1; it does not mean that the depth format
// pairs with all of them.
int OXDX9RasterizerDriver::IsDepthFormatCompatible(D3DFORMAT adapterFormat, D3DFORMAT depthFormat)
{
    IDirect3D9* direct3D = Direct3D();
    if (!direct3D)
        return 0;
    if (SUCCEEDED(direct3D->CheckDepthStencilMatch(m_Adapter, m_DeviceType, adapterFormat, adapterFormat, depthFormat)))
        return 1;
    for (D3DFORMAT target : DepthCompatibleTargets)
        if (CheckFormat(adapterFormat, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, target) &&
            SUCCEEDED(direct3D->CheckDepthStencilMatch(m_Adapter, m_DeviceType, adapterFormat, target, depthFormat)))
            return 1;
    return 0;
}

// Both tests are needed: a depth surface may exist on the device and still not pair with a render
// target.
int OXDX9RasterizerDriver::AcceptsDepthFormat(D3DFORMAT adapterFormat, D3DFORMAT depthFormat)
{
    return IsFormatSupported(adapterFormat, depthFormat) && IsDepthFormatCompatible(adapterFormat, depthFormat);
}

// Depth of 0 or less means the depth of the adapter format, and a negative stencil means 8; a
// stencil of 0 asks for none. The searches go from the closest match to ever looser ones, and the
// result is never D3DFMT_UNKNOWN.
D3DFORMAT OXDX9RasterizerDriver::FindDepthFormat(D3DFORMAT adapterFormat, int depthBits, int stencilBits)
{
    if (depthBits <= 0)
        depthBits = NuGetPixelFormatInfo(D3DFormatToPixelFormat(adapterFormat)).BitsPerPixel;
    if (stencilBits < 0)
        stencilBits = 8;
    if (stencilBits > 0) {
        // D24S8 is tried only for 8 or more stencil bits. A request for 4 goes straight to D24X4S4
        // and then D15S1, which also serve when D24S8 is refused.
        if (stencilBits >= 8 && AcceptsDepthFormat(adapterFormat, D3DFMT_D24S8))
            return D3DFMT_D24S8;
        for (D3DFORMAT format : StencilDepths)
            if (AcceptsDepthFormat(adapterFormat, format))
                return format;
    }
    // Reached without a stencil request or when no stencil format was accepted; depth then counts
    // for more than stencil. A request for 24 bits starts at D24X8, one for 16 at D16.
    if (depthBits > 16) {
        for (D3DFORMAT format : DeepDepths)
            if (AcceptsDepthFormat(adapterFormat, format))
                return format;
    } else {
        for (D3DFORMAT format : ShallowDepths)
            if (AcceptsDepthFormat(adapterFormat, format))
                return format;
    }
    // No stencil-free format was accepted, so a stencil buffer nobody asked for is taken rather
    // than no depth buffer.
    for (D3DFORMAT format : AnyStencilDepths)
        if (AcceptsDepthFormat(adapterFormat, format))
            return format;
    IDirect3D9* direct3D = Direct3D();
    // A looser test than AcceptsDepthFormat: only the pairing with a render target is asked, not
    // whether the depth surface itself is supported.
    for (D3DFORMAT target : MatchedTargets) {
        if (!direct3D || !CheckFormat(adapterFormat, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, target))
            continue;
        for (D3DFORMAT depth : MatchedDepths)
            if (SUCCEEDED(direct3D->CheckDepthStencilMatch(m_Adapter, m_DeviceType, adapterFormat, target, depth)))
                return depth;
    }
    // Nothing was confirmed by the device here; whether this format works shows only when the
    // device is created.
    return depthBits <= 16 ? D3DFMT_D16 : D3DFMT_D24S8;
}

// Tests a plain texture of the given usage. Only for the formats in FloatTargetFormats, and only
// as render targets, may a yes under another adapter format replace a no under the current one.
int OXDX9RasterizerDriver::CheckTextureFormat(D3DFORMAT format, D3DFORMAT adapterFormat, DWORD usage)
{
    if (CheckFormat(adapterFormat, usage, D3DRTYPE_TEXTURE, format))
        return 1;
    if (!(usage & D3DUSAGE_RENDERTARGET) || !Contains(FloatTargetFormats, format))
        return 0;
    // The current adapter format is skipped because it has just been refused above.
    for (D3DFORMAT other : FloatTargetAdapterFormats)
        if (other != adapterFormat && CheckFormat(other, usage, D3DRTYPE_TEXTURE, format))
            return 1;
    return 0;
}

// Builds the list that FindNearestTextureFormat scores. It is filled only while empty, so it
// reflects the adapter format and usage of the call that filled it; later searches must test each
// entry again for their own usage.
void OXDX9RasterizerDriver::FillDefaultTextureFormats(D3DFORMAT adapterFormat, DWORD usage)
{
    const bool withD3DX = D3DXFunctions.IsLoaded();
    for (D3DFORMAT candidate : TextureListCandidates) {
        if ((IsDXTFormat(candidate) && !withD3DX) || !CheckTextureFormat(candidate, adapterFormat, usage))
            continue;
        OXTextureDesc desc;
        D3DFormatToTextureDesc(candidate, desc);
        // A format missing from the mapping table comes back with flags 0 and is dropped here, as
        // happens with D3DFMT_A8.
        if (desc.Flags & OX_TEXTURE_VALID)
            m_TextureFormats.PushBack(desc);
    }
    if (!m_TextureFormats.IsEmpty())
        return;
    // Two untested descriptions, 32-bit ARGB and 16-bit 565, keep the list from staying empty, so
    // it is not rebuilt on every search.
    m_TextureFormats.PushBack(MaskedTextureDesc(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000));
    m_TextureFormats.PushBack(MaskedTextureDesc(16, 0xF800, 0x7E0, 0x1F, 0));
}

// Tries the exact format first, then a fixed list for render targets or cube maps, then the best
// score among m_TextureFormats. D3DFMT_UNKNOWN comes back only for a null descriptor or an unknown
// adapter format.
D3DFORMAT OXDX9RasterizerDriver::FindNearestTextureFormat(const OXTextureDesc* desc, D3DFORMAT adapterFormat,
                                                          DWORD usage)
{
    if (!desc || adapterFormat == D3DFMT_UNKNOWN)
        return D3DFMT_UNKNOWN;
    if (m_TextureFormats.IsEmpty())
        FillDefaultTextureFormats(adapterFormat, usage);
    const D3DFORMAT wanted = TextureDescToD3DFormat(desc);
    const bool wantedCounts = CountsAsWanted(wanted);
    if (!(desc->Flags & OX_TEXTURE_CUBEMAP)) {
        if (wantedCounts && CheckTextureFormat(wanted, adapterFormat, usage))
            return wanted;
        // A render target takes the first format the device supports, not the nearest to the
        // request; scoring starts only if all five are refused.
        if (usage & D3DUSAGE_RENDERTARGET)
            for (D3DFORMAT format : RenderTargetTextureFormats)
                if (CheckTextureFormat(format, adapterFormat, usage))
                    return format;
    } else {
        if (wantedCounts && CheckFormat(adapterFormat, usage, D3DRTYPE_CUBETEXTURE, wanted))
            return wanted;
        // CountsAsWanted drops the DXT entries while D3DX is not loaded. If no cube format passes,
        // the scoring below tests its entries as plain textures.
        for (D3DFORMAT format : CubeTextureFormats)
            if (CountsAsWanted(format) && CheckFormat(adapterFormat, usage, D3DRTYPE_CUBETEXTURE, format))
                return format;
    }
    D3DFORMAT best = D3DFMT_UNKNOWN;
    int bestScore = NoScore;
    for (const OXTextureDesc& entry : m_TextureFormats) {
        const D3DFORMAT entryFormat = TextureDescToD3DFormat(&entry);
        if (!CheckTextureFormat(entryFormat, adapterFormat, usage))
            continue;
        const int score = ScoreTextureFormat(entry, *desc, entryFormat);
        // Strictly greater, so the earlier entry wins between equal scores.
        if (score > bestScore) {
            bestScore = score;
            best = entryFormat;
        }
    }
    if (best != D3DFMT_UNKNOWN)
        return best;
    // Last resort, chosen by alpha alone and not checked with the device.
    return desc->Format.AlphaMask ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}
